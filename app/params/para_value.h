#pragma once
// The value holders of the parameter records.
//
// Threading rule of every parameter class in this folder: the UI thread loads, saves
// and edits the records while worker threads (machine execution, process operation)
// read them in place. Every scalar is a ParaValue (an atomic, read and written whole);
// every text, list or map is a ParaGuarded (a lock around the value; readers get a
// copy). A single value is therefore always consistent; several values read one after
// the other are not a snapshot, and no caller needs one.

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

/// A scalar parameter: atomic, copyable (the copy reads the source whole), and used
/// like the plain value through its conversion and assignment.
template <class T>
class ParaValue {
public:
    constexpr ParaValue(T value = T{}) noexcept : value_(value) {}
    ParaValue(const ParaValue& other) noexcept : value_(other.Get()) {}
    ParaValue& operator=(const ParaValue& other) noexcept
    {
        Set(other.Get());
        return *this;
    }
    ParaValue& operator=(T value) noexcept
    {
        Set(value);
        return *this;
    }

    operator T() const noexcept { return Get(); }
    T Get() const noexcept { return value_.load(); }
    void Set(T value) noexcept { value_.store(value); }
    /// Adds in one atomic step (counters and accumulated times that two threads update).
    T Add(T delta) noexcept { return value_.fetch_add(delta) + delta; }

private:
    std::atomic<T> value_;
};

/// A text, list or map parameter behind its own lock; Get hands out a copy, so a
/// reader never sees a value half replaced.
template <class T>
class ParaGuarded {
public:
    ParaGuarded() = default;
    ParaGuarded(T value) : value_(std::move(value)) {}
    ParaGuarded(const ParaGuarded& other) : value_(other.Get()) {}
    ParaGuarded& operator=(const ParaGuarded& other)
    {
        if (this != &other) Set(other.Get());
        return *this;
    }
    ParaGuarded& operator=(T value)
    {
        Set(std::move(value));
        return *this;
    }

    operator T() const { return Get(); }
    T Get() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void Set(T value)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        value_ = std::move(value);
    }
    /// Runs f on the value under the lock (several changes as one step).
    template <class F>
    auto Modify(F&& f)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(value_);
    }

    friend bool operator==(const ParaGuarded& a, const T& b) { return a.Get() == b; }

private:
    mutable std::mutex mutex_;
    T value_{};
};

/// A UTF-8 text parameter.
using ParaText = ParaGuarded<std::string>;
