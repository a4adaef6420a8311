/*
 * Simulates a scanner card that turns commands into head moves and laser settings on the machine.
 * A list command becomes a stored function that returns its duration in milliseconds: Add keeps it
 * in the open list or runs it at once, and Execute runs a stored list in order and adds up the
 * times. The effects reach the machine immediately; only the busy time passes on the clock. Stored
 * functions use the card's state as it is when they run, so speeds, matrix and gate depend on the
 * order of execution. The lock is recursive because public calls use each other while holding it.
 */
#include "platform/machine/sim_list_card.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/machine/machine.h"

namespace platform::machine {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Arcs reach the machine as chords of at most this angle.
constexpr double kArcStep = kPi / 90.0;

}  // namespace

SimListCard::SimListCard(Machine& machine, int head, double defaultBitsPerMm)
    : machine_(machine), head_(head), defaultBitsPerMm_(defaultBitsPerMm), bitsPerMm_(defaultBitsPerMm) {}

// Both speeds return to 0, at which moves take no time until a speed command has run. The
// calibration goes back to the constructor's value, dropping what SetBitsPerMm set.
void SimListCard::Reset() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bitsPerMm_ = defaultBitsPerMm_;
    lists_.clear();
    openList_ = lastLoaded_ = 0;
    autoChange_ = false;
    x_ = y_ = 0;
    jumpSpeed_ = markSpeed_ = 0;
    m11_ = 1, m12_ = 0, m21_ = 0, m22_ = 1, ox_ = 0, oy_ = 0;
    signal_ = gate_ = true;
    frequency_ = 50000;
    duty_ = 0;
    busyUntil_ = 0;
    lastListMs_ = 0;
}

// The offset is added in bits, after the matrix and before the division by the calibration. With
// the unit matrix, 860 bits per mm and an X offset of 860, x = 1720 gives (1720 + 860) / 860 = 3
// mm. A calibration of 0 or less gives 0 instead of a division by zero.
void SimListCard::ToMm(double x, double y, double& mx, double& my) const {
    const double tx = m11_ * x + m12_ * y + ox_;
    const double ty = m21_ * x + m22_ * y + oy_;
    mx = bitsPerMm_ > 0 ? tx / bitsPerMm_ : 0.0;
    my = bitsPerMm_ > 0 ? ty / bitsPerMm_ : 0.0;
}

void SimListCard::ApplyLaser() {
    const bool enabled = signal_ && gate_;
    machine_.SetHeadPwm(head_, enabled);
    machine_.SetHeadGate(head_, enabled);
    machine_.SetHeadTiming(head_, frequency_, duty_);
}

// Needs the lock held by the caller. The length is taken before x_ and y_ are overwritten, in bits
// before matrix and offset, so these do not change the duration. At 860 bits per mm, 8600 bits at
// 860 bits per ms take 10 ms, and the machine is given 1000 mm/s. The laser is on for this one
// move only.
double SimListCard::MoveTo(double x, double y, bool marking) {
    const double length = std::hypot(x - x_, y - y_);
    const double speed = marking ? markSpeed_ : jumpSpeed_;
    double mx = 0, my = 0;
    ToMm(x, y, mx, my);
    const double mmPerSecond = bitsPerMm_ > 0 ? speed * 1000.0 / bitsPerMm_ : 0.0;
    machine_.SetHeadLaser(head_, marking);
    machine_.MoveHead(head_, mx, my, mmPerSecond);
    machine_.SetHeadLaser(head_, false);
    x_ = x;
    y_ = y;
    return speed > 0 ? length / speed : 0.0;
}

void SimListCard::Add(Item item) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (openList_ != 0) {
        lists_[openList_].push_back(std::move(item));
    } else {
        // The returned duration is dropped, so a command run outside a list never makes the card
        // busy.
        item();
    }
}

// Only this list is emptied; others keep their entries. lastLoaded_ survives CloseList, so
// ExecuteAfterCurrent can still find the list. In both fields 0 stands for no list.
void SimListCard::OpenList(int list) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    openList_ = list;
    lastLoaded_ = list;
    lists_[list].clear();
}

void SimListCard::CloseList() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    openList_ = 0;
}

bool SimListCard::ListOpen() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return openList_ != 0;
}

int SimListCard::ListEntries(int list) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = lists_.find(list);
    return it == lists_.end() ? 0 : static_cast<int>(it->second.size());
}

bool SimListCard::Execute(int list) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = lists_.find(list);
    if (it == lists_.end()) return false;
    // Running the open list ends its loading, so later list commands run at once. A different open
    // list stays open.
    if (openList_ == list) openList_ = 0;
    const uint64_t now = TickMs();
    double total = 0;
    for (auto& item : it->second) total += item();
    lastListMs_ = total;
    // A list started while the card is busy adds its time to the end of the current one. With
    // busyUntil_ 1500, now 1000 and a total of 200.3 ms, the card is busy until 1701; an idle card
    // would be until 1201. Rounding up once per list keeps short entries from being lost.
    busyUntil_ = std::max(busyUntil_, now) + static_cast<uint64_t>(std::ceil(total));
    return true;
}

void SimListCard::ExecuteAfterCurrent() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Only a running card changes over to the next list.
    if (Busy() && lastLoaded_ != 0) Execute(lastLoaded_);
}

// The list's moves were already applied by Execute, so this only ends the waiting time and turns
// the laser off; lists and position stay.
void SimListCard::Stop() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    busyUntil_ = 0;
    machine_.SetHeadLaser(head_, false);
}

bool SimListCard::Busy() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return TickMs() < busyUntil_;
}

double SimListCard::LastListSeconds() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return lastListMs_ / 1000.0;
}

void SimListCard::Jump(double x, double y) {
    Add([this, x, y] { return MoveTo(x, y, false); });
}

void SimListCard::Mark(double x, double y) {
    Add([this, x, y] {
        // Sent before the move so that the machine has the current gate, frequency and duty when
        // it records the vector.
        ApplyLaser();
        return MoveTo(x, y, true);
    });
}

void SimListCard::Arc(double cx, double cy, double degrees) {
    Add([this, cx, cy, degrees] {
        ApplyLaser();
        const double sweep = -degrees * kPi / 180.0;  // positive angles turn clockwise
        // Radius and start angle come from the position when the entry runs, not when it was
        // loaded, so the entries before it decide the arc.
        const double r = std::hypot(x_ - cx, y_ - cy);
        const double a0 = std::atan2(y_ - cy, x_ - cx);
        // Rounding up keeps each chord within the step of 2 degrees: an arc of 5 degrees becomes 3
        // chords. A zero angle still gives one.
        const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kArcStep)));
        double ms = 0;
        for (int k = 1; k <= n; ++k) {
            // Each angle is worked out from the start, so rounding errors do not build up along
            // the arc.
            const double a = a0 + sweep * k / n;
            ms += MoveTo(cx + r * std::cos(a), cy + r * std::sin(a), true);
        }
        return ms;
    });
}

// Takes time only and sends nothing to the machine; negative times count as 0.
void SimListCard::Pulse(double microseconds) {
    Add([microseconds] { return std::max(0.0, microseconds) / 1000.0; });
}

void SimListCard::JumpSpeed(double bitsPerMs) {
    Add([this, bitsPerMs] {
        jumpSpeed_ = bitsPerMs;
        return 0.0;
    });
}

void SimListCard::MarkSpeed(double bitsPerMs) {
    Add([this, bitsPerMs] {
        markSpeed_ = bitsPerMs;
        return 0.0;
    });
}

void SimListCard::Timing(double frequencyHz, double dutyPercent) {
    Add([this, frequencyHz, dutyPercent] {
        frequency_ = frequencyHz;
        duty_ = dutyPercent;
        ApplyLaser();
        return 0.0;
    });
}

// Affects later moves only. The head stays where it is, and x_ and y_ remain in bits before the
// matrix.
void SimListCard::Matrix(double m11, double m12, double m21, double m22) {
    Add([this, m11, m12, m21, m22] {
        m11_ = m11, m12_ = m12, m21_ = m21, m22_ = m22;
        return 0.0;
    });
}

void SimListCard::MatrixElement(int row, int column, double value) {
    Add([this, row, column, value] {
        double* m[2][2] = {{&m11_, &m12_}, {&m21_, &m22_}};
        // A row or column outside 1 to 2 changes nothing, but the entry still counts in the list.
        if (row >= 1 && row <= 2 && column >= 1 && column <= 2) *m[row - 1][column - 1] = value;
        return 0.0;
    });
}

void SimListCard::Offset(double x, double y) {
    Add([this, x, y] {
        ox_ = x;
        oy_ = y;
        return 0.0;
    });
}

void SimListCard::Gate(bool open) {
    Add([this, open] {
        gate_ = open;
        ApplyLaser();
        return 0.0;
    });
}

void SimListCard::Entry() {
    Add([] { return 0.0; });
}

// This and the other immediate commands bypass Add, so they act even while a list is open for
// loading. Entries run later can override what they set.
void SimListCard::LaserSignal(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    signal_ = on;
    ApplyLaser();
}

void SimListCard::GateNow(bool open) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    gate_ = open;
    ApplyLaser();
}

void SimListCard::GotoNow(double x, double y) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    MoveTo(x, y, false);
}

void SimListCard::TimingNow(double frequencyHz, double dutyPercent) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    frequency_ = frequencyHz;
    duty_ = dutyPercent;
    ApplyLaser();
}

void SimListCard::MatrixNow(double m11, double m12, double m21, double m22) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    m11_ = m11, m12_ = m12, m21_ = m21, m22_ = m22;
}

void SimListCard::OffsetNow(double x, double y) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ox_ = x;
    oy_ = y;
}

void SimListCard::SetBitsPerMm(double bitsPerMm) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bitsPerMm_ = bitsPerMm;
}

double SimListCard::BitsPerMm() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return bitsPerMm_;
}

// Gives the last commanded point before matrix and offset. After Execute that is already the
// list's end point, even while the card is still busy.
void SimListCard::PositionBits(double& x, double& y) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    x = x_;
    y = y_;
}

bool SimListCard::LaserEnabled() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return signal_ && gate_;
}

}  // namespace platform::machine
