/*
 * Queues the text lines of a scan head's list and plays them onto the simulated machine. Receive
 * splits a packet into lines, and Drain takes them from the queue while the list runs and is
 * neither held nor in its start handshake. The machine changes as soon as a line is taken. The
 * time the line would need is only booked as an end time, from which Remaining and State tell how
 * busy the board looks. Position, speed and laser states carry over from line to line, so order
 * matters throughout.
 */
#include "platform/varnel/sim_scan_board.h"

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"

namespace platform::varnel {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Arcs are recorded as chords of at most this angle.
constexpr double kArcStep = kPi / 90.0;

// Value of a letter field in a G-code line ("G01X1.5Y2" -> X = 1.5).
bool Field(const std::string& line, char letter, double& value) {
    // The search skips the first character, so the command's own letter never matches. Without the
    // letter the value is left alone, and callers preset it with their default: "G01X5" keeps the
    // current Y.
    const size_t p = line.find(letter, 1);
    if (p == std::string::npos) return false;
    value = ParseRealPrefix(std::string_view(line).substr(p + 1));
    return true;
}

// Signed sweep from a0 to a1, clockwise (negative) or counter-clockwise; a closed arc is
// a full turn.
double Sweep(double a0, double a1, bool clockwise) {
    // From 0 to pi clockwise the difference is +pi, and one turn less gives -pi, the way through
    // -pi/2. Equal angles give 0, which the loops turn into a full circle.
    double sweep = a1 - a0;
    if (clockwise) {
        while (sweep >= 0) sweep -= 2 * kPi;
    } else {
        while (sweep <= 0) sweep += 2 * kPi;
    }
    return sweep;
}

}  // namespace

void SimScanBoard::Reset() {
    open_ = running_ = held_ = handshake_ = false;
    answersHandshake_ = true;
    pending_.clear();
    received_.clear();
    packetErrors_ = 0;
    x_ = y_ = speed_ = 0;
    flying_ = false;
    flyOriginX_ = flyOriginY_ = 0;
    flyStartX_ = flyStartY_ = 0;
    correction_[0] = correction_[1] = {};
    mirror_ = false;
    laser1_ = laser2_ = secondLaserUsed_ = false;
    ends_.clear();
    cursor_ = 0;
}

// Lines sent after this only queue up until Run. Lines already executed keep their booked end
// times and still count in Remaining.
void SimScanBoard::OpenBuffer() {
    open_ = true;
    flying_ = false;
    running_ = false;
    pending_.clear();
}

void SimScanBoard::CloseBuffer() {
    open_ = false;
    running_ = false;
    pending_.clear();
    ends_.clear();
}

// End times are booked in rising order, so removing expired ones from the front is enough.
int SimScanBoard::Remaining() {
    const double now = static_cast<double>(TickMs());
    while (!ends_.empty() && ends_.front() <= now) ends_.pop_front();
    return static_cast<int>(pending_.size() + ends_.size());
}

bool SimScanBoard::Receive(const std::string& text, int prefixLength) {
    std::vector<std::string> lines;
    if (!text.empty() && text[0] == '$') {
        // "$NNNN|" then lines each followed by '|'; NNNN is the packet length (with any
        // address prefix) plus 1.
        const int length = static_cast<int>(text.size()) + prefixLength;
        // "$0012|G04D5|" is refused: it has 12 characters, so the digits must say 0013, or 0017
        // behind a prefix of 4. The size test comes first because text[5] is read next. A refused
        // packet queues none of its lines.
        if (text.size() < 6 || text[5] != '|' || text.back() != '|' ||
            ParseIntPrefix(std::string_view(text).substr(1, 4)) != length + 1) {
            ++packetErrors_;
            return false;
        }
        size_t start = 6;
        while (start < text.size()) {
            // The closing bar checked above guarantees that a bar is found for each line.
            const size_t end = text.find('|', start);
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    } else {
        lines.push_back(text);
    }
    for (auto& l : lines) {
        // The record takes its copy before the line is moved into the queue.
        KeepLine(received_, l);
        pending_.push_back(std::move(l));
    }
    Drain();
    return true;
}

void SimScanBoard::Run() {
    running_ = true;
    Drain();
}

void SimScanBoard::Hold(bool hold) {
    held_ = hold;
    Drain();
}

char SimScanBoard::State() {
    if (handshake_) return 'S';
    if (running_ && Remaining() > 0) return 'B';
    return 'I';
}

// The side from which the stage must arrive follows from its start: from 0, a window at 100 opens
// at 100 or beyond, one at -50 at -50 or below. Lines other than G80X and G80Y never wait.
bool SimScanBoard::SyncReached(const std::string& line) {
    if (line.rfind("G80X", 0) != 0 && line.rfind("G80Y", 0) != 0) return true;
    double sx = 0, sy = 0;
    machine_.StagePosition(sx, sy);
    const bool alongX = line[3] == 'X';
    const double v = ParseRealPrefix(std::string_view(line).substr(4));
    const double from = alongX ? flyStartX_ : flyStartY_;
    const double at = alongX ? sx : sy;
    const double direction = v >= from ? 1.0 : -1.0;
    return (at - v) * direction >= -1e-6;
}

void SimScanBoard::Drain() {
    while (running_ && !held_ && !handshake_ && !pending_.empty()) {
        // A window waits for the stage to arrive at its start.
        if (!SyncReached(pending_.front())) return;
        std::string line = std::move(pending_.front());
        pending_.pop_front();
        // Lines follow each other without gaps, or start now after an idle spell: two 10 ms lines
        // taken at 100 end at 110 and 120. Duration must run before Execute, which changes the
        // position and speed it measures from.
        const double start = std::max(cursor_, static_cast<double>(TickMs()));
        cursor_ = start + Duration(line);
        ends_.push_back(cursor_);
        Execute(line);
    }
}

// The position is kept in programme coordinates, before correction, so that each head can apply
// its own matrix and offset to the same move. It is updated last because both heads still need the
// old point.
void SimScanBoard::MoveTo(double x, double y) {
    const auto move = [&](int head) {
        const auto& c = correction_[head - 1];
        const double fromX = c.m11 * x_ + c.m12 * y_ + c.ox, fromY = c.m21 * x_ + c.m22 * y_ + c.oy;
        const double toX = c.m11 * x + c.m12 * y + c.ox, toY = c.m21 * x + c.m22 * y + c.oy;
        // The galvo follows the stage: it deflects by the point less the stage's travel,
        // and has kept the last point in place while the stage moved.
        if (flying_)
            machine_.MoveHeadWithStage(head, fromX, fromY, toX, toY, flyOriginX_, flyOriginY_, speed_);
        else
            machine_.MoveHead(head, toX, toY, speed_);
    };
    move(head_);
    if (mirror_ && head_ == 1) move(2);
    x_ = x;
    y_ = y;
}

// A mirrored head 2 copies laser 1 until an M3 or M4 line has come, then follows laser 2.
void SimScanBoard::ApplyLasers() {
    if (head_ == 1) {
        machine_.SetHeadLaser(1, laser1_);
        if (mirror_) machine_.SetHeadLaser(2, secondLaserUsed_ ? laser2_ : laser1_);
    } else {
        machine_.SetHeadLaser(head_, laser2_);
    }
}

void SimScanBoard::ArcTo(double x, double y, double i, double j, bool clockwise) {
    const double cx = x_ + i, cy = y_ + j;
    const double a0 = std::atan2(y_ - cy, x_ - cx);
    const double sweep = Sweep(a0, std::atan2(y - cy, x - cx), clockwise);
    const double r = std::hypot(x_ - cx, y_ - cy);
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / kArcStep)));
    for (int k = 1; k < n; ++k) {
        const double a = a0 + sweep * k / n;
        MoveTo(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    MoveTo(x, y);
}

double SimScanBoard::Duration(const std::string& line) const {
    double x = x_, y = y_, i = 0, j = 0, d = 0;
    // D is in microseconds and the result in milliseconds: "G04D500" takes 0.5. This comes before
    // the speed test, so dwells count even while no speed is set.
    if (line.size() > 3 && (line.rfind("M1D", 0) == 0 || line.rfind("M2D", 0) == 0 || line.rfind("M3D", 0) == 0 ||
                            line.rfind("M4D", 0) == 0 || line.rfind("G04", 0) == 0)) {
        Field(line, 'D', d);
        return std::max(d, 0.0) / 1000.0;
    }
    if (speed_ <= 0) return 0;
    if (line.rfind("G01", 0) == 0 || line.rfind("G00", 0) == 0) {
        Field(line, 'X', x);
        Field(line, 'Y', y);
        return std::hypot(x - x_, y - y_) / speed_ * 1000.0;
    }
    if (line.rfind("G02", 0) == 0 || line.rfind("G03", 0) == 0) {
        Field(line, 'X', x);
        Field(line, 'Y', y);
        Field(line, 'I', i);
        Field(line, 'J', j);
        const double cx = x_ + i, cy = y_ + j;
        const double r = std::hypot(i, j);
        const double sweep = std::fabs(Sweep(std::atan2(y_ - cy, x_ - cx), std::atan2(y - cy, x - cx), line[2] == '2'));
        return r * sweep / speed_ * 1000.0;
    }
    return 0;
}

void SimScanBoard::Execute(const std::string& line) {
    if (line.empty()) return;
    double x = x_, y = y_, i = 0, j = 0, v = 0;
    // The third character must be D or absent, so that a line such as "M43=1" is not taken for a
    // laser switch.
    const bool laserLine = line.size() >= 2 && line[0] == 'M' && line[1] >= '1' && line[1] <= '4' &&
                           (line.size() == 2 || line[2] == 'D');
    if (laserLine) {
        const bool on = line[1] == '1' || line[1] == '3';
        if (line[1] <= '2') {
            laser1_ = on;
        } else {
            laser2_ = on;
            secondLaserUsed_ = true;
        }
        ApplyLasers();
    } else if (line.rfind("G80X", 0) == 0 || line.rfind("G80Y", 0) == 0) {
        // Drain has already waited for the stage, so moves from here on are made relative to its
        // travel.
        flying_ = true;
    } else if (line.rfind("G12X", 0) == 0 || line.rfind("G13X", 0) == 0) {
        // The pulse timing (on and off, µs) of the first (G12) or second (G13) laser,
        // taken when the list reaches it: passes of one list can differ.
        double on = 0, off = 0;
        Field(line, 'X', on);
        Field(line, 'Y', off);
        const double period = on + off;
        const bool second = line[2] == '3';
        // "G12X5Y15" has a period of 20 µs, giving 50000 Hz and 25 % duty. A zero period would
        // divide by zero and leaves the timing as it was.
        if (period > 0) {
            const double f = 1e6 / period, duty = on * 100.0 / period;
            if (head_ != 1) {
                if (second) machine_.SetHeadTiming(head_, f, duty);
            } else if (!second) {
                machine_.SetHeadTiming(1, f, duty);
                if (mirror_ && !secondLaserUsed_) machine_.SetHeadTiming(2, f, duty);
            } else if (mirror_) {
                machine_.SetHeadTiming(2, f, duty);
            }
        }
    } else if (line.rfind("G06", 0) == 0) {
        if (Field(line, 'D', v)) speed_ = v;
    } else if (line.rfind("G01", 0) == 0 || line.rfind("G00", 0) == 0) {
        Field(line, 'X', x);
        Field(line, 'Y', y);
        MoveTo(x, y);
    } else if (line.rfind("G02", 0) == 0 || line.rfind("G03", 0) == 0) {
        Field(line, 'X', x);
        Field(line, 'Y', y);
        Field(line, 'I', i);
        Field(line, 'J', j);
        ArcTo(x, y, i, j, line[2] == '2');
    }
    // G04 dwells, G81/G82 list marks and other lines take no effect on the machine.
}

}  // namespace platform::varnel
