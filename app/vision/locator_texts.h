#pragma once
// The mark locator's texts by string id, in the interface language.

#include <string>
#include <vector>

namespace locator_text {

/// A worker thread speaks the language setting (PrefSys Language) while it runs,
/// whatever the program's interface language is; back to the program's at the end.
class CThreadLanguage {
 public:
  explicit CThreadLanguage(int setting);
  ~CThreadLanguage();
  CThreadLanguage(const CThreadLanguage&) = delete;
  CThreadLanguage& operator=(const CThreadLanguage&) = delete;
};

inline constexpr int kTemplateColumn = 101;
inline constexpr int kNotSelected = 32782;
inline constexpr int kUnknownError = 32783;
inline constexpr int kTooFewMarks = 32784;
inline constexpr int kTooManyMarks = 32785;
inline constexpr int kCollinear = 32786;
inline constexpr int kDeviationExcess = 32787;
inline constexpr int kNoTransform = 32788;
inline constexpr int kColumnNumber = 32789;
inline constexpr int kColumnDesign = 32790;
inline constexpr int kColumnMeasured = 32791;
inline constexpr int kColumnModule = 32792;
inline constexpr int kAbortedByUser = 32801;
inline constexpr int kNoActiveTask = 32802;
inline constexpr int kRecognitionFailed = 32806;
inline constexpr int kModuleFull = 32807;
inline constexpr int kPromptCaption = 32818;
inline constexpr int kFewerThanFour = 32847;
inline constexpr int kScaleQuestionAbort = 32942;
inline constexpr int kScaleOverrun = 32943;
inline constexpr int kModulesOverrun = 32944;
inline constexpr int kScaleQuestionCancel = 33066;
inline constexpr int kNoPermission = 33084;
inline constexpr int kLocateFailed = 33128;
inline constexpr int kIgnoredScale = 33129;
inline constexpr int kScaleStop = 33130;
inline constexpr int kCameraAxisTimeout = 33134;
inline constexpr int kResetDataList = 33135;
inline constexpr int kAutoLocate = 33145;
inline constexpr int kStopLocate = 33146;
inline constexpr int kRecentreOrigin = 33158;
inline constexpr int kScaleLine = 33159;
inline constexpr int kCalcScaling = 33160;
inline constexpr int kOffsetLine = 33161;
inline constexpr int kRotationLine = 33162;
inline constexpr int kMarkLine = 33163;
inline constexpr int kMoveToListMark = 33170;
inline constexpr int kMarksAdded = 33181;
inline constexpr int kMoveFirst = 33182;
inline constexpr int kMoveNext = 33183;
inline constexpr int kMovePrev = 33184;
inline constexpr int kMoveLast = 33185;
inline constexpr int kCalcDeformation = 33186;
inline constexpr int kNothingToRecognise = 33187;
inline constexpr int kMoveAndRecognise = 33188;
inline constexpr int kVacuumNg = 33190;
inline constexpr int kAccurateLocation = 33191;
inline constexpr int kModulesOverLog = 33192;
inline constexpr int kRelocateFrom = 33363;
// The mark list's context menu (menu 233): its commands' texts under their ids.
inline constexpr int kMenuResetResults = 1967;
inline constexpr int kMenuDelete = 32946;
inline constexpr int kMenuViewDeformation = 32947;

/// The text of an id in the interface language; the id itself when unknown.
std::string Text(int id);
/// The text in the given language (1 simplified, 2 traditional, else English).
std::string Text(int id, int language);
/// Every id the locator has texts for.
std::vector<int> Ids();
/// printf-style formatting of a text from this table (the formats are our own).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace locator_text
