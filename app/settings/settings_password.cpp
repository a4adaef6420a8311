#include "app/settings/settings_password.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"

namespace settings {

std::string LoadPassword(const std::filesystem::path& programDir) {
  const std::filesystem::path file =
      programDir.empty() ? platform::ProgramFile(kPasswordFile) : programDir / kPasswordFile;
  return platform::profile::GetString(file, "SETTINGS", "Password", kDefaultPassword, 64);
}

bool PasswordUnlocks(const std::string& typed, const std::string& password) {
  return !password.empty() && typed == password;
}

}  // namespace settings
