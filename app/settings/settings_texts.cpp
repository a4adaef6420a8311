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
