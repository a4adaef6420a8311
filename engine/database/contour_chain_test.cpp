/*
 * Checks the chaining of contours and the readers behind it with small fake entities. The
 * fixture's Part creates an entity in the model space of a fresh drawing, keeps it in owned and
 * appends a pointer node to list, which the tests then pass to the chaining functions. List order
 * matters throughout, because it decides which part the walk starts from and which candidate is
 * tried first.
 */
#include "engine/database/contour_chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/testing_entity.h"
#include "shared/geometry/ge_constants.h"
#include "shared/util/qv_list.h"

namespace {

// Stand-ins that hand out the same geometry records and properties as the line,
// arc and polyline entities, so that chaining is tested without them.
class FakeLine : public GxDbEntity {
 public:
  FakeLine(GxDbBlock* b, CGePoint p, CGePoint q) : GxDbEntity(b, 0, gx::kTypeLine), g{p.x, p.y, q.x, q.y} {}
  int GetGeomSize() const override { return sizeof g; }
  bool GetGeom(void* out) const override {
    std::memcpy(out, g, sizeof g);
    return true;
  }
  double g[4];
};

class FakeArc : public GxDbEntity {
 public:
  FakeArc(GxDbBlock* b, CGePoint c, double r, double start, double sweep)
      : GxDbEntity(b, 0, gx::kTypeArc), g{c.x, c.y, r, start, sweep} {}
  // Five doubles and one more byte, 41 in all, which is exactly the smallest arc record the reader
  // accepts.
  int GetGeomSize() const override { return sizeof g + 1; }
  bool GetGeom(void* out) const override {
    std::memcpy(out, g, sizeof g);
    static_cast<std::uint8_t*>(out)[sizeof g] = 0;
    return true;
  }
  double g[5];
};

class FakePolyline : public GxDbEntity {
 public:
  // Three doubles without padding, so the vector's storage can be copied out as the geometry
  // record in one piece. The third is the bulge for fit type 0.
  struct V {
    double x, y, value;
  };
  FakePolyline(GxDbBlock* b, int fit, bool isClosed, std::vector<V> v)
      : GxDbEntity(b, 0, gx::kTypePolyline), fitType(fit), closedFlag(isClosed), vertices(std::move(v)) {}
  int GetGeomSize() const override { return static_cast<int>(vertices.size() * sizeof(V)); }
  bool GetGeom(void* out) const override {
    std::memcpy(out, vertices.data(), vertices.size() * sizeof(V));
    return true;
  }
  int GetProp(int id, GxPropValue& v) const override {
    if (id == 5301) v = GxPropValue::Int(fitType);
    else if (id == 5302) v = GxPropValue::Bool(closedFlag);
    else return GxDbEntity::GetProp(id, v);
    return 1;
  }
  int fitType;
  bool closedFlag;
  std::vector<V> vertices;
};

// Members are destroyed in reverse order: the list of pointer nodes goes first, then the entities,
// and the drawing they were created in last.
class ContourChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
  }
  // The entity belongs to owned, not to the list, so emptying the list leaves it alive and the
  // returned pointer stays valid until the fixture ends.
  template <class E, class... Args>
  E* Part(Args&&... args) {
    owned.push_back(std::make_unique<E>(d.ModelSpace(), std::forward<Args>(args)...));
    auto* e = static_cast<E*>(owned.back().get());
    list.Append(std::make_unique<GxEntPtr>(e));
    return e;
  }
  GxDrawing d;
  std::vector<std::unique_ptr<GxDbEntity>> owned;
  CQvList list;
  std::vector<GxContour> contours;
  bool closed = true;
};

void ExpectPoint(const CGePoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-12);
  EXPECT_NEAR(p.y, y, 1e-12);
}

// The first line touches others at both ends, so the search moves on to the second, whose start
// (0,1) is free. From (1,1) the walk meets the end of the first line, and from (1,0) the end of
// the third, so both are reversed.
TEST_F(ContourChainTest, OpenChainStartsAtTheFreeEndAndReversesPartsAsNeeded) {
  // Path (0,1)-(1,1)-(1,0)-(0,0), listed out of order and partly backwards.
  Part<FakeLine>(CGePoint{1, 0}, CGePoint{1, 1});
  Part<FakeLine>(CGePoint{0, 1}, CGePoint{1, 1});
  Part<FakeLine>(CGePoint{0, 0}, CGePoint{1, 0});
  ASSERT_TRUE(ChainEntityContours(list, contours, closed, 1e-4, false));
  EXPECT_FALSE(closed);
  ASSERT_EQ(contours.size(), 3u);
  const double expected[][4] = {{0, 1, 1, 1}, {1, 1, 1, 0}, {1, 0, 0, 0}};
  for (std::size_t k = 0; k < 3; ++k) {
    ExpectPoint(contours[k].front().point, expected[k][0], expected[k][1]);
    ExpectPoint(contours[k].back().point, expected[k][2], expected[k][3]);
  }
}

TEST_F(ContourChainTest, FreeEndAtAPartsEndReversesThatPart) {
  // Only (0,0) and (3,0) meet nothing; the first part found with a free end is the
  // second, at its end.
  Part<FakeLine>(CGePoint{1, 0}, CGePoint{2, 0});
  Part<FakeLine>(CGePoint{1, 0}, CGePoint{0, 0});
  Part<FakeLine>(CGePoint{2, 0}, CGePoint{3, 0});
  ASSERT_TRUE(ChainEntityContours(list, contours, closed, 1e-4, false));
  EXPECT_FALSE(closed);
  ASSERT_EQ(contours.size(), 3u);
  ExpectPoint(contours[0].front().point, 0, 0);
  ExpectPoint(contours[0].back().point, 1, 0);
  // The reversed second line ends at (1,0), where the first line begins, and that one leads to the
  // third; both are walked forwards.
  ExpectPoint(contours[1].back().point, 2, 0);
  ExpectPoint(contours[2].back().point, 3, 0);
}

// No end is free, so the walk begins with the first line and takes the parts in the order first,
// third, fourth, second, all forwards.
TEST_F(ContourChainTest, ClosedLoopStartsAtTheFirstPartAndSetsClosed) {
  Part<FakeLine>(CGePoint{0, 0}, CGePoint{2, 0});
  Part<FakeLine>(CGePoint{0, 2}, CGePoint{0, 0});
  Part<FakeLine>(CGePoint{2, 0}, CGePoint{2, 2});
  Part<FakeLine>(CGePoint{2, 2}, CGePoint{0, 2});
  ASSERT_TRUE(ChainEntityContours(list, contours, closed, 1e-4, false));
  EXPECT_TRUE(closed);
  ASSERT_EQ(contours.size(), 4u);
  ExpectPoint(contours[0].front().point, 0, 0);
  ExpectPoint(contours[1].front().point, 2, 0);
  ExpectPoint(contours[2].front().point, 2, 2);
  ExpectPoint(contours[3].back().point, 0, 0);
}

TEST_F(ContourChainTest, EndsMeetWithinTheToleranceInXAndY) {
  struct Case {
    double gap;
    std::size_t walked;
  };
  for (const Case& c : {Case{0.00005, 2}, Case{0.00009, 2}, Case{0.00011, 1}}) {
    SCOPED_TRACE(c.gap);
    // Lines from the previous round would otherwise join the chain and change the count.
    list.DeleteAll();
    Part<FakeLine>(CGePoint{0, 0}, CGePoint{1, 0});
    // The gap is applied to x and y alike. At 0.00009 each axis is within 0.0001 and the lines
    // join; at 0.00011 they do not, and the call still succeeds with only the first line walked.
    Part<FakeLine>(CGePoint{1 + c.gap, c.gap}, CGePoint{3, 0});
    ASSERT_TRUE(ChainEntityContours(list, contours, closed, 1e-4, false));
    EXPECT_EQ(contours.size(), c.walked);
  }
}

TEST_F(ContourChainTest, FewerThanTwoUsablePartsFail) {
  Part<FakeLine>(CGePoint{0, 0}, CGePoint{1, 0});
  Part<FakePolyline>(5, false, std::vector<FakePolyline::V>{{1, 0, 0}, {2, 0, 0}});  // fitted: not usable
  Part<TestSegment>();  // a type without a contour reader
  list.Append(std::make_unique<GxEntPtr>(nullptr));
  // Filled beforehand so that the empty result shows the function clears old contents even when it
  // fails.
  contours.resize(3);
  EXPECT_FALSE(ChainEntityContours(list, contours, closed, 1e-4, false));
  EXPECT_TRUE(contours.empty());
  EXPECT_FALSE(ChainEntityContours(CQvList(), contours, closed, 1e-4, false));
}

TEST_F(ContourChainTest, ArcIsABulgeOrItsPointsAtSixtyFourPerTurn) {
  const FakeArc* arc = Part<FakeArc>(CGePoint{0, 0}, 1.0, 0.0, ge::kPi / 2);
  GxContour c;
  ASSERT_TRUE(ContourOfEntity(*arc, false, c));
  ASSERT_EQ(c.size(), 2u);
  // A quarter turn has a sweep of pi/2, and a quarter of that is pi/8, so the bulge is about
  // 0.414.
  EXPECT_NEAR(c[0].bulge, std::tan(ge::kPi / 8), 1e-12);
  ExpectPoint(c[1].point, 0, 1);

  ASSERT_TRUE(ContourOfEntity(*arc, true, c));
  EXPECT_EQ(c.size(), 17u);  // a quarter of 64 segments
  ExpectPoint(c.front().point, 1, 0);
  ExpectPoint(c.back().point, 0, 1);
  for (const GxContourVertex& v : c) {
    EXPECT_NEAR(std::hypot(v.point.x, v.point.y), 1.0, 1e-9);
    EXPECT_EQ(v.bulge, 0.0);
  }
}

TEST_F(ContourChainTest, ArcAndLineChainAsEdgesOfAHatchBoundary) {
  // Half disc: the arc from (1,0) over the top to (-1,0), closed by the diameter.
  Part<FakeLine>(CGePoint{-1, 0}, CGePoint{1, 0});
  Part<FakeArc>(CGePoint{0, 0}, 1.0, 0.0, ge::kPi);
  ASSERT_TRUE(GxDbBlock::ChainEdges(list, contours, closed));
  EXPECT_TRUE(closed);
  ASSERT_EQ(contours.size(), 2u);
  // Half of 64 segments is 32, which makes 33 points. The line is listed first and ends at (1,0),
  // where the arc starts, so the arc is not reversed.
  EXPECT_EQ(contours[1].size(), 33u);
  ExpectPoint(contours[1].front().point, 1, 0);
  ExpectPoint(contours[1].back().point, -1, 0);
}

TEST_F(ContourChainTest, PolylinesByFitType) {
  // The last vertex carries 0.7 although nothing leaves it, to show that an open polyline drops
  // that value.
  const auto* open = Part<FakePolyline>(0, false, std::vector<FakePolyline::V>{{0, 0, 1.0}, {2, 0, 0.5}, {2, 2, 0.7}});
  const auto* shut = Part<FakePolyline>(0, true, std::vector<FakePolyline::V>{{0, 0, 0}, {2, 0, 0}, {2, 2, 1.0}});
  const auto* round = Part<FakePolyline>(101, false, std::vector<FakePolyline::V>{{0, 0, 3}, {2, 0, 3}});
  GxContour c;
  ASSERT_TRUE(ContourOfEntity(*open, false, c));
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].bulge, 1.0);
  EXPECT_EQ(c[2].bulge, 0.0);  // an open end has no segment

  ASSERT_TRUE(ContourOfEntity(*shut, false, c));
  ASSERT_EQ(c.size(), 4u);  // the closing segment ends at the first vertex again
  EXPECT_EQ(c[2].bulge, 1.0);
  ExpectPoint(c[3].point, 0, 0);

  ASSERT_TRUE(ContourOfEntity(*shut, true, c));
  // The start point and the ends of the two straight segments make 3 points, and the half circle
  // from (2,2) back to (0,0) adds 32 more, 35 in total.
  EXPECT_EQ(c.size(), 2u + 33u);  // two straight segments, then a half circle of points
  ExpectPoint(c.back().point, 0, 0);

  ASSERT_TRUE(ContourOfEntity(*round, false, c));  // corner radii are not bulges
  EXPECT_EQ(c[0].bulge, 0.0);
}

TEST(ContourReverse, BulgesMoveToTheNewSegmentStartAndTurn) {
  // The segment with bulge -0.5 comes first after reversal and becomes 0.5; the one with 0.25
  // follows as -0.25.
  GxContour c = {{{0, 0}, 0.25}, {{1, 0}, -0.5}, {{2, 0}, 0.0}};
  ReverseContour(c);
  ExpectPoint(c[0].point, 2, 0);
  EXPECT_EQ(c[0].bulge, 0.5);
  EXPECT_EQ(c[1].bulge, -0.25);
  EXPECT_EQ(c[2].bulge, 0.0);
  GxContour empty;
  ReverseContour(empty);
  EXPECT_TRUE(empty.empty());
}

bool SegmentContour(const GxDbEntity& e, bool, GxContour& out) {
  // This cast holds only because the reader is registered for kTestSegmentType alone.
  const auto& s = static_cast<const TestSegment&>(e);
  out = {{s.a, 0.0}, {s.b, 0.0}};
  return true;
}

TEST_F(ContourChainTest, RegisteredReaderTakesPartForItsType) {
  RegisterContourSource(kTestSegmentType, &SegmentContour);
  auto* s = Part<TestSegment>();
  // The ends are set after the part is in the list, which works because entities are read when the
  // chain is built. The segment's end (1,1) is free, so the walk starts there, and both parts are
  // reversed.
  s->a = {1, 0};
  s->b = {1, 1};
  Part<FakeLine>(CGePoint{0, 0}, CGePoint{1, 0});
  EXPECT_TRUE(ChainEntityContours(list, contours, closed, 1e-4, false));
  EXPECT_EQ(contours.size(), 2u);
  // The reader table is shared by the whole process, so the entry has to be removed; otherwise a
  // later test that expects TestSegment to have no reader would find this one.
  RegisterContourSource(kTestSegmentType, nullptr);
  GxContour c;
  EXPECT_FALSE(ContourOfEntity(*s, false, c));
}

}  // namespace
