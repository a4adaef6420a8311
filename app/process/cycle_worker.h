#pragma once
// The semi-automatic cycle's worker: one cycle per start, from preparing the contours
// to the end of the job. It runs on the repeat runner's thread and reaches the panel
// only by the sent WM_CYCLE_* messages and the posted WM_LOCATE_RESULT.

#include "app/process/process_control.h"

class CProcessControl::CCycleWorker : public IThreadCallback {
 public:
  explicit CCycleWorker(CProcessControl& panel) : m_panel(panel) {}
  /// Runs one cycle and sends WM_CYCLE_END with its result; answers 1.
  int Run(CThreadRunner* runner) override;

 private:
  /// The cycle's steps; each answers the result (0 ok, 1 failed, 2 stopped) or -1 to go on.
  int Cycle(CThreadRunner* runner);
  int Locate(CThreadRunner* runner);
  int RecoverFailedLocate(CThreadRunner* runner);
  int CheckExpansion(CThreadRunner* runner);
  int Cut(CThreadRunner* runner);
  void EndOfCycle(int result);
  void CheckDust();
  void StartProductionRecord();
  /// Waits at the pause gate; false when the stop flag is set afterwards.
  bool PassGate(CThreadRunner* runner);
  /// Posts one recognition step and waits while the locator is busy; false on a stop.
  bool RunRecognitionStep(CThreadRunner* runner, int fromIndex);
  void Outputs(std::initializer_list<std::pair<int, bool>> bits);
  bool WantsLocating();

  CProcessControl& m_panel;
};
