// A job of two blocks and two process layers run by the job thread on the simulated
// machine: the order of the device steps, the job-done message, what the laser marked,
// a stop during a block and the pause gate.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/devices/laser_phony.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/qor_scan.h"
#include "app/shell/core/message_ids.h"
#include "platform/core/sync.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

using executor_test::NoticeRecorder;
using executor_test::RecordingHost;
using platform::machine::Machine;
using platform::machine::MarkedVector;
using platform::varnel::SimController;

/// The executor's device steps in order, each with the length of the controller's
/// command log when it happened, so the two records can be read side by side.
struct TJournal {
    struct TStep {
        std::string name;
        size_t logIndex;
    };
    // Both journal devices call this before they forward to the base class, so whatever the
    // forwarded call writes to the controller's log lands at or after the noted index, and what
    // was logged earlier lies below it.
    void Add(const std::string& name) {
        // The log length is read before the journal's own lock is taken, so that lock is not held
        // during the call into the controller.
        const size_t index = SimController::Get(1).Log().size();
        std::lock_guard<std::mutex> lock(mutex);
        steps.push_back({name, index});
    }
    // Returns a copy made under the lock, because the tests walk through the steps while the job
    // thread may still be adding to them.
    std::vector<TStep> Steps() {
        std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        steps.clear();
    }
    std::mutex mutex;
    std::vector<TStep> steps;
};

// Notes the step and then passes the call on unchanged, so the board still builds and sends its
// lists and the journal is only a record beside it.
class JournalScanBoard : public MCC_QOR_SCAN {
public:
    // Only a reference is kept, so the journal must outlive the board. The fixture ensures it by
    // declaring the journal before the cutter, which owns the board.
    explicit JournalScanBoard(TJournal& journal) : journal_(journal) {}
    int SetMarkPara(const TScanMarkPara& p) override {
        journal_.Add("mark parameters");
        return MCC_QOR_SCAN::SetMarkPara(p);
    }
    int BeginList(int mode) override {
        journal_.Add("list");
        return MCC_QOR_SCAN::BeginList(mode);
    }
    void EndList() override {
        journal_.Add("end");
        MCC_QOR_SCAN::EndList();
    }
    int GetBusy(int* a, int* b, int* c) override {
        journal_.Add("poll");
        return MCC_QOR_SCAN::GetBusy(a, b, c);
    }

private:
    TJournal& journal_;
};

// The step text carries the value, so a check on the step names also checks the settings. The %g
// format writes 40.0 as "40", the form the expected list in the first job test relies on.
class JournalLaser : public LASER_PHONY {
public:
    explicit JournalLaser(TJournal& journal) : journal_(journal) {}
    int SetFrequency(int hz) override {
        journal_.Add(platform::FormatC("frequency %d", hz));
        return LASER_PHONY::SetFrequency(hz);
    }
    int SetPower(double percent) override {
        journal_.Add(platform::FormatC("power %g", percent));
        return LASER_PHONY::SetPower(percent);
    }

private:
    TJournal& journal_;
};

// Projects the point onto the line through a and b and clamps the position t to the segment. For a
// = (0, 0), b = (10, 0) and the point (13, 4), t is 1.3, cut to 1, and the distance to b is 5. A
// segment of no length keeps t at 0 and gives the distance to a, without a division by zero.
double JobSegmentDistance(double px, double py, const TPoint2d& a, const TPoint2d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - a.x) * dx + (py - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// Distance of a point to a contour (straight pieces and arcs).
double JobContourDistance(double px, double py, const DVVertexList& list) {
  // A contour with fewer than two vertices keeps this huge value and so can never be the nearest
  // one.
  double best = 1e300;
  // Vertices count from 1, and the arc data at vertex i describes the piece from vertex i - 1 to
  // i, so the loop starts at the second vertex.
  for (int i = 2; i <= list.Length(); ++i) {
    const TPoint2d a = list.Point(i - 1), b = list.Point(i);
    const TArcData& arc = list.Arc(i);
    if (arc.nSense == SENSE_LINE) {
      best = std::min(best, JobSegmentDistance(px, py, a, b));
    } else {
      // The test's arcs are full circles.
      best = std::min(best, std::fabs(std::hypot(px - arc.fCx, py - arc.fCy) - Distance(a, arc.Centre())));
    }
  }
  return best;
}

// A contour that is one circle gets its exact circumference, for example 12.566 mm for radius 2;
// any other is measured along its path from the first to the last vertex.
double JobContourLength(const DVVertexList& list) {
  TPoint2d centre;
  double radius = 0;
  if (GetContourCircle(list, centre, radius)) return 2 * kPi * radius;
  return DVDrill::GetPathLength(list, 1, list.Length(), 0);
}

// Runs a real DVCutter with the journal board and journal laser on the simulated controller. SetUp
// leaves the machine open, the job built and all records empty, so a test only changes what it is
// about, starts the job and compares the records afterwards.
class JobOnSimulatedMachine : public ::testing::Test {
protected:
    void SetUp() override {
        CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
        // The tests work on a private copy of the parameter files. The source folder must hold
        // plain files only, as copy_file throws on a subfolder.
        for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
            std::filesystem::copy_file(file.path(), home / file.path().filename().string());
        ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
        // The simulator, the device factory and the cutter's firmware date are static state that
        // outlives a test, so they are reset before any device is created.
        SimController::ResetAll();
        ResetDeviceFactory();
        DVCutter::ResetStatusFirmwareDate();
        gate->Set();

        store = std::make_unique<CParaStore>(home.Path());
        ASSERT_EQ(store->LoadAll(), 1);
        // A reference into the store, so these settings are in place before the cutter is built on
        // that store and opened.
        TDeviceParaInfo& d = store->DevicePara.Info;
        d.MoveToBlockPosTol = 0.0001;  // the stage stands where the block is
        d.MoveToSxySyncTimeout = 20000;
        cutter = std::make_unique<DVCutter>(*store);
        cutter->SetHost(&host);
        CBaseDeviceFactory* factory = GetDeviceFactory(*store);
        ASSERT_NE(factory, nullptr);
        std::unique_ptr<XIMCC> mcc = factory->CreateMotionController();
        ASSERT_TRUE(mcc);
        auto board = std::make_unique<JournalScanBoard>(journal);
        ASSERT_EQ(factory->ConfigureScanner(board.get()), 1);
        auto laser = std::make_unique<JournalLaser>(journal);
        // The raw pointers must be taken while the unique_ptrs still own the devices: after the
        // moves below, get() would return null. The devices themselves stay where they are, so the
        // pointers remain good as long as the cutter keeps them.
        laser->SetConnectedScanner(board.get());
        laser->SetConnectedMcc(mcc.get());
        cutter->SetMotionController(std::move(mcc));
        cutter->SetScanner(std::move(board));
        cutter->SetLaser(std::move(laser));
        ASSERT_EQ(cutter->Init(), 1);
        ASSERT_EQ(cutter->Open(), 1) << (notices.Notices().empty() ? "" : notices.Notices()[0].text);
        ASSERT_EQ(cutter->Scanner()->LaserOn(), 1) << "the operator's laser output";

        // Record n of the table belongs to layer code n + 7: record 1 serves the drills of code 8
        // and record 2 those of code 9.
        TLayerCutTable layers{};
        layers[1] = LayerOf(40, 50000, 200);
        layers[2] = LayerOf(60, 80000, 300);
        cutter->SetCutParameters(layers);
        BuildJob();
        // Opening the machine has already left traces, so all records are emptied last. Log and
        // journal have to be cleared together, since the journal's indices point into the log.
        Machine::Instance().ClearMarked();
        SimController::Get(1).ClearLog();
        journal.Clear();
    }
    void TearDown() override {
        // Opened first, so that a job thread still held at the gate can go on before its cutter is
        // destroyed.
        gate->Set();
        // The cutter and its devices go before the factory and the simulated controller they work
        // on are reset.
        cutter.reset();
        ResetDeviceFactory();
        SimController::ResetAll();
        ::unsetenv("CORVANE_HOME");
        CLogger::DestroyInstance();
    }
    static TLayerCutPara LayerOf(double power, int freq, int speed) {
        TLayerCutPara e;
        e.Power = power;
        e.Freq = freq;
        e.MarkSpeed = speed;
        e.JumpSpeed = 2000;
        // One repeat and one turn make the marked length of a contour equal to its own length,
        // which the length checks depend on. Both fields default to 0.
        e.RepeatCnt = 1;
        e.TurnCnt = 1;
        e.LaserOnDelay = 20;
        e.LaserOffDelay = 100;
        // Mark and jump delay count in units of 10 µs, so 2 and 3 mean 20 µs and 30 µs, while the
        // two laser delays above are in µs directly.
        e.MarkDelay = 2;
        e.JumpDelay = 3;
        return e;
    }
    // Besides filling the block, this keeps a handle to the drill in contours, with its layer
    // code, so the tests can later match each marked vector to the drill it came from.
    void AddDrill(DVBlock& block, DVVertexList list, int layer) {
        Handle(DVDrill) d = new DVDrill();
        d->m_nLayerId = layer;
        d->m_seqVertex = list;
        AttachDrillToBlock(d, block);
        contours.push_back({d, layer});
    }
    // Block 1 at (20, 10) holds both layers, block 2 at (60, 10) the second only.
    void BuildJob() {
        shared_ptr_s<DVBlock> first(new DVBlock);
        first->m_fCenterX = 20;
        first->m_fCenterY = 10;
        first->m_fWidth = first->m_fHeight = 40;
        AddDrill(*first, Square(12, 4, 3), 8);
        // A full circle is written as two equal vertices with the centre on the second: radius 2
        // about (24, 12).
        AddDrill(*first, MakeList({{26, 12}, {26, 12, SENSE_CCW, 24, 12}}), 8);
        AddDrill(*first, MakeList({{15, 18}, {25.5, 18.25}}), 9);
        shared_ptr_s<DVBlock> second(new DVBlock);
        second->m_fCenterX = 60;
        second->m_fCenterY = 10;
        second->m_fWidth = second->m_fHeight = 40;
        AddDrill(*second, Square(55, 2, 5, true), 9);
        // A circle of radius 1.5 about (63.5, 14), clockwise where block 1's runs
        // counter-clockwise, so both senses are cut.
        AddDrill(*second, MakeList({{62, 14}, {62, 14, SENSE_CW, 63.5, 14}}), 9);
        cutter->AppendBlock(first);
        cutter->AppendBlock(second);
    }
    // Returns the first job-done message, or a default one if none was posted, so a test must wait
    // for the message before it reads the result.
    TWindowMessage JobDone() {
        for (const TWindowMessage& m : panel->Posted())
            if (m.id == WM_JOB_DONE) return m;
        return {};
    }
    // The steps without repeats: one "poll" for a run of polls, and without the drills'
    // own mark parameters inside a list (each drill sets its delays).
    std::vector<std::string> Names() {
        // For example, "mark parameters", "list", "mark parameters", "end", "poll", "poll" becomes
        // "mark parameters", "list", "end", "poll". The number of polls depends on timing and
        // could not be compared.
        std::vector<std::string> names;
        bool inList = false;
        for (const auto& s : journal.Steps()) {
            if (s.name == "list") inList = true;
            if (s.name == "end") inList = false;
            if (inList && s.name == "mark parameters") continue;
            if (!names.empty() && names.back() == "poll" && s.name == "poll") continue;
            names.push_back(s.name);
        }
        return names;
    }

    params::test::TempDir home;
    platform::serial::PacedVirtualClock clock{1};
    // Declared after the clock it installs, so it is released before that clock is destroyed.
    platform::ScopedClock installed{clock};
    std::shared_ptr<CRecordingMessagePort> frame = std::make_shared<CRecordingMessagePort>();
    std::shared_ptr<CRecordingMessagePort> panel = std::make_shared<CRecordingMessagePort>();
    ScopedMessageWindow frameWindow{MessageWindow::MainFrame, frame};
    ScopedMessageWindow panelWindow{MessageWindow::ProcessPanel, panel};
    // The event is found by its name, which is how the tests reach the gate the job waits at
    // without going through the cutter.
    std::shared_ptr<platform::Event> gate = platform::NamedEvent("ProgramPauseEvent", true, true);
    NoticeRecorder notices;
    RecordingHost host;
    TJournal journal;
    std::unique_ptr<CParaStore> store;
    // Declared after the store, host and journal it refers to, so it is destroyed before them.
    std::unique_ptr<DVCutter> cutter;
    struct TContour {
        Handle(DVDrill) drill;
        int layer;
    };
    std::vector<TContour> contours;
};

TEST_F(JobOnSimulatedMachine, TwoBlocksOfTwoLayersAreCutWhereTheJobSaysAndInOrder) {
    ASSERT_EQ(cutter->JobRunner().Start(), 1);
    ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 120000));
    // The message alone does not show that the thread has ended. After this wait the journal, log
    // and progress can be read without the job changing them.
    ASSERT_TRUE(cutter->JobRunner().WaitFinished(10000));
    const TWindowMessage done = JobDone();
    EXPECT_EQ(done.wParam, 1u);
    EXPECT_EQ(done.lParam, 1) << "finished";

    // Block 1: layer 8 and layer 9 each with its laser settings; block 2 stays on layer 9,
    // so the laser is not set again.
    EXPECT_EQ(Names(), (std::vector<std::string>{"frequency 50000", "power 40", "mark parameters", "list", "end",
                                                 "poll", "frequency 80000", "power 60", "mark parameters", "list",
                                                 "end", "poll", "mark parameters", "list", "end", "poll"}));
    // Beside the controller's record: the move to a block comes before its first step;
    // each list opens the board's buffer, sends its packets and ends before the polls.
    const std::vector<std::string> log = SimController::Get(1).Log();
    const auto steps = journal.Steps();
    // Searches the half-open range from..to, cut to the log's length, for an entry that starts
    // with the prefix; npos means there is none.
    const auto firstAt = [&](const std::string& prefix, size_t from, size_t to) {
        for (size_t i = from; i < std::min(to, log.size()); ++i)
            if (log[i].rfind(prefix, 0) == 0) return i;
        return std::string::npos;
    };
    // Positions appear in the log as 1000 counts per mm: block 1 at (20, 10) gives 20000 on axis 1
    // and 10000 on axis 2, and block 2 at x = 60 gives 60000.
    EXPECT_NE(firstAt("#1j=20000", 0, steps[0].logIndex), std::string::npos) << "move to block 1 first";
    EXPECT_NE(firstAt("#2j=10000", 0, steps[0].logIndex), std::string::npos);
    size_t block2Step = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].name == "mark parameters") block2Step = i;
    }
    EXPECT_NE(firstAt("#1j=60000", steps[5].logIndex, steps[block2Step].logIndex), std::string::npos)
        << "move to block 2 after block 1's last poll and before its mark parameters";
    // Gives the log index of the next step of that name; if there is none it gives the log's end,
    // so the ranges built from it stay valid.
    const auto next = [&](const char* name, size_t from) {
        for (size_t k = from; k < steps.size(); ++k)
            if (steps[k].name == name) return steps[k].logIndex;
        return log.size();
    };
    int lists = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].name != "list") continue;
        ++lists;
        // "end" is noted before the board closes the list, so what the closing itself sends lies
        // after this index. That is why the packets are searched up to the poll and not up to the
        // end.
        const size_t end = next("end", i), poll = next("poll", i);
        EXPECT_NE(firstAt("open gmbuf", steps[i].logIndex, end), std::string::npos) << i;
        // The last packet goes out with the end of the list, before the polls.
        EXPECT_NE(firstAt("$", steps[i].logIndex, poll), std::string::npos) << "packets of list " << i;
        EXPECT_NE(firstAt("PR", poll, log.size()), std::string::npos);
    }
    // Block 1 needs one list for each of its two layers, block 2 a single one.
    EXPECT_EQ(lists, 3);

    // What the laser marked: on the contours, in machine coordinates (origin 0), within
    // 1 µm, with the layer's laser settings and speed, and all of every contour.
    const std::vector<MarkedVector> marked = Machine::Instance().Marked();
    ASSERT_FALSE(marked.empty());
    std::vector<double> lengths(contours.size(), 0.0);
    for (const MarkedVector& v : marked) {
        // An index out of range means no contour found yet. The distance assertion below stops the
        // test before it could be used, as the best distance would still be 1e300.
        size_t best = contours.size();
        double bestDistance = 1e300;
        for (size_t c = 0; c < contours.size(); ++c) {
            const DVVertexList& list = contours[c].drill->m_seqVertex;
            // The farther end counts, so a vector belongs to a contour only if both its ends lie
            // on it; a stray line that merely starts on a contour fails.
            const double d = std::max(JobContourDistance(v.x0, v.y0, list), JobContourDistance(v.x1, v.y1, list));
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        ASSERT_LE(bestDistance, 0.001) << "marked " << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
        const bool first = contours[best].layer == 8;
        EXPECT_NEAR(v.laser.frequencyHz, first ? 50000 : 80000, 1e-6);
        EXPECT_NEAR(v.laser.dutyPercent, first ? 40 : 60, 1e-6);
        EXPECT_NEAR(v.speed, first ? 200 : 300, 1e-9);
        // Position alone would accept a half-cut contour. The sum shows it: a missing piece makes
        // it too short, a piece cut twice too long.
        lengths[best] += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
    }
    // For the circle of radius 2, 180 chords add up to 12.5657 mm against 12.5664 mm of arc, a
    // shortfall of about 0.0006 mm and well inside the tolerance.
    for (size_t c = 0; c < contours.size(); ++c) {
        // Arcs are marked as chords of 2 degrees: a little shorter than the arc.
        EXPECT_NEAR(lengths[c], JobContourLength(contours[c].drill->m_seqVertex), 0.002) << "contour " << c;
    }

    EXPECT_EQ(cutter->Progress().blocksDone, 2);
    EXPECT_EQ(cutter->Progress().blocksTotal, 2);
    EXPECT_EQ(cutter->Progress().drillsTotal, 5);
    EXPECT_EQ(cutter->Progress().running, 0);
    EXPECT_FALSE(Machine::Instance().Head(1).laserOn) << "the laser is off after the last shot";
    EXPECT_EQ(store->CutRecord->Drills.Get(), "5");
    ASSERT_EQ(host.productionRecords.size(), 1u);
    // The records are numbered by table entry, 1 and 2, not by layer code 8 and 9. Power is in
    // percent with two decimals, and the frequency below is in kHz, so 50000 Hz reads 50.
    EXPECT_EQ(host.productionRecords[0][0], "1:40.00;2:60.00;");
    EXPECT_EQ(host.productionRecords[0][1], "1:50;2:80;");
}

TEST_F(JobOnSimulatedMachine, WorkUnitsCountTheLayersOfEachBlock) {
    // (4 + 2) x 2 x 3 + 8 for a four-vertex drill of layer code 8 with 2 repeats, 3 turns;
    // a drill of code 7 counts for the first layer; one of code 20 counts nothing.
    cutter->ClearBlocks();
    // Emptied together with the cutter's blocks, so that contours again lists just the drills of
    // the current job.
    contours.clear();
    TLayerCutTable layers{};
    layers[1] = LayerOf(40, 50000, 200);
    layers[1].RepeatCnt = 2;
    layers[1].TurnCnt = 3;
    cutter->SetCutParameters(layers);
    shared_ptr_s<DVBlock> block(new DVBlock);
    block->m_fCenterX = 20;
    block->m_fCenterY = 10;
    AddDrill(*block, MakeList({{20, 10}, {21, 10}, {21, 11}, {20, 11}}), 8);
    // Layer codes end at 19, so this drill has no cut parameters: it adds no work units but still
    // counts in the total of two drills.
    AddDrill(*block, MakeList({{15, 10}, {16, 10}}), 20);
    cutter->AppendBlock(block);
    store->GlobalPara.Info.NoUseAxisZ = 1;
    ASSERT_EQ(cutter->JobRunner().Start(), 1);
    ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 120000));
    cutter->JobRunner().WaitFinished(10000);
    // (4 + 2) x 2 x 3 = 36, and 8 more make 44.
    EXPECT_EQ(cutter->Progress().unitsTotal, 44);
    EXPECT_EQ(cutter->Progress().drillsTotal, 2);
}

TEST_F(JobOnSimulatedMachine, AStopDuringABlockEndsTheJobStoppedWithTheLaserOff) {
    // The board holds its programme: the job thread waits for the card.
    SimController::Get(1).HoldExecution(true);
    ASSERT_EQ(cutter->JobRunner().Start(), 1);
    // Measured on the real steady clock, not on the virtual clock the fixture installs, so the
    // loop ends after a minute even if the job never polls.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool polling = false;
    while (!polling && std::chrono::steady_clock::now() < deadline) {
        // A poll shows that a list has been ended and the job is waiting for the board, so the
        // stop really falls inside a block and not before it.
        for (const auto& s : journal.Steps()) polling = polling || s.name == "poll";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(polling);
    // The process panel's stop.
    cutter->JobRunner().stopFlag = 1;
    cutter->JobRunner().abortFlag = 1;
    ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 120000));
    ASSERT_TRUE(cutter->JobRunner().WaitFinished(10000));
    // Released only after the job thread has ended; earlier, the held programme could run and mark
    // while the stop is still being carried out.
    SimController::Get(1).HoldExecution(false);
    const TWindowMessage done = JobDone();
    EXPECT_EQ(done.wParam, 1u);
    // The job-done message carries 1 for a finished job and 2 for one that ended early, whether by
    // a stop or by a failed move.
    EXPECT_EQ(done.lParam, 2) << "stopped";
    EXPECT_TRUE(Machine::Instance().Marked().empty());
    const auto head = Machine::Instance().Head(1);
    EXPECT_FALSE(head.laserOn);
    EXPECT_FALSE(head.pwmOpen) << "the laser output is off after the stop";
    EXPECT_FALSE(head.gateOpen);
    EXPECT_EQ(cutter->Progress().running, 0);
}

TEST_F(JobOnSimulatedMachine, ThePauseGateHoldsTheJobUntilItOpens) {
    // Closed before the start, so the job meets a shut gate from the beginning.
    gate->Reset();
    ASSERT_EQ(cutter->JobRunner().Start(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(panel->Count(WM_JOB_DONE), 0);
    // A paused job still counts as running; only its end clears this.
    EXPECT_EQ(cutter->Progress().running, 1);
    for (const auto& s : journal.Steps()) EXPECT_NE(s.name, "list") << "nothing is cut while paused";
    EXPECT_TRUE(Machine::Instance().Marked().empty());
    // Opening the gate is enough: the same job goes on to its end without a second start.
    gate->Set();
    ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 120000));
    EXPECT_EQ(JobDone().lParam, 1);
    EXPECT_FALSE(Machine::Instance().Marked().empty());
}

TEST_F(JobOnSimulatedMachine, ABlockBeyondALimitIsNeverCutAndTheJobStops) {
    // The X axis meets its positive limit switch at 50 mm: block 2 at 60 mm is out of reach.
    Machine::Instance().SetMechanics(1, {-1e9, 50000, 0});
    ASSERT_EQ(cutter->JobRunner().Start(), 1);
    ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 120000));
    ASSERT_TRUE(cutter->JobRunner().WaitFinished(10000));
    EXPECT_EQ(JobDone().lParam, 2) << "a failed move is no finished job";
    ASSERT_EQ(host.alarms.size(), 1u);
    // The text says that the X axis met its positive limit while moving to the block position.
    EXPECT_EQ(host.alarms[0].second, "移动块位置时，X轴碰到正极限,");
    // 30 mm separates the blocks: block 1's circle reaches x = 26, while block 2's begins at 62.
    // The check below that something was marked keeps this loop from passing on an empty record.
    for (const MarkedVector& v : Machine::Instance().Marked()) EXPECT_LT(v.x1, 30) << "only block 1 was cut";
    EXPECT_FALSE(Machine::Instance().Marked().empty());
    EXPECT_FALSE(Machine::Instance().Head(1).pwmOpen) << "the laser is off after the stop";
}

TEST_F(JobOnSimulatedMachine, AZAxisThatDoesNotReachItsHeightEndsTheJobWithItsMessage) {
    // This is a copy, so the changed height takes effect only through SetCutParameters.
    TLayerCutTable layers = cutter->CutParameters();
    // The fixture's layers leave the height at 0; a height of 5 mm gives the Z axis, whose driver
    // is put in alarm, a move it cannot complete.
    layers[1].HeadHeight = 5;
    cutter->SetCutParameters(layers);
    Machine::Instance().SetDriverAlarm(3, true);
    ASSERT_EQ(cutter->JobRunner().Start(), 1);
    ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 120000));
    ASSERT_TRUE(cutter->JobRunner().WaitFinished(10000));
    Machine::Instance().SetDriverAlarm(3, false);
    EXPECT_EQ(JobDone().lParam, 2);
    EXPECT_TRUE(Machine::Instance().Marked().empty());
    bool reported = false;
    // Compares only the start of the notice, which says that Z axis 3 did not reach its position;
    // whatever follows is left open.
    for (const auto& n : notices.Notices()) reported = reported || n.text.rfind("Z轴-3未到达指定位置", 0) == 0;
    EXPECT_TRUE(reported);
}

// The two blocks as one fly unit along X: the stage travels the row while the board cuts
// each window against it.
class FlyJobOnSimulatedMachine : public JobOnSimulatedMachine {
protected:
    void SetUp() override {
        JobOnSimulatedMachine::SetUp();
        // A failed assertion in the base SetUp only returns from that function, so without this
        // check the lines below could use a store or cutter that was never created.
        if (HasFatalFailure()) return;
        store->DevicePara.Info.SupportFlyCut = 1;
        store->DevicePara.Info.FlyCutType = 0;
        TFlyCutParaInfo& fly = store->FlyCutPara.Info;
        fly.UseOnTheFly = 1;
        fly.BlockMoveOrderXOrYPrior = 1;
        // Equals the distance between the block centres, 60 - 20 = 40 mm.
        fly.FlyDist = 40;
        fly.FlyJumpVelX = 100;
        fly.FlyProcVelMaxY = 100;
        fly.FlyAccVelAreaDistX = 2;
        fly.FlyDecVelAreaDistX = 2;
        // The vector is a copy but its pointers share the cutter's blocks, so the row and column
        // set here reach the job. One row with columns 1 and 2 makes them neighbours along X.
        std::vector<shared_ptr_s<DVBlock>> blocks = cutter->Blocks();
        for (size_t i = 0; i < blocks.size(); ++i) {
            blocks[i]->m_nRow = 1;
            blocks[i]->m_nColumn = static_cast<int>(i) + 1;
        }
    }
};

TEST_F(FlyJobOnSimulatedMachine, FlyJobMarksEveryContourWhereTheJobSays) {
    ASSERT_EQ(cutter->JobRunner().Start(), 1);
    ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 120000));
    ASSERT_TRUE(cutter->JobRunner().WaitFinished(10000));
    EXPECT_EQ(JobDone().lParam, 1) << "finished";
    const std::vector<std::string> log = SimController::Get(1).Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "G95"), log.end()) << "the stage ran a fly programme";
    double sx = 0, sy = 0;
    Machine::Instance().StagePosition(sx, sy);
    // Block 2's centre at 60, half of the 40 mm block and the 2 mm deceleration distance give 82.
    // The run-up start follows in the same way: 20 - 20 - 2 = -2.
    EXPECT_NEAR(sx, 82, 1e-6) << "the stage travelled the unit and its run-out while the board cut";

    // Every contour in machine coordinates (origin 0) within 5 µm, and all of it.
    const std::vector<MarkedVector> marked = Machine::Instance().Marked();
    ASSERT_FALSE(marked.empty());
    std::vector<double> lengths(contours.size(), 0.0);
    for (const MarkedVector& v : marked) {
        size_t best = contours.size();
        double bestDistance = 1e300;
        for (size_t c = 0; c < contours.size(); ++c) {
            const DVVertexList& list = contours[c].drill->m_seqVertex;
            const double d = std::max(JobContourDistance(v.x0, v.y0, list), JobContourDistance(v.x1, v.y1, list));
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        // The tolerance is 5 µm here against 1 µm for the standing stage, because board and stage
        // move together.
        ASSERT_LE(bestDistance, 0.005) << "marked " << v.x0 << "," << v.y0 << " -> " << v.x1 << "," << v.y1;
        lengths[best] += std::hypot(v.x1 - v.x0, v.y1 - v.y0);
    }
    for (size_t c = 0; c < contours.size(); ++c)
        EXPECT_NEAR(lengths[c], JobContourLength(contours[c].drill->m_seqVertex), 0.005) << "contour " << c;
    EXPECT_EQ(cutter->Progress().running, 0);
    // The scanner motors' limits are back to none after the run.
    EXPECT_NE(std::find(log.begin(), log.end(), "I913=0"), log.end());
}

TEST_F(FlyJobOnSimulatedMachine, FlyJobWhoseStartIsNeverReachedEndsNotFinished) {
    // The X axis meets its negative limit switch at 1 mm: the run-up start (-2 mm) is beyond it.
    Machine::Instance().SetMechanics(1, {1000, 1e9, 0});
    ASSERT_EQ(cutter->JobRunner().Start(), 1);
    ASSERT_TRUE(panel->WaitFor(WM_JOB_DONE, 1, 120000));
    ASSERT_TRUE(cutter->JobRunner().WaitFinished(10000));
    EXPECT_EQ(JobDone().lParam, 2) << "a fly that could not start is no finished job";
    ASSERT_EQ(host.alarms.size(), 1u);
    // The text differs from that of a block move: the X axis met its negative limit while moving
    // to the positioning point, here the run-up start.
    EXPECT_EQ(host.alarms[0].second, "移动定位点时，X轴碰到负极限,");
}

}  // namespace

namespace {

TEST_F(JobOnSimulatedMachine, CodesAreMarkedAfterEveryBlockOrOnceAtTheEndOfTheJob) {
    store->DevicePara.Info.HaveQRCode = 1;
    store->GlobalPara.Info.UseQrcodeMode = 1;
    store->QRCodePara.Info.MarkMode = 0;
    // Type 0 asks for codes after every block, which gives two requests for this job; type 1 asks
    // for one at the end.
    for (int type : {0, 1}) {
        store->QRCodePara.Info.MarkCodePosType = type;
        // The frame's record keeps growing over both runs, so only messages from this index on
        // belong to the current one.
        const size_t before = frame->Sent().size();
        ASSERT_EQ(cutter->JobRunner().Start(), 1);
        // The job-done message of the first run would still be in the panel's record during the
        // second, so the test waits for the thread itself.
        ASSERT_TRUE(cutter->JobRunner().WaitFinished(120000));
        int made = 0;
        const auto sent = frame->Sent();
        for (size_t i = before; i < sent.size(); ++i) made += sent[i].id == WM_MAKE_CODE_MARKS;
        EXPECT_EQ(made, type == 0 ? 2 : 1) << "position type " << type;
    }
}

}  // namespace
