/*
 * Tests the rectangle entity from its stored record to its property rows, calling the entity
 * directly and comparing against numbers worked out by hand. The fixture registers the entity type
 * before each test, and NewRect and Outline give the tests a placed rectangle and its trimmed
 * outline points. Tests run over several inputs derive from the same fixture and take their rows
 * from the table that follows them. Several tests write fields directly to reach states or skip
 * events that the setters would refuse or raise.
 */
#include "engine/entities/rect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_test_support.h"
#include "engine/entities/polyline.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_polyline.h"

namespace {

// A polyline bulge is the tangent of a quarter of the arc's angle, so a 90 degree corner gives
// tan(22.5°). The explode test compares with EXPECT_EQ, so these exact eight decimals have to
// match what Explode stores.
constexpr double kBulge = 0.41421356;

class RectTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    RegisterRectEntity();
  }

  // Direction and start corner go straight into the fields after SetParams, and UpdateExtents runs
  // last so that it sees the finished values. The start corner is not range checked here, so pass
  // 0 to 3.
  GxDbRect* NewRect(CGePoint c, double w, double h, double r = 0.0, bool cw = true, int start = 0) {
    auto* e = Add<GxDbRect>();
    e->SetParams(c, w, h, r, 0.0, 0, false);
    e->clockwise = cw ? 1 : 0;
    e->startCorner = static_cast<std::uint8_t>(start);
    e->UpdateExtents();
    return e;
  }

  // Fills a buffer of the largest outline size and cuts it to the returned count. For a sharp
  // rectangle that count is 4, so the repeated first point in the fifth slot is dropped here.
  static std::vector<CGePoint> Outline(const GxDbRect& r, bool straight, std::int64_t n) {
    std::vector<CGePoint> pts(GxDbRect::kMaxOutline);
    pts.resize(static_cast<std::size_t>(r.BuildOutline(pts.data(), straight, n)));
    return pts;
  }
};

// The tolerance absorbs the rounding that sines and cosines bring into rotated and rounded
// outlines.
void ExpectPoint(const CGePoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// ---- Record ------------------------------------------------------------------------------

TEST_F(RectTest, NewRectangleHasTheDefaultsAndRoundTrips) {
  auto* r = Add<GxDbRect>();
  EXPECT_EQ(r->width, 1.0);
  EXPECT_EQ(r->height, 1.0);
  EXPECT_EQ(r->radius, 0.0);
  EXPECT_EQ(r->clockwise, 1);
  EXPECT_EQ(r->startCorner, 0);
  EXPECT_EQ(r->grid, 0);
  EXPECT_EQ(r->cellsW, 3);
  EXPECT_EQ(r->cellsH, 3);
  EXPECT_TRUE(r->flags & gx::kEntClosed);
  EXPECT_EQ(model->NewEntity(gx::kTypeRect)->TypeCode(), gx::kTypeRect);

  auto* loaded = dynamic_cast<GxDbRect*>(LoadFixture(gx::kTypeRect, "rect_v157.rec"));
  ASSERT_NE(loaded, nullptr);
  // Six doubles, three bytes, two counts, two bytes after the common header.
  const std::vector<std::uint8_t> own = OwnRecord(*loaded);
  const std::vector<std::uint8_t> file = LoadRecordFixture("rect_v157.rec").bytes;
  ASSERT_EQ(own.size(), 56u);
  // Without this check, file.end() - 56 could point before the start of a short fixture.
  ASSERT_GE(file.size(), own.size());
  EXPECT_TRUE(std::equal(own.begin(), own.end(), file.end() - 56));
}

// Expected values for one stored record. Centre (2, 3) and height 2 are the same in each fixture,
// so the test holds them as constants instead of columns.
struct OldRectCase {
  const char* file;
  double width, radius, z;
  std::uint8_t chamfer, grid, clockwise, start;
  int cellsW, cellsH;
};

class RectLayoutTest : public RectTest, public ::testing::WithParamInterface<OldRectCase> {};

TEST_P(RectLayoutTest, Loads) {
  const OldRectCase& c = GetParam();
  auto* e = dynamic_cast<GxDbRect*>(LoadFixture(gx::kTypeRect, c.file));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->cx, 2.0);
  EXPECT_EQ(e->cy, 3.0);
  EXPECT_EQ(e->width, c.width);
  EXPECT_EQ(e->height, 2.0);
  EXPECT_EQ(e->radius, c.radius);
  EXPECT_EQ(e->z, c.z);
  EXPECT_EQ(e->chamfer, c.chamfer);
  EXPECT_EQ(e->grid, c.grid);
  EXPECT_EQ(e->cellsW, c.cellsW);
  EXPECT_EQ(e->cellsH, c.cellsH);
  EXPECT_EQ(e->clockwise, c.clockwise);
  EXPECT_EQ(e->startCorner, c.start);
  EXPECT_TRUE(e->flags & gx::kEntClosed);
}

// The last three rows expect grid, direction, start corner and cell counts to equal those of a new
// rectangle: 0, 1, 0 and 3 by 3. Only the first row carries other values for them, so it is the
// one that proves these fields are read.
INSTANTIATE_TEST_SUITE_P(Versions, RectLayoutTest,
                         ::testing::Values(OldRectCase{"rect_v157.rec", 4, 0.5, 0, 1, 1, 0, 2, 4, 5},
                                           OldRectCase{"rect_v130.rec", 4, 0.5, 0, 1, 0, 1, 0, 3, 3},
                                           OldRectCase{"rect_v053.rec", 4, 0, 1.5, 0, 0, 1, 0, 3, 3},
                                           OldRectCase{"rect_v040.rec", 4, 0, 0.75, 0, 0, 1, 0, 3, 3}));

TEST_F(RectTest, TruncatedRecordFailsToLoad) {
  RecordFixture f = LoadRecordFixture("rect_v157.rec");
  ASSERT_TRUE(f.ok);
  ASSERT_GT(f.bytes.size(), 3u);
  // The entity's own 56 bytes end the record, so losing three cuts into them while the common
  // header stays whole. The failure then has to come from reading the rectangle's own fields.
  f.bytes.erase(f.bytes.end() - 3, f.bytes.end());
  GxDbEntity* e = model->NewEntity(gx::kTypeRect);
  CQvStream s;
  s.OpenMemoryRead(f.bytes.data(), f.bytes.size());
  s.SetVersion(f.version);
  EXPECT_FALSE(e->LoadData(s));
}

// ---- Setters -----------------------------------------------------------------------------

TEST_F(RectTest, WidthIsRefusedWhenTinyAndClampsTheRadius) {
  GxDbRect* r = NewRect({0, 0}, 1, 2, 0.4);
  EXPECT_FALSE(r->SetWidth(1e-5));
  EXPECT_EQ(r->width, 1.0);
  // Width 0.5 leaves room for a radius of at most 0.25, half the shorter side, so the 0.4 is cut.
  // One call therefore changes two properties and must give two events and two undo steps, width
  // first.
  auto [events, undo] = Count([&] { EXPECT_TRUE(r->SetWidth(0.5)); });
  EXPECT_EQ(r->radius, 0.25);
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5374, 5377}));
  EXPECT_EQ(events, 2);
  EXPECT_EQ(undo, 2);
}

TEST_F(RectTest, SettersRefuseOutOfRangeValues) {
  GxDbRect* r = NewRect({0, 0}, 2, 2, 0.5);
  // A tiny radius is accepted but stored as exactly 0, which makes the corners sharp; a tiny
  // width, in contrast, is refused.
  EXPECT_TRUE(r->SetRadius(1e-6));
  EXPECT_EQ(r->radius, 0.0);
  // Too large a radius is clamped and not refused: half of the 2 by 2 side is 1.
  r->SetRadius(5);
  EXPECT_EQ(r->radius, 1.0);
  EXPECT_FALSE(r->SetStartCorner(4));
  EXPECT_TRUE(r->SetStartCorner(3));
  // Cell counts run from 2 to 100. A value outside is refused and the stored 3 stays, with no
  // clamping as for the radius.
  EXPECT_FALSE(r->SetCellsW(1));
  EXPECT_FALSE(r->SetCellsH(101));
  EXPECT_EQ(r->cellsW, 3);
  EXPECT_EQ(r->cellsH, 3);
  // Angles are reduced by full turns, so 2π + 1 is stored as 1.
  r->SetAngle(ge::k2Pi + 1.0);
  EXPECT_NEAR(r->angle, 1.0, 1e-12);
}

TEST_F(RectTest, ReverseFlipsTheRunningDirection) {
  GxDbRect* r = NewRect({0, 0}, 2, 1);
  EXPECT_TRUE(model->ReverseEntity(r));
  EXPECT_EQ(r->clockwise, 0);
  EXPECT_TRUE(model->ReverseEntity(r));
  EXPECT_EQ(r->clockwise, 1);
}

// ---- Outline and measures -----------------------------------------------------------------

TEST_F(RectTest, SharpOutlineRepeatsTheFirstPointInTheFifthSlot) {
  GxDbRect* r = NewRect({10, 10}, 2, 1);
  CGePoint pts[GxDbRect::kMaxOutline];
  // The call returns 4 although it writes five points, so a caller's buffer needs room beyond the
  // returned count. With centre (10, 10) and half sides 1 and 0.5, the run starts left bottom at
  // (9, 9.5) and goes up the left side.
  ASSERT_EQ(r->BuildOutline(pts, false, 64), 4);
  ExpectPoint(pts[0], 9, 9.5);
  ExpectPoint(pts[1], 9, 10.5);
  ExpectPoint(pts[2], 11, 10.5);
  ExpectPoint(pts[4], 9, 9.5);
  CGePolyline list;
  r->GetOutline(list, 128);
  EXPECT_EQ(list.Count(), 5u);
  // The list closes by its repeated fifth point, so it is not flagged closed as well.
  EXPECT_FALSE(list.IsClosed());
}

TEST_F(RectTest, CutCornersFollowStartAndDirection) {
  GxDbRect* cw = NewRect({0, 0}, 4, 2, 0.5, true, 0);
  auto p = Outline(*cw, true, 128);
  ASSERT_EQ(p.size(), 8u);
  // The corner (-2, -1) is replaced by two points 0.5 away along its sides. Running clockwise, the
  // outline arrives along the bottom edge and leaves up the left one.
  ExpectPoint(p[0], -1.5, -1);
  ExpectPoint(p[1], -2, -0.5);
  ExpectPoint(p[7], 1.5, -1);
  GxDbRect* ccw = NewRect({0, 0}, 4, 2, 0.5, false, 0);
  p = Outline(*ccw, true, 128);
  // Counter-clockwise the same two points swap places, since the outline now comes down the left
  // edge. The last point then belongs to the left top corner instead of the right bottom one.
  ExpectPoint(p[0], -2, -0.5);
  ExpectPoint(p[1], -1.5, -1);
  ExpectPoint(p[7], -2, 0.5);
  // A rounded corner too small to show on screen draws cut.
  EXPECT_EQ(Outline(*cw, false, 1).size(), 8u);
}

TEST_F(RectTest, RoundOutlineHasFourQuarterArcs) {
  GxDbRect* r = NewRect({0, 0}, 4, 2, 0.5, false, 1);
  auto p = Outline(*r, false, 128);
  // Resolution 128 gives each quarter 32 steps and so 33 points, and 4 × 33 = 132. Both ends of
  // each arc are present, and the straight sides are just the gaps between arcs.
  ASSERT_EQ(p.size(), 132u);
  ExpectPoint(p[0], -1.5, 1);  // left top first, arriving along the top edge
  ExpectPoint(p[32], -2, 0.5);
  ExpectPoint(p[33], -2, -0.5);  // then left bottom
  for (const CGePoint& q : p) EXPECT_LE(std::fabs(q.x), 2 + 1e-12);
  // Four times the resolution only doubles the steps to 64 per quarter: 4 × 65 = 260.
  EXPECT_EQ(Outline(*r, false, 512).size(), 260u);
}

TEST_F(RectTest, OutlineIsRotatedAndMoved) {
  GxDbRect* r = NewRect({1, 1}, 2, 1);
  r->SetAngle(ge::kHalfPi);
  auto p = Outline(*r, false, 64);
  // The turned offset is (0.5, -1), and adding the centre (1, 1) gives (1.5, 0).
  ExpectPoint(p[0], 1.5, 0);  // own (-1, -0.5) turned a quarter
}

TEST_F(RectTest, GridNodesCoverTheBorder) {
  GxDbRect* r = NewRect({10, 10}, 2, 1);
  std::vector<CGePoint> nodes;
  EXPECT_EQ(r->GetGridNodes(nodes), 0);
  r->grid = 1;
  r->SetCellsW(4);
  r->SetCellsH(2);
  // Nodes are cell corners, so 4 by 2 cells give 5 × 3 = 15. They run along the width first, 2 / 4
  // = 0.5 apart, from left bottom to right top.
  ASSERT_EQ(r->GetGridNodes(nodes), 15);
  ExpectPoint(nodes.front(), 9, 9.5);
  ExpectPoint(nodes[1], 9.5, 9.5);
  ExpectPoint(nodes.back(), 11, 10.5);
}

// A damaged record's cell counts load as stored, but no grid of a billion nodes is
// walked for them.
TEST_F(RectTest, CellCountsBeyondTheSettersGiveNoGridAndStayAsStored) {
  GxDbRect* r = NewRect({0, 0}, 2, 1);
  r->grid = 1;
  // The counts are written directly because the setters refuse anything above 100.
  r->cellsW = 32767;
  r->cellsH = 32000;
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(r->SaveData(out));
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  auto* copy = Add<GxDbRect>();
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(copy->LoadData(in));
  EXPECT_EQ(copy->cellsW, 32767);
  EXPECT_EQ(copy->cellsH, 32000);
  // The vector starts with a point in it to show that GetGridNodes empties it even when it returns
  // no nodes.
  std::vector<CGePoint> nodes{{1, 1}};
  EXPECT_EQ(copy->GetGridNodes(nodes), 0);
  EXPECT_TRUE(nodes.empty());
  // One count within range is not enough; the grid appears once both are at most 100.
  copy->cellsH = 100;
  EXPECT_EQ(copy->GetGridNodes(nodes), 0);
  copy->cellsW = 100;
  EXPECT_EQ(copy->GetGridNodes(nodes), 101 * 101);
}

struct MeasureCase {
  double radius;
  std::uint8_t chamfer;
  double area, perimeter;
};

class RectMeasureTest : public RectTest, public ::testing::WithParamInterface<MeasureCase> {};

TEST_P(RectMeasureTest, AreaAndPerimeter) {
  const MeasureCase& c = GetParam();
  GxDbRect* r = NewRect({0, 0}, 4, 2, c.radius);
  r->chamfer = c.chamfer;
  EXPECT_NEAR(r->GetArea(), c.area, 1e-9);
  EXPECT_NEAR(r->GetPerimeter(), c.perimeter, 1e-9);
}

// The plain 4 by 2 rectangle has area 8 and perimeter 12, and the cut flag changes nothing at
// radius 0. Radius 1 swaps four unit squares for a full circle of area π, and 8 of edge length for
// 2π. Cutting removes four triangles of 0.5 each, leaving 6, and shortens each corner by 2 - √2 =
// 0.5857864376.
INSTANTIATE_TEST_SUITE_P(Corners, RectMeasureTest,
                         ::testing::Values(MeasureCase{0, 0, 8, 12}, MeasureCase{0, 1, 8, 12},
                                           MeasureCase{1, 0, 8 - (4 - ge::kPi), 12 - (8 - 2 * ge::kPi)},
                                           MeasureCase{1, 1, 6, 12 - 4 * 0.5857864376}));

TEST_F(RectTest, ContainmentDistanceAndPointAlong) {
  GxDbRect* r = NewRect({0, 0}, 4, 2);
  EXPECT_TRUE(r->ContainsPoint({0, 0}));
  EXPECT_FALSE(r->ContainsPoint({2, 0}));  // on the edge
  EXPECT_FALSE(r->ContainsPoint({3, 0}));
  // The sign tells the side: positive to the left of the outline's running
  // direction, so inside a clockwise outline is negative and a counter-clockwise
  // one positive; outside is the other way round.
  GxDbRect* ccw = NewRect({10, 0}, 4, 2, 0.0, false);
  const struct {
    GxDbRect* rect;
    CGePoint p;
    double expected;
  } distances[] = {
      {r, {0, 0.5}, -0.5},  {r, {0, 1.25}, 0.25},     {r, {1.5, 0}, -0.5},
      {ccw, {10, 0.5}, 0.5}, {ccw, {10, 1.25}, -0.25}, {ccw, {8.5, 0}, 0.5},
  };
  double dist = 0;
  for (const auto& c : distances) {
    EXPECT_TRUE(c.rect->SignedDistance(c.p, dist)) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(dist, c.expected, 1e-12) << c.p.x << "," << c.p.y;
  }
  // On the outline the distance is 0, which the query answers with false.
  EXPECT_FALSE(r->SignedDistance({0, 1}, dist));
  EXPECT_EQ(dist, 0.0);
  CGePoint p;
  double dir = 0;
  // Distance runs from the start corner in the running direction, here up the left side, so 1.5
  // from (-2, -1) reaches (-2, 0.5). The full perimeter of 12 comes back to the start, and
  // anything longer is refused, not wrapped round.
  EXPECT_TRUE(r->GetPointAtDistance(0, p, dir));
  ExpectPoint(p, -2, -1);
  EXPECT_TRUE(r->GetPointAtDistance(1.5, p, dir));
  ExpectPoint(p, -2, 0.5);
  EXPECT_TRUE(r->GetPointAtDistance(12, p, dir));
  ExpectPoint(p, -2, -1);
  EXPECT_FALSE(r->GetPointAtDistance(12.5, p, dir));
}

// ---- Drawing, picking, snapping, grips --------------------------------------------------

TEST_F(RectTest, TessellationIsOneClosedRun) {
  GxDbRect* r = NewRect({0, 0}, 4, 2, 0.5);
  GxPaintBuf buf(4096, 8);
  buf.curveRes = 128;
  r->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  // The run holds the same 132 points as the outline, without a repeated first one, so closing it
  // is left to the run's flag.
  EXPECT_EQ(buf.runs[0].count, 132);
  EXPECT_EQ(buf.runs[0].flags, 1);
}

TEST_F(RectTest, HitTestCrossingInsideAndGrid) {
  GxDbRect* r = NewRect({0, 0}, 4, 2);
  // A box that encloses the whole rectangle hits with both flags off.
  EXPECT_TRUE(r->HitTest({-3, -3, 3, 3}, false, false));
  EXPECT_TRUE(r->HitTest({1.9, -0.1, 2.1, 0.1}, true, false));
  // A box wholly inside touches no edge and misses: the interior does not count as part of the
  // rectangle.
  EXPECT_FALSE(r->HitTest({-0.1, -0.1, 0.1, 0.1}, true, false));
  EXPECT_FALSE(r->HitTest({5, 5, 6, 6}, true, true));
  r->grid = 1;
  // (0.6667, 0.3333) is a node of the 3 x 3 grid.
  EXPECT_TRUE(r->HitTest({0.6, 0.3, 0.7, 0.4}, false, true));
  // This box lies within the middle cell, which spans ±0.667 by ±0.333. It holds no node, and the
  // inside of a cell does not hit.
  EXPECT_FALSE(r->HitTest({0.1, 0.1, 0.2, 0.2}, false, true));
  // Both flags, as a single click gives them: a box that misses the outline still
  // hits on a grid node.
  EXPECT_TRUE(r->HitTest({0.6, 0.3, 0.7, 0.4}, true, true));
  EXPECT_FALSE(r->HitTest({0.1, 0.1, 0.2, 0.2}, true, true));
}

TEST_F(RectTest, SnapPrefersTheCornerOnATie) {
  GxDbRect* r = NewRect({0, 0}, 4, 2);
  GxOsnapQuery q;
  q.modes = 2 | 4;
  q.cursor = {-2, -0.5};  // halfway between the left-bottom corner and the left middle
  ASSERT_TRUE(r->GetSnapPoints(q));
  // Corner and side middle are both 0.5 from the cursor, so this pins which one wins a tie.
  EXPECT_EQ(q.kind, 2u);
  ExpectPoint(q.point, -2, -1);
  q.modes = 1;
  r->grid = 1;
  q.aperture = 0.2;
  q.cursor = {-0.6, -0.4};
  ASSERT_TRUE(r->GetSnapPoints(q));
  // Cells are 4/3 by 2/3, which puts the nearest node at about (-0.667, -0.333), 0.094 from the
  // cursor. That is inside the aperture of 0.2 and outside the 0.01 used next.
  ExpectPoint(q.point, -2 + 4.0 / 3, -1 + 2.0 / 3);
  q.aperture = 0.01;
  EXPECT_FALSE(r->GetSnapPoints(q));
}

TEST_F(RectTest, DraggingAGripKeepsTheOppositeSide) {
  GxDbRect* r = NewRect({0, 0}, 4, 2);
  GxGrip g;
  ASSERT_TRUE(r->GetGrip(1, g));
  EXPECT_EQ(g.kind, 1);
  EXPECT_FALSE(r->GetGrip(10, g));
  // Right-top corner to (4, 3): the left-bottom corner (-2, -1) stays.
  ASSERT_TRUE(r->PutGrip(6, {4, 3}, 0, 1));
  // The new sides run from -2 to 4 and from -1 to 3, so the size is 6 by 4 and the centre moves to
  // (1, 1).
  EXPECT_NEAR(r->width, 6, 1e-12);
  EXPECT_NEAR(r->height, 4, 1e-12);
  ExpectPoint({r->cx, r->cy}, 1, 1);
  // Left middle onto the fixed right edge leaves the rectangle as it was.
  ASSERT_TRUE(r->PutGrip(3, {4, 1}, 0, 1));
  // The drag would leave no width, so nothing changes, yet PutGrip still returns true.
  EXPECT_NEAR(r->width, 6, 1e-12);
  ExpectPoint({r->cx, r->cy}, 1, 1);
  // Grip 9 is the bottom middle. Raising the bottom from -1 to 0 under the fixed top at 3 gives
  // height 3 and centre y 1.5.
  ASSERT_TRUE(r->PutGrip(9, {1, 0}, 0, 1));
  EXPECT_NEAR(r->height, 3, 1e-12);
  ExpectPoint({r->cx, r->cy}, 1, 1.5);
}

// ---- Transforms, explode, offset ----------------------------------------------------------

TEST_F(RectTest, TransformsKeepARectangle) {
  GxDbRect* r = NewRect({1, 1}, 2, 1, 0.25, false, 2);
  r->Scale({0, 0}, 2, -3);
  // Width, height and radius all grow by the first factor, 2, so the height becomes 2 and not 3.
  // The centre takes each axis's own factor: (1, 1) goes to (2, -3).
  EXPECT_EQ(r->width, 4);
  EXPECT_EQ(r->height, 2);
  EXPECT_EQ(r->radius, 0.5);
  ExpectPoint({r->cx, r->cy}, 2, -3);
  // Mirroring in the line y = x swaps the centre's coordinates and turns the angle from 0 to 90
  // degrees. Direction and start corner stay as stored.
  r->Mirror({0, 0}, {1, 1});
  ExpectPoint({r->cx, r->cy}, -3, 2);
  EXPECT_NEAR(r->angle, ge::kHalfPi, 1e-12);
  EXPECT_EQ(r->clockwise, 0);
  EXPECT_EQ(r->startCorner, 2);
  r->Rotate({0, 0}, ge::kHalfPi);
  ExpectPoint({r->cx, r->cy}, -2, -3);
  EXPECT_NEAR(r->angle, ge::kPi, 1e-12);
  Count([&] { r->Move({1, 0}); });
  // A move raises a single event, not one for each coordinate.
  EXPECT_EQ(gPropEventIds, std::vector<int>{5371});
}

struct ExplodeCase {
  double radius;
  std::uint8_t chamfer, clockwise;
  int count;
  double bulge;
};

class RectExplodeTest : public RectTest, public ::testing::WithParamInterface<ExplodeCase> {};

TEST_P(RectExplodeTest, GivesOneClosedPolyline) {
  const ExplodeCase& c = GetParam();
  GxDbRect* r = NewRect({0, 0}, 4, 2, c.radius, c.clockwise != 0);
  r->chamfer = c.chamfer;
  ASSERT_EQ(r->Explode(nullptr), 1);
  auto* p = dynamic_cast<GxDbPolyline*>(model->LastEntity());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->IsClosed());
  std::vector<double> bulges;
  for (auto* v = p->First(); v; v = v->NextVertex()) bulges.push_back(v->value);
  ASSERT_EQ(static_cast<int>(bulges.size()), c.count);
  // With a radius, each corner gives two vertices. The even one starts the corner and carries its
  // bulge; the odd one starts a straight side and has none. A counter-clockwise outline has
  // positive bulges.
  for (int i = 0; i < c.count; ++i) EXPECT_EQ(bulges[i], i % 2 == 0 ? c.bulge : 0.0) << i;
}

INSTANTIATE_TEST_SUITE_P(Corners, RectExplodeTest,
                         ::testing::Values(ExplodeCase{0.5, 0, 0, 8, kBulge}, ExplodeCase{0.5, 0, 1, 8, -kBulge},
                                           ExplodeCase{0.5, 1, 1, 8, 0}, ExplodeCase{0, 0, 1, 4, 0}));

struct OffsetCase {
  double distance;
  bool made;
  double width, height, radius;
};

class RectOffsetTest : public RectTest, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(RectOffsetTest, GrowsOrShrinksTheSidesAndRadius) {
  const OffsetCase& c = GetParam();
  GxDbRect* r = NewRect({0, 0}, 2, 1, 0.3);
  const int before = model->CountEntities();
  ASSERT_EQ(r->Offset(c.distance, nullptr), c.made ? 1 : 0);
  if (!c.made) {
    EXPECT_EQ(model->CountEntities(), before);
    return;
  }
  auto* o = dynamic_cast<GxDbRect*>(model->LastEntity());
  ASSERT_NE(o, nullptr);
  EXPECT_NEAR(o->width, c.width, 1e-12);
  EXPECT_NEAR(o->height, c.height, 1e-12);
  EXPECT_NEAR(o->radius, c.radius, 1e-12);
}

// Each side moves by the distance, so width and height change by twice as much: -0.4 turns 2 by 1
// into 1.2 by 0.2, and the radius 0.3 stops at 0 instead of going negative. At -0.5 the height
// would be 0, so nothing is made. A positive distance grows the rectangle.
INSTANTIATE_TEST_SUITE_P(Distances, RectOffsetTest,
                         ::testing::Values(OffsetCase{-0.5, false, 0, 0, 0}, OffsetCase{-0.4, true, 1.2, 0.2, 0},
                                           OffsetCase{0.4, true, 2.8, 1.8, 0.7}));

TEST_F(RectTest, CloneKeepsDirectionStartAndGrid) {
  GxDbRect* r = NewRect({1, 2}, 3, 4, 0.5, false, 3);
  r->grid = 1;
  r->cellsW = 7;
  // The caller owns what CloneTo returns; the unique_ptr frees it when the test ends.
  std::unique_ptr<GxDbEntity> copy(r->CloneTo(model));
  auto* c = dynamic_cast<GxDbRect*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->clockwise, 0);
  EXPECT_EQ(c->startCorner, 3);
  EXPECT_EQ(c->grid, 1);
  EXPECT_EQ(c->cellsW, 7);
  EXPECT_EQ(c->radius, 0.5);
}

// ---- Properties -----------------------------------------------------------------------------

TEST_F(RectTest, GridRowsAreReadOnlyWhileTheGridIsOff) {
  GxDbRect* r = NewRect({0, 0}, 2, 1);
  EXPECT_EQ(r->GetPropCount(), 15);
  GxPropRowInfo info;
  ASSERT_TRUE(r->GetRowInfo(11, info));
  EXPECT_EQ(info.id, 5385);
  EXPECT_TRUE(info.flags & kPropRowReadOnly);
  r->SetProp(5384, [] { GxPropValue v; v.type = kPropTypeBool; v.b = true; return v; }());
  // The row must be asked for again after the grid is switched on, because info holds what the
  // earlier call filled in.
  ASSERT_TRUE(r->GetRowInfo(11, info));
  EXPECT_FALSE(info.flags & kPropRowReadOnly);
  ASSERT_TRUE(r->GetRowInfo(9, info));
  EXPECT_TRUE(info.flags & kPropRowReadOnly);
  // There are 15 rows, so 15 is the first index past the end.
  EXPECT_FALSE(r->GetRowInfo(15, info));

  EXPECT_EQ(r->SetProp(5385, GxPropValue::Int(1)), 0);
  EXPECT_EQ(r->SetProp(5385, GxPropValue::Int(101)), 0);
  EXPECT_EQ(r->SetProp(5385, GxPropValue::Int(4)), 1);
  // True means the property was handled, not that a value changed; the width check below shows it
  // did not.
  EXPECT_TRUE(r->PropFromText(5387, u"0.5"));
  EXPECT_EQ(r->width, 2.0);
  EXPECT_EQ(r->SetProp(5381, GxPropValue::Double(3)), 0);
  EXPECT_EQ(r->SetProp(5380, GxPropValue::Int(4)), 0);
  std::u16string text;
  EXPECT_FALSE(r->PropToText(5380, text));
  EXPECT_TRUE(r->PropFromText(5374, u"abc"));  // handled, though refused
  EXPECT_EQ(r->width, 2.0);
}

struct AngleTextCase {
  int unit, precision;
  bool clockwise;
  double baseDeg;
  const char16_t* text;
  double degrees;
};

class RectAngleTextTest : public RectTest, public ::testing::WithParamInterface<AngleTextCase> {};

TEST_P(RectAngleTextTest, ReadsTheDrawingsFormat) {
  const AngleTextCase& c = GetParam();
  d.angleUnit = c.unit;
  d.anglePrec = c.precision;
  d.clockwise = c.clockwise;
  d.baseAngle = c.baseDeg * ge::kPi / 180;
  GxDbRect* r = NewRect({0, 0}, 2, 1);
  ASSERT_TRUE(r->PropFromText(5376, c.text));
  // The first character is printed as a number because a char16_t has no readable stream output of
  // its own.
  EXPECT_NEAR(r->angle * 180 / ge::kPi, c.degrees, 1e-9) << static_cast<int>(c.text[0]);
}

// The first row reads degrees, minutes and seconds: 12 + 30/60 + 15/3600 = 12.50416667. In the
// third, a text of 0 means the base direction, which is stored as 90 degrees. 100 grads and π/2
// radians are both a right angle.
INSTANTIATE_TEST_SUITE_P(Units, RectAngleTextTest,
                         ::testing::Values(AngleTextCase{1, 4, false, 0, u"12_30_15", 12.5041666666666667},
                                           AngleTextCase{1, 4, false, 0, u"45", 45},
                                           AngleTextCase{1, 4, true, 90, u"0", 90},
                                           AngleTextCase{2, 4, false, 0, u"100", 90},
                                           AngleTextCase{3, 4, false, 0, u"1.5707963267948966", 90},
                                           AngleTextCase{0, 4, false, 0, u"30.5", 30.5}));

struct AngleOutCase {
  int unit, precision;
  double degrees;
  const char16_t* text;
};

class RectAngleOutTest : public RectTest, public ::testing::WithParamInterface<AngleOutCase> {};

TEST_P(RectAngleOutTest, WritesTheDrawingsFormat) {
  const AngleOutCase& c = GetParam();
  d.angleUnit = c.unit;
  d.anglePrec = c.precision;
  GxDbRect* r = NewRect({0, 0}, 2, 1);
  r->angle = c.degrees * ge::kPi / 180;
  std::u16string text;
  ASSERT_TRUE(r->PropToText(5376, text));
  EXPECT_EQ(text, c.text);
}

// 29.99999 degrees is 29°59'59.964". Rounding to whole seconds has to carry through minutes and
// degrees to give 30°00'00", and not 59'60".
INSTANTIATE_TEST_SUITE_P(Units, RectAngleOutTest,
                         ::testing::Values(AngleOutCase{1, 4, 29.99999, u"30\u00B000'00\""},
                                           AngleOutCase{2, 0, 90, u"100g"},
                                           AngleOutCase{3, 8, 90, u"1.57079633r"}));

}  // namespace
