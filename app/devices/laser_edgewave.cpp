/*
 * Drives lasers whose settings sit in numbered registers on a serial line. Setters format a write
 * command for SendRequest, while getters go through ReadValue or PulseQuery, which send a read
 * command and take the value after "=". The base class keeps the last frequency, power and trigger
 * mode. On the SN0910 the trigger mode decides whether a new power or frequency goes to the laser
 * or to CardTimingTicks, and whether GetStatus reports stored values or read-backs, so the mode
 * has to be set first.
 */
#include "app/devices/laser_edgewave.h"

#include <algorithm>

#include "app/devices/laser_status.h"
#include "platform/core/text.h"

namespace {

// Pulse widths the laser takes, in its register's units.
constexpr double kMinPulse = 1.5;
constexpr double kMaxPulse = 10.0;

double SetPowerValue(double percent) {
    double a = std::max(percent, 30.0);
    if (a > 100) a = 99;
    return a;
}

}  // namespace

// A closed link returns 0 and leaves the reply buffer untouched; silence on an open link also
// returns 0 but fills the buffer with kCommError.
int CEdgeWaveLaser::SendRequest(const std::string& command, std::string* reply) {
    if (!LinkOpen()) {
        if (m_showClosedLink) ShowPortFailure();
        return 0;
    }
    const std::string received = Exchange(command, 20, 12);
    if (received.empty()) {
        if (reply) *reply = kCommError;
        return 0;
    }
    if (reply) *reply = received;
    return 1;
}

bool CEdgeWaveLaser::ReadValue(const char* command, const char* fallback, std::string& value) {
    std::string reply;
    if (!SendRequest(command, &reply)) return false;
    const size_t eq = reply.find('=');
    // Without "=" the fallback stands in and the read still counts as a success, so callers see a
    // failure only when nothing came back.
    value = eq == std::string::npos ? fallback : reply.substr(eq + 1);
    return true;
}

double CEdgeWaveLaser::PulseQuery(double fallback) {
    std::string reply;
    if (!SendRequest("r172 \r", &reply)) return 0.0;
    const size_t eq = reply.find('=');
    if (eq == std::string::npos) return fallback;
    const double v = platform::ParseRealPrefix(std::string_view(reply).substr(eq + 1));
    // The register counts inversely: a reply ending in "=10" gives 50 / 10 = 5.0.
    return v != 0 ? 50.0 / v : 0.0;  // a zero register gives no pulse width
}

int CEdgeWaveLaser::LimitFrequency(int hz) {
    // Out-of-range values are moved to the nearest limit, so 100 becomes 300. The result is stored
    // before anything is sent and stays stored if the send fails.
    m_frequency = std::clamp(hz, 300, 20000000);
    return m_frequency;
}

int CEdgeWaveLaser::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    if (flags & kStatusDIO) status->DIO = GetDiodeState();
    if (flags & kStatusQSW) status->QSW = 0;
    if (flags & kStatusSHT) status->SHT = 0;
    if (flags & kStatusEXT) status->EXT = 0;
    // With the trigger on, the laser is not asked, because the stored values are the ones given to
    // the card.
    if (flags & kStatusPRF) status->PRF = m_externalTrigger ? m_frequency.load() : GetFrequency();
    if (flags & kStatusPWF) status->PWF = m_externalTrigger ? m_power.load() : ReplyInt(GetPower(), -1);
    // The pulse query goes out whatever the flags ask, so a status call costs at least one
    // exchange. A failed read shows up in the fields, not in the return value.
    status->IS = status->IA = PulseQuery(PulseFallback());
    return 1;
}

// ---- SN0910 -------------------------------------------------------------------

int LASER_EDGEWAVE_SN0910::SetPower(double percent) {
    const double a = std::max(percent, 30.0);
    if (m_externalTrigger) {
        // The cast drops the fraction, so 45.7 is stored as 45. Only this branch updates m_power.
        m_power = static_cast<int>(std::min(a, 99.0));
        return CardTimingTicks(m_frequency, m_power, 0);
    }
    return SendRequest(platform::FormatC("w175 %.1f\r", SetPowerValue(percent)), nullptr);
}

double LASER_EDGEWAVE_SN0910::GetPower() {
    std::string v;
    return ReadValue("r175 \r", "50", v) ? platform::ParseRealPrefix(v) : -1.0;
}

int LASER_EDGEWAVE_SN0910::SetFrequency(int hz) {
    // The limit is applied before the branch, so m_frequency is current in both modes and a later
    // SetPower can pass it to the card.
    const int f = LimitFrequency(hz);
    if (m_externalTrigger) return CardTimingTicks(f, m_power, 0);
    return SendRequest(platform::FormatC("w73 %d\r", f), nullptr);
}

int LASER_EDGEWAVE_SN0910::GetFrequency() {
    std::string v;
    return ReadValue("r73 \r", "100", v) ? platform::ParseIntPrefix(v) : 0;
}

int LASER_EDGEWAVE_SN0910::SetPulseWidth(int width) {
    const double w = std::clamp(static_cast<double>(width), kMinPulse, kMaxPulse);
    // The clamp keeps the divisor away from zero and the register within 5 to 33: width 4 sends
    // 12, width 0 counts as 1.5 and sends 33.
    return SendRequest(platform::FormatC("w172 %d\r", static_cast<int>(50.0 / w)), nullptr);
}

int LASER_EDGEWAVE_SN0910::SetExternalTrigger(int on) {
    // Sends nothing; it only switches the path taken by later power, frequency and status calls.
    m_externalTrigger = on;
    return 1;
}

// ---- BX -------------------------------------------------------------------------

int LASER_EDGEWAVE_BX::SetPower(double percent) {
    return SendRequest(platform::FormatC("w175 %.1f\r", SetPowerValue(percent)), nullptr);
}

double LASER_EDGEWAVE_BX::GetPower() {
    std::string v;
    return ReadValue("r61 \r", "1", v) ? platform::ParseRealPrefix(v) : -1.0;
}

int LASER_EDGEWAVE_BX::SetFrequency(int hz) {
    return SendRequest(platform::FormatC("w73 %d\r", LimitFrequency(hz)), nullptr);
}

int LASER_EDGEWAVE_BX::GetFrequency() {
    std::string v;
    return ReadValue("r73 \r", "10", v) ? platform::ParseIntPrefix(v) : 0;
}

int LASER_EDGEWAVE_BX::SetEmission(int on) { return SendRequest(platform::FormatC("w71 %d\r", on), nullptr); }

int LASER_EDGEWAVE_BX::SetPulseWidth(int width) {
    const double w = std::clamp(static_cast<double>(width), kMinPulse, kMaxPulse);
    return SendRequest(platform::FormatC("w175 %d\r", static_cast<int>(50.0 / w)), nullptr);
}

int LASER_EDGEWAVE_BX::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}
