#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/process/process_test_support.h"
#include "app/process/robot_arm.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

using platform::machine::Machine;
using platform::machine::kBankGeneral;
using process_test::SimulatedPanel;

bool ControllerOutput(int bit) { return (Machine::Instance().Outputs(kBankGeneral) >> bit) & 1u; }
void ControllerInput(int bit, bool on) { Machine::Instance().SetInputBit(kBankGeneral, bit, on); }

// The arm's sensors as the controller sees them: the head (or cylinder) follows its
// output, suction holds while it is on, and "M35=0" lets go. Polls in real time, so the
// arm alone moves the virtual clock.
class ArmPeer {
 public:
  explicit ArmPeer(bool telda) : m_telda(telda) {
    platform::varnel::SimController::Get(1).ClearLog();
    // The sensors hold their state before the arm's first read, however late the
    // thread is scheduled on a loaded machine.
    Mirror();
    m_thread = std::thread([this] { Loop(); });
  }
  // "M35=0" (the standard arm's suction off) is output 13 on this controller, so the
  // suction sensor follows it without further help.
  ~ArmPeer() {
    m_quit = true;
    m_thread.join();
  }
  std::atomic<bool> material{true};
  std::atomic<bool> stackSensor{true};
  std::atomic<bool> travelBlocked{false};

 private:
  void Loop() {
    while (!m_quit) {
      Mirror();
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  }
  void Mirror() {
    const int headOut = m_telda ? 10 : 11, suctionOut = m_telda ? 15 : 13;
    const int up = m_telda ? 8 : 9, down = m_telda ? 9 : 10, vacuum = m_telda ? 10 : 8;
    const bool lowered = ControllerOutput(headOut);
    ControllerInput(down, lowered);
    ControllerInput(up, !lowered);
    ControllerInput(vacuum, ControllerOutput(suctionOut));
    ControllerInput(11, material);
    ControllerInput(15, stackSensor);
    ControllerInput(6, travelBlocked);
  }
  bool m_telda;
  std::atomic<bool> m_quit{false};
  std::thread m_thread;
};

class ArmOnSimulatedMachine : public SimulatedPanel {
 protected:
  void SetUp() override {
    SimulatedPanel::SetUp();
    Machine::Instance().SetInputs(kBankGeneral, 0);
    Machine::Instance().SetOutputs(kBankGeneral, 0);
    TDpaParaInfo& a = store->DpaPara.Info;
    a.UpPos = 10;
    a.PlatPos1 = 100;
    a.PlatPos2 = 200;
    a.DownPos = 300;
    a.fAbnormalPos = 400;
    a.NormalPos = 350;
    a.ShakeCount = 0;
    a.UpTime = 0;
    a.ShakeTime = 0;
    for (const char* speed : {"500"}) {
      a.MotorSpeedWork1.Set(speed);
      a.MotorSpeedWork2.Set(speed);
      a.MotorSpeedWork3.Set(speed);
      a.MotorSpeedWork4.Set(speed);
    }
    // The arm's motors are not defined on this machine at start.
    for (int motor = 5; motor <= 8; ++motor) {
      cutter->Mcc()->Send(platform::FormatC("#%d->1000", motor).c_str());
      Machine::Instance().SetSpeed(motor, 500);
    }
  }
  TArmServices Services() {
    TArmServices s;
    s.params = store.get();
    s.cutter = cutter.get();
    s.prompts = &prompts;
    s.pauseGate = gate.get();
    s.platformLoaded = [this](int platform) {
      std::lock_guard<std::mutex> lock(m_mutex);
      loaded.push_back(platform);
    };
    s.stopLine = [this] { ++stops; };
    return s;
  }
  std::vector<int> Loaded() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return loaded;
  }
  /// The travel targets in mm in the order the arm first sent them (repeats folded).
  std::vector<double> TravelTargets(int motor) {
    std::vector<double> targets;
    const std::string prefix = platform::FormatC("#%dj=", motor);
    const double scale = cutter->GetAxisScale(motor);
    for (const std::string& line : ControllerLog()) {
      const size_t at = line.find(prefix);
      if (at == std::string::npos) continue;
      const double mm = std::stod(line.substr(at + prefix.size())) / scale;
      if (targets.empty() || std::abs(targets.back() - mm) > 1e-6) targets.push_back(mm);
    }
    return targets;
  }
  std::mutex m_mutex;
  std::vector<int> loaded;
  std::atomic<int> stops{0};
};

TEST_F(ArmOnSimulatedMachine, TheStandardArmLoadsBothPlatformsAndEndsWhenTheStackIsEmpty) {
  ArmPeer peer(false);
  CMachanicalArm arm(Services());
  arm.Line().plat1UnloadOk = 0;  // the panel on platform 1 goes to the reject position
  ASSERT_TRUE(arm.StartArm());
  // The stack runs empty once both platforms hold a panel.
  while (Loaded().size() < 2 && arm.Runner().IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  peer.material = false;
  ASSERT_TRUE(arm.Runner().WaitFinished(120000));
  EXPECT_EQ(Loaded(), (std::vector<int>{1, 2})) << "platform 1 first, then platform 2";
  EXPECT_EQ(arm.m_nStep.load(), 8) << "finished\n" << logs.All();
  EXPECT_TRUE(logs.Has("无料结束加工！"));
  EXPECT_TRUE(logs.Has("退出机械手自动化！"));
  // Pick at UpPos, place on 1, back to the stack, place on 2, wait over 1, the reject
  // drop of platform 1 (its unload flag was clear), over 2 for its panel, and the
  // good drop at DownPos, where the run ends.
  EXPECT_EQ(TravelTargets(7), (std::vector<double>{10, 100, 10, 200, 100, 400, 200, 300}));
  EXPECT_EQ(arm.Line().plat1UnloadOk.load(), 1) << "the next panel of platform 1 goes to DownPos";
  EXPECT_FALSE(ControllerOutput(11)) << "head up";
}

TEST_F(ArmOnSimulatedMachine, ABlockedTravelStopsItsJogEveryPollUntilTheTimeLimit) {
  ArmPeer peer(false);
  peer.travelBlocked = true;
  Machine::Instance().SetSpeed(7, 1);  // the travel cannot arrive before the first poll stops it
  CMachanicalArm arm(Services());
  // Prepared through RaiseHead, then the travel to UpPos is blocked by input 6.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const uint64_t start = platform::TickMs();
  ASSERT_TRUE(arm.StartArm());
  ASSERT_TRUE(arm.Runner().WaitFinished(120000));
  const uint64_t elapsed = platform::TickMs() - start;
  EXPECT_TRUE(logs.Has("移动到取料位置失败"));
  EXPECT_TRUE(logs.Has("【警告】轴[7]:出问题"));
  size_t stopsSent = 0, movesSent = 0;
  for (const std::string& line : ControllerLog()) {
    stopsSent += line.find("#7j/") != std::string::npos;
    movesSent += line.find("#7j=") != std::string::npos;
  }
  EXPECT_EQ(movesSent, 1u) << "the move is not re-issued while blocked";
  // Every poll stops the jog; other workers share the virtual clock, so only a lower
  // bound on the polls of the 20 s can be told.
  EXPECT_GE(stopsSent, 10u) << "a jog stop at every poll until the time limit";
  EXPECT_GE(elapsed, 20000u);
  EXPECT_EQ(arm.m_nStep.load(), 7);
}

// A head that never reports up asks in the interface language; the log line stays.
TEST_F(ArmOnSimulatedMachine, TheMissingSensorQuestionSpeaksTheInterfaceLanguage) {
  const int kept = res::InterfaceLanguage();
  const std::pair<int, const char*> cases[] = {{0, "No cylinder-up signal was detected. Pause?"},
                                               {1, "没有检测到气缸上升到位信号,是否暂停!"},
                                               {2, "沒有偵測到氣缸上升到位訊號,是否暫停!"}};
  for (const auto& [language, question] : cases) {
    res::SetInterfaceLanguage(language);
    CMachanicalArm arm(Services());
    prompts.Script(IPromptService::kNo);
    prompts.onPrompt = [&arm](const IPromptService::TPrompt&) { arm.StopArm(); };
    EXPECT_EQ(arm.LiftCylinder(), 0) << "stopped while asking";
    prompts.onPrompt = nullptr;
    ASSERT_FALSE(prompts.Texts().empty());
    EXPECT_EQ(prompts.Texts().back(), question) << language;
  }
  EXPECT_TRUE(logs.Has("没有检测到气缸上升到位信号，检测超时即将退出"));
  res::SetInterfaceLanguage(kept);
}

TEST_F(ArmOnSimulatedMachine, TeldaVersonTargetsBeyondTheUpperBoundAreClamped) {
  store->DevicePara.Info.TeldaVerson = 1;
  store->DpaPara.Info.NagativeLimt5 = 50;
  store->DpaPara.Info.MotorSpeedWork1.Set("20");
  CMachanicalArm arm(Services());
  ASSERT_TRUE(arm.MoveArmAxis(5, 80));
  ASSERT_TRUE(arm.MoveArmAxis(5, 30));
  EXPECT_EQ(TravelTargets(5), (std::vector<double>{50, 30})) << "80 clamped, 30 unchanged";
  bool speeds = false;
  for (const std::string& line : ControllerLog()) speeds |= line.find("I524=20") != std::string::npos;
  EXPECT_TRUE(speeds);
}

TEST_F(ArmOnSimulatedMachine, TheTeldaVersonArmFillsBothPlatformsThenUnloadsARejectToNormalPos) {
  store->DevicePara.Info.TeldaVerson = 1;
  TDpaParaInfo& a = store->DpaPara.Info;
  a.NagativeLimt5 = 1000;
  a.NagativeLimt6 = 1000;
  a.NagativeLimt7 = 1000;
  a.UpPos2 = 5;
  a.PlatUpPos1 = 110;
  a.PlatUpPos2 = 210;
  a.nFuYaDelay = 3000;
  ArmPeer peer(true);
  peer.stackSensor = false;  // the lift reaches the sensor after the first jog
  CMachanicalArm arm(Services());
  arm.Line().plat1BoardOk = 0;  // mark recognition rejected the panel on platform 1
  arm.Line().plat1Busy = 0;
  ASSERT_TRUE(arm.StartArm());
  while (Loaded().size() < 2 && arm.Runner().IsRunning()) {
    peer.stackSensor = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Wait until platform 1's reject was dropped (the good flag is back).
  while (arm.Line().plat1BoardOk == 0 && arm.Runner().IsRunning())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  arm.StopArm();
  ASSERT_TRUE(arm.Runner().WaitFinished(60000));
  EXPECT_EQ(Loaded(), (std::vector<int>{1, 2})) << "first cycle 0 -> 2 -> 0 -> 3";
  EXPECT_TRUE(logs.Has("d、机械手到异常板位置"));
  EXPECT_EQ(arm.m_bPlat1Hold.load(), 0) << "a reject does not hold platform 1";
  const std::vector<double> travel = TravelTargets(5);
  ASSERT_GE(travel.size(), 6u);
  EXPECT_EQ(std::vector<double>(travel.begin(), travel.begin() + 6),
            (std::vector<double>{10, 100, 10, 200, 110, 350}))
      << "stack, platform 1, stack, platform 2, over platform 1, the reject position";
}

}  // namespace
