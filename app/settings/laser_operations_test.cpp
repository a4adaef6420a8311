/*
 * Checks the laser operations against a recording machine that writes each command and wait into
 * one text log, and a box recorder that answers the questions. Most tests choose a laser class,
 * run an operation and compare log lines filtered by their beginning, so both the values and their
 * order are covered. The expected currents follow from the fixture's 31 A target. The last test
 * leaves the recorders aside and builds the real cutter on a simulated controller to check which
 * lasers it hands out.
 */
#include "app/settings/laser_operations.h"

#include <gtest/gtest.h>

#include "app/res/string_table.h"
#include "app/settings/laser_test_support.h"
#include "app/settings/settings_test_support.h"

namespace {

using namespace settings;
using settings_test::CRecordingLaserMachine;
using settings_test::TBoxRecorder;
using settings_test::TStoreFixture;

// Builds the expected log lines for evenly spaced currents; a negative step counts downwards. The
// single decimal has to match the recorder's own format, because the lines are compared as text.
std::vector<std::string> Currents(double from, double step, int count, const std::string& tag = "1") {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(tag + " current " + platform::FormatC("%.1f", from + step * i));
  return out;
}

class LaserOperationsTest : public ::testing::Test, public TStoreFixture {
 protected:
  // 31 A suits both step sizes: it gives 62 half-ampere steps, and 3 steps of ten with a remainder
  // of 1 that shows how the odd part is handled.
  LaserOperationsTest() {
    store.DevicePara.Info.LaserIS = 31.0;
    store.DevicePara.Info.UseDoubleLaser = 0;
  }
  // Each call replaces the previous object, so its edited values, its callbacks and references to
  // it are gone. A test that wants to keep them goes on with ops instead.
  CLaserOperations& Ops(bool fixedTexts = false) {
    ops = std::make_unique<CLaserOperations>(store, machine, services, fixedTexts);
    return *ops;
  }

  TBoxRecorder boxes;
  // Initialized from boxes, so it has to be declared after it. The operations copy the services,
  // so a change to this member counts only if it is made before Ops().
  TSettingsServices services = boxes.Services(store);
  CRecordingLaserMachine machine;
  // Declared last so that it is destroyed first, while the machine and the store it refers to
  // still exist.
  std::unique_ptr<CLaserOperations> ops;
};

TEST_F(LaserOperationsTest, SteppedRampGoesUpAndDownInHalfAmpereSteps) {
  machine.Lasers("LASER_PHONY");
  Ops().RampUp();
  std::vector<std::string> up = Currents(0.5, 0.5, 62);
  // Step 62 already reaches 31.0, and the target is then sent once more. That makes 63 current
  // lines, each followed by its own 250 ms wait.
  up.push_back("1 current 31.0");
  EXPECT_EQ(machine.Lines("1 current"), up);
  EXPECT_EQ(machine.Lines("1 diode"), (std::vector<std::string>{"1 diode 1"}));
  EXPECT_EQ(machine.Lines("wait 250").size(), 63u);
  EXPECT_EQ(machine.log.back(), "wait 1000 pumping");
  EXPECT_EQ(ops->Progress().percent, "100%");
  EXPECT_FALSE(ops->Running());
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Current increases to :31.0 A..."}));

  machine.log.clear();
  ops->RampDown();
  // 62 values from 30.5 down to 0.0: the first step already lies below the running current.
  EXPECT_EQ(machine.Lines("1 current"), Currents(30.5, -0.5, 62));
  EXPECT_EQ(machine.Lines("1 diode"), (std::vector<std::string>{"1 diode 0"}));
  EXPECT_EQ(ops->Progress().text, "Close current..");
  EXPECT_EQ(machine.log.back(), "wait 1500 pumping");
}

// The English ramp-down question shows the current it starts from.
TEST_F(LaserOperationsTest, TheRampDownQuestionShowsTheCurrent) {
  machine.Lasers("LASER_PHONY");
  Ops().RampDown();
  // Stops the test here if no question was asked, because front() on an empty list is undefined.
  ASSERT_FALSE(boxes.Texts().empty());
  EXPECT_EQ(boxes.Texts().front(), "Current from 31 A drops to 0 A and turns off the current?");
}

// The ramp-down's progress texts are fixed English, the same in every language.
TEST_F(LaserOperationsTest, TheRampDownProgressTextsAreTheSameInEveryLanguage) {
  // The language is global to the program, so it is put back at the end for the tests that run
  // later.
  const int saved = res::InterfaceLanguage();
  const struct {
    const char* laser;
    int language;
    const char* closing;
  } cases[] = {
      {"LASER_PHONY", 1, "Close current.."},
      {"LASER_PHONY", 2, "Close current.."},
      {"LASER_PHONY", 3, "Close current.."},
      {"LASER_HUAEAYSPRUCE_Q532", 1, "Close current..."},
      {"LASER_HUAEAYSPRUCE_Q532", 2, "Close current..."},
      {"LASER_HUAEAYSPRUCE_Q532", 3, "Close current..."},
  };
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    machine.Lasers(c.laser);
    // A fresh object per case starts with an empty progress text, so a match cannot be left over
    // from the case before.
    Ops().RampDown();
    EXPECT_EQ(ops->Progress().text, c.closing) << c.laser << " in " << c.language;
  }
  res::SetInterfaceLanguage(saved);
}

TEST_F(LaserOperationsTest, InnguRampsGoInTensOfAmperes) {
  machine.inngu = true;
  machine.Lasers("LASER_INNGU_GRACE355");
  Ops().RampUp();
  EXPECT_EQ(machine.Lines("1 current"),
            (std::vector<std::string>{"1 current 10.0", "1 current 20.0", "1 current 30.0", "1 current 31.0"}));
  machine.log.clear();
  ops->RampDown();
  // The steps are 31 - 10 = 21, then 11, 1 and 0. The second 0.0 is the closing command that is
  // sent before the diode goes off.
  EXPECT_EQ(machine.Lines("1 current"), (std::vector<std::string>{"1 current 21.0", "1 current 11.0", "1 current 1.0",
                                                                  "1 current 0.0", "1 current 0.0"}));
  EXPECT_EQ(machine.Lines("1 diode"), (std::vector<std::string>{"1 diode 0"}));

  // Below 10 A: straight to the target, and down to 0 at once.
  store.DevicePara.Info.LaserIS = 8.0;
  machine.log.clear();
  // The target is read from the store at the start of each ramp, so the same object picks up the 8
  // A without being rebuilt.
  ops->RampUp();
  EXPECT_EQ(machine.Lines("1 current"), (std::vector<std::string>{"1 current 8.0"}));
  machine.log.clear();
  ops->RampDown();
  EXPECT_EQ(machine.Lines("1 current").front(), "1 current 0.0");
  // With no full ten to step through, the bar still has to reach its end without a division by
  // zero.
  EXPECT_EQ(ops->Progress().position, 100);
  EXPECT_EQ(machine.Lines("1 diode"), (std::vector<std::string>{"1 diode 0"}));
}

TEST_F(LaserOperationsTest, AbortKeepsTheLastStepAndTheDiodeOn) {
  machine.Lasers("LASER_PHONY");
  Ops();
  int waits = 0;
  machine.onWait = [&] {
    if (++waits == 4) ops->Abort();  // after the diode wait and two steps
  };
  ops->RampUp();
  // The first wait follows the diode, and the second, third and fourth follow the steps 0.5, 1.0
  // and 1.5 A. The abort in the fourth is seen before 2.0 A is sent, and the extra command for the
  // target is skipped too.
  EXPECT_EQ(machine.Lines("1 current"), Currents(0.5, 0.5, 3));
  EXPECT_EQ(machine.log.back(), "wait 1000 pumping") << "the closing wait still runs";
  waits = -1000;
  machine.log.clear();
  int downWaits = 0;
  machine.onWait = [&] {
    if (++downWaits == 2) ops->Abort();
  };
  // The same object ramps again after an abort, because the start of a ramp sets the running flag
  // anew.
  ops->RampDown();
  // A ramp down has no diode wait in front, so the second wait follows 30.0 A and two currents are
  // sent.
  EXPECT_EQ(machine.Lines("1 current"), Currents(30.5, -0.5, 2));
  EXPECT_TRUE(machine.Lines("1 diode").empty()) << "an aborted ramp down leaves the diode on";
}

TEST_F(LaserOperationsTest, AnsweringNoChangesNoCurrent) {
  machine.Lasers("LASER_PHONY");
  // 0 stands for an answer that is not yes. The question comes before the diode and the first
  // step, so neither may show up in the log.
  boxes.defaultAnswer = 0;
  Ops().RampUp();
  Ops().RampDown();
  EXPECT_TRUE(machine.Lines("1 current").empty());
  EXPECT_TRUE(machine.Lines("1 diode").empty());
}

TEST_F(LaserOperationsTest, TimedRampSetsTheCurrentFirstAndPoplarGetsNoDiodeOn) {
  machine.Lasers("LASER_HUAEAYSPRUCE_POPLAR355");
  store.DevicePara.Info.LaserIS = 2.0;
  boxes.defaultAnswer = 0;
  Ops(true).RampUp();
  // The operator says no here, yet the current is in the log: this ramp sends its set point before
  // it asks.
  EXPECT_EQ(machine.log.front(), "1 current 2.0");
  EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"电流增加到 2.0 A ?"}));
  boxes.defaultAnswer = kAnswerYes;
  bool hidden = false;
  // Set on the existing object, since another call of Ops() would drop the callback.
  ops->onHide = [&] { hidden = true; };
  ops->RampUp();
  // The log has not been cleared since the refused run, so this covers both attempts.
  EXPECT_TRUE(machine.Lines("1 diode").empty());
  ops->RampDown();
  EXPECT_TRUE(hidden);
}

TEST_F(LaserOperationsTest, FrequencyLimitsOfTheLaserClass) {
  struct Case {
    const char* laser;
    const char* freq;
    // Null means that the frequency is accepted. The value 1000 lies exactly on the upper limit,
    // which still counts as inside, and the last class has no limits at all.
    const char* refusal;
  } cases[] = {{"LASER_AIO_DSH355", "0", "FREQ MUST BETWEEN 1 AND 2000 KHZ !"},
               {"LASERUV_OPTOWAVE_AOPICO", "1001", "FREQ MUST BETWEEN 50 AND 1000 KHZ !"},
               {"LASERUV_OPTOWAVE_AOPICO", "1000", nullptr},
               {"LASER_PHONY", "99999", nullptr}};
  for (const Case& c : cases) {
    machine.log.clear();
    // The complete list of box texts is compared, so boxes from the previous case must not remain.
    boxes.boxes.clear();
    machine.Lasers(c.laser);
    CLaserOperations& o = Ops();
    ASSERT_TRUE(o.Read({{laser_ids::kFrequency, c.freq}}));
    o.Apply();
    if (c.refusal) {
      EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{c.refusal})) << c.laser;
      EXPECT_TRUE(machine.Lines("1 frequency").empty()) << c.laser;
    } else {
      EXPECT_EQ(machine.Lines("1 frequency").size(), 1u) << c.laser;
    }
  }
}

TEST_F(LaserOperationsTest, PowerIsClampedAndReversed) {
  machine.Lasers("LASER_PHONY");
  CLaserOperations& o = Ops();
  // 120 is first clamped to 100 and then reversed to 100 - 100 = 0, which is the value the laser
  // must receive. The frequency goes out in hertz: 50 becomes 50000.
  ASSERT_TRUE(o.Read({{laser_ids::kPower, "120"}, {laser_ids::kReverse, "1"}, {laser_ids::kFrequency, "50"}}));
  o.Apply();
  EXPECT_DOUBLE_EQ(o.Power(), 100.0);
  EXPECT_DOUBLE_EQ(o.EffectivePower(), 0.0);
  EXPECT_EQ(machine.Lines("1 power"), (std::vector<std::string>{"1 power 0.0"}));
  EXPECT_EQ(machine.Lines("1 frequency"), (std::vector<std::string>{"1 frequency 50000"}));
  int bad = 0;
  // The text ends in the letter O, not a zero. The read must name the field and keep the 50
  // accepted before.
  EXPECT_FALSE(o.Read({{laser_ids::kFrequency, "5O"}}, &bad));
  EXPECT_EQ(bad, laser_ids::kFrequency);
  EXPECT_EQ(o.Frequency(), 50);
}

TEST_F(LaserOperationsTest, AFailedFrequencyIsReportedAndTheApplyGoesOn) {
  machine.Lasers("LASER_PHONY");
  machine.first->frequencyWorks = false;
  Ops().Apply();
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes[0].text, "Set freq failed");
  // The power command comes after the failed frequency, so one power line proves that the apply
  // did not stop.
  EXPECT_EQ(machine.Lines("1 power").size(), 1u);
}

// On a binary-interface machine with two lasers both get their frequency and power
// before the first laser's failed power setting is reported.
TEST_F(LaserOperationsTest, TheFirstInnguLasersPowerFailureIsShownAfterBothAreSet) {
  machine.inngu = true;
  machine.Lasers("LASER_INNGU_GRACE355", true);
  machine.first->powerWorks = false;
  store.DevicePara.Info.UseDoubleLaser = 1;
  store.ControlPara.Info.Freq = 50;
  store.ControlPara.Info.Power = 40;
  store.ControlPara.Info.PowerTurnOver = 0;
  // Boxes are written into the machine's log, so their place among the laser commands can be
  // compared. This has to happen before Ops() copies the services.
  services.ask = [this](const TSettingsNotice& n) {
    machine.log.push_back("box " + n.text);
    return kAnswerYes;
  };
  Ops().Apply();
  std::vector<std::string> applied;
  // The waits and the status query that ends an apply are left out, because the test is about the
  // order of settings and the box.
  for (const std::string& line : machine.log)
    if (line.rfind("wait", 0) != 0 && line.find("status") == std::string::npos) applied.push_back(line);
  EXPECT_EQ(applied, (std::vector<std::string>{"1 frequency 50000", "1 power 40.0", "2 frequency 50000",
                                               "2 power 40.0", "box Set power failed"}));
}

TEST_F(LaserOperationsTest, TwoLasersQueryTheSecondAndSwitchBoth) {
  machine.Lasers("LASER_PHONY", true);
  store.DevicePara.Info.UseDoubleLaser = 1;
  EXPECT_EQ(Ops().Query(), "2 status");
  ops->Shutter(true);
  // A 500 ms wait stands after each laser, and the lines lack the word "pumping", which shows that
  // the window is held.
  EXPECT_EQ(machine.log, (std::vector<std::string>{"1 shutter 1", "wait 500", "2 shutter 1", "wait 500"}));
  // The setting is looked up at each query, so the same object returns to the first laser.
  store.DevicePara.Info.UseDoubleLaser = 0;
  EXPECT_EQ(ops->Query(), "1 status");
}

// The single-command lasers warm their diode for 3 s with the window held: no other
// button acts in between.
TEST_F(LaserOperationsTest, TheDiodeWarmUpHoldsTheWindow) {
  for (const char* name : {"LASER_SP_PULSEO355", "LASER_INNOLAS_NANIOAIR", "LASER_AIO_DSH355"}) {
    machine.log.clear();
    machine.Lasers(name);
    Ops().RampUp();
    // Exactly one wait, without "pumping"; a stepped ramp would leave many more lines here.
    EXPECT_EQ(machine.Lines("wait"), (std::vector<std::string>{"wait 3000"})) << name;
  }
}

TEST_F(LaserOperationsTest, OneKeyStopWithoutAomSendsNoAomCommand) {
  machine.Lasers("LASER_AIO_DSH355");
  // This class ramps down without a question or steps, so the log holds just the short stop
  // sequence.
  Ops().OneKeyStop(false);
  EXPECT_TRUE(machine.Lines("1 aom").empty());
  EXPECT_EQ(machine.Lines("1 pc"), (std::vector<std::string>{"1 pc 0"})) << "the AIO laser's emission is its PC";
  EXPECT_EQ(machine.Lines("1 shutter"), (std::vector<std::string>{"1 shutter 0"}));
  machine.log.clear();
  ops->OneKeyStop(true);
  EXPECT_EQ(machine.Lines("1 aom"), (std::vector<std::string>{"1 aom 0"}));
}

TEST_F(LaserOperationsTest, LaserOutputAsksAndSetsTheAnalogPower) {
  machine.Lasers("LASER_PHONY");
  CLaserOperations& o = Ops();
  ASSERT_TRUE(o.Read({{laser_ids::kPower, "40"}}));
  // One prepared refusal for the first question; the second call gets the recorder's default
  // answer and goes through.
  boxes.answers = {0};
  o.LaserOutput(true);
  EXPECT_TRUE(machine.log.empty());
  o.LaserOutput(true);
  // The order matters: the analog level must be set before the scanner card switches the laser on.
  EXPECT_EQ(machine.log, (std::vector<std::string>{"analog 40.0", "scanner on"}));
  o.LaserOutput(false);
  EXPECT_EQ(machine.log.back(), "analog 0.0");
}

TEST_F(LaserOperationsTest, SaveStoresTheControlParametersAndReportsFailure) {
  machine.Lasers("LASER_PHONY");
  CLaserOperations& o = Ops();
  ASSERT_TRUE(o.Read({{laser_ids::kPower, "55.5"}, {laser_ids::kFrequency, "80"}, {laser_ids::kBaseFrequency, "7.9"}}));
  o.SaveControl();
  EXPECT_DOUBLE_EQ(store.ControlPara.Info.Power.Get(), 55.5);
  EXPECT_EQ(store.ControlPara.Info.Freq.Get(), 80);
  // The base frequency is stored as a whole number, so 7.9 is cut to 7, not rounded to 8.
  EXPECT_EQ(store.ControlPara.Info.BaseFreq.Get(), 7);
  EXPECT_EQ(boxes.boxes.back().text, "Save successfully!");
  EXPECT_EQ(boxes.boxes.back().timeoutMs, 1000);
  std::filesystem::remove(store.ControlPara.Path());
  // A directory in the place of the parameter file makes the next save fail, without relying on
  // file permissions.
  std::filesystem::create_directory(store.ControlPara.Path());
  o.SaveControl();
  EXPECT_EQ(boxes.boxes.back().text, "To save control parameters failed !");
}

TEST_F(LaserOperationsTest, WattsFollowTheFrequencyBand) {
  machine.Lasers("LASERUV_OPTOWAVE_UV12");
  CLaserOperations& o = Ops();
  ASSERT_TRUE(o.Read({{laser_ids::kPower, "50"}, {laser_ids::kFrequency, "60"}}));
  o.UpdateWatts();
  // 60 kHz falls in the band up to 70 with the factor 11.2, and 50 * 11.2 / 100 = 5.6.
  EXPECT_DOUBLE_EQ(o.Watts(), 5.6);
  // Only the frequency is handed in, so the power of 50 from the earlier read stays.
  ASSERT_TRUE(o.Read({{laser_ids::kFrequency, "250"}}));
  o.UpdateWatts();
  EXPECT_DOUBLE_EQ(o.Watts(), 5.6) << "above 200 kHz the value stays";
}

}  // namespace

#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "platform/varnel/sim_controller.h"

namespace {

// Hardware 26 and 36 drive the executor's binary-frame lasers; the second one is
// addressed exactly when the executor made it (two lasers in use).
TEST(CutterLaserMachineTest, InnguMachinesHandOutTheSecondBinaryLaser) {
  for (const int number : {26, 36}) {
    for (const int two : {0, 1}) {
      TStoreFixture fixture;
      // The simulated controllers and the device factory are shared by the whole program, so each
      // combination starts from a clean state.
      platform::varnel::SimController::ResetAll();
      ResetDeviceFactory();
      fixture.store.DeviceFactoryPara.HardwareNumber = number;
      fixture.store.DevicePara.Info.UseDoubleLaser = two;
      {
        // The block destroys the machine and then the cutter before the factory is reset below.
        DVCutter cutter(fixture.store);
        ASSERT_EQ(cutter.Init(), 1) << number;
        auto machine = MakeCutterLaserMachine(fixture.store, cutter);
        ASSERT_TRUE(machine->Inngu());
        ILaserUnit* first = machine->First();
        ILaserUnit* second = machine->Second();
        ASSERT_NE(first, nullptr) << number;
        if (!two) {
          EXPECT_EQ(second, nullptr) << number << ": one laser in use";
          // Leaves the block and skips the reset at the end of the pass; the next pass resets at
          // its start.
          continue;
        }
        ASSERT_NE(second, nullptr) << number << ": the second binary laser";
        EXPECT_NE(first, second);
        EXPECT_EQ(second->Name(), first->Name());
        // Comparing the addresses shows that no new unit is built for each call.
        EXPECT_EQ(machine->Second(), second) << "the same unit on every call";
      }
      ResetDeviceFactory();
    }
  }
}

}  // namespace
