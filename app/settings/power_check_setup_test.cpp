// The power check set-up: which detectors the one-key measurement visits, that a stop
// or a platform that does not arrive never fires the laser, the end sequence, and the
// correction factor that refuses a zero reading.

#include "app/settings/power_check_setup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/settings/settings_test_support.h"

namespace {

// Writes movements, outputs and laser commands to a text log, so tests can check what happened and
// in which order. The extended outputs are kept as a word in ex and do not appear in the log.
class CRecordingPowerMachine : public settings::IPowerCheckMachine {
 public:
  // With this origin the fixture's detector at 101, 102 is approached as "move 100.0 100.0", and
  // the position 10, 20 is taken over as 11, 22.
  void Origin1(double* x, double* y) override { *x = 1, *y = 2; }
  void Position1(double* x, double* y, double* z) override { *x = 10, *y = 20, *z = 3; }
  void MoveXY1(double x, double y) override { Put(platform::FormatC("xy %.1f %.1f", x, y)); }
  void MoveAxis(int axis, double mm) override { Put(platform::FormatC("axis %d %.1f", axis, mm)); }
  bool MovePlatformAndWait(CThreadRunner* runner, double x, double y, double, int) override {
    Put(platform::FormatC("move %.1f %.1f", x, y));
    // The hook runs on the worker thread before the move returns, which lets a test raise a stop
    // in the middle of it.
    if (onMove) onMove(runner);
    return arrives;
  }
  void SetOutputBit(int bit, bool on) override { Put(platform::FormatC("bit %d %d", bit, on ? 1 : 0)); }
  uint32_t ReadExOutputs() override { return ex; }
  void WriteExOutputs(uint32_t word) override { ex = word; }
  std::string LaserName() override { return laser; }
  void SetUpLaser(double power, int hz) override { Put(platform::FormatC("laser %.1f %d", power, hz)); }
  void SetAnalogPower(double p) override { Put(platform::FormatC("analog %.1f", p)); }
  void SetCardHead(int head) override { Put("head " + std::to_string(head)); }
  void CardLaser(bool on) override { Put(on ? "fire" : "cease"); }
  // Returns at once, so neither the stabilising time nor the settling before the second detector
  // slows the tests.
  void Wait(int) override {}
  double ReadMeter(bool second) override {
    Put(second ? "meter 2" : "meter 1");
    // Two different values, so the shown text reveals which meter was read.
    return second ? 4.5 : 5.25;
  }
  void SetMeterCaliFactor(double f) override { Put(platform::FormatC("factor %.2f", f)); }
  std::string Query(const std::string&) override { return analog; }
  // The worker thread writes the log while the test's thread may look at it, hence the lock here
  // and in Has.
  void Put(const std::string& s) {
    std::lock_guard<std::mutex> lock(m);
    log.push_back(s);
  }
  bool Has(const std::string& s) {
    std::lock_guard<std::mutex> lock(m);
    return std::find(log.begin(), log.end(), s) != log.end();
  }

  std::mutex m;
  std::vector<std::string> log;
  std::function<void(CThreadRunner*)> onMove;
  // Set to false, it plays a platform that times out: the move is logged but reported as failed.
  bool arrives = true;
  uint32_t ex = 0;
  std::string laser = "LASER_PHONY";
  std::string analog = "2.5";
};

class PowerCheckSetup : public ::testing::Test {
 protected:
  // Fixes the values that the expected log texts depend on. Less the origin of 1, 2 the detectors
  // lie at 100, 100 and 200, 200; power 40 and frequency 50 give "laser 40.0 50000".
  void SetUp() override {
    TDeviceParaInfo& d = store.store.DevicePara.Info;
    d.Platform1DetectorX = 101, d.Platform1DetectorY = 102, d.Platform2DetectorX = 201, d.Platform2DetectorY = 202;
    d.DoubleAdgMode = 0, d.DoublePowerCheckSerial = 1, d.LaserStabyTime = 100;
    store.store.ControlPara.Info.Power = 40;
    store.store.ControlPara.Info.PowerTurnOver = 0;
    store.store.ControlPara.Info.Freq = 50;
  }
  // Runs one measurement to its end, so the caller can check the log afterwards. A failed ASSERT
  // leaves only this helper, and the test itself goes on.
  void Measure(settings::CPowerCheckSetup& setup) {
    ASSERT_TRUE(setup.OneKey());
    ASSERT_TRUE(setup.WaitFinished(10000));
  }
  settings_test::TStoreFixture store;
  settings_test::TBoxRecorder boxes;
  // The set-ups are local to the tests and keep a reference to this machine, which outlives them
  // as a fixture member.
  CRecordingPowerMachine machine;
};

TEST_F(PowerCheckSetup, WorkModeOneMeasuresOnlyTheSecondDetector) {
  store.store.DevicePara.Info.AxisCtrlMode = 2;
  store.store.CoilAutoProc.Info.WorkMode = 1;
  settings::CPowerCheckSetup setup(boxes.Services(store.store), machine);
  EXPECT_EQ(setup.Template(), 531);
  std::map<int, std::string> shown;
  // Filled on the worker thread and compared only after Measure has waited for it. It is a map by
  // field, so a result for the first detector would show up as an extra entry.
  setup.showResult = [&shown](int field, const std::string& text) { shown[field] = text; };
  Measure(setup);
  EXPECT_FALSE(machine.Has("move 100.0 100.0")) << "the first detector is not visited";
  EXPECT_TRUE(machine.Has("move 200.0 200.0"));
  EXPECT_TRUE(machine.Has("meter 2")) << "DoublePowerCheckSerial reads the second meter";
  EXPECT_EQ(shown, (std::map<int, std::string>{{1490, "4.500"}}));
}

// A two-head card on a single-detector machine fires head 1, the head over the
// detector, whichever head the last job left selected.
TEST_F(PowerCheckSetup, TheSingleDetectorIsMeasuredWithHeadOne) {
  // Mode 3 is a reel machine, but it counts as a single-detector one: only mode 2 has two
  // detectors.
  store.store.DevicePara.Info.AxisCtrlMode = 3;
  store.store.DevicePara.Info.DoubleAdgMode = 1;
  settings::CPowerCheckSetup setup(boxes.Services(store.store), machine);
  Measure(setup);
  // Finds the first occurrence, which matters here: the end sequence also logs "head 1", after the
  // laser has fired. If the measurement did not select the head, that later entry would be the
  // first one and the order check would fail.
  const auto at = [this](const std::string& s) { return std::find(machine.log.begin(), machine.log.end(), s); };
  ASSERT_NE(at("fire"), machine.log.end());
  ASSERT_NE(at("head 1"), machine.log.end());
  EXPECT_LT(at("head 1"), at("fire")) << "head 1 before the laser fires";
  EXPECT_TRUE(machine.Has("meter 1"));
}

TEST_F(PowerCheckSetup, AStopDuringTheFirstMoveNeverFiresTheLaser) {
  store.store.DevicePara.Info.AxisCtrlMode = 0;
  settings::CPowerCheckSetup setup(boxes.Services(store.store), machine);
  EXPECT_EQ(setup.Template(), 545);
  bool ended = false;
  setup.ended = [&ended] { ended = true; };
  // The move still reports success, so it is the stop request alone that must keep the laser off.
  machine.onMove = [](CThreadRunner* runner) { runner->stopFlag = 1; };
  Measure(setup);
  EXPECT_FALSE(machine.Has("fire"));
  EXPECT_TRUE(ended) << "the caption goes back";
  // Switching bit 10 off is the last command of the end sequence, so this entry shows that a
  // stopped run still went through it completely.
  EXPECT_EQ(machine.log.back(), "bit 10 0");
  EXPECT_TRUE(machine.Has("analog 0.0"));
}

TEST_F(PowerCheckSetup, APlatformThatDoesNotArriveFiresNoLaser) {
  store.store.DevicePara.Info.AxisCtrlMode = 2;
  // Both detectors are tried in this mode, so the check covers the two failed moves and not just
  // the first.
  store.store.CoilAutoProc.Info.WorkMode = 2;
  machine.arrives = false;
  settings::CPowerCheckSetup setup(boxes.Services(store.store), machine);
  Measure(setup);
  EXPECT_FALSE(machine.Has("fire"));
  // The word goes from 0 to 1 at the start, to 2 at the change of platform and back to 0 at the
  // end.
  EXPECT_EQ(machine.ex, 0u) << "the end clears the extended outputs";
}

TEST_F(PowerCheckSetup, AFibreLaserIsMeasuredWithoutLaserSetUp) {
  store.store.DevicePara.Info.AxisCtrlMode = 0;
  machine.laser = "LASER_FIBER";
  settings::CPowerCheckSetup setup(boxes.Services(store.store), machine);
  Measure(setup);
  // These are the texts that a laser with set-up would log for power 40 and frequency 50. The
  // measurement itself still takes place, as the meter entry shows.
  EXPECT_FALSE(machine.Has("laser 40.0 50000"));
  EXPECT_FALSE(machine.Has("analog 40.0"));
  EXPECT_TRUE(machine.Has("meter 1"));
  machine.laser = "LASER_PHONY";
  // The inverted scale turns 40 into 100 - 40 = 60. The same set-up is started a second time, so a
  // finished runner must be able to run again.
  store.store.ControlPara.Info.PowerTurnOver = 1;
  Measure(setup);
  EXPECT_TRUE(machine.Has("laser 60.0 50000"));
}

TEST_F(PowerCheckSetup, AZeroAnalogReadingIsRefusedBeforeTheDivision) {
  settings::CPowerCheckSetup setup(boxes.Services(store.store), machine);
  setup.fields.knownPower = 5;
  // Differs from the default of 1, so the check after the refusal proves that the old factor was
  // kept and not reset.
  setup.fields.caliFactor = 1.5;
  machine.analog = "0";
  EXPECT_FALSE(setup.Calculate());
  EXPECT_DOUBLE_EQ(setup.fields.caliFactor, 1.5);
  EXPECT_FALSE(boxes.boxes.empty());
  machine.analog = "2.5";
  EXPECT_TRUE(setup.Calculate());
  // 5 / 2.5 = 2: a usable answer replaces the factor that the zero reading left alone.
  EXPECT_DOUBLE_EQ(setup.fields.caliFactor, 2);
}

TEST_F(PowerCheckSetup, SaveWritesTheFieldsAndSerialMetersTakeTheFactor) {
  // Mode 3 is one of the two modes, with 2, in which a save passes the factor on to the meter.
  store.store.GlobalPara.Info.NewPowerCheckMode = 3;
  settings::CPowerCheckSetup setup(boxes.Services(store.store), machine);
  setup.TakeCurrentPosition(1);
  // Position 10 plus origin 1; the height is taken over as it is.
  EXPECT_DOUBLE_EQ(setup.fields.p1x, 11);
  EXPECT_DOUBLE_EQ(setup.fields.z, 3);
  setup.fields.caliFactor = 1.25;
  // Counted before the save, so that the last check sees only boxes that the save itself would
  // bring up.
  const size_t before = boxes.Texts().size();
  setup.Save();
  EXPECT_TRUE(machine.Has("factor 1.25"));
  EXPECT_NE(cv_testing::ReadFile(store.dir / "PrefDev.ini").find("Platform1DetectorX=11"), std::string::npos);
  EXPECT_EQ(boxes.Texts().size(), before) << "a save is not confirmed";
}

}  // namespace
