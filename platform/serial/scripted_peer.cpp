/*
 * Plays the far end of a serial line from a thread that reads the master side of a
 * pseudo-terminal, cuts the bytes into requests and writes back the script's replies. Live peers
 * are kept in a shared registry, which WaitAllIdle polls until each reports idle or the time runs
 * out. PacedVirtualClock calls it after each sleep longer than zero. Idleness rests on the busy
 * flag, the byte counts per path and the kernel's input queue together.
 */
#include "platform/serial/scripted_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <cerrno>

#include "platform/serial/line_traffic.h"

namespace platform::serial {

// A failure before the members are set leaves master_ at -1 and the path empty, so IsOpen() tells
// whether it worked.
PseudoTerminal::PseudoTerminal() {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (::grantpt(fd) != 0 || ::unlockpt(fd) != 0) {
        ::close(fd);
        return;
    }
    char name[128] = {};
    if (::ptsname_r(fd, name, sizeof name) != 0) {
        ::close(fd);
        return;
    }
    // Raw master side: the peer sees the driver's bytes unchanged.
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    master_ = fd;
    devicePath_ = name;
    // Linux signals a hang-up on the master once the last slave descriptor closes; this one
    // prevents that between two opens by the driver.
    keepOpen_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keepOpen_ >= 0 && ::tcgetattr(keepOpen_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(keepOpen_, TCSANOW, &tio);
    }
}

PseudoTerminal::~PseudoTerminal() {
    if (keepOpen_ >= 0) ::close(keepOpen_);
    if (master_ >= 0) ::close(master_);
}

namespace {

// Never destroyed: peers held by static owners end after ordinary statics are gone.
std::mutex& LivePeersMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
std::set<const PacedPeer*>& LivePeers() {
    static auto* peers = new std::set<const PacedPeer*>;
    return *peers;
}

}  // namespace

void AddPacedPeer(const PacedPeer* peer) {
    std::lock_guard<std::mutex> lock(LivePeersMutex());
    LivePeers().insert(peer);
}

void RemovePacedPeer(const PacedPeer* peer) {
    std::lock_guard<std::mutex> lock(LivePeersMutex());
    LivePeers().erase(peer);
}

// The order matters: old counts go before the thread can add new ones, and the peer is registered
// last, so a waiting clock meets only a finished object.
ScriptedPeer::ScriptedPeer(Script script, std::string terminator)
    : terminator_(std::move(terminator)), script_(std::move(script)) {
    ResetLineTraffic(pty_.DevicePath());
    thread_ = std::thread([this] { Run(); });
    AddPacedPeer(this);
}

ScriptedPeer::~ScriptedPeer() {
    // Comes first, because the registry lock makes it wait for a running idle check, after which
    // no clock can reach this peer. Run() then sees stop_ after at most one 5 ms poll, unless it
    // is busy with a request.
    RemovePacedPeer(this);
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

bool ScriptedPeer::IsIdle() const {
    if (busy_) return false;
    // Bytes still inside the tty layer are not yet counted by FIONREAD.
    if (LineHasBytesInFlight(pty_.DevicePath())) return false;
    int waiting = 0;
    if (::ioctl(pty_.Master(), FIONREAD, &waiting) != 0) return true;
    // The flag is read again because the thread may have taken the bytes between the first check
    // and the queue count.
    return waiting == 0 && !busy_;
}

void ScriptedPeer::WaitAllIdle(uint32_t limitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;) {
        bool idle = true;
        {
            // Released before the sleep below, so peers can join or leave between rounds. One
            // round is made even with a limit of 0.
            std::lock_guard<std::mutex> lock(LivePeersMutex());
            for (const PacedPeer* peer : LivePeers()) idle = idle && peer->IsIdle();
        }
        if (idle || std::chrono::steady_clock::now() >= end) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::vector<std::string> ScriptedPeer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ScriptedPeer::SetScript(Script script) {
    std::lock_guard<std::mutex> lock(mutex_);
    script_ = std::move(script);
}

void ScriptedPeer::Push(const std::string& bytes) {
    if (!bytes.empty()) (void)!::write(pty_.Master(), bytes.data(), bytes.size());
}

void ScriptedPeer::Run() {
    std::string pending;
    char buf[512];
    while (!stop_) {
        pollfd p{pty_.Master(), POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
        // Busy from before the read until the answer is written, so a waiting clock
        // never sees the bytes gone and the answer not yet there.
        busy_ = true;
        const ssize_t n = ::read(pty_.Master(), buf, sizeof buf);
        if (n <= 0) {
            busy_ = false;
            continue;
        }
        NoteLineRead(pty_.DevicePath(), static_cast<uint64_t>(n));
        pending.append(buf, static_cast<size_t>(n));
        // With "\n" as terminator, "A\nB\nC" yields two requests and leaves "C" in pending for a
        // later read. Meanwhile the peer counts as idle.
        for (;;) {
            std::string request;
            if (terminator_.empty()) {
                request.swap(pending);
            } else {
                const size_t end = pending.find(terminator_);
                if (end == std::string::npos) break;
                request = pending.substr(0, end + terminator_.size());
                pending.erase(0, end + terminator_.size());
            }
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
                // The script runs with mutex_ held, so it must not call Requests() or SetScript()
                // on its own peer, which would deadlock.
                if (script_) reply = script_(request);
            }
            Push(reply);
            if (terminator_.empty()) break;
        }
        busy_ = false;
    }
}

void PacedVirtualClock::SleepMs(uint32_t ms) {
    inner_.SleepMs(ms);
    // Real time is capped by the slice: with a slice of 10, a sleep of 500 ms costs 10 ms plus any
    // wait for peers.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, slice_)));
    // A loaded machine may not have run the peer yet: give it up to two seconds.
    if (ms > 0) ScriptedPeer::WaitAllIdle(2000);
}

}  // namespace platform::serial
