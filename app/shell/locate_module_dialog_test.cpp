// The add-to-module window on the canvas: selected holes join a module in its colour,
// its mark holes become the module's mark points; a refused colour changes nothing.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/res/string_table.h"
#include "app/shell/job_test_support.h"
#include "app/vision/dialogs/vision_dialogs.h"
#include "app/vision/locator.h"
#include "app/vision/module_colours.h"
#include "engine/api/vextral64.h"

namespace shell::test {
namespace {

// Gives each test a block with two cut holes, a mark hole and a dialog bound to the same locator
// and job as the canvas. Tests select holes, press the dialog's buttons by id and then check the
// holes, the locator and the job. Questions from the dialog end up in asked and get answer as
// their reply.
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
    // The lambda reads answer when the question comes, not when the dialog is built, so a test may
    // set the reply just before a click.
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
    // The dialog holds pointers into app and doc, so it is destroyed before the base class tears
    // down.
    dialog.reset();
    JobCanvasTest::TearDown();
  }
  void Click(int id) { QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(id)), Qt::LeftButton); }
  // Replaces the number by keystrokes because Qt reports typed text as an edit, which setText does
  // not. The dialog treats the two differently: typing brings in the colour of the module, setText
  // leaves a picked colour alone.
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
  // cut2 was not selected, so it stays at 0, the value of a hole without a module.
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
  // This accepted join creates the module 2 that the second half of the test runs into, hence the
  // ASSERT.
  ASSERT_EQ(cut2->m_nLocateModule, 2);
  // Module 2 again in another colour, answered No.
  Select(cut1);
  Number("2");
  answer = 0;
  // Recolours the job's stored module directly, so that the dialog's colour for module 2 meets a
  // different one when the button is pressed.
  const_cast<DVLocateModule&>(*doc->m_jobData.m_blockData.m_seqLocateModules.First()).nColor = 44;
  Click(2634);
  EXPECT_EQ(cut1->m_nLocateModule, 0);
  // The refusal must leave the module list alone too: still the one record from the first join.
  EXPECT_EQ(doc->m_jobData.m_blockData.m_seqLocateModules.Length(), 1);
}

TEST_F(LocateModuleDialogTest, MarkPointsJoinAndLeaveTheChosenModuleOncePerCentre) {
  Select(cut1);
  Click(2634);  // module 2 without points
  ASSERT_EQ(app->Locator().m_LocateModules.size(), 1u);
  // Bound to the first module's own list, so the reference holds only while no module is added or
  // removed; the clicks below change points only.
  auto& marks = app->Locator().m_LocateModules[0].marks;
  ASSERT_TRUE(marks.empty());
  // A second mark hole whose centre lies within 0.001 of the first.
  Handle(DVDrill) twin = InBlock(*block, Circle(10.0004, 10.0004, 0.5, 7));
  Select(mark);
  // cut2 goes along as a hole that is no mark: it must add no point here and must still have no
  // module at the end.
  Select(cut2);
  Click(2638);
  ASSERT_EQ(marks.size(), 1u) << "only the mark hole gives a point";
  EXPECT_NEAR(marks[0].x, 10, 1e-9);
  EXPECT_EQ(marks[0].n, 2);
  EXPECT_FALSE(Selected(mark)) << "the selection is cleared";
  Select(mark);
  Select(twin);
  // The centres differ by 0.0004 on each axis, about 0.00057 apart and so within the 0.001
  // tolerance; the second point is dropped.
  Click(2638);
  EXPECT_EQ(marks.size(), 1u) << "the same centre is stored once";
  Select(twin);
  // Removal goes by centre as well: selecting only the twin takes away the point that came from
  // the other hole.
  Click(2639);
  EXPECT_TRUE(marks.empty());
  EXPECT_EQ(cut2->m_nLocateModule, 0) << "the point buttons assign no holes";
}

TEST_F(LocateModuleDialogTest, TheSwatchShowsTheModuleColourAndItsClickPicksAnother) {
  auto* swatch = dialog->findChild<QLabel*>("1369");
  ASSERT_NE(swatch, nullptr);
  dialog->show();
  // Renders the label afresh on each call and reads its middle pixel, so the checks see what is
  // painted and not just the stored colour index.
  const auto shown = [swatch] {
    const QImage picture = swatch->grab().toImage();
    return QColor(picture.pixel(picture.width() / 2, picture.height() / 2));
  };
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(gxColorGetPalette(ModuleColourOf(2), &r, &g, &b), 1);
  EXPECT_EQ(shown(), QColor(r, g, b));
  Number("21");
  // The module number is not itself the table index: 21 takes entry 2.
  ASSERT_EQ(dialog->ModuleColour(), ModuleColorTable[2]);
  gxColorGetPalette(ModuleColorTable[2], &r, &g, &b);
  EXPECT_EQ(shown(), QColor(r, g, b)) << "the swatch follows the number";

  // The colour dialog answers "blue" (palette 5).
  bool answered = false;
  QTimer timer;
  timer.setInterval(10);
  // The click on the swatch does not return until the modal colour dialog closes, so the answer
  // has to come from a timer started beforehand that fires inside the dialog's own event loop.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // Until the colour dialog is up there may be no modal window, or one not yet visible; the
    // timer then simply tries again 10 ms later.
    if (!modal || !modal->isVisible() || modal == dialog.get()) return;
    // Stopped before the dialog is answered, so that events handled during the click cannot run
    // this a second time.
    timer.stop();
    if (auto* edit = modal->findChild<QLineEdit*>("113")) edit->setText("blue");
    if (auto* ok = modal->findChild<QPushButton*>("1")) ok->click();
    answered = true;
  });
  timer.start();
  QTest::mouseClick(swatch, Qt::LeftButton);
  // Ends the polling when no colour dialog came up; answered is then still false and the next
  // check reports it.
  timer.stop();
  EXPECT_TRUE(answered);
  EXPECT_EQ(dialog->ModuleColour(), 5);
  gxColorGetPalette(5, &r, &g, &b);
  EXPECT_EQ(shown(), QColor(r, g, b));
  // The picked colour is the one a new module takes (a number set without typing keeps it).
  Select(cut2);
  dialog->findChild<QLineEdit*>("1358")->setText("9");
  Click(2634);
  EXPECT_EQ(cut2->m_nColor, 5);
}

// The simplified Chinese window adds every selected hole with one button and adds mark
// points; the traditional and English windows add cut holes and mark holes apart.
TEST_F(LocateModuleDialogTest, TheButtonsFollowTheInterfaceLanguage) {
  struct TCase {
    int language;
    bool all, cut, marks, points;
  };
  for (const TCase c : {TCase{1, true, false, false, true}, TCase{2, false, true, true, false},
                        TCase{3, false, true, true, false}}) {
    res::SetInterfaceLanguage(c.language);
    TVisionDialogContext context;
    // No ask hook is set here, as this test only looks at the buttons and presses none.
    context.services.params = &app->Params();
    context.locator = &app->Locator();
    context.job = &doc->m_jobData;
    context.window = [this] { return app->LayerTable().Window(); };
    CAddToLocateModuleDlg window(context, nullptr);
    // The window is never shown, so isVisible would be false for every button; isHidden tells
    // apart those the dialog itself has hidden.
    const auto shown = [&window](int id) { return !window.findChild<QPushButton*>(QString::number(id))->isHidden(); };
    EXPECT_EQ(shown(1), c.all) << c.language;
    EXPECT_EQ(shown(2634), c.cut) << c.language;
    EXPECT_EQ(shown(2635), c.marks) << c.language;
    EXPECT_EQ(shown(2638), c.points) << c.language;
  }
  // The language outlives the window and the fixture, so it is put back for later tests. The loop
  // uses EXPECT only, so a failed check does not skip this line.
  res::SetInterfaceLanguage(1);
}

}  // namespace
}  // namespace shell::test
