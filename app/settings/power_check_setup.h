#pragma once
// The laser power check set-up (templates 531 and 545): detector positions, reference
// power and limits of the in-process check, the meter's correction factor, and the
// one-key measurement at the detector(s) on a worker thread. No widgets: the window
// (power_check_dialog.h) shows what this hands out.

#include <atomic>
#include <functional>
#include <string>

#include "app/settings/settings_services.h"
#include "app/shell/core/thread_runner.h"

class CParaStore;

namespace settings {

/// What the power check does to the machine; the program's form works on the executor.
class IPowerCheckMachine {
 public:
  virtual ~IPowerCheckMachine() = default;
  virtual void Origin1(double* x, double* y) = 0;
  virtual void Position1(double* x, double* y, double* z) = 0;
  virtual void MoveXY1(double x, double y) = 0;
  virtual void MoveAxis(int axis, double mm) = 0;
  /// Moves the current platform and waits; false after a time-out or a stop.
  virtual bool MovePlatformAndWait(CThreadRunner* runner, double x, double y, double tolerance, int timeoutMs) = 0;
  virtual void SetOutputBit(int bit, bool on) = 0;
  virtual uint32_t ReadExOutputs() = 0;
  virtual void WriteExOutputs(uint32_t word) = 0;
  virtual std::string LaserName() = 0;
  /// Frequency and power of the laser(s) by machine (hardware number, second laser).
  virtual void SetUpLaser(double power, int hz) = 0;
  virtual void SetAnalogPower(double percent) = 0;
  virtual void SetCardHead(int head) = 0;
  virtual void CardLaser(bool on) = 0;
  virtual void Wait(int ms) = 0;
  /// The first or second power meter (W).
  virtual double ReadMeter(bool second) = 0;
  virtual void SetMeterCaliFactor(double factor) = 0;
  /// A query to the motion controller ("*EAI1").
  virtual std::string Query(const std::string& command) = 0;
};

struct TPowerCheckFields {
  double p1x = 0, p1y = 0, p2x = 0, p2y = 0, z = 0;
  double refPower = 0, caliFactor = 1;
  int checkFreq = 0;
  double maxOffset = 0;
  int stabyTime = 0;
  double autoOffset = 0, autoOffsetStep = 0;
  int useAutoOffset = 0, processPowerCheck = 0;
  double knownPower = 0;
};

class CPowerCheckSetup : public IThreadCallback {
 public:
  CPowerCheckSetup(const TSettingsServices& services, IPowerCheckMachine& machine);
  ~CPowerCheckSetup() override;

  TPowerCheckFields fields;
  /// Two detectors (template 531) or one with a Z height (545).
  bool TwoDetectors() const;
  int Template() const { return TwoDetectors() ? 531 : 545; }

  void TakeCurrentPosition(int detector);
  void MoveToDetector(int detector);
  void GetReference();
  /// False, with the box shown, when the controller answers 0 or nothing.
  bool Calculate();
  /// Stores the fields; the notice says whether the file was written.
  void Save();
  /// Starts or stops the measurement; true when it now runs.
  bool OneKey();
  bool Running() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }
  int Run(CThreadRunner* runner) override;

  /// A measured value for its field (2034 or 1490), from the worker's thread.
  std::function<void(int field, const std::string& text)> showResult;
  /// The measurement ended (the button's caption goes back).
  std::function<void()> ended;

 private:
  bool Stopped(CThreadRunner* runner) const { return runner && runner->IsStopRequested(); }
  void EndSequence();
  TSettingsServices m_services;
  CParaStore& m_params;
  IPowerCheckMachine& m_machine;
  CThreadRunner m_runner;
};

}  // namespace settings
