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

}  // namespace
