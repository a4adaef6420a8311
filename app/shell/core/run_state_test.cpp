/*
 * Checks which calls of Set reach the listeners, which states count as processing, and that a
 * listener may call back into the object from another thread.
 */
#include "run_state.h"

#include <gtest/gtest.h>

#include <thread>

TEST(RunStateTest, ListenersHearRealChangesOnly) {
  CRunState state;
  std::vector<std::pair<RunState, RunState>> heard;
  int id = state.AddListener([&](RunState from, RunState to) { heard.emplace_back(from, to); });
  state.Set(RunState::kIdle);  // no change
  state.Set(RunState::kRunning);
  state.Set(RunState::kRunning);
  state.Set(RunState::kPaused);
  state.RemoveListener(id);
  state.Set(RunState::kIdle);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], std::make_pair(RunState::kIdle, RunState::kRunning));
  EXPECT_EQ(heard[1], std::make_pair(RunState::kRunning, RunState::kPaused));
}

TEST(RunStateTest, EveryStateButIdleIsProcessing) {
  CRunState state;
  for (RunState s : {RunState::kRunning, RunState::kPaused, RunState::kHoming}) {
    state.Set(s);
    EXPECT_TRUE(state.IsProcessing()) << RunStateName(s);
  }
  state.Set(RunState::kIdle);
  EXPECT_FALSE(state.IsProcessing());
}

TEST(RunStateTest, ListenerMayReadTheStateAndChangesFromAnotherThread) {
  CRunState state;
  RunState seen = RunState::kIdle;
  // Get takes the same non-recursive mutex as Set, so this would hang if listeners were called
  // with the lock held.
  state.AddListener([&](RunState, RunState) { seen = state.Get(); });
  std::thread worker([&] { state.Set(RunState::kHoming); });
  // The join orders the worker's write to seen before the read below.
  worker.join();
  EXPECT_EQ(seen, RunState::kHoming);
}
