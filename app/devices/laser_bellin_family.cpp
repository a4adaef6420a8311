/*
 * Drives the Bellin, Luogen, Huaray Olive, Guoshen and Kaipulin lasers by text commands over a
 * serial link. A power or frequency setter takes one of two ways: in card timing it passes both
 * values, the new one and the kept other one, to TimeCard and sends nothing; otherwise it writes a
 * command through the Request of its class. The kept values also stand in for the laser's own in
 * GetStatus during card timing. The Request methods differ in what their 1 means, from an open
 * link to an actual reply. SetExternalTrigger changes the mode without passing on power or
 * frequency again, so those are set after it.
 */
#include "app/devices/laser_bellin_family.h"

#include <algorithm>
#include <cmath>

#include "app/devices/laser_status.h"
#include "platform/core/text.h"

namespace {

// The integer after the n-th "=" of a reply (n from 1); false when there is no such "=".
bool AfterEquals(const std::string& reply, int n, int& value) {
    // npos stands for no sign found yet, so the first search starts at 0 and later ones just
    // behind the last hit. With "Freq=50000 Power=80", n = 1 gives 50000 and n = 2 gives 80.
    size_t at = std::string::npos;
    for (int i = 0; i < n; ++i) {
        at = reply.find('=', at == std::string::npos ? 0 : at + 1);
        if (at == std::string::npos) return false;
    }
    value = platform::ParseIntPrefix(std::string_view(reply).substr(at + 1));
    return true;
}

}  // namespace

int CQuietLaser::SetChannel(int channel) {
    if (!m_ownChannel) return 0;
    m_channel = channel;
    return 1;
}

// False means the link is closed, and then reply is not touched. A laser that stays silent still
// gives true with an empty reply, so callers have to judge the text. The request lock is not taken
// here.
bool CQuietLaser::Plain(const std::string& command, int waitMs, std::string* reply) {
    if (!LinkOpen()) return false;
    const std::string received = Exchange(command, waitMs, 100);
    if (reply) *reply = received;
    return true;
}

// ---- Bellin --------------------------------------------------------------------------

int LASER_BELLIN::Request(const std::string& command, std::string* reply) {
    if (!LinkOpen()) return 0;
    // The lock is held until the return, so that the reply read belongs to the command just
    // written. Plain's result is not used: 1 means the link was open, and a silent laser shows up
    // later, when AfterEquals finds no sign.
    auto lock = LockRequests();
    Plain(command, 20, reply);
    return 1;
}

int LASER_BELLIN::SetPower(double percent) {
    const int p = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    // Kept before the mode is looked at, so that a later SetFrequency in card timing has this
    // power to pass on.
    m_power = p;
    if (InCardTiming()) return TimeCard(m_frequency, p);
    return Request(platform::FormatC("PWF=%d\r\n", p));
}

int LASER_BELLIN::SetFrequency(int hz) {
    m_frequency = hz;
    if (InCardTiming()) return TimeCard(hz, m_power);
    return Request(platform::FormatC("F=%d\r\n", hz));
}

int LASER_BELLIN::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    // Asked in card timing too, where the numbers are then replaced by the kept ones; a closed
    // link therefore fails the status in either mode.
    if (!Request("STATUS\r\n", &reply)) return 0;
    if (flags & kStatusPRF) {
        if (InCardTiming()) {
            status->PRF = m_frequency;
        } else if (!AfterEquals(reply, 1, status->PRF)) {
            return FailStatus(status, kCommError);
        }
    }
    if (flags & kStatusPWF) {
        if (InCardTiming()) {
            status->PWF = m_power;
        } else if (!AfterEquals(reply, 2, status->PWF)) {
            return FailStatus(status, kCommError);
        }
    }
    status->DIO = status->QSW = status->SHT = 0;
    status->EXT = m_cardTiming;
    if (flags & kStatusIA) status->IA = 0;
    if (flags & kStatusIS) status->IS = status->IA;
    return 1;
}

int LASER_BELLIN::SetEmission(int on) { return Request(platform::FormatC("LD.EN=%d\r\n", on)); }

int LASER_BELLIN::SetExternalTrigger(int on) {
    // Changed before the command goes out, so the new mode holds even if Request returns 0.
    m_cardTiming = on;
    return Request(platform::FormatC("TRIG.MODE=%d\r\n", on));
}

// ---- Luogen --------------------------------------------------------------------------

int LASER_LUOGEN_LNS532::Request(const std::string& command, std::string* reply) {
    if (!LinkOpen()) return 0;
    auto lock = LockRequests();
    Plain(command, 20, reply);
    return 1;
}

int LASER_LUOGEN_LNS532::SetPower(double percent) {
    // Powers under 10 are raised: 5 is kept and sent as 10. The command counts tenths of a
    // percent, so 65 goes out as "SC 650".
    const int p = static_cast<int>(std::clamp(percent, 10.0, 100.0));
    m_power = p;
    if (InCardTiming()) return TimeCard(m_frequency, p);
    return Request(platform::FormatC("SC %d\r\n", 10 * p));
}

int LASER_LUOGEN_LNS532::SetFrequency(int hz) {
    m_frequency = hz;
    if (InCardTiming()) return TimeCard(hz, m_power);
    return Request(platform::FormatC("SF %d\r\n", hz));
}

int LASER_LUOGEN_LNS532::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    if (flags & kStatusPRF) {
        if (!Request("RF\r\n", &reply)) return 0;
        // load() gives both branches the type int; an atomic and an int convert into each other,
        // which would leave the conditional without a common type.
        status->PRF = InCardTiming() ? m_frequency.load() : platform::ParseIntPrefix(reply);
    }
    if (flags & kStatusPWF) {
        if (!Request("RCS\r\n", &reply)) return 0;
        status->PWF = InCardTiming() ? m_power.load() : platform::ParseIntPrefix(reply) / 10;
    }
    if (flags & kStatusDIO) status->DIO = 0;
    if (flags & kStatusQSW) status->QSW = 0;
    if (flags & kStatusSHT) {
        if (!Request("RSS\r\n", &reply)) return 0;
        status->SHT = platform::ParseIntPrefix(reply);
    }
    if (flags & kStatusEXT) status->EXT = m_cardTiming;
    if (flags & kStatusIA) {
        if (!Request("RCR\r\n", &reply)) return 0;
        status->IS = status->IA = platform::ParseRealPrefix(reply) / 10.0;
    }
    return 1;
}

int LASER_LUOGEN_LNS532::SetShutter(int open) { return Request(platform::FormatC("SS %d\r\n", open)); }

int LASER_LUOGEN_LNS532::SetExternalTrigger(int on) {
    m_cardTiming = on;
    return Request(platform::FormatC("TRIG.MODE=%d\r\n", on));
}

double LASER_LUOGEN_LNS532::GetTemperature() {
    std::string reply;
    Request("RHD\r\n", &reply);
    return platform::ParseIntPrefix(reply);
}

// ---- Huaray Olive ----------------------------------------------------------------------

int LASER_HUAEAYSPRUCE_OLIVE_35510::Request(const std::string& command, std::string* reply) {
    return Plain(command, 200, reply) ? 1 : 0;
}

int LASER_HUAEAYSPRUCE_OLIVE_35510::SetPower(double percent) {
    const int p = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    m_power = p;
    if (InCardTiming()) return TimeCard(m_frequency, p);
    return Request(platform::FormatC("pf %d\n", 10 * p));
}

int LASER_HUAEAYSPRUCE_OLIVE_35510::SetFrequency(int hz) {
    const int f = std::clamp(hz, 400000, 10000000);
    m_frequency = f;
    if (InCardTiming()) return TimeCard(f, m_power);
    return Request(platform::FormatC("tf %d\n", f));
}

int LASER_HUAEAYSPRUCE_OLIVE_35510::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    std::string_view number;
    if (flags & kStatusDIO) status->DIO = 1;
    if (flags & kStatusQSW) status->QSW = status->SHT = 1;
    if (flags & kStatusPWF) {
        if (InCardTiming()) {
            status->PWF = m_power;
        } else {
            if (!Request("pf?\n", &reply)) return FailStatus(status, kCommError);
            if (!ReplyFrom(reply, 13, number)) return FailStatus(status, kCommError);
            status->PWF = ReplyInt(platform::ParseRealPrefix(number), 0);
        }
    }
    // In card timing the frequency is filled in without being asked for; otherwise the flag
    // decides whether the query is sent.
    if (InCardTiming()) {
        status->PRF = m_frequency;
    } else if (flags & kStatusPRF) {
        if (!Request("tf?\n", &reply)) return FailStatus(status, kCommError);
        if (!ReplyFrom(reply, 10, number)) return FailStatus(status, kCommError);
        status->PRF = ReplyInt(platform::ParseRealPrefix(number), 0);
    }
    if (flags & kStatusIS) status->IS = 0;
    if (flags & kStatusIA) status->IA = status->IS;
    return 1;
}

int LASER_HUAEAYSPRUCE_OLIVE_35510::SetEmission(int on) { return Request(platform::FormatC("state %d\n", on ? 2 : 1)); }

int LASER_HUAEAYSPRUCE_OLIVE_35510::SetShutter(int open) {
    // The command's sense is reversed: open sends 0, closed sends 1.
    return Request(platform::FormatC("sem %d\n", open == 0 ? 1 : 0));
}

int LASER_HUAEAYSPRUCE_OLIVE_35510::SetExternalTrigger(int on) {
    m_cardTiming = on;
    // The command counts its modes from 1: 0 goes out as "trig 1" and 1 as "trig 2".
    return Request(platform::FormatC("trig %d\n", on + 1));
}

// ---- Guoshen ------------------------------------------------------------------------------

int LASER_GUOSHEN_PICOSECOND::Request(const std::string& command, std::string* reply) {
    if (!LinkOpen()) return 0;
    auto lock = LockRequests();
    // Without a reply to fill there is one try, and the result is 0 even though the command went
    // out, which is why the setters ignore it and return 1. With one, a silent laser is asked
    // three times in all.
    const int tries = reply ? 3 : 1;
    for (int i = 0; i < tries; ++i) {
        std::string received;
        Plain(command, 40, &received);
        if (reply && !received.empty()) {
            *reply = received;
            return 1;
        }
    }
    // The error text takes the place of the reply, so that GetStatus can pass reply straight on to
    // FailStatus.
    if (reply) *reply = kCommError;
    return 0;
}

bool LASER_GUOSHEN_PICOSECOND::NumberAt(const char* command, size_t offset, double& value, std::string& reply) {
    std::string_view number;
    if (!Request(command, &reply)) return false;
    if (!ReplyFrom(reply, offset, number)) {
        reply = kCommError;
        return false;
    }
    value = platform::ParseRealPrefix(number);
    return true;
}

int LASER_GUOSHEN_PICOSECOND::SetPower(double percent) {
    const int p = static_cast<int>(percent);
    // The range is checked after the cut to an int, so 100.9 passes as 100. A value outside is
    // dropped with the result 1, and the kept power stays.
    if (p < 0 || p > 100) return 1;
    m_power = p;
    if (InCardTiming()) return TimeCard(m_frequency, p);
    Request(platform::FormatC("SPO%d\r\n", p), nullptr);
    return 1;
}

int LASER_GUOSHEN_PICOSECOND::SetFrequency(int hz) {
    m_frequency = hz;
    if (InCardTiming()) return TimeCard(hz, m_power);
    // Sent in whole kHz but kept in Hz: 50500 goes out as F50.
    Request(platform::FormatC("F%d\r\n", hz / 1000), nullptr);
    return 1;
}

double LASER_GUOSHEN_PICOSECOND::GetPower() {
    double v = 0;
    std::string reply;
    return NumberAt("SPO?\r\n", 7, v, reply) ? v + 0.5 : 0.0;
}

int LASER_GUOSHEN_PICOSECOND::GetErrorCode() {
    double v = 0;
    std::string reply;
    return NumberAt("ERRLASER?\r\n", 12, v, reply) ? ReplyInt(v, 0) : 0;
}

int LASER_GUOSHEN_PICOSECOND::SetExternalTrigger(int on) {
    m_cardTiming = on;
    return on;
}

int LASER_GUOSHEN_PICOSECOND::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    double v = 0;
    status->DIO = status->QSW = status->SHT = 1;
    status->EXT = m_cardTiming;
    if (flags & kStatusPRF) {
        if (!NumberAt("F?\r\n", 5, v, reply)) return FailStatus(status, reply);
        // Cut to whole kHz first and then multiplied as a double, so that a value beyond int
        // reaches ReplyInt and becomes 0 instead of overflowing. A reading of 50.7 gives 50000.
        status->PRF = InCardTiming() ? m_frequency.load() : ReplyInt(std::trunc(v) * 1000.0, 0);
    }
    if (flags & kStatusPWF) {
        if (!NumberAt("SPO?\r\n", 7, v, reply)) return FailStatus(status, reply);
        status->PWF = InCardTiming() ? m_power.load() : ReplyInt(v + 0.5, 0);
    }
    return 1;
}

// ---- Kaipulin --------------------------------------------------------------------------------

int LASER_KAIPULIN_PICOSECOND::Request(const std::string& command, std::string* reply) {
    auto lock = LockRequests();
    // The link's state is not asked: a closed link moves nothing and reads as silence.
    const std::string received = Exchange(command, 40, 100);
    // Without a reply to fill, silence and a closed link count as success too. With one, an empty
    // answer gives 0 and leaves reply unchanged.
    if (!reply) return 1;
    if (received.empty()) return 0;
    *reply = received;
    return 1;
}

int LASER_KAIPULIN_PICOSECOND::SetPower(double percent) {
    const int p = static_cast<int>(std::clamp(percent, 0.0, 100.0));
    if (InCardTiming()) {
        // Kept in this mode alone; otherwise the power is just sent, padded to three digits, 7 as
        // "PW=007".
        m_power = p;
        return TimeCard(m_frequency, p);
    }
    Request(platform::FormatC("PW=%03d\r\n", p), nullptr);
    return 1;
}

int LASER_KAIPULIN_PICOSECOND::SetFrequency(int hz) {
    m_frequency = hz;
    if (InCardTiming()) return TimeCard(hz, m_power);
    return Request(platform::FormatC("RF=%04d\r\n", hz / 1000), nullptr);
}

int LASER_KAIPULIN_PICOSECOND::GetErrorCode() {
    std::string reply;
    return Request("?RNS\r\n", &reply);
}

int LASER_KAIPULIN_PICOSECOND::SetExternalTrigger(int on) {
    m_cardTiming = on;
    return 1;
}

int LASER_KAIPULIN_PICOSECOND::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    std::string_view number;
    if (flags & kStatusEXT) status->EXT = m_cardTiming;
    if (flags & kStatusPRF) {
        if (InCardTiming()) {
            status->PRF = m_frequency;
        } else {
            if (!Request("?RF\r\n", &reply)) return FailStatus(status, kCommError);
            // Offset 2 steps over the letters of the reply: "RF125" leaves 125.
            if (!ReplyFrom(reply, 2, number)) return FailStatus(status, kCommError);
            // The factor is a double so that the product cannot overflow an int: 12500005 kHz
            // becomes 12500005000, which ReplyInt turns into 0.
            status->PRF = ReplyInt(platform::ParseIntPrefix(number) * 1000.0, 0);
        }
    }
    if (flags & kStatusPWF) {
        if (InCardTiming()) {
            status->PWF = m_power;
        } else {
            if (!Request("?PW\r\n", &reply)) return FailStatus(status, kCommError);
            if (!ReplyFrom(reply, 2, number)) return FailStatus(status, kCommError);
            status->PWF = platform::ParseIntPrefix(number);
        }
    }
    return 1;
}
