#pragma once
// The maker's motion controller, simulated: an interpreter of its text command
// language acting on the simulated machine.
//
// Language (as the program uses it; numbers in decimal, commands case-insensitive):
//   "&n"                       address coordinate system n
//   "#m->sX" ... "#m->s"       define motor m with s counts per mm (X, Y, Z, J or none);
//                              motors 9 and 10 in system 2 are scan head 1's galvos;
//                              "#m->" replies the definition ("#1->1000X")
//   "#mP" "#mV" "#mMS"         position (counts), velocity (counts/ms), status bits
//   "#mj=c" "#mj:d" "#mj+" "#mj-" "#mj/" "#mk" "#mhm" "#mhmz" "#mJC"
//   "a"                        abort all motion
//   "Inn", "Inn=v", "Pnn", "Pnn=v", "Mnn", "Mnn=v"   variables (M: IO words, see below)
//   "VER"                      "[V<version word>] MCC:<yyyymmdd> SN:SIM0001 "
//   "open buffer" "close buffer" "open gmbuf" "close gmbuf" "PR" "R" "RL" "BSM" "BSG"
//   "SPWM MODE|OPEN|CLOSE|f,duty" "G12XonYoff" "CSLT 1,m11,m12,m21,m22,ox,oy" "FLC ..."
//                              (after "SPWM MODE" the programme's "M1"/"M2" lines fire the
//                              laser; "SPWM OPEN"/"CLOSE" switch the output outside a list)
//   "save" "Save"
//   "#nDv"                     analog output n (1..8) to v volts
//   "*EAIn"                    the power meter on analog input n (1 or 2), in W
// Second head: "#11->sX" and "#12->sY" in coordinate system 3 make head 2 follow the
// programme of "gmbuf" (two heads in step); "open gmbuf2"/"close gmbuf2" give head 2 a
// programme of its own. "CSLT 2,...", "G13XonYoff" and "SPWM2 ..." set head 2's
// correction and second laser. A command or line prefixed "@G1<" or "@G2<" is
// addressed to the board of head 1 or 2 ("@G2<PR", "@G2<RL", "@G2<$0016|...|").
// M-variables: M40-M47 outputs 0-7, M30-M37 outputs 8-15, M48 outputs 0-7 as a byte,
// M38 outputs 8-15, M39 the word; M50-M57 inputs 0-7, M60-M67 inputs 8-15, M69 and M58
// input words; M<m>03 home-complete flag and M<m>05 in-position flag of motor m; output 3 (M43, also through M48 and
// M39) drives the laser gate of the heads (open when it equals I30, which starts at 1).
// Other variables are stored.
//
// A move whose target lies at or beyond a limit switch answers an error (result 1,
// reply "ERR: LIMIT"): the motor runs into the switch. Unknown commands answer 0 with an
// empty reply and are listed in UnknownCommands().
//
// Thread-safety: each controller has its own lock; calls from any thread are safe.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/varnel/sim_scan_board.h"

namespace platform::varnel {

/// The simulated controller's version word: a board without two-dimensional flying.
inline constexpr const char* kSimVersionWord = "A0800-SIM";

class SimController {
public:
    explicit SimController(int card);

    /// The controller of a number (1 is the primary); created on first use.
    static SimController& Get(int card);
    /// Every controller back to its state at power-on (and the machine too).
    static void ResetAll();

    int Config(int port, const std::string& address);
    int Open();
    int Close();
    bool IsOpen();
    /// Executes a command; 0 on success.
    int Command(const std::string& command, std::string& reply);
    /// A programme line or packet; 0 on success.
    int SendLine(const std::string& line);

    // ---- test access ----
    /// The commands and lines received since the last ClearLog: all of them, or the
    /// newest when more than kKeptLines came.
    std::vector<std::string> Log();
    void ClearLog();
    std::vector<std::string> UnknownCommands();
    /// Holds the execution of both programme buffers.
    void HoldExecution(bool hold);
    int MotionBufferLines();
    /// The board; its accessors are for a quiet controller (no other thread calling).
    SimScanBoard& Board() { return board_; }
    /// The board of head 2's own programme ("gmbuf2").
    SimScanBoard& Board2() { return board2_; }
    /// Every line the board received, copied under the controller's lock.
    std::vector<std::string> BoardLines();
    /// Lines waiting in the board's buffer, under the controller's lock.
    int BoardRemaining();
    void SetFirmwareDate(const std::string& yyyymmdd);
    /// What "VER" answers between "[V" and "]" (kSimVersionWord after a reset).
    void SetVersionWord(const std::string& word);
    /// A network address at which configuring the card fails, as for a controller that
    /// does not answer there (none after a reset).
    void SetUnreachableAddress(const std::string& address);
    /// "open buffer" fails while set, as on a controller whose motion programme buffer
    /// is taken (not after a reset).
    void RefuseMotionBuffer(bool refuse);
    double Variable(char letter, int number);
    void SetVariable(char letter, int number, double value);
    int Port() const { return port_; }
    std::string Address() const { return address_; }

private:
    void ResetLocked();
    int Execute(const std::string& command, std::string& reply);
    int MotorCommand(const std::string& c, std::string& reply);
    int VariableCommand(const std::string& c, std::string& reply);
    bool ReadM(int number, double& value);
    bool WriteM(int number, double value);
    void DrainMotion();
    /// One line of a fly motion programme; false while it must wait.
    bool ExecuteFlyLine(const std::string& line);
    void ApplyTiming(int head, double onUs, double offUs);
    int BoardCommand(SimScanBoard& board, const std::string& command, std::string& reply);
    std::string StatusReply(SimScanBoard& board, int motionLines);

    int card_;
    std::recursive_mutex mutex_;
    bool open_ = false;
    int port_ = 0;
    std::string address_;
    int coordinateSystem_ = 1;
    std::string firmwareDate_ = "20220315";
    std::string versionWord_ = kSimVersionWord;
    std::string unreachableAddress_;
    bool refuseMotionBuffer_ = false;
    std::map<int, double> i_, p_, m_;
    std::vector<std::string> log_;
    std::vector<std::string> unknown_;
    bool motionOpen_ = false;
    bool held_ = false;
    std::vector<std::string> motionLines_;
    SimScanBoard board_;
    SimScanBoard board2_;
    bool secondPwmUsed_ = false;  // head 2 has laser commands of its own
    bool twoProgrammes_ = false;  // "gmbuf2" was opened: head 2 has its own programme
    bool flyGo_ = false;          // the board's start handshake ended since "gatgat"
};

}  // namespace platform::varnel
