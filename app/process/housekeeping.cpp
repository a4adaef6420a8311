#include "app/process/housekeeping.h"

#include <cstdlib>
#include <fnmatch.h>
#include <system_error>

#include "app/shell/core/program_paths.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace fs = std::filesystem;

namespace {

fs::path ProgramFolder(const fs::path& given) {
  if (!given.empty()) return given;
  return fs::path(GetExePath(""));
}

// The names of the files below the program folder that match the pattern, whole.
std::vector<std::string> MatchingFiles(const std::string& pattern, const fs::path& programDir) {
  const fs::path full = ProgramFolder(programDir) / pattern;
  const fs::path folder = full.parent_path();
  const std::string mask = full.filename().string();
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    // The file system this program came from compares names without case.
    if (fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    names.push_back(name);
  }
  return names;
}

std::string BaseName(const std::string& name) { return name.substr(0, name.find('.')); }

// Removes the file of the folder named `wanted`, compared without case as the listing
// matched it; true when one was removed.
bool RemoveNamed(const fs::path& folder, const std::string& wanted) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!platform::EqualsNoCase(name, wanted)) continue;
    std::error_code removed;
    if (fs::remove(it->path(), removed)) return true;
  }
  return false;
}

}  // namespace

void ListExeDirFiles(std::vector<std::string>& names, const std::string& pattern, const fs::path& programDir) {
  if (pattern == "VisionData/*.ini") names.push_back("默认");
  for (const std::string& name : MatchingFiles(pattern, programDir)) names.push_back(BaseName(name));
}

bool TemplateExists(const std::string& name, const fs::path& programDir) {
  std::vector<std::string> names;
  ListExeDirFiles(names, "VisionData/*.ini", programDir);
  for (const std::string& entry : names)
    if (platform::EqualsNoCase(entry, name)) return true;
  return false;
}

const char* DumpWeekdayTwoDaysBack(int dayOfWeek) {
  static const char* const kTwoDaysBack[7] = {"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"};
  return kTwoDaysBack[((dayOfWeek % 7) + 7) % 7];
}

bool IsOldProgramLog(const std::string& listedName, int todayYmd) {
  // The first eight characters read as a number the way atoi does: digits up to the
  // first other character, 0 without any.
  const int logged = std::atoi(listedName.substr(0, 8).c_str());
  return todayYmd - logged > 7;
}

int DeleteOldDumps(const fs::path& programDir) {
  const fs::path folder = ProgramFolder(programDir);
  const platform::LocalDateTime now = platform::LocalNow();
  const std::string day = DumpWeekdayTwoDaysBack(now.dayOfWeek);
  int deleted = 0;
  std::vector<std::string> names;
  ListExeDirFiles(names, "ExceptionInfo/*.dmp", folder);
  // Deleted by the listed name with its extension, whatever the case of either.
  for (const std::string& name : names) {
    if (name.find(day) == std::string::npos) continue;
    if (RemoveNamed(folder / "ExceptionInfo", name + ".dmp")) ++deleted;
  }
  return deleted;
}

int DeleteOldProgramLogs(const fs::path& programDir) {
  const fs::path folder = ProgramFolder(programDir);
  const platform::LocalDateTime now = platform::LocalNow();
  const int today = now.year * 10000 + now.month * 100 + now.day;
  int deleted = 0;
  std::vector<std::string> names;
  ListExeDirFiles(names, "Cnclog/*lds", folder);
  for (const std::string& name : names) {
    if (!IsOldProgramLog(name, today)) continue;
    if (RemoveNamed(folder / "Cnclog", name + ".lds")) ++deleted;
  }
  return deleted;
}
