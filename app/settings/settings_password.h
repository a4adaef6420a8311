#pragma once
// The password that unlocks the guarded fields of the device settings pages. It is a
// setting: DeviceSettings.ini [SETTINGS] Password in the program folder, with the
// factory default when the key is missing. It is never logged.

#include <filesystem>
#include <string>

namespace settings {

inline constexpr const char* kPasswordFile = "DeviceSettings.ini";
inline constexpr const char* kDefaultPassword = "mop947";

/// The password from the file in the folder (empty folder: the program folder).
std::string LoadPassword(const std::filesystem::path& programDir = {});

/// True when the typed text unlocks: equal, case-sensitive, and the password is not
/// empty (an empty setting unlocks nothing).
bool PasswordUnlocks(const std::string& typed, const std::string& password);

}  // namespace settings
