/*
 * Checks flattening, placement and paint flags of single glyphs built in memory with FromOutline.
 * The outlines use an em unit of 1, so the coordinates written here are the font units the methods
 * work on, and the expected values can be worked out by hand. Points wraps GetPoints and turns a
 * refused index into an empty list.
 */
#include "engine/text/font_char.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/paint_buf.h"
#include "shared/geometry/ge_polyline.h"

namespace {

// One polyline with on-curve flags, in font units.
std::unique_ptr<CQvFontChar> Curve(std::vector<CGePoint> pts, std::vector<std::uint8_t> flags) {
  return CQvFontChar::FromOutline(pts, flags, {static_cast<std::uint32_t>(pts.size())}, 1.0, 1.0, 1.2);
}

std::vector<CGePoint> Points(const CQvFontChar& ch, int index, int detail, const CQvGlyphPlace& place = {}) {
  // GetPoints writes without knowing the size of its target, so the full kMaxFlatPoints are
  // provided and trimmed afterwards.
  std::vector<CGePoint> out(kMaxFlatPoints);
  int n = 0;
  if (!ch.GetPoints(place, index, out.data(), n, detail)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TEST(GlyphFlattening, ChordsAndSamplesOfQuadraticSpans) {
  // on, off, off, on: two spans meeting at the implied point between the controls.
  auto ch = Curve({{0, 0}, {0, 1}, {1, 1}, {1, 0}}, {1, 0, 0, 1});
  // The three points are the start, the midpoint (0.5, 1) of the two controls, and the end.
  const auto chords = Points(*ch, 0, 1);
  ASSERT_EQ(chords.size(), 3u);
  EXPECT_EQ(chords[1], CGePoint(0.5, 1.0));
  EXPECT_EQ(chords[2], CGePoint(1.0, 0.0));
  const auto samples = Points(*ch, 0, 4);
  ASSERT_EQ(samples.size(), 9u);  // 4 per span and the end point
  EXPECT_EQ(samples[0], CGePoint(0, 0));
  EXPECT_EQ(samples[4], CGePoint(0.5, 1.0));
  EXPECT_NEAR(samples[2].x, 0.125, 1e-12);  // t = 1/2 of the first span
  EXPECT_NEAR(samples[2].y, 0.75, 1e-12);
}

TEST(GlyphFlattening, AClosedContourDoesNotRepeatItsStart) {
  // The last point is 0.00001 from the first, inside the 0.0001 tolerance, so only (0,0) and (1,0)
  // remain. The open variant below ends at (2,0) and keeps its end.
  auto closed = Curve({{0, 0}, {0.5, 1}, {1, 0}, {0, 0.00001}}, {1, 0, 1, 1});
  const auto pts = Points(*closed, 0, 1);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts.back(), CGePoint(1, 0));
  CGePolyline line;
  ASSERT_TRUE(closed->GetPolyline({}, 0, line, 1));
  EXPECT_FALSE(line.IsClosed());  // two points only
  auto open = Curve({{0, 0}, {0.5, 1}, {1, 0}, {2, 0}}, {1, 0, 1, 1});
  const auto ends = Points(*open, 0, 1);
  EXPECT_EQ(ends.back(), CGePoint(2, 0));
}

TEST(GlyphPlacement, MirroringSlantAndRotation) {
  auto ch = CQvFontChar::FromOutline({{0.5, 1.0}}, {}, {1}, 1.0, 1.0, 1.0);
  CQvGlyphPlace g;
  // x is 10 + 2 * 0.5 * 0.5 = 10.5, and y is 20 - 2 = 18.
  g.Set({10, 20}, 2.0, 0.5, 0.0, 0.0, true, false, 0.0);
  CGePoint p;
  int flag = 0;
  ASSERT_TRUE(ch->TransformPoint(g, 0, p, flag));
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(p, CGePoint(10.5, 18.0));  // upside down: below the base line
  // The slant term is the scaled height 2 times the tangent 0.25, which is 0.5.
  g.Set({10, 20}, 2.0, 0.5, 0.0, std::atan(0.25), false, true, 0.0);
  ch->TransformPoint(g, 0, p, flag);
  EXPECT_NEAR(p.x, 10 - 0.5 - 0.5, 1e-12);  // backwards, the slant term subtracted
  EXPECT_NEAR(p.y, 22.0, 1e-12);
  // A quarter turn about the origin takes (0.5, 1) to (-1, 0.5).
  g.Set({0, 0}, 1.0, 1.0, M_PI / 2, 0.0, false, false, 0.0);
  ch->TransformPoint(g, 0, p, flag);
  EXPECT_NEAR(p.x, -1.0, 1e-12);
  EXPECT_NEAR(p.y, 0.5, 1e-12);
  CGePoint next, end;
  // The scale along the base line is 2 * 1.5 = 3; the spacing of 0.1 counts for the next origin
  // but not for the glyph end.
  g.Set({0, 0}, 2.0, 1.5, 0.0, 0.0, false, false, 0.1);
  ch->NextOrigin(g, next, &end);
  EXPECT_NEAR(next.x, 3.0 * 1.1, 1e-12);
  EXPECT_NEAR(end.x, 3.0, 1e-12);
}

TEST(GlyphPlacement, CellBoxAndPolylineIndexLimits) {
  // No polylines and width 0: detail 1 finds nothing, while detail 0 still gives a box, 0.01 wide.
  auto space = CQvFontChar::FromOutline({}, {}, {}, 1.0, 0.0, 0.5);
  EXPECT_TRUE(Points(*space, 0, 1).empty());
  const auto box = Points(*space, 0, 0);
  ASSERT_EQ(box.size(), 4u);
  EXPECT_DOUBLE_EQ(box[2].x, 0.01);
  EXPECT_TRUE(Points(*space, 1, 0).empty());
  // The second polyline starts at point 2, which is found by adding up the counts before it.
  auto two = CQvFontChar::FromOutline({{0, 0}, {1, 1}, {0, 1}, {1, 0}}, {}, {2, 2}, 1.0, 1.0, 1.0);
  EXPECT_EQ(Points(*two, 1, 1).size(), 2u);
  EXPECT_TRUE(Points(*two, 2, 1).empty());
  CGePolyline cell;
  ASSERT_TRUE(two->GetPolyline({}, 0, cell, 0));
  // Four corners and the repeated first one.
  EXPECT_EQ(cell.Count(), 5u);
}

TEST(GlyphPaint, RunFlagsOfFilledGroups) {
  auto three = CQvFontChar::FromOutline({{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 0}, {1, 1}}, {},
                                        {3, 3, 3}, 1.0, 1.0, 1.0);
  auto one = CQvFontChar::FromOutline({{0, 0}, {1, 0}, {1, 1}}, {}, {3}, 1.0, 1.0, 1.0);
  // `runs` lists the expected flags in order. For 15 the last run is closed, last and outline, 1 +
  // 4 + 8 = 13; for 17 the filled flag gives 21.
  struct Case {
    const CQvFontChar* ch;
    int flags;
    std::vector<int> runs;
  } cases[] = {
      {three.get(), 17, {3, 1, 21}},
      {one.get(), 7, {7}},
      {three.get(), 0, {0, 0, 0}},
      {three.get(), 1, {1, 1, 1}},
      {three.get(), 15, {3, 1, 13}},
  };
  for (const Case& c : cases) {
    GxPaintBuf buf(10000, 100);
    buf.Reset();
    GxPaintSubBuf* sub = buf.UseSubBuf();
    EXPECT_EQ(c.ch->Paint({}, buf, sub, c.flags, 1), static_cast<int>(c.runs.size()));
    std::vector<int> got;
    for (const GxPaintRun& r : sub->runs) got.push_back(r.flags);
    EXPECT_EQ(got, c.runs) << c.flags;
  }
  // Detail 0: the cell box as one closed run.
  GxPaintBuf buf(10000, 100);
  buf.Reset();
  // Detail 0 ignores the fill flags in 17 and the three polylines alike.
  EXPECT_EQ(three->Paint({}, buf, nullptr, 17, 0), 1);
  EXPECT_EQ(buf.runs[0].count, 4);
  EXPECT_EQ(buf.runs[0].flags, kRunClosed);
}

}  // namespace
