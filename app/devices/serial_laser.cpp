/*
 * Gives the serial laser drivers one path from a request to its reply, and works out the timing
 * values handed to the scanner card. SendFrame checks the link, takes the named lock when asked
 * and goes through Exchange, which writes, pauses and reads once; the reply helpers then pick text
 * or bytes out of the answer with a length check. Exchange itself neither checks the link nor
 * takes the lock, so a driver that calls it directly has to see to both.
 */
#include "app/devices/serial_laser.h"

#include <algorithm>
#include <climits>

#include "app/devices/device_notice.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/motion/scanner.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"

CLogger& DeviceLogger() {
    CLogger* logger = CLogger::GetInstance();
    if (!logger) logger = CLogger::CreateInstance();
    return *logger;
}

// An offset equal to the length fails too, so success leaves at least one character in rest. The
// view points into reply and is valid only while that string lives unchanged.
bool ReplyFrom(const std::string& reply, size_t offset, std::string_view& rest) {
    if (reply.size() <= offset) return false;
    rest = std::string_view(reply).substr(offset);
    return true;
}

bool ReplyByte(const std::string& reply, size_t offset, uint8_t& value) {
    if (reply.size() <= offset) return false;
    value = static_cast<uint8_t>(reply[offset]);
    return true;
}

int ReplyInt(double value, int fallback) {
    // The comparison is false for NaN as well.
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0)) return fallback;
    // The cast truncates toward zero, so the range test reaches almost one unit past each limit:
    // 2147483647.9 still gives 2147483647, while 2147483648.0 gives the fallback.
    return static_cast<int>(value);
}

// A size of 100 keeps 99 bytes; a size of 0 or less gives an empty string instead of a huge
// unsigned count.
std::string Clip(const std::string& reply, int size) {
    return reply.substr(0, static_cast<size_t>(std::max(size - 1, 0)));
}

CSerialLaser::CSerialLaser(const char* name, const char* settings, const char* mutexName)
    : m_name(name), m_settings(settings), m_mutexName(mutexName) {
    if (m_mutexName) platform::NamedMutex(m_mutexName);
}

int CSerialLaser::Init() {
    if (m_settings) m_link.SetSettings(m_settings);
    if (!m_link.IsEnabled()) return 0;
    if (m_link.IsInitialised()) return 1;
    return m_link.InitLink();
}

// Initialises the link directly and not through Init, so m_settings is not written here. A driver
// with its own settings needs Init to run first.
int CSerialLaser::Open() {
    if (m_link.IsOpened()) return 1;
    if (!m_link.IsEnabled()) return 0;
    if (!m_link.IsInitialised() && !m_link.InitLink()) return 0;
    return m_link.OpenLink();
}

int CSerialLaser::Close() {
    if (m_link.IsOpened()) m_link.CloseLink();
    return 1;
}

void CSerialLaser::Attach(const TRS232Para& para) {
    // An initialised link keeps its port, window and monitor: a later Attach changes nothing.
    if (m_link.IsInitialised()) return;
    m_link.Para().port = para.port;
    m_link.Para().notifyWindow = para.notifyWindow;
    m_link.Para().messageNumber = para.messageNumber;
    m_link.Para().monitor = para.monitor;
}

std::string CSerialLaser::Exchange(std::string_view request, int waitMs, int monitorBytes) {
    m_link.Write(request.data(), static_cast<int>(request.size()), 20);
    // The pause lets the reply gather, since a single read follows and nothing collects bytes that
    // come later.
    platform::SleepMs(200);
    char buffer[XIRS232::kMaxReply + 1] = {};
    const int received = m_link.ReadRaw(buffer, sizeof buffer, waitMs);
    if (ITrafficMonitor* monitor = m_link.Para().monitor) {
        const int shown = std::clamp(monitorBytes, 0, received);
        monitor->OnReceived(std::vector<uint8_t>(buffer, buffer + shown));
    }
    // Built from the count and not as a C string, because binary replies may hold zero bytes.
    return std::string(buffer, static_cast<size_t>(std::max(received, 0)));
}

int CSerialLaser::QueryWait(std::string_view request) { return (!request.empty() && request[0] == '?') ? 20 : 250; }

std::unique_lock<std::recursive_timed_mutex> CSerialLaser::LockRequests() {
    // An empty lock owns nothing, so callers hold the result the same way with or without a mutex
    // name.
    if (!m_mutexName) return {};
    return std::unique_lock<std::recursive_timed_mutex>(platform::NamedMutex(m_mutexName));
}

std::string CSerialLaser::PortFailedText() {
    return res::SelectLangText(res::InterfaceLanguage(), kPortFailed, "The communication port cannot be opened",
                               "通訊埠開啟失敗");
}

void CSerialLaser::ShowPortFailure() { ShowDeviceMessage(PortFailedText()); }

bool CSerialLaser::FrequencyUsable(int frequency) {
    if (frequency > 0) return true;
    // No period can be made of it: the card keeps its timing rather than divide by zero.
    DeviceLogger().WriteLine(CLogger::ERROR, "%s: laser timing refused, no repetition frequency set (%d Hz)", m_name,
                             frequency);
    return false;
}

int CSerialLaser::CardTiming(int frequency, int power, int channel) {
    XIScanner* card = ConnectedScanner();
    if (!card) return 0;
    if (!FrequencyUsable(frequency)) return 0;
    const double half = 8000000.0 / frequency * 0.5;
    // For 20000 Hz at power 50, half is 200 ticks and the pulse 2 x 200 x 50 / 100 = 200, half of
    // the 400-tick period.
    const double pulse = 2.0 * half * power / 100.0;
    card->SetLaserTiming(half, pulse, pulse, channel, 1);
    return 1;
}

int CSerialLaser::CardTimingTicks(int frequency, int power, int channel) {
    XIScanner* card = ConnectedScanner();
    if (!card) return 0;
    if (!FrequencyUsable(frequency)) return 0;
    // Dropping the fraction here carries into the pulse. For 30000 Hz at power 33, half is 133 and
    // the pulse 8778 / 100 = 87, where CardTiming passes 133.33 and 88.
    const auto half = static_cast<uint16_t>(static_cast<int>(8000000.0 / frequency * 0.5));
    const auto pulse = static_cast<uint16_t>((half * power * 2) / 100);
    card->SetLaserTiming(half, pulse, pulse, channel, 1);
    return 1;
}

int CSerialLaser::FailStatus(TLaserUVStatus* status, const std::string& text) {
    status->failed = 1;
    status->errorText = text;
    return 0;
}

int CSerialLaser::AcceptRecord(const TLaserUVPara* para, int typeId) { return (para && para->typeId == typeId) ? 1 : 0; }

bool CSerialLaser::SendFrame(const std::string& frame, std::string& reply, bool showClosed, bool lock) {
    reply.clear();
    if (!LinkOpen()) {
        if (showClosed) ShowPortFailure();
        return false;
    }
    // Declared outside the condition so that the lock lasts until the reply has been read; inside
    // it, the lock would be released before the exchange.
    std::unique_lock<std::recursive_timed_mutex> held;
    if (lock) held = LockRequests();
    reply = Exchange(frame, 20, 12);
    return !reply.empty();
}
