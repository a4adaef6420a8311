#pragma once
// The fibre laser dialogs' rules: the fibre laser controller commands of "LASER_FIBER"
// (frequency and duty cycle, power, emergency stop, main oscillator, laser, initialise,
// one key) and the JPT fibre laser's confirm.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/settings/settings_services.h"

class CParaStore;
class XILaser;

namespace settings {

/// Where the fibre controller commands go.
class IFiberLink {
 public:
  virtual ~IFiberLink() = default;
  /// One command straight through the controller library (controller 1).
  virtual void Library(const std::string& command) = 0;
  /// One command through the executor's motion controller.
  virtual void Controller(const std::string& command) = 0;
  /// The executor's current scan head.
  virtual int CurrentHead() = 0;
  virtual void Wait(int milliseconds) = 0;
};

namespace fiber_ids {
inline constexpr int kFrequency = 1037;
inline constexpr int kDutyCycle = 1359;
inline constexpr int kPower = 1039;
inline constexpr int kPulse = 1966;
inline constexpr int kDoubleLaser = 1953;
inline constexpr int kApply = 1361;
inline constexpr int kPowerSet = 1362;
inline constexpr int kInitialise = 1363;
inline constexpr int kEmergencyStop = 1364;
inline constexpr int kOscillator = 1365;
inline constexpr int kLaser = 1366;
inline constexpr int kOneKey = 1367;
inline constexpr int kSaveFiber = 1612;
}  // namespace fiber_ids

class CFiberLaserControl {
 public:
  CFiberLaserControl(CParaStore& params, IFiberLink& link, const TSettingsServices& services);

  /// The fields from the control parameters (the window's creation).
  void LoadFields();
  std::map<int, std::string> Texts() const;
  /// A text that is not a number is refused (false, the field in badField).
  bool Read(const std::map<int, std::string>& texts, int* badField = nullptr);

  void PowerSetting();
  void Apply();
  /// The three toggles: 0 emergency stop, 1 main oscillator, 2 laser.
  void Toggle(int which);
  bool ToggleState(int which) const { return m_states[which]; }
  /// The caption of a toggle: the action of its next press.
  std::string ToggleCaption(int which) const;
  void Initialise();
  void OneKey();
  void Save();

 private:
  std::string Form(const char* first, const char* second) const;
  void Send(const std::string& command);

  CParaStore& m_params;
  IFiberLink& m_link;
  TSettingsServices m_services;
  int m_freq = 0;
  double m_duty = 0, m_power = 0;
  int m_pulse = 0;
  int m_double = 0;
  bool m_states[3] = {false, false, false};
};

/// The JPT fibre laser's confirm: stores the fields and sets the laser.
namespace jpt_ids {
inline constexpr int kPower = 1132;
inline constexpr int kFrequency = 1142;
inline constexpr int kPulse = 1966;
inline constexpr int kControlPower = 1937;
inline constexpr int kControlPulse = 1938;
inline constexpr int kControlFreq = 1939;
inline constexpr int kControlOn = 1940;
}  // namespace jpt_ids

class CJptFiberLaser {
 public:
  explicit CJptFiberLaser(CParaStore& params);
  std::map<int, std::string> Texts() const;
  /// Reads, stores into the control parameters, saves PrefCtrl.ini and sets the laser
  /// (null: none). A refused field does nothing (false).
  bool Confirm(const std::map<int, std::string>& texts, XILaser* laser, const TSettingsServices& services);

 private:
  CParaStore& m_params;
  double m_power = 0;
  int m_freq = 0, m_pulse = 0;
  int m_flags[4] = {0, 0, 0, 0};  ///< power, pulse, frequency, on
};

}  // namespace settings
