#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "app/cam/arc.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/poly_bool_calc.h"

namespace {

TEST(UnionTest, OverlappingSquaresGiveOneLoopOfEightCorners) {
  CPolyBoolCalc calc(Square(0, 0, 10), Square(5, 5, 10));
  DVLoopList loops;
  int relation = -1;
  EXPECT_EQ(calc.Union(loops, relation), 1);
  EXPECT_EQ(relation, REL_CROSS);
  ASSERT_EQ(loops.Length(), 1);
  const DVVertexList& loop = loops.Value(1);
  ASSERT_EQ(loop.Length(), 9);
  EXPECT_TRUE(IsListClosed(loop));
  const TPoint2d expected[] = {{0, 0}, {10, 0}, {10, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 10}, {0, 10}};
  for (const TPoint2d& e : expected) {
    bool found = false;
    for (const DVPolyVertex& v : loop) found = found || IsSamePoint(v.pt, e);
    EXPECT_TRUE(found) << e.x << "," << e.y;
  }
  // The union's area: 100 + 100 - 25.
  double area = 0;
  for (int i = 1; i < loop.Length(); ++i) {
    area += loop.Point(i).x * loop.Point(i + 1).y - loop.Point(i + 1).x * loop.Point(i).y;
  }
  EXPECT_NEAR(std::fabs(area) / 2, 175, 1e-9);
}

// A rectangle across the top of a square with a notch that touches the square's top
// edge from inside it: the loop takes the two crossings, the touching point is left,
// and the trace says so in the one fixed text, whichever walk closed the loop.
TEST(UnionTest, TraceStopsWhenOnlyOnePointIsLeft) {
  const DVVertexList notched = MakeList({{-5, 8}, {4, 8}, {5, 10}, {6, 8}, {15, 8}, {15, 15}, {-5, 15}, {-5, 8}});
  const DVVertexList notchedCw = MakeList({{-5, 8}, {-5, 15}, {15, 15}, {15, 8}, {6, 8}, {5, 10}, {4, 8}, {-5, 8}});
  const std::pair<DVVertexList, DVVertexList> cases[] = {
      {Square(0, 0, 10), notched}, {notched, Square(0, 0, 10)}, {Square(0, 0, 10), notchedCw}, {notchedCw, Square(0, 0, 10)}};
  for (const auto& [s1, s2] : cases) {
    CLogCapture log;
    CPolyBoolCalc calc(s1, s2);
    DVLoopList loops;
    int relation = -1;
    EXPECT_EQ(calc.Union(loops, relation), 1);
    EXPECT_EQ(loops.Length(), 1);
    const std::string& text = log.Text();
    const std::size_t at = text.find("Stop searching when only one inter point left[");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at), "Stop searching when only one inter point left[1].");
  }
}

TEST(UnionTest, Relations) {
  struct Case {
    const char* name;
    DVVertexList s1, s2;
    int relation;
    int result;
    int loops;
  } cases[] = {
      {"disjoint", Square(0, 0, 1), Square(5, 5, 1), REL_SEPARATE, 0, 0},
      {"first inside", Square(2, 2, 1), Square(0, 0, 10), REL_FIRST_INSIDE, 1, 1},
      {"second inside", Square(0, 0, 10), Square(2, 2, 1), REL_SECOND_INSIDE, 1, 1},
      {"touching at a corner", Square(0, 0, 1), Square(1, 1, 1), REL_SEPARATE, 0, 0},
      {"open by 1e-5", MakeList({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1e-5}}), Square(0.5, 0.5, 1), REL_SEPARATE, 0, 0},
  };
  for (Case& c : cases) {
    CPolyBoolCalc calc(c.s1, c.s2);
    DVLoopList loops;
    int relation = -1;
    EXPECT_EQ(calc.Union(loops, relation), c.result) << c.name;
    EXPECT_EQ(relation, c.relation) << c.name;
    EXPECT_EQ(loops.Length(), c.loops) << c.name;
  }
}

TEST(UnionTest, OverlappingCirclesGiveOneLoop) {
  const DVVertexList c1 = MakeList({{-1, 0}, {-1, 0, SENSE_CW, 0, 0}});
  const DVVertexList c2 = MakeList({{0.5, 0}, {0.5, 0, SENSE_CW, 1.5, 0}});
  CPolyBoolCalc calc(c1, c2);
  DVLoopList loops;
  int relation = -1;
  EXPECT_EQ(calc.Union(loops, relation), 1);
  EXPECT_EQ(relation, REL_CROSS);
  ASSERT_GE(loops.Length(), 1);
  TBoundRect box;
  DVDrill::CalcOutsideRect(box, loops.Value(1));
  EXPECT_NEAR(box.fMinX, -1, 1e-6);
  EXPECT_NEAR(box.fMaxX, 2.5, 1e-6);
  EXPECT_NEAR(box.fMaxY, 1, 1e-6);
}

// A rectangle's edge crossing the top of an arc within a micrometre of its tangent: the
// two crossings lie under 3 mm apart. Within 1e-6 of the tangent the intersection
// takes the line as touching (one point, no crossing); above it there is none.
TEST(UnionTest, ShallowCrossingsOfAnArcNearItsTangentAreFound) {
  const double d = std::cos(kPi / 4);
  const DVVertexList circle = MakeList({{-d, d}, {d, -d, SENSE_CW, 0, 0}, {-d, d, SENSE_CW, 0, 0}});
  struct Case {
    double bottom;  // the rectangle's lower edge
    int relation;
    int loops;
  } cases[] = {{1 - 1e-3, REL_CROSS, 1}, {1 - 1e-6, REL_CROSS, 1}, {1 - 2e-6, REL_CROSS, 1},
                 {1 - 4e-7, REL_SEPARATE, 0}, {1 + 2e-5, REL_SEPARATE, 0}};
  for (const Case& c : cases) {
    const DVVertexList rect =
        MakeList({{-0.5, c.bottom + 1}, {0.5, c.bottom + 1}, {0.5, c.bottom}, {-0.5, c.bottom}, {-0.5, c.bottom + 1}});
    CPolyBoolCalc calc(circle, rect);
    DVLoopList loops;
    int relation = -1;
    calc.Union(loops, relation);
    EXPECT_EQ(relation, c.relation) << c.bottom;
    ASSERT_EQ(loops.Length(), c.loops) << c.bottom;
    if (c.loops == 1) {
      TBoundRect box;
      DVDrill::CalcOutsideRect(box, loops.Value(1));
      EXPECT_NEAR(box.fMinY, -1, 1e-9) << c.bottom;
      EXPECT_NEAR(box.fMaxY, c.bottom + 1, 1e-9) << c.bottom;
    }
  }
}

// Two arc circles overlapping by a few micrometres cross in two points under 3 mm apart;
// apart by as much they do not meet.
TEST(UnionTest, ShallowCrossingsOfTwoArcsNearTheirTangentAreFound) {
  const double d = std::cos(kPi / 4);
  auto circle = [d](double cx) {
    return MakeList({{cx - d, d}, {cx + d, -d, SENSE_CW, cx, 0}, {cx - d, d, SENSE_CW, cx, 0}});
  };
  struct Case {
    double gap;  // between the circles' nearest points, negative where they overlap
    int relation;
    int loops;
  } cases[] = {{-1e-3, REL_CROSS, 1}, {-4e-6, REL_CROSS, 1}, {-2e-6, REL_CROSS, 1}, {2e-5, REL_SEPARATE, 0}};
  for (const Case& c : cases) {
    CPolyBoolCalc calc(circle(0), circle(2 + c.gap));
    DVLoopList loops;
    int relation = -1;
    calc.Union(loops, relation);
    EXPECT_EQ(relation, c.relation) << c.gap;
    ASSERT_EQ(loops.Length(), c.loops) << c.gap;
    if (c.loops == 1) {
      TBoundRect box;
      DVDrill::CalcOutsideRect(box, loops.Value(1));
      EXPECT_NEAR(box.fMinX, -1, 1e-9) << c.gap;
      EXPECT_NEAR(box.fMaxX, 3 + c.gap, 1e-9) << c.gap;
    }
  }
}

TEST(InterPointsTest, RectangleCrossedByADrillAlternatesInAndOut) {
  Handle(DVDrill) d = new DVDrill();
  for (const DVPolyVertex& v : Square(-5, 2, 20)) d->m_seqVertex.Append(v);  // crosses the box's left side twice
  TBoundRect box{10, 10, 0, 0};
  CPolyBoolCalc calc(box, *d);
  CInterPointList points;
  EXPECT_EQ(calc.FindInterPoints(points), REL_CROSS);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_NE(points[0].nType2, points[1].nType2);
  const CInterPoint& in = points[0].nType2 == IPT_IN ? points[0] : points[1];
  const CInterPoint& out = points[0].nType2 == IPT_IN ? points[1] : points[0];
  DVVertexList path;
  path.Append(DVPolyVertex(in.Point()));
  calc.CopyPathBetween(path, in, out);
  path.Append(DVPolyVertex(out.Point()));
  // Entering through the left side at y = 2, on along y = 2, and out through the right side.
  for (const DVPolyVertex& v : path) {
    EXPECT_GE(v.pt.x, -1e-9);
    EXPECT_LE(v.pt.x, 10 + 1e-9);
  }
}

TEST(InterPointsTest, OpenFirstContourIsSeparate) {
  CPolyBoolCalc calc(MakeList({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 1e-5}}), Square(0.5, 0.5, 1));
  CInterPointList points;
  EXPECT_EQ(calc.FindInterPoints(points), REL_SEPARATE);
  EXPECT_TRUE(points.empty());
}

TEST(LoopTest, IsValidLoop) {
  EXPECT_FALSE(IsValidLoop(MakeList({{0, 0}, {1, 0}, {0, 0}})));
  EXPECT_TRUE(IsValidLoop(MakeList({{0, 0}, {1, 0, SENSE_CW, 0.5, 0}, {0, 0, SENSE_CW, 0.5, 0}})));
  EXPECT_FALSE(IsValidLoop(MakeList({{0, 0}})));
  EXPECT_TRUE(IsValidLoop(Square(0, 0, 1)));
}

// The union cleans its loops in place on a copy of each: two copies of one loop must
// come out with the same vertices, arc data, repaired centres and answer. Loops with
// runs of short edges (longer and shorter than the run limit), repeated points, arcs
// and tiny results.
TEST(LoopTest, SimplifyHeldByValueMatchesTheListVersion) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int changed = 0;
  for (int round = 0; round < 400; ++round) {
    const double tol = round % 2 ? 0.005 : 0.05;
    DVVertexList list;
    TPoint2d p{unit(rng), unit(rng)};
    list.Append(DVPolyVertex(p));
    const int n = 3 + round % 9;
    for (int i = 0; i < n; ++i) {
      const double a = kTwoPi * (i + 1) / n;
      const int kind = static_cast<int>(unit(rng) * 5);
      const int steps = kind == 0 ? 1 + static_cast<int>(unit(rng) * 40) : 1;  // a run of short edges
      for (int k = 0; k < steps; ++k) {
        const double len = kind == 0 ? tol * unit(rng) : (kind == 1 ? 0.0 : 0.5 + unit(rng));
        const TPoint2d q{p.x + len * std::cos(a), p.y + len * std::sin(a)};
        TArcData arc;
        if (kind == 2 && len > 0) {
          CArc bulge;
          bulge.SetFromBulge(p, q, unit(rng) - 0.5);
          arc = bulge.GetCenterAndSense();
          arc.fCx += (unit(rng) - 0.5) * 1e-4;  // a centre a little off, to be repaired
        }
        list.Append(DVPolyVertex(q, arc));
        p = q;
      }
    }
    list.Append(DVPolyVertex(list.First().pt, list.Last().arc));
    DVVertexList byList = CopyVertexList(list);
    DVVertexList byValue(list);
    const int want = SimplifyLoop(byList, tol);
    ASSERT_EQ(SimplifyLoop(byValue, tol), want) << round;
    changed += want;
    ASSERT_EQ(byValue.Length(), byList.Length()) << round;
    for (int i = 1; i <= byList.Length(); ++i) {
      const DVPolyVertex& u = byList.Value(i);
      const DVPolyVertex& v = byValue.Value(i);
      EXPECT_TRUE(u.pt.x == v.pt.x && u.pt.y == v.pt.y && u.arc.nSense == v.arc.nSense && u.arc.fCx == v.arc.fCx &&
                  u.arc.fCy == v.arc.fCy)
          << round << " vertex " << i;
    }
    EXPECT_EQ(IsValidLoop(byValue), IsValidLoop(byList)) << round;
  }
  EXPECT_GT(changed, 300);
}

}  // namespace
