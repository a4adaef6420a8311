#include "app/settings/settings_texts.h"

#include <iterator>

#include "app/res/string_table.h"

namespace settings {
namespace {

struct TSettingsText {
  int id;
  const char* simplified;
  const char* traditional;
  const char* english;
};

constexpr TSettingsText kSettingsTexts[] = {
    {kTextWarningCaption, "警告", "警告", "Warning"},
    {kTextControlSaveFailed, "控制参数保存失败！", "控制引數儲存失敗！", "To save control parameters failed !"},
    {kTextSetFreqFailed, "设置频率失败！", "設定頻率失敗！", "Set freq failed"},
    {kTextSetPowerFailed, "设置功率失败", "設定功率失敗", "Set power failed"},
    {kTextApplyLog, "设置频率=%dk,功率%d", "設定頻率=%dk,功率%d", "Freq=%dk,power%d"},
    {kTextLaserOnQuestion, "是否要打开激光？", "是否要開啟鐳射？", "Is the laser on?"},
    {kTextOneKeyQuestion, "是否要一键设置？", "是否要一鍵設定？", "Whether is on key set"},
    {kTextShutterOpenLog, "打开光闸", "開啟光閘", "Shut on"},
    {kTextEmissionOnLog, "打开Q开关", "開啟Q開關", "Q on"},
    {kTextExternalTriggerLog, "激光器设置为外部触发", "鐳射器設定為外部觸發", "The laser is set to external trigger"},
    {kTextOutputOnLog, "激光器出光", "鐳射器出光", "Laser Signal On"},
    {kTextEmissionOffLog, "关闭Q开关", "關閉Q開關", "Q off"},
    {kTextShutterCloseLog, "关闭关闸", "關閉光閘", "Shut off"},
    {kTextInternalTriggerLog, "激光器设置为内部触发", "鐳射器設定為內部觸發", "The laser is set to internal trigger"},
    {kTextOutputOffLog, "激光器停止出光", "鐳射器停止出光", "Laser Signal Off"},
    {kTextStatusLog, "激光器状态查询", "鐳射器狀態查詢", "Laser status query"},
    {kTextSaveSuccess, "保存成功", "儲存成功", "Save successfully!"},
    {kTextPasswordError, "密码错误不能修改相关参数", "密碼錯誤不能修改相關引數",
     "Password error, cannot modify related parameters"},
    {kTextStop, "停   止", "停   止", "Stop"},
    {kTextCalculateQuestion, "点是计算，点否不计算", "點是計算，點否不計算",
     "Click Yes to calculate, click No to not calculate"},
    {kTextCurrentUp, "增加电流", "增加電流", "Increase the current"},
    {kTextCurrentDown, "关闭电流", "關閉電流", "Turn off the current"},
    {kTextSaveLaser, "保存激光器控制参数", "儲存鐳射器控制引數", "Save laser control parameter"},
    {kTextSaveMotor, "保存电机参数", "儲存電機引數", "Save motor parameters"},
    {kTextTestDirection, "测试方向", "測試方向", "Test direction"},
    {kTextCurrentTo, "电流增加到:%.1f A ...", "電流增加到:%.1f A ...", "Current increases to :%.1f A..."},
    {kTextSetCurrent, "设置电流", "設定電流", "Set current"},
    {kTextVerifyDirection, "验证方向", "驗證方向", " Verify direction"},
    {kTextCurrentDownQuestion, "电流从 %.lf 降到 0 A 和关闭电流 ?", "電流從 %.lf 降到 0 A 和關閉電流 ?",
     "Current from% LF drops to 0 a and turns off the current?"},
};

}  // namespace

std::string Text(int id, int language) {
  for (const TSettingsText& t : kSettingsTexts) {
    if (t.id != id) continue;
    if (language == 1) return t.simplified;
    if (language == 2) return t.traditional;
    return t.english;
  }
  return std::to_string(id);
}

std::string Text(int id) { return Text(id, res::InterfaceLanguage()); }

}  // namespace settings

namespace settings {
std::string SaveFailedText(const std::string& file) {
  const int language = res::InterfaceLanguage();
  if (language == 1) return file + "保存失败！";
  if (language == 2) return file + "儲存失敗！";
  return "Failed to save " + file + "!";
}
}  // namespace settings
