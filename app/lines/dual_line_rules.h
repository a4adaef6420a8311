#pragma once
// Rules of the dual-platform line that need neither a machine nor a window: texts in
// the operator's language, the block grid's numbering and labels, the checks of the
// start and of the dialog's inputs, and the run record's times.

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace dual_line {

/// Grid counts the dialog accepts per side.
inline constexpr int kMinCount = 1;
inline constexpr int kMaxCount = 40;
/// Per-block offset tables hold this many blocks (40 x 40).
inline constexpr int kOffsetBlocks = 1600;
/// Only these offsets have keys in PrefCtrl.ini.
inline constexpr int kStoredOffsets = 64;
/// The locate results kept per platform for array locating.
inline constexpr int kLocatedBlocks = 50;

/// One of three texts by the Language setting: 1 simplified, 2 traditional, else English.
std::string SelectLangText(int language, const std::string& simplified, const std::string& english,
                           const std::string& traditional);

/// Texts of the line by string id (or the line's own ids below 1000), in the language.
std::string Text(int id, int language);

enum ETextId {
  kTextRobotStartFailed = 1,
  kTextStartBlockWrong,
  kTextPlat1Timeout,
  kTextPlat2Timeout,
  kTextLeftCurtainUnload,
  kTextRightCurtainUnload,
  kTextOffsetSet,
  kTextOffsetReset,
  kTextTooManyLocatedBlocks,
  kTextCountRange,
  kTextSaveFailed,
  kTextReady,
  kTextArrayProcessStart = 33023,  // progress line "Array(%d X %d)..."
  kTextSaveOk = 32803,
  kTextPrompt = 32818,
  kTextArrayFailed = 32938,
  kTextArrayCannotStart = 32939,
  kTextWrongPassword = 33083,
  kTextArrayStopped = 33138,
  kTextThreadFailed = 33142,
  kTextFileMissing = 33227,
  kTextCurtainAtStart = 33228,
  kTextPlat1Done = 33264,
  kTextPlat2Done = 33265,
  kTextPlat1Loaded = 33266,
  kTextPlat2Loaded = 33267,
  kTextPlat1Unloaded = 33268,
  kTextPlat2Unloaded = 33269,
  kTextPlat1Cutting = 33270,
  kTextPlat2Cutting = 33271,
};

/// The combo entries "%d,%d" (column, row; 1-based), rows outside, so that the entry's
/// index is the block number.
std::vector<std::string> BlockComboEntries(int columns, int rows);

/// The corner labels 1729, 1731 and 1732.
struct TCornerLabels {
  std::string right;   ///< "(%d ,1)"
  std::string top;     ///< "(1 ,%d)"
  std::string corner;  ///< "(%d ,%d)"
};
TCornerLabels CornerLabels(int columns, int rows);

inline bool ValidCount(int n) { return n >= kMinCount && n <= kMaxCount; }

/// Both 1-based start blocks lie in 1..columns x rows.
bool ValidStartBlocks(int block1, int block2, int columns, int rows);

/// Both job files end in ".cvn" (letter case as written).
bool PlatformFilesValid(const std::string& file1, const std::string& file2);

/// A bit of a word read eight times counts as set when it was set in at least six.
bool BitSetInSixOfEight(const std::function<long long()>& readWord, int bit,
                        const std::function<void()>& between = {});

/// Seconds between two wall-clock times; never negative (a pass across midnight
/// counts its full length).
long long PassSeconds(std::time_t start, std::time_t end);

/// The run record's texts.
std::string RecordDate(const std::tm& t);          ///< "%04d/%02d/%2d"
std::string RecordTime(const std::tm& t);          ///< "%02d:%02d:%02d"
std::string RecordDateSuffix(const std::tm& t);    ///< "_%04d-%02d-%2d"
std::string RecordTimeSuffix(const std::tm& t);    ///< "_%2d-%02d-%02d"

/// The processing-time display: "%02d:%02d:%02d" with hours modulo 24.
std::string ElapsedText(long long seconds);

}  // namespace dual_line
