// A host built only against vextral64.h and libVextral64.so rounds a corner,
// breaks a circle and connects two lines, and reads each result back as plain
// points through the entity export.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vextral64.h"

namespace {

struct Pt {
  double x, y;
};

// The outline points of an entity, first exported polyline only.
std::vector<Pt> Exported(GXHANDLE entity) {
  std::vector<Pt> out;
  // An entity that exports nothing gives an empty vector, so callers assert the size before they
  // take front() or back().
  if (gxExpEntity(entity, 1) < 1) return out;
  const int n = gxExpGetPline(0);
  for (int i = 0; i < n; ++i) {
    Pt p{0, 0};
    // The vertex call takes no index: the export keeps its own place and hands out the next point
    // each time. A refused call is skipped, so the result can be shorter than n.
    if (gxExpGetVertex(&p.x, &p.y)) out.push_back(p);
  }
  return out;
}

bool Near(const Pt& p, double x, double y, double tol = 1e-6) {
  return std::fabs(p.x - x) <= tol && std::fabs(p.y - y) <= tol;
}

// The order of the points does not matter. The tolerance is wider than in Near because callers
// give five decimals: 10 + sqrt(2) is 11.4142136, about 3.6e-6 away from the 11.41421 asked for.
bool Holds(const std::vector<Pt>& pts, double x, double y, double tol = 1e-5) {
  for (const Pt& p : pts)
    if (Near(p, x, y, tol)) return true;
  return false;
}

class EditHost : public ::testing::Test {
 protected:
  void SetUp() override {
    gxInitialize();
    drawing = gxCreateDrawing();
    model = gxDrwGetFirstObject(drawing, 10);
    ASSERT_NE(model, nullptr);
  }
  void TearDown() override {
    gxDeleteDrawing(drawing);
    gxUninitialize(0);
  }
  GXHANDLE drawing = nullptr;
  GXHANDLE model = nullptr;
};

TEST_F(EditHost, FilletTwoLines) {
  ASSERT_EQ(gxFilletSetLines(-10, 0, 0, 0, 0, 0, 0, 10), 1);
  // Radius 2 at a right angle puts the tangent points 2 away from the corner, at (-2, 0) and (0,
  // 2), with the centre at (-2, 2).
  ASSERT_EQ(gxFillet(2, 0, 0), 1);
  Pt t1{}, mid{}, t2{};
  ASSERT_EQ(gxFilletGetPoint(1, &t1.x, &t1.y), 1);
  ASSERT_EQ(gxFilletGetPoint(2, &mid.x, &mid.y), 1);
  ASSERT_EQ(gxFilletGetPoint(3, &t2.x, &t2.y), 1);
  EXPECT_TRUE(Near(t1, -2, 0));
  EXPECT_TRUE(Near(t2, 0, 2));
  EXPECT_NEAR(std::hypot(mid.x + 2, mid.y - 2), 2, 1e-9);

  GXHANDLE a = gxBlockAddLine(model, -10, 0, 0, 0);
  GXHANDLE b = gxBlockAddLine(model, 0, 0, 0, 10);
  // Unlike the bare calculation above, this call also trims the entities: a now ends and b now
  // starts at a tangent point.
  GXHANDLE arc = gxBlockAddFillet(model, a, b, 2);
  ASSERT_NE(arc, nullptr);
  const std::vector<Pt> arcPts = Exported(arc);
  ASSERT_GE(arcPts.size(), 2u);
  EXPECT_TRUE(Near(arcPts.front(), -2, 0));
  EXPECT_TRUE(Near(arcPts.back(), 0, 2));
  for (const Pt& p : arcPts) EXPECT_NEAR(std::hypot(p.x + 2, p.y - 2), 2, 1e-6);
  const std::vector<Pt> first = Exported(a);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(Near(first.back(), -2, 0));
  const std::vector<Pt> second = Exported(b);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_TRUE(Near(second.front(), 0, 2));
}

// Two lines that stop short of their corner are brought to it before the arc is
// sought; when the radius does not fit they stay at the corner, with no arc.
TEST_F(EditHost, AFilletThatDoesNotFitLeavesTheLinesAtTheirCorner) {
  GXHANDLE a = gxBlockAddLine(model, -10, 0, -5, 0);
  GXHANDLE b = gxBlockAddLine(model, 0, 5, 0, 10);
  EXPECT_EQ(gxBlockAddFillet(model, a, b, 50), nullptr);
  const auto first = Exported(a), second = Exported(b);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_TRUE(Near(first.front(), -10, 0) && Near(first.back(), 0, 0));
  EXPECT_TRUE(Near(second.front(), 0, 0) && Near(second.back(), 0, 10));
  EXPECT_EQ(gxBlockGetNextEnt(model, b), nullptr) << "no arc";
}

TEST_F(EditHost, ACircleIsNotBrokenAtOnePoint) {
  GXHANDLE circle = gxBlockAddCircle(model, 0, 0, 5, 0);
  EXPECT_EQ(gxEntBreak(circle, 0, 5, 0.01, 0, 0), nullptr);
  EXPECT_EQ(gxPropGetBool(circle, 5031), 0) << "the circle stays";
  EXPECT_EQ(gxBlockGetFirstEnt(model), circle);
  EXPECT_EQ(gxBlockGetNextEnt(model, circle), nullptr);
}

// A line flagged not erasable (property 5032) is broken all the same: its two
// pieces are added and the line stays, also when the host asks to erase it.
TEST_F(EditHost, ANotErasableLineStaysBesideItsPieces) {
  GXHANDLE line = gxBlockAddLine(model, 0, 0, 10, 0);
  ASSERT_EQ(gxPropPutBool(line, 5032, 1), 1);
  // The last argument asks for the source to be erased. Only the first piece is returned; the
  // second is found as the entity after it.
  GXHANDLE first = gxEntBreak(line, 4, 0, 0.01, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gxPropGetBool(line, 5031), 0) << "the line stays";
  GXHANDLE second = gxBlockGetNextEnt(model, first);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(gxBlockGetFirstEnt(model), line);
  EXPECT_EQ(gxBlockGetNextEnt(model, line), first);
  const auto a = Exported(first), b = Exported(second);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_TRUE(Near(a.front(), 0, 0) && Near(a.back(), 4, 0));
  EXPECT_TRUE(Near(b.front(), 4, 0) && Near(b.back(), 10, 0));
  EXPECT_EQ(gxPropGetBool(first, 5032), 1) << "the pieces keep the flag";
}

TEST_F(EditHost, ConnectTwoLines) {
  GXHANDLE a = gxBlockAddLine(model, 0, 0, 10, 0);
  GXHANDLE b = gxBlockAddLine(model, 20, 10, 20, 20);
  // The path leaves a at (10, 0) heading right and reaches b at (20, 10) heading up. The arcs of
  // radius 2 have centres (10, 2) and (18, 10) and turn 45 degrees each, so the slanted line
  // between them runs from (10 + 1.41421, 2 - 1.41421) to (18 + 1.41421, 10 - 1.41421).
  GXHANDLE pl = gxEntSmoothConn(a, b, 2, 1);
  ASSERT_NE(pl, nullptr);
  const std::vector<Pt> pts = Exported(pl);
  ASSERT_GT(pts.size(), 4u);
  EXPECT_TRUE(Near(pts.front(), 10, 0));
  EXPECT_TRUE(Near(pts.back(), 20, 10));
  EXPECT_TRUE(Holds(pts, 11.41421, 0.58579));
  EXPECT_TRUE(Holds(pts, 19.41421, 8.58579));

  const GxConnEdge e1 = {1, 0, 0, 10, 0, 0, 0, 0, NULL};
  // This edge continues the straight line of e1, so no arc is needed and one straight edge closes
  // the gap from x = 10 to x = 15.
  const GxConnEdge e2 = {1, 15, 0, 20, 0, 0, 0, 0, NULL};
  GxConnEdge* chain = gxEdgeSmoothConn(&e1, &e2, 2, 1);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->kind, 1);
  EXPECT_EQ(chain->next, nullptr);
  EXPECT_EQ(chain->x2, 15.0);
  EXPECT_EQ(gxEdgeSmoothConnRelease(chain), 1);
}

TEST_F(EditHost, FreedHandlesAreRefusedWithErrorCodeOne) {
  const GxConnEdge e1 = {1, 0, 0, 10, 0, 0, 0, 0, NULL};
  const GxConnEdge e2 = {1, 20, 10, 20, 20, 0, 0, 0, NULL};
  GxConnEdge* chain = gxEdgeSmoothConn(&e1, &e2, 2, 1);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(gxEdgeSmoothConnRelease(chain), 1);
  // The chain is already released; the second release must answer 0 and set the code.
  EXPECT_EQ(gxEdgeSmoothConnRelease(chain), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);

  GXHANDLE other = gxCreateDrawing();
  GXHANDLE goneLine = gxBlockAddLine(gxDrwGetFirstObject(other, 10), 0, 0, 10, 0);
  ASSERT_EQ(gxDeleteDrawing(other), 1);
  EXPECT_EQ(gxEntBreak(goneLine, 5, 0, 0.1, 1, 1), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  // The first entity is live, so the refusal can only come from the second.
  EXPECT_EQ(gxIntersection(gxBlockAddLine(model, 0, 0, 1, 1), goneLine, 0), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

}  // namespace
