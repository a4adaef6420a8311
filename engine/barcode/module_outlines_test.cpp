/*
 * Checks the tracing of barcode module grids into closed outlines: the corner order, the winding
 * and what an inverted symbol yields. A grid drawn as text goes through Matrix, then through
 * Trace, which also drops vertices on straight runs, and SignedArea2 tells filled outlines
 * (negative) from holes (positive). The last two tests skip Trace and call the shape builder and
 * the barcode object directly.
 */
#include <gtest/gtest.h>

#include "engine/barcode/barcode.h"

namespace {

// Twice the signed area: positive counter-clockwise (y up).
double SignedArea2(const BarcodeOutline& o) {
  // Shoelace sum over the edges, the modulo closing the last vertex back to the first. A unit
  // square walked clockwise gives -2.
  double a = 0;
  for (std::size_t i = 0; i < o.size(); ++i) {
    const CGePoint& p = o[i];
    const CGePoint& q = o[(i + 1) % o.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a;
}

// Rows are joined without a separator, so each string must be exactly as long as the column count
// later passed with the matrix.
std::vector<std::uint8_t> Matrix(std::initializer_list<const char*> rows) {
  std::vector<std::uint8_t> m;
  for (const char* r : rows) {
    for (const char* c = r; *c; ++c) m.push_back(*c == '#' ? 1 : 0);
  }
  return m;
}

std::vector<BarcodeOutline> Trace(const std::vector<std::uint8_t>& m, int cols, int rows, bool invert = false) {
  std::vector<BarcodeOutline> out;
  // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(TraceModuleOutlines(m, cols, rows, invert, out));
  for (BarcodeOutline& o : out) RemoveCollinearVertices(o);
  return out;
}

TEST(ModuleOutlines, SingleModuleIsAClockwiseSquare) {
  const auto out = Trace(Matrix({"...", ".#.", "..."}), 3, 3);
  ASSERT_EQ(out.size(), 1u);
  // Rows grow towards negative y: the module in row 1, column 1 covers x 1 to 2 and y -1 to -2.
  EXPECT_EQ(out[0], (BarcodeOutline{{1, -2}, {1, -1}, {2, -1}, {2, -2}}));
  EXPECT_LT(SignedArea2(out[0]), 0);
}

TEST(ModuleOutlines, RunsMergeAndRingsKeepTheirHole) {
  const auto run = Trace(Matrix({"###"}), 3, 1);
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0].size(), 4u);  // the inner corners of the long sides are gone

  const auto ring = Trace(Matrix({"###", "#.#", "###"}), 3, 3);
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_LT(SignedArea2(ring[0]), 0);  // outer, clockwise
  EXPECT_GT(SignedArea2(ring[1]), 0);  // hole, counter-clockwise
  // The outer square has area 9 and the hole area 1, doubled and signed to -18 and 2.
  EXPECT_EQ(SignedArea2(ring[0]), -18);
  EXPECT_EQ(SignedArea2(ring[1]), 2);
}

TEST(ModuleOutlines, CornerTouchingModulesStayApart) {
  const auto out = Trace(Matrix({"#.", ".#"}), 2, 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].size(), 4u);
  EXPECT_EQ(out[1].size(), 4u);
}

TEST(ModuleOutlines, InvertedTracingStartsWithTheBorder) {
  const auto out = Trace(Matrix({"#.", ".."}), 2, 2, true);
  ASSERT_EQ(out.size(), 2u);
  // Border one module outside the symbol, clockwise; the dark module is a hole.
  EXPECT_EQ(out[0], (BarcodeOutline{{-1, 1}, {3, 1}, {3, -3}, {-1, -3}}));
  EXPECT_GT(SignedArea2(out[1]), 0);
  EXPECT_EQ(SignedArea2(out[1]), 2);
}

TEST(ModuleOutlines, SquaresWithInvertPutTheFrameFirst) {
  std::vector<BarcodeOutline> out;
  BarcodeModuleShapes(Matrix({"#.", ".#"}), 2, 2, 2, true, out);
  ASSERT_EQ(out.size(), 3u);
  // The frame here is the symbol's own 2 by 2 box, without the extra module that inverted tracing
  // adds around it.
  EXPECT_EQ(out[0], (BarcodeOutline{{0, 0}, {2, 0}, {2, -2}, {0, -2}}));
  EXPECT_EQ(out[2], (BarcodeOutline{{1, -1}, {2, -1}, {2, -2}, {1, -2}}));
  out.clear();
  BarcodeModuleShapes(Matrix({"#"}), 1, 1, 1, false, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].size(), 128u);
  EXPECT_LT(SignedArea2(out[0]), 0);
}

TEST(ModuleOutlines, TooFewOutlinesFailWithStatusFiveAndKeepThem) {
  CGeBarcode g;
  g.width = 4;
  g.moduleSize = 2;
  // Two modules touching at a corner are refused, while the four separate ones below are accepted.
  EXPECT_FALSE(g.AddMatrixOutlines(Matrix({"#.", ".#"}), 2, 2, 2));
  EXPECT_EQ(g.status, gx::kBarcodeTooFewOutlines);
  CGeBarcode ok;
  ok.moduleSize = 2;
  EXPECT_TRUE(ok.AddMatrixOutlines(Matrix({"#.#", "...", "#.#"}), 3, 3, 2));
}

}  // namespace
