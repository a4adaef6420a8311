/*
 * Checks how engine entities become contours, and how contours are simplified and corners
 * smoothed. The fixture gives each test its own engine drawing; a test adds an entity to model
 * space, passes it through EntityToContours and compares the vertices. Vertices count from 1, and
 * the arc data on a vertex describes the segment that ends there. The bridge is never attached
 * here, so conversion has to work without any links. The last two tests need no drawing, because
 * they call static functions on hand-made vertices.
 */
#include "app/editing/cad_bridge.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/api/vextral64.h"

namespace {

// Engine entities turned into contours, on a drawing of the engine without a window.
class CadBridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gxInitialize(); }
  void SetUp() override {
    drawing = gxCreateDrawing();
    ASSERT_NE(drawing, nullptr);
    model = gxDrwGetFirstObject(drawing, 10);  // model space is the first block
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override { gxDeleteDrawing(drawing); }

  // Converts an entity that should give exactly one contour. A wrong count is recorded as a
  // failure, and an empty result gives a null handle rather than reading the front of an empty
  // vector.
  Handle(DVDrill) One(GxEngineHandle entity) {
    std::vector<Handle(DVDrill)> drills = CCadBridge::Instance().EntityToContours(entity);
    EXPECT_EQ(drills.size(), 1u);
    return drills.empty() ? Handle(DVDrill)() : drills.front();
  }
  // Each point is x, y and bulge. The vertices go to the engine before any polyline exists, and
  // gxBlockAddPolyline then picks them up, so the calls must stay in this order.
  GxEngineHandle Polyline(std::initializer_list<std::array<double, 3>> points, bool closed) {
    gxPlineAddVer(nullptr, reinterpret_cast<GXHANDLE>(1), 0, 0);
    for (const auto& p : points) gxPlineAddVer2(nullptr, nullptr, p[0], p[1], p[2], 0, 0);
    GxEngineHandle pline = gxBlockAddPolyline(model, 0, closed ? 1 : 0, 0);
    return pline;
  }

  GxEngineHandle drawing = nullptr;
  GxEngineHandle model = nullptr;
};

void ExpectVertex(const DVDrill& d, int i, double x, double y, int sense = SENSE_LINE, double cx = 0, double cy = 0) {
  // Stops before Value reads past the end. It leaves only this helper: the calling test carries
  // on.
  ASSERT_LE(i, d.m_seqVertex.Length());
  const DVPolyVertex v = d.m_seqVertex.Value(i);
  EXPECT_NEAR(v.pt.x, x, 1e-9) << "vertex " << i;
  EXPECT_NEAR(v.pt.y, y, 1e-9) << "vertex " << i;
  EXPECT_EQ(v.arc.nSense, sense) << "vertex " << i;
  // A straight segment has no meaningful centre, so cx and cy count only for arcs.
  if (sense != SENSE_LINE) {
    EXPECT_NEAR(v.arc.fCx, cx, 1e-9) << "vertex " << i;
    EXPECT_NEAR(v.arc.fCy, cy, 1e-9) << "vertex " << i;
  }
}

TEST_F(CadBridgeTest, LineAndArcKeepTheirEndsAndSense) {
  Handle(DVDrill) line = One(gxBlockAddLine(model, 1, 2, 3, 4));
  ASSERT_EQ(line->m_seqVertex.Length(), 2);
  ExpectVertex(*line, 1, 1, 2);
  ExpectVertex(*line, 2, 3, 4);
  // A quarter arc of radius 1 about (0, 0) from 0 to 90 degrees turns anticlockwise.
  Handle(DVDrill) arc = One(gxBlockAddArc(model, 0, 0, 1, 0, M_PI / 2));
  ASSERT_EQ(arc->m_seqVertex.Length(), 2);
  ExpectVertex(*arc, 1, 1, 0);
  ExpectVertex(*arc, 2, 0, 1, SENSE_CCW, 0, 0);
}

TEST_F(CadBridgeTest, CircleStartsAtItsStartAngleAndTurnsClockwise) {
  Handle(DVDrill) circle = One(gxBlockAddCircle(model, 0, 0, 2, 0));
  // Both vertices lie at (2, 0), so only the sense and centre on the second one tell a full turn
  // from an empty segment.
  ASSERT_EQ(circle->m_seqVertex.Length(), 2);
  ExpectVertex(*circle, 1, 2, 0);
  ExpectVertex(*circle, 2, 2, 0, SENSE_CW, 0, 0);
}

TEST_F(CadBridgeTest, ClosedPolylineEndsOnItsFirstPointAndRepeatsAreDropped) {
  Handle(DVDrill) square = One(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true));
  // Four points give five vertices: closing is written out as a segment back to (0, 0).
  ASSERT_EQ(square->m_seqVertex.Length(), 5);
  ExpectVertex(*square, 5, 0, 0);
  // The second vertex repeats the first within 0.001 and goes; its bulge (a half
  // circle) still governs the segment to the third.
  Handle(DVDrill) bent = One(Polyline({{0, 0, 0}, {0.0005, 0.0002, 1}, {2, 0, 0}}, false));
  ASSERT_EQ(bent->m_seqVertex.Length(), 2);
  EXPECT_EQ(bent->m_seqVertex.Value(2).arc.nSense, SENSE_CCW);
  // A half circle has its centre in the middle of its chord. From (0, 0) to (2, 0) that is x = 1;
  // starting from the dropped vertex would give 1.00025 and fail.
  EXPECT_NEAR(bent->m_seqVertex.Value(2).arc.fCx, 1, 1e-9);
}

TEST_F(CadBridgeTest, RectangleArcsSitExactlyOnTheBulgedSegments) {
  Handle(DVDrill) plain = One(gxBlockAddRect2(model, 0, 0, 10, 5, 0, 0));
  ASSERT_EQ(plain->m_seqVertex.Length(), 5);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(plain->m_seqVertex.IsArc(i)) << i;

  GxEngineHandle rounded = gxBlockAddRect2(model, 0, 0, 10, 6, 1, 0);
  double xs[8], ys[8], bulges[8];
  const int n = gxRectGetPolyline(rounded, xs, ys, bulges);
  ASSERT_EQ(n, 8);
  Handle(DVDrill) drill = One(rounded);
  ASSERT_EQ(drill->m_seqVertex.Length(), 9);
  // Segment j runs from engine point j-1 to point j, counted from 0, and ends on contour vertex
  // j+1. For j = 1, bulges[0] decides whether vertex 2 is an arc, and xs[1] is its x.
  for (int j = 1; j < n; ++j) {
    EXPECT_EQ(drill->m_seqVertex.IsArc(j + 1), std::fabs(bulges[j - 1]) > 1e-6) << "segment " << j;
    EXPECT_NEAR(drill->m_seqVertex.Point(j + 1).x, xs[j], 1e-12);
  }
  EXPECT_FALSE(drill->m_seqVertex.IsArc(9)) << "closed by a straight segment";
}

TEST_F(CadBridgeTest, OtherEntitiesComeThroughTheEnginesExport) {
  GxEngineHandle ellipse = gxBlockAddEllipse(model, 0, 0, 5, 2, 0, 0, 0);
  std::vector<Handle(DVDrill)> drills = CCadBridge::Instance().EntityToContours(ellipse);
  ASSERT_EQ(drills.size(), 1u);
  EXPECT_GT(drills[0]->m_seqVertex.Length(), 8);
  // The ellipse arrives as a chain of straight chords, with no arc left in it.
  for (int i = 1; i <= drills[0]->m_seqVertex.Length(); ++i) EXPECT_FALSE(drills[0]->m_seqVertex.IsArc(i));
  EXPECT_TRUE(CCadBridge::Instance().EntityToContours(nullptr).empty());
}

TEST(CadBridgeSimplify, CollinearAndRepeatedVerticesGo) {
  DVDrill d;
  for (TPoint2d p : {TPoint2d{0, 0}, TPoint2d{1, 0}, TPoint2d{2, 0}}) d.AddOutlineVertex(p, TArcData{});
  CCadBridge::SimplifyContour(d, 0.00001);
  ASSERT_EQ(d.m_seqVertex.Length(), 2);
  EXPECT_EQ(d.m_seqVertex.Point(2).x, 2);

  DVDrill corner;
  for (TPoint2d p : {TPoint2d{0, 0}, TPoint2d{1, 0}, TPoint2d{1, 1}, TPoint2d{2, 1}}) {
    corner.AddOutlineVertex(p, TArcData{});
  }
  CCadBridge::SimplifyContour(corner, 0.00001);
  // The vertex (1, 0) lies about 0.7 off the line from (0, 0) to (1, 1), far beyond the tolerance.
  EXPECT_EQ(corner.m_seqVertex.Length(), 4) << "corners stay";
}

TEST(CadBridgeSmooth, RadiusZeroGivesNothingAndACornerGetsAnArc) {
  const DVPolyVertex a({-10, 0}, TArcData{});
  const DVPolyVertex b({0, 0}, TArcData{});
  const DVPolyVertex c({0, 10}, TArcData{});
  EXPECT_EQ(CCadBridge::SmoothCorner(a, b, b, c, 0).Length(), 0);
  const DVVertexList list = CCadBridge::SmoothCorner(a, b, b, c, 2);
  ASSERT_GE(list.Length(), 2);
  EXPECT_EQ(list.Point(1).x, 0) << "the corner vertex itself first";
  bool anyArc = false;
  // Starts at 2 because vertex 1 is the corner itself, not a piece of the connection.
  for (int i = 2; i <= list.Length(); ++i) anyArc = anyArc || list.IsArc(i);
  EXPECT_TRUE(anyArc);
}

}  // namespace
