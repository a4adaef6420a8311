#pragma once
// The scan board behind the simulated controller: a programme buffer of G-code lines
// executed on a scan head of the simulated machine. Packets "$NNNN|line|line|" are split
// into lines; while the buffer runs every line is scheduled on arrival unless execution
// is held (tests of buffer flow).
//
// The board of "gmbuf" drives head 1; with head 2's axes defined (two heads in step) it
// drives head 2 with the same moves through head 2's correction. The board of "gmbuf2"
// drives head 2 alone. Laser lines: "M1"/"M2" switch the first laser, "M3"/"M4" the
// second; head 1 fires with the first, head 2 with the second once a programme has
// switched it, else with the first (one source split over both heads).
//
// Timing: each line takes its time on platform::Clock (moves their length over the
// speed, dwells and laser delays their microseconds); a line counts as remaining until
// its time has passed. Its effect on the machine (head position, marked vectors) is
// applied when it is scheduled.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace platform::machine {
class Machine;
}

namespace platform::varnel {

/// What a simulated device received is kept for tests and for the controller's log
/// upload, up to this many lines: a demo session polls its controller for hours and
/// sends every vector of every panel, and lines kept without end grow the program
/// without end. At the bound the older half goes, so the newest lines stay in order.
/// The longest runs of the program's tests (hours on a virtual clock) send a quarter.
constexpr std::size_t kKeptLines = std::size_t{1} << 20;

inline void KeepLine(std::vector<std::string>& lines, std::string line) {
    if (lines.size() >= kKeptLines)
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kKeptLines / 2));
    lines.push_back(std::move(line));
}

struct ScanCorrection {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, ox = 0, oy = 0;
};

class SimScanBoard {
public:
    /// head: the head the board's programme drives (1 or 2).
    explicit SimScanBoard(machine::Machine& machine, int head = 1) : machine_(machine), head_(head) {}

    void Reset();
    void OpenBuffer();
    void CloseBuffer();
    bool IsBufferOpen() const { return open_; }
    /// Queues a line or a packet; false when the text is not a well-formed packet.
    /// prefixLength: characters of an address prefix ("@G1<") the sender counted in the
    /// packet's length.
    bool Receive(const std::string& text, int prefixLength = 0);
    /// "RL", "R": the buffer runs; lines execute while not held.
    void Run();
    /// "BSM": the board stops executing and reports 'S' until "BSG".
    void StartHandshake() { handshake_ = answersHandshake_; }
    /// A board that never enters its start handshake (tests of the sender's time-out).
    void SetAnswersHandshake(bool answers) { answersHandshake_ = answers; }
    void EndHandshake() { handshake_ = false; Run(); }
    void SetCorrection(const ScanCorrection& c) { correction_[0] = c; }
    ScanCorrection Correction() const { return correction_[0]; }
    /// Correction of head 1 or 2 ("CSLT 1", "CSLT 2").
    void SetHeadCorrection(int head, const ScanCorrection& c) { correction_[head == 2 ? 1 : 0] = c; }
    ScanCorrection HeadCorrection(int head) const { return correction_[head == 2 ? 1 : 0]; }
    /// Head 2 follows head 1's programme (its axes are defined in coordinate system 3).
    void SetDrivesSecondHead(bool on) { mirror_ = on; }
    /// Holds or releases execution (tests).
    void Hold(bool hold);

    /// Lines not yet finished: waiting, or scheduled and still running on the clock.
    int Remaining();
    /// State letter for "PR": 'S' in the start handshake, 'B' while lines remain and the
    /// buffer runs, 'I' otherwise.
    char State();
    /// The platform-1 origin the fly programme named ("FG Z", mm). A list that syncs its
    /// windows to the stage ("G80X"/"G80Y") is a fly list: its points are job points, and
    /// the galvo follows the moving stage, so each point lands at the point plus the origin.
    void SetFlyOrigin(double x, double y) {
        flyOriginX_ = x;
        flyOriginY_ = y;
    }
    /// The run-up start of the fly unit ("FG S", mm): a window sync line ("G80X v") holds
    /// the list until the stage, coming from there, has reached v.
    void SetFlyStart(double x, double y) {
        flyStartX_ = x;
        flyStartY_ = y;
    }
    /// Runs what became due since the last call (a held window sync).
    void Poll() { Drain(); }
    /// The lines received, in order (tests): all of them, or the newest when more
    /// than kKeptLines came.
    const std::vector<std::string>& Received() const { return received_; }
    int PacketErrors() const { return packetErrors_; }

private:
    void Drain();
    void Execute(const std::string& line);
    double Duration(const std::string& line) const;  // ms
    void MoveTo(double x, double y);
    void ArcTo(double x, double y, double i, double j, bool clockwise);
    void ApplyLasers();

    machine::Machine& machine_;
    const int head_;
    bool mirror_ = false;
    bool laser1_ = false, laser2_ = false;
    bool secondLaserUsed_ = false;
    bool open_ = false;
    bool running_ = false;
    bool held_ = false;
    bool handshake_ = false;
    bool answersHandshake_ = true;
    std::deque<std::string> pending_;
    std::vector<std::string> received_;
    int packetErrors_ = 0;
    double x_ = 0, y_ = 0;    // programme position, mm
    double speed_ = 0;
    std::deque<double> ends_;  // clock time (ms) at which each scheduled line ends
    double cursor_ = 0;        // end of the last scheduled line
    ScanCorrection correction_[2];
    bool flying_ = false;
    double flyOriginX_ = 0, flyOriginY_ = 0;
    double flyStartX_ = 0, flyStartY_ = 0;
    bool SyncReached(const std::string& line);
};

}  // namespace platform::varnel
