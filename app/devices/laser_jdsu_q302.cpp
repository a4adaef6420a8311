#include "app/devices/laser_jdsu_q302.h"

#include <algorithm>

#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "platform/core/text.h"

namespace {

constexpr int kExternalTrigger = 3;

bool BeginsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

std::string LASERUV_JDSU_Q302::Command(const std::string& body) { return "\x1b" + body + "\n\r"; }

int LASERUV_JDSU_Q302::SendRequest(const std::string& command, int expected, std::string* reply) {
    if (!LinkOpen()) return 0;
    const std::string received = Exchange(command, QueryWait(command), expected);
    if (received.empty()) {
        if (reply) *reply = kCommError;
        return 0;
    }
    const std::string kept = received.substr(0, static_cast<size_t>(std::max(expected, 0)));
    const bool ok = !BeginsWith(kept, "?") && !BeginsWith(kept, "Wait");
    if (reply) *reply = (!ok && received.size() < 8) ? std::string(kCommError) : kept;
    return ok ? 1 : 0;
}

bool LASERUV_JDSU_Q302::QueryText(const std::string& body, int expected, std::string& reply) {
    return SendRequest(Command(body), expected, &reply) != 0;
}

int LASERUV_JDSU_Q302::SetPara(const TLaserUVPara* para) {
    const auto* p = dynamic_cast<const JDSUPara*>(para);
    if (!p || p->typeId != 4) return 0;
    m_triggerMode = p->trigger + 2;
    return 1;
}

int LASERUV_JDSU_Q302::SetPower(double percent) {
    if (m_triggerMode != kExternalTrigger) return 1;
    m_power = static_cast<int>(std::clamp(percent, 0.0, 99.0));
    return CardTimingTicks(m_frequency, m_power, m_channel);
}

int LASERUV_JDSU_Q302::SetFrequency(int hz) {
    m_frequency = std::clamp(hz, 30000, 250000);
    if (m_triggerMode == kExternalTrigger) return CardTimingTicks(m_frequency, m_power, m_channel);
    return SendRequest(Command(platform::FormatC("08R%d", m_frequency.load())), 12, nullptr);
}

int LASERUV_JDSU_Q302::SetDiode(int on) {
    return SendRequest(Command(platform::FormatC("0%d6", on + 2)), 12, nullptr);
}

int LASERUV_JDSU_Q302::SetShutter(int open) {
    return SendRequest(Command(platform::FormatC("0%dI", open ? 2 : 3)), 12, nullptr);
}

int LASERUV_JDSU_Q302::SetExternalTrigger(int on) {
    if (on) SendRequest(Command("12E"), 12, nullptr);
    m_triggerMode = on + 2;
    return SendRequest(Command(platform::FormatC("09Q%d", on + 2)), 12, nullptr);
}

double LASERUV_JDSU_Q302::GetCurrent() {
    std::string reply;
    if (!QueryText("04J", 12, reply)) return -1.0;
    return platform::ParseRealPrefix(reply);
}

double LASERUV_JDSU_Q302::GetTemperature() {
    std::string reply;
    std::string_view value;
    if (!QueryText("04C", 12, reply) || !ReplyFrom(reply, 4, value)) return -1.0;
    return platform::ParseRealPrefix(value);
}

int LASERUV_JDSU_Q302::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}

int LASERUV_JDSU_Q302::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    std::string_view value;
    if (flags & kStatusDIO) {
        if (!QueryText("046", 10, reply)) return FailStatus(status, reply);
        status->DIO = status->QSW = BeginsWith(reply, "DIODE ON") ? 1 : 0;
    }
    if (flags & kStatusSHT) {
        if (!QueryText("04I", 11, reply)) return FailStatus(status, reply);
        status->SHT = BeginsWith(reply, "Shut Open") ? 1 : 0;
    }
    if (flags & (kStatusQSW | kStatusEXT)) {
        if (!QueryText("04Q", 10, reply)) return FailStatus(status, reply);
        if (BeginsWith(reply, "INT TRIG")) {
            status->EXT = 0;
            status->PWF = 1000;
        } else if (BeginsWith(reply, "EXT TRIG")) {
            status->EXT = 1;
            status->PWF = 10 * m_power;
        } else {
            status->QSW = 0;
        }
    }
    if (flags & kStatusPRF) {
        if (m_triggerMode == kExternalTrigger) {
            status->PRF = m_frequency;
        } else {
            if (!QueryText("04R", 9, reply)) return FailStatus(status, reply);
            status->PRF = ReplyInt(platform::ParseIntPrefix(reply) * 1000.0, 0);  // kHz
        }
    }
    if (flags & kStatusIA) {
        if (!QueryText("04J", 12, reply)) return FailStatus(status, reply);
        if (!ReplyFrom(reply, 4, value)) return FailStatus(status, kCommError);
        status->IA = platform::ParseRealPrefix(value);
    }
    if (flags & kStatusIS) {
        if (!QueryText("04A", 12, reply)) return FailStatus(status, reply);
        if (!ReplyFrom(reply, 3, value)) return FailStatus(status, kCommError);
        status->IS = platform::ParseRealPrefix(value);
    }
    return 1;
}
