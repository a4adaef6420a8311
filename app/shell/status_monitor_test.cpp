// The running program's status monitor and start-up checks: the monitor's thread shows
// the stage in the status bar and never waits for the window, so the frame's closing
// stops it even when the window was busy; an unhomed machine asks to home at start;
// the panel's host answers the view's work range, also after the zero was set.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/cam/cam_types.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/dv_visitor.h"
#include "app/process/process_control.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/ui_timer_source.h"
#include "app/shell/view_process_host.h"

namespace {

using shell::test::WaitUntil;

constexpr int kMonitorWaitMs = 20000;

class StatusMonitorProgram : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini", "[SYSTEM]\r\nAutoSplitBlock=1\r\n");
  }
  void TearDown() override {
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
    ProgramTest::TearDown();
  }
  std::string Pane(int index) { return program->Frame().StatusBarEx()->ElementText(index).toStdString(); }

  std::unique_ptr<CCorvaneProgram> program;
};

TEST_F(StatusMonitorProgram, ShowsTheStageAndStopsWithTheFrameEvenAfterTheWindowWasBusy) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  DVVisitor* monitor = program->StatusMonitor();
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->IsThreadRunning()) << "started with the view";
  ASSERT_TRUE(WaitUntil([&] { return Pane(3).rfind("|  PX: ", 0) == 0; }, kMonitorWaitMs)) << "pane 3: " << Pane(3);
  EXPECT_EQ(Pane(8), "S-PLAT:1");

  // The window handles nothing for a while; the monitor's reports pile up without
  // holding its thread, so the frame's closing finds it ready to stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  program->Frame().m_bExitWithoutAsking = 1;
  program->Frame().close();
  EXPECT_FALSE(monitor->IsThreadRunning()) << "the closing frame stopped the monitor";
}

TEST_F(StatusMonitorProgram, OpeningAJobRestartsTheMonitor) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  EXPECT_TRUE(program->StatusMonitor()->IsThreadRunning());
}

TEST_F(StatusMonitorProgram, AnUnhomedMachineAsksToHomeAtStartAndYesHomes) {
  prompts.m_nDefaultAnswer = IPromptService::kYes;
  program = std::make_unique<CCorvaneProgram>(options);
  std::atomic<bool> homing{false};
  // Added before the start: the question is posted there and asked once events run.
  ASSERT_TRUE(program->Start());
  program->App().GetRunState().AddListener([&homing](RunState, RunState now) {
    if (now == RunState::kHoming) homing = true;
  });
  // The stop-homing dialog runs modally once homing has started: its stop button ends it.
  QTimer stopper;
  QObject::connect(&stopper, &QTimer::timeout, [] {
    if (QWidget* modal = QApplication::activeModalWidget())
      if (auto* stop = modal->findChild<QAbstractButton*>("1")) stop->click();
  });
  stopper.start(100);
  const std::string question = res::LoadText(IDS_AXES_NOT_HOMED);
  const auto asked = [&] {
    for (const auto& prompt : prompts.Prompts())
      if (prompt.text == question) return true;
    return false;
  };
  ASSERT_TRUE(WaitUntil(asked, kMonitorWaitMs)) << "the posted question was not asked";
  EXPECT_TRUE(WaitUntil([&] { return homing.load(); }, kMonitorWaitMs)) << "Yes runs the panel's home command";
  EXPECT_TRUE(WaitUntil([&] { return !program->Frame().Control()->Buttons().homing; }, kMonitorWaitMs));
}

TEST_F(StatusMonitorProgram, WorkRangeIsTheCutRangeLessTheOriginAndFollowsSetZero) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CParaStore& params = program->App().Params();
  TDeviceParaInfo& range = params.DevicePara.Info;
  range.CutRangeLeft = -50;
  range.CutRangeTop = 300;
  range.CutRangeRight = 250;
  range.CutRangeBottom = -100;
  CViewProcessHost host(program->View());
  TBoundRect box;

  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  XIMCC* mcc = program->App().Cutter().Mcc();
  ASSERT_NE(mcc, nullptr);
  mcc->SetOrigin1(10, 20);
  ASSERT_TRUE(host.WorkRange(1, box));
  EXPECT_DOUBLE_EQ(box.fMinX, -60);
  EXPECT_DOUBLE_EQ(box.fMaxX, 240);
  EXPECT_DOUBLE_EQ(box.fMinY, -120);
  EXPECT_DOUBLE_EQ(box.fMaxY, 280);

  // From a worker the answer comes from the window's thread.
  std::atomic<int> answered{-1};
  TBoundRect fromWorker;
  std::thread worker([&] { answered = host.WorkRange(1, fromWorker) ? 1 : 0; });
  EXPECT_TRUE(WaitUntil([&] { return answered.load() >= 0; }, kMonitorWaitMs));
  worker.join();
  EXPECT_EQ(answered.load(), 1);
  EXPECT_DOUBLE_EQ(fromWorker.fMinX, -60);

  // "Set zero" (1043) moves the origin to the stage and redraws the work range; it
  // returns (it once waited for the drawing lock it held itself).
  double sx = 0, sy = 0, sz = 0, sw = 0;
  mcc->GetPosition1(&sx, &sy, &sz, &sw);
  ASSERT_TRUE(program->Frame().PanelCommand(1043));
  double ox = 0, oy = 0;
  mcc->GetOrigin1(&ox, &oy);
  ASSERT_TRUE(host.WorkRange(1, box));
  EXPECT_DOUBLE_EQ(box.fMinX, -50 - ox);
  EXPECT_DOUBLE_EQ(box.fMaxY, 300 - oy);
  EXPECT_TRUE(program->App().DrawingLock().Wait(0)) << "the lock is free again";
  program->App().DrawingLock().Release();
}

// ---- the program's timer source

std::atomic<int> g_uiTicks{0};
std::atomic<int> g_uiTicksOffThread{0};
std::atomic<int> g_workerTicks{0};
CUiTimerSource* g_source = nullptr;
int g_selfKillingId = 0;

void CountUiTick(int, uint64_t) {
  ++g_uiTicks;
  if (QThread::currentThread() != qApp->thread()) ++g_uiTicksOffThread;
}
void KillOwnTimer(int id, uint64_t) {
  ++g_uiTicks;
  g_source->KillTimer(id);
}
void CountWorkerTick(int, uint64_t) { ++g_workerTicks; }

TEST(UiTimerSource, TicksOnTheWindowThreadAndNotAfterKill) {
  shell::test::App();
  CUiTimerSource source(qApp);
  g_source = &source;
  g_uiTicks = 0;
  g_uiTicksOffThread = 0;
  const int id = source.SetTimer(5, &CountUiTick);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(WaitUntil([] { return g_uiTicks.load() >= 3; }, 10000));
  EXPECT_EQ(g_uiTicksOffThread.load(), 0) << "ticks run on the window's thread";
  source.KillTimer(id);
  const int after = g_uiTicks.load();
  QTest::qWait(50);
  EXPECT_EQ(g_uiTicks.load(), after) << "no tick after KillTimer";

  // A timer that stops itself from its own tick ticks once.
  g_uiTicks = 0;
  g_selfKillingId = source.SetTimer(5, &KillOwnTimer);
  ASSERT_TRUE(WaitUntil([] { return g_uiTicks.load() >= 1; }, 10000));
  QTest::qWait(50);
  EXPECT_EQ(g_uiTicks.load(), 1);

  // Started on another thread, a timer ticks there (on a timer thread) and is killed there.
  g_workerTicks = 0;
  std::thread other([&] {
    const int workerId = source.SetTimer(5, &CountWorkerTick);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_workerTicks.load() < 2 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    source.KillTimer(workerId);
  });
  other.join();
  EXPECT_GE(g_workerTicks.load(), 2) << "ticks without the window's thread handling events";
  g_source = nullptr;
}

}  // namespace
