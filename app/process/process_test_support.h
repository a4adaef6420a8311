/*
 * Lets a test run the real controller and cutter against a simulated machine, with the test thread
 * playing the user interface. Messages for the panel wait in a queue until the test pumps them;
 * they are then recorded and passed to the controller, while the fake host, locator and operator
 * record calls and give prepared answers. A typical test calls MakeControl, starts a command,
 * pumps until CycleEnded and then reads the recordings. Calls may arrive from worker threads,
 * which is why parts of the shared state are atomic or have a mutex.
 */
#pragma once
// Shared pieces of the process tests: a controller on the simulated machine with a
// fake panel host, a panel port that the test thread pumps, scripted operator prompts
// and a log recorder.

#include <gtest/gtest.h>
#include <atomic>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
#include "app/params/para_store.h"
#include "app/vision/mark_locator.h"
#include "app/process/log_recorder_test_util.h"
#include "app/process/process_control.h"
#include "app/process/process_texts.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/core/run_state.h"
#include "app/shell/prompt_service.h"
#include "platform/core/sync.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace process_test {

/// Answers the operator's boxes from a script (OK or Yes when it runs out) and keeps
/// every box shown.
class ScriptedOperator : public IPromptService {
 public:
  // The answer is chosen before the hook runs, so an answer that the hook adds with Script serves
  // the next box, not this one. With an empty script a yes/no box gets Yes and any other box OK.
  int Ask(const TPrompt& prompt) override {
    std::function<void(const TPrompt&)> hook;
    int answer = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      prompts_.push_back(prompt);
      hook = onPrompt;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      } else {
        answer = prompt.buttons == ButtonsYesNo ? kYes : kOk;
      }
    }
    // Called on a copy and after the lock is released, so the hook may itself call Script, Texts
    // or Shown, which take the same non-recursive mutex.
    if (hook) hook(prompt);
    return answer;
  }
  std::optional<std::string> SaveFileName(const std::string&, const std::string&) override { return std::nullopt; }
  void Script(int answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(answer);
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> texts;
    for (const auto& p : prompts_) texts.push_back(p.text);
    return texts;
  }
  bool Shown(const std::string& text) {
    // Compares the whole text, so a part of a message does not count as shown.
    for (const auto& t : Texts())
      if (t == text) return true;
    return false;
  }
  // Runs on the thread that asks. Assign it before a run can raise a box, since the assignment
  // itself does not take the mutex.
  std::function<void(const TPrompt&)> onPrompt;

 private:
  std::mutex mutex_;
  std::vector<TPrompt> prompts_;
  std::deque<int> answers_;
};

/// The panel's window: records every message and hands it to the controller on the
/// thread that pumps it (the test thread).
class PanelPort {
 public:
  // Recorded before it is handled, so a message already appears in Ids and Of while the controller
  // works on it. The inner block ends the lock before the hook and the handler run; a hook that
  // calls Ids would otherwise block on its own thread.
  PanelPort()
      : port(std::make_shared<CQueuedMessagePort>([this](const TWindowMessage& m) {
          {
            std::lock_guard<std::mutex> lock(mutex);
            messages.push_back(m);
          }
          if (beforeHandling) beforeHandling(m);
          return control ? control->HandleMessage(m) : 0;
        })) {}
  // Lists handled messages since the fixture was built, in order. Messages still waiting in the
  // queue do not appear, so pump before reading.
  std::vector<uint32_t> Ids() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<uint32_t> ids;
    for (const auto& m : messages) ids.push_back(m.id);
    return ids;
  }
  std::vector<TWindowMessage> Of(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<TWindowMessage> out;
    for (const auto& m : messages)
      if (m.id == id) out.push_back(m);
    return out;
  }
  /// Pumps the panel's messages until the condition holds (real-time bound).
  bool PumpUntil(const std::function<bool()>& done, int seconds = 60) {
    // Measured on the real clock because the machine's clock is virtual and cannot bound a hanging
    // test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      // Dispatching comes before the condition, so the condition sees the effect of messages that
      // were already waiting. It is tested inside the loop only: a limit of 0 seconds returns
      // false without asking.
      port->DispatchPending();
      if (done()) return true;
      // Gives the worker threads time to move on between two rounds.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  std::shared_ptr<CQueuedMessagePort> port;
  // Not owned; MakeControl sets it. While it is null, messages are still recorded and are answered
  // with 0.
  CProcessControl* control = nullptr;
  /// Runs on the pumping thread before the controller handles a message.
  std::function<void(const TWindowMessage&)> beforeHandling;
  // Guards the message list, not the hook or the controller pointer.
  std::mutex mutex;
  std::vector<TWindowMessage> messages;
};

/// The panel, view and document as the controller sees them: a block job whose
/// contours are all marked to cut.
class FakePanelHost : public IProcessHost {
 public:
  bool HasJobData() override { return !blocks.empty(); }
  bool IsBlockMode() override { return blockMode; }
  std::vector<shared_ptr_s<DVBlock>> JobBlocks() override { return blocks; }
  std::vector<int> JobLocateModules() override { return modules; }
  // Selecting changes nothing here: both selections answer with the count that AddDrill keeps,
  // which is 3 for the standard job.
  int SelectCutFromSelection() override { return static_cast<int>(marked); }
  int SelectAllForCut() override { return static_cast<int>(marked); }
  bool VisionWindowExists() override { return true; }
  bool VisionWindowVisible() override { return visionVisible; }
  // Showing also makes the window visible, so a later VisionWindowVisible answers true, as it
  // would after a real show.
  void ShowVisionWindow() override {
    ++visionShown;
    visionVisible = true;
  }
  void SetRunState(bool running) override { runStates.push_back(running); }
  void EnableJogControls(bool enable) override { jogEnables.push_back(enable); }
  std::string DocumentName() override { return "D:\\jobs\\board.gbr"; }
  void ShowAxisLamp(int axis, EAxisLamp lamp, bool red) override {
    lamps.push_back({axis, static_cast<int>(lamp), red});
  }
  void SetVacuumColour(int rgb) override { vacuumColours.push_back(rgb); }
  void ShowProcessCount(unsigned count) override { shownCount = count; }
  void ShowFinishTip(const std::string& name, const std::string& elapsed) override {
    finishTips.push_back({name, elapsed});
  }
  double TotalCutLength() override { return totalLength; }
  void StartProductionRecord(const std::string& /*name*/, const std::string& count, const std::string& /*size*/,
                             const std::string& area) override {
    // Production records have a lock of their own and are read through Records, which returns a
    // copy. The other recorded vectors have none, so read them when no worker can be calling the
    // host.
    std::lock_guard<std::mutex> lock(recordMutex);
    records.push_back({count, area});
  }
  std::vector<std::pair<std::string, std::string>> Records() {
    std::lock_guard<std::mutex> lock(recordMutex);
    return records;
  }

  double totalLength = 0;
  std::mutex recordMutex;
  std::vector<std::pair<std::string, std::string>> records;

  bool blockMode = true;
  /// The outside vision program's window: shown or hidden, and how often it was shown.
  std::atomic<bool> visionVisible{true};
  std::atomic<int> visionShown{0};
  std::vector<int> modules;
  std::vector<shared_ptr_s<DVBlock>> blocks;
  // Number of contours marked to cut. A test that adds contours without AddDrill has to raise it
  // itself.
  size_t marked = 0;
  std::vector<bool> runStates;
  std::vector<bool> jogEnables;
  struct Lamp {
    int axis, lamp;
    bool red;
  };
  std::vector<Lamp> lamps;
  std::vector<int> vacuumColours;
  unsigned shownCount = 0;
  std::vector<std::pair<std::string, std::string>> finishTips;  // file name, time text
};

/// A locator whose recognition steps succeed or fail as the test says.
class FakeLocator : public IMarkLocator {
 public:
  int MarkCount() const override { return marks; }
  // The mask maps a platform number to one of two slots: platform 1 uses slot 1, platforms 0 and 2
  // share slot 0.
  bool IsLocated(int platform) const override { return located[platform & 1].load(); }
  void ClearLocated(int platform) override { located[platform & 1] = false; }
  void SetBusy(int busy) override { busy_ = busy; }
  int IsBusy() const override { return busy_; }
  void SetResult(int result) override { result_ = result; }
  int Result() const override { return result_; }
  // Finishes a recognition step at once, whatever result is passed in. Busy is cleared last, so a
  // thread that waits for IsBusy to become 0 then finds the new result and located flag in place.
  // A success marks slot 1, which is platform 1; a failure leaves an earlier located flag
  // standing.
  void OnLocateResult(int) override {
    ++steps;
    result_ = recognise ? 1 : 0;
    if (recognise) located[1] = true;
    busy_ = 0;
  }
  bool AllRecognised() const override { return recognise; }
  // Starts no thread, it just counts and raises the flag. The flag stays up until the test clears
  // threadRunning, which lets the test decide when locating ends.
  int StartLocateThread() override {
    ++threadStarts;
    threadRunning = true;
    return 1;
  }
  bool IsLocateThreadRunning() const override { return threadRunning; }
  void AutoLocate() override { ++passStarts; }
  void SetLocalLocateEnabled(int enabled) override { localLocateEnabled.push_back(enabled); }

  int marks = 2;
  // Atomic so that a test can switch between success and failure while a cycle is running.
  std::atomic<bool> recognise{true};
  std::atomic<int> steps{0};
  std::atomic<bool> located[2] = {false, false};
  std::atomic<int> threadStarts{0}, passStarts{0};
  std::atomic<bool> threadRunning{false};
  std::vector<int> localLocateEnabled;

 private:
  std::atomic<int> busy_{0}, result_{0};
};

/// A controller on the simulated machine (testdata/simulated-machine) with a job of two
/// blocks whose contours are all marked to cut.
class SimulatedPanel : public ::testing::Test {
 protected:
  // Builds the machine from the bottom up, and the order matters: files are copied and edited
  // before the store loads them, the simulators and the device factory are reset before devices
  // are created, and the devices are connected and handed over before Init and Open. No controller
  // is made here, so a test can still change settings, host or job before it calls MakeControl.
  void SetUp() override {
    for (const auto& file : std::filesystem::directory_iterator(std::string(CV_TESTDATA) + "/simulated-machine"))
      std::filesystem::copy_file(file.path(), home / file.path().filename().string());
    EditMachineFiles();
    ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
    platform::varnel::SimController::ResetAll();
    ResetDeviceFactory();
    DVCutter::ResetStatusFirmwareDate();
    // Opens the pause event so that a closed gate does not hold the run. TearDown does the same
    // before it destroys the cutter.
    gate->Set();
    store = std::make_unique<CParaStore>(home.Path());
    ASSERT_EQ(store->LoadAll(), 1);
    TDeviceParaInfo& d = store->DevicePara.Info;
    d.MoveToBlockPosTol = 0.0001;
    d.MoveToSxySyncTimeout = 20000;
    // Switches off the checks, delays and messages that a plain run does not need; a test that is
    // about one of them turns it on again.
    store->GlobalPara.Info.CheckProcessFinishHome = 0;
    store->GlobalPara.Info.SafetyDoorCheck = 0;
    store->GlobalPara.Info.OpticalGrating = 0;
    store->GlobalPara.Info.UseAutoProcess = 0;
    store->GlobalPara.Info.BeepOnCutFinished = 0;
    store->GlobalPara.Info.ShowMsgOnCutFinished = 0;
    store->ControlPara.Info.AbsorbDelay = 0;
    store->ControlPara.Info.CheckCurrent = 0;
    cutter = std::make_unique<DVCutter>(*store);
    cutter->SetHost(&executorHost);
    CBaseDeviceFactory* factory = GetDeviceFactory(*store);
    ASSERT_NE(factory, nullptr);
    std::unique_ptr<XIMCC> mcc = factory->CreateMotionController();
    auto board = std::make_unique<MCC_QOR_SCAN>();
    ASSERT_EQ(factory->ConfigureScanner(board.get()), 1);
    auto laser = std::make_unique<LASER_PHONY>();
    // The laser keeps plain pointers to the scanner and the motion controller. They have to be
    // taken before the moves below, after which both local pointers are null; the objects stay at
    // the same address when the cutter becomes their owner.
    laser->SetConnectedScanner(board.get());
    laser->SetConnectedMcc(mcc.get());
    cutter->SetMotionController(std::move(mcc));
    cutter->SetScanner(std::move(board));
    cutter->SetLaser(std::move(laser));
    ASSERT_EQ(cutter->Init(), 1);
    ASSERT_EQ(cutter->Open(), 1);
    ASSERT_EQ(cutter->Scanner()->LaserOn(), 1);
    TLayerCutTable layers{};
    layers[1] = Layer(40, 50000, 200);
    layers[2] = Layer(60, 80000, 300);
    cutter->SetCutParameters(layers);
    BuildJob();
    // The callback captures the fixture, so TearDown clears it before the fixture goes.
    SetMessagePump([this] { panel.port->DispatchPending(); });
    frame->SetSendAnswer([this](const TWindowMessage& m) -> int64_t {
      if (m.id == WM_SET_STATUS_TEXT && m.lParam) {
        std::lock_guard<std::mutex> lock(statusMutex);
        // lParam carries a pointer to the text, so the text is copied into a string during the
        // call instead of keeping the pointer. Other messages are just answered with 0.
        statusTexts.push_back({static_cast<int>(m.wParam), reinterpret_cast<const char*>(m.lParam)});
      }
      return 0;
    });
    // Drops whatever was marked during the set-up, so a test sees the marks of its own run.
    platform::machine::Machine::Instance().ClearMarked();
  }
  void TearDown() override {
    // The controller goes first because it holds plain pointers to the cutter, the store and the
    // other services. The cutter follows with its devices, and only then are the factory and the
    // simulators reset beneath them.
    control.reset();
    gate->Set();
    cutter.reset();
    SetMessagePump(nullptr);
    ResetDeviceFactory();
    platform::varnel::SimController::ResetAll();
    ::unsetenv("CORVANE_HOME");
  }
  /// Changes the copied machine files before they are loaded (another machine type).
  virtual void EditMachineFiles() {}
  /// Builds the controller with the services of the fixture.
  void MakeControl(bool withLocator = false) { MakeControl(withLocator ? &locator : nullptr); }
  /// The same with a locator of the test's own (a real one on the simulated camera), and
  /// the production modes the panel hands its runs to, when given.
  void MakeControl(IMarkLocator* markLocator, IProductionModes* modes = nullptr) {
    // The bool overload ends here without calling itself: its argument is a pointer, and
    // converting that to a base class pointer ranks above converting it to bool. Without a locator
    // the pointer stays null.
    TProcessServices s;
    s.modes = modes;
    s.params = store.get();
    s.cutter = cutter.get();
    s.runState = &runState;
    s.prompts = &prompts;
    s.host = &host;
    s.locator = markLocator;
    s.settingsPassword = "abc123";
    control = std::make_unique<CProcessControl>(s);
    // From here on pumped messages reach the controller.
    panel.control = control.get();
  }
  static TLayerCutPara Layer(double power, int freq, int speed) {
    TLayerCutPara e;
    e.Power = power;
    e.Freq = freq;
    e.MarkSpeed = speed;
    e.JumpSpeed = 2000;
    e.RepeatCnt = 1;
    e.TurnCnt = 1;
    e.LaserOnDelay = 20;
    e.LaserOffDelay = 100;
    return e;
  }
  // Attaches a contour to the block and counts it for the host when it is marked. With marked
  // false it belongs to the job but is left out of that count.
  void AddDrill(DVBlock& block, DVVertexList list, int layer, bool marked = true) {
    Handle(DVDrill) d = new DVDrill();
    d->m_nLayerId = layer;
    d->m_seqVertex = list;
    d->m_bMarked = marked ? 1 : 0;
    AttachDrillToBlock(d, block);
    if (marked) ++host.marked;
  }
  // The blocks are 40 wide with centres at x 20 and 60, so they span 0 to 40 and 40 to 80 and meet
  // at x 40. The first gets two contours and the second one, which brings the host's count to 3.
  void BuildJob() {
    shared_ptr_s<DVBlock> first(new DVBlock);
    first->m_fCenterX = 20;
    first->m_fCenterY = 10;
    first->m_fWidth = first->m_fHeight = 40;
    AddDrill(*first, Square(12, 4, 3), 8);
    AddDrill(*first, MakeList({{15, 18}, {25.5, 18.25}}), 9);
    shared_ptr_s<DVBlock> second(new DVBlock);
    second->m_fCenterX = 60;
    second->m_fCenterY = 10;
    second->m_fWidth = second->m_fHeight = 40;
    AddDrill(*second, Square(55, 2, 5, true), 9);
    host.blocks = {first, second};
  }
  /// The value of ProcessCount as PrefCtrl.ini holds it on disk.
  int StoredProcessCount() {
    // Reads through a second store, so a count changed in memory but not yet saved does not show
    // up.
    CParaStore fresh(home.Path());
    fresh.ControlPara.Load();
    return fresh.ControlPara.Info.ProcessCount;
  }
  // Needs both: the end message must have been handled, which takes pumping, and the cycle must
  // really be over. Use it as the condition of PumpUntil.
  bool CycleEnded() { return !panel.Of(WM_CYCLE_END).empty() && !control->IsCycleRunning(); }
  std::vector<std::string> ControllerLog() { return platform::varnel::SimController::Get(1).Log(); }

  // Declaration order matters from here on, as members are destroyed in reverse: the installed
  // clock refers to the clock before it, the window registrations to the ports before them, and
  // the cutter to the store.
  params::test::TempDir home;
  platform::serial::PacedVirtualClock clock{1};
  platform::ScopedClock installed{clock};
  std::shared_ptr<CRecordingMessagePort> frame = std::make_shared<CRecordingMessagePort>();
  PanelPort panel;
  ScopedMessageWindow frameWindow{MessageWindow::MainFrame, frame};
  ScopedMessageWindow panelWindow{MessageWindow::ProcessPanel, panel.port};
  std::shared_ptr<platform::Event> gate = platform::NamedEvent("ProgramPauseEvent", true, true);
  LogRecorder logs;
  executor_test::RecordingHost executorHost;
  ScriptedOperator prompts;
  FakePanelHost host;
  FakeLocator locator;
  CRunState runState;
  std::unique_ptr<CParaStore> store;
  std::unique_ptr<DVCutter> cutter;
  std::unique_ptr<CProcessControl> control;
  // Guards statusTexts, because a status text is recorded on whichever thread sends it.
  std::mutex statusMutex;
  std::vector<std::pair<int, std::string>> statusTexts;
};

}  // namespace process_test
