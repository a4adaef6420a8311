/*
 * Drives a motion controller by sending it text commands through a table of functions loaded from
 * a library. SetPara must come first, because Init configures the card with the number, port and
 * address it stored; Open then defines the axes and reads back the saved origins. Moves turn
 * millimetres into counts by adding an origin and multiplying by the axis scale, and reads reverse
 * that. Ordinary commands go through Query, which needs an opened controller, while setup steps
 * use Exchange, which does not. Library calls that talk to an opened card share one recursive
 * mutex per object.
 */
#include "app/motion/mcc_test_basic.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "app/motion/varnel_binding.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

// Numbers the mutexes "Cmd0", "Cmd1" and so on. It never counts down, so a later controller does
// not take over the name of a destroyed one.
std::atomic<int> g_controllerCount{0};

constexpr int kSetupReply = 255;

}  // namespace

MCC_TEST_BASIC::MCC_TEST_BASIC() : m_mutexName(platform::FormatC("Cmd%d", g_controllerCount.fetch_add(1))) {
    platform::NamedMutex(m_mutexName);
    // Default table until SetPara supplies one: slot 0 holds motor 1 and slot 7 holds motor 8.
    for (int i = 0; i < 8; ++i) m_motors[i] = i < 7 ? i + 1 : 8;
}

MCC_TEST_BASIC::~MCC_TEST_BASIC() {
    // Closing sends commands through the library, so it has to happen before the library is freed.
    if (IsOpened()) Close();
    // Only the controller that loaded the library frees it.
    if (m_card == 1 && m_loadedLibrary) FreeVarnelDll();
}

int MCC_TEST_BASIC::Init() {
    std::lock_guard<std::recursive_timed_mutex> lock(*CommandMutex());
    // Card 1 alone loads the library. Other cards depend on it being loaded already and fail at
    // the mcc_config check below if it is not.
    if (m_card == 1) {
        const int loaded = LoadVarnelDll();
        // A library left loaded with an entry point missing is still ours to free, or
        // every later controller would find it "already loaded" and unbound.
        if (loaded == 0 || (loaded == -1 && IsVarnelLoaded())) m_loadedLibrary = true;
        if (loaded != 0) return 0;
    }
    if (!Varnel().mcc_config) return 0;
    // The library reports success as 0, while this class mostly answers 1 for success, hence the
    // inversion here and in later methods.
    return Varnel().mcc_config(m_card, 1, m_port, m_address.c_str()) == 0 ? 1 : 0;
}

std::recursive_timed_mutex* MCC_TEST_BASIC::CommandMutex() { return &platform::NamedMutex(m_mutexName); }

// Skips the IsOpened test so that it can be used while the controller is still being opened. It
// returns the library's own code, 0 for success, or -1 when the function is absent. The observer
// is not told about these commands.
int MCC_TEST_BASIC::Exchange(const char* command) {
    if (!Varnel().mcc_get_response) return -1;
    std::lock_guard<std::recursive_timed_mutex> lock(*CommandMutex());
    char reply[kSetupReply] = {};
    return Varnel().mcc_get_response(m_card, command, reply, kSetupReply);
}

// Ties each motor to a letter with its integer scale: axis 1 on motor 1 with scale 1000 sends
// "#1->1000X". The scales must be in place before this runs.
void MCC_TEST_BASIC::SendAxisDefinitions() {
    const auto def = [this](int axis, const char* letter) {
        Exchange(platform::FormatC("#%d->%d%s", MotorOf(axis), GetAxisScale(axis), letter).c_str());
    };
    def(1, "X");
    def(2, "Y");
    def(3, "Z");
    def(4, "J");
    def(5, "J");
    def(6, "J");
}

int MCC_TEST_BASIC::Open() {
    // The whole sequence is one exchange with the controller: no other thread's command
    // may come between its steps.
    std::lock_guard<std::recursive_timed_mutex> lock(*CommandMutex());
    if (!Varnel().mcc_open || Varnel().mcc_open(m_card) != 0) return 0;
    platform::SleepMs(30);
    Exchange("close gmbuf");
    platform::SleepMs(50);
    Exchange("&1");
    if (m_axisCtrlMode == 2 || m_axisCtrlMode == 7 || m_separatePlatform2) {
        Exchange(platform::FormatC("#%d->%d", MotorOf(5), GetAxisScale(5)).c_str());
        Exchange(platform::FormatC("#%d->%d", MotorOf(6), GetAxisScale(6)).c_str());
    }
    Exchange("I502=1");
    Exchange("I602=1");
    SendAxisDefinitions();
    // The two arrays run in parallel, so their order must match. These are the variables that the
    // SetOrigin methods write, which is how origins outlast this object.
    std::atomic<double>* origins[] = {&m_origin1X, &m_origin1Y, &m_origin2X, &m_origin2Y};
    const char* names[] = {"P110", "P210", "P120", "P220"};
    for (int i = 0; i < 4; ++i) {
        // A fresh zeroed buffer for each variable keeps an unanswered read from parsing the
        // previous reply.
        char reply[kSetupReply] = {};
        Varnel().mcc_get_response(m_card, names[i], reply, kSetupReply);
        *origins[i] = platform::ParseRealPrefix(reply);
    }
    return 1;
}

int MCC_TEST_BASIC::Close() {
    // Both steps go through Query, which refuses a closed controller, so they must come before the
    // opened flag is cleared.
    Send("save");
    CloseBuffer();
    int result = -1;
    if (Varnel().mcc_close) {
        std::lock_guard<std::recursive_timed_mutex> lock(*CommandMutex());
        result = Varnel().mcc_close(m_card);
    }
    // A closed controller answers as closed until it is opened again.
    SetOpened(0);
    // This is the library's own code, or -1 when it has no close function, not the 1 or 0 that
    // Open returns.
    return result;
}

void MCC_TEST_BASIC::TakeScales(const TMCCPara& p) {
    // The cast drops the fraction, so 2.5 becomes 2. Slots 2 and 3 are then replaced by the
    // rounded-up value, 3, while the exact 2.5 is kept for modes 2 and 3.
    for (int i = 0; i < 8; ++i) m_scales[i] = static_cast<int>(p.scales[i]);
    // Z and W may carry fractional scales; their integer forms round up.
    m_scales[2] = static_cast<int>(std::ceil(p.scales[2]));
    m_scales[3] = static_cast<int>(std::ceil(p.scales[3]));
    m_scaleZ = p.scales[2];
    m_scaleW = p.scales[3];
}

// Limits are in counts and belong to axes 1 to 4. Each side is enabled on its own.
void MCC_TEST_BASIC::TakeLimits(const TMCCPara& p) {
    for (int i = 0; i < 4; ++i) {
        m_limits[i].maximum = p.limits[i].maximum;
        m_limits[i].minimum = p.limits[i].minimum;
        m_limits[i].maxEnable = p.limitEnables[i].maximum;
        m_limits[i].minEnable = p.limitEnables[i].minimum;
    }
}

int MCC_TEST_BASIC::SetPara(const TMCCPara* p) {
    // All checks come before the first assignment, so a refused record changes nothing.
    if (!p || p->typeId != 2 || p->bufferLimit < 1 || p->bufferLimit > 255) return 0;
    for (int i = 0; i < 8; ++i) m_motors[i] = p->motors[i];
    TakeScales(*p);
    TakeLimits(*p);
    m_separatePlatform2 = p->separatePlatform2;
    m_observer = p->observer;
    m_spare = p->spare;
    m_port = p->port;
    // Reads at most 19 characters, so an unterminated address field cannot run on into the next
    // one.
    m_address.assign(p->address, strnlen(p->address, 19));
    m_axisCtrlMode = p->axisCtrlMode;
    // The number selects the card in each library call and decides whether Init loads the library.
    m_card = p->controllerNumber;
    return 1;
}

// Changes which limits apply without touching their values.
int MCC_TEST_BASIC::SetSoftLimitEnable(const TSoftLimitEnables& e) {
    for (int i = 0; i < 4; ++i) {
        m_limits[i].maxEnable = e.axes[i].maximum;
        m_limits[i].minEnable = e.axes[i].minimum;
    }
    return 1;
}

int MCC_TEST_BASIC::OpenBuffer() {
    // A buffer that is already open is not opened twice. On a closed controller the next line
    // first tries the full initialise and open sequence.
    if (m_bufferOpen) return 1;
    if (!IsOpened() && !InitAndOpen()) return 0;
    if (!Varnel().mcc_get_response) return 0;
    char reply[kSetupReply] = {};
    int result;
    {
        std::lock_guard<std::recursive_timed_mutex> lock(*CommandMutex());
        result = Varnel().mcc_get_response(m_card, "open buffer", reply, kSetupReply);
    }
    platform::SleepMs(100);
    m_bufferOpen = result == 0 ? 1 : 0;
    return m_bufferOpen;
}

void MCC_TEST_BASIC::CloseBuffer() {
    // Makes repeated calls harmless: Close calls this whether or not a buffer was opened.
    if (!m_bufferOpen) return;
    Send("close buffer");
    platform::SleepMs(50);
    m_bufferOpen = 0;
}

int MCC_TEST_BASIC::Query(char* reply, int capacity, const char* command) {
    // A refusal returns before the reply is cleared, which is why callers that parse the reply
    // zero their buffers first.
    if (!IsOpened() || !Varnel().mcc_get_response || !command) return 0;
    std::lock_guard<std::recursive_timed_mutex> lock(platform::NamedMutex(m_mutexName));
    if (reply && capacity > 0) std::memset(reply, 0, static_cast<size_t>(capacity));
    // The reply lands here first, so the observer gets up to 511 characters even when the caller's
    // buffer is smaller or null.
    char internal[512] = {};
    const int result = Varnel().mcc_get_response(m_card, command, internal, sizeof internal);
    internal[sizeof internal - 1] = '\0';
    if (m_observer) m_observer->OnExchange(command, internal);
    if (reply && capacity > 0) {
        // Leaves room for the terminator: a capacity of 50 takes 49 characters. The capacity test
        // above matters, because capacity - 1 for 0 would turn into a huge size.
        const size_t n = std::min(std::strlen(internal), static_cast<size_t>(capacity - 1));
        std::memcpy(reply, internal, n);
        reply[n] = '\0';
    }
    return result == 0 ? 1 : 0;
}

int MCC_TEST_BASIC::Send(const char* command) {
    char reply[255];
    return Query(reply, sizeof reply, command);
}

// Sends without fetching a reply, and the observer does not see the line.
int MCC_TEST_BASIC::SendLine(const char* line) {
    if (!IsOpened() || !Varnel().mcc_send_line || !line) return 0;
    std::lock_guard<std::recursive_timed_mutex> lock(platform::NamedMutex(m_mutexName));
    return Varnel().mcc_send_line(m_card, line) == 0 ? 1 : 0;
}

int MCC_TEST_BASIC::GetProgramRemaining() {
    // A closed controller has nothing remaining, so IsProgramDone answers 1 for it and a caller
    // waiting for the end does not hang.
    if (!IsOpened()) return 0;
    char reply[49] = {};
    Query(reply, sizeof reply, "PR");
    return platform::ParseIntPrefix(reply);
}

int MCC_TEST_BASIC::IsBufferFull() { return GetProgramRemaining() >= kBufferLimit ? 1 : 0; }

int MCC_TEST_BASIC::IsProgramDone() { return GetProgramRemaining() == 0 ? 1 : 0; }

// In mode 1 without a separate second platform, axes 5 and 6 are physically 1 and 4. Callers pick
// motor, scale and limits by the redirected number but the origin by the original one.
int MCC_TEST_BASIC::Redirect(int axis) const {
    if (m_axisCtrlMode == 1 && !m_separatePlatform2) {
        if (axis == 5) return 1;
        if (axis == 6) return 4;
    }
    return axis;
}

// Axes above 4 have no limits. The null result stands for that, and callers must test it.
const MCC_TEST_BASIC::Limits* MCC_TEST_BASIC::LimitsOf(int axis) const {
    return (axis >= 1 && axis <= 4) ? &m_limits[axis - 1] : nullptr;
}

// Expects the axis as the caller named it, before Redirect; otherwise axis 5 in mode 1 would get
// the origin of platform 1.
double MCC_TEST_BASIC::OriginFor(int axis) const {
    switch (axis) {
        case 1: return m_origin1X;
        case 2: return m_origin1Y;
        case 5: return (m_axisCtrlMode == 0 || m_axisCtrlMode == 1) ? m_origin2X.load() : 0.0;
        case 6: return (m_axisCtrlMode == 0 || m_axisCtrlMode == 1) ? m_origin2Y.load() : 0.0;
        default: return 0.0;
    }
}

// Asks for one motor's position, "#1P" for motor 1. The counts are written even when the query
// fails, so the return value is what tells a good reading.
bool MCC_TEST_BASIC::ReadCounts(int axis, double& counts) {
    char reply[50] = {};
    const int ok = Query(reply, sizeof reply, platform::FormatC("#%dP", MotorOf(axis)).c_str());
    counts = platform::ParseRealPrefix(reply);
    return ok != 0;
}

namespace {

// Counts over a scale; a scale of 0 (parameters not applied) reads as 0, not infinity.
double BasicOver(double counts, double scale) { return scale != 0.0 ? counts / scale : 0.0; }

}  // namespace

int MCC_TEST_BASIC::GetAxisPosition(int axis, double* position) {
    if (!IsOpened()) {
        if (position) *position = -1;
        return 1;
    }
    const int r = Redirect(axis);
    double counts = 0;
    const int ok = ReadCounts(r, counts) ? 1 : 0;
    double mm;
    // Mode 2 divides axes 3 and 4 by their exact fractional scales, as the integer forms are
    // rounded up.
    if (m_axisCtrlMode == 2 && r == 3) {
      mm = BasicOver(counts, m_scaleZ);
    } else if (m_axisCtrlMode == 2 && r == 4) {
      mm = BasicOver(counts, m_scaleW);
    } else {
      mm = BasicOver(counts, GetAxisScale(r));
    }
    if (m_axisCtrlMode == 3 && r == 4) {
      mm = BasicOver(counts, m_scaleW);
    } else if (axis == 1 || axis == 2) {
        mm -= OriginFor(axis);
    } else if ((axis == 5 || axis == 6) && m_axisCtrlMode != 2) {
        mm -= axis == 5 ? m_origin2X : m_origin2Y;
    }
    if (position) *position = mm;
    return ok;
}

// Takes an axis that is already redirected and the origin to subtract, so each caller chooses the
// platform the reading belongs to.
int MCC_TEST_BASIC::ReadMm(int axis, double origin, double& mm) {
    double counts = 0;
    const int ok = ReadCounts(axis, counts) ? 1 : 0;
    mm = BasicOver(counts, GetAxisScale(axis)) - origin;
    return ok;
}

namespace {

// A closed controller answers every asked-for position with -1.
void BasicMarkUnread(std::initializer_list<double*> positions) {
  for (double* p : positions) {
    if (p) *p = -1;
  }
}

}  // namespace

// The result is the status of the last axis read.
int MCC_TEST_BASIC::GetPosition1(double* x, double* y, double* third, double* fourth) {
    if (!IsOpened()) {
      BasicMarkUnread({x, y, third, fourth});
      return 1;
    }
    int result = 1;
    // A null output skips its query altogether, which saves an exchange with the controller.
    if (x) result = ReadMm(1, m_origin1X, *x);
    if (y) result = ReadMm(2, m_origin1Y, *y);
    // Mode 2 reports axes 5 and 6 in the third and fourth places. No origin applies to either.
    const int a3 = m_axisCtrlMode == 2 ? 5 : 3;
    const int a4 = m_axisCtrlMode == 2 ? 6 : 4;
    if (third) result = ReadMm(a3, 0.0, *third);
    if (fourth) result = ReadMm(a4, 0.0, *fourth);
    return result;
}

int MCC_TEST_BASIC::GetPosition2(double* x2, double* y2, double* z, double* axis8) {
    if (!IsOpened()) {
      BasicMarkUnread({x2, y2, z, axis8});
      return 1;
    }
    // Zero means the mode has no second platform; x2 and y2 are then left as the caller had them.
    // MoveXY2 and SetOrigin2Here choose the same axis pairs, so a change here belongs there too.
    int ax = 0, ay = 0;
    if (m_axisCtrlMode == 0) {
        ax = 5, ay = 6;
    } else if (m_axisCtrlMode == 1) {
        ax = m_separatePlatform2 ? 5 : 1;
        ay = m_separatePlatform2 ? 6 : 4;
    } else if (m_axisCtrlMode == 2) {
        ax = 4, ay = 2;
    }
    int result = 1;
    if (ax && x2) result = ReadMm(ax, m_origin2X, *x2);
    if (ay && y2) result = ReadMm(ay, m_origin2Y, *y2);
    if (z) result = ReadMm(3, 0.0, *z);
    if (axis8) result = ReadMm(8, 0.0, *axis8);
    return result;
}

namespace {

// The minimum is applied last, so it wins if the enabled limits cross: with maximum 10 and minimum
// 20 the result is 20.
double ClampMaxThenMin(double counts, int maxEnable, int maximum, int minEnable, int minimum) {
    if (maxEnable && counts > maximum) counts = maximum;
    if (minEnable && counts < minimum) counts = minimum;
    return counts;
}

}  // namespace

int MCC_TEST_BASIC::MoveXY1(double x, double y) {
    if (!IsOpened()) return 0;
    const auto move = [this](int axis, double mm, double origin) {
        const Limits& l = m_limits[axis - 1];
        // The origin is added before scaling: x = 10 with origin 2 and scale 1000 sends
        // "#1j=12000.0000" to motor 1.
        double counts = GetAxisScale(axis) * (mm + origin);
        counts = ClampMaxThenMin(counts, l.maxEnable, l.maximum, l.minEnable, l.minimum);
        return Send(platform::FormatC("#%dj=%.4f", MotorOf(axis), counts).c_str());
    };
    move(1, x, m_origin1X);
    // The status returned is that of the Y command.
    return move(2, y, m_origin1Y);
}

int MCC_TEST_BASIC::MoveAxis(int axis, double position) {
    if (!IsOpened()) return 0;
    const int r = Redirect(axis);
    const double mm = position + OriginFor(axis);
    // Targets are whole counts here, cut toward zero: with an exact scale of 2.5, 3 mm gives 7.5
    // and sends 7.
    int counts;
    if (m_axisCtrlMode == 2 && r == 3) {
        counts = static_cast<int>(mm * m_scaleZ);
    } else if ((m_axisCtrlMode == 2 || m_axisCtrlMode == 3) && r == 4) {
        counts = static_cast<int>(mm * m_scaleW);
    } else {
        counts = static_cast<int>(GetAxisScale(r) * mm);
        // Limits apply in the integer-scale branch alone. The maximum comes last, so unlike in
        // MoveXY1 it wins if the two cross.
        if (const Limits* l = LimitsOf(r)) {
            if (l->minEnable && counts < l->minimum) counts = l->minimum;
            if (l->maxEnable && counts > l->maximum) counts = l->maximum;
        }
    }
    return Send(platform::FormatC("#%dj=%d", MotorOf(r), counts).c_str());
}

int MCC_TEST_BASIC::MoveXY2(double x, double y) {
    if (!IsOpened()) return 0;
    int ax = 0, ay = 0;
    bool limited = false;
    if (m_axisCtrlMode == 0) {
        ax = 5, ay = 6;
    } else if (m_axisCtrlMode == 1) {
        ax = m_separatePlatform2 ? 5 : 1;
        ay = m_separatePlatform2 ? 6 : 4;
        limited = true;
    } else if (m_axisCtrlMode == 2) {
        ax = 4, ay = 2;
    } else {
        // Modes without a second platform accept the move and send nothing.
        return 1;
    }
    const auto move = [&](int axis, int limitAxis, double mm, double origin) {
        double counts = GetAxisScale(axis) * (mm + origin);
        // Mode 1 alone is limited. It uses the limits of axes 1 and 4, also when a separate
        // platform moves axes 5 and 6.
        if (limited) {
            const Limits& l = m_limits[limitAxis - 1];
            counts = ClampMaxThenMin(counts, l.maxEnable, l.maximum, l.minEnable, l.minimum);
        }
        return Send(platform::FormatC("#%dj=%.4f", MotorOf(axis), counts).c_str());
    };
    move(ax, 1, x, m_origin2X);
    return move(ay, 4, y, m_origin2Y);
}

int MCC_TEST_BASIC::JogAxis(int axis, int direction) {
    const int r = Redirect(axis);
    const Limits* l = LimitsOf(r);
    // With the limit on that side enabled, the jog becomes an absolute move that ends at the
    // limit: a maximum of 40000 sends "#1j=40000". Without one the motor gets "j+" or "j-" and
    // runs until StopJog.
    if (direction && l && l->maxEnable) return Send(platform::FormatC("#%dj=%d", MotorOf(r), l->maximum).c_str());
    if (!direction && l && l->minEnable) return Send(platform::FormatC("#%dj=%d", MotorOf(r), l->minimum).c_str());
    return Send(platform::FormatC("#%dj%c", MotorOf(r), direction ? '+' : '-').c_str());
}

int MCC_TEST_BASIC::MoveAxisRelative(int axis, double distance) {
    if (!IsOpened()) return 0;
    const int r = Redirect(axis);
    double counts = 0;
    ReadCounts(r, counts);
    if (m_axisCtrlMode == 2 && (r == 3 || r == 4)) {
        const double d = distance * (r == 3 ? m_scaleZ : m_scaleW);
        return Send(platform::FormatC("#%dj:%.4f", MotorOf(r), d).c_str());
    }
    const Limits* l = LimitsOf(r);
    const double d = GetAxisScale(r) * distance;
    // A relative command cannot be clamped by itself, so with a limit enabled it is turned into an
    // absolute target. From 39000 counts, 5 mm at scale 1000 aims at 44000, and a maximum of 40000
    // makes that 40000. Without limits the plain distance is sent, "#1j:5000.0000".
    if (l && (l->minEnable || l->maxEnable)) {
        double target = d + counts;
        if (l->minEnable && target < l->minimum) target = l->minimum;
        if (l->maxEnable && target > l->maximum) target = l->maximum;
        return Send(platform::FormatC("#%dj=%.4f", MotorOf(r), target).c_str());
    }
    return Send(platform::FormatC("#%dj:%.4f", MotorOf(r), d).c_str());
}

void MCC_TEST_BASIC::KillMotor(int axis) { Send(platform::FormatC("#%dk", MotorOf(Redirect(axis))).c_str()); }

// The pause is taken even when a closed controller refused the abort.
void MCC_TEST_BASIC::AbortAll() {
    Send("a");
    platform::SleepMs(2000);
}

// Sends the kill, waits a second, then sends the "j/" that StopJog uses. The motor number is
// worked out once, so both commands reach the same motor.
void MCC_TEST_BASIC::StopAxis(int axis) {
    const int motor = MotorOf(Redirect(axis));
    Send(platform::FormatC("#%dk", motor).c_str());
    platform::SleepMs(1000);
    Send(platform::FormatC("#%dj/", motor).c_str());
}

// Joins letter and number into the query, so 'M' and 1 ask for "M1". A closed controller and a
// failed query both give -1, which looks the same as a variable holding -1.
int MCC_TEST_BASIC::QueryVariable(char letter, int number) {
    if (!IsOpened()) return -1;
    char reply[255] = {};
    if (!Query(reply, sizeof reply, platform::FormatC("%c%d", letter, number).c_str())) return -1;
    return platform::ParseIntPrefix(reply);
}

// Takes the present position of motors 1 and 2, in millimetres, as the origin; 5000 counts at
// scale 1000 store 5.
void MCC_TEST_BASIC::SetOrigin1Here(double* x, double* y) {
    char rx[256] = {}, ry[256] = {};
    Query(rx, sizeof rx, platform::FormatC("#%dP", MotorOf(1)).c_str());
    Query(ry, sizeof ry, platform::FormatC("#%dP", MotorOf(2)).c_str());
    m_origin1X = BasicOver(platform::ParseRealPrefix(rx), GetAxisScale(1));
    m_origin1Y = BasicOver(platform::ParseRealPrefix(ry), GetAxisScale(2));
    if (x) *x = m_origin1X;
    if (y) *y = m_origin1Y;
    // Writes the origin to the controller as well, where Open reads it back. The text carries four
    // decimals, so the value restored later may be slightly coarser than the one in memory.
    Send(platform::FormatC("P110=%.4f", m_origin1X.load()).c_str());
    Send(platform::FormatC("P210=%.4f", m_origin1Y.load()).c_str());
}

void MCC_TEST_BASIC::SetOrigin2Here(double* x, double* y) {
    int ax = 0, ay = 0;
    if (m_axisCtrlMode == 0) {
        ax = 5, ay = 6;
    } else if (m_axisCtrlMode == 1) {
        ax = m_separatePlatform2 ? 5 : 1;
        ay = m_separatePlatform2 ? 6 : 4;
    } else if (m_axisCtrlMode == 2) {
        ax = 4, ay = 2;
    }
    // The counts are divided by the scale of the axis actually read, so in mode 1 with a shared
    // platform the scales of axes 1 and 4 apply.
    if (ax) {
        double cx = 0, cy = 0;
        ReadCounts(ax, cx);
        ReadCounts(ay, cy);
        if (x) *x = BasicOver(cx, GetAxisScale(ax));
        if (y) *y = BasicOver(cy, GetAxisScale(ay));
    }
    m_origin2X = x ? *x : 0.0;
    m_origin2Y = y ? *y : 0.0;
    Send(platform::FormatC("P120=%.4f", m_origin2X.load()).c_str());
    Send(platform::FormatC("P220=%.4f", m_origin2Y.load()).c_str());
}

// Takes given millimetre values instead of measuring. The controller's copy is written first, then
// the one in memory; when closed, neither changes.
void MCC_TEST_BASIC::SetOrigin1(double x, double y) {
    if (!IsOpened()) return;
    char reply[50];
    Query(reply, sizeof reply, platform::FormatC("P110=%.4f", x).c_str());
    Query(reply, sizeof reply, platform::FormatC("P210=%.4f", y).c_str());
    m_origin1X = x;
    m_origin1Y = y;
}

// The counterpart for platform 2, stored in P120 and P220.
void MCC_TEST_BASIC::SetOrigin2(double x, double y) {
    if (!IsOpened()) return;
    char reply[50];
    Query(reply, sizeof reply, platform::FormatC("P120=%.4f", x).c_str());
    Query(reply, sizeof reply, platform::FormatC("P220=%.4f", y).c_str());
    m_origin2X = x;
    m_origin2Y = y;
}

void MCC_TEST_BASIC::GetOrigin1(double* x, double* y) {
    if (x) *x = m_origin1X;
    if (y) *y = m_origin1Y;
}

void MCC_TEST_BASIC::GetOrigin2(double* x, double* y) {
    if (x) *x = m_origin2X;
    if (y) *y = m_origin2Y;
}

void MCC_TEST_BASIC::StopJog(int axis, int waitMs) {
    // Stops the one motor behind the axis, after redirection, and leaves the others running.
    Send(platform::FormatC("#%dj/", MotorOf(Redirect(axis))).c_str());
    if (waitMs > 0) platform::SleepMs(static_cast<uint32_t>(waitMs));
}

// Applies new scales and limits to a running controller. The mode, motors and platform setting
// come from the last SetPara, not from the record passed here.
int MCC_TEST_BASIC::ConfigureAxes(TMCCPara para) {
    // The scales must be taken first, because the definitions sent below are built from them.
    TakeScales(para);
    Exchange("&1");
    const bool pairDefs = m_axisCtrlMode == 2 || m_axisCtrlMode == 7 || m_separatePlatform2;
    if (pairDefs) {
        Exchange(platform::FormatC("#%d->%d", MotorOf(5), GetAxisScale(5)).c_str());
        Exchange(platform::FormatC("#%d->%d", MotorOf(6), GetAxisScale(6)).c_str());
    }
    if (pairDefs || m_axisCtrlMode == 4 || m_axisCtrlMode == 6) {
        Exchange("I502=1");
        Exchange("I602=1");
    }
    SendAxisDefinitions();
    // Sent after the definitions so that it covers the new ones.
    Exchange("Save");
    TakeLimits(para);
    return 1;
}

namespace {

// The IO words are read and written only on an open controller.
template <class Call>
int Io(std::recursive_timed_mutex& mutex, bool open, Call call) {
    if (!open) return 0;
    std::lock_guard<std::recursive_timed_mutex> lock(mutex);
    // Each call passed in yields true when the library function exists and returned 0. The
    // existence test stands first, so an absent function gives 0 instead of a call through a null
    // pointer.
    return call() ? 1 : 0;
}

}  // namespace

// The library writes through the pointer, so on a closed controller the caller's value stays as it
// was.
int MCC_TEST_BASIC::ReadGpIn(int* value, int port) {
    return Io(*CommandMutex(), IsOpened(), [&] { return Varnel().mcc_gpin_read && Varnel().mcc_gpin_read(m_card, port, value) == 0; });
}
int MCC_TEST_BASIC::ReadGpOut(int* value, int port) {
    return Io(*CommandMutex(), IsOpened(), [&] { return Varnel().mcc_gpout_read && Varnel().mcc_gpout_read(m_card, port, value) == 0; });
}
int MCC_TEST_BASIC::WriteGpOut(int value, int port) {
    // The cast keeps the low 16 bits: 0x12345 is written as 0x2345. The other write methods pass
    // the full int.
    return Io(*CommandMutex(), IsOpened(), [&] { return Varnel().mcc_gpout_write &&
                              Varnel().mcc_gpout_write(m_card, port, static_cast<unsigned short>(value)) == 0; });
}
int MCC_TEST_BASIC::ReadExIn(int* value, int port) {
    return Io(*CommandMutex(), IsOpened(), [&] { return Varnel().mcc_l32exin_read && Varnel().mcc_l32exin_read(m_card, port, value) == 0; });
}
int MCC_TEST_BASIC::WriteExOut(int value, int port) {
    return Io(*CommandMutex(), IsOpened(), [&] { return Varnel().mcc_l32exout_write && Varnel().mcc_l32exout_write(m_card, port, value) == 0; });
}
int MCC_TEST_BASIC::ReadExOut(int* value, int port) {
    return Io(*CommandMutex(), IsOpened(), [&] { return Varnel().mcc_l32exout_read && Varnel().mcc_l32exout_read(m_card, port, value) == 0; });
}
int MCC_TEST_BASIC::ReadH24ExIn(int* value, int port) {
    return Io(*CommandMutex(), IsOpened(), [&] { return Varnel().mcc_h24exin_read && Varnel().mcc_h24exin_read(m_card, port, value) == 0; });
}
int MCC_TEST_BASIC::WriteH24ExOut(int value, int port) {
    return Io(*CommandMutex(), IsOpened(), [&] { return Varnel().mcc_h24exout_write && Varnel().mcc_h24exout_write(m_card, port, value) == 0; });
}
