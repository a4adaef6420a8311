/*
 * SetUp puts process-wide state back to a known start and installs the fixture's own services and
 * command classes. Show then builds the host widget and the window, so helpers that use win or
 * view() work only after it. The mouse and key helpers send Qt events to the view widget, and the
 * test commands record what reaches them for a test to read through Command(). TearDown takes the
 * window down first and then unhooks what points into the fixture.
 */
#pragma once
// Test fixture of the view's input tests: a shown window on a drawing of real
// lines, at one drawing unit per pixel, with QTest helpers that click, drag and
// type at world points, and test commands registered like the command
// subsystem's classes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/library_settings.h"
#include "engine/api/string_table.h"
#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline.h"
#include "engine/view/clipboard_service.h"
#include "engine/view/command_pane.h"
#include "engine/view/key_map.h"
#include "engine/view/key_state.h"
#include "engine/view/message_box.h"
#include "engine/view/popup_menu.h"
#include "engine/view/prompt_services.h"
#include "engine/view/view_test_support.h"
#include "engine/view/view_widget.h"
#include "engine/view/window.h"
#include "shared/geometry/ge_context.h"

/// A drawing command as the command subsystem makes them: it collects clicks.
class TestPointsCommand : public GxViewCommand {
 public:
  TestPointsCommand(int id, std::u16string keyword, GxWindow* w) : GxViewCommand(id, std::move(keyword), u"", w) {
    acceptsSnap = true;
  }
  // Counted rather than flagged, so that a test can tell a restart from the first start.
  bool Start(int argument) override {
    ++starts;
    lastArgument = argument;
    return true;
  }
  void OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) override { points.push_back(p); }
  void OnText(std::u16string_view text) override { texts.emplace_back(text); }
  void Finish(int, int) override { ++finishes; }
  // Two clicks make this 2; nothing here removes a point, Finish included.
  int VertexCount() const override { return static_cast<int>(points.size()); }
  int starts = 0;
  int finishes = 0;
  // Stays -1 until the first Start, which keeps a start with argument 0 distinguishable.
  int lastArgument = -1;
  std::vector<CGePoint> points;
  std::vector<std::u16string> texts;
};

/// The paste command: tests for data when it starts, pastes at the click.
class TestPasteCommand : public GxViewCommand {
 public:
  explicit TestPasteCommand(GxWindow* w) : GxViewCommand(303, u"CBPASTE", u"CMD_CBPASTE", w) {}
  // An empty clipboard is reported here and the start refused, so OnLButtonDown does not test for
  // data again.
  bool Start(int) override {
    if (Owner()->ClipboardHasData()) return true;
    Owner()->MsgBox(GetLangStr(u"PASTE_NODATA"), gx::kMbOk | gx::kMbIconWarning);
    return false;
  }
  // One click makes one paste. Finishing comes last, so nothing here uses the command after its
  // owner was told to end it.
  void OnLButtonDown(const CGePoint& p, GxPixel, bool, bool) override {
    Owner()->ClipboardPaste(&p);
    Owner()->FinishCommand(0, 0);
  }
};

inline std::unique_ptr<GxViewCommand> MakeLine(GxWindow* w) {
  return std::make_unique<TestPointsCommand>(202, u"LINE", w);
}
inline std::unique_ptr<GxViewCommand> MakePline(GxWindow* w) {
  return std::make_unique<TestPointsCommand>(205, u"PLINE", w);
}
// 303 is also the command that Ctrl+V and Shift+Insert run in the default key map. Command(303)
// gives null, as this class is no TestPointsCommand.
inline std::unique_ptr<GxViewCommand> MakePaste(GxWindow* w) { return std::make_unique<TestPasteCommand>(w); }

/// A clipboard in memory that can be told to refuse what it is given.
class MemoryClipboard : public GxClipboardService {
 public:
  // Leaves the picture alone, which is held apart from the formats.
  void Empty() override { data.clear(); }
  // Holds one format at a time: storing A and then B leaves only B. A refusal returns before the
  // clear, so the earlier contents survive it.
  bool SetData(std::string_view format, const std::vector<std::uint8_t>& bytes) override {
    if (refuse) return false;
    data.clear();
    data[std::string(format)] = bytes;
    return true;
  }
  // On a missing format the caller's bytes stay as they were.
  bool GetData(std::string_view format, std::vector<std::uint8_t>& bytes) override {
    auto it = data.find(std::string(format));
    if (it == data.end()) return false;
    bytes = it->second;
    return true;
  }
  bool HasFormat(std::string_view format) override { return data.count(std::string(format)) > 0; }
  bool GetPicture(GxRasterImage& out) override {
    if (picture.pixels.empty()) return false;
    out = picture;
    return true;
  }
  bool refuse = false;
  std::map<std::string, std::vector<std::uint8_t>> data;
  GxRasterImage picture;
};

class InteractionTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 400;
  static constexpr int kHeight = 300;

  void SetUp() override {
    TestApp();
    ResetEngineContext();
    ResetGeContext();
    RegisterCoreEntities();
    RegisterPolylineEntity();
    gx::InitDefaultStrings();
    // InitDefaultKeyMap only adds and rebinds, so without this clear an extra binding from an
    // earlier test would survive.
    TheKeyMap().Clear();
    InitDefaultKeyMap();
    // The key state is one static record; a Ctrl left held by an earlier test would otherwise
    // carry over.
    KeyState() = {};
    gx::ResetLibrarySettings(u"");
    gx::Library().tabKeyOption = false;
    // The services are members of this fixture, handed over by address, so TearDown has to unhook
    // them before the fixture goes.
    SetMessageBoxService(&boxes);
    SetValueInputService(&values);
    SetClipboardService(&clipboard);
    // A right click must not leave a modal popup up in a test: menus are dismissed.
    SetCommandMenuService(&dismissingMenu);
    ClearCommandClasses();
    RegisterCommandClass(&MakeLine);
    RegisterCommandClass(&MakePline);
    RegisterCommandClass(&MakePaste);
    drawing.InitNew();
    ms = drawing.ModelSpace();
  }

  void TearDown() override {
    // The window was built on the host's pointer, so it goes before the host, and while the
    // services are still registered.
    win.reset();
    host.reset();
    ClearCommandClasses();
    SetMessageBoxService(nullptr);
    SetValueInputService(nullptr);
    SetClipboardService(nullptr);
    SetCommandMenuService(nullptr);
    // Not set by SetUp; this undoes what a single test may have installed, as does the intersector
    // reset below.
    GxWindow::SetContextMenuRunner(nullptr);
    // Both ends count, so 71 ids are visited and those without a record skipped. Only proc is
    // cleared; beginProc and endProc keep their values.
    for (int id = 101; id <= 171; ++id)
      if (GxEvent* ev = GetEventRec(id)) ev->proc = nullptr;
    RegisterEntityIntersector(nullptr);
  }

  /// Shows the window on model space with the world box (0, 0)-(400, 300) on its
  /// 400 x 300 pixels.
  void Show(unsigned flags = 0) {
    host = std::make_unique<QWidget>();
    host->resize(kWidth, kHeight);
    win = std::make_unique<GxWindow>(host.get(), 0, 0, kWidth, kHeight, flags);
    win->SetBlock(ms, false);
    // Typed lines act only with a command window to show them.
    win->AttachCommandPane(&pane);
    win->SetExtents({0, 0, 400, 300});
    win->ZoomBox({0, 0, 400, 300});
    host->show();
    // A failed ASSERT returns from Show only; the calling test runs on, with the focus steps below
    // left out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    view()->setFocus();
    // Called directly, so that the window hears of the focus even if the platform gives the widget
    // none.
    win->OnSetFocus();
  }

  GxViewWidget* view() const { return static_cast<GxViewWidget*>(win->View()); }
  // Pixels are whole numbers, so a world point that falls between two of them may reach a command
  // slightly off.
  QPoint At(const CGePoint& p) const {
    const GxPixel px = win->WorldToPixel(p);
    return {px.x, px.y};
  }
  // The pointer is moved there first, so the view sees a hover before the press; that move carries
  // no modifiers.
  void Click(const CGePoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseMove(view(), At(p));
    QTest::mouseClick(view(), Qt::LeftButton, mods, At(p));
  }
  // Built by hand because QTest::mouseMove takes no modifiers. sendEvent delivers before it
  // returns and does not take the event over, so it can live on the stack.
  void Move(const CGePoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent move(QEvent::MouseMove, QPointF(At(p)), view()->mapToGlobal(QPointF(At(p))), Qt::NoButton,
                     Qt::NoButton, mods);
    QApplication::sendEvent(view(), &move);
  }
  void Drag(const CGePoint& from, const CGePoint& to, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mouseMove(view(), At(from));
    QTest::mousePress(view(), Qt::LeftButton, mods, At(from));
    // This move reports the left button as held, which marks it as part of a drag. It is the only
    // one between press and release, so the pointer jumps straight to the end.
    QMouseEvent move(QEvent::MouseMove, QPointF(At(to)), view()->mapToGlobal(QPointF(At(to))), Qt::LeftButton,
                     Qt::LeftButton, mods);
    QApplication::sendEvent(view(), &move);
    QTest::mouseRelease(view(), Qt::LeftButton, mods, At(to));
  }
  void Type(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(view(), *c);
  }

  // The order matters: coordinates first, then the line's extents, then the block's, which are
  // updated from the line.
  GxDbLine* AddLine(const CGePoint& a, const CGePoint& b) {
    auto* l = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
    l->x1 = a.x;
    l->y1 = a.y;
    l->x2 = b.x;
    l->y2 = b.y;
    l->UpdateExtents();
    ms->UpdateExtents(l);
    return l;
  }
  // Null when no such command is found or when it is of another class.
  TestPointsCommand* Command(int id) const { return dynamic_cast<TestPointsCommand*>(win->Commands().Find(id)); }

  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxCommandPane pane;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<GxWindow> win;
  // Members die in reverse order, so these services would go before win if TearDown did not reset
  // it first.
  GxScriptedMessageBoxes boxes;
  GxScriptedValueInput values;
  MemoryClipboard clipboard;
  GxScriptedCommandMenu dismissingMenu;
};

/// Segment intersections for the object snap (the geometry kernel's job in the library).
inline void IntersectLines(const GxDbEntity& a, const GxDbEntity& b, std::vector<CGePoint>& out) {
  // Pairs with anything but two lines add nothing; out is appended to, never cleared.
  const auto* la = dynamic_cast<const GxDbLine*>(&a);
  const auto* lb = dynamic_cast<const GxDbLine*>(&b);
  if (!la || !lb) return;
  const double d1x = la->x2 - la->x1, d1y = la->y2 - la->y1;
  const double d2x = lb->x2 - lb->x1, d2y = lb->y2 - lb->y1;
  // The cross product of the directions: 0 for parallel lines, overlapping ones included, and for
  // a line of no length.
  const double den = d1x * d2y - d1y * d2x;
  if (den == 0) return;
  // t and u are the fractions along a and b. For (0,0)-(10,10) and (0,10)-(10,0), den is -200 and
  // both are -100 / -200 = 0.5, which gives the point (5, 5).
  const double t = ((lb->x1 - la->x1) * d2y - (lb->y1 - la->y1) * d2x) / den;
  const double u = ((lb->x1 - la->x1) * d1y - (lb->y1 - la->y1) * d1x) / den;
  // The ends count, so lines that just touch still give a point.
  if (t < 0 || t > 1 || u < 0 || u > 1) return;
  out.push_back({la->x1 + t * d1x, la->y1 + t * d1y});
}
