/*
 * Answers the text commands of a motion and laser controller out of a simulated machine, with one
 * controller object per card. Command trims a text and gives it to Execute, which tries the known
 * forms in order and passes motor and variable texts to their own methods. SendLine instead puts
 * programme lines into a scan board's buffer or the motion queue, and DrainMotion works off that
 * queue through Execute and ExecuteFlyLine. Motor, output and laser state sits in the one shared
 * Machine, while variables, flags and queues belong to the controller and are guarded by its
 * mutex. Both entry points refuse everything until Open has been called, and programme lines also
 * need an open buffer.
 */
#include "platform/varnel/sim_controller.h"

#include <cctype>
#include <cmath>

#include "platform/core/text.h"
#include "platform/machine/machine.h"

namespace platform::varnel {

namespace {

using machine::Machine;

// An unrecognised command also answers kOk and is recorded in unknown_; kError stands for refused,
// malformed or failed ones.
constexpr int kOk = 0;
constexpr int kError = 1;

// The cast matters because isspace is undefined for negative char values. A text of blanks only
// gives an empty string, which Execute accepts as nothing to do.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool StartsNoCase(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && EqualsNoCase(std::string_view(s).substr(0, prefix.size()), prefix);
}

std::string Number(double v) {
    // Whole values below 1e15 are written without decimals, others with four: 3.0 gives "3" and
    // 2.5 gives "2.5000".
    if (v == std::floor(v) && std::fabs(v) < 1e15) return FormatC("%.0f", v);
    return FormatC("%.4f", v);
}

// Reads digits at pos; false when there are none.
bool Digits(const std::string& s, size_t& pos, int& value) {
    // On success pos ends on the first character after the digits: for "#12->1000X" it goes from 1
    // to 3 and value is 12. On failure pos has not moved.
    const size_t start = pos;
    value = 0;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) value = value * 10 + (s[pos++] - '0');
    return pos > start;
}

// Guards the map only, as each controller has its own mutex. ResetAll takes this one first and a
// controller's second; code that needs both must keep that order or risk a deadlock.
std::mutex g_registryMutex;
std::map<int, std::unique_ptr<SimController>>& Registry() {
    static std::map<int, std::unique_ptr<SimController>> registry;
    return registry;
}

}  // namespace

SimController::SimController(int card)
    : card_(card), board_(Machine::Instance(), 1), board2_(Machine::Instance(), 2) {
    // Called without the lock, which is fine here because no other thread can know the object yet.
    ResetLocked();
}

// Creates the controller on the first request for a card. Entries are never removed from the map
// here, so the returned reference stays valid while other cards are added and through ResetAll.
SimController& SimController::Get(int card) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    auto& slot = Registry()[card];
    if (!slot) slot = std::make_unique<SimController>(card);
    return *slot;
}

void SimController::ResetAll() {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    for (auto& [card, c] : Registry()) {
        std::lock_guard<std::recursive_mutex> l(c->mutex_);
        c->ResetLocked();
    }
    // The machine is shared by all cards, so it is reset once, after the loop over them.
    Machine::Instance().Reset();
}

// The caller holds mutex_, except in the constructor. The test settings (firmware date, version
// word, unreachable address, refused buffer) go back to their defaults too, so one test's set-up
// does not reach the next.
void SimController::ResetLocked() {
    open_ = false;
    port_ = 0;
    address_.clear();
    coordinateSystem_ = 1;
    firmwareDate_ = "20220315";
    versionWord_ = kSimVersionWord;
    unreachableAddress_.clear();
    refuseMotionBuffer_ = false;
    i_.clear();
    p_.clear();
    m_.clear();
    // Has to follow the clear. With the entry missing, WriteM would compare output 3 with 0 and
    // open the gate on a low output.
    i_[30] = 1;  // laser gate level
    log_.clear();
    unknown_.clear();
    motionOpen_ = false;
    held_ = false;
    motionLines_.clear();
    board_.Reset();
    board2_.Reset();
    secondPwmUsed_ = false;
    twoProgrammes_ = false;
    flyGo_ = false;
}

int SimController::Config(int port, const std::string& address) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // While no unreachable address is set, each address is accepted. A refusal keeps the port and
    // address of the previous call.
    if (!unreachableAddress_.empty() && address == unreachableAddress_) return kError;
    port_ = port;
    address_ = address;
    return kOk;
}

int SimController::Open() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    open_ = true;
    return kOk;
}

int SimController::Close() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Closing twice is an error. Closing changes nothing but the flag; variables, buffers and
    // queued lines stay until a reset.
    if (!open_) return kError;
    open_ = false;
    return kOk;
}

bool SimController::IsOpen() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return open_;
}

std::vector<std::string> SimController::Log() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return log_;
}

void SimController::ClearLog() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    log_.clear();
}

std::vector<std::string> SimController::UnknownCommands() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return unknown_;
}

void SimController::HoldExecution(bool hold) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    held_ = hold;
    board_.Hold(hold);
    board2_.Hold(hold);
    // On release this runs the lines that queued up meanwhile; while the hold is on it returns at
    // once.
    DrainMotion();
}

std::vector<std::string> SimController::BoardLines() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return board_.Received();
}

int SimController::BoardRemaining() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return board_.Remaining();
}

int SimController::MotionBufferLines() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return static_cast<int>(motionLines_.size());
}

void SimController::SetFirmwareDate(const std::string& yyyymmdd) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    firmwareDate_ = yyyymmdd;
}

void SimController::SetVersionWord(const std::string& word) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    versionWord_ = word;
}

void SimController::SetUnreachableAddress(const std::string& address) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    unreachableAddress_ = address;
}

void SimController::RefuseMotionBuffer(bool refuse) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    refuseMotionBuffer_ = refuse;
}

double SimController::Variable(char letter, int number) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::string reply;
    // Takes the same path as a sent command but skips the open check and the log, so a variable
    // can be looked at on a closed controller.
    Execute(FormatC("%c%d", letter, number), reply);
    return ParseRealPrefix(reply);
}

void SimController::SetVariable(char letter, int number, double value) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::string reply;
    // Has the side effects of a sent assignment, such as the laser gate or a motor speed. The text
    // form rounds to six decimals, so 0.1234567 arrives as 0.123457.
    Execute(FormatC("%c%d=%.6f", letter, number, value), reply);
}

int SimController::Command(const std::string& command, std::string& reply) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    reply.clear();
    // Logged before the open check, so commands refused on a closed controller appear in the log
    // as well.
    KeepLine(log_, command);
    if (!open_) return kError;
    const int result = Execute(Trim(command), reply);
    // The command may have freed a waiting line: "BSG" sets flyGo_, and this call then gets past
    // the "G95" at the front of the queue. The result returned is still the command's own.
    DrainMotion();
    board_.Poll();
    return result;
}

int SimController::SendLine(const std::string& line) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    KeepLine(log_, line);
    if (!open_) return kError;
    // The target is chosen in a fixed order: a board named by the prefix, then the first board if
    // its buffer is open, then the motion queue. With both buffers open, a line without prefix
    // therefore goes to the board.
    if (line.rfind("@G1<", 0) == 0 || line.rfind("@G2<", 0) == 0) {
        SimScanBoard& board = line[2] == '2' ? board2_ : board_;
        if (!board.IsBufferOpen()) return kError;
        return board.Receive(line.substr(4), 4) ? kOk : kError;
    }
    if (board_.IsBufferOpen()) return board_.Receive(line) ? kOk : kError;
    if (!motionOpen_) return kError;
    motionLines_.push_back(line);
    // Without a hold a line runs as soon as it arrives, so the queue keeps only what waits behind
    // a running move or a "G95".
    DrainMotion();
    return kOk;
}

bool SimController::ExecuteFlyLine(const std::string& line) {
    // The fly programme's moves ("G01X..Y.."/"G00X..Y..", absolute mm) run one after the
    // other on the stage; "G95" holds the programme at the run-up start until the board's
    // start handshake ends ("BSG"); speeds and dwells take no effect here.
    Machine& machine = Machine::Instance();
    // False means "not yet": DrainMotion leaves the line at the front and tries it again later.
    // Nothing may therefore be changed before a false return.
    if (line.rfind("G95", 0) == 0) return flyGo_;
    if (line.rfind("G01X", 0) != 0 && line.rfind("G00X", 0) != 0) return true;
    // Both axes must have stopped before the next move starts, or a motor would get a new target
    // while still on its way to the previous one.
    if (machine.Motor(1).moving || machine.Motor(2).moving) return false;
    const size_t y = line.find('Y');
    if (y == std::string::npos) return true;
    // "G01X10Y-5" gives 10 and -5; at a scale of 1000 the motors go to 10000 and -5000. A motor
    // without a scale is taken as 1000 per mm.
    const double x = ParseRealPrefix(std::string_view(line).substr(4));
    const double yv = ParseRealPrefix(std::string_view(line).substr(y + 1));
    const auto scale = [&](int motor) {
        const double s = machine.Motor(motor).scale;
        return s != 0 ? s : 1000.0;
    };
    machine.MoveTo(1, x * scale(1));
    machine.MoveTo(2, yv * scale(2));
    return true;
}

void SimController::DrainMotion() {
    // The motion programme runs while its buffer is closed again or while lines arrive;
    // each line is a command of the same language, or a move of a fly programme.
    while (!held_ && !motionLines_.empty()) {
        std::string line = Trim(motionLines_.front());
        // The digit after the G separates moves from commands such as "gatgat", which go to
        // Execute.
        const bool flyLine = line.size() > 1 && (line[0] == 'G' || line[0] == 'g') && std::isdigit(
                                 static_cast<unsigned char>(line[1]));
        if (flyLine && !ExecuteFlyLine(line)) return;
        // Removed before it runs, because Execute can come back here through "@M1<PR" and would
        // find the same line at the front again, without end.
        motionLines_.erase(motionLines_.begin());
        if (flyLine) continue;
        std::string ignored;
        // Reply and result are dropped, so a failing line does not stop the rest of the programme.
        Execute(line, ignored);
    }
}

void SimController::ApplyTiming(int head, double onUs, double offUs) {
    // The times are microseconds: 10 on and 40 off make a period of 50, so 20000 Hz at 20 percent
    // duty. A period of zero or less leaves the timing unchanged and avoids the division.
    const double period = onUs + offUs;
    if (period <= 0) return;
    Machine::Instance().SetHeadTiming(head, 1e6 / period, onUs * 100.0 / period);
    // Without laser commands of its own head 2 shares the first laser.
    if (head == 1 && !secondPwmUsed_) Machine::Instance().SetHeadTiming(2, 1e6 / period, onUs * 100.0 / period);
}

std::string SimController::StatusReply(SimScanBoard& board, int motionLines) {
    const int lines = board.Remaining() + motionLines;
    // The board's start handshake shows whatever the motion programme does.
    const char boardState = board.State();
    // 'S' goes before everything else; otherwise waiting motion lines show 'B' even when the board
    // itself has finished. With 3 board lines, 2 motion lines, no handshake and a closed buffer
    // the reply is "5,B,0,0,N".
    const char state = boardState == 'S' ? 'S' : (motionLines == 0 ? boardState : 'B');
    return FormatC("%d,%c,%d,%d,%c", lines, state, 0, 0, board.IsBufferOpen() ? 'R' : 'N');
}

// Handles what follows "@G1<" or "@G2<". Its "PR" counts this board's lines alone, while the plain
// "PR" in Execute adds the waiting motion lines.
int SimController::BoardCommand(SimScanBoard& board, const std::string& c, std::string& reply) {
    if (EqualsNoCase(c, "PR")) {
        reply = StatusReply(board, 0);
        return kOk;
    }
    if (EqualsNoCase(c, "R") || EqualsNoCase(c, "RL")) {
        board.Run();
        return kOk;
    }
    KeepLine(unknown_, c);
    return kOk;
}

// The order of the tests matters: "FG Z" and "FG S" must come before the general "FG ", which
// accepts the rest without effect, and the variable letters come last. A new command has to stand
// before any general form that would also match it.
int SimController::Execute(const std::string& c, std::string& reply) {
    Machine& machine = Machine::Instance();
    if (c.empty()) return kOk;
    if (c[0] == '&') {
        // Remembered for the "#m->" definitions that follow, so "&2" has to be sent before the
        // motors of system 2 are defined.
        coordinateSystem_ = ParseIntPrefix(std::string_view(c).substr(1));
        return kOk;
    }
    if (c[0] == '#') return MotorCommand(c, reply);
    if (StartsNoCase(c, "*EAI")) {
        reply = Number(machine.PowerMeterReading(ParseIntPrefix(std::string_view(c).substr(4))));
        return kOk;
    }
    if (c.rfind("@G1<", 0) == 0 || c.rfind("@G2<", 0) == 0) return BoardCommand(c[2] == '2' ? board2_ : board_, c.substr(4), reply);
    if (EqualsNoCase(c, "a")) {
        for (int m = 1; m <= machine::kMotorCount; ++m) machine.Hold(m);
        return kOk;
    }
    if (EqualsNoCase(c, "ver")) {
        // As a real controller answers: the version word's nibbles after "[V", the
        // firmware date after "MCC:" and the serial number after "SN:".
        reply = "[V" + versionWord_ + "] MCC:" + firmwareDate_ + " SN:SIM0001 ";
        return kOk;
    }
    if (EqualsNoCase(c, "save")) return kOk;
    if (StartsNoCase(c, "FG Z")) {
        const std::string arg = c.substr(4);
        // The first number is read from the front and the second from behind the comma: "FG
        // Z1.5,2" gives 1.5 and 2. Without a comma the origin stays as it was.
        const size_t comma = arg.find(',');
        if (comma == std::string::npos) return kError;
        board_.SetFlyOrigin(ParseRealPrefix(arg), ParseRealPrefix(std::string_view(arg).substr(comma + 1)));
        return kOk;
    }
    if (StartsNoCase(c, "FG S")) {
        const std::string arg = c.substr(4);
        const size_t comma = arg.find(',');
        if (comma == std::string::npos) return kError;
        board_.SetFlyStart(ParseRealPrefix(arg), ParseRealPrefix(std::string_view(arg).substr(comma + 1)));
        return kOk;
    }
    if (EqualsNoCase(c, "gatgat")) {
        // Makes the next "G95" wait again. Once "BSG" has set the flag, later "G95" lines pass
        // until this command or a reset.
        flyGo_ = false;
        return kOk;
    }
    // The follow time and the programme's end belong to the firmware.
    if (StartsNoCase(c, "FG ") || EqualsNoCase(c, "endgat") || EqualsNoCase(c, "RE")) return kOk;
    if (EqualsNoCase(c, "@M1<PR")) {
        // The lines of the motion programme still to run, the running move included.
        DrainMotion();
        // A move's line has left the queue by the time the motor runs, so it is added back here: 2
        // waiting lines and a running move answer "3". "0" means that the queue is empty and
        // motors 1 and 2 stand still.
        const bool moving = Machine::Instance().Motor(1).moving || Machine::Instance().Motor(2).moving;
        reply = FormatC("%d", static_cast<int>(motionLines_.size()) + (moving ? 1 : 0));
        return kOk;
    }
    if (EqualsNoCase(c, "open buffer")) {
        if (refuseMotionBuffer_) return kError;
        // Lines still waiting from an earlier programme stay in the queue.
        motionOpen_ = true;
        return kOk;
    }
    if (EqualsNoCase(c, "close buffer")) {
        // Only stops SendLine from taking further motion lines; those already queued still run.
        motionOpen_ = false;
        return kOk;
    }
    if (EqualsNoCase(c, "open gmbuf")) {
        board_.OpenBuffer();
        reply = "GMBUF OPEN";
        return kOk;
    }
    if (EqualsNoCase(c, "close gmbuf")) {
        board_.CloseBuffer();
        return kOk;
    }
    if (EqualsNoCase(c, "open gmbuf2")) {
        // Head 2 runs a programme of its own: it no longer follows head 1's.
        twoProgrammes_ = true;
        // Goes with twoProgrammes_, which stops a later definition of motors 11 or 12 from
        // switching this back on. Only a reset clears that flag.
        board_.SetDrivesSecondHead(false);
        board2_.OpenBuffer();
        reply = "GMBUF2 OPEN";
        return kOk;
    }
    if (EqualsNoCase(c, "close gmbuf2")) {
        board2_.CloseBuffer();
        return kOk;
    }
    if (EqualsNoCase(c, "PR")) {
        reply = StatusReply(board_, static_cast<int>(motionLines_.size()));
        return kOk;
    }
    if (EqualsNoCase(c, "R") || EqualsNoCase(c, "RL")) {
        board_.Run();
        return kOk;
    }
    if (EqualsNoCase(c, "BSM")) {
        board_.StartHandshake();
        return kOk;
    }
    if (EqualsNoCase(c, "BSG")) {
        flyGo_ = true;
        board_.EndHandshake();
        return kOk;
    }
    if (StartsNoCase(c, "SPWM")) {
        // "SPWM ..." is the first laser (and head 2's while it has none of its own),
        // "SPWM2 ..." the second.
        const bool second = c.size() > 4 && c[4] == '2';
        // Set by any "SPWM2" command, even "CLOSE". From then until a reset, plain "SPWM" and
        // "G12X" no longer reach head 2.
        if (second) secondPwmUsed_ = true;
        // The digit counts only directly after "SPWM", so values for the first laser need the
        // blank: "SPWM 20000,30" is laser 1, while "SPWM20000,30" would be read as laser 2.
        const std::string arg = Trim(c.substr(second ? 5 : 4));
        const auto forHeads = [&](auto apply) {
            if (second) {
                apply(2);
            } else {
                apply(1);
                if (!secondPwmUsed_) apply(2);
            }
        };
        if (EqualsNoCase(arg, "OPEN")) {
            forHeads([&](int h) { machine.SetHeadPwm(h, true); });
        } else if (EqualsNoCase(arg, "CLOSE")) {
            forHeads([&](int h) { machine.SetHeadPwm(h, false); });
        } else if (EqualsNoCase(arg, "MODE")) {
            // The board's set-up at Open: from now on the programme's laser lines fire the
            // output; "OPEN" and "CLOSE" switch the output on and off outside any list.
            forHeads([&](int h) { machine.SetHeadPwmListMode(h, true); });
        } else {
            const size_t comma = arg.find(',');
            if (comma == std::string::npos) return kError;
            // Frequency and duty are passed on as given, unlike "G12X..Y..", which gives on and
            // off times that ApplyTiming converts.
            const double f = ParseRealPrefix(arg), duty = ParseRealPrefix(std::string_view(arg).substr(comma + 1));
            forHeads([&](int h) { machine.SetHeadTiming(h, f, duty); });
        }
        return kOk;
    }
    if (StartsNoCase(c, "G12X") || StartsNoCase(c, "G13X")) {
        const size_t y = c.find_first_of("Yy");
        if (y == std::string::npos) return kError;
        const int head = c[2] == '3' ? 2 : 1;
        // Without this a later "G12X" would overwrite the timing that "G13X" gives head 2.
        if (head == 2) secondPwmUsed_ = true;
        ApplyTiming(head, ParseRealPrefix(std::string_view(c).substr(4)),
                    ParseRealPrefix(std::string_view(c).substr(y + 1)));
        return kOk;
    }
    if (StartsNoCase(c, "CSLT")) {
        ScanCorrection k;
        double v[7] = {};
        size_t pos = 4;
        // Reads the head number and six correction values. A missing comma before the last value
        // ends the command before either board is touched, so a short one changes nothing.
        for (int n = 0; n < 7; ++n) {
            v[n] = ParseRealPrefix(std::string_view(c).substr(pos));
            pos = c.find(',', pos);
            if (pos == std::string::npos && n < 6) return kError;
            ++pos;
        }
        k = {v[1], v[2], v[3], v[4], v[5], v[6]};
        const int head = static_cast<int>(v[0]);
        // Both boards get the values, as the first board can drive head 2 as well. Any other head
        // number is accepted without effect.
        if (head == 1 || head == 2) {
            board_.SetHeadCorrection(head, k);
            board2_.SetHeadCorrection(head, k);
        }
        return kOk;
    }
    if (StartsNoCase(c, "FLC")) {
        for (int head = 1; head <= 2; ++head) {
            // Sets the gates of both heads directly, whatever output 3 says. The next write to
            // M39, M43 or M48 decides them anew.
            if (EqualsNoCase(c, "FLC PA,1")) machine.SetHeadGate(head, true);
            if (EqualsNoCase(c, "FLC PA,0")) machine.SetHeadGate(head, false);
        }
        return kOk;
    }
    // A digit must follow the letter, so texts such as "M" or "PX" end up with the unknown
    // commands.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c[0])));
    if ((letter == 'I' || letter == 'P' || letter == 'M') && c.size() > 1 && std::isdigit(static_cast<unsigned char>(c[1])))
        return VariableCommand(c, reply);
    KeepLine(unknown_, c);
    return kOk;
}

int SimController::MotorCommand(const std::string& c, std::string& reply) {
    Machine& machine = Machine::Instance();
    size_t pos = 1;
    int motor = 0;
    if (!Digits(c, pos, motor)) return kError;
    // For "#12j=500" the motor is 12 and the rest is "j=500".
    const std::string rest = c.substr(pos);
    if (rest.rfind("->", 0) == 0) {
        size_t p = 2;
        int scale = 0;
        if (rest.size() == 2) {
            // "#m->" asks for the motor's definition.
            const auto m = machine.Motor(motor);
            // Gives "#1->1000X", or "#1->1000" when the motor has no axis letter. The temporary
            // string lives until the end of the statement, so its c_str() is valid during the
            // call.
            reply = FormatC("#%d->%.0f%s", motor, m.scale, m.axisLetter ? std::string(1, m.axisLetter).c_str() : "");
            return kOk;
        }
        if (!Digits(rest, p, scale)) return kError;
        const char axis = p < rest.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(rest[p]))) : 0;
        machine.DefineAxis(motor, scale, axis, coordinateSystem_);
        // In system 2 motors 9 and 10 carry the scale of head 1, and in system 3 motors 11 and 12
        // that of head 2. The same motors defined in another system leave the heads alone.
        if (coordinateSystem_ == 2 && (motor == 9 || motor == 10)) machine.SetHeadScale(1, scale);
        if (coordinateSystem_ == 3 && (motor == 11 || motor == 12)) {
            machine.SetHeadScale(2, scale);
            // Defining head 2's axes makes the first board drive both heads, unless "open gmbuf2"
            // has already given head 2 its own programme.
            if (!twoProgrammes_) board_.SetDrivesSecondHead(true);
        }
        return kOk;
    }
    if (rest.size() > 1 && (rest[0] == 'D' || rest[0] == 'd')) {
        // "#nDv": the analog output n, not a motor.
        machine.SetAnalogOutput(motor, ParseRealPrefix(std::string_view(rest).substr(1)));
        return kOk;
    }
    if (EqualsNoCase(rest, "P")) {
        reply = Number(std::round(machine.Motor(motor).position));
        return kOk;
    }
    if (EqualsNoCase(rest, "V")) {
        const auto s = machine.Motor(motor);
        // Converts mm/s to scale units per millisecond: 50 mm/s at a scale of 2000 reads 100. The
        // sign of the scale is dropped, and a motor at rest reads 0.
        reply = Number(s.moving ? s.speed * (s.scale != 0 ? std::fabs(s.scale) : 1000.0) / 1000.0 : 0.0);
        return kOk;
    }
    if (EqualsNoCase(rest, "MS")) {
        reply = FormatC("%u", machine.MotorStatus(motor));
        return kOk;
    }
    if (EqualsNoCase(rest, "k")) {
        machine.Kill(motor);
        return kOk;
    }
    if (EqualsNoCase(rest, "hm")) return machine.Home(motor) ? kOk : kError;
    if (EqualsNoCase(rest, "hmz")) {
        // Stopped first, so that home is not set while the motor is still travelling.
        machine.Hold(motor);
        machine.HomeHere(motor);
        return kOk;
    }
    if (rest.size() >= 2 && (rest[0] == 'j' || rest[0] == 'J')) {
        // The character after the j selects the kind of move: "#3j=5000" goes to a position,
        // "#3j:-200" moves by a distance, "#3j+" and "#3j-" run in a direction and "#3j/" stops.
        const char op = rest[1];
        bool ok = true;
        if (op == '=') {
            ok = machine.MoveTo(motor, ParseRealPrefix(std::string_view(rest).substr(2)));
        } else if (op == ':') {
            ok = machine.MoveBy(motor, ParseRealPrefix(std::string_view(rest).substr(2)));
        } else if (op == '+' || op == '-') {
            ok = machine.Jog(motor, op == '+' ? 1 : -1);
        } else if (op == '/' || op == 'C' || op == 'c') {
            machine.Hold(motor);
        } else {
            KeepLine(unknown_, c);
            return kOk;
        }
        // A refused move gives both the error result and this text, whereas a refused "hm" gives
        // the result alone.
        if (!ok) reply = "ERR: LIMIT";
        return ok ? kOk : kError;
    }
    KeepLine(unknown_, c);
    return kOk;
}

// Answers the M numbers that mirror outputs, inputs and motor status. False tells VariableCommand
// that the number is a plain stored variable.
bool SimController::ReadM(int n, double& value) {
    Machine& machine = Machine::Instance();
    const uint32_t out = machine.Outputs(machine::kBankGeneral);
    const uint32_t in = machine.Inputs(machine::kBankGeneral);
    // M40 to M47 are output bits 0 to 7 and M30 to M37 bits 8 to 15. With the output word at
    // 0x0102, M41 and M30 read 1, M48 reads 2, M38 reads 1 and M39 reads 258. Motor status goes by
    // hundreds: M305 is motor 3 in position, M303 its completed homing.
    if (n >= 40 && n <= 47) value = (out >> (n - 40)) & 1u;
    else if (n >= 30 && n <= 37) value = (out >> (n - 30 + 8)) & 1u;
    else if (n == 48) value = out & 0xFFu;
    else if (n == 38) value = (out >> 8) & 0xFFu;
    else if (n == 39) value = out & 0xFFFFu;
    else if (n >= 50 && n <= 57) value = (in >> (n - 50)) & 1u;
    else if (n >= 60 && n <= 67) value = (in >> (n - 60 + 8)) & 1u;
    else if (n == 69 || n == 58) value = in & 0xFFFFu;
    else if (n >= 105 && n % 100 == 5 && n / 100 <= machine::kMotorCount)
        value = (machine.MotorStatus(n / 100) & machine::kStatusInPosition) ? 1 : 0;
    else if (n >= 103 && n % 100 == 3 && n / 100 <= machine::kMotorCount)
        value = (machine.MotorStatus(n / 100) & machine::kStatusHomeComplete) ? 1 : 0;
    else return false;
    return true;
}

bool SimController::WriteM(int n, double value) {
    Machine& machine = Machine::Instance();
    // Going through int64_t lets a negative value wrap, so -1 sets all bits. Fractions are cut
    // off, so 0.5 clears a single bit.
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(value));
    uint32_t out = machine.Outputs(machine::kBankGeneral);
    // Changes only the addressed bits of the current word and keeps the others. Input and status
    // numbers are not written here: the false return makes VariableCommand store the value, while
    // reads still answer from the machine.
    if (n >= 40 && n <= 47) out = v ? out | (1u << (n - 40)) : out & ~(1u << (n - 40));
    else if (n >= 30 && n <= 37) out = v ? out | (1u << (n - 30 + 8)) : out & ~(1u << (n - 30 + 8));
    else if (n == 48) out = (out & ~0xFFu) | (v & 0xFFu);
    else if (n == 38) out = (out & ~0xFF00u) | ((v & 0xFFu) << 8);
    else if (n == 39) out = (out & ~0xFFFFu) | (v & 0xFFFFu);
    else return false;
    machine.SetOutputs(machine::kBankGeneral, out);
    // These three numbers are the ones that cover output 3. M30 to M38 touch the upper byte only,
    // and a new I30 takes effect with the next write of one of these three.
    if (n == 43 || n == 48 || n == 39) {
        // Output 3 (M43) is the laser gate: open while it equals the gate level I30,
        // however the output word was written.
        const bool open = static_cast<int>((out >> 3) & 1u) == static_cast<int>(i_[30]);
        machine.SetHeadGate(1, open);
        machine.SetHeadGate(2, open);
    }
    return true;
}

int SimController::VariableCommand(const std::string& c, std::string& reply) {
    Machine& machine = Machine::Instance();
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c[0])));
    size_t pos = 1;
    int n = 0;
    Digits(c, pos, n);
    while (pos < c.size() && c[pos] == ' ') ++pos;
    const bool assign = pos < c.size() && c[pos] == '=';
    // Blanks before the "=" are allowed, as in "M43 = 1". Anything else after the number makes the
    // text an unknown command.
    if (!assign && pos != c.size()) {
        KeepLine(unknown_, c);
        return kOk;
    }
    const double value = assign ? ParseRealPrefix(std::string_view(c).substr(pos + 1)) : 0.0;
    std::map<int, double>& vars = letter == 'I' ? i_ : letter == 'P' ? p_ : m_;
    if (letter == 'M') {
        if (assign) {
            if (!WriteM(n, value)) vars[n] = value;
        } else {
            double v = 0;
            reply = Number(ReadM(n, v) ? v : vars[n]);
        }
        return kOk;
    }
    // Ixx24 is the speed of motor xx (mm/s here).
    const bool speedVar = letter == 'I' && n >= 100 && n % 100 == 24;
    if (assign) {
        vars[n] = value;
        if (speedVar) machine.SetSpeed(n / 100, value);
    } else {
        // Uses find and not [], since a read must not create the entry: the default below depends
        // on its absence. I300 reads 1 until it is assigned, and after that the stored value
        // counts, 0 included.
        auto it = vars.find(n);
        double v = it != vars.end() ? it->second : 0.0;
        if (letter == 'I' && n >= 100 && n % 100 == 0 && it == vars.end()) v = 1;  // motor in use
        reply = Number(v);
    }
    return kOk;
}

}  // namespace platform::varnel
