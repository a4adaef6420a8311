/*
 * Replaces the controller, the scanner card, the windows and the message boxes with fakes that
 * record what the executor asks of them and answer as the test has told them. A test sets up the
 * replies and refusal flags, runs the code, then reads the records, searching them with helpers
 * such as Only, CountOf or InOrder. The controller's command record and the notices are guarded by
 * mutexes, so other threads may write them while a test reads; the scanner's record and the
 * stage's fields are not. The program folder, the notice handler and the machine's obstacle are
 * process-wide, so their guards undo them on destruction and must not overlap.
 */
#pragma once
// Shared pieces of the executor's tests: a parameter store in a folder of its own that
// is also the program folder, a controller with scripted replies, a host and a notice
// handler that record what the executor shows, and recording windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <functional>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/devices/device_notice.h"
#include "app/executor/executor_host.h"
#include "app/executor/fly_scan_2d.h"
#include "app/motion/mcc_test_basic.h"
#include "app/motion/scanner.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"
#include "app/params/para_store.h"
#include "app/params/test_util.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_port.h"

namespace executor_test {

/// A controller whose replies come from a script: per command a queue of replies (the
/// last one repeats), else a default function; every command is recorded.
class ScriptedMcc : public MCC_TEST_BASIC {
public:
    // Records the command, then looks for an answer: first the script for exactly this text, else
    // the fallback, else an empty string. With the replies "1" and "0" the first query gets "1"
    // and the later ones "0".
    int Query(char* reply, int capacity, const char* command) override {
        std::string answer;
        int ok = 1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(command);
            auto it = replies_.find(command);
            if (it != replies_.end() && !it->second.empty()) {
                answer = it->second.front();
                // The last reply stays in the queue, so a thread that polls on keeps getting the
                // final state.
                if (it->second.size() > 1) it->second.pop_front();
            } else if (fallback_) {
                // Runs with the mutex held, so the function must not call back into this object;
                // the mutex is not recursive and would block.
                answer = fallback_(command);
            }
            // A failing command is still recorded, uses up its scripted reply and fills the
            // buffer. Only the return value changes.
            if (failing_.count(command)) ok = 0;
        }
        if (reply && capacity > 0) {
            // Leaves room for the terminator: "12345" into a buffer of 4 arrives as "123". A null
            // buffer or a capacity of 0 skips the copy, but the script has advanced all the same.
            const size_t n = std::min(answer.size(), static_cast<size_t>(capacity - 1));
            answer.copy(reply, n);
            reply[n] = '\0';
        }
        return ok;
    }
    void Reply(const std::string& command, std::vector<std::string> replies) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Replaces an earlier script for the command, wherever its queue had got to. An empty list
        // leaves the command to the fallback.
        replies_[command] = std::deque<std::string>(replies.begin(), replies.end());
    }
    // Lasts for the life of the object; there is no call to take it back.
    void Fail(const std::string& command) {
        std::lock_guard<std::mutex> lock(mutex_);
        failing_[command] = true;
    }
    void Fallback(std::function<std::string(const std::string&)> f) {
        std::lock_guard<std::mutex> lock(mutex_);
        fallback_ = std::move(f);
    }
    // Returns a copy made under the lock, so the test can walk through it while threads go on
    // sending.
    std::vector<std::string> Commands() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    void ClearCommands() {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.clear();
    }
    /// Adds a line to the command record (fakes of the other operations).
    void Record(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(line);
    }
    // Counts entries equal to the whole text, unlike RecordingScanner::Count, which compares
    // beginnings.
    int CountOf(const std::string& command) {
        std::lock_guard<std::mutex> lock(mutex_);
        return static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
    }

private:
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::map<std::string, std::deque<std::string>> replies_;
    // Used as a set: Query asks only whether the key is present.
    std::map<std::string, bool> failing_;
    std::function<std::string(const std::string&)> fallback_;
};

/// A controller whose stage follows a script: each position read takes the next
/// scripted place, and after the script the target of the last move.
class ScriptedStage : public ScriptedMcc {
public:
    // Only notes the target and succeeds at once. Both MoveXY calls write the same target, so a
    // move on one stage also shows in the position of the other.
    int MoveXY1(double x, double y) override {
        Record(platform::FormatC("MoveXY1 %.4f,%.4f", x, y));
        targetX = x;
        targetY = y;
        return 1;
    }
    int MoveXY2(double x, double y) override {
        Record(platform::FormatC("MoveXY2 %.4f,%.4f", x, y));
        targetX = x;
        targetY = y;
        return 1;
    }
    // Both stages read through Read and share its script, failure count and read counter. The last
    // two pointers are left untouched.
    int GetPosition1(double* x, double* y, double*, double*) override { return Read(x, y); }
    int GetPosition2(double* x, double* y, double*, double*) override { return Read(x, y); }
    void GetOrigin1(double* x, double* y) override {
        *x = originX;
        *y = originY;
    }
    // The axis is at its new position as soon as the call returns, unless axisStuck hides it.
    int MoveAxis(int axis, double position) override {
        Record(platform::FormatC("MoveAxis %d %.4f", axis, position));
        axes[axis] = position;
        return 1;
    }
    // A stuck axis reads -1 but the call still succeeds, so the caller has to notice from the
    // position. An axis not moved yet reads 0, the map's default.
    int GetAxisPosition(int axis, double* position) override {
        *position = axisStuck ? -1 : axes[axis];
        return 1;
    }

    // Planned failures come first and do not use up a scripted place or write to x and y; then the
    // script; then the last target.
    int Read(double* x, double* y) {
        ++reads;
        if (failReads > 0) {
            --failReads;
            return 0;
        }
        if (!places.empty()) {
            *x = places.front().first;
            *y = places.front().second;
            // With the places A and B the reads give A, B and then the target. With stayAtLast
            // they give A, B, B and so on, as for a stage that does not arrive.
            if (places.size() > 1 || !stayAtLast) places.pop_front();
            return 1;
        }
        *x = targetX;
        *y = targetY;
        return 1;
    }

    double targetX = 0, targetY = 0, originX = 0, originY = 0;
    std::deque<std::pair<double, double>> places;
    bool stayAtLast = false;  // the stage never gets past the last scripted place
    // Counts down by one per read: 2 makes the next two reads fail, and the third works again.
    int failReads = 0;
    int reads = 0;
    std::map<int, double> axes;
    bool axisStuck = false;
};

/// A scanner card that records every call as text ("JumpTo(1.0000,2.0000)") and answers
/// as told: refused jumps, marks or arcs, and a number of busy polls per list.
class RecordingScanner : public XIScanner {
public:
    // The pointer leads into the name member and stays valid only until a test changes the name.
    const char* GetName() override { return name.c_str(); }
    int Open() override { return 1; }
    int Close() override { return 1; }
    int SetPara(const TScannerPara*) override { return 1; }
    int SetMarkPara(const TScanMarkPara& p) override {
        // The full structure is kept here, because the text shows only four of its values. This
        // happens before the refusal, so refused settings are in both records.
        marks.push_back(p);
        Add(platform::FormatC("SetMarkPara(%g,%d,%d,%u)", p.markSpeed, p.laserOnDelay, p.laserOffDelay,
                              p.polygonDelay));
        return refuseMarkPara ? 0 : 1;
    }
    int BeginList(int mode) override {
        // Refills the count for each list: with busyPolls at 2, GetBusy answers 1, 1 and then 0
        // after every BeginList.
        busyLeft = busyPolls;
        Add(platform::FormatC("BeginList(%d)", mode));
        return refuseList ? 0 : 1;
    }
    void EndList() override { Add("EndList"); }
    // The comma puts the recording before the answer, so refused calls are in the record too.
    // Tests rely on this to count attempts.
    int JumpTo(double x, double y) override { return Add(P("JumpTo", x, y)), refuseJump ? 0 : 1; }
    int MarkTo(double x, double y) override { return Add(P("MarkTo", x, y)), refuseMark ? 0 : 1; }
    int ArcTo(double cx, double cy, double degrees) override {
        Add(platform::FormatC("ArcTo(%.4f,%.4f,%.4f)", cx, cy, degrees));
        return refuseArc ? 0 : 1;
    }
    // Has no refusal flag, which lets a test refuse ArcTo and still see the chords that replace it
    // succeed.
    int ArcByLines(double cx, double cy, double sx, double sy, double sweep, double chord) override {
        Add(platform::FormatC("ArcByLines(%.4f,%.4f,%.4f,%.4f,%.4f,%.4f)", cx, cy, sx, sy, sweep, chord));
        return 1;
    }
    void SetCurrentPos(double x, double y) override { Add(P("SetCurrentPos", x, y)); }
    void SelectHead(int head) override { Add(platform::FormatC("SelectHead(%d)", head)); }
    int SendLine(const std::string& text) override { return Add("SendLine(" + text + ")"), 1; }
    int SaveProgram(std::string text) override { return Add("SaveProgram(" + text + ")"), 1; }
    void SetQueuedMode(int on, int) override { Add(platform::FormatC("SetQueuedMode(%d)", on)); }
    void Stop() override { Add("Stop"); }
    // Each poll is recorded as well. Only the first output is written, and just when it is given;
    // the other two stay as the caller set them.
    int GetBusy(int* a, int*, int*) override {
        Add("GetBusy");
        if (a) *a = 0;
        if (busyLeft > 0) {
            --busyLeft;
            return 1;
        }
        return 0;
    }
    double GetTime() override { return 0; }
    int GetLineCount() override { return 0; }
    // Large enough that the lists of these tests do not fill it; with the line count fixed at 0
    // the card looks empty throughout.
    int GetListCapacity() override { return 100000; }
    void LaserGateOn(int flag) override { Add(platform::FormatC("LaserGateOn(%d)", flag)); }
    void LaserGateOff(int flag) override { Add(platform::FormatC("LaserGateOff(%d)", flag)); }
    void LaserPulse(int) override {}
    int LaserOn() override { return Add("LaserOn"), 1; }
    int LaserOff() override { return Add("LaserOff"), 1; }
    void WriteOutput(uint32_t) override {}
    uint16_t GetOutput() override { return 0; }
    int ReadInput() override { return 0; }
    int WriteAnalog(int, double) override { return 1; }
    double ReadAnalog(int) override { return 0; }
    double SetLaserTiming(double, double, double, int, uint16_t) override { return 0; }
    void GetLaserTiming(int*, int*, int*) override {}
    int SetMatrix(double m11, double m12, double m21, double m22, int) override {
        return Add(platform::FormatC("SetMatrix(%g,%g,%g,%g)", m11, m12, m21, m22)), 1;
    }
    int SetOffset(double x, double y, int) override { return Add(P("SetOffset", x, y)), 1; }
    // Accepts any position, so no point is turned away for lying outside the field.
    bool IsInField(double) override { return true; }
    void SetLaserOnDelayOffset(int us) override { Add(platform::FormatC("SetLaserOnDelayOffset(%d)", us)); }

    /// The calls whose text begins with one of the prefixes, in order.
    std::vector<std::string> Only(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            for (const char* p : prefixes) {
                // rfind with position 0 can match only at the start of the text, which makes it a
                // test for the prefix.
                if (c.rfind(p, 0) == 0) {
                    out.push_back(c);
                    // Stops at the first match, so a call that fits several prefixes is listed
                    // once.
                    break;
                }
            }
        }
        return out;
    }
    // Matches beginnings: "MarkTo" counts marks to any point, while a full text with its arguments
    // counts just that call.
    int Count(const char* prefix) const { return static_cast<int>(Only({prefix}).size()); }

    std::string name = "MCC_QOR_SCAN";
    std::vector<std::string> calls;
    std::vector<TScanMarkPara> marks;
    // Read at each call, so a test can switch a refusal on or off between two drills.
    bool refuseJump = false, refuseMark = false, refuseArc = false, refuseMarkPara = false, refuseList = false;
    int busyPolls = 0;
    int busyLeft = 0;

private:
    static std::string P(const char* op, double x, double y) { return platform::FormatC("%s(%.4f,%.4f)", op, x, y); }
    void Add(std::string text) { calls.push_back(std::move(text)); }
};

/// Records what the executor asks of the windows.
class RecordingHost : public IExecutorHost {
public:
    // Answers true, since the temperature thread shows nothing before there is a main window.
    bool MainWindowExists() override { return true; }
    bool IsAutomaticCycle() override { return automatic; }
    void ShowLaserTemperature(bool alarm, double value) override {
        std::lock_guard<std::mutex> lock(mutex);
        temperatures.push_back({alarm, value});
    }
    void SetHomeButtonText(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        homeButton = text;
    }
    void UnloadPlatform() override { ++unloads; }
    void ShowStartupStage(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        stages.push_back(text);
    }
    void ShowAlarm(const std::string& heading, const std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        alarms.push_back({heading, text});
    }
    void StopProcess() override { ++stops; }
    void InsertProductionRecord(const std::string& power, const std::string& frequency, const std::string& speed,
                                const std::string& passes) override {
        std::lock_guard<std::mutex> lock(mutex);
        productionRecords.push_back({power, frequency, speed, passes});
    }
    std::vector<TSmoothPathVertex> SmoothCornerPath(const TSmoothPathVertex&, const TSmoothPathVertex& a2,
                                                    const TSmoothPathVertex&, const TSmoothPathVertex&,
                                                    double) override {
        // Counts the request and returns a path of one vertex, the corner itself. An empty path
        // would mean that there is no connection.
        ++smoothPaths;
        return {a2};
    }

    // Public, so that a test can lock it while it reads the lists below with executor threads
    // still running. The counters and the automatic flag are atomic and do without it.
    std::mutex mutex;
    std::atomic<bool> automatic{false};
    std::vector<std::pair<bool, double>> temperatures;
    std::string homeButton;
    std::atomic<int> unloads{0};
    std::vector<std::string> stages;
    std::vector<std::pair<std::string, std::string>> alarms;
    std::atomic<int> stops{0};
    std::vector<std::array<std::string, 4>> productionRecords;
    std::atomic<int> smoothPaths{0};
};

/// One shown message box.
struct TNotice {
    std::string text, caption;
    int timeoutMs = 0;
    EDeviceNoticeIcon icon = EDeviceNoticeIcon::Information;
};

/// Records the device message boxes while it lives.
class NoticeRecorder {
public:
    // The handler holds a pointer to this object, so the recorder must outlive the code that shows
    // notices.
    NoticeRecorder() {
        SetDeviceNoticeIconHandler(
            [this](const std::string& text, const std::string& caption, int timeoutMs, EDeviceNoticeIcon icon) {
                std::lock_guard<std::mutex> lock(mutex_);
                notices_.push_back({text, caption, timeoutMs, icon});
            });
    }
    // Clears the handler whoever set it, so of two recorders alive together the first to go would
    // silence the other.
    ~NoticeRecorder() { SetDeviceNoticeIconHandler(nullptr); }
    std::vector<TNotice> Notices() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notices_;
    }
    // Compares the whole text and ignores the caption, icon and timeout. It works on the copy from
    // Notices, so the lock is not held during the search.
    bool Shown(const std::string& text) {
        for (const auto& n : Notices()) {
            if (n.text == text) return true;
        }
        return false;
    }

private:
    std::mutex mutex_;
    std::vector<TNotice> notices_;
};

/// A parameter store in a folder of its own, which is the program folder for the test.
class StoreFixture {
public:
    // The order matters: the logger is silenced and the program folder set before the store is
    // created, and the settings files exist before they are loaded.
    StoreFixture() {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        ::setenv("CORVANE_HOME", dir.Path().c_str(), 1);
        store = std::make_unique<CParaStore>(dir.Path());
        // Empty settings files load every key's default.
        for (const char* name : {"PrefDev.ini", "PrefSys.ini", "PrefDpa.ini", "PrefCtrl.ini", "CoilAutoProc.ini",
                                 "GlobalPara.ini", "QRCodePara.ini"})
            params::test::WriteFile(dir / name, "");
        for (CParaInfo* para : std::initializer_list<CParaInfo*>{&store->DevicePara, &store->Settings, &store->DpaPara,
                                                                 &store->ControlPara, &store->CoilAutoProc,
                                                                 &store->GlobalPara, &store->QRCodePara})
            para->Load();
        // Set after loading, which would otherwise put the default back.
        store->Settings.Info.Language = 1;
    }
    ~StoreFixture() { ::unsetenv("CORVANE_HOME"); }
    TDeviceParaInfo& Dev() { return store->DevicePara.Info; }

    // Declared before the store, so the store is destroyed first and its folder is still there
    // until then.
    params::test::TempDir dir;
    std::unique_ptr<CParaStore> store;
};

/// Whether the expected texts occur in this order within the log.
inline ::testing::AssertionResult InOrder(const std::vector<std::string>& log, const std::vector<std::string>& expected) {
    // Kept over the whole loop: the search for each text goes on where the last one ended, and
    // other entries in between are skipped.
    size_t at = 0;
    for (const auto& e : expected) {
        while (at < log.size() && log[at] != e) ++at;
        if (at == log.size()) return ::testing::AssertionFailure() << "\"" << e << "\" missing or out of order";
        // Steps past the match, so a text expected twice must occur twice: A, A is found in A, B,
        // A, but B, B is not.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

/// Something in the X axis' way, halfway to the planned fly's first field, for as long as
/// this lives: the fly then waits there until it is stopped.
class FirstFieldOutOfReach {
public:
    // The manager must already hold a plan when this is created, because the obstacle's place is
    // computed from its first field once, here.
    explicit FirstFieldOutOfReach(CFlyScan2DMgr& mgr) {
        const std::vector<NS_QOR_QFS2::TPlannedField> plan = mgr.Scanner().Plan();
        platform::machine::Machine& machine = platform::machine::Machine::Instance();
        const platform::machine::MotorState x = machine.Motor(1);
        // Stage positions are multiplied by the motor's scale to get its units. With a scale of
        // 1000 the field must be more than 1000 units away, or there is no room for an obstacle in
        // between. The negated comparison also catches a scale that is not a number.
        if (plan.empty() || !(x.scale > 0) || std::abs(plan[0].stageX * x.scale - x.position) <= x.scale) {
            // Marks the test as failed but does not end it, so the body runs on without an
            // obstacle.
            ADD_FAILURE() << "no planned field away from the stage";
            return;
        }
        // Halfway in motor units: from position 0 to a field at 10 with scale 1000 the obstacle
        // stands at 5000.
        machine.PlaceObstacle(1, (x.position + plan[0].stageX * x.scale) / 2);
    }
    ~FirstFieldOutOfReach() { platform::machine::Machine::Instance().ClearObstacle(1); }
    // Not copyable, as the destructor of a copy would clear the obstacle while the original still
    // needs it.
    FirstFieldOutOfReach(const FirstFieldOutOfReach&) = delete;
    FirstFieldOutOfReach& operator=(const FirstFieldOutOfReach&) = delete;
};

}  // namespace executor_test
