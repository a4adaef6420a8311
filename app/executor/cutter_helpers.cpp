// The executor's motion and IO helpers: one controller command each, with the exact
// texts, conversions and bit layouts the rest of the program relies on.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

#include "app/devices/device_notice.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_texts.h"
#include "app/motion/device_factory.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

// The status firmware date: read by the first motor status of the run.
std::atomic<int> g_statusFirmwareDate{0};
// GetMotorStatus takes this flag with an exchange, so one call alone asks for the version, even
// when several threads start together.
std::atomic<bool> g_readStatusFirmwareDate{true};

// The two inclusive upper bounds of the old status layouts.
constexpr int kOldHomeFlagDate = 20170508;
// Up to and including this date bit 3 of the status reply is read directly as flag 18; after it
// the bit is inverted and flag 19 comes from bit 5.
constexpr int kOldEnableDate = 20180702;
// The word 0x880000, returned when there is no controller or the status query fails.
constexpr uint32_t kStatusQueryFailed = (1u << 19) | (1u << 23);

bool Bit(long long value, int bit) { return ((value >> bit) & 1) != 0; }

// The 8 digits after "MCC:" of a version reply; 0 without them.
int FirmwareDate(const std::string& reply) {
    const size_t at = reply.find("MCC:");
    if (at == std::string::npos) return 0;
    // The four skipped characters are "MCC:" itself, so substr always starts inside the reply or
    // at its end. "MCC:20220315" gives 20220315, a number whose size order is date order, which
    // lets the callers compare with < and >.
    return platform::ParseIntPrefix(reply.substr(at + 4, 8));
}

}  // namespace

// Both values are process-wide, not per cutter. After this call the next GetMotorStatus that
// reaches the dated layout asks for the version again.
void DVCutter::ResetStatusFirmwareDate() {
    g_statusFirmwareDate = 0;
    g_readStatusFirmwareDate = true;
}

// Takes eight samples 4 ms apart and reports the bit as set when at least six show it, so one or
// two stray reads do not change the answer. Inputs come from M69, outputs from M39. A call
// therefore blocks for at least 32 ms.
bool DVCutter::ReadIOBit(int bit, bool input) {
    // The 64-bit constant keeps bit 31 a positive mask; the reply is parsed as 64 bits for the
    // same reason. A bit number outside 0 to 31 is moved to the nearer end.
    const long long mask = 1LL << std::clamp(bit, 0, 31);
    int set = 0;
    for (int i = 0; i < 8; ++i) {
        const long long word = platform::ParseInt64Prefix(QueryText(m_mcc.get(), input ? "M69" : "M39", 100));
        if (word & mask) ++set;
        platform::SleepMs(4);
    }
    return set > 5;
}

// M39 carries the whole output word, so one bit is changed by reading, altering and writing back
// all of them. The lock spans all three steps; without it two callers could read the same word and
// the later write would undo the earlier one. With M39 at 5, setting bit 3 sends M39=13.
void DVCutter::SetOutputBit(int bit, bool on) {
    if (!m_mcc || bit < 0 || bit > 31) return;
    std::lock_guard<std::mutex> lock(m_outputWordMutex);
    long long word = platform::ParseInt64Prefix(QueryText(m_mcc.get(), "M39", 50));
    word = on ? (word | (1LL << bit)) : (word & ~(1LL << bit));
    m_mcc->Send(FormatC("M39=%lld", word).c_str());
}

// The same read, change and write as SetOutputBit, but on the IO board and with a lock of its own.
// False means that there is no board or that it refused the write.
bool DVCutter::ChangeOutputBits(uint32_t setMask, uint32_t clearMask) {
    if (!m_io) return false;
    std::lock_guard<std::mutex> lock(m_ioWordMutex);
    // Clearing comes before setting, so a bit named in both masks ends set. From 0x0F, clear 0x03
    // leaves 0x0C and set 0x30 gives 0x3C.
    const uint32_t word = (m_io->ReadOutputs() & ~clearMask) | setMask;
    return m_io->WriteOutputs(word) != 0;
}

// Kinds 1 and 2 switch outputs 2 and 1 together; the other kinds switch output 1 alone. The call
// sleeps through the whole pattern and returns with the outputs switched off.
void DVCutter::PulseAlarm(int kind, int milliseconds, int count) {
    if (!m_mcc || !m_factory) return;
    const auto send = [this](int output, int on) { m_mcc->Send(m_factory->GetOutputCmd(output, on).c_str()); };
    for (int i = 0; i < count; ++i) {
        if (kind == 1 || kind == 2) {
            send(2, 1);
            send(1, 1);
            // A negative time is raised to 0 first, since the cast to unsigned would turn it into
            // a wait of weeks.
            platform::SleepMs(static_cast<uint32_t>(std::max(milliseconds, 0)));
            send(2, 0);
            send(1, 0);
        } else {
            send(1, 1);
            platform::SleepMs(static_cast<uint32_t>(std::max(milliseconds, 0)));
            send(1, 0);
        }
        // The gap lies between pulses only: two pulses of 300 ms take 300 + 500 + 300 = 1100 ms.
        if (i + 1 < count) platform::SleepMs(500);
    }
}

void DVCutter::SetWorkOriginHere() {
    // Output 1 is held on for a full second and the call blocks meanwhile; the origin is set only
    // after the output is off again.
    if (m_mcc && m_factory) {
        m_mcc->Send(m_factory->GetOutputCmd(1, 1).c_str());
        platform::SleepMs(1000);
        m_mcc->Send(m_factory->GetOutputCmd(1, 0).c_str());
    }
    if (XIMCC* serving = ServingMcc()) {
        double x = 0, y = 0;
        if (m_platform == 2) {
            serving->SetOrigin2Here(&x, &y);
        } else {
            serving->SetOrigin1Here(&x, &y);
        }
    }
    // With a camera axis, motor 8's position is stored along with the new origin. If the motor
    // reports no scale, GetAxisPosition leaves 0 and that is what is stored.
    if (m_settings.GlobalPara.Info.HaveCCDAxis) {
        double position = 0;
        GetAxisPosition(8, &position);
        m_cameraAxisPosition = position;
    }
}

double DVCutter::ReadAnalogInput(int channel) {
    return platform::ParseRealPrefix(QueryText(m_mcc.get(), FormatC("*EAI%d", channel), 255)) *
           m_settings.DevicePara.Info.PowerCaliFactor;
}

// The percentage is limited to 0 to 100 and scaled to MaxAnalogVolt: 40 percent of 5 gives 2.0000.
// The value goes to the configured motor number and to the one after it, so setting 4 addresses #4
// and #5.
void DVCutter::SetAnalogPower(double percent) {
    if (!m_mcc) return;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const double value = std::clamp(percent, 0.0, 100.0) / 100.0 * d.MaxAnalogVolt;
    m_mcc->Send(FormatC("#%dD%.4f", d.AxisCtrlAnalogVolt.Get(), value).c_str());
    m_mcc->Send(FormatC("#%dD%.4f", d.AxisCtrlAnalogVolt + 1, value).c_str());
}

// The date named here is itself too old, as the comparison is strict. A reply without "MCC:"
// counts as date 0 and gives false. The version is asked on each call, unlike the date that
// GetMotorStatus keeps.
bool DVCutter::IsMccFirmwareAfter20200925() {
    return FirmwareDate(QueryText(m_mcc.get(), "ver", 255)) > 20200925;
}

// Each channel is opened before its first setting and starts at level 0, so the light stays dark
// until SetLightPwm raises it.
void DVCutter::OpenLightPwm() {
    if (!m_mcc || !IsMccFirmwareAfter20200925()) return;
    m_mcc->Send("EPWM OPEN");
    m_mcc->Send(FormatC("EPWM %d,%d", 50000, 0).c_str());
    m_mcc->Send("EPWM2 OPEN");
    m_mcc->Send(FormatC("EPWM2 %d,%d", 50000, 0).c_str());
}

// The head is checked before the firmware query, so an unknown head sends nothing at all, not even
// "ver". Level 0 to 255 becomes a whole percentage with the fraction dropped: 128 * 100 / 255
// gives 50, and levels 1 and 2 give 0.
void DVCutter::SetLightPwm(int head, int level) {
    if (head != 1 && head != 2) return;
    if (!m_mcc || !IsMccFirmwareAfter20200925()) return;
    m_mcc->Send(FormatC(head == 1 ? "EPWM %d,%d" : "EPWM2 %d,%d", 50000, level * 100 / 255).c_str());
}

void DVCutter::CloseLightPwm() {
    if (!m_mcc || !IsMccFirmwareAfter20200925()) return;
    m_mcc->Send("EPWM CLOSE");
    m_mcc->Send("EPWM2 CLOSE");
}

// The scale is the number after the first '>' in the reply: "#3->1600Z" gives 1600. A reply
// without '>' gives 0, which GetAxisPosition treats as having no scale.
int DVCutter::GetAxisScale(int motor) {
    const std::string reply = QueryText(m_mcc.get(), FormatC("#%d->", motor), 256);
    const size_t at = reply.find('>');
    return at == std::string::npos ? 0 : platform::ParseIntPrefix(reply.substr(at + 1));
}

// The scale is asked from the controller on every move and turns millimetres into counts: 2.5 mm
// at 1600 becomes 4000.0000. The "j=" form names a target position, while "j:" in MoveAxis8By
// names a distance.
int DVCutter::MoveAxisTo(int motor, double mm) {
    const int scale = GetAxisScale(motor);
    if (m_mcc) m_mcc->Send(FormatC("#%dj=%.4f", motor, scale * mm).c_str());
    return 1;
}

int DVCutter::MoveAxis8By(double mm) {
    const int scale = GetAxisScale(8);
    if (m_mcc) m_mcc->Send(FormatC("#%dj:%.4f", 8, scale * mm).c_str());
    return 1;
}

int DVCutter::JogAxis(int motor, bool positive) {
    if (m_mcc) m_mcc->Send(FormatC("#%dj%c", motor, positive ? '+' : '-').c_str());
    return 1;
}

// The inverse of MoveAxisTo: counts divided by the scale. The result is 1 when a position was
// worked out and 0 when the scale is zero; mm may be null in both cases.
int DVCutter::GetAxisPosition(int motor, double* mm) {
    const double counts = platform::ParseRealPrefix(QueryText(m_mcc.get(), FormatC("#%dp", motor), 256));
    const int scale = GetAxisScale(motor);
    // A motor without a scale has no position in millimetres.
    if (scale == 0) {
        if (mm) *mm = 0;
        return 0;
    }
    if (mm) *mm = counts / scale;
    return 1;
}

bool DVCutter::IsAxisInPosition(int motor) { return QueryInt(m_mcc.get(), FormatC("M%d05", motor), 255) != 0; }

// Bits 0 and 1 of the status reply are the two limits, the same bits that GetMotorStatus moves to
// flags 21 and 22. Either one is enough.
bool DVCutter::IsAxisOnLimit(int motor) {
    return (platform::ParseInt64Prefix(QueryText(m_mcc.get(), FormatC("#%dMS", motor), 255)) & 3) != 0;
}

// The same mask as IsAxisOnLimit, but on an M-variable: motor 3 is read from M313.
bool DVCutter::IsAxisLimitFlagSet(int motor) {
    return (platform::ParseInt64Prefix(QueryText(m_mcc.get(), FormatC("M%d13", motor), 255)) & 3) != 0;
}

// Queries all eight motors first, then reports the first one on a limit in the order of the
// control mode. Motors outside that order are ignored even when they stand on a limit. When
// nothing is found, axis keeps its old value.
bool DVCutter::FindAxisOnLimit(int* axis) {
    // Nine entries let the motor number be the index; entry 0 is unused.
    bool onLimit[9] = {};
    for (int motor = 1; motor <= 8; ++motor) onLimit[motor] = IsAxisOnLimit(motor);
    const int mode = AxisCtrlMode();
    const bool z = m_settings.DevicePara.Info.HaveAxisZ != 0;
    std::vector<int> order;
    if (mode == 1) {
        order = {1, 2};
        if (z) order.push_back(3);
        order.push_back(4);
    } else if (mode == 2) {
        order = {1, 2};
        // In mode 2 the Z setting adds motors 5 and 6 where the other modes add motor 3.
        if (z) order.insert(order.end(), {5, 6});
    } else {
        order = {1, 2};
        if (z) order.push_back(3);
    }
    for (int motor : order) {
        if (onLimit[motor]) {
            if (axis) *axis = motor;
            return true;
        }
    }
    return false;
}

// Both variables have to match, and the second is asked only when the first reads 6.
bool DVCutter::IsFollowingAxis(int motor) {
    return QueryInt(m_mcc.get(), FormatC("I%d02", motor), 255) == 6 &&
           QueryInt(m_mcc.get(), FormatC("I%d06", motor), 255) == 1;
}

// Compares two counts from a single reply: the number after the first colon and the one after
// "USR:". A difference of up to 2 counts passes, so 100 against 101 is consistent and 100 against
// 103 is not.
bool DVCutter::IsAxisPositionConsistent(int motor) {
    const std::string reply = QueryText(m_mcc.get(), FormatC("#%dV", motor), 256);
    // A reply without its fields cannot show an inconsistency.
    const size_t colon = reply.find(':');
    const size_t usr = reply.find("USR:");
    if (colon == std::string::npos || usr == std::string::npos) return true;
    const size_t comma = reply.find(',', colon + 1);
    if (comma == std::string::npos) return true;
    const long long a = platform::ParseInt64Prefix(reply.substr(colon + 1, comma - colon - 1));
    const long long b = platform::ParseInt64Prefix(reply.substr(usr + 4));
    // A USR count of exactly plus or minus 100000000 is left out of the comparison and passes
    // whatever the other count is.
    if (b == 100000000 || b == -100000000 || std::llabs(b - a) < 3) return true;
    // The second query serves the log alone; the verdict stands on the first reply, so the logged
    // counts may already differ from those that failed.
    const std::string again = QueryText(m_mcc.get(), FormatC("#%dV", motor), 256);
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%dV%s", motor, again.c_str());
    return false;
}

XISM* DVCutter::SmMotor(int motor) const {
    // Only motor 3 of hardware number 4 runs on the SM device.
    if (motor != 3 || m_settings.DeviceFactoryPara.HardwareNumber != 4) return nullptr;
    return m_sm.get();
}

// Builds one status word from three sources, chosen by the controller's name: the SM device, an
// M-variable passed on as it is, or the "MS" reply, whose bits are moved into place here. In the
// last case flag 17 comes from bit 8, 21 and 22 from the limit bits, and 24 is home complete.
uint32_t DVCutter::GetMotorStatus(int motor, bool extended) {
    if (!m_mcc) return kStatusQueryFailed;
    const char* name = m_mcc->GetName();
    const bool maker = std::strcmp(name, "MCC_TEST_BASIC") == 0;
    if (!maker && std::strcmp(name, "MCC_ACS_SPIIPLUS") != 0) {
        if (XISM* sm = SmMotor(motor)) {
            // The board's first word in the low half, its limits in the high one.
            const uint16_t w = sm->StatusWord(0);
            // The device word keeps its own bits below 16. Flags 18, 19 and 23 are set regardless
            // of it, and bits 2 and 1 are repeated as flags 21 and 22.
            uint32_t word = w | (1u << 18) | (1u << 19) | (1u << 23);
            if (Bit(w, 2)) word |= 1u << 21;
            if (Bit(w, 1)) word |= 1u << 22;
            return word;
        }
        // Motors 1 to 3 have their own variables; every other number reads M108.
        const char* variable = motor == 1 ? "M100" : motor == 2 ? "M102" : motor == 3 ? "M104" : "M108";
        return static_cast<uint32_t>(QueryInt(m_mcc.get(), variable, 255));
    }
    if (g_readStatusFirmwareDate.exchange(false)) g_statusFirmwareDate = FirmwareDate(QueryText(m_mcc.get(), "ver", 255));
    const int date = g_statusFirmwareDate;
    char reply[255] = {};
    if (!m_mcc->Query(reply, sizeof reply, FormatC("#%dMS", motor).c_str())) {
        // The error is logged only while the controller is open, so polling a closed one does not
        // fill the log.
        if (m_mcc->IsOpened()) CLogger::GetInstance()->WriteLine(CLogger::INFO, "电机状态查询通讯错误");
        return kStatusQueryFailed;
    }
    const long long r = platform::ParseInt64Prefix(reply);
    const bool old = date <= kOldEnableDate;
    uint32_t word = 1u << 23;
    if (Bit(r, 8)) word |= 1u << 17;
    // With a reply of 0, old firmware gives flag 19 without 18 and newer firmware gives 18 without
    // 19, so the date has to be known before the bits mean anything.
    if (old ? Bit(r, 3) : !Bit(r, 3)) word |= 1u << 18;
    if (old ? !Bit(r, 3) : Bit(r, 5)) word |= 1u << 19;
    if (Bit(r, 0)) word |= 1u << 21;
    if (Bit(r, 1)) word |= 1u << 22;
    // Bit 12 is used only when the caller asks for the extended flag and the firmware is newer
    // than 20170508. In the other cases bit 2 decides.
    const bool home = extended && date > kOldHomeFlagDate ? Bit(r, 12) : Bit(r, 2);
    if (home) word |= 1u << 24;
    return word;
}

// The companion of GetMotorStatus, with the M-variable numbers one higher. The maker's controller
// has no second word and gives 0 without a query.
uint32_t DVCutter::GetMotorStatus2(int motor) {
    if (!m_mcc || std::strcmp(m_mcc->GetName(), "MCC_TEST_BASIC") == 0) return 0;
    if (XISM* sm = SmMotor(motor)) return Bit(sm->StatusWord(0), 9) ? 1u << 3 : 0u;  // home complete
    const char* variable = motor == 1 ? "M101" : motor == 2 ? "M103" : motor == 3 ? "M105" : "M109";
    return static_cast<uint32_t>(QueryInt(m_mcc.get(), variable, 255));
}

void DVCutter::MovePlatform(double x, double y) {
    XIMCC* serving = ServingMcc();
    if (!serving) return;
    if (m_platform == 2) {
        serving->MoveXY2(x, y);
    } else {
        serving->MoveXY1(x, y);
    }
}

// The outputs may be null where the caller does not need them. The result is false without a
// serving controller or when its read fails.
bool DVCutter::GetPlatformPosition(double* x, double* y, double* z, int) {
    XIMCC* serving = ServingMcc();
    if (!serving) return false;
    const int mode = AxisCtrlMode();
    if (m_platform == 2) return serving->GetPosition2(x, y, z, nullptr) != 0;
    // In modes 6 and 8 Z is read from axis 3 of m_mcc, the same controller that receives the motor
    // 3 speed in these modes in ApplyAxisSpeeds.
    if ((mode == 6 || mode == 8) && m_mcc) {
        serving->GetPosition1(x, y, nullptr, nullptr);
        if (z) m_mcc->GetAxisPosition(3, z);
        return true;
    }
    return serving->GetPosition1(x, y, z, nullptr) != 0;
}

void DVCutter::SetPlatformOrigin(double x, double y) {
    XIMCC* serving = ServingMcc();
    if (!serving) return;
    if (m_platform == 2) {
        serving->SetOrigin2(x, y);
    } else {
        serving->SetOrigin1(x, y);
    }
}

void DVCutter::SelectScanHead(int head) {
    // A value other than 2 selects head 1. The host is told the corrected value, not the argument.
    m_head = head == 2 ? 2 : 1;
    m_host->ScanHeadSelected(m_head);
}

void DVCutter::SelectPlatform(int platform) {
    m_platform = platform == 2 ? 2 : 1;
    // In mode 1 with a camera axis the camera's platform follows the selected one; otherwise it
    // stays as it was.
    if (AxisCtrlMode() == 1 && m_settings.GlobalPara.Info.HaveCCDAxis) m_cameraPlatform = m_platform.load();
    const TQRCodeParaInfo& q = m_settings.QRCodePara.Info;
    const bool one = m_platform == 1;
    m_host->PlatformSelected(m_platform, one ? q.MarkCodePosX : q.MarkCodePosX2, one ? q.MarkCodePosY : q.MarkCodePosY2);
}

// The fetch positions are absolute while the moves count from the work origin, so the origin is
// subtracted: a fetch X of 100 with the origin at 30 moves to 70. The code is handed on in the
// message that asks the main window to reset the outputs.
void DVCutter::MoveToUnloadPosition(int code) {
    XIMCC* serving = ServingMcc();
    if (!serving || !m_mcc) return;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const int mode = d.AxisCtrlMode;
    const bool two = m_platform == 2;
    double ox = 0, oy = 0;
    if (two) {
        serving->GetOrigin2(&ox, &oy);
    } else {
        serving->GetOrigin1(&ox, &oy);
    }
    const auto move = [&](double x, double y) {
        if (two) {
            serving->MoveXY2(x, y);
        } else {
            serving->MoveXY1(x, y);
        }
    };
    if (std::strcmp(m_mcc->GetName(), "MCC_TEST_BASIC") != 0) {
        move(d.FetchPosAbsX - ox, d.FetchPosAbsY - oy);
    } else {
        double x = two ? d.FetchPosAbsX2 : d.FetchPosAbsX;
        double y = two ? d.FetchPosAbsY2 : d.FetchPosAbsY;
        // Automatic processing in mode 1 replaces the Y target only, and does so before the origin
        // is subtracted, because its unload positions are absolute too.
        if (mode == 1 && m_settings.GlobalPara.Info.UseAutoProcess) {
            y = two ? m_settings.DpaPara.Info.Platform2UnloadPosAbsY : m_settings.DpaPara.Info.Platform1UnloadPosAbsY;
        }
        y -= oy;
        // Mode 1 moves only the Y axis of the platform, 6 or 2; X stays where it is.
        if (mode == 1) {
            m_mcc->MoveAxis(two ? 6 : 2, y);
        } else {
            if (mode == 0 && m_settings.GlobalPara.Info.SafetyDoorCheck) {
                const int door = QueryInt(m_mcc.get(), "M56", 255);
                // A nonzero M56 means open, or zero when the setting reverses the sensor. An open
                // door ends the call here, so neither the move nor the output reset message
                // follows.
                const bool open = m_settings.GlobalPara.Info.SafetyDoorReverse ? door == 0 : door != 0;
                if (open) {
                    ShowDeviceMessage(
                        SelectLangText(Language(), "安全门打开不能加工！",
                                       "The safety door is open: the job cannot be cut!", "安全門開啟不能加工！"),
                        "Corvane", 0);
                    return;
                }
            }
            move(x - ox, y);
        }
    }
    PostToWindow(MessageWindow::MainFrame, WM_RESET_OUTPUTS, static_cast<uint64_t>(code), 0);
}

// In mode 1 the platform comes from the argument and not from the current selection, and only its
// Y axis moves. No door check and no reset message belong to this path; the other modes get
// whatever MoveToUnloadPosition does.
void DVCutter::PullOutAfterFailedLocate(int platform) {
    if (m_settings.DevicePara.Info.AxisCtrlMode != 1) {
        MoveToUnloadPosition(1);
        return;
    }
    XIMCC* mcc = ServingMcc();
    if (!mcc) return;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    double ox = 0, oy = 0;
    if (platform == 2) {
        mcc->GetOrigin2(&ox, &oy);
    } else {
        mcc->GetOrigin1(&ox, &oy);
    }
    double y = platform == 2 ? d.FetchPosAbsY2 : d.FetchPosAbsY;
    if (m_settings.GlobalPara.Info.UseAutoProcess)
        y = platform == 2 ? m_settings.DpaPara.Info.Platform2UnloadPosAbsY : m_settings.DpaPara.Info.Platform1UnloadPosAbsY;
    // An axis, not a motor: on this machine platform 2's Y axis (6) is a motor of the
    // controller's choosing, and motor 6 may be the robot arm's.
    mcc->MoveAxis(platform == 2 ? 6 : 2, y - oy);
}

// Set 1 takes the limit speeds, 2 the working speeds and 3 the manual ones; other values are moved
// to the nearer end. The speeds stay text from the settings to the command, so they are sent
// exactly as entered.
void DVCutter::ApplyAxisSpeeds(int set) {
    if (!m_mcc) return;
    const TDeviceParaInfo& d = m_settings.DevicePara.Info;
    const TDpaParaInfo& dpa = m_settings.DpaPara.Info;
    const int k = std::clamp(set, 1, 3) - 1;
    const auto pick = [k](const ParaText& limit, const ParaText& work, const ParaText& manual) {
        return (k == 0 ? limit : k == 1 ? work : manual).Get();
    };
    const std::string motor[9] = {
        "",
        pick(d.MotorLimitSpeedX, d.MotorSpeedX, d.MotorManualSpeedX),
        pick(d.MotorLimitSpeedY, d.MotorSpeedY, d.MotorManualSpeedY),
        pick(d.MotorLimitSpeedZ, d.MotorSpeedZ, d.MotorManualSpeedZ),
        pick(d.MotorLimitSpeedW, d.MotorSpeedW, d.MotorManualSpeedW),
        pick(d.MotorLimitSpeedX2, d.MotorSpeedX2, d.MotorManualSpeedX2),
        pick(d.MotorLimitSpeedY2, d.MotorSpeedY2, d.MotorManualSpeedY2),
        pick(d.MotorLimitSpeedZ, d.MotorSpeedZ, d.MotorManualSpeedZ),
        // Motor 8 takes the manual X speed in the manual set.
        pick(d.MotorLimitSpeedW, d.MotorSpeedW, d.MotorManualSpeedX),
    };
    std::string texts[9];
    for (int m = 1; m <= 8; ++m) texts[m] = FormatC("I%d24=", m) + motor[m];
    // With the arm, motors 7 and 8 take the arm's U and V speeds. There is no manual choice for
    // them: sets 2 and 3 both use the working speed.
    if (m_settings.GlobalPara.Info.HaveMachanicalArm) {
        texts[7] = "I724=" + (k == 0 ? dpa.MotorLimitSpeedU.Get() : dpa.MotorSpeedU.Get());
        texts[8] = "I824=" + (k == 0 ? dpa.MotorLimitSpeedV.Get() : dpa.MotorSpeedV.Get());
    }
    // Both accelerations are taken from the limit speeds, whichever set is applied.
    const std::string accelerationX = "AccelerationX=" + d.MotorLimitSpeedX.Get();
    const std::string accelerationY = "AccelerationY=" + d.MotorLimitSpeedY.Get();
    const int mode = d.AxisCtrlMode;
    // Modes 6 and 8 split the axes: Z goes to the first controller, X and Y to the second if there
    // is one. Mode 9 sends the same five texts to a single controller.
    if (mode == 6 || mode == 8) {
        m_mcc->Send(texts[3].c_str());
        if (m_mcc2) {
            for (const std::string* t : std::initializer_list<const std::string*>{&texts[1], &accelerationX, &texts[2], &accelerationY}) m_mcc2->Send(t->c_str());
        }
    } else if (mode == 9) {
        for (const std::string* t :
             std::initializer_list<const std::string*>{&texts[3], &texts[1], &accelerationX, &texts[2], &accelerationY})
            m_mcc->Send(t->c_str());
    } else {
        for (int m : {1, 2, 3, 4}) m_mcc->Send(texts[m].c_str());
        // This version replaces the texts of motors 5 to 8: the limit set writes motors 5, 6 and
        // 8, the other sets only motor 8.
        if (d.TeldaVerson == 1) {
            if (k == 0) {
                m_mcc->Send(("I524=" + dpa.strMotorLimitSpeek1.Get()).c_str());
                m_mcc->Send(("I624=" + dpa.strMotorLimitSpeek2.Get()).c_str());
                m_mcc->Send(("I824=" + dpa.strMotorLimitSpeek3.Get()).c_str());
            } else {
                m_mcc->Send(("I824=" + dpa.MotorSpeedWork3.Get()).c_str());
            }
        } else {
            for (int m : {5, 6, 8, 7}) m_mcc->Send(texts[m].c_str());
        }
    }
}

// Runs the message pump about once a millisecond until more than the given time has passed. Even a
// wait of 0 pumps at least once, and the result is the time really spent, above the request.
uint64_t DVCutter::WaitWithMessages(uint32_t milliseconds) {
    const uint64_t start = platform::TickMs();
    uint64_t elapsed = 0;
    while (elapsed <= milliseconds) {
        PumpMessages();
        // A short sleep keeps the wait from spinning a core (and moves a virtual clock).
        platform::SleepMs(1);
        elapsed = platform::TickMs() - start;
    }
    return elapsed;
}
