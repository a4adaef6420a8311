#include "app/devices/laser_inngu_pluse355.h"

#include <cstring>

#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "platform/core/text.h"

namespace {

constexpr size_t kPluseMinReply = 6;

}  // namespace

std::string EncodeInngu6(int value) {
    const auto v = static_cast<uint32_t>(value) & 0xFFFFFF;
    std::string text(6, '0');
    for (int i = 0; i < 6; ++i) text[static_cast<size_t>(i)] = static_cast<char>('0' + ((v >> (4 * (5 - i))) & 0xF));
    return text;
}

int DecodeInngu6(std::string_view text) {
    if (text.size() < kPluseMinReply) return 0;
    int value = 0;
    for (size_t i = 0; i < kPluseMinReply; ++i) value = value * 16 + (static_cast<unsigned char>(text[i]) - '0');
    return value;
}

int LASERUV_INNGU_PLUSE355::SendRequest(const std::string& command, std::string* reply) {
    if (!LinkOpen()) return 0;
    auto lock = LockRequests();
    const std::string received = Exchange(command, 20, 6);
    if (received.size() < kPluseMinReply) {
        if (reply) *reply = kCommError;
        return 0;
    }
    if (reply) *reply = received;
    const bool refused = received.compare(0, 5, "LOCAL") == 0 || received.compare(0, 5, "ERROR") == 0;
    return refused ? 0 : 1;
}

bool LASERUV_INNGU_PLUSE355::QueryDecoded(const char* command, int& value, std::string& reply) {
    if (!SendRequest(command, &reply)) return false;
    value = DecodeInngu6(reply);
    return true;
}

int LASERUV_INNGU_PLUSE355::SetPara(const TLaserUVPara* para) { return AcceptRecord(para, 6); }

int LASERUV_INNGU_PLUSE355::SetPower(double percent) {
    const int p = static_cast<int>(percent);
    if (p < 0 || p > 100) return 0;
    m_power = p;
    if (m_externalTrigger) return CardTiming(m_frequency, m_power, m_channel);
    return SendRequest("PWM=" + EncodeInngu6((105 - p) * 4) + "\n", nullptr);
}

int LASERUV_INNGU_PLUSE355::SetFrequency(int hz) {
    m_frequency = hz;
    if (m_externalTrigger) return CardTiming(m_frequency, m_power, m_channel);
    if (hz < 16000 || hz > 100000) return 0;
    return SendRequest("PRF=" + EncodeInngu6(hz) + "\n", nullptr);
}

int LASERUV_INNGU_PLUSE355::SetCurrent(double amperes) {
    if (amperes < 0) return 0;
    return SendRequest("IDI=" + EncodeInngu6(static_cast<int>(10.0 * amperes + 0.5)) + "\n", nullptr);
}

int LASERUV_INNGU_PLUSE355::SetDiode(int on) { return SendRequest(platform::FormatC("DIO=%06d\n", on), nullptr); }
int LASERUV_INNGU_PLUSE355::SetEmission(int on) { return SendRequest(platform::FormatC("QSW=%06d\n", on), nullptr); }
int LASERUV_INNGU_PLUSE355::SetShutter(int open) { return SendRequest(platform::FormatC("SHT=%06d\n", open), nullptr); }

int LASERUV_INNGU_PLUSE355::SetExternalTrigger(int on) {
    m_externalTrigger = on;
    return SendRequest(platform::FormatC("EXT=%06d\n", on), nullptr);
}

int LASERUV_INNGU_PLUSE355::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}

int LASERUV_INNGU_PLUSE355::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    const struct {
        int flag;
        const char* command;
        int* field;
    } states[] = {
        {kStatusDIO, "?DIO\n", &status->DIO},
        {kStatusQSW, "?QSW\n", &status->QSW},
        {kStatusSHT, "?SHT\n", &status->SHT},
        {kStatusEXT, "?EXT\n", &status->EXT},
    };
    for (const auto& s : states) {
        if ((flags & s.flag) && !QueryDecoded(s.command, *s.field, reply)) return FailStatus(status, reply);
    }
    if (flags & kStatusPRF) {
        if (!QueryDecoded("?PRF\n", status->PRF, reply)) return FailStatus(status, reply);
        if (m_externalTrigger) status->PRF = m_frequency;
    }
    if (flags & kStatusPWF) {
        int w = 0;
        if (!QueryDecoded("?PWM\n", w, reply)) return FailStatus(status, reply);
        status->PWF = m_externalTrigger ? m_power.load() : (420 - w) / 4;
    }
    if (flags & kStatusIA) {
        int tenths = 0;
        if (!QueryDecoded("?IDI\n", tenths, reply)) return FailStatus(status, reply);
        status->IA = tenths / 10.0;
    }
    if (flags & kStatusIS) status->IS = status->IA;
    return 1;
}
