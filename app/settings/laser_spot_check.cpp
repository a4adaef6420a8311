/*
 * Asks the operator about a worn crystal spot and moves the laser to a later one that still has
 * hours. SpotLaserOf wraps the driver in an adapter, and RunLaserSpotCheck works on that interface
 * alone, so a fake can stand in for the hardware. The search runs upwards with the emission off,
 * and the spot and hours it ends on decide whether the closing warning appears.
 */
#include "app/settings/laser_spot_check.h"

#include <cstdio>

#include "app/devices/laser_sp_pulseo355.h"
#include "app/devices/laser_status.h"
#include "app/res/string_table.h"

namespace settings {
namespace {

// The crystal has spots 1 to 15.
constexpr int kLastSpot = 15;

// Each of the three formats must take the spot as %d first and the hours as %.1f second, because
// the same two arguments go to whichever is chosen.
std::string SpotText(const char* simplified, const char* traditional, const char* english, int spot, double hours) {
  const int language = res::InterfaceLanguage();
  const char* format = language == 1 ? simplified : language == 2 ? traditional : english;
  char text[512];
  std::snprintf(text, sizeof text, format, spot, hours);
  return text;
}

std::string SpotChangeText(bool success) {
  const int language = res::InterfaceLanguage();
  if (success) return language == 1 ? "激光器换点成功！" : language == 2 ? "鐳射器換點成功！" : "Change laser points success!";
  return language == 1   ? "激光器换点失败，请联系设备厂家！"
         : language == 2 ? "鐳射器換點失敗，請聯絡裝置廠家！"
                         : "Change laser points failed,please contact the device manufacturer!";
}

// Holds a reference and does not own the driver, so the laser must outlive the adapter.
class CPulseoSpotLaser : public ISpotLaser {
 public:
  explicit CPulseoSpotLaser(LASER_SP_PULSEO355& laser) : m_laser(laser) {}
  int Spot() override { return m_laser.GetTSpot(); }
  double Hours() override { return m_laser.GetThr(); }
  bool SetSpot(int spot) override { return m_laser.SetTSpot(spot) != 0; }
  bool EmissionOn() override {
    TLaserUVStatus_Pulseo355 status;
    // A failed status read counts as emission off; the check then neither switches it off nor on.
    return m_laser.GetStatus(&status, kStatusQSW) && status.QSW != 0;
  }
  void SetEmission(bool on) override { m_laser.SetEmission(on ? 1 : 0); }

 private:
  LASER_SP_PULSEO355& m_laser;
};

}  // namespace

std::unique_ptr<ISpotLaser> SpotLaserOf(XILaser* laser) {
  // The cast gives null for a null pointer as well as for another driver.
  auto* pulseo = dynamic_cast<LASER_SP_PULSEO355*>(laser);
  if (!pulseo) return nullptr;
  return std::make_unique<CPulseoSpotLaser>(*pulseo);
}

void RunLaserSpotCheck(ISpotLaser* laser, const TSettingsServices& services) {
  if (!laser) return;
  int spot = laser->Spot();
  if (spot == -1) return;
  double hours = laser->Hours();
  if (hours <= 0) {
    TSettingsNotice question;
    question.text = SpotText("激光器晶体第 %d 点剩余使用时间小于 %.1f 小时，是否执行自动换点？",
                             "鐳射器晶體第 %d 點剩餘使用時間小於 %.1f 小時，是否執行自動換點？",
                             "Point %d laser crystals remaining time is less than %.1f hours, whether to perform "
                             "automatic switching point?",
                             spot, hours);
    question.okCancel = true;
    // Any answer but yes ends the whole check, so the warning below is not shown either.
    if (services.Ask(question) != kAnswerYes) return;
    const bool wasOn = laser->EmissionOn();
    if (wasOn) laser->SetEmission(false);
    bool changed = false;
    // With spots 3 and 4 at 0 hours and spot 5 at 100, the loop sets 4, reads 0, sets 5, reads 100
    // and stops as changed.
    for (int next = spot + 1;; ++next) {
      // Beyond the last spot the driver refuses, which ends the search as a failure.
      if (next > kLastSpot || !laser->SetSpot(next)) break;
      // Follows each accepted move, so after a failed search the warning names the spot the laser
      // really stands on.
      spot = next;
      hours = laser->Hours();
      if (hours > 0) {
        changed = true;
        break;
      }
    }
    services.Ask({SpotChangeText(changed)});
    // Emission returns only after the result notice, on failure too, and only if it was on before.
    if (wasOn) laser->SetEmission(true);
  }
  // Also reached after a change: a new spot with 10 hours gives the success notice and then this
  // warning, while one with 100 gives no warning.
  if (hours <= 24.0) {
    TSettingsNotice warning;
    warning.text = SpotText("激光器晶体第 %d 点剩余使用时间小于 %.1f 小时，请及时更换晶体点！",
                            "鐳射器晶體第 %d 點剩餘使用時間小於 %.1f 小時，請及時更換晶體點！",
                            "Point %d laser crystals remaining time is less than %.1f hours, please change the "
                            "crystal point in time!",
                            spot, hours);
    warning.okCancel = true;
    services.Ask(warning);
  }
}

}  // namespace settings
