/*
 * Drives three laser models by turning settings into text commands and parsing the replies that
 * come back over the serial link. Setters and queries go through SendRequest, which reduces an
 * exchange to 1 or 0 plus a short reply text. GetStatus runs the common queries and calls the
 * virtual QueryFrequencies and QueryCurrent for the model-specific ones, stopping at the first
 * failure. The stored frequency, power and trigger mode are shared atomics: in external-trigger
 * mode the power and frequency setters time the card from them instead of writing to the laser.
 */
#include "app/devices/laser_huaray.h"

#include <algorithm>

#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "platform/core/text.h"

namespace {

// The POPLAR355's replies carry a label before the number and line feeds in it.
bool LabelledNumber(const std::string& reply, size_t label, std::string& number) {
    // Line feeds are dropped wherever they stand, so digits split by one are joined: "1\n0"
    // becomes "10". When ReplyFrom fails, number keeps its old content, so callers must check the
    // result first.
    std::string_view rest;
    if (!ReplyFrom(reply, label, rest)) return false;
    number.clear();
    for (const char c : rest) {
        if (c != '\n') number += c;
    }
    return true;
}

// A status record of another type has no EPRF field; the cast then gives null and the value is
// dropped without an error.
void SetExternalFrequency(TLaserUVStatus* status, int value) {
    if (auto* huaray = dynamic_cast<TLaserStatus_HUARAYSPRUCE*>(status)) huaray->EPRF = value;
}

}  // namespace

// With the link closed this returns 0 and leaves the reply buffer as it was. After that, an empty
// answer and a short "?" answer both turn into the error text.
int CHuarayLaser::SendRequest(const std::string& command, std::string* reply) {
    if (!LinkOpen()) return 0;
    const std::string received = Exchange(command, QueryWait(command), 12);
    if (received.empty()) {
        if (reply) *reply = kCommError;
        return 0;
    }
    const bool ok = received[0] != '?';
    // A "?" answer of 8 bytes or more is passed on, cut to 12, so the caller can show it; a
    // shorter one such as "?ERR" is replaced by the error text. The return value is 0 either way.
    if (reply) *reply = (!ok && received.size() < 8) ? std::string(kCommError) : received.substr(0, 12);
    return ok ? 1 : 0;
}

// The record is checked for its type and nothing is taken from it, so a null or foreign record
// gives 0.
int CHuarayLaser::SetPara(const TLaserUVPara* para) { return (para && para->typeId == m_recordType) ? 1 : 0; }

int CHuarayLaser::SetPower(double percent) {
    if (!InExternalTrigger()) return 1;
    // The fraction is cut, not rounded: 57.8 is stored as 57. The value is stored before the card
    // is timed so that a later SetFrequency reuses it.
    m_power = static_cast<int>(std::clamp(percent, 0.0, 99.0));
    return CardTiming(m_frequency, m_power, 0);
}

// Nothing is sent to the laser. InExternalTrigger compares with exactly 1, so another nonzero
// value is stored but counts as off.
int CHuarayLaser::SetExternalTrigger(int on) {
    m_externalTrigger = on;
    return 1;
}

int CHuarayLaser::SetEmission(int on) { return SendRequest(on ? "G:1\r\n" : "G:0\r\n", nullptr); }

// The value follows the command name without a separator, so 2.5 A goes out as "C12.5". Negative
// currents are refused before anything is sent.
int CHuarayLaser::SetCurrentC1(double amperes) {
    if (amperes < 0) return 0;
    return SendRequest(platform::FormatC("C1%.1f\r\n", amperes), nullptr);
}

bool CHuarayLaser::QueryCurrentC1(double& amperes, std::string& reply) {
    if (!SendRequest("?C1\r\n", &reply)) return false;
    amperes = platform::ParseRealPrefix(reply);
    return true;
}

double CHuarayLaser::GetCurrentC1() {
    double a = 0;
    std::string reply;
    return QueryCurrentC1(a, reply) ? a : -1.0;
}

int CHuarayLaser::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    if (flags & kStatusDIO) {
        if (!SendRequest("?D\r\n", &reply)) return FailStatus(status, reply);
        // Comparing just the prefix lets line ends or other trailing bytes follow the word.
        status->DIO = reply.compare(0, 2, "ON") == 0 ? 1 : 0;
    }
    if (flags & kStatusQSW) {
        if (!SendRequest("?G\r\n", &reply)) return FailStatus(status, reply);
        if (reply.compare(0, 4, "OPEN") == 0) {
            status->QSW = status->SHT = 1;
        } else {
            status->QSW = 0;
        }
    }
    // In external-trigger mode the laser isn't asked, and PRF is filled from the stored value
    // whatever the flags say. Otherwise the model's override tests the flags itself.
    if (InExternalTrigger()) {
        status->PRF = m_frequency;
    } else if (!QueryFrequencies(status, flags, reply)) {
        return FailStatus(status, reply);
    }
    if (flags & kStatusIS) {
        double a = 0;
        if (!QueryCurrent(a, reply)) return FailStatus(status, reply);
        status->IS = a;
    }
    // IA has no query of its own. This must follow the IS step, and without kStatusIS it copies
    // what the record already held.
    if (flags & kStatusIA) status->IA = status->IS;
    return 1;
}

// ---- Q532 ---------------------------------------------------------------------

int LASER_HUAEAYSPRUCE_Q532::SetFrequency(int hz) {
    // Clamping before the branch gives card and laser the same limits: 5000 Hz is stored and used
    // as 20000.
    m_frequency = std::clamp(hz, 20000, 200000);
    if (InExternalTrigger()) return CardTiming(m_frequency, m_power, 0);
    return SendRequest(platform::FormatC("Q:%d\r\n", m_frequency.load()), nullptr);
}

int LASER_HUAEAYSPRUCE_Q532::SetDiode(int on) { return SendRequest(on ? "ON\r\n" : "OFF\r\n", nullptr); }

bool LASER_HUAEAYSPRUCE_Q532::QueryFrequencies(TLaserUVStatus* status, int flags, std::string& reply) {
    if (!(flags & kStatusPRF)) return true;
    if (!SendRequest("?Q\r\n", &reply)) return false;
    status->PRF = platform::ParseIntPrefix(reply);
    return true;
}

// ---- POPLAR355 ----------------------------------------------------------------

int LASER_HUAEAYSPRUCE_POPLAR355::SetFrequency(int hz) {
    m_frequency = std::clamp(hz, 20000, 200000);
    if (InExternalTrigger()) return CardTiming(m_frequency, m_power, 0);
    return SendRequest(platform::FormatC("freq %d\n", m_frequency.load()), nullptr);
}

int LASER_HUAEAYSPRUCE_POPLAR355::SetDiode(int on) {
    if (on) return 1;
    return SendRequest("state 0\n", nullptr);
}

int LASER_HUAEAYSPRUCE_POPLAR355::SetCurrent(double amperes) {
    if (amperes < 0) return 0;
    return SendRequest("state 2\n", nullptr);
}

double LASER_HUAEAYSPRUCE_POPLAR355::GetCurrent() {
    std::string reply;
    if (!SendRequest("ai1?\n", &reply)) return -1.0;
    return platform::ParseRealPrefix(reply);
}

// The "epfq?" query runs even without kStatusPRF. On an unusable label the reply is replaced by
// the error text, because GetStatus hands that reply to FailStatus.
bool LASER_HUAEAYSPRUCE_POPLAR355::QueryFrequencies(TLaserUVStatus* status, int flags, std::string& reply) {
    std::string number;
    if (flags & kStatusPRF) {
        if (!SendRequest("freq?\n", &reply)) return false;
        if (!LabelledNumber(reply, 5, number)) return (reply = kCommError), false;
        status->PRF = platform::ParseIntPrefix(number);
    }
    if (!SendRequest("epfq?\n", &reply)) return false;
    if (!LabelledNumber(reply, 5, number)) return (reply = kCommError), false;
    SetExternalFrequency(status, platform::ParseIntPrefix(number));
    return true;
}

bool LASER_HUAEAYSPRUCE_POPLAR355::QueryCurrent(double& amperes, std::string& reply) {
    std::string number;
    if (!SendRequest("ia1?\n", &reply)) return false;
    if (!LabelledNumber(reply, 4, number)) return (reply = kCommError), false;
    amperes = platform::ParseRealPrefix(number);
    return true;
}

// ---- 35512 --------------------------------------------------------------------

int LASER_HUAEAYSPRUCE_35512::SetFrequency(int hz) {
    // This model goes down to 1000 Hz and times the card through CardTimingTicks, unlike the other
    // two.
    m_frequency = std::clamp(hz, 1000, 200000);
    if (InExternalTrigger()) return CardTimingTicks(m_frequency, m_power, 0);
    return SendRequest(platform::FormatC("FREQ %d\n", m_frequency.load()), nullptr);
}

int LASER_HUAEAYSPRUCE_35512::SetDivider(int count) {
    // Sent in either trigger mode; a count of 10 goes out as 50000.
    return SendRequest(platform::FormatC("EFREQ %d\n", std::clamp(count, 50000, 200000)), nullptr);
}

int LASER_HUAEAYSPRUCE_35512::SetDiode(int on) { return SendRequest(on ? "ON\n" : "OFF\n", nullptr); }

// PRF is stored before the second query, so a failure there returns false with PRF already
// updated.
bool LASER_HUAEAYSPRUCE_35512::QueryFrequencies(TLaserUVStatus* status, int flags, std::string& reply) {
    if (!(flags & kStatusPRF)) return true;
    if (!SendRequest("?FREQ\n", &reply)) return false;
    status->PRF = platform::ParseIntPrefix(reply);
    if (!SendRequest("?EFREQ\n", &reply)) return false;
    SetExternalFrequency(status, platform::ParseIntPrefix(reply));
    return true;
}
