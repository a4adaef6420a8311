#pragma once
// A list-based galvo scanner card on one scan head of the simulated machine: the core
// that the simulated SCANLAB libraries (platform/rtc4, platform/rtc5) drive through
// their own calls.
//
// Commands either run at once (control commands) or go into the list being loaded
// (list commands; with no list open they run at once). Executing a list applies its
// effects to the machine right away and keeps the card busy on platform::Clock until
// the list's duration has passed: jumps and marks their length over their speed, arcs
// their length, pulses and dwells their time.
//
// Coordinates are card bits; a bit is 1 / BitsPerMm millimetres at the head (the
// calibration the correction table gives), after the card's matrix and offset.
// The laser fires during marks when the laser signals are on and the gate is open;
// marked vectors carry the card's pulse frequency and duty.
//
// Thread-safety: every public operation takes the card's lock.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace platform::machine {

class Machine;

class SimListCard {
public:
    SimListCard(Machine& machine, int head, double defaultBitsPerMm = 860.0);

    /// Power-on state: no lists, laser signals on, gate open, position 0.
    void Reset();

    // ---- lists ----
    /// Opens a list for loading (its old entries are dropped).
    void OpenList(int list);
    /// Ends loading; later list commands run at once again.
    void CloseList();
    bool ListOpen();
    /// Entries of a list.
    int ListEntries(int list);
    /// Runs a list (an open list is closed first); false when it does not exist.
    bool Execute(int list);
    /// After the running list, run the list loaded last (auto change).
    void ExecuteAfterCurrent();
    /// Ends execution at once.
    void Stop();
    /// True while the last executed list's time has not passed.
    bool Busy();
    /// Duration of the last executed list, seconds.
    double LastListSeconds();

    // ---- list commands (added to the open list, else run at once) ----
    void Jump(double x, double y);
    void Mark(double x, double y);
    /// Arc about a centre from the current position, angle in degrees, positive clockwise.
    void Arc(double cx, double cy, double degrees);
    void Pulse(double microseconds);
    void JumpSpeed(double bitsPerMs);
    void MarkSpeed(double bitsPerMs);
    /// Pulse timing: frequency in Hz, duty in percent.
    void Timing(double frequencyHz, double dutyPercent);
    void Matrix(double m11, double m12, double m21, double m22);
    /// One element of the matrix, row and column 1 or 2.
    void MatrixElement(int row, int column, double value);
    void Offset(double x, double y);
    void Gate(bool open);
    /// Any other list entry that only takes its place (timer, delays, modes).
    void Entry();

    // ---- control commands (always at once) ----
    void LaserSignal(bool on);
    void GateNow(bool open);
    void GotoNow(double x, double y);
    void TimingNow(double frequencyHz, double dutyPercent);
    void MatrixNow(double m11, double m12, double m21, double m22);
    void OffsetNow(double x, double y);

    /// The calibration of the head: bits per millimetre (tests).
    void SetBitsPerMm(double bitsPerMm);
    double BitsPerMm();
    void PositionBits(double& x, double& y);
    bool LaserEnabled();

private:
    using Item = std::function<double()>;  // runs one entry, answers its duration in ms

    void Add(Item item);
    double MoveTo(double x, double y, bool marking);
    void ApplyLaser();
    void ToMm(double x, double y, double& mx, double& my) const;

    Machine& machine_;
    const int head_;
    std::recursive_mutex mutex_;
    double defaultBitsPerMm_;
    double bitsPerMm_;
    std::map<int, std::vector<Item>> lists_;
    int openList_ = 0;
    int lastLoaded_ = 0;
    bool autoChange_ = false;
    double x_ = 0, y_ = 0;  // bits
    double jumpSpeed_ = 0, markSpeed_ = 0;  // bits per ms
    double m11_ = 1, m12_ = 0, m21_ = 0, m22_ = 1, ox_ = 0, oy_ = 0;
    bool signal_ = true;
    bool gate_ = true;
    double frequency_ = 50000, duty_ = 0;
    uint64_t busyUntil_ = 0;
    double lastListMs_ = 0;
};

}  // namespace platform::machine
