#pragma once
// Time texts of the record tables and logs, all from the process clock
// (platform::Clock), so tests run on a virtual one.

#include <cstdint>
#include <string>

#include "platform/core/clock.h"

/// "%Y-%m-%d %H:%M:%S": the time text stored in the record tables; its fixed width
/// makes text order time order.
std::string FormatRecordTime(const platform::LocalDateTime& time);
/// The current local time as a record time text.
std::string RecordTimeNow();
/// Seconds since 1970-01-01 00:00 of a local calendar time (no zone: only
/// differences and whole-day steps are taken from it).
int64_t CalendarSeconds(const platform::LocalDateTime& time);
/// The local calendar time of CalendarSeconds.
platform::LocalDateTime CalendarTime(int64_t seconds);
