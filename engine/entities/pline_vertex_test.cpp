/*
 * Checks vertices and the polyline vertex operations against a minimal owner with a list, a closed
 * bit and a fit type. Some cases go through the numbered vertex properties, others call the free
 * functions directly. The figures are small, often a chord from (0, 0) to (2, 0), so that the
 * expected numbers can be worked out by hand.
 */
#include "engine/entities/pline_vertex.h"

#include <cmath>

#include "engine/entities/entity_test_support.h"
#include "engine/entities/pline_vertex_ops.h"
#include "shared/geometry/ge_constants.h"

namespace {

// The least of a polyline that vertices need: a list, a closed bit and a fit type.
class OwnerStub : public GxDbEntity, public GxVertexOwner {
 public:
  // The polyline type matters: a vertex gives an index only when its owner is a polyline.
  explicit OwnerStub(GxDbBlock* b) : GxDbEntity(b, 0, gx::kTypePolyline) {}
  CQvList& VertexList() override { return vertices; }
  int VertexFitType() const override { return fit; }
  bool WrapsToFirst() const override { return closed; }
  // The list takes ownership; the returned pointer is for the test to use while the owner lives.
  GxVertex* Add(CGePoint p, double bulge = 0) {
    return vertices.Append(std::make_unique<GxVertex>(this, p, bulge, 0.0, 0.0));
  }
  CQvList vertices;
  int fit = 0;
  bool closed = false;
};

class VertexTest : public EntityTest {
 protected:
  OwnerStub* NewOwner() { return Add<OwnerStub>(); }
};

// A refused id fails the test without stopping it, and the streamed id tells which one it was.
double Get(const GxVertex& v, int id) {
  GxPropValue value;
  EXPECT_TRUE(v.GetProp(id, value)) << id;
  return value.d;
}

TEST_F(VertexTest, BulgeOneIsACounterClockwiseHalfCircleBelowTheChord) {
  OwnerStub* o = NewOwner();
  // The bulge is the tangent of a quarter of the arc angle, so 1 means an angle of pi. On a chord
  // of 2 that gives radius 1, length pi and height 1.
  GxVertex* v = o->Add({0, 0}, 1);
  o->Add({2, 0});
  EXPECT_NEAR(Get(*v, 10025), 1, 1e-12);  // radius
  EXPECT_NEAR(Get(*v, 10022), ge::kPi, 1e-12);  // arc angle
  EXPECT_NEAR(Get(*v, 10024), ge::kPi, 1e-12);  // arc length
  EXPECT_NEAR(Get(*v, 10023), 1, 1e-12);  // arc height
  CGePoint mid;
  ASSERT_TRUE(PlineGetArcMidpoint(*o, *v, mid));
  EXPECT_NEAR(mid.x, 1, 1e-12);
  EXPECT_NEAR(mid.y, -1, 1e-12);
  // The opposite sign runs the arc clockwise, which puts its midpoint above the chord.
  v->value = -1;
  EXPECT_NEAR(Get(*v, 10022), -ge::kPi, 1e-12);
  ASSERT_TRUE(PlineGetArcMidpoint(*o, *v, mid));
  EXPECT_NEAR(mid.y, 1, 1e-12);
}

struct ArcSetCase {
  const char* name;
  int id;
  double value;
  double bulgeBefore;
  bool result;
  double bulgeAfter;
};

class VertexArcSetTest : public VertexTest, public ::testing::WithParamInterface<ArcSetCase> {};

// The chord is 2 long in each case, so half the chord is 1 and a height equals the size of the
// bulge.
TEST_P(VertexArcSetTest, SetsTheBulge) {
  const ArcSetCase& c = GetParam();
  OwnerStub* o = NewOwner();
  GxVertex* v = o->Add({0, 0}, c.bulgeBefore);
  o->Add({2, 0});
  EXPECT_EQ(v->PutProp(c.id, GxPropValue::Double(c.value)), c.result);
  EXPECT_NEAR(v->value, c.bulgeAfter, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VertexArcSetTest,
    ::testing::Values(ArcSetCase{"AngleNearlyFullTurn", 10022, ge::k2Pi - 0.0005, 0.5, true, 0},
                      ArcSetCase{"AngleThree", 10022, 3, 0, true, std::tan(0.75)},
                      ArcSetCase{"HeightKeepsSide", 10023, 0.5, -1, true, -0.5},
                      ArcSetCase{"LengthTooShort", 10024, 1.5, 0.3, false, 0.3},
                      ArcSetCase{"RadiusBelowHalfChord", 10025, 0.5, 0.2, true, 1},
                      ArcSetCase{"RadiusBelowHalfChordClockwise", 10025, 0.5, -0.2, true, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VertexTest, LastVertexSegments) {
  OwnerStub* o = NewOwner();
  GxVertex* a = o->Add({0, 0}, 0.5);
  GxVertex* b = o->Add({10, 0});
  GxVertex* c = o->Add({10, 10});
  // In an open polyline the last vertex has no segment: its length reads 0 and its deltas cannot
  // be set.
  EXPECT_EQ(Get(*c, 10017), 0);
  EXPECT_FALSE(c->PutProp(10014, GxPropValue::Double(1)));
  o->closed = true;  // the last vertex gets the closing segment, but no arc
  EXPECT_NEAR(Get(*c, 10017), std::sqrt(200.0), 1e-12);
  // The closing segment runs from c at (10, 10) to a, so a delta Y of -5 moves a to Y 5.
  EXPECT_TRUE(c->PutProp(10015, GxPropValue::Double(-5)));
  EXPECT_EQ(a->y, 5);
  // With a bulge set, the refusals below can only come from the absence of a next vertex.
  c->value = 1;
  EXPECT_EQ(Get(*c, 10022), 0);
  EXPECT_FALSE(c->PutProp(10022, GxPropValue::Double(1)));
  // Segment length -3 on (0, 5)-(10, 0): the vertex moves to 3 before the next one.
  a->SetPoint({0, 0});
  ASSERT_TRUE(a->PutProp(10017, GxPropValue::Double(-3)));
  EXPECT_NEAR(a->x, 7, 1e-12);
  EXPECT_NEAR(a->y, 0, 1e-12);
  EXPECT_FALSE(a->PutProp(10017, GxPropValue::Double(0)));
  // The segment now runs from (7, 0) to (10, 0). Turning it to a right angle keeps its length of 3
  // and moves the far end, b.
  ASSERT_TRUE(a->PutProp(10016, GxPropValue::Double(ge::kHalfPi)));
  EXPECT_NEAR(b->x, 7, 1e-12);
  EXPECT_NEAR(b->y, 3, 1e-12);
}

TEST_F(VertexTest, IndexAndEndMarkers) {
  OwnerStub* o = NewOwner();
  o->Add({0, 0});
  GxVertex* b = o->Add({1, 0});
  GxPropValue v;
  ASSERT_TRUE(b->GetProp(10009, v));
  EXPECT_EQ(v.i, 1);
  ASSERT_TRUE(b->GetProp(10011, v));
  EXPECT_TRUE(v.b);
  // The index follows from the list order, so it can be read but not written.
  EXPECT_FALSE(b->PutProp(10009, GxPropValue::Int(0)));
  EXPECT_FALSE(b->PutProp(10008, GxPropValue::Double(1)));
  EXPECT_FALSE(b->GetProp(10030, v));
  // A vertex without an owner has no index, yet it still carries the vertex signature.
  GxVertex loose;
  EXPECT_EQ(loose.GetIndex(), -1);
  EXPECT_TRUE(GxVertex::IsVertex(&loose));
}

TEST_F(VertexTest, FixedFlagUsesTheValueField) {
  OwnerStub* o = NewOwner();
  GxVertex* v = o->Add({0, 0}, 0.25);
  // Either setting overwrites the earlier 0.25, since flag and bulge share one field.
  ASSERT_TRUE(v->PutProp(10006, GxPropValue::Bool(true)));
  EXPECT_EQ(v->value, 0);
  ASSERT_TRUE(v->PutProp(10006, GxPropValue::Bool(false)));
  EXPECT_EQ(v->value, 1);
  v->ResetAttributes();
  EXPECT_EQ(v->value, 0);
}

TEST_F(VertexTest, ReportedVertexSetters) {
  OwnerStub* o = NewOwner();
  GxVertex* v = o->Add({0, 0});
  // Three calls give two reports: the first move changes nothing, and the second changes X only.
  auto [events, records] = Count([&] {
    EXPECT_FALSE(PlineMoveVertex(*o, *v, {0, 0}, 0));
    EXPECT_TRUE(PlineMoveVertex(*o, *v, {1, 0}, 0));
    EXPECT_TRUE(PlineSetVertexBulge(*o, *v, 0.5, 0));
  });
  EXPECT_EQ(events, 2);
  EXPECT_EQ(records, 2);
  model->reportsSuspended = 1;
  EXPECT_FALSE(PlineSetVertexZ(*o, *v, 3, 0));
  EXPECT_EQ(v->z, 3);  // stored all the same
  model->reportsSuspended = 0;
}

TEST_F(VertexTest, ArcThroughTheChordMidpointIsStraight) {
  OwnerStub* o = NewOwner();
  GxVertex* v = o->Add({0, 0}, 1);
  o->Add({2, 0});
  // (1, 0) lies on the chord, so the segment turns straight and the second call finds no arc to
  // reshape.
  ASSERT_TRUE(PlineSetArcThroughPoint(*o, *o, *v, {1, 0}));
  EXPECT_EQ(v->value, 0);
  EXPECT_FALSE(PlineSetArcThroughPoint(*o, *o, *v, {1, 1}));  // no longer an arc
}

TEST_F(VertexTest, WidthsPairWithThePreviousVertex) {
  OwnerStub* o = NewOwner();
  o->closed = true;
  o->Add({0, 0});
  o->Add({1, 0});
  GxVertex* last = o->Add({1, 1});
  std::vector<std::pair<double, double>> pairs;
  // False only says that no width is above 0; the pairs are filled in all the same.
  EXPECT_FALSE(PlineGetVertexWidths(*o, pairs));
  last->endWidth = 0.5;
  ASSERT_TRUE(PlineGetVertexWidths(*o, pairs));
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].first, 0.5);
}

TEST_F(VertexTest, RoundRadiusFitsTheShorterSide) {
  OwnerStub* o = NewOwner();
  o->Add({0, 0});
  GxVertex* corner = o->Add({2, 0});
  o->Add({2, 4});
  double r = 0;
  ASSERT_TRUE(PlineGetRoundRadius(*o, *corner, r));
  EXPECT_NEAR(r, 0.95 * 2 / std::tan(ge::kPi / 4), 1e-12);
  // The head of an open polyline has no previous vertex, hence no corner.
  EXPECT_FALSE(PlineGetRoundRadius(*o, *static_cast<GxVertex*>(o->vertices.Head()), r));
}

TEST_F(VertexTest, BezierSpanSegmentsByScreenSteps) {
  GxBezierSpanCounter counter;
  const CGePoint ctrl[3] = {{0, 0}, {60, 0}, {120, 0}};
  EXPECT_EQ(counter.Count(3, ctrl, nullptr, -1, 1.0, 7), 10);  // 120 steps
  // The length of 1001 is just past the last limit of 1000, which selects the largest count.
  const CGePoint longer[3] = {{0, 0}, {600, 0}, {1001, 0}};
  EXPECT_EQ(counter.Count(3, longer, nullptr, -1, 1.0, 7), 50);
  EXPECT_EQ(counter.Count(3, ctrl, nullptr, -1, -1.0, 7), 50);  // the last count again
  EXPECT_EQ(counter.Count(3, ctrl, nullptr, 0, 1.0, 7), 7);
  EXPECT_EQ(counter.Count(3, ctrl, nullptr, 4, 1.0, 7), 4);
}

}  // namespace
