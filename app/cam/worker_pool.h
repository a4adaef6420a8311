#pragma once
// Independent items of CAM work (a job's blocks) shared out over a few threads. The
// items are handed out one by one from a shared counter, so a large item does not hold
// back the rest. The calling thread prepares the items (the place for engine calls,
// which only it may make) while the workers start on those prepared, then works too,
// and alone reports what is done.

#include <cstddef>
#include <functional>

/// Threads worth starting for `items` items of `work` units in all (contours, say): one
/// when the work is small, since a thread costs more to start than it saves; else the
/// CPUs this process may run on, at most 8 and at most one per item.
int WorkerThreadCount(std::size_t items, std::size_t work);

/// The work RunOnWorkers shares out.
struct TWorkItems {
  std::size_t count = 0;
  /// Calling thread, each item in turn, before any thread may run it (may be empty).
  std::function<void(std::size_t index)> prepare;
  /// Any thread, once for each prepared item.
  std::function<void(std::size_t index)> run;
  /// Calling thread, each item in turn, as soon as it and every item before it have run
  /// (may be empty): the place to hand results on in the items' order.
  std::function<void(std::size_t index)> apply;
  /// Calling thread, with the number of items run, each time that number grew, after
  /// the items it allows are applied (may be empty).
  std::function<void(std::size_t done)> finished;
};

/// Runs the items on `threads` threads (fewer when the system gives no more), the
/// calling thread among them. An exception from any callback stops the handing out of
/// items; once every thread has stopped, the first one is rethrown here.
void RunOnWorkers(const TWorkItems& items, int threads);

/// Starts, ahead of need, the threads RunOnWorkers lends out (as many as it would use at
/// most on this machine): the first work shared out then does not wait for them to
/// start, which can take milliseconds a thread while another thread fills memory.
void StartParkedWorkers();
