/*
 * Simulates a scanner card in memory, with one process-wide card behind every call. Setup calls
 * check card numbers and error bits, settings such as the laser mode and analog outputs are kept
 * as plain fields under the card's mutex, and list, motion and timing calls go on to a
 * SimListCard. A card can be selected only after init_rtc5_dll and while its error word is zero.
 * The functions in platform::rtc5 set the card count and error from outside and read back what was
 * stored.
 */
#include "platform/rtc5/rtc5.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "platform/core/paths.h"
#include "platform/machine/machine.h"
#include "platform/machine/sim_list_card.h"

namespace {

using platform::machine::Machine;
using platform::machine::SimListCard;

constexpr unsigned kFileNotFound = 3;
constexpr unsigned kNoCard = 1;  // error bit: no card found
constexpr unsigned kListSize = 8000;

struct Card {
    std::mutex mutex;
    SimListCard core{Machine::Instance(), 1};
    unsigned cards = 1;
    unsigned error = 0;
    bool initialised = false;
    unsigned selected = 0;
    unsigned laserMode = 0;
    unsigned analog[2] = {0, 0};
    unsigned skyMode = 0;
    unsigned inputPort = 0;
    int list = 0;

    // The caller must already hold the mutex: it is not recursive, so locking here again would
    // deadlock. A new field needs its start value here as well as in its initialiser, or a reset
    // would leave the old value behind.
    void ResetLocked() {
        core.Reset();
        cards = 1;
        error = 0;
        initialised = false;
        selected = 0;
        laserMode = 0;
        analog[0] = analog[1] = 0;
        skyMode = 0;
        inputPort = 0;
        list = 0;
    }
};

Card& TheCard() {
    // Built on the first call, which C++ makes thread-safe, so Machine::Instance() is not asked
    // for before the card is first used.
    static Card card;
    return card;
}

// Hands out the list card without taking the mutex, which the callers below do not hold either.
SimListCard& Core() { return TheCard().core; }

bool Exists(const char* path, bool folder) {
    if (!path || !*path) return false;
    // With an error code the filesystem checks report failure as false instead of throwing.
    std::error_code ec;
    const auto p = platform::MapPath(path);
    return folder ? std::filesystem::is_directory(p, ec) : std::filesystem::is_regular_file(p, ec);
}

}  // namespace

namespace rtc5 {

// Marks the library initialised even when it returns an error. With no cards the result is kNoCard
// whatever the stored error is, and select_rtc still refuses because no number passes its range
// check.
unsigned init_rtc5_dll() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    Card& c = TheCard();
    c.initialised = true;
    return c.cards == 0 ? kNoCard : c.error;
}

void free_rtc5_dll() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().initialised = false;
}

unsigned rtc5_count_cards() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return TheCard().cards;
}

unsigned n_get_last_error(unsigned card) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return card >= 1 && card <= TheCard().cards ? TheCard().error : 0;
}

// Clears only the bits set in code: an error of 6 reset with 2 leaves 4, and select_rtc goes on
// refusing until the word is 0. A card number out of range changes nothing.
void n_reset_error(unsigned card, unsigned code) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    if (card >= 1 && card <= TheCard().cards) TheCard().error &= ~code;
}

unsigned select_rtc(unsigned card) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    Card& c = TheCard();
    // Card numbers start at 1, so 0 is free to mean refusal. A refused call leaves the earlier
    // selection as it was.
    if (!c.initialised || card < 1 || card > c.cards || c.error != 0) return 0;
    c.selected = card;
    return card;
}

unsigned n_load_program_file(unsigned card, const char* path) {
    {
        // The lock covers only the number check, so the folder lookup runs without it. An unknown
        // card gives 1 and a missing folder 3, which keeps the two apart.
        std::lock_guard<std::mutex> lock(TheCard().mutex);
        if (card < 1 || card > TheCard().cards) return kNoCard;
    }
    return load_program_file(path);
}

unsigned load_program_file(const char* path) {
    // The default folder (null or empty: the current one) holds the card's files.
    if (!path || !*path) return 0;
    return Exists(path, true) ? 0 : kFileNotFound;
}

// A dimension other than 2 or 3 gives the same result as a missing file. A null or empty name
// fails too, unlike in load_program_file, where it means the current folder.
unsigned load_correction_file(const char* file, unsigned, unsigned dimension) {
    if (dimension != 2 && dimension != 3) return kFileNotFound;
    return Exists(file, false) ? 0 : kFileNotFound;
}

void select_cor_table(unsigned, unsigned) {}

void reset_error(unsigned code) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().error &= ~code;
}

void config_list(unsigned, unsigned) {}

void set_laser_mode(unsigned mode) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().laserMode = mode;
}

void set_standby(unsigned, unsigned) {}
void set_laser_control(unsigned) {}
void set_default_pixel(unsigned) {}
void set_laser_off_default(unsigned, unsigned, unsigned) {}
void set_control_mode(unsigned) {}
void set_control_mode_list(unsigned) { Core().Entry(); }

unsigned load_list(unsigned list, unsigned) {
    if (list < 1 || list > 3) return 0;
    // The card is configured for two lists; number 3 loads the second list's memory.
    const int stored = list == 3 ? 2 : static_cast<int>(list);
    // Remembers the number actually opened, since get_list_space counts entries by it; the caller
    // still gets back the number it asked for, so 3 returns 3 while list 2 is open.
    TheCard().list = stored;
    Core().OpenList(stored);
    return list;
}

void set_start_list(unsigned list) { load_list(list, 0); }
void set_end_of_list() { Core().CloseList(); }
void auto_change() { Core().ExecuteAfterCurrent(); }
void execute_list(unsigned list) { Core().Execute(static_cast<int>(list)); }
void stop_execution() { Core().Stop(); }

void get_status(uint32_t* status, uint32_t* position) {
    // Busy() is read once so that both outputs agree. The position is just 1 or 0 here, not an
    // index into the list.
    const bool running = Core().Busy();
    if (status) *status = running ? 1u : 0u;
    if (position) *position = running ? 1u : 0u;
}

double get_time() { return Core().LastListSeconds(); }
void save_and_restart_timer() { Core().Entry(); }

unsigned get_list_space() {
    const int used = Core().ListOpen() ? Core().ListEntries(TheCard().list) : 0;
    // Clamping before the subtraction keeps the unsigned result from wrapping: 120 entries leave
    // 7880, and 9000 would leave 0. With no list open the full size is reported.
    return kListSize - std::min<unsigned>(kListSize, static_cast<unsigned>(used));
}

void jump_abs(int x, int y) { Core().Jump(x, y); }
void mark_abs(int x, int y) { Core().Mark(x, y); }
void arc_abs(int x, int y, double angle) { Core().Arc(x, y, angle); }
void goto_xy(int x, int y) { Core().GotoNow(x, y); }
void laser_on_list(unsigned period) { Core().Pulse(period * 10.0); }
void laser_signal_on() { Core().LaserSignal(true); }
void laser_signal_off() { Core().LaserSignal(false); }

void write_da_x(unsigned output, unsigned value) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    // Outputs are numbered from 1 but stored from 0, so output 2 lands in analog[1]. Other numbers
    // are ignored.
    if (output == 1 || output == 2) TheCard().analog[output - 1] = value;
}

void write_8bit_port(unsigned) {}

unsigned read_io_port() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return TheCard().inputPort;
}

// Turns half a period into a frequency in Hz and a duty cycle in percent. With timeBase 1,
// halfPeriod 640 and pulse1 320, the period is 1280 / 64 = 20 µs, giving 50000 Hz and a duty of
// 32000 / 1280 = 25. The duty needs no time base because both times share it. A zero halfPeriod
// gives 0 for both instead of dividing by zero, and a pulse longer than the period is held at 100.
void set_laser_timing(unsigned halfPeriod, unsigned pulse1, unsigned, unsigned timeBase) {
    const double ticksPerUs = timeBase == 1 ? 64.0 : 1.0;
    const double period = 2.0 * halfPeriod / ticksPerUs;
    const double frequency = period > 0 ? 1e6 / period : 0.0;
    const double duty = halfPeriod > 0 ? std::clamp(pulse1 * 100.0 / (2.0 * halfPeriod), 0.0, 100.0) : 0.0;
    Core().Timing(frequency, duty);
}

void set_delay_mode(unsigned, unsigned, unsigned, unsigned, unsigned) { Core().Entry(); }
void set_scanner_delays(unsigned, unsigned, unsigned) { Core().Entry(); }
void set_laser_delays(int, int) { Core().Entry(); }
void set_jump_speed(double speed) { Core().JumpSpeed(speed); }
void set_mark_speed(double speed) { Core().MarkSpeed(speed); }

void set_sky_writing_mode(unsigned mode) {
    {
        std::lock_guard<std::mutex> lock(TheCard().mutex);
        // Stored when the call is made, so SkyWritingMode() shows it at once, whether or not a
        // list has run. The inner block releases the mutex before the list card is called.
        TheCard().skyMode = mode;
    }
    Core().Entry();
}

void set_sky_writing_limit(double) { Core().Entry(); }
void set_sky_writing_para(double, int, unsigned, unsigned) { Core().Entry(); }

void set_matrix_list(unsigned, unsigned row, unsigned column, double value, unsigned) {
    Core().MatrixElement(static_cast<int>(row), static_cast<int>(column), value);
}

void set_matrix(unsigned, double m11, double m12, double m21, double m22, unsigned) {
    Core().MatrixNow(m11, m12, m21, m22);
}

void set_offset_list(unsigned, int x, int y, unsigned) { Core().Offset(x, y); }
void set_offset(unsigned, int x, int y, unsigned) { Core().OffsetNow(x, y); }
unsigned auto_cal(unsigned head, unsigned) { return head == 1 ? 0 : 1; }

}  // namespace rtc5

namespace platform::rtc5 {

void Reset() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().ResetLocked();
}

void SetCardCount(unsigned cards) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    TheCard().cards = cards;
}

void SetCardError(unsigned error) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    // Replaces the whole error word, whereas the reset calls only take bits away.
    TheCard().error = error;
}

void SetBitsPerMm(double bitsPerMm) { Core().SetBitsPerMm(bitsPerMm); }

bool Initialised() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return TheCard().initialised;
}

bool LaserEnabled() { return Core().LaserEnabled(); }

unsigned LaserMode() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return TheCard().laserMode;
}

unsigned AnalogOutput(int output) {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return output == 1 || output == 2 ? TheCard().analog[output - 1] : 0;
}

unsigned SkyWritingMode() {
    std::lock_guard<std::mutex> lock(TheCard().mutex);
    return TheCard().skyMode;
}

int ListEntries(int list) { return Core().ListEntries(list); }

}  // namespace platform::rtc5
