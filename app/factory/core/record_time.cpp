/*
 * Converts a local calendar time to its record text, and to a plain count of seconds and back, so
 * that a time can be moved by ordinary arithmetic.
 */
#include "app/factory/core/record_time.h"

#include <chrono>

#include "platform/core/text.h"

std::string FormatRecordTime(const platform::LocalDateTime& t) {
  return platform::FormatC("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::string RecordTimeNow() { return FormatRecordTime(platform::LocalNow()); }

int64_t CalendarSeconds(const platform::LocalDateTime& t) {
  using namespace std::chrono;
  const sys_days days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
  return int64_t{days.time_since_epoch().count()} * 86400 + (int64_t{t.hour} * 60 + t.minute) * 60 + t.second;
}

platform::LocalDateTime CalendarTime(int64_t seconds) {
  using namespace std::chrono;
  int64_t dayCount = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 need a step back: -1 gives day 0 and rest
  // -1, corrected to day -1 and rest 86399, which is 23:59:59 of the day before.
  if (rest < 0) {
    rest += 86400;
    --dayCount;
  }
  const sys_days days{std::chrono::days{dayCount}};
  const year_month_day ymd{days};
  platform::LocalDateTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(rest / 3600);
  // For rest 3725 this gives 62 minutes, of which 2 remain after the full hour: 01:02:05.
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  // c_encoding counts from 0 for Sunday to 6 for Saturday.
  t.dayOfWeek = static_cast<int>(weekday{days}.c_encoding());
  return t;
}
