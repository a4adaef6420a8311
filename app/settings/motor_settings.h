#pragma once
// The rules of the motor page: axis scales, speeds, soft limits and jog directions of
// PrefDev.ini, the controller's I-variables a save writes, the soft-limit "Get" queries
// and the pull-axis scale calculator.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings_services.h"

class CParaStore;
struct TMCCPara;

namespace settings {

/// The primary motion controller as the page uses it.
class IMotorMachine {
 public:
  virtual ~IMotorMachine() = default;
  /// One query with a 50-byte reply; the reply (empty when none).
  virtual std::string Query(const std::string& command) = 0;
  /// Re-sends the axis definitions and keeps the soft limits.
  virtual void ConfigureAxes(const TMCCPara& para) = 0;
  /// The serial stepper drive of hardware number 4 exists.
  virtual bool HasStepper() { return false; }
  /// One line to the stepper drive (it adds CR LF).
  virtual void StepperLine(const std::string&) {}
};

namespace motor_ids {
// Axis order X, Y, Z, W, X2, Y2.
inline constexpr std::array<int, 6> kScales{1135, 1130, 1133, 1151, 1134, 1152};
inline constexpr std::array<int, 6> kRunSpeeds{1833, 1834, 1835, 1841, 1856, 1857};
inline constexpr std::array<int, 6> kManualSpeeds{1844, 1845, 1846, 1847, 1858, 1859};
inline constexpr std::array<int, 6> kHomeSpeeds{1836, 1837, 1838, 1843, 1860, 1861};
inline constexpr std::array<int, 6> kLimitSpeeds{1839, 1840, 1977, 1842, 1978, 1862};
inline constexpr int kCcdSpeed = 1865;
// X+, X-, Y+, Y-, Z+, Z-, W+, W-.
inline constexpr std::array<int, 8> kSoftLimits{1848, 1849, 1850, 1851, 1852, 1853, 1854, 1855};
inline constexpr std::array<int, 8> kGetButtons{2067, 2068, 2069, 2070, 2071, 2072, 2073, 2074};
inline constexpr std::array<int, 8> kEnables{1623, 1625, 1626, 1627, 1628, 1629, 1630, 1631};
inline constexpr std::array<int, 3> kJogReverse{1618, 1620, 1622};
inline constexpr int kGantry = 1633;
inline constexpr int kMasterAxis2 = 1937;
inline constexpr int kHomeNotFind = 2539;
inline constexpr int kHomeFind = 2540;
inline constexpr int kMotorTheory = 1863;
inline constexpr int kMotorActual = 1864;
inline constexpr int kPullAxis = 2113;
inline constexpr int kMotorCalculate = 1377;
inline constexpr int kMotorPassword = 1376;
inline constexpr int kMotorSave = 1773;
}  // namespace motor_ids

struct TMotorOutcome {
  bool ok = true;
  int focus = 0;
  std::optional<TSettingsNotice> notice;
};

class CMotorSettings {
 public:
  explicit CMotorSettings(CParaStore& params);

  /// Texts by field id; check boxes and the homing type as "0"/"1", the pull-axis
  /// choice as its index.
  std::map<int, std::string> Texts() const;
  /// Reads the fields; a text that is not a number is refused with its field focused
  /// and nothing taken.
  TMotorOutcome Read(const std::map<int, std::string>& texts);

  /// Reads, copies into the parameters, writes the I-variables, saves PrefDev.ini and
  /// hands the scales and limits to the controller. A refused field does nothing.
  TMotorOutcome Save(const std::map<int, std::string>& texts, IMotorMachine& machine,
                     const TSettingsServices& services);
  /// The soft-limit Get button of index 0..7 (X+, X-, ...): the motor's position.
  void GetLimit(int index, IMotorMachine& machine);
  /// The pull-axis calculator; the Yes/No question through the services.
  TMotorOutcome Calculate(const std::map<int, std::string>& texts, const TSettingsServices& services);
  /// The pull-axis choices for AxisCtrlMode and Language (none: the calculator hides).
  std::vector<std::string> PullAxisItems() const;

  /// The controller lines of a save, in order (I-variables and "save").
  std::vector<std::string> ControllerLines() const;
  /// The stepper drive's lines of a save on hardware number 4: jog speed, acceleration,
  /// deceleration, Z scale, then store.
  std::vector<std::string> StepperLines() const;

  double Scale(int axis) const { return m_scales[axis]; }

 private:
  CParaStore& m_params;
  std::array<double, 6> m_scales{};
  std::array<std::string, 6> m_run, m_manual, m_home, m_limit;
  std::string m_ccd;
  std::array<int, 8> m_softLimits{};
  std::array<int, 8> m_enables{};
  std::array<int, 3> m_jog{};
  int m_gantry = 0, m_master2 = 1, m_homeType = 0;
  double m_theory = 0, m_actual = 0;
  int m_pullAxis = 0;
};

/// A speed as the page stores and sends it: the number, without trailing zeros.
std::string SpeedText(double value);

}  // namespace settings
