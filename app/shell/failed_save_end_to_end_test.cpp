// Saves that cannot write, in the running program: the job file from the application
// menu's Save and the device parameters from the scanner page's Save. The file written
// first stays whole and loads afterwards, and the operator is told in the interface
// language. Save As of a job asks before it replaces companion files of another job.
//
// The write is made to fail by the file-size limit: the tests run as root, whom a
// read-only folder does not stop, but RLIMIT_FSIZE holds for every user. The limit is
// lowered only around the one synchronous Save (prompts are scripted, so no event
// loop runs meanwhile); the program itself ignores SIGXFSZ, so the write fails with
// EFBIG instead of ending the program.

#include <gtest/gtest.h>

#include <signal.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/factory/factory_services.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/shell/app_button_menu.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/testing/file_size_limit.h"

namespace {

using shell::test::ReadFile;
using shell::test::WriteFile;

// Files in the folder that the test did not put there (a temporary file left behind).
std::vector<std::string> HiddenFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > 1 && name[0] == '.' && entry.is_regular_file()) names.push_back(name);
  }
  return names;
}

bool ProgramIgnoresFileSizeSignal() {
  struct sigaction current {};
  sigaction(SIGXFSZ, nullptr, &current);
  return current.sa_handler == SIG_IGN;
}

struct TLanguage {
  int id;
  const char* failed;     // the box's first words
  const char* unchanged;  // that the old file is whole
};
constexpr TLanguage kLanguages[] = {
    {1, "保存失败：", "原文件保持不变"},
    {2, "儲存失敗：", "原檔案保持不變"},
    {3, "Save failed: ", "the file that was there is unchanged"},
};

class FailedSaveEndToEnd : public shell::test::QuietProgramTest {
 protected:
  void TearDown() override {
    res::SetInterfaceLanguage(languageBefore);
    shell::test::QuietProgramTest::TearDown();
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
  void StartWithBoard() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    ASSERT_EQ(program->OpenDocumentFile(board), 1);
    ASSERT_NE(program->Frame().AppMenu(), nullptr);
  }
  void SaveAs(const std::string& path) {
    prompts.ScriptFileName(path);
    program->Frame().AppMenu()->Run(ID_FILE_SAVE_AS);
  }

  const std::string board =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  const int languageBefore = res::InterfaceLanguage();
};

TEST_F(FailedSaveEndToEnd, AJobSaveThatRunsOutOfRoomKeepsTheOldJobAndSaysSo) {
  StartWithBoard();
  ASSERT_TRUE(ProgramIgnoresFileSizeSignal()) << "a file-size limit would end the program";
  const std::string job = (home / "p1.cvn").string();
  SaveAs(job);
  ASSERT_EQ(program->Doc().m_strPathName, job);
  const std::string saved = ReadFile(job);
  ASSERT_GT(saved.size(), 64u);
  const int contours = JobContours();

  for (const TLanguage& l : kLanguages) {
    res::SetInterfaceLanguage(l.id);
    const std::size_t boxes = prompts.Prompts().size();
    {
      cv_testing::ScopedFileSizeLimit limit(saved.size() / 2);
      ASSERT_TRUE(limit.Active());
      program->Frame().AppMenu()->Run(ID_FILE_SAVE);
    }
    ASSERT_EQ(prompts.Prompts().size(), boxes + 1) << "the failed save was not told";
    const std::string text = LastBoxText();
    EXPECT_EQ(text.rfind(l.failed, 0), 0u) << text;
    EXPECT_NE(text.find(job), std::string::npos) << text;
    EXPECT_NE(text.find(l.unchanged), std::string::npos) << text;
    EXPECT_EQ(ReadFile(job), saved) << "the job file written first is whole";
    EXPECT_TRUE(HiddenFiles(home.Path()).empty()) << HiddenFiles(home.Path()).front();
  }

  // The old job opens as it was saved.
  ASSERT_EQ(program->OpenDocumentFile(board), 1);
  ASSERT_EQ(program->OpenDocumentFile(job), 1);
  EXPECT_EQ(program->Doc().m_strPathName, job);
  EXPECT_EQ(program->Doc().m_bJobLoaded, 1);
  EXPECT_EQ(JobContours(), contours);
}

// Save As of a job writes {job}.ini and {job}.dat beside it, and {job}.dxf when the
// block splitting prepared a drawing. Files of those names that the job did not write
// are named in one question before anything is written: No keeps every one of them
// and writes no job, Yes replaces them. The job's own companions are not asked about.
TEST_F(FailedSaveEndToEnd, SaveAsAsksBeforeItReplacesAnotherJobsCompanionFiles) {
  StartWithBoard();
  SaveAs((home / "p1.cvn").string());
  ASSERT_TRUE(std::filesystem::exists(home / "p1.ini")) << "the layer window is there: companions are written";
  WriteFile(home / "Verarirovo.vod", "prepared drawing");
  WriteFile(home / "mine.dxf", "the operator's own drawing");
  WriteFile(home / "mine.ini", "[own]\r\n");
  WriteFile(home / "mine.dat", "own data");
  const std::string mine = (home / "mine.cvn").string();

  struct TAsk {
    int language;
    const char* question;
  };
  for (const TAsk& a : {TAsk{1, "以下文件已存在，保存作业会替换它们"}, TAsk{2, "以下檔案已存在，儲存作業會取代它們"},
                        TAsk{3, "These files are there already and saving the job replaces them"}}) {
    res::SetInterfaceLanguage(a.language);
    const std::size_t boxes = prompts.Prompts().size();
    prompts.ScriptAnswer(IPromptService::kNo);
    SaveAs(mine);
    ASSERT_EQ(prompts.Prompts().size(), boxes + 1) << "no question";
    const IPromptService::TPrompt asked = prompts.Prompts().back();
    EXPECT_EQ(asked.buttons, IPromptService::ButtonsYesNo);
    EXPECT_NE(asked.text.find(a.question), std::string::npos) << asked.text;
    for (const char* name : {"mine.ini", "mine.dat", "mine.dxf"})
      EXPECT_NE(asked.text.find((home / name).string()), std::string::npos) << name << " not named: " << asked.text;
    EXPECT_FALSE(std::filesystem::exists(mine)) << "No writes no job";
    EXPECT_EQ(ReadFile(home / "mine.dxf"), "the operator's own drawing");
    EXPECT_EQ(ReadFile(home / "mine.ini"), "[own]\r\n");
    EXPECT_EQ(ReadFile(home / "mine.dat"), "own data");
  }

  prompts.ScriptAnswer(IPromptService::kYes);
  SaveAs(mine);
  ASSERT_TRUE(std::filesystem::exists(mine));
  EXPECT_EQ(program->Doc().m_strPathName, mine);
  EXPECT_EQ(ReadFile(home / "mine.dxf"), "prepared drawing");
  EXPECT_NE(ReadFile(home / "mine.ini"), "[own]\r\n");
  EXPECT_NE(ReadFile(home / "mine.dat"), "own data");

  // Saved again under its own name: its companions are its own, nothing is asked.
  const std::size_t boxes = prompts.Prompts().size();
  SaveAs(mine);
  EXPECT_EQ(prompts.Prompts().size(), boxes) << LastBoxText();
  EXPECT_TRUE(std::filesystem::exists(mine));
}

// A job in block mode keeps its blocks only in a job file: Save As under a drawing name
// is refused with the reason, writes no drawing, keeps the job's name and leaves the
// job's own companion files as they were.
TEST_F(FailedSaveEndToEnd, SaveAsOfABlockJobUnderADrawingNameIsRefusedAndTouchesNothing) {
  WriteFile(home / "GlobalPara.ini",
            "[SYSTEM]\r\nAutoSplitBlock=1\r\nTimeOutChangeOperater=1000000\r\nCheckProcessFinishHome=0\r\n");
  StartWithBoard();
  ASSERT_EQ(program->Doc().m_jobData.m_nBlockMode, 2) << "split when opened";
  const std::string job = (home / "p1.cvn").string();
  SaveAs(job);
  ASSERT_EQ(program->Doc().m_strPathName, job);
  ASSERT_EQ(program->Doc().m_nDocKind, DOCKIND_JOB);
  ASSERT_TRUE(std::filesystem::exists(home / "p1.ini")) << "the layer window is there: companions are written";
  // Marked, so that a rewrite of the same values would show.
  const std::string ini = "[marked]\r\n", dat = "marked";
  WriteFile(home / "p1.ini", ini);
  WriteFile(home / "p1.dat", dat);
  const std::string title = program->Doc().m_strTitle;
  struct TRefusal {
    int language;
    const char* reason;
  };
  for (const TRefusal& r : {TRefusal{1, "分块的作业只能保存为作业文件"}, TRefusal{2, "分塊的作業只能儲存為作業檔案"},
                            TRefusal{3, "a job in block mode can only be saved as a job file"}}) {
    res::SetInterfaceLanguage(r.language);
    const std::size_t boxes = prompts.Prompts().size();
    const std::string drawing = (home / "p2.dxf").string();
    SaveAs(drawing);
    ASSERT_EQ(prompts.Prompts().size(), boxes + 1) << "the refusal was not told";
    const std::string text = LastBoxText();
    EXPECT_EQ(text.rfind(kLanguages[r.language - 1].failed, 0), 0u) << text;
    EXPECT_NE(text.find(drawing), std::string::npos) << text;
    EXPECT_NE(text.find(r.reason), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(drawing));
    EXPECT_EQ(program->Doc().m_strPathName, job);
    EXPECT_EQ(program->Doc().m_strTitle, title);
    EXPECT_EQ(program->Doc().m_nDocKind, DOCKIND_JOB);
    EXPECT_EQ(ReadFile(home / "p1.ini"), ini);
    EXPECT_EQ(ReadFile(home / "p1.dat"), dat);
  }
}

// The device parameters from the scanner page of the settings window: saved once, then
// a save that runs out of room names PrefDev.ini, and the file written first stays and
// loads with the value of the first save.
class FailedParameterSaveEndToEnd : public shell::test::ProgramTest {};

TEST_F(FailedParameterSaveEndToEnd, TheScannerPagesSaveThatRunsOutOfRoomKeepsPrefDev) {
  const int languageBefore = res::InterfaceLanguage();
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  ASSERT_TRUE(ProgramIgnoresFileSizeSignal());
  ASSERT_TRUE(shell::test::LogInAsAdministrator(program.Frame()));
  program.View().Dispatch(ID_BTN_SCANNER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(program.View().Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kScanner);
  ASSERT_TRUE(page->isVisible());
  shell::test::AnswerPassword("mop947");
  QTest::mouseClick(page->findChild<QPushButton*>("1377"), Qt::LeftButton);
  auto* markDelay = page->findChild<QLineEdit*>("1006");
  ASSERT_TRUE(markDelay && markDelay->isEnabled()) << "unlocked by the settings password";
  auto* save = page->findChild<QPushButton*>("1773");
  const auto typeDelay = [&](const char* text) {
    markDelay->selectAll();
    QTest::keyClicks(markDelay, text);
  };

  typeDelay("1235");
  QTest::mouseClick(save, Qt::LeftButton);
  const std::filesystem::path file = home / "PrefDev.ini";
  const std::string saved = ReadFile(file);
  ASSERT_NE(saved.find("\nMarkDelay=124"), std::string::npos) << "the first save";

  struct TFailed {
    int language;
    std::string text;
  };
  for (const TFailed& l : {TFailed{1, "PrefDev.ini保存失败！"}, TFailed{2, "PrefDev.ini儲存失敗！"},
                           TFailed{3, "Failed to save PrefDev.ini!"}}) {
    res::SetInterfaceLanguage(l.language);
    typeDelay("2470");
    const std::size_t boxes = prompts.Prompts().size();
    {
      cv_testing::ScopedFileSizeLimit limit(saved.size() / 2);
      ASSERT_TRUE(limit.Active());
      QTest::mouseClick(save, Qt::LeftButton);
    }
    const auto all = prompts.Prompts();
    bool told = false;
    for (std::size_t i = boxes; i < all.size(); ++i) told = told || all[i].text == l.text;
    EXPECT_TRUE(told) << "not told \"" << l.text << "\"" << (all.size() > boxes ? ", last: " + all.back().text : "");
    EXPECT_EQ(ReadFile(file), saved) << "PrefDev.ini written first is whole";
    EXPECT_TRUE(HiddenFiles(home.Path()).empty()) << HiddenFiles(home.Path()).front();
  }

  // The file loads as the first save left it.
  CParaStore& params = program.App().Params();
  ASSERT_EQ(params.DevicePara.Load(), 1);
  EXPECT_EQ(params.DevicePara.Info.MarkDelay.Get(), 124) << "the value of the first save";
  res::SetInterfaceLanguage(languageBefore);
}

}  // namespace
