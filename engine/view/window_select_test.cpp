/*
 * Drives a shown window with simulated clicks, drags and moves, or by direct calls, and checks the
 * selection, the grips, the cursor label, the drawn shapes and the events sent to the host. Cases
 * listed in tables share one window, so each clears the selection or erases its line to keep the
 * next one independent. Paint results are read from a recording device, and host events from
 * handlers that write to static variables.
 */
#include <set>

#include "engine/view/interaction_test_support.h"
#include "engine/view/recording_paint_device.h"

namespace {

class SelectTest : public InteractionTest {
 protected:
  // Returned as a set, so comparisons do not depend on the order in which entities were selected.
  std::set<const GxDbEntity*> Selected() const {
    const std::vector<GxDbEntity*> v = ms->Selection().Entities();
    return {v.begin(), v.end()};
  }
};

TEST_F(SelectTest, ClickAndShiftClickFollowThePickAddMode) {
  Show();
  GxDbLine* a = AddLine({50, 100}, {150, 100});
  GxDbLine* b = AddLine({50, 200}, {150, 200});
  // Off the grips (ends and middles), which a click would pick instead.
  const CGePoint onA{75, 100};
  const CGePoint onB{75, 200};
  struct Case {
    const char* name;
    bool pickAdd;
    std::vector<GxDbLine*> before;
    CGePoint at;
    bool shift;
    std::vector<GxDbLine*> after;
  } const cases[] = {
      {"click replaces", false, {a}, onB, false, {b}},
      {"shift-click adds", false, {a}, onB, true, {a, b}},
      {"shift-click toggles off", false, {a, b}, onA, true, {b}},
      {"click on the one selected keeps it", false, {a}, onA, false, {a}},
      {"pick-add: click adds", true, {a}, onB, false, {a, b}},
      {"pick-add: click on selected keeps it", true, {a, b}, onA, false, {a, b}},
      {"pick-add: shift-click removes", true, {a, b}, onA, true, {b}},
  };
  // The two lines serve all cases, so each case first sets the mode and rebuilds its starting
  // selection.
  for (const Case& c : cases) {
    EngineCtx().selOptions.pickAdd = c.pickAdd ? 1 : 0;
    ms->UnselectAll();
    for (GxDbLine* l : c.before) ms->SelectEntity(l, true);
    Click(c.at, c.shift ? Qt::ShiftModifier : Qt::NoModifier);
    const std::set<const GxDbEntity*> want(c.after.begin(), c.after.end());
    EXPECT_EQ(Selected(), want) << c.name;
    EXPECT_EQ(win->SelectionState(), 1) << c.name;
  }
}

TEST_F(SelectTest, AClickOnASelectedLineReportsNoSelectionChange) {
  Show();
  GxDbLine* a = AddLine({50, 100}, {150, 100});
  static int changes = 0;
  // The handler captures nothing, so its counter has to be static; a static keeps its value when
  // the test runs again in the same process, hence the reset.
  changes = 0;
  GetEventRec(gx::kEvSelChanged)->proc = [](GxEvent*) { ++changes; };
  Click({100, 100});
  EXPECT_EQ(changes, 1);
  // By now the line is selected and its middle grip stands at this very point. The count has to
  // stay at 1.
  Click({100, 100});
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(a->flags & gx::kEntSelected);
}

TEST_F(SelectTest, WindowBandTakesWhatIsInsideCrossingWhatItTouches) {
  Show();
  GxDbLine* inside = AddLine({120, 120}, {180, 120});
  // Begins inside the band but runs on to x 300, past the band's edge at 200: a window leaves it
  // out, a crossing takes it.
  GxDbLine* across = AddLine({150, 140}, {300, 140});
  struct Case {
    const char* name;
    CGePoint from;
    CGePoint to;
    std::vector<GxDbLine*> selected;
  } const cases[] = {
      {"left to right: window", {100, 100}, {200, 160}, {inside}},
      {"right to left: crossing", {200, 160}, {100, 100}, {inside, across}},
      {"two pixels: a click, nothing", {100, 100}, {102, 102}, {}},
  };
  for (const Case& c : cases) {
    ms->UnselectAll();
    Drag(c.from, c.to);
    const std::set<const GxDbEntity*> want(c.selected.begin(), c.selected.end());
    EXPECT_EQ(Selected(), want) << c.name;
    EXPECT_EQ(win->SelectionState(), 1) << c.name;
    if (!c.selected.empty()) {
      // A selection made by a band starts in box mode: ten grips around it.
      EXPECT_EQ(ms->Selection().boxMode, 1) << c.name;
      EXPECT_EQ(ms->Selection().grips.size(), 10u) << c.name;
    }
  }
  // A band that marks nothing clears the selection, unless picks add.
  ms->SelectEntity(inside, true);
  Drag({300, 250}, {350, 280});
  EXPECT_TRUE(Selected().empty());
  EngineCtx().selOptions.pickAdd = 1;
  ms->SelectEntity(inside, true);
  Drag({300, 250}, {350, 280});
  EXPECT_EQ(Selected().size(), 1u);
}

TEST_F(SelectTest, RubberBandIsTintedOnlyWhenLargerThanTwoPixels) {
  Show();
  struct Case {
    GxExtents rect;  // world = pixels here
    bool crossing;
    bool tinted;
  } const cases[] = {
      {{100, 100, 103, 103}, true, false},
      {{100, 100, 103, 103}, false, false},
      {{100, 100, 104, 104}, true, true},
      {{100, 100, 150, 130}, false, true},
  };
  for (const Case& c : cases) {
    // A new device for each case, so the counts below belong to one rectangle.
    GxRecordingPaintDevice dc(kWidth, kHeight);
    win->DrawSelRect(dc, c.rect, c.crossing, MakeRgb(255, 255, 0));
    const auto lines = dc.Of(GxRecordingPaintDevice::Op::kPolyline);
    ASSERT_EQ(lines.size(), 1u);
    // Five points, because the outline is closed by repeating its first corner.
    EXPECT_EQ(lines[0]->points.size(), 5u);
    EXPECT_EQ(lines[0]->pen.style, c.crossing ? GxPenStyle::kDot : GxPenStyle::kSolid);
    const auto fills = dc.Of(GxRecordingPaintDevice::Op::kFillPath);
    ASSERT_EQ(fills.size(), c.tinted ? 1u : 0u) << c.rect.xMax;
    if (c.tinted) {
      EXPECT_EQ(fills[0]->brush.alpha, 0x3D);
      EXPECT_EQ(fills[0]->brush.color, c.crossing ? MakeRgb(0, 255, 63) : MakeRgb(0, 127, 255));
    }
  }
}

TEST_F(SelectTest, GripsCloserThanElevenPixelsAreLeftOut) {
  Show();
  // At length 12 the ends are far enough apart to be drawn both, but the middle is 6 from each and
  // drops out: two polygons. At length 10 the ends are too close as well, which leaves one.
  for (double length : {10.0, 12.0}) {
    ms->UnselectAll();
    GxDbLine* l = AddLine({100, 150}, {100 + length, 150});
    ms->SelectEntity(l, true);
    ASSERT_EQ(ms->Selection().grips.size(), 3u);  // start, end, middle
    GxRecordingPaintDevice dc(kWidth, kHeight);
    win->DrawSelGrips(dc);
    EXPECT_EQ(dc.Of(GxRecordingPaintDevice::Op::kPolygon).size(), length > 11 ? 2u : 1u) << length;
    // The next line starts at the same point, so this one must be out of the way.
    l->SetErased(true);
  }
}

TEST_F(SelectTest, DraggingABoxGripScalesTheSelectionByItsLabel) {
  Show();
  GxDbLine* a = AddLine({150, 120}, {250, 120});
  GxDbLine* b = AddLine({150, 180}, {250, 180});
  // The band encloses both lines, which puts the selection in box mode. The box runs from y 120 to
  // 180, with its centre at 200,150.
  Drag({140, 110}, {260, 190});
  ASSERT_EQ(ms->Selection().boxMode, 1);
  const GxGrip top = ms->Selection().grips[5];  // middle of the top edge
  const CGePoint centre = ms->Selection().grips[0].point;
  ASSERT_NEAR(top.point.y, 180, 1e-9);
  Click(top.point);
  ASSERT_TRUE(win->GripPicked());
  // Twice as far from the centre as the grip: the grip is 30 above it, this point 60. Scaling by 2
  // takes the lines from 100 to 200 long and their gap from 60 to 120.
  const CGePoint twice{centre.x, centre.y + 2 * (top.point.y - centre.y)};
  Move(twice);
  EXPECT_EQ(win->CursorText(), u"S=2.0");
  // The first click picked the grip up, and this second one drops it and applies the scaling.
  Click(twice);
  EXPECT_FALSE(win->GripPicked());
  EXPECT_NEAR(a->Length(), 200, 1e-9);
  EXPECT_NEAR(b->y1 - a->y1, 120, 1e-9);
}

TEST_F(SelectTest, LineGripDragsLabelByLengthOrOffset) {
  Show();
  GxDbLine* l = AddLine({100, 100}, {200, 100});
  Click({150, 100});
  ASSERT_EQ(ms->Selection().grips.size(), 3u);
  Click({200, 100});  // the end grip
  ASSERT_TRUE(win->GripPicked());
  Move({300, 100});
  EXPECT_EQ(win->CursorText().substr(0, 8), u"L=200.0 ") << std::string(win->CursorText().begin(), win->CursorText().end());
  QTest::keyClick(view(), Qt::Key_Escape);
  EXPECT_FALSE(win->GripPicked());
  EXPECT_EQ(l->x2, 200);  // Esc dropped nothing
  Click({150, 100});
  Click({150, 100});  // the middle grip
  ASSERT_TRUE(win->GripPicked());
  Move({160, 130});
  // The middle grip has no length to show, so the label is the offset from 150,100 to 160,130.
  EXPECT_EQ(win->CursorText(), u"@ 10.0, 30.0");
}

TEST_F(SelectTest, AHundredEntitiesAtMostTakeAHotGripPerPick) {
  Show();
  // Raised well above the 101 lines, so that this limit does not keep them from having grips.
  EngineCtx().selOptions.gripEntityLimit = 1000;
  // All the lines start at the same point and end at different ones, so one pick box there covers
  // 101 start grips, each with its own owner.
  for (int i = 0; i < 101; ++i) AddLine({200, 150}, {250.0 + i, 20.0 + i});
  ms->SelectAll();
  ASSERT_EQ(ms->Selection().count, 101);
  ASSERT_TRUE(win->HitGrips(win->PickBox({200, 150}), false));
  std::set<const GxDbEntity*> owners;
  int hot = 0;
  for (const GxGrip& g : ms->Selection().grips) {
    if (!g.hot) continue;
    ++hot;
    owners.insert(g.owner);
  }
  // One of the 101 lines is passed over.
  EXPECT_EQ(hot, 100);
  EXPECT_EQ(owners.size(), 100u);
  EXPECT_TRUE(win->lastPointValid);
  // The base point of the first hot grip, which becomes the window's last point.
  EXPECT_EQ(win->lastPoint, (CGePoint{200, 150}));
}

TEST_F(SelectTest, GripDragWithCtrlHeldIsConstrained) {
  Show();
  struct Case {
    Qt::KeyboardModifiers mods;
    CGePoint end;
  } const cases[] = {
      {Qt::NoModifier, {250, 140}},
      {Qt::ControlModifier, {250, 100}},  // along the line
      {Qt::ControlModifier | Qt::ShiftModifier, {250, 140}},
  };
  // The cursor ends 40 off the line's direction each time. Ctrl alone pulls the end back onto the
  // line, to y 100; with Shift held too the end goes where the cursor is.
  for (const Case& c : cases) {
    ms->UnselectAll();
    GxDbLine* l = AddLine({100, 100}, {200, 100});
    Click({150, 100});
    Click({200, 100});
    ASSERT_TRUE(win->GripPicked());
    Move({250, 140}, c.mods);
    Click({250, 140}, c.mods);
    EXPECT_EQ(l->End(), c.end) << int(c.mods);
    // The next case adds an identical line, and the clicks must not find the old one.
    l->SetErased(true);
  }
}

TEST_F(SelectTest, HostGripsAreDraggedThroughTheirEvents) {
  Show();
  // With no block set, HitGrips goes straight to the host's grips and DropGrips takes its host
  // branch.
  win->SetBlock(nullptr, false);
  // Owner 7 and key 3; the key is what the drop handler records and the test compares.
  ASSERT_TRUE(win->AddHostGrip({7, 3, 0, {100, 100}, {100, 100}, 0.0}));
  static std::vector<double> moving;
  static std::vector<int> done;
  moving.clear();
  done.clear();
  GetEventRec(164)->proc = [](GxEvent* e) { moving.push_back(e->doubles[0]); };
  GetEventRec(163)->proc = [](GxEvent* e) { done.push_back(e->ints[1]); };
  // Without a host grip hot the drop changes nothing.
  win->DropGrips({1, 1}, false, false);
  EXPECT_TRUE(done.empty());
  Click({100, 100});
  ASSERT_TRUE(win->GripPicked());
  Move({130, 110});
  EXPECT_FALSE(moving.empty());
  Click({130, 110});
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0], 3);
  // The window moves the grip to the drop point itself; the handler only records the key.
  EXPECT_EQ(win->HostGrips()[0].point, (CGePoint{130, 110}));
  EXPECT_EQ(win->HostGrips()[0].hot, 0);
}

TEST_F(SelectTest, WithoutABlockPicksGoToTheHost) {
  Show();
  win->SetBlock(nullptr, false);
  static int picks = 0;
  static int rects = 0;
  picks = rects = 0;
  GetEventRec(161)->proc = [](GxEvent* e) {
    ++picks;
    // The non-zero code is what makes SelectAtPoint return 1.
    e->returnCode = 1;
  };
  // A crossing adds 10 and a window 1, so a total of 10 shows both that one event came and that it
  // carried the crossing flag.
  GetEventRec(162)->proc = [](GxEvent* e) { rects += e->ints[3] ? 10 : 1; };
  EXPECT_EQ(win->SelectAtPoint({0, 0, 1, 1}, false, false), 1);
  win->SelectByRect({0, 0, 10, 10}, true, false, false);
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(rects, 10);
}

}  // namespace
