// Files that do not open, opened from the application menu of the running program: an
// empty job file, a path that is not there, a damaged drawing and a binary file named
// as Gerber. Each is refused with its reason, the open job stays, and the log holds no
// raw bytes of the file.

#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/shell/app_button_menu.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_program.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"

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
  const int contours = JobContours();
  ASSERT_GT(contours, 0);
  auto expectBoardStays = [&](const char* what) {
    EXPECT_EQ(program->Doc().m_strPathName, board) << what;
    EXPECT_EQ(program->Doc().m_bJobLoaded, 1) << what;
    EXPECT_EQ(JobContours(), contours) << what;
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
}

}  // namespace
