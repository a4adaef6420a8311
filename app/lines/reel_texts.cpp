/*
 * Looks up the reel line's messages by number in one of three languages. The table is fixed at
 * compile time and sorted by id, which lets Text find an entry by binary search; the one-argument
 * form adds the current interface language and goes the same way. Texts come back with their
 * printf placeholders unfilled, so putting in values is left to the caller.
 */
#include "app/lines/reel_texts.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace reel_text {
namespace {

// One message in its three languages. Since a caller formats whichever text it gets with the same
// arguments, the placeholders must agree in type and order across all three; 33354, for example,
// takes two integers and then a floating-point number in each.
struct TReelString {
  int id;
  const char* simplified;
  const char* traditional;
  const char* english;
};

// Sorted by id.
constexpr TReelString kReelStrings[] = {
    {33142, "线程启动失败", "執行緒啟動失敗", "Thread start failed"},
    {33214, "设置频率=%dk,功率%d", "設定頻率=%dk,功率%d", "Freq=%dk,power%d"},
    {33227, "文件不存在不能加工", "檔案不存在不能加工", "The file does not exist and cannot be processed"},
    {33276, "检查到当前文件不存在，请检查文件和路径的有效性", "檢查到當前檔案不存在，請檢查檔案和路徑的有效性",
     "Check that the current file does not exist, please check the validity of the file and path"},
    {33334, "使用了居中偏移Offset=%.4f", "使用了居中偏移Offset=%.4f", "Centre offset=%.4f"},
    {33335, "参数列表宽度：%.3f,裁切列表宽度：%.3f,CAD图纸宽度：%.3f",
     "引數列表寬度：%.3f,裁切列表寬度：%.3f,CAD圖紙寬度：%.3f",
     "Parameter list width:%.3f,knife list width:%.3f,cad view width:%.3f"},
    {33336, "拉料轴%d同步到位超时报警，请检查电机刚性", "拉料軸%d同步到位超時報警，請檢查電機剛性",
     "Pull material shaft %d synchronous in place timeout alarm, please check the motor rigidity"},
    {33338, "裁刀%d料已裁，材料感应信号还在", "裁刀%d料已裁，材料感應訊號還在",
     "%d materials of the cutter have been cut, and the material induction signal is still there"},
    {33339, "吸料不到位或者气压报警，请检查风机是否正常", "吸料不到位或者氣壓報警，請檢查風機是否正常",
     "Suction is not in place or air pressure alarm, please check whether the fan is normal"},
    {33340, "激光头%d：实际功率：%.2f,参考功率：%.2f,差值：%.2f", "鐳射頭%d：實際功率：%.2f,參考功率：%.2f,差值：%.2f",
     "Laser head %d :actual power:%.2f,ref power:%.2f,offset:%.2f"},
    {33341, "点击是(Y)讲行尾料裁切，点击否(N)则停止不裁切尾料！", "點選是(Y)進行尾料裁切，點選否(N)則停止不裁切尾料！",
     "Click Yes (y) to start tailing. Click No (n) to stop tailing"},
    {33342, "功率超过设定值不能加工", "功率超過設定值不能加工",
     "If the power exceeds the set value, it cannot be processed"},
    {33343, "没有设置加工数量", "沒有設定加工數量", "Processing quantity is not set"},
    {33344, "材料已经用完，请处理", "材料已經用完，請處理", "The material has been used up, please deal with it"},
    {33345, "激光切割%d启动失败", "鐳射切割%d啟動失敗", "Laser cutting %d failed to start"},
    {33346, "切割，图纸，列表上的数据三者不一致, 停止加工", "切割，圖紙，列表上的資料三者不一致，停止加工",
     "The processing data is inconsistent and cannot be processed"},
    {33347, "裁切一张完成,点“是(Y)”暂停加工，点“否(N)”继续加工,不操作30秒后继续加工",
     "裁切一張完成,點“是(Y)”暫停加工，點“否(N)”繼續加工,不操作30秒後繼續加工",
     "After cutting one sheet, click \"Yes (y)\" to stop processing, click \"no (n)\" to continue processing, and "
     "do not operate for 30 seconds"},
    {33348, "完成指定加工数量提示", "完成指定加工數量提示", "Completion of the specified processing quantity prompt"},
    {33349, "加工完一个文件提示", "加工完一個檔案提示", "After processing a file prompt"},
    {33350, "本次裁切完成，加工下一张", "本次裁切完成，加工下一張",
     "The cutting is finished and the next one is processed"},
    {33351, "本次裁切数量:%d 单张裁切面积:%.4f 总面积:%.4f", "本次裁切數量:%d 單張裁切面積:%.4f 總面積:%.4f",
     "Process count :%d one area:%.4f all area:%.4f"},
    {33352, "加工完成", "加工完成", "Process finished"},
    {33353, "切割头%d当前切割长度不够余量长，不裁切", "切割頭%d當前切割長度不夠餘量長，不裁切",
     "The current cutting length of cutting head %d is not long enough to cut"},
    {33354, "切割头%d第%d刀裁切长度%.3f", "切割頭%d第%d刀裁切長度%.3f", "Cutting head %d, the cutting count %d,len%.3f"},
    {33355, "切割头%d未检测到裁料信号,加工即将暂停", "切割頭%d未檢測到裁料訊號,加工即將暫停",
     "Cutting head %d does not detect cutting signal, processing will be suspended"},
    {33356, "设置当前%d余量为%.3f", "設定當前%d餘量為%.3f", "Set the current %d margin to%.3f"},
    {33357, "切割头%d进入裁切尾料流程", "切割頭%d進入裁切尾料流程", "Cutting head %d enters the tailing process"},
    {33358, "切割头%d尾料%d:%.3f", "切割頭%d尾料%d:%.3f", "Cutting head %d tailings%d:%.3f"},
    {33361, "长板加工超过一个文件", "長版加工超過一個檔案", "Long board processing more than one file"},
    {33368, "当前处于卷料自动化加工", "當前處於卷料自動化加工", "Currently in coil automatic processing"},
};

}  // namespace

// The binary search relies on ascending ids: an entry added out of order may not be found and
// would show up as its bare number.
std::string Text(int id, int language) {
  const auto* end = std::end(kReelStrings);
  const auto* it = std::lower_bound(std::begin(kReelStrings), end, id,
                                    [](const TReelString& e, int key) { return e.id < key; });
  // lower_bound stops at the first id not below the key, so both tests are needed. Id 33337 lands
  // on 33338 and comes back as "33337", while an id above 33368 reaches the end, which must not be
  // dereferenced.
  if (it == end || it->id != id) return platform::FormatC("%d", id);
  // Any language value other than 1 or 2, including 0 and unexpected ones, gets English.
  return language == 1 ? it->simplified : language == 2 ? it->traditional : it->english;
}

// The language is read at each call, so a change applies from the next text on and strings already
// returned keep their wording.
std::string Text(int id) { return Text(id, res::InterfaceLanguage()); }

// Builds a new list in table order, which is ascending, so the caller may change it freely.
std::vector<int> Ids() {
  std::vector<int> ids;
  for (const auto& t : kReelStrings) ids.push_back(t.id);
  return ids;
}

}  // namespace reel_text
