#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/cam/cam_test_util.h"
#include "app/cam/drill.h"
#include "app/cam/point_in_contour.h"

namespace {

struct InsideCase {
  const char* name;
  DVVertexList list;
  TPoint2d p;
  int inside;
  int onBoundary;
};

TEST(PointInContourTest, Table) {
  const DVVertexList square = MakeList({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  const DVVertexList diamond = MakeList({{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}});
  const DVVertexList diamond2 = MakeList({{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}});
  const DVVertexList valley = MakeList({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {3, 2}, {0, 2}, {0, 0}});
  const DVVertexList circle = MakeList({{1, 0}, {1, 0, SENSE_CW, 0, 0}});
  const DVVertexList gap = MakeList({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2e-6}});
  // A rounded slot: two half circles and two straight sides.
  const DVVertexList slot = MakeList({{0, 1}, {10, 1}, {10, -1, SENSE_CW, 10, 0}, {0, -1}, {0, 1, SENSE_CW, 0, 0}});
  const InsideCase cases[] = {
      {"square centre", square, {0.5, 0.5}, 1, 0},
      {"ray along the bottom edge", square, {2, 0}, 0, 0},
      {"ray along the top edge", square, {2, 1}, 0, 0},
      {"right of the square", square, {2, 0.5}, 0, 0},
      {"on the top edge", square, {0.5, 1}, 1, 1},
      {"on the left edge", square, {0, 0.5}, 1, 1},
      {"diamond centre", diamond, {0.5, 0}, 1, 0},
      {"ray through both side vertices", diamond, {2, 0}, 0, 0},
      {"left of the diamond", diamond, {-2, 0}, 0, 0},
      {"diamond from (-1,0), inside", diamond2, {0.5, 0}, 1, 0},
      {"diamond from (-1,0), right", diamond2, {2, 0}, 0, 0},
      {"diamond from (-1,0), left", diamond2, {-2, 0}, 0, 0},
      {"valley vertex touches the ray", valley, {2.5, 0}, 0, 0},
      {"valley left lobe", valley, {1.5, 0.8}, 1, 0},
      {"valley right lobe", valley, {2.5, 0.8}, 1, 0},
      {"under the valley's left flank", valley, {0.5, 0.2}, 0, 0},
      {"circle inside", circle, {0.5, 0}, 1, 0},
      {"circle outside", circle, {2, 0}, 0, 0},
      {"circle boundary", circle, {1, 0.0001}, 1, 1},
      {"slot inside near a cap", slot, {-0.5, 0.2}, 1, 0},
      {"slot outside beyond a cap", slot, {11.5, 0}, 0, 0},
      {"slot ray tangent to the caps", slot, {12, 1}, 0, 0},
      {"open by 2e-6", gap, {0.5, 0.5}, 0, 0},
  };
  for (const InsideCase& c : cases) {
    int on = -1;
    EXPECT_EQ(DVDrill::IsPointInContour(c.list, c.p, on, 5e-4), c.inside) << c.name;
    EXPECT_EQ(on, c.onBoundary) << c.name;
  }
}

TEST(PointInContourTest, RepeatedVertexRefusesWithWarning) {
  CLogCapture log;
  const DVVertexList list = MakeList({{0, 0}, {2, 0}, {1, 1}, {1 + 3e-7, 1 + 4e-7}, {0, 2}, {0, 0}});
  int on = 0;
  EXPECT_EQ(DVDrill::IsPointInContour(list, {0.5, 0.5}, on, 5e-4), 0);
  EXPECT_TRUE(log.Contains("Repeat vertex found,exit."));
}

TEST(PointInContourTest, TwoVertexListWithoutArcIsNotTestable) {
  int on = 0;
  EXPECT_EQ(DVDrill::IsPointInContour(MakeList({{0, 0}, {0, 0}}), {0, 0}, on, 5e-4), 0);
  EXPECT_EQ(DVDrill::IsPointInContour(MakeList({{0, 0}}), {0, 0}, on, 5e-4), 0);
}

}  // namespace

namespace {

// Even-odd test on the contour with its arcs chorded finely: the answer for points
// clear of the outline, where chords and arcs agree.
// The contour with every arc replaced by 400 chords.
std::vector<TPoint2d> Chorded(const DVVertexList& list) {
  std::vector<TPoint2d> poly;
  for (int i = 1; i <= list.Length(); ++i) {
    const DVPolyVertex& v = list.Value(i);
    if (i > 1 && v.IsArc()) {
      const TPoint2d& a = list.Point(i - 1);
      const double r = std::hypot(a.x - v.arc.fCx, a.y - v.arc.fCy);
      const double a0 = std::atan2(a.y - v.arc.fCy, a.x - v.arc.fCx);
      double sweep = std::atan2(v.pt.y - v.arc.fCy, v.pt.x - v.arc.fCx) - a0;
      if (v.arc.nSense == SENSE_CCW && sweep <= 1e-12) sweep += 2 * M_PI;
      if (v.arc.nSense == SENSE_CW && sweep >= -1e-12) sweep -= 2 * M_PI;
      for (int k = 1; k < 400; ++k)
        poly.push_back({v.arc.fCx + r * std::cos(a0 + sweep * k / 400), v.arc.fCy + r * std::sin(a0 + sweep * k / 400)});
    }
    poly.push_back(v.pt);
  }
  return poly;
}

// The even-odd test on the chorded contour.
int ChordedInside(const std::vector<TPoint2d>& poly, const TPoint2d& p) {
  bool inside = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
        p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
      inside = !inside;
  }
  return inside ? 1 : 0;
}

// A grid over and around contours with arcs both ways, including rows level with
// vertices and arc centres: every edge the ray misses is skipped before the full
// intersection, and none of that may change an answer.
TEST(PointInContourTest, GridAgreesWithAChordedEvenOddTest) {
  const DVVertexList slot = MakeList({{0, 1}, {10, 1}, {10, -1, SENSE_CW, 10, 0}, {0, -1}, {0, 1, SENSE_CW, 0, 0}});
  const DVVertexList circle = MakeList({{1, 0}, {1, 0, SENSE_CCW, 0, 0}});
  // A square with a bite taken out of its right side and a bulge on its top.
  const DVVertexList bitten = MakeList({{0, 0}, {4, 0}, {4, 1}, {4, 3, SENSE_CW, 4, 2}, {4, 4}, {0, 4, SENSE_CCW, 2, 4}, {0, 0}});
  const DVVertexList valley = MakeList({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {3, 2}, {0, 2}, {0, 0}});
  const DVVertexList* contours[] = {&slot, &circle, &bitten, &valley};
  int checked = 0;
  for (const DVVertexList* c : contours) {
    const std::vector<TPoint2d> chorded = Chorded(*c);
    for (int iy = -12; iy <= 62; ++iy) {
      for (int ix = -12; ix <= 112; ++ix) {
        const TPoint2d p{ix * 0.125 - 0.3, iy * 0.125 - 1.5};
        // Points within 1e-3 of the outline are the boundary rules' business.
        int on = 0;
        const int got = DVDrill::IsPointInContour(*c, p, on, 1e-6);
        if (on) continue;
        const int want = ChordedInside(chorded, p);
        if (ChordedInside(chorded, {p.x + 1e-3, p.y}) != want || ChordedInside(chorded, {p.x - 1e-3, p.y}) != want ||
            ChordedInside(chorded, {p.x, p.y + 1e-3}) != want || ChordedInside(chorded, {p.x, p.y - 1e-3}) != want)
          continue;
        EXPECT_EQ(got, want) << "at " << p.x << ", " << p.y;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20000);
}

int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The tester made once per contour (edges built ahead, a ray that misses the whole
// contour answered at once) and the test on a copy of the list must give what the
// test on the vertex list gives, on and off the outline, far away and next to it,
// and keep refusing contours with a repeated vertex with the same warning.
TEST(PointInContourTest, PreparedTesterAgreesWithTheListTest) {
  const DVVertexList contours[] = {
      MakeList({{0, 1}, {10, 1}, {10, -1, SENSE_CW, 10, 0}, {0, -1}, {0, 1, SENSE_CW, 0, 0}}),
      MakeList({{1, 0}, {1, 0, SENSE_CCW, 0, 0}}),
      MakeList({{0, 0}, {4, 0}, {4, 1}, {4, 3, SENSE_CW, 4, 2}, {4, 4}, {0, 4, SENSE_CCW, 2, 4}, {0, 0}}),
      MakeList({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {3, 2}, {0, 2}, {0, 0}}),
      MakeList({{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}}),
      MakeList({{0, 0}, {2, 0}, {1, 1}, {1 + 3e-7, 1 + 4e-7}, {0, 2}, {0, 0}}),  // repeated vertex
      MakeList({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 2e-6}}),                    // open
      MakeList({{0, 0}, {0, 0}}),
      // An arc starting just below its circle's top, within the tolerance of the ray
      // through that top: the ray touches the circle there and passes the arc's start.
      MakeList({{-2, 2}, {-7.746e-4, 0.9999997}, {1, 0, SENSE_CW, 0, 0}, {-2, 2}}),
      MakeList({{-2, 2}, {1, 0}, {-7.746e-4, 0.9999997, SENSE_CCW, 0, 0}, {-2, 2}}),
  };
  int compared = 0;
  for (const DVVertexList& list : contours) {
    const DVVertexList array(list);
    const CInsideTester tester(array);
    // Rows and columns through vertices, arc ends and the contours' extremes, and points
    // just off each vertex and edge midpoint, where rays touch arcs and pass vertices
    // within the tolerances.
    std::vector<TPoint2d> points;
    for (int iy = -20; iy <= 50; ++iy) {
      for (int ix = -20; ix <= 120; ++ix) points.push_back({ix * 0.125 - 0.5, iy * 0.125 - 2.0});
    }
    const double offsets[] = {0, 5e-7, -5e-7, 1e-6, -1e-6, 5e-5, -5e-5, 1e-4, -1e-4, 5e-4, -5e-4, 2e-3};
    for (int i = 1; i <= list.Length(); ++i) {
      const TPoint2d v = list.Point(i);
      const TPoint2d u = list.Point(i == 1 ? list.Length() : i - 1);
      for (const TPoint2d& c : {v, TPoint2d{(u.x + v.x) / 2, (u.y + v.y) / 2}}) {
        for (double dx : offsets) {
          for (double dy : offsets) points.push_back({c.x + dx, c.y + dy});
        }
      }
    }
    for (const TPoint2d& p : points) {
      for (double tol : {1e-6, 5e-4}) {
        CLogCapture listLog;
        int onList = -1;
        const int want = DVDrill::IsPointInContour(list, p, onList, tol);
        const std::string wantLog = listLog.Text();
        CLogCapture arrayLog;
        int onArray = -1;
        EXPECT_EQ(DVDrill::IsPointInContour(array, p, onArray, tol), want) << p.x << ", " << p.y;
        EXPECT_EQ(onArray, onList) << p.x << ", " << p.y;
        int onTester = -1;
        EXPECT_EQ(tester.Test(p, onTester, tol), want) << p.x << ", " << p.y;
        EXPECT_EQ(onTester, onList) << p.x << ", " << p.y;
        EXPECT_EQ(Occurrences(arrayLog.Text(), "Repeat vertex found"), 2 * Occurrences(wantLog, "Repeat vertex found"));
        EXPECT_EQ(Occurrences(arrayLog.Text(), "\n"), 2 * Occurrences(wantLog, "\n"));
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 170000);
}

}  // namespace
