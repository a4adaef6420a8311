/*
 * Turns millimetre moves into RTC4 list commands and switches the laser around them. SetMarkPara
 * first runs a short set-up list to its end; BeginList then starts the job's list, moves and gate
 * changes are queued in it, EndList closes it and Execute starts it. Positions are converted to
 * bits and held to the field before they are queued. m_entries counts queued commands, and m_x and
 * m_y keep the last queued target, from which ArcTo measures its radius.
 */
#include "app/motion/scanlab_rtc4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/rtc4/rtc4.h"

namespace {

constexpr unsigned kGateOpen = 0;
constexpr unsigned kGateClosed = 512;
constexpr double kDefaultFrequency = 50000.0;

}  // namespace

bool MCC_SCANLAB_HURRYSCAN::CardBusy() {
    uint16_t busy = 0, position = 0;
    rtc4::get_status(&busy, &position);
    return busy != 0;
}

bool MCC_SCANLAB_HURRYSCAN::LoadCardFiles() {
    if (rtc4::load_correction_file(m_para.corFile.c_str(), 1, 1.0, 1.0, 0.0, 0.0, 0.0) != 0) return false;
    return rtc4::load_program_file("RTC4D2.hex") == 0;
}

int MCC_SCANLAB_HURRYSCAN::Open() {
    if (!LoadCardFiles()) return 0;
    rtc4::write_da_1(kGateClosed);
    return 1;
}

void MCC_SCANLAB_HURRYSCAN::BeginTimingList() {
    // The fallback is stored, so it also becomes the frequency SetLaserTiming answers, and it
    // keeps the division below from meeting zero.
    if (m_frequency <= 0) m_frequency = kDefaultFrequency;
    // Half a period in 1/8 µs: 50000 Hz gives 8000000 / 50000 * 0.5 = 80, which is 10 µs.
    const auto half = static_cast<unsigned>(8000000.0 / m_frequency * 0.5);
    rtc4::set_standby(half, 0);
    rtc4::set_list_mode(0);
    // set_laser_timing is a list command, so the list must be open before it; set_standby acts
    // directly.
    rtc4::set_start_list(1);
    rtc4::set_laser_timing(half, static_cast<uint16_t>(m_pulse1 * 8), static_cast<uint16_t>(m_pulse2 * 8), 1);
}

// Blocks until the card is idle, because BeginList answers 0 while a list still runs.
void MCC_SCANLAB_HURRYSCAN::RunSetupList() {
    rtc4::set_end_of_list();
    rtc4::execute_list(1);
    // The set-up list holds no motion; the card finishes it at once.
    while (CardBusy()) {
    }
}

int MCC_SCANLAB_HURRYSCAN::SetMarkPara(const TScanMarkPara& para) {
    if (CardBusy()) return 0;
    rtc4::set_laser_mode(m_para.laserMode);
    BeginTimingList();
    rtc4::set_delay_mode(m_para.varPolygonDelay, 0, m_para.edgeLevel, m_para.minJumpDelay, m_para.jumpLengthLimit);
    rtc4::set_scanner_delays(m_para.jumpDelay, m_para.markDelay, m_para.polygonDelay);
    rtc4::set_laser_delays(m_para.laserOnDelay, m_para.laserOffDelay);
    rtc4::set_jump_speed(m_para.jumpSpeed);
    rtc4::set_mark_speed(para.markSpeed);
    SetMatrix(m_para.head1.m11, m_para.head1.m12, m_para.head1.m21, m_para.head1.m22, 1);
    SetOffset(m_para.head1.offsetX, m_para.head1.offsetY, 1);
    RunSetupList();
    return 1;
}

int MCC_SCANLAB_HURRYSCAN::BeginList(int mode) {
    if (CardBusy()) return 0;
    if (mode != 0) {
        rtc4::set_list_mode(1);
    } else {
        rtc4::set_list_mode(0);
        rtc4::set_start_list(1);
    }
    m_entries = 0;
    // Restarts the card's timer as the list begins; the matching call in EndList stores the
    // elapsed time that GetTime reads.
    rtc4::save_and_restart_timer();
    ++m_entries;
    return 1;
}

void MCC_SCANLAB_HURRYSCAN::EndList() {
    rtc4::jump_abs(0, 0);
    rtc4::save_and_restart_timer();
    m_entries += 2;
    rtc4::set_end_of_list();
}

int MCC_SCANLAB_HURRYSCAN::JumpTo(double x, double y) {
    int bx = Bits(x), by = Bits(y);
    // A plain | makes both Clamp calls run; || would leave y unclamped whenever x was out. The
    // clamped jump is still queued, and 0 only reports the change.
    const bool clamped = Clamp(bx) | Clamp(by);
    rtc4::jump_abs(bx, by);
    ++m_entries;
    m_x = bx;
    m_y = by;
    return clamped ? 0 : 1;
}

int MCC_SCANLAB_HURRYSCAN::MarkTo(double x, double y) {
    int bx = Bits(x), by = Bits(y);
    const bool xOut = Clamp(bx);
    const bool yOut = Clamp(by);
    // A mark that would leave the field becomes a jump, so nothing is marked along the edge. With
    // y at 40000 bits the jump goes to 32767 and the answer is 0.
    if (yOut) {
        // Leaves the field across y: a jump to the edge it would cross.
        by = Bits(y) > m_fieldMax ? m_fieldMax : m_fieldMin;
        rtc4::jump_abs(bx, by);
    } else if (xOut) {
        rtc4::jump_abs(bx, by);
    } else {
        rtc4::mark_abs(bx, by);
    }
    ++m_entries;
    m_x = bx;
    m_y = by;
    return xOut || yOut ? 0 : 1;
}

int MCC_SCANLAB_HURRYSCAN::ArcTo(double cx, double cy, double degrees) {
    int bcx = Bits(cx), bcy = Bits(cy);
    if (Clamp(bcx) | Clamp(bcy)) return 0;
    const double distance = std::hypot(static_cast<double>(m_x) - bcx, static_cast<double>(m_y) - bcy);
    // The distance is truncated after adding 1, so a radius of 32766.5 bits passes and 32767 is
    // refused, with nothing queued.
    if (static_cast<long long>(distance + 1) > 32767) return 0;
    const double angle = std::clamp(degrees, -360.0, 360.0);
    rtc4::arc_abs(bcx, bcy, angle);
    ++m_entries;
    ArcEnd(cx, cy, angle, m_x, m_y);
    return 1;
}

void MCC_SCANLAB_HURRYSCAN::Execute() { rtc4::execute_list(1); }

void MCC_SCANLAB_HURRYSCAN::Stop() {
    rtc4::stop_execution();
    rtc4::goto_xy(0, 0);
}

int MCC_SCANLAB_HURRYSCAN::GetBusy(int* a, int*, int*) {
    uint16_t status = 0, position = 0;
    rtc4::get_status(&status, &position);
    if (a) *a = position;
    return status;
}

double MCC_SCANLAB_HURRYSCAN::GetTime() { return rtc4::get_time(); }

int MCC_SCANLAB_HURRYSCAN::GetListSpace() { return static_cast<int>(rtc4::get_list_space()); }

// A non-zero list queues the change so that it falls in step with the moves; zero switches the
// gate at once.
void MCC_SCANLAB_HURRYSCAN::LaserGateOn(int list) {
    if (list) {
        rtc4::write_da_x_list(1, kGateOpen);
        ++m_entries;
    } else {
        rtc4::write_da_1(kGateOpen);
    }
}

void MCC_SCANLAB_HURRYSCAN::LaserGateOff(int list) {
    if (list) {
        rtc4::write_da_x_list(1, kGateClosed);
        ++m_entries;
    } else {
        rtc4::write_da_1(kGateClosed);
    }
}

void MCC_SCANLAB_HURRYSCAN::LaserPulse(int durationUs) {
    // Whole 10 µs steps: 125 µs becomes 12, anything under 10 µs becomes 0, and the top is 65500
    // steps.
    rtc4::laser_on_list(static_cast<unsigned>(std::clamp(durationUs / 10, 0, 65500)));
    ++m_entries;
}

int MCC_SCANLAB_HURRYSCAN::LaserOn() {
    rtc4::write_da_1(kGateOpen);
    return 1;
}

int MCC_SCANLAB_HURRYSCAN::LaserOff() {
    rtc4::write_da_1(kGateClosed);
    return 1;
}

void MCC_SCANLAB_HURRYSCAN::WritePort(uint32_t value) { rtc4::write_8bit_port(value); }

int MCC_SCANLAB_HURRYSCAN::ReadInput() { return static_cast<int>(rtc4::read_io_port()); }

int MCC_SCANLAB_HURRYSCAN::WriteAnalog(int index, double volts) {
    if ((index != 1 && index != 2) || volts < 0 || volts > 10) return 0;
    // Scaled to 10 bits: 5 V gives 511 after truncation and 10 V gives 1023.
    rtc4::write_da_x(static_cast<unsigned>(index), static_cast<unsigned>(volts / 10 * 1023));
    m_analog[index - 1] = volts;
    return 1;
}

double MCC_SCANLAB_HURRYSCAN::ReadAnalog(int index) { return index == 1 || index == 2 ? m_analog[index - 1] : -1; }

double MCC_SCANLAB_HURRYSCAN::SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int, uint16_t timeBase) {
    if (!KeepTiming(halfPeriod, pulse1, pulse2, timeBase)) return m_frequency;
    if (CardBusy()) return m_frequency;
    // The arguments are not sent directly: BeginTimingList works from the stored frequency and
    // pulses.
    BeginTimingList();
    RunSetupList();
    return m_frequency;
}

int MCC_SCANLAB_HURRYSCAN::AutoCal() {
    if (CardBusy()) return 0;
    return rtc4::auto_cal(1, 0) == 0 ? 1 : 0;
}

int MCC_SCANLAB_HURRYSCAN::AutoCalCheck() {
    if (CardBusy()) return 0;
    return rtc4::auto_cal(1, 1) == 0 ? 1 : 0;
}

int MCC_SCANLAB_HURRYSCAN::SetMatrix(double m11, double m12, double m21, double m22, int list) {
    double m[4] = {m11, m12, m21, m22};
    // The limited matrix is applied even when the answer is 0.
    const bool limited = LimitMatrix(m);
    if (list) {
        // Each coefficient is its own list command, hence four entries.
        rtc4::set_matrix_list(1, 1, m[0]);
        rtc4::set_matrix_list(1, 2, m[1]);
        rtc4::set_matrix_list(2, 1, m[2]);
        rtc4::set_matrix_list(2, 2, m[3]);
        m_entries += 4;
    } else {
        rtc4::set_matrix(m[0], m[1], m[2], m[3]);
    }
    return limited ? 0 : 1;
}

int MCC_SCANLAB_HURRYSCAN::SetOffset(double x, double y, int list) {
    int bx = Bits(x), by = Bits(y);
    const bool clamped = Clamp(bx) | Clamp(by);
    if (list) {
        rtc4::set_offset_list(bx, by);
        ++m_entries;
    } else {
        rtc4::set_offset(bx, by);
    }
    return clamped ? 0 : 1;
}

int MCC_SCANLAB_HURRYSCAN2::Open() {
    if (!LoadCardFiles()) return 0;
    rtc4::set_laser_mode(m_para.laserMode);
    rtc4::laser_signal_off();
    return 1;
}

int MCC_SCANLAB_HURRYSCAN2::LaserOn() {
    rtc4::laser_signal_on();
    return 1;
}

// The inherited Close calls this override, so closing switches the signals off too.
int MCC_SCANLAB_HURRYSCAN2::LaserOff() {
    rtc4::laser_signal_off();
    return 1;
}
