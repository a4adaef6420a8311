/*
 * Drives the code window through its real controls, looked up by numeric object name, with no
 * engine started. The fixture wires a job bench, the mark links and a recording notice box into
 * the services; each test adjusts these, builds a dialog and clicks. The dialog takes the services
 * by value, so hooks must be set before it is built, while variables the hooks capture may still
 * change later.
 */
#include "app/editing/dialogs/code_para_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/editing/dialogs/editing_test_app.h"
#include "app/editing/job_tools_test_support.h"
#include "app/params/qr_code_para.h"
#include "app/res/dialog_texts.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "engine/api/vextral64.h"
#include "platform/core/profile.h"
#include "platform/testing/temp_dir.h"

namespace {

class CodeParaDialogTest : public ::testing::Test {
 protected:
  // No engine start-up here: the code needs none, and the engine's font shutdown at the
  // program's exit would meet the fonts the window toolkit still holds.
  CodeParaDialogTest() {
    // Qt needs its application object before the first widget; later calls return the same one.
    editing_test::App();
    links.para = &para.Info;
    links.tools = bench.tools;
    links.logRow = [this](const std::string&, const std::string& code) {
      logged.push_back(code);
      return 1;
    };
    services.para = &para;
    services.links = &links;
    // Reads answer when the question comes, so a test can switch from No (0) to Yes with the
    // dialog already open.
    services.base.ask = [this](const editing::TEditNotice& n) {
      asked.push_back(n.text);
      return answer;
    };
  }
  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    T* w = root->findChild<T*>(QString::number(id));
    // EXPECT rather than ASSERT, because ASSERT only compiles in functions that return void.
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
  void Type(QWidget* root, int id, const char* text) {
    auto* e = Find<QLineEdit>(root, id);
    // Selecting first makes the typed keys replace the loaded text instead of adding to it.
    e->selectAll();
    QTest::keyClicks(e, text);
  }
  void Click(QWidget* root, int id) { QTest::mouseClick(Find<QPushButton>(root, id), Qt::LeftButton); }

  // Declared before para, which is built from its path and destroyed before it.
  cv_testing::TempDir dir;
  CQRCodePara para{dir.Path()};
  tools_test::TToolBench bench;
  TCodeMarkLinks links;
  editing::TCodeServices services;
  std::vector<std::string> asked, logged;
  int answer = 0;
};

TEST_F(CodeParaDialogTest, FrequencyAndDelaysConvertBetweenControlAndFile) {
  para.Info.MarkDelay = 100;
  ASSERT_TRUE(para.Save());
  editing::CCodeParaDlg dialog(services);
  EXPECT_EQ(Find<QLineEdit>(&dialog, 1006)->text(), "1000");
  Type(&dialog, 1142, "25");
  // The control shows ten times the stored delay: 100 appears as 1000, and 2004 comes back as 200,
  // losing the last digit.
  Type(&dialog, 1006, "2004");
  Click(&dialog, 1612);
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back(), res::LoadText(IDS_SAVE_SUCCESS)) << "in the interface language";
  EXPECT_EQ(para.Info.Freq.Get(), 25000);
  EXPECT_EQ(para.Info.MarkDelay.Get(), 200);
  Type(&dialog, 1142, "fast");
  Click(&dialog, 1612);
  EXPECT_EQ(asked.back(), res::DialogText("请输入一个数字。")) << "in the interface language";
  EXPECT_EQ(para.Info.Freq.Get(), 25000) << "nothing taken from a bad entry";
}

TEST_F(CodeParaDialogTest, CreateCodeBuildsTheCodeJobOfTheTypedText) {
  editing::CCodeParaDlg dialog(services);
  dialog.show();
  Type(&dialog, 1722, "CVN-0001");
  Find<QComboBox>(&dialog, 1880)->setCurrentIndex(0);
  Click(&dialog, 1725);
  EXPECT_EQ(links.codeText, "CVN-0001");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0], "CVN-0001");
  ASSERT_EQ(bench.job.m_blockData.m_seqBlocks.Length(), 1);
  EXPECT_GT(bench.job.m_blockData.m_seqBlocks.First()->m_seqDrill.Length(), 0);
  EXPECT_EQ(bench.job.m_nBlockMode, 2);
}

TEST_F(CodeParaDialogTest, MarkingRunsUntilNothingIsLeftAndCanBeRefused) {
  int passes = 0;
  bool running = false;
  std::string finished;
  services.prepareBlocks = [] { return 2; };
  services.anyMarked = [&passes] { return passes < 2; };
  services.prepareRun = [] { return true; };
  // Passes count 1, then 2, at which point anyMarked turns false and the worker ends.
  services.processBlocks = [&passes](CThreadRunner*) { return ++passes; };
  services.runFinished = [&finished](const std::string& text) { finished = text; };
  services.markingRunning = [&running](bool on) { running = on; };
  editing::CCodeParaDlg dialog(services);
  dialog.show();
  Click(&dialog, 1723);
  EXPECT_EQ(asked.back(), "Please select drill for cut!");
  EXPECT_FALSE(dialog.IsMarking()) << "the operator said no";
  answer = editing::kEditAnswerYes;
  Click(&dialog, 1723);
  EXPECT_TRUE(running);
  EXPECT_FALSE(Find<QPushButton>(&dialog, 1723)->isEnabled());
  // qWaitFor keeps the event loop turning, so the worker's end can reach the window and enable
  // Start again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Find<QPushButton>(&dialog, 1723)->isEnabled(); }, 10000));
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(finished, "Cut finished");
  EXPECT_FALSE(running);
}

}  // namespace
