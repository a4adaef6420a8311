/*
 * Turns string ids into text in one of three languages and fills in their placeholders. Text
 * searches two constant tables, the locator's own and then the set-up windows', and passes an id
 * found in neither to res::LoadText. The language is given by the caller or read from
 * res::InterfaceLanguage, while CThreadLanguage sets a thread's language for as long as the object
 * lives. A text with placeholders goes from Text into Format, so a table row and the arguments at
 * its call sites have to be changed together.
 */
#include "app/vision/locator_texts.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <vector>

#include "app/res/string_table.h"

namespace locator_text {
namespace {

// One message in three languages. Callers pass the same arguments whatever the language, so the
// three texts of a row need the same conversions, in the same order and of the same types. The
// compiler cannot check this for a format that is looked up at run time.
struct TLocatorText {
  int id;
  // Texts meant for Format write a literal percent sign twice: "%.2f%%" with 1.5 gives "1.50%". A
  // text shown without Format must not double it.
  const char* simplified;
  // The columns run simplified, English, traditional, while language number 2 means traditional. A
  // language number is therefore not a column index; the choice is left to res::SelectLangText.
  const char* english;
  const char* traditional;
};

// Sorted by id.
constexpr TLocatorText kTexts[] = {
    {kTemplateColumn, "模板", "Templet", "模板"},
    {kMenuResetResults, "重置识别结果", "Reset result", "重置識別結果"},
    {kNotSelected, "没有选中的项目", "Not item selected", "沒有選中的專案"},
    {kUnknownError, "未知错误！", "Unknown error!", "未知錯誤！"},
    {kTooFewMarks, "Mark点不足，至少四个Mark点！", "Mark points not enough,at least four!", "Mark點不足，至少四個Mark點！"},
    {kTooManyMarks, "Mark点太多！", "Too many mark points!", "Mark點太多！"},
    {kCollinear, "Mark点三点共线！", "Three of the all mark points are on the same line!", "Mark點三點共線！"},
    {kDeviationExcess, "偏差超限！", "Deviation excess!", "偏差超限！"},
    {kNoTransform, "尚未取得涨缩变换参数，不能使用涨缩变换进行相机位置计算！", "Not got projection transformaton parameters!",
     "尚未取得漲縮變換引數，不能使用漲縮變換進行相機位置計算！"},
    {kColumnNumber, "序号", "NO.", "序號"},
    {kColumnDesign, "理论坐标", "Theory", "理論座標"},
    {kColumnMeasured, "实际坐标", "Actual", "實際座標"},
    {kColumnModule, "模块编号", "ModelNumber", "模組編號"},
    {kAbortedByUser, "操作被用户中止", "Operation aborted by user", "操作被使用者中止"},
    {kNoActiveTask, "没有活动任务", "No active task", "沒有活動任務"},
    {kRecognitionFailed, "MARK点识别失败", "Mark recognition failed", "MARK點識別失敗"},
    {kModuleFull, "模块 %d 的Mark点超过最大值%d，请减少Mark点个数！",
     "Module %d mark more than the maximum %d points, reduce the number of mark!", "模組 %d 的Mark點超過最大值%d，請減少Mark點個數！"},
    {kPromptCaption, "提示", "Prompt", "提示"},
    {kFewerThanFour, "Mark点个数少于四个，是否继续计算变形参数？",
     "The number of mark is smaller than four,do you want to continue calc translate param?",
     "Mark點個數少於四個，是否繼續計算變形引數？"},
    {kScaleQuestionAbort,
     "第%d个模块涨缩达%.2f%%，超过允许的最高值（%.2f%%），\n点“中止”则停止加工，点”重试“则重新自动定位，点”忽略“则继续加工",
     "The %d module is up to %.2f%%, which exceeds the maximum allowable value(%.2f%%), \n click stop to stop processing, "
     "click try again to reposition automatically, and click ignore to continue processing",
     "第%d個模組漲縮達%.2f%%，超過允許的最高值（%.2f%%），\n點“中止”則停止加工，點”重試“則重新自動定位，點”忽略“則繼續加工"},
    {kScaleOverrun, "涨缩太大（%.2f%%），Mark点定位可能存在问题，是否仍应用此参数？", "Scale overrun (%.2f%%),is apply the result？",
     "漲縮太大（%.2f%%），Mark點定位可能存在問題，是否仍應用此引數？"},
    {kModulesOverrun, "有 %d 个局部模块涨缩过大，请检查标记为[B]的模块定位过程是否有误？", "Have %d module scale overrun mark [B]",
     "有 %d 個區域性模組漲縮過大，請檢查標記為[B]的模組定位過程是否有誤？"},
    {kMenuDelete, "删除", "Delete", "刪除"},
    {kMenuViewDeformation, "查看变形量", "Result", "檢視變形量"},
    {kScaleQuestionCancel,
     "第%d个模块涨缩达%.2f%%，超过允许的最高值（%.2f%%），\n点“取消”则停止加工，点”重试“则重新自动定位",
     "The%d module is up to%.2f%%, which exceeds the maximum allowable value (%.2f%%) , \n click stop to stop processing, "
     "click try again to reposition automatically",
     "第%d個模組漲縮達%.2f%%，超過允許的最高值（%.2f%%），\n點“取消”則停止加工，點”重試“則重新自動定位"},
    {kNoPermission, "当前用户没有操作权限", "The current user has no operation permission", "當前使用者沒有操作許可權"},
    {kLocateFailed, "定位失败", "Mark recognize is failed", "定位失敗"},
    {kIgnoredScale, "选择了忽略，涨缩量过大还是继续切割", "Choose to ignore, shrinkage is too large or continue to cut",
     "選擇了忽略，漲縮量過大還是繼續切割"},
    {kScaleStop, "涨缩量过大终止切割", "Scale is out of range,not cutting", "漲縮量過大中止切割"},
    {kCameraAxisTimeout,
     "平台%d未到达指定位置：\n[相对]目标位置:(%.3f,%.3f) 实际位置:(%.3f,%.3f)\n[绝对]目标位置:(%.3f,%.3f) 实际位置:(%.3f,%.3f)\n"
     "到位偏差:(%.3f,%.3f) 允许公差：[%.3f] 超时时间：[%d] ms\nX:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n"
     "Y2:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n",
     "The Platform%d location was not reached：\n[Relative]DesPos:(%.3f,%.3f) ActPos:(%.3f,%.3f)\n[Absolutely]DesPos:(%.3f,%.3f) "
     "ActPos:(%.3f,%.3f)\nActOffset:(%.3f,%.3f) SetOffset：[%.3f] Time out：[%d] ms\nX:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] "
     "EA:[%d] USE:[%d]\nY2:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n",
     "平臺%d未到達指定位置：\n[相對]目标位置:(%.3f,%.3f) 实际位置:(%.3f,%.3f)\n[绝对]目標位置:(%.3f,%.3f)實際位置:(%.3f,%.3f)\n"
     "到位偏差:(%.3f,%.3f) 允许公差：[%.3f] 超时时间：[%d] ms\nX:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n"
     "Y2:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n"},
    {kResetDataList, "重置数据列表", "ResetDataList", "重置資料列表"},
    {kAutoLocate, "自动定位", "Auto location", "自動定位"},
    {kStopLocate, "停止定位", "Stop location", "停止定位"},
    {kRecentreOrigin, "根据射影变换计算实际零点（相对于当前相对零点）的偏移", "Map theory and acutal zero",
     "根據射影變換計算實際零點（相對於當前相對零點）的偏移"},
    {kScaleLine, "X方向涨缩比=%.4f%%,Y方向涨缩比=%.4f%%", "ExpansionX=%.4f%%,m_EditExpansionY=%.4f%%",
     "X方向漲縮比=%.4f%%,Y方向漲縮比=%.4f%%"},
    {kCalcScaling, "计算涨缩比：%.4f%%-设置涨缩比：%.4f%%", "Cal Scaling：%.4f%%-Set Scaling：%.4f%%",
     "計算漲縮比：%.4f%%-設定漲縮比：%.4f%%"},
    {kOffsetLine, "平移量X=%.4f Y=%.4f", "Offset X=%.4f ,offsetY=%.4f", "平移量X=%.4f Y=%.4f"},
    {kRotationLine, "旋转角度：%.4f", "Rotation value：%.4f", "旋轉角度：%.4f"},
    {kMarkLine, "理论值：[%d] (%.3f,%.3f)->实际值：(%.3f,%.3f)", "Thery：[%d] (%.3f,%.3f)->actual：(%.3f,%.3f)",
     "理论值：[%d] (%.3f,%.3f)->实际值：(%.3f,%.3f)"},
    {kMoveToListMark, "移动到第%d个mark点", "Move to mark %d", "移動到第%d個mark點"},
    {kMarksAdded, "添加的Mark点数量为%d个", "The number of mark points added is%d", "新增的Mark點數量為%d個"},
    {kMoveFirst, "将CCD移动到第一个标记孔的上方", "Move the CCD over the first marking drill", "將CCD移動到第一個標記孔的上方"},
    {kMoveNext, "将CCD移动到下一个标记孔的上方", "Move the CCD over the next mark drill", "將CCD移動到下一個標記孔的上方"},
    {kMovePrev, "将CCD移动到上一个标记孔的上方", "Move the CCD over the previous mark drill", "將CCD移動到上一個標記孔的上方"},
    {kMoveLast, "将CCD移动到最后一个标记孔的上方", "Move the CCD over the last marking drill", "將CCD移動到最後一個標記孔的上方"},
    {kCalcDeformation, "计算变形参数", "Calculation of deformation parameters", "計算變形引數"},
    {kNothingToRecognise, "没有要识别的选中项", "There are no selected items to recognise", "沒有要識別的選中項"},
    {kMoveAndRecognise, "移动到第%d个Mark点并识别", "Move to the%d mark point and recognise it", "移動到第%d個Mark點並識別"},
    {kVacuumNg, "真空吸附NG不能加工", "Vacuum adsorption can not be processed", "真空吸附NG不能加工"},
    {kAccurateLocation, "进入精准定位模式", "Enter precise positioning", "進入精準定位模式"},
    {kModulesOverLog, "涨缩量大于设定值，具体是哪些模块请看输出日志",
     "The fluctuation is greater than the set value. Please refer to the output log for the specific modules",
     "漲縮量大於設定值，具體是哪些模組請看輸出日誌"},
    {kRelocateFrom, "点击 '是(Y)' 从第一个定位点重新定位，点击 '否(N)' 则从未识别点开始定位",
     "Click 'Yes (y)' to recognise from the first point, and click 'no (n)' to recognise from the current point",
     "點選 '是(Y)' 從第一個定位點重新定位，點選 '否(N)' 則從未識別點開始定位"},
};

// FindText does a binary search, which would miss rows if the ids were out of order. Checking at
// compile time makes a misplaced row break the build instead of losing its text at run time. Equal
// neighbouring ids pass this check, and the first of them would then be the one found.
static_assert(std::is_sorted(std::begin(kTexts), std::end(kTexts),
                             [](const TLocatorText& a, const TLocatorText& b) { return a.id < b.id; }),
              "the locator's texts must stay sorted by id");

// The set-up windows' texts (module dialogs, camera page, grid calibration, focus
// search), sorted by id.
constexpr TLocatorText kSetupTexts[] = {
    {33035, "模块编号请设置成大于1的整数，其中1表示全局定位模块！",
     "Please set module number as a positive integer(Number 1 for global module)!",
     "模組編號請設定成大於1的整數，其中1表示全域性定位模組！ "},
    {33036, "不允许设置为当前颜色，请重新设置模块颜色！", "Current color not support. Please set a new module color!",
     "不允許設定為當前顏色，請重新設定模組顏色！"},
    {33037, "当前选择数据中有存在已加入到模块的孔，是否加入到新的模块？", "Parts of the data in locate module, add to new module?",
     "當前選擇資料中有存在已加入到模組的孔，是否加入到新的模組？"},
    {33038, "已存在当前编号的定位模块，暂不支持重新设置模块颜色!是否加入现有模块？",
     "Existed module not support to set color! Add to current module?",
     "已存在當前編號的定位模組，暫不支援重新設定模組顏色！是否加入現有模組？"},
    {33039, "选择颜色", "Select color", "選擇顏色"},
    {33083, "密码错误不能修改相关参数", "Password error, cannot modify related parameters", "密碼錯誤不能修改相關引數"},
    {33142, "线程启动失败", "Thread start failed", "執行緒啟動失敗"},
    {33195, "数据无效 确保 [END>START]", "Invalid data,ensure [END>START]", "資料無效 確保 [END>START]"},
    {33198, "测试线数无效", "Invalid number of test lines", "測試線數無效"},
    {33199, "无效步长", "Invalid step size", "無效步長"},
    {33200, "测试线太多", "Too many test lines", "測試線太多"},
    {33201, "任务已经在运行", "The task is already running", "任務已經執行"},
    {33202, "用户中止任务", "User aborts task", "使用者中止任務"},
    {33206, "刻画进度 %d/%d 测试线...", "Mark progress %d/%d test lines...", "刻畫進度 %d/%d 測試線..."},
    {33215, "重复次数要大于等于1", "The number of repetitions should be greater than or equal to 1", "重複次數要大於等於1"},
    {33226, "区域校正文件加载失败，禁用区域校正功能!",
     "Distriction correction file loading failed, disable area correction function", "區域校正檔案載入失敗，禁用區域校正功能!"},
    {33287, "保存相机参数", "Save camera parameters", "儲存相機引數"},
    {33364, "轴碰到极限，寻找焦点结束", "The axis hits the limit, and the search for focus ends", "軸碰到極限，尋找焦點結束"},
    {33377, "识别失败，不能够获取偏移量", "Recognition failed, unable to obtain offset", "識別失敗，不能夠獲取偏移量"},
};

// This table needs its own check because it is searched separately. Its ids fall between those of
// the first table (33035 lies below kScaleQuestionCancel, 33066), so its rows cannot simply be
// appended there. An id present in both tables passes both checks, and Text then uses the row in
// kTexts.
static_assert(std::is_sorted(std::begin(kSetupTexts), std::end(kSetupTexts),
                             [](const TLocatorText& a, const TLocatorText& b) { return a.id < b.id; }),
              "the set-up texts must stay sorted by id");

// Returns the row with exactly this id, or nullptr. The rows are static constants, so the pointer
// stays valid for the whole run.
const TLocatorText* FindText(const TLocatorText* begin, const TLocatorText* end, int id) {
  // Stops at the first row whose id is not below the key, which need not be a match: 32803 stops
  // at kRecognitionFailed, 32806.
  auto it = std::lower_bound(begin, end, id, [](const TLocatorText& e, int key) { return e.id < key; });
  // The end test has to come first, since a key above the last id leaves nothing to dereference.
  // The comparison of ids then turns a near miss such as 32803 into nullptr.
  return it == end || it->id != id ? nullptr : it;
}

}  // namespace

std::string Text(int id, int language) {
  const TLocatorText* t = FindText(std::begin(kTexts), std::end(kTexts), id);
  // The set-up table is consulted after the locator's own, and the shared string table last, so a
  // row here hides an entry with the same id there.
  if (!t) t = FindText(std::begin(kSetupTexts), std::end(kSetupTexts), id);
  if (!t) return res::LoadText(id, language);
  // The arguments follow the column order of the row, with English in the middle; swapping the
  // last two would show English to users of traditional Chinese.
  return res::SelectLangText(language, t->simplified, t->english, t->traditional);
}

// Settings 1 and 2 pass through unchanged and any other value, 0 and negatives included, becomes
// 3. The mapping matters because 0 is the value the destructor uses to end the override.
CThreadLanguage::CThreadLanguage(int setting) {
  res::SetThreadInterfaceLanguage(setting == 1 ? 1 : setting == 2 ? 2 : 3);
}
// Writes 0 rather than the value found at construction, so these objects should not be nested on
// one thread: the inner one would end the outer one's override too. Construct and destroy the
// object on the same thread.
CThreadLanguage::~CThreadLanguage() { res::SetThreadInterfaceLanguage(0); }

// The language is read at each call, so a string fetched earlier keeps its language when the
// setting changes afterwards.
std::string Text(int id) { return Text(id, res::InterfaceLanguage()); }

// The result is two ascending runs, not one sorted list: the first ends at 33363 and the second
// starts at 33035. Sort it before any binary search. Ids that res::LoadText alone knows are not
// included.
std::vector<int> Ids() {
  std::vector<int> ids;
  for (const auto& t : kTexts) ids.push_back(t.id);
  for (const auto& t : kSetupTexts) ids.push_back(t.id);
  return ids;
}

// Formats in two passes, first measuring and then writing, so the length of the result has no
// fixed limit. The arguments must match the conversions in the format, as with printf.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass consumes its argument list, so it works on a copy and leaves args fresh for
  // the writing pass.
  va_copy(copy, args);
  // With no buffer and size 0, vsnprintf writes nothing and returns the length in bytes without
  // the terminator. "Move to mark %d" with 12 gives 15.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  // A negative n reports a formatting error and 0 an empty result; both return an empty string.
  if (n > 0) {
    // The extra byte holds the terminator that vsnprintf writes: 16 bytes for a text of 15.
    // Without it the last character would be cut off.
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    // Copies n bytes, which leaves the terminator out of the string.
    out.assign(buffer.data(), static_cast<size_t>(n));
  }
  va_end(args);
  return out;
}

}  // namespace locator_text
