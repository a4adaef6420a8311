// The machine side seen through the running program: the binary-frame lasers of
// machines 26 and 36 with their scanner card, the second head of a two-programme scan
// board switched from the laser page, the end of a two-dimensional fly, the question of
// a failed location while cutting, the working range of the chosen platform, contours
// reversed on the canvas, and job files with blanks in their words.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include "engine/api/vextral64.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"
#include "app/devices/laser_inngu.h"
#include "app/editing/canvas_drills.h"
#include "app/factory/factory_services.h"
#include "app/executor/cutter.h"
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
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/process/process_dialog.h"
#include "app/params/para_store.h"
#include "platform/core/profile.h"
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
    frame.findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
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
  static bool Sent(const platform::serial::ScriptedPeer& peer, const std::string& frame) {
    std::string all;
    for (const std::string& r : peer.Requests()) all += r;
    return all.find(frame) != std::string::npos;
  }
};

// Machine 26 with two lasers on external trigger: each laser is linked to the scanner
// card on its own channel, the second opens on its own port, and the start puts both in
// external-trigger mode with the control parameters' frequency (at least 40 kHz) and
// power, which then time the card.
TEST_F(WiredMachineEndToEnd, TheFrameLasersOfMachine26AreLinkedToTheCardAndSetAtStart) {
  constexpr int kPort = 63, kPort2 = 64;
  platform::serial::ScriptedPeer first([](const std::string& request) { return request; }, "");
  platform::serial::ScriptedPeer second([](const std::string& request) { return request; }, "");
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), first.DevicePath().c_str(), 1);
  ::setenv(("CORVANE_COM" + std::to_string(kPort2)).c_str(), second.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "26\r\n");
  Set("PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort));
  Set("PrefDev.ini", "LASER", "LaserPort2", std::to_string(kPort2));
  Set("PrefDev.ini", "LASER", "UseDoubleLaser", "1");
  Set("PrefDev.ini", "LASER", "InterfaceMode", "0");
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
  EXPECT_EQ(laser2->Port(), kPort2) << "the second laser is on its own port";
  for (XILaserInngu* l : {laser, laser2}) {
    EXPECT_EQ(l->ExternalTriggerMode(), 1) << l->Channel();
    EXPECT_EQ(l->StoredFrequency(), 40000) << "20 kHz is raised to 40 kHz";
    EXPECT_EQ(l->StoredPower(), 60);
  }
  // The card's timing: 40 kHz, pulses of 60 % of the 25 µs period.
  int frequency = 0, pulse1 = 0, pulse2 = 0;
  cutter.Scanner()->GetLaserTiming(&frequency, &pulse1, &pulse2);
  EXPECT_EQ(frequency, 40000);
  EXPECT_EQ(pulse1, 15);
  // Register 12 takes the external trigger, on each laser's own line.
  const std::string trigger = InnguWriteFrame(1, 12, 1);
  EXPECT_TRUE(WaitUntil([&] { return Sent(first, trigger) && Sent(second, trigger); }, 10000));
  program.reset();
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort2)).c_str());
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
  program->Frame().findChild<CFactoryServices*>()->Records().Rights.SetLevel(USER_ADMIN);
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
// no process time counted, no cut or production row, no lamps of the block job's end.
TEST_F(WiredMachineEndToEnd, ATwoDimensionalFlyEndsWithTheJobDoneMessageAlone) {
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  CParaStore& params = program->App().Params();
  params.DevicePara.Info.FlyCutType = 1;
  params.FlyCutPara.Info.UseOnTheFly = 1;
  params.FlyCutPara.Info.LayerOrderCut = 0;
  params.FlyCutPara.Info.ScannerSizeX = params.DevicePara.Info.MaxBlockWidth;
  params.FlyCutPara.Info.ScannerSizeY = params.DevicePara.Info.MaxBlockHeight;
  const int processTime = params.ControlPara.Info.ProcessTime;
  const int cutRows = Rows("CutRecord"), capRows = Rows("CapLog");
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearMarked();
  ASSERT_NO_FATAL_FAILURE(CutAll());
  EXPECT_FALSE(machine.Marked().empty()) << "the fly marked the board";
  EXPECT_EQ(program->App().Cutter().Progress().running, 0);
  EXPECT_EQ(params.ControlPara.Info.ProcessTime, processTime) << "no process time counted";
  EXPECT_EQ(Rows("CutRecord"), cutRows) << "no cut record";
  EXPECT_EQ(Rows("CapLog"), capRows) << "no production row";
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
  ASSERT_NO_FATAL_FAILURE(StartWithBoard());
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  double ox = 0, oy = 0;
  ASSERT_NE(program->App().Cutter().Mcc(), nullptr);
  program->App().Cutter().Mcc()->GetOrigin1(&ox, &oy);
  struct TExtent {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  };
  const auto cut = [&] {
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
  };
  const TExtent plain = cut();
  ASSERT_LT(plain.minX, plain.maxX) << "the board was cut";
  TGlobalParaInfo& g = program->App().Params().GlobalPara.Info;
  g.PlatOffsetX = 0.01;
  g.PlatOffsetY = 0.015;
  TControlParaInfo& c = program->App().Params().ControlPara.Info;
  c.ReduceExpand = 1;
  c.ReduceExpandX = 0.005;
  c.ReduceExpandY = 0;
  const TExtent scaled = cut();
  const double s = 1.015;
  EXPECT_NEAR(scaled.minX, s * plain.minX, 1e-3);
  EXPECT_NEAR(scaled.maxX, s * plain.maxX, 1e-3);
  EXPECT_NEAR(scaled.minY, s * plain.minY, 1e-3);
  EXPECT_NEAR(scaled.maxY, s * plain.maxY, 1e-3);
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

}  // namespace
