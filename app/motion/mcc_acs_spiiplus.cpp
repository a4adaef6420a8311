/*
 * Turns axis-level moves, readings and a small set of command texts into ACS library calls.
 * SetPara comes first, because Open and the later calls use the axis table, scales and address it
 * stores. A move takes an axis index through Redirect, adds the origin, multiplies by the scale to
 * get counts, applies soft limits where they are enabled and sends the result to the axis AcsAxis
 * names; a reading divides counts by the scale, and for X and Y subtracts the origin. Command
 * texts go through Query, which holds the named mutex while Translate picks the library call.
 */
#include "app/motion/mcc_acs_spiiplus.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

constexpr int kPort0 = 0;

// A zero scale, the value before SetPara, gives 0 instead of a division by zero.
double Over(double counts, double scale) { return scale != 0.0 ? counts / scale : 0.0; }

// Puts -1 in the non-null outputs. The position readers still return 1 when closed, so this value
// is what tells the caller that nothing was read.
void MarkUnread(std::initializer_list<double*> outs) {
    for (double* p : outs) {
        if (p) *p = -1;
    }
}

}  // namespace

MCC_ACS_SPIIPLUS::MCC_ACS_SPIIPLUS() { platform::NamedMutex(kMutexName); }

MCC_ACS_SPIIPLUS::~MCC_ACS_SPIIPLUS() {
    if (IsOpened()) Close();
}

std::recursive_timed_mutex* MCC_ACS_SPIIPLUS::CommandMutex() { return &platform::NamedMutex(kMutexName); }

// Needs the address, port, axis table and scales stored by SetPara. A speed has no direction, so
// the sign of the scale is dropped: a scale of -1 on X gives 50, not -50.
int MCC_ACS_SPIIPLUS::Open() {
    m_handle = acsc_OpenCommEthernetTCP(m_address.c_str(), m_port);
    // The factories give scales of +1 or -1: 50 and 20 units per second.
    acsc_SetVelocity(m_handle, AcsAxis(1), std::abs(GetAxisScale(1)) * 50.0, nullptr);
    acsc_SetVelocity(m_handle, AcsAxis(2), std::abs(GetAxisScale(2)) * 50.0, nullptr);
    acsc_SetVelocity(m_handle, AcsAxis(3), std::abs(GetAxisScale(3)) * 20.0, nullptr);
    // A connection that failed is not noticed here; later calls fail inside the library.
    return 1;
}

int MCC_ACS_SPIIPLUS::Close() {
    acsc_CloseComm(m_handle);
    m_handle = nullptr;
    SetOpened(0);
    return 1;
}

// Integer scales drop their fraction, except Z and W, which are rounded up: 2.5 becomes 2 on X but
// 3 on Z. The exact Z and W values are kept beside them for the axis control modes that calculate
// with fractions.
void MCC_ACS_SPIIPLUS::TakeScales(const TMCCPara& p) {
    for (int i = 0; i < 8; ++i) m_scales[i] = static_cast<int>(p.scales[i]);
    m_scales[2] = static_cast<int>(std::ceil(p.scales[2]));
    m_scales[3] = static_cast<int>(std::ceil(p.scales[3]));
    m_scaleZ = p.scales[2];
    m_scaleW = p.scales[3];
}

void MCC_ACS_SPIIPLUS::TakeLimits(const TMCCPara& p) {
    for (int i = 0; i < 4; ++i) {
        m_limits[i].maximum = p.limits[i].maximum;
        m_limits[i].minimum = p.limits[i].minimum;
        m_limits[i].maxEnable = p.limitEnables[i].maximum;
        m_limits[i].minEnable = p.limitEnables[i].minimum;
    }
}

// The record is checked before anything is stored, so a refused one leaves the previous settings
// whole. Address and port take effect at the next Open.
int MCC_ACS_SPIIPLUS::SetPara(const TMCCPara* p) {
    if (!p || p->typeId != 2 || p->bufferLimit < 1 || p->bufferLimit > 255) return 0;
    m_axisCtrlMode = p->axisCtrlMode;
    // The table is rebuilt from the normal layout each time, so leaving mode 9 through a later
    // SetPara also restores the first three entries.
    const int normal[8] = {0, 2, 4, 3, 4, 5, 6, 7};
    std::memcpy(m_acsAxes, normal, sizeof normal);
    if (m_axisCtrlMode == 9) {
        m_acsAxes[0] = 2;
        m_acsAxes[1] = 1;
        m_acsAxes[2] = 0;
    }
    TakeScales(*p);
    TakeLimits(*p);
    m_observer = p->observer;
    m_spare = p->spare;
    m_port = p->port;
    // The length stops at 19, so a 20-byte field filled without a terminator is still read within
    // its bounds.
    m_address.assign(p->address, strnlen(p->address, 19));
    return 1;
}

// Changes only the enable flags; the limit positions stay as SetPara or ConfigureAxes left them.
int MCC_ACS_SPIIPLUS::SetSoftLimitEnable(const TSoftLimitEnables& e) {
    for (int i = 0; i < 4; ++i) {
        m_limits[i].maxEnable = e.axes[i].maximum;
        m_limits[i].minEnable = e.axes[i].minimum;
    }
    return 1;
}

// Renews scales and limits alone. The mode, axis table, observer and address keep their values,
// and the type id and buffer limit are not checked here.
int MCC_ACS_SPIIPLUS::ConfigureAxes(TMCCPara para) {
    TakeScales(para);
    TakeLimits(para);
    return 1;
}

int MCC_ACS_SPIIPLUS::OpenBuffer() {
    m_bufferOpen = 1;
    return 1;
}

// Returns 0 with the reply untouched when the controller is closed or the text is null or empty.
// Otherwise it returns 1, even for a text that Translate does not know; the reply is then empty.
int MCC_ACS_SPIIPLUS::Query(char* reply, int capacity, const char* command) {
    if (!IsOpened() || !command || !*command) return 0;
    // The mutex is recursive, so a thread that already holds CommandMutex can still send a
    // command.
    std::lock_guard<std::recursive_timed_mutex> lock(*CommandMutex());
    if (reply && capacity > 0) std::memset(reply, 0, static_cast<size_t>(capacity));
    const std::string answer = Translate(command);
    // The observer is called with the lock held and gets the whole answer, before it is cut to the
    // caller's capacity.
    if (m_observer) m_observer->OnExchange(command, answer);
    if (reply && capacity > 0) {
        // One byte stays free for the terminator left by the clearing above: a capacity of 8 takes
        // at most 7 characters.
        const size_t n = std::min(answer.size(), static_cast<size_t>(capacity - 1));
        std::memcpy(reply, answer.data(), n);
    }
    return 1;
}

int MCC_ACS_SPIIPLUS::Send(const char* command) {
    char reply[255];
    return Query(reply, sizeof reply, command);
}

// The two digits after M select the variable. A '=' right after them with at least one character
// behind it makes the text a write, which answers with an empty string; otherwise it is a read.
// "M41=1" therefore sets output bit 1, and "M41" reads it back.
std::string MCC_ACS_SPIIPLUS::TranslateM(const std::string& c) {
    if (c.size() < 3) return {};
    const int n = platform::ParseIntPrefix(c.substr(1, 2));
    const auto bit = [](int value, int b) { return std::string((value >> b) & 1 ? "1" : "0"); };
    // M50 to M57 are input bits 0 to 7 and M60 to M67 are bits 8 to 15. With the port at 0x0A05,
    // M61 tests bit 9 and gives "1", while M69 gives the whole word, "2565".
    if (n >= 50 && n <= 69) {
        int in = 0;
        acsc_GetInputPort(m_handle, kPort0, &in, nullptr);
        if (n <= 57) return bit(in, n - 50);
        if (n >= 60 && n <= 67) return bit(in, n - 60 + 8);
        if (n == 69) return FormatC("%d", in);
        if (n == 58 || n == 68) return FormatC("%d", in & 0xFF);
        return {};
    }
    if (n < 30 || n > 48) return {};
    // M40 to M47 write bits 0 to 7 and M30 to M37 bits 8 to 15, one bit at a time. M38, M39 and
    // M48 replace the whole port: after M38=3 it holds 3 << 8 = 768, whatever was set before.
    if (c.size() >= 5 && c[3] == '=') {
        const int value = platform::ParseIntPrefix(c.substr(4));
        if (n >= 40 && n <= 47) {
            acsc_SetOutput(m_handle, kPort0, n - 40, value, nullptr);
        } else if (n <= 37) {
            acsc_SetOutput(m_handle, kPort0, n - 30 + 8, value, nullptr);
        } else if (n == 38) {
            acsc_SetOutputPort(m_handle, kPort0, value << 8, nullptr);
        } else if (n == 39) {
            acsc_SetOutputPort(m_handle, kPort0, value, nullptr);
        } else if (n == 48) {
            acsc_SetOutputPort(m_handle, kPort0, value & 255, nullptr);
        }
        return {};
    }
    // The state is read from the controller, not remembered here. With 4660 (0x1234) on the port,
    // M38 gives the high byte, 18, and M48 the low byte, 52.
    int out = 0;
    acsc_GetOutputPort(m_handle, kPort0, &out, nullptr);
    if (n <= 37) return bit(out, n - 30 + 8);
    if (n >= 40 && n <= 47) return bit(out, n - 40);
    if (n == 38) return FormatC("%d", (out >> 8) & 255);
    if (n == 39) return FormatC("%d", out);
    if (n == 48) return FormatC("%d", out & 255);
    return {};
}

// The first matching form wins, so a text that starts with a capital M never reaches the later
// tests. A text that matches nothing makes no library call.
std::string MCC_ACS_SPIIPLUS::Translate(const std::string& c) {
    if (c[0] == 'M') return TranslateM(c);
    // In "I124=20" the second character is the axis, 1, and the number starts at position 5. The
    // plain 20 is kept for LastSpeed, while the library gets it times the scale's magnitude: 20000
    // at a scale of 1000. Digits outside 1 to 3 are accepted and ignored.
    if (c[0] == 'I' && c.size() >= 6 && c.compare(2, 3, "24=") == 0) {
        const double value = platform::ParseRealPrefix(std::string_view(c).substr(5));
        const int motor = c[1] - '0';
        if (motor >= 1 && motor <= 3) {
            m_speeds[motor - 1] = value;
            acsc_SetVelocity(m_handle, AcsAxis(motor), std::abs(GetAxisScale(motor)) * value, nullptr);
        }
        return {};
    }
    // The key may stand anywhere in the text. Unlike the speeds, the value is passed on without
    // the scale.
    for (const auto& [key, axis] : {std::pair<const char*, int>{"AccelerationX=", 1}, {"AccelerationY=", 2}}) {
        const size_t at = c.find(key);
        if (at != std::string::npos) {
            const double value = platform::ParseRealPrefix(std::string_view(c).substr(at + std::strlen(key)));
            acsc_SetAcceleration(m_handle, AcsAxis(axis), value, nullptr);
            return {};
        }
    }
    if (platform::EqualsNoCase(c, "a")) {
        for (int axis = 1; axis <= 3; ++axis) {
            acsc_Enable(m_handle, AcsAxis(axis), nullptr);
            acsc_Halt(m_handle, AcsAxis(axis), nullptr);
        }
        return {};
    }
    // Starts the homing programs held in the controller's own buffers and does not wait for them;
    // "?home" is the text to poll for the result.
    if (platform::EqualsNoCase(c, "home")) {
        if (m_axisCtrlMode == 9) {
            acsc_RunBuffer(m_handle, 7, nullptr, nullptr);
        } else {
            for (int buffer = 0; buffer <= 2; ++buffer) acsc_RunBuffer(m_handle, buffer, nullptr, nullptr);
        }
        return {};
    }
    if (c == "51") {
        acsc_RunBuffer(m_handle, 5, nullptr, nullptr);
        acsc_RunBuffer(m_handle, 6, nullptr, nullptr);
        return {};
    }
    if (platform::EqualsNoCase(c, "?home")) {
        bool all = true;
        for (const char* flag : {"?MFLAGS0#.HOME", "?MFLAGS2#.HOME", "?MFLAGS4#.HOME"}) {
            // Starting from 0 means that a read which delivers nothing counts as not homed.
            int value = 0;
            acsc_ReadInteger(m_handle, 0, flag, 0, 0, 0, 0, &value, nullptr);
            all = all && value == 1;
        }
        return all ? "1" : "0";
    }
    return {};
}

// In mode 1 the second platform shares axes with the first: index 5 becomes 1 (X) and 6 becomes 4
// (W). Callers use the result for scale, limit and ACS axis, but pick the origin by the index they
// were asked for.
int MCC_ACS_SPIIPLUS::Redirect(int axis) const {
    if (m_axisCtrlMode == 1) {
        if (axis == 5) return 1;
        if (axis == 6) return 4;
    }
    return axis;
}

// Axes 5 to 8 have no soft limits; Clamp takes the null as unlimited.
const MCC_ACS_SPIIPLUS::Limits* MCC_ACS_SPIIPLUS::LimitsOf(int axis) const {
    return axis >= 1 && axis <= 4 ? &m_limits[axis - 1] : nullptr;
}

// Reads elements 0 to 4 in one call and picks one; an element outside that range gives 0.
double MCC_ACS_SPIIPLUS::Apos(int element) {
    double values[5] = {};
    acsc_ReadReal(m_handle, -1, "APOS", 0, 4, -1, -1, values, nullptr);
    return element >= 0 && element <= 4 ? values[element] : 0.0;
}

double MCC_ACS_SPIIPLUS::FPosition(int axis) {
    double value = 0;
    acsc_GetFPosition(m_handle, AcsAxis(axis), &value, nullptr);
    return value;
}

// Works in counts, after scale and origin. Each side counts only when its enable is set: 150 with
// an enabled maximum of 120 gives 120.
double MCC_ACS_SPIIPLUS::Clamp(double counts, const Limits* l) const {
    if (!l) return counts;
    if (l->maxEnable && counts > l->maximum) counts = l->maximum;
    if (l->minEnable && counts < l->minimum) counts = l->minimum;
    return counts;
}

int MCC_ACS_SPIIPLUS::GetPosition1(double* x, double* y, double* third, double* fourth) {
    if (!IsOpened()) {
        MarkUnread({x, y, third, fourth});
        return 1;
    }
    double apos[5] = {};
    acsc_ReadReal(m_handle, -1, "APOS", 0, 4, -1, -1, apos, nullptr);
    const bool mode9 = m_axisCtrlMode == 9;
    // X is element 0 and Y element 2 in the normal layout, but 2 and 1 in mode 9, matching the
    // table SetPara builds. In mode 9, 15 counts at scale 1 with an origin of 10 read as 5.
    if (x) *x = Over(apos[mode9 ? 2 : 0], GetAxisScale(1)) - m_origin1X;
    if (y) *y = Over(apos[mode9 ? 1 : 2], GetAxisScale(2)) - m_origin1Y;
    if (third) *third = m_axisCtrlMode == 2 ? Over(apos[1], GetAxisScale(5)) : Over(apos[4], GetAxisScale(3));
    if (fourth) *fourth = m_axisCtrlMode == 2 ? Over(FPosition(6), GetAxisScale(6)) : Over(apos[1], GetAxisScale(4));
    return 1;
}

// Fills x2 and y2 only in modes 0 and 1; in other modes the caller's values stay as they were.
// Mode 1 reads X and W, measured from the second origin instead of the first.
int MCC_ACS_SPIIPLUS::GetPosition2(double* x2, double* y2, double* z, double* axis8) {
    if (!IsOpened()) {
        MarkUnread({x2, y2, z, axis8});
        return 1;
    }
    if (m_axisCtrlMode == 0) {
        if (x2) *x2 = Over(FPosition(5), GetAxisScale(5)) - m_origin2X;
        if (y2) *y2 = Over(FPosition(6), GetAxisScale(6)) - m_origin2Y;
    } else if (m_axisCtrlMode == 1) {
        if (x2) *x2 = Over(FPosition(1), GetAxisScale(1)) - m_origin2X;
        if (y2) *y2 = Over(FPosition(4), GetAxisScale(4)) - m_origin2Y;
    }
    if (z) *z = Over(FPosition(3), GetAxisScale(3));
    if (axis8) *axis8 = Over(FPosition(8), GetAxisScale(8));
    return 1;
}

int MCC_ACS_SPIIPLUS::GetAxisPosition(int axis, double* position) {
    if (!IsOpened()) {
        if (position) *position = -1;
        return 1;
    }
    const int r = Redirect(axis);
    // The element of the axis's own ACS axis, so the reading follows the mode-9 layout too.
    const double units = r >= 1 && r <= 3 ? Apos(AcsAxis(r)) : FPosition(r);
    // Mode 2 divides Z by the exact scale, as MoveAxis multiplies by it. At 2.5 the integer scale
    // is 3, so 10 counts would read 3.33 instead of 4.
    double mm = m_axisCtrlMode == 2 && r == 3 ? Over(units, m_scaleZ) : Over(units, GetAxisScale(r));
    if (axis == 1) mm -= m_origin1X;
    if (axis == 2) mm -= m_origin1Y;
    if (position) *position = mm;
    return 1;
}

// The position is relative to the first origin: 5 with an origin of 10 and a scale of 1 is sent as
// 15. X and Y go out as two single-axis moves, and a target beyond an enabled limit is shortened
// while the return value stays 1.
int MCC_ACS_SPIIPLUS::MoveXY1(double x, double y) {
    if (!IsOpened()) return 0;
    const double cx = Clamp(GetAxisScale(1) * (x + m_origin1X), &m_limits[0]);
    const double cy = Clamp(GetAxisScale(2) * (y + m_origin1Y), &m_limits[1]);
    acsc_ToPoint(m_handle, 0, AcsAxis(1), cx, nullptr);
    acsc_ToPoint(m_handle, 0, AcsAxis(2), cy, nullptr);
    return 1;
}

int MCC_ACS_SPIIPLUS::MoveAxis(int axis, double position) {
    if (!IsOpened()) return 0;
    const int r = Redirect(axis);
    double origin = 0;
    if (axis == 1) origin = m_origin1X;
    if (axis == 2) origin = m_origin1Y;
    // The origin follows the index asked for, not the redirected one: in mode 1 index 5 drives the
    // X axis but counts from the second origin.
    if ((axis == 5 || axis == 6) && (m_axisCtrlMode == 0 || m_axisCtrlMode == 1))
        origin = axis == 5 ? m_origin2X.load() : m_origin2Y.load();
    const double mm = position + origin;
    double target;
    if (m_axisCtrlMode == 2 && r == 3) {
        target = mm * m_scaleZ;
    } else if ((m_axisCtrlMode == 2 || m_axisCtrlMode == 3) && r == 4) {
        target = mm * m_scaleW;
    } else {
        target = GetAxisScale(r) * mm;
        const Limits* l = LimitsOf(r);
        if (l && (l->minEnable || l->maxEnable)) {
            // With a limit enabled the target is first cut to whole counts, so 10.7 goes out as
            // 10; without one the fraction is kept.
            int counts = static_cast<int>(target);
            if (l->minEnable && counts < l->minimum) counts = l->minimum;
            if (l->maxEnable && counts > l->maximum) counts = l->maximum;
            target = counts;
        }
    }
    acsc_ToPoint(m_handle, 0, AcsAxis(r), target, nullptr);
    return 1;
}

// Uses the same axes as GetPosition2: 5 and 6 in mode 0, X and W with their soft limits in mode 1.
// Other modes return 1 without moving.
int MCC_ACS_SPIIPLUS::MoveXY2(double x, double y) {
    if (!IsOpened()) return 0;
    if (m_axisCtrlMode == 0) {
        acsc_ToPoint(m_handle, 0, AcsAxis(5), GetAxisScale(5) * (x + m_origin2X), nullptr);
        acsc_ToPoint(m_handle, 0, AcsAxis(6), GetAxisScale(6) * (y + m_origin2Y), nullptr);
    } else if (m_axisCtrlMode == 1) {
        acsc_ToPoint(m_handle, 0, AcsAxis(1), Clamp(GetAxisScale(1) * (x + m_origin2X), &m_limits[0]), nullptr);
        acsc_ToPoint(m_handle, 0, AcsAxis(4), Clamp(GetAxisScale(4) * (y + m_origin2Y), &m_limits[3]), nullptr);
    }
    return 1;
}

// An enabled limit on the side of travel turns the jog into a move to that limit, so the axis ends
// there by itself. Otherwise it runs until stopped, and the sign of the last value gives the
// direction.
int MCC_ACS_SPIIPLUS::JogAxis(int axis, int direction) {
    if (!IsOpened()) return 0;
    const int r = Redirect(axis);
    const Limits* l = LimitsOf(r);
    if (direction && l && l->maxEnable) {
        acsc_ToPoint(m_handle, 0, AcsAxis(r), l->maximum, nullptr);
    } else if (!direction && l && l->minEnable) {
        acsc_ToPoint(m_handle, 0, AcsAxis(r), l->minimum, nullptr);
    } else {
        acsc_Jog(m_handle, 0, AcsAxis(r), direction ? 1.0 : -1.0, nullptr);
    }
    return 1;
}

// Reads the present counts, adds the scaled distance and sends an absolute target. No origin is
// needed, since it would shift start and target alike: from 27 a distance of 3 at scale 1 goes to
// 30.
int MCC_ACS_SPIIPLUS::MoveAxisRelative(int axis, double distance) {
    if (!IsOpened()) return 0;
    const int r = Redirect(axis);
    double current;
    if (m_axisCtrlMode == 1 && (axis == 5 || axis == 6)) {
        current = FPosition(r);
    } else if (axis >= 1 && axis <= 3) {
        // These elements repeat the X, Y and Z entries of the axis table in SetPara; change both
        // together, or a relative move will start from another axis's position.
        const int element9[3] = {2, 1, 0};
        const int element[3] = {0, 2, 4};
        current = Apos(m_axisCtrlMode == 9 ? element9[axis - 1] : element[axis - 1]);
    } else {
        current = FPosition(r);
    }
    double target;
    if (m_axisCtrlMode == 2 && (r == 3 || r == 4)) {
        target = (r == 3 ? m_scaleZ : m_scaleW) * distance + current;
    } else {
        target = GetAxisScale(r) * distance + current;
    }
    if (const Limits* l = LimitsOf(r)) {
        if (l->minEnable && target < l->minimum) target = l->minimum;
        if (l->maxEnable && target > l->maximum) target = l->maximum;
    }
    acsc_ToPoint(m_handle, 0, AcsAxis(r), target, nullptr);
    return 1;
}

// Disabling switches the motor off, whereas StopAxis halts the motion and leaves it enabled.
void MCC_ACS_SPIIPLUS::KillMotor(int axis) { acsc_Disable(m_handle, AcsAxis(Redirect(axis)), nullptr); }

// Blocks the caller for two seconds. Query has released its lock by then, so other threads can
// send commands during the wait.
void MCC_ACS_SPIIPLUS::AbortAll() {
    Send("a");
    platform::SleepMs(2000);
}

void MCC_ACS_SPIIPLUS::StopAxis(int axis) { acsc_Halt(m_handle, AcsAxis(Redirect(axis)), nullptr); }

int MCC_ACS_SPIIPLUS::QueryVariable(char, int) { return IsOpened() ? 0 : -1; }

// The present place becomes the zero point. The reading is taken without the old origin, so
// repeated calls at one place store the same values instead of adding up.
void MCC_ACS_SPIIPLUS::SetOrigin1Here(double* x, double* y) {
    double apos[5] = {};
    acsc_ReadReal(m_handle, -1, "APOS", 0, 4, -1, -1, apos, nullptr);
    // The elements of X and Y, so the mode-9 layout reads the right axes.
    m_origin1X = Over(apos[AcsAxis(1)], GetAxisScale(1));
    m_origin1Y = Over(apos[AcsAxis(2)], GetAxisScale(2));
    if (x) *x = m_origin1X;
    if (y) *y = m_origin1Y;
}

// Takes the place from axes 5 and 6 in mode 0 and from X and W in mode 1, the same axes MoveXY2
// drives.
void MCC_ACS_SPIIPLUS::SetOrigin2Here(double* x, double* y) {
    if (m_axisCtrlMode == 0) {
        if (x) *x = Over(FPosition(5), GetAxisScale(5));
        if (y) *y = Over(FPosition(6), GetAxisScale(6));
    } else if (m_axisCtrlMode == 1) {
        if (x) *x = Over(FPosition(1), GetAxisScale(1));
        if (y) *y = Over(FPosition(4), GetAxisScale(4));
    }
    m_origin2X = x ? *x : 0.0;
    m_origin2Y = y ? *y : 0.0;
}

// Moves nothing; it only shifts later targets and readings. An origin given before the controller
// is open is dropped.
void MCC_ACS_SPIIPLUS::SetOrigin1(double x, double y) {
    if (!IsOpened()) return;
    m_origin1X = x;
    m_origin1Y = y;
}

void MCC_ACS_SPIIPLUS::SetOrigin2(double x, double y) {
    if (!IsOpened()) return;
    m_origin2X = x;
    m_origin2Y = y;
}

void MCC_ACS_SPIIPLUS::GetOrigin1(double* x, double* y) {
    if (x) *x = m_origin1X;
    if (y) *y = m_origin1Y;
}

void MCC_ACS_SPIIPLUS::GetOrigin2(double* x, double* y) {
    if (x) *x = m_origin2X;
    if (y) *y = m_origin2Y;
}

// Enables the axis before halting it, as the "a" command does. The wait blocks the calling thread;
// zero or a negative time skips it.
void MCC_ACS_SPIIPLUS::StopJog(int axis, int waitMs) {
    const int acs = AcsAxis(Redirect(axis));
    acsc_Enable(m_handle, acs, nullptr);
    acsc_Halt(m_handle, acs, nullptr);
    if (waitMs > 0) platform::SleepMs(static_cast<uint32_t>(waitMs));
}

// These IO methods only report whether the controller is open. The value pointers are never
// written, so a caller finds its own initial value even after a return of 1; the ports are reached
// through the M texts of Query.
int MCC_ACS_SPIIPLUS::ReadGpIn(int*, int) { return IsOpened() ? 1 : 0; }
int MCC_ACS_SPIIPLUS::ReadGpOut(int*, int) { return IsOpened() ? 1 : 0; }
int MCC_ACS_SPIIPLUS::WriteGpOut(int, int) { return IsOpened() ? 1 : 0; }
int MCC_ACS_SPIIPLUS::ReadExIn(int*, int) { return IsOpened() ? 1 : 0; }
int MCC_ACS_SPIIPLUS::WriteExOut(int, int) { return IsOpened() ? 1 : 0; }
int MCC_ACS_SPIIPLUS::ReadExOut(int*, int) { return IsOpened() ? 1 : 0; }
int MCC_ACS_SPIIPLUS::ReadH24ExIn(int*, int) { return IsOpened() ? 1 : 0; }
int MCC_ACS_SPIIPLUS::WriteH24ExOut(int, int) { return IsOpened() ? 1 : 0; }
