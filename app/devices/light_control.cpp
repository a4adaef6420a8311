/*
 * Drives a four-channel light controller with short text commands over the serial link it owns.
 * Connect only stores the port parameters and checks them; Open then opens the port and sends the
 * greeting, so Connect comes first. Setting a channel only writes, while GetChannel writes a query
 * and parses the number that comes back.
 */
#include "app/devices/light_control.h"

#include <algorithm>

#include "app/devices/serial_laser.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

int CDlcLightControl::Connect(int port, void* window, uint32_t messageNumber) {
    m_link.SetSettings("115200,N,8,1");
    if (!m_link.IsInitialised()) {
        m_link.Para().port = port;
        m_link.Para().notifyWindow = window;
        m_link.Para().messageNumber = messageNumber;
        m_link.Para().monitor = nullptr;
    }
    return m_link.InitLink();
}

int CDlcLightControl::Open() {
    if (!m_link.OpenLink()) return 0;
    static const char kGreeting[] = "#SI\r\n";
    m_link.Write(kGreeting, sizeof kGreeting - 1, 20);
    DeviceLogger().Write(CLogger::INFO, "#SI");
    return 1;
}

int CDlcLightControl::SetChannel(int channel, int value) {
    // Channel 3 becomes 'C', so value 128 goes out as "SCHC=128"; channel 9 is sent as 'D'.
    const char letter = static_cast<char>('A' + std::clamp(channel, 1, 4) - 1);
    const std::string command = platform::FormatC("SCH%c=%d\r\n", letter, value);
    m_link.Write(command.data(), static_cast<int>(command.size()), 20);
    return 1;
}

int CDlcLightControl::GetChannel(int channel) {
    std::string command;
    if (channel >= 1 && channel <= 4) command = platform::FormatC("?CH%c\r\n", static_cast<char>('A' + channel - 1));
    m_link.Write(command.data(), static_cast<int>(command.size()), 20);
    std::vector<uint8_t> reply;
    const int received = m_link.ReadReply(reply, 20, 20);
    if (received <= 0) return 0;
    // ReadReply pads to 20 bytes but answers the full count received, up to 99. Cutting to the
    // smaller of the two keeps the padding zeros out of the parse.
    reply.resize(static_cast<size_t>(std::min(received, 20)));
    return platform::ParseIntPrefix(std::string(reply.begin(), reply.end()));
}

void CDlcLightControl::Close() { m_link.CloseLink(); }
