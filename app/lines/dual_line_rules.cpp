/*
 * Turns plain values into the texts and yes/no decisions the dual-platform line needs: messages in
 * three languages, grid labels, input checks, a debounced bit read, and record dates and times. A
 * message id goes through Text, which finds its row in one table and lets SelectLangText pick the
 * column. That table is the only shared state and is constant once built; the rest works from its
 * arguments, so no call order is needed.
 */
#include "app/lines/dual_line_rules.h"

#include <map>

#include "platform/core/text.h"

using platform::FormatC;

namespace dual_line {

namespace {

// Rows are filled by position and all three fields have the same type, so a swapped translation
// still compiles. Keep the order simplified, traditional, english.
struct TLangTexts {
  const char* simplified;
  const char* traditional;
  const char* english;
};

// Built on the first call and only read afterwards; C++ makes that first initialisation
// thread-safe. The kTextArrayProcessStart row is a format string: its four %d must stay the same
// in number and order in each language, because Text hands it out unformatted.
const std::map<int, TLangTexts>& LineTexts() {
  static const std::map<int, TLangTexts> texts = {
      {kTextRobotStartFailed, {"机械手启动失败", "機械手啟動失敗", "Robot start failure"}},
      {kTextStartBlockWrong, {"设置阵列起始位置不对，不能加工", "設定陣列起始位置不對，不能加工",
                              "The array start block is wrong, processing cannot start"}},
      {kTextPlat1Timeout, {"平台1到位超时,点确定即将开始加工", "平臺1到位超時，點確定即將開始加工",
                           "Platform 1 timeout in place, click OK to start processing"}},
      {kTextPlat2Timeout, {"平台2到位超时,点确定即将开始加工", "平臺2到位超時，點確定即將開始加工",
                           "Platform 2 in place timeout, click OK to start processing"}},
      {kTextLeftCurtainUnload, {"检测到左光栅信号，不能下料", "檢測到左光柵訊號，不能下料",
                                "Left grating signal detected, unable to cut"}},
      {kTextRightCurtainUnload, {"检测到右光栅信号，不能下料", "檢測到右光柵訊號，不能下料",
                                 "Right grating signal detected, unable to unload"}},
      {kTextOffsetSet, {"Set offset", "Set offset", "Set offset"}},
      {kTextOffsetReset, {"Offset reset", "Offset reset", "Offset reset"}},
      {kTextTooManyLocatedBlocks, {"阵列先定位最多50块，不能加工", "陣列先定位最多50塊，不能加工",
                                   "Array locating takes at most 50 blocks; processing cannot start"}},
      {kTextCountRange, {"请输入1到40之间的整数。", "請輸入1到40之間的整數。", "Please enter an integer between 1 and 40."}},
      {kTextSaveFailed, {"保存PrefDpa.ini失败", "儲存PrefDpa.ini失敗", "PrefDpa.ini could not be saved"}},
      {kTextReady, {"准备", "準備", "Ready"}},
      {kTextArrayProcessStart, {"阵列(%d X %d)：正在加工(%d,%d)...", "陣列(%d X %d)：正在加工(%d,%d)...",
                                "Array(%d X %d): Processing(%d,%d)..."}},
      {kTextSaveOk, {"保存成功", "儲存成功", "Save successfully!"}},
      {kTextPrompt, {"提示", "提示", "Prompt"}},
      {kTextArrayFailed, {"阵列加工失败！", "陣列加工失敗！", "Array process failed!"}},
      {kTextArrayCannotStart, {"无法开始阵列加工！", "無法開始陣列加工！", "Can not start array process!"}},
      {kTextWrongPassword, {"密码错误不能修改相关参数", "密碼錯誤不能修改相關引數",
                            "Password error, cannot modify related parameters"}},
      {kTextArrayStopped, {"阵列加工终止", "陣列加工中止", "Array process stop"}},
      {kTextThreadFailed, {"线程启动失败", "執行緒啟動失敗", "Thread start failed"}},
      {kTextFileMissing, {"文件不存在不能加工", "檔案不存在不能加工", "The file does not exist and cannot be processed"}},
      {kTextCurtainAtStart, {"已经触发光栅信号，不能启动加工", "已經觸發光柵訊號，不能啟動加工",
                             "The grating signal has been triggered and the processing cannot be started"}},
      {kTextPlat1Done, {"平台1切割完成", "平臺1切割完成", "Platform 1 cutting finished"}},
      {kTextPlat2Done, {"平台2切割完成", "平臺2切割完成", "Platform 2 cutting finished"}},
      {kTextPlat1Loaded, {"平台1上料完成", "平臺1上料完成", "Platform 1 loaded"}},
      {kTextPlat2Loaded, {"平台2上料完成", "平臺2上料完成", "Platform 2 loaded"}},
      {kTextPlat1Unloaded, {"平台1下料完成", "平臺1下料完成", "Platform 1 unloaded"}},
      {kTextPlat2Unloaded, {"平台2下料完成", "平臺2下料完成", "Platform 2 unloaded"}},
      {kTextPlat1Cutting, {"平台1开始切割", "平臺1開始切割", "Platform 1 starts cutting"}},
      {kTextPlat2Cutting, {"平台2开始切割", "平臺2開始切割", "Platform 2 starts cutting"}},
  };
  return texts;
}

}  // namespace

// Language 1 is simplified, 2 is traditional, and any other value, 0 included, falls back to
// English. English comes before traditional here, unlike in TLangTexts, so pass the arguments with
// care.
std::string SelectLangText(int language, const std::string& simplified, const std::string& english,
                           const std::string& traditional) {
  if (language == 1) return simplified;
  if (language == 2) return traditional;
  return english;
}

std::string Text(int id, int language) {
  const auto& texts = LineTexts();
  auto it = texts.find(id);
  // An id without a row shows up as its decimal number instead of an empty message.
  if (it == texts.end()) return std::to_string(id);
  return SelectLangText(language, it->second.simplified, it->second.english, it->second.traditional);
}

// Row by row, column first, both 1-based: 3 columns and 2 rows give "1,1", "2,1", "3,1", "1,2" and
// so on. Entry i, from 0, is thus column i % columns + 1, row i / columns + 1. A zero count gives
// an empty list.
std::vector<std::string> BlockComboEntries(int columns, int rows) {
  std::vector<std::string> entries;
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= columns; ++c) entries.push_back(FormatC("%d,%d", c, r));
  return entries;
}

// The corners other than (1,1): for 3 columns and 2 rows "(3 ,1)", "(1 ,2)" and "(3 ,2)".
TCornerLabels CornerLabels(int columns, int rows) {
  return {FormatC("(%d ,1)", columns), FormatC("(1 ,%d)", rows), FormatC("(%d ,%d)", columns, rows)};
}

// Start blocks count from 1, unlike a 0-based index: a 3 x 2 grid takes 1 to 6, and both platforms
// must pass. An empty grid rejects every block.
bool ValidStartBlocks(int block1, int block2, int columns, int rows) {
  const int blocks = columns * rows;
  auto valid = [blocks](int b) { return b >= 1 && b <= blocks; };
  return valid(block1) && valid(block2);
}

bool PlatformFilesValid(const std::string& file1, const std::string& file2) {
  // The length test must come first, since size() - 4 would wrap around for a shorter name. The
  // match is case-sensitive.
  auto cvn = [](const std::string& f) { return f.size() >= 4 && f.compare(f.size() - 4, 4, ".cvn") == 0; };
  return cvn(file1) && cvn(file2);
}

// Takes eight samples without stopping early and accepts up to two that read clear, so brief
// flicker does not change the answer. The bit number must lie within the width of long long.
bool BitSetInSixOfEight(const std::function<long long()>& readWord, int bit,
                        const std::function<void()>& between) {
  int set = 0;
  for (int i = 0; i < 8; ++i) {
    if ((readWord() >> bit) & 1) ++set;
    // Runs only between samples, seven times in all; an empty function is allowed and skips the
    // step.
    if (between && i < 7) between();
  }
  return set >= 6;
}

long long PassSeconds(std::time_t start, std::time_t end) {
  const long long d = static_cast<long long>(end) - static_cast<long long>(start);
  // A clock set back during the pass gives 0, not a negative duration.
  return d < 0 ? 0 : d;
}

// std::tm counts years from 1900 and months from 0, hence the offsets. The day is padded with a
// space: year 124, month 2, day 5 gives "2024/03/ 5".
std::string RecordDate(const std::tm& t) {
  return FormatC("%04d/%02d/%2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}
std::string RecordTime(const std::tm& t) { return FormatC("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec); }
std::string RecordDateSuffix(const std::tm& t) {
  return FormatC("_%04d-%02d-%2d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}
// The hour is space-padded here but zero-padded in RecordTime: 7:05:09 gives "_ 7-05-09".
std::string RecordTimeSuffix(const std::tm& t) { return FormatC("_%2d-%02d-%02d", t.tm_hour, t.tm_min, t.tm_sec); }

// Hours wrap at 24, so 90061 seconds (25 h 1 min 1 s) reads "01:01:01".
std::string ElapsedText(long long seconds) {
  if (seconds < 0) seconds = 0;
  return FormatC("%02d:%02d:%02d", static_cast<int>((seconds / 3600) % 24), static_cast<int>((seconds / 60) % 60),
                 static_cast<int>(seconds % 60));
}

}  // namespace dual_line
