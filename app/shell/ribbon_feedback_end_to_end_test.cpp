// Ribbon buttons never leave the operator without an answer: "Z轴到焦点",
// "选层" and the four locate-module buttons either do their work visibly (a window, a
// selection, a move in the log) or tell why they cannot.

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <set>

#include "app/editing/canvas_drills.h"
#include "app/factory/output_wnd.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace {

class RibbonFeedback : public shell::test::QuietProgramTest {
 protected:
  std::string LogText() const {
    // What the program logged so far is on disk.
    CLogger::GetInstance()->Flush();
    std::string all;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path(), ec))
      if (entry.is_regular_file() && entry.path().parent_path().filename() == "Log")
        all += shell::test::ReadFile(entry.path());
    return all;
  }
  std::set<QWidget*> VisibleWindows() const {
    std::set<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) shown.insert(w);
    return shown;
  }
  // Clicks the ribbon button; true when the program answered: a box, a new window,
  // or what `effect` sees.
  bool Answered(int id, const std::function<bool()>& effect = {}) {
    QToolButton* button = program->Frame().Ribbon()->Button(id);
    if (!button || !button->isEnabled()) {
      ADD_FAILURE() << "no enabled ribbon button " << id;
      return false;
    }
    const std::size_t boxes = prompts.Prompts().size();
    const std::set<QWidget*> before = VisibleWindows();
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
    if (prompts.Prompts().size() > boxes) return true;
    for (QWidget* w : VisibleWindows())
      if (!before.count(w)) return true;
    return effect && effect();
  }
};

TEST_F(RibbonFeedback, EveryButtonDoesItsWorkOrTellsWhyNot) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  GxEngineHandle model = ShownBlock(program->App().LayerTable().Window());

  // The log file is GBK.
  const std::string zLine = platform::Utf8ToGbk("Z轴到焦点").value_or("Z");
  // The move's line reaches the log file or the output pane.
  auto zLogged = [&] {
    if (LogText().find(zLine) != std::string::npos) return true;
    for (auto* list : program->Frame().findChildren<COutputList*>())
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(QString::fromUtf8("Z轴到焦点"))) return true;
    return false;
  };
  EXPECT_TRUE(Answered(32899, [&] { return shell::test::WaitUntil(zLogged, 3000); })) << "Z轴到焦点";
  UnselectAndRedraw(program->App().LayerTable().Window(), model);
  EXPECT_TRUE(Answered(1931, [&] { return SelectionCount(model) > 0; })) << "选层";
  // The job is not split: the locate-module buttons tell why they do nothing.
  ASSERT_NE(program->Doc().m_jobData.m_nBlockMode, 2);
  UnselectAndRedraw(program->App().LayerTable().Window(), model);
  for (int id : {1821, 1822, 1823, 1824}) EXPECT_TRUE(Answered(id)) << id;
}

// "从定位模块中移除" with nothing selected says so for one second, whether the module
// mode is on or not.
TEST_F(RibbonFeedback, RemoveFromModuleWithoutSelectionSaysNothingIsSelected) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  CMainFrame& frame = program->Frame();
  EXPECT_EQ(frame.HandleMessage({WM_OPERATOR_MODE, 0, 0}), 1);
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  UnselectAndRedraw(program->App().LayerTable().Window(), ShownBlock(program->App().LayerTable().Window()));
  ASSERT_EQ(program->View().JobContext().state.bLocateModuleMode, 0);
  ASSERT_TRUE(Answered(1822));
  ASSERT_FALSE(prompts.Prompts().empty());
  EXPECT_EQ(prompts.Prompts().back().text, res::LoadText(IDS_JOB_NO_SELECTION));
  EXPECT_EQ(prompts.Prompts().back().timeoutMs, 1000);
}

}  // namespace
