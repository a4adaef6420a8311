#pragma once
// The laser power check at the power meter beside the platform, the power compensation
// that steps the laser power back into its band, and the board-height check with the
// displacement sensor. They run on the cycle worker's thread and move the machine
// through the cutting executor; the meters and the sensor are read through functions
// the application installs (none installed: the reading is 0).

#include <atomic>
#include <functional>
#include <mutex>

class CParaStore;
class CThreadRunner;
class DVCutter;

class CPowerCheck {
 public:
  using Reader = std::function<double()>;

  CPowerCheck(CParaStore& params, DVCutter& cutter) : m_params(params), m_cutter(cutter) {}

  /// The first and second power meter and the displacement sensor.
  void SetReaders(Reader meter1, Reader meter2, Reader sensor);

  /// The cycle's power step: decides whether the check is due (counter, PowerCheckFreq,
  /// ProcessCount) and runs it. True when it passed or was not due.
  bool RunCycleCheck(CThreadRunner* runner);

  bool PowerCheckSingle(CThreadRunner* runner);
  /// Two-head measurement; true when both heads passed.
  bool MeasureHeadPowers(CThreadRunner* runner, bool* above1, bool* above2, bool* pass1, bool* pass2);
  bool MeasureSecondPosition(CThreadRunner* runner);
  /// Steps the head's laser power towards the reference; true when it ends in the band.
  bool CompensatePower(CThreadRunner* runner, bool above, int head);
  /// True when every measured point is within tolerance (also when stopped).
  bool CheckBoardHeight(CThreadRunner* runner);

  /// A compensation that ended in the band hands its whole-percent power on, for the
  /// process layers' table and window (which 1: the first laser's power, 2: the
  /// second's). Called on the worker's thread.
  std::function<void(int percent, int which)> onCompensated;

  double LastPower() const { return m_lastPower.load(); }
  int CycleCounter() const { return m_counter; }

 private:
  void ApplyLayerPower(bool twoHeads);
  void ApplyPower(int head, double power, int frequency);
  /// With NewPowerCheckMode 2 the meter takes PowerCaliFactor before it measures.
  void ApplyCalibrationFactor();
  /// Moves the platform to the meter at (x, y) (machine coordinates), fires the laser
  /// for its settling time and reads the meter; false when stopped on the way.
  bool ReadMeterAt(CThreadRunner* runner, double x, double y, bool second, double* reading);
  double Read(const Reader& reader) const { return reader ? reader() : 0.0; }

  CParaStore& m_params;
  DVCutter& m_cutter;
  Reader m_meter1, m_meter2, m_sensor;
  std::atomic<double> m_lastPower{0};
  int m_counter = 0;
};
