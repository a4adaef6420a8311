// Further cases of the primitives and contour algorithms: log lines, engine style,
// vertex snapping of intersection points and corner constructions.
#include <gtest/gtest.h>

#include "app/cam/cam_services.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/inter_curve.h"
#include "app/cam/poly_bool_calc.h"

namespace {

TEST(ArcLogTest, RepairIsLoggedOnlyBeyondTheLimit) {
  {
    CLogCapture log;
    const CArc arc({1, 0}, {0, 1.002}, {SENSE_CCW, 0, 0});
    EXPECT_EQ(arc.m_bValid, 1);
    EXPECT_FALSE(log.Contains("Force adjust"));
  }
  CLogCapture log;
  const CArc arc({1, 0}, {0, 1.01}, {SENSE_CCW, 0, 0});
  EXPECT_TRUE(log.Contains("[CArc::CArc]Force adjust center point of arc!"));
}

TEST(InterCurveLogTest, ArcsOnOneCircleWithoutSharedEnds) {
  CLogCapture log;
  CInterCurve ic;
  const CEdge a = CEdge::FromVertexArc({1, 0}, {0, 1}, {SENSE_CCW, 0, 0});
  const CEdge b = CEdge::FromVertexArc({-1, 0}, {0, -1}, {SENSE_CCW, 0, 0});
  EXPECT_TRUE(ic.Perform(a, b, 1, 1e-6));
  EXPECT_EQ(ic.myNbPoints, 0);
  EXPECT_TRUE(log.Contains("The two arc(circle) is in the same circle and not ENDPOINT-INTER,No Point After 2010/06/24 10:16."));
}

TEST(InterCurveExactTest, NearlyParallelLinesFarOutNeedTheExactPass) {
  // Doubles put the crossing of these two long, nearly parallel lines off the first line;
  // the multi-precision pass classifies it.
  const CEdge a = CEdge::FromBulge({-7322.4671197493453, -7271.8592726760553}, {-7327.3456293648915, -7319.7568498343826}, 0);
  const CEdge b = CEdge::FromBulge({-7331.4132329223703, -7247.1777898013843}, {-7336.2918010336516, -7295.0753084639764}, 0);
  CInterCurve ic;
  EXPECT_TRUE(ic.Perform(a, b, 1, 1e-6));
  EXPECT_EQ(ic.myExactPass, 1);
  ASSERT_EQ(ic.myNbPoints, 1);
  EXPECT_EQ(ic.myPoints[0].posRel1, 2);
  EXPECT_EQ(ic.myPoints[0].posRel2, 2);
}

TEST(InterCurveExactTest, UnclassifiableAfterTheExactPassFailsWithItsLogLine) {
  CLogCapture log;
  const CEdge a = CEdge::FromBulge({1819.1692291258387, -8115.0210510937522}, {1779.2776250474201, -8141.8030869485838}, 0);
  const CEdge b = CEdge::FromBulge({1831.2191146936002, -8123.8073571201667}, {1791.3275044504373, -8150.5893868102539}, 0);
  CInterCurve ic;
  EXPECT_FALSE(ic.Perform(a, b, 1, 1e-6));
  EXPECT_EQ(ic.myIsDone, 0);
  EXPECT_EQ(ic.myPoints[0].posRel1, 4);
  EXPECT_TRUE(log.Contains("[CInterCurve::CalcNbPoints_LL1]Calculate error,unknown [posRel]!"));
  // Callers that expect such pairs switch the log off.
  CLogCapture quiet;
  CInterCurve silent;
  silent.myLog = 0;
  silent.Perform(a, b, 1, 1e-6);
  EXPECT_FALSE(quiet.Contains("CalcNbPoints_LL1"));
}

TEST(EngineStyleTest, ColourLineTypeAndWeight) {
  CRecordingEngineLink engine;
  CamServices::SetEngine(&engine);
  Handle(DVDrill) d = new DVDrill(3, 1, 12);
  d->ApplyEngineStyle();
  EXPECT_TRUE(engine.calls.empty());  // no engine entity yet
  d->AttachEngineEntity(reinterpret_cast<GxEngineHandle>(0x10), true);
  engine.calls.clear();
  // Colour, line type and lineweight, then whatever the style adds.
  auto expectStylePuts = [&engine](std::size_t count) {
    ASSERT_EQ(engine.calls.size(), count);
    EXPECT_EQ(engine.calls[0].prop, GXP_ENT_COLOR);
    EXPECT_EQ(engine.calls[0].value, 12);
    EXPECT_EQ(engine.calls[1].prop, GXP_ENT_LINETYPE);
    EXPECT_EQ(engine.calls[2].prop, GXP_ENT_LINEWEIGHT);
    EXPECT_EQ(engine.calls[2].value, -3);
  };
  d->ApplyEngineStyle();
  CamServices::SetEngine(nullptr);
  expectStylePuts(4);
  EXPECT_EQ(engine.calls[3].prop, GXP_ENT_FLAG5008);
  EXPECT_EQ(engine.calls[3].value, 0);
  // A just-made entity is unfilled already: the same puts but that one.
  CamServices::SetEngine(&engine);
  engine.calls.clear();
  d->ApplyNewEntityStyle();
  CamServices::SetEngine(nullptr);
  expectStylePuts(3);
}

TEST(SweptRectTest, VerticalStrokes) {
  TSweptCorners c;
  SweptRectCorners(1, 2, {0, 0}, {0, 10}, c);
  EXPECT_EQ(c.oblique, 0);
  EXPECT_TRUE(IsSamePoint(c.startLeft, {-1, -2}));
  EXPECT_TRUE(IsSamePoint(c.startRight, {1, -2}));
  EXPECT_TRUE(IsSamePoint(c.endLeft, {-1, 12}));
  EXPECT_TRUE(IsSamePoint(c.endRight, {1, 12}));
  SweptRectCorners(1, 2, {0, 10}, {0, 0}, c);
  EXPECT_TRUE(IsSamePoint(c.startLeft, {1, 12}));
  EXPECT_TRUE(IsSamePoint(c.endRight, {-1, -2}));
}

TEST(InterPointsTest, PointOnAVertexIsReferredToTheEdgeEndingThere) {
  // S2 crosses S1's corner (10, 0) diagonally: the crossing is found on two S1 edges and
  // kept once, on edge 1 at its end vertex.
  const DVVertexList s1 = Square(0, 0, 10);
  const DVVertexList s2 = MakeList({{5, -5}, {15, 5}, {15, -5}, {5, -5}});
  CPolyBoolCalc calc(s1, s2);
  CInterPointList points;
  calc.FindInterPoints(points);
  int atCorner = 0;
  for (const CInterPoint& p : points) {
    if (IsSamePoint(p.Point(), {10, 0})) {
      ++atCorner;
      EXPECT_EQ(p.nEdge1, 1);
      EXPECT_EQ(p.bAtVertex1, 1);
    }
  }
  EXPECT_LE(atCorner, 1);
}

TEST(SelfIntersectionTest, NeighboursMeetingAgainCloseToTheirJointDoNotCount) {
  // An arc of radius 1 whose next edge, a chord, meets it again 0.005 after the joint.
  const double a = 0.005;  // chord length
  const TPoint2d p{1, 0};
  const TPoint2d q{std::cos(a), std::sin(a)};
  const CEdge arc = CEdge::FromVertexArc(p, q, {SENSE_CCW, 0, 0});
  const CEdge back = CEdge::FromBulge(q, p, 0);
  CInterCurve ic;
  ASSERT_TRUE(ic.Perform(arc, back, 1, 1e-6));
  ASSERT_EQ(ic.myNbInnerPoints, 2);
  EXPECT_LT(Distance(ic.myInnerPoints[0].Point(), ic.myInnerPoints[1].Point()), 0.01);
  // As neighbours in a contour: an arc cap closed by its chord is not self-intersecting.
  EXPECT_EQ(HasSelfIntersection(MakeList({{0, 0}, {p.x, p.y}, {q.x, q.y, SENSE_CCW, 0, 0}, {0, 0.5}, {0, 0}})), 0);
}

TEST(CleanupTest, RunOfShortEdgesKeepsTheRunStartsAndEveryPass) {
  // A side of 0.025-long edges between two long edges.
  DVVertexList list = MakeList({{0, 0}, {10, 0}});
  for (int k = 1; k <= 12; ++k) list.Append(DVPolyVertex(TPoint2d{10, 0.025 * k}));
  list.Append(DVPolyVertex(TPoint2d{0, 0.3}));
  list.Append(DVPolyVertex(TPoint2d{0, 0}));
  EXPECT_EQ(DVDrill::RemoveShortEdges(list, 0.1), 1);
  EXPECT_TRUE(IsListClosed(list));
  EXPECT_LT(list.Length(), 16);
  EXPECT_GE(list.Length(), 5);
  EXPECT_EQ(HasSelfIntersection(list), 0);
}

}  // namespace
