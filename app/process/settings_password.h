#pragma once
// The password of the panel's unlock button. It is a setting, not a text of the
// program: ProcessPanel.ini [SETTINGS] SettingsPassword in the program folder, with a
// default of three lower-case letters and three digits when the key is missing. The
// file is the panel's own, so no parameter class rewrites it without the key.

#include <filesystem>
#include <string>

inline constexpr const char* kSettingsPasswordFile = "ProcessPanel.ini";
inline constexpr const char* kDefaultSettingsPassword = "cvn365";

/// The password from the file in the given folder (empty: the program folder).
std::string LoadSettingsPassword(const std::filesystem::path& programDir = {});
