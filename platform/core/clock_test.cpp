/*
 * Checks the three clocks and the installation of a process-wide one. Virtual time is compared
 * exactly, since it moves only when told, while the real and fast clocks are held to bounds that
 * leave room for scheduling delays. Tests that install a clock put the real one back before their
 * local clock is destroyed.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include "platform/core/sync.h"

#include <chrono>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(VirtualClock, SleepAdvancesAtOnce) {
    VirtualClock clock(1000);
    const auto realStart = std::chrono::steady_clock::now();
    clock.SleepMs(60'000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(1));
    EXPECT_EQ(clock.TickMs(), 61'000u);
    clock.Advance(5);
    EXPECT_EQ(clock.TickMs(), 61'005u);
}

TEST(VirtualClock, LocalTimeMovesWithTheTick) {
    VirtualClock clock;
    // The weekday passed here is ignored: 28 February 2024 was a Wednesday, not day 0, and the
    // Thursday expected below is worked out from the date alone.
    clock.SetLocalTime(LocalDateTime{2024, 2, 28, 23, 59, 59, 500, 0});
    clock.Advance(1000);  // across midnight into a leap day
    const LocalDateTime t = clock.LocalTimeMs();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 0);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
    EXPECT_EQ(t.millisecond, 500);
    EXPECT_EQ(t.dayOfWeek, 4) << "29 Feb 2024 is a Thursday";

    const std::tm tm = clock.LocalTime();
    EXPECT_EQ(tm.tm_year, 124);
    EXPECT_EQ(tm.tm_mon, 1);
    EXPECT_EQ(tm.tm_mday, 29);
    // Counted from 0: 31 days of January plus 28 of February come before the 29th.
    EXPECT_EQ(tm.tm_yday, 59);
    EXPECT_EQ(tm.tm_wday, 4);
}

TEST(VirtualClock, ConcurrentAdvancesAllCount) {
    VirtualClock clock;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            // An unlocked read-and-add would lose updates between the threads and end below 4 x
            // 1000.
            for (int i = 0; i < 1000; ++i) clock.SleepMs(1);
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(clock.TickMs(), 4000u);
}

TEST(ClockCurrent, FreeFunctionsFollowTheInstalledClock) {
    EXPECT_FALSE(Clock::Current().IsVirtual());
    VirtualClock clock(500);
    {
        ScopedClock scoped(clock);
        EXPECT_EQ(&Clock::Current(), &clock);
        EXPECT_EQ(TickMs(), 500u);
        SleepMs(250);
        EXPECT_EQ(TickMs(), 750u);
        clock.SetLocalTime(LocalDateTime{2030, 12, 31, 12, 0, 0, 0, 0});
        EXPECT_EQ(LocalNow().year, 2030);
    }
    // Leaving the block ran the ScopedClock destructor, which put back the clock that was current
    // before it.
    EXPECT_FALSE(Clock::Current().IsVirtual());
    Clock::SetCurrent(&clock);
    EXPECT_TRUE(Clock::Current().IsVirtual());
    Clock::SetCurrent(nullptr);
    EXPECT_FALSE(Clock::Current().IsVirtual());
}

TEST(RealClock, TicksAndSleepsInRealTime) {
    RealClock clock;
    const uint64_t start = clock.TickMs();
    clock.SleepMs(20);
    // Only a lower bound holds, since a sleep may last longer than asked but not shorter.
    EXPECT_GE(clock.TickMs() - start, 20u);
    const LocalDateTime t = clock.LocalTimeMs();
    EXPECT_GE(t.year, 2024);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12);
    EXPECT_TRUE(t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.millisecond >= 0 && t.millisecond < 1000);
    EXPECT_TRUE(t.dayOfWeek >= 0 && t.dayOfWeek < 7);
}

// A fast clock keeps the proportions of everything timed through it: a sleep or a
// timed-out wait of 800 clock milliseconds moves its tick by at least 800 but takes an
// eighth of that in real time, and the local time moves with the tick.
TEST(FastClock, SleepsAndWaitsLastAFractionAndTheTickKeepsUp) {
    FastClock clock(8);
    Clock::SetCurrent(&clock);
    const auto realStart = std::chrono::steady_clock::now();
    const uint64_t start = clock.TickMs();
    const LocalDateTime localStart = clock.LocalTimeMs();
    SleepMs(800);
    Event never;
    EXPECT_FALSE(never.Wait(800));
    const auto realMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - realStart).count();
    const uint64_t ticked = clock.TickMs() - start;
    const LocalDateTime localEnd = clock.LocalTimeMs();
    Clock::SetCurrent(nullptr);
    // The sleep and the wait make 1600 clock milliseconds, or 200 real ones at speed 8. Either of
    // them at the real pace would take 800 alone and break the upper bound.
    EXPECT_GE(realMs, 200);
    EXPECT_LT(realMs, 700) << "the sleep or the wait ran at the real pace";
    EXPECT_GE(ticked, 1600u);
    // Compares the time of day only, leaving out the date, so a run across midnight comes out
    // negative and needs a day added.
    int localMs = ((localEnd.hour * 60 + localEnd.minute) * 60 + localEnd.second) * 1000 + localEnd.millisecond -
                        (((localStart.hour * 60 + localStart.minute) * 60 + localStart.second) * 1000 + localStart.millisecond);
    if (localMs < 0) localMs += 86'400'000;  // the run crossed midnight
    // The tick and the local time are read at slightly different moments, and each real
    // millisecond between them counts as 8 here.
    EXPECT_NEAR(localMs, static_cast<double>(ticked), 50.0);
    EXPECT_EQ(clock.RealWaitMs(0), 0u);
    EXPECT_EQ(clock.RealWaitMs(5), 1u) << "a short wait still blocks";
}

}  // namespace
}  // namespace platform
