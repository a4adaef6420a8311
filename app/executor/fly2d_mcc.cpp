// The fly-scan library's controller device over the maker's controller library.
#include "app/executor/fly2d_mcc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/motion/varnel_binding.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace NS_QOR_QFS2 {

namespace {

using platform::FormatC;

// Card number given to the library in each call below.
constexpr int kCard = 1;
// Reply buffer size in bytes, terminator included, for commands without a size of their own.
constexpr int kReply = 255;

}  // namespace

CFly2DMcc::CFly2DMcc() = default;

// Common path of the commands that return a reply. It doesn't check IsOpened, which lets Open and
// OpenBuffer use it; other callers check first where they need to. The library reports success as
// 0.
bool CFly2DMcc::Exchange(const std::string& command, std::string& reply, int capacity) {
    reply.clear();
    if (!Varnel().mcc_get_response || capacity <= 0) return false;
    std::vector<char> buffer(static_cast<size_t>(capacity), '\0');
    const int result = Varnel().mcc_get_response(kCard, command.c_str(), buffer.data(), capacity);
    // Guarantees a terminator even if the library fills the whole buffer, since the next line
    // reads it as a C string.
    buffer.back() = '\0';
    reply = buffer.data();
    // The observer also hears of failed exchanges, with whatever reply text arrived.
    if (m_observer) m_observer->OnExchange(command, reply);
    return result == 0;
}

// Drops the status of the exchange, so a caller that must tell a failure from a real 0 uses
// Exchange itself, as QueryVariable does.
double CFly2DMcc::ReadNumber(const std::string& command, int capacity) {
    std::string reply;
    Exchange(command, reply, capacity);
    // An empty or failed reply reads as 0.
    return platform::ParseRealPrefix(reply);
}

// Uses the port and address that SetPara stored, so SetPara has to come first.
int CFly2DMcc::Init() {
    if (!Varnel().mcc_config) return 0;
    return Varnel().mcc_config(kCard, 1, m_port, m_address.c_str()) == 0 ? 1 : 0;
}

// Loads both origins from the controller variables that the SetOrigin methods write, so that
// positions keep their zero when the device is opened again.
int CFly2DMcc::Open() {
    m_origin1X = ReadNumber("P110", kReply);
    m_origin1Y = ReadNumber("P210", kReply);
    m_origin2X = ReadNumber("P120", kReply);
    m_origin2Y = ReadNumber("P220", kReply);
    return 1;
}

// The cast yields null for a null pointer or another parameter type. All checks come before the
// first assignment, so refused parameters leave the old settings whole.
int CFly2DMcc::SetPara(const TMCCPara* para) {
    const auto* p = dynamic_cast<const TTestMccPara*>(para);
    if (!p || p->kind != 2 || p->bufferLimit < 1 || p->bufferLimit > 255) return 0;
    for (int i = 0; i < 8; ++i) {
        m_motors[i] = p->motors[i];
        // Z and the fourth axis round their scale up, the others truncate it.
        const double c = p->countsPerMm[i];
        // Index i is axis i + 1. A scale of 1000.5 becomes 1001 for axis 3 but 1000 for axis 1.
        m_counts[i] = static_cast<int>((i == 2 || i == 3) ? std::ceil(c) : c);
    }
    // The unrounded scales are kept as well, for the axes that modes 2 and 3 convert exactly.
    m_zScale = p->countsPerMm[2];
    m_fourthScale = p->countsPerMm[3];
    m_observer = p->observer;
    m_spare = p->spare;
    m_port = p->port;
    // The copy is bounded by the field's size, so an address that fills it needs no terminator.
    m_address.assign(p->address, strnlen(p->address, sizeof p->address));
    m_mode = p->axisCtrlMode;
    return 1;
}

// Repeated calls are harmless: an open buffer returns 1 without a command. A closed device is
// initialized and opened first.
int CFly2DMcc::OpenBuffer() {
    if (m_bufferOpen) return 1;
    if (!IsOpened() && !InitAndOpen()) return 0;
    std::string reply;
    const bool ok = Exchange("open buffer", reply, kReply);
    // Waits after the command whether or not it succeeded, before the flag tells the result.
    platform::SleepMs(100);
    m_bufferOpen = ok ? 1 : 0;
    return m_bufferOpen;
}

void CFly2DMcc::CloseBuffer() {
    if (!m_bufferOpen) return;
    // The flag is cleared whatever Send returns, so the next OpenBuffer issues its command again.
    Send("close buffer");
    m_bufferOpen = 0;
}

// The reply is zeroed first, so a refused query leaves an empty string and not old text.
int CFly2DMcc::Query(char* reply, int capacity, const char* command) {
    if (reply && capacity > 0) std::memset(reply, 0, static_cast<size_t>(capacity));
    if (!IsOpened() || !command) return 0;
    std::string text;
    // A capacity of 0 still sends the command, with a one-byte buffer; just the reply is lost.
    const bool ok = Exchange(command, text, std::max(capacity, 1));
    if (reply && capacity > 0) {
        // Leaves the last byte at the zero set above, which terminates the text.
        const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
        std::memcpy(reply, text.data(), n);
    }
    return ok ? 1 : 0;
}

// For commands whose reply text doesn't matter: 1 means that the library reported success, not
// that a motion has ended.
int CFly2DMcc::Send(const char* command) {
    if (!IsOpened() || !command) return 0;
    std::string reply;
    return Exchange(command, reply, kReply) ? 1 : 0;
}

// Uses the library's line call instead of Exchange, so there is no reply and the observer isn't
// told.
int CFly2DMcc::SendLine(const char* line) {
    if (!IsOpened() || !line || !Varnel().mcc_send_line) return 0;
    return Varnel().mcc_send_line(kCard, line) == 0 ? 1 : 0;
}

int CFly2DMcc::GetProgramRemaining() {
    if (!IsOpened()) return 0;
    return static_cast<int>(ReadNumber("PR", 49));
}

// Returns the position before any origin is subtracted: 25000 counts at 1000 per mm give 25. A
// scale of 0 gives 0 instead of a division by zero.
double CFly2DMcc::MotorMm(int motor, double scale) {
    const double counts = ReadNumber(FormatC("#%dP", motor), kReply);
    return scale != 0 ? counts / scale : 0;
}

// Axes count from 1, slots from 0. In mode 1 axes 5 and 6 have no motors of their own but share
// those of axes 1 and 4. An axis outside 1 to 8 gives motor 0.
int CFly2DMcc::MotorOfAxis(int axis) const {
    if (m_mode == 1 && axis == 5) return m_motors[0];
    if (m_mode == 1 && axis == 6) return m_motors[3];
    return axis >= 1 && axis <= 8 ? m_motors[axis - 1] : 0;
}

int CFly2DMcc::AxisOfMotorSlot(int axis) const {
    // The scale of the axis a motor serves: in mode 1 axes 5 and 6 use motors 1 and 4.
    if (m_mode == 1 && axis == 5) return 1;
    // The result still counts from 1, so callers subtract 1 to index m_counts. It must agree with
    // MotorOfAxis, or counts would be divided by another motor's scale.
    if (m_mode == 1 && axis == 6) return 4;
    return axis;
}

// Gives the position relative to the axis's origin. A closed device or a bad axis stores -1 and
// returns 0; since -1 is also a possible position, test the return value.
int CFly2DMcc::GetAxisPosition(int axis, double* mm) {
    if (!mm) return 0;
    if (!IsOpened() || axis < 1 || axis > 8) {
        *mm = -1;
        return 0;
    }
    const int motor = MotorOfAxis(axis);
    double scale = m_counts[AxisOfMotorSlot(axis) - 1];
    // Replaces the rounded scale with the exact one, as MoveAxis does for the same modes and axes.
    if (m_mode == 2 && axis == 3) scale = m_zScale;
    if ((m_mode == 2 || m_mode == 3) && axis == 4) scale = m_fourthScale;
    double value = MotorMm(motor, scale);
    if (m_mode == 3 && axis == 4) {
        *mm = value;
        return 1;
    }
    if (axis == 1) value -= m_origin1X;
    if (axis == 2) value -= m_origin1Y;
    // In mode 2 slots 5 and 6 serve as z and fourth axis in GetPosition1, so the second origin
    // doesn't apply to them.
    if (m_mode != 2 && axis == 5) value -= m_origin2X;
    if (m_mode != 2 && axis == 6) value -= m_origin2Y;
    *mm = value;
    return 1;
}

// Null pointers are skipped along with their motor reads. A closed device shows as -1 in the
// values, while the return is 1 in both cases.
int CFly2DMcc::GetPosition1(double* x, double* y, double* z, double* fourth) {
    if (!IsOpened()) {
        for (double* p : {x, y, z, fourth})
            if (p) *p = -1;
        return 1;
    }
    if (x) *x = MotorMm(m_motors[0], m_counts[0]) - m_origin1X;
    if (y) *y = MotorMm(m_motors[1], m_counts[1]) - m_origin1Y;
    if (z) *z = m_mode == 2 ? MotorMm(m_motors[4], m_counts[4]) : MotorMm(m_motors[2], m_counts[2]);
    if (fourth) *fourth = m_mode == 2 ? MotorMm(m_motors[5], m_counts[5]) : MotorMm(m_motors[3], m_counts[3]);
    return 1;
}

// In modes 2 and 3 x and y keep the caller's values, because those modes have no second XY pair
// here.
int CFly2DMcc::GetPosition2(double* x, double* y, double* z, double* eighth) {
    if (!IsOpened()) {
        for (double* p : {x, y, z, eighth})
            if (p) *p = -1;
        return 1;
    }
    if (m_mode == 0) {
        if (x) *x = MotorMm(m_motors[4], m_counts[4]) - m_origin2X;
        if (y) *y = MotorMm(m_motors[5], m_counts[5]) - m_origin2Y;
    } else if (m_mode == 1) {
        // Same motor as the first head's X but a different zero: at 500 mm with origins 100 and
        // 300, GetPosition1 gives 400 and this gives 200.
        if (x) *x = MotorMm(m_motors[0], m_counts[0]) - m_origin2X;
        if (y) *y = MotorMm(m_motors[3], m_counts[3]) - m_origin2Y;
    }
    if (z) *z = MotorMm(m_motors[2], m_counts[2]);
    if (eighth) *eighth = MotorMm(m_motors[7], m_counts[7]);
    return 1;
}

// For motor 3 the variables are I313 and I314. The limits count as set only when they enclose 0;
// both outputs are filled in either case, which JogAxis relies on.
bool CFly2DMcc::Limits(int motor, double* lower, double* upper) {
    *lower = ReadNumber(FormatC("I%d13", motor), kReply);
    *upper = ReadNumber(FormatC("I%d14", motor), kReply);
    return *lower < 0 && *upper > 0;
}

double CFly2DMcc::Clamp(int motor, double counts) {
    double lower = 0, upper = 0;
    // Without usable limits the target passes unchanged, since clamping to 0 and 0 would send each
    // move to zero.
    if (!Limits(motor, &lower, &upper)) return counts;
    return std::clamp(counts, lower, upper);
}

// Adds the origin before scaling, the reverse of GetPosition1: x = 10 with origin 100 and 1000
// counts per mm targets 110000. Y is commanded even if X failed, and 1 needs both to succeed.
int CFly2DMcc::MoveXY1(double x, double y) {
    if (!IsOpened()) return 0;
    const int mx = m_motors[0], my = m_motors[1];
    const int a = Send(FormatC("#%dj=%.4f", mx, Clamp(mx, (x + m_origin1X) * m_counts[0])).c_str());
    const int b = Send(FormatC("#%dj=%.4f", my, Clamp(my, (y + m_origin1Y) * m_counts[1])).c_str());
    return a && b ? 1 : 0;
}

int CFly2DMcc::MoveXY2(double x, double y) {
    if (!IsOpened()) return 0;
    if (m_mode == 0) {
        const int a = Send(FormatC("#%dj=%.4f", m_motors[4], (x + m_origin2X) * m_counts[4]).c_str());
        const int b = Send(FormatC("#%dj=%.4f", m_motors[5], (y + m_origin2Y) * m_counts[5]).c_str());
        return a && b ? 1 : 0;
    }
    if (m_mode == 1) {
        const int mx = m_motors[0], my = m_motors[3];
        const int a = Send(FormatC("#%dj=%.4f", mx, Clamp(mx, (x + m_origin2X) * m_counts[0])).c_str());
        const int b = Send(FormatC("#%dj=%.4f", my, Clamp(my, (y + m_origin2Y) * m_counts[3])).c_str());
        return a && b ? 1 : 0;
    }
    // Other modes have no second XY pair to move.
    return 0;
}

// Moves to an absolute position, adding the same origins that GetAxisPosition subtracts. The
// counts are cut to a whole number before sending.
int CFly2DMcc::MoveAxis(int axis, double position) {
    if (!IsOpened() || axis < 1 || axis > 8) return 0;
    const int motor = MotorOfAxis(axis);
    double p = position;
    if (axis == 1) p += m_origin1X;
    if (axis == 2) p += m_origin1Y;
    if ((m_mode == 0 || m_mode == 1) && axis == 5) p += m_origin2X;
    if ((m_mode == 0 || m_mode == 1) && axis == 6) p += m_origin2Y;
    double counts;
    // These axes use the exact scales and bypass Clamp.
    if (m_mode == 2 && (axis == 3 || axis == 4)) {
        counts = p * (axis == 3 ? m_zScale : m_fourthScale);
    } else if (m_mode == 3 && axis == 4) {
        counts = p * m_fourthScale;
    } else {
        counts = Clamp(motor, p * m_counts[AxisOfMotorSlot(axis) - 1]);
    }
    return Send(FormatC("#%dj=%d", motor, static_cast<int>(counts)).c_str());
}

// Jogs towards a travel limit where one is known, so that the motion has an end point; otherwise
// it jogs by sign alone.
int CFly2DMcc::JogAxis(int axis, int positive) {
    if (!IsOpened()) return 0;
    const int motor = MotorOfAxis(axis);
    const char sign = positive ? '+' : '-';
    double lower = 0, upper = 0;
    // The result isn't needed, as the two limits are tested one at a time below.
    Limits(motor, &lower, &upper);
    if (upper < 1) return Send(FormatC("#%dj%c", motor, sign).c_str());
    // With limits -50000 and 200000 on motor 1, a positive jog sends "#1j=200000" and a negative
    // one "#1j=-50000".
    if (lower < 0) return Send(FormatC("#%dj=%d", motor, static_cast<int>(positive ? upper : lower)).c_str());
    return Send(FormatC("#%dj%c", motor, sign).c_str());
}

int CFly2DMcc::MoveAxisRelative(int axis, double distance) {
    if (!IsOpened()) return 0;
    const int motor = MotorOfAxis(axis);
    if (m_mode == 2 && (axis == 3 || axis == 4))
        return Send(FormatC("#%dj:%.4f", motor, distance * m_zScale).c_str());
    const double scale = m_counts[AxisOfMotorSlot(axis) - 1];
    const double current = ReadNumber(FormatC("#%dP", motor), kReply);
    double lower = 0, upper = 0;
    // With limits the step becomes an absolute target that can be clamped: from 90000, 20 mm at
    // 1000 counts per mm would reach 110000, but an upper limit of 100000 stops it there. Without
    // limits the relative form "j:" is sent.
    if (Limits(motor, &lower, &upper))
        return Send(FormatC("#%dj=%.4f", motor, std::clamp(current + distance * scale, lower, upper)).c_str());
    return Send(FormatC("#%dj:%.4f", motor, distance * scale).c_str());
}

void CFly2DMcc::KillMotor(int axis) { Send(FormatC("#%dk", MotorOfAxis(axis)).c_str()); }

// Blocks the calling thread for two seconds, even if the device is closed and nothing was sent.
void CFly2DMcc::AbortAll() {
    Send("a");
    platform::SleepMs(2000);
}

// Sends the kill command, waits a second, then sends the same "j/" as StopJog. The order and the
// pause belong together, and the caller is blocked meanwhile.
void CFly2DMcc::StopAxis(int axis) {
    const int motor = MotorOfAxis(axis);
    Send(FormatC("#%dk", motor).c_str());
    platform::SleepMs(1000);
    Send(FormatC("#%dj/", motor).c_str());
}

// Letter 'P' and number 110 ask for "P110". Failure returns -1, which a variable may also hold.
int CFly2DMcc::QueryVariable(char letter, int number) {
    if (!IsOpened()) return -1;
    std::string reply;
    if (!Exchange(FormatC("%c%d", letter, number), reply, kReply)) return -1;
    return platform::ParseIntPrefix(reply);
}

// Makes the present place the zero of the first XY pair: MotorMm ignores the old origin, so
// GetPosition1 then reads about 0. The values also go to the controller, where Open finds them.
void CFly2DMcc::SetOrigin1Here(double* x, double* y) {
    m_origin1X = MotorMm(m_motors[0], m_counts[0]);
    m_origin1Y = MotorMm(m_motors[1], m_counts[1]);
    if (x) *x = m_origin1X;
    if (y) *y = m_origin1Y;
    Send(FormatC("P110=%.4f", m_origin1X).c_str());
    Send(FormatC("P210=%.4f", m_origin1Y).c_str());
}

void CFly2DMcc::SetOrigin2Here(double* x, double* y) {
    // Motor and scale slots must be switched together: 1 and 4 in mode 1, otherwise 5 and 6.
    const int mx = m_mode == 1 ? m_motors[0] : m_motors[4];
    const int my = m_mode == 1 ? m_motors[3] : m_motors[5];
    m_origin2X = MotorMm(mx, m_counts[m_mode == 1 ? 0 : 4]);
    m_origin2Y = MotorMm(my, m_counts[m_mode == 1 ? 3 : 5]);
    if (x) *x = m_origin2X;
    if (y) *y = m_origin2Y;
    Send(FormatC("P120=%.4f", m_origin2X).c_str());
    Send(FormatC("P220=%.4f", m_origin2Y).c_str());
}

int CFly2DMcc::SetOrigin1(double x, double y) {
    std::string reply;
    Exchange(FormatC("P110=%.4f", x), reply, 50);
    const bool ok = Exchange(FormatC("P210=%.4f", y), reply, 50);
    // The members take the new origin even if the exchange failed, so later positions and moves
    // here use it at once.
    m_origin1X = x;
    m_origin1Y = y;
    return ok ? 1 : 0;
}

int CFly2DMcc::SetOrigin2(double x, double y) {
    std::string reply;
    Exchange(FormatC("P120=%.4f", x), reply, 50);
    const bool ok = Exchange(FormatC("P220=%.4f", y), reply, 50);
    m_origin2X = x;
    m_origin2Y = y;
    return ok ? 1 : 0;
}

// Returns the stored values without asking the controller.
void CFly2DMcc::GetOrigin1(double* x, double* y) {
    if (x) *x = m_origin1X;
    if (y) *y = m_origin1Y;
}

void CFly2DMcc::GetOrigin2(double* x, double* y) {
    if (x) *x = m_origin2X;
    if (y) *y = m_origin2Y;
}

void CFly2DMcc::StopJog(int axis, int milliseconds) {
    Send(FormatC("#%dj/", MotorOfAxis(axis)).c_str());
    // A negative time becomes 0; cast directly to unsigned, -1 would wait for weeks.
    platform::SleepMs(static_cast<uint32_t>(std::max(milliseconds, 0)));
}

int CFly2DMcc::LoadCorrectionFile(const char* file, int table) {
    if (!Varnel().mcc_gm_load_corfile || !file) return 0;
    return Varnel().mcc_gm_load_corfile(kCard, file, table, 0, 0) == 0 ? 1 : 0;
}

// This and the seven port methods after it share one pattern: the device must be open and the
// library function present before it is called, and the library's 0 becomes 1. The order of the
// tests matters, since the last one makes the call.
int CFly2DMcc::ReadGpIn(int port, int* value) {
    return IsOpened() && Varnel().mcc_gpin_read && Varnel().mcc_gpin_read(kCard, port, value) == 0 ? 1 : 0;
}
int CFly2DMcc::ReadGpOut(int port, int* value) {
    return IsOpened() && Varnel().mcc_gpout_read && Varnel().mcc_gpout_read(kCard, port, value) == 0 ? 1 : 0;
}
int CFly2DMcc::WriteGpOut(int port, unsigned short value) {
    return IsOpened() && Varnel().mcc_gpout_write && Varnel().mcc_gpout_write(kCard, port, value) == 0 ? 1 : 0;
}
int CFly2DMcc::ReadExIn(int port, int* value) {
    return IsOpened() && Varnel().mcc_l32exin_read && Varnel().mcc_l32exin_read(kCard, port, value) == 0 ? 1 : 0;
}
int CFly2DMcc::WriteExOut(int port, int value) {
    return IsOpened() && Varnel().mcc_l32exout_write && Varnel().mcc_l32exout_write(kCard, port, value) == 0 ? 1 : 0;
}
int CFly2DMcc::ReadExOut(int port, int* value) {
    return IsOpened() && Varnel().mcc_l32exout_read && Varnel().mcc_l32exout_read(kCard, port, value) == 0 ? 1 : 0;
}
int CFly2DMcc::ReadH24ExIn(int port, int* value) {
    return IsOpened() && Varnel().mcc_h24exin_read && Varnel().mcc_h24exin_read(kCard, port, value) == 0 ? 1 : 0;
}
int CFly2DMcc::WriteH24ExOut(int port, int value) {
    return IsOpened() && Varnel().mcc_h24exout_write && Varnel().mcc_h24exout_write(kCard, port, value) == 0 ? 1 : 0;
}

// Motors 9 and 10 lie outside the eight configured slots, so there is no scale for them and raw
// counts are returned.
int CFly2DMcc::GetGalvoMotorCounts(double* first, double* second) {
    if (first) *first = ReadNumber("#9P", kReply);
    if (second) *second = ReadNumber("#10P", kReply);
    return 1;
}

}  // namespace NS_QOR_QFS2
