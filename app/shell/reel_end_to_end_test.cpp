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
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/lines/cap_para_dlg.h"
#include "app/shell/job_selection.h"
#include "app/shell/job_context.h"
#include "app/lines/reel_preview_canvas.h"
#include "app/editing/editor.h"
#include "app/params/job_companion_data.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/process/settings_password.h"
#include "platform/core/clock.h"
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
    WriteStrip(home / name, length);
    ASSERT_TRUE(OpenAndShow(home / name));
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

  // One key: sections, locate points, the section job saved and queued.
  Click(dialog->findChild<QAbstractButton*>("2142"));
  QCoreApplication::processEvents();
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

  // Automation on, Start.
  platform::varnel::SimController::Get(1).ClearLog();
  Click(qobject_cast<QAbstractButton*>(frame.Panel()->Control(1940)));
  IProductionModes& modes = frame.Control()->Modes();
  ASSERT_TRUE(WaitUntil([&] { return modes.IsRunning(IProductionModes::Reel); }, 10000)) << "the line started";
  ASSERT_TRUE(WaitUntil([&] { return !modes.IsRunning(IProductionModes::Reel); }, 240000)) << "the line ended" << PromptTexts();
  EXPECT_EQ(dialog->Queue().rows[0].remaining, "0");
  EXPECT_EQ(ReelLogCounts(home.Path()), (std::vector<std::string>{"2"})) << PromptTexts();
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "#4hmz"), log.end()) << "head 2 pulls on axis 4";
  EXPECT_NE(std::find(log.begin(), log.end(), "M31=1"), log.end()) << "knife 2 cut";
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
  QTimer::singleShot(0, dialog, [password] {
    if (auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
      box->setTextValue(QString::fromStdString(password));
      box->accept();
    }
  });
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
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  Click(dialog->findChild<QAbstractButton*>("2142"));
  QCoreApplication::processEvents();
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
  auto* list = dialog->findChild<QTableWidget*>("1503");
  ASSERT_NE(list, nullptr);
  list->item(0, 2)->setText("2");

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

TEST_F(ReelEndToEnd, AnOpenedSectionJobRefillsTheReelWindowsSections) {
  ASSERT_NO_FATAL_FAILURE(StartOnStrip("piece.dxf", 250));
  CMainFrame& frame = program->Frame();
  CCapParaDlg* dialog = OpenReelWindow(frame);
  ASSERT_NE(dialog, nullptr);
  // One key saves the section job with its companion data.
  Click(dialog->findChild<QAbstractButton*>("2142"));
  QCoreApplication::processEvents();
  ASSERT_EQ(dialog->Queue().rows.size(), 1u) << PromptTexts();
  TCoilAutoProcInfo& coil = program->App().Params().CoilAutoProc.Info;
  const int sections = coil.ManySectionCut.Get();
  ASSERT_EQ(sections, 2) << "250 long in sections of 100";

  // Other sections on screen and in memory, then the saved job opened again.
  coil.SectionLen1 = 7;
  coil.ManySectionCut = 0;
  dialog->ShowSectionLengths({});
  coil.CapOpenFilecvn = 0;
  ASSERT_EQ(program->OpenDocumentFile("D:\\cvn文件\\piece.cvn"), 1) << PromptTexts();
  EXPECT_DOUBLE_EQ(coil.SectionLen1.Get(), 100);
  EXPECT_EQ(coil.ManySectionCut.Get(), sections);
  auto* combo = dialog->findChild<QComboBox*>("2628");
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), sections + 1) << "the table's values 0..count";
  const CJobCompanionData& companion = program->App().Companion();
  for (int i = 0; i <= sections; ++i)
    EXPECT_EQ(combo->itemText(i).toStdString(), platform::FormatC("%.3f", companion.SectionValues[i].Get()));
  EXPECT_EQ(combo->currentIndex(), 0);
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
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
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

}  // namespace
