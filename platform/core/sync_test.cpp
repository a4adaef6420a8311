/*
 * Checks the waiting rules of events, WaitAny, semaphores and named locks, both within one thread
 * and between threads. A time-out of 0 only looks at the state, which lets many checks run without
 * a second thread. Tests on the real clock can bound elapsed time only loosely; tests that install
 * a VirtualClock through ScopedClock compare its tick count exactly, because a failed wait
 * advances it by the full time-out. Threads are joined before the objects they use go out of
 * scope.
 */
#include "platform/core/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Waits in real time until cond holds (at most 5 s), for hand-offs between threads.
template <typename Cond>
bool Eventually(Cond cond) {
    // The limit is measured on the steady clock, so it does not depend on the installed Clock, and
    // a condition that never holds gives false instead of hanging the test. The condition is read
    // here while other threads change it, so it should use atomics.
    const auto end = SteadyClock::now() + 5s;
    while (!cond()) {
        if (SteadyClock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(Event, ManualResetStaysSetUntilReset) {
    Event event(true, false);
    EXPECT_FALSE(event.Wait(0));
    event.Set();
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.Wait(0));
    EXPECT_TRUE(event.IsSet());
    event.Reset();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));
    EXPECT_TRUE(Event(true, true).Wait(0));
}

TEST(Event, AutoResetReleasesOneWaitPerSet) {
    // The event starts signalled, so the first Wait(0) takes that signal and the second finds
    // none.
    Event event(false, true);
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.IsSet()) << "IsSet does not consume";
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.Wait(0));

    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(kInfinite)) ++released;
        });
    }
    // The waiters may not have started yet. That does not matter, because the signal stays stored
    // until one of them takes it.
    event.Set();
    ASSERT_TRUE(Eventually([&] { return released == 1; }));
    // Gives the second waiter time to slip through by mistake before the count is checked again.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(released, 1);
    // This Set has to come after the first release was seen. The signal is a flag and not a count,
    // so two Sets in a row could merge into one and leave a waiter blocked forever.
    event.Set();
    ASSERT_TRUE(Eventually([&] { return released == 2; }));
    for (auto& waiter : waiters) waiter.join();
    EXPECT_FALSE(event.IsSet());
}

TEST(Event, ManualResetReleasesAllWaiters) {
    Event event(true, false);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            if (event.Wait(kInfinite)) ++released;
        });
    }
    // Threads that start after this call still pass, since nothing clears the flag.
    event.Set();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(released, 3);
}

TEST(Event, TimedWaitOnTheRealClockTakesTheTimeOut) {
    Event event;
    const auto start = SteadyClock::now();
    EXPECT_FALSE(event.Wait(30));
    // Only a lower bound is checked, as the scheduler may wake the thread late.
    EXPECT_GE(SteadyClock::now() - start, 30ms);
}

TEST(Event, TimedWaitOnTheVirtualClockAdvancesVirtualTime) {
    VirtualClock clock;
    ScopedClock scoped(clock);
    Event event;
    const auto start = SteadyClock::now();
    // On the virtual clock this blocks for min(60000, 10) = 10 ms of real time and then moves the
    // clock by the whole 60000 ms.
    EXPECT_FALSE(event.Wait(60'000));
    EXPECT_LT(SteadyClock::now() - start, 2s);
    EXPECT_EQ(clock.TickMs(), 60'000u);

    event.Set();
    EXPECT_TRUE(event.Wait(60'000));
    EXPECT_EQ(clock.TickMs(), 60'000u) << "a signalled wait takes no virtual time";

    Event later;
    std::thread setter([&] {
        std::this_thread::sleep_for(5ms);
        later.Set();
    });
    // An infinite wait does not use the 10 ms slice, so it succeeds however late the other thread
    // runs.
    EXPECT_TRUE(later.Wait(kInfinite));
    setter.join();
}

TEST(WaitAny, ReturnsTheSignalledIndex) {
    Event a(false), b(false), c(true);
    Event* events[] = {&a, &b, &c};
    EXPECT_EQ(WaitAny(events, 0), -1);
    b.Set();
    c.Set();
    // Events b and c are both set; the lower index wins and c is not touched, so the next call
    // returns 2.
    EXPECT_EQ(WaitAny(events, 0), 1);
    EXPECT_FALSE(b.IsSet()) << "the auto-reset event returned is consumed";
    EXPECT_EQ(WaitAny(events, 0), 2);
    EXPECT_TRUE(c.IsSet()) << "a manual-reset event stays set";

    // Left set, c would satisfy the next wait at once and hide whether setting a wakes it.
    c.Reset();
    std::thread setter([&] {
        std::this_thread::sleep_for(5ms);
        a.Set();
    });
    EXPECT_EQ(WaitAny(events, kInfinite), 0);
    setter.join();
}

TEST(WaitAny, TimesOutOnTheVirtualClock) {
    VirtualClock clock;
    ScopedClock scoped(clock);
    Event a, b;
    Event* events[] = {&a, &b};
    EXPECT_EQ(WaitAny(events, 1500), -1);
    EXPECT_EQ(clock.TickMs(), 1500u);
    // An empty list returns at once, whatever the time-out.
    EXPECT_EQ(WaitAny({}, 100), -1);
}

// The count runs 2, 1, 0, then Release(2) brings it back to 2. Another Release(2) is refused
// because only 3 - 2 = 1 unit still fits, and Release(1) then reaches the maximum of 3.
TEST(Semaphore, CountsWithinItsMaximum) {
    Semaphore semaphore(2, 3);
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_TRUE(semaphore.Wait(0));
    EXPECT_FALSE(semaphore.Wait(0));
    long previous = -1;
    EXPECT_TRUE(semaphore.Release(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(semaphore.Release(2)) << "above the maximum";
    EXPECT_EQ(semaphore.Count(), 2);
    EXPECT_FALSE(semaphore.Release(0));
    EXPECT_FALSE(semaphore.Release(-1));
    EXPECT_TRUE(semaphore.Release(1));
    EXPECT_EQ(semaphore.Count(), 3);
}

TEST(Semaphore, ReleaseWakesAWaiter) {
    Semaphore semaphore(0, 1);
    std::atomic<bool> got{false};
    std::thread waiter([&] { got = semaphore.Wait(kInfinite); });
    // Makes it likely that the waiter is already blocked. If it is not, the released unit stays in
    // the count and the test still passes.
    std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(semaphore.Release());
    waiter.join();
    EXPECT_TRUE(got);
    EXPECT_EQ(semaphore.Count(), 0);

    VirtualClock clock;
    ScopedClock scoped(clock);
    EXPECT_FALSE(semaphore.Wait(250));
    EXPECT_EQ(clock.TickMs(), 250u);
}

TEST(NamedObjects, SameNameSameObject) {
    // The second name is built at run time, which shows that names are compared by content and not
    // by pointer.
    EXPECT_EQ(&NamedMutex("sync_test.card"), &NamedMutex(std::string("sync_test.") + "card"));
    EXPECT_NE(&NamedMutex("sync_test.card"), &NamedMutex("sync_test.Card"));
    static int run = 0;  // named events live for the process: a fresh name per run
    const std::string name = "sync_test.ready." + std::to_string(++run);
    const auto first = NamedEvent(name, false, true);
    const auto again = NamedEvent(name, true, false);
    EXPECT_EQ(first, again);
    EXPECT_FALSE(again->IsManualReset()) << "the first creation decides";
    // The initial signal came from the first creation. Taking it through one pointer leaves
    // nothing for the other, as both refer to the same auto-reset event.
    EXPECT_TRUE(again->Wait(0));
    EXPECT_FALSE(first->Wait(0));
}

TEST(NamedLock, IsReentrantForItsOwnerAndExcludesOthers) {
    NamedLock outer("sync_test.device");
    ASSERT_TRUE(outer.Locked());
    {
        // A recursive mutex counts its locks, so leaving this scope undoes one level and the outer
        // lock still holds.
        NamedLock inner("sync_test.device", 0);
        EXPECT_TRUE(inner.Locked()) << "the owner may lock again";
    }
    bool otherGot = true;
    // This needs another thread, since the owner would simply lock again. The flag starts as true,
    // so false proves that the attempt was made and failed.
    std::thread other([&] { otherGot = NamedLock("sync_test.device", 20).Locked(); });
    other.join();
    EXPECT_FALSE(otherGot);

    {
        VirtualClock clock;
        ScopedClock scoped(clock);
        std::thread virtualOther([&] { otherGot = NamedLock("sync_test.device", 3000).Locked(); });
        virtualOther.join();
        EXPECT_FALSE(otherGot);
        // The failed lock was tried for 10 ms of real time, and the other thread then advanced the
        // shared virtual clock by 3000 ms.
        EXPECT_EQ(clock.TickMs(), 3000u);
    }

    // The inner lock has already given back its level, so this one call frees the mutex for other
    // threads.
    outer.Unlock();
    outer.Unlock();  // a second unlock is harmless
    std::thread after([&] { otherGot = NamedLock("sync_test.device", 20).Locked(); });
    after.join();
    EXPECT_TRUE(otherGot);
}

}  // namespace
}  // namespace platform
