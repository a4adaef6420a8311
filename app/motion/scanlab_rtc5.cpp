/*
 * Drives the RTC5 card with separate lists for set-up and jobs. Init brings up the library and
 * Open loads the programme and the correction table, which the later calls rely on. SetMarkPara
 * and SetLaserTiming each fill list 1 and run it to its end before returning; a job is queued
 * between BeginList and EndList and started by Execute. m_x and m_y hold the last queued target in
 * bits for ArcTo, and m_analogLevel carries the value given to WriteAnalog into the duty worked
 * out by SetLaserTiming.
 */
#include "app/motion/scanlab_rtc5.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "app/devices/device_notice.h"
#include "platform/core/text.h"
#include "platform/rtc5/rtc5.h"

namespace {

constexpr unsigned kAllBits = 0xFFFFFFFFu;
constexpr double kRtc5DefaultFrequency = 50000.0;
// Beyond this many bits from the last position the card cannot reach an arc's centre.
constexpr long long kArcRadiusLimit = 8388608;
// Bit 8 of the card's error word: the card has no programme loaded yet.
constexpr unsigned kNoProgramError = 1u << 8;

}  // namespace

MCC_SCANLAB_HURRYSCAN_RTC5::~MCC_SCANLAB_HURRYSCAN_RTC5() { rtc5::free_rtc5_dll(); }

int MCC_SCANLAB_HURRYSCAN_RTC5::Init() {
    const unsigned error = rtc5::init_rtc5_dll();
    if (error != 0) {
        const unsigned cards = rtc5::rtc5_count_cards();
        if (cards > 0) {
            for (unsigned card = 1; card <= cards; ++card) {
                const unsigned e = rtc5::n_get_last_error(card);
                if (e != 0) {
                    std::printf("Card no. %u: Error %u detected\n", card, e);
                    rtc5::n_reset_error(card, e);
                }
            }
        } else {
            std::printf("Initializing the DLL: Error %u detected\n", error);
        }
    } else if (rtc5::select_rtc(1) != 1) {
        // Only a card that merely lacks its programme gets another try: with bit 8 set the
        // programme is loaded and the card selected again, otherwise a message is all that
        // follows.
        if ((rtc5::n_get_last_error(1) & kNoProgramError) == 0) {
            std::printf("No acces to card no. %d\n", 1);
        } else if (rtc5::n_load_program_file(1, nullptr) != 0) {
            std::printf("No access to card no. %d\n", 1);
        } else {
            rtc5::select_rtc(1);
        }
    }
    std::fflush(stdout);
    return 1;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::Open() {
    rtc5::stop_execution();
    // The programme files live beside the correction table.
    const std::string& file = m_para.corFile;
    // Either separator counts and the last one is kept: C:\cor\head.ct5 gives C:\cor\, while a
    // bare file name gives an empty folder.
    const size_t slash = file.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const unsigned program = rtc5::load_program_file(folder.c_str());
    if (program != 0) {
        ShowDeviceMessage(platform::FormatC("load_program_file==%u", program) + folder);
        return 0;
    }
    const unsigned table = rtc5::load_correction_file(file.c_str(), 1, 2);
    if (table != 0) {
        ShowDeviceMessage(platform::FormatC("load_correction_file==%u", table));
        return 0;
    }
    rtc5::select_cor_table(1, 0);
    rtc5::reset_error(kAllBits);
    rtc5::config_list(100000000, 100000000);
    rtc5::set_laser_mode(m_para.laserMode);
    // 640 is the half period of the default 50000 Hz in 1/64 µs, the same value SetMarkPara works
    // out for it.
    rtc5::set_standby(640, 0);
    rtc5::set_laser_control(0);
    rtc5::set_default_pixel(0);
    rtc5::set_laser_off_default(kAllBits, kAllBits, kAllBits);
    rtc5::set_control_mode(1);
    return 1;
}

bool MCC_SCANLAB_HURRYSCAN_RTC5::CardBusy() {
    uint32_t status = 0, position = 0;
    rtc5::get_status(&status, &position);
    return status != 0;
}

void MCC_SCANLAB_HURRYSCAN_RTC5::WaitIdle() {
    // Set-up lists hold no motion; the card finishes them at once.
    while (CardBusy()) {
    }
}

int MCC_SCANLAB_HURRYSCAN_RTC5::SetMarkPara(const TScanMarkPara& r) {
    if (CardBusy()) return 0;
    if (m_frequency <= 0) m_frequency = kRtc5DefaultFrequency;
    // Half a period in 1/64 µs: 20000 Hz gives 64000000 / 20000 * 0.5 = 1600, or 25 µs. A
    // frequency of zero has been replaced above.
    const auto h = static_cast<unsigned>(64000000.0 / m_frequency * 0.5);
    rtc5::set_standby(h, h / 2);
    rtc5::reset_error(kAllBits);
    rtc5::set_laser_control(0);
    rtc5::set_start_list(1);
    rtc5::set_laser_timing(h, static_cast<uint16_t>(m_pulse1) / 2u, static_cast<uint16_t>(m_pulse2) / 2u, 1);
    rtc5::set_delay_mode(m_para.varPolygonDelay, 0, m_para.edgeLevel, m_para.minJumpDelay, m_para.jumpLengthLimit);
    rtc5::set_scanner_delays(r.jumpDelay, r.markDelay, r.polygonDelay);
    rtc5::set_laser_delays(r.laserOnDelay, r.laserOffDelay);
    rtc5::set_jump_speed(r.jumpSpeed);
    rtc5::set_mark_speed(r.markSpeed);
    rtc5::set_sky_writing_mode(r.skyWritingMode);
    // The limit is passed as a cosine, so a limitAngle of 0 sends 1 and a right angle sends 0. In
    // the call after it, adding 5 before dividing rounds to the nearest step: 14 µs gives 1 and 15
    // µs gives 2.
    rtc5::set_sky_writing_limit(std::cos(r.limitAngle));
    // Pre- and post-periods in whole 10 µs steps.
    rtc5::set_sky_writing_para(r.timeLag, 2 * r.laserOnShift, static_cast<unsigned>((r.prePeriod + 5) / 10),
                               static_cast<unsigned>((r.postPeriod + 5) / 10));
    SetMatrix(m_para.head1.m11, m_para.head1.m12, m_para.head1.m21, m_para.head1.m22, 1);
    SetOffset(m_para.head1.offsetX, m_para.head1.offsetY, 1);
    rtc5::set_end_of_list();
    rtc5::execute_list(1);
    WaitIdle();
    return 1;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::BeginList(int mode) {
    if (CardBusy()) return 0;
    // Mode 0 loads list 2, the one Execute starts, from its beginning, leaving list 1 to the
    // set-up commands.
    rtc5::load_list(mode != 0 ? 3 : 2, 0);
    m_entries = 0;
    rtc5::save_and_restart_timer();
    ++m_entries;
    return 1;
}

void MCC_SCANLAB_HURRYSCAN_RTC5::EndList() {
    rtc5::jump_abs(0, 0);
    rtc5::save_and_restart_timer();
    m_entries += 2;
    rtc5::set_end_of_list();
    rtc5::auto_change();
}

int MCC_SCANLAB_HURRYSCAN_RTC5::JumpTo(double x, double y) {
    int bx = Bits(x), by = Bits(y);
    // Both axes must be clamped, hence | instead of a short-circuit ||. A target at 600000 bits is
    // queued as 524288 and answered with 0.
    const bool clamped = Clamp(bx) | Clamp(by);
    rtc5::jump_abs(bx, by);
    ++m_entries;
    m_x = bx;
    m_y = by;
    return clamped ? 0 : 1;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::MarkTo(double x, double y) {
    int bx = Bits(x), by = Bits(y);
    const bool xOut = Clamp(bx);
    const bool yOut = Clamp(by);
    // Leaving the field on either axis turns the mark into a jump. Here by is worked out from y
    // again because Clamp has already changed it.
    if (yOut) {
        by = Bits(y) > m_fieldMax ? m_fieldMax : m_fieldMin;
        rtc5::jump_abs(bx, by);
    } else if (xOut) {
        rtc5::jump_abs(bx, by);
    } else {
        rtc5::mark_abs(bx, by);
    }
    ++m_entries;
    m_x = bx;
    m_y = by;
    return xOut || yOut ? 0 : 1;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::ArcTo(double cx, double cy, double degrees) {
    int bcx = Bits(cx), bcy = Bits(cy);
    if (Clamp(bcx) | Clamp(bcy)) return 0;
    const double distance = std::hypot(static_cast<double>(m_x) - bcx, static_cast<double>(m_y) - bcy);
    // Two points inside the field are at most about 1482910 bits apart, so this limit matters only
    // when the tracked position lies outside it.
    if (static_cast<long long>(distance + 1) > kArcRadiusLimit) return 0;
    const double angle = std::clamp(degrees, -360.0, 360.0);
    rtc5::arc_abs(bcx, bcy, angle);
    ++m_entries;
    ArcEnd(cx, cy, angle, m_x, m_y);
    return 1;
}

void MCC_SCANLAB_HURRYSCAN_RTC5::Execute() { rtc5::execute_list(2); }

void MCC_SCANLAB_HURRYSCAN_RTC5::Stop() {
    rtc5::stop_execution();
    rtc5::goto_xy(0, 0);
}

int MCC_SCANLAB_HURRYSCAN_RTC5::GetBusy(int* a, int*, int*) {
    uint32_t status = 0, position = 0;
    rtc5::get_status(&status, &position);
    if (a) *a = static_cast<int>(position);
    return static_cast<int>(status);
}

double MCC_SCANLAB_HURRYSCAN_RTC5::GetTime() { return rtc5::get_time(); }

int MCC_SCANLAB_HURRYSCAN_RTC5::GetListSpace() { return static_cast<int>(rtc5::get_list_space()); }

void MCC_SCANLAB_HURRYSCAN_RTC5::LaserPulse(int durationUs) {
    rtc5::laser_on_list(static_cast<unsigned>(std::clamp(durationUs / 10, 0, 65500)));
    ++m_entries;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::LaserOn() {
    rtc5::laser_signal_on();
    return 1;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::LaserOff() {
    rtc5::laser_signal_off();
    return 1;
}

void MCC_SCANLAB_HURRYSCAN_RTC5::WritePort(uint32_t value) { rtc5::write_8bit_port(value); }

int MCC_SCANLAB_HURRYSCAN_RTC5::ReadInput() { return static_cast<int>(rtc5::read_io_port()); }

int MCC_SCANLAB_HURRYSCAN_RTC5::WriteAnalog(int, double value) {
    // Truncation matters at the threshold in SetLaserTiming: 5.9 is kept as 5 and counts as low.
    m_analogLevel = static_cast<int>(value);
    return 1;
}

double MCC_SCANLAB_HURRYSCAN_RTC5::ReadAnalog(int index) {
    return index == 1 || index == 2 ? m_analog[index - 1] : -1;
}

double MCC_SCANLAB_HURRYSCAN_RTC5::SetLaserTiming(double halfPeriod, double pulse1, double pulse2, int,
                                                  uint16_t timeBase) {
    if (!KeepTiming(halfPeriod, pulse1, pulse2, timeBase)) return m_frequency;
    if (CardBusy()) return m_frequency;
    if (m_frequency <= 0) m_frequency = kRtc5DefaultFrequency;
    // The pulse duty reaches the laser through both analog outputs; a low analog level
    // halves it.
    int duty = static_cast<int>(pulse1 * 4095 / (2 * halfPeriod));
    if (m_analogLevel <= 5) duty /= 2;
    // Without the floor at 0, a negative duty would turn into a huge unsigned value.
    rtc5::write_da_x(1, static_cast<unsigned>(std::max(duty, 0)));
    rtc5::write_da_x(2, static_cast<unsigned>(std::max(duty, 0)));
    const auto h = static_cast<unsigned>(64000000.0 / m_frequency * 0.5);
    rtc5::set_standby(h, h / 2);
    rtc5::set_control_mode_list(0);
    rtc5::set_start_list(1);
    // Both pulse lengths come from the period alone, since the requested width has gone out as the
    // analog duty: 50000 Hz gives h 640 and half 320.
    const unsigned half = static_cast<uint16_t>(h) / 2u;
    rtc5::set_laser_timing(h, half, half, 1);
    rtc5::set_end_of_list();
    rtc5::execute_list(1);
    WaitIdle();
    return m_frequency;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::AutoCal() {
    if (CardBusy()) return 0;
    // The library's 0 for success becomes 1 here, so 0 means busy or failed.
    return rtc5::auto_cal(1, 0) == 0 ? 1 : 0;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::AutoCalCheck() {
    if (CardBusy()) return 0;
    return rtc5::auto_cal(1, 1) == 0 ? 1 : 0;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::SetMatrix(double m11, double m12, double m21, double m22, int list) {
    double m[4] = {m11, m12, m21, m22};
    const bool limited = LimitMatrix(m);
    if (list) {
        rtc5::set_matrix_list(1, 1, 1, m[0], 0);
        rtc5::set_matrix_list(1, 1, 2, m[1], 0);
        rtc5::set_matrix_list(1, 2, 1, m[2], 0);
        rtc5::set_matrix_list(1, 2, 2, m[3], 0);
        m_entries += 4;
    } else {
        rtc5::set_matrix(1, m[0], m[1], m[2], m[3], 0);
    }
    return limited ? 0 : 1;
}

int MCC_SCANLAB_HURRYSCAN_RTC5::SetOffset(double x, double y, int list) {
    int bx = Bits(x), by = Bits(y);
    const bool clamped = Clamp(bx) | Clamp(by);
    if (list) {
        rtc5::set_offset_list(1, bx, by, 1);
        ++m_entries;
    } else {
        rtc5::set_offset(1, bx, by, 0);
    }
    // A clamped offset is still applied; the 0 only reports that it was changed.
    return clamped ? 0 : 1;
}
