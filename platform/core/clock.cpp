/*
 * Supplies the process with time through one replaceable pointer that the free functions look up
 * on each call. The real clock reads the system, the fast clock scales the real time elapsed since
 * it was built, and the virtual clock keeps a counter under a mutex. The last two hold local time
 * as a plain millisecond count without a zone and turn it into a calendar date on request, so
 * daylight-saving changes never shift them once started.
 */
#include "platform/core/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

// Null stands for the default real clock. The pointer does not own its clock, so whoever installs
// one must uninstall it before destroying it.
std::atomic<Clock*> g_current{nullptr};

RealClock& DefaultClock() {
    static RealClock clock;
    return clock;
}

constexpr int64_t kMsPerDay = 86'400'000;

// Milliseconds since 1970-01-01 00:00 of a calendar time taken without a zone.
int64_t CalendarToMs(const LocalDateTime& t) {
    using namespace std::chrono;
    const sys_days days{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
    return int64_t{days.time_since_epoch().count()} * kMsPerDay +
           ((int64_t{t.hour} * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
}

LocalDateTime MsToCalendar(int64_t ms) {
    using namespace std::chrono;
    int64_t dayCount = ms / kMsPerDay;
    int64_t rest = ms % kMsPerDay;
    // Division truncates towards zero, so a time before 1970 leaves a negative rest. For ms = -1
    // the day goes from 0 to -1 and the rest becomes 86,399,999, which is 23:59:59.999 on 31
    // December 1969.
    if (rest < 0) {
        rest += kMsPerDay;
        --dayCount;
    }
    const sys_days days{std::chrono::days{dayCount}};
    const year_month_day ymd{days};
    LocalDateTime t;
    t.year = static_cast<int>(ymd.year());
    t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    t.hour = static_cast<int>(rest / 3'600'000);
    t.minute = static_cast<int>(rest / 60'000 % 60);
    t.second = static_cast<int>(rest / 1000 % 60);
    t.millisecond = static_cast<int>(rest % 1000);
    t.dayOfWeek = static_cast<int>(weekday{days}.c_encoding());
    return t;
}

}  // namespace

std::tm Clock::LocalTime() {
    using namespace std::chrono;
    const LocalDateTime t = LocalTimeMs();
    std::tm out{};
    out.tm_year = t.year - 1900;
    out.tm_mon = t.month - 1;
    out.tm_mday = t.day;
    out.tm_hour = t.hour;
    out.tm_min = t.minute;
    out.tm_sec = t.second;
    out.tm_wday = t.dayOfWeek;
    const sys_days date{year{t.year} / month{static_cast<unsigned>(t.month)} / day{static_cast<unsigned>(t.day)}};
    const sys_days newYear{year{t.year} / January / 1};
    out.tm_yday = static_cast<int>((date - newYear).count());
    // Negative means unknown: the calendar time carries no daylight-saving information.
    out.tm_isdst = -1;
    return out;
}

Clock& Clock::Current() {
    Clock* clock = g_current.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : DefaultClock();
}

// The release store pairs with the acquire load in Current, so a thread that sees the new pointer
// also sees the clock fully constructed.
void Clock::SetCurrent(Clock* clock) { g_current.store(clock, std::memory_order_release); }

uint64_t RealClock::TickMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void RealClock::SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

LocalDateTime RealClock::LocalTimeMs() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // Seconds and milliseconds come from the same reading; two readings could straddle a second
    // boundary and disagree.
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    LocalDateTime t;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    t.millisecond = static_cast<int>(sinceEpoch % 1000);
    t.dayOfWeek = local.tm_wday;
    return t;
}

namespace {
int64_t SteadyUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

// The speed is raised to at least 1 because SleepMs and RealWaitMs divide by it.
FastClock::FastClock(uint32_t speed)
    : speed_(std::max<uint32_t>(speed, 1)),
      startRealUs_(SteadyUs()),
      startTick_(RealClock().TickMs()),
      startEpochMs_(CalendarToMs(RealClock().LocalTimeMs())) {}

// Multiplies before dividing to keep fractions of a millisecond: 125 real microseconds at speed 8
// give 1 ms, where dividing first would give 0.
int64_t FastClock::ScaledMsSinceStart() const { return (SteadyUs() - startRealUs_) * speed_ / 1000; }

uint64_t FastClock::TickMs() { return startTick_ + static_cast<uint64_t>(ScaledMsSinceStart()); }

void FastClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::microseconds(int64_t{ms} * 1000 / speed_));
}

LocalDateTime FastClock::LocalTimeMs() { return MsToCalendar(startEpochMs_ + ScaledMsSinceStart()); }

// A wait shorter than the speed would divide to 0 and turn into a mere poll, so it becomes 1 ms; a
// requested 0 stays a poll.
uint32_t FastClock::RealWaitMs(uint32_t ms) const { return ms == 0 ? 0 : std::max<uint32_t>(ms / speed_, 1); }

// Local time starts at 08:00 on 1 January 2024 whatever the start tick, which keeps runs
// repeatable.
VirtualClock::VirtualClock(uint64_t startTickMs)
    : tick_(startTickMs),
      localBaseTick_(startTickMs),
      localBaseEpochMs_(CalendarToMs(LocalDateTime{2024, 1, 1, 8, 0, 0, 0, 1})) {}

uint64_t VirtualClock::TickMs() {
    std::lock_guard lock(mutex_);
    return tick_;
}

void VirtualClock::SleepMs(uint32_t ms) {
    // Advance takes and releases the mutex itself, so the lock is not held during the yield.
    Advance(ms);
    // A sleep takes no real time here, so a thread that polls in a loop of sleeps would
    // spin: it gives way to any thread ready to run, or on a loaded machine the polling
    // threads take the cores from the ones doing the work they wait for.
    std::this_thread::yield();
}

void VirtualClock::Advance(uint64_t ms) {
    std::lock_guard lock(mutex_);
    tick_ += ms;
}

LocalDateTime VirtualClock::LocalTimeMs() {
    std::lock_guard lock(mutex_);
    return MsToCalendar(localBaseEpochMs_ + static_cast<int64_t>(tick_ - localBaseTick_));
}

void VirtualClock::SetLocalTime(const LocalDateTime& time) {
    std::lock_guard lock(mutex_);
    // Both bases move together under one lock. Ticks from before this call then no longer count
    // towards local time, which continues from the given moment.
    localBaseTick_ = tick_;
    localBaseEpochMs_ = CalendarToMs(time);
}

uint64_t TickMs() { return Clock::Current().TickMs(); }
void SleepMs(uint32_t ms) { Clock::Current().SleepMs(ms); }
LocalDateTime LocalNow() { return Clock::Current().LocalTimeMs(); }

}  // namespace platform
