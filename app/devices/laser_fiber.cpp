/*
 * Turns power, frequency and burst settings of two fiber lasers into controller text lines or, for
 * the JPT laser, optionally into serial commands. SetPara has to come first: it stores the
 * borrowed controller pointer through which MccSend and MccQuery work. Open then brings the
 * controller up and sends the start lines. In LASER_FIBER the stored channel picks the command
 * set; in LASER_JPT_FIBER the flags kept by SetControlModes pick the route. A setter's 1 means the
 * command was issued, not that the laser accepted it.
 */
#include "app/devices/laser_fiber.h"

#include <algorithm>
#include <cmath>

#include "app/devices/laser_para.h"
#include "app/devices/laser_status.h"
#include "app/motion/mcc.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

constexpr int kFiberReplySize = 50;

// Gives 0 only for a missing controller; what the controller's own Send returns is not passed on.
int MccSend(XIMCC* mcc, const std::string& command) {
    if (!mcc) return 0;
    mcc->Send(command.c_str());
    return 1;
}

// The reply lands in a local buffer and is dropped, so callers learn no more than from MccSend.
int MccQuery(XIMCC* mcc, const std::string& command) {
    if (!mcc) return 0;
    char reply[kFiberReplySize] = {};
    mcc->Query(reply, kFiberReplySize, command.c_str());
    return 1;
}

// Brings the controller up when the executor has not opened it yet.
void BringUp(XIMCC* mcc) {
    // The IsOpened test keeps a second Open of the laser from initialising a controller that is
    // already running.
    if (mcc && mcc->IsEnabled() && !mcc->IsOpened()) mcc->InitAndOpen();
}

// Half the period in µs, for the controller's pulse-period line; 0 when there is no period.
bool HalfPeriodUs(const char* name, int hz, double& half) {
    if (hz <= 0) {
        DeviceLogger().WriteLine(CLogger::ERROR, "%s: frequency %d Hz refused, it gives no period", name, hz);
        return false;
    }
    // 20000 Hz has a period of 50 µs and gives 25. For 0 or less the function has already
    // returned, which avoids the division by zero and leaves half untouched.
    half = 1000000.0 / hz * 0.5;
    return true;
}

// %03d pads but does not cut: 50 becomes "050", while 1000 would take four digits.
std::string ThreeDigits(const char* prefix, int value) { return platform::FormatC("%s%03d*", prefix, value); }

}  // namespace

int FiberPowerValue(double percent) {
    // Rounding up keeps small settings above zero: 0.1 % is 0.255 and becomes 1, and 50 % is 127.5
    // and becomes 128. The clamp then holds negative or excessive percentages within the 8-bit
    // range.
    const double v = std::ceil(percent * 2.55);
    return static_cast<int>(std::clamp(v, 0.0, 255.0));
}

// A value of -1 marks a query the laser cannot answer. The remaining requested fields are still
// filled after such a miss, and flags without a branch here do not affect the result.
int AssembleFiberStatus(XILaser& laser, TLaserUVStatus* status, int flags) {
    if (!status) return 0;
    int result = 1;
    if (flags & kStatusDIO) {
        status->DIO = laser.GetDiodeState();
        if (status->DIO == -1) result = 0;
    }
    if (flags & kStatusIS) {
        status->IS = laser.GetCurrent();
        if (status->IS == -1.0) result = 0;
    }
    if (flags & kStatusIA) {
        status->IA = laser.GetActualCurrent();
        if (status->IA == -1.0) result = 0;
    }
    if (flags & kStatusPWF) {
        const double g = laser.GetPower();
        // Power is kept in tenths, so 50.5 is stored as 505. Zero and negative values skip the
        // scaling; otherwise -1 would become -10 and the test below would miss it.
        status->PWF = g > 0 ? static_cast<int>(10.0 * g) : static_cast<int>(g);
        if (status->PWF == -1) result = 0;
    }
    if (flags & kStatusPRF) {
        status->PRF = laser.GetFrequency();
        if (status->PRF == -1) result = 0;
    }
    return result;
}

// ---- LASER_FIBER -------------------------------------------------------------

int LASER_FIBER::Send(const std::string& command) { return MccSend(m_mcc, command); }
int LASER_FIBER::Query(const std::string& command) { return MccQuery(m_mcc, command); }

// The start lines go to the command set of the current channel, so SetChannel has to precede Open
// when the second set is wanted.
int LASER_FIBER::Open() {
    if (!m_mcc) {
        DeviceLogger().WriteLine(CLogger::ERROR, "LASER_FIBER: no controller to reach the laser through");
        return 0;
    }
    BringUp(m_mcc);
    const std::string flc = Flc();
    Send(platform::FormatC("%s ES,%d", flc.c_str(), 1));
    platform::SleepMs(20);
    Send(platform::FormatC("%s MO,%d", flc.c_str(), 1));
    Send(platform::FormatC("%s PW,%d", flc.c_str(), 0));
    Send(platform::FormatC("%s PA,%d", flc.c_str(), 0));
    Send(platform::FormatC("%s QW,%d", flc.c_str(), 100));
    Send(platform::FormatC("%s %d,%.4f", m_channel == 0 ? "SPWM" : "SPWM2", 50000, 50.0));
    Send(platform::FormatC("%s PW,%d", flc.c_str(), 200));
    return 1;
}

int LASER_FIBER::SetPara(const TLaserUVPara* para) {
    // The cast gives null for a null pointer as well as for a record of another class, so one test
    // refuses both and the earlier controller stays in place.
    const auto* p = dynamic_cast<const TFIBERMODELPara*>(para);
    if (!p || p->typeId != 8) return 0;
    m_mcc = p->mcc;
    return 1;
}

int LASER_FIBER::SetPower(double percent) {
    return Query(platform::FormatC(m_channel == 0 ? "M6D%d" : "M8D%d", FiberPowerValue(percent)));
}

int LASER_FIBER::SetFrequency(int hz) {
    double h = 0;
    if (!HalfPeriodUs(GetName(), hz, h)) return 0;
    // The same half period goes to X and Y, so 20000 Hz on channel 0 is sent as "G12X25Y25".
    return Send(platform::FormatC(m_channel == 0 ? "G12X%gY%g" : "G13X%gY%g", h, h));
}

int LASER_FIBER::SetBurst(int count) {
    // Checked up front because the results of the lines below are not looked at; it also spares
    // the two pauses when there is no controller.
    if (!m_mcc) return 0;
    const std::string flc = Flc();
    Send(platform::FormatC("%s PW,%d", flc.c_str(), 0));
    platform::SleepMs(60);
    Send(platform::FormatC("%s PA,%d", flc.c_str(), 0));
    Send(platform::FormatC("%s QW,%d", flc.c_str(), count));
    platform::SleepMs(60);
    return 1;
}

int LASER_FIBER::SetChannel(int channel) {
    // Nothing is sent here; the next command uses the new set. 0 means the first set and any other
    // number the second.
    m_channel = channel;
    return 1;
}

int LASER_FIBER::GetStatus(TLaserUVStatus* status, int flags) { return AssembleFiberStatus(*this, status, flags); }

// ---- LASER_JPT_FIBER -----------------------------------------------------------

std::string LASER_JPT_FIBER::PowerCommand(double percent) {
    // The fraction is cut off, not rounded: 50.9 gives "$27;050*".
    int p = static_cast<int>(percent);
    if (p < 0) p = 1;
    if (p > 100) p = 100;
    return ThreeDigits("$27;", p);
}

// Does not limit the value itself; SetFrequency caps it at 999 first so that it fits the three
// digits.
std::string LASER_JPT_FIBER::FrequencyCommand(int hz) { return ThreeDigits("$28;", hz); }
std::string LASER_JPT_FIBER::BurstCommand(int count) { return ThreeDigits("$29;", count); }

std::string LASER_JPT_FIBER::ModeCommand(int power, int burst, int frequency, int fourth) {
    // Each flag has its own binary weight, so the arguments must be 0 or 1. Power and frequency
    // on, the others off, is 1 + 4 and gives "$31;05*".
    return platform::FormatC("$31;%02d*", power + 2 * burst + 4 * frequency + 8 * fourth);
}

int LASER_JPT_FIBER::Send(const std::string& command) { return MccSend(m_mcc, command); }
int LASER_JPT_FIBER::Query(const std::string& command) { return MccQuery(m_mcc, command); }

// The setters do not pass this result on: on the serial route they return 1 whatever the laser
// answers.
int LASER_JPT_FIBER::SerialRequest(const std::string& command) {
    if (!LinkOpen()) return 0;
    const std::string reply = Exchange(command, 250, 12);
    return !reply.empty() && reply[0] != '$' ? 1 : 0;
}

int LASER_JPT_FIBER::Open() {
    // A failed serial link ends the opening before the controller is touched.
    if (!CSerialLaser::Open()) return 0;
    BringUp(m_mcc);
    Query(platform::FormatC("SPWM %d,%d", 50000, 50));
    platform::SleepMs(100);
    Query(platform::FormatC("FLC PA,%d", 0));
    Query(platform::FormatC("FLC ES,%d", 1));
    Query(platform::FormatC("FLC MO,%d", 1));
    Query(platform::FormatC("FLC PW,%d", 0));
    return 1;
}

int LASER_JPT_FIBER::SetPara(const TLaserUVPara* para) {
    const auto* p = dynamic_cast<const TJPTFIBERMODELPara*>(para);
    if (!p || p->typeId != 13) return 0;
    m_mcc = p->mcc;
    return 1;
}

int LASER_JPT_FIBER::SetPower(double percent) {
    // The two routes scale differently: 50 % is "$27;050*" on the serial link and "M6D128" on the
    // controller.
    if (m_serialPower) {
        SerialRequest(PowerCommand(percent));
        return 1;
    }
    return Query(platform::FormatC("M6D%d", FiberPowerValue(percent)));
}

int LASER_JPT_FIBER::SetFrequency(int hz) {
    const int f = std::min(hz, 999);
    // Kept before anything is sent, so StoredFrequency shows the limited request even if the
    // controller route then refuses it.
    m_frequency = f;
    if (m_serialFrequency) {
        SerialRequest(FrequencyCommand(f));
        return 1;
    }
    double h = 0;
    if (!HalfPeriodUs(GetName(), f, h)) return 0;
    return Send(platform::FormatC("G12X%gY%g", h, h));
}

int LASER_JPT_FIBER::SetBurst(int count) {
    if (m_serialBurst) {
        SerialRequest(BurstCommand(count));
        return 1;
    }
    if (!Query(platform::FormatC("FLC QW %d", count))) return 0;
    platform::SleepMs(60);
    return 1;
}

int LASER_JPT_FIBER::SetControlModes(int power, int burst, int frequency, int fourth) {
    // The flags are stored before the mode command goes out and do not depend on its answer, so
    // later setters switch route at once.
    m_serialPower = power;
    m_serialBurst = burst;
    m_serialFrequency = frequency;
    m_fourth = fourth;
    SerialRequest(ModeCommand(power, burst, frequency, fourth));
    return 1;
}

int LASER_JPT_FIBER::GetStatus(TLaserUVStatus* status, int flags) { return AssembleFiberStatus(*this, status, flags); }
