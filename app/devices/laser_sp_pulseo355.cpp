/*
 * Turns each laser operation into one carriage-return command sent under the request lock. Setters
 * go through Set, which looks only at whether the link is open, while queries go through QueryInt
 * or QueryReal, which also fail on silence. The trigger mode, frequency, power and channel are
 * kept in atomics, and with external triggering SetPower hands the last three to CardTiming
 * instead of writing to the line. GetStatus mixes these stored values with fresh queries.
 */
#include "app/devices/laser_sp_pulseo355.h"

#include <algorithm>

#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "platform/core/text.h"

int LASER_SP_PULSEO355::SendRequest(const std::string& command, std::string* reply, int expected) {
    if (!LinkOpen()) return 0;
    auto lock = LockRequests();
    // A leading '?' marks a query, which gets the short wait of 20; a setting such as "Q:50000\r"
    // gets 100.
    const int wait = (!command.empty() && command[0] == '?') ? 20 : 100;
    const std::string received = Exchange(command, wait, expected);
    // Silence is the only failure detected here; what a reply says is left to the caller to parse.
    if (received.empty()) {
        if (reply) *reply = kCommError;
        return 0;
    }
    if (reply) *reply = received;
    return 1;
}

int LASER_SP_PULSEO355::Set(const std::string& command) {
    if (!LinkOpen()) return 0;
    SendRequest(command, nullptr);
    return 1;
}

// The value is written only on success, so a caller's default survives a failed exchange. The raw
// text is handed over either way, which lets GetStatus pass it to FailStatus.
bool LASER_SP_PULSEO355::QueryInt(const std::string& command, int expected, int& value, std::string* reply) {
    std::string text;
    const bool ok = SendRequest(command, &text, expected) != 0;
    if (ok) value = platform::ParseIntPrefix(text);
    if (reply) *reply = text;
    return ok;
}

bool LASER_SP_PULSEO355::QueryReal(const std::string& command, int expected, double& value, std::string* reply) {
    std::string text;
    const bool ok = SendRequest(command, &text, expected) != 0;
    if (ok) value = platform::ParseRealPrefix(text);
    if (reply) *reply = text;
    return ok;
}

int LASER_SP_PULSEO355::Open() {
    if (!CSerialLaser::Open()) return 0;
    Set("GEXT:1\r");
    Set(platform::FormatC("EPRF:%d\r", 50000));
    return 1;
}

int LASER_SP_PULSEO355::SetPara(const TLaserUVPara* para) { return AcceptRecord(para, 1); }

int LASER_SP_PULSEO355::SetPower(double percent) {
    // The stored power drops the fraction, but the serial command keeps thousandths: 37.8 is
    // stored as 37 and sent as 37800.
    m_power = static_cast<int>(percent);
    if (m_externalTrigger) return CardTiming(m_frequency, m_power, m_channel);
    return Set(platform::FormatC("EPRF:%d\r", static_cast<int>(percent * 1000)));
}

int LASER_SP_PULSEO355::SetFrequency(int hz) {
    int f = hz;
    // The limited value is both stored and sent, so later card timing and status agree with the
    // command: 3000000 becomes 2000000 and -5 becomes 1.
    if (f < 0) f = 1;
    if (f > 2000000) f = 2000000;
    m_frequency = f;
    return Set(platform::FormatC("Q:%d\r", f));
}

int LASER_SP_PULSEO355::GetFrequency() {
    int v = 0;
    return QueryInt("?Q\r", 9, v) ? v : -1;
}

int LASER_SP_PULSEO355::SetDiode(int on) { return Set(on ? "ON\r" : "OFF\r"); }

int LASER_SP_PULSEO355::GetDiodeState() {
    int v = 0;
    return QueryInt("?D\r", 2, v) ? v : 0;
}

int LASER_SP_PULSEO355::SetCurrent(double amperes) {
    return Set(platform::FormatC("C1:%.2f\r", std::clamp(amperes, 0.0, 100.0)));
}

double LASER_SP_PULSEO355::GetCurrent() {
    double v = 0;
    return QueryReal("?C1\r", 6, v) ? v : -1.0;
}

double LASER_SP_PULSEO355::GetTemperature() {
    double v = 0;
    return QueryReal("?T1\r", 9, v) ? v : -1.0;
}

int LASER_SP_PULSEO355::SetEmission(int on) { return Set(on ? "G:1\r" : "G:0\r"); }
int LASER_SP_PULSEO355::SetShutter(int open) { return Set(open ? "SHT:1\r" : "SHT:0\r"); }

int LASER_SP_PULSEO355::SetExternalTrigger(int on) {
    // Nothing is sent; the mode decides which way the next SetPower goes and where GetStatus takes
    // the frequency from.
    m_externalTrigger = on;
    return 1;
}

int LASER_SP_PULSEO355::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}

int LASER_SP_PULSEO355::GetTSpot() {
    int v = 0;
    return QueryInt("?MTR:TSPOT\r", 9, v) ? v : -1;
}

double LASER_SP_PULSEO355::GetThr() {
    int v = 0;
    return QueryInt("?MTR:THR\r", 9, v) ? v + 1500.0 : -1.0;
}

int LASER_SP_PULSEO355::SetTSpot(int spot) {
    if (spot < 1 || spot > 15) return 0;
    return Set(platform::FormatC("MTR:TSPOT:%d\r", spot));
}

int LASER_SP_PULSEO355::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    // Each row ties a flag to its query and to a field of the caller's record, so a reading lands
    // there directly. The first failed query ends the whole call, leaving later fields unread.
    const struct {
        int flag;
        const char* command;
        int* field;
    } states[] = {
        {kStatusDIO, "?D\r", &status->DIO},
        {kStatusQSW, "?G\r", &status->QSW},
        {kStatusSHT, "?SHT\r", &status->SHT},
    };
    for (const auto& s : states) {
        if ((flags & s.flag) && !QueryInt(s.command, 2, *s.field, &reply)) return FailStatus(status, reply);
    }
    if (flags & kStatusEXT) status->EXT = m_externalTrigger;
    if (flags & kStatusPRF) {
        if (m_externalTrigger) {
            status->PRF = m_frequency;
        } else if (!QueryInt("?Q\r", 9, status->PRF, &reply)) {
            return FailStatus(status, reply);
        }
    }
    if (flags & kStatusPWF) {
        int eprf = 0;
        if (!QueryInt("?EPRF\r", 9, eprf, &reply)) return FailStatus(status, reply);
        // EPRF exists only in the Pulseo355 record; for another record type the query still runs
        // and its number is dropped.
        if (auto* p = dynamic_cast<TLaserUVStatus_Pulseo355*>(status)) p->EPRF = eprf;
    }
    // Filled from the stored whole percent whatever flags are set.
    status->PWF = m_power;
    // Either flag causes a single query, whose reading fills both current fields.
    if (flags & (kStatusIS | kStatusIA)) {
        double a = 0;
        if (!QueryReal("?C\r", 9, a, &reply)) return FailStatus(status, reply);
        status->IS = status->IA = a;
    }
    return 1;
}
