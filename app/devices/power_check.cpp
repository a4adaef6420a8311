/*
 * Talks to serial power meters in text commands and turns their replies into numbers. Every
 * command passes through Request, which writes it, waits, reads what has arrived and clips it;
 * Number and the ReadPower variants parse that text. The derived meters replace command texts and
 * keep this transport. Open has to succeed first, because it sets up and opens the link that
 * Request uses.
 */
#include "app/devices/power_check.h"

#include <algorithm>

#include "app/devices/serial_laser.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

constexpr int kMeterReplySize = 256;

// The calibration value as the meters take it: the integer part of x x 1000 written with
// at least four digits.
std::string FourDigits(const char* prefix, double value) {
    // The product is cut, not rounded, and its size picks the leading zeros: 0.05 gives 50 and
    // "cala=0050%", 1.25 gives 1250 and "cala=1250%". From 10.0 up the number takes five digits or
    // more.
    const int v = static_cast<int>(value * 1000);
    const char* format = v < 10 ? "%s000%d%%" : v < 100 ? "%s00%d%%" : v < 1000 ? "%s0%d%%" : "%s%d%%";
    return platform::FormatC(format, prefix, v);
}

}  // namespace

std::string CPowerCheckRS232::CalibrationACommand(double value) { return FourDigits("cala=", value); }
std::string CPowerCheckRS232::CalibrationBCommand(double value) { return FourDigits("calb=+", value); }

int CPowerCheckRS232::Open(int port, const std::string& settings, uint32_t messageNumber) {
    // Port, window and message number are taken only while the link is not initialised. The
    // settings string is replaced on each call and is parsed when OpenLink runs, so it must be
    // stored before that.
    if (!m_link.IsInitialised()) {
        m_link.Para().port = port;
        m_link.Para().notifyWindow = MessageWindowHandle(MessageWindow::MainFrame);
        m_link.Para().messageNumber = messageNumber;
        m_link.Para().monitor = nullptr;
    }
    m_link.SetSettings(settings);
    if (!m_link.InitLink()) return 0;
    return m_link.OpenLink();
}

void CPowerCheckRS232::Close() { m_link.CloseLink(); }

int CPowerCheckRS232::Request(const std::string& command, int repeat, std::string* reply, int replySize) {
    for (int i = 0; i < repeat; ++i) {
        m_link.Write(command.data(), static_cast<int>(command.size()), 20);
        platform::SleepMs(200);
        char buffer[XIRS232::kMaxReply + 1] = {};
        // The '?' queries get 20 ms for a read in progress and other commands 250, just under the
        // 255 that ReadRaw allows. "$POW", "GD" and "*OUTPM:" readings therefore use the longer
        // wait.
        const int wait = (!command.empty() && command[0] == '?') ? 20 : 250;
        const int received = m_link.ReadRaw(buffer, sizeof buffer, wait);
        if (ITrafficMonitor* monitor = m_link.Para().monitor) {
            monitor->OnReceived(std::vector<uint8_t>(buffer, buffer + std::clamp(received, 0, 12)));
        }
        // One silent round ends the repeats at once, even if earlier rounds were answered.
        // Otherwise each round overwrites the reply and the last one stays.
        if (received <= 0) {
            if (reply) *reply = CSerialLaser::kCommError;
            return 0;
        }
        if (reply) *reply = Clip(std::string(buffer, static_cast<size_t>(received)), replySize);
    }
    return reply ? 1 : 0;
}

double CPowerCheckRS232::Number(const std::string& command) {
    std::string reply;
    // The result can be ignored here: after silence the reply holds the error text, which does not
    // parse as a number and gives 0.0.
    Request(command, 1, &reply, kMeterReplySize);
    return platform::ParseRealPrefix(reply);
}

double CPowerCheckRS232::ReadPower() { return Number("?pw%"); }
void CPowerCheckRS232::SetCalibrationA(double value) { Request(CalibrationACommand(value), 1, nullptr, 0); }
void CPowerCheckRS232::SetCalibrationB(double value) { Request(CalibrationBCommand(value), 1, nullptr, 0); }
double CPowerCheckRS232::GetCalibrationA() { return Number("?cala%"); }
double CPowerCheckRS232::GetCalibrationB() { return Number("?calb%"); }
void CPowerCheckRS232::SaveCalibration() { Request("saveall%", 1, nullptr, 0); }

double CPowerCheckCaiHuang::ReadPower() { return Number("$POW\r\n"); }

void CPowerCheckCaiHuang::SetCalibrationA(double value) {
    Request(platform::FormatC("$COR=%.3f\r\n", value), 1, nullptr, 0);
}

int CPowerCheckHuayi::Open(int port, const std::string& settings, uint32_t messageNumber) {
    if (!CPowerCheckRS232::Open(port, settings, messageNumber)) return 0;
    std::string reply;
    // The answer is read, which takes it out of the receive queue, but it is not judged: an open
    // port is enough for 1.
    Request("SOP1\r\n", 1, &reply, kMeterReplySize);
    return 1;
}

double CPowerCheckHuayi::ReadPower() {
    std::string reply;
    // Only the third reply is parsed. The fixed pauses alone add up to 3 x (20 + 200 + 100) = 960
    // ms, so the caller is blocked for about a second.
    for (int i = 0; i < 3; ++i) {
        Request("GD\r\n", 1, &reply, kMeterReplySize);
        platform::SleepMs(100);
    }
    return platform::ParseRealPrefix(reply);
}

void CPowerCheckHuayi::SetCalibrationA(double value) {
    Request(platform::FormatC("SSC0 %d\r\n", static_cast<int>(value)), 1, nullptr, 0);
}

double CPowerCheckPCPlug::ReadPower() {
    std::string reply;
    Request("*OUTPM:", 1, &reply, kMeterReplySize);
    DeviceLogger().Write(CLogger::INFO, "%s", reply.c_str());
    return platform::ParseRealPrefix(reply);
}

void CPowerCheckPCPlug::SetCalibrationA(double value) {
    Request(platform::FormatC("SSC0 %d\r\n", static_cast<int>(value)), 1, nullptr, 0);
}
