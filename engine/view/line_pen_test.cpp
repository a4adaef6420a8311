/*
 * Checks the pen's walk by counting and comparing the polylines a recording device receives,
 * either from the pen directly or through the window's DrawRunWithPen. Further tests cover the
 * parsing of bracketed linetype elements and the compiling of whole linetypes into pens, where a
 * stub glyph provider stands in for real fonts.
 */
#include "engine/view/line_pen.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/drawing.h"
#include "engine/view/glyph_provider.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/window.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

class LinePenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win.SetPixelSize(100, 100, false);
    win.ZoomBox({0, 0, 10, 10});  // 0.1 per pixel
  }
  GxWindow win;
  GxRecordingPaintDevice dc{100, 100};
};

TEST_F(LinePenTest, SixteenElementsKeepTheFirstFifteen) {
  GxLinePen pen;
  // The lengths run 1 to 16; without the last one they add up to 15 * 16 / 2 = 120.
  for (int i = 0; i < 16; ++i) pen.AddDash(i + 1);
  EXPECT_EQ(pen.Count(), 15);
  EXPECT_DOUBLE_EQ(pen.SumLength(), 120.0);
  pen.Clear();
  pen.AddGap(-2);  // lengths are kept as absolute values
  EXPECT_DOUBLE_EQ(pen.At(0).length, 2.0);
  EXPECT_EQ(pen.At(0).kind, GxLinePen::kGap);
}

TEST_F(LinePenTest, TinySegmentIsSkippedWithoutMovingThePosition) {
  GxLinePen pen;
  pen.AddDash(1);
  pen.AddGap(1);
  pen.SumLength();
  pen.Begin({1, 1}, 1.0, 0.0);
  // The move of 1e-7 is below LineTo's limit of 1e-6, so the pen stays at (1, 1) and the next call
  // draws from there.
  pen.LineTo(dc, win, {1 + 1e-7, 1}, false);
  EXPECT_TRUE(dc.calls.empty());
  pen.LineTo(dc, win, {1.5, 1}, false);
  ASSERT_EQ(dc.calls.size(), 1u);
  EXPECT_EQ(dc.calls[0].points[0], win.WorldToPixel(1, 1));
}

// Patterns that cannot advance (a length not a number, no scale) or that the
// coordinates cannot resolve (a far line) end their walk and draw the rest solid, up
// to the target.
TEST_F(LinePenTest, PatternsThatCannotAdvanceDrawTheRestSolid) {
  struct Case {
    double dash, gap, scale;
    CGePoint from, to;
    std::size_t calls;
  };
  const double nan = std::nan("");
  // The first two cases have no usable pattern length and give one solid line. At 1e17 a step of
  // 0.001 is lost in rounding: two dashes are drawn on the spot, then the count of motionless
  // steps passes 2 and the third call is the solid rest. The last case is an ordinary walk with
  // dashes at 1 to 2, 3 to 4 and 5 to 5.5.
  const Case cases[] = {{1, nan, 1.0, {1, 1}, {5, 1}, 1},
                        {1, 1, 0.0, {1, 1}, {5, 1}, 1},
                        {1e-3, 1e-3, 1.0, {1e17, 1}, {1e17 + 4096, 1}, 3},
                        {1, 1, 1.0, {1, 1}, {5.5, 1}, 3}};
  for (const Case& c : cases) {
    GxLinePen pen;
    pen.AddDash(c.dash);
    pen.AddGap(c.gap);
    pen.SumLength();
    dc.calls.clear();
    pen.Begin(c.from, c.scale, 0.0);
    pen.LineTo(dc, win, c.to, false);
    ASSERT_EQ(dc.calls.size(), c.calls) << c.dash << " " << c.gap << " " << c.scale;
    EXPECT_EQ(dc.calls.back().points[1], win.WorldToPixel(c.to));
  }
}

TEST_F(LinePenTest, DotFallingOnAVertexIsDrawnOnce) {
  GxLinePen pen;
  pen.AddDash(1);
  pen.AddDot();
  pen.AddGap(1);
  pen.SumLength();
  // The dash ends exactly on the vertex (2, 1). The dot is drawn while the first edge is walked,
  // and the gap is then cut with its full length of 1 left, so the second edge starts in the gap
  // and not with the dot again.
  const CGePoint run[3] = {{1, 1}, {2, 1}, {2, 4}};
  win.DrawRunWithPen(dc, pen, 1.0, run, 3, false);
  int dotsAtVertex = 0;
  const GxPixel v = win.WorldToPixel(2, 1);
  for (const auto* c : dc.Of(Op::kPolyline))
    if (c->points.size() == 2 && c->points[0] == v && c->points[1] == GxPixel{v.x + 1, v.y + 1}) ++dotsAtVertex;
  EXPECT_EQ(dotsAtVertex, 1);
}

TEST_F(LinePenTest, ClosedRunEndingInAGapAfterADotGetsADot) {
  GxLinePen pen;
  pen.AddDot();
  pen.AddGap(3);
  pen.SumLength();
  // The third edge ends with a dot at (1, 3) and a gap that has all 3 units left. The closing edge
  // is only 2 long, so it lies wholly in that gap.
  const CGePoint sq[4] = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
  win.DrawRunWithPen(dc, pen, 1.0, sq, 4, true);
  const auto lines = dc.Of(Op::kPolyline);
  ASSERT_FALSE(lines.empty());
  // Dots fall at 0, 3 and 6 along the 8-unit outline; the last gap starts at
  // (1, 3) and is cut by the end of the run: element 0 marks its start.
  const GxPixel gapStart = win.WorldToPixel(1, 3);
  EXPECT_EQ(lines.back()->points[0], gapStart);
}

}  // namespace

namespace {

TEST(LinetypeElementTextTest, ParsesTextAndShapeElements) {
  GxLinetypeElementText el;
  ASSERT_TRUE(ParseLinetypeElementText(u"[\"GAS\",STANDARD,S=.1,R=90,X=-0.1,Y=-.05]", el));
  EXPECT_TRUE(el.textStyle);
  EXPECT_EQ(el.text, u"GAS");
  EXPECT_EQ(el.fontName, u"STANDARD");
  EXPECT_DOUBLE_EQ(el.scale, 0.1);
  // R is given in degrees and stored in radians.
  EXPECT_NEAR(el.rotation, 1.5707963267948966, 1e-12);
  EXPECT_DOUBLE_EQ(el.x, -0.1);
  EXPECT_DOUBLE_EQ(el.y, -0.05);
  // The same object is parsed into again, so the text flag from the first element must be
  // overwritten. An unquoted name means a shape, and the keys are accepted in lower case too.
  ASSERT_TRUE(ParseLinetypeElementText(u"[CIRC1,ltypeshp.shx,x=-.1,s=.2]", el));
  EXPECT_FALSE(el.textStyle);
  EXPECT_EQ(el.text, u"CIRC1");
  EXPECT_EQ(el.fontName, u"ltypeshp.shx");
  EXPECT_DOUBLE_EQ(el.scale, 0.2);
  // Text without brackets and empty brackets are both refused.
  EXPECT_FALSE(ParseLinetypeElementText(u"GAS", el));
  EXPECT_FALSE(ParseLinetypeElementText(u"[]", el));
}

// Stub provider: adds one closed outline per call for the font STANDARD and fails for others. The
// advance is 1.5 whatever the height, which gives the test a known distance between glyphs.
bool SquareGlyphs(GxDrawing*, const GxGlyphRequest& r, std::vector<std::vector<CGePoint>>& out, double& advance) {
  if (r.fontName != u"STANDARD") return false;
  const double h = r.height;
  out.push_back({r.at, {r.at.x + h, r.at.y}, {r.at.x + h, r.at.y + h}, r.at});
  advance = 1.5;
  return true;
}

TEST(LinetypeGlyphTest, TextElementsBecomeShapesAndMissingFontsDots) {
  GxDrawing d;
  d.InitNew();
  GxDbLinetype* gas = d.Linetypes().Add(u"GAS", u"1,-0.5,[\"AB\",STANDARD,S=.2],-0.5", u"gas");
  GxDbLinetype* bad = d.Linetypes().Add(u"BAD", u"1,-0.5,[\"AB\",NOFONT,S=.2],-0.5", u"bad");
  ASSERT_NE(gas, nullptr);
  ASSERT_NE(bad, nullptr);
  GxWindow win;
  RegisterGlyphProvider(&SquareGlyphs);
  // The glyphs are fetched while the pens are compiled, so the provider is needed only around this
  // call. It is taken out again at once to keep the stub from reaching other tests.
  win.CompileLinePens(&d, true);
  RegisterGlyphProvider(nullptr);
  const GxLinePen* g = win.PenOf(gas);
  ASSERT_NE(g, nullptr);
  // dash, gap, two glyph shapes, gap
  ASSERT_EQ(g->Count(), 5);
  EXPECT_EQ(g->At(2).kind, GxLinePen::kShape);
  EXPECT_EQ(g->At(3).kind, GxLinePen::kShape);
  // The expected start is 0.3, the advance of 1.5 times S=.2. The dash and gap before the text do
  // not count, since shape points are relative to the pattern position.
  EXPECT_DOUBLE_EQ(g->At(3).points[0].x, 0.2 * 1.5);  // second glyph after the advance
  const GxLinePen* b = win.PenOf(bad);
  ASSERT_EQ(b->Count(), 4);
  // The failed text becomes a single dot instead of one shape per letter, hence four elements and
  // not five.
  EXPECT_EQ(b->At(2).kind, GxLinePen::kDot);
  // Compiling without a drawing drops the pens, even though the linetype itself still exists.
  win.CompileLinePens(nullptr, false);
  EXPECT_EQ(win.PenOf(gas), nullptr);
}

}  // namespace
