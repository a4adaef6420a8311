/*
 * Drives a laser over a TCP text connection, sending settings as lines ended by CR LF and judging
 * them by the acknowledgement in the reply. A power or frequency setter first stores its value,
 * then takes one of three paths: leave it for the combined command, turn it into scanner card
 * timing, or send it through Command and Exchange. The combined flag is tested before the card
 * timing flag, so it wins when both are set. One mutex is held from send to receive, so replies
 * for two threads cannot be swapped; the kept values are atomics outside that lock.
 */
#include "app/devices/laser_bellin_telnet.h"

#include <algorithm>

#include "app/devices/device_notice.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/devices/serial_laser.h"
#include "app/motion/scanner.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

// Matched anywhere in the reply, so text before or after it does not matter.
constexpr const char* kAck = "setsucceed";
constexpr size_t kReplyCapacity = 255;
constexpr size_t kStatusCapacity = 1023;

// Keys of the status reply, each section logged up to the next key.
constexpr const char* kSections[] = {
    "OutputPower", "PowerFactor", "LaserFrequency",    "Busrt_Number", "OutputDivider", "Laser_Head_TEMP",
    "LaserOn",     "External_Trigger_state",           "FSAOM_Control_Mode",            "Laser running time",
    "Editable",    "SAOM_MODE",   "EXT_TRIG_MOD",      "Info",         "Error",         "Please",
};

}  // namespace

int LASER_BELLIN_TELNET::Open() {
    std::lock_guard<std::mutex> lock(m_socketMutex);
    return ConnectTelnetLink(m_socket);
}

int LASER_BELLIN_TELNET::SetPara(const TLaserUVPara* para) {
    const auto* p = dynamic_cast<const BellinTelAmberNxPara*>(para);
    // A null record and one of another type both come out of the cast as null, so the type number
    // is read only from a real record.
    if (!p || p->typeId != 27) return 0;
    std::lock_guard<std::mutex> lock(m_socketMutex);
    m_socket.host = p->host;
    m_socket.port = p->tcpPort;
    return 1;
}

bool LASER_BELLIN_TELNET::Exchange(const std::string& text, std::string& reply, size_t capacity) {
    std::lock_guard<std::mutex> lock(m_socketMutex);
    reply.clear();
    // A closed link fails here without a log line or a notice, which keeps the operator from being
    // told again for every command after a loss.
    if (!m_socket.IsConnected()) return false;
    if (m_socket.socket.Send(text, 1000) < 0) {
        DeviceLogger().WriteLine(CLogger::WARNING, "laser link %s:%d lost: %s", m_socket.host.c_str(), m_socket.port,
                                 platform::net::StatusText(m_socket.socket.LastStatus()));
        ShowDeviceMessage(NetworkFailedText());
        return false;
    }
    // A single receive follows, so this pause gives the laser time to put its whole answer on the
    // line. The mutex stays locked meanwhile and other callers wait.
    platform::SleepMs(300);
    std::string buffer(capacity, '\0');
    const int n = m_socket.socket.Receive(buffer.data(), capacity, kReplyTimeoutMs);
    if (n < 0) {
        DeviceLogger().WriteLine(CLogger::WARNING, "laser link %s:%d lost: %s", m_socket.host.c_str(), m_socket.port,
                                 platform::net::StatusText(m_socket.socket.LastStatus()));
        ShowDeviceMessage(NetworkFailedText());
        return false;
    }
    reply.assign(buffer.data(), static_cast<size_t>(n));
    return true;
}

int LASER_BELLIN_TELNET::Command(const std::string& text, bool logReply) {
    DeviceLogger().Write(CLogger::INFO, "CmdText=%s", text.c_str());
    std::string reply;
    // The result can be ignored: Exchange clears the reply before anything can fail, so a failed
    // exchange leaves no acknowledgement to find and the command answers 0.
    Exchange(text, reply, kReplyCapacity);
    if (logReply) DeviceLogger().Write(CLogger::INFO, "Response=%s", reply.c_str());
    return reply.find(kAck) != std::string::npos ? 1 : 0;
}

std::string LASER_BELLIN_TELNET::CombinedCommand(unsigned divider) const {
    // The frequency goes out in whole kHz and the power with one decimal: 80500 Hz, burst 4,
    // divider 1 and 20 % give F80B4D1P20.0.
    return platform::FormatC("COMPCMD=F%dB%uD%uP%.1f\r\n", m_frequency / 1000, m_burst.load(), divider, m_power.load());
}

int LASER_BELLIN_TELNET::SetPower(double percent) {
    m_power = percent;
    if (m_combined) return 1;
    if (m_cardTiming) {
        // Stored before the card is looked up, so a later SetFrequency uses this power even if the
        // present call answers 0. The limit applies to the card value alone; m_power keeps what
        // was asked for.
        m_cardPower = static_cast<int>(std::clamp(percent, 0.0, 100.0));
        XIScanner* card = ConnectedScanner();
        if (!card) return 0;
        const int f = m_frequency;
        if (f <= 0) return 0;
        // 8000000 / f is the period in eighths of a microsecond. At 20000 Hz it is 400, so half is
        // 200, and 50 % power gives a pulse of 200. The check above keeps zero out of the
        // division.
        const double half = 8000000.0 / f * 0.5;
        const double pulse = 2.0 * half * m_cardPower / 100.0;
        card->SetLaserTiming(half, pulse, pulse, m_channel, 1);
        return 1;
    }
    return Command(platform::FormatC("OutputPower=%d\r\n", static_cast<int>(percent)), false);
}

int LASER_BELLIN_TELNET::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_combined) return 1;
    if (m_cardTiming) {
        XIScanner* card = ConnectedScanner();
        if (!card) return 0;
        if (hz <= 0) {
            DeviceLogger().WriteLine(CLogger::ERROR, "%s: laser timing refused, frequency %d Hz", GetName(), hz);
            return 0;
        }
        const double half = 8000000.0 / hz * 0.5;
        const double pulse = 2.0 * half * m_cardPower / 100.0;
        card->SetLaserTiming(half, pulse, pulse, m_channel, 1);
        return 1;
    }
    return Command(platform::FormatC("LaserFrequency=%dkHz\r\n", hz / 1000), false);
}

int LASER_BELLIN_TELNET::SetBurst(int count) {
    m_burst = static_cast<unsigned>(count);
    if (m_combined) return 1;
    return Command(platform::FormatC("BurstNumber=%d\r\n", count), true);
}

// In combined mode this call has to come after power, frequency and burst, because it sends their
// kept values; a change made later waits for the next divider call.
int LASER_BELLIN_TELNET::SetDivider(int count) {
    m_divider = static_cast<unsigned>(count);
    if (m_combined) return Command(CombinedCommand(static_cast<unsigned>(count)), true);
    return Command(platform::FormatC("OutputDivider=%d\r\n", count), true);
}

int LASER_BELLIN_TELNET::SetEmission(int on) { return Command(on ? "LaserStart\r\n" : "LaserStop\r\n", true); }

int LASER_BELLIN_TELNET::SetExternalTrigger(int on) {
    // Nonzero moves power and frequency to the card and sends ExtTrigOff. The mode is switched
    // before the command goes out and stays switched if the laser does not acknowledge.
    m_cardTiming = on;
    return Command(on ? "ExtTrigOff\r\n" : "ExtTrigOn\r\n", true);
}

int LASER_BELLIN_TELNET::SetModeFlag(int flag) {
    m_combined = flag;
    return 1;
}

int LASER_BELLIN_TELNET::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}

// Both keys are searched from the start of the reply. One missing key drops the section it opens
// and the one it would close, and keys in reverse order log an empty line.
void LASER_BELLIN_TELNET::LogStatusSections(const std::string& reply) {
    for (size_t i = 0; i + 1 < std::size(kSections); ++i) {
        const size_t from = reply.find(kSections[i]);
        const size_t to = reply.find(kSections[i + 1]);
        if (from == std::string::npos || to == std::string::npos) continue;
        const std::string section = to > from ? reply.substr(from, to - from) : std::string();
        DeviceLogger().Write(CLogger::INFO, "%s", section.c_str());
    }
}

// The flags govern PRF and PWF alone; IS and IA are filled on every call. The laser's reply goes
// to the log and not into the record, so a lost link does not change the result.
int LASER_BELLIN_TELNET::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    if (flags & kStatusPRF) status->PRF = m_frequency;
    if (flags & kStatusPWF) status->PWF = static_cast<int>(m_power.load());
    status->IS = m_burst.load();
    status->IA = m_divider.load();
    static const std::string kStatusRequest = "UserStatus\r\n";
    DeviceLogger().Write(CLogger::INFO, "CmdText=%s", kStatusRequest.c_str());
    std::string reply;
    Exchange(kStatusRequest, reply, kStatusCapacity);
    LogStatusSections(reply);
    return 1;
}
