/*
 * Runs the cover-plate sequence and its window against the simulated machine. PressStationPeer
 * plays the press on a thread of its own: it watches the cylinder output on the IO board and
 * answers with the input signals, or withholds one to provoke an alarm. The fixture supplies
 * parameters, cutter and prompts, and the tests judge a run by its result, the output bits, the
 * platform position and the prompts shown. In each test that uses a peer, it is created before the
 * run or window and so outlives it. Press delays are measured on the virtual clock, while the peer
 * polls in real time.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <thread>

#include "app/process/cover_plate.h"
#include "app/process/cover_plate_dialog.h"
#include "app/process/process_test_support.h"
#include "app/res/string_table.h"
#include "platform/core/clock.h"

namespace {

using platform::machine::Machine;
using platform::machine::kBankEx;
using platform::machine::kBankGeneral;
using process_test::SimulatedPanel;

constexpr int kBoardPort = 1;

QApplication& CoverPlateApp() {
  // QApplication keeps references to argc and argv, so they are static and live as long as it
  // does. A process may hold only one application object, so an existing one is reused.
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

bool BoardOutput(int bit) { return (Machine::Instance().Outputs(kBankEx, kBoardPort) >> bit) & 1u; }
void BoardInput(int bit, bool on) { Machine::Instance().SetInputBit(kBankEx, bit, on, kBoardPort); }

// The press station of one platform as the IO board sees it: the cylinder reports
// "extended" some time after its output is set (or never), "retracted" once the output
// is cleared, and the fixture reports the plate held after the vacuum break.
class PressStationPeer {
 public:
  // The test tables fill these fields by position: {100, false, true} is a press that extends
  // after 100 ms but whose fixture does not report the plate.
  struct Behaviour {
    int extendAfterMs = 100;  // -1: the extended signal never comes
    bool plateHeld = true;
    bool retracts = true;
  };
  PressStationPeer(int platform, Behaviour b) : m_st(PressStation(platform)), m_b(b) {
    // The thread starts in the constructor body, when all members it reads are initialised.
    m_thread = std::thread([this] { Loop(); });
  }
  ~PressStationPeer() {
    m_quit = true;
    m_thread.join();
  }
  /// Virtual time at which the cylinder output was seen set (0 before).
  uint64_t cylinderSetAt() const { return m_cylinderAt; }

 private:
  void Loop() {
    // Once set it stays set, so the plate is still reported as held after the cylinder goes back.
    // With the default delay it is set 300 ms after the cylinder output was seen: 100 to extend
    // plus 200.
    bool breakSeen = false;
    while (!m_quit) {
      const uint64_t now = platform::TickMs();
      const bool cylinder = BoardOutput(m_st.cylinderOutput);
      // Only the first sighting is kept; the signal delays below are counted from it.
      if (cylinder && m_cylinderAt == 0) m_cylinderAt = now;
      if (cylinder) {
        BoardInput(m_st.retractedInput, false);
        // The check for a negative delay must come first, since the cast would turn -1 into a huge
        // unsigned number.
        if (m_b.extendAfterMs >= 0 && now >= m_cylinderAt + static_cast<uint64_t>(m_b.extendAfterMs))
          BoardInput(m_st.extendedInput, true);
      } else if (m_cylinderAt != 0) {
        BoardInput(m_st.extendedInput, false);
        // This is reached only after the cylinder has been out once, so an idle press does not
        // report itself as retracted.
        if (m_b.retracts) BoardInput(m_st.retractedInput, true);
      }
      // The fixture holds the plate once the press has been down a while (the vacuum
      // break pulse is too short to be seen reliably from here).
      if (cylinder && m_b.extendAfterMs >= 0 && now >= m_cylinderAt + m_b.extendAfterMs + 200) breakSeen = true;
      if (breakSeen && m_b.plateHeld) BoardInput(m_st.plateHeldInput, true);
      // Real-time polling: the sequence alone moves the virtual clock.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  const TPressStation& m_st;
  Behaviour m_b;
  std::atomic<bool> m_quit{false};
  std::atomic<uint64_t> m_cylinderAt{0};
  std::thread m_thread;
};

class CoverPlateOnSimulatedMachine : public SimulatedPanel {
 protected:
  void SetUp() override {
    SimulatedPanel::SetUp();
    // The machine is one shared instance, so bits left by an earlier test are cleared before each
    // test.
    Machine::Instance().SetInputs(kBankEx, 0, kBoardPort);
    Machine::Instance().SetOutputs(kBankEx, 0, kBoardPort);
    TDpaParaInfo& a = store->DpaPara.Info;
    // Cover and unload positions differ, so the final Y value tells where the platform stopped:
    // 120 is under the press, 40 at unload for platform 1.
    a.PlatePosAbsY1 = 120;
    a.PlatePosAbsY2 = 130;
    a.Platform1UnloadPosAbsY = 40;
    a.Platform2UnloadPosAbsY = 50;
    a.VacuumBreakDelayTime = 300;
  }
  TCoverPlateServices Services() {
    TCoverPlateServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.prompts = &prompts;
    return s;
  }
  double PlatformY(int platform) {
    XIMCC* mcc = cutter->ServingMcc();
    double x = 0, y = 0, z = 0, w = 0, ox = 0, oy = 0;
    if (platform == 1) {
      mcc->GetPosition1(&x, &y, &z, &w);
      mcc->GetOrigin1(&ox, &oy);
    } else {
      mcc->GetPosition2(&x, &y, &z, &w);
      mcc->GetOrigin2(&ox, &oy);
    }
    // The origin is added so that the result compares directly with the stored positions, which
    // include it.
    return y + oy;
  }
  bool HoldDown(int platform) {
    // Bits 8 and 9 are the holdDownOutput values of the two stations, found in the general output
    // bank and not on the IO board.
    return (Machine::Instance().Outputs(kBankGeneral) >> (platform == 1 ? 8 : 9)) & 1u;
  }
};

TEST_F(CoverPlateOnSimulatedMachine, APlatformWithAllPressSignalsEndsAtItsUnloadPosition) {
  for (int platform : {1, 2}) {
    PressStationPeer press(platform, {});
    CPlateUnloadRun run(Services(), platform);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Runner().WaitFinished(60000));
    const TPressStation& st = PressStation(platform);
    EXPECT_EQ(run.LastResult(), kPlateDone) << "platform " << platform;
    // Platform 2's axes have no scale on this simulated machine: only platform 1 moves.
    if (platform == 1) {
      EXPECT_NEAR(PlatformY(platform), 40.0, 0.01) << "at the unload position";
    }
    EXPECT_FALSE(HoldDown(platform)) << "hold-down released at the end";
    EXPECT_FALSE(BoardOutput(st.cylinderOutput));
    EXPECT_FALSE(BoardOutput(st.pressSuctionOutput)) << "press suction let go of the plate";
    EXPECT_FALSE(BoardOutput(st.vacuumBreakOutput)) << "vacuum break pulse ended";
    EXPECT_TRUE(prompts.Texts().empty());
  }
}

TEST_F(CoverPlateOnSimulatedMachine, AMissingPressSignalStopsUnderThePressWithItsAlarm) {
  struct Case {
    int platform;
    PressStationPeer::Behaviour press;
    const char* alarm;
    // The first two signals are awaited with the cylinder out, so it stays out when they fail. The
    // retracted signal is awaited after the output was cleared, so there the bit is already 0.
    bool cylinderStillOut;
  } cases[] = {
      {1, {-1, true, true}, "未接收到左气缸伸出完成信号！", true},
      {1, {100, false, true}, "未接受到左治具盖板关闭吸附信号！", true},
      {1, {100, true, false}, "未接收到左气缸缩回信号！", false},
      {2, {-1, true, true}, "未接收到右气缸伸出完成信号！", true},
      {2, {100, false, true}, "未接受到右治具盖板关闭吸附信号！", true},
      {2, {100, true, false}, "未接收到右气缸缩回信号！", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alarm);
    // The case before ended halfway and left outputs and inputs set, which the new peer would take
    // for a cylinder already out.
    Machine::Instance().SetInputs(kBankEx, 0, kBoardPort);
    Machine::Instance().SetOutputs(kBankEx, 0, kBoardPort);
    // Prompts pile up across the cases, so each case counts from here and expects exactly one
    // more.
    const size_t promptsBefore = prompts.Texts().size();
    PressStationPeer press(c.platform, c.press);
    CPlateUnloadRun run(Services(), c.platform);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Runner().WaitFinished(60000));
    EXPECT_EQ(run.LastResult(), kPlateSignalMissing);
    const std::vector<std::string> texts = prompts.Texts();
    ASSERT_EQ(texts.size(), promptsBefore + 1);
    // rfind with position 0 tests for a prefix: the prompt must begin with the alarm, and a second
    // line about the stopped sequence may follow.
    EXPECT_EQ(texts.back().rfind(c.alarm, 0), 0u) << texts.back();
    if (c.platform == 1) {
      EXPECT_NEAR(PlatformY(1), 120.0, 0.01) << "the platform stays under the press";
    }
    EXPECT_EQ(BoardOutput(PressStation(c.platform).cylinderOutput), c.cylinderStillOut);
    EXPECT_TRUE(HoldDown(c.platform)) << "the panel stays held";
  }
}

// The alarm of a missing press signal is written in the operator's language.
TEST_F(CoverPlateOnSimulatedMachine, TheMissingSignalAlarmSpeaksTheInterfaceLanguage) {
  // The language is a process-wide setting, so it is remembered here and put back after the loop.
  const int language = res::InterfaceLanguage();
  const struct {
    int setting;
    const char* alarm;
  } cases[] = {
      {0, "The left cylinder's extended signal did not come!\nPlatform 1's cover-plate sequence stopped"},
      {2, "未接收到左氣缸伸出完成訊號！\n平台1蓋板流程已停止"},
  };
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.setting);
    Machine::Instance().SetInputs(kBankEx, 0, kBoardPort);
    Machine::Instance().SetOutputs(kBankEx, 0, kBoardPort);
    PressStationPeer press(1, {-1, true, true});
    CPlateUnloadRun run(Services(), 1);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Runner().WaitFinished(60000));
    EXPECT_TRUE(prompts.Shown(c.alarm)) << "Language " << c.setting;
  }
  res::SetInterfaceLanguage(language);
}

TEST_F(CoverPlateOnSimulatedMachine, ACylinderSignalSixSecondsLateStopsTheSequenceAtFiveSeconds) {
  // The signal would come after 6000 ms, later than the 5000 ms the sequence waits.
  PressStationPeer press(1, {6000, true, true});
  uint64_t alarmAt = 0;
  prompts.onPrompt = [&](const IPromptService::TPrompt&) { alarmAt = platform::TickMs(); };
  CPlateUnloadRun run(Services(), 1);
  ASSERT_TRUE(run.Start());
  ASSERT_TRUE(run.Runner().WaitFinished(60000));
  ASSERT_TRUE(prompts.Shown("未接收到左气缸伸出完成信号！\n平台1盖板流程已停止"));
  ASSERT_NE(press.cylinderSetAt(), 0u);
  // If the peer sees the output 200 ms late, a full wait measures 4800 ms, still within the 500 ms
  // allowance. Staying below 6000 shows that the timeout ended the wait and not the signal.
  const uint64_t waited = alarmAt - press.cylinderSetAt();
  // The peer sees the output somewhat after it was set (other workers move the shared
  // virtual clock meanwhile), so its time is a late start.
  EXPECT_GE(waited, CPlateUnloadRun::kSignalWaitMs - 500);
  EXPECT_LT(waited, 6000u) << "not waiting for the late signal";
  EXPECT_EQ(run.LastResult(), kPlateSignalMissing);
}

TEST_F(CoverPlateOnSimulatedMachine, WaitAxisInPositionAnswersTheFlagOrTheStop) {
  CThreadRunner runner;
  EXPECT_EQ(WaitAxisInPosition(cutter->ServingMcc(), 2, &runner), 1) << "a motor at rest is in position";
  EXPECT_EQ(WaitAxisInPosition(nullptr, 2, &runner), 0);
  // A motor that keeps jogging is never in position: only the stop ends the wait.
  ASSERT_EQ(cutter->JogAxis(2, true), 1);
  // -1 means no answer yet, as the function itself returns only 0 or 1.
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = WaitAxisInPosition(cutter->ServingMcc(), 2, &runner); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(result.load(), -1) << "still waiting while the motor moves";
  runner.stopFlag = 1;
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  // The jog is stopped here because ending the wait does not stop the motor.
  cutter->ServingMcc()->StopJog(2, 0);
}

TEST_F(CoverPlateOnSimulatedMachine, TheWindowTogglesOneOutputAgainstItsLampAndSavesThePositions) {
  CoverPlateApp();
  CPlateContrlDlg dialog(Services());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_TRUE(dialog.LampTimerActive()) << "lamps refresh while shown";
  Machine::Instance().SetOutputs(kBankEx, 0x2Cu, kBoardPort);  // bits 2, 3, 5
  BoardInput(4, true);
  // The refresh is called directly so the test need not wait for the timer. It also records the
  // shown bits, from which the output buttons decide whether to set or clear.
  dialog.OnTimer();
  auto* lamp = dialog.findChild<QLabel*>("2587");
  ASSERT_NE(lamp, nullptr);
  EXPECT_TRUE(lamp->property("lit").toBool()) << "EXOUT2's lamp shows the bit set";
  EXPECT_TRUE(dialog.findChild<QLabel*>("2583")->property("lit").toBool()) << "input 4's lamp";
  // Button 2592 belongs to output bit 2, whose mask is 4: 0x2C without 4 leaves 0x28.
  QTest::mouseClick(dialog.findChild<QPushButton*>("2592"), Qt::LeftButton);
  EXPECT_EQ(Machine::Instance().Outputs(kBankEx, kBoardPort), 0x28u) << "bit 2 cleared, the others as read";
  // The lamp must show the cleared bit before the next click; otherwise the button would clear it
  // again instead of setting it.
  dialog.OnTimer();
  QTest::mouseClick(dialog.findChild<QPushButton*>("2592"), Qt::LeftButton);
  EXPECT_EQ(Machine::Instance().Outputs(kBankEx, kBoardPort), 0x2Cu) << "shown clear: set again";

  // Save: the typed positions go to PrefDpa.ini; text that is no number saves nothing.
  auto type = [&](const char* id, const char* text) {
    QLineEdit* edit = dialog.findChild<QLineEdit*>(id);
    // Selecting the old text makes the typed characters replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  type("2569", "abc");
  QTest::mouseClick(dialog.findChild<QPushButton*>("2578"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(store->DpaPara.Info.PlatePosAbsY1.Get(), 120.0);
  type("2569", "88.5");
  type("2614", "450");
  QTest::mouseClick(dialog.findChild<QPushButton*>("2578"), Qt::LeftButton);
  // A second store loaded from the same folder shows that the values reached the file and not just
  // the memory of the first.
  CParaStore fresh(home.Path());
  fresh.DpaPara.Load();
  EXPECT_DOUBLE_EQ(fresh.DpaPara.Info.PlatePosAbsY1.Get(), 88.5);
  EXPECT_EQ(fresh.DpaPara.Info.VacuumBreakDelayTime.Get(), 450);
  EXPECT_TRUE(prompts.Shown("保存成功") || prompts.Shown("Save successfully!"));
  dialog.close();
  EXPECT_FALSE(dialog.LampTimerActive()) << "closing stops the lamps";
}

TEST_F(CoverPlateOnSimulatedMachine, TheManualButtonRunsTheSequenceAndIsDisabledMeanwhile) {
  CoverPlateApp();
  PressStationPeer press(2, {});
  CPlateContrlDlg dialog(Services());
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  QPushButton* manual = dialog.findChild<QPushButton*>("2577");
  QTest::mouseClick(manual, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !manual->isEnabled(); }, 10000)) << "disabled while it runs";
  // The worker's notice is delivered by the event loop, which qWaitFor keeps running. Both
  // conditions are needed, because the runner can be finished while the call that enables the
  // button is still queued.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.Sequence(2).Runner().IsRunning() && manual->isEnabled(); }, 60000));
  EXPECT_EQ(dialog.Sequence(2).LastResult(), kPlateDone);
  EXPECT_FALSE(HoldDown(2)) << "the sequence ran to its end";
}

}  // namespace
