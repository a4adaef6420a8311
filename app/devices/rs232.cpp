/*
 * Carries requests and replies over one serial port for the device drivers. Open turns the stored
 * settings string into line settings and configures the port; Write and ReadReply then do one
 * exchange, with fixed sleeps in place of any framing of the reply. A monitor, if set, sees the
 * bytes of Write and ReadReply, while ReadRaw leaves reporting to its caller.
 */
#include "app/devices/rs232.h"

#include <algorithm>

#include "platform/core/clock.h"
#include "platform/core/text.h"

using platform::serial::LineSettings;

LineSettings ParseLinkSettings(const std::string& settings) {
    LineSettings s;
    s.baud = platform::ParseIntPrefix(settings);
    // Each missing comma ends the parse early and leaves the remaining fields at their defaults.
    // In "19200,E,7,2" the commas sit at 5, 7 and 9, giving parity E, 7 data bits and stop figure
    // 2.
    const size_t c1 = settings.find(',');
    if (c1 == std::string::npos) return s;
    // Blanks after a comma are skipped so "115200, N, 8, 1" means what it says.
    size_t p = c1 + 1;
    while (p < settings.size() && settings[p] == ' ') ++p;
    if (p < settings.size()) platform::serial::ParityFromLetter(settings[p], s.parity);
    const size_t c2 = settings.find(',', c1 + 1);
    if (c2 == std::string::npos) return s;
    s.dataBits = platform::ParseIntPrefix(std::string_view(settings).substr(c2 + 1));
    const size_t c3 = settings.find(',', c2 + 1);
    if (c3 == std::string::npos) return s;
    platform::serial::StopBitsFromFigure(platform::ParseIntPrefix(std::string_view(settings).substr(c3 + 1)),
                                         s.stopBits);
    return s;
}

int XIRS232::Init() { return (m_para.messageNumber > 0 && m_para.notifyWindow != nullptr) ? 1 : 0; }

int XIRS232::Open() {
    // Reopening a link closes its own old port first; other links keep theirs.
    m_port.Close();
    if (!m_port.Open(platform::serial::ComPortPath(m_para.port))) return 0;
    // A port that refuses the line settings is closed again, so a failed Open never leaves it open
    // with the wrong ones.
    if (!m_port.Configure(ParseLinkSettings(m_settings))) {
        m_port.Close();
        return 0;
    }
    m_port.Purge();
    return 1;
}

int XIRS232::Close() {
    m_port.Close();
    return 1;
}

int XIRS232::Write(const void* bytes, int count, int pauseMs) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    // A 1500-byte request is cut to 1024 for both the monitor and the port, yet 1500 is returned;
    // the result does not show how much was sent.
    const int n = std::clamp(count, 0, kMaxRequest);
    if (m_para.monitor) m_para.monitor->OnSent(std::vector<uint8_t>(b, b + n));
    m_port.Write(b, n, 1000);
    if (pauseMs >= 0) platform::SleepMs(static_cast<uint32_t>(pauseMs));
    return count;
}

int XIRS232::ReadRaw(void* buffer, int bufferSize, int waitMs) {
    if (bufferSize <= 1) return 0;
    return m_port.Read(buffer, std::min(bufferSize - 1, kMaxReply + 1), std::clamp(waitMs, 0, 255));
}

int XIRS232::ReadReply(std::vector<uint8_t>& reply, int keepCount, int waitMs) {
    platform::SleepMs(200);
    uint8_t buffer[kMaxReply + 1] = {};
    const int received = ReadRaw(buffer, kMaxReply + 1, waitMs);
    const int keep = std::clamp(keepCount, 0, 255);
    reply.assign(static_cast<size_t>(keep), 0);
    // The vector is already zeroed, so a short reply stays padded. With keepCount 255 and 99 bytes
    // received, 156 zeros follow; with keepCount 0 nothing is copied but the received count is
    // still returned.
    std::copy_n(buffer, std::min(keep, received), reply.begin());
    if (m_para.monitor) m_para.monitor->OnReceived(reply);
    return received;
}
