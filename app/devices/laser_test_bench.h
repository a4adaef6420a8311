#pragma once
// Test bench of the laser and peripheral drivers: a scripted peer on a pseudo-terminal
// that the drivers reach as "COM" n, the paced virtual clock, a scanner card that keeps
// the laser timing it is given, and a recorder of device notices.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/devices/device_notice.h"
#include "app/devices/laser.h"
#include "app/devices/rs232.h"
#include "app/devices/serial_port_layer.h"
#include "app/motion/scanner.h"
#include "platform/core/clock.h"
#include "platform/serial/scripted_peer.h"

namespace laser_test {

/// "01 03 00 08" of the bytes.
inline std::string Hex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!text.empty()) text += ' ';
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

/// The bytes of "01 03 00 08".
inline std::string Bytes(std::string_view hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size() + 1; ++i) {
        if (hex[i] == ' ') continue;
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
        ++i;
    }
    return bytes;
}

inline int g_window = 0;

/// A reply that every text laser reads numbers from: 50000 at each offset its parser uses.
inline constexpr const char* kNumbersAnswer = "0000050000=50000=50\r\n";

/// A maker of a driver with its defaults, for the driver tables of the tests.
template <class Laser>
std::function<std::unique_ptr<XILaser>()> Make() {
    return [] { return std::make_unique<Laser>(); };
}

/// A peer on "COM" port: every write of the driver is one request. It answers every
/// request with the current reply (empty: silent) unless a script is given.
///
/// A pseudo-terminal hands bytes across in a kernel worker, so on a loaded machine a
/// write may not have reached the peer (nor an answer the driver) when the paced clock
/// looks. The bench's clock therefore also waits, in real time and bounded, until the
/// peer has every byte the watched links wrote and the driver's side holds every byte
/// answered.
class SerialBench {
public:
    explicit SerialBench(int port) : port_(port) {
        ::setenv(("CORVANE_COM" + std::to_string(port)).c_str(), peer.DevicePath().c_str(), 1);
        // Opened before any driver takes the port for itself; only asked how much is waiting.
        watch_ = ::open(peer.DevicePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    }
    ~SerialBench() {
        for (const int slot : slots_) SerialSetSlotMonitor(slot, nullptr);
        ::unsetenv(("CORVANE_COM" + std::to_string(port_)).c_str());
        if (watch_ >= 0) ::close(watch_);
    }

    int Port() const { return port_; }
    void Answer(std::string reply) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_ = [reply](const std::string&) { return reply; };
    }
    void AnswerWith(std::function<std::string(const std::string&)> script) {
        std::lock_guard<std::mutex> lock(mutex_);
        script_ = std::move(script);
    }
    std::vector<std::string> Requests() const { return peer.Requests(); }
    /// The requests after the first `from`.
    std::vector<std::string> RequestsFrom(size_t from) const {
        const auto all = peer.Requests();
        return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(from), all.end())
                                 : std::vector<std::string>{};
    }
    /// Gives a link the port and what its Init asks for, and watches what it writes.
    void Prepare(XIRS232& link) {
        link.Para().port = port_;
        link.Para().notifyWindow = &g_window;
        link.Para().messageNumber = 192;
        Watch(link);
    }
    /// Counts what the link writes to its open port, so the clock waits until the peer has
    /// it; the traffic also goes on to `also` when given.
    void Watch(XIRS232& link, ITrafficMonitor* also = nullptr) {
        link.Para().monitor = &counters_.emplace_back([&link] { return link.IsPortOpen(); }, also);
        Resync();
    }
    /// The same for a port slot of the serial port layer (it reports only what it wrote).
    void WatchSlot(int slot) {
        SerialSetSlotMonitor(slot, &counters_.emplace_back([] { return true; }));
        slots_.push_back(slot);
        Resync();
    }
    void WatchSlots() {
        for (int slot = 0; slot < 4; ++slot) WatchSlot(slot);
    }

private:
    class SentCounter : public ITrafficMonitor {
    public:
        explicit SentCounter(std::function<bool()> writesReachPort, ITrafficMonitor* also = nullptr)
            : reach_(std::move(writesReachPort)), also_(also) {}
        void OnSent(const std::vector<uint8_t>& bytes) override {
            if (reach_()) count += bytes.size();
            if (also_) also_->OnSent(bytes);
        }
        void OnReceived(const std::vector<uint8_t>& bytes) override {
            if (also_) also_->OnReceived(bytes);
        }
        std::atomic<size_t> count{0};

    private:
        std::function<bool()> reach_;
        ITrafficMonitor* also_;
    };

    class BenchClock : public platform::Clock {
    public:
        explicit BenchClock(SerialBench& bench) : bench_(bench) {}
        uint64_t TickMs() override { return paced_.TickMs(); }
        void SleepMs(uint32_t ms) override {
            bench_.AwaitRequests();
            paced_.SleepMs(ms);
            bench_.AwaitAnswers();
        }
        platform::LocalDateTime LocalTimeMs() override { return paced_.LocalTimeMs(); }
        bool IsVirtual() const override { return true; }

    private:
        SerialBench& bench_;
        platform::serial::PacedVirtualClock paced_;
    };

    static constexpr auto kSettleLimit = std::chrono::seconds(2);

    template <class Done>
    static bool AwaitReal(Done done) {
        const auto end = std::chrono::steady_clock::now() + kSettleLimit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void AwaitRequests() {
        const long long expected = static_cast<long long>(Sent()) - bias_;
        // A write that went to another port is waited for once only.
        if (!AwaitReal([&] { return static_cast<long long>(received_) >= expected; })) Resync();
    }
    void AwaitAnswers() {
        const size_t pending = answered_ - delivered_;
        if (pending == 0 || watch_ < 0) return;
        AwaitReal([&] {
            int waiting = 0;
            return ::ioctl(watch_, FIONREAD, &waiting) != 0 || static_cast<size_t>(waiting) >= pending;
        });
        delivered_ = answered_.load();
    }
    /// What the peer has from now on is matched against what watched ports write from now on.
    void Resync() { bias_ = static_cast<long long>(Sent()) - static_cast<long long>(received_); }
    size_t Sent() const {
        size_t total = 0;
        for (const auto& c : counters_) total += c.count;
        return total;
    }
    std::string Reply(const std::string& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string reply = script_ ? script_(request) : std::string();
        received_ += request.size();
        answered_ += reply.size();
        return reply;
    }

    int port_;
    int watch_ = -1;
    std::mutex mutex_;
    std::function<std::string(const std::string&)> script_;
    std::list<SentCounter> counters_;  // stable addresses: links point at them
    std::atomic<size_t> received_{0};
    std::atomic<size_t> answered_{0};
    size_t delivered_ = 0;
    long long bias_ = 0;
    std::vector<int> slots_;

public:
    BenchClock clock{*this};
    platform::ScopedClock installed{clock};
    platform::serial::ScriptedPeer peer{[this](const std::string& r) { return Reply(r); }, ""};
};

/// Keeps the device notices shown while it lives.
class NoticeRecorder {
public:
    NoticeRecorder() {
        SetDeviceNoticeHandler([this](const std::string& text, const std::string&, int) {
            std::lock_guard<std::mutex> lock(mutex_);
            texts_.push_back(text);
        });
    }
    ~NoticeRecorder() { SetDeviceNoticeHandler(nullptr); }
    std::vector<std::string> Texts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

/// A scanner card that only keeps the laser timing it was given.
class TimingCard : public XIScanner {
public:
    int Open() override { return 1; }
    int Close() override { return 1; }
    int SetPara(const TScannerPara*) override { return 1; }
    int SetMarkPara(const TScanMarkPara&) override { return 1; }
    int BeginList(int) override { return 1; }
    void EndList() override {}
    int JumpTo(double, double) override { return 1; }
    int MarkTo(double, double) override { return 1; }
    int ArcTo(double, double, double) override { return 1; }
    void Stop() override {}
    int GetBusy(int*, int*, int*) override { return 0; }
    double GetTime() override { return 0; }
    int GetLineCount() override { return 0; }
    int GetListCapacity() override { return 0; }
    void LaserPulse(int) override {}
    int LaserOn() override { return 1; }
    int LaserOff() override { return 1; }
    void WriteOutput(uint32_t) override {}
    uint16_t GetOutput() override { return 0; }
    int ReadInput() override { return 0; }
    int WriteAnalog(int, double) override { return 1; }
    double ReadAnalog(int) override { return 0; }
    double SetLaserTiming(double h, double p1, double p2, int second, uint16_t base) override {
        half = h;
        pulse1 = p1;
        pulse2 = p2;
        channel = second;
        timeBase = base;
        ++calls;
        return 0;
    }
    void GetLaserTiming(int*, int*, int*) override {}
    int SetMatrix(double, double, double, double, int) override { return 1; }
    int SetOffset(double, double, int) override { return 1; }
    bool IsInField(double) override { return true; }
    double half = 0, pulse1 = 0, pulse2 = 0;
    int channel = -1, timeBase = 0, calls = 0;
};

}  // namespace laser_test
