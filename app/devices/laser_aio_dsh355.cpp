/*
 * Drives the laser through numbered registers: setters and getters build a hex text frame,
 * Transfer sends it and collects the answer, and reads cut the value out of that answer. While the
 * external trigger is on, power and frequency go to CardTiming instead, and GetStatus reports
 * their stored values. The atomic members remember what was last set for those paths. A register
 * write answers 1 whatever came back, and a getter whose read fails gives 0.
 */
#include "app/devices/laser_aio_dsh355.h"

#include <algorithm>

#include "app/devices/checksum.h"
#include "app/devices/device_notice.h"
#include "app/devices/laser_status.h"
#include "app/res/string_table.h"
#include "platform/core/clock.h"

namespace {

constexpr uint8_t kShutter = 0x04;
constexpr uint8_t kDiode = 0x10;
constexpr uint8_t kSetCurrent = 0x11;
constexpr uint8_t kCurrent = 0x12;
constexpr uint8_t kFrequency = 0x21;
constexpr uint8_t kTrigger = 0x24;
constexpr uint8_t kPower = 0x55;
constexpr uint8_t kSwitchA = 0x65;
constexpr uint8_t kSwitchB = 0x66;
// The laser answers within seconds; a reply after this long is reported to the operator.
constexpr uint64_t kLateReplyMs = 350000;

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text + "\r";
}

// The bytes are kind, data length, channel, register, data and sum, with data and sum high byte
// first. Writing 1 to register 0x04 on channel 0 with width 1 gives 00 01 00 04 01 and the sum
// 0x0006, so the text is 00010004010006 and a carriage return.
std::string AioFrame(uint8_t kind, uint8_t channel, uint8_t reg, uint32_t value, int width) {
    std::string b;
    b += static_cast<char>(kind);
    b += static_cast<char>(width);
    b += static_cast<char>(channel);
    b += static_cast<char>(reg);
    for (int i = width - 1; i >= 0; --i) b += static_cast<char>((value >> (8 * i)) & 0xFF);
    // The sum covers the raw bytes, so it must be taken before Hex turns them into characters.
    const uint16_t sum = ByteSum16(b);
    b += static_cast<char>(sum >> 8);
    b += static_cast<char>(sum & 0xFF);
    return Hex(b);
}

// A character other than 0-9 and A-F counts as 0.
uint32_t HexValue(std::string_view text) {
    uint32_t v = 0;
    for (const char c : text) {
        uint32_t d = 0;
        if (c >= '0' && c <= '9') d = static_cast<uint32_t>(c - '0');
        if (c >= 'A' && c <= 'F') d = static_cast<uint32_t>(c - 'A' + 10);
        v = v * 16 + d;
    }
    return v;
}

}  // namespace

std::string LASER_AIO_DSH355::WriteText(uint8_t channel, uint8_t reg, uint32_t value, int width) {
    return AioFrame(0x00, channel, reg, value, width);
}

// Width 0 keeps the data loop from running, so a read frame goes from the register straight to the
// sum.
std::string LASER_AIO_DSH355::ReadText(uint8_t channel, uint8_t reg) { return AioFrame(0x01, channel, reg, 0, 0); }

std::string LASER_AIO_DSH355::Transfer(const std::string& text, int answer) {
    const uint64_t start = platform::TickMs();
    // The link's port is written even when closed: nothing then moves, as for a silent laser.
    m_link.Write(text.data(), static_cast<int>(text.size()), 20);
    std::vector<uint8_t> kept;
    char buffer[XIRS232::kMaxReply + 1] = {};
    platform::SleepMs(200);
    const int received = m_link.ReadRaw(buffer, sizeof buffer, 20);
    if (ITrafficMonitor* monitor = m_link.Para().monitor) {
        monitor->OnReceived(std::vector<uint8_t>(buffer, buffer + std::clamp(answer, 0, received)));
    }
    // Past this check received is positive, which the cast to size_t below relies on.
    if (received <= 0) return {};
    if (platform::TickMs() - start > kLateReplyMs) {
        ShowDeviceMessage(res::SelectLangText(res::InterfaceLanguage(), "接收数据超时!", "The reply came too late!",
                                              "接收資料逾時!"));
    }
    return std::string(buffer, static_cast<size_t>(std::min(received, answer)));
}

int LASER_AIO_DSH355::Write(uint8_t channel, uint8_t reg, uint32_t value, int width, int answer) {
    // The answer's text is dropped, so `answer` here only affects how many characters the traffic
    // monitor sees.
    Transfer(WriteText(channel, reg, value, width), answer);
    return 1;
}

bool LASER_AIO_DSH355::Read(uint8_t channel, uint8_t reg, int width, uint32_t& value) {
    // The length follows the frame layout: eight header digits, two per data byte, four for the
    // sum and the carriage return, so 17 characters for two data bytes.
    const std::string answer = Transfer(ReadText(channel, reg), 13 + 2 * width);
    std::string_view rest;
    // An answer too short for its digits counts as a failure and leaves value unchanged.
    if (!ReplyFrom(answer, 8, rest) || rest.size() < static_cast<size_t>(2 * width)) return false;
    value = HexValue(rest.substr(0, static_cast<size_t>(2 * width)));
    return true;
}

int LASER_AIO_DSH355::ReadFlag(uint8_t reg) {
    uint32_t v = 0;
    // A failed query gives 0, the same as a register that is off.
    return Read(0, reg, 1, v) && v != 0 ? 1 : 0;
}

int LASER_AIO_DSH355::SetPower(double percent) {
    // Values below 10 are raised to 10 and fractions are dropped: 55.9 is stored as 55 and sent as
    // 550.
    m_power = static_cast<int>(std::clamp(percent, 10.0, 100.0));
    if (m_externalTrigger) return CardTiming(m_frequency, m_power, m_channel);
    return Write(0, kPower, static_cast<uint32_t>(m_power * 10), 2, 16);
}

double LASER_AIO_DSH355::GetPower() {
    uint32_t v = 0;
    // The register counts tenths of a percent: 03E8 is 1000 and reads as 100.0.
    return Read(0, kPower, 2, v) ? v / 10.0 : 0.0;
}

int LASER_AIO_DSH355::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_externalTrigger) return CardTiming(m_frequency, m_power, m_channel);
    // The upper limit fits three data bytes, and the lower one keeps a negative value from
    // wrapping in the unsigned cast.
    return Write(0, kFrequency, static_cast<uint32_t>(std::clamp(hz, 0, 2000000)), 3, 10);
}

int LASER_AIO_DSH355::GetFrequency() {
    uint32_t v = 0;
    return Read(0, kFrequency, 3, v) ? static_cast<int>(v) : 0;
}

int LASER_AIO_DSH355::SetCurrent(double amperes) {
    const double a = std::clamp(amperes, 0.0, 100.0);
    // Reading the channel once makes the stored current and the frame refer to the same diode,
    // even if SetSelector runs in between.
    const int diode = m_diode;
    m_setCurrent[static_cast<size_t>(diode)] = a;
    // Sent in hundredths of an ampere: 12.5 becomes 1250.
    return Write(static_cast<uint8_t>(diode), kSetCurrent, static_cast<uint32_t>(a * 100), 2, 6);
}

double LASER_AIO_DSH355::GetCurrent() {
    uint32_t v = 0;
    return Read(static_cast<uint8_t>(m_diode.load()), kCurrent, 2, v) ? v / 100.0 : 0.0;
}

int LASER_AIO_DSH355::SetDiode(int on) { return Write(static_cast<uint8_t>(m_diode.load()), kDiode, on ? 1 : 0, 1); }
int LASER_AIO_DSH355::GetDiodeState() { return ReadFlag(kDiode); }
int LASER_AIO_DSH355::SetShutter(int open) { return Write(0, kShutter, open ? 1 : 0, 1); }
int LASER_AIO_DSH355::SetSwitchA(int on) { return Write(0, kSwitchA, on ? 1 : 0, 1); }
int LASER_AIO_DSH355::SetSwitchB(int on) { return Write(0, kSwitchB, on ? 1 : 0, 1); }

int LASER_AIO_DSH355::SetExternalTrigger(int on) {
    // The mode is stored whatever the laser answers, and later power and frequency calls follow
    // it.
    m_externalTrigger = on;
    Write(0, kTrigger, on ? 1 : 0, 1);
    return 0;
}

int LASER_AIO_DSH355::SetSelector(int which) {
    // The laser has three diode channels; another number would address no diode.
    if (which < 0 || which > 2) return 0;
    // m_diode also indexes m_setCurrent, so the range check above keeps those accesses within its
    // three entries.
    m_diode = which;
    return 1;
}

int LASER_AIO_DSH355::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}

int LASER_AIO_DSH355::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    if (flags & kStatusDIO) status->DIO = GetDiodeState();
    if (flags & kStatusQSW) status->QSW = ReadFlag(kSwitchA);
    if (flags & kStatusSHT) status->SHT = ReadFlag(kShutter);
    if (flags & kStatusEXT) status->EXT = ReadFlag(kSwitchB);
    if (flags & kStatusPRF) status->PRF = m_externalTrigger ? m_frequency.load() : GetFrequency();
    if (flags & kStatusPWF) status->PWF = m_externalTrigger ? m_power.load() : ReplyInt(GetPower(), -1);
    if (flags & (kStatusIS | kStatusIA)) {
        status->IA = GetCurrent();
        const double set = m_setCurrent[static_cast<size_t>(m_diode.load())];
        // Until a positive current has been set for this diode, the measured one stands in for it.
        status->IS = set > 0 ? set : status->IA;
    }
    return 1;
}
