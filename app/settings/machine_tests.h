#pragma once
// The move test (template 231) and the interference move test (template 238): workers
// that exercise the stage without a job. The windows are in machine_test_dialogs.h.

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/core/thread_runner.h"

class CParaStore;

namespace settings {

/// The stage operations the tests use (the executor's in the program).
class IMachineTestStage {
 public:
  virtual ~IMachineTestStage() = default;
  virtual bool MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance, int timeoutMs) = 0;
  virtual bool MoveAxisAndWait(CThreadRunner* runner, int axis, double mm, double tolerance, int timeoutMs) = 0;
  virtual void Wait(int ms) = 0;
  virtual void CardLaser(bool on) = 0;
  /// Takes (and clears) the process panel's motor-alarm flag of axis 0..2.
  virtual bool TakeMotorAlarm(int axis) = 0;
};

/// The interference test's positions of one way out: S + j d for j = 0 .. n, a step past
/// the target replaced by the target.
std::vector<double> InterferencePositions(double start, double target, double step);
/// The move test's status after pass i of count: "%d/%d" and i mod 4 dots (4 for 0).
std::string MoveTestStatus(int pass, int count);

class CMoveTest : public IThreadCallback {
 public:
  CMoveTest(CParaStore& params, IMachineTestStage& stage) : m_params(params), m_stage(stage), m_runner(this) {}
  ~CMoveTest() override;
  double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
  int count = 30;
  int delayMs = 50;
  std::array<int, 3> alarms{0, 0, 0};
  /// Status lines, from the worker's thread.
  std::function<void(const std::string&)> status;
  std::function<void()> finished;
  bool Start(bool singlePass);
  void Stop();
  bool Running() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }
  int Run(CThreadRunner* runner) override;

 private:
  void Move(CThreadRunner* runner, double x, double y, double z);
  CParaStore& m_params;
  IMachineTestStage& m_stage;
  bool m_single = false;
  CThreadRunner m_runner;
};

class CInterferenceTest : public IThreadCallback {
 public:
  explicit CInterferenceTest(IMachineTestStage& stage) : m_stage(stage), m_runner(this) {}
  ~CInterferenceTest() override;
  double start = 0, target = 600, step = 20;
  int delayMs = 3500;
  int axisChoice = 0;  ///< 0 X (axis 1), 1 Y (axis 2)
  std::function<void()> done;  ///< the run ended by itself (Start may be enabled)
  bool Start();
  void Stop();
  bool Running() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }
  int Run(CThreadRunner* runner) override;

 private:
  IMachineTestStage& m_stage;
  CThreadRunner m_runner;
};

/// The process panel as the cut test drives it, like the operator would.
class ICutTestPanel {
 public:
  virtual ~ICutTestPanel() = default;
  virtual bool ControllerOpen() = 0;
  /// The count of finished repeat cycles back to 0.
  virtual void ResetFinishedCycles() = 0;
  virtual int FinishedCycles() = 0;
  /// Whether the panel's repeat worker goes on by itself after a cycle.
  virtual void SetRepeatSwitch(bool on) = 0;
  /// The panel's repeat command (one cycle), and its Stop button switched off.
  virtual void TriggerRepeat() = 0;
  virtual void DisableStopButton() = 0;
  /// Takes the cycle-finished flag when it is set (one atomic step).
  virtual bool TakeCycleFinished() = 0;
  /// The panel's Stop command.
  virtual void Stop() = 0;
  virtual void Wait(int ms) = 0;
};

/// The cut test: the panel's whole cycle, count times, with a pause between cycles.
class CCutTest : public IThreadCallback {
 public:
  CCutTest(CParaStore& params, ICutTestPanel& panel) : m_params(params), m_panel(panel), m_runner(this) {}
  ~CCutTest() override;
  int count = 10000;
  int intervalMs = 1000;
  /// The progress text ("%d / %d" while running, the count at the end), from the worker.
  std::function<void(const std::string&)> progress;
  /// What Start and Stop ask of the operator instead (automation is on); empty: nothing.
  std::string Start();
  std::string Stop();
  bool Running() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }
  int Run(CThreadRunner* runner) override;
  int Done() const { return m_done; }

 private:
  CParaStore& m_params;
  ICutTestPanel& m_panel;
  std::atomic<int> m_done{0};
  CThreadRunner m_runner;
};

/// "Automation cannot be turned on in test mode, please turn off automation" (33208).
std::string CutTestAutomationText(int language);

}  // namespace settings
