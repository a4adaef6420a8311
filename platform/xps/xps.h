#pragma once
// The Newport XPS command component, as the program calls it: the connection calls,
// the group "XY" with its positioners "XY.X" and "XY.Y", moves, homing, motion profiles
// and position reads. Here the component is a simulation acting on the simulated
// machine: "XY.X" drives machine motor 1 and "XY.Y" motor 2 unless rewired, in
// millimetres (a motor's counts over its scale, 1000 counts per mm without an axis
// definition).
//
// Each method answers a call status (0 = the call reached the component, negative =
// it could not be made) and gives the component's own result through its last
// argument (0 = success, negative = the controller's error code). The comment of each
// method names its slot in the component's interface.

#include <memory>
#include <string>
#include <vector>

namespace platform::xps {

inline constexpr long kCallOk = 0;
inline constexpr long kCallFailed = -1;

class IXPSCommand {
public:
    virtual ~IXPSCommand() = default;
    // Slots 7 and 8: the two connection calls made at open (address, port, time-out ms).
    virtual long OpenSession(const std::string& address, int port, int timeoutMs, int* result) = 0;
    virtual long OpenSession2(const std::string& address, int port, int timeoutMs, int* result) = 0;
    // Slot 9: initialise a group.
    virtual long GroupInitialize(const std::string& group, std::string* error, int* result) = 0;
    // Slot 11: home search of a group.
    virtual long GroupHomeSearch(const std::string& group, std::string* error, int* result) = 0;
    // Slot 13: kill a group.
    virtual long GroupKill(const std::string& group, std::string* error, int* result) = 0;
    // Slot 15: move a positioner to an absolute position.
    virtual long MoveAbsolute(const std::string& positioner, double target, std::string* error, int* result) = 0;
    // Slot 17: a positioner's motion profile.
    virtual long SetMotionProfile(const std::string& positioner, double velocity, double acceleration,
                                  double jerkMin, double jerkMax, std::string* error, int* result) = 0;
    // Slot 19: move a positioner by a distance.
    virtual long MoveRelative(const std::string& positioner, double distance, std::string* error, int* result) = 0;
    // Slot 22: current position of a positioner (a group answers its first positioner).
    virtual long CurrentPosition(const std::string& name, double* position, int* result) = 0;
    // Slot 23: abort the motion of a group.
    virtual long GroupAbort(const std::string& group, std::string* error, int* result) = 0;
    // Slots 25 and 26: information calls made at open.
    virtual long Information(std::string* first, std::string* second, int* result) = 0;
    virtual long Information2(std::string* first, std::string* second, int* result) = 0;
};

/// The component, as creating and running the registered class gives it; null when the
/// component is not installed.
std::unique_ptr<IXPSCommand> CreateCommandComponent();

// ---- simulation control (tests) ----
/// Back to power-on: installed, reachable, default wiring, no calls, no session.
void Reset();
void SetInstalled(bool installed);
/// An unreachable controller fails the connection calls (result -1).
void SetReachable(bool reachable);
void SetPositionerMotor(const std::string& positioner, int motor);
/// Every call that reached the component, as "name arg,arg" texts.
std::vector<std::string> Calls();
void ClearCalls();
/// The velocity and acceleration last set for a positioner.
double ProfileVelocity(const std::string& positioner);
double ProfileAcceleration(const std::string& positioner);

}  // namespace platform::xps
