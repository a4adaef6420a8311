#pragma once
// Rules of the manual motion group that need no machine: the direction of a
// continuous jog, and the fault reading of an axis status word with the memory that
// reports a lasting fault once.

#include <cstdint>
#include <string>
#include <vector>

/// The continuous-jog direction of a button: true for "+". positive is the button's
/// own sense (X right, Y up); precision is AXIS_MEASURE_PRECISION_X or _Y (only its
/// sign counts); reverse is JogDirectReverseX or _Y.
bool JogDirectionPlus(bool positive, double precision, bool reverse);

/// The step-jog distance of a button: +step for the positive button, -step for the
/// negative one, swapped with the reverse flag.
double JogStepDistance(bool positive, double step, bool reverse);

/// Why an axis counts as faulty, from its status word and the two extra readings.
struct TAxisFault {
  bool notActivated = false;   ///< bit 7 clear
  bool enableLost = false;     ///< bit 3 clear
  bool openLoop = false;       ///< bit 2 set (unless the loop is open by design)
  bool followingError = false; ///< bit 1 set
  bool driverAlarm = false;
  bool Any() const { return notActivated || enableLost || openLoop || followingError || driverAlarm; }
};

/// Reads the fault of a status word. ignoreOpenLoop: "I%d02" read 1; following: the
/// axis follows another while homing runs (never faulty then).
TAxisFault ReadAxisFault(uint32_t status, bool ignoreOpenLoop, bool driverAlarm, bool following);

/// The reason texts of a fault for motor m (string ids 33177-33180, 33396).
std::vector<std::string> AxisFaultReasons(const TAxisFault& fault, int motor);
