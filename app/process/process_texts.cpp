#include "app/process/process_texts.h"

#include <algorithm>
#include <iterator>

#include "app/res/string_table.h"

namespace process_text {
namespace {

struct TProcessString {
  int id;
  const char* simplified;
  const char* english;
};

// Sorted by id.
constexpr TProcessString kProcessStrings[] = {
    {32795, "数据超出切割范围！", "Data out of cutting range!"},
    {32796, "切割完成", "Cutting completed"},
    {32797, "切割中止", "Cutting aborted"},
    {32806, "MARK点识别失败", "Mark recognition failed"},
    {32808, "重复加工", "Repeat"},
    {32809, "停止重复", "Stop repeat"},
    {32818, "提示", "Prompt"},
    {32819, "警告", "Warning"},
    {32820, "错误", "Error"},
    {32821, "请选择要切割的孔！", "Please select the holes to cut!"},
    {32822, "所选加工孔中有超出加工范围的孔，停止加工", "Some selected holes are out of range, processing stopped"},
    {32823, "未完成Mark点定位，是否继续加工？", "Mark location is not complete. Continue processing?"},
    {32824, "切割已经开始！", "Cutting has already started!"},
    {32825, "数据未准备好！", "Data not ready!"},
    {32826, "切割参数没有设置！", "Cut parameter has not set!"},
    {32827, "启动切割线程失败！", "Failed to start the cutting thread!"},
    {32828, "切割过程中发现数据有误，可能漏切部分区域，请仔细检查！",
     "Data errors were found while cutting; some areas may be missed. Please check carefully!"},
    {32829, "切割过程中可能有大跨度圆弧，已经以直线代替，请检查切割结果是否正确！",
     "Large arcs may have been replaced by lines while cutting. Please check the result!"},
    {32839, "开始自动重复...", "Start auto repeat..."},
    {32840, "正在准备数据...", "Preparing data..."},
    {32842, "等待Mark点识别", "Waiting for mark recognition"},
    {32843, "Mark点识别过程中停止自动重复过程.", "Auto repeat stopped during mark recognition."},
    {32846, "[OK]\n自动重复扫描完成.", "[OK]\nAuto repeat scan completed."},
    {32967, "切割过程中可能有微小圆弧，已经以直线代替，请检查切割结果是否正确！",
     "Tiny arcs may have been replaced by lines while cutting. Please check the result!"},
    {32988, "回    零", "Return home"},
    {33080, "检测到轴没有回零，不能加工", "It is detected that the shaft does not return to zero and cannot be process"},
    {33083, "密码错误不能修改相关参数", "Wrong password, the settings cannot be changed"},
    {33086, "停   止", "Stop"},
    {33091, "|  总用时:%02d:%02d:%02d:%d", "|  All time:%02d:%02d:%02d:%d"},
    {33092, "|  单次用时: %02d:%02d:%02d:%d", "|  One time: %02d:%02d:%02d:%d"},
    {33093, "正在扫描, 进度:", "Scanning,progress"},
    {33094, "总长度:%.2fmm", "Lenght:%.2fmm"},
    {33097, "|  涨缩:X: %.2f%% Y: %.2f%% |", "|  Scale:X: %.2f%% Y: %.2f%% |"},
    {33102, "暂停", "Pause"},
    {33103, "继续", "Continue"},
    {33109, "急停按钮已按下，请及时处理", "The emergency stop is pressed, please deal with it"},
    {33110, "急停之后请回零之后再加工", "Please return to zero after emergency stop"},
    {33111, "图形没有执行分块，不能加工", "The drawing is not split into blocks and cannot be processed"},
    {33112, "电流超出设定范围,不能加工", "The current is out of range and cannot be processed"},
    {33113, "切割中", "Cutting"},
    {33114, "出料", "Unload"},
    {33118, "移动到零点", "Move to zero"},
    {33119, "移动到定位点", "Move to mark location"},
    {33120, "以CCD位置作为零点设置零点", "Setting zero point with CCD position as zero point"},
    {33121, "设置零点", "Set zero"},
    {33122, "%s轴正方向移动", "%s axis moves positive"},
    {33123, "%s轴反方向移动", "%s axis moves negative"},
    {33124, "数据准备失败", "Data preparation failed"},
    {33125, "数据准备完成", "Data preparation completed"},
    {33126, "功率超过设置设置公差，不能加工", "The power is out of tolerance and cannot be processed"},
    {33128, "定位失败", "Location failed"},
    {33129, "选择了忽略，涨缩量过大还是继续切割", "Ignored: the expansion is too large but cutting goes on"},
    {33130, "涨缩量过大终止切割", "Expansion too large, cutting ended"},
    {33131, "开始切割", "Start cutting"},
    {33132, "切割失败", "Cutting failed"},
    {33164, "处于单点定位模式下，不需要应用", "Single-mark mode: nothing to apply"},
    {33165, "加工数量重置", "Process count reset"},
    {33166, "开始加工", "Start process"},
    {33167, "安全门打开不能加工", "The safety door can't be process when it is opened"},
    {33169, "确定需要修改此项?", "Are you sure to change this item?"},
    {33171, "激光头功率测量：实际功率：%.2f,参考功率：%.2f,差值：%.2f\"",
     "Head power: actual %.2f, reference %.2f, difference %.2f\""},
    {33172, "查询电流=%.2f,设置电流=%.2f", "Current read=%.2f, set current=%.2f"},
    {33173, "没有分块不能添加定位点", "No blocks: marks cannot be added"},
    {33174, "X 轴报警", "X axis alarm"},
    {33175, "Y 轴报警", "Y axis alarm"},
    {33176, "Z 轴报警", "Z axis alarm"},
    {33177, "%d轴没有激活", "Axis %d is not activated"},
    {33178, "%d轴使能掉了！", "Axis %d lost its enable!"},
    {33179, "%d轴开环", "Axis %d open loop"},
    {33180, "%d轴跟随误差致命性错误", "Axis %d fatal following error"},
    {33228, "已经触发光栅信号，不能启动加工", "The light curtain is interrupted, processing cannot start"},
    {33243, "没有分块不能加工！", "No block, no Process"},
    {33318, "平台1有光栅信号", "Platform 1 light curtain interrupted"},
    {33340, "激光头%d：实际功率：%.2f,参考功率：%.2f,差值：%.2f", "Head %d: actual %.2f, reference %.2f, difference %.2f"},
    {33363, "点击 '是(Y)' 从第一个定位点重新定位，点击 '否(N)' 则从未识别点开始定位",
     "Yes: locate again from the first mark; No: go on from the first unrecognised mark"},
    {33365, "勾选切割时不自动定位模式", "No automatic locating when cutting: on"},
    {33366, "不勾选切割时不自动定位模式", "No automatic locating when cutting: off"},
    {33367, "当前处于半自动化加工", "Currently in semi-automatic processing"},
    {33368, "当前处于卷料自动化加工", "Currently in roll-material automatic processing"},
    {33369, "双平台自动化加工", "Dual-platform automatic processing"},
    {33370, "启用切割时不自动定位,TransParas=%d", "No automatic locating when cutting, TransParas=%d"},
    {33371, "当前处于飞行模式中，飞行类型 %d", "Fly mode, fly type %d"},
    {33372, "角度超过设定偏差值，不能加工", "The angle exceeds its limit and cannot be processed"},
    {33383, "有定位孔且勾选了‘切割时不自动定位’功能，请确认是否继续加工",
     "There are marks and 'no automatic locating when cutting' is checked. Continue processing?"},
    {33395, "|  涨缩:X: %.2f%% Y: %.2f%%  X2: %.2f%% Y2: %.2f%%|",
     "|  Scale:X: %.2f%% Y: %.2f%%  X2: %.2f%% Y2: %.2f%%|"},
    {33396, "%d轴驱动器报警", "Axis %d driver alarm"},
    {33397, "轴报警，具体信息看日志", "Axis alarm, see the log for details"},
};

}  // namespace

std::string Text(int id, int language) {
  const auto* end = std::end(kProcessStrings);
  const auto* it = std::lower_bound(std::begin(kProcessStrings), end, id,
                                    [](const TProcessString& e, int key) { return e.id < key; });
  if (it == end || it->id != id) return res::LoadText(id, language);
  // Traditional Chinese shows the simplified text rather than falling back to English.
  return (language == 1 || language == 2) ? it->simplified : it->english;
}

std::string Text(int id) { return Text(id, res::InterfaceLanguage()); }

}  // namespace process_text
