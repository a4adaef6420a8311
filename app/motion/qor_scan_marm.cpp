/*
 * Turns moves in millimetres into G-code lines and sends them through the controller given to
 * SetPara. Targets are rounded to whole bits and clipped; each list line then passes through
 * SendLine and AppendProgramLine, which sends it at once or collects it in m_packet for
 * FlushPacket. The expected order is SetPara, Open, BeginList, the moves, EndList, then GetBusy
 * until it returns 0. m_x, m_y and m_laserOff carry the position and laser state from one move to
 * the next.
 */
#include "app/motion/qor_scan_marm.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/motion/mcc.h"
#include "app/motion/varnel_binding.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

constexpr double kMarmDegToRad = 3.14159265358979323846 / 180.0;

}  // namespace

int MCC_QOR_SCANMARM::QueryInt(const char* command, int capacity) {
    std::string reply(static_cast<size_t>(capacity), '\0');
    if (m_para.controller) m_para.controller->Query(reply.data(), capacity, command);
    return platform::ParseIntPrefix(reply.c_str());
}

// Refuses null, another parameter type or a kind other than 2, and then changes nothing. Otherwise
// all of m_para is replaced, including a matrix or offset set earlier. Mark, jump and polygon
// delays are stored times ten (30 becomes 300); the laser delays are not scaled.
int MCC_QOR_SCANMARM::SetPara(const TScannerPara* para) {
    const auto* p = dynamic_cast<const TQorScanPara*>(para);
    if (!p || p->kind != 2) return 0;
    m_para = *p;
    m_laserOnDelay = p->laserOnDelay;
    m_laserOffDelay = p->laserOffDelay;
    m_markDelay = p->markDelay * 10;
    m_jumpDelay = p->jumpDelay * 10;
    m_minJumpDelay = p->minJumpDelay * 10;
    m_polygonDelay = p->polygonDelay * 10;
    m_jumpSpeed = p->jumpSpeed;
    return 1;
}

// Call this after SetPara, which would overwrite these delays. The minimum jump delay stays as
// SetPara left it.
int MCC_QOR_SCANMARM::SetMarkPara(const TScanMarkPara& p) {
    m_markSpeed = p.markSpeed;
    m_jumpSpeed = p.jumpSpeed;
    m_jumpDelay = static_cast<int>(p.jumpDelay * 10);
    m_laserOnDelay = static_cast<uint16_t>(p.laserOnDelay);
    m_laserOffDelay = static_cast<uint16_t>(p.laserOffDelay);
    m_markDelay = static_cast<int>(p.markDelay * 10);
    m_polygonDelay = static_cast<int>(p.polygonDelay * 10);
    return 1;
}

// Returns 1 only when the correction file was loaded; a missing library entry leaves -1 and gives
// 0. The controller setup is sent either way.
int MCC_QOR_SCANMARM::Open() {
    int loaded = -1;
    if (Varnel().mcc_gm_load_corfile) {
        std::unique_lock<std::recursive_timed_mutex> lock;
        if (m_para.controller && m_para.controller->CommandMutex())
            lock = std::unique_lock<std::recursive_timed_mutex>(*m_para.controller->CommandMutex());
        loaded = Varnel().mcc_gm_load_corfile(1, m_para.corFile.c_str(), 1, 0, 0);
    }
    if (XIMCC* mcc = m_para.controller) {
        mcc->Send("&2");
        mcc->Send("i902=4");
        mcc->Send("i1002=5");
        // Kept as the level that opens the gate: LaserOn sends it and LaserOff sends its opposite.
        m_gateValue = QueryInt("i30", 255);
        mcc->Send("SPWM MODE");
    }
    return loaded >= 0 ? 1 : 0;
}

long long MCC_QOR_SCANMARM::Bits(double mm) const {
    // The clamp has to come before the cast, because converting a double too large for long long
    // is undefined.
    const double v = std::round(m_para.bitsPerMm * mm);
    return static_cast<long long>(std::clamp(v, -1e15, 1e15));
}

bool MCC_QOR_SCANMARM::Clip(long long& bits) const {
    if (bits > FieldMax()) {
        bits = FieldMax();
        return true;
    }
    if (bits < FieldMin()) {
        bits = FieldMin();
        return true;
    }
    return false;
}

double MCC_QOR_SCANMARM::Mm(long long bits) const {
    return m_para.bitsPerMm ? static_cast<double>(bits) / m_para.bitsPerMm : 0.0;
}

bool MCC_QOR_SCANMARM::IsInField(double mm) {
    const long long n = Bits(mm);
    return n >= FieldMin() && n <= FieldMax();
}

// Counts the line even when sending fails, so the count is of lines written since BeginList.
int MCC_QOR_SCANMARM::SendLine(const std::string& text) {
    const int result = AppendProgramLine(text);
    ++m_lineCount;
    return result;
}

int MCC_QOR_SCANMARM::FlushPacket(bool flowControl) {
    if (flowControl) {
        // Keep the board's buffer below its capacity before sending.
        while (QueryInt("PR", 50) >= kListCapacity) platform::SleepMs(100);
    }
    // The digits after '$' become the text length plus one: "$0006|G04D5|" has 12 characters and
    // goes out as "$0013|G04D5|". The packet is emptied whatever the result, so a failed one is
    // not sent again.
    std::string packet = m_packet;
    packet.replace(1, 4, FormatC("%04d", static_cast<int>(packet.size()) + 1));
    const int result = m_para.controller ? m_para.controller->SendLine(packet.c_str()) : 0;
    m_packet = kEmptyPacket;
    return result;
}

// With packed lines the result is 1 unless this line forced a flush, so a send error shows up only
// on the line that triggered the flush.
int MCC_QOR_SCANMARM::AppendProgramLine(const std::string& text) {
    if (!m_para.packedLines) return m_para.controller ? m_para.controller->SendLine(text.c_str()) : 0;
    int result = 1;
    // The 1 is for the separator. At 1450 characters a line of 9 reaches 1460, so the old packet
    // is flushed before the line is added.
    if (m_packet.size() + text.size() + 1 >= static_cast<size_t>(kPacketSize)) result = FlushPacket(true);
    m_packet += text;
    m_packet += '|';
    return result;
}

// The programme form carries pulse and pause in µs, the direct form frequency and duty in percent.
// For 100000 Hz and a 3 µs pulse the period is 10 µs, giving "G12X3Y7" or "SPWM 100000,30.000000".
int MCC_QOR_SCANMARM::SendPwmTiming(bool programmeForm) {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    if (m_frequency <= 0) m_frequency = 50000;
    const double period = 1000000.0 / m_frequency;
    if (programmeForm) return mcc->Send(FormatC("G12X%gY%g", m_pulse1, period - m_pulse1).c_str());
    const double duty = std::clamp(m_pulse1 * 100.0 / period, 0.0, 100.0);
    return mcc->Send(FormatC("SPWM %d,%f", static_cast<int>(m_frequency), duty).c_str());
}

int MCC_QOR_SCANMARM::SendFieldCorrection() {
    if (!m_para.controller) return 0;
    const TScanCorrection& c = m_para.head1;
    return m_para.controller->Send(
        FormatC("CSLT 1,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f", c.m11, c.m12, c.m21, c.m22, c.offsetX, c.offsetY).c_str());
}

// Closes the old buffer and waits before defining the axes and opening it again. Lines still in
// m_packet are dropped. Without a reply starting with 'G' it returns 0, and neither correction nor
// timing is sent.
int MCC_QOR_SCANMARM::BeginList(int) {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    mcc->Send("close gmbuf");
    platform::SleepMs(50);
    mcc->Send("&2");
    mcc->Send("I902=4");
    mcc->Send(FormatC("#9->%dX", static_cast<int>(m_para.bitsPerMm)).c_str());
    mcc->Send("I1002=5");
    mcc->Send(FormatC("#10->%dY", static_cast<int>(m_para.bitsPerMm)).c_str());
    m_lineCount = 0;
    m_packet = kEmptyPacket;
    char reply[256] = {};
    mcc->Query(reply, sizeof reply, "open gmbuf");
    if (reply[0] != 'G') return 0;
    SendFieldCorrection();
    SendPwmTiming(true);
    mcc->Send("RL");
    mcc->Send("R");
    m_beginTick = platform::TickMs();
    return 1;
}

// A target outside the field is still jumped to at its clipped point, and the 0 tells the caller
// so. Mark speed is restored at the end for the marks that follow.
int MCC_QOR_SCANMARM::JumpTo(double x, double y) {
    long long bx = Bits(x), by = Bits(y);
    // The single | clips both axes; || would leave y unclipped once x was outside.
    const bool clipped = Clip(bx) | Clip(by);
    int delay = m_jumpDelay;
    const double limit = m_para.jumpLengthLimit;
    const double distance = std::hypot(static_cast<double>(bx - m_x), static_cast<double>(by - m_y));
    // Short jumps wait less. With a delay of 300, a minimum of 100, a limit of 1000 bits and a
    // distance of 500, the wait is 200 * 500 / 1000 + 100 + 5 = 205. A limit of 0 turns this off.
    if (limit > 0 && distance < limit && delay >= m_minJumpDelay)
        delay = static_cast<int>((delay - m_minJumpDelay) * distance / limit + m_minJumpDelay + 5);
    Line(FormatC("M2D%d", m_laserOffDelay));
    Line(FormatC("G04D%d", m_markDelay));
    Line(FormatC("G06D%g", m_jumpSpeed));
    Line(FormatC("G01X%.4fY%.4f", Mm(bx), Mm(by)));
    Line(FormatC("G04D%d", delay));
    Line(FormatC("G06D%g", m_markSpeed));
    m_x = static_cast<int>(bx);
    m_y = static_cast<int>(by);
    m_laserOff = true;
    return clipped ? 0 : 1;
}

// Writes the laser-on line only for the first mark after a jump, so joined marks run on without
// switching again.
void MCC_QOR_SCANMARM::SwitchLaserOn() {
    if (!m_laserOff) return;
    m_laserOff = false;
    Line(FormatC("M1D%d", m_laserOnDelay));
}

int MCC_QOR_SCANMARM::MarkTo(double x, double y) {
    long long bx = Bits(x), by = Bits(y);
    if (Clip(bx) | Clip(by)) {
        JumpTo(x, y);
        return 0;
    }
    SwitchLaserOn();
    Line(FormatC("G01X%.4fY%.4f", Mm(bx), Mm(by)));
    Line(FormatC("G04D%d", m_polygonDelay));
    m_x = static_cast<int>(bx);
    m_y = static_cast<int>(by);
    return 1;
}

// Unlike MarkTo, this writes no polygon delay and returns 1 even when the target was outside and
// was only jumped to.
int MCC_QOR_SCANMARM::MarkRapidTo(double x, double y) {
    long long bx = Bits(x), by = Bits(y);
    if (Clip(bx) | Clip(by)) {
        JumpTo(x, y);
        return 1;
    }
    SwitchLaserOn();
    Line(FormatC("G00X%.4fY%.4f", static_cast<float>(Mm(bx)), static_cast<float>(Mm(by))));
    m_x = static_cast<int>(bx);
    m_y = static_cast<int>(by);
    return 1;
}

int MCC_QOR_SCANMARM::ArcTo(double cx, double cy, double degrees) {
    long long bcx = Bits(cx), bcy = Bits(cy);
    if (Clip(bcx) | Clip(bcy)) return 0;
    const double distance = std::hypot(static_cast<double>(m_x - bcx), static_cast<double>(m_y - bcy));
    if (static_cast<long long>(distance + 1) > FieldMax()) return 0;
    const double limited = std::clamp(degrees, -360.0, 360.0);
    const double theta = limited * kMarmDegToRad;
    const double sx = Mm(m_x), sy = Mm(m_y);
    // Clockwise for a positive angle.
    const double dx = sx - cx, dy = sy - cy;
    long long ex = Bits(cx + dx * std::cos(theta) + dy * std::sin(theta));
    long long ey = Bits(cy - dx * std::sin(theta) + dy * std::cos(theta));
    Clip(ex);
    Clip(ey);
    SwitchLaserOn();
    // A zero angle is written as a straight line, since an arc line whose end equals its start is
    // what a full 360-degree turn gives.
    if (theta > 1e-6 || theta < -1e-6) {
        Line(FormatC("%sX%.4fY%.4fI%.4fJ%.4f", theta > 0 ? "G02" : "G03", Mm(ex), Mm(ey), cx - sx, cy - sy));
    } else {
        Line(FormatC("G01X%.4fY%.4f", Mm(ex), Mm(ey)));
    }
    Line(FormatC("G04D%d", m_polygonDelay));
    m_x = static_cast<int>(ex);
    m_y = static_cast<int>(ey);
    return 1;
}

int MCC_QOR_SCANMARM::SetAuxValues(uint32_t a, uint32_t b) {
    m_para.aux1 = a;
    m_para.aux2 = b;
    return 1;
}

// The jump home also switches the laser off after the last mark. The last packet goes out without
// waiting for room in the board's buffer.
void MCC_QOR_SCANMARM::EndList() {
    JumpTo(0, 0);
    if (m_para.packedLines) FlushPacket(false);
}

void MCC_QOR_SCANMARM::Stop() {
    m_stopTick = platform::TickMs();
    if (XIMCC* mcc = m_para.controller) {
        mcc->Send("close gmbuf");
        platform::SleepMs(50);
        mcc->Send("&1");
    }
}

// Reads the reply as comma-separated fields: a second field starting with 'B' means busy, and the
// third is the number returned in a. An idle answer calls Stop, so polling again moves the stop
// tick and with it GetTime.
int MCC_QOR_SCANMARM::GetBusy(int* a, int*, int*) {
    char reply[49] = {};
    if (Varnel().mcc_get_response) {
        // Straight to the library, under the controller's lock.
        std::unique_lock<std::recursive_timed_mutex> lock;
        if (m_para.controller && m_para.controller->CommandMutex())
            lock = std::unique_lock<std::recursive_timed_mutex>(*m_para.controller->CommandMutex());
        Varnel().mcc_get_response(1, "PR", reply, sizeof reply);
    }
    const char* c1 = std::strchr(reply, ',');
    if (!c1) return 0;
    // Six is the length of kEmptyPacket; anything longer holds unsent lines, so the list still
    // counts as busy.
    const bool busy = (m_para.packedLines && m_packet.size() > 6) || c1[1] == 'B';
    const char* c2 = std::strchr(c1 + 1, ',');
    if (!c2) return 0;
    if (a) *a = platform::ParseIntPrefix(c2 + 1);
    if (!busy) Stop();
    return busy ? 1 : 0;
}

double MCC_QOR_SCANMARM::GetTime() {
    // Casting before subtracting gives a negative time, not a wrapped one, while the stop tick is
    // older than the begin tick.
    return (static_cast<double>(m_stopTick) - static_cast<double>(m_beginTick)) / 1000.0;
}

void MCC_QOR_SCANMARM::LaserPulse(int durationUs) {
    Line("M1");
    Line(FormatC("G04D%d", durationUs));
    Line("M2");
}

int MCC_QOR_SCANMARM::LaserOn() {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    bool ok = SendPwmTiming(false) != 0;
    // Send stands before && ok so that each command goes out even after an earlier one failed.
    if (m_para.gateMode == 0) ok = mcc->Send(FormatC("M43=%d", m_gateValue).c_str()) && ok;
    if (m_para.gateMode == 1) ok = mcc->Send(FormatC("M40=%d", m_gateValue).c_str()) && ok;
    ok = mcc->Send("SPWM OPEN") && ok;
    return ok ? 1 : 0;
}

int MCC_QOR_SCANMARM::LaserOff() {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    const int closed = m_gateValue == 0 ? 1 : 0;
    int gate = 1;
    if (m_para.gateMode == 0) gate = mcc->Send(FormatC("M43=%d", closed).c_str());
    if (m_para.gateMode == 1) gate = mcc->Send(FormatC("M40=%d", closed).c_str());
    const int off = mcc->Send("SPWM CLOSE");
    return gate && off ? 1 : 0;
}

void MCC_QOR_SCANMARM::WriteOutput(uint32_t value) {
    m_output = static_cast<uint16_t>(value);
    if (m_para.controller) m_para.controller->Send(FormatC("M48=%d", static_cast<int>(m_output)).c_str());
}

int MCC_QOR_SCANMARM::ReadInput() { return QueryInt("M58", 255); }

// Sends nothing: values for 1 and 2 are remembered for ReadAnalog, other indexes are ignored.
int MCC_QOR_SCANMARM::WriteAnalog(int index, double value) {
    if (index == 1 || index == 2) m_analog[index - 1] = value;
    return 1;
}

double MCC_QOR_SCANMARM::ReadAnalog(int index) { return index == 1 || index == 2 ? m_analog[index - 1] : -1; }

// With time base 1 the arguments are eighths of a µs: 40, 160 and 80 give 8000000 / 80 = 100000 Hz
// and pulses of 20 and 10 µs. The values are only stored; BeginList and LaserOn send them.
double MCC_QOR_SCANMARM::SetLaserTiming(double half, double p1, double p2, int, uint16_t timeBase) {
    if (half <= 0) return m_frequency;  // no period: keep the timing
    if (timeBase == 1) {
        m_frequency = 8000000.0 / (2 * half);
        m_pulse1 = p1 / 8;
        m_pulse2 = p2 / 8;
    } else {
        m_frequency = 1000000.0 / (2 * half);
        m_pulse1 = p1;
        m_pulse2 = p2;
    }
    return m_frequency;
}

void MCC_QOR_SCANMARM::GetLaserTiming(int* frequency, int* pulse1, int* pulse2) {
    if (frequency) *frequency = static_cast<int>(m_frequency);
    if (pulse1) *pulse1 = static_cast<int>(m_pulse1);
    if (pulse2) *pulse2 = static_cast<int>(m_pulse2);
}

int MCC_QOR_SCANMARM::SetMatrix(double m11, double m12, double m21, double m22, int) {
    m_para.head1.m11 = m11;
    m_para.head1.m12 = m12;
    m_para.head1.m21 = m21;
    m_para.head1.m22 = m22;
    return SendFieldCorrection();
}

int MCC_QOR_SCANMARM::SetOffset(double x, double y, int) {
    m_para.head1.offsetX = x;
    m_para.head1.offsetY = y;
    return SendFieldCorrection();
}
