/*
 * Drives commands through a real widget with synthetic mouse and key events, then looks at the
 * entities they leave in model space. SetUp resets the process-wide state and installs the
 * fixture's scripted services. A test then calls Show, which creates the window; the input helpers
 * dereference it and must not be used earlier. TearDown destroys the window and takes the services
 * out again.
 */
#pragma once
// Fixture of the command tests: a shown window on model space at one drawing
// unit per pixel with the engine's commands, a command window, scripted menus and
// message boxes, and QTest helpers that click and type at world points.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/api/string_table.h"
#include "engine/commands/command_classes.h"
#include "engine/commands/command_menu.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/view/command_pane.h"
#include "engine/view/key_map.h"
#include "engine/view/key_state.h"
#include "engine/view/message_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/view_test_support.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_context.h"

class CommandTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;

  void SetUp() override {
    TestApp();
    ResetEngineContext();
    ResetGeContext();
    RegisterCoreEntities();
    gx::InitDefaultStrings();
    TheKeyMap().Clear();
    InitDefaultKeyMap();
    KeyState() = {};
    gx::ResetLibrarySettings(u"");
    gx::Library().tabKeyOption = false;
    // The services are set as plain pointers to members of this fixture, so TearDown has to remove
    // them before the fixture is destroyed.
    SetMessageBoxService(&boxes);
    SetValueInputService(&values);
    SetCommandMenuService(&menu);
    // Emptied before registering, so each test starts with the standard set and not with classes
    // left by the test before.
    ClearCommandClasses();
    RegisterStandardCommands();
    // With nested loops off, ExecCommand returns while the command is still running and the test
    // can send its clicks afterwards. With them on, input has to be queued before the start, for
    // example with a single-shot timer.
    GxWindow::SetNestedCommandLoops(false);
    drawing.InitNew();
    ms = drawing.ModelSpace();
  }

  void TearDown() override {
    // The window was built on the host widget, so it goes first, while the drawing, pane and
    // services still exist.
    win.reset();
    host.reset();
    GxWindow::SetNestedCommandLoops(false);
    ClearCommandClasses();
    SetMessageBoxService(nullptr);
    SetValueInputService(nullptr);
    SetCommandMenuService(nullptr);
    // Only proc is cleared, and only for these ids. A test that sets beginProc or endProc, or an
    // event outside this range, has to clear it itself.
    for (int id = 101; id <= 171; ++id)
      if (GxEvent* ev = GetEventRec(id)) ev->proc = nullptr;
  }

  /// Shows the window on model space with the world box (0, 0)-(400, 300) on its
  /// 400 x 300 pixels, with a command window attached.
  void Show() {
    host = std::make_unique<QWidget>();
    host->resize(kWidth, kHeight);
    win = std::make_unique<GxWindow>(host.get(), 0, 0, kWidth, kHeight, 0);
    win->SetBlock(ms, false);
    win->AttachCommandPane(&pane);
    win->SetExtents({0, 0, 400, 300});
    win->ZoomBox({0, 0, 400, 300});
    host->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    view()->setFocus();
    // Called directly, so the window's focus handling runs even if the platform does not activate
    // the host.
    win->OnSetFocus();
  }

  GxViewWidget* view() const { return static_cast<GxViewWidget*>(win->View()); }
  // Pixels are whole numbers, so a world point with a fraction lands on a nearby pixel. Use whole
  // coordinates when the clicked point is compared exactly.
  QPoint At(const CGePoint& p) const {
    const GxPixel px = win->WorldToPixel(p);
    return {px.x, px.y};
  }
  void Move(const CGePoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent move(QEvent::MouseMove, QPointF(At(p)), view()->mapToGlobal(QPointF(At(p))), Qt::NoButton,
                     Qt::NoButton, mods);
    // sendEvent delivers at once, so the window has handled the move when this returns.
    QApplication::sendEvent(view(), &move);
  }
  void Click(const CGePoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The move comes first so that the window's cursor and any rubber band are at the point before
    // the button goes down.
    Move(p, mods);
    QTest::mouseClick(view(), Qt::LeftButton, mods, At(p));
  }
  void RightClick(const CGePoint& p) {
    Move(p);
    QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At(p));
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(view(), *c);
  }
  void Enter() { QTest::keyClick(view(), Qt::Key_Return); }
  void Escape() { QTest::keyClick(view(), Qt::Key_Escape); }

  /// The lines of model space that are drawn (not temporary, not erased).
  std::vector<GxDbLine*> Lines() const {
    std::vector<GxDbLine*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* l = dynamic_cast<GxDbLine*>(e); l && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(l);
    return out;
  }
  // Unlike Lines, this counts hidden and erased entities still in the list, so a temporary one
  // left behind by a command changes the number.
  int EntityCount() const {
    int n = 0;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e)) ++n;
    return n;
  }

  // Members are destroyed in reverse order, so the drawing and the pane, declared before the
  // window, outlive it.
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxCommandPane pane;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<GxWindow> win;
  GxScriptedMessageBoxes boxes;
  GxScriptedValueInput values;
  GxScriptedCommandMenu menu;
};

/// Compares two points to a micro-unit.
inline void ExpectNear(const CGePoint& a, const CGePoint& b, const char* what = "") {
  EXPECT_NEAR(a.x, b.x, 1e-6) << what;
  EXPECT_NEAR(a.y, b.y, 1e-6) << what;
}
