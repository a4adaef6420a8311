/*
 * Exercises the arc entity through its public calls against a test drawing: records compared with
 * stored fixtures, then sweeps, outlines, transforms, grips, splitting, properties, trimming,
 * snapping and adding to a block. Most cases build an arc with NewArc, perform one operation and
 * compare fields within 1e-12. Where notifications matter, Count wraps the call and yields the
 * events and records it caused. Property ids appear as plain numbers because their enum is local
 * to arc.cpp.
 */
#include "engine/entities/arc.h"

#include <cmath>

#include "engine/database/paint_buf.h"
#include "engine/entities/block_add.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

class ArcTest : public EntityTest {
 protected:
  // Writes the fields directly, past the setters, so nothing is reported and the values stay
  // exactly as given. The extents do not follow such writes and have to be refreshed by hand.
  GxDbArc* NewArc(CGePoint c, double r, double start, double sweep) {
    auto* a = Add<GxDbArc>();
    a->cx = c.x;
    a->cy = c.y;
    a->radius = r;
    a->start = start;
    a->sweep = sweep;
    a->UpdateExtents();
    return a;
  }
};

TEST_F(ArcTest, NewArcAndWidthsWriteGoldenRecords) {
  auto* a = Add<GxDbArc>();
  EXPECT_EQ(OwnRecord(*a), LoadRecordFixture("arc_new_v157.rec").bytes);
  auto* w = NewArc({1, 2}, 3, 0.5, -1.25);
  // 5240 is the start width and 5245 the end width. Setting either one raises the bit that adds
  // both to the record.
  EXPECT_EQ(w->SetProp(5240, GxPropValue::Double(0.5)), 1);
  EXPECT_TRUE(w->flags & gx::kEntOwnBit);
  w->SetProp(5245, GxPropValue::Double(0.25));
  EXPECT_EQ(OwnRecord(*w), LoadRecordFixture("arc_widths_v157.rec").bytes);
  // The bit falls only once both widths are back at zero.
  w->SetProp(5240, GxPropValue::Double(0));
  w->SetProp(5245, GxPropValue::Double(0));
  EXPECT_FALSE(w->flags & gx::kEntOwnBit);
}

TEST_F(ArcTest, LoadsWidthsAndOldLayouts) {
  auto* w = dynamic_cast<GxDbArc*>(LoadFixture(gx::kTypeArc, "arc_widths_load_v157.rec"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->startWidth, 0.5f);
  EXPECT_EQ(w->endWidth, 0.25f);
  EXPECT_EQ(w->sweep, -1.25);

  // Version 38 lies just below the first version with a sector byte, so the arc must load as open.
  // Its angles of 7 and 7.5 come out reduced by one turn, to about 0.717 and 1.217.
  auto* old = dynamic_cast<GxDbArc*>(LoadFixture(gx::kTypeArc, "arc_v038.rec"));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->Centre(), (CGePoint{1, 2}));
  EXPECT_EQ(old->z, 0.5);
  EXPECT_EQ(old->radius, 3);
  EXPECT_NEAR(old->start, 7.0 - ge::k2Pi, 1e-12);
  EXPECT_NEAR(old->sweep, 7.5 - ge::k2Pi, 1e-12);
  EXPECT_EQ(old->sector, 0);

  // A zero sweep is refused on loading, so the 1.0 of a newly made arc remains. The sector byte
  // must still be read correctly after it and raise the closed flag.
  auto* flat = dynamic_cast<GxDbArc*>(LoadFixture(gx::kTypeArc, "arc_v064_zero_sweep.rec"));
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->sweep, 1.0);
  EXPECT_EQ(flat->sector, 1);
  EXPECT_TRUE(flat->flags & gx::kEntClosed);
}

TEST_F(ArcTest, EndAngleReadsFullTurnButPrintsZero) {
  // Start 3π/2 plus sweep π/2 ends on exactly one full turn. The numeric property keeps 2π, while
  // the angle text shows the direction, 0.
  auto* a = NewArc({0, 0}, 2, 3 * ge::kHalfPi, ge::kHalfPi);
  EXPECT_NEAR(a->EndPoint().x, 2, 1e-12);
  EXPECT_NEAR(a->EndPoint().y, 0, 1e-12);
  GxPropValue v;
  ASSERT_EQ(a->GetProp(5237, v), 1);
  EXPECT_EQ(v.d, ge::k2Pi);
  std::u16string text;
  ASSERT_TRUE(a->PropToText(5237, text));
  EXPECT_EQ(text, u"0");
}

// One value passed to SetSweep on an arc whose sweep is 1, whether it is accepted, and the sweep
// expected afterwards.
struct SweepCase {
  double value;
  bool accepted;
  double stored;
};

class ArcSweepTest : public ArcTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(ArcSweepTest, SweepIsReducedOrRefused) {
  auto* a = NewArc({0, 0}, 1, 0, 1);
  // A refused or unchanged sweep must cause neither an event nor a record; an accepted one causes
  // exactly one of each.
  auto [events, records] = Count([&] { EXPECT_EQ(a->SetSweep(GetParam().value), GetParam().accepted); });
  EXPECT_NEAR(a->sweep, GetParam().stored, 1e-12);
  EXPECT_EQ(events, GetParam().accepted ? 1 : 0);
  EXPECT_EQ(records, events);
}

INSTANTIATE_TEST_SUITE_P(Values, ArcSweepTest,
                         ::testing::Values(SweepCase{7, true, 7 - ge::k2Pi}, SweepCase{-7, true, -(7 - ge::k2Pi)},
                                           SweepCase{5e-5, false, 1}, SweepCase{1, false, 1},
                                           SweepCase{-2, true, -2}));

// Points of the outline: the resolution comes from the arc length, not the view.
struct ArcPointsCase {
  // The arc's radius and sweep, and the number of points its outline should have.
  double radius, sweep;
  int points;
};

class ArcPointsTest : public ArcTest, public ::testing::WithParamInterface<ArcPointsCase> {};

TEST_P(ArcPointsTest, ResolutionFollowsTheLength) {
  auto* a = NewArc({0, 0}, GetParam().radius, 0, GetParam().sweep);
  GxPaintBuf buf(2048, 8);
  buf.curveRes = 16;  // ignored by arcs
  a->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].count, GetParam().points);
  EXPECT_EQ(buf.runs[0].flags, 0);
  const CGePoint last = buf.points[buf.runs[0].count - 1];
  EXPECT_NEAR(last.x, a->EndPoint().x, 1e-9);
  EXPECT_NEAR(last.y, a->EndPoint().y, 1e-9);
}

// A half turn at 64 steps per turn has 32 segments and so 33 points; at 512 it has 256 segments
// and 257 points. The short arc would get less than one step and is raised to four segments, five
// points.
INSTANTIATE_TEST_SUITE_P(Lengths, ArcPointsTest,
                         ::testing::Values(ArcPointsCase{1, ge::kPi, 33},  // c = 314: 64 per turn
                                           ArcPointsCase{10, ge::kPi, 257},  // capped at 512 per turn
                                           ArcPointsCase{1, 0.16, 5}));  // c = 16: under 5 steps

TEST_F(ArcTest, SectorRunIsClosed) {
  auto* a = NewArc({0, 0}, 1, 0, ge::kHalfPi);
  EXPECT_TRUE(a->SetSector(true));
  GxPaintBuf buf(2048, 8);
  a->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].flags, 1);
  // A sector's outline finishes on the centre, and the run flag closes it back to the start.
  EXPECT_EQ(buf.points[buf.runs[0].count - 1], (CGePoint{0, 0}));
}

TEST_F(ArcTest, TransformsKeepACircularArc) {
  auto* a = NewArc({0, 1}, 1, 0, ge::kHalfPi);
  // Mirroring in the x axis moves the centre from (0, 1) to (0, -1) and reverses the turn, so the
  // end at (0, 2) lands on (0, -2).
  a->Mirror({0, 0}, {1, 0});
  EXPECT_NEAR(a->cy, -1, 1e-12);
  EXPECT_NEAR(a->sweep, -ge::kHalfPi, 1e-12);
  EXPECT_NEAR(a->EndPoint().y, -2, 1e-12);

  auto* b = NewArc({1, 1}, 1, 0, ge::kHalfPi);
  // With unequal factors the arc stays circular: radius 1 becomes 2, following the x factor and
  // not the y factor of 3.
  b->Scale({0, 0}, 2, 3);
  EXPECT_EQ(b->radius, 2);
  EXPECT_EQ(b->sweep, ge::kHalfPi);
  auto* c = NewArc({1, 1}, 1, 0, ge::kHalfPi);
  // One negative factor is a reflection, so the radius stays positive and the sweep changes sign.
  c->Scale({0, 0}, -1, 1);
  EXPECT_NEAR(c->radius, 1, 1e-12);
  EXPECT_LT(c->sweep, 0);
  auto* r = NewArc({1, 0}, 1, 0, 1);
  // The rotation must turn the centre about the base point and advance the start angle by the same
  // amount.
  r->Rotate({0, 0}, ge::kHalfPi);
  EXPECT_NEAR(r->cy, 1, 1e-12);
  EXPECT_NEAR(r->start, ge::kHalfPi, 1e-12);
}

TEST_F(ArcTest, GripSixOnTheStartDirectionKeepsTheSweep) {
  auto* a = NewArc({0, 0}, 1, 0, ge::kHalfPi);
  // The point lies on the start direction, so the new turn is 0. The grip call succeeds, yet the
  // sweep is kept.
  ASSERT_TRUE(a->PutGrip(6, {5, 0}, 0, 0));
  EXPECT_EQ(a->sweep, ge::kHalfPi);
  ASSERT_TRUE(a->PutGrip(6, {-1, 0}, 0, 0));
  EXPECT_NEAR(a->sweep, ge::kPi, 1e-12);
  // Only the direction of the point counts, not its distance of 3. The start goes to 3π/2, and the
  // sweep is recomputed so that the end remains at (-1, 0).
  ASSERT_TRUE(a->PutGrip(5, {0, -3}, 0, 0));  // the end stays
  EXPECT_NEAR(a->start, 3 * ge::kHalfPi, 1e-12);
  EXPECT_NEAR(a->EndPoint().x, -1, 1e-12);
  GxGrip g;
  ASSERT_TRUE(a->GetGrip(7, g));
  EXPECT_EQ(g.kind, 6);
  EXPECT_EQ(g.value, 1);
  EXPECT_FALSE(a->GetGrip(8, g));
}

TEST_F(ArcTest, SplitClockwiseQuarterIntoThree) {
  auto* a = NewArc({0, 0}, 2, ge::kHalfPi, -ge::kHalfPi);
  GxDbEntity* first = nullptr;
  // One above the upper limit of 1000 pieces, so nothing may be added.
  EXPECT_EQ(a->Split(1001, &first), 0);
  ASSERT_EQ(a->Split(3, &first), 3);
  auto* p = dynamic_cast<GxDbArc*>(first);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->start, ge::kHalfPi, 1e-12);
  // The pieces are appended in order along the arc, so stepping through the block visits them one
  // after another. Each turns a third of -π/2.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->sweep, -ge::kPi / 6, 1e-12);
    EXPECT_NEAR(p->radius, 2, 1e-12);
    p = dynamic_cast<GxDbArc*>(GxDbBlock::NextOf(p));
  }
}

TEST_F(ArcTest, ReadOnlyPropertiesAreRefused) {
  auto* a = NewArc({0, 0}, 1, 0, 1);
  // 5238 and 5246 are the start x and the arc length, both derived values; 5233 is an id that no
  // property uses.
  EXPECT_EQ(a->SetProp(5238, GxPropValue::Double(3)), 0);
  EXPECT_EQ(a->SetProp(5246, GxPropValue::Double(3)), 0);
  EXPECT_EQ(a->SetProp(5233, GxPropValue::Double(3)), 0);
  EXPECT_EQ(a->GetPropCount(), 15);
  GxPropRowInfo info;
  // Row 0 is the heading, so row 3 is the start x and row 14, the last, is the sector.
  ASSERT_TRUE(a->GetRowInfo(3, info));
  EXPECT_EQ(info.id, 5238);
  EXPECT_TRUE(info.flags & kPropRowReadOnly);
  ASSERT_TRUE(a->GetRowInfo(14, info));
  EXPECT_EQ(info.editKind, kEditTwoState);
  // A radius equal to the current one is still reported.
  auto [events, records] = Count([&] { EXPECT_EQ(a->SetProp(5234, GxPropValue::Double(1)), 1); });
  EXPECT_EQ(events, 1);
  EXPECT_EQ(records, 1);
  // The limit itself is refused, as a radius must be greater than 1e-6.
  EXPECT_EQ(a->SetProp(5234, GxPropValue::Double(1e-6)), 0);
}

TEST_F(ArcTest, OffsetAndTrim) {
  auto* a = NewArc({0, 0}, 2, 0, ge::kHalfPi);
  a->SetSector(true);
  // A null target means the arc's own block, so the new arc is the last entity of the model.
  ASSERT_EQ(a->Offset(1, nullptr), 1);
  auto* o = dynamic_cast<GxDbArc*>(model->LastEntity());
  ASSERT_NE(o, a);
  EXPECT_EQ(o->radius, 3);
  EXPECT_EQ(o->sweep, ge::kHalfPi);
  EXPECT_EQ(o->sector, 0);
  EXPECT_FALSE(o->flags & gx::kEntClosed);
  // Radius 2 less 2 leaves nothing to draw.
  EXPECT_EQ(a->Offset(-2, nullptr), 0);

  auto* t = NewArc({0, 0}, 1, 0, ge::kPi);
  // The point is 3 from the centre, but moving the end leaves the radius at 1; only its direction
  // is used.
  ASSERT_TRUE(t->TrimToPoint({0, 3}));  // nearer the end: the end moves
  EXPECT_NEAR(t->sweep, ge::kHalfPi, 1e-12);
  EXPECT_EQ(t->radius, 1);
  // The start direction stays at 0 while the radius grows to 2, and the end direction at π/2 is
  // held, so the sweep is unchanged.
  ASSERT_TRUE(t->TrimToPoint({2, 0.0}));  // nearer the start: the start moves, radius follows
  EXPECT_NEAR(t->radius, 2, 1e-12);
  EXPECT_NEAR(t->sweep, ge::kHalfPi, 1e-12);
}

TEST_F(ArcTest, SnapsStayWithinTheSweep) {
  auto* a = NewArc({0, 0}, 1, 0, ge::kPi);
  GxOsnapQuery q;
  q.modes = 256;
  // The cursor is closest to (-1, 0), which must not be offered as a quadrant point. Of the
  // others, (0, 1) at about 1.49 beats (1, 0) at about 2.0.
  q.cursor = {-1, -0.1};
  ASSERT_TRUE(a->GetSnapPoints(q));
  EXPECT_EQ(q.point, (CGePoint{0, 1}));  // (-1, 0) ends the sweep, (0, -1) lies outside
  q = GxOsnapQuery{};
  q.modes = 16;
  q.cursor = {0, -2};
  q.aperture = 0.5;
  EXPECT_FALSE(a->GetSnapPoints(q));  // outside the sweep and no end within the aperture
  // Just below the x axis, so outside the sweep, but only about 0.22 from the start point and thus
  // within the aperture of 0.5.
  q.cursor = {1.2, -0.1};
  ASSERT_TRUE(a->GetSnapPoints(q));  // the start point, within the aperture
  EXPECT_EQ(q.point, (CGePoint{1, 0}));
  // Ends and midpoint are asked for together. The start (1, 0) and the midpoint (0, 1) are equally
  // far from this cursor apart from rounding, and the midpoint is expected.
  q.modes = 2 | 4;
  q.cursor = {0.9, 0.9};
  ASSERT_TRUE(a->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 4u);
  EXPECT_NEAR(q.point.y, 1, 1e-12);
}

TEST_F(ArcTest, ExplodeNeedsTheDrawingOption) {
  // With a maker registered, the drawing option is the one condition still lacking in the first
  // call.
  RegisterPolylineMaker(&FakePolyline::Make);
  auto* a = NewArc({0, 0}, 1, 0, 0.16);
  EXPECT_EQ(a->Explode(nullptr), 0);
  d.explodeCurves = 1;
  ASSERT_EQ(a->Explode(nullptr), 1);
  auto* pl = dynamic_cast<FakePolyline*>(model->LastEntity());
  ASSERT_NE(pl, nullptr);
  // A length of 0.16 gives the minimum outline of five points, and an arc that is no sector yields
  // an open polyline.
  EXPECT_EQ(pl->points.size(), 5u);
  EXPECT_FALSE(pl->closed);
}

TEST_F(ArcTest, BlockAddRefusesDegenerateArcs) {
  EXPECT_EQ(BlockAddArc(model, {0, 0}, 0, 0, 1), nullptr);
  // The sweep limit is exclusive, so exactly 1e-4 is still too small.
  EXPECT_EQ(BlockAddArc(model, {0, 0}, 1, 0, 1e-4), nullptr);
  auto [events, records] = Count([&] {
    // -8 is more than a full turn clockwise; the surplus turn is removed and the direction kept.
    GxDbArc* a = BlockAddArc(model, {1, 1}, 2, 0, -8);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(a->sweep, -(8 - ge::k2Pi), 1e-12);
  });
  EXPECT_EQ(events, 0);  // set up silently, announced once
  EXPECT_EQ(records, 1);
}

}  // namespace
