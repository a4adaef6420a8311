/*
 * Exercises the segment, point and polyline lists: chaining, grids, searching, splitting, and
 * reading a binary record from memory. Expected values are worked out by hand, and the record
 * tests take their bytes from fixture files or write them with CQvStream. Failure cases check what
 * remains in the list as well as the result, since callers can see a partly read record or a grid
 * that was kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/item_line_list.h"
#include "shared/geometry/item_pline_list.h"
#include "shared/geometry/item_point_list.h"
#include "shared/util/qv_stream.h"

namespace {

std::vector<CGePoint> Points(const CGePolyline& l) {
  std::vector<CGePoint> out;
  for (CGeVertex* v = l.First(); v != nullptr; v = v->NextVertex()) out.push_back(v->Point());
  return out;
}

// A file that cannot be opened yields an empty vector, not an error, so a size check is what tells
// a missing fixture from a bad record.
std::vector<unsigned char> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(CV_TESTDATA) + "/geometry/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ItemListTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGeContext(); }
};

TEST_F(ItemListTest, ChainJoinsAfterTurningTheChain) {
  CItemLineList items;
  items.AddSegment(0, 0, 1, 0);
  items.AddSegment(2, 0, 1, 0);
  items.AddSegment(1, 1, 0, 0);
  CGePolyline l;
  std::uint64_t count = 0;
  // The first segment leaves (1, 0) free, and the second joins there by its end, adding (2, 0).
  // Nothing meets (2, 0), so the chain is reversed and the third segment joins at (0, 0).
  EXPECT_FALSE(items.ChainToPolyline(1e-6, l, &count));
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(Points(l), (std::vector<CGePoint>{{2, 0}, {1, 0}, {0, 0}, {1, 1}}));
  EXPECT_TRUE(items.IsEmpty());
}

TEST_F(ItemListTest, FourSquareEdgesChainToOneClosedList) {
  CItemLineList items;
  items.AddBoxEdges(GxExtents{0, 0, 1, 1});
  CGePolyline l;
  std::uint64_t count = 0;
  EXPECT_FALSE(items.ChainToPolyline(1e-6, l, &count));
  // Two points come from the first edge and one from each of the other three. The fifth repeats
  // the first and is dropped on closing, so four vertices remain.
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(l.Count(), 4u);
  EXPECT_TRUE(l.IsClosed());
}

TEST_F(ItemListTest, LeftoverSegmentStaysInTheList) {
  CItemLineList items;
  items.AddSegment(0, 0, 1, 0);
  items.AddSegment(1, 0, 1, 1);
  items.AddSegment(5, 5, 6, 6, 42);
  CGePolyline l;
  // True reports the distant segment as left over. The second call uses it up and returns false,
  // which ends a caller's loop.
  EXPECT_TRUE(items.ChainToPolyline(1e-6, l));
  ASSERT_EQ(items.Count(), 1u);
  EXPECT_EQ(items.First()->userValue, 42);
  CGePolyline next;
  EXPECT_FALSE(items.ChainToPolyline(1e-6, next));
  EXPECT_EQ(next.Count(), 2u);
}

TEST_F(ItemListTest, LineListExtentsAndSegments) {
  CItemLineList items;
  // Starts with non-zero values so that the empty list has to overwrite them.
  GxExtents e{1, 1, 1, 1};
  items.GetExtents(e);
  EXPECT_TRUE(e.IsEmpty());
  items.AddSegment(3, 0, -1, 2);
  items.AddSegment(0, 5, 1, 1);
  items.GetExtents(e);
  EXPECT_EQ(e, (GxExtents{-1, 0, 3, 5}));
  CGePolyline tri;
  tri.AddVertex({0, 0});
  tri.AddVertex({1, 0});
  tri.AddVertex({0, 1});
  tri.SetClosed(true);
  CItemLineList segs;
  // Two edges between neighbours and the closing one.
  EXPECT_EQ(tri.ToSegmentList(segs), 3);
}

TEST_F(ItemListTest, PointListExtentsAndGrid) {
  CItemPointList pts;
  pts.UpdateExtents();
  EXPECT_EQ(pts.pointCount, 0);
  // Without points there are no extents to divide, so the grid is refused.
  EXPECT_FALSE(pts.BuildGrid(1));
  pts.Add({1, 5});
  pts.Add({-2, 3});
  pts.Add({4, 4});
  pts.UpdateExtents();
  EXPECT_EQ(pts.pointCount, 3);
  EXPECT_EQ(pts.extents, (GxExtents{-2, 3, 4, 5}));
}

TEST_F(ItemListTest, GridDimensionsTable) {
  // Sizes are divided into cells of side 1. A height of 2 is refused and 3 accepted; a width of
  // 10.0005 still fits ten columns, while 10.002 needs an eleventh.
  struct Case {
    double width, height;
    bool ok;
    std::int64_t cols, rows;
  } cases[] = {{10, 2, false, 0, 0}, {10, 3, true, 10, 3}, {10.0005, 3, true, 10, 3}, {10.002, 3, true, 11, 3}};
  for (const Case& c : cases) {
    CItemPointList pts;
    pts.AddXYZ(0, 0, 1);
    pts.AddXYZ(c.width, c.height, 2);
    pts.UpdateExtents();
    ASSERT_EQ(pts.BuildGrid(1), c.ok) << c.width << "x" << c.height;
    if (!c.ok) continue;
    EXPECT_EQ(pts.columns, c.cols);
    EXPECT_EQ(pts.rows, c.rows);
    EXPECT_EQ(pts.cellCount, c.cols * c.rows);
    // Centred on the extents.
    EXPECT_NEAR(pts.gridBox.Centre().x, c.width / 2, 1e-12);
    EXPECT_NEAR(pts.gridBox.Centre().y, c.height / 2, 1e-12);
    // The point on the upper boundary is in the last cell.
    CItemPointCell* last = pts.GetCell(pts.cellCount - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->pointCount, 1);
    // Valid indices run from 0 to cellCount - 1; the count itself gives null.
    EXPECT_EQ(pts.GetCell(pts.cellCount), nullptr);
  }
}

TEST_F(ItemListTest, AbsurdGridIsRefusedAndTheOldOneStays) {
  CItemPointList pts;
  pts.AddXYZ(0, 0, 1);
  pts.AddXYZ(10, 10, 1);
  pts.UpdateExtents();
  ASSERT_TRUE(pts.BuildGrid(1));
  EXPECT_FALSE(pts.BuildGrid(1e-6));  // 10^14 cells
  EXPECT_EQ(pts.columns, 10);
  // Index 99 is the last cell of the 10 by 10 grid, so the earlier grid is still usable after the
  // refusal.
  EXPECT_NE(pts.GetCell(99), nullptr);
  // A point added after the extents were taken stays inside the grid's cells.
  pts.AddXYZ(1e300, -5, 3);
  ASSERT_TRUE(pts.BuildGrid(1));
  // The far point is held to column 9 and row 0, which is cell 9 when cells are numbered row by
  // row.
  EXPECT_EQ(pts.GetCell(9)->pointCount, 1);
}

TEST_F(ItemListTest, FindNearIsStrictWithAndWithoutGrid) {
  CItemPointList pts;
  // Puts each point in the middle of a unit cell; the one with value 3 is at (3.5, 3.5).
  for (int i = 0; i <= 10; ++i) pts.AddXYZ(i + 0.5, (i % 4) + 0.5, i);
  CItemPoint* plain = pts.FindNear({3.6, 3.5}, 0.2);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->value, 3);
  EXPECT_EQ(pts.FindNear({3.7, 3.5}, 0.2), nullptr);  // exactly at the tolerance
  pts.AddXYZ(0, 0, 0);  // corners that put the cell borders on whole numbers
  pts.AddXYZ(11, 4, 0);
  pts.UpdateExtents();
  ASSERT_TRUE(pts.BuildGrid(1));
  EXPECT_EQ(pts.columns, 11);
  // The point (3.5, 3.5) is only 0.5 away and within 0.6, so the null comes from the grid lookup
  // and not from the distance.
  EXPECT_EQ(pts.FindNear({3.5, 3.0}, 0.6), nullptr);  // on a cell border: in no cell
  CItemPoint* viaGrid = pts.FindNear({3.6, 3.5}, 0.2);
  ASSERT_NE(viaGrid, nullptr);
  EXPECT_EQ(viaGrid->value, 3);
  EXPECT_EQ(pts.FindNear({30, 30}, 0.2), nullptr);
  EXPECT_GT(pts.valuedCells, 0);
  pts.Clear();
  // Clearing the points also drops the grid, so no cell can refer to a deleted point.
  EXPECT_EQ(pts.GetCell(0), nullptr);
  EXPECT_EQ(pts.columns, 0);
}

TEST_F(ItemListTest, SortUniqueByValue) {
  CItemPointList a;
  for (double v : {3.0, 1.0, 3.0, 2.0}) a.AddXYZ(0, 0, v);
  // The result tells whether the order changed, not whether duplicates went: below, 1, 1, 2 loses
  // an item but was already in order, so it gives false.
  EXPECT_TRUE(a.SortUniqueByValue());
  std::vector<double> values;
  for (CItemPoint* p = a.First(); p != nullptr; p = p->NextPoint()) values.push_back(p->value);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
  CItemPointList b;
  for (double v : {1.0, 1.0, 2.0}) b.AddXYZ(0, 0, v);
  EXPECT_FALSE(b.SortUniqueByValue());
  EXPECT_EQ(b.Count(), 2u);
}

TEST_F(ItemListTest, PlineItemsAndWholeListOperations) {
  CItemPlineList list;
  // The points are 5e-8 apart, under the tolerance, so the item keeps just one vertex.
  const CGePoint twin[2] = {{1, 1}, {1, 1 + 5e-8}};
  EXPECT_EQ(list.AddSegment(twin)->Count(), 1u);
  const CGePoint quad[4] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  CItemPline* q = list.AddQuad(quad);
  EXPECT_TRUE(q->IsClosed());
  q->userValue = 9;
  CItemPline* hole = list.AddNew(5);
  hole->AddVertex({0.5, 0.25});
  hole->AddVertex({0.5, 0.75});
  hole->AddVertex({1, 0.75});
  hole->SetClosed(true);
  // Areas are added without regard to nesting: 2 for the quad and 0.5 * 0.5 / 2 = 0.125 for the
  // triangle inside it.
  EXPECT_DOUBLE_EQ(list.GetArea(), 2 + 0.125);
  // One vertex from the collapsed segment, four from the quad and three from the triangle.
  EXPECT_EQ(list.CountVertices(), 8u);
  GxExtents e;
  list.GetExtents(e);
  EXPECT_EQ(e, (GxExtents{0, 0, 2, 1}));
  EXPECT_TRUE(list.CrossesRect(GxExtents{1.9, 0.4, 2.1, 0.6}));
  CItemPlineList copy;
  EXPECT_EQ(copy.CopyFrom(list), 3u);
  // Copies start with the value 0; the 9 and 5 of the source items are not carried over.
  for (CItemPline* p = copy.First(); p != nullptr; p = p->NextPline()) EXPECT_EQ(p->userValue, 0u);
  copy.SetAllUserValues();
  EXPECT_EQ(copy.First()->userValue, 278u);
  CItemLineList bounds;
  // Four quad edges and three triangle edges.
  EXPECT_EQ(list.ToBoundaryLines(bounds), 7u);  // single-vertex item gives none
}

TEST_F(ItemListTest, ClipboardRecordReadsFromFixture) {
  std::vector<unsigned char> bytes = ReadFixture("gxplines_two_items.bin");
  // The leading counts and six doubles take 64 bytes and the two item heads 32, which leaves 80
  // bytes for five points of 16 bytes each.
  ASSERT_EQ(bytes.size(), 176u);
  CItemPlineList list;
  // An old item that must be gone after the read.
  list.AddNew(99);
  ASSERT_TRUE(list.ReadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(list.headerValue, 7u);
  EXPECT_EQ(list.headerDoubles[5], 6.5);
  ASSERT_EQ(list.Count(), 2u);
  CItemPline* a = list.First();
  EXPECT_EQ(a->userValue, 11u);
  EXPECT_EQ(Points(*a), (std::vector<CGePoint>{{0, 0}, {1, 0}}));  // repetition dropped
  EXPECT_FALSE(a->IsClosed());
  EXPECT_EQ(a->NextPline()->userValue, 12u);
}

TEST_F(ItemListTest, TruncatedClipboardRecordFailsWithinItsBlock) {
  std::vector<unsigned char> bytes = ReadFixture("gxplines_truncated.bin");
  ASSERT_EQ(bytes.size(), 164u);
  // Copy into a block of exactly that size so a sanitizer sees any read past it.
  std::unique_ptr<unsigned char[]> block(new unsigned char[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), block.get());
  CItemPlineList list;
  EXPECT_FALSE(list.ReadFromMemory(block.get(), bytes.size()));
  ASSERT_EQ(list.Count(), 1u);  // the complete first item stays
  EXPECT_EQ(list.First()->userValue, 11u);
}

TEST_F(ItemListTest, EveryTruncationOfTheRecordFailsCleanly) {
  std::vector<unsigned char> bytes = ReadFixture("gxplines_two_items.bin");
  for (std::size_t len = 0; len < bytes.size(); ++len) {
    std::unique_ptr<unsigned char[]> block(new unsigned char[len + 1]);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(len), block.get());
    CItemPlineList list;
    EXPECT_FALSE(list.ReadFromMemory(block.get(), len)) << len;
    // An item is appended only once its points have been read in full, so no prefix can yield more
    // than the first of the two.
    EXPECT_LE(list.Count(), 1u) << len;
  }
}

TEST_F(ItemListTest, HugeVertexCountIsRefusedBeforeReading) {
  CQvStream out;
  ASSERT_TRUE(out.OpenMemoryWrite());
  out.WriteInt64(1);
  out.WriteInt64(0);
  for (int i = 0; i < 6; ++i) out.WriteDouble(0);
  out.WriteInt64(3);
  // At 16 bytes a point, 2^60 points come to 2^64 bytes, which wraps to 0 in 64 bits. A check that
  // multiplied would let this count through.
  out.WriteInt64(INT64_C(1) << 60);
  out.WriteDouble(1);
  std::vector<uint8_t> bytes = out.TakeMemory();
  CItemPlineList list;
  EXPECT_FALSE(list.ReadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(list.Count(), 0u);
}

TEST_F(ItemListTest, EmptyRecordClearsAndKeepsHeader) {
  CQvStream out;
  ASSERT_TRUE(out.OpenMemoryWrite());
  out.WriteInt64(0);
  out.WriteInt64(3);
  for (int i = 0; i < 6; ++i) out.WriteDouble(i);
  std::vector<uint8_t> bytes = out.TakeMemory();
  CItemPlineList list;
  list.AddNew(1);
  // A count of zero is a valid record: the old item goes and the header value 3 is stored.
  ASSERT_TRUE(list.ReadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.headerValue, 3u);
  EXPECT_FALSE(list.ReadFromMemory(nullptr, 0));
}

TEST_F(ItemListTest, BowTieSplitsAtItsCrossing) {
  CGePolyline bow;
  for (CGePoint p : {CGePoint{0, 0}, CGePoint{2, 2}, CGePoint{2, 0}, CGePoint{0, 2}}) bow.AddVertex(p);
  bow.SetClosed(true);
  CItemPlineList pieces;
  // Four edges, less the two that cross, plus their four halves.
  ASSERT_EQ(bow.SplitAtCrossings(pieces), 6);
  // The untouched edges first, then the four halves meeting at (1, 1).
  std::vector<std::vector<CGePoint>> got;
  for (CItemPline* p = pieces.First(); p != nullptr; p = p->NextPline()) got.push_back(Points(*p));
  std::vector<std::vector<CGePoint>> expected = {{{2, 2}, {2, 0}}, {{0, 2}, {0, 0}}, {{0, 0}, {1, 1}},
                                                 {{1, 1}, {2, 2}}, {{2, 0}, {1, 1}}, {{1, 1}, {0, 2}}};
  EXPECT_EQ(got, expected);

  CGePolyline tri;
  for (CGePoint p : {CGePoint{0, 0}, CGePoint{2, 0}, CGePoint{1, 1}}) tri.AddVertex(p);
  tri.SetClosed(true);
  CItemPlineList untouched;
  untouched.AddNew(3);
  // Three segments are below the minimum, and the output keeps the item it already had.
  EXPECT_EQ(tri.SplitAtCrossings(untouched), 0);
  EXPECT_EQ(untouched.Count(), 1u);
}

TEST_F(ItemListTest, DivideIntoEqualParts) {
  CGePolyline l;
  l.AddVertex({0, 0});
  l.AddVertex({10, 0});
  CItemPlineList parts;
  // One part and 1001 parts are both refused, and nothing is added to the output.
  EXPECT_EQ(l.DivideIntoParts(1, parts), 0);
  EXPECT_EQ(l.DivideIntoParts(1001, parts), 0);
  ASSERT_EQ(l.DivideIntoParts(4, parts), 4);
  std::vector<std::vector<CGePoint>> got;
  for (CItemPline* p = parts.First(); p != nullptr; p = p->NextPline()) got.push_back(Points(*p));
  std::vector<std::vector<CGePoint>> expected = {
      {{0, 0}, {2.5, 0}}, {{2.5, 0}, {5, 0}}, {{5, 0}, {7.5, 0}}, {{7.5, 0}, {10, 0}}};
  EXPECT_EQ(got, expected);
}

TEST_F(ItemListTest, PointOppositeAcrossASquare) {
  CGePolyline sq;
  for (CGePoint p : {CGePoint{0, 0}, CGePoint{4, 0}, CGePoint{4, 2}, CGePoint{0, 2}}) sq.AddVertex(p);
  sq.SetClosed(true);
  sq.UpdateRunningLengths();
  CGePoint opp, on;
  // Distance 1 lies on the bottom side, and the probe crosses the 2-high rectangle to its top. The
  // 0 sets no reach, while the 1.5 used below falls short of 2.
  ASSERT_TRUE(sq.GetPointOpposite(1, 0, opp, &on));
  EXPECT_EQ(on, CGePoint(1, 0));
  EXPECT_NEAR(opp.x, 1, 1e-12);
  EXPECT_NEAR(opp.y, 2, 1e-12);
  EXPECT_FALSE(sq.GetPointOpposite(1, 1.5, opp));  // probe too short
  sq.SetClosed(false);
  EXPECT_FALSE(sq.GetPointOpposite(1, 0, opp));
}

TEST_F(ItemListTest, PointOppositeOnASlantedOutlineSkipsItsOwnPoint) {
  // A rotated rectangle: the probe's own start on the outline must not count as
  // the opposite point however the crossing rounds.
  CGePolyline quad;
  for (CGePoint p : {CGePoint{0.3, 0.1}, CGePoint{4.1, 1.7}, CGePoint{3.3, 3.6}, CGePoint{-0.5, 2.0}}) quad.AddVertex(p);
  quad.SetClosed(true);
  quad.UpdateRunningLengths();
  int checked = 0;
  // The first side is about 4.12 long, so all probes start on it.
  for (double s = 0.05; s < 4.0; s += 0.173) {
    CGePoint opp, on;
    ASSERT_TRUE(quad.GetPointOpposite(s, 0, opp, &on)) << s;
    // The opposite side is about 2.06 away, so a distance over 1 rules out the probe's own
    // starting point.
    EXPECT_GT(opp.DistanceTo(on), 1.0) << s;
    ++checked;
  }
  EXPECT_GT(checked, 10);
}

}  // namespace
