// What the program's executor host answers the job thread, seen on the simulated
// machine: the engine's smooth loop at sharp corners of a sky-written cut, the state
// of the document, the panel and the reel line the executor asks about, and the
// binary-frame lasers of machines 26 and 36 set for a two-dimensional fly.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/cam/block.h"
#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/code_marks.h"
#include "app/executor/cutter.h"
#include "app/executor/dialogs/power_map_dialog.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_panes.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/geometry_tools.h"
#include "app/shell/main_frame.h"
#include "app/shell/panel_program_test.h"
#include "app/shell/program_test_fixture.h"
#include "app/vision/locator.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/machine/machine.h"
#include "platform/serial/scripted_peer.h"
#include "platform/varnel/sim_controller.h"

namespace {

using platform::machine::Machine;
using shell::test::WaitUntil;
using shell::test::kSelectAllButton;
using shell::test::kStart;

constexpr int kHomeButton = 1038;

class HostEndToEnd : public shell::test::PanelProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=1\r\nNoAllProcess=0\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\n");
    Machine::Instance().ClearMarked();
  }
  // Starts the program as administrator with the board open. The axes are not homed:
  // the settings let a cut start without it, and a cut right after homing may still run
  // at the homing speed.
  void StartWithBoard(bool home = false) {
    ASSERT_NO_FATAL_FAILURE(StartAsAdministratorWithBoard());
    CMainFrame& frame = program->Frame();
    frame.resize(1400, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    if (!home) return;
    QTest::mouseClick(PanelButton(kHomeButton), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil(
        [&] { return program->App().GetRunState().IsIdle() && !frame.Control()->Buttons().homing; }, 120000));
  }
  // Select all, Start, and wait (bounded) until the job has ended.
  void CutAll() {
    QTest::mouseClick(program->Frame().Ribbon()->Button(kSelectAllButton), Qt::LeftButton);
    QCoreApplication::processEvents();
    QAbstractButton* start = PanelButton(kStart);
    ASSERT_TRUE(start->isEnabled());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !start->isEnabled() || program->App().GetRunState().IsProcessing(); }, 10000));
    EXPECT_TRUE(WaitUntil([&] { return start->isEnabled() && !program->App().GetRunState().IsProcessing(); }, 240000))
        << "the job did not end";
  }

};

// ---- the executor's questions about the document, the panel and the reel line ----

TEST_F(HostEndToEnd, TheExecutorAsksTheDocumentThePanelAndTheReelLine) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  IExecutorHost& host = program->App().Cutter().Host();
  DVJobData& job = program->Doc().m_jobData;

  // Module drills: none in a board as opened; one drill given to local module 2.
  EXPECT_FALSE(host.DocumentHasModuleDrills());
  Handle(DVDrill) drill;
  ForEachBlockDrill(job, [&](const Handle(DVDrill)& d) {
    if (drill.IsNull() && d->m_nLayerId == 8) drill = d;
  });
  ASSERT_FALSE(drill.IsNull());
  drill->m_nLocateModule = 1;
  EXPECT_FALSE(host.DocumentHasModuleDrills()) << "module 1 is the global module";
  drill->m_nLocateModule = 2;
  EXPECT_TRUE(host.DocumentHasModuleDrills());

  // Per-module location follows the panel's local location box.
  CMarkLocator& locator = program->App().Locator();
  locator.m_bLocalLocateBox = 0;
  EXPECT_FALSE(host.IsPerModuleLocation());
  locator.m_bLocalLocateBox = 1;
  EXPECT_TRUE(host.IsPerModuleLocation());
  locator.m_bLocalLocateBox = 0;

  // The reel line's section: the first, until its manager moves on.
  EXPECT_EQ(host.CurrentRollSection(), 0);
  TFrameHubHooks& hooks = program->Frame().Hub()->Hooks();
  ASSERT_TRUE(hooks.reelSection) << "the reel line installs its section";
  EXPECT_EQ(host.CurrentRollSection(), hooks.reelSection());
}

// ---- sky-writing: the loop at a sharp corner ----

// The programme lines the scan board was sent between a laser-off ("M2D...") and the
// next laser-on ("M1D..."): the corner loops, each as its list of lines.
std::vector<std::vector<std::string>> LaserOffRuns(const std::vector<std::string>& log) {
  std::vector<std::vector<std::string>> runs;
  bool off = false;
  for (const std::string& entry : log) {
    // A packet ("$NNNN|line|line|") carries several programme lines.
    size_t at = 0;
    while (at < entry.size()) {
      size_t end = entry.find_first_of("|\r\n", at);
      if (end == std::string::npos) end = entry.size();
      const std::string line = entry.substr(at, end - at);
      at = end + 1;
      if (line.rfind("M2D", 0) == 0) {
        off = true;
        runs.emplace_back();
      } else if (line.rfind("M1D", 0) == 0) {
        off = false;
      } else if (off && (line.rfind("G01", 0) == 0 || line.rfind("G02", 0) == 0 || line.rfind("G03", 0) == 0)) {
        runs.back().push_back(line);
      }
    }
  }
  return runs;
}

TEST_F(HostEndToEnd, SkyWritingRunsTheEnginesLoopAtSharpCornersWithTheLaserOff) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  TControlParaInfo& control = program->App().Params().ControlPara.Info;
  control.SkyWritingForwardRadius = 1;
  control.SmoothRadius = 0.5;
  control.SmoothAngle = 120;
  platform::varnel::SimController::Get(1).ClearLog();
  const size_t before = Machine::Instance().Marked().size();
  ASSERT_NO_FATAL_FAILURE(CutAll());
  EXPECT_GT(Machine::Instance().Marked().size(), before) << "the board was cut";

  const std::vector<std::vector<std::string>> runs = LaserOffRuns(platform::varnel::SimController::Get(1).Log());
  ASSERT_FALSE(runs.empty()) << "no laser-off run in the programme";
  size_t loops = 0, arcs = 0;
  for (const auto& run : runs) {
    if (run.empty()) continue;
    ++loops;
    arcs += static_cast<size_t>(std::count_if(run.begin(), run.end(), [](const std::string& l) {
      return l.rfind("G02", 0) == 0 || l.rfind("G03", 0) == 0;
    }));
  }
  EXPECT_GT(loops, 0u) << "every laser-off run of the corners was empty: the loop was never travelled";
  EXPECT_GT(arcs, 0u) << "the engine's connection turns through arcs of the smoothing radius";
}

// ---- two-dimensional fly on the binary-frame lasers ----

uint16_t Crc16(const std::string& bytes) {
  uint16_t crc = 0xFFFF;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
  }
  return crc;
}

// A binary-frame laser on a pseudo-terminal: it keeps the registers the program
// writes (Modbus "write single register") and answers reads from them.
class CSimModbusLaser {
 public:
  CSimModbusLaser() : m_peer([this](const std::string& chunk) { return Answer(chunk); }, "") {}
  const std::string& DevicePath() const { return m_peer.DevicePath(); }
  // Registers written since the last Forget.
  std::map<uint16_t, uint16_t> Written() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_written;
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_written.clear();
    m_writes.clear();
  }
  // Every register write since the last Forget, in order, with the number of vectors
  // the machine had marked when it arrived.
  struct TWrite {
    uint16_t reg;
    uint16_t value;
    size_t marked;
  };
  std::vector<TWrite> Writes() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_writes;
  }

 private:
  std::string Answer(const std::string& chunk) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending += chunk;
    std::string reply;
    while (m_pending.size() >= 8) {
      const std::string frame = m_pending.substr(0, 8);
      const auto byte = [&frame](size_t i) { return static_cast<uint8_t>(frame[i]); };
      const uint16_t crc = Crc16(frame.substr(0, 6));
      if (byte(6) != (crc & 0xFF) || byte(7) != (crc >> 8)) {
        m_pending.erase(0, 1);  // out of step: look for the next frame
        continue;
      }
      m_pending.erase(0, 8);
      const uint16_t reg = static_cast<uint16_t>(byte(2) << 8 | byte(3));
      const uint16_t value = static_cast<uint16_t>(byte(4) << 8 | byte(5));
      if (byte(1) == 0x06) {
        m_registers[reg] = value;
        m_written[reg] = value;
        m_writes.push_back({reg, value, Machine::Instance().Marked().size()});
        reply += frame;
      } else if (byte(1) == 0x03) {
        std::string r;
        r += static_cast<char>(byte(0));
        r += static_cast<char>(0x03);
        r += static_cast<char>(2);
        r += static_cast<char>(m_registers[reg] >> 8);
        r += static_cast<char>(m_registers[reg] & 0xFF);
        const uint16_t c = Crc16(r);
        r += static_cast<char>(c & 0xFF);
        r += static_cast<char>(c >> 8);
        reply += r;
      }
    }
    return reply;
  }

  std::mutex m_mutex;
  std::string m_pending;
  std::map<uint16_t, uint16_t> m_registers, m_written;
  std::vector<TWrite> m_writes;
  platform::serial::ScriptedPeer m_peer;
};

class FlyLaserEndToEnd : public HostEndToEnd, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    HostEndToEnd::SetUp();
    laser = std::make_unique<CSimModbusLaser>();
    ::setenv("CORVANE_COM1", laser->DevicePath().c_str(), 1);
    shell::test::WriteFile(home / "HwConf.dat", std::to_string(GetParam()));
  }
  void TearDown() override {
    HostEndToEnd::TearDown();
    ::unsetenv("CORVANE_COM1");
    laser.reset();
  }
  // What the laser's registers hold after a cut with a layer of this frequency (Hz) and
  // power (%).
  void ExpectLayerValuesOnTheLaser(int frequency, int power) {
    struct TExpected {
      uint16_t reg;
      int value;
      const char* what;
    };
    std::vector<TExpected> expected;
    if (GetParam() == 26) {
      // Frequency in tens of Hz; the pulse setting from period and power (the laser's table).
      const double t = 1000000.0 / frequency - 0.4;
      const int pulse = static_cast<int>((std::trunc(1.0 - t) * power / 100.0 + std::trunc(t)) * 1000.0);
      expected = {{9, frequency / 10, "frequency register"}, {16, pulse, "power (pulse setting) register"}};
    } else {
      // Frequency as two words, power in fifths of a percent.
      expected = {{0x45, frequency & 0xFFFF, "frequency register (low word)"},
                  {0x46, frequency >> 16, "frequency register (high word)"},
                  {0x41, power * 5, "power register"}};
    }
    const auto reg = [](const std::map<uint16_t, uint16_t>& written, uint16_t r) -> int {
      const auto it = written.find(r);
      return it == written.end() ? -1 : it->second;
    };
    // The laser takes the frames off its line in its own time: the job may have ended
    // before the last of them reached it.
    WaitUntil(
        [&] {
          const std::map<uint16_t, uint16_t> written = laser->Written();
          return std::all_of(expected.begin(), expected.end(),
                             [&](const TExpected& e) { return reg(written, e.reg) == e.value; });
        },
        10000);
    const std::map<uint16_t, uint16_t> written = laser->Written();
    for (const TExpected& e : expected) EXPECT_EQ(reg(written, e.reg), e.value) << e.what;
  }

  // The laser's frequency and power registers (the first frequency word on 36).
  uint16_t FrequencyRegister() const { return GetParam() == 26 ? 9 : 0x45; }
  uint16_t PowerRegister() const { return GetParam() == 26 ? 16 : 0x41; }
  // Where in the write log the last write of a register is; -1 when it was not written.
  int LastWrite(uint16_t reg) {
    const std::vector<CSimModbusLaser::TWrite> writes = laser->Writes();
    for (size_t k = writes.size(); k-- > 0;)
      if (writes[k].reg == reg) return static_cast<int>(k);
    return -1;
  }

  std::unique_ptr<CSimModbusLaser> laser;
};

// Machines 26 (Grace UV) and 36 (picosecond) drive a binary-frame laser; a
// two-dimensional fly gives it the layer's frequency and power before it flies.
TEST_P(FlyLaserEndToEnd, TwoDimensionalFlySetsTheLayersFrequencyAndPowerOnTheLaser) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CCorvaneApp& app = program->App();
  ASSERT_NE(app.Cutter().InnguLaser(), nullptr) << "machine " << GetParam() << " has its binary-frame laser";
  CParaStore& params = app.Params();
  params.DevicePara.Info.FlyCutType = 1;
  TFlyCutParaInfo& fly = params.FlyCutPara.Info;
  fly.UseOnTheFly = 1;
  fly.LayerOrderCut = 0;
  fly.ScannerSizeX = params.DevicePara.Info.MaxBlockWidth;
  fly.ScannerSizeY = params.DevicePara.Info.MaxBlockHeight;
  TLayerCutPara& layer = app.LayerParaTable().m_layers[1];
  layer.Power = 35;
  layer.Freq = 40000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;
  laser->Forget();
  const size_t before = Machine::Instance().Marked().size();
  ASSERT_NO_FATAL_FAILURE(CutAll());
  EXPECT_GT(Machine::Instance().Marked().size(), before) << "the fly marked the board";
  ExpectLayerValuesOnTheLaser(40000, 35);
}

// The same lasers in a cut block by block: each layer's frequency and power reach them.
TEST_P(FlyLaserEndToEnd, ABlockCutSetsTheLayersFrequencyAndPowerOnTheLaser) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CCorvaneApp& app = program->App();
  ASSERT_NE(app.Cutter().InnguLaser(), nullptr);
  TLayerCutPara& layer = app.LayerParaTable().m_layers[1];
  layer.Power = 45;
  layer.Freq = 50000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;
  laser->Forget();
  const size_t before = Machine::Instance().Marked().size();
  ASSERT_NO_FATAL_FAILURE(CutAll());
  EXPECT_GT(Machine::Instance().Marked().size(), before) << "the board was cut";
  ExpectLayerValuesOnTheLaser(50000, 45);
}

// And in a one-dimensional fly: the stage travels the rows while the lasers run with
// the first layer's values.
TEST_P(FlyLaserEndToEnd, AOneDimensionalFlySetsTheLayersFrequencyAndPowerOnTheLaser) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CCorvaneApp& app = program->App();
  ASSERT_NE(app.Cutter().InnguLaser(), nullptr);
  CParaStore& params = app.Params();
  params.DevicePara.Info.SupportFlyCut = 1;
  params.DevicePara.Info.FlyCutType = 0;
  TFlyCutParaInfo& fly = params.FlyCutPara.Info;
  fly.UseOnTheFly = 1;
  fly.BlockMoveOrderXOrYPrior = 1;
  fly.FlyDist = params.DevicePara.Info.MaxBlockWidth;
  fly.FlyJumpVelX = 100;
  fly.FlyProcVelMaxY = 100;
  TLayerCutPara& layer = app.LayerParaTable().m_layers[1];
  layer.Power = 55;
  layer.Freq = 60000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;
  laser->Forget();
  const size_t before = Machine::Instance().Marked().size();
  ASSERT_NO_FATAL_FAILURE(CutAll());
  EXPECT_GT(Machine::Instance().Marked().size(), before) << "the fly marked the board";
  ExpectLayerValuesOnTheLaser(60000, 55);
}

// A job with code marking at its end: after the board's blocks the lasers get the code's
// frequency and power, and the code is marked with them at the code position.
TEST_P(FlyLaserEndToEnd, TheCodesAtTheJobsEndAreMarkedWithTheCodesFrequencyAndPower) {
  // A machine with code marking: the ribbon has its code window.
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "HaveQRCode", "1"));
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CCorvaneApp& app = program->App();
  ASSERT_NE(app.Cutter().InnguLaser(), nullptr);
  TCodeMarkLinks* links = ProgramCodeMarkLinks();
  ASSERT_NE(links, nullptr);
  links->codeText = "CVN-" + std::to_string(GetParam());
  // The code window (ribbon "Code") shows the code text; the marking empties it.
  QToolButton* codeButton = program->Frame().Ribbon()->Button(ID_QRCODE);
  ASSERT_NE(codeButton, nullptr);
  QTest::mouseClick(codeButton, Qt::LeftButton);
  QCoreApplication::processEvents();
  QWidget* codeWindow = program->View().Dialogs().Find("CCodeParaDlg");
  ASSERT_NE(codeWindow, nullptr);
  auto* codeText = codeWindow->findChild<QLineEdit*>("1722");
  ASSERT_NE(codeText, nullptr);
  codeText->setText(QString::fromStdString(links->codeText));
  codeWindow->hide();
  CParaStore& params = app.Params();
  params.DevicePara.Info.HaveQRCode = 1;
  params.GlobalPara.Info.UseQrcodeMode = 1;
  TQRCodeParaInfo& code = params.QRCodePara.Info;
  code.MarkMode = 0;
  code.MarkCodePosType = 1;  // at the job's end, moved to the code position first
  code.MarkCodePosX = 120;
  code.MarkCodePosY = 90;
  code.Freq = 70000;
  code.Power = 25;
  code.RepeatCnt = 1;
  TLayerCutPara& layer = app.LayerParaTable().m_layers[1];
  layer.Power = 45;
  layer.Freq = 50000;
  layer.RepeatCnt = 1;
  layer.TurnCnt = 1;
  laser->Forget();
  ASSERT_NO_FATAL_FAILURE(CutAll());

  // The code's vectors lie within the code's size of its position (the stage stood there).
  const std::vector<platform::machine::MarkedVector> marked = Machine::Instance().Marked();
  const double reach = code.QRCodeSize.Get();
  const auto near = [&](double x, double y) {
    return std::fabs(x - code.MarkCodePosX.Get()) <= reach && std::fabs(y - code.MarkCodePosY.Get()) <= reach;
  };
  size_t first = marked.size(), count = 0;
  for (size_t k = 0; k < marked.size(); ++k) {
    if (!near(marked[k].x0, marked[k].y0) || !near(marked[k].x1, marked[k].y1)) continue;
    first = std::min(first, k);
    ++count;
  }
  ASSERT_GT(count, 20u) << "the code was marked at its position";
  EXPECT_TRUE(WaitUntil([codeText] { return codeText->text().isEmpty(); }, 5000)) << "the code text is emptied";
  ExpectLayerValuesOnTheLaser(70000, 25);
  const std::vector<CSimModbusLaser::TWrite> writes = laser->Writes();
  const int frequency = LastWrite(FrequencyRegister()), power = LastWrite(PowerRegister());
  ASSERT_GE(frequency, 0);
  ASSERT_GE(power, 0);
  EXPECT_LE(writes[static_cast<size_t>(frequency)].marked, first) << "the code's frequency reached the laser first";
  EXPECT_LE(writes[static_cast<size_t>(power)].marked, first) << "the code's power reached the laser first";
  EXPECT_GT(writes[static_cast<size_t>(frequency)].marked, 0u) << "after the board's blocks were cut";
}

// The laser page's power map: One key moves to the detector, sets the lasers to the
// chosen frequency and then the duty as power, fires at the analog output's voltage and
// stores the fitted voltage.
TEST_P(FlyLaserEndToEnd, ThePowerMapsAcquisitionSetsFrequencyThenPowerOnTheLaser) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "NewPowerCheckMode", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MISC", "PowerCaliFactor", "1"));
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CCorvaneApp& app = program->App();
  ASSERT_NE(app.Cutter().InnguLaser(), nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  QToolButton* laserButton = program->Frame().Ribbon()->Button(1783);
  ASSERT_NE(laserButton, nullptr);
  QTest::mouseClick(laserButton, Qt::LeftButton);
  QCoreApplication::processEvents();
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program->View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kLaser);
  auto* open = page->findChild<QAbstractButton*>("1075");
  ASSERT_NE(open, nullptr) << "the laser page's power map button";
  open->click();
  auto* map = page->findChild<CPowerMapDialog*>("634");
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->isVisible());
  std::vector<std::string> messages;
  map->SetMessageSink([&messages](const std::string& text, bool, int) { messages.push_back(text); });

  // Step mode, one step of the whole analog range, 500 kHz at 30 % duty.
  const double maxVolts = app.Params().DevicePara.Info.MaxAnalogVolt.Get();
  Machine::Instance().SetRatedWatts(20.0);
  const auto type = [map](int id, const QString& text) {
    auto* edit = map->findChild<QLineEdit*>(QString::number(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
  };
  map->findChild<QComboBox*>(QString::number(power_map_ids::kFrequency))->setCurrentIndex(0);
  map->Rules().testMode = 1;
  map->ShowMembers();
  type(power_map_ids::kStep, QString::number(maxVolts));
  type(power_map_ids::kDuty, "30");
  type(power_map_ids::kStabilisation, "10");
  type(power_map_ids::kCooling, "10");
  laser->Forget();
  QTest::mouseClick(map->findChild<QPushButton*>(QString::number(power_map_ids::kAcquire)), Qt::LeftButton);
  ASSERT_TRUE(map->WaitForAcquisition(60000)) << "the acquisition did not end";

  ExpectLayerValuesOnTheLaser(500000, 30);
  const int frequency = LastWrite(FrequencyRegister()), power = LastWrite(PowerRegister());
  ASSERT_GE(frequency, 0) << "the laser got the frequency";
  EXPECT_GT(power, frequency) << "and then the power";
  const std::vector<std::pair<double, double>> measured = map->Rules().Measurements();
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_DOUBLE_EQ(measured[0].second, maxVolts);
  EXPECT_GT(measured[0].first, 0) << "the meter saw the laser at the detector";
  app.Params().PowerMapTables.Load();
  EXPECT_DOUBLE_EQ(app.Params().PowerMapTables.Analog[0].Get(), maxVolts) << "the fitted voltage was saved";
  map->close();
}

INSTANTIATE_TEST_SUITE_P(BinaryFrameLasers, FlyLaserEndToEnd, ::testing::Values(26, 36));

}  // namespace
