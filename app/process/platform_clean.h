#pragma once
// The platform cleaning of the dual-platform line without a window: the platform's Y
// axis travels from a start point to an end point and back, CleanCount times, while
// IO-board outputs switch the cleaning on. Afterwards both platforms go to their load
// positions, also after a stop.

#include <functional>

#include "app/shell/core/thread_runner.h"

class CParaStore;
class DVCutter;

struct TPlatCleanServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  /// The Y extent of the drawn contours, all of them selected in the view (0 when none);
  /// the automatic range uses it. Called by the worker before every pass.
  std::function<double()> drawingLength;
  /// Moves both platforms to their load positions (the dual-platform line's commands).
  std::function<void()> toLoadPositions;
};

/// The start point of a pass: with the automatic range and a drawing, the drawing's
/// length (plus compensation) before the end point, on the side of the start point.
double CleanStartPoint(double origin, double end, double drawingLength, double compensation, bool automatic);

class CPlatCleanRun : public IThreadCallback {
 public:
  /// The services the program gave the cleaning.
  const TPlatCleanServices& Services() const { return m_s; }
  explicit CPlatCleanRun(const TPlatCleanServices& services);
  ~CPlatCleanRun() override;
  /// Starts the cleaning of platform 1 or 2; false when the worker cannot start.
  bool StartCleaning(int platform);
  void Stop() { m_runner.stopFlag = 1; }
  bool IsRunning() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }
  int Run(CThreadRunner* runner) override;
  int PassesDone() const { return m_passes; }

 private:
  bool Clean(CThreadRunner* runner, int platform);
  bool WaitInPosition(CThreadRunner* runner, int platform);

  TPlatCleanServices m_s;
  int m_platform = 1;
  int m_passes = 0;
  CThreadRunner m_runner;
};
