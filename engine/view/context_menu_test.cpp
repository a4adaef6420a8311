/*
 * Drives the right-button menus and the nudge keys through a real view with simulated mouse and
 * keyboard input. A scripted menu service takes the popup's place: it records the items it is
 * shown and returns a prepared answer, so that a test can check both what was offered and what the
 * chosen id did to the drawing. Where pixel rounding would blur the result, tests call
 * BuildContextMenu directly with world points. One test puts the real Qt popup back and operates
 * it from a timer.
 */
#include "engine/view/context_menu.h"

#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/raster/image_ref.h"
#include "engine/tin/tin_model.h"
#include "engine/view/interaction_test_support.h"

namespace {

constexpr double kMenuPi = std::numbers::pi;

// Separators are kept and appear as 0, so that neighbouring items can be checked for one between
// them.
std::vector<int> Ids(const std::vector<GxMenuItem>& items) {
  std::vector<int> ids;
  for (const GxMenuItem& i : items) ids.push_back(i.id);
  return ids;
}
bool Has(const std::vector<GxMenuItem>& items, int id) {
  return std::any_of(items.begin(), items.end(), [id](const GxMenuItem& i) { return i.id == id; });
}
// The pointer refers into the list that was passed in, so that list has to outlive it.
const GxMenuItem* Find(const std::vector<GxMenuItem>& items, int id) {
  for (const GxMenuItem& i : items)
    if (i.id == id) return &i;
  return nullptr;
}

std::unique_ptr<GxViewCommand> MakeArcCmd(GxWindow* w) { return std::make_unique<TestPointsCommand>(210, u"ARC", w); }
std::unique_ptr<GxViewCommand> MakeGripCmd(GxWindow* w) {
  return std::make_unique<TestPointsCommand>(29999, u"AKAGRIP", w);
}

class ContextMenuTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    RegisterCommandClass(&MakeArcCmd);
    RegisterCommandClass(&MakeGripCmd);
    // Without a scripted service a right click would open a modal popup and block the test.
    SetCommandMenuService(&menu);
    gx::InitDefaultStrings();
  }
  void TearDown() override {
    // The service points to a member of this fixture, so it has to be withdrawn before the fixture
    // is destroyed.
    SetCommandMenuService(nullptr);
    InteractionTest::TearDown();
  }

  GxDbPolyline* AddPline(std::initializer_list<CGePoint> pts, bool closed = false) {
    auto* p = static_cast<GxDbPolyline*>(ms->AppendEntity(GxDbPolyline::New(ms)));
    for (const CGePoint& q : pts) p->AddVertex(q);
    p->SetClosed(closed);
    // Order matters: the polyline works out its own extents first, then the block takes them over.
    p->UpdateExtents();
    ms->UpdateExtents(p);
    return p;
  }
  GxDbArc* AddArc(const CGePoint& c, double r, double start, double sweep) {
    auto* a = static_cast<GxDbArc*>(ms->AppendEntity(GxDbArc::New(ms)));
    a->Set(c, r, start, sweep);
    a->UpdateExtents();
    ms->UpdateExtents(a);
    return a;
  }
  void Select(GxDbEntity* e) {
    ms->SelectEntity(e, true);
    GxExtents box;
    // Selecting through the block bypasses the view, so the selection centre is set here by hand.
    if (ms->GetSelExtents(box)) win->selectionCentre = box.Centre();
  }
  // What the right button shows at a world point (the menu is dismissed).
  std::vector<GxMenuItem> MenuAt(const CGePoint& p) {
    // Emptied first, so that an empty list after the click means this click opened no menu.
    menu.shown.clear();
    Move(p);  // sent, so the window sees it even where the last test left the pointer
    QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At(p));
    return menu.shown.empty() ? std::vector<GxMenuItem>{} : menu.shown.back();
  }
  // Right-clicks at the point and chooses the id, as an operator would.
  void Choose(const CGePoint& p, int id) {
    // Replaces any earlier answers, so an unused one cannot carry over into this click.
    menu.answers = {id};
    MenuAt(p);
  }
  // The same product as the menu code's grip tolerance, so tests can aim exactly at its limit.
  double H() const { return EngineCtx().selOptions.gripSize * win->Scale(); }

  GxScriptedCommandMenu menu;
};

TEST_F(ContextMenuTest, TheMenuFollowsWhatLiesUnderTheCursor) {
  Show();
  // A fresh window: general menu without recent commands, Zoom Previous greyed.
  std::vector<GxMenuItem> general = MenuAt({200, 150});
  ASSERT_FALSE(general.empty());
  EXPECT_EQ(general.front().id, 403);
  ASSERT_NE(Find(general, 405), nullptr);
  EXPECT_FALSE(Find(general, 405)->enabled);
  EXPECT_TRUE(Has(general, 430));  // in edit mode
  // Model space without active viewports never offers Paste, even with data.
  clipboard.data["CF_TESSIK3"] = {1, 2, 3};
  EXPECT_FALSE(Has(MenuAt({200, 150}), 303));

  GxDbPolyline* pl = AddPline({{50, 50}, {150, 50}, {150, 150}});
  Select(pl);
  // Off its vertices: the selection menu; on a vertex: only the vertex menu.
  std::vector<GxMenuItem> sel = MenuAt({100, 52});
  ASSERT_FALSE(sel.empty());
  EXPECT_EQ(sel.front().id, 1003);
  EXPECT_TRUE(Has(sel, 323));  // one polyline may be offset
  std::vector<GxMenuItem> vtx = MenuAt({150, 50});
  EXPECT_FALSE(Has(vtx, 1003));
  EXPECT_TRUE(Has(vtx, 32126));
  EXPECT_TRUE(Has(vtx, 32127));  // a corner between two straight segments
  EXPECT_FALSE(Has(vtx, 32124));  // a middle vertex does not continue
  // The last vertex of an open polyline is an end, so here Continue is offered.
  EXPECT_TRUE(Has(MenuAt({150, 150}), 32124));

  // The magnifier box wins over the selection.
  win->SetMagnifier(true, 100, 100, 2, 1);
  // Twenty pixels in from the corner is well inside a magnifier of 100 x 100. The polyline is
  // still selected, which shows that the magnifier is tested first.
  std::vector<GxMenuItem> mag = MenuAt(win->PixelToWorld(kWidth - 20, kHeight - 20));
  ASSERT_FALSE(mag.empty());
  EXPECT_EQ(mag.front().id, 433);
  // 436 is the item for step 2, counted from 434.
  ASSERT_NE(Find(mag, 436), nullptr);
  EXPECT_TRUE(Find(mag, 436)->checked);
}

TEST_F(ContextMenuTest, AnOpenPolylinesEndVertexOffersContinueRightAfterLoadFromFile) {
  Show();
  GxDbPolyline* p = AddPline({{50, 50}, {100, 50}, {100, 100}});
  Select(p);
  const std::vector<int> ids = Ids(MenuAt({100, 100}));
  const auto at = std::find(ids.begin(), ids.end(), 32124);
  ASSERT_NE(at, ids.end());
  ASSERT_NE(at, ids.begin());
  EXPECT_EQ(*(at - 1), 32137) << "no separator between Load from file and Continue";
}

TEST_F(ContextMenuTest, ATurnedImagesItemsAreOfferedOnlyOverThePictureItself) {
  Show();
  GxDbImageRef* ref = AddImagePlace(ms, 1, {100, 100}, 100, 20, false);
  ASSERT_NE(ref, nullptr);
  // Turned by 45 degrees, the picture no longer fills its extents box, which leaves empty corners
  // to click in.
  ref->Rotate(ref->centre, kMenuPi / 4);
  ref->UpdateExtents();
  ms->UpdateExtents(ref);
  Select(ref);
  std::vector<GxMenuItem> items;
  ASSERT_TRUE(win->BuildContextMenu(items, ref->centre));
  EXPECT_TRUE(Has(items, 331));
  // A corner of the turned picture's box lies outside the picture.
  const CGePoint outside{ref->extents.xMin + 2, ref->extents.yMin + 2};
  ASSERT_FALSE(ref->ContainsPoint(outside));
  // BuildContextMenu appends, so without clearing, the items of the first call would still be
  // found.
  items.clear();
  ASSERT_TRUE(win->BuildContextMenu(items, outside));
  EXPECT_FALSE(Has(items, 331));
}

TEST_F(ContextMenuTest, LineGripsCountAtExactlyTheToleranceAndPolylineVerticesDoNot) {
  Show();
  GxDbLine* line = AddLine({100, 100}, {200, 100});
  Select(line);
  std::vector<GxMenuItem> items;
  // Off by the full tolerance in both directions, the worst case that still hits the start grip. A
  // mouse click would be rounded to a pixel, hence the direct call.
  ASSERT_TRUE(win->BuildContextMenu(items, {100 + H(), 100 - H()}));
  EXPECT_TRUE(Has(items, 32151));
  EXPECT_EQ(PopupTarget().grip, 0);
  items.clear();
  ASSERT_TRUE(win->BuildContextMenu(items, {150, 100 + H()}));  // the middle grip
  EXPECT_TRUE(Has(items, 32152));
  // The middle grip offers the rotations but neither Extend nor the continuing arcs.
  EXPECT_FALSE(Has(items, 32151));
  EXPECT_FALSE(Has(items, 32156));
  ms->UnselectAll();

  GxDbPolyline* pl = AddPline({{50, 50}, {80, 50}, {80, 90}});
  Select(pl);
  items.clear();
  ASSERT_TRUE(win->BuildContextMenu(items, {80 + H(), 50}));
  // The menu falls back to the one for the selection, which begins with Unselect all.
  EXPECT_EQ(items.front().id, 1003) << "a vertex exactly h away is no hit";
  items.clear();
  ASSERT_TRUE(win->BuildContextMenu(items, {80 + H() * 0.99, 50}));
  EXPECT_TRUE(Has(items, 32126));
}

TEST_F(ContextMenuTest, AtMostFiveRecentCommandsLeadTheGeneralMenu) {
  Show();
  // Most recent first: 402 (a zoom, no listed command), 303, 29999, 210, 205, 202.
  for (int id : {202, 205, 210, 29999, 303, 402}) win->PushRecentCommand(id);
  std::vector<GxMenuItem> items = MenuAt({200, 150});
  ASSERT_GE(items.size(), 5u);
  std::vector<int> ids = Ids(items);
  // Four commands remain, and the fifth id is the 0 of the separator that closes the recent block.
  ids.resize(5);
  EXPECT_EQ(ids, (std::vector<int>{303, 29999, 210, 205, 0}))
      << "only the first five entries count, unlisted ids are left out";
  EXPECT_EQ(items[0].text, GetLangStr(win->FindCommandById(303)->TitleKey()));
}

// One row per menu item: the points before, where to click, the id to choose, and the points and
// running command expected afterwards.
struct VertexCase {
  const char* name;
  std::vector<CGePoint> points;
  CGePoint click;
  int id;
  std::vector<CGePoint> after;
  int startedCommand;  // 0: none
};

TEST_F(ContextMenuTest, PolylineVertexItemsEditThePolylineAsOneUndoStep) {
  const VertexCase cases[] = {
      {"delete a middle vertex", {{50, 50}, {100, 50}, {100, 100}}, {100, 50}, 32126, {{50, 50}, {100, 100}}, 0},
      {"two vertices stay", {{50, 50}, {100, 50}}, {100, 50}, 32126, {{50, 50}, {100, 50}}, 0},
      {"continue from the first reverses", {{50, 50}, {100, 50}, {100, 100}}, {50, 50}, 32124,
       {{100, 100}, {100, 50}, {50, 50}}, 205},
      {"continue from the last", {{50, 50}, {100, 50}, {100, 100}}, {100, 100}, 32124,
       {{50, 50}, {100, 50}, {100, 100}}, 205},
      {"reverse", {{50, 50}, {100, 50}, {100, 100}}, {100, 50}, 32129, {{100, 100}, {100, 50}, {50, 50}}, 0},
  };
  for (const VertexCase& c : cases) {
    SCOPED_TRACE(c.name);
    Show();
    // The undo list starts empty for each row, so the group count below belongs to this row's
    // edit.
    drawing.Undo().Clear();
    auto* pl = static_cast<GxDbPolyline*>(ms->AppendEntity(GxDbPolyline::New(ms)));
    for (const CGePoint& q : c.points) pl->AddVertex(q);
    pl->UpdateExtents();
    Select(pl);
    Choose(c.click, c.id);
    std::vector<CGePoint> now = pl->VertexPoints();
    EXPECT_EQ(now, c.after);
    if (c.startedCommand) {
      ASSERT_NE(Command(c.startedCommand), nullptr);
      // Continue hands over to command 205, started with argument 2.
      EXPECT_EQ(Command(c.startedCommand)->lastArgument, 2);
      win->CancelCommand(1);
    }
    // Rows that leave the points alone have nothing to undo, so the check for a single undo step
    // is limited to real changes.
    if (now != c.points) {
      EXPECT_EQ(drawing.Undo().GroupCount(), 1u);
      ASSERT_TRUE(drawing.Undo().Undo());
      EXPECT_EQ(pl->VertexPoints(), c.points);
    }
    // Unselected and erased, so that the next row's click meets its own polyline only.
    ms->UnselectAll();
    pl->SetErased(true);
  }
}

TEST_F(ContextMenuTest, LineAndArcGripItemsTurnContinueAndInvert) {
  Show();
  GxDbLine* line = AddLine({100, 100}, {200, 100});
  Select(line);
  // The middle is (150,100) and each half is 50 long, so after a quarter turn the ends lie at y =
  // 50 and y = 150.
  Choose({150, 100}, 32154);  // rotate 90 about the middle grip
  EXPECT_NEAR(line->x1, 150, 1e-9);
  EXPECT_NEAR(line->y1, 50, 1e-9);
  EXPECT_NEAR(line->x2, 150, 1e-9);
  EXPECT_NEAR(line->y2, 150, 1e-9);
  // Undone so that the next item starts from the original line again.
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_NEAR(line->x1, 100, 1e-9);
  EXPECT_NEAR(line->y2, 100, 1e-9);

  // About the start grip only the far end moves, from (200,100) to (100,200).
  Choose({100, 100}, 32154);  // about the start
  EXPECT_NEAR(line->x2, 100, 1e-9);
  EXPECT_NEAR(line->y2, 200, 1e-9);
  ASSERT_TRUE(drawing.Undo().Undo());

  Choose({200, 100}, 32157);  // continue arc 90 from the end of an eastward line
  ASSERT_NE(Command(210), nullptr);
  EXPECT_EQ(Command(210)->lastArgument, 6);
  EXPECT_EQ(win->continuationPoint, (CGePoint{200, 100}));
  // The line points along angle 0, and the 90 degree variant adds a quarter turn to the direction
  // in which the arc continues.
  EXPECT_NEAR(win->continuationDirection, kMenuPi / 2, 1e-12);
  win->CancelCommand(1);

  Select(line);
  Choose({100, 100}, 32151);  // extend: the grip command with the item as argument
  ASSERT_NE(Command(29999), nullptr);
  EXPECT_EQ(Command(29999)->lastArgument, 32151);
  win->CancelCommand(1);
  ms->UnselectAll();

  GxDbArc* arc = AddArc({300, 150}, 50, 0, kMenuPi / 2);
  Select(arc);
  // The click is on the arc's start, at centre x 300 plus radius 50. Inverting swaps the arc for
  // the rest of its circle: it begins at the old end, 90 degrees, and sweeps the remaining 270
  // back to the old start.
  Choose({350, 150}, 32161);  // inverse
  EXPECT_NEAR(arc->start, kMenuPi / 2, 1e-12);
  EXPECT_NEAR(arc->sweep, 3 * kMenuPi / 2, 1e-12);
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_NEAR(arc->start, 0, 1e-12);
  EXPECT_NEAR(arc->sweep, kMenuPi / 2, 1e-12);
  // The radius item waits for a dialog nobody installed: nothing changes.
  Choose({300 + 50 * std::cos(kMenuPi / 4), 150 + 50 * std::sin(kMenuPi / 4)}, 32164);
  EXPECT_NEAR(arc->radius, 50, 1e-12);
}

// A service that erases the target while the menu is up, as a host timer could.
class ErasingMenu : public GxScriptedCommandMenu {
 public:
  // Erases between the building of the menu and the return of the answer, the moment at which
  // stored pointers become stale. With no victim set it acts like the plain scripted menu.
  int Show(GxWindow& w, const std::vector<GxMenuItem>& items, GxPixel at) override {
    if (victim) {
      w.CurrentBlock()->UnselectAll();
      victim->SetErased(true);
    }
    return GxScriptedCommandMenu::Show(w, items, at);
  }
  GxDbEntity* victim = nullptr;
};

TEST_F(ContextMenuTest, ATargetErasedWhileTheMenuIsOpenIsLeftAlone) {
  Show();
  ErasingMenu erasing;
  SetCommandMenuService(&erasing);
  GxDbPolyline* pl = AddPline({{50, 50}, {100, 50}, {100, 100}});
  Select(pl);
  erasing.victim = pl;
  erasing.answers = {32126};
  Move({100, 50});
  // Clicks directly because MenuAt and Choose work with the fixture's own menu, not with this one.
  QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At({100, 50}));
  ASSERT_EQ(erasing.shown.size(), 1u);
  ASSERT_TRUE(Has(erasing.shown[0], 32126)) << "the vertex menu was shown";
  // The choice did come back, but LivePopupEntity refuses an erased entity, so there is no edit
  // and no undo step.
  EXPECT_EQ(pl->Count(), 3u);
  EXPECT_EQ(drawing.Undo().GroupCount(), 0u);
  // The replacement is a local object, so the service must not keep pointing to it once the test
  // ends.
  SetCommandMenuService(&menu);
}

TEST_F(ContextMenuTest, TheRealPopupChoosesWithTheKeyboard) {
  Show();
  // With no service set, the click opens the real QMenu.
  SetCommandMenuService(nullptr);
  GxDbPolyline* pl = AddPline({{50, 50}, {100, 50}, {100, 100}, {50, 100}});
  Select(pl);
  // The popup is modal: once it is up, walk down to "Delete vertex" and press Enter.
  bool seen = false;
  // The click does not return while the modal popup is open, so the popup has to be operated from
  // a timer that fires in its event loop.
  QTimer poll;
  int polls = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMenu* popup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) popup = m;
    if (!popup) {
      // Gives up after about 2.5 seconds (500 polls of 5 ms); seen then stays false and the test
      // fails.
      if (++polls > 500) poll.stop();
      return;
    }
    poll.stop();
    seen = true;
    for (QAction* a : popup->actions()) {
      // Each action carries its item's id as data, so the search does not depend on the translated
      // text.
      if (a->data().toInt() == 32126) {
        popup->setActiveAction(a);
        QTest::keyClick(popup, Qt::Key_Return);
        return;
      }
    }
    // Reached if the item is missing: closing the popup lets the blocked click return, so the test
    // fails rather than hangs.
    popup->close();
  });
  poll.start(5);
  Move({100, 50});
  QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At({100, 50}));
  EXPECT_TRUE(seen);
  // One of four vertices is gone, so the key press went through the popup to the command.
  EXPECT_EQ(pl->Count(), 3u);
  SetCommandMenuService(&menu);
}

TEST_F(ContextMenuTest, ShiftRightClickOpensTheSnapMenu) {
  Show();
  win->shiftRightSnapMenu = true;
  GxOsnapPrm& snap = *win->osnapPrm;
  snap.on = 1;
  snap.modes = 0x2;
  menu.answers = {1103};  // Midpoint
  Move({200, 150});
  QTest::mouseClick(view(), Qt::RightButton, Qt::ShiftModifier, At({200, 150}));
  ASSERT_EQ(menu.shown.size(), 1u);
  const std::vector<GxMenuItem>& idle = menu.shown.back();
  EXPECT_EQ(idle.front().id, kSnapMenuOnOff);
  EXPECT_TRUE(idle.front().checked);
  EXPECT_TRUE(Find(idle, 1102)->checked);
  EXPECT_FALSE(Find(idle, 1103)->checked);
  EXPECT_FALSE(Has(idle, 1100));
  // Endpoint stays set and Midpoint is added: 0x2 with 0x4 inverted gives 0x6.
  EXPECT_EQ(snap.modes, 0x2u | 0x4u);

  // Off: a set bit stays, the on flag is back as it was.
  snap.on = 0;
  menu.answers = {1102};
  QTest::mouseClick(view(), Qt::RightButton, Qt::ShiftModifier, At({200, 150}));
  EXPECT_TRUE(Find(menu.shown.back(), 1102)->checked) << "built with snapping on";
  EXPECT_EQ(snap.on, 0);
  // Endpoint's bit was already set, and with snapping off a set bit is not cleared.
  EXPECT_EQ(snap.modes, 0x6u);

  // While a command runs the choice is a one-shot override.
  ASSERT_TRUE(win->ExecCommand(202, 0));
  menu.answers = {1100};
  QTest::mouseClick(view(), Qt::RightButton, Qt::ShiftModifier, At({200, 150}));
  EXPECT_TRUE(Has(menu.shown.back(), 1100));
  EXPECT_FALSE(Has(menu.shown.back(), kSnapMenuOnOff));
  // 1024 stands for "none": it matches no mode bit. The lasting settings are not part of this
  // choice.
  EXPECT_EQ(snap.oneShot, 1024u);
  // The click must go to the menu alone and not also give the running command a point.
  EXPECT_TRUE(Command(202)->points.empty());
  // Without the window option Shift+right click is a plain right click.
  win->shiftRightSnapMenu = false;
  const std::size_t shown = menu.shown.size();
  QTest::mouseClick(view(), Qt::RightButton, Qt::ShiftModifier, At({200, 150}));
  // Command 202 is still running, and a plain right click opens no menu then.
  EXPECT_EQ(menu.shown.size(), shown);
}

TEST_F(ContextMenuTest, TheTinMenuFollowsItsBoundaryAndTriangulates) {
  Show();
  gx::tin::CTinModel& tin = gx::tin::TheTinModel();
  // The TIN model is shared by the whole process, so it is emptied before use and again at the end
  // for the tests that follow.
  tin.Clear();
  // Four corners of a 200 x 200 square and its centre.
  for (const CGePoint& p : {CGePoint{100, 50}, {100, 250}, {300, 250}, {300, 50}, {200, 150}})
    tin.AddPointXYZ(p.x, p.y, 0);
  tin.UpdateExtents();
  ASSERT_TRUE(tin.AutoBoundary(0));
  // Not shown: no TIN items.
  EXPECT_FALSE(Has(MenuAt({200, 120}), 32180));
  win->options.tinShown = true;
  std::vector<GxMenuItem> inside = MenuAt({200, 120});
  ASSERT_FALSE(inside.empty());
  EXPECT_EQ(inside.front().id, 32180);
  EXPECT_EQ(inside.front().text, GetLangStr(u"LMI_TIN_TRANG"));
  EXPECT_TRUE(Has(inside, 32184));
  // This point lies on the left edge, where editing the boundary is the only item.
  std::vector<GxMenuItem> edge = MenuAt({100, 150});
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge.front().id, 32185);
  EXPECT_EQ(MenuAt({350, 150}).front().id, 403) << "outside the boundary: the general menu";
  Choose({200, 120}, 32180);
  // The centre point joined to the four corners makes four triangles.
  EXPECT_EQ(tin.TriangleCount(), 4u);
  // Step triangulation: the item's text ends with a full stop.
  tin.DeleteTrianglesInBoundary();
  ASSERT_TRUE(tin.StartStepTriangulation());
  EXPECT_EQ(MenuAt({200, 120}).front().text, GetLangStr(u"LMI_TIN_TRANG") + u".");
  tin.FinishStepTriangulation();
  Choose({200, 120}, 32183);
  EXPECT_EQ(tin.BoundaryCount(), 0);
  // The TIN is still shown, but with no boundary points left there is no outline to click in.
  EXPECT_FALSE(Has(MenuAt({200, 120}), 32180));
  tin.Clear();
}

TEST_F(ContextMenuTest, NudgeKeysMoveTurnAndScaleTheSelection) {
  Show();
  GxDbLine* line = AddLine({100, 100}, {200, 100});
  // Selected with a click rather than through Select, so the view sets the selection centre
  // itself.
  Click({150, 100});
  ASSERT_TRUE(line->flags & gx::kEntSelected);
  // Shift with an arrow moves by 1 unit and the plain arrow below by 0.1, so x1 goes from 100 to
  // 101 and then to 100.9.
  QTest::keyClick(view(), Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_NEAR(line->x1, 101, 1e-9);
  EXPECT_NEAR(line->x2, 201, 1e-9);
  QTest::keyClick(view(), Qt::Key_Left);  // the centre follows the move
  EXPECT_NEAR(line->x1, 100.9, 1e-9);
  EXPECT_NEAR(win->selectionCentre.x, 150.9, 1e-9);
  QTest::keyClick(view(), Qt::Key_PageUp);
  const double a = std::atan2(line->y2 - line->y1, line->x2 - line->x1);
  EXPECT_NEAR(a, kMenuPi / 180, 1e-9);
  // The turn of one degree is about the selection centre, so the middle of the line has to stay
  // where it was.
  EXPECT_NEAR((line->x1 + line->x2) / 2, 150.9, 1e-9);
  EXPECT_NEAR((line->y1 + line->y2) / 2, 100, 1e-9);
  // Turns the line back to horizontal first, so that x2 - x1 is its full length again and shows
  // the scaling from 100 to 101.
  QTest::keyClick(view(), Qt::Key_PageDown);
  QTest::keyClick(view(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_NEAR(line->x2 - line->x1, 101, 1e-9);
  // Off: the arrows scroll the view as before.
  win->options.nudge = false;
  const double x1 = line->x1;
  QTest::keyClick(view(), Qt::Key_Right);
  EXPECT_EQ(line->x1, x1);
}

}  // namespace
