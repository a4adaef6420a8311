/*
 * Names the numeric ids that callers pass to Text. The constants are plain ints, so nothing ties
 * them to a table row at compile time: a number without a row still builds and is looked up in the
 * shared string table at run time. Several ids stand for printf-style formats, and the caller must
 * supply arguments that fit the placeholders in type and order. A few of them, such as kDoorOpen,
 * are declared again with the same number in production_texts.h, so a change has to be made in
 * both.
 */
#pragma once
// The process operation's texts by string id, in the interface language. Ids the
// shared string table already holds come from there.

#include <string>
#include <vector>

namespace process_text {

// Run control
inline constexpr int kAxesNotHomed = 33080;
// The one id declared here that has no row in kProcessStrings; Text gets it through res::LoadText.
inline constexpr int kNoPermission = 33084;
inline constexpr int kStop = 33086;
inline constexpr int kPause = 33102;
inline constexpr int kContinue = 33103;
inline constexpr int kEstopPressed = 33109;
inline constexpr int kHomeAfterEstop = 33110;
inline constexpr int kStartProcess = 33166;
inline constexpr int kDoorOpen = 33167;
inline constexpr int kCurtainInterrupted = 33228;
inline constexpr int kNoBlocks = 33243;
inline constexpr int kSemiAutomatic = 33367;
inline constexpr int kReelAutomatic = 33368;
inline constexpr int kDualAutomatic = 33369;
// Format with one int, the fly type.
inline constexpr int kFlyMode = 33371;
inline constexpr int kNoAutoLocateConfirm = 33383;
inline constexpr int kPromptCaption = 32818;
inline constexpr int kWarningCaption = 32819;
inline constexpr int kErrorCaption = 32820;
// Cycle
inline constexpr int kCutAborted = 32797;
inline constexpr int kDataOutOfRange = 32795;
inline constexpr int kCutDone = 32796;
inline constexpr int kRecognitionFailed = 32806;
inline constexpr int kRepeat = 32808;
inline constexpr int kStopRepeat = 32809;
inline constexpr int kExhaustOn = 32812;
inline constexpr int kExhaustOff = 32813;
inline constexpr int kShutterOn = 32816;
inline constexpr int kShutterOff = 32817;
inline constexpr int kSelectDrills = 32821;
inline constexpr int kDrillsOutOfRange = 32822;
inline constexpr int kNotLocatedContinue = 32823;
inline constexpr int kCutStarted = 32824;
inline constexpr int kDataNotReady = 32825;
inline constexpr int kCutParaNotSet = 32826;
inline constexpr int kStartThreadFailed = 32827;
inline constexpr int kDataError = 32828;
inline constexpr int kBigArc = 32829;
inline constexpr int kRepeatStart = 32839;
inline constexpr int kPreparingData = 32840;
inline constexpr int kWaitRecognition = 32842;
inline constexpr int kStopDuringRecognition = 32843;
inline constexpr int kRepeatDone = 32846;
inline constexpr int kMicroArc = 32967;
inline constexpr int kNotSplit = 33111;
inline constexpr int kCurrentOutOfRange = 33112;
inline constexpr int kCutting = 33113;
inline constexpr int kUnload = 33114;
inline constexpr int kPrepareFailed = 33124;
inline constexpr int kPrepareDone = 33125;
inline constexpr int kPowerOutOfTolerance = 33126;
inline constexpr int kLocateFailed = 33128;
inline constexpr int kExpansionIgnored = 33129;
inline constexpr int kExpansionStop = 33130;
inline constexpr int kStartCut = 33131;
inline constexpr int kCutFailed = 33132;
// Format with two floating-point values: the current read back, then the current set.
inline constexpr int kQueryCurrent = 33172;
inline constexpr int kRelocateQuestion = 33363;
// Format with one int, printed after "TransParas=".
inline constexpr int kNoAutoLocateTrans = 33370;
inline constexpr int kAngleTooLarge = 33372;
// Power check
inline constexpr int kHeadPower = 33171;
// Takes an int for the laser head before the actual, reference and difference values; kHeadPower
// takes just those three, so the argument lists are not interchangeable.
inline constexpr int kHeadPowerN = 33340;
// Homing and zero
inline constexpr int kReturnHome = 32988;
inline constexpr int kMoveToZero = 33118;
inline constexpr int kMoveToLocatePoint = 33119;
inline constexpr int kCameraZero = 33120;
inline constexpr int kSetZero = 33121;
// Locating
inline constexpr int kSingleMarkMode = 33164;
inline constexpr int kNoBlocksNoMarks = 33173;
// Jog and axes
inline constexpr int kAxisPositive = 33122;
// Like kAxisPositive, takes the axis as %s, which in a printf-style call means a C string and not
// a std::string or a number.
inline constexpr int kAxisNegative = 33123;
// The X, Y and Z alarms carry the axis letter in the text and take no argument.
inline constexpr int kXAxisAlarm = 33174;
inline constexpr int kYAxisAlarm = 33175;
inline constexpr int kZAxisAlarm = 33176;
// From here to kAxisFollowingError, and again for kAxisDriverAlarm, the axis is an int for %d.
inline constexpr int kAxisNotActive = 33177;
inline constexpr int kAxisEnableLost = 33178;
inline constexpr int kAxisOpenLoop = 33179;
inline constexpr int kAxisFollowingError = 33180;
inline constexpr int kAxisDriverAlarm = 33396;
inline constexpr int kAxisAlarmSeeLog = 33397;
// Auxiliary commands
inline constexpr int kCountReset = 33165;
inline constexpr int kPlatform1Curtain = 33318;
// Protected settings
inline constexpr int kWrongPassword = 33083;
inline constexpr int kConfirmChange = 33169;
inline constexpr int kNoAutoLocateOn = 33365;
inline constexpr int kNoAutoLocateOff = 33366;
// Status monitor
inline constexpr int kAllTime = 33091;
// Takes four ints, as kAllTime does, the last padded to three digits: 0, 1, 5, 42 prints
// 00:01:05:042.
inline constexpr int kOneTime = 33092;
inline constexpr int kScanning = 33093;
// Format with one floating-point value, already in millimetres: 12.5 prints 12.50mm.
inline constexpr int kLength = 33094;
// Takes two floating-point values, X then Y, already in percent. The doubled %% becomes a single
// sign only when formatted: 99.98 prints 99.98%.
inline constexpr int kScale = 33097;
// The four-value form of kScale, in the order X, Y, X2, Y2.
inline constexpr int kScale4 = 33395;

/// The text of an id in the interface language (res::InterfaceLanguage).
std::string Text(int id);
/// The text of an id in the given language (1 simplified, 2 traditional, else English).
std::string Text(int id, int language);
/// Every id the table holds.
std::vector<int> Ids();

}  // namespace process_text
