/*
 * Extends MCC_QOR_SCAN to two scan heads and, when SecondLaser() is true, two lasers. Many of the
 * overrides run or repeat the base step for the first head or laser and add its counterpart: axes
 * 11 and 12 under &3, a second CSLT command, G13 or SPWM2 timing, M3 and M4 switching. Matrix and
 * offset setters store their values and send them at once, while SetLaserTiming only stores what
 * SendPwmTiming sends later. The STARTBUF variant changes only how a list begins.
 */
#include "app/motion/qor_scan_sdg.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "app/motion/mcc.h"
#include "app/motion/varnel_binding.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;

}  // namespace

// Loads both tables even if the first fails and returns the lower result, so 0 and -1 give -1 and
// one bad table is enough to show. The mutex is held across both loads.
int MCC_QOR_SCANSDG::LoadCorrectionTables() {
    if (!Varnel().mcc_gm_load_corfile) return -1;
    std::unique_lock<std::recursive_timed_mutex> lock;
    if (m_para.controller && m_para.controller->CommandMutex())
        lock = std::unique_lock<std::recursive_timed_mutex>(*m_para.controller->CommandMutex());
    const int card = static_cast<int>(m_para.cardNumber);
    const int head1 = Varnel().mcc_gm_load_corfile(card, m_para.corFile.c_str(), 1, 0, 0);
    const int head2 = Varnel().mcc_gm_load_corfile(card, m_para.corFile2.c_str(), 2, 0, 0);
    return std::min(head1, head2);
}

// The controller must be set, as it is used unchecked. &3 is the system left selected.
void MCC_QOR_SCANSDG::SendOpenSetup() {
    XIMCC* mcc = m_para.controller;
    for (const char* c : {"&2", "i902=4", "i1002=5", "&3", "i1102=4", "i1202=5"}) mcc->Send(c);
}

void MCC_QOR_SCANSDG::DefineExtraHeadAxes() {
    XIMCC* mcc = m_para.controller;
    // A second scale of 0 means that head 2 uses the scale of head 1.
    const int bits = static_cast<int>(m_para.bitsPerMm2 ? m_para.bitsPerMm2 : m_para.bitsPerMm);
    mcc->Send("&3");
    mcc->Send("I1102=4");
    mcc->Send(FormatC("#11->%dX", bits).c_str());
    mcc->Send("I1202=5");
    mcc->Send(FormatC("#12->%dY", bits).c_str());
}

int MCC_QOR_SCANSDG::SendHead2Correction() {
    if (!m_para.controller) return 0;
    const TScanCorrection& c = m_para.head2;
    return m_para.controller->Send(
        FormatC("CSLT 2,%.16f,%.16f,%.16f,%.16f,%.4f,%.4f", c.m11, c.m12, c.m21, c.m22, c.offsetX, c.offsetY).c_str());
}

void MCC_QOR_SCANSDG::SendCorrections() {
    SendFieldCorrection();
    SendHead2Correction();
}

// Sends the first laser's timing through the base class, then the second's in the same form. At
// 100000 Hz and a 3 µs pulse that is "G13X3Y7" or "SPWM2 100000,30.000000". The result is 1
// whether or not the sends succeed.
int MCC_QOR_SCANSDG::SendPwmTiming(bool programmeForm) {
    MCC_QOR_SCAN::SendPwmTiming(programmeForm);
    XIMCC* mcc = m_para.controller;
    if (!SecondLaser() || !mcc) return 1;
    if (m_frequency2 <= 0) m_frequency2 = 50000;
    const double period = 1000000.0 / m_frequency2;
    if (programmeForm) {
        mcc->Send(FormatC("G13X%gY%g", m_pulse21, period - m_pulse21).c_str());
    } else {
        const double duty = std::clamp(m_pulse21 * 100.0 / period, 0.0, 100.0);
        mcc->Send(FormatC("SPWM2 %d,%f", static_cast<int>(m_frequency2), duty).c_str());
    }
    return 1;
}

void MCC_QOR_SCANSDG::WriteLaserOffLines() {
    Line(FormatC("M2D%d", m_delays.laserOffDelay));
    if (SecondLaser()) Line(FormatC("M4D%d", m_delays.laserOffDelay));
}

void MCC_QOR_SCANSDG::WriteLaserOnLines() {
    // This board has no laser-on delay offset.
    Line(FormatC("M1D%d", m_delays.laserOnDelay));
    if (SecondLaser()) Line(FormatC("M3D%d", m_delays.laserOnDelay));
}

// Leaves reply untouched when the library entry is missing, so the caller must initialise it. At
// most 49 bytes are offered to the library.
void MCC_QOR_SCANSDG::QueryStatus(char* reply, int capacity) {
    // Straight to the library with the card number, under the controller's lock so the
    // exchange is not interleaved with another thread's command.
    if (!Varnel().mcc_get_response) return;
    std::unique_lock<std::recursive_timed_mutex> lock;
    if (m_para.controller && m_para.controller->CommandMutex())
        lock = std::unique_lock<std::recursive_timed_mutex>(*m_para.controller->CommandMutex());
    Varnel().mcc_get_response(static_cast<int>(m_para.cardNumber), "PR", reply, std::min(capacity, 49));
}

void MCC_QOR_SCANSDG::SetQueuedMode(int on, int useThread) {
    m_useThread = useThread;
    MCC_QOR_SCAN::SetQueuedMode(on, useThread);
}

void MCC_QOR_SCANSDG::LaserPulse(int durationUs) {
    Line("M1");
    if (SecondLaser()) Line("M3");
    Line(FormatC("G04D%d", durationUs));
    Line("M2");
    if (SecondLaser()) Line("M4");
}

int MCC_QOR_SCANSDG::LaserOn() {
    XIMCC* mcc = m_para.controller;
    if (!mcc) return 0;
    SendPwmTiming(false);
    bool ok = true;
    if (m_para.gateMode == 0) {
        ok = mcc->Send(FormatC("M43=%d", m_gateValue).c_str()) != 0;
    } else if (m_para.gateMode == 1) {
        ok = mcc->Send(FormatC("M40=%d", m_gateValue).c_str()) != 0;
    } else if (m_para.gateMode == 2) {
        // The result of this command does not enter ok, unlike those of the other two gate modes.
        mcc->Send("FLC PA,1");
    }
    ok = mcc->Send("SPWM OPEN") && ok;
    if (SecondLaser()) ok = mcc->Send("SPWM2 OPEN") && ok;
    return ok ? 1 : 0;
}

// The returned result covers the first laser only; the second is closed even when that failed.
int MCC_QOR_SCANSDG::LaserOff() {
    const int result = MCC_QOR_SCAN::LaserOff();
    if (SecondLaser() && m_para.controller) m_para.controller->Send("SPWM2 CLOSE");
    return result;
}

// Changes one laser's timing and leaves the other's alone. A half period of 0 or less changes
// nothing and returns the chosen laser's present frequency.
double MCC_QOR_SCANSDG::SetLaserTiming(double half, double p1, double p2, int secondLaser, uint16_t timeBase) {
    if (half <= 0) return secondLaser ? m_frequency2 : m_frequency;
    const bool eighths = timeBase == 1;
    const double frequency = (eighths ? 8000000.0 : 1000000.0) / (2 * half);
    const double w1 = eighths ? p1 / 8 : p1, w2 = eighths ? p2 / 8 : p2;
    if (secondLaser) {
        m_frequency2 = frequency;
        m_pulse21 = w1;
        m_pulse22 = w2;
    } else {
        m_frequency = frequency;
        m_pulse1 = w1;
        m_pulse2 = w2;
    }
    return frequency;
}

// On cards other than 1 and 2 the directive is written into the list as an ordinary line.
// Otherwise "NewFileCap" is handled here and the rest goes to the base class.
int MCC_QOR_SCANSDG::SaveProgram(std::string directive) {
    if (m_para.cardNumber != 1 && m_para.cardNumber != 2) {
        SendLine(directive);
        return 1;
    }
    if (directive == "NewFileCap") {
        // A record that is already open is kept, so repeating the directive does not start it
        // again.
        if (!m_file) {
            const std::filesystem::path folder =
                m_programFolder.empty() ? platform::ProgramDir() : std::filesystem::path(m_programFolder);
            m_programPath = (folder / "NewFileCap.lds").string();
            m_file = OpenProgramRecord(m_programPath);
        }
        return 1;
    }
    return MCC_QOR_SCAN::SaveProgram(std::move(directive));
}

// Replaces only the matrix; the stored offset is sent along with it, so it stays in force.
int MCC_QOR_SCANSDG::SetMatrix2(double m11, double m12, double m21, double m22, int) {
    m_para.head2.m11 = m11;
    m_para.head2.m12 = m12;
    m_para.head2.m21 = m21;
    m_para.head2.m22 = m22;
    return SendHead2Correction();
}

int MCC_QOR_SCANSDG::SetOffset2(double x, double y, int) {
    m_para.head2.offsetX = x;
    m_para.head2.offsetY = y;
    return SendHead2Correction();
}

// Mode 0 skips the base class's list start and sends just the corrections and the programme
// timing; other modes begin a list as usual.
int MCC_QOR_SCANSDG_STARTBUF::BeginList(int mode) {
    if (mode != 0) return MCC_QOR_SCANSDG::BeginList(mode);
    SendCorrections();
    SendPwmTiming(true);
    return 1;
}
