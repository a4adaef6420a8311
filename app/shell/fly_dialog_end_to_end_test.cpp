// The fly-cutting parameter dialog as the operator reaches it: the program starts with
// its factory installed, the ribbon command opens it on its first tab, the password
// unlocks it and its apply stores the fly distance in FlyCutPara.ini.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/executor/dialogs/fly_cut_dialog.h"
#include "app/executor/fly_scan_2d.h"
#include "app/shell/corvane_doc.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/main_frame.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/prompt_service.h"
#include "platform/core/profile.h"
#include "platform/varnel/sim_controller.h"

namespace {

using FlyDialogEndToEnd = shell::test::ProgramTest;

TEST_F(FlyDialogEndToEnd, RibbonCommandOpensTheFirstTabAndApplyStoresTheFlyDistance) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(615)) << "the start-up installs the dialog's factory";

  program.View().Dispatch(ID_BTN_FLYCUTPARA);
  QCoreApplication::processEvents();
  auto* dialog = program.Frame().findChild<CFlyCutParameterDlg*>(QString::number(fly_cut_ids::kContainer));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* tabs = dialog->findChild<QTabWidget*>(QString::number(fly_cut_ids::kTabs));
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The simulated controller has no two-dimensional board: one tab.
  EXPECT_EQ(tabs->count(), 1);
  auto* distance = dialog->Page()->findChild<QLineEdit*>("2071");
  ASSERT_NE(distance, nullptr);
  EXPECT_FALSE(distance->isEnabled());

  // The password prompt is answered as the operator would.
  shell::test::AnswerPassword("mop947");
  QTest::mouseClick(dialog->Page()->findChild<QPushButton*>(QString::number(fly_cut_ids::kUnlock)), Qt::LeftButton);
  ASSERT_TRUE(distance->isEnabled());
  distance->clear();
  QTest::keyClicks(distance, "3.5");
  QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(fly_cut_ids::kApply),
                                                    Qt::FindDirectChildrenOnly),
                    Qt::LeftButton);
  const auto path = program.App().Params().FlyCutPara.Path();
  EXPECT_EQ(platform::profile::GetString(path, "PLATFLY", "FlyDist", ""), "3.5000");
  dialog->grab().save(QString::fromStdString((home / "fly_cut_dialog.png").string()));
}

// The fly-scan drill list of a job split into blocks follows the panel's marking: with
// "select none" (1054) on the panel nothing is listed, with "select all" (1046) every
// shown contour but the Mark layer's.
TEST_F(FlyDialogEndToEnd, TheFlyScanListHoldsWhatThePanelMarkedToCut) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "AutoSplitBlock", "1"));
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  ASSERT_EQ(program.Doc().m_jobData.m_nBlockMode, 2) << "the board opens split";
  DVCutter& cutter = program.App().Cutter();
  cutter.ClearBlocks();

  ASSERT_TRUE(program.Frame().PanelCommand(1054));
  cutter.CollectFly2DDrills(0);
  EXPECT_TRUE(cutter.FlyScan2D().Drills().empty()) << "contours not marked to cut were listed";

  ASSERT_TRUE(program.Frame().PanelCommand(1046));
  cutter.CollectFly2DDrills(0);
  const std::vector<Handle(DVDrill)>& listed = cutter.FlyScan2D().Drills();
  ASSERT_FALSE(listed.empty());
  for (const Handle(DVDrill)& drill : listed) {
    EXPECT_TRUE(drill->m_bMarked);
    EXPECT_NE(drill->m_nLayerId, 7);
  }
}

// The two-dimensional page's data planning that the fly library refuses: its reasons
// come in a warning box, in the interface language.
class Fly2DPlanEndToEnd : public shell::test::QuietProgramTest {};

TEST_F(Fly2DPlanEndToEnd, APlanningTheLibraryRefusesComesInAWarningBox) {
  // A controller whose version reply names the two-dimensional board ("...5-S]").
  platform::varnel::SimController::Get(1).SetVersionWord("A0805-S");
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(shell::test::LogIn(frame, kLevelAdministrator));
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.show();
  QTest::mouseClick(frame.Ribbon()->Button(shell::test::kSelectAllButton), Qt::LeftButton);

  ASSERT_TRUE(program->View().Dispatch(ID_BTN_FLYCUTPARA));
  QCoreApplication::processEvents();
  auto* dialog = program->Frame().findChild<CFlyCutParameterDlg*>(QString::number(fly_cut_ids::kContainer));
  ASSERT_NE(dialog, nullptr);
  auto* tabs = dialog->findChild<QTabWidget*>(QString::number(fly_cut_ids::kTabs));
  ASSERT_EQ(tabs->count(), 2) << "the two-dimensional tab";
  tabs->setCurrentIndex(1);
  QWidget* page = dialog->findChild<QWidget*>("573");
  ASSERT_NE(page, nullptr);
  auto* ready = page->findChild<QPushButton*>("2159");
  auto* plan = page->findChild<QPushButton*>("2158");
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(plan, nullptr);
  QTest::mouseClick(ready, Qt::LeftButton);
  ASSERT_FALSE(program->App().Cutter().FlyScan2D().Drills().empty()) << "the selection is handed over";
  const std::size_t before = prompts.Prompts().size();
  QTest::mouseClick(plan, Qt::LeftButton);
  const std::string intro = "数据准备过程中发生错误：";
  IPromptService::TPrompt shown;
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] {
        const auto all = prompts.Prompts();
        for (std::size_t i = before; i < all.size(); ++i)
          if (all[i].text.rfind(intro, 0) == 0) {
            shown = all[i];
            return true;
          }
        return false;
      },
      60000))
      << "no box of the failed planning";
  EXPECT_EQ(shown.icon, IPromptService::IconWarning) << "a warning box, not an information box";
  EXPECT_EQ(shown.caption, "Corvane");
  const std::string ruler = intro + "\n---------------------\n";
  ASSERT_EQ(shown.text.rfind(ruler, 0), 0u) << shown.text;
  EXPECT_GT(shown.text.size(), ruler.size()) << "the library's reasons follow";
  dialog->close();
}

}  // namespace
