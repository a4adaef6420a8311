/*
 * Runs three repeated machine tests on worker threads: moves between two points, steps along one
 * axis and back, and whole cycles of the process panel. Start does nothing while a run is under
 * way; otherwise the thread runner calls Run, which drives the stage or panel and reports through
 * optional callbacks. Stop raises flags that Run looks at between its steps, so a run ends a
 * little later and WaitFinished tells when.
 */
#include "app/settings/machine_tests.h"

#include <cmath>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace settings {

std::vector<double> InterferencePositions(double start, double target, double step) {
  std::vector<double> positions;
  if (step == 0) return positions;  // no step would never arrive
  // Rounds up so that the last step reaches or passes the target: from 0 to 50 by 20, 2.5 becomes
  // n = 3, and j = 3 would give 60, which is replaced by 50 below.
  const int n = static_cast<int>(std::ceil(std::fabs(target - start) / std::fabs(step)));
  for (int j = 0; j <= n; ++j) {
    double p = start + j * step;
    if ((step > 0 && j * step > target - start) || (step <= 0 && target - start > j * step)) p = target;
    positions.push_back(p);
  }
  return positions;
}

std::string MoveTestStatus(int pass, int count) {
  // A multiple of 4 gets four dots instead of none, so the dots change with each pass: 7 gives
  // three, 8 four, 9 one.
  const int dots = pass % 4 == 0 ? 4 : pass % 4;
  return platform::FormatC("%d/%d", pass, count) + std::string(static_cast<size_t>(dots), '.');
}

// ---- move test

CMoveTest::~CMoveTest() {
  if (m_runner.IsRunning()) m_runner.Terminate();
}

bool CMoveTest::Start(bool singlePass) {
  if (m_runner.IsRunning()) return false;
  m_single = singlePass;
  return m_runner.Start() != 0;
}

void CMoveTest::Stop() {
  m_runner.stopFlag = 1;
  m_runner.abortFlag = 1;
}

void CMoveTest::Move(CThreadRunner* runner, double x, double y, double z) {
  m_stage.MovePlatformAndWait(runner, x, y, 0.002, 10000);
  if (m_params.GlobalPara.Info.NoUseAxisZ == 0 && m_params.DevicePara.Info.HaveAxisZ != 0)
    m_stage.MoveAxisAndWait(runner, 3, z, 0.002, 5000);
  // Taking the flag clears it, so one alarm is counted once; the counts add up over runs because
  // Start does not zero them.
  for (int axis = 0; axis < 3; ++axis)
    if (m_stage.TakeMotorAlarm(axis)) ++alarms[static_cast<size_t>(axis)];
}

int CMoveTest::Run(CThreadRunner* runner) {
  const auto say = [this](const std::string& text) {
    if (status) status(text);
  };
  const auto text = [](const char* simplified, const char* english, const char* traditional) {
    return std::string(res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional));
  };
  say(text("开始测试...", "Start test...", "開始測試..."));
  int passes = count;
  if (m_single) {
    m_stage.MovePlatformAndWait(runner, x1, y1, 0.002, 10000);
    m_stage.CardLaser(true);
    m_stage.MovePlatformAndWait(runner, x2, y2, 0.002, 10000);
    m_stage.CardLaser(false);
    passes = 0;
  }
  const auto stopped = [runner] { return runner && runner->IsStopRequested(); };
  for (int i = 1; i <= passes && !stopped(); ++i) {
    Move(runner, x1, y1, z1);
    if (stopped()) break;
    Move(runner, x2, y2, z2);
    say(MoveTestStatus(i, passes));
    if (stopped()) break;
    m_stage.Wait(delayMs);
  }
  say(stopped() ? text("测试已中止！", "Test Aborted!", "測試已中止！") : text("测试完成！", "Test Finished!", "測試完成！"));
  m_single = false;
  // Called after an aborted run as well, unlike the interference test's done.
  if (finished) finished();
  return 1;
}

// ---- interference test

CInterferenceTest::~CInterferenceTest() {
  if (m_runner.IsRunning()) m_runner.Terminate();
}

bool CInterferenceTest::Start() {
  if (m_runner.IsRunning()) return false;
  return m_runner.Start() != 0;
}

void CInterferenceTest::Stop() {
  if (m_runner.IsRunning()) m_runner.stopFlag = 1;
}

int CInterferenceTest::Run(CThreadRunner* runner) {
  const int axis = axisChoice == 1 ? 2 : 1;
  const std::vector<double> out = InterferencePositions(start, target, step);
  const auto stopped = [runner] { return runner && runner->IsStopRequested(); };
  const auto visit = [&](double p) {
    if (stopped()) return false;
    m_stage.MoveAxisAndWait(runner, axis, p, 0.002, 5000);
    // Ten short waits let a stop take effect within a tenth of the pause, 350 ms of the default
    // 3500.
    for (int slice = 0; slice < 10; ++slice) {
      if (stopped()) return false;
      m_stage.Wait(delayMs / 10);
    }
    return true;
  };
  for (double p : out)
    if (!visit(p)) return 0;
  if (stopped()) return 0;
  // Between the way out and the way back the axis goes to 2 below the target and returns, so the
  // way back starts with the target a second time.
  m_stage.MoveAxisAndWait(runner, axis, target - 2, 0.002, 5000);
  m_stage.Wait(600);
  m_stage.MoveAxisAndWait(runner, axis, target, 0.002, 5000);
  for (auto it = out.rbegin(); it != out.rend(); ++it)
    if (!visit(*it)) return 0;
  if (done) done();
  return 1;
}

}  // namespace settings

// ---- cut test

namespace settings {

std::string CutTestAutomationText(int language) {
  if (language == 1) return "测试模式下不能开启自动化，请关闭自动化";
  if (language == 2) return "測試模式下不能開啟自動化，請關閉自動化";
  return "Automation cannot be turned on in test mode, please turn off automation";
}

CCutTest::~CCutTest() {
  if (m_runner.IsRunning()) m_runner.Terminate();
}

std::string CCutTest::Start() {
  if (!m_panel.ControllerOpen()) return {};
  if (m_params.GlobalPara.Info.UseAutoProcess) return CutTestAutomationText(m_params.Settings.Info.Language);
  // A count below 1 would still start one cycle before the loop ends.
  if (m_runner.IsRunning() || count < 1) return {};
  m_runner.Start();
  return {};
}

std::string CCutTest::Stop() {
  // The worker is told to end even with automation on; just the panel's Stop command is held back
  // then.
  if (m_runner.IsRunning()) m_runner.stopFlag = 1;
  if (m_params.GlobalPara.Info.UseAutoProcess) return CutTestAutomationText(m_params.Settings.Info.Language);
  m_panel.Stop();
  return {};
}

int CCutTest::Run(CThreadRunner* runner) {
  const int toDo = count;
  m_done = 0;
  m_panel.ResetFinishedCycles();
  m_panel.SetRepeatSwitch(true);
  bool pending = false;
  for (;;) {
    // pending marks a cycle that was started and has not reported its end. Until it does, the loop
    // just polls, and a stop is the other way out.
    if (!pending) {
      m_panel.TriggerRepeat();
      m_panel.Wait(50);
      m_panel.DisableStopButton();
      pending = true;
    }
    // The flag is taken first and so used up even while the count is still 0, which keeps a flag
    // left from before the reset from being counted.
    if (m_panel.TakeCycleFinished() && m_panel.FinishedCycles() != 0) {
      ++m_done;
      m_panel.Wait(intervalMs);
      pending = false;
      if (toDo < 30) m_panel.SetRepeatSwitch(false);
    }
    if (progress) progress(platform::FormatC("%d / %d", m_done.load(), toDo));
    if ((runner && runner->IsStopRequested()) || m_done >= toDo) break;
    m_panel.Wait(150);
  }
  m_panel.SetRepeatSwitch(true);
  if (progress) progress(platform::FormatC("%d", toDo));
  return 1;
}

}  // namespace settings
