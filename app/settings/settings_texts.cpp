#include "app/settings/settings_texts.h"

#include <iterator>
#include <vector>

#include "app/res/string_table.h"
#include "platform/core/text.h"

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
    {kTextSavePlatLog, "保存平台参数", "儲存平臺引數", "Save plat parameter"},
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
    {kTextClosingMotors, "正在关闭所有电机使能...", "正在關閉所有電機使能...", "Closing all motors..."},
    {kTextOpeningServo, "正在打开伺服电源...", "正在開啟伺服電源...", "Opening all servo..."},
    {kTextActivatingMotors, "正在激活所有电机使能...", "正在啟用所有電機使能...", "Activing all motors..."},
    {kTextServoOpened, "打开伺服电源完成！", "開啟伺服電源完成！", "Open servo finished!"},
    {kTextServoClosed, "关闭伺服电源完成！", "關閉伺服電源完成！", "Close servo finished!"},
    {kTextCommand, "指令", "指令", "Command"},
    {kTextFocusStartSharp, "初始清晰度值大于设定公差，寻找焦点结束，请扩大寻找范围", "初始清晰度值大於設定公差，尋找焦點結束，請擴大尋找範圍",
     "The initial sharpness value is greater than the set tolerance, the search focus ends, please expand the search "
     "range"},
    {kTextFocusNoEdges, "没有出现两端是零的情况，,请扩大寻找范围", "沒有出現兩端是零的情況，請擴大尋找範圍",
     "There is no zero at both ends, please expand the search range"},
    {kTextFocusFound, "寻找焦点结束", "尋找焦點結束", "Looking for focus ends"},
    {kTextNoSelection, "没有选中的项目", "沒有選中的專案", "Not item selected"},
    {kTextColumnNumber, "序号", "序號", "NO."},
    {kTextColumnTheory, "理论坐标", "理論座標", "Theory"},
    {kTextColumnActual, "实际坐标", "實際座標", "Actual"},
    {kTextColumnOffset, "偏移值", "偏移值", "Offset"},
    {kTextPause, "暂停", "暫停", "Pause"},
    {kTextContinue, "继续", "繼續", "Continue"},
    {kTextCaliStart, "正在做振镜校正", "正在做振鏡校正", "Start the galvanometer correction"},
    {kTextCaliApply, "应用振镜校正文件", "應用振鏡校正檔案", "Apply galvanometer to correct files"},
    {kTextCaliGenerate, "生成振镜校正文件", "生成振鏡校正檔案", "Generate galvanometer correction file"},
    {kTextTooManyPoints, "测试点太多, 最大值 =%d", "測試點太多，最大值 =%d", "Too many test points, max=%d"},
    {kTextCaliWriteParameters, "写参数到振镜...", "寫引數到振鏡...", "Write parameters to galvanometer"},
    {kTextCaliCodeList, "产生代码列表...", "產生程式碼列表...", "Generate code list"},
    {kTextCaliMarking, "标刻测试点...", "錶殼測試點...", "Marking test point"},
    {kTextCaliZToCamera, "移动Z轴到CCD清晰位置 ...", "移動Z軸到CCD清晰位置 ...", "Move z-axis to position of CCD"},
    {kTextCaliRecogniseFailed, "\n错误[No.%d]:自动识别失败,尝试手动识别\n", "\n錯誤[No.%d]:自動識別失敗,嘗試手動識別\n",
     "Error [No.%d]:Automatic recognise failed, try recognise  manually"},
    {kTextCaliMaxOffset, "\n最大偏差:X(%d)=%.3f, Y(%d)=%.3f", "\n最大偏差:X(%d)=%.3f, Y(%d)=%.3f",
     "Max offset:X(%d)=%.3f, Y(%d)=%.3f"},
    {kTextCaliOverLimit, "\n超过设定偏差的数量:%d\n", "\n超過誰當偏差的數量:%d\n",
     "%d number of deviations exceeding the set value"},
    {kTextCaliDone, "\n振镜扫描完成", "\n振鏡掃描完成", "Galvanometer scanning completed"},
    {kTextCaliFailed, "\n振镜扫描失败, 出错个数:%d\n", "\n振鏡掃描失敗，出錯個數:%d\n",
     "Galvanometer scanning failed, number of errors:%d"},
    {kTextCurrentDownQuestion, "电流从 %.lf 降到 0 A 和关闭电流 ?", "電流從 %.lf 降到 0 A 和關閉電流 ?",
     "Current from %.lf A drops to 0 A and turns off the current?"},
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

std::vector<int> TextIds() {
  std::vector<int> ids;
  for (const auto& t : kSettingsTexts) ids.push_back(t.id);
  return ids;
}

}  // namespace settings

namespace settings {
std::string SaveFailedText(const std::string& file) {
  const int language = res::InterfaceLanguage();
  if (language == 1) return file + "保存失败！";
  if (language == 2) return file + "儲存失敗！";
  return "Failed to save " + file + "!";
}

std::string FieldNotANumberText() {
  return res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字!", "Please enter a number.", "請輸入一個數字!");
}

std::string FieldNotAnIntegerText() {
  return res::SelectLangText(res::InterfaceLanguage(), "请输入一个整数。", "Please enter an integer.", "請輸入一個整數。");
}

std::string FieldBelowMinimumText(double minimum) {
  return platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "请输入一个不小于 %g 的数字。",
                                               "Please enter a number not below %g.", "請輸入一個不小於 %g 的數字。"),
                           minimum);
}
}  // namespace settings
