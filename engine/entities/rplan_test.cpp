/*
 * Checks the road plan's curve fitting, stationing, drawing, storage and vertex editing, mostly on
 * one right-angled corner with legs of 100. The fixture builds that corner in the shared block and
 * keeps the middle vertex, so a test can set a curve through the plan and read the fitted values
 * straight from the record. Edits that do not fit are tried as well, and the radius, position or
 * length from before must still be there afterwards. Closed-form figures for a radius of 20 serve
 * as the reference in several tests, so a change to the fitting shows up in many places at once.
 */
#include "engine/entities/rplan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/object_registry.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

constexpr double kRPlanPi = 3.14159265358979323846;

// Plans are created in the block that EntityTest provides. A test may build several of them, but
// only the newest corner is reachable through mid.
class RPlanTest : public EntityTest {
 protected:
  // The record test creates plans by type code through NewEntity, which relies on the type being
  // registered with the factory.
  void SetUp() override {
    EntityTest::SetUp();
    RegisterRPlanEntity();
  }

  // The road plan through (0,0), (100,0) and (third) with a curve at the middle vertex.
  GxDbRPlan* Corner(double r, double l1, double l2, CGePoint third = {100, 100}) {
    // The three vertices go in without curves because AddVertex makes no fit test. The extents
    // pass then brings lengths and validity up to date before SetVertexCurve judges the curve
    // against the straights. With r = 0 the plan stays a plain polygon.
    auto* p = BlockAddRPlan(model);
    p->AddVertex({0, 0}, 0, 0, 0);
    mid = p->AddVertex({100, 0}, 0, 0, 0);
    p->AddVertex(third, 0, 0, 0);
    p->UpdateExtents();
    if (r > 0) {
      EXPECT_TRUE(p->SetVertexCurve(mid, r, l1, l2));
    }
    return p;
  }

  // Draws into a fresh buffer, so the count covers this plan alone: one run for the centre line
  // plus one for each marker stroke or bar.
  static int Runs(const GxDbRPlan& p) {
    GxPaintBuf buf;
    p.Tessellate(buf);
    return buf.runCount;
  }

  // Not owned: the record belongs to its plan. Each call of Corner points it at the new plan's
  // vertex, and it dangles once that vertex is deleted.
  GxRPlanRec* mid = nullptr;
};

// At 90 degrees the tangent is 20 * tan(45) = 20, so the curve starts at 100 - 20 = 80. The arc is
// 20 * pi / 2 = 31.4159 long and ends at 111.4159; the remaining straight of 80 gives 191.4159.
// The shortening is both tangents less the arc, 40 - 31.4159 = 8.5841.
TEST_F(RPlanTest, PlainArcCornerGivesTheMainValuesAndStations) {
  GxDbRPlan* p = Corner(20, 0, 0);
  ASSERT_EQ(p->valid, 1);
  const GxRPlanCurve& c = mid->curve;
  EXPECT_EQ(c.leftTurn, 1);
  EXPECT_NEAR(c.deflection, kRPlanPi / 2, 1e-12);
  EXPECT_NEAR(c.t1, 20, 1e-9);
  EXPECT_NEAR(c.t2, 20, 1e-9);
  EXPECT_NEAR(c.totalLength, 10 * kRPlanPi, 1e-9);
  EXPECT_NEAR(c.external, (std::sqrt(2.0) - 1) * 20, 1e-9);
  EXPECT_NEAR(c.external, 8.2843, 1e-4);
  EXPECT_NEAR(c.shortening, 8.5841, 1e-4);
  EXPECT_NEAR(mid->startStation, 80, 1e-9);
  EXPECT_NEAR(mid->endStation, 111.4159, 1e-4);
  EXPECT_NEAR(p->totalLength, 191.4159, 1e-4);
  // The last vertex has no curve, so its start station is the end of the alignment.
  EXPECT_NEAR(p->Last()->startStation, p->totalLength, 1e-12);

  GxPropValue v;
  ASSERT_TRUE(GetRPlanVertexProp(*mid, 10043, v));
  EXPECT_NEAR(v.d, kRPlanPi / 2, 1e-12);
  ASSERT_TRUE(GetRPlanVertexProp(*mid, 10052, v));
  EXPECT_NEAR(v.d, 8.5841, 1e-4);
  ASSERT_TRUE(GetRPlanVertexProp(*mid, 10055, v));
  EXPECT_NEAR(v.d, 80, 1e-9);
  EXPECT_FALSE(GetRPlanVertexProp(*mid, 10061, v));
  // The entity's vertex properties refer to the current vertex, so the curved one has to be
  // selected before its text is read.
  p->SetCurrentVertex(1);
  std::u16string text;
  ASSERT_TRUE(p->PropToText(10043, text));
  EXPECT_TRUE(text.ends_with(u" Left")) << CQvStr::ToUtf8(text);
  EXPECT_EQ(p->GetProp(10052, v), 0);  // the shortening has no row on the entity
  ASSERT_EQ(p->GetProp(6301, v), 1);
  EXPECT_NEAR(v.d, 191.4159, 1e-4);

  // This call moves mid to the new plan. Turning to (100, -100) makes a right curve, which the
  // property reports as a negative deflection and the text as a suffix.
  GxDbRPlan* mirrored = Corner(20, 0, 0, {100, -100});
  ASSERT_TRUE(GetRPlanVertexProp(*mid, 10043, v));
  EXPECT_NEAR(v.d, -kRPlanPi / 2, 1e-12);
  mirrored->SetCurrentVertex(1);
  ASSERT_TRUE(mirrored->PropToText(10043, text));
  EXPECT_TRUE(text.ends_with(u" Right")) << CQvStr::ToUtf8(text);
}

// Each transition turns L / (2R) = 20 / 40 = 0.5 rad, leaving pi / 2 - 1 = 0.5708 rad for the arc,
// or 11.4159 in length; with two transitions of 20 the total is 51.4159. The tangent is (R + p1) *
// tan(45) + k1 = 20.8259 + 9.9173 = 30.7432.
TEST_F(RPlanTest, TransitionsOfTwentyGiveTheClothoidValues) {
  Corner(20, 20, 20);
  const GxRPlanCurve& c = mid->curve;
  EXPECT_NEAR(c.theta1, 0.5, 1e-12);
  EXPECT_NEAR(c.theta2, 0.5, 1e-12);
  EXPECT_NEAR(c.arcAngle, 0.5708, 1e-4);
  EXPECT_NEAR(c.arcLength, 11.4159, 1e-4);
  EXPECT_NEAR(c.totalLength, 51.4159, 1e-4);
  double x1 = 0, y1 = 0;
  ClothoidPoint(c, 20, 20, x1, y1);
  EXPECT_NEAR(x1, 19.5058, 1e-4);
  EXPECT_NEAR(y1, 3.2743, 1e-4);
  EXPECT_NEAR(c.p1, 0.8259, 1e-4);
  EXPECT_NEAR(c.k1, 9.9173, 1e-4);
  EXPECT_NEAR(c.t1, 30.7432, 1e-4);
  EXPECT_NEAR(c.t2, 30.7432, 1e-4);
  EXPECT_NEAR(c.external, 8.6264, 1e-4);
  // The entry transition ends at (X1 - T1, Y1) from the PI.
  EXPECT_NEAR(c.sc.x, 19.5058 - 30.7432, 1e-4);
  EXPECT_NEAR(c.sc.y, 3.2743, 1e-4);
}

TEST_F(RPlanTest, CurvesThatDoNotFitAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    int vertex;
    double r, l1, l2;
  };
  // In the first case each transition turns 40 / 40 = 1 rad, and 2 rad exceeds the deflection of
  // 1.5708. In the second the tangent of 150 is longer than the leg of 100. End vertices have no
  // deflection to fit a curve into.
  const Case cases[] = {
      {"transitions turn more than the deflection", 1, 20, 40, 40},
      {"tangent longer than the straight before", 1, 150, 0, 0},
      {"curve at the first vertex", 0, 20, 0, 0},
      {"curve at the last vertex", 2, 20, 0, 0},
  };
  // Every case starts from a new plan, so one refusal cannot influence the next.
  for (const Case& k : cases) {
    GxDbRPlan* p = Corner(20, 0, 0);
    GxRPlanRec* v = p->GetVertex(k.vertex);
    EXPECT_FALSE(p->SetVertexCurve(v, k.r, k.l1, k.l2)) << k.what;
    EXPECT_EQ(mid->radius, 20) << k.what;
    EXPECT_NEAR(p->totalLength, 191.4159, 1e-4) << k.what;
  }
  // The straight before a curve also gives way to the previous vertex's tangent.
  auto* p = BlockAddRPlan(model);
  // A U shape whose middle straight is only 30 long. Both corners are right angles, so each
  // tangent equals its radius and the two compete for that length: 10 + 19 = 29 fits.
  p->AddVertex({0, 0}, 0, 0, 0);
  GxRPlanRec* a = p->AddVertex({100, 0}, 0, 0, 0);
  GxRPlanRec* b = p->AddVertex({100, 30}, 0, 0, 0);
  p->AddVertex({0, 30}, 0, 0, 0);
  p->UpdateExtents();
  ASSERT_TRUE(p->SetVertexCurve(a, 10, 0, 0));
  EXPECT_FALSE(p->SetVertexCurve(b, 20, 0, 0));  // 10 + 20 > 30 - 1e-5
  EXPECT_TRUE(p->SetVertexCurve(b, 19, 0, 0));
  // Removing a curve needs both straights longer than 1e-5.
  EXPECT_TRUE(p->SetVertexCurve(b, 0, 0, 0));
  EXPECT_EQ(b->radius, 0);
}

TEST_F(RPlanTest, AMoveThatBreaksAStraightIsUndone) {
  GxDbRPlan* p = Corner(20, 0, 0);
  EXPECT_FALSE(p->SetVertexPos(p->Last(), {100, 10}));  // 10 < T2 = 20
  EXPECT_EQ(p->Last()->pi, CGePoint(100, 100));
  EXPECT_EQ(p->valid, 1);
  EXPECT_TRUE(p->PutGrip(2, {100, 10}, 0, 1));  // the grip says yes all the same
  EXPECT_EQ(p->Last()->pi, CGePoint(100, 100));
  // A leg of 50 still holds the tangent of 20 and leaves a straight of 30 after the arc.
  EXPECT_TRUE(p->SetVertexPos(p->Last(), {100, 50}));
  EXPECT_NEAR(p->totalLength, 80 + 10 * kRPlanPi + 30, 1e-9);
}

TEST_F(RPlanTest, PointsAtStations) {
  GxDbRPlan* p = Corner(20, 0, 0);
  struct Case {
    double station;
    CGePoint point;
    int side;
  };
  // Height of the arc above the first leg after 45 degrees: 20 - 14.1421 = 5.8579. That point lies
  // 5 * pi along the arc, half its length.
  const double mid45 = 20 - 20 * std::cos(kRPlanPi / 4);
  const Case cases[] = {
      {0, {0, 0}, 0},
      {40, {40, 0}, 0},
      {80.0005, {80, 0}, 1},  // within 0.001 of TS: TS exactly
      {80 + 5 * kRPlanPi, {80 + 20 * std::sin(kRPlanPi / 4), mid45}, 1},
      {111.4159265, {100, 20}, 1},
      {150, {100, 20 + 150 - (80 + 10 * kRPlanPi)}, 0},
  };
  for (const Case& k : cases) {
    CGePoint q;
    double dir = 0;
    // 9 is not a possible side, so an output left unwritten fails the comparison.
    int side = 9;
    ASSERT_TRUE(p->GetPointAtStation(k.station, q, dir, side)) << k.station;
    EXPECT_NEAR(q.x, k.point.x, 1e-6) << k.station;
    EXPECT_NEAR(q.y, k.point.y, 1e-6) << k.station;
    EXPECT_EQ(side, k.side) << k.station;
  }
  CGePoint q;
  double dir = 0;
  int side = 0;
  EXPECT_FALSE(p->GetPointAtStation(-5, q, dir, side));
  EXPECT_FALSE(p->GetPointAtStation(p->totalLength + 1, q, dir, side));
}

TEST_F(RPlanTest, DistanceOfAPointAlongTheCentreLine) {
  GxDbRPlan* p = Corner(20, 0, 0);
  CGePoint foot;
  double station = 0, dist = 0;
  ASSERT_TRUE(p->GetDistance({50, 10}, foot, station, dist));
  EXPECT_NEAR(foot.x, 50, 1e-9);
  EXPECT_NEAR(foot.y, 0, 1e-9);
  EXPECT_NEAR(station, 50, 1e-9);
  EXPECT_NEAR(dist, 10, 1e-9);
  // Markers stay on for drawing: the query switched them off only for itself.
  EXPECT_EQ(Runs(*p), 5);

  // A single vertex gives no line to measure against or to draw, and it cannot be deleted because
  // a plan keeps at least one.
  auto* lone = BlockAddRPlan(model);
  lone->AddVertex({1, 1}, 0, 0, 0);
  EXPECT_FALSE(lone->GetDistance({0, 0}, foot, station, dist));
  EXPECT_EQ(Runs(*lone), 0);
  EXPECT_FALSE(lone->DeleteVertex(lone->First()));
  EXPECT_EQ(lone->Count(), 1);
}

TEST_F(RPlanTest, CentreLineAndMarkers) {
  GxDbRPlan* plain = Corner(20, 0, 0);
  EXPECT_EQ(Runs(*plain), 1 + 4);  // centre line, 2 strokes and 2 bars
  GxDbRPlan* spiral = Corner(20, 20, 20);
  EXPECT_EQ(Runs(*spiral), 1 + 6);  // 4 strokes and 2 bars
  // Without markers the centre line is the only run, so runs[0] and the first and last points
  // below belong to it.
  spiral->displayMarkers = 0;
  GxPaintBuf buf;
  spiral->Tessellate(buf);
  // The test must stop here if the run is absent, since runs[0] is read next. The point counts are
  // the angles in degrees rounded up: 28.6 gives 29 and 32.7 gives 33, for 94 points in total.
  ASSERT_EQ(buf.runCount, 1);
  // Two vertex points, TS, 29 points per transition (0.5 rad is 28.6 degrees)
  // and 33 along the 32.7-degree arc.
  EXPECT_EQ(buf.runs[0].count, 2 + 1 + 29 + 33 + 29);
  EXPECT_EQ(buf.points[0], CGePoint(0, 0));
  EXPECT_EQ(buf.points[static_cast<std::size_t>(buf.runs[0].count - 1)], CGePoint(100, 100));
}

TEST_F(RPlanTest, CsvTextAndAFileThatCannotBeCreated) {
  GxDbRPlan* p = Corner(20, 0, 0);
  // The process id keeps test processes running at the same time from writing the same file.
  const auto file = std::filesystem::temp_directory_path() / ("rplan-" + std::to_string(::getpid()) + ".csv");
  ASSERT_TRUE(p->WriteCsv(file.u16string()));
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(),
            "0.000, 0.000, 0.000, 0.000, 0.000\n"
            "100.000, 0.000, 20.000, 0.000, 0.000\n"
            "100.000, 100.000, 0.000, 0.000, 0.000\n");
  std::filesystem::remove(file);
  EXPECT_FALSE(p->WriteCsv((file.parent_path() / "no-such-folder" / "x.csv").u16string()));
}

TEST_F(RPlanTest, RecordRoundTripsAndAShortRecordFails) {
  GxDbRPlan* p = Corner(20, 20, 20);
  p->markerSize = 7.5;
  p->displayMarkers = 0;
  // A fixed part of 17 bytes and 40 for each vertex, the size of five doubles, make 137.
  EXPECT_EQ(OwnRecord(*p).size(), 4u + 1 + 8 + 4 + 3 * 40);

  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(p->SaveData(out));
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  auto* back = static_cast<GxDbRPlan*>(model->NewEntity(gx::kTypeRoadPlan));
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(back->LoadData(in));
  // Stations and total length are results of the extents pass, so it runs before the lengths are
  // compared.
  back->UpdateExtents();
  EXPECT_EQ(back->Count(), 3);
  EXPECT_EQ(back->markerSize, 7.5);
  EXPECT_EQ(back->displayMarkers, 0);
  EXPECT_NEAR(back->totalLength, p->totalLength, 1e-12);
  EXPECT_EQ(back->GetVertex(1)->l2, 20);

  // A record that announces more vertices than it holds is refused.
  bytes.resize(bytes.size() - 8);
  auto* cut = static_cast<GxDbRPlan*>(model->NewEntity(gx::kTypeRoadPlan));
  CQvStream short_;
  short_.OpenMemoryRead(bytes.data(), bytes.size());
  short_.SetVersion(gx::kFileVersion);
  EXPECT_FALSE(cut->LoadData(short_));
  EXPECT_TRUE(short_.HasError());
}

TEST_F(RPlanTest, CopiesGeometryRecordAndMoves) {
  GxDbRPlan* p = Corner(20, 0, 0);
  auto* copy = static_cast<GxDbRPlan*>(p->CloneTo(model));
  // The test owns the clone and frees it here, unlike the plans made through BlockAddRPlan.
  std::unique_ptr<GxDbEntity> owned(copy);
  ASSERT_EQ(copy->Count(), 3);
  EXPECT_EQ(copy->GetVertex(1)->curve.t1, mid->curve.t1);
  // The clone already carries its stations; no extents pass has run on it.
  EXPECT_EQ(copy->GetVertex(1)->startStation, 80);

  // The buffer has to be sized by GetGeomSize before GetGeom fills it. Taken before the move, it
  // later puts the old position back.
  std::vector<std::uint8_t> geom(static_cast<std::size_t>(p->GetGeomSize()));
  ASSERT_TRUE(p->GetGeom(geom.data()));
  p->Move({10, 5});
  EXPECT_EQ(p->First()->pi, CGePoint(10, 5));
  p->UpdateExtents();
  EXPECT_EQ(p->valid, 1);
  EXPECT_NEAR(p->totalLength, 191.4159, 1e-4);  // the curves go along
  EXPECT_EQ(p->extents, (GxExtents{10, 5, 110, 105}));
  ASSERT_TRUE(p->SetGeom(geom.data()));
  EXPECT_EQ(p->First()->pi, CGePoint(0, 0));
  EXPECT_EQ(p->GetVertex(1)->radius, 20);
}

TEST_F(RPlanTest, VerticesAreLiveHandlesUntilDeleted) {
  GxDbRPlan* p = Corner(20, 0, 0);
  // The address is saved while the record lives, because mid must not be used after the deletion.
  // Later it is only looked up, not dereferenced.
  const void* handle = static_cast<CQvObject*>(mid);
  EXPECT_TRUE(gx::IsValidHandle(gx::ObjectKind::kRoadPlanVertex, handle));
  EXPECT_EQ(RPlanOfVertex(mid), p);
  ASSERT_TRUE(p->DeleteVertex(mid));
  EXPECT_FALSE(gx::IsValidHandle(gx::ObjectKind::kRoadPlanVertex, handle));
  EXPECT_EQ(p->Count(), 2);
  // With the corner gone, one straight joins (0, 0) to (100, 100), 141.42 long.
  EXPECT_NEAR(p->totalLength, std::hypot(100, 100), 1e-9);
}

TEST_F(RPlanTest, StraightUnderAPoint) {
  GxDbRPlan* p = Corner(20, 0, 0);
  GxRPlanRec* v = nullptr;
  CGePoint foot;
  ASSERT_TRUE(p->FindSegmentAt({40, 0.5}, 1, v, foot));
  EXPECT_EQ(v, p->First());
  EXPECT_NEAR(foot.x, 40, 1e-9);
  // The first straight ends at station 80, where the curve begins. A miss also resets the foot,
  // which still held (40, 0) from the hit before.
  EXPECT_FALSE(p->FindSegmentAt({90, 0.5}, 1, v, foot));  // on the curve, not a straight
  EXPECT_EQ(foot, CGePoint(0, 0));
}

}  // namespace
