#pragma once
// Test doubles for serial devices: a pseudo-terminal pair whose far end is played by a
// scripted peer thread, and a clock that lets such a peer answer while the driver
// under test sleeps on virtual time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/clock.h"

namespace platform::serial {

/// A pseudo-terminal pair: the driver opens DevicePath(); the peer uses the master end.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return master_ >= 0; }
    const std::string& DevicePath() const { return devicePath_; }
    int Master() const { return master_; }

private:
    int master_ = -1;
    int keepOpen_ = -1;  // a slave descriptor held so the pair survives driver closes
    std::string devicePath_;
};

/// Anything a paced clock waits for: a scripted peer of any transport (serial here,
/// sockets in platform/net). Peers add themselves once fully built and remove
/// themselves before they are torn down.
class PacedPeer {
public:
    virtual ~PacedPeer() = default;
    /// True when nothing sent to the peer is waiting and no answer is being made.
    virtual bool IsIdle() const = 0;
};

void AddPacedPeer(const PacedPeer* peer);
void RemovePacedPeer(const PacedPeer* peer);

/// A peer on the master end. Incoming bytes are collected until the terminator (or, with
/// an empty terminator, per chunk read); each complete request goes to the script,
/// whose answer is written back at once. Every request is recorded.
class ScriptedPeer final : public PacedPeer {
public:
    using Script = std::function<std::string(const std::string& request)>;

    explicit ScriptedPeer(Script script, std::string terminator = "\n");
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    const std::string& DevicePath() const { return pty_.DevicePath(); }
    /// Requests received so far, each with its terminator.
    std::vector<std::string> Requests() const;
    /// Replaces the script.
    void SetScript(Script script);
    /// Writes bytes to the driver outside any request.
    void Push(const std::string& bytes);
    /// True when no byte from the driver is waiting and no answer is being made.
    bool IsIdle() const override;
    /// Waits (real time, at most `limitMs`) until every live peer of any transport is idle.
    static void WaitAllIdle(uint32_t limitMs);

private:
    void Run();

    PseudoTerminal pty_;
    std::string terminator_;
    mutable std::mutex mutex_;
    Script script_;
    std::vector<std::string> requests_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    std::thread thread_;
};

/// A virtual clock for tests against peers: each sleep advances virtual time by the
/// full amount and also yields real time until every peer has answered what it was
/// sent (however slow the machine is), so a driver that sleeps before reading its
/// reply finds it there.
class PacedVirtualClock final : public Clock {
public:
    explicit PacedVirtualClock(uint32_t realSliceMs = 10) : slice_(realSliceMs) {}
    uint64_t TickMs() override { return inner_.TickMs(); }
    void SleepMs(uint32_t ms) override;
    LocalDateTime LocalTimeMs() override { return inner_.LocalTimeMs(); }
    bool IsVirtual() const override { return true; }

private:
    VirtualClock inner_;
    uint32_t slice_;
};

}  // namespace platform::serial
