// The add-to-module window on the canvas: selected holes join a module in its colour,
// its mark holes become the module's mark points; a refused colour changes nothing.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/shell/job_test_support.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"
#include "app/vision/module_colours.h"

namespace shell::test {
namespace {

class LocateModuleDialogTest : public JobCanvasTest {
 protected:
  void SetUp() override {
    JobCanvasTest::SetUp();
    block = AddBlock(50, 50, 100);
    doc->m_jobData.m_nBlockMode = 2;
    cut1 = InBlock(*block, Square(20, 20, 2));
    cut2 = InBlock(*block, Square(40, 20, 2));
    mark = InBlock(*block, Circle(10, 10, 0.5, 7));
    TVisionDialogContext context;
    context.services.params = &app->Params();
    context.services.ask = [this](const settings::TSettingsNotice& notice) {
      asked.push_back(notice.text);
      return answer;
    };
    context.locator = &app->Locator();
    context.job = &doc->m_jobData;
    context.window = [this] { return app->LayerTable().Window(); };
    dialog.reset(new CAddToLocateModuleDlg(context, nullptr));
  }
  void TearDown() override {
    dialog.reset();
    JobCanvasTest::TearDown();
  }
  void Click(int id) { QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(id)), Qt::LeftButton); }
  void Number(const QString& text) {
    auto* edit = dialog->findChild<QLineEdit*>("1358");
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }

  shared_ptr_s<DVBlock> block;
  Handle(DVDrill) cut1, cut2, mark;
  std::unique_ptr<CAddToLocateModuleDlg> dialog;
  std::vector<std::string> asked;
  int answer = 0;
};

TEST_F(LocateModuleDialogTest, SelectedHolesJoinTheModuleInItsColourAndMarksBecomeItsPoints) {
  EXPECT_EQ(dialog->findChild<QLineEdit*>("1358")->text(), "2") << "an empty job proposes module 2";
  Select(cut1);
  Select(mark);
  dialog->findChild<QCheckBox*>("1937")->setChecked(true);
  Click(1);
  EXPECT_EQ(cut1->m_nLocateModule, 2);
  EXPECT_EQ(cut1->m_nColor, ModuleColourOf(2)) << "the canvas shows the hole in the module colour";
  EXPECT_EQ(mark->m_nLocateModule, 2);
  EXPECT_EQ(cut2->m_nLocateModule, 0);
  ASSERT_EQ(app->Locator().m_LocateModules.size(), 1u);
  ASSERT_EQ(app->Locator().m_LocateModules[0].marks.size(), 1u);
  EXPECT_NEAR(app->Locator().m_LocateModules[0].marks[0].x, 10, 1e-9);
  EXPECT_EQ(doc->m_jobData.m_blockData.m_seqLocateModules.Length(), 1);
  EXPECT_EQ(dialog->findChild<QLineEdit*>("1358")->text(), "3") << "the number moves on";
  EXPECT_FALSE(Selected(cut1));
}

TEST_F(LocateModuleDialogTest, ARefusedNumberOrAnsweredNoChangesNothing) {
  Select(cut2);
  Number("1");
  Click(2634);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(cut2->m_nLocateModule, 0);
  Number("2");
  Click(2634);
  ASSERT_EQ(cut2->m_nLocateModule, 2);
  // Module 2 again in another colour, answered No.
  Select(cut1);
  Number("2");
  answer = 0;
  const_cast<DVLocateModule&>(*doc->m_jobData.m_blockData.m_seqLocateModules.First()).nColor = 44;
  Click(2634);
  EXPECT_EQ(cut1->m_nLocateModule, 0);
  EXPECT_EQ(doc->m_jobData.m_blockData.m_seqLocateModules.Length(), 1);
}

}  // namespace
}  // namespace shell::test
