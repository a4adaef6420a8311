// The panel's rule tables: jog directions, the homed test per machine type, the axis
// fault report, the power compensation's limits and the housekeeping date tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "app/devices/laser_inngu.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_test_util.h"
#include "app/executor/sm_device.h"
#include "app/process/axis_rules.h"
#include "app/process/housekeeping.h"
#include "app/process/log_recorder_test_util.h"
#include "app/process/power_check.h"
#include "app/process/process_control.h"
#include "app/process/process_test_support.h"
#include "app/process/process_texts.h"
#include "app/process/settings_password.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/serial/scripted_peer.h"

namespace {

using executor_test::ScriptedStage;
namespace pt = process_text;

// The table runs all eight combinations. A minus button, a negative precision and the reverse flag
// each invert the direction once, so an odd number of inversions jogs minus. With {false, 1000,
// true} there are two inversions and the result is plus.
TEST(JogRules, ContinuousDirectionFollowsPrecisionSignAndReverseFlag) {
  struct TCase {
    bool positive;
    double precision;
    bool reverse;
    bool plus;
  };
  const TCase cases[] = {
      {true, 1000, false, true},   {false, 1000, false, false}, {true, 1000, true, false},
      {false, 1000, true, true},   {true, -1000, false, false}, {false, -1000, false, true},
      {true, -1000, true, true},  // both inversions cancel: 1079 jogs "+" again
      {false, -1000, true, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(JogDirectionPlus(c.positive, c.precision, c.reverse), c.plus)
        << c.positive << " " << c.precision << " " << c.reverse;
}

// The step keeps its size and takes its sign from the button, and the reverse flag flips that
// sign: plus with 0.5 and reverse gives -0.5. Unlike the continuous jog, no precision enters here.
TEST(JogRules, StepDistanceSwapsWithTheReverseFlag) {
  EXPECT_DOUBLE_EQ(JogStepDistance(true, 0.5, false), 0.5);
  EXPECT_DOUBLE_EQ(JogStepDistance(false, 0.5, false), -0.5);
  EXPECT_DOUBLE_EQ(JogStepDistance(true, 0.5, true), -0.5);
  EXPECT_DOUBLE_EQ(JogStepDistance(false, 0.5, true), 0.5);
}

TEST(AxisFaultRules, EachReasonOfTheStatusWord) {
  // A healthy word is not zero: 0x80 and 0x08 have to be set, while 0x04 and 0x02 have to be
  // clear. The lines below remove or add one bit at a time, so each reason is seen alone.
  const uint32_t healthy = 0x80 | 0x08;
  EXPECT_FALSE(ReadAxisFault(healthy, false, false, false).Any());
  EXPECT_TRUE(ReadAxisFault(0x08, false, false, false).notActivated);
  EXPECT_TRUE(ReadAxisFault(0x80, false, false, false).enableLost);
  EXPECT_TRUE(ReadAxisFault(healthy | 0x04, false, false, false).openLoop);
  EXPECT_FALSE(ReadAxisFault(healthy | 0x04, true, false, false).Any()) << "I%d02 = 1 ignores the open loop";
  EXPECT_TRUE(ReadAxisFault(healthy | 0x02, false, false, false).followingError);
  EXPECT_TRUE(ReadAxisFault(healthy, false, true, false).driverAlarm);
  // The last flag wins over everything else. The word 0 lacks both required bits and the driver
  // alarm is on, yet no fault comes out.
  EXPECT_FALSE(ReadAxisFault(0, false, true, true).Any()) << "a following axis while homing";
  // 0x84 lacks 0x08 and carries 0x04, so two reasons hold at once. The expected vector also fixes
  // their order, lost enable before open loop, and the motor number put in front of each text.
  const auto reasons = AxisFaultReasons(ReadAxisFault(0x80 | 0x04, false, false, false), 2);
  EXPECT_EQ(reasons, (std::vector<std::string>{"2轴使能掉了！", "2轴开环"}));
}

/// A controller with a scripted controller and no other device.
class PanelRules : public ::testing::Test {
 protected:
  // The firmware date is reset through a static call, so a date set by an earlier test cannot
  // decide how this one reads the status words. The raw pointer is taken before the stage is moved
  // into the cutter, because the tests go on scripting replies through it.
  void SetUp() override {
    DVCutter::ResetStatusFirmwareDate();
    auto scripted = std::make_unique<ScriptedStage>();
    mcc = scripted.get();
    // Commands without a scripted reply are answered "0", so a test scripts just the replies that
    // matter to it.
    mcc->Fallback([](const std::string&) { return std::string("0"); });
    fixture.store->Settings.Info.Language = 1;
    cutter = std::make_unique<DVCutter>(*fixture.store);
    cutter->SetMotionController(std::move(scripted));
  }
  // Builds the control under test from the fixture's parts and replaces an earlier one. It is not
  // part of SetUp, so that a test can set the machine type and other settings first.
  void Make() {
    TProcessServices s;
    s.params = fixture.store.get();
    s.cutter = cutter.get();
    s.runState = &runState;
    s.prompts = &prompts;
    s.host = &host;
    control = std::make_unique<CProcessControl>(s);
  }
  struct Prompts : IPromptService {
    int Ask(const TPrompt& p) override {
      // The text is stored before the answer is given, so tests can count the boxes shown. A
      // yes/no question is answered with Yes, any other box with OK.
      texts.push_back(p.text);
      return p.buttons == ButtonsYesNo ? kYes : kOk;
    }
    std::optional<std::string> SaveFileName(const std::string&, const std::string&) override { return {}; }
    std::vector<std::string> texts;
  };
  struct Host : IProcessHost {
    // Keeps the alarm and home lamp calls in the order they arrive and drops other lamps. Axes
    // count from 0 here, so motor 2 (Y) is axis 1 and motor 3 (Z) is axis 2.
    void ShowAxisLamp(int axis, EAxisLamp lamp, bool red) override {
      if (lamp == EAxisLamp::Alarm) alarms.push_back({axis, red});
      if (lamp == EAxisLamp::Home) homes.push_back({axis, red});
    }
    std::vector<std::pair<int, bool>> alarms;
    std::vector<std::pair<int, bool>> homes;
  };

  executor_test::StoreFixture fixture;
  // Not owned: the stage belongs to the cutter. A test that replaces the cutter has to point this
  // at the new stage.
  ScriptedStage* mcc = nullptr;
  std::unique_ptr<DVCutter> cutter;
  CRunState runState;
  Prompts prompts;
  Host host;
  // Declared last and so destroyed first, while the store, cutter, run state, prompts and host it
  // was given by pointer still exist.
  std::unique_ptr<CProcessControl> control;
};

TEST_F(PanelRules, HomedFlagsNeededPerMachineType) {
  struct TCase {
    int type;
    bool haveZ, noUseZ;
    std::vector<int> homed;
    bool expected;
  };
  // Type 0 needs motors 1 and 2, and motor 3 as well when Z is present and in use. Type 1 also
  // needs motor 4. Type 2 with Z needs 5 and 6 on top of 1 and 2, without Z just 1 and 2. Types 5
  // and 7 count as homed with no flag set at all.
  const TCase cases[] = {
      {0, true, false, {1, 2, 3}, true},     {0, true, false, {1, 2}, false},
      {0, true, true, {1, 2}, true},         {0, false, false, {1, 2}, true},
      {3, true, false, {1, 2}, false},       {1, false, false, {1, 2}, false},
      {1, false, false, {1, 2, 4}, true},    {1, true, false, {1, 2, 4}, false},
      {2, true, false, {1, 2, 5}, false},    {2, true, false, {1, 2, 5, 6}, true},
      {2, false, false, {1, 2}, true},       {5, true, false, {}, true},
      {7, true, false, {}, true},
  };
  // Built once before the loop: the rows change the settings afterwards, so the test also relies
  // on the homed test reading them at each call.
  Make();
  for (const TCase& c : cases) {
    fixture.Dev().AxisCtrlMode = c.type;
    fixture.Dev().HaveAxisZ = c.haveZ ? 1 : 0;
    fixture.store->GlobalPara.Info.NoUseAxisZ = c.noUseZ ? 1 : 0;
    for (int motor = 1; motor <= 6; ++motor) {
      const bool on = std::find(c.homed.begin(), c.homed.end(), motor) != c.homed.end();
      // Motor 1 is asked as "M103", motor 6 as "M603". All six replies are set anew for each row,
      // so a flag of the row before cannot linger.
      mcc->Reply(platform::FormatC("M%d03", motor), {on ? "1" : "0"});
    }
    EXPECT_EQ(control->AreAxesHomed(), c.expected) << "type " << c.type << " homed " << c.homed.size();
  }
}

TEST_F(PanelRules, ALastingAxisFaultIsReportedOnceAndAgainAfterItWasHealthy) {
  process_test::LogRecorder logs;
  fixture.Dev().AxisCtrlMode = 0;
  // With Z out of use the scripted Y motor is the faulty one; motor 1 gets the fallback "0", which
  // the old status format reads as healthy.
  fixture.store->GlobalPara.Info.NoUseAxisZ = 1;
  Make();
  // Old firmware: bit 3 of "#mMS" means open loop and no enable.
  mcc->Reply("#2MS", {"8"});
  EXPECT_EQ(control->RefreshAxisStatus(), 0);
  // Taking the alarm clears it, and the argument is the axis counted from 0, so 1 means motor 2.
  // The move test can therefore ask again without counting one fault twice.
  EXPECT_TRUE(control->TakeMotorAlarm(1)) << "the move test counts a new Y alarm";
  EXPECT_FALSE(control->TakeMotorAlarm(1)) << "taken once";
  EXPECT_FALSE(control->TakeMotorAlarm(0));
  // The return value reports the present state and stays 0 as long as the fault lasts. The alarm,
  // the log lines and the box belong to the change from healthy to faulty.
  EXPECT_EQ(control->RefreshAxisStatus(), 0);
  EXPECT_FALSE(control->TakeMotorAlarm(1)) << "a lasting fault is one alarm";
  EXPECT_EQ(logs.Count("Y 轴报警"), 1);
  EXPECT_EQ(logs.Count("2轴使能掉了"), 1);
  EXPECT_EQ(logs.Count("2轴开环"), 1) << "two reasons, two lines, one axis line";
  EXPECT_EQ(std::count(prompts.texts.begin(), prompts.texts.end(), pt::Text(pt::kAxisAlarmSeeLog)), 1);

  // One healthy refresh in between arms the report again; without it the next "8" would count as
  // the same fault.
  mcc->Reply("#2MS", {"0"});
  EXPECT_EQ(control->RefreshAxisStatus(), 1);
  mcc->Reply("#2MS", {"8"});
  EXPECT_EQ(control->RefreshAxisStatus(), 0);
  EXPECT_TRUE(control->TakeMotorAlarm(1)) << "again after it was healthy";
  EXPECT_EQ(logs.Count("Y 轴报警"), 2) << "reported again after it was seen healthy";
  EXPECT_EQ(std::count(prompts.texts.begin(), prompts.texts.end(), pt::Text(pt::kAxisAlarmSeeLog)), 2);
  // Alarm lamp: red, green, red for Y.
  std::vector<bool> y;
  // Four refreshes give three lamp calls for Y: the second one found the same fault and did not
  // set the lamp again.
  for (const auto& [axis, red] : host.alarms)
    if (axis == 1) y.push_back(red);
  EXPECT_EQ(y, (std::vector<bool>{true, false, true}));
}

// The log gets a line for each axis, while the operator sees one box for the whole refresh. Both
// motors turn faulty in the same pass here, which is what separates the two counts.
TEST_F(PanelRules, TwoFaultyAxesInOneRefreshShowOneBox) {
  process_test::LogRecorder logs;
  fixture.store->GlobalPara.Info.NoUseAxisZ = 1;
  Make();
  mcc->Reply("#1MS", {"256"});
  mcc->Reply("#2MS", {"256"});
  EXPECT_EQ(control->RefreshAxisStatus(), 0);
  EXPECT_EQ(logs.Count("X 轴报警"), 1);
  EXPECT_EQ(logs.Count("Y 轴报警"), 1);
  EXPECT_EQ(prompts.texts.size(), 1u);
}

// The Z home lamp of hardware number 4 follows bit 1 of the SM board's input word 0,
// where motor 3 runs; elsewhere the controller's "M320" reply.
TEST_F(PanelRules, TheZHomeLampOfHardwareFourFollowsTheSmBoard) {
  struct TCase {
    int hardware;
    uint16_t smWord;
    const char* m320;
    bool red;
  };
  // In each row the SM word and the "M320" reply contradict each other, so reading the wrong
  // source fails the row. 0x0200 is bit 9, that is bit 1 of the upper byte, and must not light the
  // lamp.
  const TCase cases[] = {{4, 0x0002, "0", true}, {4, 0x0000, "1", false}, {4, 0x0200, "1", false},
                         {19, 0x0002, "0", false}, {19, 0x0000, "1", true}};
  // A controller of the machine, not the basic test controller (whose status word
  // carries the home switch).
  struct MachineStage : ScriptedStage {
    const char* GetName() override { return "MCC_QOR"; }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hardware << " " << c.smWord << " " << c.m320);
    fixture.store->DeviceFactoryPara.HardwareNumber = c.hardware;
    fixture.store->GlobalPara.Info.NoUseAxisZ = 0;
    fixture.Dev().AxisCtrlMode = 0;
    // The control holds a plain pointer to the cutter, so it has to go before the cutter is
    // replaced below.
    control.reset();
    auto stage = std::make_unique<MachineStage>();
    mcc = stage.get();
    cutter = std::make_unique<DVCutter>(*fixture.store);
    cutter->SetMotionController(std::move(stage));
    auto sm = std::make_unique<CSimulatedSM>();
    sm->SetStatusWord(0, c.smWord);
    cutter->SetSmDevice(std::move(sm));
    const std::string m320 = c.m320;
    // Just "M320" gets the row's value; other commands still read "0". The string is captured by
    // value because the stage keeps the function beyond this statement.
    mcc->Fallback([m320](const std::string& command) { return command == "M320" ? m320 : std::string("0"); });
    host.homes.clear();
    Make();
    control->RefreshAxisStatus();
    bool red = false;
    // The last call for axis 2 counts, as it is what the lamp shows after the refresh. A lamp that
    // was never set counts as not red.
    for (const auto& [axis, lampRed] : host.homes)
      if (axis == 2) red = lampRed;
    EXPECT_EQ(red, c.red);
  }
}

// Runs the power compensation on scripted meter readings and a virtual clock. The tests built on
// it differ in the starting power, the direction and the list of readings.
class CompensationLimits : public PanelRules {
 protected:
  // Sets a reference of 5 with a tolerance of 0.3 and a step of 5 percent, so 5.1 is in the band
  // while 5.5 and 4.0 are outside. Each call creates a new check, so callbacks set on the previous
  // one are gone.
  void Arrange(double power, std::vector<double> readings) {
    TDeviceParaInfo& d = fixture.Dev();
    d.UsePowerAutoOffset = 1;
    d.PowerAutoOffset = 0.3;
    d.PowerAutoOffsetStep = 5;
    d.RefPower = 5;
    d.LaserStabyTime = 0;
    TLayerCutTable layers{};
    for (auto& e : layers) e.Power = power;
    cutter->SetCutParameters(layers);
    check = std::make_unique<CPowerCheck>(*fixture.store, *cutter);
    // Shared, so that copies of the reader function all take from the same queue instead of each
    // starting at the first reading.
    auto script = std::make_shared<std::deque<double>>(readings.begin(), readings.end());
    check->SetReaders(
        [this, script] {
          // Counted before the queue is looked at, so a reading beyond the script shows up too.
          // Such a reading returns 0.
          ++reads;
          if (script->empty()) return 0.0;
          const double v = script->front();
          script->pop_front();
          return v;
        },
        {}, {});
  }
  std::unique_ptr<CPowerCheck> check;
  int reads = 0;
  platform::VirtualClock clock;
  // Has to stay below the clock: it is built from it and, being destroyed first, is gone before
  // the clock is.
  platform::ScopedClock installed{clock};
};

// The second argument true means lowering. From 60 the first candidate is 55, which reads 5.5 and
// is too high; the next is 50, which reads 5.1 and is accepted. The count in the log runs
// downwards, -1 and then -2.
TEST_F(CompensationLimits, LoweringStepsUntilTheReadingIsInTheBand) {
  process_test::LogRecorder logs;
  Arrange(60, {5.5, 5.1});
  CThreadRunner runner;
  EXPECT_TRUE(check->CompensatePower(&runner, true, 1));
  EXPECT_TRUE(logs.Has("功率补偿PowerPercent 55  Num =-1"));
  EXPECT_TRUE(logs.Has("功率补偿PowerPercent 50  Num =-2"));
  const TLayerCutTable layers = cutter->CutParameters();
  // The result goes into all twelve layers, not just the one measured.
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(layers[i].Power, 50) << "layer " << i;
  EXPECT_DOUBLE_EQ(check->LastPower(), 5.1);
}

TEST_F(CompensationLimits, TheFoundPowerReachesTheLayerTableOnlyOnSuccess) {
  std::vector<std::pair<int, int>> handed;
  const auto watch = [&handed](int percent, int which) { handed.emplace_back(percent, which); };
  Arrange(60, {5.5, 5.1});
  TLayerCutTable second = cutter->CutParameters();
  // Arrange fills the first power only. Head 2 works on the second power, so it needs its own
  // start of 60 to arrive at 50 after the same two readings.
  for (auto& e : second) e.Power2 = 60;
  cutter->SetCutParameters(second);
  check->onCompensated = watch;
  CThreadRunner runner;
  ASSERT_TRUE(check->CompensatePower(&runner, true, 2));
  EXPECT_EQ(handed, (std::vector<std::pair<int, int>>{{50, 2}})) << "head 2: the second power";
  handed.clear();
  Arrange(60, {4.0});
  // Set again because Arrange has just built a new check without the callback.
  check->onCompensated = watch;
  EXPECT_FALSE(check->CompensatePower(&runner, true, 1));
  EXPECT_TRUE(handed.empty()) << "an overshoot changes no layer";
}

// The first candidate, 55, already reads 4.0. That is below the band, and lowering further would
// lead away from it, so the search ends and the layers keep 60.
TEST_F(CompensationLimits, AnOvershootGivesUpAndKeepsTheLayers) {
  Arrange(60, {4.0});
  CThreadRunner runner;
  EXPECT_FALSE(check->CompensatePower(&runner, true, 1));
  EXPECT_EQ(cutter->CutParameters()[1].Power, 60);
}

// The next candidate is checked against the range 0 to 100 before measuring: 100 + 5 = 105 and 0 -
// 5 = -5 both fall outside. The read count of 0 shows that no measurement was made.
TEST_F(CompensationLimits, RaisingFromTheTopOrLoweringFromZeroGivesUpAtOnce) {
  Arrange(100, {1.0});
  CThreadRunner runner;
  EXPECT_FALSE(check->CompensatePower(&runner, false, 1));
  EXPECT_EQ(reads, 0) << "no candidate above 100 is tried";
  Arrange(0, {9.0});
  EXPECT_FALSE(check->CompensatePower(&runner, true, 1));
  EXPECT_EQ(reads, 0);
}

TEST_F(CompensationLimits, SwitchedOffCompensationFailsWithoutMoving) {
  Arrange(60, {5.0});
  // Set after Arrange, which switches the compensation on. The scripted 5.0 equals the reference,
  // so the failure can come from the switch alone.
  fixture.Dev().UsePowerAutoOffset = 0;
  CThreadRunner runner;
  EXPECT_FALSE(check->CompensatePower(&runner, true, 1));
  EXPECT_EQ(reads, 0);
}

TEST(HousekeepingRules, ProgramLogDatesCompareAsNumbers) {
  struct TCase {
    const char* name;
    int today;
    bool old;
  };
  // A log is old when today minus its name, taken as plain integers, is more than 7. 20250320 -
  // 20250312 = 8 is old, 20250320 - 20250313 = 7 is not. Reading stops at the first character that
  // is no digit, so "20250320x" still counts as today.
  const TCase cases[] = {
      {"20250228", 20250301, true},   // 73 apart as numbers, one day as dates
      {"20250313", 20250320, false},  // exactly 7
      {"20250312", 20250320, true},
      {"20250320x", 20250320, false},
      {"abc", 20250320, true},        // no leading digits reads as 0
      {"2025", 20250320, true},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsOldProgramLog(c.name, c.today), c.old) << c.name;
}

TEST(HousekeepingRules, DumpWeekdayIsTwoDaysBack) {
  // Indexed by today's weekday with 0 as Sunday. The first two entries wrap into the week before:
  // Sunday gives Friday and Monday gives Saturday.
  const char* expected[7] = {"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"};
  for (int day = 0; day < 7; ++day) EXPECT_STREQ(DumpWeekdayTwoDaysBack(day), expected[day]) << day;
}

TEST(HousekeepingRules, CleanUpDeletesByTheListedName) {
  params::test::TempDir dir;
  std::filesystem::create_directories(dir / "ExceptionInfo");
  std::filesystem::create_directories(dir / "Cnclog");
  for (const char* name : {"ExceptionInfo/Fri.dmp", "ExceptionInfo/Fri.a.dmp", "ExceptionInfo/Sat.dmp",
                           "Cnclog/20250228.lds", "Cnclog/20250226.lds", "Cnclog/junk.lds"})
    std::ofstream(dir / name) << "x";
  platform::VirtualClock clock;
  platform::LocalDateTime sunday;
  sunday.year = 2025;
  sunday.month = 3;
  sunday.day = 2;  // a Sunday
  // Weekday 0 selects the dumps named Fri, so it has to fit the date set above. The date itself
  // decides which program logs are old.
  sunday.dayOfWeek = 0;
  clock.SetLocalTime(sunday);
  platform::ScopedClock installed(clock);
  // The result is the number of files deleted. Two of the listed dumps shorten to Fri, but just
  // one file is really named Fri.dmp, hence 1.
  EXPECT_EQ(DeleteOldDumps(dir.Path()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "ExceptionInfo/Fri.dmp"));
  EXPECT_TRUE(std::filesystem::exists(dir / "ExceptionInfo/Fri.a.dmp")) << "listed as Fri, deleted as Fri.dmp";
  EXPECT_TRUE(std::filesystem::exists(dir / "ExceptionInfo/Sat.dmp"));
  // 20250302 - 20250228 = 74, - 20250226 = 76: both old; junk reads as 0.
  EXPECT_EQ(DeleteOldProgramLogs(dir.Path()), 3);
  EXPECT_TRUE(std::filesystem::is_empty(dir / "Cnclog"));
}

// The first entry is the built-in default, there even when the folder is missing. The names of the
// matching files follow without their extension.
TEST(HousekeepingRules, TemplateListStartsWithTheDefaultEvenWithoutItsFolder) {
  params::test::TempDir dir;
  std::vector<std::string> names;
  ListExeDirFiles(names, "VisionData/*.ini", dir.Path());
  EXPECT_EQ(names, std::vector<std::string>{"默认"});
  std::filesystem::create_directories(dir / "VisionData");
  std::ofstream(dir / "VisionData/Round.ini") << "";
  std::ofstream(dir / "VisionData/notes.txt") << "";
  // The lookup ignores case, so "round" finds Round.ini. notes.txt is in the same folder but does
  // not match the pattern.
  EXPECT_TRUE(TemplateExists("round", dir.Path()));
  EXPECT_FALSE(TemplateExists("notes", dir.Path()));
  // The pattern matches names without case, as the system's file search does.
  std::ofstream(dir / "VisionData/Pad.INI") << "";
  names.clear();
  ListExeDirFiles(names, "VisionData/*.ini", dir.Path());
  // The directory gives its files in no fixed order, so they are sorted before comparing. The sort
  // leaves out the first entry, as the default has to be in front by itself.
  std::sort(names.begin() + 1, names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"默认", "Pad", "Round"}));
}

}  // namespace

namespace {

TEST(SettingsPasswordSetting, ReadFromItsFileWithTheDefault) {
  params::test::TempDir dir;
  EXPECT_EQ(LoadSettingsPassword(dir.Path()), kDefaultSettingsPassword);
  // Written with CR LF line ends; the value has to come back without the CR, or the comparison
  // would fail.
  std::ofstream(dir / kSettingsPasswordFile) << "[SETTINGS]\r\nSettingsPassword=xyz789\r\n";
  EXPECT_EQ(LoadSettingsPassword(dir.Path()), "xyz789");
}

// Adds a host that answers the password dialog and a control that was given a password. MakeWith
// takes the place of Make here, since Make would connect the plain host.
class UnlockRules : public PanelRules {
 protected:
  struct PasswordHost : Host {
    // An empty value stands for a cancelled dialog, which differs from a wrong entry: it brings up
    // no notice.
    std::optional<std::string> AskPassword() override { return entered; }
    void EnableProtectedControls() override { ++enabled; }
    std::optional<std::string> entered;
    int enabled = 0;
  };
  void MakeWith(const std::string& password) {
    TProcessServices s;
    s.params = fixture.store.get();
    s.cutter = cutter.get();
    s.runState = &runState;
    s.prompts = &prompts;
    s.host = &unlockHost;
    s.settingsPassword = password;
    control = std::make_unique<CProcessControl>(s);
  }
  PasswordHost unlockHost;
};

TEST_F(UnlockRules, TheRightPasswordEnablesAWrongOneShowsItsNoticeACancelNothing) {
  MakeWith("abc123");
  unlockHost.entered = "abc123";
  control->OnBtnUnlock();
  EXPECT_EQ(unlockHost.enabled, 1);
  unlockHost.entered = "ABC123";  // compared case-sensitively
  control->OnBtnUnlock();
  EXPECT_EQ(unlockHost.enabled, 1);
  // Stops the test if no notice came, since the next line reads the first text.
  ASSERT_EQ(prompts.texts.size(), 1u);
  EXPECT_EQ(prompts.texts[0], pt::Text(pt::kWrongPassword));
  unlockHost.entered.reset();
  control->OnBtnUnlock();
  EXPECT_EQ(prompts.texts.size(), 1u) << "a cancelled dialog changes nothing";
}

// The dialog would return the right password, so asking would enable the controls. An enabled
// count of 0 with no notice shows that the button ended before either outcome.
TEST_F(UnlockRules, WithHighLowMirrorTheButtonNeverAsksForThePassword) {
  fixture.Dev().HighAndLowPowerMirror = 1;
  MakeWith("abc123");
  unlockHost.entered = "abc123";
  control->OnBtnUnlock();
  EXPECT_EQ(unlockHost.enabled, 0);
  EXPECT_TRUE(prompts.texts.empty());
}

TEST_F(PanelRules, NoAutoLocateAnsweredNoLeavesTheSettingAndUnchecksTheBox) {
  Make();
  // Starts at 1 so that a No which wrote the unchecked state would be seen as 0.
  fixture.store->GlobalPara.Info.NoAutoLocAsRepeatCut = 1;
  struct NoPrompts : IPromptService {
    int Ask(const TPrompt&) override { return kNo; }
    std::optional<std::string> SaveFileName(const std::string&, const std::string&) override { return {}; }
  } no;
  TProcessServices s;
  s.params = fixture.store.get();
  s.cutter = cutter.get();
  s.runState = &runState;
  s.prompts = &no;
  // A second control beside the fixture's one, differing in its answer: this one gets No, the
  // fixture's gets Yes. The return value is the state the box should show, so after a No the
  // checked box goes back to false.
  CProcessControl asked(s);
  EXPECT_FALSE(asked.OnChkNoAutoLocate(true));
  EXPECT_EQ(fixture.store->GlobalPara.Info.NoAutoLocAsRepeatCut.Get(), 1);
  EXPECT_FALSE(control->OnChkNoAutoLocate(false));
  EXPECT_EQ(fixture.store->GlobalPara.Info.NoAutoLocAsRepeatCut.Get(), 0) << "Yes takes the box's state";
}

TEST_F(PanelRules, VacuumButtonBitsPerMachineType) {
  struct TCase {
    int type, platform;
    int bit;  // -1: nothing happens
  };
  // Bit 8 is written as "M39=256", bit 9 as "M39=512" and bit 10 as "M39=1024". Type 1 is the one
  // tested on both platforms, and its bit moves from 8 to 9 with the platform.
  const TCase cases[] = {{0, 1, 8}, {1, 1, 8}, {1, 2, 9}, {2, 1, 10}, {3, 1, -1}, {9, 1, -1}};
  for (const TCase& c : cases) {
    fixture.Dev().AxisCtrlMode = c.type;
    Make();
    if (c.platform == 2) cutter->SelectPlatform(2);
    // Cleared after the control is built and the platform selected, so the list holds the button's
    // own commands.
    mcc->ClearCommands();
    // All outputs read as off beforehand, so the word written back consists of the vacuum bit
    // alone.
    mcc->Reply("M39", {"0"});
    host.alarms.clear();
    control->OnBtnVacuum();
    const auto commands = mcc->Commands();
    const bool wrote = std::find_if(commands.begin(), commands.end(), [](const std::string& cmd) {
                         // The "=" matters: it tells a write from the plain "M39" query, which is
                         // no sign that the button did anything.
                         return cmd.rfind("M39=", 0) == 0;
                       }) != commands.end();
    EXPECT_EQ(wrote, c.bit >= 0) << "type " << c.type;
    if (c.bit >= 0) {
      EXPECT_TRUE(std::find(commands.begin(), commands.end(), platform::FormatC("M39=%d", 1 << c.bit)) !=
                  commands.end())
          << "type " << c.type;
    }
    // The cutter is shared by all rows, so platform 1 has to be restored before the next one.
    if (c.platform == 2) cutter->SelectPlatform(1);
  }
}

}  // namespace

namespace {

// Type 3 looks at bit 5 of the "M69" word, types 0 and 1 at bit 6. Types 2, 4 and 9 start homing
// whatever the word says, which is why 0xFFFF is used with two of them.
TEST_F(PanelRules, HomingChecksTheDoorOnlyOnItsMachineTypes) {
  platform::serial::PacedVirtualClock clock{1};
  platform::ScopedClock installed{clock};
  struct TCase {
    int type;
    bool reverse;
    int inputWord;
    bool refused;
  };
  const TCase cases[] = {
      {3, true, 0, true},            // reversed: a clear bit 5 is an open door
      {3, true, 1 << 5, false},
      {3, false, 1 << 5, true},
      {0, false, 1 << 6, true},      {1, false, 1 << 6, true},  {0, false, 0, false},
      {2, false, 0xFFFF, false},     {4, false, 0xFFFF, false}, {9, true, 0, false},
  };
  for (const TCase& c : cases) {
    fixture.Dev().AxisCtrlMode = c.type;
    fixture.store->GlobalPara.Info.SafetyDoorCheck = 1;
    fixture.store->GlobalPara.Info.SafetyDoorReverse = c.reverse ? 1 : 0;
    Make();
    // The prompts outlive each row's control, so a refusal of the row before would otherwise count
    // here as well.
    prompts.texts.clear();
    mcc->Reply("M69", {std::to_string(c.inputWord)});
    control->OnBtnHome();
    EXPECT_EQ(!prompts.texts.empty(), c.refused) << "type " << c.type << " word " << c.inputWord;
    if (c.refused) {
      EXPECT_EQ(prompts.texts[0], "安全门打开，不能回零");
      EXPECT_FALSE(control->Buttons().homing);
    } else {
      // Not refused: the homing has started.
      EXPECT_TRUE(control->Buttons().homing) << "type " << c.type;
      EXPECT_EQ(runState.Get(), RunState::kHoming) << "type " << c.type;
      control->OnBtnHome();  // pressed again while homing: stops it
      EXPECT_FALSE(control->Buttons().homing);
      EXPECT_EQ(runState.Get(), RunState::kIdle);
      // The buttons and the run state go back at once, while the runner may still be finishing.
      // The next row replaces the control and changes the settings, so it has to wait for the
      // runner.
      EXPECT_TRUE(cutter->HomeRunner().WaitFinished(10000));
    }
  }
}

// The position is origin plus target plus camera offset: 100 + 3 + 1 = 104 and 200 + 4 + 2 = 206.
// The second offsets give 100 + 3 + 10 = 113 and 200 + 4 + 20 = 224; they apply when the mirror
// setting is on and the camera in use is the right one.
TEST_F(PanelRules, SetZeroByCameraUsesTheSecondOffsetsWhenTheRightCameraIsInUse) {
  TDeviceParaInfo& d = fixture.Dev();
  d.OBSC_X = 1;
  d.OBSC_Y = 2;
  d.OBSC_X2 = 10;
  d.OBSC_Y2 = 20;
  d.RightCCDID = 2;
  d.UsingCCDID = 2;
  mcc->originX = 100;
  mcc->originY = 200;
  mcc->targetX = 3;
  mcc->targetY = 4;
  Make();
  double x = 0, y = 0;
  control->GetCameraZeroPosition(&x, &y);
  EXPECT_DOUBLE_EQ(x, 104);
  EXPECT_DOUBLE_EQ(y, 206) << "without the high/low mirror the first offsets";
  d.HighAndLowPowerMirror = 1;
  control->GetCameraZeroPosition(&x, &y);
  EXPECT_DOUBLE_EQ(x, 113);
  EXPECT_DOUBLE_EQ(y, 224);
  // The mirror stays on, but camera 1 is not the right camera, so the first offsets are back.
  d.UsingCCDID = 1;
  control->GetCameraZeroPosition(&x, &y);
  EXPECT_DOUBLE_EQ(x, 104);
}

}  // namespace

namespace {

// The meter of NewPowerCheckMode 2 (the "$POW" meter) on its serial port beside the
// simulated machine.
class PowerCheckWithCalibratedMeter : public process_test::SimulatedPanel {
 protected:
  // Port 57 in the settings and the environment variable for that port have to agree; together
  // they lead the meter's port to the scripted peer.
  void EditMachineFiles() override {
    ::setenv("CORVANE_COM57", meter.DevicePath().c_str(), 1);
    for (const auto& [file, section, key, value] :
         {std::tuple{"GlobalPara.ini", "SYSTEM", "UseDetector", "1"}, std::tuple{"GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "2"},
          std::tuple{"PrefDev.ini", "MISC", "PowerCheckPort", "57"}, std::tuple{"PrefDev.ini", "MISC", "PowerCaliFactor", "6.5"},
          std::tuple{"PrefDev.ini", "MISC", "LaserStabyTime", "0"}})
      ASSERT_TRUE(platform::profile::WriteString(home / file, section, key, value));
  }
  void TearDown() override {
    // The panel is taken down first, while its port is still mapped. The variable is removed
    // afterwards so that later tests in this process do not inherit it.
    process_test::SimulatedPanel::TearDown();
    ::unsetenv("CORVANE_COM57");
  }
  /// How often the meter was given the calibration factor.
  size_t CalibrationsSent() {
    const std::vector<std::string> requests = meter.Requests();
    // The factor 6.5 from the settings goes out with three decimals, so the request is compared as
    // "6.500" including its line end.
    return static_cast<size_t>(std::count(requests.begin(), requests.end(), std::string("$COR=6.500\r\n")));
  }
  platform::serial::ScriptedPeer meter{[](const std::string&) { return std::string("5\r\n"); }, "\r\n"};
};

// With NewPowerCheckMode 2 the two-head measurement and the measurement at the second
// position give the meter its calibration factor before they read it; with another
// mode they leave the meter's factor alone.
TEST_F(PowerCheckWithCalibratedMeter, TheMeterTakesItsCalibrationFactorInModeTwoOnly) {
  // Without a meter no factor could be sent, and the counts for mode 0 would pass without testing
  // anything.
  ASSERT_NE(cutter->PowerMeter(1), nullptr);
  for (int mode : {2, 0}) {
    SCOPED_TRACE(mode);
    store->GlobalPara.Info.NewPowerCheckMode = mode;
    CPowerCheck check(*store, *cutter);
    CThreadRunner runner;
    // Counted relative to this point, because factors sent earlier, such as by the previous mode's
    // round, are still in the peer's list. In mode 2 each of the two measurements adds one.
    const size_t before = CalibrationsSent();
    bool above1 = false, above2 = false, pass1 = false, pass2 = false;
    check.MeasureHeadPowers(&runner, &above1, &above2, &pass1, &pass2);
    EXPECT_EQ(CalibrationsSent(), before + (mode == 2 ? 1 : 0)) << "two-head measurement";
    check.MeasureSecondPosition(&runner);
    EXPECT_EQ(CalibrationsSent(), before + (mode == 2 ? 2 : 0)) << "second position";
  }
}

}  // namespace

namespace {

// Machine 36 with its two binary-frame lasers, each echoing its frames on a port of its
// own.
class TwoFrameLasersOfMachine36 : public process_test::SimulatedPanel {
 protected:
  // The hardware number and the laser settings are written to the machine's files, and ports 65
  // and 66 are mapped to the two peers. Both port settings have to match the variables.
  void EditMachineFiles() override {
    ::setenv("CORVANE_COM65", laser1.DevicePath().c_str(), 1);
    ::setenv("CORVANE_COM66", laser2.DevicePath().c_str(), 1);
    std::ofstream(home / "HwConf.dat", std::ios::binary) << "36\r\n";
    for (const auto& [section, key, value] :
         {std::tuple{"LASER", "LaserPort", "65"}, std::tuple{"LASER", "LaserPort2", "66"},
          std::tuple{"LASER", "UseDoubleLaser", "1"}, std::tuple{"LASER", "InterfaceMode", "1"}})
      ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", section, key, value));
  }
  void TearDown() override {
    process_test::SimulatedPanel::TearDown();
    ::unsetenv("CORVANE_COM65");
    ::unsetenv("CORVANE_COM66");
  }
  // The requests are joined before searching, since a frame need not arrive as one request of its
  // own.
  static bool Sent(const platform::serial::ScriptedPeer& peer, const std::string& frame) {
    std::string all;
    for (const std::string& r : peer.Requests()) all += r;
    return all.find(frame) != std::string::npos;
  }
  // The reply is the request itself. The terminator is empty because binary frames have no line
  // end to wait for.
  platform::serial::ScriptedPeer laser1{[](const std::string& request) { return request; }, ""};
  platform::serial::ScriptedPeer laser2{[](const std::string& request) { return request; }, ""};
};

// The two-head measurement on machine 36 gives the first laser layer 1's frequency and
// power, switches the second laser to use with the frequency and the second power, and
// leaves the analog output at the second power.
TEST_F(TwoFrameLasersOfMachine36, TheTwoHeadMeasurementSetsBothFrameLasersAndTheAnalogOutputToP2) {
  ASSERT_NE(cutter->InnguLaser2(), nullptr);
  TLayerCutTable layers = cutter->CutParameters();
  layers[1].Power = 30;
  layers[1].Freq = 50000;
  layers[1].Power2 = 45;
  cutter->SetCutParameters(layers);
  // Switched off beforehand, so that the check for 1 further down proves the measurement switched
  // it on.
  cutter->InnguLaser2()->SetEnabled(0);
  // Drops the analog commands sent while the panel started; the search at the end should see those
  // of the measurement.
  platform::varnel::SimController::Get(1).ClearLog();
  CPowerCheck check(*store, *cutter);
  CThreadRunner runner;
  bool above1 = false, above2 = false, pass1 = false, pass2 = false;
  check.MeasureHeadPowers(&runner, &above1, &above2, &pass1, &pass2);
  // Register 0x45 the frequency, 0x41 the power in fifths of a percent.
  EXPECT_TRUE(Sent(laser1, InnguWriteFrame(2, 0x45, 50000)));
  // 30 percent is 30 * 5 = 150 fifths and 45 percent is 225. The first laser must get 150 and
  // never 225, which belongs to the second.
  EXPECT_TRUE(Sent(laser1, InnguWriteFrame(2, 0x41, 150)));
  EXPECT_FALSE(Sent(laser1, InnguWriteFrame(2, 0x41, 225)));
  EXPECT_TRUE(Sent(laser2, InnguWriteFrame(2, 0x45, 50000)));
  EXPECT_TRUE(Sent(laser2, InnguWriteFrame(2, 0x41, 225)));
  EXPECT_EQ(cutter->InnguLaser2()->IsEnabled(), 1) << "the second laser is switched to use";
  const TDeviceParaInfo& d = store->DevicePara.Info;
  // The second power of 45 percent gives 0.45 of the maximum voltage, written with four decimals
  // just as the controller's log shows the command.
  const std::string analog = platform::FormatC("#%dD%.4f", d.AxisCtrlAnalogVolt.Get(), 0.45 * d.MaxAnalogVolt);
  std::string lastAnalog;
  // The output may be set several times during the measurement. The last command is the one whose
  // voltage remains, so earlier ones are overwritten here.
  for (const std::string& line : platform::varnel::SimController::Get(1).Log())
    if (line.rfind(platform::FormatC("#%dD", d.AxisCtrlAnalogVolt.Get()), 0) == 0) lastAnalog = line;
  EXPECT_EQ(lastAnalog, analog);
}

}  // namespace
