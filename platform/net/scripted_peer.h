#pragma once
// Test double for network devices: a loopback TCP listener whose connections are played
// by a scripted peer thread. It takes part in the paced virtual clock of platform/serial
// (PacedVirtualClock), so a driver that sleeps on virtual time finds the answer there.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/scripted_peer.h"

namespace platform::net {

/// A peer listening on 127.0.0.1 on a free port. It serves one connection at a time (a
/// new connection replaces the old one). Incoming bytes are collected until the
/// terminator (or, with an empty terminator, per chunk read); each complete request goes
/// to the script, whose answer is sent back at once. Every request is recorded.
class ScriptedPeer final : public serial::PacedPeer {
public:
    using Script = std::function<std::string(const std::string& request)>;

    explicit ScriptedPeer(Script script, std::string terminator = "\n");
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    static const char* Host() { return "127.0.0.1"; }
    int Port() const { return port_; }
    bool IsListening() const { return listener_ >= 0; }

    /// Requests received so far, each with its terminator.
    std::vector<std::string> Requests() const;
    /// Every byte received so far, in order, across connections.
    std::string Received() const;
    /// Connections accepted so far.
    int Connections() const { return connections_; }
    /// Replaces the script.
    void SetScript(Script script);
    /// Sends bytes to the connected driver outside any request.
    void Push(const std::string& bytes);
    /// The next request is recorded and then the connection is closed without an answer.
    void HangUpOnNextRequest() { hangUp_ = true; }
    /// Closes the current connection at once.
    void DropConnection();
    /// True when no connection is waiting to be accepted, no byte from the driver is
    /// waiting and no answer is being made.
    bool IsIdle() const override;

private:
    void Run();
    void Serve(std::string& pending, const char* data, size_t size);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connection_{-1};
    std::atomic<int> connections_{0};
    std::string terminator_;
    mutable std::mutex mutex_;
    Script script_;
    std::vector<std::string> requests_;
    std::string received_;
    std::atomic<bool> hangUp_{false};
    std::atomic<bool> dropRequested_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    std::thread thread_;
};

}  // namespace platform::net
