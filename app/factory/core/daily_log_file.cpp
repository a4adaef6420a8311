#include "app/factory/core/daily_log_file.h"

#include <algorithm>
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

// A daily file's name is its date: eight digits and ".txt", or ".txt.N" for the day's
// earlier parts moved aside at the size limit (1 the earliest). Returns the date as
// the number YYYYMMDD, or -1 for any other name.
long DailyFileDate(const std::string& name) {
  std::string_view rest = std::string_view(name).substr(std::min<std::size_t>(name.size(), 8));
  if (rest.size() > 5 && rest[4] == '.') {
    const std::string_view part = rest.substr(5);
    if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
    rest = rest.substr(0, 4);
  }
  if (!platform::EqualsNoCase(rest, ".txt")) return -1;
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
  const std::filesystem::path path = dir_ / currentName_;
  const std::string bytes = platform::Utf8ToGbkLossy(line);
  // Each of a day's files stays within the limit: the full file moves aside as the
  // day's next numbered part, so nothing the day logged is lost, and the day starts
  // a new one.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec && size + bytes.size() > sizeLimit_) {
    for (int part = 1;; ++part) {
      std::filesystem::path aside = path;
      aside += "." + std::to_string(part);
      std::error_code none;
      if (std::filesystem::exists(aside, none) || none) continue;
      std::filesystem::rename(path, aside, ec);
      break;
    }
  }
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) return;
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
