/*
 * Drives four kinds of serial laser with text commands that end in carriage return and line feed.
 * Power and frequency setters store the value and then pass it to CardTiming or, where the laser
 * has a command for it, send that; queries parse the number at the start of the reply. The kinds
 * differ in what counts as success: a reply of eight characters that is no refusal, any reply at
 * all, or just an open port. SendRequest and Request hold the lock from LockRequests over the
 * whole exchange.
 */
#include "app/devices/laser_aopico_haimuxing_dazu.h"

#include <algorithm>
#include <climits>

#include "app/devices/laser_binary_frames.h"
#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "platform/core/text.h"

// ---- AOPICO --------------------------------------------------------------------------

int LASERUV_OPTOWAVE_AOPICO::SendRequest(const std::string& command, std::string* reply) {
    // On a closed link the caller's reply string stays as it was.
    if (!LinkOpen()) return 0;
    auto lock = LockRequests();
    const std::string received = Exchange(command, 20, 8);
    if (received.size() >= 8) {
        if (reply) *reply = received;
        // A reply that starts with LOCAL or ERROR is still handed to the caller but counts as a
        // failure.
        return received.compare(0, 5, "LOCAL") == 0 || received.compare(0, 5, "ERROR") == 0 ? 0 : 1;
    }
    if (reply) *reply = kCommError;
    return 0;
}

bool LASERUV_OPTOWAVE_AOPICO::QueryInt(const char* command, int& value, std::string& reply) {
    if (!SendRequest(command, &reply)) return false;
    value = platform::ParseIntPrefix(reply);
    return true;
}

int LASERUV_OPTOWAVE_AOPICO::SetPara(const TLaserUVPara* para) {
    // The cast gives null for a null pointer as well as for another laser's record, so both are
    // refused and the frequency limits stay unchanged.
    const auto* p = dynamic_cast<const TOPTOWAVEAOPICOPara*>(para);
    if (!p || p->typeId != 17) return 0;
    m_minFrequency = p->minFrequency;
    m_maxFrequency = p->maxFrequency;
    return 1;
}

int LASERUV_OPTOWAVE_AOPICO::SetPower(double percent) {
    const double p = std::clamp(percent, 0.0, 99.0);
    // CardTiming gets whole percent while the command carries tenths: 45.67 is stored as 45 and
    // sent as MCS=456.
    m_power = static_cast<int>(p);
    if (m_cardTiming) return CardTiming(m_frequency, m_power, m_channel);
    return SendRequest(platform::FormatC("MCS=%d\r\n", static_cast<int>(10.0 * p)), nullptr);
}

int LASERUV_OPTOWAVE_AOPICO::SetFrequency(int hz) {
    // Refusing before the store keeps an out-of-range frequency from reaching CardTiming through a
    // later SetPower.
    if (hz < m_minFrequency || hz > m_maxFrequency) return 0;
    m_frequency = hz;
    if (m_cardTiming) return CardTiming(hz, m_power, m_channel);
    // The command counts in tens of hertz, so 30005 goes out as PRF=3000; GetStatus multiplies by
    // 10 to get back.
    return SendRequest(platform::FormatC("PRF=%d\r\n", hz / 10), nullptr);
}

int LASERUV_OPTOWAVE_AOPICO::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    if (flags & kStatusDIO) status->DIO = 0;
    if (flags & kStatusQSW) status->QSW = 0;
    // The query runs only when its flag is set, and a failure ends the call through FailStatus, so
    // later fields are not filled.
    if ((flags & kStatusSHT) && !QueryInt("?SHT\r\n", status->SHT, reply)) return FailStatus(status, reply);
    if (flags & kStatusEXT) status->EXT = m_cardTiming;
    if (flags & kStatusPRF) {
        if (m_cardTiming) {
            status->PRF = m_frequency;
        } else {
            int tens = 0;
            if (!QueryInt("?PRF\r\n", tens, reply)) return FailStatus(status, reply);
            // More tens than any frequency holds is a garbled reply, not a frequency.
            if (tens > INT_MAX / 10 || tens < INT_MIN / 10) return FailStatus(status, reply);
            // The limits just checked keep this product within an int.
            status->PRF = tens * 10;
        }
    }
    if (flags & kStatusPWF) status->PWF = m_power;
    if (flags & kStatusIA) return 0;  // the laser reports no current
    if (flags & kStatusIS) status->IS = status->IA;
    return 1;
}

int LASERUV_OPTOWAVE_AOPICO::SetShutter(int open) { return SendRequest(platform::FormatC("SHT=%d\r\n", open), nullptr); }

int LASERUV_OPTOWAVE_AOPICO::SetExternalTrigger(int on) {
    // Nothing is sent to the laser: the flag redirects later SetPower and SetFrequency calls and
    // makes GetStatus report the stored frequency.
    m_cardTiming = on;
    return 1;
}

double LASERUV_OPTOWAVE_AOPICO::GetTemperature() {
    int v = 0;
    std::string reply;
    // The reply counts ten-thousandths: 253000 gives 25.3.
    return QueryInt("?T1S\r\n", v, reply) ? v / 10000.0 : -1.0;
}

int LASERUV_OPTOWAVE_AOPICO::GetErrorCode() {
    int v = 0;
    std::string reply;
    // A failed query also gives 0, so 0 does not prove that the laser answered.
    return QueryInt("?STA\r\n", v, reply) ? v : 0;
}

int LASERUV_OPTOWAVE_AOPICO::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}

// ---- Requests that succeed by an answer -----------------------------------------------------

bool CAnsweringLaser::Request(const std::string& command, int waitMs, std::string& reply) {
    auto lock = LockRequests();
    const std::string received = Exchange(command, waitMs, 8);
    // Silence is the one failure here; the text itself is not examined. The reply is filled on
    // both paths, so callers can pass it on to FailStatus.
    if (received.empty()) {
        reply = kCommError;
        return false;
    }
    reply = received;
    return true;
}

// ---- Haimuxing nameless ----------------------------------------------------------------

int LASER_HAIMUXING_NAMELESS::Set(const std::string& command) {
    if (!LinkOpen()) return 0;
    std::string reply;
    // The result is dropped: with the port open a setter answers 1 even if the laser stays silent.
    Request(command, 250, reply);
    return 1;
}

int LASER_HAIMUXING_NAMELESS::SetPower(double percent) {
    // The fraction is cut before scaling, so 55.5 becomes 55 and is sent as 550.
    const int p = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    m_power = p;
    if (m_cardTiming) return CardTiming(m_frequency, p, 0);
    return Set(platform::FormatC("SFR %d\r\n", 10 * p));
}

int LASER_HAIMUXING_NAMELESS::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_cardTiming) return CardTiming(hz, m_power, 0);
    return Set(platform::FormatC("SF %d\r\n", hz));
}

int LASER_HAIMUXING_NAMELESS::SetCurrent(double amperes) {
    if (amperes < 0) return 0;
    // Adding 0.5 rounds to the nearest tenth of an ampere, 2.37 becoming 24. This works for
    // non-negative values only, which the check above ensures.
    return Set(platform::FormatC("SC %d\r\n", static_cast<int>(10.0 * amperes + 0.5)));
}

double LASER_HAIMUXING_NAMELESS::GetCurrent() {
    std::string reply;
    if (!LinkOpen() || !Request("RCS\r\n", 250, reply)) return -1.0;
    return platform::ParseIntPrefix(reply) / 10.0;
}

int LASER_HAIMUXING_NAMELESS::SetEmission(int on) { return Set(platform::FormatC("QSW=%d\r\n", on)); }
int LASER_HAIMUXING_NAMELESS::SetShutter(int open) { return Set(platform::FormatC("SS %d\r\n", open)); }

int LASER_HAIMUXING_NAMELESS::SetExternalTrigger(int on) {
    m_cardTiming = on;
    // The answer is the mode itself, so 0 means it was switched off.
    return on;
}

int LASER_HAIMUXING_NAMELESS::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    // Each exit leaves reply filled for FailStatus; on failure value keeps what it held.
    auto query = [&](const char* command, int& value) {
        if (!LinkOpen()) {
            reply = kCommError;
            return false;
        }
        if (!Request(command, 250, reply)) return false;
        value = platform::ParseIntPrefix(reply);
        return true;
    };
    // These three are fixed at 1 whatever the flags ask for; no query stands behind them.
    status->DIO = status->QSW = status->SHT = 1;
    status->EXT = m_cardTiming;
    if (flags & kStatusPRF) {
        if (m_cardTiming) {
            status->PRF = m_frequency;
        } else if (!query("RF\r\n", status->PRF)) {
            return FailStatus(status, reply);
        }
    }
    if (flags & kStatusPWF) {
        if (m_cardTiming) {
            // Scaled to the tenths that SetPower sends: a stored 55 is reported as 550.
            status->PWF = 10 * m_power;
        } else if (!query("PFR\r\n", status->PWF)) {
            return FailStatus(status, reply);
        }
    }
    if (flags & kStatusIA) {
        int tenths = 0;
        if (!query("RCR\r\n", tenths)) return FailStatus(status, reply);
        // One measured value fills both the set and the actual current.
        status->IS = status->IA = tenths / 10.0;
    }
    return 1;
}

// ---- Haimuxing picosecond -----------------------------------------------------------------

int LASER_HAIMUXING_PICOSECOND::Command(const std::string& command) {
    if (!LinkOpen()) return 0;
    std::string reply;
    // Unlike Set of the nameless laser, silence counts as a failure here.
    return Request(command, 250, reply) ? 1 : 0;
}

int LASER_HAIMUXING_PICOSECOND::SetPower(double percent) {
    const double p = std::clamp(percent, 0.0, 100.0);
    m_power = static_cast<int>(p);
    if (m_cardTiming) return CardTiming(m_frequency, m_power, 0);
    // The command keeps the tenth that m_power drops: 55.5 goes out as SPW555.
    return Command(platform::FormatC("SPW%d\r\n", static_cast<int>(10.0 * p)));
}

int LASER_HAIMUXING_PICOSECOND::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_cardTiming) return CardTiming(hz, m_power, 0);
    // Without card timing the frequency is only stored, and 0 says that nothing was sent; SetPower
    // hands it to CardTiming once that mode is on.
    return 0;
}

int LASER_HAIMUXING_PICOSECOND::SetEmission(int on) { return Command(platform::FormatC("SQ %d\r\n", on)); }
int LASER_HAIMUXING_PICOSECOND::SetShutter(int open) { return Command(platform::FormatC("SS %d\r\n", open)); }

int LASER_HAIMUXING_PICOSECOND::SetExternalTrigger(int on) {
    // The new mode holds even when the laser does not answer the command below.
    m_cardTiming = on;
    Command(platform::FormatC("SPM%d\r\n", on));
    return on;
}

int LASER_HAIMUXING_PICOSECOND::GetStatus(TLaserUVStatus* status, int) {
    if (!status) return 0;
    std::string reply;
    auto query = [&](const char* command, int& value) {
        // Clearing first gives QSW and SHT a defined 0 when their queries fail, since those
        // failures do not end the call.
        value = 0;
        if (!LinkOpen()) {
            reply = kCommError;
            return false;
        }
        if (!Request(command, 250, reply)) return false;
        value = platform::ParseIntPrefix(reply);
        return true;
    };
    status->DIO = 1;
    query("RQ\r\n", status->QSW);
    query("RSS\r\n", status->SHT);
    status->EXT = m_cardTiming;
    if (m_cardTiming) {
        status->PWF = 10 * m_power;
    } else if (!query("RPW\r\n", status->PWF)) {
        return FailStatus(status, reply);
    }
    return 1;
}

// ---- Dazu -------------------------------------------------------------------------------

int LASER_DAZU_SPC2S50Q::Command(const std::string& command) {
    if (!LinkOpen()) {
        // A closed port is also reported through ShowPortFailure, which the other request helpers
        // here do not do.
        ShowPortFailure();
        return 0;
    }
    std::string reply;
    return Request(command, 20, reply) ? 1 : 0;
}

int LASER_DAZU_SPC2S50Q::SetPower(double percent) {
    const double p = std::clamp(percent, 0.0, 100.0);
    const int whole = static_cast<int>(p);
    // For 45.67, ten times the value is cut to 456, whose last digit 6 is the tenth, so SQO45.6 is
    // sent; 45.0 has the tenth 0 and goes out as SQO45.
    const int tenth = static_cast<int>(10.0 * p) % 10;
    m_power = whole;
    if (m_cardTiming) return CardTiming(m_frequency, whole, 0);
    return Command(tenth ? platform::FormatC("SQO%d.%d\r\n", whole, tenth) : platform::FormatC("SQO%d\r\n", whole));
}

int LASER_DAZU_SPC2S50Q::SetFrequency(int hz) {
    // The division drops the part below 1000 before the clamp: 123456 gives 123 and is stored as
    // 123000, while 20000 is raised to 50 and stored as 50000. CardTiming and the command thus use
    // the same value.
    const int k = std::clamp(hz / 1000, 50, 4000);
    m_frequency = k * 1000;
    if (m_cardTiming) return CardTiming(m_frequency, m_power, 0);
    return Command(platform::FormatC("SFR%d\r\n", k));
}

int LASER_DAZU_SPC2S50Q::SetExternalTrigger(int on) {
    // The sense is the reverse of the lasers above: 0 turns card timing on and sends SPM1, another
    // value turns it off and sends SPM0.
    const int toCard = on == 0 ? 1 : 0;
    m_cardTiming = toCard;
    return Command(platform::FormatC("SPM%d\r\n", toCard));
}

int LASER_DAZU_SPC2S50Q::GetStatus(TLaserUVStatus* status, int) {
    // The requested flags are not passed on, so the helper alone decides which fields it fills.
    return BlazerStyleStatus(*this, status, m_cardTiming != 0, m_frequency, m_power);
}
