#pragma once
// Time source for every tick, sleep and local-time query in devices, workers and
// timers, so tests can run on a virtual clock that advances at once.
//
// Waits with a time-out (platform/core/sync) on the virtual clock: the wait first
// blocks for a short real-time slice so other threads can signal; if the object is
// still not signalled, the virtual clock advances by the full time-out and the wait
// reports a time-out. An infinite wait blocks in real time until signalled.

#include <cstdint>
#include <ctime>
#include <mutex>

namespace platform {

/// Local time with milliseconds (like SYSTEMTIME); month 1-12, dayOfWeek 0 = Sunday.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int dayOfWeek = 4;
};

class Clock {
public:
    virtual ~Clock() = default;

    /// Monotonic milliseconds since an arbitrary start.
    virtual uint64_t TickMs() = 0;
    /// Sleeps for the given milliseconds.
    virtual void SleepMs(uint32_t ms) = 0;
    /// Local wall-clock time with milliseconds.
    virtual LocalDateTime LocalTimeMs() = 0;
    /// Local wall-clock time as std::tm (tm_year from 1900, tm_mon 0-11), from LocalTimeMs.
    virtual std::tm LocalTime();
    /// True for a clock whose time only moves when told (tests).
    virtual bool IsVirtual() const { return false; }
    /// Real milliseconds a timed wait of ms on this clock blocks for (real clocks).
    virtual uint32_t RealWaitMs(uint32_t ms) const { return ms; }

    /// The process-wide clock; a RealClock unless SetCurrent was called.
    static Clock& Current();
    /// Installs a clock for the process (tests); nullptr restores the real clock.
    /// The caller keeps the clock alive while it is installed.
    static void SetCurrent(Clock* clock);
};

/// The system's steady clock, real sleeps and the local time zone.
class RealClock final : public Clock {
public:
    uint64_t TickMs() override;
    void SleepMs(uint32_t ms) override;
    LocalDateTime LocalTimeMs() override;
};

/// A real clock that runs `speed` times as fast: ticks and local time advance speed
/// milliseconds per real millisecond, and sleeps and timed waits last 1/speed of their
/// time. For tests of the whole program whose simulated machine need not keep the
/// real pace; everything timed through the clock keeps its proportions.
class FastClock final : public Clock {
public:
    explicit FastClock(uint32_t speed);

    uint64_t TickMs() override;
    void SleepMs(uint32_t ms) override;
    LocalDateTime LocalTimeMs() override;
    uint32_t RealWaitMs(uint32_t ms) const override;

private:
    int64_t ScaledMsSinceStart() const;

    uint32_t speed_;
    int64_t startRealUs_;
    uint64_t startTick_;
    int64_t startEpochMs_;  // local time as ms since 1970-01-01 (no zone) at the start
};

/// Test clock: time moves only through SleepMs, Advance and timed-out waits.
/// Thread-safe. Local time advances together with the tick.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint64_t startTickMs = 0);

    uint64_t TickMs() override;
    /// Advances virtual time by ms at once and returns.
    void SleepMs(uint32_t ms) override;
    LocalDateTime LocalTimeMs() override;
    bool IsVirtual() const override { return true; }

    /// Moves virtual time forward.
    void Advance(uint64_t ms);
    /// Sets the local time that corresponds to the current tick.
    void SetLocalTime(const LocalDateTime& time);

private:
    mutable std::mutex mutex_;
    uint64_t tick_;
    uint64_t localBaseTick_;
    int64_t localBaseEpochMs_;  // local time as ms since 1970-01-01 (no zone) at localBaseTick_
};

/// Scoped installation of a clock as the process-wide one (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock) : previous_(&Clock::Current()) { Clock::SetCurrent(&clock); }
    ~ScopedClock() { Clock::SetCurrent(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

/// Clock::Current().TickMs().
uint64_t TickMs();
/// Clock::Current().SleepMs(ms).
void SleepMs(uint32_t ms);
/// Clock::Current().LocalTimeMs().
LocalDateTime LocalNow();

}  // namespace platform
