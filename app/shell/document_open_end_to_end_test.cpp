// Files that do not open, opened from the application menu of the running program: an
// empty job file, a path that is not there, a damaged drawing and a binary file named
// as Gerber. Each is refused with its reason, the open job stays, and the log holds no
// raw bytes of the file.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/app_button_menu.h"
#include "app/shell/core/layer_para_table.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_program.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "engine/api/vextral64.h"
#include "app/shell/corvane_app.h"
#include "app/shell/app_layer_table.h"
#include "platform/core/profile.h"
#include "app/process/process_dialog.h"
#include "app/shell/corvane_view.h"
#include "app/factory/factory_services.h"
#include "app/factory/output_dialog.h"
#include "app/shell/frame_user_level.h"
#include "app/vision/locator.h"
#include <QTableWidget>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

namespace {

using shell::test::WaitUntil;

class DocumentOpenEndToEnd : public shell::test::QuietProgramTest {
 protected:
  // Ctrl+O with the operator choosing the path.
  void OpenWithKeys(const std::string& path) {
    prompts.ScriptFileName(path);
    QTest::keyClick(&program->Frame(), Qt::Key_O, Qt::ControlModifier);
  }
  std::string LastBoxText() const {
    const auto boxes = prompts.Prompts();
    return boxes.empty() ? std::string() : boxes.back().text;
  }
  int JobContours() {
    int n = 0;
    ForEachJobDrill(program->Doc().m_jobData, [&n](const Handle(DVDrill)&) { ++n; });
    return n;
  }
  // Every byte the program logged today.
  std::string LogBytes() const {
    // What the program logged so far is on disk.
    CLogger::GetInstance()->Flush();
    std::string all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path(), ec)) {
      if (!entry.is_regular_file() || entry.path().parent_path().filename() != "Log") continue;
      all += shell::test::ReadFile(entry.path());
    }
    return all;
  }
};

TEST_F(DocumentOpenEndToEnd, BadFilesAreRefusedWithTheirReasonAndTheJobStays) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  program->Frame().resize(1400, 900);
  program->Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  program->Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program->Frame()));
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  OpenWithKeys(board);
  ASSERT_EQ(program->Doc().m_strPathName, board);
  ASSERT_FALSE(prompts.OpenFilters().empty());
  EXPECT_EQ(prompts.OpenFilters().back().rfind("作业文件 (*.cvn", 0), 0u) << "the open dialog's filter in the interface language";
  const int contours = JobContours();
  ASSERT_GT(contours, 0);
  const QString counted = program->Frame().StatusBarEx()->ElementText(2);
  // The caption names the open board before the program.
  EXPECT_EQ(program->Frame().windowTitle().toStdString(), "kicad_style_top.gbr - Corvane");
  auto expectBoardStays = [&](const char* what) {
    EXPECT_EQ(program->Doc().m_strPathName, board) << what;
    EXPECT_EQ(program->Doc().m_bJobLoaded, 1) << what;
    EXPECT_EQ(JobContours(), contours) << what;
    EXPECT_EQ(program->Frame().windowTitle().toStdString(), "kicad_style_top.gbr - Corvane") << what;
    EXPECT_EQ(program->Frame().StatusBarEx()->ElementText(2), counted) << what;
  };

  // A job file of no bytes.
  const std::string empty = (home / "empty.cvn").string();
  shell::test::WriteFile(empty, "");
  const std::size_t before = prompts.Prompts().size();
  OpenWithKeys(empty);
  ASSERT_GT(prompts.Prompts().size(), before) << "the empty file was opened without a word";
  EXPECT_NE(LastBoxText().find(empty), std::string::npos);
  EXPECT_NE(LastBoxText().find("0 "), std::string::npos) << LastBoxText();
  expectBoardStays("empty job file");

  // A Gerber file of no bytes.
  const std::string emptyBoard = (home / "empty.gbr").string();
  shell::test::WriteFile(emptyBoard, "");
  const std::size_t beforeEmptyBoard = prompts.Prompts().size();
  OpenWithKeys(emptyBoard);
  ASSERT_GT(prompts.Prompts().size(), beforeEmptyBoard) << "the empty board was opened without a word";
  EXPECT_NE(LastBoxText().find(emptyBoard), std::string::npos) << LastBoxText();
  expectBoardStays("empty Gerber file");

  // A path that is not there says so.
  const std::string missing = (home / "not-there.gbr").string();
  OpenWithKeys(missing);
  EXPECT_NE(LastBoxText().find(missing), std::string::npos);
  EXPECT_TRUE(LastBoxText().find("不存在") != std::string::npos ||
              LastBoxText().find("does not exist") != std::string::npos)
      << LastBoxText();
  expectBoardStays("missing file");

  // A damaged drawing: the box names why the engine could not read it.
  const std::string damaged = (home / "damaged.dxf").string();
  shell::test::WriteFile(damaged, std::string("0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n") + "\x01\x02garbage");
  const std::size_t beforeDrawing = prompts.Prompts().size();
  OpenWithKeys(damaged);
  ASSERT_TRUE(WaitUntil([&] { return prompts.Prompts().size() > beforeDrawing; }, 30000))
      << "the damaged drawing was not reported";
  const std::string told = LastBoxText();
  EXPECT_NE(told.find(damaged), std::string::npos) << told;
  EXPECT_GT(told.size(), told.find(damaged) + damaged.size() + 2) << "no reason after the path: " << told;
  expectBoardStays("damaged drawing");

  // A drawing the engine reads without one contour does not replace the board.
  const std::string hollow = (home / "hollow.dxf").string();
  shell::test::WriteFile(hollow, "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n");
  const std::size_t beforeHollow = prompts.Prompts().size();
  OpenWithKeys(hollow);
  ASSERT_TRUE(WaitUntil([&] { return prompts.Prompts().size() > beforeHollow; }, 30000))
      << "the drawing without contours was opened without a word";
  EXPECT_NE(LastBoxText().find(hollow), std::string::npos) << LastBoxText();
  expectBoardStays("drawing without contours");

  // A binary file named as Gerber: whatever it holds reaches the log escaped.
  const std::string binary = (home / "binary.gbr").string();
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 37 + 11) % 256);
  shell::test::WriteFile(binary, bytes);
  OpenWithKeys(binary);
  // The log reaches its file on the status monitor's timer: wait for the escaped bytes.
  std::string log;
  ASSERT_TRUE(WaitUntil([&] { return (log = LogBytes()).find("\\x") != std::string::npos; }, 30000))
      << "the binary file's bytes never reached the log escaped";
  for (unsigned char c : log) {
    ASSERT_TRUE(c >= 0x20 || c == '\n' || c == '\r' || c == '\t') << "a raw control byte " << int(c) << " in the log";
  }
  // The failed read leaves the board: its contours, its path, its title and its count.
  expectBoardStays("binary file named as Gerber");
  EXPECT_EQ(program->Doc().m_strTitle, "kicad_style_top.gbr");
  EXPECT_EQ(program->Frame().StatusBarEx()->ElementText(2), counted);

  // A Gerber file cut short inside a data block is refused the same way.
  const std::string truncated = (home / "truncated.gbr").string();
  const std::string whole = shell::test::ReadFile(board);
  shell::test::WriteFile(truncated, whole.substr(0, whole.size() * 2 / 5));
  const std::size_t beforeTruncated = prompts.Prompts().size();
  OpenWithKeys(truncated);
  ASSERT_GT(prompts.Prompts().size(), beforeTruncated) << "the cut-short board was opened without a word";
  expectBoardStays("truncated Gerber");
  EXPECT_EQ(program->Doc().m_strTitle, "kicad_style_top.gbr");
  EXPECT_EQ(program->Frame().StatusBarEx()->ElementText(2), counted);
}

// A file of a kind the program has no reader for, chosen under "All files" of the open
// dialog (a drill, stencil, KMS or MTL file, or an unknown kind), is refused with a
// notice in the interface language that names it; the open board keeps its contours,
// its path and the window's title.
TEST_F(DocumentOpenEndToEnd, AFileOfAKindWithoutAReaderIsRefusedAndTheBoardStays) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  program->Frame().resize(1400, 900);
  program->Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  program->Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program->Frame()));
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  OpenWithKeys(board);
  ASSERT_EQ(program->Doc().m_strPathName, board);
  const int contours = JobContours();
  ASSERT_GT(contours, 0);
  const std::string caption = program->Frame().windowTitle().toStdString();
  ASSERT_EQ(caption, "kicad_style_top.gbr - Corvane");
  struct Language {
    int id;
    const char* refused;
  };
  const Language languages[] = {{1, "不能打开这类文件："}, {2, "不能開啟這類檔案："}, {3, "This kind of file cannot be opened: "}};
  const int before = res::InterfaceLanguage();
  for (const Language& l : languages) {
    res::SetInterfaceLanguage(l.id);
    for (const char* name : {"holes.drl", "holes.f01", "stencil.stc", "panel.kms", "panel.mtl", "notes.txt"}) {
      SCOPED_TRACE(std::to_string(l.id) + " " + name);
      const std::string path = (home / name).string();
      shell::test::WriteFile(path, "M48\nT01C0.3\n%\nX1000Y1000\nM30\n");
      const std::size_t boxes = prompts.Prompts().size();
      OpenWithKeys(path);
      ASSERT_EQ(prompts.Prompts().size(), boxes + 1) << "the file was taken without a word";
      const IPromptService::TPrompt told = prompts.Prompts().back();
      EXPECT_EQ(told.text.rfind(std::string(l.refused) + path, 0), 0u) << told.text;
      EXPECT_NE(told.text.find(".cvn"), std::string::npos) << "what does open: " << told.text;
      EXPECT_EQ(told.icon, IPromptService::IconWarning);
      EXPECT_EQ(program->Doc().m_strPathName, board);
      EXPECT_EQ(program->Doc().m_strTitle, "kicad_style_top.gbr");
      EXPECT_EQ(program->Frame().windowTitle().toStdString(), caption);
      EXPECT_EQ(program->Doc().m_nDocKind, DOCKIND_GBR);
      EXPECT_EQ(program->Doc().m_bJobLoaded, 1);
      EXPECT_EQ(JobContours(), contours);
    }
  }
  res::SetInterfaceLanguage(before);
  // The board still opens again afterwards as it did.
  OpenWithKeys(board);
  EXPECT_EQ(JobContours(), contours);
}

// 软件说明 on a machine without the manual: the box names the missing file and stays
// until the operator answers it.
TEST_F(DocumentOpenEndToEnd, AMissingManualIsSaidUntilTheOperatorAnswers) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::size_t before = prompts.Prompts().size();
  program->View().Dispatch(ID_BTN_HELP);
  ASSERT_GT(prompts.Prompts().size(), before) << "the missing manual was not said";
  const auto told = prompts.Prompts().back();
  EXPECT_NE(told.text.find("Corvane软件使用手册.CHM"), std::string::npos) << told.text;
  EXPECT_EQ(told.timeoutMs, 0) << "the box closed itself before the path could be read";
}

// Save As of an opened Gerber board from the application menu: the dialog proposes a
// job file, not the Gerber's own name, and the job goes with its layer parameter file
// and its companion data, which hold the controller's platform origins. Opening the job
// later, after the origins moved, puts them back and takes the job's layer parameters
// as the program's. A changed job is not replaced without the question: Cancel keeps
// it, Yes saves it first; quitting asks the same.
TEST_F(DocumentOpenEndToEnd, AJobIsSavedWithItsCompanionFilesAndNeverReplacedUnasked) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  // Turning the job is on the editing category: an administrator's.
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
  program->Frame().resize(1400, 900);
  program->Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  program->Frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&program->Frame()));
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  OpenWithKeys(board);
  ASSERT_EQ(program->Doc().m_strPathName, board);
  XIMCC* mcc = program->App().Cutter().ServingMcc();
  ASSERT_NE(mcc, nullptr);
  mcc->SetOrigin1(12.5, -3.25);
  mcc->SetOrigin2(1.5, 2.75);

  const std::string job = (home / "p1.cvn").string();
  prompts.ScriptFileName(job);
  ASSERT_NE(program->Frame().AppMenu(), nullptr);
  program->Frame().AppMenu()->Run(ID_FILE_SAVE_AS);
  const std::vector<std::string> proposed = prompts.FileNameRequests();
  ASSERT_FALSE(proposed.empty());
  EXPECT_EQ(std::filesystem::path(proposed.back()).filename().string(), "kicad_style_top.cvn");
  ASSERT_TRUE(std::filesystem::exists(job));
  ASSERT_TRUE(std::filesystem::exists(home / "p1.ini")) << "the job's layer parameters";
  ASSERT_TRUE(std::filesystem::exists(home / "p1.dat")) << "the job's companion data";
  EXPECT_NE(shell::test::ReadFile(home / "p1.dat").find("AbsZeroPosX=12.5000"), std::string::npos);

  // The job's layer file as the operator changed it since.
  CLayerParaTable edited(home.Path().string());
  ASSERT_EQ(edited.LoadFile((home / "p1.ini").string()), 1);
  edited.m_layers[1].Power = 37.5;
  ASSERT_EQ(edited.SaveFile((home / "p1.ini").string()), 1);
  mcc->SetOrigin1(0, 0);
  mcc->SetOrigin2(0, 0);
  OpenWithKeys(board);
  ASSERT_EQ(program->Doc().m_strPathName, board);
  OpenWithKeys(job);
  ASSERT_EQ(program->Doc().m_strPathName, job);
  double x = 0, y = 0;
  mcc->GetOrigin1(&x, &y);
  EXPECT_NEAR(x, 12.5, 1e-6);
  EXPECT_NEAR(y, -3.25, 1e-6);
  mcc->GetOrigin2(&x, &y);
  EXPECT_NEAR(x, 1.5, 1e-6);
  EXPECT_NEAR(y, 2.75, 1e-6);
  EXPECT_DOUBLE_EQ(program->App().LayerParaTable().m_layers[1].Power, 37.5) << "the job's layer parameters";

  // A turned job: Cancel keeps it, Yes saves it and opens the other file.
  QToolButton* rotate = program->Frame().Ribbon()->Button(ID_BTN_ROTATE_90);
  ASSERT_NE(rotate, nullptr);
  for (int i = 0; i < program->Frame().Ribbon()->count(); ++i)
    if (program->Frame().Ribbon()->widget(i)->isAncestorOf(rotate)) program->Frame().Ribbon()->setCurrentIndex(i);
  ASSERT_TRUE(QTest::qWaitFor([&] { return rotate->isVisible(); }, 5000));
  QTest::mouseClick(rotate, Qt::LeftButton);
  ASSERT_EQ(program->Doc().m_bModified, 1);
  const std::string saved = shell::test::ReadFile(job);
  prompts.ScriptAnswer(IPromptService::kCancel);
  OpenWithKeys(board);
  EXPECT_EQ(program->Doc().m_strPathName, job) << "Cancel keeps the changed job";
  ASSERT_FALSE(prompts.Prompts().empty());
  EXPECT_EQ(prompts.Prompts().back().buttons, IPromptService::ButtonsYesNoCancel);
  EXPECT_NE(prompts.Prompts().back().text.find("p1"), std::string::npos) << prompts.Prompts().back().text;

  // Quitting asks too; Cancel keeps the program.
  prompts.ScriptAnswer(IPromptService::kYes);
  prompts.ScriptAnswer(IPromptService::kCancel);
  program->Frame().close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(program->Frame().isVisible()) << "the changed job was closed without the question";
  EXPECT_EQ(prompts.Prompts().back().buttons, IPromptService::ButtonsYesNoCancel);

  prompts.ScriptAnswer(IPromptService::kYes);
  OpenWithKeys(board);
  EXPECT_EQ(program->Doc().m_strPathName, board);
  EXPECT_NE(shell::test::ReadFile(job), saved) << "Yes saved the turned job first";
}

// Save As that cannot write tells the operator, in the interface language, the path
// and why, and the open board stays the document: a name of another kind and a job
// file in a folder that is not there. The file dialog's filter speaks the same
// language. A job file that was not written leaves the board a board, so that the
// next save does not take it for a job.
TEST_F(DocumentOpenEndToEnd, SaveAsThatCannotWriteNamesThePathAndTheReason) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  ASSERT_NE(program->Frame().AppMenu(), nullptr);
  struct Language {
    int id;
    const char* filter;
    const char* failed;
    const char* wrongKind;
    const char* cannotWrite;
  };
  const Language languages[] = {
      {1, "作业文件 (*.cvn);;图形 (*.dxf)", "保存失败：", "只能保存为作业文件", "无法写入文件"},
      {2, "作業檔案 (*.cvn);;圖形 (*.dxf)", "儲存失敗：", "只能儲存為作業檔案", "無法寫入檔案"},
      {3, "Job files (*.cvn);;Drawings (*.dxf)", "Save failed: ", "only job files", "cannot be written"},
  };
  const int before = res::InterfaceLanguage();
  for (const Language& l : languages) {
    res::SetInterfaceLanguage(l.id);
    struct Case {
      std::string name;
      const char* reason;
    };
    const Case cases[] = {
        {(home / "board.gbx").string(), l.wrongKind},
        {(home / "no-such-folder" / "p1.cvn").string(), l.cannotWrite},
    };
    for (const Case& c : cases) {
      const std::size_t boxes = prompts.Prompts().size();
      prompts.ScriptFileName(c.name);
      program->Frame().AppMenu()->Run(ID_FILE_SAVE_AS);
      ASSERT_EQ(prompts.SaveFilters().back(), l.filter) << l.id;
      ASSERT_EQ(prompts.Prompts().size(), boxes + 1) << c.name << " was not refused with a box";
      const std::string text = LastBoxText();
      EXPECT_EQ(text.rfind(l.failed, 0), 0u) << text;
      EXPECT_NE(text.find(c.name), std::string::npos) << text;
      const std::size_t reason = text.find('\n');
      ASSERT_NE(reason, std::string::npos) << "no reason: " << text;
      EXPECT_NE(text.find(c.reason, reason), std::string::npos) << text;
      EXPECT_FALSE(std::filesystem::exists(c.name)) << c.name;
      EXPECT_EQ(program->Doc().m_strPathName, board);
      EXPECT_EQ(program->Doc().m_nDocKind, DOCKIND_GBR) << c.name;
    }
  }
  res::SetInterfaceLanguage(before);
}

// A drawing is saved in the format the engine picks by the name's extension: its own
// format for ".vxl"; a name the program reads as another kind of source is refused.
TEST_F(DocumentOpenEndToEnd, SaveAsOfADrawingLetsTheEnginePickTheFormat) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  const std::string duz = (home / "board.duz").string();
  std::size_t boxes = prompts.Prompts().size();
  prompts.ScriptFileName(duz);
  program->Frame().AppMenu()->Run(ID_FILE_SAVE_AS);
  ASSERT_EQ(prompts.Prompts().size(), boxes + 1) << "a job name other than .cvn is refused";
  EXPECT_FALSE(std::filesystem::exists(duz));
  EXPECT_EQ(program->Doc().m_strPathName, board);

  const std::string own = (home / "board.vxl").string();
  boxes = prompts.Prompts().size();
  prompts.ScriptFileName(own);
  program->Frame().AppMenu()->Run(ID_FILE_SAVE_AS);
  EXPECT_EQ(prompts.Prompts().size(), boxes) << LastBoxText();
  ASSERT_TRUE(std::filesystem::exists(own));
  EXPECT_GT(std::filesystem::file_size(own), 0u);
  EXPECT_EQ(program->Doc().m_strPathName, own);
  EXPECT_EQ(program->Doc().m_strTitle, "board.vxl");
  EXPECT_EQ(program->Doc().m_nDocKind, DOCKIND_DRAWING);
}

// The redisplay after an open: a job that locates by its local modules enables and
// ticks the panel's "启用局部定位" box; a quarter turn asked for a roll job file is used
// by the next split job and then forgotten, so it never turns a later drawing.
TEST_F(DocumentOpenEndToEnd, TheRedisplayShowsLocalLocationAndUsesThePendingTurnOnce) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "AutoSplitBlock", "1"));
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  CCorvaneView::SetPendingRotationFlag(1);
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  EXPECT_EQ(CCorvaneView::PendingRotationFlag(), 0) << "the pending turn stays for the next drawing";

  auto* local = qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(1527));
  ASSERT_NE(local, nullptr);
  EXPECT_FALSE(local->isEnabled());
  program->Doc().m_jobData.m_blockData.m_bLocalModule = 1;
  program->View().OnInitialUpdate();
  EXPECT_TRUE(local->isEnabled());
  EXPECT_TRUE(local->isChecked());
}

// A roll job opened to be turned, on a machine that cuts on the fly: the split board's
// blocks may not be turned, and the refusal's box takes the focus from the canvas while
// the open is still drawing. The board the open drew and split is still what the canvas
// shows afterwards, not the view from before the open.
TEST_F(DocumentOpenEndToEnd, ARefusedTurnOfASplitRollJobLeavesTheBoardOnTheCanvas) {
  ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "AutoSplitBlock", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "CoilAutoProc.ini", "COILAUTOPROC", "Rotate", "1"));
  // The machine cuts on the fly, and the operator has it do so.
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefDev.ini", "MCC", "SupportFlyCut", "1"));
  ASSERT_TRUE(platform::profile::WriteString(home / "FlyCutPara.ini", "PLATFLY", "UseOnTheFly", "1"));
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  frame.resize(1000, 760);
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  QWidget* canvas = shell::test::EngineWidget(program->View());
  ASSERT_NE(canvas, nullptr);
  // The operator works in the canvas, so it has the focus when the box comes.
  QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, canvas->rect().center());
  QTest::keyClick(canvas, Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([canvas] { return canvas->hasFocus(); }, 5000));
  QTest::qWait(20);
  // The emptied view, as a picture made now would show it.
  const auto picture = [canvas] { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage emptyView = picture();

  // The refusal's box is a window of its own over the main window while it is up.
  const std::string refusal = "在飞行模式下分块的孔不能旋转";
  int refusals = 0;
  prompts.m_onPrompt = [&](const IPromptService::TPrompt& prompt) {
    if (prompt.text != refusal) return;
    ++refusals;
    EXPECT_GT(prompt.timeoutMs, 0) << "the refusal closes by itself";
    // The board is drawn whole by now: the box does not open over a canvas whose
    // paints are still held (its focus change would put back the picture from before).
    EXPECT_TRUE(canvas->updatesEnabled()) << "the refusal's box opens while the canvas is held";
    QMessageBox box(QMessageBox::Information, "Corvane", QString::fromStdString(prompt.text), QMessageBox::Ok, &frame);
    box.show();
    box.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
    QTest::qWait(20);
    box.close();
    frame.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&frame));
  };
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  // The roll-material window asks for the turn before it opens the job.
  CCorvaneView::SetPendingRotationFlag(1);
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  prompts.m_onPrompt = nullptr;
  ASSERT_EQ(program->Doc().m_jobData.m_nBlockMode, 2) << "split after opening";
  EXPECT_EQ(refusals, 1) << "the split blocks are not turned in fly cutting";
  EXPECT_EQ(CCorvaneView::PendingRotationFlag(), 0);

  // The canvas paints again, and what it paints is the board.
  EXPECT_TRUE(canvas->updatesEnabled());
  EXPECT_NE(picture(), emptyView) << "the board draws nothing";
}

// Opening a job starts it afresh: the output window is put away empty, and the mark
// list and the locate modules of the last job are gone with its drawing, so that the
// panel never locates the new job on the old job's marks.
TEST_F(DocumentOpenEndToEnd, AnOpenForgetsTheLastJobsMarksAndEmptiesTheOutputWindow) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  auto* factory = frame.findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  // The board split into blocks as it opens, so that it can take marks.
  TGlobalParaInfo& global = program->App().Params().GlobalPara.Info;
  global.AutoSplitBlock = 1;
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  ASSERT_EQ(program->Doc().m_jobData.m_nBlockMode, 2);

  // Three contours of distinct places become the board's marks; the panel's Reset and
  // Add list them.
  std::vector<TPoint2d> taken;
  for (const auto& block : program->Doc().m_jobData.m_blockData.m_seqBlocks)
    for (const Handle(GxEntity)& e : block->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (taken.size() == 3 || d.IsNull() || d->LinkId() == 0) continue;
      const TBoundRect b = d->GetOutsideRect(0);
      const TPoint2d c{(b.fMinX + b.fMaxX) / 2, (b.fMinY + b.fMaxY) / 2};
      if (std::any_of(taken.begin(), taken.end(),
                      [&c](const TPoint2d& t) { return std::hypot(t.x - c.x, t.y - c.y) < 5.0; }))
        continue;
      taken.push_back(c);
      d->m_nLayerId = 7;
    }
  ASSERT_EQ(taken.size(), 3u);
  CMarkLocator& locator = program->App().Locator();
  ASSERT_TRUE(frame.PanelCommand(1031));
  ASSERT_TRUE(frame.PanelCommand(1002));
  ASSERT_EQ(locator.MarkCount(), 3);
  auto* list = frame.findChild<QTableWidget*>("1034");
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(WaitUntil([list] { return list->rowCount() == 3; }, 5000)) << "the panel's list shows the marks";
  locator.m_LocateModules.push_back({2, {}});

  // The output window shows what the last job logged.
  auto* output = dynamic_cast<COutputDialog*>(program->View().Dialogs().Find("COutputDialog"));
  ASSERT_NE(output, nullptr);
  output->show();
  output->output("the last job's message", 2);
  QCoreApplication::processEvents();
  ASSERT_FALSE(output->TextBox()->toPlainText().isEmpty());

  // Opened again as it is, without blocks.
  global.AutoSplitBlock = 0;
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  EXPECT_EQ(locator.MarkCount(), 0) << "the last job's marks are still listed";
  EXPECT_TRUE(WaitUntil([list] { return list->rowCount() == 0; }, 5000)) << "the panel still lists the old marks";
  EXPECT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 0);
  EXPECT_TRUE(locator.m_LocateModules.empty()) << "the add-to-module window keeps the last job's modules";
  EXPECT_FALSE(output->isVisible());
  EXPECT_TRUE(output->TextBox()->toPlainText().isEmpty()) << output->TextBox()->toPlainText().toStdString();
}

// The panel's set zero (1043) draws the job at its new place without the selection
// made before it.
TEST_F(DocumentOpenEndToEnd, ThePanelsSetZeroClearsTheSelection) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  Handle(DVDrill) drill;
  ForEachJobDrill(program->Doc().m_jobData, [&drill](const Handle(DVDrill)& d) {
    if (drill.IsNull() && d->m_hEntity) drill = d;
  });
  ASSERT_FALSE(drill.IsNull());
  const GxEngineHandle shown = ShownBlock(program->App().LayerTable().Window());
  ASSERT_EQ(gxBlockSelectEnt(shown, drill->m_hEntity, 1), 1);
  ASSERT_NE(gxBlockGetFirstSel(shown), nullptr);
  ASSERT_TRUE(program->Frame().PanelCommand(1043));
  EXPECT_EQ(gxBlockGetFirstSel(shown), nullptr) << "the selection stayed after set zero";
}

// The board thickness (2060) is stored in PrefDev.ini as it is typed.
TEST_F(DocumentOpenEndToEnd, TheBoardThicknessIsStoredAsItIsTyped) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  auto* thickness = qobject_cast<QLineEdit*>(program->Frame().Panel()->Control(2060));
  ASSERT_NE(thickness, nullptr);
  // As the settings password unlocks it.
  thickness->setEnabled(true);
  thickness->clear();
  QTest::keyClicks(thickness, "1.25");
  EXPECT_DOUBLE_EQ(std::stod(platform::profile::GetString(home / "PrefDev.ini", "CCD", "FocusOffset", "0")), 1.25);
}

}  // namespace
