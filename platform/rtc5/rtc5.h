#pragma once
// The SCANLAB RTC5 scanner-card library, as the program calls it (names as SCANLAB
// publishes them, in their own namespace beside the RTC4 library's). Here one card is
// simulated on scan head 1 of the simulated machine (platform/machine/sim_list_card.h).
//
// Coordinates are card bits, 20-bit field. Results: 0 is success where the call has a
// result code, except select_rtc, which answers the card selected.

#include <cstdint>

namespace rtc5 {

unsigned init_rtc5_dll();
void free_rtc5_dll();
unsigned rtc5_count_cards();
unsigned n_get_last_error(unsigned card);
void n_reset_error(unsigned card, unsigned code);
/// The card number now selected, 0 when the card cannot be selected.
unsigned select_rtc(unsigned card);
unsigned n_load_program_file(unsigned card, const char* path);

/// The card's programme files are looked for in the folder (0: found).
unsigned load_program_file(const char* path);
/// 0 when the table file exists (a stored Windows path is mapped).
unsigned load_correction_file(const char* file, unsigned table, unsigned dimension);
void select_cor_table(unsigned headA, unsigned headB);
void reset_error(unsigned code);
void config_list(unsigned memory1, unsigned memory2);
void set_laser_mode(unsigned mode);
void set_standby(unsigned halfPeriod, unsigned pulseLength);
void set_laser_control(unsigned control);
void set_default_pixel(unsigned pulseLength);
void set_laser_off_default(unsigned analog1, unsigned analog2, unsigned digital);
void set_control_mode(unsigned mode);
void set_control_mode_list(unsigned mode);

/// Opens a list for loading at a position; 0 when the list number is not 1 to 3
/// (3 loads list 2, the card having two).
unsigned load_list(unsigned list, unsigned position);
void set_start_list(unsigned list);
void set_end_of_list();
void auto_change();
void execute_list(unsigned list);
void stop_execution();
void get_status(uint32_t* status, uint32_t* position);
double get_time();
void save_and_restart_timer();
unsigned get_list_space();

void jump_abs(int x, int y);
void mark_abs(int x, int y);
void arc_abs(int x, int y, double angle);
void goto_xy(int x, int y);
void laser_on_list(unsigned period);
void laser_signal_on();
void laser_signal_off();
void write_da_x(unsigned output, unsigned value);
void write_8bit_port(unsigned value);
unsigned read_io_port();

/// timeBase 1: times in 1/64 µs, otherwise µs.
void set_laser_timing(unsigned halfPeriod, unsigned pulse1, unsigned pulse2, unsigned timeBase);
void set_delay_mode(unsigned varPoly, unsigned directMove3d, unsigned edgeLevel, unsigned minJumpDelay,
                    unsigned jumpLengthLimit);
void set_scanner_delays(unsigned jumpDelay, unsigned markDelay, unsigned polygonDelay);
void set_laser_delays(int laserOnDelay, int laserOffDelay);
void set_jump_speed(double speed);
void set_mark_speed(double speed);
void set_sky_writing_mode(unsigned mode);
void set_sky_writing_limit(double cosineLimit);
void set_sky_writing_para(double timelag, int laserOnShift, unsigned prev, unsigned post);
void set_matrix_list(unsigned head, unsigned row, unsigned column, double value, unsigned atOnce);
void set_matrix(unsigned head, double m11, double m12, double m21, double m22, unsigned atOnce);
void set_offset_list(unsigned head, int x, int y, unsigned atOnce);
void set_offset(unsigned head, int x, int y, unsigned atOnce);
unsigned auto_cal(unsigned head, unsigned command);

}  // namespace rtc5

namespace platform::rtc5 {

/// Power-on state: one card, no error, library not initialised.
void Reset();
void SetCardCount(unsigned cards);
/// The error the card reports after init (bits as the library sets them).
void SetCardError(unsigned error);
void SetBitsPerMm(double bitsPerMm);
bool Initialised();
bool LaserEnabled();
unsigned LaserMode();
/// The last value of analog output 1 or 2.
unsigned AnalogOutput(int output);
/// The last sky-writing mode.
unsigned SkyWritingMode();
int ListEntries(int list);

}  // namespace platform::rtc5
