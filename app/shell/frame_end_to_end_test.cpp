// The main window as the operator sees it: Corvane started on the simulated machine's
// data with a Gerber board, the operator raised to administrator, the axes homed from
// the panel, and a picture of the window with its ribbon, canvas and process panel.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "platform/core/clock.h"

#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/shell/app_button_menu.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_panes.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/main_frame.h"
#include "app/shell/prompt_service.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/shell_test_support.h"
#include "app/shell/view_process_host.h"
#include "app/cam/drill.h"

#include <atomic>
#include <thread>

namespace {

// Pixels that are clearly coloured (not white, black or grey): contours drawn in their
// layer's colour.
int ColouredPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const int spread = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
      count += spread > 60;
    }
  return count;
}

QImage RegionOf(const QImage& shot, QWidget* frame, QWidget* part) {
  return shot.copy(QRect(part->mapTo(frame, QPoint(0, 0)), part->size()));
}

using shell::test::WaitUntil;

class FrameEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
  }
  void TearDown() override {
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
    ProgramTest::TearDown();
  }

  // The machine's time: homing and moves end as soon as the workers have waited them out.
  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
  std::unique_ptr<CCorvaneProgram> program;
};

TEST_F(FrameEndToEnd, BoardOnTheCanvasPanelDockedAndAxesHomedFromThePanel) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(frame.IsCreated());
  CParaStore& params = program->App().Params();
  // The administrator level without a password, as the frame's operator-mode message gives.
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  EXPECT_EQ(params.Settings.Info.OperationMode.Get(), 1);

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  program->View().Dispatch(32902);  // "Show centre": the whole drawing in the canvas
  QTest::qWait(50);

  // The window: ribbon, canvas with the board, process panel; kept as a picture.
  const QImage shot = frame.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save("frame_main_window.png"));
  EXPECT_GT(shell::test::DistinctColours(RegionOf(shot, &frame, frame.Ribbon())), 2) << "the ribbon is blank";
  EXPECT_GT(shell::test::DistinctColours(RegionOf(shot, &frame, frame.MainPane())), 2) << "the panel is blank";
  const QImage canvas = RegionOf(shot, &frame, &program->View());
  EXPECT_GT(shell::test::DistinctColours(canvas), 1) << "the canvas is blank";
  EXPECT_GT(ColouredPixels(canvas), 0) << "no contour in a layer colour";

  // Home from the panel: the stop-homing dialog comes and goes, the panel is idle again.
  CProcessDialog* panel = frame.Panel();
  auto* home = qobject_cast<QAbstractButton*>(panel->Control(1038));
  ASSERT_NE(home, nullptr);
  ASSERT_TRUE(home->isEnabled());
  CRunState& runState = program->App().GetRunState();
  // The stop-homing dialog runs modally inside the wait; should homing never end, the
  // watchdog presses its stop button so the test fails instead of hanging.
  bool watchdogFired = false;
  QTimer::singleShot(60000, &frame, [&watchdogFired] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      watchdogFired = true;
      if (auto* stop = modal->findChild<QAbstractButton*>("1")) stop->click();
    }
  });
  QTest::mouseClick(home, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return !runState.IsProcessing() && !frame.Control()->Buttons().homing; }, 60000))
      << "homing did not end; state " << RunStateName(runState.Get());
  EXPECT_FALSE(watchdogFired) << "the stop-homing dialog stayed open";
  EXPECT_TRUE(panel->Control(1940)->isEnabled());
}

}  // namespace

namespace {

// The panel's questions about the job reach the opened board; a cycle worker's request
// to mark everything runs on the window's thread and answers there.
TEST_F(FrameEndToEnd, ProcessHostSeesTheOpenedBoardAndMarksFromAWorker) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CViewProcessHost host(program->View());
  EXPECT_EQ(host.DocumentName(), "");

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  EXPECT_TRUE(host.HasJobData());
  EXPECT_TRUE(host.HasDrawing());
  // Split into blocks as it opened, the board is named as the job file it saves as.
  EXPECT_EQ(host.DocumentName(), "kicad_style_top.cvn");
  TBoundRect box;
  ASSERT_TRUE(host.JobBounds(box));
  EXPECT_GT(box.fMaxX - box.fMinX, 0.0);
  EXPECT_GT(box.fMaxY - box.fMinY, 0.0);

  std::atomic<int> marked{-1};
  std::thread worker([&] { marked = host.SelectAllForCut(); });
  EXPECT_TRUE(WaitUntil([&] { return marked.load() >= 0; }, 20000)) << "the worker's request never ran";
  worker.join();
  EXPECT_GT(marked.load(), 0);
  int markedInBlocks = 0;
  for (const shared_ptr_s<DVBlock>& block : host.JobBlocks())
    for (const Handle(GxEntity)& object : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
      if (!drill.IsNull() && drill->m_bMarked) ++markedInBlocks;
    }
  if (host.IsBlockMode()) {
    EXPECT_EQ(markedInBlocks, marked.load());
  }
}

}  // namespace

namespace {

// How many pixels of two pictures of the same size differ clearly.
int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      count += std::abs(p.lightness() - q.lightness()) > 40;
    }
  return count;
}

// With the black style (the ribbon's "Office 2007 (黑色)") the panel's disabled buttons
// and boxes still look disabled: dimmed text, unlike the same control enabled.
TEST_F(FrameEndToEnd, TheBlackStyleShowsDisabledControlsDisabled) {
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QToolButton* black = frame.Ribbon()->Button(152);
  ASSERT_NE(black, nullptr);
  QTest::mouseClick(black, Qt::LeftButton);
  QCoreApplication::processEvents();

  CProcessDialog* panel = frame.Panel();
  for (int id : {1941, 1943, 1942, 1527}) {
    SCOPED_TRACE(id);
    QWidget* control = panel->Control(id);
    ASSERT_NE(control, nullptr);
    ASSERT_FALSE(control->isEnabled()) << "disabled while idle";
    const QPalette& palette = control->palette();
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText}) {
      const int enabled = palette.color(QPalette::Active, role).lightness();
      const int disabled = palette.color(QPalette::Disabled, role).lightness();
      EXPECT_GT(std::abs(enabled - disabled), 60) << "role " << role;
    }
    const QImage off = control->grab().toImage();
    control->setEnabled(true);
    const QImage on = control->grab().toImage();
    control->setEnabled(false);
    EXPECT_GT(DifferentPixels(off, on), 10) << "the disabled control looks like the enabled one";
  }
  shell::test::KeepOffTheUsersConfig();
}


// The recent files and the visual style stay with the program folder they were used
// with: a program on another folder starts with its own, and neither writes into the
// user's configuration folder.
TEST_F(FrameEndToEnd, RecentFilesAndStyleBelongToTheProgramFolder) {
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_NE(program->Frame().AppMenu(), nullptr);
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  program->Frame().OnCommand(152);  // the black style
  EXPECT_EQ(program->Frame().AppMenu()->Recent().Files(), std::vector<std::string>({board}));
  program->Frame().m_bExitWithoutAsking = 1;
  program.reset();
  EXPECT_TRUE(std::filesystem::exists(home / "Corvane.ini"));

  // A second program folder, laid the same way.
  shell::test::TempDir other;
  shell::test::InstallSimulatedMachine(other.Path());
  shell::test::MakeDatabase(other.Path());
  ::setenv("CORVANE_HOME", other.Path().c_str(), 1);
  TStartOptions second = options;
  second.programDir = other.Path();
  second.lockFile = other / "run" / "TovrelEvent.lock";
  program = std::make_unique<CCorvaneProgram>(second);
  ASSERT_TRUE(program->Start());
  EXPECT_TRUE(program->Frame().AppMenu()->Recent().Files().empty()) << "the other folder's recent files";
  EXPECT_EQ(program->Frame().UserLevel()->CurrentStyle(), ID_STYLE_BLUE) << "the other folder's style";
  program->Frame().m_bExitWithoutAsking = 1;
  program.reset();
  ::setenv("CORVANE_HOME", home.Path().c_str(), 1);

  // And the first folder still has its own.
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  EXPECT_EQ(program->Frame().AppMenu()->Recent().Files(), std::vector<std::string>({board}));
  EXPECT_EQ(program->Frame().UserLevel()->CurrentStyle(), 152);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(config))
    EXPECT_NE(entry.path().filename(), "Corvane.ini") << entry.path();
}

}  // namespace
