#pragma once
// The run clock of the process panel: when the current run started, when it ended and
// whether the run times are shown. The start command sets it, the end of a cycle stops
// it, and the cutting status monitor reads it.

#include <atomic>
#include <cstdint>

struct TRunTiming {
  std::atomic<int64_t> runStart{0};  ///< seconds since 1970
  std::atomic<uint64_t> runStartTick{0};  ///< the tick counter at the same moment (0: not taken)
  std::atomic<int64_t> runEnd{0};
  std::atomic<bool> active{false};
};
