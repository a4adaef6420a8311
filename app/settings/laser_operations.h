#pragma once
// The laser control operations of the laser page and the laser control dialog: apply
// frequency and power, shutter, emission and trigger, the pump-diode current ramps with
// their progress and abort, the scanner card's laser output, one-key start and stop,
// AOM, current mode, status query and saving the control parameters. No widgets: the
// windows hand in the fields' texts and show the progress this class reports.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/settings/settings_services.h"

class CParaStore;

namespace settings {

/// One laser source as the operations drive it (an XILaser, or the binary-interface
/// laser of hardware numbers 26 and 36).
class ILaserUnit {
 public:
  virtual ~ILaserUnit() = default;
  /// The device class name ("LASER_AIO_DSH355" ...).
  virtual std::string Name() = 0;
  virtual int SetDiode(int on) = 0;
  virtual int SetCurrent(double amperes) = 0;
  virtual int SetShutter(int open) = 0;
  virtual int SetEmission(int on) = 0;
  /// The Pockels-cell switch of "LASER_AIO_DSH355".
  virtual int SetPcSwitch(int on) = 0;
  /// The AOM switch of "LASER_AIO_DSH355".
  virtual int SetAom(int on) = 0;
  virtual int SetExternalTrigger(int on) = 0;
  virtual int SetFrequency(int hz) = 0;
  virtual int SetPower(double percent) = 0;
  virtual int SetDivider(int count) = 0;
  virtual int SetChannel(int channel) = 0;
  virtual int SetPulseWidth(int value) = 0;
  /// Which stage later current settings address (0 seed, 1 Amp1, 2 Amp2).
  virtual int SetCurrentMode(int mode) = 0;
  /// The status record of the laser's class, filled with every item, as text.
  virtual std::string StatusText() = 0;
};

/// The machine around the lasers.
class ILaserMachine {
 public:
  virtual ~ILaserMachine() = default;
  /// Hardware number 26 or 36: the binary-interface lasers.
  virtual bool Inngu() = 0;
  /// The first and second laser of the machine's interface; null when missing.
  virtual ILaserUnit* First() = 0;
  virtual ILaserUnit* Second() = 0;
  /// Gives the scanner card the executor's current head.
  virtual void SelectHead() = 0;
  virtual void SetAnalogPower(double percent) = 0;
  virtual void ScannerLaser(bool on) = 0;
  /// Waits; pumping: the window's events are handled meanwhile.
  virtual void Wait(int milliseconds, bool pumping) = 0;
};

/// The ramp's progress as the window shows it.
struct TLaserProgress {
  int maximum = 100;
  int position = 0;
  std::string text;      ///< progress text 1152
  std::string percent;   ///< percentage text 1151
};

/// Field ids of the control part.
namespace laser_ids {
inline constexpr int kFrequency = 1037;
inline constexpr int kBaseFrequency = 1038;
inline constexpr int kPower = 1039;
inline constexpr int kReverse = 1937;
inline constexpr int kWatts = 1958;
}  // namespace laser_ids

class CLaserOperations {
 public:
  /// fixedTexts: the laser control dialog's ramp texts (fixed simplified Chinese)
  /// instead of the string table's.
  CLaserOperations(CParaStore& params, ILaserMachine& machine, const TSettingsServices& services,
                   bool fixedTexts = false);

  std::map<int, std::string> Texts() const;
  /// Reads the fields; a text that is not a number is refused (false, nothing changed).
  bool Read(const std::map<int, std::string>& texts, int* badField = nullptr);

  double EffectivePower() const { return m_reverse ? 100.0 - m_power : m_power; }
  /// Clamps the power into 0..100; then the frequency check of the laser's class.
  bool CheckFrequencyAndPower();

  void Apply();
  void Shutter(bool open);
  void Emission(bool on);
  void Trigger(bool external);
  void RampUp();
  void RampDown();
  void LaserOutput(bool on);
  /// Fire while held: press and release of the button.
  void FirePressed(bool down);
  void OneKeyStart(bool aomEnabled);
  void OneKeyStop(bool aomEnabled);
  void Aom(bool on);
  void SetCurrentMode(int mode);
  /// The status text the query shows.
  std::string Query();
  void SaveControl();
  /// Recomputes the watts display ("LASERUV_OPTOWAVE_UV12" with UsePowerUnitW).
  void UpdateWatts();

  /// Abort: the running ramp stops before its next step.
  void Abort() { m_running = 0; }
  bool Running() const { return m_running != 0; }
  const TLaserProgress& Progress() const { return m_progress; }
  /// Called after every change of the progress.
  std::function<void(const TLaserProgress&)> onProgress;
  /// Called with the status text of every query (the status box 1247).
  std::function<void(const std::string&)> onStatus;
  /// Called at the end of the timed ramp down (the window hides itself).
  std::function<void()> onHide;

  int Frequency() const { return m_freq; }
  double Power() const { return m_power; }
  double Watts() const { return m_watts; }
  int CurrentMode() const;

 private:
  std::string ClassName();
  bool TwoLasers() const;
  ILaserUnit* SecondInUse();
  template <class F>
  void Both(F&& f);
  void Log(int textId);
  void PrepareProgress();
  void SetProgress(int position);
  void SetProgressText(std::string text);
  bool Confirm(const std::string& text);
  std::string Fmt(const std::string& format, double value) const;

  void InnguRampUp(double target);
  void SteppedRampUp(double target);
  void TimedRampUp(double target, bool diodeOn);
  void InnguRampDown(double target);
  void SteppedRampDown(double target);
  void TimedRampDown(double target);

  CParaStore& m_params;
  ILaserMachine& m_machine;
  TSettingsServices m_services;
  bool m_fixedTexts;
  int m_freq = 0;
  double m_power = 0;
  double m_baseFreq = 0;
  int m_reverse = 0;
  double m_watts = 0;
  std::atomic<int> m_running{0};
  TLaserProgress m_progress;
};

/// The machine of the program: the executor's lasers, scanner card and analog output.
std::unique_ptr<ILaserMachine> MakeCutterLaserMachine(CParaStore& params, DVCutter& cutter);

}  // namespace settings

namespace settings {
/// The executor has a laser the operations drive: one that is not a fibre laser, or a
/// binary-interface laser.
bool LaserPartActive(DVCutter* cutter);
}  // namespace settings
