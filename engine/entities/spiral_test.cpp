/*
 * Tests the spiral entity through its public interface: the saved record, the sampled curve,
 * drawing, picking, setters, transforms, grips, property rows and the block's add functions. The
 * tests share one fixture that registers the entity type and offers a helper for spirals of a
 * given number of turns. Many write fields such as radius directly to set up a state, then call
 * one operation and compare its points or reported property ids with values worked out by hand.
 * Reports are observed through Count and gPropEventIds, so a test that checks them runs the change
 * inside Count.
 */
#include "engine/entities/spiral.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_polyline.h"

namespace {

class SpiralTest : public EntityTest {
 protected:
  // The base set-up comes first, then the registration, so that the type is known before a test
  // asks the model for an entity by its type code.
  void SetUp() override {
    EntityTest::SetUp();
    RegisterSpiralEntity();
  }

  // The fields are written directly, past the range checks and reports of the setters; that is how
  // a test can plant 1e12 turns, which SetTurns would refuse. UpdateExtents then brings the kept
  // end point and box in line with them.
  GxDbSpiral* NewSpiral(double turns = 3.0, bool outer = true) {
    auto* s = Add<GxDbSpiral>();
    s->turns = turns;
    s->outerCircle = outer ? 1 : 0;
    s->UpdateExtents();
    return s;
  }
};

// The tolerance applies to each coordinate separately, not to the distance between the points.
void ExpectSpiralPoint(const CGePoint& p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
}

// ---- Record ------------------------------------------------------------------------------

TEST_F(SpiralTest, NewSpiralHasTheDefaultsAndTheRecordRoundTrips) {
  auto* s = Add<GxDbSpiral>();
  EXPECT_EQ(s->radius, 1.0);
  EXPECT_EQ(s->ratio, 1.0);
  EXPECT_EQ(s->turns, 3.0);
  EXPECT_EQ(s->clockwise, 0);
  EXPECT_EQ(s->outerCircle, 1);
  EXPECT_FALSE(s->flags & gx::kEntClosed);
  EXPECT_EQ(model->NewEntity(gx::kTypeSpiral)->TypeCode(), gx::kTypeSpiral);

  auto* loaded = dynamic_cast<GxDbSpiral*>(LoadFixture(gx::kTypeSpiral, "spiral_v157.rec"));
  ASSERT_NE(loaded, nullptr);
  const std::vector<std::uint8_t> own = OwnRecord(*loaded);
  const std::vector<std::uint8_t> file = LoadRecordFixture("spiral_v157.rec").bytes;
  // The spiral's own part is seven doubles and two flag bytes, 58 bytes in all. The file's record
  // has the base entity's data in front, so only its last 58 bytes are compared.
  ASSERT_EQ(own.size(), 7 * 8 + 2u);
  // Keeps the iterator arithmetic below within the file's bytes.
  ASSERT_GE(file.size(), own.size());
  EXPECT_TRUE(std::equal(own.begin(), own.end(), file.end() - static_cast<std::ptrdiff_t>(own.size())));
}

TEST_F(SpiralTest, EveryVersionReadsTheSameFieldsAndDropsTheUnusedSlot) {
  for (const char* name : {"spiral_v157.rec", "spiral_v050.rec"}) {
    auto* s = dynamic_cast<GxDbSpiral*>(LoadFixture(gx::kTypeSpiral, name));
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->cx, 2.0);
    EXPECT_EQ(s->cy, 3.0);
    EXPECT_EQ(s->radius, 4.0);
    EXPECT_EQ(s->ratio, 0.5);
    EXPECT_EQ(s->angle, 1.5707963267948966);
    EXPECT_EQ(s->turns, 2.5);
    EXPECT_EQ(s->clockwise, 1) << name << ": any non-zero byte reads as 1";
    EXPECT_EQ(s->outerCircle, 0);
    // Written back, the unused slot is 0 again.
    const std::vector<std::uint8_t> own = OwnRecord(*s);
    // Starts at 1 so that a 0 afterwards can only have come from the record.
    double slot = 1.0;
    // The unused slot is the seventh double, at byte 48, behind the centre, radius, ratio, angle
    // and turns.
    std::memcpy(&slot, own.data() + 6 * 8, 8);
    EXPECT_EQ(slot, 0.0);
  }
}

TEST_F(SpiralTest, TruncatedRecordFailsToLoad) {
  RecordFixture f = LoadRecordFixture("spiral_v157.rec");
  ASSERT_TRUE(f.ok);
  // The byte removed is the second of the two closing flags, so the load has to notice a shortage
  // at the very end of the record.
  f.bytes.pop_back();
  GxDbEntity* e = model->NewEntity(gx::kTypeSpiral);
  CQvStream s;
  s.OpenMemoryRead(f.bytes.data(), f.bytes.size());
  s.SetVersion(f.version);
  EXPECT_FALSE(e->LoadData(s));
}

// ---- Curve -------------------------------------------------------------------------------

struct CurveCase {
  double turns;
  int perTurn;
  bool outer;
  bool clockwise;
  // One centre, turns times perTurn points, and perTurn more with the outer circle: 2.5 turns at 8
  // are 1 + 20 = 21.
  std::size_t count;
  double lastAngle;  // direction of the last point from the centre, on the unit circle
};

class SpiralCurveTest : public SpiralTest, public ::testing::WithParamInterface<CurveCase> {};

TEST_P(SpiralCurveTest, CountAndEnd) {
  const CurveCase& c = GetParam();
  GxDbSpiral* s = NewSpiral(c.turns, c.outer);
  s->clockwise = c.clockwise ? 1 : 0;
  std::vector<CGePoint> pts;
  EXPECT_EQ(s->GetPoints(pts, c.perTurn), static_cast<int>(c.count));
  ASSERT_EQ(pts.size(), c.count);
  ExpectSpiralPoint(pts.front(), 0, 0);
  // A single point is the centre itself and has no direction to compare.
  if (c.count > 1) ExpectSpiralPoint(pts.back(), std::cos(c.lastAngle), std::sin(c.lastAngle), 1e-9);
}

// The last angle is the turns times a full turn, plus one turn for the circle: 3 turns with the
// circle end at 4 full turns, and 2.5 turns without it at 5 pi, opposite the start. Clockwise
// makes the angle negative.
INSTANTIATE_TEST_SUITE_P(
    Table, SpiralCurveTest,
    ::testing::Values(CurveCase{3.0, 32, true, false, 129, 4 * ge::k2Pi},  // default: 1 + 96 + 32
                      CurveCase{3.0, 32, false, false, 97, 3 * ge::k2Pi},
                      CurveCase{0.0, 32, false, false, 1, 0},  // the centre alone
                      CurveCase{0.0, 8, true, false, 9, ge::k2Pi},  // the centre and the circle
                      CurveCase{2.5, 8, false, false, 21, 5 * M_PI},
                      CurveCase{2.5, 8, false, true, 21, -5 * M_PI}));

TEST_F(SpiralTest, DefaultSpiralEndsOnTheUnitCircleWithItsLastTurnAsACircle) {
  GxDbSpiral* s = NewSpiral();
  std::vector<CGePoint> pts;
  ASSERT_EQ(s->GetPoints(pts, 32), 129);
  // The outer circle: the last 32 points all at the outer radius.
  for (std::size_t i = 97; i < pts.size(); ++i) EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 1.0, 1e-12) << i;
  // Inside, the radius grows evenly: a third after the first turn.
  EXPECT_NEAR(std::hypot(pts[32].x, pts[32].y), 1.0 / 3, 1e-12);
  // Index 96 = 3 * 32 is the last point of the winding; the circle's own points begin after it, at
  // 97.
  ExpectSpiralPoint(pts[96], 1, 0);
}

TEST_F(SpiralTest, RatioSqueezesTheOwnYAxisAndRotationTurnsTheCurve) {
  GxDbSpiral* s = NewSpiral(1.0, false);
  s->radius = 4;
  s->ratio = 0.5;
  std::vector<CGePoint> pts;
  // At 4 points per turn and radius 4, the points after the centre lie at radius 1, 2, 3 and 4, a
  // quarter turn apart. Point 3 is therefore at (0, -3) before the ratio halves its y to -1.5.
  s->GetPoints(pts, 4);
  ASSERT_EQ(pts.size(), 5u);
  ExpectSpiralPoint(pts[1], 0, 0.5);  // a quarter turn at radius 1, y halved
  ExpectSpiralPoint(pts[3], 0, -1.5);
  s->angle = M_PI / 2;
  s->GetPoints(pts, 4);
  // The squeeze comes before the rotation: (0, 0.5) turned by a quarter becomes (-0.5, 0). In the
  // other order the ratio would act on the drawing's y axis.
  ExpectSpiralPoint(pts[1], -0.5, 0);
  ExpectSpiralPoint(pts[4], 0, 4);

  GxPropValue v;
  ASSERT_EQ(s->GetProp(5824, v), 1);
  EXPECT_EQ(v.d, 2.0);
  // Put back to 1 so that the next call has to produce the ratio: second radius 2 over radius 4 is
  // 0.5.
  s->ratio = 1;
  ASSERT_EQ(s->SetProp(5824, GxPropValue::Double(2.0)), 1);
  EXPECT_EQ(s->ratio, 0.5);
}

TEST_F(SpiralTest, ExplodeGivesAnOpenPolylineAt128PointsPerTurn) {
  // The registered maker supplies a fake polyline, whose points, closed state and colour the test
  // can read directly.
  RegisterPolylineMaker(&FakePolyline::Make);
  GxDbSpiral* s = NewSpiral();
  s->color = 0x80000003;
  ASSERT_EQ(s->Explode(model), 1);
  auto* p = dynamic_cast<FakePolyline*>(model->LastEntity());
  ASSERT_NE(p, nullptr);
  // 1 + 384 + 128 = 513 points, the same number GetVertexList gives below.
  EXPECT_EQ(p->points.size(), 1u + 3 * 128 + 128);
  EXPECT_FALSE(p->closed);
  EXPECT_EQ(p->color, s->color);
  CGePolyline list;
  s->GetVertexList(list);
  EXPECT_EQ(list.Count(), p->points.size());
  EXPECT_EQ(s->Offset(1.0, model), 0);
}

TEST_F(SpiralTest, DamagedTurnsFromAFileAreKeptButDrawnWithinTheLimit) {
  // The record keeps what it read; the curve never grows beyond 100 turns.
  GxDbSpiral* s = NewSpiral(1e12, false);
  std::vector<CGePoint> pts;
  // 1e12 turns are cut to 100 for the curve only, which gives 801 points; the field itself stays
  // as it was read.
  EXPECT_EQ(s->GetPoints(pts, 8), 1 + 100 * 8);
  EXPECT_EQ(s->turns, 1e12);
  // Turns that are not a number count as none, which leaves the centre alone.
  s->turns = std::nan("");
  EXPECT_EQ(s->GetPoints(pts, 8), 1);
  s->turns = -4;
  s->outerCircle = 1;
  // Negative turns also count as none, but the outer circle still adds its 8 points.
  EXPECT_EQ(s->GetPoints(pts, 8), 1 + 8);
  EXPECT_EQ(s->GetPoints(pts, 0), 0);
}

// ---- Drawing, extents, picking --------------------------------------------------------------

TEST_F(SpiralTest, SmallOnScreenItIsDrawnAsASixteenPointCircle) {
  GxDbSpiral* s = NewSpiral();
  s->radius = 10;
  GxPaintBuf buf(100000, 10);
  // The radius in screen steps, 10 / 0.5 = 20, is small enough for the plain circle; at 25 steps
  // below, the real curve is drawn. The switch lies between the two.
  buf.pixelSize = 0.5;  // 20 screen steps
  s->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].flags, 0);
  EXPECT_EQ(buf.pointCount, 17);  // 16 and the repeated first
  ExpectSpiralPoint(buf.points[0], 10, 0);

  buf.Reset();
  buf.pixelSize = 0.4;  // 25 steps: 16 points per turn
  s->Tessellate(buf);
  // 1 + 48 + 16 = 65 points; without the Reset before, the 17 of the first drawing would still be
  // in the buffer.
  EXPECT_EQ(buf.pointCount, 1 + 3 * 16 + 16);

  buf.Reset();
  buf.curveRes = 0;  // the drawing's circle resolution
  s->Tessellate(buf);
  EXPECT_EQ(buf.pointCount, 1 + 4 * d.circleRes);
}

TEST_F(SpiralTest, ExtentsCoverTheCurveAndKeepItsEnd) {
  GxDbSpiral* s = NewSpiral(2.25, false);
  s->cx = 5;
  s->radius = 2;
  s->UpdateExtents();
  // 2.25 turns end a quarter turn past the x axis, straight above the centre (5, 0) at the full
  // radius 2.
  EXPECT_NEAR(s->endX, 5, 1e-9);
  EXPECT_NEAR(s->endY, 2, 1e-9);
  EXPECT_NEAR(s->extents.yMax, 2, 1e-9);
  // Recomputing the box is no edit, so it must not mark the entity as changed.
  EXPECT_FALSE(s->flags & gx::kEntChanged);
}

TEST_F(SpiralTest, AnswersSnapOnlyWithItsCentreAndHitsOnlyByCrossing) {
  GxDbSpiral* s = NewSpiral();
  s->Move({10, 10});
  s->UpdateExtents();
  GxOsnapQuery q;
  q.modes = 8 | 2;
  q.cursor = {11, 10};
  ASSERT_TRUE(s->GetSnapPoints(q));
  ExpectSpiralPoint(q.point, 10, 10);
  // The same query without bit 8 finds nothing, so the centre answers to that bit alone.
  q.modes = 2 | 4 | 16;
  EXPECT_FALSE(s->GetSnapPoints(q));

  const GxExtents crossingBox{10.9, 9.9, 11.1, 10.1};  // on the outer circle
  EXPECT_TRUE(s->HitTest(crossingBox, true, false));
  // This box covers just a piece of the circle, which is not enough when crossing does not count.
  EXPECT_FALSE(s->HitTest(crossingBox, false, true));
  EXPECT_TRUE(s->HitTest({0, 0, 20, 20}, false, false));  // the whole spiral in the window
  EXPECT_FALSE(s->HitTest({30, 30, 40, 40}, true, false));
}

// ---- Setters and reports -----------------------------------------------------------------

TEST_F(SpiralTest, SettersRefuseBadValuesAndReportWhatChanged) {
  GxDbSpiral* s = NewSpiral();
  EXPECT_FALSE(s->SetRadius(0));
  EXPECT_FALSE(s->SetRadius(-1));
  EXPECT_FALSE(s->SetRatio(-0.5));
  EXPECT_FALSE(s->SetTurns(100.5));
  EXPECT_FALSE(s->SetTurns(-1));
  EXPECT_FALSE(s->SetRadius2(0));
  EXPECT_EQ(s->radius, 1.0);
  EXPECT_EQ(s->turns, 3.0);
  // The result says whether the value was accepted, not whether it changed: the ratio was 1
  // already.
  EXPECT_TRUE(s->SetRatio(0));
  EXPECT_EQ(s->ratio, 1.0) << "a ratio of 0 is taken as 1";

  auto [events, records] = Count([&] { s->SetRadius(4); });
  EXPECT_EQ(events, 1);
  EXPECT_EQ(records, 1);
  // After each Count the list holds only the ids reported during that call, in the order they
  // came.
  EXPECT_EQ(gPropEventIds, std::vector<int>{5823});
  EXPECT_TRUE(s->flags & gx::kEntChanged);

  // The second radius is not stored: 2 over radius 4 becomes ratio 0.5, and the report carries the
  // ratio's id.
  Count([&] { s->SetRadius2(2); });
  EXPECT_EQ(gPropEventIds, std::vector<int>{5825});
  EXPECT_EQ(s->ratio, 0.5);
  Count([&] { s->SetCenter({0, 7}); });
  EXPECT_EQ(gPropEventIds, std::vector<int>{5822}) << "only the coordinate that changed";
  // 100 is the highest number of turns accepted, and the reports follow the order of the calls.
  Count([&] { s->SetDirection(1); s->SetClosed(0); s->SetTurns(100); });
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5829, 5830, 5827}));
  Count([&] { s->SetRadius(4); s->SetDirection(1); });
  EXPECT_TRUE(gPropEventIds.empty()) << "unchanged values report nothing";

  // While reports are suspended the new value is still stored.
  model->reportsSuspended = 1;
  Count([&] { s->SetRadius(5); });
  EXPECT_TRUE(gPropEventIds.empty());
  EXPECT_EQ(s->radius, 5.0);
  model->reportsSuspended = 0;
}

TEST_F(SpiralTest, TransformsReportOnlyTheGeometryThatChanged) {
  GxDbSpiral* s = NewSpiral();
  s->cx = 1;
  s->clockwise = 0;
  // The x factor alone sets the radius, 1 * 2 = 2, and the ratio stays despite the different y
  // factor. The centre goes from (1, 0) to (2, 0), so y is not reported.
  Count([&] { s->Scale({0, 0}, 2, 3); });
  EXPECT_EQ(s->radius, 2.0);
  EXPECT_EQ(s->ratio, 1.0);
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5821, 5823}));

  // A factor of 0 on either axis leaves the spiral untouched.
  Count([&] { s->Scale({0, 0}, 0, 3); });
  EXPECT_TRUE(gPropEventIds.empty());

  Count([&] { s->Rotate({0, 0}, M_PI / 2); });
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5821, 5822, 5826}));
  EXPECT_NEAR(s->cx, 0, 1e-12);
  EXPECT_NEAR(s->cy, 2, 1e-12);

  // Mirroring about the x axis keeps the winding sense and mirrors the angle.
  s->cx = 0;
  s->cy = 2;
  s->angle = 0.5;
  // The centre was set to exactly (0, 2) because the rotation leaves x only near 0. Now x stays
  // equal under the mirroring and only y and the angle are reported.
  Count([&] { s->Mirror({0, 0}, {1, 0}); });
  EXPECT_EQ(s->clockwise, 0);
  EXPECT_NEAR(s->angle, ge::k2Pi - 0.5, 1e-9);
  EXPECT_NEAR(s->cy, -2, 1e-12);
  EXPECT_EQ(gPropEventIds, (std::vector<int>{5822, 5826}));

  Count([&] { s->Move({1, 0}); });
  EXPECT_EQ(gPropEventIds, std::vector<int>{5821});
}

// ---- Grips ----------------------------------------------------------------------------------

TEST_F(SpiralTest, GripsAreCentreRotationAndTheAxisEnds) {
  GxDbSpiral* s = NewSpiral();
  s->radius = 4;
  s->ratio = 0.5;
  GxGrip g;
  ASSERT_TRUE(s->GetGrip(1, g));
  EXPECT_EQ(g.kind, 1);
  ASSERT_TRUE(s->GetGrip(4, g));
  // Keys 2 to 5 are the axis ends; key 4 lies on the own y axis at radius * ratio = 4 * 0.5 = 2.
  ExpectSpiralPoint(g.point, 0, 2);
  ASSERT_TRUE(s->GetGrip(5, g));
  ExpectSpiralPoint(g.point, 0, -2);
  EXPECT_FALSE(s->GetGrip(6, g));

  // Dragging an x-axis end changes the radius; the ratio stays, or with kept
  // proportions the second radius stays.
  EXPECT_TRUE(s->PutGrip(2, {6, 0}, 0, 1));
  EXPECT_EQ(s->radius, 6.0);
  EXPECT_EQ(s->ratio, 0.5);
  EngineCtx().keepProportions = true;
  // The second radius was 6 * 0.5 = 3 and is kept, so the ratio drops to 3 / 8.
  EXPECT_TRUE(s->PutGrip(2, {8, 0}, 0, 1));
  EXPECT_EQ(s->radius, 8.0);
  EXPECT_EQ(s->ratio * s->radius, 3.0);
  // With proportions kept, a y-axis end changes only the ratio: 4 / 8 = 0.5.
  EXPECT_TRUE(s->PutGrip(4, {0, 4}, 0, 1));
  EXPECT_EQ(s->radius, 8.0);
  EXPECT_EQ(s->ratio, 0.5);
  EngineCtx().keepProportions = false;
  // Without them the ratio stays and the radius follows: 2 / 0.5 = 4.
  EXPECT_TRUE(s->PutGrip(4, {0, 2}, 0, 1));
  EXPECT_EQ(s->radius, 4.0);
  EXPECT_EQ(s->ratio, 0.5);
  EXPECT_FALSE(s->PutGrip(6, {0, 0}, 0, 1));
}

// ---- Properties -----------------------------------------------------------------------------

TEST_F(SpiralTest, PropertyRowsAndTexts) {
  GxDbSpiral* s = NewSpiral();
  // With 3 turns this makes the distance between turns 3 / 3 = 1, the length expected for 5831
  // below.
  s->radius = 3;
  EXPECT_EQ(s->GetPropCount(), 11);
  GxPropRowInfo row;
  ASSERT_TRUE(s->GetRowInfo(8, row));
  EXPECT_EQ(row.id, 5831);
  EXPECT_TRUE(row.flags & kPropRowReadOnly);
  ASSERT_TRUE(s->GetRowInfo(9, row));
  EXPECT_EQ(row.editKind, kEditTwoState);
  EXPECT_EQ(std::u16string(row.choiceNames[1]), u"PROP_YES");

  std::u16string text;
  ASSERT_TRUE(s->PropToText(5831, text));
  EXPECT_EQ(text, FormatLengthOf(*s, 1.0));
  ASSERT_TRUE(s->PropToText(5830, text));
  EXPECT_EQ(text, u"1");
  GxPropValue v;
  // The turn distance exists as text only; reading it as a value gives 0.
  EXPECT_EQ(s->GetProp(5831, v), 0);

  EXPECT_TRUE(s->PropFromText(5827, u"4.5"));
  EXPECT_EQ(s->turns, 4.5);
  // True means that the id is known and editable, not that the value was taken.
  EXPECT_TRUE(s->PropFromText(5827, u"250"));
  EXPECT_EQ(s->turns, 4.5) << "a refused value keeps the old one";
  EXPECT_TRUE(s->PropFromText(5829, u"7"));
  EXPECT_EQ(s->clockwise, 1);
  EXPECT_FALSE(s->PropFromText(5831, u"2"));
}

// ---- Block add ------------------------------------------------------------------------------

TEST_F(SpiralTest, BlockAddTakesTheDrawingsDirectionAndIsAnnouncedOnce) {
  int added = 0;
  // The event handler is a plain function pointer and cannot capture, so it reaches the local
  // count through this static pointer.
  static int* counter = nullptr;
  counter = &added;
  GetEventRec(gx::kEvEntAdded)->proc = [](GxEvent*) { ++*counter; };
  d.spiralClockwise = 1;
  d.spiralTurns = 7;
  GxDbSpiral* s = BlockNewSpiral(model);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->turns, 7.0);
  EXPECT_EQ(s->clockwise, 1);
  EXPECT_EQ(added, 0);

  s = BlockAddSpiral(model, {1, 2}, 5, 2, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->radius, 5.0);
  EXPECT_EQ(s->turns, 2.0);
  EXPECT_EQ(s->clockwise, 0);
  EXPECT_EQ(added, 1);
  // The mark works for one add only: BlockAddSpiral stays silent and clears it.
  model->skipAddReport = 1;
  BlockAddSpiral(model, {1, 2}, 0, 200, 1);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(model->skipAddReport, 0);
  auto* last = static_cast<GxDbSpiral*>(model->LastEntity());
  EXPECT_EQ(last->radius, 1.0) << "a radius of 0 keeps the default";
  EXPECT_EQ(last->turns, 7.0) << "turns beyond 100 keep the drawing's";
  // The handler must go before the test ends, as it would otherwise count into a local that no
  // longer exists.
  GetEventRec(gx::kEvEntAdded)->proc = nullptr;
}

}  // namespace
