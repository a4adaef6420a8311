#pragma once
// Stand-ins for the Windows synchronisation objects: events (manual and auto reset),
// semaphores and a process-wide registry of named mutexes and events.
//
// Time-outs follow the Clock rules (platform/core/clock.h): on a real clock a wait
// blocks for the time-out in real time; on a virtual clock a wait that would time
// out yields a short real-time slice so other threads can signal, then advances
// virtual time by the time-out and reports failure.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

/// Wait without time-out (Windows INFINITE).
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;
/// Real time a timed wait on a virtual clock gives other threads to signal before it
/// advances virtual time by its time-out and fails.
inline constexpr uint32_t kVirtualWaitSliceMs = 10;

namespace detail {
struct AnyWaiter;
}

/// A manual- or auto-reset event. An auto-reset event releases one waiter per Set.
class Event {
public:
    explicit Event(bool manualReset = true, bool initialState = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    /// True when signalled within the time-out (auto-reset: consumes the signal).
    bool Wait(uint32_t timeoutMs = kInfinite);
    /// Current state; does not consume an auto-reset signal.
    bool IsSet() const;
    bool IsManualReset() const { return manualReset_; }

private:
    friend int WaitAny(std::span<Event* const> events, uint32_t timeoutMs);
    bool TryConsume();
    void AddWaiter(detail::AnyWaiter* waiter);
    void RemoveWaiter(detail::AnyWaiter* waiter);

    const bool manualReset_;
    bool signalled_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<detail::AnyWaiter*> anyWaiters_;  // WaitAny calls to wake on Set
};

/// Waits until one of the events is signalled; returns its index, or -1 on time-out.
/// Consumes the signal of an auto-reset event it returns. Lowest index wins ties.
int WaitAny(std::span<Event* const> events, uint32_t timeoutMs);

/// A counting semaphore with a maximum count.
class Semaphore {
public:
    Semaphore(long initialCount, long maximumCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    /// Adds count; fails (count unchanged) when the maximum would be exceeded or count <= 0.
    /// previousCount, when given, receives the count before the release.
    bool Release(long count = 1, long* previousCount = nullptr);
    /// True when a unit was taken within the time-out.
    bool Wait(uint32_t timeoutMs = kInfinite);
    long Count() const;

private:
    const long maximum_;
    long count_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
};

/// The process-wide recursive mutex of a name (same name, same mutex; names are
/// case-sensitive as in Windows). Never destroyed while the process runs.
std::recursive_timed_mutex& NamedMutex(std::string_view name);

/// The process-wide event of a name. The first call creates it with the given reset
/// mode and initial state; later calls return the same event and ignore both.
/// Named events live until the process ends.
std::shared_ptr<Event> NamedEvent(std::string_view name, bool manualReset = true, bool initialState = false);

/// Locks a named mutex for a scope, waiting at most the time-out.
class NamedLock {
public:
    explicit NamedLock(std::string_view name, uint32_t timeoutMs = kInfinite);
    ~NamedLock();
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    /// True when the lock was obtained.
    bool Locked() const { return mutex_ != nullptr; }
    explicit operator bool() const { return Locked(); }
    /// Releases early; safe to call twice.
    void Unlock();

private:
    std::recursive_timed_mutex* mutex_ = nullptr;
};

/// Locks a recursive timed mutex with the Clock rules for time-outs.
bool LockWithTimeout(std::recursive_timed_mutex& mutex, uint32_t timeoutMs);

}  // namespace platform
