/*
 * Checks how a window turns a cursor position into a snapped point and how the snap marks are
 * painted. The tests set fields of the fixture's drawing and window, call SnapPoint, SnapToGrid or
 * SnapToLimits, and compare the returned flag and the resulting point. One test sends mouse events
 * instead, to see the point reach a command. The last two record paint calls and count the shapes.
 */
#include <cmath>

#include "engine/view/interaction_test_support.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/snap_marks.h"
#include "engine/tin/tin_model.h"

namespace {

class SnapTest : public InteractionTest {
 protected:
  // A running command that takes snapped points, from a last point.
  void StartCommand(CGePoint last) {
    ASSERT_TRUE(win->ExecCommand(202, 0));
    win->lastPoint = last;
    win->lastPointValid = true;
  }
  // Clears the one-shot mode too, since a leftover one would replace the given modes.
  void ObjectSnapOnly(std::uint32_t modes) {
    drawing.osnap.on = 1;
    drawing.osnap.modes = modes;
    drawing.osnap.oneShot = 0;
  }
};

TEST_F(SnapTest, ObjectSnapTable) {
  Show();
  RegisterEntityIntersector(&IntersectLines);
  AddLine({100, 150}, {300, 150});
  AddLine({200, 100}, {200, 152});  // its end lies nearer to the cursor than the crossing
  StartCommand({0, 0});
  win->lastPointValid = false;
  // The modes are bits: 2 asks for end points, 4 for midpoints, 32 for intersections. With the
  // cursor at (200, 153), the end at (200, 152) is 1 unit away and the crossing at (200, 150) is
  // 3, yet the crossing must win while bit 32 is set. The kind is checked even when nothing snaps,
  // because a mark can be shown for a point that is not taken.
  struct Case {
    const char* name;
    std::uint32_t modes;
    std::uint32_t oneShot;
    CGePoint cursor;
    bool click;
    bool snaps;
    CGePoint expected;
    std::uint32_t kind;
  } const cases[] = {
      {"intersection beats a nearer end point", 2 | 32, 0, {200, 153}, false, true, {200, 150}, 32},
      {"end point without intersection", 2, 0, {200, 153}, false, true, {200, 152}, 2},
      {"one-shot midpoint replaces the modes", 2, 4, {199, 123}, false, true, {200, 126}, 4},
      {"one-shot 1024 switches snapping off", 2 | 32, 1024, {200, 153}, false, false, {}, 0},
      {"end outside the aperture: shown, not taken on a move", 2, 0, {150, 151}, false, false, {}, 2},
      {"the same on a click is taken", 2, 0, {150, 151}, true, true, {100, 150}, 2},
  };
  for (const Case& c : cases) {
    ObjectSnapOnly(c.modes);
    drawing.osnap.oneShot = c.oneShot;
    // The last two cases both expect kind 2, so a value left from the case before could hide a
    // failure.
    win->lastSnapKind = 0;
    CGePoint out{-1, -1};
    EXPECT_EQ(win->SnapPoint(c.cursor, out, c.click), c.snaps) << c.name;
    if (c.snaps) {
      EXPECT_EQ(out, c.expected) << c.name;
    }
    EXPECT_EQ(win->lastSnapKind, c.kind) << c.name;
  }
}

TEST_F(SnapTest, NodeSnapTakesThePointsOfTheShownTin) {
  Show();
  gx::tin::CTinModel& tin = gx::tin::TheTinModel();
  // The model is reached through a global accessor, so points could stay behind between tests; it
  // is emptied before and after use.
  tin.Clear();
  ASSERT_NE(tin.AddPointXYZ(150, 150, 7), nullptr);
  StartCommand({0, 0});
  win->lastPointValid = false;
  ObjectSnapOnly(1);
  struct Case {
    const char* name;
    bool shown;
    std::uint32_t modes;
    bool snaps;
  } const cases[] = {
      {"a shown TIN's point is a node", true, 1, true},
      {"not while the TIN is hidden", false, 1, false},
      {"not without node snap", true, 2, false},
  };
  for (const Case& c : cases) {
    win->options.tinShown = c.shown;
    ObjectSnapOnly(c.modes);
    win->lastSnapKind = 0;
    CGePoint out{-1, -1};
    EXPECT_EQ(win->SnapPoint({151, 151}, out, true), c.snaps) << c.name;
    if (c.snaps) {
      EXPECT_EQ(out, (CGePoint{150, 150})) << c.name;
      EXPECT_EQ(win->lastSnapKind, 1u) << c.name;
    }
  }
  win->options.tinShown = false;
  tin.Clear();
}

TEST_F(SnapTest, OnlyTheFirstEightEntitiesUnderTheApertureAreTried) {
  Show();
  StartCommand({0, 0});
  win->lastPointValid = false;
  ObjectSnapOnly(2);
  // With 7 lines in front, the line ending near the cursor is the eighth and is still tried; with
  // 8 it is the ninth and is passed over. The lines in front pass close to the cursor, but their
  // ends are about 50 units off.
  for (int before : {7, 8}) {
    ms->Clear();
    for (int i = 0; i < before; ++i) AddLine({195.0 + i, 100}, {195.0 + i, 400});  // ends far away
    AddLine({200, 150}, {300, 150});  // its end is right at the cursor
    CGePoint out;
    // Without this reset the second round could still hold (200, 150) from the first.
    win->lastSnapPoint = {};
    win->SnapPoint({200, 151}, out, false);
    EXPECT_EQ(win->lastSnapPoint == (CGePoint{200, 150}), before == 7) << before;
  }
}

TEST_F(SnapTest, PolarTrackingOrthoAndGrid) {
  Show();
  StartCommand({100, 100});
  drawing.osnap.on = 0;
  drawing.polar.on = 1;
  drawing.polar.angles = {0.0, M_PI / 2};
  // Rays start at the last point (100, 100), with angles in radians. (50, 101) is 1 unit off the
  // horizontal line but on the far side of the start, so it must not snap.
  struct Case {
    const char* name;
    CGePoint cursor;
    bool snaps;
    CGePoint expected;
  } const cases[] = {
      {"one pixel off the horizontal ray", {150, 101}, true, {150, 100}},
      {"one pixel off the vertical ray", {99, 160}, true, {100, 160}},
      {"behind the last point", {50, 101}, false, {}},
      {"far off every ray", {150, 140}, false, {}},
  };
  for (const Case& c : cases) {
    drawing.polar.trackValid = 0;
    CGePoint out;
    ASSERT_EQ(win->SnapPoint(c.cursor, out, false), c.snaps) << c.name;
    if (!c.snaps) continue;
    EXPECT_NEAR(out.x, c.expected.x, 1e-9) << c.name;
    EXPECT_NEAR(out.y, c.expected.y, 1e-9) << c.name;
    EXPECT_EQ(drawing.polar.trackValid, 1) << c.name;
  }

  drawing.polar.on = 0;
  drawing.ortho.on = 1;
  CGePoint out;
  // Ortho keeps the larger offset from the last point: (10, 3) keeps x and returns y to 100.
  ASSERT_TRUE(win->SnapPoint({110, 103}, out, false));
  EXPECT_EQ(out, (CGePoint{110, 100}));
  // Distance steps apply to ortho even with polar tracking off. The offset 10 is 2.5 steps of 4,
  // rounded to 3, which gives 100 + 12 = 112.
  drawing.polar.distanceStep = 1;
  drawing.polar.step = 4;
  ASSERT_TRUE(win->SnapPoint({110, 103}, out, false));
  EXPECT_EQ(out, (CGePoint{112, 100}));
  ASSERT_TRUE(win->SnapPoint({97, 90}, out, false));  // more down than left: -2.5 steps round away
  EXPECT_EQ(out, (CGePoint{100, 88}));

  drawing.ortho.on = 0;
  drawing.grid.snapOn = 1;
  drawing.grid.x0 = 0;
  drawing.grid.y0 = 0;
  drawing.grid.stepX = 1;
  drawing.grid.stepY = 1;
  // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3. SnapToGrid changes the
  // point in place.
  struct GridCase {
    double x;
    double expected;
  } const grid[] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}};
  for (const GridCase& g : grid) {
    CGePoint p{g.x, 0.2};
    ASSERT_TRUE(win->SnapToGrid(p));
    EXPECT_EQ(p.x, g.expected);
    EXPECT_EQ(p.y, 0.0);
  }
  drawing.grid.stepX = drawing.grid.stepY = 150;  // above a quarter of the 400-unit view
  CGePoint far{170, 170};
  EXPECT_FALSE(win->SnapToGrid(far));
}

TEST_F(SnapTest, WorkAreaEdgePullsWithinFiftyPixels) {
  Show();
  win->workArea.snapToEdge = true;
  win->workArea.rect = {100, 50, 300, 250};
  // A point outside moves to the nearest place on the rectangle: (320, 270) is 20 past both edges
  // and lands on (300, 250), while (70, 120) changes only x.
  struct Case {
    CGePoint in;
    bool snaps;
    CGePoint out;
  } const cases[] = {
      {{70, 120}, true, {100, 120}},    // 30 pixels left of the left edge
      {{40, 120}, false, {}},           // 60 pixels away
      {{200, 150}, false, {}},          // inside
      {{320, 270}, true, {300, 250}},   // beyond a corner
  };
  for (const Case& c : cases) {
    CGePoint p = c.in;
    EXPECT_EQ(win->SnapToLimits(p), c.snaps) << c.in.x;
    if (c.snaps) {
      EXPECT_EQ(p, c.out);
    }
    CGePoint out;
    EXPECT_EQ(win->SnapPoint(c.in, out, false), c.snaps) << c.in.x;
  }
}

TEST_F(SnapTest, MouseMovesAndClicksPassTheSnapChainToTheCommand) {
  Show();
  AddLine({100, 100}, {200, 100});
  ObjectSnapOnly(2);
  ASSERT_TRUE(win->ExecCommand(202, 0));
  Move({197, 102});
  EXPECT_EQ(win->cursorWorld, (CGePoint{200, 100}));
  // Switches snapping off for the next click, so the command must receive the raw (197, 102)
  // although the move just snapped.
  drawing.osnap.oneShot = 1024;
  Click({197, 102});
  ASSERT_EQ(Command(202)->points.size(), 1u);
  EXPECT_EQ(Command(202)->points[0], (CGePoint{197, 102}));
  EXPECT_EQ(drawing.osnap.oneShot, 0u);  // a click of a command ends the one-shot mode
}

TEST_F(SnapTest, CursorOverlayShowsMarkerTrackingLineAndOneCrosshairArm) {
  Show();
  StartCommand({100, 100});
  drawing.osnap.on = 0;
  drawing.polar.on = 1;
  drawing.polar.angles = {0.0, M_PI / 2};
  CGePoint tracked;
  ASSERT_TRUE(win->SnapPoint({150, 101}, tracked, false));
  win->cursorWorld = tracked;
  win->cursorPixel = win->WorldToPixel(tracked);
  ASSERT_EQ(drawing.polar.trackValid, 1);
  GxRecordingPaintDevice dc(kWidth, kHeight);
  win->DrawCursorOverlay(dc, win->cursorPixel.x, win->cursorPixel.y, 0, MakeRgb(1, 2, 3));
  // The cross-hair keeps only its vertical arm; the tracking line is dotted.
  int horizontalArms = 0;
  int verticalArms = 0;
  for (const auto* c : dc.Of(GxRecordingPaintDevice::Op::kPolyline)) {
    if (c->points.size() != 2) continue;
    const GxPixel a = c->points[0];
    const GxPixel b = c->points[1];
    // Only two-point lines at least twice the window width count as arms, which leaves out short
    // marker strokes.
    if (a.y == b.y && b.x - a.x >= 2 * kWidth) ++horizontalArms;
    if (a.x == b.x && b.y - a.y >= 2 * kWidth) ++verticalArms;
  }
  // The tracked point lies on the horizontal ray, so that is the arm left out.
  EXPECT_EQ(horizontalArms, 0);
  EXPECT_EQ(verticalArms, 1);
  EXPECT_FALSE(dc.Of(GxRecordingPaintDevice::Op::kPixel).empty());
  // Drawn once, the line is kept as the previous one.
  EXPECT_EQ(drawing.polar.trackValid, 0);
  EXPECT_TRUE(win->prevTrack.valid);
}

TEST_F(SnapTest, MarkersFollowTheirTable) {
  // Each kind is a single bit; 3 combines two and draws nothing. A dot is recorded as 5 pixels.
  struct Case {
    std::uint32_t kind;
    std::size_t polylines;
    bool dot;
  } const cases[] = {{1, 3, false}, {2, 1, true},   {4, 1, true},  {8, 1, true},   {16, 1, false}, {32, 2, false},
                     {64, 2, false}, {128, 2, true}, {256, 1, true}, {512, 1, false}, {3, 0, false}};
  for (const Case& c : cases) {
    GxRecordingPaintDevice dc;
    DrawSnapGlyph(dc, {50, 50}, c.kind, 6, MakeRgb(255, 191, 127), false);
    EXPECT_EQ(dc.Of(GxRecordingPaintDevice::Op::kPolyline).size(), c.polylines) << c.kind;
    EXPECT_EQ(dc.Of(GxRecordingPaintDevice::Op::kPixel).size(), c.dot ? 5u : 0u) << c.kind;
    if (c.polylines) {
      EXPECT_EQ(dc.Of(GxRecordingPaintDevice::Op::kPolyline)[0]->pen.width, 2) << c.kind;
    }
  }
  GxRecordingPaintDevice dialog;
  DrawSnapGlyph(dialog, {50, 50}, 2, 6, MakeRgb(255, 191, 127), true);
  EXPECT_EQ(dialog.Of(GxRecordingPaintDevice::Op::kPolyline)[0]->pen, (GxPen{0, 1, GxPenStyle::kSolid}));
  EXPECT_TRUE(dialog.Of(GxRecordingPaintDevice::Op::kPixel).empty());
  GxRecordingPaintDevice box;
  DrawApertureBox(box, {50, 50}, 8);
  ASSERT_EQ(box.Of(GxRecordingPaintDevice::Op::kPolyline).size(), 4u);
  const auto& first = box.Of(GxRecordingPaintDevice::Op::kPolyline)[0]->points;
  // The corner sits at 50 + 8 = 58 on both axes, and its arms run outwards to x = 60 and y = 61.
  EXPECT_EQ(first, (std::vector<GxPixel>{{60, 58}, {58, 58}, {58, 61}}));
}

}  // namespace
