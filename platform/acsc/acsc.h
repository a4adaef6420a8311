#pragma once
// The ACS SPiiPlus programming library, as the program calls it: a connection over
// TCP, motion of single axes, the digital ports, buffer programmes and variables. Here
// the library is a simulation acting on the simulated machine (platform/machine).
//
// Units: the controller works in its own user units; the simulation takes them as
// millimetres and moves the machine motor wired to an ACS axis by units x the motor's
// scale in counts (1000 counts per mm while the motor has no axis definition).
// Wiring of ACS axes to machine motors: see SetAxisWiring.
//
// Every call answers non-zero on success, 0 on failure (a call without a connection
// fails), as the vendor's functions do. The wait argument is not used (calls are
// synchronous). Thread-safe.

#include <string>
#include <vector>

extern "C" {

typedef void* ACSC_HANDLE;

/// Connects to the controller; null when it cannot be reached.
ACSC_HANDLE acsc_OpenCommEthernetTCP(const char* address, int port);
int acsc_CloseComm(ACSC_HANDLE handle);
int acsc_SetVelocity(ACSC_HANDLE handle, int axis, double velocity, void* wait);
int acsc_SetAcceleration(ACSC_HANDLE handle, int axis, double acceleration, void* wait);
/// Reads elements from1..to1 of a real array variable ("APOS": the axes' feedback
/// positions) into values; the second index range is not used here.
int acsc_ReadReal(ACSC_HANDLE handle, int buffer, const char* variable, int from1, int to1, int from2, int to2,
                  double* values, void* wait);
/// Reads an integer variable; "?MFLAGSn#.HOME" gives the home flag of axis n.
int acsc_ReadInteger(ACSC_HANDLE handle, int buffer, const char* variable, int from1, int to1, int from2, int to2,
                     int* values, void* wait);
int acsc_GetFPosition(ACSC_HANDLE handle, int axis, double* position, void* wait);
int acsc_ToPoint(ACSC_HANDLE handle, int flags, int axis, double point, void* wait);
/// Endless motion; the sign of the velocity gives the direction.
int acsc_Jog(ACSC_HANDLE handle, int flags, int axis, double velocity, void* wait);
int acsc_Enable(ACSC_HANDLE handle, int axis, void* wait);
int acsc_Disable(ACSC_HANDLE handle, int axis, void* wait);
int acsc_Halt(ACSC_HANDLE handle, int axis, void* wait);
int acsc_GetInputPort(ACSC_HANDLE handle, int port, int* value, void* wait);
int acsc_GetOutputPort(ACSC_HANDLE handle, int port, int* value, void* wait);
int acsc_SetOutput(ACSC_HANDLE handle, int port, int bit, int value, void* wait);
int acsc_SetOutputPort(ACSC_HANDLE handle, int port, int value, void* wait);
/// Starts a buffer programme at its beginning (label null).
int acsc_RunBuffer(ACSC_HANDLE handle, int buffer, const char* label, void* wait);

}  // extern "C"

namespace platform::acsc {

inline constexpr int kAxisCount = 8;

/// Back to power-on: not connected, reachable, default wiring, empty call log.
void Reset();
/// A controller that cannot be reached refuses the connection.
void SetReachable(bool reachable);
/// Wires an ACS axis (0..7) to a machine motor (1..16). Default: axis 0 Z (motor 3),
/// 1 Y (motor 2), 2 X (motor 1), then axes 3..7 to motors 4..8, the layout of a
/// machine whose primary controller is the ACS one.
void SetAxisWiring(int axis, int motor);
/// Every call that reached the controller, as "name arg,arg" texts (tests).
std::vector<std::string> Calls();
void ClearCalls();
/// The address and port of the last connection.
std::string ConnectedAddress();
int ConnectedPort();
double Velocity(int axis);
double Acceleration(int axis);

// The buffer programmes stored in the simulated controller: 0, 1 and 2 home ACS axes
// 0, 2 and 4 (the axes whose home flags the program reads); 7 homes every axis; 5 and 6
// ("51") run without effect on the machine.

}  // namespace platform::acsc
