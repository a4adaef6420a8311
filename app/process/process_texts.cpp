/*
 * Turns a numeric string id into text in one of three languages. Text runs a binary search over a
 * constant table, and an id without a row goes on to res::LoadText with the same language. The
 * one-argument form only fills in the current interface language, and Ids lists the table's own
 * keys. The search rests on one rule: rows stay in ascending id order. Placeholders such as %d and
 * %.2f come back unfilled, so formatting is left to the caller.
 */
#include "app/process/process_texts.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "app/res/string_table.h"

namespace process_text {
namespace {

// Rows are filled by position and the three texts share one type, so the compiler cannot notice
// two languages swapped. The order here is simplified, traditional, English, while
// TProductionString in production_texts.cpp puts English second; a row moved between the tables
// has to be reordered.
struct TProcessString {
  // Search key, meant to occur once: lower_bound stops at the first of several equal ids, so a
  // second row with the same id would never be returned.
  int id;
  // Chosen for language 1. The texts are string literals, so the pointers stay valid for the whole
  // run and nothing frees them.
  const char* simplified;
  // Chosen for language 2. Placeholders must agree with the other two columns in type and order,
  // because the caller formats whichever text comes back: 33340 needs one %d, then three %.2f.
  const char* traditional;
  // The default column: a language number other than 1 or 2 ends here, so a row may not leave it
  // null.
  const char* english;
};

// Sorted by id.
constexpr TProcessString kProcessStrings[] = {
    {32795, "数据超出切割范围！", "資料超出切割範圍！", "Data out of cutting range!"},
    {32796, "切割完成", "切割完成", "Cutting completed"},
    {32797, "切割中止", "切割中止", "Cutting aborted"},
    {32806, "MARK点识别失败", "MARK點識別失敗", "Mark recognition failed"},
    {32808, "重复加工", "重複加工", "Repeat"},
    {32809, "停止重复", "停止重複", "Stop repeat"},
    {32812, "打开抽风", "打開抽風", "Exhaust on"},
    {32813, "关闭抽风", "關閉抽風", "Exhaust off"},
    {32816, "打开光闸", "開啟光閘", "Shutter on"},
    {32817, "关闭光闸", "關閉光閘", "Shutter off"},
    {32818, "提示", "提示", "Prompt"},
    {32819, "警告", "警告", "Warning"},
    {32820, "错误", "錯誤", "Error"},
    {32821, "请选择要切割的孔！", "請選擇要切割的孔！", "Please select the holes to cut!"},
    {32822, "所选加工孔中有超出加工范围的孔，停止加工", "所選加工孔中有超出加工範圍的孔，停止加工", "Some selected holes are out of range, processing stopped"},
    {32823, "未完成Mark点定位，是否继续加工？", "未完成Mark點定位，是否繼續加工？", "Mark location is not complete. Continue processing?"},
    {32824, "切割已经开始！", "切割已經開始！", "Cutting has already started!"},
    {32825, "数据未准备好！", "資料未準備好！", "Data not ready!"},
    {32826, "切割参数没有设置！", "切割參數沒有設定！", "Cut parameter has not set!"},
    {32827, "启动切割线程失败！", "啟動切割執行緒失敗！", "Failed to start the cutting thread!"},
    {32828, "切割过程中发现数据有误，可能漏切部分区域，请仔细检查！", "切割過程中發現資料有誤，可能漏切部分區域，請仔細檢查！",
     "Data errors were found while cutting; some areas may be missed. Please check carefully!"},
    {32829, "切割过程中可能有大跨度圆弧，已经以直线代替，请检查切割结果是否正确！", "切割過程中可能有大跨度圓弧，已經以直線代替，請檢查切割結果是否正確！",
     "Large arcs may have been replaced by lines while cutting. Please check the result!"},
    {32839, "开始自动重复...", "開始自動重複...", "Start auto repeat..."},
    {32840, "正在准备数据...", "正在準備資料...", "Preparing data..."},
    {32842, "等待Mark点识别", "等待Mark點識別", "Waiting for mark recognition"},
    {32843, "Mark点识别过程中停止自动重复过程.", "Mark點識別過程中停止自動重複過程.", "Auto repeat stopped during mark recognition."},
    {32846, "[OK]\n自动重复扫描完成.", "[OK]\n自動重複掃描完成.", "[OK]\nAuto repeat scan completed."},
    {32967, "切割过程中可能有微小圆弧，已经以直线代替，请检查切割结果是否正确！", "切割過程中可能有微小圓弧，已經以直線代替，請檢查切割結果是否正確！",
     "Tiny arcs may have been replaced by lines while cutting. Please check the result!"},
    {32988, "回    零", "回    零", "Return home"},
    {33080, "检测到轴没有回零，不能加工", "檢測到軸沒有回零，不能加工",
     "It is detected that the shaft does not return to zero and cannot be process"},
    {33083, "密码错误不能修改相关参数", "密碼錯誤不能修改相關引數", "Password error, cannot modify related parameters"},
    {33086, "停   止", "停   止", "Stop"},
    {33091, "|  总用时:%02d:%02d:%02d:%03d", "|  總用時:%02d:%02d:%02d:%03d", "|  All time:%02d:%02d:%02d:%03d"},
    {33092, "|  单次用时: %02d:%02d:%02d:%03d", "|  單次用時: %02d:%02d:%02d:%03d", "|  One time: %02d:%02d:%02d:%03d"},
    {33093, "正在扫描, 进度:", "正在掃描, 進度:", "Scanning,progress"},
    {33094, "总长度:%.2fmm", "總長度:%.2fmm", "Lenght:%.2fmm"},
    {33097, "|  涨缩:X: %.2f%% Y: %.2f%% |", "|  漲縮:X: %.2f%% Y: %.2f%% |", "|  Scale:X: %.2f%% Y: %.2f%% |"},
    {33102, "暂停", "暫停", "Pause"},
    {33103, "继续", "繼續", "Continue"},
    {33109, "急停按钮已按下，请及时处理", "急停按鈕已按下，請及時處理", "The emergency stop is pressed, please deal with it"},
    {33110, "急停之后请回零之后再加工", "急停之後請回零之後再加工", "Please return to zero after emergency stop"},
    {33111, "图形没有执行分块，不能加工", "圖形沒有執行分塊，不能加工", "The drawing is not split into blocks and cannot be processed"},
    {33112, "电流超出设定范围,不能加工", "電流超出設定範圍,不能加工", "The current is out of range and cannot be processed"},
    {33113, "切割中", "切割中", "Cutting"},
    {33114, "出料", "出料", "Unload"},
    {33118, "移动到零点", "移動到零點", "Move to zero"},
    {33119, "移动到定位点", "移動到定位點", "Move to mark location"},
    {33120, "以CCD位置作为零点设置零点", "以CCD位置作為零點設定零點", "Setting zero point with CCD position as zero point"},
    {33121, "设置零点", "設定零點", "Set zero"},
    {33122, "%s轴正方向移动", "%s軸正方向移動", "%s axis moves positive"},
    {33123, "%s轴反方向移动", "%s軸反方向移動", "%s axis moves negative"},
    {33124, "数据准备失败", "資料準備失敗", "Data preparation failed"},
    {33125, "数据准备完成", "資料準備完成", "Data preparation completed"},
    {33126, "功率超过设置设置公差，不能加工", "功率超過設定設定公差，不能加工", "The power is out of tolerance and cannot be processed"},
    {33128, "定位失败", "定位失敗", "Mark recognize is failed"},
    {33129, "选择了忽略，涨缩量过大还是继续切割", "選擇了忽略，漲縮量過大還是繼續切割", "Choose to ignore, shrinkage is too large or continue to cut"},
    {33130, "涨缩量过大终止切割", "漲縮量過大中止切割", "Scale is out of range,not cutting"},
    {33131, "开始切割", "開始切割", "Start cutting"},
    {33132, "切割失败", "切割失敗", "Cutting failed"},
    {33164, "处于单点定位模式下，不需要应用", "處於單點定位模式下，不需要應用", "One location mode,not apply"},
    {33165, "加工数量重置", "加工數量重置", "Process count reset"},
    {33166, "开始加工", "開始加工", "Start process"},
    {33167, "安全门打开不能加工", "安全門開啟不能加工", "The safety door can't be process when it is opened"},
    {33169, "确定需要修改此项?", "確定需要修改此項?", "Are you sure to change this item?"},
    {33171, "激光头功率测量：实际功率：%.2f,参考功率：%.2f,差值：%.2f\"", "鐳射頭功率測量：實際功率：%.2f,參考功率：%.2f,差值：%.2f\"",
     "Head power: actual %.2f, reference %.2f, difference %.2f\""},
    {33172, "查询电流=%.2f,设置电流=%.2f", "查詢電流=%.2f,設定電流=%.2f", "Current read=%.2f, set current=%.2f"},
    {33173, "没有分块不能添加定位点", "沒有分塊不能新增定位點", "No blocks: marks cannot be added"},
    {33174, "X 轴报警", "X 軸報警", "X axis alarm"},
    {33175, "Y 轴报警", "Y 軸報警", "Y axis alarm"},
    {33176, "Z 轴报警", "Z 軸報警", "Z axis alarm"},
    {33177, "%d轴没有激活", "%d軸沒有啟用", "Axis %d is not activated"},
    {33178, "%d轴使能掉了！", "%d軸使能掉了！", "Axis %d lost its enable!"},
    {33179, "%d轴开环", "%d軸開環", "Axis %d open loop"},
    {33180, "%d轴跟随误差致命性错误", "%d軸跟隨誤差致命性錯誤", "Axis %d fatal following error"},
    {33228, "已经触发光栅信号，不能启动加工", "已經觸發光柵訊號，不能啟動加工", "The light curtain is interrupted, processing cannot start"},
    {33243, "没有分块不能加工！", "沒有分塊不能加工！", "No block, no Process"},
    {33318, "平台1有光栅信号", "平台1有光柵訊號", "Platform 1 grating has signal"},
    {33340, "激光头%d：实际功率：%.2f,参考功率：%.2f,差值：%.2f", "鐳射頭%d：實際功率：%.2f,參考功率：%.2f,差值：%.2f",
     "Laser head %d :actual power:%.2f,ref power:%.2f,offset:%.2f"},
    {33363, "点击 '是(Y)' 从第一个定位点重新定位，点击 '否(N)' 则从未识别点开始定位", "點選 '是(Y)' 從第一個定位點重新定位，點選 '否(N)' 則從未識別點開始定位",
     "Click 'Yes (y)' to recognise from the first point, and click 'no (n)' to recognise from the current point"},
    {33365, "勾选切割时不自动定位模式", "勾選切割時不自動定位模式", "No automatic locating when cutting: on"},
    {33366, "不勾选切割时不自动定位模式", "不勾選切割時不自動定位模式", "No automatic locating when cutting: off"},
    {33367, "当前处于半自动化加工", "當前處於半自動化加工", "Currently in semi-automatic processing"},
    {33368, "当前处于卷料自动化加工", "當前處於卷料自動化加工", "Currently in coil automatic processing"},
    {33369, "双平台自动化加工", "雙平台自動化加工", "Dual-platform automatic processing"},
    {33370, "启用切割时不自动定位,TransParas=%d", "啟用切割時不自動定位,TransParas=%d",
     "No automatic locating when cutting, TransParas=%d"},
    {33371, "当前处于飞行模式中，飞行类型 %d", "當前處於飛行模式中，飛行型別 %d", "Fly mode, fly type %d"},
    {33372, "角度超过设定偏差值，不能加工", "角度超過設定偏差值，不能加工", "The angle exceeds its limit and cannot be processed"},
    {33383, "有定位孔且勾选了‘切割时不自动定位’功能，请确认是否继续加工", "有定位孔且勾選了‘切割時不自動定位’功能，請確認是否繼續加工",
     "There are marks and 'no automatic locating when cutting' is checked. Continue processing?"},
    {33395, "|  涨缩:X: %.2f%% Y: %.2f%%  X2: %.2f%% Y2: %.2f%%|", "|  漲縮:X: %.2f%% Y: %.2f%%  X2: %.2f%% Y2: %.2f%%|",
     "|  Scale:X: %.2f%% Y: %.2f%%  X2: %.2f%% Y2: %.2f%%|"},
    {33396, "%d轴驱动器报警", "%d軸驅動器報警", "Axis %d driver alarm"},
    {33397, "轴报警，具体信息看日志", "軸報警，具體資訊看日誌", "Axis alarm, see the log for details"},
};

}  // namespace

// Finds the first row whose id is not below the wanted one, then checks for an exact hit. For
// 32797 that is the third row, and language 3 gives "Cutting aborted". For 33084 the search stops
// at 33086, the ids differ, and the shared string table is asked instead.
std::string Text(int id, int language) {
  const auto* end = std::end(kProcessStrings);
  // The lambda compares by id alone, so the rows must ascend by id. A row inserted out of place
  // could make ids that are in the table look absent and send them to the fallback without any
  // error.
  const auto* it = std::lower_bound(std::begin(kProcessStrings), end, id,
                                    [](const TProcessString& e, int key) { return e.id < key; });
  // The end test has to come first: for an id above 33397, the last row, the iterator points past
  // the table and it->id must not be read. The language is handed on as given, so an explicit
  // choice is not replaced by the interface language here.
  if (it == end || it->id != id) return res::LoadText(id, language);
  // Building the std::string copies the literal, so the caller owns the result and may change it.
  return language == 1 ? it->simplified : language == 2 ? it->traditional : it->english;
}

// The language is read on each call and not kept, so the next call follows a language change while
// strings already returned stay as they were.
std::string Text(int id) { return Text(id, res::InterfaceLanguage()); }

// The result ascends because it follows the row order. It covers this table only: 33084 is not in
// it although Text accepts that id, so absence here does not mean Text has no answer.
std::vector<int> Ids() {
  std::vector<int> ids;
  for (const auto& t : kProcessStrings) ids.push_back(t.id);
  return ids;
}

}  // namespace process_text
