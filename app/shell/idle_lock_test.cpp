/*
 * Drives the auto-lock message by message on a virtual clock to pin the strict limit, the restart
 * after input and the zero time-out.
 */
#include "app/shell/idle_lock.h"

#include <gtest/gtest.h>

#include "platform/core/clock.h"

namespace {

TEST(IdleAutoLock, LocksOnlyAfterTheTimeOutWithoutInput) {
  platform::VirtualClock clock(1000);
  platform::ScopedClock installed(clock);
  int minutes = 2;
  int locks = 0;
  CIdleAutoLock idle([&] { return minutes; }, [&] { ++locks; });

  EXPECT_FALSE(idle.OnMessage(false));  // the idle period begins
  clock.Advance(120000);
  EXPECT_FALSE(idle.OnMessage(false)) << "exactly the time-out is not more than it";
  clock.Advance(1);
  EXPECT_TRUE(idle.OnMessage(false));
  EXPECT_EQ(locks, 1);
  EXPECT_FALSE(idle.Timing()) << "the lock ends the period";

  // Input in between starts the count again.
  EXPECT_FALSE(idle.OnMessage(false));
  // The two stretches of 100000 ms add up to more than the 120000 ms limit, but neither passes it
  // alone, so the lock count stays at 1.
  clock.Advance(100000);
  EXPECT_FALSE(idle.OnMessage(true));
  EXPECT_FALSE(idle.OnMessage(false));
  clock.Advance(100000);
  EXPECT_FALSE(idle.OnMessage(false));
  EXPECT_EQ(locks, 1);
}

TEST(IdleAutoLock, ZeroMinutesLocksAtTheFirstMessageAfterThePeriodBegan) {
  platform::VirtualClock clock(5);
  platform::ScopedClock installed(clock);
  int locks = 0;
  CIdleAutoLock idle([] { return 0; }, [&] { ++locks; });
  EXPECT_FALSE(idle.OnMessage(false));
  // The clock has not moved since the first message: a zero limit locks without comparing times.
  EXPECT_TRUE(idle.OnMessage(false));
  EXPECT_EQ(locks, 1);
}

}  // namespace
