/*
 * Checks the TIN model through its public calls: the limits on texts and settings, what a deletion
 * or a clear takes with it, and the geometry queries on surfaces small enough to work out by hand.
 * Tests build their own models, so they share no state and can run in any order. The geometry
 * tests add points first, join them into triangles and then query; those that build the location
 * index or use the shared square call UpdateExtents before querying. SquareModel and MakeGrid
 * supply the repeated surfaces.
 */
#include "engine/tin/tin_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gx::tin {
namespace {

// A name that is too long costs the point only its name: the point is still added and still uses
// up a number, so the second one gets 1. Both points sit at the same position, which AddPoint
// accepts.
TEST(TinModel, PointNameOf99IsKept100Dropped) {
  CTinModel m;
  CTinPoint* a = m.AddPoint(std::u16string(99, u'a'), 0, 0, 0, 0, {});
  CTinPoint* b = m.AddPoint(std::u16string(100, u'b'), 0, 0, 0, 0, {});
  EXPECT_EQ(a->name.size(), 99u);
  EXPECT_EQ(a->nameLength, 99);
  EXPECT_TRUE(b->name.empty());
  EXPECT_EQ(b->nameLength, 0);
  EXPECT_EQ(a->number, 0);
  EXPECT_EQ(b->number, 1);
}

TEST(TinModel, DataLinesSplitWithinTenLinesOf31) {
  CTinPoint p;
  p.SetData(u"a");
  EXPECT_TRUE(p.data.empty());
  std::u16string ten;
  // Breaks go between lines and not after the last, giving 10 * 31 + 9 = 319 characters, the
  // largest data that still splits.
  for (int i = 0; i < 10; ++i) ten += std::u16string(31, u'x') + (i < 9 ? u"\n" : u"");
  p.SetData(ten);
  std::u16string lines[10];
  EXPECT_TRUE(p.SplitData(lines));
  std::u16string line;
  EXPECT_TRUE(p.GetDataLine(9, line));
  EXPECT_EQ(line.size(), 31u);
  EXPECT_TRUE(p.SetDataLine(3, u"new"));
  EXPECT_TRUE(p.GetDataLine(3, line));
  EXPECT_EQ(line, u"new");
  EXPECT_FALSE(p.SetDataLine(3, std::u16string(32, u'y')));
  EXPECT_FALSE(p.GetDataLine(10, line));
  p.SetData(std::u16string(32, u'z'));
  EXPECT_FALSE(p.SplitData(lines));
  EXPECT_FALSE(p.GetDataLine(0, line));
  p.SetData(ten + u"\nmore");
  EXPECT_FALSE(p.SplitData(lines));
}

TEST(TinModel, SettersRefuseOutOfRange) {
  CTinModel m;
  EXPECT_FALSE(m.SetBoldStep(1));
  EXPECT_FALSE(m.SetBoldStep(11));
  EXPECT_TRUE(m.SetBoldStep(10));
  EXPECT_FALSE(m.SetIsolineStep(0));
  // Unlike the isoline step, a band step of 0 is accepted and simply leaves no bands.
  EXPECT_TRUE(m.SetBandStep(0));
  EXPECT_EQ(m.BandCount(), 0u);
  EXPECT_FALSE(m.SetPointTypeCount(31));
  // With the initial count of 1 only index 0 can be set, yet index 1 can still be read. Raising
  // the count to 3 makes index 2 the last one that can be set.
  EXPECT_EQ(m.GetPointTypeColor(1), 255u);
  EXPECT_FALSE(m.SetPointTypeColor(1, 7));
  EXPECT_TRUE(m.SetPointTypeCount(3));
  EXPECT_TRUE(m.SetPointTypeColor(2, 7));
  EXPECT_EQ(m.GetPointTypeColor(2), 7u);
}

TEST(TinModel, PaletteSetCountsFromTheHighEnd) {
  CTinModel m;
  std::uint8_t r, g, b;
  m.GetPaletteEntry(0, r, g, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(b, 255);
  m.GetPaletteEntry(128, r, g, b);
  EXPECT_EQ(r, 43);
  EXPECT_EQ(g, 254);
  EXPECT_EQ(b, 41);
  // The telling entries of the ramp, exactly.
  const struct {
    int entry;
    int red, green, blue;
  } told[] = {{0, 0, 0, 255},     {32, 0, 76, 250},  {64, 0, 151, 211}, {96, 5, 220, 126}, {160, 129, 218, 5},
              {192, 213, 149, 0}, {224, 250, 74, 0}, {255, 255, 0, 0}};
  for (const auto& t : told) {
    m.GetPaletteEntry(t.entry, r, g, b);
    EXPECT_EQ(r, t.red) << t.entry;
    EXPECT_EQ(g, t.green) << t.entry;
    EXPECT_EQ(b, t.blue) << t.entry;
  }
  // The ramp mirrors itself: blue at entry i matches red at 255 - i, as with entry 0 (blue 255)
  // and entry 255 (red 255). The tolerance of 1 allows for rounding to whole colour steps.
  for (int i = 0; i < 256; ++i) {
    std::uint8_t r2, g2, b2;
    m.GetPaletteEntry(i, r, g, b);
    m.GetPaletteEntry(255 - i, r2, g2, b2);
    EXPECT_LE(std::abs(b - r2), 1) << i;
  }
  m.SetPaletteEntry(0, 1, 2, 3);
  m.GetPaletteEntry(255, r, g, b);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 2);
  EXPECT_EQ(b, 3);
}

// Losing one vertex drops the whole boundary and its defined flag, not just that vertex. Of the
// two triangles, only the one over corners 0, 2 and 3 survives, because it doesn't use corner 1.
TEST(TinModel, DeletingABoundaryPointRemovesBoundaryAndItsTriangles) {
  CTinModel m;
  CTinPoint* p[4] = {m.AddPointXYZ(0, 0, 0), m.AddPointXYZ(0, 1, 0), m.AddPointXYZ(1, 1, 0), m.AddPointXYZ(1, 0, 0)};
  ASSERT_TRUE(m.AddTriangle(p[0], p[1], p[2], true));
  ASSERT_TRUE(m.AddTriangle(p[0], p[2], p[3], true));
  EXPECT_FALSE(m.AddTriangle(p[0], p[0], p[2], true));
  m.SetBoundaryPoints({p[0], p[1], p[2], p[3]}, true);
  EXPECT_TRUE(m.DeletePoint(p[1]));
  EXPECT_EQ(m.BoundaryCount(), 0);
  EXPECT_FALSE(m.boundaryDefined);
  EXPECT_EQ(m.TriangleCount(), 1u);
}

TEST(TinModel, ClearKeepsIsolinesAndRestartsNumbers) {
  CTinModel m;
  CTinPoint* a = m.AddPointXYZ(0, 0, 0);
  CTinPoint* b = m.AddPointXYZ(0, 1, 0);
  CTinPoint* c = m.AddPointXYZ(1, 0, 0);
  m.AddTriangle(a, b, c, true);
  m.AddIsoline({{0, 0}, {1, 1}}, false, 1, 0);
  m.Clear();
  EXPECT_EQ(m.IsolineCount(), 1u);
  EXPECT_EQ(m.AddPointXYZ(5, 5, 5)->number, 0);
  // This position lay inside the triangle added before Clear, so a hit here would mean a triangle
  // had outlived its points.
  EXPECT_EQ(m.TriangleAt(0.2, 0.2), nullptr);
}

// ---- geometry and location

struct SquareModel {
  // The points belong to the model, so the pointers in p are good only while m lives and keeps
  // them.
  CTinModel m;
  CTinPoint* p[5];
  SquareModel() {
    // Corners and centre of the unit square; z = x + 2y.
    const double xy[5][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5, 0.5}};
    // All five heights lie on one plane (the centre gets 0.5 + 2 * 0.5 = 1.5), so any triangle
    // over these points must give x + 2y inside it, whichever way the square is divided.
    for (int i = 0; i < 5; ++i) p[i] = m.AddPointXYZ(xy[i][0], xy[i][1], xy[i][0] + 2 * xy[i][1]);
    m.UpdateExtents();
  }
};

TEST(TinGeometry, PlaneGivesElevationAndEdgesBelongToNoTriangle) {
  SquareModel s;
  s.m.AddTriangle(s.p[0], s.p[1], s.p[4], true);
  s.m.AddTriangle(s.p[1], s.p[2], s.p[4], true);
  double z = 0;
  ASSERT_TRUE(s.m.GetZ(0.2, 0.5, z));
  EXPECT_NEAR(z, 0.2 + 1.0, 1e-12);
  ASSERT_TRUE(s.m.GetZ(0.5, 0.8, z));
  EXPECT_NEAR(z, 0.5 + 1.6, 1e-12);
  // The shared edge from (0,1) to the centre.
  EXPECT_FALSE(s.m.GetZ(0.25, 0.75, z));
  EXPECT_FALSE(s.m.GetZ(0, 0, z));  // a vertex
  CTinTrian* t = s.m.FirstTrian();
  EXPECT_FALSE(t->IsCounterClockwise());  // (0,0) (0,1) (0.5,0.5) runs clockwise
  // The normal's sign follows the winding: the edges (0,1) and (0.5,0.5) from the first vertex
  // have the cross product 0 * 0.5 - 1 * 0.5 = -0.5.
  EXPECT_LT(t->nz, 0);
}

TEST(TinGeometry, NearestPointTakesTheFirstOfEquals) {
  CTinModel m;
  CTinPoint* a = m.AddPointXYZ(1, 0, 0);
  m.AddPointXYZ(0, 1, 0);
  EXPECT_EQ(m.NearestPoint(0, 0), a);
  CTinModel empty;
  EXPECT_EQ(empty.NearestPoint(0, 0), nullptr);
}

// A spoke shared by two triangles counts once, so the total is 4 + 2 = 6. Crossings are ordered
// from the line's start: index 0 is at x = 0, where z = 0 + 2 * 0.5 = 1, and the last is at x = 1.
TEST(TinGeometry, LineThroughAVertexCrossesEachEdgeOnce) {
  SquareModel s;
  s.m.AddTriangle(s.p[0], s.p[1], s.p[4], true);
  s.m.AddTriangle(s.p[1], s.p[2], s.p[4], true);
  s.m.AddTriangle(s.p[2], s.p[3], s.p[4], true);
  s.m.AddTriangle(s.p[3], s.p[0], s.p[4], true);
  // The horizontal line y = 0.5 passes the centre: four spokes meet there, two
  // outer edges at the ends.
  const int n = s.m.IntersectLine(-1, 0.5, 2, 0.5);
  EXPECT_EQ(n, 6);
  double x, y, z;
  ASSERT_TRUE(s.m.GetIntersection(0, x, y, z));
  EXPECT_NEAR(x, 0, 1e-12);
  EXPECT_NEAR(z, 1.0, 1e-12);
  ASSERT_TRUE(s.m.GetIntersection(n - 1, x, y, z));
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_FALSE(s.m.GetIntersection(n, x, y, z));
  EXPECT_FALSE(s.m.GetIntersection(-1, x, y, z));
}

// A grid of n x n cells of two triangles each.
void MakeGrid(CTinModel& m, int n) {
  std::vector<CTinPoint*> pts;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) pts.push_back(m.AddPointXYZ(i, j, std::sin(i * 0.3) + j * 0.1));
  // Points are stored row by row with n + 1 to a row, so the row number is multiplied by n + 1,
  // not n.
  auto at = [&](int i, int j) { return pts[j * (n + 1) + i]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      m.AddTriangle(at(i, j), at(i, j + 1), at(i + 1, j + 1), true);
      m.AddTriangle(at(i, j), at(i + 1, j + 1), at(i + 1, j), true);
    }
  m.UpdateExtents();
}

TEST(TinGeometry, LocationIndexFrom1001TrianglesAndAgreesWithTheScan) {
  CTinModel m;
  MakeGrid(m, 22);  // 968 triangles
  EXPECT_FALSE(m.BuildLocationIndex());
  CTinModel big;
  MakeGrid(big, 30);  // 1800 triangles
  CTinModel exact;
  std::vector<CTinPoint*> pts;
  // Exactly 1000 and 1001 triangles: a strip.
  for (int i = 0; i <= 501; ++i) {
    pts.push_back(exact.AddPointXYZ(i, 0, 0));
    pts.push_back(exact.AddPointXYZ(i, 1, 0));
  }
  // 500 squares give exactly 1000 triangles, one short of what the index needs. The points run one
  // column further, so the 1001st triangle can be added later without new points or new extents.
  for (int i = 0; i < 500; ++i) {
    exact.AddTriangle(pts[2 * i], pts[2 * i + 1], pts[2 * i + 3], true);
    exact.AddTriangle(pts[2 * i], pts[2 * i + 3], pts[2 * i + 2], true);
  }
  exact.UpdateExtents();
  EXPECT_FALSE(exact.BuildLocationIndex());
  exact.AddTriangle(pts[1000], pts[1001], pts[1003], true);
  EXPECT_TRUE(exact.BuildLocationIndex());

  ASSERT_TRUE(big.BuildLocationIndex());
  // Every point of the surface is found, the outer rows and the cell borders too,
  // in the same triangle the scan finds.
  CTinModel scan;
  // Never indexed, so it answers by scanning. It is built in the same order as the indexed model,
  // which makes triangle numbers comparable where pointers are not.
  MakeGrid(scan, 30);
  int found = 0, asked = 0;
  for (double y = 0.13; y < 30; y += 0.71)
    for (double x = 0.07; x < 30; x += 0.53) {
      CTinTrian* a = big.TriangleAt(x, y);
      CTinTrian* b = scan.TriangleAt(x, y);
      ASSERT_EQ(a == nullptr, b == nullptr) << x << "," << y;
      if (a) {
        EXPECT_EQ(a->number, b->number);
      }
      found += a != nullptr;
      ++asked;
    }
  EXPECT_GT(found, asked * 95 / 100);  // only points on a diagonal are in no triangle
  // Deleting a triangle drops the index.
  big.DeleteTriangle(big.FirstTrian());
  // Index cells hold plain triangle pointers, so an index kept after a deletion could lead to a
  // freed triangle.
  EXPECT_FALSE(big.HasLocationIndex());
}

TEST(TinGeometry, ACellOf30000TrianglesFailsTheBuild) {
  CTinModel m;
  // A fan of thin slivers piling up in one place, plus one big triangle that makes
  // the mean diagonal (and so the cell) large.
  CTinPoint* centre = m.AddPointXYZ(0, 0, 0);
  CTinPoint* prev = m.AddPointXYZ(1e-3, 0, 0);
  for (int i = 1; i <= 30000; ++i) {
    // Dividing by 30001 stops the fan one sliver short of a full circle, so the last point doesn't
    // land on the first.
    const double a = i * 2 * M_PI / 30001;
    CTinPoint* next = m.AddPointXYZ(1e-3 * std::cos(a), 1e-3 * std::sin(a), 0);
    m.AddTriangle(centre, prev, next, true);
    prev = next;
  }
  m.UpdateExtents();
  // The count is far above 1000, so this refusal comes from the crowded cell and not from having
  // too few triangles. A failed build must leave no partial index behind.
  EXPECT_FALSE(m.BuildLocationIndex());
  EXPECT_FALSE(m.HasLocationIndex());
}

}  // namespace
}  // namespace gx::tin

namespace gx::tin {
namespace {
TEST(TinGeometry, HeightUnderTheCursorOnlyWithItsDisplayFlag) {
  CTinModel m;
  // The order in which the three points are created is up to the compiler, so nothing here may
  // rely on their numbers. The plane is z = 2x + y, giving 1.5 at (0.5, 0.5).
  m.AddTriangle(m.AddPointXYZ(0, 0, 0), m.AddPointXYZ(0, 2, 2), m.AddPointXYZ(2, 0, 4), true);
  double z = -1;
  EXPECT_FALSE(TinHeightUnderCursor(m, 0.5, 0.5, z));
  // Display flags count from 1, so flag 15 is element 14, which starts as 0.
  m.display[14] = 1;
  ASSERT_TRUE(TinHeightUnderCursor(m, 0.5, 0.5, z));
  EXPECT_DOUBLE_EQ(z, 1.5);
  EXPECT_FALSE(TinHeightUnderCursor(m, 5, 5, z));
}
}  // namespace
}  // namespace gx::tin
