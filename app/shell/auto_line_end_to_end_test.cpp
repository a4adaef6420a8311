// The automated cutting lines as the operator runs them: Corvane on a copy of the
// simulated machine's data root, machine type 0 with the automated standard cut (505)
// or machine type 5 with its conveyor (567). A loader and an unloader stand beside the
// machine as the line sees them: single bits of the controller's words M69 and M39.
// The panel's Start runs the line, which asks for a panel, cuts every element of the
// array on it and has it taken away, panel after panel, until Stop.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>

#include "app/cam/block_data.h"
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/executor/fly_scan_2d.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/auto_line_dialog.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/production_texts.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/job_test_support.h"
#include "app/shell/main_frame.h"
#include "app/shell/panel_program_test.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/machine/machine.h"

namespace {

using platform::machine::kBankGeneral;
using platform::machine::Machine;
using platform::machine::MarkedVector;
using shell::test::WaitUntil;
using shell::test::kAutomation;
using shell::test::kContinue;
using shell::test::kJobTimeoutMs;
using shell::test::kMicron;
using shell::test::kPause;
using shell::test::kSelectAllButton;
using shell::test::kStart;
using shell::test::kStop;

bool Output(int bit) { return (Machine::Instance().Outputs(kBankGeneral) >> bit) & 1u; }

// The loader and the unloader of the line: a panel comes when the line asks for one
// (output 0) and is reported by input 4; it is taken away when the line asks (output 1)
// and reported by input 9. Each signal drops when its request does.
class LinePeers {
 public:
  LinePeers() {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(5);
  }
  int Loads() const { return m_loads; }
  int Unloads() const { return m_unloads; }
  /// Outputs 5 and 14 as seen while a panel was being cut.
  bool RunOutputsSeenWhileCutting() const { return m_runOutputsSeen; }
  /// Runs as the n-th load request is seen, before the panel is reported loaded.
  std::function<void(int n)> onLoad;
  /// Load requests after this many go unanswered (no panel comes).
  int panelsAvailable = 1 << 30;

 private:
  void Poll() {
    Machine& m = Machine::Instance();
    const bool load = Output(0), unload = Output(1);
    if (load && !m_loading) {
      ++m_loads;
      if (onLoad) onLoad(m_loads);
    }
    if (unload && !m_unloading) ++m_unloads;
    m_loading = load;
    m_unloading = unload;
    m.SetInputBit(kBankGeneral, 4, load && m_loads <= panelsAvailable);
    m.SetInputBit(kBankGeneral, 9, unload);
    if (Output(8) && Output(5) && Output(14)) m_runOutputsSeen = true;
  }
  QTimer m_timer;
  bool m_loading = false, m_unloading = false;
  int m_loads = 0, m_unloads = 0;
  bool m_runOutputsSeen = false;
};

class AutoLineEndToEnd : public shell::test::PanelProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\nUseAutoStardardCut=1\r\nUseAutoProcess=0\r\n");
    // The loading and the unloading side lie apart, so a move to the wrong one shows.
    for (const auto& [key, value] : {std::pair{"LoadPosAbsX", "15"}, std::pair{"LoadPosAbsY", "10"},
                                     std::pair{"FetchPosAbsX", "140"}, std::pair{"FetchPosAbsY", "12"}})
      ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", key, value));
    Machine::Instance().ClearMarked();
  }
  /// The program started on the job, the operator logged in as administrator.
  void StartOnJob(const std::string& job) {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    CMainFrame& frame = program->Frame();
    auto* factory = frame.findChild<CFactoryServices*>();
    ASSERT_NE(factory, nullptr);
    ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
    EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
    UseTestLayer();
    ASSERT_EQ(program->OpenDocumentFile(job), 1);
    frame.resize(1400, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  /// One plain cut of every contour (automation still off): where the panel lands.
  void PlainCut(std::vector<MarkedVector>* single) {
    Click(program->Frame().Ribbon()->Button(kSelectAllButton));
    QCoreApplication::processEvents();
    Click(PanelButton(kStart));
    ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, kJobTimeoutMs)) << "the plain cut did not end";
    *single = Machine::Instance().Marked();
    ASSERT_FALSE(single->empty());
    Machine::Instance().ClearMarked();
  }
  /// The panel's automation box, clicked until it is on.
  void AutomationOn() {
    QAbstractButton* automation = PanelButton(kAutomation);
    ASSERT_NE(automation, nullptr);
    ASSERT_TRUE(automation->isVisible()) << "the automated standard cut shows the automation box";
    for (int i = 0; i < 2 && program->App().Params().GlobalPara.Info.UseAutoProcess.Get() == 0; ++i)
      automation->click();
    ASSERT_NE(program->App().Params().GlobalPara.Info.UseAutoProcess.Get(), 0);
  }
  /// 1950 opens the line's window; the array is set and saved there.
  CAutoStandardCutDlg* OpenLine(const char* name, const char* pitchX, const char* columns) {
    CMainFrame& frame = program->Frame();
    QToolButton* cap = frame.Ribbon()->Button(1950);
    if (cap && cap->isVisible() && cap->isEnabled()) QTest::mouseClick(cap, Qt::LeftButton);
    else program->View().Dispatch(1950);
    QCoreApplication::processEvents();
    auto* line = dynamic_cast<CAutoStandardCutDlg*>(program->View().Dialogs().Find(name));
    if (!line || !QTest::qWaitForWindowExposed(line)) return nullptr;
    auto edit = [&](int id) { return line->findChild<QLineEdit*>(QString::number(id)); };
    edit(1448)->setText(pitchX);
    edit(1451)->setText("0");
    edit(1454)->setText(columns);
    edit(1456)->setText("1");
    QTest::mouseClick(line->findChild<QAbstractButton*>("1"), Qt::LeftButton);
    return line;
  }
  void ExpectPanelsCut(const std::vector<MarkedVector>& marked, const std::vector<MarkedVector>& single, int panels,
                       int elements, double pitchX) {
    ASSERT_EQ(marked.size(), single.size() * static_cast<size_t>(panels * elements));
    for (int p = 0; p < panels; ++p)
      for (int e = 0; e < elements; ++e)
        for (size_t i = 0; i < single.size(); ++i) {
          const MarkedVector& got = marked[(static_cast<size_t>(p * elements + e)) * single.size() + i];
          ASSERT_EQ(got.platform, 1);
          ASSERT_NEAR(got.x0, single[i].x0 + e * pitchX, kMicron) << "panel " << p << " element " << e << " vector " << i;
          ASSERT_NEAR(got.y0, single[i].y0, kMicron) << "panel " << p << " element " << e << " vector " << i;
          ASSERT_NEAR(got.x1, single[i].x1 + e * pitchX, kMicron) << "panel " << p << " element " << e << " vector " << i;
          ASSERT_NEAR(got.y1, single[i].y1, kMicron) << "panel " << p << " element " << e << " vector " << i;
        }
  }

  /// The mixed line flies the Mark-layer contours that lie free of the panel's blocks; the
  /// job gets a copy of each contour the scanner cuts there, so the fly goes over the
  /// same contours.
  void CopyCutContoursToTheMarkLayer() {
    CCorvaneApp& app = program->App();
    CCorvaneDoc& doc = program->Doc();
    ASSERT_FALSE(doc.m_jobData.m_blockData.m_hFreeLayer.IsNull());
    int copies = 0;
    for (const Handle(DVDrill)& drill : CanvasDrills(ShownBlock(app.LayerTable().Window()), IsDrillUsable)) {
      if (drill->m_nLayerId != JOB_LAYER1) continue;
      Handle(DVDrill) copy = drill->Clone();
      copy->SetLayer(JOB_MARK_LAYER);
      AttachDrillToLayer(copy, *doc.m_jobData.m_blockData.m_hFreeLayer);
      copy->m_nColor = 256;
      app.LayerTable().DrawDrill(*copy, 0);
      ++copies;
    }
    ASSERT_GT(copies, 0);
  }

  /// The texts of the boxes shown so far, for failure messages.
  std::string Boxes() const {
    std::string texts = "boxes:";
    for (const IPromptService::TPrompt& p : prompts.Prompts()) texts += " [" + p.text + "]";
    return texts;
  }

};

const std::string kJob =
    (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();

TEST_F(AutoLineEndToEnd, PanelStartLoadsCutsEveryElementAndUnloadsPanelAfterPanelUntilStop) {
  ASSERT_NO_FATAL_FAILURE(StartOnJob(kJob));
  CCorvaneApp& app = program->App();
  std::vector<MarkedVector> single;
  ASSERT_NO_FATAL_FAILURE(PlainCut(&single));
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  ASSERT_NO_FATAL_FAILURE(AutomationOn());
  const double pitchX = 22.5;
  CAutoStandardCutDlg* line = OpenLine("CAutoStandardCutDlg", "22.5", "2");
  ASSERT_NE(line, nullptr) << "1950 opens 505";
  ASSERT_EQ(app.Params().ControlPara.Info.NumberX.Get(), 2);
  ASSERT_EQ(line->GridCtrl().Grid().Columns(), 2);

  LinePeers peers;
  // Two panels come; the line then waits for a third, and Stop ends it there.
  peers.panelsAvailable = 2;
  std::string statusAtLoad;
  // Where the stage waits when the line asks for the third panel.
  double loadX = 0, loadY = 0;
  peers.onLoad = [&](int n) {
    if (n != 3) return;
    statusAtLoad = app.Cutter().MachineStatus();
    double z = 0, w = 0;
    app.Cutter().Mcc()->GetPosition1(&loadX, &loadY, &z, &w);
  };
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return line->IsRunning(); }, 10000)) << "Start runs the line";
  // The panel offers stop and pause, not start, while the line runs.
  EXPECT_TRUE(WaitUntil([&] { return PanelButton(kStop)->isEnabled() && !PanelButton(kStart)->isEnabled(); }, 10000));
  EXPECT_TRUE(PanelButton(kPause)->isEnabled());
  EXPECT_FALSE(PanelButton(kContinue)->isEnabled());
  EXPECT_FALSE(line->GridCtrl().isEnabled()) << "the grid is locked while the line runs";
  // Two panels through, and the line asks for the third.
  ASSERT_TRUE(WaitUntil([&] { return peers.Unloads() >= 2 && peers.Loads() >= 3; }, kJobTimeoutMs))
      << "loads " << peers.Loads() << ", unloads " << peers.Unloads();
  EXPECT_EQ(line->PanelsCut(), 2);
  EXPECT_TRUE(peers.RunOutputsSeenWhileCutting()) << "outputs 5, 8 and 14 while a panel is cut";
  EXPECT_EQ(statusAtLoad, "Wait load") << "the state text while the line asks for a panel";
  Click(PanelButton(kStop));
  ASSERT_TRUE(WaitUntil([&] { return !line->IsRunning(); }, kJobTimeoutMs)) << "Stop ends the line";
  EXPECT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 10000)) << "the panel is back at rest";
  EXPECT_FALSE(PanelButton(kStop)->isEnabled());
  for (int bit : {5, 14, 15}) EXPECT_FALSE(Output(bit)) << "output " << bit << " off after the line";
  // The line frees its grid through the window's event queue, after it has put the
  // panel's buttons back.
  EXPECT_TRUE(WaitUntil([&] { return line->GridCtrl().isEnabled(); }, 10000)) << "the grid is free again";
  EXPECT_TRUE(WaitUntil([&] { return line->Status() == QString::fromUtf8("阵列加工结束"); }, 10000))
      << line->Status().toStdString();

  // Every panel: each element the plain cut moved by its pitch, on platform 1.
  ExpectPanelsCut(Machine::Instance().Marked(), single, 2, 2, pitchX);
  double x = 0, y = 0;
  app.Cutter().Mcc()->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, ox, 1e-9) << "origin restored";
  EXPECT_NEAR(y, oy, 1e-9);
  // After each unload the stage waits at the load position.
  const TDeviceParaInfo& d = app.Params().DevicePara.Info;
  EXPECT_NEAR(loadX, d.LoadPosAbsX - ox, 0.02);
  EXPECT_NEAR(loadY, d.LoadPosAbsY - oy, 0.02);
}

// Stop pressed while the line prepares the panel's next element (the contours the last
// element cut are marked again for it on the window thread): no cycle runs then for the
// panel's stop to stop, and the element must not be cut after it.
TEST_F(AutoLineEndToEnd, ALineWhoseWorkerCannotStartSaysSoAndStopOffersStartAgain) {
  ASSERT_NO_FATAL_FAILURE(StartOnJob(kJob));
  CCorvaneApp& app = program->App();
  ASSERT_NO_FATAL_FAILURE(AutomationOn());
  CAutoStandardCutDlg* line = OpenLine("CAutoStandardCutDlg", "22.5", "2");
  ASSERT_NE(line, nullptr) << "1950 opens 505";
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  ASSERT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 30000));

  const std::vector<std::string> after = StartWithoutThreads();
  EXPECT_EQ(std::count(after.begin(), after.end(), production_text::Text(33142)), 1) << ::testing::PrintToString(after);
  EXPECT_FALSE(line->IsRunning());
  EXPECT_EQ(RunButtons(), "start 0 pause 1 stop 1 continue 0") << "the start's buttons stay";
  EXPECT_TRUE(line->GridCtrl().isEnabled()) << "nothing runs, so the grid is free";
  EXPECT_TRUE(app.GetRunState().IsIdle()) << "nothing runs";

  // Stop brings the idle window back, so the operator can start again.
  Click(PanelButton(kStop));
  QCoreApplication::processEvents();
  EXPECT_EQ(RunButtons(), "start 1 pause 0 stop 0 continue 0") << "Stop offers Start again";
}

TEST_F(AutoLineEndToEnd, AStopWhileTheNextElementIsPreparedKeepsItFromBeingCut) {
  ASSERT_NO_FATAL_FAILURE(StartOnJob(kJob));
  std::vector<MarkedVector> single;
  ASSERT_NO_FATAL_FAILURE(PlainCut(&single));
  ASSERT_NO_FATAL_FAILURE(AutomationOn());
  CAutoStandardCutDlg* line = OpenLine("CAutoStandardCutDlg", "22.5", "2");
  ASSERT_NE(line, nullptr);

  // The line's worker hands the preparation to the window thread through the line's
  // window; Stop comes there, once the first element is cut and its cycle has ended.
  class StopWhilePreparing : public QObject {
   public:
    explicit StopWhilePreparing(std::function<bool()> stop) : m_stop(std::move(stop)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::MetaCall && !pressed) pressed = m_stop();
      return QObject::eventFilter(watched, event);
    }
    bool pressed = false;

   private:
    std::function<bool()> m_stop;
  };
  std::optional<shell::test::CLogLines> afterStop;
  StopWhilePreparing filter([&] {
    if (Machine::Instance().Marked().size() < single.size() || program->Frame().Control()->IsCycleRunning())
      return false;
    afterStop.emplace();
    QTest::mouseClick(PanelButton(kStop), Qt::LeftButton);
    return true;
  });
  line->installEventFilter(&filter);
  LinePeers peers;
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return line->IsRunning(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return filter.pressed && !line->IsRunning(); }, kJobTimeoutMs))
      << "Stop while the second element is prepared ends the line";
  line->removeEventFilter(&filter);
  EXPECT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 10000));
  EXPECT_EQ(line->PanelsCut(), 1);
  ASSERT_TRUE(afterStop.has_value());
  EXPECT_TRUE(afterStop->Has("停   止"));
  EXPECT_FALSE(afterStop->Has("开始切割")) << "no cycle starts after Stop";
  afterStop.reset();
  // The first element only.
  ExpectPanelsCut(Machine::Instance().Marked(), single, 1, 1, 22.5);
}

// Each panel may name its own job: the line reads the data-exchange file, deletes it
// and opens the job it names from the job folder; without a file the loaded job stays,
// and a file naming no job stops the line.
TEST_F(AutoLineEndToEnd, TheExchangeFileNamesEachPanelsJobAndAMissingJobStopsTheLine) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "UseArrayCut", "1"));
  // "全部加工": every cycle cuts every contour of whatever job the line opened.
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NoAllProcess", "1"));
  const std::filesystem::path jobs = home / "drives" / "D" / "cvn文件";
  const std::filesystem::path exchange = home / "drives" / "D" / "DataExchange" / "ProcessFile.txt";
  std::filesystem::create_directories(jobs);
  std::filesystem::create_directories(exchange.parent_path());
  const std::filesystem::path second = std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "altium_style_top.gbr";
  std::filesystem::copy_file(second, jobs / "A1.gbr");
  ASSERT_NO_FATAL_FAILURE(StartOnJob(second.string()));
  std::vector<MarkedVector> single;
  ASSERT_NO_FATAL_FAILURE(PlainCut(&single));
  ASSERT_EQ(program->OpenDocumentFile(kJob), 1);
  ASSERT_NO_FATAL_FAILURE(AutomationOn());
  CAutoStandardCutDlg* line = OpenLine("CAutoStandardCutDlg", "30", "1");
  ASSERT_NE(line, nullptr);
  ASSERT_NE(program->App().Params().ControlPara.Info.UseArrayCut.Get(), 0);
  shell::test::WriteFile(exchange, "\r\nA1.gbr\r\n");

  LinePeers peers;
  size_t before = 0;
  // The third panel's file names a job that is not there.
  peers.onLoad = [&](int n) {
    if (n != 3) return;
    before = prompts.Prompts().size();
    shell::test::WriteFile(exchange, "B7.gbr");
  };
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return line->IsRunning(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return peers.Unloads() >= 1; }, kJobTimeoutMs)) << Boxes();
  EXPECT_FALSE(std::filesystem::exists(exchange)) << "the line deletes the file it read";
  // Split as it opened, the named job is named as the job file it saves as.
  EXPECT_EQ(std::filesystem::path(program->Doc().m_strPathName).filename(), "A1.cvn") << "the named job is open";
  // The next panel has no file: the job stays.
  ASSERT_TRUE(WaitUntil([&] { return !line->IsRunning(); }, kJobTimeoutMs)) << "a missing job stops the line";
  bool told = false;
  for (size_t i = before; i < prompts.Prompts().size(); ++i) told |= prompts.Prompts()[i].text == "找不到对应加工文件";
  EXPECT_TRUE(told);
  EXPECT_FALSE(std::filesystem::exists(exchange));
  EXPECT_EQ(line->PanelsCut(), 2) << "the third panel is not cut";
  EXPECT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 10000));
  // Both panels were the named job, cut where its plain cut lay.
  ExpectPanelsCut(Machine::Instance().Marked(), single, 2, 1, 0);
}

// The line's messages come in the interface language: material still on the platform
// (input 14) when the line asks for the next panel.
TEST_F(AutoLineEndToEnd, TheLinesMaterialMessageIsInTheInterfaceLanguage) {
  const struct {
    const char* language;
    const char* text;
  } cases[] = {{"2", "檢測到有料訊號，請處理後再上料！"},
               {"3", "Material is detected on the platform, clear it before loading!"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", c.language));
    ASSERT_NO_FATAL_FAILURE(StartOnJob(kJob));
    ASSERT_NO_FATAL_FAILURE(AutomationOn());
    CAutoStandardCutDlg* line = OpenLine("CAutoStandardCutDlg", "30", "1");
    ASSERT_NE(line, nullptr);
    Machine::Instance().SetInputBit(kBankGeneral, 14, true);
    const size_t before = prompts.Prompts().size();
    Click(program->Frame().Ribbon()->Button(kSelectAllButton));
    QCoreApplication::processEvents();
    Click(PanelButton(kStart));
    // The line's first box; it asks again every second while the material stays.
    ASSERT_TRUE(WaitUntil([&] { return prompts.Prompts().size() > before; }, 30000));
    EXPECT_EQ(prompts.Prompts()[before].text, c.text);
    Click(PanelButton(kStop));
    EXPECT_TRUE(WaitUntil([&] { return !line->IsRunning() && PanelAtRest(); }, 30000));
    Machine::Instance().SetInputBit(kBankGeneral, 14, false);
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
}

// The conveyor line of machine type 5, run right in and left out: its width axis
// (motor 4) goes to the base width less the board's width, the panels come on at the
// unload position and leave at the load position, output 5 is on while it runs, and its
// grid stays locked after Stop.
TEST_F(AutoLineEndToEnd, TheConveyorLineSetsItsWidthAndRunsRightInLeftOutUntilStop) {
  std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
  dev = std::regex_replace(dev, std::regex("AxisCtrlMode=0"), "AxisCtrlMode=5");
  shell::test::WriteFile(home / "PrefDev.ini", dev);
  for (const auto& [key, value] : {std::pair{"BoardWidth", "120"}, std::pair{"BoardBaseWidth", "150"},
                                   std::pair{"StandardAutoWorkMode", "1"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", key, value));
  ASSERT_NO_FATAL_FAILURE(StartOnJob(kJob));
  CCorvaneApp& app = program->App();
  ASSERT_EQ(app.Params().DevicePara.Info.AxisCtrlMode.Get(), 5);
  std::vector<MarkedVector> single;
  ASSERT_NO_FATAL_FAILURE(PlainCut(&single));
  double ox = 0, oy = 0;
  app.Cutter().Mcc()->GetOrigin1(&ox, &oy);
  ASSERT_NO_FATAL_FAILURE(AutomationOn());
  CAutoStandardCutDlg* line = OpenLine("CAutoStandardCutDlg2", "22.5", "2");
  ASSERT_NE(line, nullptr) << "1950 opens 567 on machine type 5";
  EXPECT_EQ(line->objectName(), "567");
  ASSERT_EQ(line->findChild<QComboBox*>("1820")->currentIndex(), 1) << "右进左出";

  LinePeers peers;
  // Two panels come; the line then waits for a third, and Stop ends it there.
  peers.panelsAvailable = 2;
  std::string statusAtLoad;
  // Where the stage waits when the line asks for the third panel.
  double loadX = 0, loadY = 0;
  peers.onLoad = [&](int n) {
    if (n != 3) return;
    statusAtLoad = app.Cutter().MachineStatus();
    double z = 0, w = 0;
    app.Cutter().Mcc()->GetPosition1(&loadX, &loadY, &z, &w);
  };
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return line->IsRunning(); }, 10000)) << "Start runs the conveyor line";
  EXPECT_TRUE(WaitUntil([&] { return PanelButton(kStop)->isEnabled() && !PanelButton(kStart)->isEnabled(); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return peers.Unloads() >= 2 && peers.Loads() >= 3; }, kJobTimeoutMs))
      << "loads " << peers.Loads() << ", unloads " << peers.Unloads();
  EXPECT_TRUE(peers.RunOutputsSeenWhileCutting()) << "output 5 is on for right in, left out";
  double width = 0;
  ASSERT_TRUE(app.Cutter().Mcc()->GetAxisPosition(4, &width));
  EXPECT_NEAR(width, 30.0, 0.2) << "the width axis at the base width less the board's";
  EXPECT_EQ(statusAtLoad, "等待上料");
  Click(PanelButton(kStop));
  ASSERT_TRUE(WaitUntil([&] { return !line->IsRunning(); }, kJobTimeoutMs)) << "Stop ends the line";
  EXPECT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 10000));
  for (int bit : {0, 1, 5, 14, 15}) EXPECT_FALSE(Output(bit)) << "output " << bit << " off after the line";
  EXPECT_FALSE(line->GridCtrl().isEnabled()) << "the conveyor's grid stays locked";
  ExpectPanelsCut(Machine::Instance().Marked(), single, 2, 2, 22.5);
  // Right in: the panels come on at the unload position, where the stage waits.
  const TDeviceParaInfo& d = app.Params().DevicePara.Info;
  EXPECT_NEAR(loadX, d.FetchPosAbsX - ox, 0.02);
  EXPECT_NEAR(loadY, d.FetchPosAbsY - oy, 0.02);
}

// A job that brings an array of its own (its layer file's ARRAYPARA) opened while the
// line's window is open: the window shows the job's array, and its Apply keeps it.
TEST_F(AutoLineEndToEnd, AJobOpenedWhileTheLineWindowIsOpenBringsItsArrayToTheWindow) {
  struct Case {
    int machine;
    const char* window;
  } cases[] = {{0, "CAutoStandardCutDlg"}, {5, "CAutoStandardCutDlg2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
    std::string dev = shell::test::ReadFile(home / "PrefDev.ini");
    dev = std::regex_replace(dev, std::regex("AxisCtrlMode=[0-9]"), "AxisCtrlMode=" + std::to_string(c.machine));
    shell::test::WriteFile(home / "PrefDev.ini", dev);
    ASSERT_NO_FATAL_FAILURE(StartOnJob(kJob));
    CAutoStandardCutDlg* line = OpenLine(c.window, "22.5", "2");
    ASSERT_NE(line, nullptr);
    const TControlParaInfo& params = program->App().Params().ControlPara.Info;
    ASSERT_DOUBLE_EQ(params.ArrayOffsetX.Get(), 22.5);

    const std::filesystem::path job = home / "arrayjob.cvn";
    std::filesystem::copy_file(std::filesystem::path(CV_TESTDATA) / "camfiles" / "job_golden.cvn", job,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(home / "LayerPara.ini", home / "arrayjob.ini",
                               std::filesystem::copy_options::overwrite_existing);
    for (const auto& [key, value] : {std::pair{"ArrayOffsetX", "31.5"}, std::pair{"ArrayOffsetY", "4.25"},
                                     std::pair{"NumberX", "3"}, std::pair{"NumberY", "2"},
                                     std::pair{"BoardWidth", "110"}})
      ASSERT_TRUE(platform::profile::WriteString(home / "arrayjob.ini", "ARRAYPARA", key, value));
    ASSERT_EQ(program->OpenDocumentFile(job.string()), 1) << Boxes();
    QCoreApplication::processEvents();
    ASSERT_DOUBLE_EQ(params.ArrayOffsetX.Get(), 31.5) << "the job's array";

    auto edit = [&](int id) { return line->findChild<QLineEdit*>(QString::number(id))->text().toStdString(); };
    EXPECT_EQ(edit(1448), "31.500");
    EXPECT_EQ(edit(1451), "4.250");
    EXPECT_EQ(edit(1454), "3");
    EXPECT_EQ(edit(1456), "2");
    EXPECT_EQ(line->GridCtrl().Grid().Columns(), 3);
    if (c.machine == 5) {
      EXPECT_EQ(edit(2143), "110.000") << "the conveyor shows the job's board width";
    }
    // Apply writes what the window shows: the job's array, not the one before.
    QTest::mouseClick(line->findChild<QAbstractButton*>("1"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(params.ArrayOffsetX.Get(), 31.5);
    EXPECT_DOUBLE_EQ(params.ArrayOffsetY.Get(), 4.25);
    EXPECT_EQ(params.NumberX.Get(), 3);
    EXPECT_EQ(params.NumberY.Get(), 2);
  }
}

// The mixed cut: the job's fly-scan data planned with "数据规划", then one panel without
// load and unload signals: the element is cut by the scanner and then flown over by the
// two-dimensional fly scan, and the line ends by itself.
TEST_F(AutoLineEndToEnd, TheMixedCutFliesOverEachCutElementAndEndsAfterOnePanelWithoutSignals) {
  for (const auto& [key, value] : {std::pair{"EnableMixCut", "1"}, std::pair{"MixProcess", "1"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "CoilAutoProc.ini", "COILAUTOPROC", key, value));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "CheckLoadUnloadMatrial", "0"));
  ASSERT_NO_FATAL_FAILURE(StartOnJob(kJob));
  CCorvaneApp& app = program->App();
  TFlyCutParaInfo& fly = app.Params().FlyCutPara.Info;
  fly.ScannerSizeX = app.Params().DevicePara.Info.MaxBlockWidth;
  fly.ScannerSizeY = app.Params().DevicePara.Info.MaxBlockHeight;
  // The fly scan moves the stage from home.
  Click(PanelButton(1038));
  ASSERT_TRUE(WaitUntil([&] { return app.GetRunState().IsIdle() && !program->Frame().Control()->Buttons().homing; },
                        120000));
  std::vector<MarkedVector> single;
  ASSERT_NO_FATAL_FAILURE(PlainCut(&single));
  ASSERT_NO_FATAL_FAILURE(CopyCutContoursToTheMarkLayer());
  ASSERT_NO_FATAL_FAILURE(AutomationOn());
  CAutoStandardCutDlg* line = OpenLine("CAutoStandardCutDlg", "30", "1");
  ASSERT_NE(line, nullptr);
  auto* mixed = line->findChild<QAbstractButton*>("2506");
  ASSERT_TRUE(mixed && mixed->isVisible()) << "EnableMixCut shows the mixed-cut box";
  EXPECT_TRUE(mixed->isChecked());
  EXPECT_FALSE(line->findChild<QAbstractButton*>("2111")->isChecked()) << "no load and unload signals";
  Click(line->findChild<QAbstractButton*>("2158"));
  ASSERT_FALSE(app.Cutter().FlyScan2D().Drills().empty()) << "数据规划 hands the free Mark contours to the fly scan";
  for (const Handle(DVDrill)& drill : app.Cutter().FlyScan2D().Drills())
    ASSERT_EQ(drill->m_nLayerId, JOB_MARK_LAYER) << "the fly scan takes the Mark layer alone";
  ASSERT_FALSE(app.Cutter().FlyScan2D().Scanner().Plan().empty()) << "数据规划 plans the fly " << Boxes();

  LinePeers peers;
  Click(program->Frame().Ribbon()->Button(kSelectAllButton));
  QCoreApplication::processEvents();
  Click(PanelButton(kStart));
  ASSERT_TRUE(WaitUntil([&] { return line->IsRunning() || line->PanelsCut() > 0; }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return !line->IsRunning(); }, kJobTimeoutMs)) << "one panel, then the line ends";
  EXPECT_EQ(line->PanelsCut(), 1);
  EXPECT_EQ(peers.Loads(), 0) << "no load request in the mixed line";
  EXPECT_TRUE(WaitUntil([&] { return PanelAtRest(); }, 10000))
      << "start " << PanelButton(kStart)->isEnabled() << ", run state " << static_cast<int>(app.GetRunState().Get())
      << ", cycle " << program->Frame().Control()->IsCycleRunning();
  const std::vector<MarkedVector> marked = Machine::Instance().Marked();
  ASSERT_GT(marked.size(), single.size()) << "the fly scan marked after the scanner cut";
  for (size_t i = 0; i < single.size(); ++i) {
    ASSERT_NEAR(marked[i].x0, single[i].x0, kMicron) << "the scanner cut, vector " << i;
    ASSERT_NEAR(marked[i].y0, single[i].y0, kMicron) << "the scanner cut, vector " << i;
  }
  // The fly scan goes over the same contours: as long, within the same box.
  auto measure = [](const MarkedVector* begin, const MarkedVector* end, double box[4]) {
    double length = 0;
    box[0] = box[1] = 1e300;
    box[2] = box[3] = -1e300;
    for (const MarkedVector* v = begin; v != end; ++v) {
      length += std::hypot(v->x1 - v->x0, v->y1 - v->y0);
      for (const auto& [x, y] : {std::pair{v->x0, v->y0}, std::pair{v->x1, v->y1}}) {
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
      }
    }
    return length;
  };
  double cutBox[4], flyBox[4];
  const double cut = measure(marked.data(), marked.data() + single.size(), cutBox);
  const double flown = measure(marked.data() + single.size(), marked.data() + marked.size(), flyBox);
  EXPECT_NEAR(flown, cut, 0.01 * cut) << "every contour flown once";
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(flyBox[k], cutBox[k], 0.01) << "box side " << k;
}

// A freshly started program, before any job: the line window's "数据规划" hands the fly
// library every Mark-layer contour once per pass of process layer 2 as LayerPara.ini
// holds it, and the planning succeeds; a pass count changed afterwards is planned with
// at the next press.
TEST_F(AutoLineEndToEnd, DataPlanningBeforeAnyJobHandsEachContourWithTheLayersPassesAndPlans) {
  for (const auto& [key, value] : {std::pair{"EnableMixCut", "1"}, std::pair{"MixProcess", "1"}})
    ASSERT_TRUE(platform::profile::WriteString(home / "CoilAutoProc.ini", "COILAUTOPROC", key, value));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefCtrl.ini", "CONTROLPARA", "CheckLoadUnloadMatrial", "0"));
  ASSERT_TRUE(platform::profile::WriteString(home / "FlyCutPara.ini", "PLATFLY", "ScannerSizeX", "50"));
  ASSERT_TRUE(platform::profile::WriteString(home / "FlyCutPara.ini", "PLATFLY", "ScannerSizeY", "50"));
  // Process layer 2 (the file's third section) gives the mixed fly its pass count.
  ASSERT_TRUE(platform::profile::WriteString(home / "LayerPara.ini", "CutParaLayer3", "RepeatCnt", "3"));
  ASSERT_NO_FATAL_FAILURE(StartOnJob(kJob));
  CCorvaneApp& app = program->App();
  ASSERT_EQ(app.LayerParaTable().m_layers[2].RepeatCnt, 3);
  ASSERT_NO_FATAL_FAILURE(CopyCutContoursToTheMarkLayer());
  ASSERT_NO_FATAL_FAILURE(AutomationOn());
  CAutoStandardCutDlg* line = OpenLine("CAutoStandardCutDlg", "30", "1");
  ASSERT_NE(line, nullptr);
  auto* plan = line->findChild<QAbstractButton*>("2158");
  ASSERT_TRUE(plan && plan->isVisible());
  const std::size_t before = prompts.Prompts().size();
  CFlyScan2DMgr& fly = app.Cutter().FlyScan2D();
  const auto planned = [&fly] {
    std::size_t drills = 0;
    for (const auto& field : fly.Scanner().Plan()) drills += field.drills.size();
    return drills;
  };

  Click(plan);
  const std::size_t listed = fly.Drills().size();
  ASSERT_GT(listed, 0u) << "the Mark contours are listed";
  EXPECT_EQ(fly.Scanner().DrillCount(), listed * 3) << "every contour once per pass of its layer";
  EXPECT_EQ(planned(), listed * 3) << "the planning succeeded " << Boxes();
  for (std::size_t i = before; i < prompts.Prompts().size(); ++i)
    ADD_FAILURE() << "a box: " << prompts.Prompts()[i].text;

  // The layer table changes after the first press, as the layer window's apply changes
  // it: the next press plans with the new passes.
  app.LayerParaTable().m_layers[2].RepeatCnt = 2;
  Click(plan);
  EXPECT_EQ(fly.Scanner().DrillCount(), listed * 2);
  EXPECT_EQ(planned(), listed * 2);
}

}  // namespace
