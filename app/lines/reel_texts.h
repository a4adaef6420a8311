#pragma once
// Texts of the reel line by string id, in the calling thread's interface language
// (the reel workers set theirs from the Language setting).

#include <string>
#include <vector>

namespace reel_text {

inline constexpr int kThreadStartFailed = 33142;
inline constexpr int kLaserFreqPower = 33214;
inline constexpr int kFileMissing = 33227;
inline constexpr int kCurrentFileMissing = 33276;
inline constexpr int kCentreOffset = 33334;
inline constexpr int kWidths = 33335;
inline constexpr int kPullTimeout = 33336;
inline constexpr int kMaterialStillThere = 33338;
inline constexpr int kNoVacuum = 33339;
inline constexpr int kHeadPower = 33340;
inline constexpr int kTailModeAsk = 33341;
inline constexpr int kPowerOutOfRange = 33342;
inline constexpr int kNoCount = 33343;
inline constexpr int kMaterialUsedUp = 33344;
inline constexpr int kCutterStartFailed = 33345;
inline constexpr int kDataInconsistent = 33346;
inline constexpr int kSheetPauseAsk = 33347;
inline constexpr int kCountReached = 33348;
inline constexpr int kFileDone = 33349;
inline constexpr int kSheetDone = 33350;
inline constexpr int kProcessCount = 33351;
inline constexpr int kProcessFinished = 33352;
inline constexpr int kTooShortToCut = 33353;
inline constexpr int kCutLength = 33354;
inline constexpr int kNoCutSignal = 33355;
inline constexpr int kMarginLeft = 33356;
inline constexpr int kTailProcess = 33357;
inline constexpr int kTailPiece = 33358;
inline constexpr int kManyFilesInSections = 33361;
inline constexpr int kReelAutomatic = 33368;

/// The text of the id in the language (1 simplified, 2 traditional Chinese, else
/// English); the id as text when unknown.
std::string Text(int id, int language);
/// In the calling thread's interface language.
std::string Text(int id);
/// Every id the table holds.
std::vector<int> Ids();

}  // namespace reel_text
