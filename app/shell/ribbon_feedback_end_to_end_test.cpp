// Ribbon buttons never leave the operator without an answer: "Z轴到焦点",
// "选层" and the four locate-module buttons either do their work visibly (a window, a
// selection, a move in the log) or tell why they cannot.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/factory/output_wnd.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_status_bar.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "engine/api/vextral64.h"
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
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  GxEngineHandle window = program->App().LayerTable().Window();
  // The job is not split: the locate-module buttons have to tell why they do nothing.
  ASSERT_NE(program->Doc().m_jobData.m_nBlockMode, 2);

  // The log file is GBK.
  const std::string zLine = platform::Utf8ToGbk("Z轴到焦点").value_or("Z");
  // The move's line reaches the log file or the output pane.
  auto zLogged = [&] {
    if (LogText().find(zLine) != std::string::npos) return true;
    for (auto* list : frame.findChildren<COutputList*>())
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().contains(QString::fromUtf8("Z轴到焦点"))) return true;
    return false;
  };
  // What a button may change that the operator sees.
  struct TSeen {
    std::size_t boxes = 0;
    int selected = 0;
    int modified = 0;
    std::size_t undo = 0;
    int outputLines = 0;
    QStringList status;
    QStringList buttons;
    GxEngineHandle command = nullptr;
    double job = 0;
    QImage canvas;
  };
  const auto seen = [&] {
    TSeen s;
    s.boxes = prompts.Prompts().size();
    s.selected = SelectionCount(ShownBlock(window));
    s.modified = program->Doc().m_bModified;
    s.undo = program->View().Editor() ? program->View().Editor()->UndoStack().size() : 0;
    for (auto* list : frame.findChildren<COutputList*>()) s.outputLines += list->count();
    for (int i = 0; i < 9; ++i) s.status << frame.StatusBarEx()->ElementText(i);
    for (QToolButton* b : frame.findChildren<QToolButton*>())
      s.buttons << b->objectName() + b->text() + (b->isChecked() ? "+" : "-") + (b->isEnabled() ? "e" : "d");
    s.command = gxPropGetHandle(window, 358);
    ForEachBlockDrill(program->Doc().m_jobData, [&](const Handle(DVDrill)& d) {
      const TBoundRect r = d->GetOutsideRect(0);
      s.job += r.fMinX + 2 * r.fMinY + 3 * r.fMaxX + 5 * r.fMaxY + (gxPropGetBool(d->m_hEntity, 5028) ? 7 : 0) +
               11 * d->m_bMarked + 13 * d->m_nColor;
    });
    s.canvas = program->View().grab().toImage();
    return s;
  };
  // The buttons of every category and of the drawing tool bar, as the operator finds them.
  std::vector<std::pair<int, QToolButton*>> buttons;
  CFrameRibbon* ribbon = frame.Ribbon();
  for (int tab = 0; tab < ribbon->count(); ++tab)
    for (QToolButton* b : ribbon->widget(tab)->findChildren<QToolButton*>())
      if (b->isEnabled()) buttons.emplace_back(tab, b);
  for (QToolButton* b : frame.findChildren<QToolButton*>())
    if (b->objectName().toInt() > 0 && qobject_cast<QToolBar*>(b->parentWidget()) && b->isEnabled())
      buttons.emplace_back(-1, b);
  ASSERT_GT(buttons.size(), 90u);

  // The measure and the drawing tools hand the canvas to an engine command that waits
  // for the operator's points there; the drawing tests cover them.
  const std::set<int> canvasTools = {32911, 33067, 33068, 33069, 33071, 33072, 33073, 33074, 1976};
  std::vector<std::string> silent;
  for (auto [tab, button] : buttons) {
    const int id = button->objectName().toInt();
    if (canvasTools.count(id)) continue;
    const std::string name = std::to_string(id) + " " + button->text().toStdString();
    if (tab >= 0) ribbon->setCurrentIndex(tab);
    if (std::getenv("CV_TRACE_BUTTONS")) std::fprintf(stderr, "button %s\n", name.c_str());
    UnselectAndRedraw(window, ShownBlock(window));
    // "显示中心" shows the whole job: the canvas shows a corner of it first.
    if (id == 32902) {
      gxWndZoomScale(window, 8);
      gxWndRedraw(window);
      QTest::qWait(50);
    }
    // "选择未切割" marks the contours not cut: "全清" takes the marks off first.
    if (id == 1820) ribbon->Button(1893)->click();
    QCoreApplication::processEvents();
    const std::set<QWidget*> windowsBefore = VisibleWindows();
    const TSeen before = seen();
    // A window the button opens modally is closed again; it is the answer.
    bool modal = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      QWidget* open = QApplication::activeModalWidget();
      if (!open) open = QApplication::activePopupWidget();
      if (!open) return;
      modal = true;
      if (auto* dialog = qobject_cast<QDialog*>(open)) {
        dialog->reject();
      } else {
        open->close();
      }
    });
    closer.start(20);
    button->click();
    QCoreApplication::processEvents();
    if (id == 32899) shell::test::WaitUntil(zLogged, 3000);
    if (id == 32902) QTest::qWait(50);
    closer.stop();
    bool opened = false;
    for (QWidget* w : VisibleWindows()) {
      if (windowsBefore.count(w)) continue;
      opened = true;
      w->close();
    }
    const TSeen after = seen();
    const bool answered = modal || opened || after.boxes != before.boxes || after.selected != before.selected ||
                          after.modified != before.modified || after.undo != before.undo ||
                          after.outputLines != before.outputLines || after.status != before.status ||
                          after.buttons != before.buttons || after.command != before.command ||
                          after.job != before.job || after.canvas != before.canvas || (id == 32899 && zLogged()) ||
                          // A choice already made shows as checked.
                          button->isChecked();
    if (!answered) silent.push_back(name);
    QCoreApplication::processEvents();
  }
  std::string list;
  for (const std::string& name : silent) list += "\n  " + name;
  EXPECT_TRUE(silent.empty()) << "buttons that neither act nor say why:" << list;
}

// "从定位模块中移除" with nothing selected says so for one second, whether the module
// mode is on or not.
TEST_F(RibbonFeedback, RemoveFromModuleWithoutSelectionSaysNothingIsSelected) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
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

// A layer button on an empty layer says so even while contours of another layer are
// selected: what the layer itself selected decides, not the whole selection.
TEST_F(RibbonFeedback, AnEmptyLayersButtonSaysSoWhileOtherContoursAreSelected) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  CMainFrame& frame = program->Frame();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  GxEngineHandle block = ShownBlock(program->App().LayerTable().Window());
  int all = 0;
  for (GxEngineHandle e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e), ++all)
    gxBlockSelectEnt(block, e, 1);
  ASSERT_GT(all, 0);
  const std::size_t boxes = prompts.Prompts().size();
  ASSERT_TRUE(Answered(ID_BTN_SEL_LAYER1 + 1));
  ASSERT_GT(prompts.Prompts().size(), boxes) << "the empty second layer says so";
  EXPECT_EQ(prompts.Prompts().back().timeoutMs, 1500);
}

}  // namespace
