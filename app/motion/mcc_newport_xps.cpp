/*
 * Drives an XY stage by turning motion calls and a small set of command texts into calls on a
 * vendor component. SetPara stores address, scales, limits and mode, and Open then uses the
 * address to connect and initialise the group. Positions come back as the component's reading
 * divided by the axis scale, less an origin, and MoveXY1 runs the same sum backwards. Command
 * texts go from Send through Query to Translate under one named mutex, and a speed text must
 * precede the acceleration text that applies it.
 */
#include "app/motion/mcc_newport_xps.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr const char* kGroup = "XY";
constexpr const char* kX = "XY.X";
constexpr const char* kY = "XY.Y";

// A scale of 0 yields 0 instead of infinity, so positions stay finite when no scale has been set.
double XpsOver(double value, double scale) { return scale != 0.0 ? value / scale : 0.0; }

// A closed controller reports -1 in each position the caller asked for; null outputs are skipped.
void XpsMarkUnread(std::initializer_list<double*> outs) {
  for (double* p : outs) {
    if (p) *p = -1;
  }
}

}  // namespace

// The mutex name is a class constant, so instances of this class share one command lock rather
// than having one each.
MCC_NEWPORT_XPS::MCC_NEWPORT_XPS() : m_component(platform::xps::CreateCommandComponent()) {
    platform::NamedMutex(kMutexName);
}

// The opened flag drops before the component goes, because the move methods test both before they
// call it.
MCC_NEWPORT_XPS::~MCC_NEWPORT_XPS() {
    SetOpened(0);
    m_component.reset();
}

std::recursive_timed_mutex* MCC_NEWPORT_XPS::CommandMutex() { return &platform::NamedMutex(kMutexName); }

int MCC_NEWPORT_XPS::Open() {
    if (!m_component) return 0;
    int result = 0;
    std::string first, second, error;
    // The component's results are not examined: a controller that cannot be reached
    // shows in its later answers.
    m_component->OpenSession(m_address, m_port, kConnectTimeoutMs, &result);
    m_component->OpenSession2(m_address, m_port, kConnectTimeoutMs, &result);
    m_component->Information(&first, &second, &result);
    m_component->Information2(&first, &second, &result);
    m_component->GroupInitialize(kGroup, &error, &result);
    return 1;
}

// Integer scales truncate, then slots 2 and 3 are overwritten with rounded-up values: 2.5 first
// becomes 2, then 3. The exact 2.5 stays in m_scaleZ or m_scaleW for the modes that divide by it.
void MCC_NEWPORT_XPS::TakeScales(const TMCCPara& p) {
    for (int i = 0; i < 8; ++i) m_scales[i] = static_cast<int>(p.scales[i]);
    m_scales[2] = static_cast<int>(std::ceil(p.scales[2]));
    m_scales[3] = static_cast<int>(std::ceil(p.scales[3]));
    m_scaleZ = p.scales[2];
    m_scaleW = p.scales[3];
}

// Slot i belongs to axis i + 1. Each side has its own enable flag, so an axis can be bounded above
// and free below.
void MCC_NEWPORT_XPS::TakeLimits(const TMCCPara& p) {
    for (int i = 0; i < 4; ++i) {
        m_limits[i].maximum = p.limits[i].maximum;
        m_limits[i].minimum = p.limits[i].minimum;
        m_limits[i].maxEnable = p.limitEnables[i].maximum;
        m_limits[i].minEnable = p.limitEnables[i].minimum;
    }
}

int MCC_NEWPORT_XPS::SetPara(const TMCCPara* p) {
    // The record is checked before anything is stored, so a refused one leaves the earlier
    // settings whole.
    if (!p || p->typeId != 2 || p->bufferLimit < 1 || p->bufferLimit > 255) return 0;
    for (int i = 0; i < 8; ++i) m_motors[i] = p->motors[i];
    TakeScales(*p);
    TakeLimits(*p);
    // The pointer is kept and Query calls through it, so the observer must stay alive while
    // commands are sent.
    m_observer = p->observer;
    m_spare = p->spare;
    m_port = p->port;
    // At most 19 characters are taken, which bounds the copy even when the field has no
    // terminator.
    m_address.assign(p->address, strnlen(p->address, 19));
    m_axisCtrlMode = p->axisCtrlMode;
    return 1;
}

// Switches the limits on or off while the limit values from the last parameter record stay in
// place.
int MCC_NEWPORT_XPS::SetSoftLimitEnable(const TSoftLimitEnables& e) {
    for (int i = 0; i < 4; ++i) {
        m_limits[i].maxEnable = e.axes[i].maximum;
        m_limits[i].minEnable = e.axes[i].minimum;
    }
    return 1;
}

// Refreshes scales and limits alone; motors, address and mode keep what SetPara stored, and
// nothing is sent.
int MCC_NEWPORT_XPS::ConfigureAxes(TMCCPara para) {
    TakeScales(para);
    TakeLimits(para);
    return 1;
}

int MCC_NEWPORT_XPS::OpenBuffer() {
    m_bufferOpen = 1;
    return 1;
}

// The result tells that a command was accepted, not that it was understood: an unknown text such
// as "?home" also returns 1. Translate returns an empty string on each path, so the caller's
// buffer ends up zeroed. A closed controller or an empty command returns 0 before the buffer is
// touched.
int MCC_NEWPORT_XPS::Query(char* reply, int capacity, const char* command) {
    if (!IsOpened() || !command || !*command) return 0;
    std::lock_guard<std::recursive_timed_mutex> lock(*CommandMutex());
    if (reply && capacity > 0) std::memset(reply, 0, static_cast<size_t>(capacity));
    const std::string answer = Translate(command);
    // The observer runs with the lock held. The mutex is recursive, so an observer that sends a
    // command from the same thread does not block itself.
    if (m_observer) m_observer->OnExchange(command, answer);
    return 1;
}

int MCC_NEWPORT_XPS::Send(const char* command) {
    char reply[255];
    return Query(reply, sizeof reply, command);
}

std::string MCC_NEWPORT_XPS::Translate(const std::string& c) {
    if (!m_component) return {};
    int result = 0;
    std::string error;
    // The character at index 1 is not looked at. "I224=30" matches "24=" at index 2, and the text
    // from index 5 gives a speed of 30. The length check demands at least one character after the
    // equals sign. The speed reaches the controller with the next acceleration text.
    if (c[0] == 'I' && c.size() >= 6 && c.compare(2, 3, "24=") == 0) {
        // Whatever motor the text names: the group has one speed.
        m_speed = platform::ParseRealPrefix(std::string_view(c).substr(5));
        return {};
    }
    for (const auto& [key, positioner] : {std::pair<const char*, const char*>{"AccelerationX=", kX},
                                          {"AccelerationY=", kY}}) {
        // The key may stand anywhere in the text, and the number is read from just behind it.
        // "AccelerationX=200" after "I224=30" sets the profile of XY.X to speed 30 and
        // acceleration 200.
        const size_t at = c.find(key);
        if (at != std::string::npos) {
            m_acceleration = platform::ParseRealPrefix(std::string_view(c).substr(at + std::strlen(key)));
            m_component->SetMotionProfile(positioner, m_speed, m_acceleration, 0.2, 0.2, &error, &result);
            return {};
        }
    }
    // Abort and homing need the whole text to match, in either case: "Home" starts a search,
    // "?home" does nothing.
    if (platform::EqualsNoCase(c, "a")) {
        m_component->GroupAbort(kGroup, &error, &result);
    } else if (platform::EqualsNoCase(c, "home")) {
        m_component->GroupHomeSearch(kGroup, &error, &result);
    }
    return {};
}

double MCC_NEWPORT_XPS::Read(const char* name) {
    double value = 0;
    int result = 0;
    if (m_component) m_component->CurrentPosition(name, &value, &result);
    // A non-zero result code discards the value, so callers see the same 0 as for an axis standing
    // at zero.
    return result == 0 ? value : 0.0;
}

// In mode 1 the second platform borrows axes 1 and 4. Callers use the redirected number for scale
// and positioner but the original one for the origin, so axis 5 reads X against origin 2.
int MCC_NEWPORT_XPS::Redirect(int axis) const {
    if (m_axisCtrlMode == 1) {
        if (axis == 5) return 1;
        if (axis == 6) return 4;
    }
    return axis;
}

double MCC_NEWPORT_XPS::OriginFor(int axis) const {
    switch (axis) {
        case 1: return m_origin1X;
        case 2: return m_origin1Y;
        // The explicit load gives both branches of the conditional the type double.
        case 5: return m_axisCtrlMode == 0 || m_axisCtrlMode == 1 ? m_origin2X.load() : 0.0;
        case 6: return m_axisCtrlMode == 0 || m_axisCtrlMode == 1 ? m_origin2Y.load() : 0.0;
        default: return 0.0;
    }
}

int MCC_NEWPORT_XPS::GetPosition1(double* x, double* y, double* third, double* fourth) {
    if (!IsOpened()) {
      XpsMarkUnread({x, y, third, fourth});
      return 1;
    }
    // Each positioner is read once and the value reused, so outputs taken from Y agree with one
    // another.
    const double rx = Read(kX);
    const double ry = Read(kY);
    if (x) *x = XpsOver(rx, GetAxisScale(1)) - m_origin1X;
    if (y) *y = XpsOver(ry, GetAxisScale(2)) - m_origin1Y;
    // No positioner carries the third and fourth readings; the Y reading stands in.
    if (third) *third = XpsOver(ry, m_axisCtrlMode == 2 ? GetAxisScale(5) : GetAxisScale(3));
    if (fourth) *fourth = XpsOver(ry, m_axisCtrlMode == 2 ? GetAxisScale(6) : GetAxisScale(4));
    return 1;
}

int MCC_NEWPORT_XPS::GetPosition2(double* x2, double* y2, double* z, double* axis8) {
    if (!IsOpened()) {
      XpsMarkUnread({x2, y2, z, axis8});
      return 1;
    }
    const double reading = Read(kGroup);
    if (x2 && m_axisCtrlMode == 0) *x2 = XpsOver(reading, GetAxisScale(5)) - m_origin2X;
    if (x2 && m_axisCtrlMode == 1) *x2 = XpsOver(reading, GetAxisScale(1)) - m_origin2X;
    return 1;
}

int MCC_NEWPORT_XPS::GetAxisPosition(int axis, double* position) {
    if (!IsOpened()) {
        if (position) *position = -1;
        return 1;
    }
    const int r = Redirect(axis);
    const double reading = Read(r == 1 ? kX : kY);
    double mm;
    // These cases divide by the exact fractional scale instead of the rounded integer one: with
    // 2.5, a reading of 5 gives 2, where the rounded 3 would give 1.67.
    if ((m_axisCtrlMode == 2 && r == 4) || (m_axisCtrlMode == 3 && r == 4)) {
      mm = XpsOver(reading, m_scaleW);
    } else if (m_axisCtrlMode == 2 && r == 3) {
      mm = XpsOver(reading, m_scaleZ);
    } else {
      mm = XpsOver(reading, GetAxisScale(r));
    }
    if (!(m_axisCtrlMode == 3 && r == 4)) mm -= OriginFor(axis);
    if (position) *position = mm;
    return 1;
}

int MCC_NEWPORT_XPS::MoveXY1(double x, double y) {
    if (!IsOpened() || !m_component) return 0;
    // Limits are compared after scaling, in the units sent to the positioner. The minimum is
    // applied last and wins if the two limits cross.
    const auto clamp = [](double counts, const Limits& l) {
        if (l.maxEnable && counts > l.maximum) counts = l.maximum;
        if (l.minEnable && counts < l.minimum) counts = l.minimum;
        return counts;
    };
    int result = 0;
    std::string error;
    // With scale 1000, origin 2 and x = 10 the target is 12000; an enabled maximum of 11000 would
    // cut it to 11000.
    m_component->MoveAbsolute(kX, clamp(GetAxisScale(1) * (x + m_origin1X), m_limits[0]), &error, &result);
    m_component->MoveAbsolute(kY, clamp(GetAxisScale(2) * (y + m_origin1Y), m_limits[1]), &error, &result);
    return 1;
}

int MCC_NEWPORT_XPS::MoveAxis(int axis, double position) {
    if (!IsOpened() || !m_component) return 0;
    const int r = Redirect(axis);
    // These axes are accepted without a move, so a caller sees success rather than an error.
    if ((m_axisCtrlMode == 2 && (r == 3 || r == 4)) || (m_axisCtrlMode == 3 && r == 4)) return 1;
    // Only X and Y have a positioner.
    if (r != 1 && r != 2) return 1;
    int result = 0;
    std::string error;
    m_component->MoveAbsolute(r == 1 ? kX : kY, GetAxisScale(r) * (position + OriginFor(axis)), &error, &result);
    return 1;
}

int MCC_NEWPORT_XPS::JogAxis(int axis, int direction) {
    if (!IsOpened() || !m_component) return 0;
    int result = 0;
    std::string error;
    // A jog is an absolute move to 1000 or -1000 in the positioner's own units, without scale or
    // origin. StopJog ends it by aborting the group.
    m_component->MoveAbsolute(Redirect(axis) == 1 ? kX : kY, direction ? 1000.0 : -1000.0, &error, &result);
    return 1;
}

int MCC_NEWPORT_XPS::MoveAxisRelative(int axis, double distance) {
    if (!IsOpened() || !m_component) return 0;
    const int r = Redirect(axis);
    if (m_axisCtrlMode == 2 && (r == 3 || r == 4)) return 1;
    const char* name = r == 1 ? kX : r == 2 ? kY : kGroup;
    int result = 0;
    std::string error;
    // A distance needs the scale but no origin, since the origin cancels out between start and
    // end.
    m_component->MoveRelative(name, GetAxisScale(r) * distance, &error, &result);
    return 1;
}

// The axis is ignored: the kill acts on the whole group, X and Y together.
void MCC_NEWPORT_XPS::KillMotor(int) {
    int result = 0;
    std::string error;
    if (m_component) m_component->GroupKill(kGroup, &error, &result);
}

// The abort passes through Query like any other text. The two-second wait follows even when a
// closed controller refused it.
void MCC_NEWPORT_XPS::AbortAll() {
    Send("a");
    platform::SleepMs(2000);
}

int MCC_NEWPORT_XPS::QueryVariable(char, int) { return IsOpened() ? 0 : -1; }

// Makes the present place the zero of platform 1: a reading of 5000 at scale 1000 stores 5, and
// GetPosition1 then gives 0 there.
void MCC_NEWPORT_XPS::SetOrigin1Here(double* x, double* y) {
  m_origin1X = XpsOver(Read(kX), GetAxisScale(1));
  m_origin1Y = XpsOver(Read(kY), GetAxisScale(2));
  if (x) *x = m_origin1X;
  if (y) *y = m_origin1Y;
}

void MCC_NEWPORT_XPS::SetOrigin2Here(double* x, double* y) {
    const double rx = Read(kX);
    const double ry = Read(kY);
    if (m_axisCtrlMode == 0) {
      if (x) *x = XpsOver(rx, GetAxisScale(5));
      if (y) *y = XpsOver(ry, GetAxisScale(6));
    } else if (m_axisCtrlMode == 1) {
        if (x) *x = 0;
        if (y) *y = 0;
    }
    m_origin2X = x ? *x : 0.0;
    m_origin2Y = y ? *y : 0.0;
}

// The origin is held in this object alone and is already divided by the scale. A closed controller
// ignores the call.
void MCC_NEWPORT_XPS::SetOrigin1(double x, double y) {
    if (!IsOpened()) return;
    m_origin1X = x;
    m_origin1Y = y;
}

void MCC_NEWPORT_XPS::SetOrigin2(double x, double y) {
    if (!IsOpened()) return;
    m_origin2X = x;
    m_origin2Y = y;
}

void MCC_NEWPORT_XPS::GetOrigin1(double* x, double* y) {
    if (x) *x = m_origin1X;
    if (y) *y = m_origin1Y;
}

void MCC_NEWPORT_XPS::GetOrigin2(double* x, double* y) {
    if (x) *x = m_origin2X;
    if (y) *y = m_origin2Y;
}

void MCC_NEWPORT_XPS::StopJog(int, int waitMs) {
    int result = 0;
    std::string error;
    if (m_component) m_component->GroupAbort(kGroup, &error, &result);
    // The check keeps a negative wait from turning into a huge unsigned one.
    if (waitMs > 0) platform::SleepMs(static_cast<uint32_t>(waitMs));
}
