/*
 * Simulates a motion controller in memory: the C functions check and log a call, translate its
 * axis to a motor, and act on the shared Machine, which holds positions, speeds, home flags and
 * ports. One process-wide Controller keeps what Machine does not: the connection, the wiring, the
 * last velocities and accelerations, and the call log. A connection has to be opened first,
 * because the other C functions go through a Session that accepts only the handle of a live
 * connection. The functions in platform::acsc set up and inspect the same Controller under the
 * same mutex, with no connection needed.
 */
#include "platform/acsc/acsc.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/core/text.h"
#include "platform/machine/machine.h"

namespace {

using platform::FormatC;
using platform::machine::Machine;

// A motor without an axis definition moves 1000 counts per millimetre, as the machine does.
constexpr double kDefaultCountsPerUnit = 1000.0;

// State shared by both halves of the interface; the mutex guards all the other fields. Since token
// is a member of the single instance, each successful open returns the same handle, and one kept
// from before a close works again after a reopen.
struct Controller {
    std::mutex mutex;
    bool connected = false;
    bool reachable = true;
    std::string address;
    int port = 0;
    std::array<int, platform::acsc::kAxisCount> wiring{};
    std::array<double, platform::acsc::kAxisCount> velocity{};
    std::array<double, platform::acsc::kAxisCount> acceleration{};
    // Grows with each logged call until ClearCalls or Reset empties it.
    std::vector<std::string> calls;
    int token = 0;  // the handle points here

    Controller() { ResetLocked(); }
    // The caller holds the mutex, except in the constructor, where no other thread can reach the
    // object yet. The list in wiring is indexed by axis, so axis 0 drives motor 3 and axis 2
    // drives motor 1.
    void ResetLocked() {
        connected = false;
        reachable = true;
        address.clear();
        port = 0;
        wiring = {3, 2, 1, 4, 5, 6, 7, 8};
        velocity.fill(0.0);
        acceleration.fill(0.0);
        calls.clear();
    }
};

Controller& Ctl() {
    static Controller controller;
    return controller;
}

// The controller behind a handle, locked; null when the handle is not a live connection.
struct Session {
    // Takes the mutex even when the handle is refused, so callers may read the wiring before
    // testing ok. The call is logged here, ahead of the argument checks, so a call later refused
    // for a bad axis still appears in the log, while one with a dead handle does not.
    explicit Session(ACSC_HANDLE handle, const std::string& call) : lock(Ctl().mutex) {
        Controller& c = Ctl();
        if (handle == &c.token && c.connected) {
            ok = true;
            c.calls.push_back(call);
        }
    }
    // Held until the API function returns, which keeps the log in the order the calls acted. The
    // mutex is not recursive, so nothing that locks it again, such as Reset or Calls, may run
    // while a Session exists.
    std::unique_lock<std::mutex> lock;
    bool ok = false;
};

// Returns 0 for an axis outside 0..7, which callers treat as no motor. Does not lock; the mutex
// must already be held.
int MotorOf(int axis) {
    if (axis < 0 || axis >= platform::acsc::kAxisCount) return 0;
    return Ctl().wiring[static_cast<size_t>(axis)];
}

// The sign of the scale is dropped, and a zero scale falls back to the default, so the result can
// be used as a divisor. With a scale of -500, a position of 1500 counts reads as 3 units.
double CountsPerUnit(int motor) {
    const double scale = Machine::Instance().Motor(motor).scale;
    return scale != 0.0 ? std::fabs(scale) : kDefaultCountsPerUnit;
}

double UnitsOf(int motor) { return Machine::Instance().Motor(motor).position / CountsPerUnit(motor); }

}  // namespace

extern "C" {

ACSC_HANDLE acsc_OpenCommEthernetTCP(const char* address, int port) {
    Controller& c = Ctl();
    std::lock_guard<std::mutex> lock(c.mutex);
    // Logged before the checks, so refused attempts show up too. A refused attempt leaves an
    // existing connection as it was.
    c.calls.push_back(FormatC("acsc_OpenCommEthernetTCP %s,%d", address ? address : "", port));
    if (!c.reachable || !address || !*address) return nullptr;
    c.connected = true;
    c.address = address;
    c.port = port;
    return &c.token;
}

int acsc_CloseComm(ACSC_HANDLE handle) {
    Session s(handle, "acsc_CloseComm");
    if (!s.ok) return 0;
    // Address and port stay, so ConnectedAddress and ConnectedPort still answer after the close.
    Ctl().connected = false;
    return 1;
}

int acsc_SetVelocity(ACSC_HANDLE handle, int axis, double velocity, void*) {
    Session s(handle, FormatC("acsc_SetVelocity %d,%g", axis, velocity));
    const int motor = MotorOf(axis);
    if (!s.ok || !motor) return 0;
    // The signed value is kept for Velocity(); the machine gets only the magnitude.
    Ctl().velocity[static_cast<size_t>(axis)] = velocity;
    Machine::Instance().SetSpeed(motor, std::fabs(velocity));
    return 1;
}

int acsc_SetAcceleration(ACSC_HANDLE handle, int axis, double acceleration, void*) {
    Session s(handle, FormatC("acsc_SetAcceleration %d,%g", axis, acceleration));
    if (!s.ok || !MotorOf(axis)) return 0;
    // Only recorded for Acceleration(); nothing is passed to the machine.
    Ctl().acceleration[static_cast<size_t>(axis)] = acceleration;
    return 1;
}

int acsc_ReadReal(ACSC_HANDLE handle, int, const char* variable, int from1, int to1, int, int, double* values,
                  void*) {
    Session s(handle, FormatC("acsc_ReadReal %s,%d,%d", variable ? variable : "", from1, to1));
    if (!s.ok || !values || !variable || std::strcmp(variable, "APOS") != 0) return 0;
    if (from1 < 0 || to1 < from1 || to1 >= platform::acsc::kAxisCount) return 0;
    // Results are packed from the start of values: from1 = 2 and to1 = 4 fill values[0] to
    // values[2].
    for (int a = from1; a <= to1; ++a) values[a - from1] = UnitsOf(MotorOf(a));
    return 1;
}

int acsc_ReadInteger(ACSC_HANDLE handle, int, const char* variable, int, int, int, int, int* values, void*) {
    Session s(handle, FormatC("acsc_ReadInteger %s", variable ? variable : ""));
    if (!s.ok || !values || !variable) return 0;
    // "?MFLAGSn#.HOME" (with or without the leading '?'): the home flag of axis n.
    const char* name = variable[0] == '?' ? variable + 1 : variable;
    if (std::strncmp(name, "MFLAGS", 6) != 0 || !std::strstr(name, ".HOME")) return 0;
    // Parsing starts just after the six letters of MFLAGS, so "?MFLAGS2#.HOME" hands over
    // "2#.HOME"; axis 2 is motor 1 in the default wiring.
    const int motor = MotorOf(platform::ParseIntPrefix(name + 6));
    if (!motor) return 0;
    *values = Machine::Instance().Motor(motor).homed ? 1 : 0;
    return 1;
}

int acsc_GetFPosition(ACSC_HANDLE handle, int axis, double* position, void*) {
    Session s(handle, FormatC("acsc_GetFPosition %d", axis));
    const int motor = MotorOf(axis);
    if (!s.ok || !motor || !position) return 0;
    *position = UnitsOf(motor);
    return 1;
}

int acsc_ToPoint(ACSC_HANDLE handle, int flags, int axis, double point, void*) {
    Session s(handle, FormatC("acsc_ToPoint %d,%d,%.4f", flags, axis, point));
    const int motor = MotorOf(axis);
    if (!s.ok || !motor) return 0;
    // The target is absolute, in units: 12.5 at the default 1000 counts per unit becomes 12500
    // counts. The flags are only logged, and a refusal by the machine is returned as 0.
    return Machine::Instance().MoveTo(motor, point * CountsPerUnit(motor)) ? 1 : 0;
}

int acsc_Jog(ACSC_HANDLE handle, int flags, int axis, double velocity, void*) {
    Session s(handle, FormatC("acsc_Jog %d,%d,%g", flags, axis, velocity));
    const int motor = MotorOf(axis);
    // Zero is refused because it gives no direction. Only the sign goes on to the machine; the
    // magnitude ends up in the log alone.
    if (!s.ok || !motor || velocity == 0.0) return 0;
    return Machine::Instance().Jog(motor, velocity > 0 ? 1 : -1) ? 1 : 0;
}

int acsc_Enable(ACSC_HANDLE handle, int axis, void*) {
    Session s(handle, FormatC("acsc_Enable %d", axis));
    const int motor = MotorOf(axis);
    if (!s.ok || !motor) return 0;
    Machine::Instance().Enable(motor);
    return 1;
}

int acsc_Disable(ACSC_HANDLE handle, int axis, void*) {
    Session s(handle, FormatC("acsc_Disable %d", axis));
    const int motor = MotorOf(axis);
    if (!s.ok || !motor) return 0;
    Machine::Instance().Kill(motor);
    return 1;
}

int acsc_Halt(ACSC_HANDLE handle, int axis, void*) {
    Session s(handle, FormatC("acsc_Halt %d", axis));
    const int motor = MotorOf(axis);
    if (!s.ok || !motor) return 0;
    Machine::Instance().Hold(motor);
    return 1;
}

int acsc_GetInputPort(ACSC_HANDLE handle, int port, int* value, void*) {
    Session s(handle, FormatC("acsc_GetInputPort %d", port));
    if (!s.ok || !value) return 0;
    *value = static_cast<int>(Machine::Instance().Inputs(platform::machine::kBankGeneral, port));
    return 1;
}

int acsc_GetOutputPort(ACSC_HANDLE handle, int port, int* value, void*) {
    Session s(handle, FormatC("acsc_GetOutputPort %d", port));
    if (!s.ok || !value) return 0;
    *value = static_cast<int>(Machine::Instance().Outputs(platform::machine::kBankGeneral, port));
    return 1;
}

int acsc_SetOutput(ACSC_HANDLE handle, int port, int bit, int value, void*) {
    Session s(handle, FormatC("acsc_SetOutput %d,%d,%d", port, bit, value));
    if (!s.ok || bit < 0 || bit > 31) return 0;
    // Any non-zero value switches the bit on, so 2 acts like 1.
    Machine::Instance().SetOutputBit(platform::machine::kBankGeneral, bit, value != 0, port);
    return 1;
}

int acsc_SetOutputPort(ACSC_HANDLE handle, int port, int value, void*) {
    Session s(handle, FormatC("acsc_SetOutputPort %d,%d", port, value));
    if (!s.ok) return 0;
    // The cast keeps the bit pattern, so -1 sets all 32 outputs.
    Machine::Instance().SetOutputs(platform::machine::kBankGeneral, static_cast<uint32_t>(value), port);
    return 1;
}

int acsc_RunBuffer(ACSC_HANDLE handle, int buffer, const char*, void*) {
    Session s(handle, FormatC("acsc_RunBuffer %d", buffer));
    if (!s.ok || buffer < 0 || buffer > 63) return 0;
    Machine& m = Machine::Instance();
    if (buffer <= 2) {
        // Doubling the buffer number gives the axis: buffer 2 homes axis 4, motor 5 in the default
        // wiring. Other accepted numbers except 7 do nothing and still answer 1.
        m.Home(MotorOf(2 * buffer));
    } else if (buffer == 7) {
        for (int axis = 0; axis < platform::acsc::kAxisCount; ++axis) m.Home(MotorOf(axis));
    }
    return 1;
}

}  // extern "C"

namespace platform::acsc {

// Handles given out earlier are refused until the next successful open. The simulated machine is
// not touched, so motor positions and outputs survive.
void Reset() {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    Ctl().ResetLocked();
}

void SetReachable(bool reachable) {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    // Looked at only when opening; a connection already up keeps working.
    Ctl().reachable = reachable;
}

void SetAxisWiring(int axis, int motor) {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    // An axis out of range is ignored. Wiring an axis to motor 0 makes its motion calls fail, as
    // MotorOf then reports no motor.
    if (axis >= 0 && axis < kAxisCount) Ctl().wiring[static_cast<size_t>(axis)] = motor;
}

std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    // Returns a copy made under the lock, so later calls do not change what the caller holds.
    return Ctl().calls;
}

void ClearCalls() {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    Ctl().calls.clear();
}

std::string ConnectedAddress() {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    return Ctl().address;
}

int ConnectedPort() {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    return Ctl().port;
}

double Velocity(int axis) {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    // An axis out of range gives 0.0, the same as one whose velocity was not set since the last
    // reset.
    return axis >= 0 && axis < kAxisCount ? Ctl().velocity[static_cast<size_t>(axis)] : 0.0;
}

double Acceleration(int axis) {
    std::lock_guard<std::mutex> lock(Ctl().mutex);
    return axis >= 0 && axis < kAxisCount ? Ctl().acceleration[static_cast<size_t>(axis)] : 0.0;
}

}  // namespace platform::acsc
