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
///
/// Each thread then grows its C library heap by `heapReserve` bytes at once and gives
/// them back to that heap. A worker's heap otherwise grows a few pages at a time, each
/// step a call that holds the process's memory map against every other thread's page
/// faults: on a large open that was thousands of calls. Only address space is taken;
/// pages come in as they are used. Without heap settings that keep a block of that
/// size in the heap (see CHeapWarmer::TuneHeap) the reserve is handed straight back.
void StartParkedWorkers(std::size_t heapReserve = 0);

/// Has each parked thread make `bytes` of room in its heap, as StartParkedWorkers does,
/// and bring its pages in, while the caller goes on: work about to allocate much on the
/// workers (opening a large board) then does not wait for the clearing of fresh pages.
/// Work lent to the threads comes first.
void WarmWorkerHeaps(std::size_t bytes);
/// The bytes the parked threads brought in for WarmWorkerHeaps so far (tests).
std::size_t WorkerHeapBytesWarmed();
