/*
 * Decides whether the split dialog's fields allow a split and supplies the words for each refusal
 * and for the split's other messages. CheckSplitFields gives an id or 0, and SplitMessageText
 * turns an id into text through SplitMessageFormat, which searches one constant table of three
 * languages. The checks and the texts share nothing but the ids, so they can be called in any
 * order.
 */
#include "app/editing/split_block_rules.h"

#include <cstdio>

#include "app/res/string_table.h"

namespace {

// Rounding room in mm: a size or sum may exceed its maximum by this much, and a block side no
// larger than this counts as zero.
constexpr double kSlack = 1e-6;

struct TSplitText {
  int id;
  const char* simplified;
  const char* english;
  const char* traditional;
};

// The two %f of the size text must stand for width, then height, in all three languages, because
// SplitMessageText fills them in that order.
constexpr TSplitText kSplitTexts[] = {
    {SPLIT_MSG_SIZE_TOO_BIG, "块参数数据过大，分块大小应小于等于%f mm × %f mm！",
     "Data of block parameters too big. The size of block should be small than or equal to %f mm * %f mm!",
     "塊參數資料過大，分塊大小應小於等於%f mm × %f mm！"},
    {SPLIT_MSG_NEGATIVE_ALLOWANCE, "余量不能小于0 mm，请重新设振镜块宽度或者高度",
     "The allowance cannot be less than 0 mm, please reset the width or height of the galvanometer block",
     "餘量不能小於0 mm，請重新設振鏡塊寬度或者高度"},
    {SPLIT_MSG_TOO_HIGH_ALLOWANCE, "上下余量过大!", "Too large top and bottom offset", "上下餘量過大!"},
    {SPLIT_MSG_TOO_WIDE_ALLOWANCE, "左右余量过大", "Too large left and right offset!", "左右餘量過大"},
    {SPLIT_MSG_BAD_PARAMETERS, "分块参数出错（不能小于0）!",
     "Block parameters error(equal to 0 or less than 0 error)!", "分塊參數出錯（不能小於0）!"},
    {SPLIT_MSG_IN_BLOCK_MODE, "分块模式下不能再分块", "Split block operation can not run in BLOCK MODEL MODE!",
     "分塊模式下不能再分塊"},
    {SPLIT_MSG_CONTOUR_TOO_BIG, "孔大小超过大于块设置的值，不能分块",
     "The hole size exceeds the value set by the block and cannot be divided into blocks",
     "孔大小超過大於塊設定的值，不能分塊"},
    {SPLIT_MSG_UNDONE, "分块撤销成功", "Block revocation succeeded", "分塊撤銷成功"},
    {SPLIT_MSG_RELOAD_MISSING, "文件不完整，分块撤销不成功",
     "The file is incomplete and the block revocation is unsuccessful", "檔案不完整，分塊撤銷不成功"},
    {SPLIT_MSG_CHECKING_DATA, "正在检查数据...", "Checking data...", "正在檢查資料..."},
    {SPLIT_MSG_NO_SMART_IN_FLY, "飞行模式下不能使用智能分块", "Intelligent blocking cannot be used in flight mode",
     "飛行模式下不能使用智能分塊"},
    {SPLIT_MSG_NO_SMART_TOO_LARGE, "孔大宽或者高度大于分块最大值，不能使用智能分块",
     "The hole width or height is greater than the maximum value of blocking, so intelligent blocking cannot be used",
     "孔大寬或者高度大於分塊最大值，不能使用智能分塊"},
};

}  // namespace

int CheckSplitFields(const TSplitFields& f, const TBlockLimits& limits) {
  // Compared without slack: 0 passes, but even -1e-9 is refused.
  if (f.fLeftRightAllowance < 0 || f.fTopBottomAllowance < 0) return SPLIT_MSG_NEGATIVE_ALLOWANCE;
  if (f.fBlockWidth <= kSlack || f.fBlockHeight <= kSlack || f.fOverlap < 0) return SPLIT_MSG_BAD_PARAMETERS;
  if (f.fBlockWidth > limits.fMaxWidth + kSlack || f.fBlockHeight > limits.fMaxHeight + kSlack) {
    return SPLIT_MSG_SIZE_TOO_BIG;
  }
  // Allowance and overlap count once on each side. With a maximum height of 60, a block of 50 and
  // an overlap of 1, an allowance of 4 gives 8 + 50 + 2 = 60 and passes, while 4.1 gives 60.2 and
  // is refused.
  if (2 * f.fTopBottomAllowance + f.fBlockHeight + 2 * f.fOverlap > limits.fMaxHeight + kSlack) {
    return SPLIT_MSG_TOO_HIGH_ALLOWANCE;
  }
  if (2 * f.fLeftRightAllowance + f.fBlockWidth + 2 * f.fOverlap > limits.fMaxWidth + kSlack) {
    return SPLIT_MSG_TOO_WIDE_ALLOWANCE;
  }
  return 0;
}

std::string SplitMessageFormat(int id, int language) {
  for (const TSplitText& t : kSplitTexts)
    if (t.id == id) return res::SelectLangText(language, t.simplified, t.english, t.traditional);
  return std::to_string(id);
}

// Read from the table, so the order is that of its rows and an id without a row is not listed.
std::vector<int> SplitMessageIds() {
  std::vector<int> ids;
  for (const TSplitText& t : kSplitTexts) ids.push_back(t.id);
  return ids;
}

std::string SplitMessageText(int id, const TBlockLimits& limits) {
  const std::string format = SplitMessageFormat(id, res::InterfaceLanguage());
  // Only the size text is used as a printf format; the others go back as they stand.
  if (id != SPLIT_MSG_SIZE_TOO_BIG) return format;
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), limits.fMaxWidth, limits.fMaxHeight);
  return text;
}
