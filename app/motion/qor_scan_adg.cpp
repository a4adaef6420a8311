/*
 * Turns jumps, marks and arcs given in millimetres into text command lines and sends them to the
 * controller separately for each head. Targets are scaled to bits for the field check and printed
 * in millimetres again. In packed mode the lines gather in the head's packet until it is nearly
 * full or the list ends; a flush then sends it and passes it to the head's programme record. The
 * usual order is parameters, open, begin, vectors, end, then busy polls, where an idle answer
 * closes the buffer. Position, delays, line count and packet belong to one head, while the gate
 * value and the begin and stop ticks are shared.
 */
#include "app/motion/qor_scan_adg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "app/motion/mcc.h"
#include "app/motion/varnel_binding.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

constexpr double kAdgDegToRad = 3.14159265358979323846 / 180.0;
// Busy takes a packet longer than this as holding lines that are not sent yet.
constexpr size_t kEmptyPacketLength = 10;  // "@G1<$0006|"

// The four digits are a placeholder that Flush overwrites in place, so their position and width
// must stay as they are.
std::string EmptyPacket(const char* prefix) { return std::string(prefix) + "$0006|"; }

}  // namespace

MCC_QOR_SCANADG::MCC_QOR_SCANADG() {
    m_heads[0].index = 1;
    m_heads[0].prefix = "@G1<";
    m_heads[1].index = 2;
    m_heads[1].prefix = "@G2<";
    for (Head& h : m_heads) h.packet = EmptyPacket(h.prefix);
}

// A record still open at this point is closed with the object, whether or not CloseFile was ever
// given.
MCC_QOR_SCANADG::~MCC_QOR_SCANADG() {
    for (Head& h : m_heads) CloseProgramRecord(h.file);
}

// The buffer is filled with zeros first, so without a controller the parser gets an empty string
// instead of stray bytes.
int MCC_QOR_SCANADG::QueryInt(const std::string& command, int capacity) {
    std::string reply(static_cast<size_t>(capacity), '\0');
    if (m_para.controller) m_para.controller->Query(reply.data(), capacity, command.c_str());
    return platform::ParseIntPrefix(reply.c_str());
}

// Accepts only a TQorScanPara of kind 2; a null pointer fails the cast and also returns 0, with
// the former parameters kept. Delays for marking, jumping and polygons arrive in tens of
// microseconds, so 2 becomes 20. Only head 1 is filled here: head 2 gets its delays and speeds
// from SetMarkPara2, and the mark speed of either head comes only from the mark parameters.
int MCC_QOR_SCANADG::SetPara(const TScannerPara* para) {
    const auto* p = dynamic_cast<const TQorScanPara*>(para);
    if (!p || p->kind != 2) return 0;
    m_para = *p;
    Head& h = m_heads[0];
    h.laserOnDelay = p->laserOnDelay;
    h.laserOffDelay = p->laserOffDelay;
    h.markDelay = p->markDelay * 10;
    h.jumpDelay = p->jumpDelay * 10;
    h.polygonDelay = p->polygonDelay * 10;
    h.jumpSpeed = p->jumpSpeed;
    m_jumpLengthLimit = p->jumpLengthLimit;
    m_minJumpDelay = p->minJumpDelay * 10;
    return 1;
}

// Returns 1 only when both correction files load, yet the set-up commands go out whatever the
// loads gave. The heads start at -1, so a library without the load function counts as a failure.
int MCC_QOR_SCANADG::Open() {
    int head1 = -1, head2 = -1;
    if (Varnel().mcc_gm_load_corfile) {
        // The library is called directly here, not through the controller object, so the
        // controller's command mutex is held for both loads when it has one.
        std::unique_lock<std::recursive_timed_mutex> lock;
        if (m_para.controller && m_para.controller->CommandMutex())
            lock = std::unique_lock<std::recursive_timed_mutex>(*m_para.controller->CommandMutex());
        head1 = Varnel().mcc_gm_load_corfile(1, m_para.corFile.c_str(), 1, 0, 0);
        head2 = Varnel().mcc_gm_load_corfile(1, m_para.corFile2.c_str(), 2, 0, 0);
    }
    if (XIMCC* mcc = m_para.controller) {
        for (const char* c : {"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5"}) mcc->Send(c);
        // GateOn sends this value back and GateOff sends its opposite, so it has to be read before
        // the laser is switched.
        m_gateValue = QueryInt("i30", 255);
        mcc->Send("SPWM MODE");
    }
    return head1 >= 0 && head2 >= 0 ? 1 : 0;
}

void MCC_QOR_SCANADG::TakeMarkPara(Head& h, const TScanMarkPara& p) {
    h.markSpeed = p.markSpeed;
    h.jumpSpeed = p.jumpSpeed;
    h.jumpDelay = static_cast<int>(p.jumpDelay * 10);
    h.laserOnDelay = p.laserOnDelay;
    h.laserOffDelay = p.laserOffDelay;
    h.markDelay = static_cast<int>(p.markDelay * 10);
    h.polygonDelay = static_cast<int>(p.polygonDelay * 10);
}

int MCC_QOR_SCANADG::SetMarkPara(const TScanMarkPara& para) {
    TakeMarkPara(Selected(), para);
    return 1;
}

int MCC_QOR_SCANADG::SetMarkPara2(const TScanMarkPara& para) {
    TakeMarkPara(m_heads[1], para);
    return 1;
}

float MCC_QOR_SCANADG::Mm(double bits) const {
    return m_para.bitsPerMm ? static_cast<float>(bits / m_para.bitsPerMm) : 0.0f;
}

// Pulls the value to the nearest field limit and reports whether it had to; callers use the result
// to tell a clipped target.
bool MCC_QOR_SCANADG::Clip(double& bits) const {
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

// Rounds to whole bits and includes both limits. With 1000 bits per mm and the 16-bit field,
// 32.767 is inside, 32.768 is outside and -32.768 is inside.
bool MCC_QOR_SCANADG::IsInField(double mm) {
    const double n = std::round(m_para.bitsPerMm * mm);
    return n >= FieldMin() && n <= FieldMax();
}

void MCC_QOR_SCANADG::WriteFile(Head& h, const std::string& text) {
    WriteProgramRecord(h.file.get(), text);
}

// Completes the packet and starts a new one. The length is written over the digits after '$' and
// is one more than the packet's size: the single line G04D20 makes 10 + 7 = 17 characters and the
// field reads 0018.
void MCC_QOR_SCANADG::Flush(Head& h) {
    std::string packet = h.packet;
    packet.replace(std::strlen(h.prefix) + 1, 4, FormatC("%04d", static_cast<int>(packet.size()) + 1));
    if (m_para.controller) m_para.controller->SendLine(packet.c_str());
    WriteFile(h, packet);
    h.packet = EmptyPacket(h.prefix);
}

// Without packing the line goes straight out and its send result is returned. With packing it is
// added to the packet and the answer is 1, even though nothing may have been sent yet.
int MCC_QOR_SCANADG::AppendLine(Head& h, const std::string& text) {
    if (!m_para.packedLines) return m_para.controller ? m_para.controller->SendLine(text.c_str()) : 0;
    // Head 1 reserves room for the separator alone, so its packet ends at 4095 characters at most
    // and the length field still fits in four digits.
    const size_t extra = h.index == 2 ? 5 : 1;
    if (h.packet.size() + text.size() + extra >= static_cast<size_t>(kPacketSize)) {
        // Keep the head's buffer below its capacity before sending.
        const std::string status = std::string(h.prefix) + "PR";
        while (QueryInt(status, 50) >= kListCapacity) platform::SleepMs(100);
        Flush(h);
    }
    h.packet += text;
    h.packet += '|';
    return 1;
}

// For the vector methods, which drop the send result. The count rises by one for each line, also
// when the line only went into the packet.
void MCC_QOR_SCANADG::Line(Head& h, const std::string& text) {
    AppendLine(h, text);
    ++h.lineCount;
}

int MCC_QOR_SCANADG::SendLine(const std::string& text) {
    Head& h = Selected();
    const int result = AppendLine(h, text);
    ++h.lineCount;
    return result;
}

int MCC_QOR_SCANADG::SendLine2(const std::string& text) {
    const int result = AppendLine(m_heads[1], text);
    ++m_heads[1].lineCount;
    return result;
}

// Sends the stored matrix and offset of one head. Without a controller it returns 0, but the
// values stay in the parameters and the next begin sends them.
int MCC_QOR_SCANADG::SendCorrection(int head) {
    if (!m_para.controller) return 0;
    const TScanCorrection& c = head == 1 ? m_para.head1 : m_para.head2;
    return m_para.controller->Send(FormatC("CSLT %d,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f", head, c.m11, c.m12, c.m21,
                                           c.m22, c.offsetX, c.offsetY)
                                       .c_str());
}

// Sends pulse width and period in one of two forms: on and off times for a programme start, or
// frequency and duty for direct switching. At 20000 Hz the period is 50 µs, so a 12.5 µs pulse
// gives G12X12.5Y37.5 or a duty of 25 percent.
int MCC_QOR_SCANADG::SendTiming(int head, bool programmeForm) {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    double& frequency = head == 1 ? m_frequency : m_frequency2;
    // The reference writes the default back into the member, so later calls and GetLaserTiming see
    // 50000 as well. It also keeps the division below from meeting zero.
    if (frequency <= 0) frequency = 50000;
    const double period = 1000000.0 / frequency;
    // Head 2 takes the second set's second pulse width.
    const double width = head == 1 ? m_pulse1 : m_pulse22;
    if (programmeForm)
        return mcc->Send(FormatC(head == 1 ? "G12X%gY%g" : "G13X%gY%g", width, period - width).c_str());
    // A pulse longer than the period would give more than 100 percent, hence the clamp.
    const double duty = std::clamp(width * 100.0 / period, 0.0, 100.0);
    return mcc->Send(FormatC(head == 1 ? "SPWM %d,%f" : "SPWM2 %d,%f", static_cast<int>(frequency), duty).c_str());
}

// Closes the head's buffer, sets up its coordinate system and axis scales, opens the buffer and
// starts the run. The mode value plays no part here, since BeginList and BeginList2 have already
// handled zero.
int MCC_QOR_SCANADG::Begin(Head& h, int) {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    const bool one = h.index == 1;
    mcc->Send(one ? "close gmbuf" : "close gmbuf2");
    platform::SleepMs(50);
    const int bits = static_cast<int>(one ? m_para.bitsPerMm : m_para.bitsPerMm2);
    mcc->Send(one ? "&2" : "&3");
    mcc->Send(one ? "I902=4" : "I1102=4");
    mcc->Send(FormatC(one ? "#9->%dX" : "#11->%dX", bits).c_str());
    mcc->Send(one ? "I1002=5" : "I1202=5");
    mcc->Send(FormatC(one ? "#10->%dY" : "#12->%dY", bits).c_str());
    // Either head's start clears the counter that GetLineCount reports.
    m_heads[0].lineCount = 0;
    // Head 2's start clears both counters, while head 1's start leaves head 2's count alone.
    if (!one) h.lineCount = 0;
    // Lines left from an earlier list are dropped here, before the open, so they are gone even if
    // the open is refused.
    h.packet = EmptyPacket(h.prefix);
    char reply[256] = {};
    mcc->Query(reply, sizeof reply, one ? "open gmbuf" : "open gmbuf2");
    // An answer that does not begin with 'G' means the buffer did not open; corrections, timing
    // and the run commands are then not sent.
    if (reply[0] != 'G') return 0;
    SendCorrection(h.index);
    SendTiming(h.index, true);
    mcc->Send(FormatC("%sRL", h.prefix).c_str());
    mcc->Send(FormatC("%sR", h.prefix).c_str());
    m_beginTick = platform::TickMs();
    return 1;
}

// Mode 0 refreshes head 1's correction and timing and leaves the buffer, the packet and the line
// count untouched, whichever head is selected. Other modes start a new list on the selected head.
int MCC_QOR_SCANADG::BeginList(int mode) {
    if (mode == 0) {
        SendCorrection(1);
        SendTiming(1, true);
        return 1;
    }
    return Begin(Selected(), mode);
}

int MCC_QOR_SCANADG::BeginList2(int mode) {
    if (mode == 0) {
        SendCorrection(2);
        SendTiming(2, true);
        return 1;
    }
    return Begin(m_heads[1], mode);
}

// Writes six lines: laser off, dwell, jump speed, move, settling dwell, mark speed. Restoring the
// mark speed last is what lets Mark send no speed of its own. A target outside the field is still
// approached at its clipped position, but the result is 0.
int MCC_QOR_SCANADG::Jump(Head& h, double x, double y) {
    double bx = x * m_para.bitsPerMm, by = y * m_para.bitsPerMm;
    // The single bar is deliberate in effect: both calls must run, because || would leave y
    // unclipped whenever x was clipped.
    const bool clipped = Clip(bx) | Clip(by);
    const bool one = h.index == 1;
    int delay = h.jumpDelay;
    const double distance = std::hypot(bx - h.x, by - h.y);
    // Short jumps get a delay between the minimum and the full one. With a limit of 2000 bits, a
    // minimum of 400 and a delay of 600, a jump of 1000 bits gives 200 * 1000 / 2000 + 400 + 5 =
    // 505. A delay already below the minimum is left as it is.
    if (m_jumpLengthLimit > 0 && distance < m_jumpLengthLimit && delay >= m_minJumpDelay)
        delay = static_cast<int>((delay - m_minJumpDelay) * distance / m_jumpLengthLimit + m_minJumpDelay + 5);
    Line(h, FormatC(one ? "M2D%d" : "M4D%d", h.laserOffDelay));
    Line(h, FormatC("G04D%d", h.markDelay));
    Line(h, FormatC("G06D%g", h.jumpSpeed));
    Line(h, FormatC("G01X%.4fY%.4f", Mm(bx), Mm(by)));
    Line(h, FormatC("G04D%d", delay));
    Line(h, FormatC("G06D%g", h.markSpeed));
    h.x = bx;
    h.y = by;
    // Makes the next mark or arc switch the laser on again before it moves.
    h.laserOff = true;
    return clipped ? 0 : 1;
}

int MCC_QOR_SCANADG::JumpTo(double x, double y) { return Jump(Selected(), x, y); }
int MCC_QOR_SCANADG::JumpTo2(double x, double y) { return Jump(m_heads[1], x, y); }

// Marks a straight line from the head's last position. A target outside the field is not marked:
// it becomes a jump to the clipped point, and the result is 0.
int MCC_QOR_SCANADG::Mark(Head& h, double x, double y) {
    double bx = x * m_para.bitsPerMm, by = y * m_para.bitsPerMm;
    // Only the copies are clipped, as Jump takes the original millimetres and does its own
    // clipping.
    double cx = bx, cy = by;
    if (Clip(cx) | Clip(cy)) {
        Jump(h, x, y);
        return 0;
    }
    if (h.laserOff) {
        h.laserOff = false;
        Line(h, FormatC(h.index == 1 ? "M1D%d" : "M3D%d", h.laserOnDelay));
    }
    Line(h, FormatC("G01X%.4fY%.4f", Mm(bx), Mm(by)));
    Line(h, FormatC("G04D%d", h.polygonDelay));
    h.x = bx;
    h.y = by;
    return 1;
}

int MCC_QOR_SCANADG::MarkTo(double x, double y) { return Mark(Selected(), x, y); }
int MCC_QOR_SCANADG::MarkTo2(double x, double y) { return Mark(m_heads[1], x, y); }

// Uses head 1 whatever the selection. It differs from Mark in moving with G00, adding no polygon
// dwell, and returning 1 even when the target was outside and became a jump.
int MCC_QOR_SCANADG::MarkRapidTo(double x, double y) {
    Head& h = m_heads[0];
    double bx = x * m_para.bitsPerMm, by = y * m_para.bitsPerMm;
    double cx = bx, cy = by;
    if (Clip(cx) | Clip(cy)) {
        Jump(h, x, y);
        return 1;
    }
    if (h.laserOff) {
        h.laserOff = false;
        Line(h, FormatC("M1D%d", h.laserOnDelay));
    }
    Line(h, FormatC("G00X%.4fY%.4f", Mm(bx), Mm(by)));
    h.x = bx;
    h.y = by;
    return 1;
}

// Centre and angle are given and the start is the head's last position, so the end point must be
// worked out here. A centre outside the field returns 0 before any line is written.
int MCC_QOR_SCANADG::Arc(Head& h, double cx, double cy, double degrees) {
    const double bpm = m_para.bitsPerMm;
    double bcx = cx * bpm, bcy = cy * bpm;
    if (Clip(bcx) | Clip(bcy)) return 0;
    // Refuses a radius of FieldMax bits or more: at 32767 the sum is 32768, which is above the
    // 16-bit limit.
    if (static_cast<long long>(std::hypot(h.x - bcx, h.y - bcy) + 1) > FieldMax()) return 0;
    const double limited = std::clamp(degrees, -360.0, 360.0);
    const double theta = limited * kAdgDegToRad;
    const double sx = bpm ? h.x / bpm : 0, sy = bpm ? h.y / bpm : 0;
    // Clockwise for a positive angle.
    const double dx = sx - cx, dy = sy - cy;
    // From (1, 0) round (0, 0), 90 degrees ends at (0, -1), which is clockwise and matches the
    // choice of G02 below for positive angles.
    const double ex = cx + dx * std::cos(theta) + dy * std::sin(theta);
    const double ey = cy - dx * std::sin(theta) + dy * std::cos(theta);
    double bx = ex * bpm, by = ey * bpm;
    Clip(bx);
    Clip(by);
    if (h.laserOff) {
        h.laserOff = false;
        Line(h, FormatC(h.index == 1 ? "M1D%d" : "M3D%d", h.laserOnDelay));
    }
    const float fex = static_cast<float>(ex), fey = static_cast<float>(ey);
    const float fi = static_cast<float>(cx - sx), fj = static_cast<float>(cy - sy);
    // An angle this close to zero is written as a straight line, so it cannot be confused with a
    // full circle, whose end also equals its start.
    if (theta > 1e-6 || theta < -1e-6) {
        Line(h, FormatC("%sX%.4fY%.4fI%.4fJ%.4f", theta > 0 ? "G02" : "G03", fex, fey, fi, fj));
    } else {
        Line(h, FormatC("G01X%.4fY%.4f", fex, fey));
    }
    h.x = bx;
    h.y = by;
    Line(h, FormatC("G04D%d", h.polygonDelay));
    return 1;
}

int MCC_QOR_SCANADG::ArcTo(double cx, double cy, double degrees) { return Arc(Selected(), cx, cy, degrees); }
int MCC_QOR_SCANADG::ArcTo2(double cx, double cy, double degrees) { return Arc(m_heads[1], cx, cy, degrees); }

// Head 2 is selected only for the length of the call, so whatever the base method sends through
// the head-neutral calls reaches head 2.
void MCC_QOR_SCANADG::ArcByLines2(double cx, double cy, double sx, double sy, double sweep, double chordHeight) {
    const int keep = m_selected;
    m_selected = 2;
    XIScanner::ArcByLines(cx, cy, sx, sy, sweep, chordHeight);
    m_selected = keep;
}

int MCC_QOR_SCANADG::SetAuxValues(uint32_t a, uint32_t b) {
    m_para.aux1 = a;
    m_para.aux2 = b;
    return 1;
}

// The jump to the centre switches the laser off, and the flush sends the last partly filled
// packet, which would otherwise wait in memory.
void MCC_QOR_SCANADG::End(Head& h) {
    Jump(h, 0, 0);
    if (m_para.packedLines) Flush(h);
}

void MCC_QOR_SCANADG::EndList() { End(Selected()); }
void MCC_QOR_SCANADG::EndList2() { End(m_heads[1]); }

// Records the stop time even without a controller. The packet is not cleared, so unsent lines
// remain until the next begin.
void MCC_QOR_SCANADG::Halt(Head& h) {
    m_stopTick = platform::TickMs();
    if (!m_para.controller) return;
    m_para.controller->Send(h.index == 1 ? "close gmbuf" : "close gmbuf2");
    platform::SleepMs(50);
}

void MCC_QOR_SCANADG::Stop() { Halt(Selected()); }
void MCC_QOR_SCANADG::Stop2() { Halt(m_heads[1]); }

// Reads the status reply by its commas: a 'B' after the first means busy, and the number after the
// second goes to *a. A reply lacking either comma returns 0 and does not close the buffer.
int MCC_QOR_SCANADG::Busy(Head& h, int* a, int* b) {
    char reply[50] = {};
    if (m_para.controller) m_para.controller->Query(reply, sizeof reply, (std::string(h.prefix) + "PR").c_str());
    const char* c1 = std::strchr(reply, ',');
    if (!c1) return 0;
    const bool busy = (m_para.packedLines && h.packet.size() > kEmptyPacketLength) || c1[1] == 'B';
    const char* c2 = std::strchr(c1 + 1, ',');
    if (!c2) return 0;
    if (a) *a = platform::ParseIntPrefix(c2 + 1);
    // A caller that passes a non-zero *b keeps the buffer open when the head is idle. Otherwise
    // each idle poll halts again and moves the stop time that GetTime uses.
    if (!busy && (!b || *b == 0)) Halt(h);
    return busy ? 1 : 0;
}

int MCC_QOR_SCANADG::GetBusy(int* a, int* b, int*) { return Busy(Selected(), a, b); }
int MCC_QOR_SCANADG::GetBusy2(int* a, int* b, int*) { return Busy(m_heads[1], a, b); }

// Seconds from the latest begin to the latest halt of either head. The ticks are unsigned, so they
// are converted before subtracting to keep a stop older than the begin from wrapping round.
double MCC_QOR_SCANADG::GetTime() {
    return (static_cast<double>(m_stopTick) - static_cast<double>(m_beginTick)) / 1000.0;
}

// NewFile opens a record for each head that has none, Block and similar directives are written to
// both records without being sent, and CloseFile ends them. Any other text becomes a programme
// line of the selected head.
int MCC_QOR_SCANADG::SaveProgram(std::string directive) {
    if (directive == "NewFile") {
        const std::filesystem::path folder =
            m_programFolder.empty() ? platform::ProgramDir() / "Cnclog" : std::filesystem::path(m_programFolder);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        const platform::LocalDateTime t = platform::LocalNow();
        const std::string stem = FormatC("%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
        for (Head& h : m_heads) {
            if (h.file) continue;
            h.path = (folder / (stem + (h.index == 2 ? "2A.lds" : ".lds"))).string();
            h.file = OpenProgramRecord(h.path);
        }
    } else if (directive.compare(0, 5, "Block") == 0 ||
               (directive.size() >= 10 && directive.compare(1, 9, "opengmbuf") == 0) ||
               directive.compare(0, 5, "MTBUF") == 0 || directive == "Finish") {
        for (Head& h : m_heads) WriteFile(h, directive);
    } else if (directive == "CloseFile") {
        for (Head& h : m_heads) CloseProgramRecord(h.file);
    } else {
        SendLine(directive);
    }
    return 1;
}

// The laserOff flag is not touched, so a mark that follows a jump and a pulse still sends its own
// laser-on line.
void MCC_QOR_SCANADG::LaserPulse(int durationUs) {
    Head& h = Selected();
    const bool one = h.index == 1;
    Line(h, one ? "M1" : "M3");
    Line(h, FormatC("G04D%d", durationUs));
    Line(h, one ? "M2" : "M4");
}

// Expects a controller, which the callers check first. Gate modes other than 0 and 1 send nothing
// and count as success.
int MCC_QOR_SCANADG::GateOn() {
    XIMCC* mcc = m_para.controller;
    if (m_para.gateMode == 0) return mcc->Send(FormatC("M43=%d", m_gateValue).c_str());
    if (m_para.gateMode == 1) return mcc->Send(FormatC("M40=%d", m_gateValue).c_str());
    return 1;
}

// If Open read 1, closing writes 0; if it read 0, closing writes 1. The last command goes out in
// each gate mode and does not affect the result.
int MCC_QOR_SCANADG::GateOff() {
    XIMCC* mcc = m_para.controller;
    const int closed = m_gateValue == 0 ? 1 : 0;
    int gate = 1;
    if (m_para.gateMode == 0) gate = mcc->Send(FormatC("M43=%d", closed).c_str());
    if (m_para.gateMode == 1) gate = mcc->Send(FormatC("M40=%d", closed).c_str());
    mcc->Send("FLC PA,0");
    return gate;
}

int MCC_QOR_SCANADG::LaserOn() {
    if (SelectedHead() == 2) {
        // Head 2 has its own output; the caller of the head-neutral form gets 1.
        LaserOn2();
        return 1;
    }
    if (!m_para.controller) return 0;
    // Each step is stored before the results are combined, so a failed timing command does not
    // keep the gate and the laser from being tried.
    const int timing = SendTiming(1, false);
    const int gate = GateOn();
    const int open = m_para.controller->Send("SPWM OPEN");
    return timing && gate && open ? 1 : 0;
}

int MCC_QOR_SCANADG::LaserOn2() {
    if (!m_para.controller) return 0;
    const int timing = SendTiming(2, false);
    const int gate = GateOn();
    const int open = m_para.controller->Send("SPWM2 OPEN");
    return timing && gate && open ? 1 : 0;
}

int MCC_QOR_SCANADG::LaserOff() {
    if (SelectedHead() == 2) {
        LaserOff2();
        return 1;
    }
    if (!m_para.controller) return 0;
    const int gate = GateOff();
    const int close = m_para.controller->Send("SPWM CLOSE");
    return gate && close ? 1 : 0;
}

int MCC_QOR_SCANADG::LaserOff2() {
    if (!m_para.controller) return 0;
    const int gate = GateOff();
    const int close = m_para.controller->Send("SPWM2 CLOSE");
    return gate && close ? 1 : 0;
}

// Only the low 16 bits are kept and sent, so 65537 goes out as 1.
void MCC_QOR_SCANADG::WriteOutput(uint32_t value) {
    m_output = static_cast<uint16_t>(value);
    if (m_para.controller) m_para.controller->Send(FormatC("M48=%d", static_cast<int>(m_output)).c_str());
}

int MCC_QOR_SCANADG::ReadInput() { return QueryInt("M58", 255); }

int MCC_QOR_SCANADG::WriteAnalog(int index, double value) {
    if (index == 1 || index == 2) m_analog[index - 1] = value;
    return 1;
}

double MCC_QOR_SCANADG::ReadAnalog(int index) { return index == 1 || index == 2 ? m_analog[index - 1] : -1; }

// Computes frequency and pulse widths from half a period, in microseconds or, with time base 1, in
// eighths of one. A half period of 25 µs gives 1000000 / 50 = 20000 Hz; in eighths the same comes
// from 200. Nothing is sent: the values go out with the next begin or laser-on.
double MCC_QOR_SCANADG::SetLaserTiming(double half, double p1, double p2, int secondLaser, uint16_t timeBase) {
    if (half <= 0) return m_frequency;  // no period: keep the timing
    const bool eighths = timeBase == 1;
    const double f = (eighths ? 8000000.0 : 1000000.0) / (2 * half);
    const double w1 = eighths ? p1 / 8 : p1, w2 = eighths ? p2 / 8 : p2;
    m_pulse21 = w1;
    m_pulse22 = w2;
    m_frequency2 = f;
    // The second set follows every change, but the first keeps its values when the call is for the
    // second laser.
    if (!secondLaser) {
        m_frequency = f;
        m_pulse1 = w1;
        m_pulse2 = w2;
    }
    return f;
}

// Reports the first set only, cut to whole numbers, so a pulse of 12.5 reads 12. Null pointers are
// skipped.
void MCC_QOR_SCANADG::GetLaserTiming(int* frequency, int* pulse1, int* pulse2) {
    if (frequency) *frequency = static_cast<int>(m_frequency);
    if (pulse1) *pulse1 = static_cast<int>(m_pulse1);
    if (pulse2) *pulse2 = static_cast<int>(m_pulse2);
}

// Stored before sending, so later begins repeat the new matrix with the offset already set.
int MCC_QOR_SCANADG::SetMatrix(double m11, double m12, double m21, double m22, int) {
    m_para.head1.m11 = m11;
    m_para.head1.m12 = m12;
    m_para.head1.m21 = m21;
    m_para.head1.m22 = m22;
    return SendCorrection(1);
}

int MCC_QOR_SCANADG::SetOffset(double x, double y, int) {
    m_para.head1.offsetX = x;
    m_para.head1.offsetY = y;
    return SendCorrection(1);
}

int MCC_QOR_SCANADG::SetMatrix2(double m11, double m12, double m21, double m22, int) {
    m_para.head2.m11 = m11;
    m_para.head2.m12 = m12;
    m_para.head2.m21 = m21;
    m_para.head2.m22 = m22;
    return SendCorrection(2);
}

int MCC_QOR_SCANADG::SetOffset2(double x, double y, int) {
    m_para.head2.offsetX = x;
    m_para.head2.offsetY = y;
    return SendCorrection(2);
}
