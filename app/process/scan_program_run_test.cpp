// The scan-board program run on the simulated machine: the lines reach the controller,
// and a stopped run is reported as stopped with its counters as far as it came.
#include "app/process/process_test_support.h"

namespace {

using namespace process_test;
using platform::varnel::SimController;

class ScanProgramHost : public FakePanelHost {
 public:
  bool IsScanProgram() override { return true; }
  std::vector<TScanProgBlock> ScanProgramBlocks() override { return records; }
  std::vector<TScanProgBlock> records;
};

class ScanProgramRun : public SimulatedPanel {
 protected:
  void Make() {
    TProcessServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.runState = &runState;
    s.prompts = &prompts;
    s.host = &scanHost;
    control = std::make_unique<CProcessControl>(s);
    panel.control = control.get();
  }
  static TScanProgBlock Record(double x, double y, std::vector<std::string> lines) {
    TScanProgBlock b;
    b.fCenterX = x;
    b.fCenterY = y;
    b.buffers[0] = std::move(lines);
    return b;
  }
  ScanProgramHost scanHost;
};

TEST_F(ScanProgramRun, EveryLineOfEveryRecordReachesTheControllerAndTheRunEndsComplete) {
  scanHost.records = {Record(20, 10, {"$0001|A", "$0002|B"}), Record(60, 10, {"$0003|C"})};
  Make();
  SimController::Get(1).ClearLog();
  CThreadRunner runner;
  EXPECT_EQ(control->RunScanProgram(&runner), 0);
  const auto log = SimController::Get(1).Log();
  EXPECT_TRUE(executor_test::InOrder(log, {"$0001|A", "$0002|B", "$0003|C"}));
  EXPECT_TRUE(prompts.Shown("进入到lds文件加工中"));
  const TJobProgress& p = cutter->Progress();
  EXPECT_EQ(p.running.load(), 0);
  EXPECT_EQ(p.unitsDone.load(), p.unitsTotal.load());
}

TEST_F(ScanProgramRun, AStoppedRunIsReportedStoppedNotComplete) {
  scanHost.records = {Record(20, 10, {"$0001|A"}), Record(60, 10, {"$0002|B"})};
  Make();
  SimController::Get(1).ClearLog();
  CThreadRunner runner;
  runner.stopFlag = 1;
  EXPECT_EQ(control->RunScanProgram(&runner), 2);
  const TJobProgress& p = cutter->Progress();
  EXPECT_EQ(p.running.load(), 0);
  EXPECT_EQ(p.unitsDone.load(), 0) << "the counters keep what was done";
  const auto log = SimController::Get(1).Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "$0002|B"), 0);
}

TEST_F(ScanProgramRun, ADocumentWithoutRecordsEndsAtOnce) {
  Make();
  CThreadRunner runner;
  EXPECT_EQ(control->RunScanProgram(&runner), 0);
  EXPECT_TRUE(prompts.Shown("进入到lds文件加工中"));
  EXPECT_EQ(cutter->Progress().running.load(), 0);
}

TEST_F(ScanProgramRun, TheCycleRunsTheProgramAndEndsStoppedWhenStopped) {
  scanHost.records = {Record(20, 10, {"$0001|A"})};
  Make();
  control->OnBtnStart();
  ASSERT_TRUE(panel.PumpUntil([&] { return CycleEnded(); }, 60));
  EXPECT_EQ(panel.Of(WM_CYCLE_END)[0].lParam, 0);
  EXPECT_TRUE(panel.Of(WM_CYCLE_PREPARE).empty()) << "a program needs no contour selection";
}

// A scanner card that reports itself idle and, on the busy query of one record, finds
// the run's stop set: the stop lands as that record ends.
class StopLandingCard : public MCC_QOR_SCAN {
 public:
  int GetBusy(int* a, int* b, int* c) override {
    if (runner && ++busyQueries == stopAtQuery) runner->stopFlag = 1;
    return runner ? 0 : MCC_QOR_SCAN::GetBusy(a, b, c);
  }
  void Stop() override {
    if (runner) ++stops;
    MCC_QOR_SCAN::Stop();
  }
  CThreadRunner* runner = nullptr;
  int stopAtQuery = 0;
  int busyQueries = 0;
  int stops = 0;
};

// Only a stop that lands as the last record ends stops the card: there is no record
// after it whose start would end the card's work. A stop at an earlier record ends the
// run and leaves the card alone.
TEST_F(ScanProgramRun, AStopLandingAsTheLastRecordEndsStopsTheCard) {
  for (int stopAt : {1, 2}) {
    SCOPED_TRACE(stopAt);
    control.reset();
    panel.control = nullptr;
    cutter.reset();
    cutter = std::make_unique<DVCutter>(*store);
    cutter->SetHost(&executorHost);
    CBaseDeviceFactory* factory = GetDeviceFactory(*store);
    ASSERT_NE(factory, nullptr);
    auto card = std::make_unique<StopLandingCard>();
    StopLandingCard& board = *card;
    ASSERT_EQ(factory->ConfigureScanner(card.get()), 1);
    cutter->SetMotionController(factory->CreateMotionController());
    cutter->SetScanner(std::move(card));
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    scanHost.records = {Record(20, 10, {"$0001|A"}), Record(60, 10, {"$0002|B"})};
    Make();
    CThreadRunner runner;
    board.stopAtQuery = stopAt;
    board.runner = &runner;
    EXPECT_EQ(control->RunScanProgram(&runner), 2);
    EXPECT_EQ(board.busyQueries, stopAt);
    EXPECT_EQ(board.stops, stopAt == 2 ? 1 : 0);
    board.runner = nullptr;
  }
}

}  // namespace
