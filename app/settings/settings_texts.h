#pragma once
// Texts of the settings windows that the program's string table does not hold, by
// their string id, in the interface language (res::InterfaceLanguage).

#include <string>

namespace settings {

// String ids of the settings windows.
inline constexpr int kTextSaveSuccess = 32803;
inline constexpr int kTextPasswordError = 33083;
inline constexpr int kTextCalculateQuestion = 33240;
inline constexpr int kTextStop = 33086;
inline constexpr int kTextTestDirection = 33386;
inline constexpr int kTextVerifyDirection = 33389;
inline constexpr int kTextSaveMotor = 33307;
inline constexpr int kTextCurrentUp = 33291;
inline constexpr int kTextCurrentDown = 33297;
inline constexpr int kTextCurrentTo = 33387;
inline constexpr int kTextSetCurrent = 33388;
inline constexpr int kTextCurrentDownQuestion = 33390;
inline constexpr int kTextSaveLaser = 33301;

/// The text of the id in the interface language; the id itself when unknown.
std::string Text(int id);
/// The text of the id in the given language (1 simplified, 2 traditional, else English).
std::string Text(int id, int language);

}  // namespace settings

namespace settings {
/// The report of a parameter file that could not be written.
std::string SaveFailedText(const std::string& file);
}  // namespace settings
