#pragma once
// Test bench of the laser and peripheral drivers: a scripted peer on a pseudo-terminal
// that the drivers reach as "COM" n, the paced virtual clock, a scanner card that keeps
// the laser timing it is given, and a recorder of device notices.

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/devices/device_notice.h"
#include "app/devices/rs232.h"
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

/// A peer on "COM" port: every write of the driver is one request. It answers every
/// request with the current reply (empty: silent) unless a script is given.
class SerialBench {
public:
    explicit SerialBench(int port) : port_(port) {
        ::setenv(("CORVANE_COM" + std::to_string(port)).c_str(), peer.DevicePath().c_str(), 1);
    }
    ~SerialBench() { ::unsetenv(("CORVANE_COM" + std::to_string(port_)).c_str()); }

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
    /// Gives a link the port and what its Init asks for.
    void Prepare(XIRS232& link) const {
        link.Para().port = port_;
        link.Para().notifyWindow = &g_window;
        link.Para().messageNumber = 192;
    }

    platform::serial::PacedVirtualClock clock;
    platform::ScopedClock installed{clock};

private:
    std::string Reply(const std::string& request) {
        std::lock_guard<std::mutex> lock(mutex_);
        return script_ ? script_(request) : std::string();
    }

    int port_;
    std::mutex mutex_;
    std::function<std::string(const std::string&)> script_;

public:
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
