/*
 * Checks the measured extents of reel pieces against shapes whose size can be worked out by hand.
 * The fixture gives a test a fresh drawing, the test adds entities to its model block, and Measure
 * runs the whole chain of turning, exploding and contour building on it. Tests that measure
 * several shapes clear the block in between, since the result covers everything in it. The last
 * test looks at the contours directly instead of their bounds.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "app/cam/drill.h"
#include "app/lines/reel_outline_size.h"
#include "engine/api/vextral64.h"

namespace {

// A drawing of its own per test, measured without a window.
class ReelPieceMeasure : public ::testing::Test {
 protected:
  void SetUp() override {
    gxInitialize();
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    // The model block lives in the drawing, so TearDown deletes just the drawing.
    model = gxDrwGetFirstObject(drawing, 10);
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override { gxDeleteDrawing(drawing); }
  // Without a window there is nothing to zoom, and without a factory the contours are plain ones.
  TBoundRect Measure(bool rotate) { return reel_measure::MeasureBlock(model, nullptr, rotate, nullptr); }
  GXHANDLE Polyline(std::initializer_list<std::array<double, 3>> vertices, bool closed) {
    // The vertices are collected by the engine without a target; the following gxBlockAddPolyline
    // builds the entity from them. The third number of a vertex is the bulge of the segment
    // leaving it.
    for (const auto& v : vertices) gxPlineAddVer2(nullptr, nullptr, v[0], v[1], v[2], 0, 0);
    return gxBlockAddPolyline(model, 0, closed ? 1 : 0, 0);
  }
  GXHANDLE drawing = nullptr;
  GXHANDLE model = nullptr;
};

constexpr double kTol = 1e-6;

// The far corner (100, 40) lands on (40, -100), so X runs from 0 to 40 and Y from -100 to 0. A
// turn the other way would give the same size but a positive Y range.
TEST_F(ReelPieceMeasure, RotateMeasuresARectangleAcrossItsShortSide) {
  ASSERT_NE(gxBlockAddRect2(model, 0, 0, 100, 40, 0, 0), nullptr);
  const TBoundRect turned = Measure(true);
  EXPECT_NEAR(turned.fMaxX - turned.fMinX, 40, kTol);
  EXPECT_NEAR(turned.fMaxY - turned.fMinY, 100, kTol);
  // A quarter clockwise about the origin: (x, y) goes to (y, -x).
  EXPECT_NEAR(turned.fMinX, 0, kTol);
  EXPECT_NEAR(turned.fMinY, -100, kTol);
}

TEST_F(ReelPieceMeasure, WithoutRotateTheRectangleKeepsItsSides) {
  // The first pair is the low corner, the second the sides: 5 + 100 = 105 and 7 + 40 = 47.
  ASSERT_NE(gxBlockAddRect2(model, 5, 7, 100, 40, 0, 0), nullptr);
  const TBoundRect r = Measure(false);
  EXPECT_NEAR(r.fMinX, 5, kTol);
  EXPECT_NEAR(r.fMaxX, 105, kTol);
  EXPECT_NEAR(r.fMinY, 7, kTol);
  EXPECT_NEAR(r.fMaxY, 47, kTol);
}

// The contour has just one point on the rim, used as start and end. The extents must come from the
// centre and the radius, whichever angle that point lies at.
TEST_F(ReelPieceMeasure, ACircleMeasuresItsDiameterWhateverItsStartAngle) {
  for (double turn : {0.0, 0.3, 1.5707963267949, 2.5, 3.14159265358979, 4.0, 5.9}) {
    GXHANDLE circle = gxBlockAddCircle(model, 20, 30, 5, 0);
    ASSERT_NE(circle, nullptr);
    // Turning a circle about its own centre moves its start point and leaves the outline as it
    // was.
    gxEntRotate(circle, 20, 30, turn);
    const TBoundRect r = Measure(false);
    EXPECT_NEAR(r.fMaxX - r.fMinX, 10, kTol) << turn;
    EXPECT_NEAR(r.fMaxY - r.fMinY, 10, kTol) << turn;
    EXPECT_NEAR(r.fMinX, 15, kTol) << turn;
    EXPECT_NEAR(r.fMinY, 25, kTol) << turn;
    gxBlockClear(model, nullptr);
  }
}

TEST_F(ReelPieceMeasure, ArcsAndBulgesBoundByTheWayTheyTurn) {
  struct TCase {
    const char* what;
    std::function<void(GXHANDLE)> draw;
    TBoundRect expected;  // max Y, max X, min Y, min X
  };
  // The half arc tells most: its end points (10, 0) and (-10, 0) both have Y 0, so the expected
  // top of 10 comes from the arc between them. The two quarter arcs share a start and differ in
  // the sign of the sweep, which puts them above or below the axis.
  const TCase cases[] = {
      {"line", [](GXHANDLE b) { gxBlockAddLine(b, -3, 4, 12, -6); }, {4, 12, -6, -3}},
      {"quarter arc counter-clockwise", [](GXHANDLE b) { gxBlockAddArc(b, 0, 0, 10, 0, 1.5707963267949); },
       {10, 10, 0, 0}},
      {"quarter arc clockwise", [](GXHANDLE b) { gxBlockAddArc(b, 0, 0, 10, 0, -1.5707963267949); },
       {0, 10, -10, 0}},
      {"half arc over the top", [](GXHANDLE b) { gxBlockAddArc(b, 0, 0, 10, 0, 3.14159265358979); },
       {10, 10, 0, -10}},
  };
  for (const TCase& c : cases) {
    c.draw(model);
    const TBoundRect r = Measure(false);
    EXPECT_NEAR(r.fMaxY, c.expected.fMaxY, 1e-6) << c.what;
    EXPECT_NEAR(r.fMaxX, c.expected.fMaxX, 1e-6) << c.what;
    EXPECT_NEAR(r.fMinY, c.expected.fMinY, 1e-6) << c.what;
    EXPECT_NEAR(r.fMinX, c.expected.fMinX, 1e-6) << c.what;
    // Without this the next case would be measured together with the shapes before it.
    gxBlockClear(model, nullptr);
  }
}

TEST_F(ReelPieceMeasure, PolylineBulgesAndTheClosingSegmentCount) {
  // Open: a half circle below the chord (positive bulge turns counter-clockwise).
  ASSERT_NE(Polyline({{0, 0, 1}, {10, 0, 0}}, false), nullptr);
  // Bulge 1 over a chord of 10 is a half circle of radius 5, so its lowest point is at Y = -5.
  TBoundRect r = Measure(false);
  EXPECT_NEAR(r.fMinY, -5, kTol);
  EXPECT_NEAR(r.fMaxY, 0, kTol);
  gxBlockClear(model, nullptr);
  // Closed: the bulge of the last vertex shapes the way back to the first.
  ASSERT_NE(Polyline({{0, 0, 0}, {10, 0, -1}}, true), nullptr);
  r = Measure(false);
  EXPECT_NEAR(r.fMaxY, 0, kTol);
  EXPECT_NEAR(r.fMinY, -5, kTol) << "the way back from (10, 0) to (0, 0) clockwise passes below";
  EXPECT_NEAR(r.fMaxX - r.fMinX, 10, kTol);
}

TEST_F(ReelPieceMeasure, ABlockReferenceMeasuresTheEntitiesItReferences) {
  GXHANDLE part = gxDrwAddBlock(drawing, u"part", 0, 0);
  ASSERT_NE(part, nullptr);
  gxBlockAddLine(part, 0, 0, 30, 0);
  gxBlockAddLine(part, 0, 0, 0, 20);
  // Inserted at (10, 10) with scale 2, the 30 long line reaches 10 + 60 = 70 in X and the 20 long
  // one 10 + 40 = 50 in Y.
  ASSERT_NE(gxBlockAddBlockRef(model, part, 10, 10, 2, 0), nullptr);
  const TBoundRect r = Measure(false);
  EXPECT_NEAR(r.fMinX, 10, kTol);
  EXPECT_NEAR(r.fMaxX, 70, kTol);
  EXPECT_NEAR(r.fMinY, 10, kTol);
  EXPECT_NEAR(r.fMaxY, 50, kTol);
  int references = 0, others = 0;
  // 5030 and 105 are the type property and the reference type that the measuring code uses as
  // well.
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e))
    (gxPropGetInt(e, 5030) == 105 ? references : others)++;
  EXPECT_EQ(references, 0) << "measuring leaves the exploded parts";
  EXPECT_EQ(others, 2);
}

TEST_F(ReelPieceMeasure, OtherEntitiesAreMeasuredByTheirTessellation) {
  ASSERT_NE(gxBlockAddEllipse(model, 0, 0, 20, 10, 0, 0, 0), nullptr);
  const TBoundRect r = Measure(false);
  // The half axes 20 and 10 give 40 by 20. The tolerance is wider than kTol because chords run
  // inside the curve.
  EXPECT_NEAR(r.fMaxX - r.fMinX, 40, 0.05);
  EXPECT_NEAR(r.fMaxY - r.fMinY, 20, 0.05);
}

TEST_F(ReelPieceMeasure, AnEmptyDrawingHasNoSize) {
  // Turning an empty block must not disturb the start values, by which callers can tell that
  // nothing was measured.
  const TBoundRect r = Measure(true);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(r.fMinX, 1e10);
  EXPECT_EQ(r.fMaxX, -1e10);
}

TEST_F(ReelPieceMeasure, ACircleBecomesOneFullArcContour) {
  GXHANDLE circle = gxBlockAddCircle(model, 1, 2, 3, 0);
  const std::vector<Handle(DVDrill)> drills = reel_measure::EntityToDrills(circle, nullptr);
  ASSERT_EQ(drills.size(), 1u);
  const DVVertexList& list = drills[0]->m_seqVertex;
  // The list counts from 1: vertex 1 is the start and vertex 2 the arc that returns to it.
  ASSERT_EQ(list.Length(), 2);
  EXPECT_TRUE(list.Value(2).IsArc());
  EXPECT_NEAR(list.Value(2).arc.fCx, 1, kTol);
  EXPECT_NEAR(list.Value(2).arc.fCy, 2, kTol);
  EXPECT_TRUE(IsSamePoint(list.Point(1), list.Point(2)));
  EXPECT_TRUE(reel_measure::EntityToDrills(nullptr, nullptr).empty());
}

}  // namespace
