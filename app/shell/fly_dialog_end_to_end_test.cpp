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
#include <QToolButton>
#include <QAbstractButton>
#include <filesystem>

#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/executor/dialogs/fly_cut_dialog.h"
#include "app/executor/fly_scan_2d.h"
#include "app/shell/corvane_doc.h"
#include "app/executor/dialogs/fly_2d_page.h"
#include "app/shell/core/message_ids.h"
#include "app/process/process_dialog.h"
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
#include "platform/machine/machine.h"

namespace {

using FlyDialogEndToEnd = shell::test::ProgramTest;
using shell::test::WaitUntil;

TEST_F(FlyDialogEndToEnd, RibbonCommandOpensTheFirstTabAndApplyStoresTheFlyDistance) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  // Lets events queued during the start run before the checks, so that what follows sees the
  // program as it stands once started.
  QCoreApplication::processEvents();
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(615)) << "the start-up installs the dialog's factory";

  program.View().Dispatch(ID_BTN_FLYCUTPARA);
  QCoreApplication::processEvents();
  // Widgets are looked up by object name, the decimal text of their control id. findChild searches
  // the whole tree below the frame and gives null when nothing matches, so the dialog has to exist
  // under the frame once the events above have run.
  auto* dialog = program.Frame().findChild<CFlyCutParameterDlg*>(QString::number(fly_cut_ids::kContainer));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* tabs = dialog->findChild<QTabWidget*>(QString::number(fly_cut_ids::kTabs));
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The simulated controller has no two-dimensional board: one tab.
  EXPECT_EQ(tabs->count(), 1);
  auto* distance = dialog->Page()->findChild<QLineEdit*>("2071");
  ASSERT_NE(distance, nullptr);
  // Checked while still locked: without this, the enabled state after the password below would not
  // show that the password made the difference.
  EXPECT_FALSE(distance->isEnabled());

  // The password prompt is answered as the operator would.
  shell::test::AnswerPassword("mop947");
  // The click brings up the password prompt, so the answer has to be arranged before it. The field
  // is checked straight afterwards without a wait, so the unlocking must be complete when the
  // click returns.
  QTest::mouseClick(dialog->Page()->findChild<QPushButton*>(QString::number(fly_cut_ids::kUnlock)), Qt::LeftButton);
  ASSERT_TRUE(distance->isEnabled());
  // Typed keys are inserted at the cursor, so the old value is removed first; otherwise 3.5 would
  // be added to the digits already there.
  distance->clear();
  QTest::keyClicks(distance, "3.5");
  // Only the dialog's direct children are searched, so a button with the same object name deeper
  // down, on a tab page, cannot be taken by mistake.
  QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(fly_cut_ids::kApply),
                                                    Qt::FindDirectChildrenOnly),
                    Qt::LeftButton);
  // The value is read back from the file and not from the dialog. The typed 3.5 is stored with
  // four decimals as 3.5000, and the empty default makes a missing key fail the comparison.
  const auto path = program.App().Params().FlyCutPara.Path();
  EXPECT_EQ(platform::profile::GetString(path, "PLATFLY", "FlyDist", ""), "3.5000");
  dialog->grab().save(QString::fromStdString((home / "fly_cut_dialog.png").string()));
}

// The fly-scan drill list of a job split into blocks follows the panel's marking: with
// "select none" (1054) on the panel nothing is listed, with "select all" (1046) every
// shown contour but the Mark layer's.
TEST_F(FlyDialogEndToEnd, TheFlyScanListHoldsWhatThePanelMarkedToCut) {
  // Written before the program is constructed, so the setting is in place whenever the start or
  // the opening of the board reads it. The block mode of 2 asserted below shows that it took
  // effect.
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
  // The list is collected again after each panel command. The empty result is checked first, so
  // the contours found after the second collection come from the marking done in between.
  cutter.CollectFly2DDrills(0);
  EXPECT_TRUE(cutter.FlyScan2D().Drills().empty()) << "contours not marked to cut were listed";

  ASSERT_TRUE(program.Frame().PanelCommand(1046));
  cutter.CollectFly2DDrills(0);
  const std::vector<Handle(DVDrill)>& listed = cutter.FlyScan2D().Drills();
  // An empty list would let the loop below pass without checking a single contour.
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
  // The version reply is set before the program is constructed, so it is there whenever the
  // program asks for it. The second tab asserted below depends on it; with the simulator's default
  // reply the first test finds one tab.
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(shell::test::LogIn(frame, kLevelAdministrator));
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.show();
  // Marks the contours that the page's ready button hands over further down; the check that the
  // fly list is not empty relies on this selection.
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
  // Ready comes before plan: this click fills the cutter's fly list, and the planning is then
  // started for that list.
  QTest::mouseClick(ready, Qt::LeftButton);
  ASSERT_FALSE(program->App().Cutter().FlyScan2D().Drills().empty()) << "the selection is handed over";
  // Counted after ready and before plan, so the search below looks at boxes that came up since the
  // planning was started and skips earlier ones.
  const std::size_t before = prompts.Prompts().size();
  QTest::mouseClick(plan, Qt::LeftButton);
  // The Chinese wording is expected because this test does not switch the interface language and
  // so runs in the one the program starts with.
  const std::string intro = "数据准备过程中发生错误：";
  IPromptService::TPrompt shown;
  // The planning's result may come after the click has returned, so the test waits for the box, up
  // to 60000 ms (one minute). Each try goes through all boxes added since the count, because the
  // wanted one need not be the first or the last of them.
  ASSERT_TRUE(shell::test::WaitUntil(
      [&] {
        // One copy serves the whole pass, so the size and the entries belong to the same state of
        // the list.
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
  // rfind with start position 0 can match only at the beginning, so this tests a prefix. It is
  // fatal because the length comparison after it means something only when the text really starts
  // with the introduction and the ruler.
  ASSERT_EQ(shown.text.rfind(ruler, 0), 0u) << shown.text;
  EXPECT_GT(shown.text.size(), ruler.size()) << "the library's reasons follow";
  dialog->close();
}

// A fly-cutting machine started afresh, before any job: the two-dimensional page's
// ready data hands the fly library every selected contour once per pass of its layer
// (LayerPara.ini's RepeatCnt), the planning succeeds, and the fly then cuts at the
// layer's frequency that the planning records carry.
TEST_F(Fly2DPlanEndToEnd, ReadyHandsTheSelectionWithItsLayersPassesAndThePlanFlies) {
  // A failed ASSERT leaves only the function it stands in, here the lambda. Each call is therefore
  // wrapped in ASSERT_NO_FATAL_FAILURE, which ends the test itself when a setting could not be
  // written.
  const auto set = [&](const char* file, const char* section, const char* key, const char* value) {
    ASSERT_TRUE(platform::profile::WriteString(home / file, section, key, value)) << file << " " << key;
  };
  ASSERT_NO_FATAL_FAILURE(set("PrefDev.ini", "MCC", "SupportFlyCut", "1"));
  ASSERT_NO_FATAL_FAILURE(set("PrefDev.ini", "MCC", "FlyCutType", "1"));
  ASSERT_NO_FATAL_FAILURE(set("FlyCutPara.ini", "PLATFLY", "UseOnTheFly", "1"));
  ASSERT_NO_FATAL_FAILURE(set("FlyCutPara.ini", "PLATFLY", "LayerOrderCut", "0"));
  ASSERT_NO_FATAL_FAILURE(set("FlyCutPara.ini", "PLATFLY", "ScannerSizeX", "50"));
  ASSERT_NO_FATAL_FAILURE(set("FlyCutPara.ini", "PLATFLY", "ScannerSizeY", "50"));
  // Process layer 1 (the file's second section): two passes at 60 kHz.
  constexpr int kPasses = 2;
  // Sections count from 1 and process layers from 0, so layer 1 is CutParaLayer2. The value must
  // agree with kPasses, which the drill counts below are multiplied by.
  ASSERT_NO_FATAL_FAILURE(set("LayerPara.ini", "CutParaLayer2", "RepeatCnt", "2"));
  // In hertz: the same 60000 is compared with the laser frequency of every marked vector at the
  // end of the test.
  ASSERT_NO_FATAL_FAILURE(set("LayerPara.ini", "CutParaLayer2", "Freq", "60000"));
  platform::varnel::SimController::Get(1).SetVersionWord("A0805-S");
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(shell::test::LogIn(frame, kLevelAdministrator));
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QTest::mouseClick(frame.Ribbon()->Button(shell::test::kSelectAllButton), Qt::LeftButton);

  // The ribbon's "飞行参数", on its category.
  QToolButton* flyButton = frame.Ribbon()->Button(ID_BTN_FLYCUTPARA);
  ASSERT_NE(flyButton, nullptr) << "a fly-cutting machine shows the fly parameters";
  // The button sits on one of the ribbon's pages, and a widget on a page that is not current is
  // not visible. The page that contains it, at whatever depth, is made current before the button
  // is clicked.
  for (int i = 0; i < frame.Ribbon()->count(); ++i)
    if (frame.Ribbon()->widget(i)->isAncestorOf(flyButton)) frame.Ribbon()->setCurrentIndex(i);
  ASSERT_TRUE(QTest::qWaitFor([&] { return flyButton->isVisible(); }, 5000));
  QTest::mouseClick(flyButton, Qt::LeftButton);
  QCoreApplication::processEvents();
  auto* dialog = frame.findChild<CFlyCutParameterDlg*>(QString::number(fly_cut_ids::kContainer));
  ASSERT_NE(dialog, nullptr);
  auto* tabs = dialog->findChild<QTabWidget*>(QString::number(fly_cut_ids::kTabs));
  ASSERT_EQ(tabs->count(), 2) << "the two-dimensional tab";
  tabs->setCurrentIndex(1);
  CFly2DCutParaDlg* page = dialog->Page2D();
  ASSERT_NE(page, nullptr);
  auto* ready = page->findChild<QPushButton*>("2159");
  auto* plan = page->findChild<QPushButton*>("2158");
  ASSERT_NE(ready, nullptr);
  ASSERT_NE(plan, nullptr);

  DVCutter& cutter = program->App().Cutter();
  // Taken before ready, not just before plan, so a box raised by either of the two steps is
  // reported below.
  const std::size_t before = prompts.Prompts().size();
  QTest::mouseClick(ready, Qt::LeftButton);
  const std::size_t listed = cutter.FlyScan2D().Drills().size();
  ASSERT_GT(listed, 0u) << "the selection is listed";
  // The cutter's list holds a contour once, the library's holds it once per pass: 10 listed
  // contours with 2 passes would give 20 drills.
  EXPECT_EQ(cutter.FlyScan2D().Scanner().DrillCount(), listed * kPasses)
      << "every selected contour goes to the library once per pass of its layer";

  QTest::mouseClick(plan, Qt::LeftButton);
  // Both signs are awaited, the runner stopped and the button enabled again, before the plan is
  // read.
  ASSERT_TRUE(shell::test::WaitUntil([&] { return !page->PlanRunner().IsRunning() && plan->isEnabled(); }, 60000));
  // Every box since the count is a failure and its text is printed, which shows why a planning
  // went wrong before the checks below stop the test.
  for (std::size_t i = before; i < prompts.Prompts().size(); ++i)
    ADD_FAILURE() << "a box: " << prompts.Prompts()[i].text;
  const std::vector<NS_QOR_QFS2::TPlannedField> fields = cutter.FlyScan2D().Scanner().Plan();
  ASSERT_FALSE(fields.empty()) << "the planning succeeded";
  std::size_t planned = 0;
  for (const auto& field : fields) planned += field.drills.size();
  // The drills of all fields together must equal what was handed over, so no pass is lost or
  // planned twice when the contours are divided among fields.
  EXPECT_EQ(planned, listed * kPasses);
  dialog->close();

  // Start flies the plan with the planning's layer records.
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  // The machine is a shared instance that keeps its marked vectors, so they are cleared before the
  // start; what is checked below then belongs to this run.
  machine.ClearMarked();
  auto* start = qobject_cast<QAbstractButton*>(frame.Panel()->Control(shell::test::kStart));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start->isEnabled());
  QTest::mouseClick(start, Qt::LeftButton);
  // First the run has to be seen to begin. Right after the click the button may still be enabled
  // with nothing processing, which is exactly the end state awaited next, so without this step the
  // second wait could succeed before anything was cut.
  ASSERT_TRUE(WaitUntil([&] { return !start->isEnabled() || program->App().GetRunState().IsProcessing(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return start->isEnabled() && !program->App().GetRunState().IsProcessing(); },
                        shell::test::kJobTimeoutMs));
  ASSERT_FALSE(machine.Marked().empty()) << "the plan was flown";
  for (const auto& v : machine.Marked()) {
    // Fatal, so the first vector with another frequency ends the test instead of repeating the
    // failure for each one.
    ASSERT_EQ(v.laser.frequencyHz, 60000) << "the layer's frequency from LayerPara.ini";
  }
}


}  // namespace
