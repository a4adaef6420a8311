/*
 * Asks a height sensor over its serial link and turns the text reply into a number. Open prepares
 * the link; each ReadHeight then writes its command, waits for the reply, notes in m_answered
 * whether one came and parses the digits. A height of 0.0 can also mean silence, so callers need
 * that flag to tell the two apart.
 */
#include "app/devices/displacement_sensor.h"

#include <algorithm>

#include "app/devices/serial_laser.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

int CDisplacementSensorBase::Open(int port, const std::string& settings, uint32_t messageNumber) {
    // Port, window and message number are stored only while the link is uninitialised; the
    // settings are handed over on each call.
    if (!m_link.IsInitialised()) {
        m_link.Para().port = port;
        m_link.Para().notifyWindow = MessageWindowHandle(MessageWindow::MainFrame);
        m_link.Para().messageNumber = messageNumber;
        m_link.Para().monitor = nullptr;
    }
    m_link.SetSettings(settings);
    if (!m_link.InitLink()) return 0;
    return m_link.OpenLink() ? 1 : 0;
}

double CDisplacementSensorZhonghaoSD33::ReadHeight() {
    static const char kMeasure[] = "\x02MEASURE\x03";
    // sizeof counts the literal's closing zero, which must not be sent.
    m_link.Write(kMeasure, sizeof kMeasure - 1, 20);
    std::vector<uint8_t> kept;
    const int received = m_link.ReadReply(kept, 9, 20);
    // A negative count clamps to 0 and gives an empty text.
    const std::string text(kept.begin(), kept.begin() + std::clamp(received, 0, 8));
    DeviceLogger().Write(CLogger::INFO, "接收数据：%s", text.c_str());
    m_answered = received > 0;
    if (!m_answered) {
        // Eight reply bytes cannot carry a failure text: the failure is logged instead.
        DeviceLogger().WriteLine(CLogger::WARNING, "displacement sensor on COM%d did not answer",
                                 m_link.Para().port);
        return 0.0;
    }
    return text.size() > 1 ? platform::ParseRealPrefix(std::string_view(text).substr(1)) : 0.0;
}

double CDisplacementSensor::ReadHeight() {
    static const char kMeasure[] = "%01#RMD**\r";
    m_link.Write(kMeasure, sizeof kMeasure - 1, 20);
    platform::SleepMs(200);
    char buffer[XIRS232::kMaxReply + 1] = {};
    const int received = m_link.ReadRaw(buffer, sizeof buffer, 250);
    if (ITrafficMonitor* monitor = m_link.Para().monitor) {
        // The monitor gets at most 12 bytes, while the parsing below uses the whole reply.
        monitor->OnReceived(std::vector<uint8_t>(buffer, buffer + std::clamp(received, 0, 12)));
    }
    m_answered = received > 0;
    const std::string reply = m_answered ? std::string(buffer, static_cast<size_t>(received))
                                         : std::string(CSerialLaser::kCommError);
    const size_t d = reply.find('D');
    if (d == std::string::npos) return 0.0;
    // A reply containing D0012345 gives 12345 / 10000 = 1.2345.
    return platform::ParseRealPrefix(std::string_view(reply).substr(d + 1)) / 10000.0;
}
