// Isolines, fill bands and triangle editing.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/tin/tin_model.h"

namespace gx::tin {
namespace {

// A pyramid: four low corners and a high centre.
struct Pyramid {
  CTinModel m;
  CTinPoint* c[4];
  CTinPoint* top;
  // The corners run clockwise and the modulo closes the fan: the last triangle joins c[3], c[0]
  // and the top.
  Pyramid(double low, double high) {
    c[0] = m.AddPointXYZ(0, 0, low);
    c[1] = m.AddPointXYZ(0, 10, low);
    c[2] = m.AddPointXYZ(10, 10, low);
    c[3] = m.AddPointXYZ(10, 0, low);
    top = m.AddPointXYZ(5, 5, high);
    for (int i = 0; i < 4; ++i) m.AddTriangle(c[i], c[(i + 1) % 4], top, true);
    m.UpdateExtents();
  }
};

TEST(TinIsolines, LevelsFromTheBoldGridWithinTheZRange) {
  Pyramid p(3.2, 9.9);
  ASSERT_TRUE(p.m.SetIsolineStep(1));
  ASSERT_TRUE(p.m.SetBoldStep(5));
  // Whole levels between 3.2 and 9.9 are 4 to 9, which makes six. With a bold step of 5 only level
  // 5 is bold, as 10 lies above the top.
  EXPECT_EQ(p.m.GenerateIsolines(), 6);
  double expected = 4;
  for (CTinIsoline* iso = p.m.FirstIso(); iso; iso = iso->NextIso(), expected += 1) {
    EXPECT_NEAR(iso->level, expected, 1e-9);
    EXPECT_EQ(iso->bold, std::fabs(iso->level - 5) < 1e-9 ? 1 : 0);
    EXPECT_TRUE(iso->closed);  // rings around the top
    // Each ring crosses the four sloping edges once, and the first vertex is not repeated at the
    // end of a closed line.
    EXPECT_EQ(iso->Vertices().size(), 4u);
  }
}

TEST(TinIsolines, SmoothingGivesSevenSamplesPerVertexOfAClosedLine) {
  Pyramid p(3.2, 9.9);
  p.m.SetSmooth(true);
  ASSERT_EQ(p.m.GenerateIsolines(), 6);
  // Four ring vertices with seven samples each make 28.
  for (CTinIsoline* iso = p.m.FirstIso(); iso; iso = iso->NextIso()) EXPECT_EQ(iso->Vertices().size(), 28u);
  // A line of two vertices has no bend to smooth and keeps its size.
  const std::vector<CTinIsoVertex> two = {{0, 0}, {1, 1}};
  EXPECT_EQ(SmoothIsoline(two, false).size(), 2u);
}

TEST(TinIsolines, OpenLinesEndOnTheOuterEdgesAndBoldStepZeroMakesAllBold) {
  CTinModel m;
  // A ramp: z = x.
  CTinPoint* a = m.AddPointXYZ(0, 0, 0);
  CTinPoint* b = m.AddPointXYZ(0, 4, 0);
  CTinPoint* c = m.AddPointXYZ(4, 4, 4);
  CTinPoint* d = m.AddPointXYZ(4, 0, 4);
  m.AddTriangle(a, b, c, true);
  m.AddTriangle(a, c, d, true);
  m.UpdateExtents();
  // Written straight to the field, past SetBoldStep, so that GenerateIsolines itself has to cope
  // with a step of zero.
  m.boldStep = 0;  // as a damaged or old record may give
  m.SetIsolineStep(1.5);
  EXPECT_EQ(m.GenerateIsolines(), 3);  // 0 (the edge a-b), 1.5, 3
  for (CTinIsoline* iso = m.FirstIso(); iso; iso = iso->NextIso()) {
    EXPECT_FALSE(iso->closed);
    EXPECT_EQ(iso->bold, 1);
    // Since z equals x on the ramp, a line's x must equal its level.
    EXPECT_NEAR(iso->Vertices().front().x, iso->level, 1e-9);
  }
}

TEST(TinIsolines, NoTrianglesNoIsolines) {
  CTinModel m;
  // A line left from before: generating must remove it even when there are no triangles to make
  // new ones from.
  m.AddIsoline({{0, 0}, {1, 1}}, false, 1, 0);
  m.AddPointXYZ(0, 0, 0);
  m.UpdateExtents();
  EXPECT_EQ(m.GenerateIsolines(), 0);
  EXPECT_EQ(m.IsolineCount(), 0u);
}

TEST(TinBands, LimitsAtMultiplesOfTheStep) {
  struct Case {
    double zmin, zmax, step;
    std::vector<double> values;
  };
  // The values are band middles relative to the z range. For 0.5 to 3.2 with step 1 the limits are
  // 0.5, 1, 2, 3 and 3.2; the first middle, 0.75, gives 0.25 / 2.7 = 0.0926. A zero step or a flat
  // range gives no bands.
  const Case cases[] = {
      {0.5, 3.2, 1, {0.0926, 0.3704, 0.7407, 0.9630}},
      {1, 3, 1, {0.25, 0.75}},
      {1, 3, 0, {}},
      {2, 2, 1, {}},
  };
  for (const Case& c : cases) {
    CTinModel m;
    m.AddPointXYZ(0, 0, c.zmin);
    m.AddPointXYZ(1, 0, c.zmax);
    m.UpdateExtents();
    m.SetBandStep(c.step);
    ASSERT_EQ(m.BandCount(), c.values.size()) << c.zmin << " " << c.zmax;
    std::size_t i = 0;
    for (CFillRange* b = m.FirstBand(); b; b = static_cast<CFillRange*>(b->Next()), ++i)
      EXPECT_NEAR(b->value, c.values[i], 0.00005);
    double v = 0;
    // The top height itself still belongs to the last band; anything above it has no value.
    EXPECT_EQ(m.FillValueAt(c.zmax, v), !c.values.empty());
    if (!c.values.empty()) {
      EXPECT_NEAR(v, c.values.back(), 0.00005);
    }
    EXPECT_FALSE(m.FillValueAt(c.zmax + 1, v));
  }
}

TEST(TinFillBands, FillColourIsThePaletteEntryOfTheBandUnderThePoint) {
  // Pyramid 0..4 with step 1: four bands of relative elevation 1/8, 3/8, 5/8, 7/8.
  Pyramid p(0, 4);
  p.m.SetBandStep(1);
  ASSERT_EQ(p.m.BandCount(), 4u);
  // On the left face z is 0.8 * x, so x = 2.6 gives 2.08, in the band from 2 to 3. Its middle is
  // 5/8 of the range, and 159.375 is cut to entry 159.
  struct Case {
    double x, y;
    bool found;
    int entry;  // palette entry, counted from the low end
  } cases[] = {
      {0.4, 5, true, 31},   // z 0.4: the lowest band, 0.125 * 255
      {2.6, 5, true, 159},  // z 2.08: 5/8 * 255
      {4.9, 5, true, 223},  // z 3.92
      {-1, 5, false, 0},    // off the surface
      {5, 5, false, 0},     // the apex is a vertex, inside no triangle
  };
  for (const Case& c : cases) {
    // Starting from 1 shows that a miss sets the colour to 0, 0, 0 and does not merely leave it
    // alone.
    std::uint8_t r = 1, g = 1, b = 1;
    EXPECT_EQ(p.m.FillColorAt(c.x, c.y, r, g, b), c.found) << c.x;
    std::uint8_t er = 0, eg = 0, eb = 0;
    if (c.found) p.m.GetPaletteEntry(c.entry, er, eg, eb);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{er, eg, eb})) << c.x;
  }
  // The low end is blue and the high end red.
  std::uint8_t r, g, b;
  ASSERT_TRUE(p.m.FillColorAt(0.4, 5, r, g, b));
  EXPECT_GT(b, r);
  ASSERT_TRUE(p.m.FillColorAt(4.9, 5, r, g, b));
  EXPECT_GT(r, b);
}

// ---- editing

TEST(TinEditing, SwapDiagonalTwiceGivesItBackAndRefusesConcave) {
  CTinModel m;
  CTinPoint* a = m.AddPointXYZ(0, 0, 0);
  CTinPoint* b = m.AddPointXYZ(0, 2, 0);
  CTinPoint* c = m.AddPointXYZ(2, 2, 0);
  CTinPoint* d = m.AddPointXYZ(2, 0, 0);
  CTinTrian* t1 = m.AddTriangle(a, b, c, true);
  CTinTrian* t2 = m.AddTriangle(a, c, d, true);
  ASSERT_TRUE(m.SwapDiagonal(t1, t2));
  EXPECT_TRUE(t1->HasEdge(b, d));
  EXPECT_TRUE(t2->HasEdge(b, d));
  // The corners were clockwise before the swap and must stay so after it.
  EXPECT_FALSE(t1->IsCounterClockwise());
  EXPECT_FALSE(t2->IsCounterClockwise());
  ASSERT_TRUE(m.SwapDiagonal(t1, t2));
  EXPECT_TRUE(t1->HasEdge(a, c));
  // A dart: the fourth point pulled inside makes the quadrilateral concave.
  d->x = 0.8;
  d->y = 1.2;
  m.Update();
  // The line from b through d meets the diagonal a-c only beyond d, at 1.25 times the length b-d,
  // so the two diagonals do not cross.
  EXPECT_FALSE(m.SwapDiagonal(t1, t2));
}

TEST(TinEditing, NormalizeTurnsEveryTriangleClockwise) {
  CTinModel m;
  CTinPoint* a = m.AddPointXYZ(0, 0, 0);
  CTinPoint* b = m.AddPointXYZ(1, 0, 0);
  CTinPoint* c = m.AddPointXYZ(0, 1, 0);
  m.AddTriangle(a, b, c, true);  // counter-clockwise
  // The same three points in both orders, so one triangle has to be turned and the other left
  // alone.
  m.AddTriangle(a, c, b, true);
  m.NormalizeTriangles();
  for (CTinTrian* t = m.FirstTrian(); t; t = t->NextTrian()) EXPECT_FALSE(t->IsCounterClockwise());
}

TEST(TinEditing, PolylineDeletesWhatItCutsNotWhatItTouchesOrEncloses) {
  CTinModel m;
  CTinPoint* a = m.AddPointXYZ(0, 0, 0);
  CTinPoint* b = m.AddPointXYZ(0, 1, 0);
  CTinPoint* c = m.AddPointXYZ(1, 0, 0);
  m.AddTriangle(a, b, c, true);
  EXPECT_EQ(m.DeleteTrianglesByPolyline({{-1, 0.5}, {0, 0.5}}, false), 0);           // ends on an edge
  EXPECT_EQ(m.DeleteTrianglesByPolyline({{-1, -1}, {5, -1}, {5, 5}, {-1, 5}}, true), 0);  // around it
  // This line enters at (0, 0.2) and leaves at (0.8, 0.2), through the interior. It comes last
  // because the checks before it need the triangle to survive.
  EXPECT_EQ(m.DeleteTrianglesByPolyline({{-1, 0.2}, {2, 0.2}}, false), 1);
  EXPECT_EQ(m.TriangleCount(), 0u);
}

TEST(TinEditing, DuplicatesByXYOnlyTheFirstStays) {
  CTinModel m;
  CTinPoint* first = m.AddPointXYZ(1, 1, 0);
  m.AddPointXYZ(1, 1, 5);
  m.AddPointXYZ(1.05, 1, 0);
  m.AddPointXYZ(3, 3, 0);
  // With distance 0 only the second point goes: it has the same x and y, and its different z does
  // not matter.
  EXPECT_EQ(m.DeleteDuplicatePoints(0), 1);
  EXPECT_EQ(m.FirstPoint(), first);
  // Now 1.05 lies within 0.1 of 1 and goes too, which leaves (1, 1) and (3, 3).
  EXPECT_EQ(m.DeleteDuplicatePoints(0.1), 1);
  EXPECT_EQ(m.PointCount(), 2u);
}

}  // namespace
}  // namespace gx::tin

#include "engine/tin/tin_labels.h"

namespace gx::tin {
namespace {

// A zigzag running right in unit steps of x, so a label's x shows directly which segment it lies
// on.
std::vector<CTinIsoVertex> Line(int n) {
  std::vector<CTinIsoVertex> v;
  for (int i = 0; i < n; ++i) v.push_back({static_cast<double>(i), (i % 2) * 0.1});
  return v;
}

TEST(TinLabels, CountsByVertexCountAndKind) {
  struct Case {
    int vertices;
    bool closed;
    int labels;
  };
  // The pairs stand on either side of a threshold: a closed line gains its second label at 8
  // vertices, an open one its third at 6.
  for (const Case& c : {Case{7, true, 1}, Case{8, true, 2}, Case{5, false, 2}, Case{6, false, 3}})
    EXPECT_EQ(TinMakeIsolineLabels(Line(c.vertices), c.closed), c.labels) << c.vertices << c.closed;
  // The middle label of 6 vertices lies on the segment from vertex 3 to vertex 4.
  ASSERT_EQ(TinMakeIsolineLabels(Line(6), false), 3);
  // Vertices 3 and 4, counted from one, have x 2 and 3. The middle label is stored last, after
  // those of the two ends.
  EXPECT_DOUBLE_EQ(TinLabels()[2].x, 2.5);
  EXPECT_EQ(TinLabels()[2].alignment, 1);
  EXPECT_EQ(TinLabels()[0].alignment, 2);  // rightwards: the text stands before the start
  EXPECT_EQ(TinLabels()[1].alignment, 0);
}

TEST(TinLabels, UprightFlipRangeIsOpen) {
  // Straight up (pi/2) and straight down (3pi/2) stay; a leftward line turns.
  TinMakeIsolineLabels({{0, 0}, {0, 1}}, false);
  EXPECT_NEAR(TinLabels()[0].angle, M_PI / 2, 1e-12);
  TinMakeIsolineLabels({{0, 1}, {0, 0}}, false);
  EXPECT_NEAR(TinLabels()[0].angle, 3 * M_PI / 2, 1e-12);
  // The direction pi lies inside the open range and is turned to 0. The alignment becomes 0
  // instead of the 2 of a rightward start, so the text still stands outside the line.
  TinMakeIsolineLabels({{1, 0}, {0, 0}}, false);
  EXPECT_NEAR(TinLabels()[0].angle, 0, 1e-12);
  EXPECT_EQ(TinLabels()[0].alignment, 0);
}

TEST(TinLabels, TextUsesTheEngineNumberStyle) {
  EXPECT_EQ(TinIsolineLabelText(12.5), " 12.5 ");
  // A whole number keeps one decimal, and the label text has a space on each side.
  EXPECT_EQ(TinIsolineLabelText(7), " 7.0 ");
  EXPECT_EQ(FormatTinNumber(100, 5), "100.0");
  EXPECT_EQ(FormatTinNumber(-0.5, 5), "-0.5");
}

}  // namespace
}  // namespace gx::tin

namespace gx::tin {
namespace {
TEST(TinIsolines, AddedPointsWidenTheExtentsWithoutAnUpdate) {
  CTinModel m;
  CTinPoint* a = m.AddPointXYZ(0, 0, 0);
  CTinPoint* b = m.AddPointXYZ(0, 4, 2);
  CTinPoint* c = m.AddPointXYZ(4, 0, 4);
  m.AddTriangle(a, b, c, true);
  // Adding points alone has raised the upper z limit, without a call to UpdateExtents.
  EXPECT_EQ(m.extents[5], 4);
  EXPECT_EQ(m.GenerateIsolines(), 3);  // 1, 2, 3: levels 0 and 4 only touch a vertex
}
}  // namespace
}  // namespace gx::tin
