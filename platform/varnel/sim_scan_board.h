#pragma once
// The scan board behind the simulated controller: its programme buffer ("gmbuf") of
// G-code lines, executed on scan head 1 of the simulated machine. Packets
// "$NNNN|line|line|" are split into lines; while the buffer runs every line is
// scheduled on arrival unless execution is held (tests of buffer flow).
//
// Timing: each line takes its time on platform::Clock (moves their length over the
// speed, dwells and laser delays their microseconds); a line counts as remaining until
// its time has passed. Its effect on the machine (head position, marked vectors) is
// applied when it is scheduled.

#include <cstdint>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace platform::machine {
class Machine;
}

namespace platform::varnel {

struct ScanCorrection {
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, ox = 0, oy = 0;
};

class SimScanBoard {
public:
    explicit SimScanBoard(machine::Machine& machine) : machine_(machine) {}

    void Reset();
    void OpenBuffer();
    void CloseBuffer();
    bool IsBufferOpen() const { return open_; }
    /// Queues a line or a packet; false when the text is not a well-formed packet.
    bool Receive(const std::string& text);
    /// "RL", "R": the buffer runs; lines execute while not held.
    void Run();
    /// "BSM": the board stops executing and reports 'S' until "BSG".
    void StartHandshake() { handshake_ = answersHandshake_; }
    /// A board that never enters its start handshake (tests of the sender's time-out).
    void SetAnswersHandshake(bool answers) { answersHandshake_ = answers; }
    void EndHandshake() { handshake_ = false; Run(); }
    void SetCorrection(const ScanCorrection& c) { correction_ = c; }
    ScanCorrection Correction() const { return correction_; }
    /// Holds or releases execution (tests).
    void Hold(bool hold);

    /// Lines not yet finished: waiting, or scheduled and still running on the clock.
    int Remaining();
    /// State letter for "PR": 'S' in the start handshake, 'R' while lines remain and the
    /// buffer runs, 'I' otherwise.
    char State();
    /// Every line received, in order (tests).
    const std::vector<std::string>& Received() const { return received_; }
    int PacketErrors() const { return packetErrors_; }

private:
    void Drain();
    void Execute(const std::string& line);
    double Duration(const std::string& line) const;  // ms
    void MoveTo(double x, double y);
    void ArcTo(double x, double y, double i, double j, bool clockwise);

    machine::Machine& machine_;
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
    ScanCorrection correction_;
};

}  // namespace platform::varnel
