// The dual-platform line on the simulated machine: the array pass, the alternating
// cycle and the two platform sequences, driven through the process panel's controller
// as the line drives it in the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/lines/dual_line.h"
#include "app/process/block_select_grid.h"
#include "app/process/process_test_support.h"

namespace {

namespace dl = dual_line;
using platform::machine::Machine;

// What the line shows, with the origin and offset in force at each progress line.
class RecordingLineView : public IDualLineView {
 public:
  struct TProgress {
    std::string text;
    double originX, originY, offsetX;
  };
  // Runs on the thread that reports the progress, so the origin and offset are sampled while they
  // are in force for that block. Reading them from the test's thread later would show the values
  // of a later block or the restored ones.
  void StatusText(const std::string& text) override {
    double x = 0, y = 0;
    if (origin) origin(&x, &y);
    // The hook is copied under the lock and called after its release. A hook that reads the view
    // through Progress() would otherwise lock the same non-recursive mutex twice.
    std::function<void(size_t)> hook;
    size_t n = 0;
    {
      std::lock_guard<std::mutex> lock(mutex);
      progress.push_back({text, x, y, offset ? offset() : 0});
      n = progress.size();
      hook = onProgress;
    }
    if (hook) hook(n);
  }
  // Keeps the platform and drops the count, so the vector is the order in which passes were
  // counted.
  void ShowCount(int platform, int) override {
    std::lock_guard<std::mutex> lock(mutex);
    counts.push_back(platform);
  }
  // Answers as an operator who confirms the box. The values are handed over unchecked, which lets
  // a test send a start block outside the grid.
  bool AskStartBlocks(int* b1, int* b2) override {
    *b1 = start1;
    *b2 = start2;
    return true;
  }
  double DrawingHeight() override { return height; }
  bool ModuleLocateMode() override { return moduleMode; }
  void ClearCutMarks() override { Event("none"); }
  void ResetMarkList() override { Event("reset"); }
  void SelectModuleDrills(int module) override { Event("select " + std::to_string(module)); }
  int LocateModuleCount() override { return modules; }
  void Event(const std::string& what) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back(what);
  }
  // Returns a copy taken under the lock, so a test can walk it while a line thread goes on
  // appending.
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(mutex);
    return events;
  }
  std::vector<TProgress> Progress() {
    std::lock_guard<std::mutex> lock(mutex);
    return progress;
  }
  std::vector<int> Counts() {
    std::lock_guard<std::mutex> lock(mutex);
    return counts;
  }
  // The two samplers are set by MakeLine. Without them a progress line records zeros, as
  // StatusText checks for empty functions.
  std::function<void(double*, double*)> origin;
  std::function<double()> offset;
  std::function<void(size_t)> onProgress;
  int start1 = 1, start2 = 1;
  double height = 0;
  bool moduleMode = false;
  int modules = 0;
  std::vector<std::string> events;
  std::mutex mutex;
  std::vector<TProgress> progress;
  std::vector<int> counts;
};

// Joins the line to the simulated panel, a block grid and the recording view. A test fills the
// locate hooks and the optional locator first, then calls MakeLine, and changes settings after
// that. Passes and workers run on threads of their own while the test's thread pumps the panel
// until a condition holds.
class DualLineOnSimulatedMachine : public process_test::SimulatedPanel {
 protected:
  // Copies the locate hooks into the services, so a hook assigned to the fixture's member
  // afterwards does not reach the line. False leaves the line without a locator.
  void MakeLine(bool withLocator = true) {
    MakeControl();
    TDualLineServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.panel = control.get();
    s.prompts = &prompts;
    s.locator = withLocator ? (lineLocator ? lineLocator : static_cast<IMarkLocator*>(&locator)) : nullptr;
    s.view = &view;
    s.locate = locate;
    line = std::make_unique<CDualLine>(s, grid);
    // The platform is asked at the moment of the call, so a progress line of platform 2 records
    // platform 2's origin.
    view.origin = [this](double* x, double* y) { Origin(cutter->CurrentPlatform(), x, y); };
    view.offset = [this] { return store->ControlPara.Info.OffsetX.Get(); };
    // Switches the optional equipment and modes off, so that a test turns on just what it is
    // about. Settings a test makes before MakeLine would be overwritten here.
    store->GlobalPara.Info.OpticalGrating = 0;
    store->GlobalPara.Info.HaveCCDAxis = 0;
    store->DpaPara.Info.UseArrayLocator = 0;
    store->DpaPara.Info.UsePlcAuto = 0;
    store->DpaPara.Info.UseDoubleFiles = 0;
    store->DpaPara.Info.UseMachanicalAram = 0;
    store->DevicePara.Info.TeldaVerson = 0;
  }
  // The threads use the cutter, the panel and the view through plain pointers, so they must have
  // ended before the line goes, and the line must go before the base class takes the machine down.
  // The stop requests come first and the panel is pumped while the threads wind down.
  void TearDown() override {
    if (line) {
      line->StopCycle();
      line->Worker(1).Runner().stopFlag = 1;
      line->Worker(2).Runner().stopFlag = 1;
      panel.PumpUntil([&] { return !line->IsRunning() && !line->Worker(1).Runner().IsRunning() &&
                                   !line->Worker(2).Runner().IsRunning(); }, 60);
    }
    line.reset();
    SimulatedPanel::TearDown();
  }
  // The colour grid and the line hold the counts and pitches separately; both are set together so
  // that a cell and its block number agree.
  void SetGrid(int columns, int rows, double pitchX, double pitchY) {
    ASSERT_TRUE(grid.SetGrid(columns, rows, pitchX, pitchY));
    line->Grid() = {columns, rows, pitchX, pitchY};
  }
  void Origin(int platform, double* x, double* y) {
    if (platform == 2) cutter->ServingMcc()->GetOrigin2(x, y);
    else cutter->ServingMcc()->GetOrigin1(x, y);
  }
  // Runs one array pass on a thread of its own while the test pumps the panel.
  void ProcessArrayPumping() {
    std::atomic<bool> done{false};
    std::thread pass([&] {
      line->ProcessArray();
      done = true;
    });
    const bool ended = panel.PumpUntil([&] { return done.load(); }, 300);
    // The join comes before the assertion: a failed ASSERT returns from the function, and
    // destroying a thread that is still joinable terminates the program.
    pass.join();
    ASSERT_TRUE(ended) << "the pass ends";
  }
  std::vector<std::string> ProgressTexts() {
    std::vector<std::string> texts;
    for (const auto& p : view.Progress()) texts.push_back(p.text);
    return texts;
  }
  // Builds the expected text from the line's own format, with the grid's size first and then the
  // 1-based cell, so the tests do not depend on the language.
  std::string Progress(int column, int row) {
    return platform::FormatC(line->T(dl::kTextArrayProcessStart).c_str(), line->Grid().numberX, line->Grid().numberY,
                             column, row);
  }
  // Compares whole commands and searches from the given index on, inclusive. Passing npos as the
  // start skips the loop and yields npos, so a nested search fails when the inner command is
  // absent.
  size_t IndexInLog(const std::string& command, size_t from = 0) {
    const auto log = ControllerLog();
    for (size_t i = from; i < log.size(); ++i)
      if (log[i] == command) return i;
    return std::string::npos;
  }

  CBlockSelectGrid grid;
  RecordingLineView view;
  // Null stands for the fixture's own locator; a test that sets another must do so before
  // MakeLine.
  IMarkLocator* lineLocator = nullptr;
  TDualLocator locate;
  std::unique_ptr<CDualLine> line;
};

TEST_F(DualLineOnSimulatedMachine, ArrayPassVisitsTheMagentaBlocksAtTheirOriginsAndRestoresTheOrigin) {
  MakeLine();
  cutter->SelectPlatform(1);
  cutter->ServingMcc()->SetOrigin1(100, 200);
  SetGrid(3, 2, 10, 20);
  // Column 1, row 0 is block 1, so five of the six blocks remain.
  grid.SetCellColour(1, 0, grid_colour::kLeftOut);
  // The offset encodes the block number, 0.004 for block 4, so a progress line shows whose offset
  // was in force.
  for (int b = 0; b < 6; ++b) line->OffsetX(1)[static_cast<size_t>(b)] = 0.001 * b;
  // The record multiplies the pieces of one block by the blocks processed: 3 * 5 gives the 15
  // expected below.
  store->RunSummary.Texts[TRunSummary::Pieces] = "3";
  ProcessArrayPumping();

  const std::vector<std::pair<int, int>> cells = {{0, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  // Block numbers count the left-out cell too: the third cell visited is column 0, row 1, which is
  // block 3 and not 2.
  const std::vector<int> blocks = {0, 2, 3, 4, 5};
  const auto progress = view.Progress();
  ASSERT_EQ(progress.size(), cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(progress[i].text, Progress(cells[i].first + 1, cells[i].second + 1));
    // The origin moves by whole pitches from the board origin, not from the previous block: the
    // last cell, column 2, row 1, is at 100 + 20 = 120 and 200 + 20 = 220.
    EXPECT_NEAR(progress[i].originX, 100 + 10 * cells[i].first, 1e-9) << i;
    EXPECT_NEAR(progress[i].originY, 200 + 20 * cells[i].second, 1e-9) << i;
    EXPECT_NEAR(progress[i].offsetX, 0.001 * blocks[i], 1e-12) << "block number " << blocks[i];
  }
  EXPECT_EQ(line->ProcessedBlocks(), 5);
  // Each block moved the origin, so without the restore the next pass would start from the last
  // block's place.
  double x = 0, y = 0;
  Origin(1, &x, &y);
  EXPECT_NEAR(x, 100, 1e-9);
  EXPECT_NEAR(y, 200, 1e-9);
  EXPECT_EQ(grid.GetCellColour(1, 0), grid_colour::kLeftOut);
  EXPECT_EQ(grid.GetCellColour(2, 1), grid_colour::kToProcess) << "processed cells turn magenta again";
  EXPECT_EQ(store->RunSummary.Texts[TRunSummary::Result].Get(), "OK");
  EXPECT_EQ(store->RunSummary.Texts[TRunSummary::Pieces].Get(), "15");
  EXPECT_EQ(store->RunSummary.Texts[TRunSummary::PiecesCopy].Get(), "15");
  EXPECT_TRUE(logs.Has("Array process end!", CLogger::INFO));
}

// Offsets of blocks past the 64 the settings store still act in the pass.
TEST_F(DualLineOnSimulatedMachine, ABlockPastTheStoredOffsetsCutsWithItsOffset) {
  MakeLine();
  cutter->SelectPlatform(1);
  cutter->ServingMcc()->SetOrigin1(100, 200);
  SetGrid(10, 8, 10, 20);
  // Leaves block 70 alone in the pass. With 10 columns it is column 0, row 7, shown 1-based as 1
  // and 8, and its number lies past the 64 offsets that have keys.
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 10; ++c)
      if (r * 10 + c != 70) grid.SetCellColour(c, r, grid_colour::kLeftOut);
  line->OffsetX(1)[70] = 0.75;
  ProcessArrayPumping();
  const auto progress = view.Progress();
  ASSERT_EQ(progress.size(), 1u);
  EXPECT_EQ(progress[0].text, Progress(1, 8));
  EXPECT_NEAR(progress[0].offsetX, 0.75, 1e-12);
}

TEST_F(DualLineOnSimulatedMachine, AStopDuringThePassRestoresTheOriginAndTheRecordSaysSo) {
  MakeLine();
  cutter->SelectPlatform(1);
  cutter->ServingMcc()->SetOrigin1(100, 200);
  SetGrid(3, 2, 10, 20);
  // The hook runs inside the second progress line, on the pass's own thread, so the stop falls at
  // the same point in each run. The second block is announced already; the third must not be.
  view.onProgress = [this](size_t n) {
    if (n == 2) line->Runner().stopFlag = 1;
  };
  ProcessArrayPumping();
  EXPECT_EQ(view.Progress().size(), 2u) << "no block after the stop";
  double x = 0, y = 0;
  Origin(1, &x, &y);
  EXPECT_NEAR(x, 100, 1e-9);
  EXPECT_NEAR(y, 200, 1e-9);
  // The record's wording for a stopped pass is left open; what matters is that it does not claim a
  // finished one.
  EXPECT_NE(store->RunSummary.Texts[TRunSummary::Result].Get(), "OK");
}

TEST_F(DualLineOnSimulatedMachine, WithoutALocatorThePassRefusesWith32939) {
  // Builds the line with a null locator. The refusal has to come before the first progress line
  // and leave the processed count at zero.
  MakeLine(false);
  cutter->SelectPlatform(1);
  SetGrid(2, 2, 10, 10);
  ProcessArrayPumping();
  EXPECT_TRUE(view.Progress().empty());
  EXPECT_TRUE(prompts.Shown(dl::Text(dl::kTextArrayCannotStart, line->Language())));
  EXPECT_EQ(line->ProcessedBlocks(), 0);
}

TEST_F(DualLineOnSimulatedMachine, AStopWhileABlockIsPreparedShows33138) {
  // The hook is called while the located result is applied to a block, ahead of that block's
  // progress line, so the stop leaves the progress list empty. The line does not exist yet here;
  // the captured fixture finds it when the hook runs.
  locate.applyResult = [this](int, int) { line->Runner().stopFlag = 1; };
  MakeLine();
  // The camera axis and array locating are both on, so that the pass fetches a kept locate result
  // for its blocks and reaches the hook.
  store->GlobalPara.Info.HaveCCDAxis = 1;
  store->DpaPara.Info.UseArrayLocator = 1;
  cutter->SelectPlatform(1);
  SetGrid(2, 2, 10, 10);
  ProcessArrayPumping();
  EXPECT_TRUE(view.Progress().empty());
  EXPECT_TRUE(prompts.Shown(dl::Text(dl::kTextArrayStopped, line->Language())));
}

// With the camera axis the platform sequence places the origin for its current block itself. The
// pass must cut that one block where it stands, adding no pitch to the origin.
TEST_F(DualLineOnSimulatedMachine, CameraAxisWithoutArrayLocatingProcessesOnlyTheCurrentBlock) {
  MakeLine();
  store->GlobalPara.Info.HaveCCDAxis = 1;
  cutter->SelectPlatform(1);
  cutter->ServingMcc()->SetOrigin1(55, 66);
  SetGrid(3, 2, 10, 20);
  // Block 4 of a grid with 3 columns is column 4 % 3 = 1, row 4 / 3 = 1, shown as 2 and 2.
  line->SetCurrentBlock(1, 4);
  ProcessArrayPumping();
  EXPECT_EQ(ProgressTexts(), std::vector<std::string>{Progress(2, 2)});
  double x = 0, y = 0;
  Origin(1, &x, &y);
  EXPECT_NEAR(x, 55, 1e-9) << "the sequence's origin stays";
  EXPECT_NEAR(y, 66, 1e-9);
}

// In test mode the cycle gets no loaded signal from the test and still has to take the platforms
// in turn, starting with 1.
TEST_F(DualLineOnSimulatedMachine, TestModeAlternatesThePlatformsAndStopEndsThroughTheEndingSteps) {
  MakeLine();
  SetGrid(1, 1, 0, 0);
  // Starts at 1 so that both the switching off and the restoring can be seen.
  store->GlobalPara.Info.AutoPullout = 1;
  line->testMode = 1;
  // The cycle's thread turns automatic pull-out off as it starts, so whether it is
  // still on just after StartCycle depends on the scheduler: only the running and the
  // ended cycle are checked.
  ASSERT_TRUE(line->StartCycle());
  ASSERT_TRUE(panel.PumpUntil([&] { return view.Counts().size() >= 4; }, 300)) << "four passes";
  EXPECT_EQ(store->GlobalPara.Info.AutoPullout.Get(), 0) << "off while the cycle runs";
  EXPECT_FALSE(control->Buttons().start);
  line->StopCycle();
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->IsRunning(); }, 120)) << "the cycle ends";
  // Another pass may be counted between the wait and the end of the cycle, so at least four are
  // required and the first four compared.
  const std::vector<int> counts = view.Counts();
  ASSERT_GE(counts.size(), 4u);
  EXPECT_EQ(std::vector<int>(counts.begin(), counts.begin() + 4), (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(store->GlobalPara.Info.AutoPullout.Get(), 1) << "restored";
  EXPECT_TRUE(control->Buttons().start);
  EXPECT_FALSE(control->Buttons().stop);
  // The passes announce their platform to the PLC; the ending steps come last.
  const size_t first = IndexInLog("M41=1");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(IndexInLog("M40=1", first), std::string::npos);
  const size_t end = IndexInLog("M43=1", first);
  ASSERT_NE(end, std::string::npos) << "ending steps";
  // Looks for M32=1 after an M38=0. If M38=0 were absent the outer search would start at npos and
  // fail as well.
  EXPECT_NE(IndexInLog("M32=1", IndexInLog("M38=0", first)), std::string::npos);
  // The ready flags and the laser must be free at the end, or the next cycle would find a platform
  // loaded or the laser taken without cause.
  EXPECT_EQ(control->m_bPlat1Busy.load(), 0);
  EXPECT_EQ(control->m_bPlat2Busy.load(), 0);
  EXPECT_FALSE(line->LaserBusy());
}

TEST_F(DualLineOnSimulatedMachine, AStopDuringTheInPlaceWaitReachesTheEndingSteps) {
  MakeLine();
  SetGrid(1, 1, 0, 0);
  store->GlobalPara.Info.AutoPullout = 1;
  // A locate point the platform cannot reach keeps it waiting.
  store->DpaPara.Info.Platform1LocNearPosAbsY = 5000;
  ASSERT_TRUE(line->StartCycle());
  // The condition raises the signal again on each check, so the test does not depend on when the
  // cycle first looks. Once the laser is taken the pass has begun and is held by the unreachable
  // locate point.
  ASSERT_TRUE(panel.PumpUntil([&] {
    control->m_bPlat1Busy = 1;  // the platform-loaded signal, until the pass takes the laser
    return line->LaserBusy();
  }, 120));
  line->StopCycle();
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->IsRunning(); }, 120));
  // The count is shown for a processed board, so an empty list proves that the stop broke off the
  // wait instead of letting the pass go on.
  EXPECT_TRUE(view.Counts().empty()) << "nothing was processed";
  EXPECT_EQ(store->GlobalPara.Info.AutoPullout.Get(), 1);
  // M43=1 must follow an M34=1: the stopped pass leaves through the ending steps too.
  EXPECT_NE(IndexInLog("M43=1", IndexInLog("M34=1")), std::string::npos);
  EXPECT_FALSE(line->LaserBusy());
}

TEST_F(DualLineOnSimulatedMachine, APlatformThatNeverArrivesIsReportedAfterSixtySecondsAndProcessed) {
  MakeLine();
  SetGrid(1, 1, 0, 0);
  // Lies out of the platform's reach, so the in-place wait can end by its time limit alone.
  store->DpaPara.Info.Platform1LocNearPosAbsY = 5000;
  const std::string timeout = dl::Text(dl::kTextPlat1Timeout, line->Language());
  ASSERT_TRUE(line->StartCycle());
  ASSERT_TRUE(panel.PumpUntil([&] {
    // The signal is raised while the laser is free and left alone during the pass, so the test
    // does not write the flag while the pass is using it.
    if (!line->LaserBusy()) control->m_bPlat1Busy = 1;
    return !view.Counts().empty();
  }, 300));
  // The count ended the loop above, so the prompt and the count together show that the time limit
  // reports the platform and still lets its board be processed.
  EXPECT_TRUE(prompts.Shown(timeout));
  EXPECT_EQ(view.Counts().front(), 1);
}

// A cycle whose platforms are never reported loaded waits on, and says for what.
TEST_F(DualLineOnSimulatedMachine, ACycleWithoutLoadedPlatformsSaysWhatItWaitsFor) {
  MakeLine();
  SetGrid(1, 1, 0, 0);
  ASSERT_TRUE(line->StartCycle());
  const std::string waiting = "等待平台1或平台2上料完成信号";
  ASSERT_TRUE(panel.PumpUntil([&] {
    // Works on a copy of the texts, since the cycle's thread may add a line during the search.
    const std::vector<std::string> texts = ProgressTexts();
    return std::find(texts.begin(), texts.end(), waiting) != texts.end();
  }, 120)) << "the wait is told";
  EXPECT_TRUE(line->IsRunning()) << "and goes on";
  EXPECT_TRUE(view.Counts().empty());
  // The cycle's thread logs the wait just after it shows it.
  EXPECT_TRUE(panel.PumpUntil([&] { return logs.Has(waiting, CLogger::INFO); }, 60));
  line->StopCycle();
  // A pause that comes while the stopped cycle ends (the locator's, after a box the
  // operator answered late) leaves the gates open for the next cycle.
  line->PauseCycle();
  // A zero timeout asks for the gate's state without waiting. A gate closed by the late pause
  // would hold up the next cycle at its first pause point.
  EXPECT_TRUE(gate->Wait(0)) << "the pause gate is open";
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->IsRunning(); }, 120));
  EXPECT_TRUE(gate->Wait(0)) << "and stays open once the cycle has ended";
}

// Each case breaks one condition of the start and names the text the operator must see. A refused
// start must also leave no cycle running.
TEST_F(DualLineOnSimulatedMachine, StartRefusals) {
  MakeLine();
  SetGrid(3, 2, 10, 10);
  const int language = line->Language();
  struct Case {
    const char* what;
    std::function<void()> setUp;
    int text;
  } cases[] = {
      {"both curtains interrupted",
       [&] {
         store->GlobalPara.Info.OpticalGrating = 1;
         store->GlobalPara.Info.DoubleOpticalGrating = 1;
         // Inputs 0 and 2 carry the two curtains, 2 being the right one. With both fitted and both
         // interrupted the start is refused.
         Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 0, true);
         Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 2, true);
       },
       dl::kTextCurtainAtStart},
      {"start block 0", [&] {
         store->GlobalPara.Info.HaveCCDAxis = 1;
         // Start blocks are 1-based, so 0 lies just below the range.
         view.start1 = 0;
       }, dl::kTextStartBlockWrong},
      {"start block above the grid", [&] {
         store->GlobalPara.Info.HaveCCDAxis = 1;
         // The grid has 3 * 2 = 6 blocks, so 7 is the first number above it. The first start block
         // stays valid, which shows that the second is checked too.
         view.start2 = 7;
       }, dl::kTextStartBlockWrong},
      {"platform file not a job", [&] {
         store->DpaPara.Info.UseDoubleFiles = 1;
         store->DpaPara.Info.FileName1 = "a.cvn";
         // One wrong ending is enough, though the first file is a job.
         store->DpaPara.Info.FileName2 = "b.txt";
       }, dl::kTextFileMissing},
      {"array locating of more than 50 blocks", [&] {
         store->GlobalPara.Info.HaveCCDAxis = 1;
         store->DpaPara.Info.UseArrayLocator = 1;
         // 8 * 7 = 56 blocks exceed the 50 locate results kept per platform.
         SetGrid(8, 7, 10, 10);
       }, dl::kTextTooManyLocatedBlocks},
      {"robot arm that cannot start", [&] {
         store->DpaPara.Info.UseMachanicalAram = 1;
         store->GlobalPara.Info.HaveMachanicalArm = 1;
       }, dl::kTextRobotStartFailed},
  };
  for (const Case& c : cases) {
    // A case leaves its settings behind, so they are cleared before the next one; otherwise an
    // earlier condition could refuse the start and show another text.
    store->GlobalPara.Info.OpticalGrating = 0;
    store->GlobalPara.Info.DoubleOpticalGrating = 0;
    store->GlobalPara.Info.HaveCCDAxis = 0;
    store->GlobalPara.Info.HaveMachanicalArm = 0;
    store->DpaPara.Info.UseArrayLocator = 0;
    store->DpaPara.Info.UseDoubleFiles = 0;
    store->DpaPara.Info.UseMachanicalAram = 0;
    Machine::Instance().SetInputs(platform::machine::kBankGeneral, 0);
    view.start1 = view.start2 = 1;
    // Must precede the case's own set-up, because one case replaces this grid with a larger one.
    SetGrid(3, 2, 10, 10);
    c.setUp();
    EXPECT_FALSE(line->StartCycle()) << c.what;
    EXPECT_FALSE(line->IsRunning()) << c.what;
    EXPECT_TRUE(prompts.Shown(dl::Text(c.text, language))) << c.what;
  }
  // One curtain of two fitted, the other interrupted: only the left one counts.
  Machine::Instance().SetInputs(platform::machine::kBankGeneral, 0);
  Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 2, true);
  store->GlobalPara.Info.OpticalGrating = 1;
  store->GlobalPara.Info.DoubleOpticalGrating = 0;
  store->GlobalPara.Info.HaveCCDAxis = 0;
  // The table's last case left the arm switched on, which would refuse this start for another
  // reason than the curtain.
  store->GlobalPara.Info.HaveMachanicalArm = 0;
  store->DpaPara.Info.UseMachanicalAram = 0;
  EXPECT_TRUE(line->StartCycle()) << "the right curtain is not fitted";
}

// ---- the platform sequences ----

TEST_F(DualLineOnSimulatedMachine, PlcSequenceClampsProcessesUnloadsAndAsksForTheNextBoard) {
  // Plays the PLC by hand: an input bit is set when the worker has reached the wait for it and
  // cleared afterwards. The worker's state and its told texts show which wait it is in.
  MakeLine();
  store->DpaPara.Info.UsePlcAuto = 1;
  SetGrid(1, 1, 0, 0);
  Machine& machine = Machine::Instance();
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  ASSERT_TRUE(panel.PumpUntil([&] { return IndexInLog("M32=1") != std::string::npos; }, 30));
  EXPECT_EQ(line->Worker(1).State(), 0) << "waits for the loading bit";
  // Each wait of the PLC's signals is told as it begins (Language 1: simplified).
  auto told = [&](const std::string& text) {
    const std::vector<std::string> texts = ProgressTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  };
  ASSERT_TRUE(panel.PumpUntil([&] { return told("平台1等待上料完成信号（M69 位1）"); }, 30));
  machine.SetInputBit(platform::machine::kBankGeneral, 1, true);  // M69 bit 1: loaded
  ASSERT_TRUE(panel.PumpUntil([&] { return !view.Counts().empty(); }, 300)) << "the board is processed";
  // Cleared before the board is unloaded. Left on, it would report a new board as loaded as soon
  // as the worker is back in state 0.
  machine.SetInputBit(platform::machine::kBankGeneral, 1, false);
  EXPECT_EQ(view.Counts(), std::vector<int>{1});
  EXPECT_TRUE(panel.PumpUntil([&] { return told("平台1等待下料请求（输入12）"); }, 30));
  machine.SetInputBit(platform::machine::kBankGeneral, 12, true);  // unloading request
  // State 2 is entered after the unloading request and lasts until the unloaded input comes;
  // setting that input earlier would hide the wait.
  ASSERT_TRUE(panel.PumpUntil([&] { return line->Worker(1).State() == 2; }, 120));
  // The worker tells the next wait just after it has entered it.
  EXPECT_TRUE(panel.PumpUntil([&] { return told("平台1等待下料完成信号（输入10）"); }, 30));
  EXPECT_EQ(line->atUnload[1].load(), 1);
  machine.SetInputBit(platform::machine::kBankGeneral, 12, false);
  machine.SetInputBit(platform::machine::kBankGeneral, 10, true);  // unloaded
  ASSERT_TRUE(panel.PumpUntil([&] { return line->Worker(1).State() == 0; }, 120));
  machine.SetInputBit(platform::machine::kBankGeneral, 10, false);
  // The worker returns to waiting after a board and does not end by itself, so it is stopped
  // before the log is judged.
  line->Worker(1).Runner().stopFlag = 1;
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning(); }, 60));
  EXPECT_EQ(line->atUnload[1].load(), 0);
  // Request, clamp, release and request again, in this order.
  size_t at = 0;
  // Each search starts one past the last match, so a command listed twice needs two log entries:
  // the second M32=1 must come after M40=1 and cannot be met by the first.
  for (const char* command : {"M32=1", "M32=0", "M30=1", "M30=0", "M40=1", "M32=1", "M40=0"}) {
    at = IndexInLog(command, at);
    ASSERT_NE(at, std::string::npos) << command;
    ++at;
  }
  EXPECT_EQ(control->m_bPlat1Busy.load(), 0) << "ready cleared after the pass";
  EXPECT_FALSE(line->LaserBusy());
}

// The bits and commands of platform 2 differ from those of platform 1: input 3 loads it, M33 asks
// for the board and M31 clamps it. A mix-up would clamp on the other platform's signal.
TEST_F(DualLineOnSimulatedMachine, PlcSequenceOfPlatformTwoUsesItsOwnVariables) {
  MakeLine();
  store->DpaPara.Info.UsePlcAuto = 1;
  SetGrid(1, 1, 0, 0);
  ASSERT_EQ(line->Worker(2).Runner().Start(), 1);
  // Five of eight reads set do not start the platform: the bit is off here, bit 1
  // (platform 1's) set does not count either.
  Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 1, true);
  ASSERT_TRUE(panel.PumpUntil([&] { return IndexInLog("M33=1") != std::string::npos; }, 30));
  // A condition that stays false with no time allowed pumps briefly and returns. Twenty rounds
  // give the worker chances to react wrongly before the checks that it did not.
  for (int i = 0; i < 20; ++i) panel.PumpUntil([] { return false; }, 0);
  EXPECT_EQ(line->Worker(2).State(), 0);
  EXPECT_EQ(IndexInLog("M31=1"), std::string::npos);
  Machine::Instance().SetInputBit(platform::machine::kBankGeneral, 3, true);
  ASSERT_TRUE(panel.PumpUntil([&] { return IndexInLog("M31=1") != std::string::npos; }, 60)) << "clamp 2";
  EXPECT_NE(IndexInLog("M33=0"), std::string::npos);
}

TEST_F(DualLineOnSimulatedMachine, CameraSequenceLocatesAndCutsEachBlockThenReturnsWithBlockZero) {
  std::mutex m;
  std::vector<int> located;
  // Runs on the worker's thread, so the list is guarded by a mutex. It notes which block is
  // current at the moment the locator is started.
  locate.start = [&](int platform) {
    std::lock_guard<std::mutex> lock(m);
    located.push_back(line->CurrentBlock(platform));
    return true;
  };
  // A locate counts as finished as soon as it has been started, so the worker goes straight on to
  // the cut.
  locate.running = [] { return false; };
  MakeLine();
  store->GlobalPara.Info.HaveCCDAxis = 1;
  SetGrid(2, 2, 10, 20);
  line->testMode = 1;
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  // A 2 x 2 grid takes four locates for one board. The fifth belongs to the next board and shows
  // the block number going back to 0.
  ASSERT_TRUE(panel.PumpUntil([&] {
    std::lock_guard<std::mutex> lock(m);
    return located.size() >= 5;
  }, 300)) << "a second board after the first";
  line->Worker(1).Runner().stopFlag = 1;
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning(); }, 120));
  std::lock_guard<std::mutex> lock(m);
  EXPECT_EQ(std::vector<int>(located.begin(), located.begin() + 5), (std::vector<int>{0, 1, 2, 3, 0}))
      << "four locate-and-cut steps, then block 0 of the next board";
  const auto texts = ProgressTexts();
  ASSERT_GE(texts.size(), 4u);
  // Four texts are compared, not five: the stop may come before the second board's first block is
  // cut.
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
            (std::vector<std::string>{Progress(1, 1), Progress(2, 1), Progress(1, 2), Progress(2, 2)}));
}

// Holds the calling thread a third of a second of real time, or less once `until`
// holds: the other worker polls meanwhile, many times on the paced clock.
void HoldForTheOtherWorker(const std::function<bool()>& until = [] { return false; }) {
  // Uses the real clock, not the machine's paced one, so the hold has a fixed upper bound however
  // fast simulated time runs.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (!until() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The line's log while it lives, holding the first block-origin line ("新零点") a worker
// writes: the other worker polls meanwhile, and sees whether that block is taken yet.
// Then the log goes back to the recorder.
class HoldingFirstBlockOrigin : public ICustomOutputDest {
 public:
  // Takes the logger's output from construction on. While this object lives nothing is passed to
  // the recorder, so checks on recorded lines must come before it.
  explicit HoldingFirstBlockOrigin(ICustomOutputDest& after) : m_after(after) { CLogger::GetInstance()->SetSink(this); }
  ~HoldingFirstBlockOrigin() override { CLogger::GetInstance()->SetSink(&m_after); }
  void output(const std::string& text, int) override {
    // The text is tested first, so other lines do not use up the one hold. The exchange then lets
    // exactly one caller through, even when both workers log the line at the same moment.
    if (text.find("新零点") == std::string::npos || m_held.exchange(true)) return;
    HoldForTheOtherWorker();
  }

 private:
  ICustomOutputDest& m_after;
  std::atomic<bool> m_held{false};
};

// Both camera-axis workers wait for their boards, which come at the same moment: the
// one mark locator is started for one platform at a time, however the two workers'
// polls fall.
TEST_F(DualLineOnSimulatedMachine, TheTwoCameraSequencesNeverStartTheLocatorTogether) {
  std::mutex m;
  std::vector<int> started;
  // The first counts the starts in progress at this moment, the second the starts that found
  // another one still open.
  std::atomic<int> starting{0}, together{0};
  locate.start = [&](int platform) {
    if (++starting > 1) ++together;
    // A start takes a while: the other worker's start, if it came, comes meanwhile.
    HoldForTheOtherWorker([&] { return together > 0; });
    --starting;
    std::lock_guard<std::mutex> lock(m);
    started.push_back(platform);
    return true;
  };
  locate.running = [] { return false; };
  MakeLine();
  store->GlobalPara.Info.HaveCCDAxis = 1;
  SetGrid(1, 1, 0, 0);
  // Both platforms begin as not loaded, so both workers settle in their wait and neither has a
  // head start.
  control->m_bPlat1Busy = 0;
  control->m_bPlat2Busy = 0;
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  ASSERT_EQ(line->Worker(2).Runner().Start(), 1);
  // The two log lines, one per platform, show that the workers have got as far as the wait. They
  // are checked before the holding log takes the recorder's place.
  ASSERT_TRUE(panel.PumpUntil([&] { return logs.Has("平台1原零点") && logs.Has("平台2原零点"); }, 60))
      << "both workers wait for a board";
  {
    // The block around this object also contains the stop and the wait for the workers' end, so
    // the log is handed back after that wait and not in the middle of their work.
    HoldingFirstBlockOrigin log(logs);
    control->m_bPlat1Busy = 1;
    control->m_bPlat2Busy = 1;
    EXPECT_TRUE(panel.PumpUntil([&] {
      std::lock_guard<std::mutex> lock(m);
      return started.size() >= 2;
    }, 300)) << "each platform's board is located";
    for (int platform : {1, 2}) line->Worker(platform).Runner().stopFlag = 1;
    panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning() && !line->Worker(2).Runner().IsRunning(); }, 120);
  }
  EXPECT_EQ(together, 0) << "the locator was started for both platforms at once";
  std::lock_guard<std::mutex> lock(m);
  // Either platform may win the locator first. Sorting leaves the claim that matters: one start
  // for each of the two.
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started, (std::vector<int>{1, 2}));
}

// A stopped worker stops the locate still running and puts the board origin back only
// once that locate has ended, its recognition pass too (the pass can outlive the locate's
// thread): a correction the pass still writes cannot land over the board origin.
TEST_F(DualLineOnSimulatedMachine, AStoppedWorkerPutsTheBoardOriginBackAfterItsLocateHasEnded) {
  // The locate's thread and its recognition pass have separate flags, because the test ends the
  // first while the second is still running.
  std::atomic<bool> locating{false}, passing{false};
  std::atomic<int> stops{0};
  // The pass is marked before the locate. The test waits for the locate's flag, so by then the
  // pass is certainly marked as running too.
  locate.start = [&](int) {
    passing = true;
    locating = true;
    return true;
  };
  locate.running = [&] { return locating.load(); };
  locate.passRunning = [&] { return passing.load(); };
  locate.stop = [&] { ++stops; };
  MakeLine();
  store->GlobalPara.Info.HaveCCDAxis = 1;
  SetGrid(2, 1, 10, 0);
  line->testMode = 1;
  double bx = 0, by = 0;
  // The board origin is read before the worker starts, as the worker moves the origin for its
  // blocks.
  cutter->ServingMcc()->GetOrigin1(&bx, &by);
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  ASSERT_TRUE(panel.PumpUntil([&] { return locating.load(); }, 60));
  line->Worker(1).Runner().stopFlag = 1;
  ASSERT_TRUE(panel.PumpUntil([&] { return stops > 0; }, 60)) << "the worker stops the locate";
  locating = false;  // the locate's thread has ended; its pass has not
  const int asked = stops;
  // The worker asks for the stop again while it waits. One more call could have been under way
  // when the flag was cleared; the second shows a whole round in which only the pass was running.
  ASSERT_TRUE(panel.PumpUntil([&] { return stops >= asked + 2; }, 60)) << "the worker waits for the pass";
  // Written while the worker is held by the pass flag. Had the worker put the origin back already,
  // this value would remain and the last two checks would fail.
  cutter->ServingMcc()->SetOrigin1(bx + 0.5, by - 0.25);  // the pass's last correction, after the stop
  passing = false;
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning(); }, 60));
  double x = 0, y = 0;
  cutter->ServingMcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, bx, 1e-9) << "the board origin is back";
  EXPECT_NEAR(y, by, 1e-9);
}

// In the edition that retries a locator that would not start, a stop that comes meanwhile
// ends the retry: no second start, and no box about a start that was never wanted.
TEST_F(DualLineOnSimulatedMachine, AStopDuringTheLocatorRetryStartsNothingAndTellsNothing) {
  // Counts the attempts. The start hook fails each time, so without the stop the line would come
  // to a second one.
  std::atomic<int> starts{0};
  locate.start = [&](int) {
    ++starts;
    return false;
  };
  locate.running = [] { return false; };
  // The line stops the locator between a failed start and the retry. Raising the worker's stop
  // flag in that call places the stop exactly in the gap.
  locate.stop = [&] { line->Worker(1).Runner().stopFlag = 1; };
  MakeLine();
  store->GlobalPara.Info.HaveCCDAxis = 1;
  // Selects the edition with the retry.
  store->DevicePara.Info.TeldaVerson = 1;
  SetGrid(2, 1, 10, 0);
  line->testMode = 1;
  double bx = 0, by = 0;
  cutter->ServingMcc()->GetOrigin1(&bx, &by);
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning(); }, 60));
  EXPECT_EQ(starts, 1);
  // The box about the failed start must stay away, since the stop and not the locator ended the
  // attempt.
  EXPECT_FALSE(prompts.Shown("启动定位线程失败，请及时处理！"));
  double x = 0, y = 0;
  cutter->ServingMcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, bx, 1e-9) << "the board origin is back";
  EXPECT_NEAR(y, by, 1e-9);
}

// The two hooks write into one list, so the order of locating and cutting can be read from it.
// With array locating the results of the whole board are kept first and then applied block by
// block, instead of the locate-and-cut pairs of the plain camera sequence.
TEST_F(DualLineOnSimulatedMachine, ArrayLocatingLocatesEveryBlockThenCutsThemInOnePass) {
  std::mutex m;
  std::vector<std::string> events;
  locate.start = [&](int) { return true; };
  locate.running = [] { return false; };
  locate.keepResult = [&](int, int block) {
    std::lock_guard<std::mutex> lock(m);
    events.push_back("locate " + std::to_string(block));
  };
  locate.applyResult = [&](int, int block) {
    std::lock_guard<std::mutex> lock(m);
    events.push_back("cut " + std::to_string(block));
  };
  MakeLine();
  store->GlobalPara.Info.HaveCCDAxis = 1;
  store->DpaPara.Info.UseArrayLocator = 1;
  SetGrid(2, 2, 10, 20);
  line->testMode = 1;
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  // Eight events make one board: four results kept and four applied.
  ASSERT_TRUE(panel.PumpUntil([&] {
    std::lock_guard<std::mutex> lock(m);
    return events.size() >= 8;
  }, 300));
  line->Worker(1).Runner().stopFlag = 1;
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning(); }, 120));
  std::lock_guard<std::mutex> lock(m);
  // The next board may already have added events before the stop, so just the first eight are
  // compared.
  EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 8),
            (std::vector<std::string>{"locate 0", "locate 1", "locate 2", "locate 3", "cut 0", "cut 1", "cut 2",
                                      "cut 3"}));
}

TEST_F(DualLineOnSimulatedMachine, ABoardTheLocatorRejectsIsUnloadedUncut) {
  std::atomic<int> starts{0};
  locate.start = [&](int platform) {
    // The flag is cleared in the start itself, so the rejection stands by the time the worker sees
    // the locate as finished.
    line->passFlag[platform] = 0;  // the locator rejects the board
    ++starts;
    return true;
  };
  locate.running = [] { return false; };
  locate.failures = [](int) { return 1; };
  MakeLine();
  store->GlobalPara.Info.HaveCCDAxis = 1;
  store->DevicePara.Info.TeldaVerson = 1;
  SetGrid(2, 2, 10, 20);
  line->testMode = 1;
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  // A second start alone could also be the next block of the same board. The check of the current
  // block at the end tells the two apart: it must still be 0.
  ASSERT_TRUE(panel.PumpUntil([&] { return starts >= 2; }, 300)) << "the next board comes";
  line->Worker(1).Runner().stopFlag = 1;
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning(); }, 120));
  EXPECT_TRUE(view.Progress().empty()) << "no block of a rejected board is cut";
  EXPECT_EQ(line->CurrentBlock(1), 0);
}

TEST_F(DualLineOnSimulatedMachine, CleaningStartsTheStrokeOneJobLengthBeforeTheEnd) {
  // The arm's open request for a cleaning. The line clears it through the hook below, which the
  // test takes as the sign that the cleaning ran.
  std::atomic<int> requested{1};
  locate.start = [](int) { return true; };
  locate.running = [] { return false; };
  MakeLine();
  TDualArm arm;
  arm.busyOn = [](int) { return false; };
  arm.cleanRequested = [&](int) { return requested != 0; };
  arm.clearCleanRequest = [&](int) { requested = 0; };
  {
    // The arm's hooks reach the line's services.
    TDualLineServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.panel = control.get();
    s.prompts = &prompts;
    s.locator = &locator;
    s.view = &view;
    s.locate = locate;
    s.arm = arm;
    // Replaces the line from MakeLine, whose services had no arm. The view's samplers capture the
    // fixture and not the old line, so they go on working, and the settings live in the store and
    // are kept.
    line = std::make_unique<CDualLine>(s, grid);
  }
  store->GlobalPara.Info.HaveCCDAxis = 1;
  store->GlobalPara.Info.HaveMachanicalArm = 1;
  store->DpaPara.Info.UseMachanicalAram = 1;
  store->DevicePara.Info.TeldaVerson = 1;
  // Lets the line take the job's length from the drawing, which the view reports as 120 below.
  store->DpaPara.Info.bAutoGetDrawlength = 1;
  store->DpaPara.Info.CleanOriginPos1 = 0;
  store->DpaPara.Info.CleanEndPos1 = 300;
  store->DpaPara.Info.fComAmount1 = 5;
  store->DpaPara.Info.CleanCount = 1;
  store->DpaPara.Info.strMotorSpeedCleanWork1 = "30";
  view.height = 120;
  SetGrid(1, 1, 0, 0);
  cutter->ServingMcc()->SetOrigin1(0, 0);
  ASSERT_EQ(line->Worker(1).Runner().Start(), 1);
  // The platform is ready only once: after the board the cleaning may begin.
  control->m_bPlat1Busy = 1;
  ASSERT_TRUE(panel.PumpUntil([&] { return requested == 0; }, 300)) << "the cleaning ran";
  line->Worker(1).Runner().stopFlag = 1;
  ASSERT_TRUE(panel.PumpUntil([&] { return !line->Worker(1).Runner().IsRunning(); }, 120));
  // The cleaning speed from the settings, "30", must reach the controller as this command.
  EXPECT_NE(IndexInLog("I224=30"), std::string::npos);
  // The stroke starts at 300 - 120 - 5 = 175, which the controller receives multiplied by 1000 as
  // 175000.
  bool at175 = false;
  for (const std::string& c : ControllerLog())
    if (c.find("#2j=175000") != std::string::npos || c.find("#2j=175000.") != std::string::npos) at175 = true;
  EXPECT_TRUE(at175) << "stroke start 300 - 120 - 5";
}

// The locator's module marks as the line adds them, in the order of the view's events.
class ModuleMarksLocator : public process_test::FakeLocator {
 public:
  // Keeps a reference to the view, so that the locator's calls and the view's calls land in one
  // list and their order can be compared.
  explicit ModuleMarksLocator(RecordingLineView& view) : m_view(view) {}
  int AddModuleMarks(int module) override {
    m_view.Event("marks " + std::to_string(module));
    return 1;
  }

 private:
  RecordingLineView& m_view;
};

// With the local-block box ticked and the panel in module-locate mode, each block is run
// once per locate module: the cut marks cleared, the mark list reset, the module's marks
// listed and its drills selected before its run. Without module-locate mode the box
// changes nothing.
TEST_F(DualLineOnSimulatedMachine, LocalBlockLocatingRunsEachModuleWithItsOwnMarks) {
  ModuleMarksLocator modules(view);
  // Set before MakeLine, which picks the locator once.
  lineLocator = &modules;
  MakeLine();
  SetGrid(1, 1, 0, 0);
  line->localBlockLocate = 1;
  view.modules = 2;
  // The counter is cleared before each pass, so the two numbers of runs can be judged separately.
  control->ResetCycles();
  ProcessArrayPumping();
  // The box is ticked and two modules exist, yet the mode is off, so no mark is touched.
  EXPECT_TRUE(view.Events().empty()) << "not in module-locate mode: one plain run";
  EXPECT_EQ(control->Cycles(), 1);
  control->ResetCycles();
  view.moduleMode = true;
  ProcessArrayPumping();
  // Two locate modules are numbered 2 and 3, not 1 and 2. The four steps repeat in full for the
  // second one, so no marks of module 2 are left when module 3 runs.
  EXPECT_EQ(view.Events(), (std::vector<std::string>{"none", "reset", "marks 2", "select 2", "none", "reset", "marks 3",
                                                     "select 3"}));
  EXPECT_EQ(control->Cycles(), 2) << "one run per module";
  // The block counts once although it was run twice; counting runs would inflate the number of
  // pieces in the record.
  EXPECT_EQ(line->ProcessedBlocks(), 1);
}

}  // namespace
