// The reel line as the operator drives it: Corvane on a copy of the simulated
// machine's data root set to the two-pull-axis reel machine (type 2) with automation
// on. A DXF piece is opened, the ribbon's reel command opens the reel window, one key
// makes the section job and queues it, the operator types the count, and the panel's
// Start runs the line: the queue counts down, the production log gets one row with the
// count, the controller sees the pulls and the knife cycles.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QContextMenuEvent>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/devices/laser.h"
#include "app/lines/cap_para_dlg.h"
#include "app/lines/cap_task_mgr.h"
#include "app/lines/reel_texts.h"
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/executor/fly_scan_2d.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"
#include "platform/vision/ir_dialog.h"
#include "app/camfiles/job_data.h"
#include <QFileDialog>
#include <QRadioButton>
#include "app/shell/job_selection.h"
#include "app/shell/job_context.h"
#include "app/lines/reel_preview_canvas.h"
#include "app/editing/editor.h"
#include "app/params/job_companion_data.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/process_texts.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/corvane_view.h"
#include "app/vision/locator.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/res/view_commands.h"
#include "engine/api/vextral64.h"
#include "app/shell/program_test_fixture.h"
#include "app/process/settings_password.h"
#include "platform/core/clock.h"
#include "platform/core/profile.h"
#include "platform/serial/scripted_peer.h"
#include "platform/core/text.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

using shell::test::WaitUntil;

std::vector<std::string> ReelLogCounts(const std::filesystem::path& dir) {
  std::vector<std::string> counts;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2((dir / "data").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select ProcessCount from CapLog", -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        counts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return counts;
}

void ReplaceInFile(const std::filesystem::path& file, const std::string& from, const std::string& to) {
  std::string text = cv_testing::ReadFile(file);
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  shell::test::WriteFile(file, text);
}

class ReelEndToEnd : public shell::test::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    ReplaceInFile(home / "PrefDev.ini", "AxisCtrlMode=0", "AxisCtrlMode=2");
    // The pull axes run on and on: no limit switches within reach.
    ReplaceInFile(home / "SimMachine.ini", "NegativeLimit=-80000", "NegativeLimit=-800000000");
    ReplaceInFile(home / "SimMachine.ini", "PositiveLimit=80000", "PositiveLimit=800000000");
    shell::test::WriteFile(home / "GlobalPara.ini",
                           "[SYSTEM]\r\nAutoSplitBlock=0\r\nUseAutoProcess=1\r\nTimeOutChangeOperater=1000000\r\n"
                           "CheckProcessFinishHome=0\r\n");
    shell::test::WriteFile(home / "CoilAutoProc.ini",
                           "[COILAUTOPROC]\r\nFrontMargin=5\r\nBackMargin=5\r\nCoilWidth=200\r\nDistance=300\r\n"
                           "Distance2=300\r\nDetectKnife=0\r\nWorkMode=1\r\nSectionLen1=100\r\nMarkThreeOffset=100\r\n"
                           "MarkCircleDistance=1\r\nMarkWidthOffset=5\r\nMarkWidthOffset2=5\r\n"
                           "PullMatrialPlaceTol=0.6\r\nPullMatrialPlaceSyncTimeOut=20000\r\n");
  }
  void TearDown() override {
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
    ProgramTest::TearDown();
  }
  void Click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
  }

  /// A closed strip `length` long and 40 wide, as a DXF file.
  static void WriteStrip(const std::filesystem::path& file, int length) {
    const std::string x = std::to_string(length);
    shell::test::WriteFile(file, "0\nSECTION\n2\nENTITIES\n"
                                 "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
                                 "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n" + x + "\n20\n0\n"
                                 "0\nVERTEX\n8\n0\n10\n" + x + "\n20\n40\n0\nVERTEX\n8\n0\n10\n0\n20\n40\n0\n"
                                 "SEQEND\n8\n0\n0\nENDSEC\n0\nEOF\n");
  }
  /// Opens the file as the document and waits until its drawing is shown.
  bool OpenAndShow(const std::filesystem::path& file) {
    if (program->OpenDocumentFile(file.string()) != 1) return false;
    CCorvaneDoc& doc = program->Doc();
    return WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000);
  }
  /// Corvane started, a strip `length` long opened from the test folder and the main
  /// window shown.
  void StartOnStrip(const std::string& name, int length) {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    // The reel's settings are the administrator's.
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
    WriteStrip(home / name, length);
    ASSERT_TRUE(OpenAndShow(home / name));
    ASSERT_NO_FATAL_FAILURE(ShowFrame());
  }
  /// Corvane started with its main window shown.
  void StartShown() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    ASSERT_NO_FATAL_FAILURE(ShowFrame());
  }
  void ShowFrame() {
    CMainFrame& frame = program->Frame();
    frame.resize(1400, 900);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  }
  /// Ribbon "卷料参数" (1950) and the reel window it opens (null when none).
  CCapParaDlg* OpenReelWindow(CMainFrame& frame) {
    Click(frame.Ribbon()->Button(1950));
    QCoreApplication::processEvents();
    return dynamic_cast<CCapParaDlg*>(program->View().Dialogs().Find("CCapParaDlg"));
  }

  /// The window's password button answered with the settings password.
  void Unlock(QWidget* window, const char* button = "1377") {
    const std::string password = LoadSettingsPassword(home.Path());
    shell::test::AnswerPassword(QString::fromStdString(password));
    Click(window->findChild<QAbstractButton*>(button));
  }
  /// One-key section data, as the operator makes it: password, then the button.
  void MakeSectionJob(CCapParaDlg* dialog) {
    ASSERT_NO_FATAL_FAILURE(Unlock(dialog));
    Click(dialog->findChild<QAbstractButton*>("2142"));
    QCoreApplication::processEvents();
  }
  /// The reel window opened from the ribbon with the section job queued to run `count`
  /// times.
  void QueueSectionJob(CMainFrame& frame, const char* count, CCapParaDlg** opened) {
    CCapParaDlg* dialog = OpenReelWindow(frame);
    ASSERT_NE(dialog, nullptr);
    ASSERT_NO_FATAL_FAILURE(MakeSectionJob(dialog));
    ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
    auto* list = dialog->findChild<QTableWidget*>("1503");
    ASSERT_NE(list, nullptr);
    list->item(0, 2)->setText(count);
    *opened = dialog;
  }

  /// The one-key section job of a strip 150 long puts its marks at (100, 205) and
  /// (200, -5) of the sheet. The first section cuts where the sheet was laid; the
  /// second, after the sheet has been pulled on by one section (100), locates again:
  /// the camera finds the marks 100 further back.
  static void LayTheSecondSectionsMarks() {
    platform::machine::Machine& machine = platform::machine::Machine::Instance();
    machine.ClearFiducials();
    machine.AddFiducial({0, 205, "mark"});
    machine.AddFiducial({100, -5, "mark"});
  }

  std::string PromptTexts() {
    std::string all;
    for (const auto& p : prompts.Prompts()) all += p.text + " | ";
    return all;
  }

  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
  std::unique_ptr<CCorvaneProgram> program;
};

TEST_F(ReelEndToEnd, OneKeySectionJobRunsThroughTheLineAndIsLogged) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CMainFrame& frame = program->Frame();
  ASSERT_EQ(program->App().Params().DevicePara.Info.AxisCtrlMode.Get(), 2);

  // Ribbon "卷料参数" opens the reel window.
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr) << "ribbon 1950 on machine type 2 opens 418";
  EXPECT_EQ(dialog->objectName(), "418");
  ASSERT_TRUE(dialog->isVisible());

  // One key (behind the password): sections, locate points, the section job saved and
  // queued.
  ASSERT_NO_FATAL_FAILURE(MakeSectionJob(dialog));
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
  EXPECT_EQ(dialog->Queue().rows[0].path, "D:\\cvn文件\\piece.cvn");
  EXPECT_EQ(program->App().Params().CoilAutoProc.Info.ManySectionCut.Get(), 1) << "150 long in sections of 100";
  auto* list = dialog->findChild<QTableWidget*>("1503");
  ASSERT_NE(list, nullptr);
  list->item(0, 2)->setText("2");
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "2");
  dialog->resize(1300, 700);
  QCoreApplication::processEvents();
  // The picture goes beside the test program (the one in app/lines/pictures was taken so).
  EXPECT_TRUE(dialog->grab().save(QString::fromStdString((std::filesystem::current_path() / "reel_dialog.png").string())));

  // The platform window through its button.
  Click(dialog->findChild<QAbstractButton*>("1939"));
  QCoreApplication::processEvents();
  EXPECT_NE(program->View().Dialogs().Find("CPlatformDialog"), nullptr) << "button 1939 opens 425";

  ASSERT_NO_FATAL_FAILURE(LayTheSecondSectionsMarks());

  // Automation on, Start: the line's jobs split themselves.
  platform::varnel::SimController::Get(1).ClearLog();
  TGlobalParaInfo& global = program->App().Params().GlobalPara.Info;
  const int split = program->App().Params().DevicePara.Info.FlyCutType.Get() == 1 ? 0 : 1;
  global.AutoSplitBlock = 1 - split;
  dialog->TakeSharedSwitches();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  EXPECT_EQ(global.AutoSplitBlock.Get(), split);
  EXPECT_EQ(dialog->SharedSwitches().autoSplitBlock, global.AutoSplitBlock.Get());
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << "the line ended" << PromptTexts();
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "0");
  EXPECT_EQ(ReelLogCounts(home.Path()), (std::vector<std::string>{"2"})) << PromptTexts();
  EXPECT_TRUE(program->App().Locator().IsLocated(1)) << "the last section was located on its marks";
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "#4hmz"), log.end()) << "head 2 pulls on axis 4";
  EXPECT_NE(std::find(log.begin(), log.end(), "M31=1"), log.end()) << "knife 2 cut";
}

// With the material check on and nothing on the reel, the line raises the alarm once
// after its polls, pauses through the panel and waits there; Continue lets it look for
// material again, and without any it alarms and pauses once more. Stop then ends the run.
TEST_F(ReelEndToEnd, WithoutMaterialTheLineAlarmsOnceAndWaitsForContinue) {
  ReplaceInFile(home / "CoilAutoProc.ini", "DetectKnife=0", "DetectKnife=0\r\nPullOutMatrial=1");
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(QueueSectionJob(frame, "1", &dialog));
  platform::varnel::SimController& sim = platform::varnel::SimController::Get(1);
  sim.SetVariable('M', 63, 0);
  auto button = [&](int id) { return qobject_cast<QAbstractButton*>(frame.Panel()->Control(id)); };
  auto alarms = [&] {
    int n = 0;
    for (const auto& p : prompts.Prompts()) n += p.text == "检测没有料，将暂停加工，请处理";
    return n;
  };
  auto materialPolls = [&sim] {
    const std::vector<std::string> log = sim.Log();
    return std::count(log.begin(), log.end(), "M63");
  };
  Click(button(1940));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return alarms() >= 1 && button(shell::test::kContinue)->isEnabled(); }, 60000))
      << PromptTexts();
  sim.ClearLog();
  // Unanswered, the line stays paused: no further polls, no second alarm.
  QTest::qWait(500);
  EXPECT_EQ(alarms(), 1);
  EXPECT_EQ(materialPolls(), 0);
  EXPECT_TRUE(modes.IsRunning(IProductionModes::Reel));

  Click(button(shell::test::kContinue));
  ASSERT_TRUE(WaitUntil([&] { return alarms() >= 2 && button(shell::test::kContinue)->isEnabled(); }, 60000))
      << "the line looked for material again";
  EXPECT_GE(materialPolls(), 36);
  Click(button(shell::test::kStop));
  // Stop greys out Pause and Continue at once; Start and Stop wait for the end of the run.
  const TPanelButtons stopped = frame.Control()->Buttons();
  EXPECT_FALSE(stopped.pause);
  EXPECT_FALSE(stopped.resume);
  EXPECT_FALSE(stopped.start);
  EXPECT_TRUE(stopped.stop);
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 60000)) << PromptTexts();
  EXPECT_TRUE(WaitUntil([&] { return button(shell::test::kStart)->isEnabled() && !button(shell::test::kStop)->isEnabled(); }, 10000));
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "1") << "nothing was cut";
}

// A knife that finds no cut signal pauses the line as the operator's Pause does: the
// panel's pause outputs (bit 4 off, bit 3 on) and its log line; Continue goes on.
TEST_F(ReelEndToEnd, AKnifeWithoutItsCutSignalPausesThroughThePanel) {
  ReplaceInFile(home / "CoilAutoProc.ini", "DetectKnife=0", "DetectKnife=1");
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(QueueSectionJob(frame, "2", &dialog));
  ASSERT_NO_FATAL_FAILURE(LayTheSecondSectionsMarks());
  platform::varnel::SimController& sim = platform::varnel::SimController::Get(1);
  sim.SetVariable('M', 69, 0);
  struct TLines : ICustomOutputDest {
    TLines() { CLogger::GetInstance()->SetSink(this); }
    ~TLines() override { CLogger::GetInstance()->SetSink(nullptr); }
    void output(const std::string& text, int) override {
      std::lock_guard<std::mutex> lock(mutex);
      lines.push_back(text);
    }
    int Count(const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      return static_cast<int>(std::count(lines.begin(), lines.end(), line + "\n"));
    }
    std::mutex mutex;
    std::vector<std::string> lines;
  } log;
  auto button = [&](int id) { return qobject_cast<QAbstractButton*>(frame.Panel()->Control(id)); };
  auto noSignalAlarms = [&] {
    int n = 0;
    for (const auto& p : prompts.Prompts())
      for (int head : {1, 2}) n += p.text == platform::FormatC(reel_text::Text(reel_text::kNoCutSignal).c_str(), head);
    return n;
  };
  auto output = [&sim](int bit) { return (static_cast<long long>(sim.Variable('M', 39)) >> bit) & 1; };
  const std::string pauseLine = process_text::Text(process_text::kPause);
  Click(button(1940));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return noSignalAlarms() >= 1 && button(shell::test::kContinue)->isEnabled(); }, 120000))
      << PromptTexts();
  EXPECT_EQ(output(4), 0) << "the panel's pause switches output 4 off";
  EXPECT_EQ(output(3), 1) << "and output 3 on";
  EXPECT_EQ(log.Count(pauseLine), 1) << "the panel's pause logs itself";
  EXPECT_FALSE(button(shell::test::kPause)->isEnabled());

  // Continue lets the knife look for its signal again; still without it, the line
  // pauses through the panel once more, and Stop ends the run.
  Click(button(shell::test::kContinue));
  ASSERT_TRUE(WaitUntil([&] { return noSignalAlarms() >= 2 && button(shell::test::kContinue)->isEnabled(); }, 60000))
      << PromptTexts();
  EXPECT_EQ(log.Count(pauseLine), 2);
  EXPECT_EQ(output(3), 1);
  Click(button(shell::test::kStop));
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 60000)) << PromptTexts();
}

// On a machine whose HwConf.dat names the picosecond laser (38), the line gives the
// laser its power before it starts, and checks the power the laser reads back against
// layer one's: a laser far off stops the line with its fault.
TEST_F(ReelEndToEnd, ThePicosecondLaserTakesItsPowerFirstAndItsReadBackStopsTheLine) {
  constexpr int kPort = 58;
  platform::serial::ScriptedPeer laser(
      [](const std::string& request) -> std::string {
        if (request.rfind("SPO?", 0) == 0) return "SPO?   999\r\n";
        if (request.rfind("F?", 0) == 0) return "F?   50\r\n";
        return "OK\r\n";
      },
      "\r\n");
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "38\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CMainFrame& frame = program->Frame();
  ASSERT_NE(program->App().Cutter().Laser(), nullptr);
  ASSERT_STREQ(program->App().Cutter().Laser()->GetName(), "LASER_GUOSHEN_PICOSECOND");
  CCapParaDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(QueueSectionJob(frame, "2", &dialog));
  platform::varnel::SimController::Get(1).ClearLog();
  const size_t before = laser.Requests().size();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << "the line ended";

  const std::vector<std::string> all = laser.Requests();
  const std::vector<std::string> requests(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  ASSERT_FALSE(requests.empty());
  // The run's first word to the laser is layer one's power, before any frequency of a
  // sheet.
  const int layerOne = static_cast<int>(program->App().LayerParaTable().m_layers[1].Power);
  ASSERT_GT(layerOne, 0);
  EXPECT_EQ(requests.front(), "SPO" + std::to_string(layerOne) + "\r\n");
  EXPECT_NE(std::find(requests.begin(), requests.end(), "SPO?\r\n"), requests.end()) << "the power is read back";
  const std::string fault = "国神激光器功率报警不能加工";
  EXPECT_NE(PromptTexts().find(fault), std::string::npos) << PromptTexts();
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_EQ(std::find(log.begin(), log.end(), "M31=1"), log.end()) << "no sheet was cut";
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "2");
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
}

// A laser of hardware 32 answers in binary frames over its serial port; the peer plays it
// in real time, so this line runs on the real clock. A status code the laser reports as a
// fault stops the line before any sheet is cut, with the laser's own fault text.
class ReelBinaryStatusLaser : public ReelEndToEnd {
 protected:
  platform::RealClock realClock;
  platform::ScopedClock onRealClock{realClock};
};

TEST_F(ReelBinaryStatusLaser, AFaultCodeOfTheLaserStopsTheLine) {
  constexpr int kPort = 59;
  // The panel's Start asks first and is told all is well; the line's own check then
  // hears the fault.
  std::atomic<int> statusQueries{0};
  platform::serial::ScriptedPeer laser(
      [&statusQueries](const std::string& request) -> std::string {
        // 55, group, command, 03, three data bytes, sum: the status query (46 34) gets the
        // code in byte 5; every other frame is acknowledged with its own bytes.
        if (request.size() >= 3 && static_cast<unsigned char>(request[1]) == 0x46 &&
            static_cast<unsigned char>(request[2]) == 0x34) {
          const char code = statusQueries++ == 0 ? 0 : 1;
          return std::string("\x55\x46\x34\x03\x00", 5) + code + std::string(4, '\0');
        }
        return request;
      },
      "");
  ::setenv(("CORVANE_COM" + std::to_string(kPort)).c_str(), laser.DevicePath().c_str(), 1);
  shell::test::WriteFile(home / "HwConf.dat", "32\r\n");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "LASER", "LaserPort", std::to_string(kPort)));
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CMainFrame& frame = program->Frame();
  ASSERT_NE(program->App().Cutter().Laser(), nullptr);
  ASSERT_STREQ(program->App().Cutter().Laser()->GetName(), "LASER_YPP_GN_20");
  CCapParaDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(QueueSectionJob(frame, "2", &dialog));
  platform::varnel::SimController::Get(1).ClearLog();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  // The fault is found as the line starts, so the line may end before a look sees it run.
  const std::string fault = "华快激光器：1 FPGA 通信异常，不能加工";
  ASSERT_TRUE(WaitUntil(
      [&] { return PromptTexts().find(fault) != std::string::npos && !modes.IsRunning(IProductionModes::Reel); },
      120000))
      << PromptTexts();

  EXPECT_GE(statusQueries.load(), 2) << "the line asked the laser for its status";
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_EQ(std::find(log.begin(), log.end(), "M31=1"), log.end()) << "no sheet was cut";
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "2");
  ::unsetenv(("CORVANE_COM" + std::to_string(kPort)).c_str());
}

// Ends the test program when a step hangs, so that a hang is a failure, not a stall.
class HangGuard {
 public:
  explicit HangGuard(int seconds, std::string what) : what_(std::move(what)) {
    thread_ = std::thread([this, seconds] {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return finished_; })) {
        std::fprintf(stderr, "hung: %s\n", what_.c_str());
        std::_Exit(3);
      }
    });
  }
  ~HangGuard() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

TEST_F(ReelEndToEnd, ReelWindowShowsTheLogAndEndsTheProgramDuringARun) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("long.dxf", 150));
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

  // The panel's switches reach the window's copies.
  TGlobalParaInfo& global = program->App().Params().GlobalPara.Info;
  global.NoAllProcess = 1;
  dialog->TakeSharedSwitches();
  ASSERT_EQ(dialog->SharedSwitches().noAllProcess, 1);
  frame.HandleMessage(TWindowMessage{WM_RESET_MARK_LIST, 0, 0});
  EXPECT_EQ(dialog->SharedSwitches().noAllProcess, 0) << "the mark list reset clears the copy too";
  global.NoAllProcess = 1;  // the run below cuts everything

  // The password, then the production log over the window.
  const std::string password = LoadSettingsPassword(home.Path());
  shell::test::AnswerPassword(QString::fromStdString(password));
  Click(dialog->findChild<QAbstractButton*>("1377"));
  std::string logWindow;
  QWidget* logParent = nullptr;
  QTimer::singleShot(0, dialog, [&logWindow, &logParent] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      logWindow = modal->objectName().toStdString();
      logParent = modal->parentWidget();
      modal->close();
    }
  });
  Click(dialog->findChild<QAbstractButton*>("2067"));
  EXPECT_EQ(logWindow, "491") << "2067 opens the production log";
  EXPECT_EQ(logParent, dialog);
  // The view's data optimisation window.
  Click(dialog->findChild<QAbstractButton*>("2072"));
  QCoreApplication::processEvents();
  EXPECT_NE(program->View().Dialogs().Find("CDataOptimizeDlg"), nullptr) << "2072 opens 533";

  // A long queue row, its count typed into the cell.
  Click(dialog->findChild<QAbstractButton*>("2142"));
  QCoreApplication::processEvents();
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
  auto* list = dialog->findChild<QTableWidget*>("1503");
  const QRect cell = list->visualItemRect(list->item(0, 2));
  // The first click selects the row, the double click opens the count.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  auto* count = dialog->findChild<QLineEdit*>("1702");
  ASSERT_TRUE(count && count->isVisible());
  QTest::keyClick(count, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(count, "500");
  QTest::keyClick(count, Qt::Key_Return);
  ASSERT_EQ(dialog->Queue().rows[0].remaining, "500");
  LayTheSecondSectionsMarks();

  platform::varnel::SimController::Get(1).ClearLog();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([] {
    const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
    return std::find(log.begin(), log.end(), "M31=1") != log.end();
  }, 120000)) << "a knife cycle ran" << PromptTexts();

  // Command 2563 ends the program without the exit question while the line runs.
  HangGuard guard(240, "closing the program during a reel run");
  const size_t promptsBefore = prompts.Prompts().size();
  dialog->findChild<QAbstractButton*>("2563")->click();
  ASSERT_TRUE(WaitUntil([&frame] { return !frame.isVisible(); }, 120000)) << "the program closed";
  for (size_t i = promptsBefore; i < prompts.Prompts().size(); ++i)
    EXPECT_EQ(prompts.Prompts()[i].buttons == IPromptService::ButtonsYesNo, false) << prompts.Prompts()[i].text;
  EXPECT_TRUE(WaitUntil([&modes] { return !modes.IsRunning(IProductionModes::Reel); }, 60000))
      << "closing stopped the line";
  program.reset();
}

// Closing the program's main window while the line asks the operator whether to pause
// after the sheet (box 2060 ticked): the reel window goes with the program while the
// question is still open, and the line, answered only then, ends without reaching the
// window it had and without another pass, before the panel goes.
TEST_F(ReelEndToEnd, ClosingWhileTheLineAsksWhetherToPauseEndsItWithoutTheGoneReelWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(QueueSectionJob(frame, "500", &dialog));
  ASSERT_NO_FATAL_FAILURE(LayTheSecondSectionsMarks());
  CCapTaskMgr* manager = dialog->Services().manager;
  ASSERT_NE(manager, nullptr);
  auto isSheetQuestion = [](const std::string& text) {
    for (int language : {1, 2, 3})
      if (text == reel_text::Text(reel_text::kSheetPauseAsk, language)) return true;
    return false;
  };
  // The operator answers the question only once the reel window has gone.
  std::atomic<bool> asked{false}, answeredWithoutWindow{false};
  prompts.m_onPrompt = [&](const IPromptService::TPrompt& prompt) {
    if (!isSheetQuestion(prompt.text) || asked.exchange(true)) return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (manager->Window() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    answeredWithoutWindow = manager->Window() == nullptr;
  };
  auto* sheetPause = dialog->findChild<QCheckBox*>("2060");
  ASSERT_NE(sheetPause, nullptr);
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  // The run clears the box as it begins: the operator ticks it while the line runs.
  ASSERT_TRUE(WaitUntil([&] {
    if (!sheetPause->isChecked()) sheetPause->setChecked(true);
    return asked.load();
  }, 120000)) << "the pause question" << PromptTexts();
  const int passes = frame.Control()->Cycles();
  // What stands when the reel window has gone, before the panel goes with the frame.
  bool lineRanOn = true;
  int passesThen = -1;
  QObject::connect(dialog, &QObject::destroyed, [&] {
    lineRanOn = manager->IsRunning();
    passesThen = frame.Control()->Cycles();
  });

  HangGuard guard(240, "closing the program while the reel line asks");
  frame.m_bExitWithoutAsking = 1;
  frame.close();
  program.reset();
  prompts.m_onPrompt = nullptr;
  EXPECT_TRUE(answeredWithoutWindow) << "the question was answered after the reel window had gone";
  EXPECT_FALSE(lineRanOn) << "the line ended before the panel went";
  EXPECT_EQ(passesThen, passes) << "the stopped line began no pass after the question";
}

TEST_F(ReelEndToEnd, TheCameraPowerCheckMarksItsPatternAfterEachSheet) {
  // The camera check every sheet; the camera finds nothing, so each check raises its
  // alarm and the line goes on.
  std::string coil = cv_testing::ReadFile(home / "CoilAutoProc.ini");
  coil += "RecogniseCheckPower=1\r\nPowerCheckFreq=1\r\nMarkCodePosX=20\r\nMarkCodePosY=10\r\nMarkSize=1\r\n"
          "RecogniseMode=Default\r\n";
  shell::test::WriteFile(home / "CoilAutoProc.ini", coil);
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CMainFrame& frame = program->Frame();
  ASSERT_EQ(program->App().Params().CoilAutoProc.Info.RecogniseCheckPower.Get(), 1);
  CCapParaDlg* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(QueueSectionJob(frame, "2", &dialog));
  LayTheSecondSectionsMarks();

  platform::machine::Machine::Instance().ClearMarked();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << "the line ended" << PromptTexts();
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "0");
  EXPECT_EQ(ReelLogCounts(home.Path()), (std::vector<std::string>{"2"})) << PromptTexts();
  int alarms = 0;
  for (const auto& p : prompts.Prompts()) alarms += p.text == "通过相机识别标记点，识别失败，功率异常";
  EXPECT_EQ(alarms, 4) << "one check per pass, two sections of each of two sheets: " << PromptTexts();
  // The pattern went to the scan board: a jump to (-0.5, 0) and a full circle about the
  // field centre, once per check. Counted in the board's own lines: the controller's
  // log also holds the status polls of the line's two hours, more than it keeps.
  int patterns = 0;
  std::string lastMove;
  for (const std::string& l : platform::varnel::SimController::Get(1).BoardLines()) {
    if (l.rfind("G02X-0.5000Y-0.0000I0.5000J0.0000", 0) == 0) patterns += lastMove == "G01X-0.5000Y0.0000";
    if (l.size() > 2 && l.rfind("G0", 0) == 0 && (l[2] == '1' || l[2] == '2')) lastMove = l;
  }
  EXPECT_EQ(patterns, 4) << "the test pattern of each check reached the scan board";
}

// The line reopening its section job takes the job's sections into the reel window;
// the operator opening it by hand leaves the window's sections as they are.
TEST_F(ReelEndToEnd, AnOpenedSectionJobRefillsTheReelWindowsSections) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 250));
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  // One key saves the section job with its companion data.
  ASSERT_NO_FATAL_FAILURE(MakeSectionJob(dialog));
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
  TCoilAutoProcInfo& coil = program->App().Params().CoilAutoProc.Info;
  const int sections = coil.ManySectionCut.Get();
  ASSERT_EQ(sections, 2) << "250 long in sections of 100";

  // Other sections on screen and in memory, then the saved job opened again by hand.
  coil.SectionLen1 = 7;
  coil.ManySectionCut = 0;
  dialog->ShowSectionLengths({});
  coil.CapOpenFilecvn = 0;
  ASSERT_EQ(program->OpenDocumentFile("D:\\cvn文件\\piece.cvn"), 1) << PromptTexts();
  EXPECT_DOUBLE_EQ(coil.SectionLen1.Get(), 7) << "opening a job by hand changed the reel's sections";
  EXPECT_EQ(coil.ManySectionCut.Get(), 0);
  auto* combo = dialog->findChild<QComboBox*>("2628");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 0);

  // The line reopening its own job refills the window.
  coil.CapOpenFilecvn = 1;
  ASSERT_EQ(program->OpenDocumentFile("D:\\cvn文件\\piece.cvn"), 1) << PromptTexts();
  EXPECT_EQ(coil.CapOpenFilecvn.Get(), 0);
  EXPECT_DOUBLE_EQ(coil.SectionLen1.Get(), 100);
  EXPECT_EQ(coil.ManySectionCut.Get(), sections);
  ASSERT_EQ(combo->count(), sections + 1) << "the table's values 0..count";
  const CJobCompanionData& companion = program->App().Companion();
  for (int i = 0; i <= sections; ++i)
    EXPECT_EQ(combo->itemText(i).toStdString(), platform::FormatC("%.3f", companion.SectionValues[i].Get()));
  EXPECT_EQ(combo->currentIndex(), 0);
}

// The line's move to the next section (the reel window's job command 3) puts the job's
// origin on by the section's offset, along the sheet or across it as LengthAways says,
// so every contour lies that much nearer; command 4 takes the move back.
TEST_F(ReelEndToEnd, TheSectionMoveCarriesTheJobOnAndItsUndoBringsItBack) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 250));
  CCapParaDlg* dialog = OpenReelWindow(program->Frame());
  ASSERT_NE(dialog, nullptr);
  ASSERT_NO_FATAL_FAILURE(MakeSectionJob(dialog));
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
  TCoilAutoProcInfo& coil = program->App().Params().CoilAutoProc.Info;
  ASSERT_EQ(coil.LengCutType.Get(), 0);
  ASSERT_GT(coil.ManySectionCut.Get(), 0);
  const auto jobBox = [this] {
    TBoundRect all;
    ForEachJobDrill(program->Doc().m_jobData, [&all](const Handle(DVDrill)& d) {
      const TBoundRect r = d->GetOutsideRect(1);
      all.Widen(r.fMinX, r.fMinY);
      all.Widen(r.fMaxX, r.fMaxY);
    });
    return all;
  };
  const TBoundRect before = jobBox();
  ASSERT_LT(before.fMinX, before.fMaxX) << "the job has contours";
  CCapTaskMgr* manager = dialog->Services().manager;
  ASSERT_NE(manager, nullptr);
  for (const int along : {0, 1}) {
    coil.LengthAways = along;
    manager->NextSection();
    const double move = manager->SectionMove();
    ASSERT_GT(move, 0) << "a section further on";
    dialog->JobCommand(3);
    const TBoundRect moved = jobBox();
    const double dx = along ? 0 : -move, dy = along ? -move : 0;
    EXPECT_NEAR(moved.fMinX, before.fMinX + dx, 1e-6) << along;
    EXPECT_NEAR(moved.fMaxX, before.fMaxX + dx, 1e-6) << along;
    EXPECT_NEAR(moved.fMinY, before.fMinY + dy, 1e-6) << along;
    EXPECT_NEAR(moved.fMaxY, before.fMaxY + dy, 1e-6) << along;
    dialog->JobCommand(4);
    const TBoundRect back = jobBox();
    EXPECT_NEAR(back.fMinX, before.fMinX, 1e-6) << along;
    EXPECT_NEAR(back.fMinY, before.fMinY, 1e-6) << along;
  }
}

// On the two-head machine the head radio also switches the camera: locating on head 2
// uses head 2's camera.
TEST_F(ReelEndToEnd, TheHeadRadioSwitchesTheCamera) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  TDeviceParaInfo& device = program->App().Params().DevicePara.Info;
  device.LeftCCDID = 0;
  device.RightCCDID = 1;
  auto* vision = dynamic_cast<IR_LMI_HEXSIGHT*>(program->App().Cutter().Vision());
  ASSERT_NE(vision, nullptr);
  ASSERT_NE(vision->Window(), nullptr);
  auto* head2 = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(1494));
  ASSERT_NE(head2, nullptr);
  QTest::mouseClick(head2, Qt::LeftButton, {}, QPoint(5, head2->height() / 2));
  EXPECT_EQ(device.UsingCCDID.Get(), 1);
  EXPECT_EQ(vision->Window()->SelectedCamera(), 1) << "head 2's scale on head 1's camera";
  auto* head1 = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(1493));
  ASSERT_NE(head1, nullptr);
  QTest::mouseClick(head1, Qt::LeftButton, {}, QPoint(5, head1->height() / 2));
  EXPECT_EQ(vision->Window()->SelectedCamera(), 0);
}

// The panel's run state locks the reel window's queue and unlocks it when idle.
TEST_F(ReelEndToEnd, ThePanelsRunStateLocksTheReelWindow) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 250));
  CCapParaDlg* dialog = OpenReelWindow(program->Frame());
  ASSERT_NE(dialog, nullptr);
  QWidget* queueAdd = dialog->findChild<QWidget*>("1697");
  ASSERT_NE(queueAdd, nullptr);
  ASSERT_TRUE(queueAdd->isEnabled());
  CProcessDialog* panel = program->Frame().Panel();
  ASSERT_NE(panel, nullptr);
  panel->SetRunState(true);
  QCoreApplication::processEvents();
  EXPECT_FALSE(queueAdd->isEnabled()) << "the reel window stays editable while a run is active";
  panel->SetRunState(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(queueAdd->isEnabled());
}

TEST_F(ReelEndToEnd, TheReelCanvasShowsTheQueuedPieceAndItsMenuOpensItTurned) {
  ReplaceInFile(home / "CoilAutoProc.ini", "WorkMode=1", "WorkMode=1\r\nRotate=1");
  const std::filesystem::path piece = home / "wide.dxf";
  shell::test::WriteFile(home / "CapAutoProcessFile.dat",
                         "FileName=" + piece.string() + ",CountAll=2,Pluse=2,WHSize=40.000*100.000,Area=0.0100,\n");
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  WriteStrip(piece, 100);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  auto* canvas = dialog->findChild<CReelPreviewCanvas*>("2105");
  ASSERT_NE(canvas, nullptr) << "the reel window carries its own canvas";
  ASSERT_NE(canvas->Window(), nullptr);

  // The queue's first piece is shown turned when the window opens.
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
  EXPECT_EQ(canvas->EntityCount(), 1) << "the canvas shows the first queued piece";
  EXPECT_TRUE(program->Doc().m_strPathName != piece.string()) << "showing a piece leaves the document alone";

  // Menu 1961 on the row opens the piece as the document, turned as the reel runs it.
  auto* list = dialog->findChild<QTableWidget*>("1503");
  ASSERT_NE(list, nullptr);
  const QPoint at = list->visualRect(list->model()->index(0, 1)).center();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &menuEvent);
  auto* menu = dialog->findChild<QMenu*>("451");
  ASSERT_NE(menu, nullptr);
  QAction* preview = menu->findChild<QAction*>("1961");
  ASSERT_NE(preview, nullptr);
  menu->hide();
  preview->trigger();
  CCorvaneDoc& doc = program->Doc();
  ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
  EXPECT_EQ(doc.m_strPathName, piece.string());
  EXPECT_EQ(program->App().Params().CoilAutoProc.m_bPreviewOpened, 0) << "the view took the mark";
  TJobContext& job = program->View().JobContext();
  SelectAllDrills(job);
  TBoundRect box;
  ASSERT_TRUE(job.pEditor && job.pEditor->GetSelectionRect(box));
  EXPECT_NEAR(box.fMaxX - box.fMinX, 40, 1e-3) << "opened turned as the reel runs it";
  EXPECT_NEAR(box.fMaxY - box.fMinY, 100, 1e-3);
}

// A Gerber piece in the queue: the reel window's menu opens it as the document, turned
// by a quarter as the reel runs it when Rotate is set, as a DXF piece is.
TEST_F(ReelEndToEnd, AQueuedGerberPieceOpensTurnedWhenRotateIsSet) {
  ReplaceInFile(home / "CoilAutoProc.ini", "WorkMode=1", "WorkMode=1\r\nRotate=1");
  const std::filesystem::path piece = home / "wide.gbr";
  // A closed outline 100 along X and 40 across, drawn with a hair-thin aperture.
  shell::test::WriteFile(piece, "%FSLAX46Y46*%\n%MOMM*%\nG01*\n%ADD10C,0.001*%\nD10*\nX0Y0D02*\n"
                                "X100000000Y0D01*\nX100000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\nM02*\n");
  shell::test::WriteFile(home / "CapAutoProcessFile.dat",
                         "FileName=" + piece.string() + ",CountAll=2,Pluse=2,WHSize=40.000*100.000,Area=0.0100,\n");
  ASSERT_NO_FATAL_FAILURE(StartShown());
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();

  auto* list = dialog->findChild<QTableWidget*>("1503");
  ASSERT_NE(list, nullptr);
  const QPoint at = list->visualRect(list->model()->index(0, 1)).center();
  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list->viewport(), &menuEvent);
  auto* menu = dialog->findChild<QMenu*>("451");
  ASSERT_NE(menu, nullptr);
  QAction* preview = menu->findChild<QAction*>("1961");
  ASSERT_NE(preview, nullptr);
  menu->hide();
  preview->trigger();
  CCorvaneDoc& doc = program->Doc();
  ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
  EXPECT_EQ(doc.m_strPathName, piece.string());
  EXPECT_EQ(program->App().Params().CoilAutoProc.m_bPreviewOpened, 0) << "the view took the mark";
  TJobContext& job = program->View().JobContext();
  SelectAllDrills(job);
  TBoundRect box;
  ASSERT_TRUE(job.pEditor && job.pEditor->GetSelectionRect(box)) << "the Gerber outline is a contour";
  EXPECT_NEAR(box.fMaxX - box.fMinX, 40, 0.01) << "opened turned as the reel runs it";
  EXPECT_NEAR(box.fMaxY - box.fMinY, 100, 0.01);
}


// ---- the reel line's windows and runs, Part by Part, as the operator reaches them ----

/// A Gerber strip `length` long and 40 wide: read at once, so a queued row of it runs.
void WriteGerberStrip(const std::filesystem::path& file, int length) {
  const std::string x = std::to_string(length) + "000000";
  shell::test::WriteFile(file, "%FSLAX46Y46*%\n%MOMM*%\nG01*\n%ADD10C,0.001*%\nD10*\nX0Y0D02*\n"
                               "X" + x + "Y0D01*\nX" + x + "Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\nM02*\n");
}

int CountLines(const std::vector<std::string>& log, const std::string& line) {
  return static_cast<int>(std::count(log.begin(), log.end(), line));
}

TEST_F(ReelEndToEnd, TheReelWindowLocksItsParametersUntilThePasswordAndSavesThem) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CCapParaDlg* dialog = OpenReelWindow(program->Frame());
  ASSERT_NE(dialog, nullptr);
  auto control = [dialog](const char* id) { return dialog->findChild<QWidget*>(id); };
  // Locked: the delays, margins and the one-key button; the prompts and the tail
  // mode are the operator's at any time.
  for (const char* id : {"1504", "1506", "1695", "2142", "2199", "1944"})
    EXPECT_FALSE(control(id)->isEnabled()) << id;
  for (const char* id : {"2111", "2119", "2118", "2120", "1692", "1697"}) EXPECT_TRUE(control(id)->isEnabled()) << id;

  ASSERT_NO_FATAL_FAILURE(Unlock(dialog));
  for (const char* id : {"1504", "1506", "1695", "2142", "2199", "1944"}) EXPECT_TRUE(control(id)->isEnabled()) << id;
  EXPECT_FALSE(control("1954")->isEnabled()) << "never lengthwise on the two-axis machine";
  qobject_cast<QLineEdit*>(control("1506"))->setText("abc");
  qobject_cast<QLineEdit*>(control("1695"))->setText("7.5");
  const size_t before = prompts.Prompts().size();
  Click(dialog->findChild<QAbstractButton*>("1692"));
  ASSERT_GT(prompts.Prompts().size(), before);
  EXPECT_EQ(prompts.Prompts().back().text, "保存成功");
  const std::string ini = cv_testing::ReadFile(home / "CoilAutoProc.ini");
  EXPECT_NE(ini.find("KinfeDownDelay=0"), std::string::npos) << "a text that is no number saves as 0";
  EXPECT_NE(ini.find("FrontMargin=7.5"), std::string::npos) << ini;
  EXPECT_TRUE(std::filesystem::exists(home / "CapAutoProcessFile.dat")) << "saving writes the queue too";

  // Shown again: locked again shortly after.
  dialog->hide();
  Click(program->Frame().Ribbon()->Button(1950));
  EXPECT_TRUE(WaitUntil([&] { return !control("1504")->isEnabled(); }, 5000)) << "relocked after the show";
  EXPECT_FALSE(control("2142")->isEnabled());
}

TEST_F(ReelEndToEnd, TheQueueAddsMeasuresReordersAndDeletesItsFiles) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  WriteStrip(home / "a.dxf", 120);
  WriteGerberStrip(home / "b.gbr", 90);
  CCapParaDlg* dialog = OpenReelWindow(program->Frame());
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->Queue().rows.empty());
  program->App().Params().CoilAutoProc.Info.ManySectionCut = 3;

  // Add: the file dialog takes both files.
  const std::string dir = home.Path().string();
  QTimer::singleShot(0, dialog, [dir] {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!files) return;
    files->setDirectory(QString::fromStdString(dir));
    files->selectFile("\"a.dxf\" \"b.gbr\"");
    static_cast<QDialog*>(files)->accept();
  });
  Click(dialog->findChild<QAbstractButton*>("1697"));
  ASSERT_TRUE(WaitUntil([dialog] { return dialog->Queue().rows.size() == 2; }, 20000)) << PromptTexts();
  EXPECT_EQ(dialog->Queue().rows[0].size, "120.000*40.000");
  EXPECT_NEAR(std::stod(dialog->Queue().rows[1].size), 90, 0.01);
  EXPECT_EQ(dialog->Queue().rows[0].total, "0");
  EXPECT_EQ(program->App().Params().CoilAutoProc.Info.ManySectionCut.Get(), 0) << "files without sections";
  int contours = 0;
  ForEachJobDrill(program->Doc().m_jobData, [&contours](const Handle(DVDrill)&) { ++contours; });
  EXPECT_EQ(contours, 0) << "the Gerber file opened to be measured does not stay the document";
  EXPECT_EQ(dialog->Services().manager->m_queueIdle.load(), 1);

  // A double click on a size cell moves the row to the top; one on the count cell
  // opens its count.
  auto* list = dialog->findChild<QTableWidget*>("1503");
  ASSERT_NE(list, nullptr);
  const QPoint size = list->visualItemRect(list->item(1, 4)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, size);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, size);
  ASSERT_EQ(dialog->Queue().rows[0].path.substr(dialog->Queue().rows[0].path.size() - 5), "b.gbr");
  const QRect count = list->visualItemRect(list->item(0, 2));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, count.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, count.center());
  auto* edit = dialog->findChild<QLineEdit*>("1702");
  ASSERT_TRUE(edit && edit->isVisible());
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, "3");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(dialog->Queue().rows[0].total, "3");
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "3");

  // Delete finished rows asks first; then the row with nothing left goes.
  prompts.ScriptAnswer(IPromptService::kNo);
  Click(dialog->findChild<QAbstractButton*>("1376"));
  EXPECT_EQ(dialog->Queue().rows.size(), 2u) << "No keeps the rows";
  prompts.ScriptAnswer(IPromptService::kYes);
  Click(dialog->findChild<QAbstractButton*>("1376"));
  ASSERT_EQ(dialog->Queue().rows.size(), 1u);
  Click(dialog->findChild<QAbstractButton*>("1692"));
  const std::string file = cv_testing::ReadFile(home / "CapAutoProcessFile.dat");
  EXPECT_NE(file.find("b.gbr,CountAll=3,Pluse=3,WHSize="), std::string::npos) << file;
  EXPECT_EQ(file.find("a.dxf"), std::string::npos) << file;

  // Reset asks too, and clears the sections.
  program->App().Params().CoilAutoProc.Info.ManySectionCut = 2;
  prompts.ScriptAnswer(IPromptService::kYes);
  Click(dialog->findChild<QAbstractButton*>("1031"));
  EXPECT_TRUE(dialog->Queue().rows.empty());
  EXPECT_EQ(program->App().Params().CoilAutoProc.Info.ManySectionCut.Get(), 0);
}

TEST_F(ReelEndToEnd, TheMachineButtonsSwitchOutputsJogThePullAxesAndTestTheKnifeDistance) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CCapParaDlg* dialog = OpenReelWindow(program->Frame());
  ASSERT_NE(dialog, nullptr);
  DVCutter& cutter = program->App().Cutter();

  // Suction cup 1 is output 10 on this machine: red while on, green when off again.
  QWidget* cup = dialog->findChild<QWidget*>("2114");
  ASSERT_FALSE(cutter.ReadIOBit(10, false));
  Click(qobject_cast<QAbstractButton*>(cup));
  EXPECT_TRUE(cutter.ReadIOBit(10, false));
  EXPECT_NE(cup->styleSheet().indexOf("255,0,0"), -1) << cup->styleSheet().toStdString();
  // Pressing pull 1 lets go of that cup and moves axis 3 by the panel's jog step.
  double before = 0, after = 0;
  ASSERT_TRUE(cutter.GetAxisPosition(3, &before));
  // The panel's step combo: 5 mm.
  auto* steps = program->Frame().Panel()->findChild<QComboBox*>("2049");
  ASSERT_NE(steps, nullptr);
  steps->setCurrentIndex(steps->findText("5"));
  const double step = program->Frame().Panel()->JogStepMm();
  ASSERT_DOUBLE_EQ(step, 5);
  auto* pull = dialog->findChild<QAbstractButton*>("2103");
  QTest::mousePress(pull, Qt::LeftButton);
  QTest::mouseRelease(pull, Qt::LeftButton);
  EXPECT_FALSE(cutter.ReadIOBit(10, false));
  EXPECT_NE(cup->styleSheet().indexOf("0,200,0"), -1);
  EXPECT_TRUE(WaitUntil([&] { return cutter.GetAxisPosition(3, &after) && std::fabs(after - before - step) < 0.01; },
                        10000))
      << "axis 3 at " << after << ", from " << before << " by " << step;

  // The knife-distance test in work mode 1: axis 4 to knife 2's distance, then knife 2.
  platform::varnel::SimController::Get(1).ClearLog();
  Click(dialog->findChild<QAbstractButton*>("2106"));
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  // The pull axis may not arrive within the test's 20 s on its hand speed; the knife
  // cycle runs anyway. Where it was sent is knife 2's distance.
  std::vector<double> moves4;
  for (const std::string& l : log)
    if (l.rfind("#4j=", 0) == 0) moves4.push_back(std::stod(l.substr(4)) / cutter.GetAxisScale(4));
  ASSERT_EQ(moves4.size(), 1u);
  EXPECT_NEAR(moves4[0], 300, 1e-3) << "Distance2";
  for (const std::string& l : log) EXPECT_NE(l.rfind("#3j=", 0), 0u) << "axis 3 stays in work mode 1: " << l;
  for (const char* line : {"#3hmz", "#4hmz", "M32=1", "M33=1", "M31=1", "M31=0", "M32=0", "M33=0"})
    EXPECT_EQ(CountLines(log, line), 1) << line;
  EXPECT_EQ(CountLines(log, "M30=1"), 0) << "knife 1 stays up in work mode 1";
  EXPECT_FALSE(cutter.ReadIOBit(15, false)) << "the cut output is cleared after the test";
  EXPECT_TRUE(dialog->findChild<QWidget*>("2106")->isEnabled());
}

TEST_F(ReelEndToEnd, ThePlatformWindowTakesTheStagePositionAndSavesTheKnifeDistances) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CCapParaDlg* dialog = OpenReelWindow(program->Frame());
  ASSERT_NE(dialog, nullptr);
  Click(dialog->findChild<QAbstractButton*>("1939"));
  QCoreApplication::processEvents();
  auto* platform = dynamic_cast<QDialog*>(program->View().Dialogs().Find("CPlatformDialog"));
  ASSERT_NE(platform, nullptr);
  EXPECT_EQ(platform->objectName(), "425");
  auto edit = [platform](const char* id) { return platform->findChild<QLineEdit*>(id); };
  EXPECT_EQ(edit("1933")->text(), "300.000");
  EXPECT_FALSE(edit("1933")->isEnabled()) << "locked until the password";
  EXPECT_FALSE(platform->findChild<QWidget*>("1376")->isEnabled());
  ASSERT_NO_FATAL_FAILURE(Unlock(platform));
  ASSERT_TRUE(edit("1933")->isEnabled());

  // The stage's position becomes the zero point in machine coordinates.
  XIMCC* mcc = program->App().Cutter().Mcc();
  ASSERT_NE(mcc, nullptr);
  double x = 0, y = 0, z = 0, u = 0, ox = 0, oy = 0;
  mcc->GetPosition1(&x, &y, &z, &u);
  mcc->GetOrigin1(&ox, &oy);
  Click(platform->findChild<QAbstractButton*>("1376"));
  EXPECT_NEAR(edit("1934")->text().toDouble(), x + ox, 1e-3);
  EXPECT_NEAR(edit("1935")->text().toDouble(), y + oy, 1e-3);

  // Knife distances saved; the run's tails are cleared with them.
  dialog->Services().manager->m_tailValid = 1;
  edit("1933")->setText("345.5");
  edit("1938")->setText("456.25");
  Click(platform->findChild<QAbstractButton*>("1612"));
  EXPECT_EQ(prompts.Prompts().back().text, "保存成功");
  const std::string ini = cv_testing::ReadFile(home / "CoilAutoProc.ini");
  EXPECT_NE(ini.find("Distance=345.5"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Distance2=456.25"), std::string::npos) << ini;
  EXPECT_EQ(dialog->Services().manager->m_tailValid.load(), 0);
  EXPECT_NE(ini.find("WorkMode=1"), std::string::npos) << "the work mode is not this window's";

  // Move: the stage goes to the zero point 5 mm further along X.
  edit("1934")->setText(QString::number(x + ox + 5, 'f', 3));
  Click(platform->findChild<QAbstractButton*>("1379"));
  double nx = 0, ny = 0;
  EXPECT_TRUE(WaitUntil([&] {
    mcc->GetPosition1(&nx, &ny, &z, &u);
    return std::fabs(nx - (x + 5)) < 0.01 && std::fabs(ny - y) < 0.01;
  }, 20000)) << nx << ", " << ny;
}

TEST_F(ReelEndToEnd, ADoubleHeadMachineOpensTheHeadWindowAndSwitchesHeads) {
  ReplaceInFile(home / "PrefDev.ini", "AxisCtrlMode=2", "AxisCtrlMode=2\r\nDoubleCutContourNewWindow=1");
  ASSERT_NO_FATAL_FAILURE(StartShown());
  CMainFrame& frame = program->Frame();
  platform::varnel::SimController::Get(1).ClearLog();
  Click(frame.Ribbon()->Button(1950));
  QCoreApplication::processEvents();
  EXPECT_EQ(program->View().Dialogs().Find("CCapParaDlg"), nullptr) << "not the reel window";
  QWidget* heads = program->View().Dialogs().Find("CDoubleCutParaDlg");
  ASSERT_NE(heads, nullptr);
  EXPECT_EQ(heads->objectName(), "650");
  // The head outputs of the controller's lines (the input word is polled meanwhile).
  auto heads_lines = [] {
    std::vector<std::string> lines;
    for (const std::string& l : platform::varnel::SimController::Get(1).Log())
      if (l.rfind("M3", 0) == 0 && l.find('=') != std::string::npos) lines.push_back(l);
    return lines;
  };
  std::vector<std::string> log = heads_lines();
  EXPECT_EQ(CountLines(log, "M35=0"), 1) << "opening sends the saved head choice";
  EXPECT_EQ(CountLines(log, "M36=1"), 1);
  EXPECT_TRUE(heads->findChild<QRadioButton*>("1950")->isChecked());

  platform::varnel::SimController::Get(1).ClearLog();
  Click(heads->findChild<QAbstractButton*>("1951"));
  log = heads_lines();
  EXPECT_EQ(log, (std::vector<std::string>{"M35=1", "M36=1", "M34=0"}));
  EXPECT_EQ(program->App().Params().CoilAutoProc.Info.WorkMode.Get(), 2);
  EXPECT_NE(cv_testing::ReadFile(home / "CoilAutoProc.ini").find("WorkMode=2"), std::string::npos);

  DVCutter& cutter = program->App().Cutter();
  auto* cup = heads->findChild<QAbstractButton*>("2115");
  Click(cup);
  EXPECT_TRUE(cutter.ReadIOBit(11, false));
  EXPECT_NE(cup->styleSheet().indexOf("255,0,0"), -1);
  Click(cup);
  EXPECT_FALSE(cutter.ReadIOBit(11, false)) << "twice: as it was";
  EXPECT_NE(cup->styleSheet().indexOf("0,200,0"), -1);
}

// Knife 1 stands 300 mm from the processing zero; each sheet is 150 + 5 + 5 mm. Five
// sheets put four piece ends past the knife (at 300, 460, 620 and 780 mm of material)
// and leave two in transit, which the tail-cut run then cuts off.
TEST_F(ReelEndToEnd, ALineRunCutsWherePiecesEndAndTheTailRunCutsWhatWasLeft) {
  ReplaceInFile(home / "CoilAutoProc.ini", "WorkMode=1", "WorkMode=0");
  // The job is split into blocks as it opens, so that the laser cuts every sheet.
  ReplaceInFile(home / "GlobalPara.ini", "AutoSplitBlock=0", "AutoSplitBlock=1");
  WriteGerberStrip(home / "strip.gbr", 150);
  shell::test::WriteFile(home / "CapAutoProcessFile.dat",
                         "FileName=" + (home / "strip.gbr").string() +
                             ",CountAll=5,Pluse=5,WHSize=150.000*40.000,Area=0.0320,\n");
  ASSERT_NO_FATAL_FAILURE(StartShown());
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->Queue().rows.size(), 1u);
  DVCutter& cutter = program->App().Cutter();
  const int scale = cutter.GetAxisScale(3);
  ASSERT_GT(scale, 0);
  double start = 0;
  ASSERT_TRUE(cutter.GetAxisPosition(3, &start));
  const size_t boardLines = platform::varnel::SimController::Get(1).BoardLines().size();

  // Where axis 3 stood at each knife-1 cut, from the controller's own lines.
  auto cuts = [scale, start] {
    std::vector<double> at;
    double target = start;
    bool down = false;
    for (const std::string& l : platform::varnel::SimController::Get(1).Log()) {
      if (l.rfind("#3j=", 0) == 0) target = std::stod(l.substr(4)) / scale;
      if (l == "M30=1" && !down) {
        at.push_back(target - start);
        down = true;
      }
      if (l == "M30=0") down = false;
    }
    return at;
  };
  platform::varnel::SimController::Get(1).ClearLog();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << PromptTexts();
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "0");
  EXPECT_EQ(ReelLogCounts(home.Path()), (std::vector<std::string>{"5"})) << PromptTexts();
  EXPECT_GT(platform::varnel::SimController::Get(1).BoardLines().size(), boardLines + 5 * 4)
      << "each sheet's outline went to the scan board";
  for (const auto& p : prompts.Prompts()) EXPECT_EQ(p.text.find("不能加工"), std::string::npos) << p.text;
  std::vector<double> at = cuts();
  ASSERT_EQ(at.size(), 4u) << PromptTexts();
  for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], 300 + 160.0 * i, 0.6) << "cut " << i;
  double end = 0;
  ASSERT_TRUE(cutter.GetAxisPosition(3, &end));
  EXPECT_NEAR(end - start, 5 * 160, 0.6) << "every sheet pulled once";
  CCapTaskMgr* manager = dialog->Services().manager;
  EXPECT_EQ(manager->m_tailValid.load(), 1) << "the pieces in transit are kept for the next run";
  ASSERT_EQ(manager->m_head[0].tail.size(), 2u);
  EXPECT_NEAR(manager->m_head[0].tail[0] + manager->m_head[0].tail[1], 300, 0.01);
  EXPECT_TRUE(manager->m_head[1].tail.empty()) << "knife 2 did not run";

  // The tail-cut run (the operator confirms it) cuts the two pieces left.
  program->App().Params().CoilAutoProc.Info.KnifeLastMatrialMode = 1;
  platform::varnel::SimController::Get(1).ClearLog();
  auto* startButton = qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940));
  ASSERT_TRUE(WaitUntil([startButton] { return startButton->isEnabled(); }, 10000)) << "Start again after the run";
  prompts.ScriptAnswer(IPromptService::kYes);
  Click(startButton);
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << PromptTexts();
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 120000)) << PromptTexts();
  at = cuts();
  ASSERT_EQ(at.size(), 2u) << PromptTexts();
  EXPECT_NEAR(at[0], 800 + 140, 0.6);
  EXPECT_NEAR(at[1], 800 + 300, 0.6);
}

// The detector check at the run start finds the laser weak, steps its power up until
// the meter passes the reference, and the run goes on with that power.
TEST_F(ReelEndToEnd, ThePowerCheckAtTheRunStartStepsTheLaserPowerUpToTheReference) {
  ReplaceInFile(home / "CoilAutoProc.ini", "WorkMode=1", "WorkMode=0\r\nCapPowerCheck=1");
  shell::test::WriteFile(home / "GlobalPara.ini",
                         "[SYSTEM]\r\nAutoSplitBlock=0\r\nUseAutoProcess=1\r\nTimeOutChangeOperater=1000000\r\n"
                         "CheckProcessFinishHome=0\r\nUseDetector=1\r\nNewPowerCheckMode=1\r\n");
  ReplaceInFile(home / "GlobalPara.ini", "AutoSplitBlock=0", "AutoSplitBlock=1");
  ReplaceInFile(home / "PrefDev.ini", "AxisCtrlMode=2",
                "AxisCtrlMode=2\r\n[MISC]\r\nAxisCtrlAnalogVolt=1\r\nMaxAnalogVolt=10\r\nPowerCaliFactor=1\r\n"
                "UsePowerAutoOffset=1\r\nPowerAutoOffsetStep=10\r\nLaserStabyTime=100\r\n[MCC]");
  WriteGerberStrip(home / "strip.gbr", 150);
  shell::test::WriteFile(home / "CapAutoProcessFile.dat",
                         "FileName=" + (home / "strip.gbr").string() +
                             ",CountAll=1,Pluse=1,WHSize=150.000*40.000,Area=0.0320,\n");
  ASSERT_NO_FATAL_FAILURE(StartShown());
  CMainFrame& frame = program->Frame();
  CParaStore& params = program->App().Params();
  ASSERT_EQ(params.DevicePara.Info.AxisCtrlAnalogVolt.Get(), 1);
  ASSERT_TRUE(program->App().Cutter().PowerMeter(1) != nullptr);
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  // The meter reads 20 W at 10 V: 0.2 W per percent. The reference lies 3 W above
  // what layer 1's power gives, so 10 % steps pass it at the second step.
  double power = program->App().LayerParaTable().m_layers[1].Power;
  if (params.ControlPara.Info.PowerTurnOver) power = 100 - power;
  ASSERT_LE(power, 75);
  params.DevicePara.Info.RefPower = 0.2 * power + 3;

  platform::varnel::SimController::Get(1).ClearLog();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << PromptTexts();
  for (const auto& p : prompts.Prompts()) EXPECT_NE(p.text, "功率超过设定值不能加工");
  EXPECT_EQ(ReelLogCounts(home.Path()), (std::vector<std::string>{"1"})) << PromptTexts();
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  const std::string first = platform::FormatC("#1D%.4f", (power + 10) / 10);
  const std::string second = platform::FormatC("#1D%.4f", (power + 20) / 10);
  EXPECT_EQ(CountLines(log, first), 1) << "one step up: " << first;
  EXPECT_GE(CountLines(log, second), 1) << "and a second: " << second;
  EXPECT_EQ(CountLines(log, platform::FormatC("#1D%.4f", (power + 30) / 10)), 0) << "the second passed";
  // The power that passed is layer 1's from now on: the sheet was cut with it.
  double now = program->App().Cutter().CutParameters()[1].Power;
  if (params.ControlPara.Info.PowerTurnOver) now = 100 - now;
  EXPECT_NEAR(now, power + 20, 1e-6);
}

// One key with filled locate points: the two points of the section boundary at 100 mm
// (two points, feed along X, width 200, offsets 5 and 5, spacing 100) and their cross
// fill on the layer of section 0.
TEST_F(ReelEndToEnd, OneKeySectionDataPlacesAndFillsTheLocatePoints) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 150));
  CCapParaDlg* dialog = OpenReelWindow(program->Frame());
  ASSERT_NE(dialog, nullptr);
  const TCoilAutoProcInfo& coil = program->App().Params().CoilAutoProc.Info;
  ASSERT_EQ(coil.MarkUseFill.Get(), 1);
  ASSERT_EQ(coil.FillTypeLength.Get(), 0);
  ASSERT_NO_FATAL_FAILURE(MakeSectionJob(dialog));
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
  ASSERT_EQ(coil.ManySectionCut.Get(), 1);
  // The saved section job holds them (its blocks may cut the outline copies).
  ASSERT_EQ(program->OpenDocumentFile("D:\\cvn文件\\piece.cvn"), 1) << PromptTexts();
  std::vector<TPoint2d> outlines;
  int fillLines[2] = {0, 0}, fillArcs[2] = {0, 0};
  const TPoint2d centres[2] = {{100, 205}, {200, -5}};
  ForEachJobDrill(program->Doc().m_jobData, [&](const Handle(DVDrill)& d) {
    const TBoundRect r = d->GetOutsideRect(0);
    if (r.fMaxX - r.fMinX > 1.01 || r.fMaxY - r.fMinY > 1.01) return;
    if (d->m_nLayerId == 7) {
      outlines.push_back({(r.fMinX + r.fMaxX) / 2, (r.fMinY + r.fMaxY) / 2});
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (std::fabs((r.fMinX + r.fMaxX) / 2 - centres[i].x) > 0.5 || std::fabs((r.fMinY + r.fMaxY) / 2 - centres[i].y) > 0.5)
        continue;
      ++(d->m_seqVertex.Length() == 2 ? fillLines[i] : fillArcs[i]);
    }
  });
  ASSERT_EQ(outlines.size(), 2u) << "one outline per point on the mark layer";
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(outlines[i].x, centres[i].x, 1e-3);
    EXPECT_NEAR(outlines[i].y, centres[i].y, 1e-3);
    EXPECT_GT(fillArcs[i], 0) << "the outline's copy on the fill layer, point " << i;
    // Lines 0.01 mm apart across a 1 mm circle: about 90 each way; the cross fill
    // has both.
    EXPECT_GT(fillLines[i], 150) << "point " << i;
  }
}


// Both heads cut together: the run starts on scanner head 1 and platform 1 of the
// panel, each pair of pieces is one sheet, and each knife cuts where its pieces end.
TEST_F(ReelEndToEnd, BothHeadsCutTogetherFromHeadOneOfThePanel) {
  ReplaceInFile(home / "CoilAutoProc.ini", "WorkMode=1", "WorkMode=2");
  ReplaceInFile(home / "GlobalPara.ini", "AutoSplitBlock=0", "AutoSplitBlock=1");
  WriteGerberStrip(home / "strip.gbr", 150);
  shell::test::WriteFile(home / "CapAutoProcessFile.dat",
                         "FileName=" + (home / "strip.gbr").string() +
                             ",CountAll=4,Pluse=4,WHSize=150.000*40.000,Area=0.0320,\n");
  ASSERT_NO_FATAL_FAILURE(StartShown());
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  DVCutter& cutter = program->App().Cutter();
  cutter.SelectScanHead(2);
  frame.Control()->SetPlatformRadio(1);
  double start3 = 0, start4 = 0;
  ASSERT_TRUE(cutter.GetAxisPosition(3, &start3) && cutter.GetAxisPosition(4, &start4));
  platform::varnel::SimController::Get(1).ClearLog();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << PromptTexts();
  EXPECT_EQ(cutter.CurrentHead(), 1) << "the run selects head 1";
  EXPECT_EQ(frame.Control()->PlatformRadio(), 0) << "and platform 1 on the panel";
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "0");
  EXPECT_EQ(ReelLogCounts(home.Path()), (std::vector<std::string>{"4"})) << PromptTexts();
  double end3 = 0, end4 = 0;
  ASSERT_TRUE(cutter.GetAxisPosition(3, &end3) && cutter.GetAxisPosition(4, &end4));
  EXPECT_NEAR(end3 - start3, 2 * 160, 0.6) << "two cycles of two pieces";
  EXPECT_NEAR(end4 - start4, 2 * 160, 0.6);
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_EQ(CountLines(log, "M34=0"), 1) << "both heads";
  EXPECT_EQ(CountLines(log, "M30=0"), 2) << "knife 1 cut once (its piece end at 300)";
  EXPECT_EQ(CountLines(log, "M31=0"), 2) << "knife 2 cut once";
}

// Mixed processing: the two-dimensional fly takes the Mark-layer contours that are not
// locate circles. Each queued file's fly data are prepared when it is loaded: a job
// with such an outline hands exactly it to the fly library; a job without one has no
// fly data, and the line ends with the preparation's failure.
class ReelMixedEndToEnd : public ReelEndToEnd {
 protected:
  /// Corvane started with mixed processing on a fly-capable machine; a strip 150 by 40
  /// with a square of 10 inside (on the Mark layer when asked) saved as a job, queued
  /// once and run from the panel's Start. The prompts' texts.
  void RunMixedLine(bool markOutline, std::string* texts) {
    ASSERT_NO_FATAL_FAILURE(StartMixedLine(markOutline));
    IProductionModes& modes = program->Frame().Control()->Modes();
    ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << PromptTexts();
    *texts = PromptTexts();
  }
  /// As RunMixedLine, up to the line's start.
  void StartMixedLine(bool markOutline) {
    ReplaceInFile(home / "CoilAutoProc.ini", "WorkMode=1", "WorkMode=0\r\nMixProcess=1");
    ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "SupportFlyCut", "1"));
    const std::filesystem::path drawing = home / "mixed.gbr";
    shell::test::WriteFile(drawing, "%FSLAX46Y46*%\n%MOMM*%\nG01*\n%ADD10C,0.001*%\nD10*\nX0Y0D02*\n"
                                    "X150000000Y0D01*\nX150000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\n"
                                    "X20000000Y10000000D02*\nX30000000Y10000000D01*\nX30000000Y20000000D01*\n"
                                    "X20000000Y20000000D01*\nX20000000Y10000000D01*\nM02*\n");
    ASSERT_NO_FATAL_FAILURE(StartShown());
    CMainFrame& frame = program->Frame();
    CParaStore& params = program->App().Params();
    ASSERT_EQ(params.DevicePara.Info.SupportFlyCut.Get(), 1);
    // The fly field is the scanner's.
    params.FlyCutPara.Info.ScannerSizeX = params.DevicePara.Info.MaxBlockWidth.Get();
    params.FlyCutPara.Info.ScannerSizeY = params.DevicePara.Info.MaxBlockHeight.Get();
    ASSERT_TRUE(OpenAndShow(drawing));
    if (markOutline) {
      // The square goes to the Mark layer (the view's "to Mark layer").
      TJobContext& job = program->View().JobContext();
      Handle(DVDrill) square;
      for (const Handle(DVDrill)& d : CanvasDrills(job.ShownBlock())) {
        const TBoundRect b = d->GetOutsideRect(0);
        if (b.fMaxX - b.fMinX < 20) square = d;
      }
      ASSERT_FALSE(square.IsNull());
      gxBlockSelectEnt(job.ShownBlock(), square->m_hEntity, 1);
      ASSERT_EQ(SelectionCount(job.ShownBlock()), 1);
      ASSERT_TRUE(program->View().Dispatch(ID_TO_LAYER_MARK));
      ASSERT_EQ(square->m_nLayerId, 7);
    }
    const std::filesystem::path saved = home / "mixed.cvn";
    ASSERT_EQ(program->Doc().OnSaveDocument(saved.string()), 1);
    shell::test::WriteFile(home / "CapAutoProcessFile.dat",
                           "FileName=" + saved.string() + ",CountAll=1,Pluse=1,WHSize=150.000*40.000,Area=0.0320,\n");
    dialog = OpenReelWindow(frame);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Queue().rows.size(), 1u);
    Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
    IProductionModes& modes = frame.Control()->Modes();
    ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  }
  const std::string refused = "准备加工数据失败", notReady = "二维飞行数据准备未完成，不能加工";
  CCapParaDlg* dialog = nullptr;
};

TEST_F(ReelMixedEndToEnd, AJobsMarkLayerOutlineIsTheFlyData) {
  std::string texts;
  ASSERT_NO_FATAL_FAILURE(RunMixedLine(true, &texts));
  EXPECT_EQ(texts.find(refused), std::string::npos) << texts;
  EXPECT_EQ(texts.find(notReady), std::string::npos) << texts;
  const std::vector<Handle(DVDrill)>& flying = program->App().Cutter().FlyScan2D().Drills();
  ASSERT_EQ(flying.size(), 1u);
  const TBoundRect b = flying[0]->GetOutsideRect(0);
  EXPECT_NEAR(b.fMaxX - b.fMinX, 10, 1e-3) << "the square alone flies";
}

TEST_F(ReelMixedEndToEnd, AJobWithoutFlyDataEndsTheLine) {
  std::string texts;
  ASSERT_NO_FATAL_FAILURE(RunMixedLine(false, &texts));
  EXPECT_NE(texts.find(refused), std::string::npos) << texts;
  EXPECT_NE(texts.find(notReady), std::string::npos) << texts;
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "1") << "nothing was cut";
}

// Split into blocks on opening, the Mark-layer square is also a locate mark, which the
// camera does not find: the failed recognition pauses the line for the operator, and the
// panel's Stop then ends it with the piece still queued.
TEST_F(ReelMixedEndToEnd, AFailedRecognitionHoldsTheLineUntilTheOperatorStopsIt) {
  ReplaceInFile(home / "GlobalPara.ini", "AutoSplitBlock=0", "AutoSplitBlock=1");
  ASSERT_NO_FATAL_FAILURE(StartMixedLine(true));
  CMainFrame& frame = program->Frame();
  IProductionModes& modes = frame.Control()->Modes();
  auto button = [&](int id) { return qobject_cast<QAbstractButton*>(frame.Panel()->Control(id)); };
  const std::string failed = "MARK点识别失败";
  ASSERT_TRUE(WaitUntil([&] { return PromptTexts().find(failed) != std::string::npos && button(shell::test::kContinue)->isEnabled(); },
                        240000))
      << PromptTexts();
  EXPECT_TRUE(modes.IsRunning(IProductionModes::Reel)) << "the line waits for the operator";
  Click(button(shell::test::kStop));
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << PromptTexts();
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "1") << "nothing was cut";
  EXPECT_TRUE(WaitUntil([&] { return button(shell::test::kStart)->isEnabled(); }, 10000)) << "Start is offered again";
}

// A mixed job on a fly machine (axis mode 3, mixed cut on): the strip and its inner
// rectangle are cut, then the four Mark-layer squares, which also locate the sheet, fly.
// The fly drives the analog channel with layer 1's power, turned over on a turned-over
// machine as the line's laser is.
class ReelFlyPassEndToEnd : public ReelEndToEnd, public ::testing::WithParamInterface<bool> {};

TEST_P(ReelFlyPassEndToEnd, TheLineCutsThenFliesAtLayerOnesPowerAndEmptiesTheQueueRow) {
  const bool turnedOver = GetParam();
  ReplaceInFile(home / "GlobalPara.ini", "AutoSplitBlock=0", "AutoSplitBlock=1");
  ReplaceInFile(home / "CoilAutoProc.ini", "WorkMode=1", "WorkMode=0\r\nMixProcess=1\r\nEnableMixCut=1");
  ReplaceInFile(home / "PrefDev.ini", "AxisCtrlMode=2",
                "AxisCtrlMode=3\r\n[MISC]\r\nAxisCtrlAnalogVolt=1\r\nMaxAnalogVolt=10\r\n[MCC]");
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "SupportFlyCut", "1"));
  // The strip, a rectangle to cut inside it and four 4 by 4 squares near its corners.
  const std::pair<int, int> squares[] = {{10, 8}, {140, 8}, {140, 32}, {10, 32}};
  auto at = [](double x, double y, const char* op) {
    return platform::FormatC("X%lldY%lld%s*\n", static_cast<long long>(x * 1e6), static_cast<long long>(y * 1e6), op);
  };
  auto box = [&](double x0, double y0, double x1, double y1) {
    return at(x0, y0, "D02") + at(x1, y0, "D01") + at(x1, y1, "D01") + at(x0, y1, "D01") + at(x0, y0, "D01");
  };
  std::string gerber = "%FSLAX46Y46*%\n%MOMM*%\nG01*\n%ADD10C,0.001*%\nD10*\n" + box(0, 0, 150, 40) + box(60, 15, 90, 25);
  for (const auto& [cx, cy] : squares) gerber += box(cx - 2, cy - 2, cx + 2, cy + 2);
  gerber += "M02*\n";
  const std::filesystem::path drawing = home / "fly.gbr";
  shell::test::WriteFile(drawing, gerber);

  ASSERT_NO_FATAL_FAILURE(StartShown());
  CMainFrame& frame = program->Frame();
  CParaStore& params = program->App().Params();
  ASSERT_EQ(params.DevicePara.Info.SupportFlyCut.Get(), 1);
  ASSERT_EQ(params.DevicePara.Info.AxisCtrlAnalogVolt.Get(), 1);
  params.ControlPara.Info.PowerTurnOver = turnedOver ? 1 : 0;
  params.FlyCutPara.Info.ScannerSizeX = params.DevicePara.Info.MaxBlockWidth.Get();
  params.FlyCutPara.Info.ScannerSizeY = params.DevicePara.Info.MaxBlockHeight.Get();
  ASSERT_TRUE(OpenAndShow(drawing));
  TJobContext& job = program->View().JobContext();
  int marked = 0;
  for (const Handle(DVDrill)& d : CanvasDrills(job.ShownBlock())) {
    const TBoundRect b = d->GetOutsideRect(0);
    if (b.fMaxX - b.fMinX < 5) {
      gxBlockSelectEnt(job.ShownBlock(), d->m_hEntity, 1);
      ++marked;
    }
  }
  ASSERT_EQ(marked, 4);
  ASSERT_TRUE(program->View().Dispatch(ID_TO_LAYER_MARK));
  const std::filesystem::path saved = home / "fly.cvn";
  ASSERT_EQ(program->Doc().OnSaveDocument(saved.string()), 1);
  shell::test::WriteFile(home / "CapAutoProcessFile.dat",
                         "FileName=" + saved.string() + ",CountAll=1,Pluse=1,WHSize=150.000*40.000,Area=0.0320,\n");
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->Queue().rows.size(), 1u);
  platform::machine::Machine& machine = platform::machine::Machine::Instance();
  machine.ClearFiducials();
  for (const auto& [cx, cy] : squares) machine.AddFiducial({static_cast<double>(cx), static_cast<double>(cy), "mark"});
  machine.ClearMarked();

  platform::varnel::SimController::Get(1).ClearLog();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << PromptTexts();

  EXPECT_FALSE(machine.Marked().empty()) << "the line cut";
  CFlyScan2DMgr& fly = program->App().Cutter().FlyScan2D();
  EXPECT_EQ(fly.Drills().size(), 4u) << "the four squares fly";
  EXPECT_TRUE(fly.LastFlyCompleted()) << "the fly ran to its end: " << PromptTexts();
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "0") << PromptTexts();

  const double power = program->App().Cutter().CutParameters()[1].Power;
  ASSERT_NE(power, 50) << "turned over or not must differ";
  const double sent = turnedOver ? 100 - power : power;
  // The fly pass is the last to set the analog channel: the cut before it drives its own.
  std::string last;
  for (const std::string& line : platform::varnel::SimController::Get(1).Log())
    if (line.rfind("#1D", 0) == 0) last = line;
  EXPECT_EQ(last, "#1D" + platform::FormatC("%.4f", sent / 100 * 10)) << "layer 1's power " << power;
}

INSTANTIATE_TEST_SUITE_P(PowerTurnOver, ReelFlyPassEndToEnd, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TurnedOver" : "Raw"; });

}  // namespace
