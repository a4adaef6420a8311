// The reel line as the operator drives it: Corvane on a copy of the simulated
// machine's data root set to the two-pull-axis reel machine (type 2) with automation
// on. A DXF piece is opened, the ribbon's reel command opens the reel window, one key
// makes the section job and queues it, the operator types the count, and the panel's
// Start runs the line: the queue counts down, the production log gets one row with the
// count, the controller sees the pulls and the knife cycles.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/lines/cap_para_dlg.h"
#include "app/editing/editor.h"
#include "app/lines/reel_preview_canvas.h"
#include "app/shell/job_context.h"
#include "app/shell/job_selection.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/clock.h"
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
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_EQ(program->App().Params().DevicePara.Info.AxisCtrlMode.Get(), 2);
  const std::filesystem::path piece = home / "piece.dxf";
  shell::test::WriteFile(piece,
                         "0\nSECTION\n2\nENTITIES\n"
                         "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
                         "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n150\n20\n0\n"
                         "0\nVERTEX\n8\n0\n10\n150\n20\n40\n0\nVERTEX\n8\n0\n10\n0\n20\n40\n0\nSEQEND\n8\n0\n"
                         "0\nENDSEC\n0\nEOF\n");
  ASSERT_EQ(program->OpenDocumentFile(piece.string()), 1);
  CCorvaneDoc& doc = program->Doc();
  ASSERT_TRUE(WaitUntil([&doc] { return doc.m_strPendingDrawing.empty(); }, 20000));
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

  // Ribbon "卷料参数" opens the reel window.
  Click(frame.Ribbon()->Button(1950));
  QCoreApplication::processEvents();
  auto* dialog = dynamic_cast<CCapParaDlg*>(program->View().Dialogs().Find("CCapParaDlg"));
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

TEST_F(ReelEndToEnd, TheReelCanvasShowsTheQueuedPieceAndItsMenuOpensItTurned) {
  ReplaceInFile(home / "CoilAutoProc.ini", "WorkMode=1", "WorkMode=1\r\nRotate=1");
  const std::filesystem::path piece = home / "wide.dxf";
  shell::test::WriteFile(home / "CapAutoProcessFile.dat",
                         "FileName=" + piece.string() + ",CountAll=2,Pluse=2,WHSize=40.000*100.000,Area=0.0100,\n");
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  shell::test::WriteFile(piece,
                         "0\nSECTION\n2\nENTITIES\n"
                         "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n"
                         "0\nVERTEX\n8\n0\n10\n0\n20\n0\n0\nVERTEX\n8\n0\n10\n100\n20\n0\n"
                         "0\nVERTEX\n8\n0\n10\n100\n20\n40\n0\nVERTEX\n8\n0\n10\n0\n20\n40\n0\nSEQEND\n8\n0\n"
                         "0\nENDSEC\n0\nEOF\n");
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  Click(frame.Ribbon()->Button(1950));
  QCoreApplication::processEvents();
  auto* dialog = dynamic_cast<CCapParaDlg*>(program->View().Dialogs().Find("CCapParaDlg"));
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

}  // namespace
