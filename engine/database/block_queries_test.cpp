#include <gtest/gtest.h>

#include <optional>

#include "engine/database/engine_context.h"
#include "engine/database/testing_entity.h"

namespace {

// ---- IntersectRayWithEnts ----------------------------------------------------------------

// Crossing of two test segments (none for parallel ones or outside either segment).
void SegmentCrossings(const GxDbEntity& a, const GxDbEntity& b, std::vector<CGePoint>& out) {
  const auto& s = static_cast<const TestSegment&>(a);
  const auto& t = static_cast<const TestSegment&>(b);
  const double dx1 = s.b.x - s.a.x, dy1 = s.b.y - s.a.y;
  const double dx2 = t.b.x - t.a.x, dy2 = t.b.y - t.a.y;
  const double den = dx1 * dy2 - dy1 * dx2;
  if (den == 0.0) return;
  const double u = ((t.a.x - s.a.x) * dy2 - (t.a.y - s.a.y) * dx2) / den;
  const double v = ((t.a.x - s.a.x) * dy1 - (t.a.y - s.a.y) * dx1) / den;
  if (u < 0 || u > 1 || v < 0 || v > 1) return;
  out.push_back({s.a.x + u * dx1, s.a.y + u * dy1});
}

class IntersectRayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    RegisterEntityIntersector(&SegmentCrossings);
    d.InitNew();
    m = d.ModelSpace();
    // The tracking segment runs along the x axis; the box is 10 x 10 about (5, 0).
    ray = std::make_unique<TestSegment>(m);
    ray->a = {-20, 0};
    ray->b = {30, 0};
    ray->UpdateExtents();
  }
  void TearDown() override { RegisterEntityIntersector(nullptr); }
  TestSegment* Vertical(double x) { return TestSegment::Add(m, {x, -50}, {x, 50}); }
  std::optional<CGePoint> Cross() {
    CGePoint p{-999, -999};
    if (!m->IntersectRayWithEnts(*ray, box, p)) return std::nullopt;
    return p;
  }

  GxDrawing d;
  GxDbBlock* m = nullptr;
  std::unique_ptr<TestSegment> ray;
  GxExtents box{0, -5, 10, 5};
};

TEST_F(IntersectRayTest, TakesTheCrossingNearestToTheBoxCentreAcrossEntities) {
  Vertical(1);
  Vertical(6);  // nearest to the centre (5, 0)
  Vertical(8);
  ASSERT_TRUE(Cross());
  EXPECT_DOUBLE_EQ(Cross()->x, 6.0);
  EXPECT_DOUBLE_EQ(Cross()->y, 0.0);
}

TEST_F(IntersectRayTest, NothingFoundLeavesTheOutputAndAnswersFalse) {
  EXPECT_FALSE(Cross());  // empty block
  Vertical(20);           // crosses the ray outside the box, does not touch the box
  TestSegment::Add(m, {1, 1}, {9, 1});  // touches the box, parallel to the ray
  Vertical(10);  // crosses exactly on the box edge: not strictly inside
  CGePoint p{-999, -999};
  EXPECT_FALSE(m->IntersectRayWithEnts(*ray, box, p));
  EXPECT_EQ(p.x, -999.0);
}

TEST_F(IntersectRayTest, OnlyShownEntitiesCount) {
  GxDbLayer* off = d.Layers().Add(u"Off", 1, nullptr, -3);
  off->flags |= gx::kLayerOff;
  Vertical(5)->SetErased(true);
  Vertical(5.5)->flags |= gx::kEntHidden;
  Vertical(4.5)->layer = off;
  EXPECT_FALSE(Cross());
  // A viewport on a layer that is off still counts.
  auto* vp = static_cast<TestSegment*>(m->AppendEntity(std::make_unique<TestSegment>(m, gx::kTypeViewport)));
  vp->a = {3, -50};
  vp->b = {3, 50};
  vp->UpdateExtents();
  vp->layer = off;
  ASSERT_TRUE(Cross());
  EXPECT_DOUBLE_EQ(Cross()->x, 3.0);
}

TEST_F(IntersectRayTest, TheSegmentItselfIsNeverItsOwnCrossing) {
  TestSegment* inBlock = TestSegment::Add(m, {-20, 0}, {30, 0});
  Vertical(2);
  CGePoint p;
  ASSERT_TRUE(m->IntersectRayWithEnts(*inBlock, box, p));
  EXPECT_DOUBLE_EQ(p.x, 2.0);
}

// ---- ReverseEntity -------------------------------------------------------------------------

bool SwapEnds(GxDbEntity* e) {
  auto* s = static_cast<TestSegment*>(e);
  std::swap(s->a, s->b);
  s->MarkChanged();
  return true;
}

TEST(ReverseEntityTest, GoesThroughTheKindsRegisteredOperation) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbBlock* m = d.ModelSpace();
  TestSegment* s = TestSegment::Add(m, {0, 0}, {4, 1});
  EXPECT_FALSE(m->ReverseEntity(s));  // no operation for the kind: nothing changes
  EXPECT_EQ(s->a.x, 0.0);
  EXPECT_FALSE(m->ReverseEntity(nullptr));

  RegisterReverseOperation(kTestSegmentType, &SwapEnds);
  EXPECT_TRUE(m->ReverseEntity(s));
  EXPECT_EQ(s->a.x, 4.0);
  EXPECT_EQ(s->b.x, 0.0);
  EXPECT_TRUE(s->flags & gx::kEntChanged);  // the extents are recomputed later
  // Another kind does not borrow the operation.
  auto* other = static_cast<TestSegment*>(m->AppendEntity(std::make_unique<TestSegment>(m, gx::kTypeEllipse)));
  EXPECT_FALSE(m->ReverseEntity(other));
  RegisterReverseOperation(kTestSegmentType, nullptr);
  EXPECT_FALSE(m->ReverseEntity(s));
}

}  // namespace
