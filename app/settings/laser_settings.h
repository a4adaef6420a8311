#pragma once
// The connection settings of the laser page: laser type (the hardware number of
// HwConf.dat), serial settings or network address, ports, interface mode, diode
// currents and temperature, two-laser operation. They are written to PrefDev.ini and
// HwConf.dat and take effect at the next start.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings_services.h"

class CParaStore;

namespace settings {

namespace laser_page_ids {
inline constexpr int kLaserType = 2125;
inline constexpr int kCommPara = 2126;
inline constexpr int kPort = 1154;
inline constexpr int kPort2 = 1155;
inline constexpr int kInterfaceMode = 1518;
inline constexpr int kDoubleLaser = 1953;
inline constexpr int kCurrent = 1161;
inline constexpr int kTemperature = 1166;
inline constexpr int kAmp1 = 1114;
inline constexpr int kAmp2 = 1116;
}  // namespace laser_page_ids

/// The network laser's link-local address, put in when the type is chosen.
inline constexpr const char* kNetworkLaserAddress = "169.254.1.10";

struct TLaserOutcome {
  bool ok = true;
  int focus = 0;
  std::optional<TSettingsNotice> notice;
};

class CLaserSettings {
 public:
  /// laserPartActive: template 281 (second port and two-laser box edited), else 563.
  CLaserSettings(CParaStore& params, bool laserPartActive);

  /// The 31 laser-type texts, position p for hardware number p + 19: Chinese when the
  /// Language setting is 1, English otherwise.
  static std::vector<std::string> LaserTypeTexts(int language);
  /// The serial-settings text a hardware number gets: 43 keeps a "169.254" text and
  /// gets the network address otherwise; other numbers lose a text that begins with
  /// "169.254" to "9600,N,8,1".
  static std::string SerialDefault(int hardwareNumber, const std::string& text);

  /// Field texts; the laser type as its list position (-1: none), lists as numbers.
  std::map<int, std::string> Texts() const;
  /// Reads the fields. A text that is not a number, a temperature outside 0 to 100, an
  /// interface mode outside 0 to 1 or a serial text over 19 characters is refused with
  /// the field focused; nothing is taken then.
  TLaserOutcome Read(const std::map<int, std::string>& texts);
  /// The list's selection changed: read the fields, then the serial default.
  TLaserOutcome SelectType(const std::map<int, std::string>& texts);
  /// The defaults of the hidden Default button.
  void Defaults();
  /// Read, copy into the parameters, save HwConf.dat and PrefDev.ini; every outcome is
  /// reported (a refused field saves nothing).
  TLaserOutcome Save(const std::map<int, std::string>& texts, const TSettingsServices& services);

  int HardwareNumber() const { return m_number; }

 private:
  CParaStore& m_params;
  bool m_active;
  int m_number = 0;
  std::string m_commPara;
  int m_port = 1, m_port2 = 2, m_interfaceMode = 1, m_doubleLaser = 0, m_temperature = 30;
  double m_current = 31, m_amp1 = 0, m_amp2 = 0;
  int m_standBy = 0, m_currentCtrlMode = 1, m_waveForm = 0, m_autoRed = 1, m_pwmPort = 0;
};

}  // namespace settings
