/*
 * Simulates a scanner card by forwarding its calls to one process-wide SimListCard on machine head
 * 1. A list is opened with set_start_list, filled by the drawing and setting calls, closed with
 * set_end_of_list and run by execute_list, after which get_status tells when it has ended. Port,
 * analog and laser mode values are kept beside the core as plain registers, which the functions in
 * platform::rtc4 set or read from the simulation's side.
 */
#include "platform/rtc4/rtc4.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/core/paths.h"
#include "platform/machine/machine.h"
#include "platform/machine/sim_list_card.h"

namespace {

using platform::machine::Machine;
using platform::machine::SimListCard;

constexpr int kFileNotFound = 3;
constexpr unsigned kListSize = 4000;
constexpr unsigned kGateClosed = 512;

struct Card {
    std::mutex mutex;  // the card's own registers; the list core has its own lock
    SimListCard core{Machine::Instance(), 1};
    unsigned laserMode = 0;
    unsigned analog[2] = {0, 0};
    unsigned inputPort = 0;
    unsigned outputPort = 0;
    int list = 0;

    // The caller must hold mutex, as Reset() does. It is not taken here because one thread cannot
    // lock a std::mutex twice.
    void ResetLocked() {
        core.Reset();
        laserMode = 0;
        analog[0] = analog[1] = 0;
        inputPort = outputPort = 0;
        list = 0;
    }
};

Card& TheCard() {
    static Card card;
    return card;
}

SimListCard& Core() { return TheCard().core; }

// Frequency and duty of a half period and pulse length in the given time base.
void Timing(unsigned halfPeriod, unsigned pulse1, unsigned timeBase, double& frequency, double& duty) {
    // With timeBase 1, halfPeriod 40 and pulse1 20 give 80 ticks or 10 µs, so 100000 Hz at 25 %
    // duty. A zero halfPeriod yields 0 for both instead of dividing by zero.
    const double ticksPerUs = timeBase == 1 ? 8.0 : 1.0;
    const double period = 2.0 * halfPeriod / ticksPerUs;  // µs
    frequency = period > 0 ? 1e6 / period : 0.0;
    duty = halfPeriod > 0 ? std::clamp(pulse1 * 100.0 / (2.0 * halfPeriod), 0.0, 100.0) : 0.0;
}

}  // namespace

namespace rtc4 {

int load_correction_file(const char* file, int, double, double, double, double, double) {
    if (!file || !*file) return kFileNotFound;
    std::error_code ec;
    // The error_code overload returns false on a file system error instead of throwing, so that
    // case also ends as 3. The scale, angle and offset arguments play no part.
    return std::filesystem::is_regular_file(platform::MapPath(file), ec) ? 0 : kFileNotFound;
}

int load_program_file(const char*) { return 0; }

void set_laser_mode(unsigned mode) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().laserMode = mode;
}

void set_standby(unsigned, unsigned) {}

void set_list_mode(unsigned mode) {
    // Mode 1 loads the list commands that follow into list 1 without a start command.
    if (mode == 1) set_start_list(1);
}

void set_start_list(unsigned list) {
    TheCard().list = static_cast<int>(list);
    Core().OpenList(static_cast<int>(list));
}

void set_end_of_list() { Core().CloseList(); }

void execute_list(unsigned list) { Core().Execute(static_cast<int>(list)); }

void stop_execution() { Core().Stop(); }

void get_status(uint16_t* busy, uint16_t* position) {
    const bool running = Core().Busy();
    if (busy) *busy = running ? 1 : 0;
    if (position) *position = running ? 1 : 0;
}

double get_time() { return Core().LastListSeconds(); }

void save_and_restart_timer() { Core().Entry(); }

uint16_t get_list_space() {
    // Entries count only while a list is open: with 4 loaded, 3996 remain, and with no list open
    // the full 4000. The min keeps the unsigned subtraction from wrapping once a list holds more
    // than 4000.
    const int used = Core().ListOpen() ? Core().ListEntries(TheCard().list) : 0;
    return static_cast<uint16_t>(kListSize - std::min<unsigned>(kListSize, static_cast<unsigned>(used)));
}

void jump_abs(int x, int y) { Core().Jump(x, y); }
void mark_abs(int x, int y) { Core().Mark(x, y); }
void arc_abs(int x, int y, double angle) { Core().Arc(x, y, angle); }
void goto_xy(int x, int y) { Core().GotoNow(x, y); }
void laser_on_list(unsigned period) { Core().Pulse(period * 10.0); }
void laser_signal_on() { Core().LaserSignal(true); }
void laser_signal_off() { Core().LaserSignal(false); }

void write_da_1(unsigned value) { write_da_x(1, value); }

void write_da_x(unsigned output, unsigned value) {
    // Other numbers are dropped before indexing, since output 0 would wrap output - 1 to a huge
    // index.
    if (output != 1 && output != 2) return;
    {
        std::lock_guard<std::mutex> lock(TheCard().mutex);
        TheCard().analog[output - 1] = value;
    }
    // The gate works inverted: 511 opens it and 512 closes it. The inner block has released the
    // register lock by now, so the core is called without it.
    if (output == 1) Core().GateNow(value < kGateClosed);
}

void write_da_x_list(unsigned output, unsigned value) {
    if (output == 1) {
        Core().Gate(value < kGateClosed);
    } else {
        Core().Entry();
    }
}

void write_8bit_port(unsigned value) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().outputPort = value & 0xFFu;
}

unsigned read_io_port() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return TheCard().inputPort;
}

void set_laser_timing(unsigned halfPeriod, unsigned pulse1, unsigned, unsigned timeBase) {
    double frequency = 0, duty = 0;
    Timing(halfPeriod, pulse1, timeBase, frequency, duty);
    Core().Timing(frequency, duty);
}

// This and the two delay setters below drop their values and just call Entry() on the core, so a
// different delay does not change the simulated timing.
void set_delay_mode(unsigned, unsigned, unsigned, unsigned, unsigned) { Core().Entry(); }
void set_scanner_delays(unsigned, unsigned, unsigned) { Core().Entry(); }
void set_laser_delays(int, int) { Core().Entry(); }
void set_jump_speed(double speed) { Core().JumpSpeed(speed); }
void set_mark_speed(double speed) { Core().MarkSpeed(speed); }
void set_matrix_list(unsigned row, unsigned column, double value) {
    Core().MatrixElement(static_cast<int>(row), static_cast<int>(column), value);
}
void set_matrix(double m11, double m12, double m21, double m22) { Core().MatrixNow(m11, m12, m21, m22); }
void set_offset_list(int x, int y) { Core().Offset(x, y); }
void set_offset(int x, int y) { Core().OffsetNow(x, y); }
unsigned auto_cal(unsigned head, unsigned) { return head == 1 ? 0 : 1; }

}  // namespace rtc4

namespace platform::rtc4 {

void Reset() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().ResetLocked();
}

void SetBitsPerMm(double bitsPerMm) { Core().SetBitsPerMm(bitsPerMm); }

void SetInputPort(unsigned value) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().inputPort = value;
}

unsigned OutputPort() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return TheCard().outputPort;
}

unsigned AnalogOutput(int output) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    // An output other than 1 or 2 reads as 0 instead of indexing outside the array.
    return output == 1 || output == 2 ? TheCard().analog[output - 1] : 0;
}

bool LaserEnabled() { return Core().LaserEnabled(); }

unsigned LaserMode() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return TheCard().laserMode;
}

int ListEntries(int list) { return Core().ListEntries(list); }

}  // namespace platform::rtc4
