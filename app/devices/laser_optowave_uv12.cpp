#include "app/devices/laser_optowave_uv12.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/motion/scanner.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

constexpr const char* kMutexName = "LASERUV_OPTOWAVE_UV12";
constexpr const char* kCommError = "COMMUNICATION ERROR";
// A reply shorter than this is a communication failure whatever it says.
constexpr int kOptowaveMinReply = 8;

}  // namespace

LASERUV_OPTOWAVE_UV12::LASERUV_OPTOWAVE_UV12() { platform::NamedMutex(kMutexName); }

int LASERUV_OPTOWAVE_UV12::Init() {
    m_link.SetSettings("9600,N,8,1");
    if (!m_link.IsEnabled()) return 0;
    if (m_link.IsInitialised()) return 1;
    return m_link.InitLink();
}

int LASERUV_OPTOWAVE_UV12::Open() {
    if (m_link.IsOpened()) return 1;
    if (!m_link.IsEnabled()) return 0;
    if (!m_link.IsInitialised() && !m_link.InitLink()) return 0;
    return m_link.OpenLink();
}

int LASERUV_OPTOWAVE_UV12::Close() {
    if (m_link.IsOpened()) m_link.CloseLink();
    return 1;
}

void LASERUV_OPTOWAVE_UV12::Attach(const TRS232Para& para) {
    if (m_link.IsInitialised()) return;
    m_link.Para().port = para.port;
    m_link.Para().notifyWindow = para.notifyWindow;
    m_link.Para().messageNumber = para.messageNumber;
    m_link.Para().monitor = para.monitor;
}

int LASERUV_OPTOWAVE_UV12::SendRequest(const std::string& command, std::string* reply, int replySize) {
    if (!m_link.IsOpened()) return 0;
    std::lock_guard<std::recursive_timed_mutex> lock(platform::NamedMutex(kMutexName));
    m_link.Write(command.data(), static_cast<int>(command.size()), 20);
    platform::SleepMs(200);
    char buffer[XIRS232::kMaxReply + 1] = {};
    const int wait = (!command.empty() && command[0] == '?') ? 20 : 250;
    const int received = m_link.ReadRaw(buffer, sizeof buffer, wait);
    if (ITrafficMonitor* monitor = m_link.Para().monitor) {
        const int shown = std::min(received, 8);
        monitor->OnReceived(std::vector<uint8_t>(buffer, buffer + shown));
    }
    if (received >= kOptowaveMinReply) {
        const bool refused = std::strncmp(buffer, "LOCAL", 5) == 0 || std::strncmp(buffer, "ERROR", 5) == 0;
        if (reply) reply->assign(buffer, static_cast<size_t>(std::min(received, std::max(replySize - 1, 0))));
        return refused ? 0 : 1;
    }
    if (reply) *reply = kCommError;
    return 0;
}

bool LASERUV_OPTOWAVE_UV12::QueryInt(const char* command, int& value, std::string* reply) {
    std::string text;
    if (!SendRequest(command, &text, 100)) {
        if (reply) *reply = text;
        return false;
    }
    value = platform::ParseIntPrefix(text);
    return true;
}

int LASERUV_OPTOWAVE_UV12::SetPara(const TLaserUVPara* para) {
    if (!para || para->typeId != 0) return 0;
    const auto* p = dynamic_cast<const TOPTOWAVEUV12Para*>(para);
    if (!p) return 0;
    m_minFrequency = p->minFrequency;
    m_maxFrequency = p->maxFrequency;
    return 1;
}

int LASERUV_OPTOWAVE_UV12::SendTiming() {
    XIScanner* card = ConnectedScanner();
    if (!card) return 0;
    // Before any frequency was accepted the period is unbounded: nothing is timed then.
    if (m_frequency <= 0) return 1;
    const double half = 8000000.0 / m_frequency * 0.5;
    const double pulse = 2.0 * half * m_power / 100.0;
    card->SetLaserTiming(half, pulse, pulse, m_channel, 1);
    return 1;
}

int LASERUV_OPTOWAVE_UV12::SetPower(double percent) {
    const double p = std::clamp(percent, 0.0, 99.0);
    m_power = static_cast<int>(p);
    if (m_externalTrigger) return SendTiming();
    return SendRequest(platform::FormatC("PWF=%d\r\n", static_cast<int>(10.0 * p)), nullptr, 0);
}

int LASERUV_OPTOWAVE_UV12::SetFrequency(int hz) {
    if (hz < m_minFrequency || hz > m_maxFrequency) return 0;
    m_frequency = hz;
    if (m_externalTrigger) return SendTiming();
    return SendRequest(platform::FormatC("PRF=%d\r\n", hz), nullptr, 0);
}

int LASERUV_OPTOWAVE_UV12::GetStatus(TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    std::string reply;
    auto fail = [&]() {
        status->failed = 1;
        status->errorText = reply;
        return 0;
    };
    const struct {
        int flag;
        const char* command;
        int* field;
    } simple[] = {
        {kStatusDIO, "?DIO\r\n", &status->DIO},
        {kStatusQSW, "?QSW\r\n", &status->QSW},
        {kStatusSHT, "?SHT\r\n", &status->SHT},
        {kStatusEXT, "?EXT\r\n", &status->EXT},
    };
    for (const auto& q : simple) {
        if ((flags & q.flag) && !QueryInt(q.command, *q.field, &reply)) return fail();
    }
    if (flags & kStatusPRF) {
        if (m_externalTrigger) {
            status->PRF = m_frequency;
        } else if (!QueryInt("?PRF\r\n", status->PRF, &reply)) {
            return fail();
        }
    }
    if (flags & kStatusPWF) {
        if (m_externalTrigger) {
            status->PWF = 10 * m_power;
        } else if (!QueryInt("?PWF\r\n", status->PWF, &reply)) {
            return fail();
        }
    }
    if (flags & kStatusIA) {
        int tenths = 0;
        if (!QueryInt("?IDI\r\n", tenths, &reply)) return fail();
        status->IA = tenths / 10.0;
    }
    if (flags & kStatusIS) status->IS = status->IA;
    return 1;
}

int LASERUV_OPTOWAVE_UV12::SetDiode(int on) { return SendRequest(platform::FormatC("DIO=%d\r\n", on), nullptr, 0); }

int LASERUV_OPTOWAVE_UV12::SetCurrent(double amperes) {
    if (amperes < 0) return 0;
    return SendRequest(platform::FormatC("IDI=%d\r\n", static_cast<int>(10.0 * amperes + 0.5)), nullptr, 0);
}

double LASERUV_OPTOWAVE_UV12::GetCurrent() {
    int v = 0;
    return QueryInt("?IDI\r\n", v) ? v / 10.0 : -1.0;
}

int LASERUV_OPTOWAVE_UV12::SetEmission(int on) { return SendRequest(platform::FormatC("QSW=%d\r\n", on), nullptr, 0); }

int LASERUV_OPTOWAVE_UV12::SetShutter(int open) {
    return SendRequest(platform::FormatC("SHT=%d\r\n", open), nullptr, 0);
}

int LASERUV_OPTOWAVE_UV12::SetExternalTrigger(int on) {
    m_externalTrigger = on;
    return SendRequest(platform::FormatC("EXT=%d\r\n", on), nullptr, 0);
}

double LASERUV_OPTOWAVE_UV12::GetTemperature() {
    int v = 0;
    return QueryInt("?TDI\r\n", v) ? v / 10000.0 : -1.0;
}

int LASERUV_OPTOWAVE_UV12::GetErrorCode() {
    int v = 0;
    return QueryInt("?STA\r\n", v) ? v : 0;
}

int LASERUV_OPTOWAVE_UV12::GetAowValue() {
    int v = 0;
    return QueryInt("?AOW\r\n", v) ? v : 0;
}

int LASERUV_OPTOWAVE_UV12::SetChannel(int channel) {
    m_channel = channel;
    return 1;
}
