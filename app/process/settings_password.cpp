/*
 * Settles the folder first, then makes one profile read that yields the stored password or,
 * without the key, the default.
 */
#include "app/process/settings_password.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"

std::string LoadSettingsPassword(const std::filesystem::path& programDir) {
  const std::filesystem::path file =
      programDir.empty() ? platform::ProgramFile(kSettingsPasswordFile) : programDir / kSettingsPasswordFile;
  return platform::profile::GetString(file, "SETTINGS", "SettingsPassword", kDefaultSettingsPassword, 64);
}
