// The machine windows' rules: motion control, the IO lamps and outputs, the console.

#include "app/settings/machine_windows.h"
#include "app/settings/machine_windows_dialogs.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <map>

#include "app/settings/settings_test_support.h"
#include "app/shell/core/logger.h"

namespace {

// Keeps log lines in memory so that a test can read the exact text; the second argument is
// ignored.
struct TConsoleLogSink : ICustomOutputDest {
  void output(const std::string& text, int) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// Stands in for the machine: actions go to one shared log, so their order across kinds can be
// checked, and answers come from maps and fields that a test fills. Waits are recorded, not slept.
class CRecordingMotionMachine : public settings::IMotionWindowMachine {
 public:
  std::string Query(const std::string& command, int) override {
    log.push_back("query " + command);
    const auto found = replies.find(command);
    // A command without a prepared reply answers an empty text, just as the real adapter does
    // without a controller.
    return found == replies.end() ? std::string() : found->second;
  }
  void Send(const std::string& command) override { log.push_back("send " + command); }
  void MoveAxis(int axis, double mm) override { log.push_back(platform::FormatC("move %d %.1f", axis, mm)); }
  void StopAxis(int axis) override { log.push_back(platform::FormatC("stop %d", axis)); }
  void AbortAll() override { log.push_back("abort"); }
  void KillMotor(int motor, bool second) override {
    log.push_back(platform::FormatC("kill %d%s", motor, second ? " second" : ""));
  }
  std::string OutputCommand(int output, bool on) override {
    // Output 6 is M45; another output n becomes M4 followed by n - 1, so output 1 switched on
    // gives M40=1.
    return output == 6 ? (on ? "M45=1" : "M45=0") : "M4" + std::to_string(output - 1) + (on ? "=1" : "=0");
  }
  std::string SignalName(int signal, int* level) override {
    // Signal 13 is active at level 0 on M57, so a reply of "0" means that it is active.
    if (level) *level = signal == 13 ? 0 : 1;
    return signal == 13 ? "M57" : "M40";
  }
  void Wait(int ms) override { log.push_back("wait " + std::to_string(ms)); }
  // A motor that the test did not set reads as status 0.
  uint32_t MotorStatus(int motor) override { return status[motor]; }
  bool StepperHome() override { return false; }
  std::string ControllerName() override { return name; }
  uint32_t ReadIoInputs() override { return ioIn; }
  uint32_t ReadIoOutputs() override { return ioOut; }
  // Written to the field that ReadIoOutputs returns, so successive clicks build on each other.
  void WriteIoOutputs(uint32_t word) override { ioOut = word; }
  std::vector<std::string> Lines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  std::vector<std::string> log;
  std::map<std::string, std::string> replies;
  std::map<int, uint32_t> status;
  std::string name = "MCC_QOR";
  uint32_t ioIn = 0, ioOut = 0;
};

class MachineWindows : public ::testing::Test {
 protected:
  settings_test::TStoreFixture store;
  CRecordingMotionMachine machine;
};

TEST_F(MachineWindows, TheZButtonsNeedAUsableZAxisAndStopTheAxisTheyMove) {
  struct Case {
    int noUseZ, haveZ;
    std::vector<std::string> expected;
  };
  // Z acts only when it is present and not switched off. The first case expects the stop to name
  // axis 7, the same axis as the move; the other two expect no call at all.
  const Case cases[] = {{0, 1, {"move 7 12.0", "stop 7"}}, {1, 1, {}}, {0, 0, {}}};
  for (const Case& c : cases) {
    machine.log.clear();
    store.store.GlobalPara.Info.NoUseAxisZ = c.noUseZ;
    store.store.DevicePara.Info.HaveAxisZ = c.haveZ;
    settings::CMotionControl motion(store.store, machine);
    motion.z = 12;
    motion.MoveZ();
    motion.StopZ();
    EXPECT_EQ(machine.log, c.expected) << c.noUseZ << c.haveZ;
  }
}

TEST_F(MachineWindows, KillAllOnTheSecondControllerForModeEight) {
  store.store.DevicePara.Info.AxisCtrlMode = 8;
  settings::CMotionControl motion(store.store, machine);
  motion.KillAll();
  // Mode 8 kills motors 1 and 2 and reaches them on the second controller; with mode 0 below,
  // eight kills are expected.
  EXPECT_EQ(machine.log, (std::vector<std::string>{"kill 1 second", "kill 2 second"}));
  store.store.DevicePara.Info.AxisCtrlMode = 0;
  machine.log.clear();
  motion.KillAll();
  EXPECT_EQ(machine.Lines("kill").size(), 8u);
}

TEST_F(MachineWindows, ServoOnRunsItsSequenceUnlessTheEmergencyStopIsActive) {
  store.store.GlobalPara.Info.HaveEmergencyStop = 1;
  store.store.DevicePara.Info.AxisCtrlMode = 0;
  // M57 is active at 0, so this reply means the emergency stop is pressed.
  machine.replies["M57"] = "0";
  settings::CMotionControl motion(store.store, machine);
  std::vector<std::string> shown;
  motion.status = [&shown](const std::string& s) { shown.push_back(s); };
  EXPECT_FALSE(motion.ServoOn());
  // The signal is queried and nothing else happens: no send, no wait and no status line.
  EXPECT_EQ(machine.log, (std::vector<std::string>{"query M57"}));
  EXPECT_TRUE(shown.empty());

  machine.replies["M57"] = "1";
  machine.log.clear();
  EXPECT_TRUE(motion.ServoOn());
  EXPECT_EQ(machine.Lines("send"), (std::vector<std::string>{"send M45=1"}));
  // The sequence waits 1 s and then 5 s, which the recording machine only logs, so the test does
  // not take six seconds.
  EXPECT_EQ(machine.Lines("wait"), (std::vector<std::string>{"wait 1000", "wait 5000"}));
  // An abort has to be the last call of the sequence.
  EXPECT_EQ(machine.log.back(), "abort");
  EXPECT_EQ(shown, (std::vector<std::string>{"Closing all motors...", "Opening all servo...", "Activing all motors...",
                                             "Open servo finished!"}));
  machine.log.clear();
  motion.ServoOff();
  EXPECT_EQ(machine.Lines("send"), (std::vector<std::string>{"send M45=0"}));
}

TEST_F(MachineWindows, TheReferencePositionIsReportedSavedOnlyWhenItWas) {
  settings::CMotionControl motion(store.store, machine);
  motion.x = 11, motion.y = 22, motion.z = 3;
  settings::TSettingsNotice notice = motion.SaveReference();
  EXPECT_EQ(notice.text, "Save successfully!");
  EXPECT_EQ(notice.timeoutMs, 500);
  EXPECT_NE(cv_testing::ReadFile(store.dir / "PrefCtrl.ini").find("XPos=11"), std::string::npos);
  // A file that cannot be written: the folder is taken away.
  std::filesystem::remove(store.dir / "PrefCtrl.ini");
  // A directory with the file's own name blocks the write. The file must be removed first, because
  // a directory cannot be created over it.
  std::filesystem::create_directory(store.dir / "PrefCtrl.ini");
  notice = motion.SaveReference();
  EXPECT_EQ(notice.text, "To save control parameters failed !");
}

TEST_F(MachineWindows, TheFirstRefreshPaintsEveryLampAndTheFirstClickSendsOff) {
  store.store.GlobalPara.Info.NoUseAxisZ = 0;
  settings::CIoStatus io(store.store, machine);
  // Before any refresh the lamp is neither lit nor dark, and the click sends off.
  EXPECT_EQ(io.ClickOutput(0), "M40=0") << "not yet shown";
  machine.replies["M69"] = "5";  // inputs 0 and 2
  machine.replies["M39"] = "2";  // output 1
  machine.replies["M120"] = "1";
  // Bits 23 and 19 together keep a motor out of alarm. Motor 1 also has bit 21 and is expected at
  // its positive limit; motor 3 has none of them and must show an alarm.
  const uint32_t healthy = (1u << 23) | (1u << 19);
  machine.status = {{1, healthy | (1u << 21)}, {2, healthy}, {3, 0}};
  const auto changed = io.Refresh();
  // 16 inputs, 16 outputs and 3 motors with 4 lamps each: 44 lamps, each of them changed from the
  // not yet shown state.
  EXPECT_EQ(changed.size(), 32u + 12u);
  EXPECT_EQ(io.Lamps().inputs[0], 1);
  EXPECT_EQ(io.Lamps().inputs[1], 0);
  EXPECT_EQ(io.Lamps().outputs[1], 1);
  EXPECT_EQ(io.Lamps().motors[0], (std::array<int, 4>{1, 0, 1, 0}));
  EXPECT_EQ(io.Lamps().motors[2][3], 1) << "motor 3 without its ready bits is in alarm";
  EXPECT_TRUE(io.Lamps().alarmSeen[2]);
  EXPECT_TRUE(io.Refresh().empty()) << "only changes are painted";
  // Output 0 was shown dark, so its click switches on; output 1 was shown lit, so its click
  // switches off.
  EXPECT_EQ(io.ClickOutput(0), "M40=1");
  EXPECT_EQ(io.ClickOutput(1), "M41=0");
  // Bit 8 belongs to M30, so the variable does not follow from the bit number and comes from the
  // table.
  EXPECT_EQ(io.ClickOutput(8), "M30=1");
}

TEST_F(MachineWindows, AClosedControllerShowsDarkLamps) {
  store.store.GlobalPara.Info.NoUseAxisZ = 1;
  settings::CIoStatus io(store.store, machine);
  io.Refresh();
  for (int s : io.Lamps().inputs) EXPECT_EQ(s, 0);
  // Motor 3 has status 0 here, which was an alarm in the test above; without a Z axis it must stay
  // dark.
  EXPECT_EQ(io.Lamps().motors[2], (std::array<int, 4>{0, 0, 0, 0})) << "no Z axis: dark";
}

TEST_F(MachineWindows, TheExtendedWindowTogglesItsOutputWord) {
  settings::CExIoStatus io(machine);
  machine.ioOut = 0b101;
  // Bit 0 is cleared and bit 2 stays: 101 becomes 100. A click must not disturb the other outputs
  // in the word.
  EXPECT_EQ(io.ClickOutput(0), 0b100u) << "not yet shown: cleared";
  io.Refresh();
  EXPECT_EQ(io.ClickOutput(1), 0b110u) << "shown dark: set";
}

TEST(ControllerConsole, RepliesAreSplitAtTheControllerTagAndLoggedAsData) {
  std::vector<std::string> sent;
  std::string reply;
  // The reply is captured by reference, so each assignment below sets the answer to the next
  // command.
  settings::CControllerConsole console([&](const std::string& command, int capacity) {
    sent.push_back(command);
    EXPECT_EQ(capacity, 260);
    return reply;
  });
  reply = "12MCC:1";
  // The tag starts a new line when text stands before it; a reply that begins with the tag comes
  // back unchanged.
  EXPECT_EQ(console.Send("ver"), "12\r\nMCC:1\r\n");
  reply = "MCC:1";
  EXPECT_EQ(console.Send("ver"), "MCC:1");
  // The percent sign shows that the reply is logged as data: used as a format string, it could be
  // lost or misread.
  reply = "50%";
  TConsoleLogSink sink;
  CLogger::GetInstance()->SetSink(&sink);
  EXPECT_EQ(console.Send("M1"), "50%");
  // The sink is a local object, so the logger must let go of it before the test ends.
  CLogger::GetInstance()->SetSink(nullptr);
  ASSERT_FALSE(sink.lines.empty());
  EXPECT_NE(sink.lines.back().find("Return value：50%"), std::string::npos) << sink.lines.back();
  reply.clear();
  EXPECT_EQ(console.Send(std::string(300, 'x')), "");
  // A command of 300 characters is cut to 255 before it is sent.
  EXPECT_EQ(sent.back().size(), 255u);
}


// Template 3340's second row shows the IO device's word: refreshed with the first row,
// so its buttons set what is dark and clear what is lit (and clear before any refresh).
TEST(MachineWindowsSecondRow, TheSecondRowFollowsAndSwitchesTheIoDevicesWord) {
  // Qt needs its application object before the first widget is created.
  settings_test::SettingsApp();
  settings_test::TStoreFixture store;
  settings_test::TBoxRecorder boxes;
  auto owned = std::make_unique<CRecordingMotionMachine>();
  // Taken before ownership passes to the dialog; the reference is valid as long as the dialog
  // lives.
  CRecordingMotionMachine& machine = *owned;
  machine.ioIn = 0x0003;
  machine.ioOut = 0x8001;
  CIOStatusDialog dialog(3340, boxes.Services(store.store), std::move(owned));
  // Samples from the lamp and button tables. The ids have gaps: the output lamps begin at 1444,
  // and bit 15 is 1488, not 1459.
  for (int id : {1419, 1482, 1444, 1488, 1393, 1412}) ASSERT_NE(dialog.Control(id), nullptr) << id;
  static_cast<QPushButton*>(dialog.Control(1412))->click();
  EXPECT_EQ(machine.ioOut, 0x0001u) << "bit 15 not yet shown: cleared";
  machine.ioOut = 0x8001;
  // Called directly, since the dialog is not shown and its timer does not run.
  dialog.OnTimer();
  EXPECT_TRUE(dialog.Lit(1419));
  EXPECT_TRUE(dialog.Lit(1420));
  EXPECT_FALSE(dialog.Lit(1421));
  EXPECT_TRUE(dialog.Lit(1444));
  EXPECT_TRUE(dialog.Lit(1488));
  EXPECT_FALSE(dialog.Lit(1445));
  static_cast<QPushButton*>(dialog.Control(1394))->click();  // bit 1, shown dark
  // 0x8001 with bit 1 added gives 0x8003; the next click takes bit 0 away and leaves 0x8002.
  EXPECT_EQ(machine.ioOut, 0x8003u);
  static_cast<QPushButton*>(dialog.Control(1393))->click();  // bit 0, shown lit
  EXPECT_EQ(machine.ioOut, 0x8002u);

  // Other templates have no second row and never touch the IO device's word.
  auto plain = std::make_unique<CRecordingMotionMachine>();
  CRecordingMotionMachine& other = *plain;
  CIOStatusDialog first(474, boxes.Services(store.store), std::move(plain));
  EXPECT_EQ(first.Control(1393), nullptr);
  // With all input bits set, a second row would light its lamps at the refresh.
  other.ioIn = 0xFFFF;
  first.OnTimer();
  EXPECT_FALSE(first.Lit(1419));
}

}  // namespace
