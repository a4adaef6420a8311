/*
 * Simulates a laser cutting machine in memory: motors with limit and home switches, input and
 * output words, scan heads, a laser source and a camera. No thread moves the motors; calls that
 * need a position first run AdvanceLocked, which works out from the clock how far each move has
 * got. A head move adds the stage position to the head's own and, when the beam is on, keeps the
 * result as a marked vector, which the camera calls read back and which may go to a record file.
 * One recursive mutex guards the state; methods ending in Locked expect it to be held.
 */
#include "platform/machine/machine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/core/clock.h"
#include "platform/core/profile.h"

namespace platform::machine {

namespace {

// A motor whose axis was never defined moves with these, so a bare "#1j=1000" still
// takes time on the virtual clock.
constexpr double kDefaultScale = 1000.0;   // counts per mm
// With the default scale this makes 100 counts per millisecond, so a move of 1000 counts takes 10
// ms.
constexpr double kDefaultSpeed = 100.0;    // mm/s

}  // namespace

Machine::Machine() { Reset(); }

Machine::~Machine() {
    if (recordFile_) std::fclose(recordFile_);
}

Machine& Machine::Instance() {
    static Machine machine;
    return machine;
}

// Puts back the start values, the limit and home switches of the motors included. The record file,
// its path and its size limit are left as they are, so a recording goes on across a reset.
void Machine::Reset() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& m : motors_) m = MotorSlot{};
    inputs_.fill(0);
    outputs_.fill(0);
    for (auto& h : heads_) h = HeadState{};
    source_ = LaserSettings{};
    analogOutputs_.fill(0.0);
    ratedWatts_ = kDefaultRatedWatts;
    activeLayer_ = 0;
    marked_.clear();
    fiducials_.clear();
    cameraDx_ = cameraDy_ = 0.0;
    cameraXMotor_ = 1;
    cameraFocusMotor_ = 3;
    cameraSharpZ_ = 0.0;
    secondYMotor_ = 0;
    secondBeginX_ = 0.0;
}

Machine::MotorSlot* Machine::MotorAt(int motor) {
    // Motors are numbered from 1 and index the array directly, so slot 0 is never handed out.
    if (motor < 1 || motor > kMotorCount) return nullptr;
    return &motors_[static_cast<size_t>(motor)];
}

double Machine::ScaleOf(const MotorSlot& m) const {
    // The sign of the scale is dropped and zero replaced, so callers can divide by the result and
    // a speed built from it is positive.
    return m.state.scale != 0.0 ? std::fabs(m.state.scale) : kDefaultScale;
}

// Works out the position afresh from where and when the move began instead of adding small steps,
// so the result does not depend on how often it is called. From 5000 to 2000 at 100 counts per ms,
// 10 ms give a span of -3000, 1000 travelled and position 4000.
void Machine::AdvanceMotor(MotorSlot& m, uint64_t now) {
    if (!m.state.moving) return;
    // In counts per millisecond, to match the clock's ticks.
    const double speed = (m.state.speed > 0.0 ? m.state.speed : kDefaultSpeed) * ScaleOf(m) / 1000.0;
    // now must not lie before startTick, as the unsigned difference would wrap to a huge time.
    const double elapsed = static_cast<double>(now - m.startTick);
    const double span = m.state.target - m.startPosition;
    const double travelled = std::min(speed * elapsed, std::fabs(span));
    double pos = m.startPosition + (span < 0 ? -travelled : travelled);
    bool done = travelled >= std::fabs(span);
    // The sign of span matters: a motor standing on a switch must still be able to move away from
    // it.
    if (pos >= m.mechanics.positiveLimitSwitch && span > 0) {
        pos = m.mechanics.positiveLimitSwitch;
        done = true;
    } else if (pos <= m.mechanics.negativeLimitSwitch && span < 0) {
        pos = m.mechanics.negativeLimitSwitch;
        done = true;
    }
    // An obstacle on the way stops the motor at it, still moving: the rest of the move
    // starts from there once the way is cleared.
    const double from = m.startPosition;
    const int direction = span < 0 ? -1 : 1;
    // Direction 0 blocks both ways, otherwise only moves of the same sign are held.
    const bool holds = m.obstacle && (m.obstacleDirection == 0 || m.obstacleDirection == direction);
    // True when this move started on one side of the obstacle and has reached or passed it. From 0
    // with an obstacle at 500, a computed 800 becomes 500.
    if (holds && ((from < m.obstacleAt && pos >= m.obstacleAt) || (from > m.obstacleAt && pos <= m.obstacleAt))) {
        m.state.position = m.obstacleAt;
        // Start point and time are moved to the obstacle, so the next call measures from there.
        // moving stays true and the target is kept.
        m.startPosition = m.obstacleAt;
        m.startTick = now;
        m.obstacleSide = direction;
        return;
    }
    // Still pushing against the obstacle. Renewing the tick keeps the waiting time from turning
    // into travel once the way is clear. A move the other way does not match obstacleSide and runs
    // freely.
    if (holds && from == m.obstacleAt && span != 0.0 && direction == m.obstacleSide) {
        m.startTick = now;
        return;
    }
    m.state.position = pos;
    if (done) {
        m.state.moving = false;
        m.endless = false;
        // After a stop on a limit switch the old target was never reached; taking the actual
        // position leaves no distance to go.
        m.state.target = pos;
        if (m.homing) {
            // Without its switch the search ends on the limit switch, unhomed.
            if (m.mechanics.homeSwitchPresent) {
                FinishHoming(m);
            } else {
                m.homing = false;
            }
        }
    }
}

void Machine::AdvanceLocked() {
    // One clock reading serves all motors, so they are all seen at the same instant.
    const uint64_t now = platform::TickMs();
    for (auto& m : motors_) AdvanceMotor(m, now);
    // A second pass, because finishing a homing run shifts both position and switches. It also
    // covers idle motors, whose switches or counts may have been set anew.
    for (auto& m : motors_) {
        m.state.positiveLimit = m.state.position >= m.mechanics.positiveLimitSwitch;
        m.state.negativeLimit = m.state.position <= m.mechanics.negativeLimitSwitch;
    }
}

MotorState Machine::Motor(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    MotorSlot* m = MotorAt(motor);
    // A number out of range gives a default state instead of an error.
    return m ? m->state : MotorState{};
}

void Machine::SetMechanics(int motor, const MotorMechanics& mechanics) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The limit flags follow at the next AdvanceLocked, which compares the position with the new
    // switches.
    if (auto* m = MotorAt(motor)) m->mechanics = mechanics;
}

void Machine::DefineAxis(int motor, double scale, char letter, int coordinateSystem) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (auto* m = MotorAt(motor)) {
        m->state.scale = scale;
        m->state.axisLetter = letter;
        m->state.coordinateSystem = coordinateSystem;
    }
}

void Machine::SetSpeed(int motor, double mmPerSecond) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Brings the position up to date under the old speed before the new one is stored.
    AdvanceLocked();
    if (auto* m = MotorAt(motor)) {
        // A running move keeps its path but continues with the new speed.
        if (m->state.moving) {
            // Without this new start the whole elapsed time would count at the new speed: after 50
            // ms at 100 counts per ms, doubling the speed would make the motor jump from 5000 to
            // 10000.
            m->startPosition = m->state.position;
            m->startTick = platform::TickMs();
        }
        m->state.speed = mmPerSecond;
    }
}

double Machine::Speed(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto* m = MotorAt(motor);
    // This is the stored value; for zero or less AdvanceMotor uses the default speed instead.
    return m ? m->state.speed : 0.0;
}

// The caller must have run AdvanceLocked, since the stored position becomes the start of the move.
// endless marks a run to a limit switch that is wanted, so ending there counts as success; an
// ordinary move into the limit still starts but returns false.
bool Machine::StartMoveLocked(MotorSlot& m, double target, bool endless) {
    // An alarm refuses the move before anything is changed.
    if (m.state.driverAlarm) return false;
    // Starting a move also enables a motor that was killed before.
    m.state.enabled = true;
    m.startPosition = m.state.position;
    m.startTick = platform::TickMs();
    m.state.target = target;
    m.endless = endless;
    // With the target already reached nothing moves, and AdvanceMotor will skip this motor; Home
    // has to deal with that case itself.
    m.state.moving = target != m.state.position;
    // A target at or beyond a limit switch is a move into the limit: the motor runs up
    // to the switch and the command reports failure.
    if (target >= m.mechanics.positiveLimitSwitch || target <= m.mechanics.negativeLimitSwitch) return endless;
    return true;
}

bool Machine::MoveTo(int motor, double counts) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    auto* m = MotorAt(motor);
    return m && StartMoveLocked(*m, counts, false);
}

bool Machine::MoveBy(int motor, double counts) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    auto* m = MotorAt(motor);
    // Relative to where the motor is now, not to its last target: at 300 on the way to 1000, a
    // step of 50 leads to 350.
    return m && StartMoveLocked(*m, m->state.position + counts, false);
}

bool Machine::Jog(int motor, int direction) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    auto* m = MotorAt(motor);
    if (!m) return false;
    // A direction of 0 counts as negative.
    const double target = direction > 0 ? m->mechanics.positiveLimitSwitch : m->mechanics.negativeLimitSwitch;
    return StartMoveLocked(*m, target, true);
}

void Machine::Hold(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    if (auto* m = MotorAt(motor)) {
        m->homing = false;
        m->state.moving = false;
        m->endless = false;
        // The rest of the move is dropped, so the motor counts as having arrived where it stands.
        m->state.target = m->state.position;
        if (!m->state.driverAlarm) m->state.enabled = true;
    }
}

void Machine::PlaceObstacle(int motor, double counts, int direction) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    if (auto* m = MotorAt(motor)) {
        m->obstacle = true;
        m->obstacleAt = counts;
        // Reduced to -1, 0 or 1, because AdvanceMotor compares it with the sign of the move.
        m->obstacleDirection = direction < 0 ? -1 : direction > 0 ? 1 : 0;
        // No side is held yet. A motor already standing exactly on the spot can leave either way;
        // only running into the obstacle sets the side.
        m->obstacleSide = 0;
    }
}

void Machine::ClearObstacle(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    if (auto* m = MotorAt(motor)) {
        m->obstacle = false;
        // The remaining distance is timed from this moment, starting where the motor stands.
        m->startPosition = m->state.position;
        m->startTick = platform::TickMs();
    }
}

// Stops like Hold but also switches the motor off; Enable, Hold or a new move switches it on
// again.
void Machine::Kill(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    if (auto* m = MotorAt(motor)) {
        m->homing = false;
        m->state.moving = false;
        m->state.target = m->state.position;
        m->state.enabled = false;
    }
}

void Machine::Enable(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    if (auto* m = MotorAt(motor)) {
        if (!m->state.driverAlarm) m->state.enabled = true;
    }
}

void Machine::KillAll() {
    // Kill takes the lock itself, once for each motor.
    for (int i = 1; i <= kMotorCount; ++i) Kill(i);
}

void Machine::FinishHoming(MotorSlot& m) {
    // The switch becomes the zero of the motor's counts; the limit switches move with it.
    const double shift = m.mechanics.homeSwitch;
    // Saved in shift before being zeroed. With the switch at -200 and limits at -1000 and 5000,
    // the limits become -800 and 5200, and the position, which is on the switch, becomes 0.
    m.mechanics.homeSwitch = 0.0;
    m.mechanics.positiveLimitSwitch -= shift;
    m.mechanics.negativeLimitSwitch -= shift;
    m.state.position = 0.0;
    m.state.target = 0.0;
    m.homing = false;
    m.state.homed = true;
}

bool Machine::Home(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    auto* m = MotorAt(motor);
    if (!m || m->state.driverAlarm) return false;
    // Stays false until the search ends on the home switch, so a run that is broken off leaves the
    // motor unhomed.
    m->state.homed = false;
    m->homing = true;
    if (!m->mechanics.homeSwitchPresent) {
        // With no switch to find, the motor runs to the positive limit, where AdvanceMotor ends
        // the search. The call still returns true, as the command was accepted.
        StartMoveLocked(*m, m->mechanics.positiveLimitSwitch, true);
        // Already on the limit: no move will come to its end, so the search is closed here.
        if (!m->state.moving) m->homing = false;
        return true;
    }
    StartMoveLocked(*m, m->mechanics.homeSwitch, false);
    // Already on the switch: AdvanceMotor ignores a motor that is not moving, so homing has to be
    // finished here.
    if (!m->state.moving) FinishHoming(*m);
    return true;
}

void Machine::HomeHere(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Just sets the flag; counts and switches stay, unlike in FinishHoming.
    if (auto* m = MotorAt(motor)) m->state.homed = true;
}

void Machine::SetDriverAlarm(int motor, bool alarm) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    if (auto* m = MotorAt(motor)) {
        m->state.driverAlarm = alarm;
        // Clearing the alarm later does not switch the motor on again; that takes Enable, Hold or
        // a move.
        if (alarm) {
            m->state.moving = false;
            m->state.enabled = false;
        }
    }
}

uint32_t Machine::MotorStatus(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    auto* m = MotorAt(motor);
    if (!m) return 0;
    uint32_t s = 0;
    if (m->state.positiveLimit) s |= kStatusPositiveLimit;
    if (m->state.negativeLimit) s |= kStatusNegativeLimit;
    if (m->state.homed) s |= kStatusHomeComplete | kStatusHomeCompleteExtended;
    // Taken from the moving flag, so a motor held by an obstacle is not reported as in position.
    if (!m->state.moving) s |= kStatusInPosition;
    // An enabled drive runs its position loop; the controller reports both.
    if (m->state.enabled) s |= kStatusEnabled | kStatusClosedLoop;
    if (m->state.driverAlarm) s |= kStatusDriverAlarm;
    return s;
}

void Machine::SetPosition(int motor, double counts) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (auto* m = MotorAt(motor)) {
        m->state.position = counts;
        m->state.target = counts;
        m->state.moving = false;
    }
    // Runs last here, so that the limit flags are worked out for the new counts. The motor no
    // longer counts as moving, so its position is not overwritten.
    AdvanceLocked();
}

int Machine::WordIndex(int bank, int port) {
    // Four banks of 16 ports give an index from 0 to 63: bank 2, port 5 is 37. A bank out of range
    // is clamped, while a port wraps, so port 17 is port 1.
    return (std::clamp(bank, 0, 3) << 4) | (port & 15);
}

uint32_t Machine::Inputs(int bank, int port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inputs_[static_cast<size_t>(WordIndex(bank, port))];
}

void Machine::SetInputs(int bank, uint32_t value, int port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    inputs_[static_cast<size_t>(WordIndex(bank, port))] = value;
}

void Machine::SetInputBit(int bank, int bit, bool on, int port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uint32_t& w = inputs_[static_cast<size_t>(WordIndex(bank, port))];
    // bit must be from 0 to 31, as a larger or negative shift of a 32-bit word is undefined.
    w = on ? (w | (1u << bit)) : (w & ~(1u << bit));
}

uint32_t Machine::Outputs(int bank, int port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return outputs_[static_cast<size_t>(WordIndex(bank, port))];
}

void Machine::SetOutputs(int bank, uint32_t value, int port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    outputs_[static_cast<size_t>(WordIndex(bank, port))] = value;
}

void Machine::SetOutputBit(int bank, int bit, bool on, int port) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    uint32_t& w = outputs_[static_cast<size_t>(WordIndex(bank, port))];
    w = on ? (w | (1u << bit)) : (w & ~(1u << bit));
}

HeadState Machine::Head(int head) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Heads count from 1, as motors do. A number out of range reads as a default head, and the
    // setters ignore it.
    if (head < 1 || head > kHeadCount) return HeadState{};
    return heads_[static_cast<size_t>(head)];
}

void Machine::SetHeadScale(int head, double bitsPerMm) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (head >= 1 && head <= kHeadCount) heads_[static_cast<size_t>(head)].bitsPerMm = bitsPerMm;
}

void Machine::SetHeadGate(int head, bool open) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (head >= 1 && head <= kHeadCount) heads_[static_cast<size_t>(head)].gateOpen = open;
}

void Machine::SetHeadPwm(int head, bool open) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (head >= 1 && head <= kHeadCount) heads_[static_cast<size_t>(head)].pwmOpen = open;
}

void Machine::SetHeadPwmListMode(int head, bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (head >= 1 && head <= kHeadCount) heads_[static_cast<size_t>(head)].pwmListMode = on;
}

void Machine::SetHeadTiming(int head, double frequencyHz, double dutyPercent) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (head >= 1 && head <= kHeadCount) {
        // Both are stored under one lock, so a marked vector cannot pick up a new frequency with
        // an old duty cycle.
        heads_[static_cast<size_t>(head)].frequencyHz = frequencyHz;
        heads_[static_cast<size_t>(head)].dutyPercent = dutyPercent;
    }
}

void Machine::SetHeadLaser(int head, bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (head >= 1 && head <= kHeadCount) heads_[static_cast<size_t>(head)].laserOn = on;
}

void Machine::StagePositionLocked(double& x, double& y) {
    AdvanceLocked();
    // Motors 1 and 2 are the stage's x and y; dividing by the scale turns counts into mm.
    x = motors_[1].state.position / ScaleOf(motors_[1]);
    y = motors_[2].state.position / ScaleOf(motors_[2]);
}

void Machine::StagePosition(double& x, double& y) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    StagePositionLocked(x, y);
}

double Machine::MotorMmLocked(int motor) {
    // Neither advances the motors nor checks the number: callers run StagePositionLocked first and
    // pass a valid motor.
    const MotorSlot& m = motors_[static_cast<size_t>(motor)];
    return m.state.position / ScaleOf(m);
}

void Machine::StageUnderSpotLocked(double galvoX, double& x, double& y, int& platform) {
    StagePositionLocked(x, y);
    // The spot decides, not the stage alone: with the border at 500, stage 480 and head 30 give
    // 510 and so platform 2.
    platform = secondYMotor_ != 0 && x + galvoX >= secondBeginX_ ? 2 : 1;
    // Platform 2 has its own y motor; x is shared by both.
    if (platform == 2) y = MotorMmLocked(secondYMotor_);
}

bool Machine::SetSecondPlatform(int yMotor, double beginX) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // 0 switches the second platform off, and beginX is then not looked at. Motors 1 and 2 are
    // refused because they drive the stage. A refusal leaves the old setting in place.
    if (yMotor != 0 && (yMotor < 3 || yMotor > kMotorCount || !std::isfinite(beginX))) return false;
    secondYMotor_ = yMotor;
    secondBeginX_ = yMotor != 0 ? beginX : 0.0;
    return true;
}

int Machine::PlatformAt(double machineX) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return secondYMotor_ != 0 && machineX >= secondBeginX_ ? 2 : 1;
}

void Machine::MoveHead(int head, double x, double y, double speed) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (head < 1 || head > kHeadCount) return;
    HeadState& h = heads_[static_cast<size_t>(head)];
    double sx = 0.0, sy = 0.0;
    int platform = 1;
    // The vector's start decides the table: a vector never spans the gap between them.
    StageUnderSpotLocked(h.x, sx, sy, platform);
    MoveHeadLocked(h, head, x, y, speed, sx, sy, platform);
}

void Machine::MoveHeadWithStage(int head, double fromX, double fromY, double toX, double toY, double originX,
                                double originY, double speed) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (head < 1 || head > kHeadCount) return;
    double sx = 0.0, sy = 0.0;
    StagePositionLocked(sx, sy);
    HeadState& h = heads_[static_cast<size_t>(head)];
    // The head takes up what the stage has moved since the origin was read. With from 10, origin
    // 100 and the stage now at 104 it goes to 6, and the recorded start is 104 + 6 = 110, which is
    // origin plus from.
    h.x = fromX - (sx - originX);
    h.y = fromY - (sy - originY);
    // Fly cutting reads its origin on platform 1's stage (StagePosition): it is cut there.
    MoveHeadLocked(h, head, toX - (sx - originX), toY - (sy - originY), speed, sx, sy, 1);
}

void Machine::MoveHeadLocked(HeadState& h, int head, double x, double y, double speed, double stageX,
                             double stageY, int platform) {
    // Only a vector of some length with the beam on is kept. A jump falls through to the end,
    // where the head's position is updated in either case.
    if (h.laserOn && (h.pwmOpen || h.pwmListMode) && (x != h.x || y != h.y)) {
        MarkedVector v;
        v.head = head;
        v.platform = platform;
        v.x0 = stageX + h.x;
        v.y0 = stageY + h.y;
        v.x1 = stageX + x;
        v.y1 = stageY + y;
        v.speed = speed;
        v.layer = activeLayer_;
        // A copy of the source's settings as they are now, completed with the head's own values,
        // so later changes do not alter vectors already marked.
        v.laser = source_;
        v.laser.frequencyHz = h.frequencyHz;
        v.laser.dutyPercent = h.dutyPercent;
        v.laser.gateOpen = h.gateOpen;
        // Drops the older half in one go, as erasing a single element at the front on each push
        // would move the whole list every time. The order stays oldest first, which MarkedInView
        // relies on.
        if (marked_.size() >= kKeptVectors)
            marked_.erase(marked_.begin(), marked_.begin() + static_cast<std::ptrdiff_t>(kKeptVectors / 2));
        marked_.push_back(v);
        if (recordFile_) {
            const int written = std::fprintf(recordFile_, "%d %d %.4f %.4f %.4f %.4f %.3f %.1f %.2f %.3f %d %d\n",
                                             v.head, v.layer, v.x0, v.y0, v.x1, v.y1, v.speed, v.laser.frequencyHz,
                                             v.laser.dutyPercent, v.laser.sourcePower, v.laser.sourceFrequency,
                                             v.platform);
            // Flushed per line: a reader (the operator, a test) sees the cut as it happens.
            std::fflush(recordFile_);
            // fprintf returns a negative number on failure, which must not be added to an unsigned
            // count.
            if (written > 0) recordBytes_ += static_cast<std::uintmax_t>(written);
            // Tested after the line is written, so a line is never split between two files. The
            // limit may therefore be passed by part of a line.
            if (recordBytes_ >= recordLimit_) TurnRecordFileOver();
        }
    }
    h.x = x;
    h.y = y;
}

void Machine::SpotPosition(int head, double& x, double& y) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const bool valid = head >= 1 && head <= kHeadCount;
    const double gx = valid ? heads_[static_cast<size_t>(head)].x : 0.0;
    int platform = 1;
    // With an invalid head the result is the stage position alone.
    StageUnderSpotLocked(gx, x, y, platform);
    if (valid) {
        x += gx;
        y += heads_[static_cast<size_t>(head)].y;
    }
}

void Machine::SetSourcePower(double percent) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    source_.sourcePower = percent;
}

void Machine::SetSourceFrequency(int hz) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    source_.sourceFrequency = hz;
}

LaserSettings Machine::SourceSettings() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return source_;
}

void Machine::SetAnalogOutput(int output, double volts) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Outputs count from 1; element 0 is not used.
    if (output < 1 || output >= static_cast<int>(analogOutputs_.size())) return;
    analogOutputs_[output] = std::clamp(volts, 0.0, 10.0);
}

double Machine::AnalogOutput(int output) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return output >= 1 && output < static_cast<int>(analogOutputs_.size()) ? analogOutputs_[output] : 0.0;
}

double Machine::PowerMeterReading(int channel) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (channel < 1 || channel > kHeadCount || !heads_[channel].gateOpen) return 0.0;
    // Proportional to the voltage: at 5 of 10 volts, half the rated power. A closed gate reads 0.
    return ratedWatts_ * analogOutputs_[channel] / 10.0;
}

void Machine::SetRatedWatts(double watts) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ratedWatts_ = std::max(watts, 0.0);
}

void Machine::SetActiveLayer(int layer) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    activeLayer_ = layer;
}

std::vector<MarkedVector> Machine::Marked() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Returns a copy, so the caller can go through it without holding the lock.
    return marked_;
}

void Machine::ClearMarked() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    marked_.clear();
}

void Machine::AddFiducial(const Fiducial& fiducial) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    fiducials_.push_back(fiducial);
}

void Machine::ClearFiducials() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    fiducials_.clear();
}

void Machine::SetCameraOffset(double dx, double dy) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    cameraDx_ = dx;
    cameraDy_ = dy;
}

void Machine::SetCameraXMotor(int motor) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    cameraXMotor_ = motor >= 1 && motor <= kMotorCount ? motor : 1;
}

void Machine::CameraPositionLocked(double& x, double& y) {
    double sx = 0.0, sy = 0.0;
    // Must come first even when another motor carries the camera, because this call advances the
    // motors that MotorMmLocked then reads.
    StagePositionLocked(sx, sy);
    if (cameraXMotor_ != 1) sx = MotorMmLocked(cameraXMotor_);
    // The camera looks at the table under it, as the laser does.
    if (secondYMotor_ != 0 && sx + cameraDx_ >= secondBeginX_) sy = MotorMmLocked(secondYMotor_);
    x = sx + cameraDx_;
    y = sy + cameraDy_;
}

void Machine::CameraPosition(double& x, double& y) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    CameraPositionLocked(x, y);
}

std::vector<Fiducial> Machine::VisibleFiducials(double halfWidth, double halfHeight) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    double cx = 0.0, cy = 0.0;
    CameraPositionLocked(cx, cy);
    std::vector<Fiducial> seen;
    for (const auto& f : fiducials_) {
        const double dx = f.x - cx;
        const double dy = f.y - cy;
        // Positions are returned relative to the middle of the picture, and a fiducial exactly on
        // the edge is still seen.
        if (std::fabs(dx) <= halfWidth && std::fabs(dy) <= halfHeight) seen.push_back({dx, dy, f.name});
    }
    return seen;
}

std::vector<MarkedVector> Machine::MarkedInView(double halfWidth, double halfHeight, std::size_t limit) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    double cx = 0.0, cy = 0.0;
    CameraPositionLocked(cx, cy);
    std::vector<MarkedVector> seen;
    // Newest first, so that the limit keeps the newest; turned round at the end.
    for (auto it = marked_.rbegin(); it != marked_.rend() && seen.size() < limit; ++it) {
        // Worked on as a copy, so the stored vector keeps its machine coordinates.
        MarkedVector v = *it;
        v.x0 -= cx;
        v.x1 -= cx;
        v.y0 -= cy;
        v.y1 -= cy;
        // Drops a vector when both ends lie beyond the same edge. A slanting one that just misses
        // a corner is still returned.
        if (std::max(v.x0, v.x1) < -halfWidth || std::min(v.x0, v.x1) > halfWidth ||
            std::max(v.y0, v.y1) < -halfHeight || std::min(v.y0, v.y1) > halfHeight)
            continue;
        seen.push_back(v);
    }
    std::reverse(seen.begin(), seen.end());
    return seen;
}

void Machine::SetCameraFocus(int motor, double sharpZ) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Falling back to motor 3 keeps the number valid, so CameraDefocus can index with it directly.
    cameraFocusMotor_ = motor >= 1 && motor <= kMotorCount ? motor : 3;
    cameraSharpZ_ = sharpZ;
}

double Machine::CameraDefocus() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    AdvanceLocked();
    const MotorSlot& m = motors_[static_cast<size_t>(cameraFocusMotor_)];
    // The distance has no sign: above and below the sharp height count the same.
    return std::fabs(m.state.position / ScaleOf(m) - cameraSharpZ_);
}

namespace {

std::optional<double> ParseCounts(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && (*first == ' ' || *first == '\t')) ++first;
    // from_chars does not accept a leading plus sign.
    if (first < last && *first == '+') ++first;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value);
    // from_chars also reads "inf" and "nan", which would be useless as a position.
    if (ec != std::errc() || end == first || !std::isfinite(value)) return std::nullopt;
    // Blanks may follow the number, but "12 mm" is refused.
    for (const char* p = end; p < last; ++p)
        if (*p != ' ' && *p != '\t') return std::nullopt;
    return value;
}

}  // namespace

bool Machine::LoadDescription(const std::filesystem::path& file, std::string* error) {
    const auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::error_code ec;
    // The form with an error code reports a bad path by its result instead of throwing.
    if (!std::filesystem::is_regular_file(file, ec)) return fail(file.string() + ": no such file");
    // Values are gathered here first and applied only after motors and platform have been checked,
    // so a mistake in a later section leaves the machine as it was.
    std::array<std::optional<MotorMechanics>, kMotorCount + 1> loaded{};
    for (int motor = 1; motor <= kMotorCount; ++motor) {
        const std::string section = "Motor" + std::to_string(motor);
        MotorMechanics mech;
        {
            std::lock_guard<std::recursive_mutex> lock(mutex_);
            // Starts from the motor's present values, so a key missing from the file keeps its
            // current setting. The lock is released before the file is read.
            mech = motors_[static_cast<size_t>(motor)].mechanics;
        }
        bool any = false;
        const std::pair<const char*, double*> keys[] = {{"NegativeLimit", &mech.negativeLimitSwitch},
                                                        {"PositiveLimit", &mech.positiveLimitSwitch},
                                                        {"HomeSwitch", &mech.homeSwitch}};
        for (const auto& [key, target] : keys) {
            const auto text = platform::profile::Find(file, section, key);
            if (!text) continue;
            const auto value = ParseCounts(*text);
            if (!value) return fail(file.string() + ": [" + section + "] " + key + " is not a number: " + *text);
            *target = *value;
            any = true;
        }
        // A motor that the file says nothing about is neither checked nor changed.
        if (!any) continue;
        if (mech.negativeLimitSwitch >= mech.positiveLimitSwitch)
            return fail(file.string() + ": [" + section + "] the negative limit is not below the positive one");
        // A switch exactly on a limit is refused as well. The check uses the merged values, so a
        // changed limit can clash with the home switch already set.
        if (mech.homeSwitch <= mech.negativeLimitSwitch || mech.homeSwitch >= mech.positiveLimitSwitch)
            return fail(file.string() + ": [" + section + "] the home switch is not between the limit switches");
        loaded[static_cast<size_t>(motor)] = mech;
    }
    // Stays 0 when the file names no YMotor, and the call further down then switches the second
    // platform off.
    int secondYMotor = 0;
    double secondBeginX = 0.0;
    if (const auto text = platform::profile::Find(file, "Platform2", "YMotor")) {
        const auto motor = ParseCounts(*text);
        // Whole number and range are both checked before the conversion to int; 3.5 is refused,
        // not cut to 3.
        if (!motor || *motor != std::floor(*motor) || *motor < 3 || *motor > kMotorCount)
            return fail(file.string() + ": [Platform2] YMotor is not a motor 3.." + std::to_string(kMotorCount) + ": " +
                        *text);
        const auto begin = platform::profile::Find(file, "Platform2", "BeginX");
        const auto x = begin ? ParseCounts(*begin) : std::nullopt;
        if (!x) return fail(file.string() + ": [Platform2] BeginX is not a number: " + (begin ? *begin : ""));
        secondYMotor = static_cast<int>(*motor);
        secondBeginX = *x;
    }
    for (int motor = 1; motor <= kMotorCount; ++motor)
        if (loaded[static_cast<size_t>(motor)]) SetMechanics(motor, *loaded[static_cast<size_t>(motor)]);
    SetSecondPlatform(secondYMotor, secondBeginX);
    // Without this key an earlier record file stays in use.
    const auto record = platform::profile::Find(file, "Record", "MarkedVectors");
    if (record && !record->empty()) {
        // A relative name is taken from the folder of the description; an absolute one replaces
        // it. Switches and platform are already applied by now, so a failure to open the file does
        // not undo them.
        const std::filesystem::path path = file.parent_path() / *record;
        if (!SetRecordFile(path)) return fail(path.string() + ": the record file cannot be opened");
    }
    return true;
}

bool Machine::SetRecordFile(const std::filesystem::path& file) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (recordFile_) {
        std::fclose(recordFile_);
        // Cleared so that neither a failed open nor an empty path leaves a closed handle for
        // MoveHeadLocked or the destructor.
        recordFile_ = nullptr;
    }
    recordPath_ = file;
    recordBytes_ = 0;
    // An empty path ends the recording and counts as success.
    if (file.empty()) return true;
    // Appending keeps earlier lines, which is why the size already there is read next and counts
    // towards the limit.
    recordFile_ = std::fopen(file.c_str(), "a");
    if (!recordFile_) return false;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    recordBytes_ = error ? 0 : size;
    if (recordBytes_ >= recordLimit_) TurnRecordFileOver();
    // Asked again because TurnRecordFileOver may have failed to open the new file.
    return recordFile_ != nullptr;
}

void Machine::TurnRecordFileOver() {
    // Needs an open recordFile_. The file is closed first so that its last data is written before
    // the name changes.
    std::fclose(recordFile_);
    recordFile_ = nullptr;
    std::filesystem::path older = recordPath_;
    older += ".1";
    std::error_code error;
    // Replaces an older ".1" file, so at most one earlier file is kept beside the current one.
    std::filesystem::rename(recordPath_, older, error);
    // Should the rename fail, the file starts again empty rather than grow on.
    recordFile_ = std::fopen(recordPath_.c_str(), error ? "w" : "a");
    recordBytes_ = 0;
}

void Machine::SetRecordFileLimit(std::uintmax_t bytes) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // 0 brings back the default limit. A lower limit takes effect at the next vector written or
    // the next SetRecordFile.
    recordLimit_ = bytes == 0 ? kRecordFileLimit : bytes;
}

std::uintmax_t Machine::RecordFileLimit() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return recordLimit_;
}

}  // namespace platform::machine
