#include "app/factory/core/daily_log_file.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "app/factory/core/record_time.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

std::string DayName(const platform::LocalDateTime& t) {
  return platform::FormatC("%04d%02d%02d.txt", t.year, t.month, t.day);
}

// A daily file's name is its date: eight digits and ".txt". Returns the date as the
// number YYYYMMDD, or -1 for any other name.
long DailyFileDate(const std::string& name) {
  if (name.size() != 12 || !platform::EqualsNoCase(std::string_view(name).substr(8), ".txt")) return -1;
  long date = 0;
  for (int i = 0; i < 8; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    date = date * 10 + (name[i] - '0');
  }
  return date;
}

}  // namespace

CDailyLogFile::CDailyLogFile(std::filesystem::path dir)
    : dir_(dir.empty() ? platform::ProgramFile("Log") : std::move(dir)), currentName_(DayName(platform::LocalNow())) {}

void CDailyLogFile::WriteLine(const std::string& text) {
  const platform::LocalDateTime t = platform::LocalNow();
  const std::string name = DayName(t);
  if (name != currentName_) currentName_ = name;
  const std::string line = platform::FormatC("[%04d-%02d-%02d %02d:%02d:%02d.%03d]", t.year, t.month, t.day, t.hour,
                                             t.minute, t.second, t.millisecond) +
                           text + "\r\n";
  std::FILE* file = std::fopen((dir_ / currentName_).c_str(), "ab");
  if (file == nullptr) return;
  const std::string bytes = platform::Utf8ToGbkLossy(line);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

bool CDailyLogFile::PurgeOldFiles(int* deleted) {
  const int64_t cutSeconds = CalendarSeconds(platform::LocalNow()) - int64_t{daysToKeep_} * 86400;
  const platform::LocalDateTime cut = CalendarTime(cutSeconds);
  const long cutOff = long{cut.year} * 10000 + cut.month * 100 + cut.day;

  std::vector<std::filesystem::path> old;
  std::error_code ec;
  const auto options = std::filesystem::directory_options::skip_permission_denied;
  for (std::filesystem::recursive_directory_iterator it(dir_, options, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    const long date = DailyFileDate(it->path().filename().string());
    if (date >= 0 && date <= cutOff) old.push_back(it->path());
  }

  int removed = 0;
  for (const std::filesystem::path& file : old) {
    std::error_code removeError;
    if (std::filesystem::remove(file, removeError)) ++removed;
  }
  if (deleted) *deleted = removed;
  return removed == static_cast<int>(old.size());
}
