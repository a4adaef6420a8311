#pragma once
// The SCANLAB RTC4 scanner-card library, as the program calls it (names as SCANLAB
// publishes them, in their own namespace so that the RTC5 library's functions of the
// same names can live beside them). Here the card is simulated on scan head 1 of the
// simulated machine (platform/machine/sim_list_card.h): list commands go into the list
// being loaded and run when the list is executed.
//
// Coordinates are card bits, 16-bit field. Results: 0 is success where the call has a
// result code.

#include <cstdint>
#include <string>

namespace rtc4 {

/// 0 when the table file exists (a stored Windows path is mapped), else 3.
int load_correction_file(const char* file, int table, double kx, double ky, double phi, double xOffset, double yOffset);
/// 0: the card's programme file is part of the simulated card.
int load_program_file(const char* name);
void set_laser_mode(unsigned mode);
void set_standby(unsigned halfPeriod, unsigned pulseLength);
void set_list_mode(unsigned mode);
/// Opens list 1 or 2 for loading.
void set_start_list(unsigned list);
void set_end_of_list();
void execute_list(unsigned list);
void stop_execution();
/// busy: non-zero while a list executes; position: the list position reached.
void get_status(uint16_t* busy, uint16_t* position);
double get_time();
void save_and_restart_timer();
uint16_t get_list_space();

void jump_abs(int x, int y);
void mark_abs(int x, int y);
void arc_abs(int x, int y, double angle);
void goto_xy(int x, int y);
/// Laser on for period x 10 µs, as a list entry.
void laser_on_list(unsigned period);
void laser_signal_on();
void laser_signal_off();

/// Analog output 1 at once: the laser gate is open below 512 (0 V), closed from 512 on.
void write_da_1(unsigned value);
void write_da_x(unsigned output, unsigned value);
void write_da_x_list(unsigned output, unsigned value);
void write_8bit_port(unsigned value);
unsigned read_io_port();

/// timeBase 1: times in 1/8 µs, otherwise µs.
void set_laser_timing(unsigned halfPeriod, unsigned pulse1, unsigned pulse2, unsigned timeBase);
void set_delay_mode(unsigned varPoly, unsigned directMove3d, unsigned edgeLevel, unsigned minJumpDelay,
                    unsigned jumpLengthLimit);
void set_scanner_delays(unsigned jumpDelay, unsigned markDelay, unsigned polygonDelay);
void set_laser_delays(int laserOnDelay, int laserOffDelay);
/// Bits per millisecond.
void set_jump_speed(double speed);
void set_mark_speed(double speed);
void set_matrix_list(unsigned row, unsigned column, double value);
void set_matrix(double m11, double m12, double m21, double m22);
void set_offset_list(int x, int y);
void set_offset(int x, int y);
/// 0 on success.
unsigned auto_cal(unsigned head, unsigned command);

}  // namespace rtc4

namespace platform::rtc4 {

/// Power-on state of the simulated card (and the card's calibration back to 860 bits/mm).
void Reset();
/// Bits per millimetre of the head behind the card.
void SetBitsPerMm(double bitsPerMm);
/// The simulated card's input port.
void SetInputPort(unsigned value);
unsigned OutputPort();
/// The last value of analog output 1 or 2.
unsigned AnalogOutput(int output);
bool LaserEnabled();
/// The laser mode last set.
unsigned LaserMode();
/// Entries of a list (tests).
int ListEntries(int list);

}  // namespace platform::rtc4
