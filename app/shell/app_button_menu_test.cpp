// The application button's menu of the running program: Ctrl+O opens a board, Save As
// and Ctrl+S write the job file, the files opened last come back from the menu (and
// from the profile at the next start), and Exit asks before it leaves.

#include "app/shell/app_button_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <filesystem>

#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"

namespace {

class AppButtonMenuTest : public shell::test::QuietProgramTest {
 protected:
  void StartProgram() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    program->Frame().resize(1400, 900);
    program->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
    // The keys of the menu work in the active main window.
    program->Frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program->Frame()));
  }
  QAction* Action(int id) {
    QToolButton* button = program->Frame().findChild<QToolButton*>("AppButton");
    if (!button || !button->menu()) return nullptr;
    return button->menu()->findChild<QAction*>(QString::number(id));
  }
  static std::string Board(const char* name) {
    return (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / name).string();
  }
};

TEST_F(AppButtonMenuTest, OpenSaveSaveAsRecentFilesAndExitFromTheMenuAndKeys) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  CMainFrame& frame = program->Frame();
  QToolButton* button = frame.findChild<QToolButton*>("AppButton");
  ASSERT_NE(button, nullptr) << "no application button";
  EXPECT_TRUE(button->isVisible());
  for (int id : {ID_FILE_OPEN, ID_FILE_SAVE, ID_FILE_SAVE_AS, ID_APP_EXIT}) ASSERT_NE(Action(id), nullptr) << id;
  EXPECT_EQ(Action(ID_FILE_OPEN)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  EXPECT_EQ(Action(ID_FILE_SAVE)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(Action(ID_FILE_MRU_FILE1 + i), nullptr);
    EXPECT_FALSE(Action(ID_FILE_MRU_FILE1 + i)->isVisible()) << "no file opened yet";
  }

  // Ctrl+O asks for a file and opens it.
  const std::string board = Board("kicad_style_top.gbr");
  prompts.ScriptFileName(board);
  QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(program->Doc().m_strPathName, board);
  EXPECT_EQ(program->Doc().m_bJobLoaded, 1);
  ASSERT_TRUE(Action(ID_FILE_MRU_FILE1)->isVisible());
  EXPECT_TRUE(Action(ID_FILE_MRU_FILE1)->text().endsWith(QString::fromStdString(board)));

  // Save As writes the job file under the chosen name.
  const std::string job = (home / "saved.cvn").string();
  prompts.ScriptFileName(job);
  Action(ID_FILE_SAVE_AS)->trigger();
  ASSERT_TRUE(std::filesystem::exists(job)) << "Save As wrote nothing";
  EXPECT_GT(std::filesystem::file_size(job), 0u);
  EXPECT_EQ(program->Doc().m_strPathName, job);
  EXPECT_TRUE(Action(ID_FILE_MRU_FILE1)->text().endsWith(QString::fromStdString(job)));
  EXPECT_TRUE(Action(ID_FILE_MRU_FILE1 + 1)->text().endsWith(QString::fromStdString(board)));

  // Ctrl+S saves the job file again.
  std::filesystem::remove(job);
  QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(std::filesystem::exists(job)) << "Ctrl+S saved nothing";

  // A recent file opens from the menu.
  Action(ID_FILE_MRU_FILE1 + 1)->trigger();
  EXPECT_EQ(program->Doc().m_strPathName, board);
  EXPECT_TRUE(Action(ID_FILE_MRU_FILE1)->text().endsWith(QString::fromStdString(board)));

  // A cancelled open dialog changes nothing.
  QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(program->Doc().m_strPathName, board);

  // Exit asks; No keeps the program.
  prompts.ScriptAnswer(IPromptService::kNo);
  Action(ID_APP_EXIT)->trigger();
  QCoreApplication::processEvents();
  bool asked = false;
  for (const IPromptService::TPrompt& p : prompts.Prompts()) asked |= p.text == "软件是否要退出";
  EXPECT_TRUE(asked) << "Exit did not ask";
  EXPECT_TRUE(frame.isVisible());

  // The next start finds the recent files again.
  program->Frame().m_bExitWithoutAsking = 1;
  program.reset();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NE(Action(ID_FILE_MRU_FILE1), nullptr);
  EXPECT_TRUE(Action(ID_FILE_MRU_FILE1)->isVisible());
  EXPECT_TRUE(Action(ID_FILE_MRU_FILE1)->text().endsWith(QString::fromStdString(board)));
  EXPECT_TRUE(Action(ID_FILE_MRU_FILE1 + 1)->text().endsWith(QString::fromStdString(job)));
}

TEST(RecentFileList, KeepsFourNewestFirstWithoutRepeats) {
  shell::test::TempDir dir;
  const std::filesystem::path profile = dir / "profile.ini";
  {
    CRecentFileList list(profile);
    for (const char* path : {"a.cvn", "b.gbr", "c.dxf", "a.cvn", "d.cvn", "e.gbx"}) list.Add(path);
    EXPECT_EQ(list.Files(), (std::vector<std::string>{"e.gbx", "d.cvn", "a.cvn", "c.dxf"}));
    list.Remove("d.cvn");
  }
  CRecentFileList again(profile);
  EXPECT_EQ(again.Files(), (std::vector<std::string>{"e.gbx", "a.cvn", "c.dxf"}));
}

}  // namespace
