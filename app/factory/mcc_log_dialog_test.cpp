// The debug-log window on a recording controller link: the level it reads at creation,
// the commands each level and button sends, and the CNC-write flag.

#include "app/factory/mcc_log_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "app/factory/core/settings_archive.h"
#include "app/factory/widget_test_support.h"
#include "platform/testing/temp_dir.h"

namespace {

using factory::test::Control;
using factory::test::ScriptedPrompt;

// The lambdas from Link() hold a pointer to this object, so it must outlive the dialogs built on
// them. Only query and send are filled in; the rest stay empty, which the link takes as an open
// controller, no file library and the process-wide CNC flag.
struct RecordingController {
  std::map<std::string, std::string> replies;
  std::vector<std::string> sent;
  TMccLogLink Link() {
    TMccLogLink link;
    // A query without a scripted reply returns the empty text, the link's sign for a controller
    // that does not answer. The count check keeps replies[c] from inserting an entry.
    link.query = [this](const std::string& c) { return replies.count(c) ? replies[c] : std::string(); };
    link.send = [this](const std::string& c) { sent.push_back(c); };
    return link;
  }
};

TEST(MccLogLevel, RepliesChooseTheLevel) {
  // Replies count by their leading digits: "7x" reads as 7, so that row is full logging, while
  // "abc" reads as 0 and leaves 0, 0, 1, 0, the simple level. Four empty replies read as zeros,
  // which is off. With I5 and I6 both 0, I7=1 alone does not make the level simple: I8=1 turns it
  // to off.
  const struct {
    std::array<const char*, 4> replies;
    int level;
  } cases[] = {{{"5000", "100000", "1", "1"}, 0}, {{"0", "0", "1", "0"}, 1}, {{"0", "0", "1", "1"}, 2},
               {{"", "", "", ""}, 2},             {{"7x", "3", "1", "2"}, 0}, {{"abc", "0", "1", "0"}, 1}};
  for (const auto& c : cases) {
    factory::test::TestApp();
    RecordingController mcc;
    for (int i = 0; i < 4; ++i) mcc.replies["I" + std::to_string(5 + i)] = c.replies[i];
    ScriptedPrompt prompt;
    CMccLogDlg dialog(mcc.Link(), prompt, 1);
    EXPECT_EQ(dialog.LevelIndex(), c.level) << c.replies[0] << "," << c.replies[1] << "," << c.replies[2];
    EXPECT_TRUE(mcc.sent.empty()) << "opening sends nothing";
    const QString expected = QString("I5=%1\r\nI6=%2\r\nI7=%3\r\nI8=%4\r\n")
                                 .arg(c.replies[0], c.replies[1], c.replies[2], c.replies[3]);
    // The view shows the replies as they came, so "7x" stays "7x" although it counts as 7.
    // QPlainTextEdit returns its line breaks as a bare \n, so the expected CRLF text is reduced to
    // that form first.
    EXPECT_EQ(Control<QPlainTextEdit>(dialog, mcc_log_ids::kValues)->toPlainText(),
              QString(expected).replace("\r\n", "\n").replace("\r", "\n"));
  }
}

TEST(MccLogLevel, EachButtonSendsItsCommandsInOrder) {
  factory::test::TestApp();
  const struct {
    int radio;
    std::vector<std::string> commands;
  } cases[] = {{mcc_log_ids::kSimpleLog, {"I5=0", "I6=0", "I7=1", "I8=0", "save"}},
               {mcc_log_ids::kFullLog, {"I5=5000", "I6=100000", "I7=1", "I8=1", "save"}},
               {mcc_log_ids::kLogOff, {"I5=0", "I6=0", "I7=0", "I8=0", "save"}}};
  for (const auto& c : cases) {
    // No replies are scripted, so each dialog opens at level 2, off. The kLogOff row therefore
    // clicks the level already in force and still expects all five commands.
    RecordingController mcc;
    ScriptedPrompt prompt;
    CMccLogDlg dialog(mcc.Link(), prompt, 1);
    auto* radio = Control<QRadioButton>(dialog, c.radio);
    radio->click();
    EXPECT_EQ(mcc.sent, c.commands) << c.radio;
    EXPECT_FALSE(Control<QPlainTextEdit>(dialog, mcc_log_ids::kValues)->toPlainText().contains("save"));
  }
}

TEST(MccLogDialog, ResetAsksFirstAndClearSendsDbgClearThenSave) {
  factory::test::TestApp();
  RecordingController mcc;
  ScriptedPrompt prompt;
  CMccLogDlg dialog(mcc.Link(), prompt, 3);
  prompt.answers = {false, true};
  Control<QPushButton>(dialog, mcc_log_ids::kSoftReset)->click();
  EXPECT_TRUE(mcc.sent.empty()) << "No keeps the board running";
  Control<QPushButton>(dialog, mcc_log_ids::kSoftReset)->click();
  Control<QPushButton>(dialog, mcc_log_ids::kClearLog)->click();
  EXPECT_EQ(mcc.sent, (std::vector<std::string>{"Reset", "dbg clear", "save"}));
  EXPECT_EQ(dialog.windowTitle(), "Debug Log");
}

TEST(MccLogDialog, CncWriteBoxSetsTheProcessFlag) {
  factory::test::TestApp();
  RecordingController mcc;
  ScriptedPrompt prompt;
  // The flag belongs to the process and outlives the dialogs, so it is cleared here; a value left
  // by another test would otherwise decide how the box starts.
  CncWriteFileFlag() = 0;
  CMccLogDlg dialog(mcc.Link(), prompt, 1);
  auto* box = Control<QCheckBox>(dialog, mcc_log_ids::kCncWriteFile);
  EXPECT_FALSE(box->isChecked());
  box->click();
  EXPECT_EQ(CncWriteFileFlag().load(), 1);
  CMccLogDlg again(mcc.Link(), prompt, 1);
  EXPECT_TRUE(Control<QCheckBox>(again, mcc_log_ids::kCncWriteFile)->isChecked());
  box->click();
  EXPECT_EQ(CncWriteFileFlag().load(), 0);
}

namespace fs = std::filesystem;

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The temporary stream is closed at the end of this statement, so the text is in the file before
  // the next step reads it. An existing file is overwritten.
  std::ofstream(path, std::ios::binary) << text;
}

class MccLogArchives : public ::testing::Test {
 protected:
  // Each top-level file holds its own name as text, so a test can tell an untouched file from a
  // changed one. closeProgram only counts, which lets an import run to its end without stopping
  // the test process.
  void SetUp() override {
    factory::test::TestApp();
    for (const char* name : {"PrefDev.ini", "PrefSys.ini", "GlobalPara.ini", "FlyCutPara.ini", "data"})
      WriteText(program / name, name);
    WriteText(program / "LayerPara" / "1.ini", "power 10");
    link.programDir = program;
    link.closeProgram = [this] { ++closes; };
  }
  // home stands before program because members are initialised in the order of declaration and
  // program is built from home.
  cv_testing::TempDir home;
  fs::path program = home / "program";
  TSettingsArchiveLink link;
  int closes = 0;
  RecordingController mcc;
  ScriptedPrompt prompt;
};

TEST_F(MccLogArchives, ExportChangeImportBringsTheFileBackAndClosesTheProgram) {
  CMccLogDlg dialog(mcc.Link(), prompt, 1, nullptr, link);
  prompt.files.push_back((home / "saved.rar").string());
  Control<QPushButton>(dialog, mcc_log_ids::kExportSoftPara)->click();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].first, "导出成功！");
  ASSERT_TRUE(fs::exists(home / "saved.rar")) << "the exact .rar ending is not doubled";

  // The change after the export means that "power 10" can come back only out of the archive.
  WriteText(program / "LayerPara" / "1.ini", "power 99");
  prompt.openFiles.push_back({(home / "saved.rar").string()});
  prompt.answers.push_back(true);
  Control<QPushButton>(dialog, mcc_log_ids::kImportSoftPara)->click();
  EXPECT_EQ(prompt.questions.back(), "导入此参数需要重启软件，是否继续？");
  EXPECT_EQ(FileText(program / "LayerPara" / "1.ini"), "power 10");
  EXPECT_EQ(closes, 1) << "the program is asked to close";
}

TEST_F(MccLogArchives, ImportRefusesTwoArchivesAWrongOneAndAnUpperCaseEnding) {
  CMccLogDlg dialog(mcc.Link(), prompt, 1, nullptr, link);
  // Of the files named below only junk.rar exists, so the refusals of two archives and of the .RAR
  // ending come from the names alone. Three clicks thus leave two messages and one question.
  WriteText(home / "junk.rar", "not an archive");
  prompt.openFiles.push_back({(home / "a.rar").string(), (home / "b.rar").string()});
  prompt.openFiles.push_back({(home / "junk.rar").string()});
  prompt.openFiles.push_back({(home / "c.RAR").string()});
  prompt.answers = {true};
  for (int i = 0; i < 3; ++i) Control<QPushButton>(dialog, mcc_log_ids::kImportSoftPara)->click();
  ASSERT_EQ(prompt.messages.size(), 2u);
  EXPECT_EQ(prompt.messages[0].first, "只能导入一个压缩包文件！");
  EXPECT_EQ(prompt.messages[1].first, "请确认压缩包是否正确！");
  EXPECT_EQ(prompt.questions.size(), 1u) << "an upper-case ending ends the command without a word";
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(FileText(program / "PrefDev.ini"), "PrefDev.ini");
}

TEST_F(MccLogArchives, UploadFetchesTheFourFilesAndZipsWhatCame) {
  TMccLogLink controller = mcc.Link();
  std::vector<int> asked;
  // An id of 6 leaves no file and returns -1, the others write a file and return 0, so one run
  // covers both a failed and a successful fetch.
  controller.fileUpload = [&asked](int id, const std::string& path) {
    asked.push_back(id);
    if (id == 6) return -1;  // the debug log cannot be fetched
    WriteText(path, "file " + std::to_string(id));
    return 0;
  };
  bool open = false;
  // The lambda refers to the variable itself, so setting open to true later changes what the
  // dialog already built sees.
  controller.isOpen = [&open] { return open; };
  const fs::path folder = home / "logs with blank";
  fs::create_directories(folder);
  CMccLogDlg dialog(controller, prompt, 1, nullptr, link);
  prompt.folders.push_back(folder.string());
  Control<QPushButton>(dialog, mcc_log_ids::kUploadLog)->click();
  EXPECT_TRUE(prompt.folderTitles.empty()) << "a closed controller: nothing is asked";

  open = true;
  Control<QPushButton>(dialog, mcc_log_ids::kUploadLog)->click();
  ASSERT_EQ(prompt.folderTitles.size(), 1u);
  EXPECT_EQ(prompt.folderTitles[0], "请选择存放日志文件夹：");
  // The failure of id 6 does not end the run: 7 and 1 are still fetched.
  EXPECT_EQ(asked, (std::vector<int>{5, 6, 7, 1}));
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].first, "获取dbgLog失败");
  std::vector<fs::path> zips;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".zip") zips.push_back(entry.path());
  ASSERT_EQ(zips.size(), 1u);
  EXPECT_EQ(zips[0].stem().string().size(), 14u) << "named by the local time";
  std::string listing;
  // The -slt listing prints a "Path = " line for each entry and -ba leaves out the heading.
  // Finding a file name straight after it shows that the entry is stored without a folder.
  ASSERT_EQ(RunArchiver({"7za", "l", "-ba", "-slt", zips[0].string()}, {}, &listing), 0);
  for (const char* name : {"lastcnc.txt", "lastcmd.txt", "upload.cfg"})
    EXPECT_NE(listing.find(std::string("Path = ") + name), std::string::npos) << name;
  EXPECT_EQ(listing.find("dbglog"), std::string::npos);

  // Without the controller's library nothing is fetched and every file is named.
  controller.fileUpload = nullptr;
  // A dialog keeps the link it was given, so taking fileUpload away needs a new dialog to show.
  CMccLogDlg noLibrary(controller, prompt, 3, nullptr, link);
  fs::create_directories(home / "empty");
  prompt.folders.push_back((home / "empty").string());
  prompt.messages.clear();
  Control<QPushButton>(noLibrary, mcc_log_ids::kUploadLog)->click();
  // Four fetch failures and one packing failure make five messages, the packing one last.
  ASSERT_EQ(prompt.messages.size(), 5u);
  EXPECT_EQ(prompt.messages[0].first, "Failed to get lastcnc");
  EXPECT_EQ(prompt.messages[4].first, "Packing the debug log failed!") << "nothing to pack is no success";
}

TEST_F(MccLogArchives, FailedExportIsNotReportedAsSuccess) {
  // This is set before the dialog is built, because the dialog keeps its own copy of the archive
  // settings.
  link.archiver = "no-such-archiver-7za";
  CMccLogDlg dialog(mcc.Link(), prompt, 1, nullptr, link);
  prompt.files.push_back((home / "x.rar").string());
  Control<QPushButton>(dialog, mcc_log_ids::kExportSoftPara)->click();
  ASSERT_EQ(prompt.messages.size(), 1u);
  EXPECT_EQ(prompt.messages[0].first, "导出失败！");
}

}  // namespace
