#include "platform/core/sync.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "platform/core/clock.h"

namespace platform {

namespace detail {
// One WaitAny call: every event it watches sets `notified` and wakes it on Set.
struct AnyWaiter {
    std::mutex mutex;
    std::condition_variable wake;
    bool notified = false;
};
}  // namespace detail

namespace {

// A finite wait under the Clock rules: on a real clock it blocks in real time for the
// time-out; on a virtual clock it blocks for a short real slice, and Expire() then
// advances virtual time by the whole time-out.
class TimedWait {
public:
    explicit TimedWait(uint32_t timeoutMs)
        : timeoutMs_(timeoutMs),
          virtual_(Clock::Current().IsVirtual()),
          deadline_(std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(virtual_ ? std::min(timeoutMs, kVirtualWaitSliceMs)
                                                       : Clock::Current().RealWaitMs(timeoutMs))) {}

    // True when pred held before the (real) deadline.
    template <typename Lock, typename Pred>
    bool Wait(std::condition_variable& cv, Lock& lock, Pred pred) {
        if (timeoutMs_ == kInfinite) {
            cv.wait(lock, pred);
            return true;
        }
        return cv.wait_until(lock, deadline_, pred);
    }

    std::chrono::steady_clock::time_point Deadline() const { return deadline_; }

    // Call without holding locks, after the wait failed.
    void Expire() const {
        if (virtual_) Clock::Current().SleepMs(timeoutMs_);
    }

private:
    uint32_t timeoutMs_;
    bool virtual_;
    std::chrono::steady_clock::time_point deadline_;
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::unique_ptr<std::recursive_timed_mutex>, std::less<>> mutexes;
    std::map<std::string, std::shared_ptr<Event>, std::less<>> events;
};

// Waits under the lock until `ready` holds, for at most the time-out (0 only looks).
// A wait that times out releases the lock before the clock moves on; false then.
template <typename Pred>
bool WaitUntilReady(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Pred ready) {
    if (ready()) return true;
    if (timeoutMs == 0) return false;
    TimedWait wait(timeoutMs);
    if (wait.Wait(cv, lock, ready)) return true;
    lock.unlock();
    wait.Expire();
    return false;
}

Registry& TheRegistry() {
    // Never destroyed: threads may still lock named mutexes while the process exits.
    static Registry* registry = new Registry;
    return *registry;
}

}  // namespace

// ---- Event -------------------------------------------------------------------

Event::Event(bool manualReset, bool initialState) : manualReset_(manualReset), signalled_(initialState) {}

void Event::Set() {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    if (manualReset_) {
        changed_.notify_all();
    } else {
        changed_.notify_one();
    }
    for (detail::AnyWaiter* waiter : anyWaiters_) {
        std::lock_guard waiterLock(waiter->mutex);
        waiter->notified = true;
        waiter->wake.notify_all();
    }
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(mutex_);
    return signalled_;
}

bool Event::TryConsume() {
    std::lock_guard lock(mutex_);
    if (!signalled_) return false;
    if (!manualReset_) signalled_ = false;
    return true;
}

void Event::AddWaiter(detail::AnyWaiter* waiter) {
    std::lock_guard lock(mutex_);
    anyWaiters_.push_back(waiter);
}

void Event::RemoveWaiter(detail::AnyWaiter* waiter) {
    std::lock_guard lock(mutex_);
    anyWaiters_.erase(std::remove(anyWaiters_.begin(), anyWaiters_.end(), waiter), anyWaiters_.end());
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!WaitUntilReady(changed_, lock, timeoutMs, [this] { return signalled_; })) return false;
    if (!manualReset_) signalled_ = false;
    return true;
}

int WaitAny(std::span<Event* const> events, uint32_t timeoutMs) {
    const auto poll = [&]() -> int {
        for (size_t i = 0; i < events.size(); ++i) {
            if (events[i] != nullptr && events[i]->TryConsume()) return static_cast<int>(i);
        }
        return -1;
    };
    int index = poll();
    if (index >= 0 || timeoutMs == 0 || events.empty()) return index;

    detail::AnyWaiter waiter;
    for (Event* event : events) {
        if (event != nullptr) event->AddWaiter(&waiter);
    }
    TimedWait wait(timeoutMs);
    bool timedOut = false;
    while ((index = poll()) < 0) {
        std::unique_lock lock(waiter.mutex);
        if (!wait.Wait(waiter.wake, lock, [&] { return waiter.notified; })) {
            timedOut = true;
            break;
        }
        // A Set can be consumed by another waiter of the same auto-reset event; poll again.
        waiter.notified = false;
    }
    for (Event* event : events) {
        if (event != nullptr) event->RemoveWaiter(&waiter);
    }
    if (timedOut) {
        index = poll();  // a Set that raced with the time-out still counts
        if (index < 0) wait.Expire();
    }
    return index;
}

// ---- Semaphore ---------------------------------------------------------------

Semaphore::Semaphore(long initialCount, long maximumCount)
    : maximum_(std::max(1L, maximumCount)), count_(std::clamp(initialCount, 0L, std::max(1L, maximumCount))) {}

bool Semaphore::Release(long count, long* previousCount) {
    std::lock_guard lock(mutex_);
    if (count <= 0 || count > maximum_ - count_) return false;
    if (previousCount != nullptr) *previousCount = count_;
    count_ += count;
    if (count == 1) {
        changed_.notify_one();
    } else {
        changed_.notify_all();
    }
    return true;
}

bool Semaphore::Wait(uint32_t timeoutMs) {
    std::unique_lock lock(mutex_);
    if (!WaitUntilReady(changed_, lock, timeoutMs, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
}

long Semaphore::Count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

// ---- Named objects -------------------------------------------------------------

std::recursive_timed_mutex& NamedMutex(std::string_view name) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.mutexes.find(name);
    if (it == registry.mutexes.end()) {
        it = registry.mutexes.emplace(std::string(name), std::make_unique<std::recursive_timed_mutex>()).first;
    }
    return *it->second;
}

std::shared_ptr<Event> NamedEvent(std::string_view name, bool manualReset, bool initialState) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto it = registry.events.find(name);
    if (it == registry.events.end()) {
        it = registry.events.emplace(std::string(name), std::make_shared<Event>(manualReset, initialState)).first;
    }
    return it->second;
}

bool LockWithTimeout(std::recursive_timed_mutex& mutex, uint32_t timeoutMs) {
    if (mutex.try_lock()) return true;
    if (timeoutMs == 0) return false;
    if (timeoutMs == kInfinite) {
        mutex.lock();
        return true;
    }
    TimedWait wait(timeoutMs);
    if (mutex.try_lock_until(wait.Deadline())) return true;
    wait.Expire();
    return false;
}

NamedLock::NamedLock(std::string_view name, uint32_t timeoutMs) {
    std::recursive_timed_mutex& mutex = NamedMutex(name);
    if (LockWithTimeout(mutex, timeoutMs)) mutex_ = &mutex;
}

NamedLock::~NamedLock() { Unlock(); }

void NamedLock::Unlock() {
    if (mutex_ != nullptr) {
        mutex_->unlock();
        mutex_ = nullptr;
    }
}

}  // namespace platform
