/*
 * Simulates a motion controller's command interface on top of the simulated machine: positioner
 * names map to motors, and millimetres become counts. One process-wide state behind one mutex
 * holds the session, the name map, the profiles and the call log, so all command objects share a
 * single connection. A command logs its call first, then makes its checks, then acts on the
 * machine. The outcome goes to the result argument while the return value is kCallOk even for a
 * refused command. A session has to be opened before motion commands and position reads succeed,
 * and Reset ends it.
 */
#include "platform/xps/xps.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/text.h"
#include "platform/machine/machine.h"

namespace platform::xps {

namespace {

using machine::Machine;

// The controller's "positioner not found" and "not connected" errors.
constexpr int kErrorUnknownName = -17;
constexpr int kErrorNotConnected = -108;

// Stands in where a motor's scale is 0, which would otherwise turn each distance into 0 counts and
// divide positions by zero.
constexpr double kDefaultCountsPerMm = 1000.0;

// The mutex guards all the fields and is not recursive. It stays locked during the calls into the
// machine, so nothing those calls run may come back to a function here that locks it.
struct Simulation {
    std::mutex mutex;
    bool installed = true;
    bool reachable = true;
    bool connected = false;
    std::map<std::string, int> motors;
    std::map<std::string, double> velocity, acceleration;
    std::vector<std::string> calls;

    Simulation() { ResetLocked(); }
    // The caller holds the mutex; the constructor needs no lock, as no other thread can reach the
    // object yet.
    void ResetLocked() {
        installed = reachable = true;
        connected = false;
        motors = {{"XY.X", 1}, {"XY.Y", 2}};
        velocity.clear();
        acceleration.clear();
        calls.clear();
    }
};

Simulation& Sim() {
    static Simulation sim;
    return sim;
}

double CountsPerMm(int motor) {
    const double scale = Machine::Instance().Motor(motor).scale;
    return scale != 0.0 ? std::fabs(scale) : kDefaultCountsPerMm;
}

// The public methods mostly supply a log text and an action; the private helpers lock, check and
// report. An action runs with the mutex held, so it must not call something like ProfileVelocity,
// which locks again.
class SimCommand final : public IXPSCommand {
public:
    long OpenSession(const std::string& address, int port, int timeoutMs, int* result) override {
        return Connect("OpenSession", address, port, timeoutMs, result);
    }
    long OpenSession2(const std::string& address, int port, int timeoutMs, int* result) override {
        return Connect("OpenSession2", address, port, timeoutMs, result);
    }
    long GroupInitialize(const std::string& group, std::string* error, int* result) override {
        return Group("GroupInitialize", group, error, result, [](int motor) { Machine::Instance().Enable(motor); });
    }
    long GroupHomeSearch(const std::string& group, std::string* error, int* result) override {
        return Group("GroupHomeSearch", group, error, result, [](int motor) { Machine::Instance().Home(motor); });
    }
    long GroupKill(const std::string& group, std::string* error, int* result) override {
        return Group("GroupKill", group, error, result, [](int motor) { Machine::Instance().Kill(motor); });
    }
    long GroupAbort(const std::string& group, std::string* error, int* result) override {
        return Group("GroupAbort", group, error, result, [](int motor) { Machine::Instance().Hold(motor); });
    }
    // Only the log is rounded: a target of 1.23456 is logged as 1.2346, while at 1000 counts per
    // mm the motor is sent to 1234.56.
    long MoveAbsolute(const std::string& positioner, double target, std::string* error, int* result) override {
        return Positioner(FormatC("MoveAbsolute %s,%.4f", positioner.c_str(), target), positioner, error, result,
                          [&](int motor) { return Machine::Instance().MoveTo(motor, target * CountsPerMm(motor)); });
    }
    long MoveRelative(const std::string& positioner, double distance, std::string* error, int* result) override {
        return Positioner(FormatC("MoveRelative %s,%.4f", positioner.c_str(), distance), positioner, error, result,
                          [&](int motor) { return Machine::Instance().MoveBy(motor, distance * CountsPerMm(motor)); });
    }
    long SetMotionProfile(const std::string& positioner, double velocity, double acceleration, double jerkMin,
                          double jerkMax, std::string* error, int* result) override {
        const std::string call =
            FormatC("SetMotionProfile %s,%g,%g,%g,%g", positioner.c_str(), velocity, acceleration, jerkMin, jerkMax);
        // The profile is recorded as given, but the motor takes the magnitude: a velocity of -5 is
        // stored as -5 and set as speed 5. The jerk limits go no further than the log.
        return Positioner(call, positioner, error, result, [&](int motor) {
            Sim().velocity[positioner] = velocity;
            Sim().acceleration[positioner] = acceleration;
            Machine::Instance().SetSpeed(motor, std::fabs(velocity));
            return true;
        });
    }
    // Takes a group name as well, unlike the moves. On failure the position is left untouched, so
    // the caller must look at the result before using it.
    long CurrentPosition(const std::string& name, double* position, int* result) override {
        std::lock_guard<std::mutex> lock(Sim().mutex);
        Sim().calls.push_back("CurrentPosition " + name);
        int motor = 0;
        if (!Check(name, &motor, result)) return kCallOk;
        if (position) *position = Machine::Instance().Motor(motor).position / CountsPerMm(motor);
        return kCallOk;
    }
    long Information(std::string* first, std::string* second, int* result) override {
        return Info("Information", first, second, result);
    }
    long Information2(std::string* first, std::string* second, int* result) override {
        return Info("Information2", first, second, result);
    }

private:
    static void SetResult(int* result, int value) {
        if (result) *result = value;
    }

    long Connect(const char* name, const std::string& address, int port, int timeoutMs, int* result) {
        std::lock_guard<std::mutex> lock(Sim().mutex);
        Sim().calls.push_back(FormatC("%s %s,%d,%d", name, address.c_str(), port, timeoutMs));
        const bool ok = Sim().reachable && !address.empty();
        // Set on success and not cleared on failure: a refused second attempt leaves an earlier
        // session open. Port and timeout are only logged.
        if (ok) Sim().connected = true;
        SetResult(result, ok ? 0 : -1);
        return kCallOk;
    }

    // A group stands for its first positioner's motor and its second's.
    static std::vector<int> GroupMotors(const std::string& group) {
        std::vector<int> motors;
        for (const auto& [name, motor] : Sim().motors) {
            // The added dot keeps group "XY" from matching a name like "XYZ.X". The map is sorted
            // by name, so "XY" gives the motor of XY.X before that of XY.Y.
            if (name.rfind(group + ".", 0) == 0) motors.push_back(motor);
        }
        return motors;
    }

    // A missing connection is reported ahead of an unknown name. What the action returns is
    // ignored, so a group with at least one motor reports 0.
    template <class Action>
    long Group(const char* name, const std::string& group, std::string* error, int* result, Action action) {
        std::lock_guard<std::mutex> lock(Sim().mutex);
        Sim().calls.push_back(std::string(name) + " " + group);
        if (!Sim().connected) {
            Fail(error, result, kErrorNotConnected);
            return kCallOk;
        }
        const auto motors = GroupMotors(group);
        if (motors.empty()) {
            Fail(error, result, kErrorUnknownName);
            return kCallOk;
        }
        for (int m : motors) action(m);
        SetResult(result, 0);
        return kCallOk;
    }

    // Sets the result on each path, but the motor only when it returns true. By default "XY.Y"
    // finds motor 2 directly, while "XY" is no positioner and falls back to its group, motors 1
    // and 2, of which it takes 1.
    bool Check(const std::string& name, int* motor, int* result) {
        if (!Sim().connected) {
            SetResult(result, kErrorNotConnected);
            return false;
        }
        auto it = Sim().motors.find(name);
        if (it == Sim().motors.end()) {
            // A group reads as its first positioner.
            const auto group = GroupMotors(name);
            if (group.empty()) {
                SetResult(result, kErrorUnknownName);
                return false;
            }
            *motor = group.front();
        } else {
            *motor = it->second;
        }
        SetResult(result, 0);
        return true;
    }

    template <class Action>
    long Positioner(const std::string& call, const std::string& positioner, std::string* error, int* result,
                    Action action) {
        std::lock_guard<std::mutex> lock(Sim().mutex);
        Sim().calls.push_back(call);
        int motor = 0;
        // Moves and profiles name one positioner; a group name is refused.
        if (!Sim().connected || !Sim().motors.count(positioner)) {
            Fail(error, result, Sim().connected ? kErrorUnknownName : kErrorNotConnected);
            return kCallOk;
        }
        // The name is known to exist here; without the test above, the brackets would insert an
        // unknown one with motor 0.
        motor = Sim().motors[positioner];
        // An action that returns false, such as a move the machine refuses, is reported as -1.
        if (!action(motor)) {
            Fail(error, result, -1);
            return kCallOk;
        }
        SetResult(result, 0);
        return kCallOk;
    }

    static void Fail(std::string* error, int* result, int code) {
        if (error) *error = FormatC("Error %d", code);
        SetResult(result, code);
    }

    // Needs no open session, unlike the motion commands.
    long Info(const char* name, std::string* first, std::string* second, int* result) {
        std::lock_guard<std::mutex> lock(Sim().mutex);
        Sim().calls.push_back(name);
        if (first) *first = "XPS simulated controller";
        if (second) *second = "1.0";
        SetResult(result, 0);
        return kCallOk;
    }
};

}  // namespace

// Null plays the part of a component that is not installed. The flag is read only here, so objects
// created earlier go on working after it changes.
std::unique_ptr<IXPSCommand> CreateCommandComponent() {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    if (!Sim().installed) return nullptr;
    return std::make_unique<SimCommand>();
}

void Reset() {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    Sim().ResetLocked();
}

void SetInstalled(bool installed) {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    Sim().installed = installed;
}

// Affects later attempts to open a session; one already open stays usable.
void SetReachable(bool reachable) {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    Sim().reachable = reachable;
}

// Adds a name or remaps it until the next Reset. A new "XY.Z" also joins group "XY", so group
// commands then act on its motor too.
void SetPositionerMotor(const std::string& positioner, int motor) {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    Sim().motors[positioner] = motor;
}

// Returns a copy taken under the lock, so the caller can walk it while commands append to the log.
std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    return Sim().calls;
}

void ClearCalls() {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    Sim().calls.clear();
}

// Gives 0 for a positioner without a profile; find is used so that asking does not create an
// entry.
double ProfileVelocity(const std::string& positioner) {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    auto it = Sim().velocity.find(positioner);
    return it == Sim().velocity.end() ? 0.0 : it->second;
}

// The acceleration is kept for this query alone; SetMotionProfile does not pass it to the machine.
double ProfileAcceleration(const std::string& positioner) {
    std::lock_guard<std::mutex> lock(Sim().mutex);
    auto it = Sim().acceleration.find(positioner);
    return it == Sim().acceleration.end() ? 0.0 : it->second;
}

}  // namespace platform::xps
