/*
 * Turns jumps, marks, arcs and laser switching into programme lines and brings them to the scan
 * board through its motion controller. Drawing calls work in bits and pass their lines through
 * SendLine to AppendProgramLine, which sends them singly or gathers them in m_packet. FlushPacket
 * then sends a full packet itself or, in queued mode, leaves it for the thread in SenderRun.
 * SetPara has to come before Open, as it supplies the controller. BeginList resets the packet and
 * line counters and EndList flushes the last packet, so drawing belongs between the two.
 */
#include "app/motion/qor_scan.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>

#include "app/motion/mcc.h"
#include "app/motion/varnel_binding.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// Above this many lines the sender keeps its own estimate of the board's buffer.
constexpr int kDirectSendLines = 159999;
constexpr uint64_t kHandshakeTimeoutMs = 5000;

std::condition_variable g_wake;  // queued packets and stop requests wake idle senders
std::mutex g_wakeMutex;

// The signal is shared by every scanner object and carries no state of its own. Senders wait with
// a timeout of 5 or 50 ms, so a signal that comes when nobody waits costs at most one such round.
void WakeSenders() { g_wake.notify_all(); }

}  // namespace

MCC_QOR_SCAN::MCC_QOR_SCAN() = default;

MCC_QOR_SCAN::~MCC_QOR_SCAN() {
    // The tracker's sink calls SendLine on this object, so it goes first.
    m_tracker.reset();
    if (m_sender.joinable()) {
        // Cooperative stop: ask, wait a while, and leave a thread that does not end.
        m_stopSender = true;
        WakeSenders();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_senderRunning && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (m_senderRunning) {
            CLogger* log = CLogger::GetInstance();
            if (log) log->WriteLine(CLogger::ERROR, "MCC_QOR_SCAN: line-sender thread did not end");
            // Destroying a joinable std::thread ends the process, and join would wait without
            // limit.
            m_sender.detach();
        } else {
            m_sender.join();
        }
    }
    ClearQueue();
    CloseProgramRecord(m_file);
}

// Accepts only parameters of the Qor type with kind 2; for others, null included, it returns 0 and
// changes nothing. The jump, polygon, mark and edge values are multiplied by 10 to reach
// microseconds, so a jumpDelay of 30 becomes 300, while the laser on and off delays are taken as
// they are.
int MCC_QOR_SCAN::SetPara(const TScannerPara* para) {
    const auto* p = dynamic_cast<const TQorScanPara*>(para);
    if (!p || p->kind != 2) return 0;
    m_para = *p;
    m_delays.laserOnDelay = p->laserOnDelay;
    m_delays.laserOffDelay = p->laserOffDelay;
    m_delays.jumpDelay = p->jumpDelay * 10;
    m_delays.minJumpDelay = p->minJumpDelay * 10;
    m_delays.jumpLengthLimit = p->jumpLengthLimit;
    m_delays.polygonDelay = p->polygonDelay * 10;
    m_delays.varPolygonDelay = static_cast<int>(p->varPolygonDelay);
    m_delays.edgeLevel = p->edgeLevel * 10;
    m_markDelay = p->markDelay * 10;
    m_jumpSpeed = p->jumpSpeed;
    return 1;
}

int MCC_QOR_SCAN::SetMarkPara(const TScanMarkPara& p) {
    m_markSpeed = p.markSpeed;
    m_jumpSpeed = p.jumpSpeed;
    m_delays.jumpDelay = static_cast<int>(p.jumpDelay * 10);
    m_delays.laserOnDelay = static_cast<uint16_t>(p.laserOnDelay);
    m_delays.laserOffDelay = static_cast<uint16_t>(p.laserOffDelay);
    m_markDelay = static_cast<int>(p.markDelay * 10);
    m_delays.polygonDelay = static_cast<int>(p.polygonDelay * 10);
    m_delays.varPolygonDelay = static_cast<int>(p.varPolygonDelay);
    m_delays.edgeLevel = p.edgeLevel * 10;
    // Taken over in queued mode only. BeginList copies it into m_skipLaserOff, so queued mode and
    // these parameters must be set before the list begins.
    if (m_queued) m_skipFromPara = p.laserAlreadyOff;
    return 1;
}

// Sends a query and reads the number at the start of its reply. The buffer is zero-filled, so
// without a controller the parser sees an empty string.
int MCC_QOR_SCAN::QueryInt(const char* command, int capacity) {
    std::string reply(static_cast<size_t>(capacity), '\0');
    if (m_para.controller) m_para.controller->Query(reply.data(), capacity, command);
    return platform::ParseIntPrefix(reply.c_str());
}

int MCC_QOR_SCAN::LoadCorrectionTables() {
    if (!Varnel().mcc_gm_load_corfile) return -1;
    // Holds the controller's command mutex, if it has one, during the library call, so that
    // commands taking the same mutex cannot run in between.
    std::unique_lock<std::recursive_timed_mutex> lock;
    if (m_para.controller && m_para.controller->CommandMutex())
        lock = std::unique_lock<std::recursive_timed_mutex>(*m_para.controller->CommandMutex());
    return Varnel().mcc_gm_load_corfile(1, m_para.corFile.c_str(), 1, 0, 0);
}

void MCC_QOR_SCAN::SendOpenSetup() {
    XIMCC* mcc = m_para.controller;
    mcc->Send("&2");
    mcc->Send("I902=4");
    mcc->Send("I1002=5");
}

int MCC_QOR_SCAN::Open() {
    const int loaded = LoadCorrectionTables();
    if (XIMCC* mcc = m_para.controller) {
        SendOpenSetup();
        // The gate level read here is what LaserOn sends; LaserOff sends its opposite.
        m_gateValue = QueryInt("i30", 255);
        mcc->Send("SPWM MODE");
    }
    // The tracker doubles as the mark that the thread was started. A second Open repeats the
    // commands above but starts no second thread; assigning over a joinable std::thread would end
    // the process.
    if (!m_tracker) {
        m_tracker = std::make_unique<CPolygonDelayTracker>(m_delays, [this](const std::string& l) { SendLine(l); });
        // Set before the thread exists, so the destructor cannot take a sender that has not begun
        // yet for one that has finished.
        m_senderRunning = true;
        m_sender = std::thread([this] { SenderRun(); });
    }
    // Only the correction tables decide the result; the sender is running even when 0 is returned.
    return loaded >= 0 ? 1 : 0;
}

int MCC_QOR_SCAN::Close() { return LaserOff(); }

void MCC_QOR_SCAN::ClearQueue() {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.clear();
}

size_t MCC_QOR_SCAN::QueuedPackets() {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.size();
}

float MCC_QOR_SCAN::Mm(double bits) const {
    // A scale of zero gives 0 instead of a division by zero.
    return m_para.bitsPerMm ? static_cast<float>(bits / m_para.bitsPerMm) : 0.0f;
}

// Queued and bypass runs leave the field limits to the board.
bool MCC_QOR_SCAN::OutsideField(double bx, double by) const {
    if (m_queued || m_bypass) return false;
    // Clip changes only this method's copies, so the caller's target stays as it was.
    return Clip(bx) | Clip(by);
}

void MCC_QOR_SCAN::SwitchLaserOn() {
    if (!m_laserOff) return;
    m_laserOff = false;
    WriteLaserOnLines();
}

// A delay of 20 with an offset of 5 gives "M1D25".
void MCC_QOR_SCAN::WriteLaserOnLines() { Line(FormatC("M1D%d", m_delays.laserOnDelay + m_laserOnOffset)); }

void MCC_QOR_SCAN::WriteLaserOffLines() { Line(FormatC("M2D%d", m_delays.laserOffDelay)); }

// Pulls the value to the nearest limit and tells whether it had to. The limits themselves count as
// inside: in the 16-bit field 40000 becomes 32767 and gives true, while 32767 gives false.
bool MCC_QOR_SCAN::Clip(double& bits) const {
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

void MCC_QOR_SCAN::Line(const std::string& text) { SendLine(text); }

int MCC_QOR_SCAN::SendLine(const std::string& text) {
    const int result = AppendProgramLine(text);
    ++m_lineCount;
    return result;
}

void MCC_QOR_SCAN::WriteFile(const std::string& text) { WriteProgramRecord(m_file.get(), text); }

// Closes the current packet, starts an empty one and sends or queues the closed one. Queued
// packets give 0, and so does SendLine for the line that caused the flush, so in queued mode 0
// does not mean failure.
int MCC_QOR_SCAN::FlushPacket() {
    std::string packet = m_packet;
    // The four digits after '$' become the packet size plus one: "$0006|G81|" has 10 characters
    // and goes out as "$0011|G81|".
    const std::string digits = FormatC("%04d", static_cast<int>(packet.size()) + 1);
    packet.replace(1, 4, digits);
    m_packet = kEmptyPacket;
    if (m_queued && m_useThread) {
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            m_queue.push_back({m_lineCount.load(), packet, m_lineCount - m_lineCountAtQueue});
            m_senderIdle = false;
        }
        m_lineCountAtQueue = m_lineCount;
        WakeSenders();
        WriteFile(packet);
        return 0;
    }
    const int result = m_para.controller ? m_para.controller->SendLine(packet.c_str()) : 0;
    WriteFile(packet);
    return result;
}

// Sends the line at once when packing is off. Otherwise it first flushes a packet that has no room
// left, then adds the line, so a line is never split between packets.
int MCC_QOR_SCAN::AppendProgramLine(const std::string& text) {
    if (!m_para.packedLines) return m_para.controller ? m_para.controller->SendLine(text.c_str()) : 0;
    int result = 1;
    // The 1 is for the closing '|'. With 1440 characters in the packet, a line of 19 reaches 1460
    // and goes into the next packet, while one of 18 still fits.
    if (m_packet.size() + text.size() + 1 >= static_cast<size_t>(kPacketSize)) {
        // In queued mode the flow control is left to SenderRun, so the drawing caller does not
        // wait for the board here.
        if (!(m_queued && m_useThread)) {
            // Keep the board's buffer below its capacity before sending directly.
            while (QueryInt("PR", 50) >= GetListCapacity()) platform::SleepMs(100);
        }
        result = FlushPacket();
    }
    m_packet += text;
    m_packet += '|';
    return result;
}

// Writes the stored timing in either form, with the period in microseconds. At 50000 Hz the period
// is 20, so a pulse of 5 gives "G12X5Y15" for a programme and a duty of 25 percent for the
// immediate command. A frequency of zero or less is replaced by 50000, which also keeps the
// division valid.
int MCC_QOR_SCAN::SendPwmTiming(bool programmeForm) {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    const double frequency = m_frequency > 0 ? m_frequency : 50000;
    const double period = 1000000.0 / frequency;
    if (programmeForm) return mcc->Send(FormatC("G12X%gY%g", m_pulse1, period - m_pulse1).c_str());
    const double duty = std::clamp(m_pulse1 * 100.0 / period, 0.0, 100.0);
    return mcc->Send(FormatC("SPWM %d,%f", static_cast<int>(frequency), duty).c_str());
}

// Sends all six values together, so a change of the matrix repeats the stored offset and the other
// way round.
int MCC_QOR_SCAN::SendFieldCorrection() {
    if (!m_para.controller) return 0;
    const TScanCorrection& c = m_para.head1;
    return m_para.controller->Send(
        FormatC("CSLT 1,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f", c.m11, c.m12, c.m21, c.m22, c.offsetX, c.offsetY).c_str());
}

// Prepares the board for a new list: old packets are dropped, the buffer is closed, the axes are
// defined and the buffer is opened again. Returns 0 without a controller or when the board does
// not accept the opening, and then no corrections or timing are sent.
int MCC_QOR_SCAN::BeginList(int) {
    XIMCC* mcc = m_para.controller;
    ClearQueue();
    m_startThreshold = 0;
    if (!mcc) return 0;
    mcc->Send("close gmbuf");
    platform::SleepMs(50);
    mcc->Send("&2");
    mcc->Send("I902=4");
    // Move lines carry millimetres; the bits per millimetre reach the board through these axis
    // definitions.
    mcc->Send(FormatC("#9->%dX", static_cast<int>(m_para.bitsPerMm)).c_str());
    mcc->Send("I1002=5");
    mcc->Send(FormatC("#10->%dY", static_cast<int>(m_para.bitsPerMm)).c_str());
    DefineExtraHeadAxes();
    m_lineCount = 0;
    m_packet = kEmptyPacket;
    m_lineCountAtQueue = 0;
    char reply[256] = {};
    mcc->Query(reply, sizeof reply, "open gmbuf");
    // Only a reply that begins with 'G' counts as an opened buffer.
    if (reply[0] != 'G') return 0;
    SendCorrections();
    SendPwmTiming(true);
    mcc->Send("RL");
    mcc->Send("R");
    // Opens the queued section that EndList closes with G82.
    if (m_queued) Line("G81");
    m_beginTick = platform::TickMs();
    // Lets the first jump of a queued list leave out its laser-off lines; JumpTo clears it again.
    m_skipLaserOff = m_skipFromPara != 0;
    return 1;
}

// Writes laser off, mark dwell, the move at jump speed and then the mark speed again, so later
// marks need no speed line. A target outside the field is clipped and still jumped to, with 0 as
// the result.
int MCC_QOR_SCAN::JumpTo(double x, double y) {
    double bx = x * m_para.bitsPerMm, by = y * m_para.bitsPerMm;
    bool clipped = false;
    if (!m_queued && !m_bypass) {
        clipped = Clip(bx);
        // Clip stands first so that it runs even when x was already clipped; the other way round,
        // || would skip it and leave y outside.
        clipped = Clip(by) || clipped;
    }
    if (!m_queued || !m_skipLaserOff) {
        WriteLaserOffLines();
        Line(FormatC("G04D%d", m_markDelay));
    }
    if (m_queued) m_skipLaserOff = false;
    Line(FormatC("G06D%g", m_jumpSpeed));
    Line(FormatC("G01X%.4fY%.4f", Mm(bx), Mm(by)));
    // The tracker writes its jump delay through SendLine, so it is called after the move it has to
    // follow.
    if (m_tracker) m_tracker->ResetAtJump(bx, by);
    Line(FormatC("G06D%g", m_markSpeed));
    m_x = bx;
    m_y = by;
    m_laserOff = true;
    return clipped ? 0 : 1;
}

// Marks a straight line. A target outside the field turns into a jump to the clipped point, laser
// off, and returns 0.
int MCC_QOR_SCAN::MarkTo(double x, double y) {
    double bx = x * m_para.bitsPerMm, by = y * m_para.bitsPerMm;
    if (OutsideField(bx, by)) {
        JumpTo(x, y);
        return 0;
    }
    SwitchLaserOn();
    // The variable dwell belongs to the corner at the start of this segment, so the tracker must
    // write it before the move. With a polygon delay of 200, a right-angle turn puts "G04D200"
    // ahead of the G01 line. The fixed dwell below follows the move instead.
    if (m_delays.varPolygonDelay && m_tracker) m_tracker->AddLine(bx, by);
    Line(FormatC("G01X%.4fY%.4f", Mm(bx), Mm(by)));
    if (!m_delays.varPolygonDelay && m_delays.polygonDelay > 0) Line(FormatC("G04D%d", m_delays.polygonDelay));
    m_x = bx;
    m_y = by;
    return 1;
}

// Moves with G00 and the laser on, without any polygon dwell. Unlike MarkTo, it returns 1 even
// when the target was outside and became a jump.
int MCC_QOR_SCAN::MarkRapidTo(double x, double y) {
    double bx = x * m_para.bitsPerMm, by = y * m_para.bitsPerMm;
    if (OutsideField(bx, by)) {
        JumpTo(x, y);
        return 1;
    }
    SwitchLaserOn();
    Line(FormatC("G00X%.4fY%.4f", Mm(bx), Mm(by)));
    m_x = bx;
    m_y = by;
    return 1;
}

// Marks an arc from the current position about the given centre. A centre outside the field or too
// large a radius returns 0 before any line is written, and angles beyond one turn are cut to 360
// degrees.
int MCC_QOR_SCAN::ArcTo(double cx, double cy, double degrees) {
    const double bpm = m_para.bitsPerMm;
    const double bcx = cx * bpm, bcy = cy * bpm;
    if (OutsideField(bcx, bcy)) return 0;
    // The radius check holds in queued and bypass runs too. Because of the added 1, the radius
    // must stay below the field maximum: with 32767 as the limit, 32766.5 passes and 32767 does
    // not.
    if (static_cast<long long>(std::hypot(m_x - bcx, m_y - bcy) + 1) > FieldMax()) return 0;
    const double limited = std::clamp(degrees, -360.0, 360.0);
    const double theta = limited * kDegToRad;
    const double sx = bpm ? m_x / bpm : 0, sy = bpm ? m_y / bpm : 0;
    // Clockwise for a positive angle.
    const double dx = sx - cx, dy = sy - cy;
    // From (10, 0) about the origin, 90 degrees ends at (0, -10), which is written as G02 with I
    // -10 and J 0.
    const double ex = cx + dx * std::cos(theta) + dy * std::sin(theta);
    const double ey = cy - dx * std::sin(theta) + dy * std::cos(theta);
    double bx = ex * bpm, by = ey * bpm;
    if (!m_queued && !m_bypass) {
        Clip(bx);
        Clip(by);
    }
    SwitchLaserOn();
    const float fex = static_cast<float>(ex), fey = static_cast<float>(ey);
    const float fi = static_cast<float>(cx - sx), fj = static_cast<float>(cy - sy);
    // An almost zero angle is written as a straight line, because in G-code an arc that ends where
    // it starts commonly means a full circle.
    if (theta > 1e-6 || theta < -1e-6) {
        const bool clockwise = theta > 1e-6;
        if (m_delays.varPolygonDelay && m_tracker) m_tracker->AddArc(ex * bpm, ey * bpm, bcx, bcy, clockwise ? 1 : 0);
        Line(FormatC("%sX%.4fY%.4fI%.4fJ%.4f", clockwise ? "G02" : "G03", fex, fey, fi, fj));
    } else {
        if (m_delays.varPolygonDelay && m_tracker) m_tracker->AddLine(ex * bpm, ey * bpm);
        Line(FormatC("G01X%.4fY%.4f", fex, fey));
    }
    m_x = bx;
    m_y = by;
    // The cast drops the fraction, so 359.9 is not a full circle, while 400, already cut to 360,
    // is one.
    const int whole = static_cast<int>(limited);
    const bool fullCircle = whole == 360 || whole == -360;
    if ((!fullCircle || DwellAfterFullCircles()) && !m_delays.varPolygonDelay && m_delays.polygonDelay > 0)
        Line(FormatC("G04D%d", m_delays.polygonDelay));
    return 1;
}

void MCC_QOR_SCAN::LaserOffDwell() {
    WriteLaserOffLines();
    Line(FormatC("G04D%d", m_markDelay));
    if (m_tracker) m_tracker->SetPointCount(1);
}

// Changes only the stored state and writes no line. ArcTo starts from this point, and the next
// mark writes the laser-on line again.
void MCC_QOR_SCAN::SetCurrentPos(double x, double y) {
    m_x = x * m_para.bitsPerMm;
    m_y = y * m_para.bitsPerMm;
    m_laserOff = true;
}

int MCC_QOR_SCAN::SetAuxValues(uint32_t a, uint32_t b) {
    m_para.aux1 = a;
    m_para.aux2 = b;
    return 1;
}

void MCC_QOR_SCAN::SetQueuedMode(int on, int) {
    // This board always streams through its sender thread.
    m_queued = on;
    // Cuts short the 50 ms round in which the sender waits while queued mode is off.
    WakeSenders();
}

// Ends the list with a jump to the origin and flushes the packet. In queued mode the sender may
// still be streaming when this returns; GetBusy tells when it is done.
void MCC_QOR_SCAN::EndList() {
    if (m_queued) {
        LaserOffDwell();
        Line("G82");
    }
    JumpTo(0, 0);
    if (m_para.packedLines) {
        // The last packet goes out without flow control.
        FlushPacket();
    }
    m_lineCountAtQueue = 0;
}

void MCC_QOR_SCAN::Stop() {
    m_stopTick = platform::TickMs();
    // Emptied before the buffer is closed, so the sender finds no further packets of this list.
    ClearQueue();
    if (XIMCC* mcc = m_para.controller) {
        mcc->Send("close gmbuf");
        platform::SleepMs(50);
        mcc->Send("&1");
    }
}

void MCC_QOR_SCAN::QueryStatus(char* reply, int capacity) {
    // Through the controller object, so the status query holds its command lock.
    if (m_para.controller) m_para.controller->Query(reply, capacity, "PR");
}

// Reads the comma-separated status reply. "12,I,7,3,R" means idle and gives a = 7, b = 3 and c =
// 1; a reply with fewer than three fields counts as busy. Polling also has an effect: when the
// board is idle and StopWhenIdle allows it, the list is stopped here.
int MCC_QOR_SCAN::GetBusy(int* a, int* b, int* c) {
    if (m_queued && QueuedPackets() > 0) return 1;
    // Asked before b is overwritten below, because a board variant may look at the value the
    // caller passed in.
    const bool mayStop = StopWhenIdle(b);
    char reply[499] = {};
    QueryStatus(reply, sizeof reply);
    const char* c1 = std::strchr(reply, ',');
    if (!c1) return 1;
    // An empty packet has 6 characters, so anything longer holds lines not yet sent, and the list
    // is still busy even if the board is idle.
    const bool busy = (m_para.packedLines && m_packet.size() > 6) || c1[1] != 'I';
    const char* c2 = std::strchr(c1 + 1, ',');
    if (!c2) return 1;
    if (a) *a = platform::ParseIntPrefix(c2 + 1);
    if (const char* c3 = std::strchr(c2 + 1, ',')) {
        if (b) *b = platform::ParseIntPrefix(c3 + 1);
        if (const char* c4 = std::strchr(c3 + 1, ',')) {
            if (c) *c = c4[1] == 'R' ? 1 : 0;
        }
    }
    if (!busy && mayStop) Stop();
    return busy ? 1 : 0;
}

// Seconds from BeginList to Stop: ticks 5000 and 7500 give 2.5. The conversion comes before the
// subtraction because unsigned ticks would wrap while the last stop is older than the present
// list.
double MCC_QOR_SCAN::GetTime() { return (static_cast<double>(m_stopTick) - static_cast<double>(m_beginTick)) / 1000.0; }

// Sorts directives from programme lines. Block, buffer and finish markers go only into the record,
// file directives open or close it, and text that matches none of them is sent as a line. NewFile
// keeps a record that is already open.
int MCC_QOR_SCAN::SaveProgram(std::string directive) {
    if (directive == "NewFile") {
        if (!m_file) {
            const std::filesystem::path folder =
                m_programFolder.empty() ? platform::ProgramDir() / "Cnclog" : std::filesystem::path(m_programFolder);
            // With an error code the call does not throw.
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            const platform::LocalDateTime t = platform::LocalNow();
            m_programPath = (folder / FormatC("%04d%02d%02d-%02d%02d%02d.lds", t.year, t.month, t.day, t.hour,
                                              t.minute, t.second))
                                .string();
            m_file = OpenProgramRecord(m_programPath);
        }
    } else if (directive.compare(0, 5, "Block") == 0) {
        WriteFile(directive);
    } else if (directive == "CloseFile") {
        CloseProgramRecord(m_file);
    } else if ((directive.size() >= 10 && directive.compare(1, 9, "opengmbuf") == 0) ||
               directive.compare(0, 5, "MTBUF") == 0 || directive == "Finish") {
        WriteFile(directive);
    } else if (directive.compare(0, 12, "BufferStart:") == 0) {
        // "BufferStart:500" makes SenderRun start the board once a packet's line count passes 500;
        // 1 makes it wait until the queue is empty, and 0 asks for no start.
        m_startThreshold = platform::ParseIntPrefix(std::string_view(directive).substr(12));
    } else {
        SendLine(directive);
    }
    return 1;
}

void MCC_QOR_SCAN::LaserPulse(int durationUs) {
    Line("M1");
    Line(FormatC("G04D%d", durationUs));
    Line("M2");
}

// Acts at once through controller commands, not through the list: timing, then gate, then pulse
// output. Each Send stands before "&& ok", so a failed step does not keep the later ones from
// being sent. The result of the gateMode 2 command is not counted.
int MCC_QOR_SCAN::LaserOn() {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    bool ok = SendPwmTiming(false) != 0;
    if (m_para.gateMode == 0) {
        ok = mcc->Send(FormatC("M43=%d", m_gateValue).c_str()) && ok;
    } else if (m_para.gateMode == 1) {
        ok = mcc->Send(FormatC("M40=%d", m_gateValue).c_str()) && ok;
    } else if (m_para.gateMode == 2) {
        mcc->Send("FLC PA,1");
    }
    ok = mcc->Send("SPWM OPEN") && ok;
    return ok ? 1 : 0;
}

int MCC_QOR_SCAN::LaserOff() {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    int gate = 1;
    // The opposite of the open level: 0 when the gate value is 1, and 1 when it is 0.
    const int closed = m_gateValue == 0 ? 1 : 0;
    if (m_para.gateMode == 0) {
        gate = mcc->Send(FormatC("M43=%d", closed).c_str());
    } else if (m_para.gateMode == 1) {
        gate = mcc->Send(FormatC("M40=%d", closed).c_str());
    } else if (m_para.gateMode == 2) {
        mcc->Send("FLC PA,0");
    }
    // Sent whatever the gate command returned, so the pulse output is told to close in any case.
    const int off = mcc->Send("SPWM CLOSE");
    return (gate && off) ? 1 : 0;
}

void MCC_QOR_SCAN::WriteOutput(uint32_t value) {
    // Only the low 16 bits are kept: 0x12345 becomes 0x2345 and is sent as "M48=9029".
    m_output = static_cast<uint16_t>(value);
    if (m_para.controller) m_para.controller->Send(FormatC("M48=%d", static_cast<int>(m_output)).c_str());
}

int MCC_QOR_SCAN::ReadInput() { return QueryInt("M58", 255); }

// Keeps the value for ReadAnalog and sends nothing; indexes other than 1 and 2 are ignored.
int MCC_QOR_SCAN::WriteAnalog(int index, double value) {
    if (index == 1 || index == 2) m_analog[index - 1] = value;
    return 1;
}

double MCC_QOR_SCAN::ReadAnalog(int index) { return (index == 1 || index == 2) ? m_analog[index - 1] : -1; }

// Stores the timing in hertz and microseconds; BeginList and LaserOn send it later. With time base
// 1 the inputs are eighths of a microsecond: a half period of 80 gives 50000 Hz, and a pulse of 40
// becomes 5. Otherwise they are microseconds, and a half period of 10 gives the same 50000 Hz.
double MCC_QOR_SCAN::SetLaserTiming(double half, double p1, double p2, int, uint16_t timeBase) {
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

void MCC_QOR_SCAN::GetLaserTiming(int* frequency, int* pulse1, int* pulse2) {
    if (frequency) *frequency = static_cast<int>(m_frequency);
    if (pulse1) *pulse1 = static_cast<int>(m_pulse1);
    if (pulse2) *pulse2 = static_cast<int>(m_pulse2);
}

int MCC_QOR_SCAN::SetMatrix(double m11, double m12, double m21, double m22, int) {
    m_para.head1.m11 = m11;
    m_para.head1.m12 = m12;
    m_para.head1.m21 = m21;
    m_para.head1.m22 = m22;
    return SendFieldCorrection();
}

int MCC_QOR_SCAN::SetOffset(double x, double y, int) {
    m_para.head1.offsetX = x;
    m_para.head1.offsetY = y;
    return SendFieldCorrection();
}

bool MCC_QOR_SCAN::IsInField(double mm) {
    // Rounded first, so 32767.4 bits still counts as inside the 16-bit field.
    const double n = std::round(m_para.bitsPerMm * mm);
    return n >= FieldMin() && n <= FieldMax();
}

// Asks the board to get ready, polls until its status contains 'S', then sends the start commands.
// Gives false on a stop request or more than 5 seconds after since, and SenderRun then ends its
// thread.
bool MCC_QOR_SCAN::StartHandshake(uint64_t since) {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return false;
    mcc->Send("BSM");
    for (;;) {
        char reply[256] = {};
        mcc->Query(reply, sizeof reply, "PR");
        if (std::strchr(reply, 'S')) break;
        if (m_stopSender || platform::TickMs() - since > kHandshakeTimeoutMs) return false;
        platform::SleepMs(20);
    }
    mcc->Send("R");
    mcc->Send("BSG");
    mcc->Send("R");
    return true;
}

// Streams queued packets until a stop request or a failed handshake. Up to 159999 lines, packets
// go straight out. Beyond that it keeps an estimate of the board's fill, so that it need not query
// before each packet.
void MCC_QOR_SCAN::SenderRun() {
    // Idle rounds wait in real time on the wake-up signal, so a virtual clock is not
    // driven forward by an idle sender.
    const auto idle = [this](int ms) {
        std::unique_lock<std::mutex> lock(g_wakeMutex);
        g_wake.wait_for(lock, std::chrono::milliseconds(ms));
    };
    int estimate = 0;
    bool requery = false;
    for (;;) {
        if (m_stopSender) break;
        if (!m_queued) {
            idle(50);
            continue;
        }
        TQueuedPacket packet;
        bool have = false;
        {
            // The lock covers only taking the packet out, so the drawing thread can queue more
            // while this one waits for the controller.
            std::lock_guard<std::mutex> lock(m_queueLock);
            if (!m_queue.empty()) {
                packet = m_queue.front();
                m_queue.pop_front();
                have = true;
                m_senderIdle = false;
            }
        }
        XIMCC* mcc = m_para.controller;
        if (have && mcc) {
            if (m_lineCount > kDirectSendLines) {
                // After direct sending the estimate is stale, so the first packet past the limit
                // takes the real fill from the board.
                if (requery) {
                    estimate = QueryInt("PR", 50);
                    requery = false;
                }
                if (estimate < GetListCapacity()) {
                    // An estimate of 179980 plus a packet of 40 lines gives 180020, so the next
                    // packet asks the board and waits until its fill is below 180000.
                    estimate += packet.lines;
                } else {
                    estimate = QueryInt("PR", 50);
                    while (estimate >= GetListCapacity() && !m_stopSender) {
                        platform::SleepMs(5);
                        estimate = QueryInt("PR", 50);
                    }
                }
                mcc->SendLine(packet.text.c_str());
            } else {
                mcc->SendLine(packet.text.c_str());
                const uint64_t sent = platform::TickMs();
                if (packet.lineCount < 4000) QueryInt("PR", 256);
                const int threshold = m_startThreshold;
                if (threshold > 1 && packet.lineCount > threshold) {
                    // Cleared before the handshake so that the list is started only once.
                    m_startThreshold = 0;
                    if (!StartHandshake(sent)) break;
                }
                requery = true;
            }
            continue;
        }
        if (!have) {
            // A threshold of 1 starts the board only when the queue has run empty and its packets
            // have been sent.
            if (m_startThreshold == 1) {
                m_startThreshold = 0;
                if (!StartHandshake(platform::TickMs())) break;
            }
            m_senderIdle = true;
            idle(5);
        }
    }
    // The destructor waits for this flag before it joins, so it is the thread's last step.
    m_senderRunning = false;
}
