// The machine side seen through the running program: the binary-frame lasers of
// machines 26 and 36 with their scanner card, the second head of a two-programme scan
// board switched from the laser page, the end of a two-dimensional fly, the question of
// a failed location while cutting, the working range of the chosen platform, contours
// reversed on the canvas, and job files with blanks in their words.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "engine/api/vextral64.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"
#include "app/devices/laser_inngu.h"
#include "app/editing/canvas_drills.h"
#include "app/factory/factory_services.h"
#include "app/executor/cutter.h"
#include "app/executor/dialogs/fly_2d_page.h"
#include "app/executor/dialogs/fly_cut_dialog.h"
#include "app/executor/executor_texts.h"
#include "app/executor/fly_scan_2d.h"
#include "app/motion/device_factory.h"
#include "app/motion/io_device.h"
#include "app/motion/mcc.h"
#include "app/motion/qor_scan_adg.h"
#include "app/motion/scanner.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/job_context.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/process/process_dialog.h"
#include "app/params/para_store.h"
#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

using shell::test::WaitUntil;

class WiredMachineEndToEnd : public shell::test::QuietProgramTest {
 protected:
  void Set(const char* file, const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(platform::profile::WriteString(home / file, section, key, value));
  }
  /// Rows of a table of the program's database.
  int Rows(const char* table) {
    sqlite3* db = nullptr;
    int rows = -1;
    if (sqlite3_open_v2((home / "data").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        rows = sqlite3_column_int(st, 0);
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
  }
  /// Starts the program as administrator in operator mode with the demo board open; the
  /// job splits itself into blocks.
  void StartWithBoard(const std::string& globalKeys = "") {
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\n" +
                               globalKeys);
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    CMainFrame& frame = program->Frame();
    ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
    EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
    TLayerCutPara& layer = program->App().LayerParaTable().m_layers[1];
    layer.Power = 35;
    layer.Freq = 40000;
    layer.RepeatCnt = 1;
    layer.TurnCnt = 1;
    const std::string gerber =
        (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
    ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
    frame.resize(1400, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  /// Select all and Start, as the operator does, and wait until the job has ended.
  void CutAll() {
    CMainFrame& frame = program->Frame();
    QTest::mouseClick(frame.Ribbon()->Button(shell::test::kSelectAllButton), Qt::LeftButton);
    QCoreApplication::processEvents();
    auto* start = qobject_cast<QAbstractButton*>(frame.Panel()->Control(shell::test::kStart));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(
        WaitUntil([&] { return !start->isEnabled() || program->App().GetRunState().IsProcessing(); }, 10000));
    ASSERT_TRUE(WaitUntil([&] { return start->isEnabled() && !program->App().GetRunState().IsProcessing(); },
                          shell::test::kJobTimeoutMs));
  }
  /// The box of every vector the scanner marked, about the work origin.
  struct TExtent {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  };
  /// The box of what was marked is the plain cut's box scaled by s, then moved by
  /// (dx, dy), to a micron.
  static void ExpectExtent(const TExtent& got, const TExtent& plain, double s, double dx, double dy) {
    EXPECT_NEAR(got.minX, s * plain.minX + dx, 1e-3);
    EXPECT_NEAR(got.maxX, s * plain.maxX + dx, 1e-3);
    EXPECT_NEAR(got.minY, s * plain.minY + dy, 1e-3);
    EXPECT_NEAR(got.maxY, s * plain.maxY + dy, 1e-3);
  }
  /// The board started (StartWithBoard) and cut once as drawn: the box of that cut.
  void CutThePlainBoard(TExtent& plain) {
    ASSERT_NO_FATAL_FAILURE(StartWithBoard());
    ASSERT_NE(program->App().Cutter().Mcc(), nullptr);
    plain = CutExtent();
    ASSERT_LT(plain.minX, plain.maxX) << "the board was cut";
  }
  /// Cuts the whole board (CutAll) and gives the box of what was marked.
  TExtent CutExtent() {
    platform::machine::Machine& machine = platform::machine::Machine::Instance();
    double ox = 0, oy = 0;
    program->App().Cutter().Mcc()->GetOrigin1(&ox, &oy);
    machine.ClearMarked();
    CutAll();
    TExtent e;
    for (const platform::machine::MarkedVector& v : machine.Marked()) {
      e.minX = std::min({e.minX, v.x0 - ox, v.x1 - ox});
      e.maxX = std::max({e.maxX, v.x0 - ox, v.x1 - ox});
      e.minY = std::min({e.minY, v.y0 - oy, v.y1 - oy});
      e.maxY = std::max({e.maxY, v.y0 - oy, v.y1 - oy});
    }
    return e;
  }
  /// The board opened for the single two-dimensional fly of process layer 1, flown
  /// `flies` times.
  void StartWithFlyBoard(int flies) {
    ASSERT_NO_FATAL_FAILURE(StartWithBoard());
    CParaStore& params = program->App().Params();
    params.DevicePara.Info.FlyCutType = 1;
    params.FlyCutPara.Info.UseOnTheFly = 1;
    params.FlyCutPara.Info.LayerOrderCut = 0;
    params.FlyCutPara.Info.ScannerSizeX = params.DevicePara.Info.MaxBlockWidth;
    params.FlyCutPara.Info.ScannerSizeY = params.DevicePara.Info.MaxBlockHeight;
    TLayerCutPara& layer = program->App().LayerParaTable().m_layers[1];
    layer.EnablePlatformMove = flies > 1 ? 1 : 0;
    layer.CountForPlatformMove = 1;
    layer.RepeatCnt = flies;
  }
  /// Cuts the fly board: it is marked, and the job ends with the job-done message
  /// (`completed`, not stopped) alone: no process time counted, no cut or production row
  /// written, and none of the block job's lamps switched.
  void FlyEndingWithTheJobDoneMessageAlone(uint64_t completed) {
    CParaStore& params = program->App().Params();
    const int processTime = params.ControlPara.Info.ProcessTime;
    const int cutRows = Rows("CutRecord"), capRows = Rows("CapLog");
    platform::machine::Machine& machine = platform::machine::Machine::Instance();
    machine.ClearMarked();
    platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
    controller.ClearLog();
    // The panel's window, watched: every message still reaches it.
    const std::shared_ptr<IMessagePort> panel = MessageWindowPort(MessageWindow::ProcessPanel);
    ASSERT_NE(panel, nullptr);
    auto tap = std::make_shared<CPanelTap>(panel);
    {
      ScopedMessageWindow watched(MessageWindow::ProcessPanel, tap);
      ASSERT_NO_FATAL_FAILURE(CutAll());
    }
    EXPECT_FALSE(machine.Marked().empty()) << "the fly marked the board";
    EXPECT_EQ(program->App().Cutter().Progress().running, 0);
    EXPECT_EQ(params.ControlPara.Info.ProcessTime, processTime) << "no process time counted";
    EXPECT_EQ(Rows("CutRecord"), cutRows) << "no cut record";
    EXPECT_EQ(Rows("CapLog"), capRows) << "no production row";
    std::vector<TWindowMessage> done;
    for (const TWindowMessage& m : tap->Posted())
      if (m.id == WM_JOB_DONE) done.push_back(m);
    ASSERT_EQ(done.size(), 1u) << "one job-done message";
    EXPECT_EQ(done[0].wParam, completed);
    EXPECT_EQ(done[0].lParam, 1) << "not stopped";
    CBaseDeviceFactory* factory = program->App().Cutter().Factory();
    ASSERT_NE(factory, nullptr);
    // Output 3 only closed once, by the scanner's laser off at the job's end (its gate):
    // the fly marks with its lists' laser lines, so nothing opens it, and the block job's
    // start and end would switch both lamps once more each.
    const std::vector<std::string> log = controller.Log();
    const struct {
      int output, on, times;
    } lamps[] = {{3, 0, 1}, {3, 1, 0}, {4, 0, 0}, {4, 1, 0}};
    for (const auto& l : lamps) {
      const std::string lamp = factory->GetOutputCmd(l.output, l.on);
      EXPECT_EQ(std::count(log.begin(), log.end(), lamp), l.times) << lamp;
    }
  }
  /// A window port that keeps what was posted to it and passes everything on.
  class CPanelTap : public IMessagePort {
   public:
    explicit CPanelTap(std::shared_ptr<IMessagePort> inner) : m_inner(std::move(inner)) {}
    bool Post(uint32_t id, uint64_t wParam, int64_t lParam) override {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_posted.push_back({id, wParam, lParam});
      }
      return m_inner->Post(id, wParam, lParam);
    }
    int64_t Send(uint32_t id, uint64_t wParam, int64_t lParam) override { return m_inner->Send(id, wParam, lParam); }
    std::vector<TWindowMessage> Posted() const {
      std::lock_guard<std::mutex> lock(m_mutex);
      return m_posted;
    }

   private:
    std::shared_ptr<IMessagePort> m_inner;
    mutable std::mutex m_mutex;
    std::vector<TWindowMessage> m_posted;
  };
  /// The boxes shown with this text.
  std::vector<IPromptService::TPrompt> Boxes(const std::string& text) const {
    std::vector<IPromptService::TPrompt> found;
    for (const auto& p : prompts.Prompts())
      if (p.text == text) found.push_back(p);
    return found;
  }
  void TearDown() override {
    shell::test::QuietProgramTest::TearDown();
    for (int port : kLaserPorts) ::unsetenv(("CORVANE_COM" + std::to_string(port)).c_str());
  }
  /// Starts machine `number` (26 or 36) with two binary-frame lasers on ports of their
  /// own, each echoing its frames, on the trigger of `interfaceMode` and with the control
  /// parameters' 20 kHz and 60 %. Both lasers are linked to the card on channels 0 and 1,
  /// on their own ports, and hold the trigger mode, at least 40 kHz and the power.
  void StartWithTwoFrameLasers(int number, int interfaceMode) {
    for (int i = 0; i < 2; ++i) {
      laserPeers[i] =
          std::make_unique<platform::serial::ScriptedPeer>([](const std::string& request) { return request; }, "");
      ::setenv(("CORVANE_COM" + std::to_string(kLaserPorts[i])).c_str(), laserPeers[i]->DevicePath().c_str(), 1);
    }
    shell::test::WriteFile(home / "HwConf.dat", std::to_string(number) + "\r\n");
    Set("PrefDev.ini", "LASER", "LaserPort", std::to_string(kLaserPorts[0]));
    Set("PrefDev.ini", "LASER", "LaserPort2", std::to_string(kLaserPorts[1]));
    Set("PrefDev.ini", "LASER", "UseDoubleLaser", "1");
    Set("PrefDev.ini", "LASER", "InterfaceMode", std::to_string(interfaceMode));
    Set("PrefCtrl.ini", "CONTROLPARA", "Freq", "20");
    Set("PrefCtrl.ini", "CONTROLPARA", "Power", "60");
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    DVCutter& cutter = program->App().Cutter();
    auto* laser = dynamic_cast<XILaserInngu*>(cutter.InnguLaser());
    auto* laser2 = dynamic_cast<XILaserInngu*>(cutter.InnguLaser2());
    ASSERT_NE(laser, nullptr);
    ASSERT_NE(laser2, nullptr);
    EXPECT_EQ(laser->ConnectedScanner(), cutter.Scanner());
    EXPECT_EQ(laser2->ConnectedScanner(), cutter.Scanner());
    EXPECT_EQ(laser->Channel(), 0);
    EXPECT_EQ(laser2->Channel(), 1);
    EXPECT_EQ(laser->Port(), kLaserPorts[0]);
    EXPECT_EQ(laser2->Port(), kLaserPorts[1]) << "the second laser is on its own port";
    for (XILaserInngu* l : {laser, laser2}) {
      EXPECT_EQ(l->ExternalTriggerMode(), interfaceMode == 0 ? 1 : 0) << l->Channel();
      EXPECT_EQ(l->StoredFrequency(), 40000) << "20 kHz is raised to 40 kHz";
      EXPECT_EQ(l->StoredPower(), 60);
    }
  }
  /// The frame reached each laser's line.
  bool SentToBothLasers(const std::string& frame) {
    return WaitUntil([&] { return Sent(*laserPeers[0], frame) && Sent(*laserPeers[1], frame); }, 10000);
  }
  static bool Sent(const platform::serial::ScriptedPeer& peer, const std::string& frame, size_t from = 0) {
    std::string all;
    const std::vector<std::string> requests = peer.Requests();
    for (size_t i = from; i < requests.size(); ++i) all += requests[i];
    return all.find(frame) != std::string::npos;
  }
  /// The frame reached each laser's line after the requests counted in `from`.
  bool SentToBothLasersSince(const std::string& frame, const size_t from[2]) {
    return WaitUntil([&] { return Sent(*laserPeers[0], frame, from[0]) && Sent(*laserPeers[1], frame, from[1]); },
                     10000);
  }
  /// Logged in as administrator in operator mode, with a document opened.
  void OpenAsOperator(const std::string& path) {
    CMainFrame& frame = program->Frame();
    ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
    EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
    ASSERT_EQ(program->OpenDocumentFile(path), 1);
    frame.resize(1400, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }

  static constexpr int kLaserPorts[2] = {63, 64};
  std::unique_ptr<platform::serial::ScriptedPeer> laserPeers[2];
};

// Machine 26 with two lasers on external trigger: each laser is linked to the scanner
// card on its own channel, the second opens on its own port, and the start puts both in
// external-trigger mode with the control parameters' frequency (at least 40 kHz) and
// power, which then time the card.
TEST_F(WiredMachineEndToEnd, TheFrameLasersOfMachine26AreLinkedToTheCardAndSetAtStart) {
  ASSERT_NO_FATAL_FAILURE(StartWithTwoFrameLasers(26, 0));
  DVCutter& cutter = program->App().Cutter();
  // The card's timing: 40 kHz, pulses of 60 % of the 25 µs period.
  int frequency = 0, pulse1 = 0, pulse2 = 0;
  cutter.Scanner()->GetLaserTiming(&frequency, &pulse1, &pulse2);
  EXPECT_EQ(frequency, 40000);
  EXPECT_EQ(pulse1, 15);
  // Register 12 takes the external trigger, on each laser's own line.
  EXPECT_TRUE(SentToBothLasers(InnguWriteFrame(1, 12, 1)));
}

// Machine 36 with two picosecond lasers and the internal trigger: both are linked to
// the card on their own channels and ports, and the start writes the internal trigger,
// the frequency (at least 40 kHz) and the power into each laser's registers.
TEST_F(WiredMachineEndToEnd, ThePicosecondLasersOfMachine36TakeTheirSettingsOnTheInternalTrigger) {
  ASSERT_NO_FATAL_FAILURE(StartWithTwoFrameLasers(36, 1));
  EXPECT_STREQ(program->App().Cutter().InnguLaser()->GetName(), "LASER_INNGU_PICOSECOND");
  // Register 0x3E takes the trigger, 0x45 the frequency's low word, 0x41 the power in
  // fifths of a percent: each on its own laser's line.
  for (const std::string& frame :
       {InnguWriteFrame(2, 0x3E, 0), InnguWriteFrame(2, 0x45, 40000), InnguWriteFrame(2, 0x41, 300)})
    EXPECT_TRUE(SentToBothLasers(frame));
}

// The power check before a cut on machine 36 (one head, machine type 0) gives the
// binary-frame laser the frequency and power of process layer 1, as it does any other
// laser: registers 0x45 and 0x41 (fifths of a percent).
TEST_F(WiredMachineEndToEnd, ThePowerCheckGivesTheFrameLaserOfMachine36TheLayersPower) {
  platform::serial::ScriptedPeer meter([](const std::string&) { return std::string("5"); }, "%");
  ::setenv("CORVANE_COM61", meter.DevicePath().c_str(), 1);
  Set("GlobalPara.ini", "SYSTEM", "AutoSplitBlock", "1");
  Set("GlobalPara.ini", "SYSTEM", "UseDetector", "1");
  Set("PrefDev.ini", "MISC", "ProcessPowerCheck", "1");
  Set("PrefDev.ini", "MISC", "PowerCheckPort", "61");
  Set("PrefDev.ini", "MISC", "RefPower", "5");
  Set("PrefDev.ini", "MISC", "LaserStabyTime", "0");
  Set("PrefCtrl.ini", "CONTROLPARA", "ProcessCount", "0");
  ASSERT_NO_FATAL_FAILURE(StartWithTwoFrameLasers(36, 1));
  TLayerCutPara& layer = program->App().LayerParaTable().m_layers[1];
  layer.Power = 35;
  layer.Freq = 50000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;
  ASSERT_NO_FATAL_FAILURE(OpenAsOperator(
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string()));
  CutAll();
  ::unsetenv("CORVANE_COM61");
  EXPECT_FALSE(meter.Requests().empty()) << "the meter was read";
  EXPECT_TRUE(Sent(*laserPeers[0], InnguWriteFrame(2, 0x45, 50000)));
  EXPECT_TRUE(Sent(*laserPeers[0], InnguWriteFrame(2, 0x41, 175)));
}

// A scan-board program (lds) run on machine 36 gives both binary-frame lasers the
// control parameters' frequency and power before the program's lines go out.
TEST_F(WiredMachineEndToEnd, AnLdsRunGivesBothFrameLasersOfMachine36TheControlPower) {
  ASSERT_NO_FATAL_FAILURE(StartWithTwoFrameLasers(36, 1));
  const std::filesystem::path lds = home / "board.lds";
  shell::test::WriteFile(lds, "Block 20,10,40,40\r\n  2opengmbuf\r\n$|M2D|G01X0Y0|M1D|G01X5Y0\r\nFinish\r\n");
  ASSERT_NO_FATAL_FAILURE(OpenAsOperator(lds.string()));
  const size_t from[2] = {laserPeers[0]->Requests().size(), laserPeers[1]->Requests().size()};
  auto* start = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(shell::test::kStart));
  ASSERT_NE(start, nullptr);
  QTest::mouseClick(start, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return start->isEnabled() && !program->App().GetRunState().IsProcessing(); },
                        shell::test::kJobTimeoutMs));
  // The program's 20 kHz as they stand (the start raised them to 40 kHz).
  EXPECT_TRUE(SentToBothLasersSince(InnguWriteFrame(2, 0x45, 20000), from));
  EXPECT_TRUE(SentToBothLasersSince(InnguWriteFrame(2, 0x41, 300), from));
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "$|M2D|G01X0Y0|M1D|G01X5Y0"), log.end()) << "the program ran";
}

// A start on the roll-material machine with one head (type 3) leaves the IO board's
// run and stop lines (bits 4 and 5) alone: only the two-head machine shows its run
// there.
TEST_F(WiredMachineEndToEnd, AStartOnTheOneHeadRollMachineLeavesTheIoBoardsRunLines) {
  Set("PrefDev.ini", "MCC", "AxisCtrlMode", "3");
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  ASSERT_EQ(program->App().Params().DevicePara.Info.AxisCtrlMode.Get(), 3);
  XIIO* board = program->App().Cutter().IO();
  ASSERT_NE(board, nullptr);
  const uint32_t before = board->ReadOutputs() & 0x30u;
  CMainFrame& frame = program->Frame();
  QTest::mouseClick(frame.Ribbon()->Button(shell::test::kSelectAllButton), Qt::LeftButton);
  QCoreApplication::processEvents();
  auto* start = qobject_cast<QAbstractButton*>(frame.Panel()->Control(shell::test::kStart));
  ASSERT_NE(start, nullptr);
  QTest::mouseClick(start, Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return program->App().GetRunState().IsProcessing(); }, 10000));
  EXPECT_EQ(board->ReadOutputs() & 0x30u, before) << "bits 4 and 5 as they were";
  ASSERT_TRUE(WaitUntil([&] { return start->isEnabled() && !program->App().GetRunState().IsProcessing(); },
                        shell::test::kJobTimeoutMs));
}

// On a two-programme board (axis control mode 2, two heads in their own programmes)
// with the panel's second cut head chosen, the laser page's output switches head 2's
// laser on and off.
TEST_F(WiredMachineEndToEnd, TheLaserPagesOutputSwitchesHeadTwoOnATwoProgrammeBoard) {
  Set("PrefDev.ini", "MCC", "AxisCtrlMode", "2");
  Set("PrefDev.ini", "MCC", "DoubleAdgMode", "1");
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_NE(dynamic_cast<MCC_QOR_SCANADG*>(program->App().Cutter().Scanner()), nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  auto* head2 = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(1494));
  ASSERT_NE(head2, nullptr);
  QTest::mouseClick(head2, Qt::LeftButton);
  ASSERT_EQ(program->App().Cutter().CurrentHead(), 2);

  program->View().Dispatch(ID_BTN_LASER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program->View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  auto* on = page->findChild<QPushButton*>("1515");
  auto* off = page->findChild<QPushButton*>("1517");
  ASSERT_NE(on, nullptr);
  ASSERT_NE(off, nullptr);
  platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  controller.ClearLog();
  prompts.ScriptAnswer(CScriptedPrompts::kYes);
  QTest::mouseClick(on, Qt::LeftButton);
  const auto logged = [&](const std::string& text) {
    for (const std::string& line : controller.Log())
      if (line == text) return true;
    return false;
  };
  EXPECT_TRUE(logged("SPWM2 OPEN"));
  EXPECT_FALSE(logged("SPWM OPEN")) << "head 1's laser stays as it was";
  EXPECT_TRUE(machine.Head(2).pwmOpen);
  QTest::mouseClick(off, Qt::LeftButton);
  EXPECT_TRUE(logged("SPWM2 CLOSE"));
  EXPECT_FALSE(machine.Head(2).pwmOpen);
}

// A two-dimensional fly started from the panel ends with the job-done message alone:
// completed, no process time counted, no cut or production row, no lamps of the block
// job's end.
TEST_F(WiredMachineEndToEnd, ATwoDimensionalFlyEndsWithTheJobDoneMessageAlone) {
  ASSERT_NO_FATAL_FAILURE(StartWithFlyBoard(1));
  ASSERT_NO_FATAL_FAILURE(FlyEndingWithTheJobDoneMessageAlone(1));
}

// The layer-ordered two-dimensional fly, started from the panel, flies each layer in
// turn with that layer's own laser settings, and ends with the job-done message alone,
// which never says the fly completed.
TEST_F(WiredMachineEndToEnd, ALayerOrderedFlyEndsWithTheJobDoneMessageAlone) {
  ASSERT_NO_FATAL_FAILURE(StartWithFlyBoard(1));
  program->App().Params().FlyCutPara.Info.LayerOrderCut = 1;
  // Half the board's contours go to process layer 2, cut at another frequency.
  TLayerCutPara& second = program->App().LayerParaTable().m_layers[2];
  second = program->App().LayerParaTable().m_layers[1];
  second.Freq = 60000;
  int drills = 0, moved = 0;
  ForEachJobDrill(program->Doc().m_jobData, [&](const Handle(DVDrill)& d) {
    if (!IsDrillUsable(*d) || d->m_nLayerId != JOB_LAYER1) return;
    if (++drills % 2 == 0) {
      d->m_nLayerId = JOB_LAYER1 + 1;
      ++moved;
    }
  });
  ASSERT_GT(moved, 0);
  ASSERT_NO_FATAL_FAILURE(FlyEndingWithTheJobDoneMessageAlone(0));
  std::vector<double> frequencies;
  for (const auto& v : platform::machine::Machine::Instance().Marked())
    if (frequencies.empty() || frequencies.back() != v.laser.frequencyHz) frequencies.push_back(v.laser.frequencyHz);
  EXPECT_EQ(frequencies, (std::vector<double>{40000, 60000})) << "layer 1 at its 40 kHz, then layer 2 at 60 kHz";
}

// Cutting while locating: a block whose marks the camera cannot find asks the operator
// with a warning whether to pass it over; Yes passes every such block.
TEST_F(WiredMachineEndToEnd, AFailedLocationWhileCuttingAsksWithAWarning) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard("SyncLocatorCut=1\r\nSyncLocatorFailePause=1\r\n"));
  prompts.m_nDefaultAnswer = CScriptedPrompts::kYes;
  platform::machine::Machine::Instance().ClearMarked();
  ASSERT_NO_FATAL_FAILURE(CutAll());
  int asked = 0;
  for (const auto& p : prompts.Prompts()) {
    if (p.text.find("同步定位切割识别失败") == std::string::npos) continue;
    ++asked;
    EXPECT_EQ(p.icon, IPromptService::IconWarning);
    EXPECT_EQ(p.buttons, IPromptService::ButtonsYesNo);
  }
  EXPECT_GT(asked, 0);
  EXPECT_TRUE(platform::machine::Machine::Instance().Marked().empty()) << "every block passed over";
}

// A board without marks is still cut with its platform's scaling: the platform offsets
// of the global parameters and, on a machine that is no roll machine, the control
// parameters' expansion on top, both about the work origin. The two make one scale in
// both axes here, so that arcs stay arcs.
TEST_F(WiredMachineEndToEnd, ABoardWithoutMarksIsCutWithThePlatformsScaling) {
  TExtent plain;
  ASSERT_NO_FATAL_FAILURE(CutThePlainBoard(plain));
  TGlobalParaInfo& g = program->App().Params().GlobalPara.Info;
  g.PlatOffsetX = 0.01;
  g.PlatOffsetY = 0.015;
  TControlParaInfo& c = program->App().Params().ControlPara.Info;
  c.ReduceExpand = 1;
  c.ReduceExpandX = 0.005;
  c.ReduceExpandY = 0;
  ExpectExtent(CutExtent(), plain, 1.015, 0, 0);
}

// The scanner head's field offset, which the device settings hold without a key, goes
// with every cutting list: the whole board is marked that far over.
TEST_F(WiredMachineEndToEnd, TheHeadsFieldOffsetMovesEveryCutVector) {
  TExtent plain;
  ASSERT_NO_FATAL_FAILURE(CutThePlainBoard(plain));
  TDeviceParaInfo& d = program->App().Params().DevicePara.Info;
  d.ScannerOffsetX = 0.5;
  d.ScannerOffsetY = -0.25;
  const TExtent moved = CutExtent();
  d.ScannerOffsetX = 0;
  d.ScannerOffsetY = 0;
  ExpectExtent(moved, plain, 1, 0.5, -0.25);
}

// On a dual-platform line the panel's platform 2 button turns the canvas's working
// range into platform 2's.
TEST_F(WiredMachineEndToEnd, ChoosingTheSecondPlatformRedrawsItsWorkingRange) {
  ASSERT_NO_FATAL_FAILURE(shell::test::LayDualPlatformMachine(home.Path(), 250));
  Set("PrefDev.ini", "MCC", "CutRangeLeft2", "-120");
  Set("PrefDev.ini", "MCC", "CutRangeTop2", "90");
  Set("PrefDev.ini", "MCC", "CutRangeRight2", "150");
  Set("PrefDev.ini", "MCC", "CutRangeBottom2", "-60");
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  // The platform choice is on the administrator's panel.
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  CCorvaneView& view = program->View();
  const auto rangeOf = [](const DVDrill& contour) {
    TBoundRect box;
    for (int k = 1; k <= contour.m_seqVertex.Length(); ++k)
      box.Widen(contour.m_seqVertex.Point(k).x, contour.m_seqVertex.Point(k).y);
    return box;
  };
  TBoundRect first, second;
  ASSERT_TRUE(view.WorkRangeRect(1, first));
  ASSERT_TRUE(view.WorkRangeRect(2, second));
  ASSERT_NE(first.fMinX, second.fMinX);
  ASSERT_NE(view.WorkRangeContour(), nullptr);
  EXPECT_DOUBLE_EQ(rangeOf(*view.WorkRangeContour()).fMinX, first.fMinX);

  auto* platform2 = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(1494));
  ASSERT_NE(platform2, nullptr);
  QTest::mouseClick(platform2, Qt::LeftButton);
  ASSERT_EQ(program->App().Cutter().CurrentPlatform(), 2);
  QCoreApplication::processEvents();
  ASSERT_NE(view.WorkRangeContour(), nullptr);
  const TBoundRect shown = rangeOf(*view.WorkRangeContour());
  EXPECT_DOUBLE_EQ(shown.fMinX, second.fMinX);
  EXPECT_DOUBLE_EQ(shown.fMaxX, second.fMaxX);
  EXPECT_DOUBLE_EQ(shown.fMinY, second.fMinY);
  EXPECT_DOUBLE_EQ(shown.fMaxY, second.fMaxY);
}

// A job file whose words have blanks between letter and number, opened as a document:
// every number is read, so the block's contour starts where its G00 line says.
TEST_F(WiredMachineEndToEnd, AJobFileWithBlanksAfterItsLettersOpensWithItsCoordinates) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string job = (home / "blanks.cvn").string();
  shell::test::WriteFile(job,
                         "H10X 45.0000Y 45.0000V 1W 1\r\n"
                         "B10X 22.5000Y 22.5000V 1W 1\r\nB11X 45.0000Y 45.0000\r\n"
                         "G05 T01\r\nG06 N00\r\nG00X 5Y1\r\nG01X 10 Y 1\r\nG04D01\r\n"
                         "G03 X 10Y 5 I 0 J 2\r\nG04D01\r\n");
  ASSERT_EQ(program->OpenDocumentFile(job), 1);
  ASSERT_EQ(program->Doc().m_strPathName, job);
  std::vector<Handle(DVDrill)> drills;
  ForEachJobDrill(program->Doc().m_jobData, [&](const Handle(DVDrill)& d) { drills.push_back(d); });
  ASSERT_EQ(drills.size(), 1u);
  const DVVertexList& v = drills[0]->m_seqVertex;
  ASSERT_EQ(v.Length(), 3);
  EXPECT_EQ(v.Point(1).x, 5);
  EXPECT_EQ(v.Point(1).y, 1);
  EXPECT_EQ(v.Point(2).x, 10);
  EXPECT_EQ(v.Point(3).y, 5);
  EXPECT_EQ(v.Value(3).arc.nSense, SENSE_CCW);
  EXPECT_EQ(v.Value(3).arc.fCy, 3);
  EXPECT_EQ(program->Doc().m_jobData.m_blockData.m_fBlockWidth, 45);
}

// Reversing contours from the canvas shows them on their layer again: a contour not
// marked for cutting takes its layer's colour instead of the one it had.
TEST_F(WiredMachineEndToEnd, ReversedContoursTakeTheirLayersColourOnTheCanvas) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  std::vector<Handle(DVDrill)> drills;
  ForEachJobDrill(program->Doc().m_jobData, [&](const Handle(DVDrill)& d) {
    if (IsDrillUsable(*d) && d->m_hEntity && !d->m_bMarked) drills.push_back(d);
  });
  ASSERT_FALSE(drills.empty());
  const Handle(DVDrill) drill = drills.front();
  // A contour shown in another colour (the cut colour), reversed with the others.
  drill->m_nColor = 5;
  drill->ApplyEngineStyle();
  const TPoint2d first = drill->m_seqVertex.First().pt, last = drill->m_seqVertex.Last().pt;
  QTest::mouseClick(program->Frame().Ribbon()->Button(shell::test::kSelectAllButton), Qt::LeftButton);
  QCoreApplication::processEvents();
  program->View().Dispatch(ID_REVERSE_VERTICES);
  EXPECT_EQ(drill->m_seqVertex.First().pt.x, last.x) << "the contour was reversed";
  EXPECT_EQ(drill->m_seqVertex.Last().pt.x, first.x);
  EXPECT_EQ(drill->m_nColor, 256);
  EXPECT_EQ(gxPropGetInt(drill->m_hEntity, GXP_ENT_COLOR), 256) << "the canvas shows it by layer";
}

// A contour the panel marked for cutting, reversed from the canvas, is shown in the
// colour of a contour still to be cut.
TEST_F(WiredMachineEndToEnd, ReversedContoursMarkedToCutShowTheCutColour) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  ASSERT_TRUE(program->Frame().PanelCommand(1046)) << "the panel's select all";
  std::vector<Handle(DVDrill)> drills;
  ForEachJobDrill(program->Doc().m_jobData, [&](const Handle(DVDrill)& d) {
    if (IsDrillUsable(*d) && d->m_hEntity && d->m_bMarked) drills.push_back(d);
  });
  ASSERT_FALSE(drills.empty());
  const Handle(DVDrill) drill = drills.front();
  drill->m_nColor = 5;
  drill->ApplyEngineStyle();
  const TPoint2d last = drill->m_seqVertex.Last().pt;
  QTest::mouseClick(program->Frame().Ribbon()->Button(shell::test::kSelectAllButton), Qt::LeftButton);
  QCoreApplication::processEvents();
  program->View().Dispatch(ID_REVERSE_VERTICES);
  EXPECT_EQ(drill->m_seqVertex.First().pt.x, last.x) << "the contour was reversed";
  EXPECT_EQ(drill->m_nColor, 6);
  EXPECT_EQ(gxPropGetInt(drill->m_hEntity, GXP_ENT_COLOR), 6);
}

// A controller whose version word says it flies in two dimensions has the fly-scan
// library's device set up at start; when that device cannot be configured, the start
// shows its last stage text in a box that closes by itself.
TEST_F(WiredMachineEndToEnd, AFlyingControllerSetsUpItsFlyDeviceAtStartAndReportsAFailure) {
  struct Case {
    const char* versionWord;
    bool reachable;
    bool opened;
    bool reported;
  };
  const Case cases[] = {
      {"A0805-S", true, true, false},
      {"A0805-S", false, false, true},
      {platform::varnel::kSimVersionWord, true, false, false},
  };
  // The camera's stage, the last one before the check, in the machine's language.
  const std::string stage = ExecutorText(32978, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.versionWord) + (c.reachable ? " reachable" : " unreachable"));
    platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
    controller.SetVersionWord(c.versionWord);
    controller.SetUnreachableAddress(c.reachable ? "" : "10.9.9.9");
    Set("ProcessPanel.ini", "SETTINGS", "Fly2DControllerAddress", "10.9.9.9");
    const size_t before = prompts.Prompts().size();
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    EXPECT_EQ(program->App().Cutter().FlyScan2D().Adapter().IsOpened() != 0, c.opened);
    int reported = 0;
    const std::vector<IPromptService::TPrompt> all = prompts.Prompts();
    for (size_t i = before; i < all.size(); ++i) {
      if (all[i].text != stage) continue;
      ++reported;
      EXPECT_EQ(all[i].caption, "提示");
      EXPECT_EQ(all[i].timeoutMs, 2000);
    }
    EXPECT_EQ(reported, c.reported ? 1 : 0);
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
}

// The single two-dimensional fly watches X and Y: a fly that runs into a limit switch
// is stopped with a warning, and the next fly of the layer still follows.
TEST_F(WiredMachineEndToEnd, AFlyStoppedOnALimitWarnsAndTheNextFlyFollows) {
  // X's limit switches 1 mm either side of where the machine stands.
  std::string machine = shell::test::ReadFile(home / "SimMachine.ini");
  machine = std::regex_replace(machine, std::regex("\\[Motor1\\]\r?\nNegativeLimit=-420000\r?\nPositiveLimit=420000"),
                               "[Motor1]\nNegativeLimit=-1000\nPositiveLimit=1000");
  ASSERT_NE(machine.find("PositiveLimit=1000\n"), std::string::npos);
  shell::test::WriteFile(home / "SimMachine.ini", machine);
  ASSERT_NO_FATAL_FAILURE(StartWithFlyBoard(2));
  ASSERT_NO_FATAL_FAILURE(CutAll());
  const auto boxes = Boxes("二维飞行触碰到了极限，停止飞行");
  ASSERT_EQ(boxes.size(), 2u) << "one warning per fly";
  for (const auto& box : boxes) {
    EXPECT_EQ(box.icon, IPromptService::IconWarning);
    EXPECT_EQ(box.caption, "Corvane");
    EXPECT_EQ(box.timeoutMs, 0);
  }
  EXPECT_EQ(program->App().Cutter().Progress().running, 0);
}

// A fly whose thread cannot be made is reported twice, by the fly-scan manager and by
// the job, and the job ends without marking.
TEST_F(WiredMachineEndToEnd, AFlyThatCannotStartEndsTheJobWithItsMessage) {
  ASSERT_NO_FATAL_FAILURE(StartWithFlyBoard(1));
  CThreadRunner& flyThread = program->App().Cutter().FlyScan2D().FlyRunner();
  IThreadCallback* fly = flyThread.Callback();
  // A runner without its work makes no thread.
  flyThread.SetCallback(nullptr);
  platform::machine::Machine::Instance().ClearMarked();
  ASSERT_NO_FATAL_FAILURE(CutAll());
  flyThread.SetCallback(fly);
  EXPECT_EQ(Boxes("启动二维飞行切割失败").size(), 1u);
  EXPECT_EQ(Boxes("启动二维飞行失败！").size(), 1u);
  EXPECT_TRUE(platform::machine::Machine::Instance().Marked().empty());
  EXPECT_EQ(program->App().Cutter().Progress().running, 0);
}

// On a controller that flies in two dimensions, the fly page's trace whose programme
// buffer cannot be opened says so, in the interface language, in a box with the error
// icon.
TEST_F(WiredMachineEndToEnd, ATraceWithoutItsProgrammeBufferShowsAnError) {
  struct Case {
    int language;
    const char* text;
  };
  const Case cases[] = {{1, "电机缓冲区打开失败！"}, {2, "電機緩衝區打開失敗！"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    Set("PrefSys.ini", "SYSTEM", "Language", std::to_string(c.language));
    platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
    controller.SetVersionWord("A0805-S");
    controller.RefuseMotionBuffer(false);
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    program->View().Dispatch(ID_BTN_FLYCUTPARA);
    QCoreApplication::processEvents();
    auto* dialog = program->Frame().findChild<CFlyCutParameterDlg*>(QString::number(fly_cut_ids::kContainer));
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->Page2D(), nullptr) << "the two-dimensional page";
    dialog->findChild<QTabWidget*>(QString::number(fly_cut_ids::kTabs))->setCurrentIndex(1);
    auto* trace = dialog->Page2D()->findChild<QPushButton*>(QString::number(fly_2d_ids::kTrace));
    ASSERT_NE(trace, nullptr);
    controller.RefuseMotionBuffer(true);
    QTest::mouseClick(trace, Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
          for (QMessageBox* b : dialog->findChildren<QMessageBox*>())
            if (b->isVisible()) box = b;
          return box != nullptr;
        },
        5000));
    EXPECT_EQ(box->text().toStdString(), c.text);
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->close();
    controller.RefuseMotionBuffer(false);
    dialog->close();
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
}

}  // namespace
