// The debug-log window on a recording controller link: the level it reads at creation,
// the commands each level and button sends, and the CNC-write flag.

#include "app/factory/mcc_log_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <map>
#include <vector>

#include "app/factory/widget_test_support.h"

namespace {

using factory::test::Control;
using factory::test::ScriptedPrompt;

struct RecordingController {
  std::map<std::string, std::string> replies;
  std::vector<std::string> sent;
  TMccLogLink Link() {
    return {[this](const std::string& c) { return replies.count(c) ? replies[c] : std::string(); },
            [this](const std::string& c) { sent.push_back(c); }};
  }
};

TEST(MccLogLevel, RepliesChooseTheLevel) {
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

}  // namespace
