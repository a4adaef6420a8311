#include <algorithm>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "app/cam/cam_test_util.h"
#include "app/cam/crossing_search.h"
#include "app/cam/drill.h"
#include "app/cam/offset_slicing.h"
#include "app/cam/polyline_offset.h"
#include "app/cam/raw_offset.h"
#include "app/cam/segment_crossing.h"

namespace {

const double kQuarterArc = std::tan(kPi / 8);  // 0.41421356

TBulgeVertex Pv(double x, double y, double b = 0) { return {x, y, b}; }

std::vector<TBulgeVertex> CcwSquare() { return {Pv(0, 0), Pv(10, 0), Pv(10, 10), Pv(0, 10)}; }

void ExpectVertices(const std::vector<TBulgeVertex>& got, const std::vector<TBulgeVertex>& want, double tol = 1e-7) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, tol) << "vertex " << i;
    EXPECT_NEAR(got[i].y, want[i].y, tol) << "vertex " << i;
    EXPECT_NEAR(got[i].bulge, want[i].bulge, tol) << "vertex " << i;
  }
}

// --- whole offsets

TEST(PolylineOffsetTest, SquareInwardGivesTheSmallerSquare) {
  ExpectVertices(OffsetPolyline(CcwSquare(), true, 1), {Pv(1, 1), Pv(9, 1), Pv(9, 9), Pv(1, 9), Pv(1, 1)});
}

TEST(PolylineOffsetTest, SquareOutwardGetsRoundCorners) {
  ExpectVertices(OffsetPolyline(CcwSquare(), true, -1),
                 {Pv(0, -1), Pv(10, -1, kQuarterArc), Pv(11, 0), Pv(11, 10, kQuarterArc), Pv(10, 11),
                  Pv(0, 11, kQuarterArc), Pv(-1, 10), Pv(-1, 0, kQuarterArc), Pv(0, -1)});
}

TEST(PolylineOffsetTest, ClockwiseSquareGrowsWithClockwiseCorners) {
  const std::vector<TBulgeVertex> out = OffsetPolyline({Pv(0, 0), Pv(0, 10), Pv(10, 10), Pv(10, 0)}, true, 1);
  ASSERT_EQ(out.size(), 9u);
  int arcs = 0;
  for (const TBulgeVertex& v : out) {
    EXPECT_GE(v.x, -1 - 1e-9);
    EXPECT_LE(v.x, 11 + 1e-9);
    if (v.bulge != 0) {
      EXPECT_NEAR(v.bulge, -kQuarterArc, 1e-7);
      ++arcs;
    }
  }
  EXPECT_EQ(arcs, 4);
}

TEST(PolylineOffsetTest, SquareCollapsesAtHalfItsSide) {
  ExpectVertices(OffsetPolyline(CcwSquare(), true, 4.99),
                 {Pv(4.99, 4.99), Pv(5.01, 4.99), Pv(5.01, 5.01), Pv(4.99, 5.01), Pv(4.99, 4.99)});
  EXPECT_TRUE(OffsetPolyline(CcwSquare(), true, 5).empty());
  EXPECT_TRUE(OffsetPolyline(CcwSquare(), true, 6).empty());
}

TEST(PolylineOffsetTest, OpenSegmentBothSides) {
  ExpectVertices(OffsetPolyline({Pv(0, 0), Pv(10, 0)}, false, 1), {Pv(0, 1), Pv(10, 1)});
  ExpectVertices(OffsetPolyline({Pv(0, 0), Pv(10, 0)}, false, -1), {Pv(0, -1), Pv(10, -1)});
}

TEST(PolylineOffsetTest, TooFewVerticesGiveNothing) {
  EXPECT_TRUE(OffsetPolyline({}, true, 1).empty());
  EXPECT_TRUE(OffsetPolyline({Pv(1, 1)}, false, 1).empty());
}

TEST(PolylineOffsetTest, CircleOfTwoHalfArcs) {
  // Radius 1 about (1, 0), counter-clockwise: inward shrinks, outward grows.
  const std::vector<TBulgeVertex> circle = {Pv(0, 0, 1), Pv(2, 0, 1)};
  ExpectVertices(OffsetPolyline(circle, true, 0.5), {Pv(0.5, 0, 1), Pv(1.5, 0, 1), Pv(0.5, 0, 1)});
  ExpectVertices(OffsetPolyline(circle, true, -0.5), {Pv(-0.5, 0, 1), Pv(2.5, 0, 1), Pv(-0.5, 0, 1)});
  EXPECT_TRUE(OffsetPolyline(circle, true, 2).empty());
}

// Every vertex and every segment middle of a result keeps the distance from the
// source (within the validity margin), on contours with arcs and inside corners.
TEST(PolylineOffsetTest, ResultKeepsTheDistanceFromTheSource) {
  const TBulgePolyline shapes[] = {
      {true, {Pv(0, 0), Pv(20, 0), Pv(20, 10), Pv(12, 10), Pv(12, 4), Pv(8, 4), Pv(8, 10), Pv(0, 10)}},  // a notch
      {true, {Pv(0, 0), Pv(10, 0, 0.5), Pv(10, 6), Pv(0, 6, -0.3)}},
      {false, {Pv(0, 0), Pv(5, 0, 1), Pv(7, 0), Pv(7, 5), Pv(0, 5)}},
  };
  std::vector<std::uint64_t> stack;
  for (const TBulgePolyline& shape : shapes) {
    const CSegmentIndex index = IndexPolylineSegments(shape);
    for (const double d : {0.3, 1.0, -0.7, 2.2}) {
      for (const TBulgePolyline& r : OffsetToPolylines(shape, d)) {
        ASSERT_GE(r.Size(), 2u);
        for (std::size_t i = 0; i < r.Size(); ++i) {
          EXPECT_TRUE(IsOffsetPointValid(shape, d - std::copysign(2e-4, d), index, r[i].Pos(), stack))
              << d << " v" << i;
          if (i + 1 < r.Size() || r.closed) {
            const TPoint2d mid = SegmentMiddle(r[i], r[NextIndex(i, r)]);
            EXPECT_TRUE(IsOffsetPointValid(shape, d - std::copysign(2e-4, d), index, mid, stack)) << d << " m" << i;
          }
        }
      }
    }
  }
}

TEST(PolylineOffsetTest, NarrowArmsOfAUShapeDisappear) {
  // Arms 2 wide on a bar 4 tall: at 1.5 inward only the bar keeps a loop, reaching up
  // to where the arcs about the inner corners meet the arms' outer sides.
  const TBulgePolyline u{true,
                         {Pv(0, 0), Pv(12, 0), Pv(12, 10), Pv(10, 10), Pv(10, 4), Pv(2, 4), Pv(2, 10), Pv(0, 10)}};
  EXPECT_EQ(OffsetToPolylines(u, 0.5).size(), 1u);
  const std::vector<TBulgePolyline> bar = OffsetToPolylines(u, 1.5);
  ASSERT_EQ(bar.size(), 1u);
  EXPECT_TRUE(bar[0].closed);
  for (const TBulgeVertex& v : bar[0].vertices) {
    EXPECT_GT(v.y, 1.5 - 1e-9);
    EXPECT_LT(v.y, 4 - std::sqrt(2.0) + 1e-9);
  }
}

TEST(PolylineOffsetTest, DumbbellSplitsIntoTwoLoops) {
  // Two 10 x 10 squares joined by a neck 2 high: offset 1.5 pinches the neck off.
  const TBulgePolyline dumbbell{true,
                                {Pv(0, 0), Pv(10, 0), Pv(10, 4), Pv(20, 4), Pv(20, 0), Pv(30, 0), Pv(30, 10),
                                 Pv(20, 10), Pv(20, 6), Pv(10, 6), Pv(10, 10), Pv(0, 10)}};
  const std::vector<TBulgePolyline> loops = OffsetToPolylines(dumbbell, 1.5);
  ASSERT_EQ(loops.size(), 2u);
  // Each loop: the inner square with arcs about the neck's corners meeting in a cusp.
  for (const TBulgePolyline& loop : loops) {
    EXPECT_TRUE(loop.closed);
    EXPECT_EQ(loop.Size(), 7u);
    int arcs = 0, cusps = 0;
    for (const TBulgeVertex& v : loop.vertices) {
      arcs += v.bulge != 0;
      cusps += std::fabs(v.y - 5) < 1e-9 && (std::fabs(v.x - (10 - std::sqrt(1.25))) < 1e-9 ||
                                              std::fabs(v.x - (20 + std::sqrt(1.25))) < 1e-9);
    }
    EXPECT_EQ(arcs, 2);
    EXPECT_EQ(cusps, 1);
  }
  EXPECT_EQ(OffsetToPolylines(dumbbell, 0.5).size(), 1u);
  // Which loop comes first follows the slicer's fixed walk of its cut points, never the
  // standard library's hash order: the left square's, starting at its cusp. Callers
  // that take one result get that loop.
  EXPECT_NEAR(loops[0][0].x, 10 - std::sqrt(1.25), 1e-9);
  EXPECT_NEAR(loops[0][0].y, 5, 1e-9);
  for (const TBulgeVertex& v : loops[1].vertices) EXPECT_GT(v.x, 20);
  const std::vector<TBulgeVertex> first = OffsetPolyline(dumbbell.vertices, true, 1.5);
  ASSERT_EQ(first.size(), 8u);
  for (const TBulgeVertex& v : first) EXPECT_LT(v.x, 10);
}

TEST(PolylineOffsetTest, ContoursBecomeBulgeVertices) {
  DVDrill square;
  square.m_seqVertex = Square(0, 0, 10);
  bool closed = false;
  std::vector<TBulgeVertex> v = DrillToBulgeVertices(square, closed);
  EXPECT_TRUE(closed);
  ExpectVertices(v, CcwSquare());  // the repeated closing vertex is left out
  ExpectVertices(OffsetPolyline(v, closed, 1), {Pv(1, 1), Pv(9, 1), Pv(9, 9), Pv(1, 9), Pv(1, 1)});

  // A full circle of two vertices goes as two half arcs, clockwise negative.
  DVDrill circle;
  circle.m_seqVertex = MakeList({{2, 0}, {2, 0, SENSE_CW, 1, 0}});
  v = DrillToBulgeVertices(circle, closed);
  EXPECT_TRUE(closed);
  ExpectVertices(v, {Pv(2, 0, -1), Pv(0, 0, -1)});

  // A counter-clockwise three-quarter arc, open: split into two halves of 135°.
  DVDrill arc;
  arc.m_seqVertex = MakeList({{1, 0}, {0, -1, SENSE_CCW, 0, 0}});
  v = DrillToBulgeVertices(arc, closed);
  EXPECT_FALSE(closed);
  const double b = std::tan(3 * kPi / 16);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0].bulge, b, 1e-12);
  EXPECT_NEAR(v[1].x, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(v[1].y, std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(v[2].y, -1, 1e-12);
}

// --- raw offset

TEST(RawOffsetTest, CollinearJoinAndOpenEnds) {
  const TBulgePolyline line{false, {Pv(0, 0), Pv(5, 0), Pv(10, 0)}};
  ExpectVertices(MakeRawOffset(line, 1).vertices, {Pv(0, 1), Pv(5, 1), Pv(10, 1)});
  const TBulgePolyline one{false, {Pv(0, 0), Pv(10, 0, 0.25)}};
  ExpectVertices(MakeRawOffset(one, -2).vertices, {Pv(0, -2), Pv(10, -2, 0.25)});
}

TEST(RawOffsetTest, ConvexCornerInwardSharpOutwardBridged) {
  const TBulgePolyline corner{false, {Pv(0, 0), Pv(10, 0), Pv(10, 10)}};
  ExpectVertices(MakeRawOffset(corner, 1).vertices, {Pv(0, 1), Pv(9, 1), Pv(9, 10)});
  ExpectVertices(MakeRawOffset(corner, -1).vertices, {Pv(0, -1), Pv(10, -1, kQuarterArc), Pv(11, 0), Pv(11, 10)});
}

TEST(RawOffsetTest, CollapsedCircleBecomesBackAndForth) {
  const TBulgePolyline circle{true, {Pv(0, 0, 1), Pv(2, 0, 1)}};
  const TBulgePolyline raw = MakeRawOffset(circle, 2);
  ASSERT_EQ(raw.Size(), 2u);
  EXPECT_TRUE(raw.closed);
  EXPECT_NEAR(raw[0].x, 2, 1e-9);
  EXPECT_NEAR(raw[1].x, 0, 1e-9);
  EXPECT_EQ(raw[0].bulge, 0.0);
  EXPECT_TRUE(SliceClosedOffset(circle, raw, 2).empty());
}

TEST(RawOffsetTest, SquareAtHalfItsSideShrinksToNothing) {
  EXPECT_EQ(MakeRawOffset({true, CcwSquare()}, 5).Size(), 0u);
  EXPECT_EQ(MakeRawOffset({true, {Pv(0, 0)}}, 1).Size(), 0u);
}

TEST(RawOffsetTest, LineIntoArcTrimsAtTheCircle) {
  // A straight run into a counter-clockwise half circle, offset inward (left).
  const TBulgePolyline p{false, {Pv(0, 0), Pv(10, 0, 1), Pv(10, 10)}};
  const TBulgePolyline raw = MakeRawOffset(p, 1);
  ASSERT_EQ(raw.Size(), 3u);
  EXPECT_NEAR(raw[1].x, 10, 1e-9);
  EXPECT_NEAR(raw[1].y, 1, 1e-9);
  EXPECT_NEAR(raw[1].bulge, 1, 1e-9);
  EXPECT_NEAR(raw[2].y, 9, 1e-9);
}

// --- crossing searches

TEST(CrossingSearchTest, AdjacentCrossings) {
  std::vector<TCrossing> c;
  FindAdjacentCrossings({true, {Pv(0, 0, 1), Pv(2, 0, -1)}}, c);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].segment1, 0u);
  EXPECT_EQ(c[0].segment2, 1u);
  EXPECT_NEAR(c[0].point.x, 2, 1e-12);
  EXPECT_EQ(c[1].segment1, 1u);
  EXPECT_NEAR(c[1].point.x, 0, 1e-12);

  c.clear();
  FindAdjacentCrossings({false, {Pv(0, 0), Pv(10, 0), Pv(5, 0)}}, c);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(c[0].point.x, 10, 1e-12);

  c.clear();
  FindAdjacentCrossings({false, {Pv(0, 0), Pv(10, 0), Pv(10, 10)}}, c);  // a plain corner
  EXPECT_TRUE(c.empty());
}

TEST(CrossingSearchTest, FigureEightCrossingFoundOnce) {
  const TBulgePolyline eight{true, {Pv(0, 0), Pv(10, 10), Pv(10, 0), Pv(0, 10)}};
  const CSegmentIndex index = IndexPolylineSegments(eight);
  std::vector<TCrossing> c;
  FindFarCrossings(eight, index, c);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_NEAR(c[0].point.x, 5, 1e-12);
  EXPECT_NEAR(c[0].point.y, 5, 1e-12);
  // Segments meeting only at a shared vertex are no far crossing.
  c.clear();
  const TBulgePolyline square{true, CcwSquare()};
  FindFarCrossings(square, IndexPolylineSegments(square), c);
  EXPECT_TRUE(c.empty());
}

TEST(CrossingSearchTest, EndCircleAndDualCrossings) {
  const TBulgePolyline raw{false, {Pv(0, 1), Pv(10, 1)}};
  const CSegmentIndex index = IndexPolylineSegments(raw);
  std::vector<TEndCircleCrossing> ends;
  FindEndCircleCrossings(raw, 1, {0, 0}, index, ends);
  EXPECT_TRUE(ends.empty());  // the tangent point lies at parameter 0
  FindEndCircleCrossings(raw, 1, {10, 0}, index, ends);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_NEAR(ends[0].point.x, 10, 1e-9);

  const TBulgePolyline other{false, {Pv(5, -5), Pv(5, 5), Pv(6, 5), Pv(6, 1), Pv(8, 1)}};
  const TCrossingSet set = FindCrossings(raw, other, index);
  ASSERT_EQ(set.crossings.size(), 1u);
  EXPECT_NEAR(set.crossings[0].point.x, 5, 1e-12);
  ASSERT_EQ(set.overlaps.size(), 1u);
  EXPECT_NEAR(set.overlaps[0].point1.x, 6, 1e-12);
  EXPECT_NEAR(set.overlaps[0].point2.x, 8, 1e-12);
}

// --- slicing and stitching

TEST(OffsetSlicingTest, UncrossedRawOffsetIsOneWholeSlice) {
  const TBulgePolyline square{true, CcwSquare()};
  const std::vector<TOffsetSlice> slices = SliceClosedOffset(square, MakeRawOffset(square, 1), 1);
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].startSegment, TOffsetSlice::kWhole);
  ASSERT_EQ(slices[0].polyline.Size(), 5u);
  EXPECT_NEAR(slices[0].polyline.vertices.back().x, 1, 1e-9);
  EXPECT_FALSE(slices[0].polyline.closed);
  EXPECT_TRUE(SliceClosedOffset(square, MakeRawOffset(square, 6), 6).empty());
}

TEST(OffsetSlicingTest, OpenSegmentKeepsOnlyTheStartSlice) {
  const TBulgePolyline line{false, {Pv(0, 0), Pv(10, 0)}};
  const std::vector<TOffsetSlice> slices =
      SliceOpenOffset(line, MakeRawOffset(line, 1), MakeRawOffset(line, -1), 1);
  ASSERT_EQ(slices.size(), 1u);
  EXPECT_EQ(slices[0].startSegment, 0u);
  ExpectVertices(slices[0].polyline.vertices, {Pv(0, 1), Pv(10, 1)});
}

// The validity and crossing tests of a run share one search stack: on a source large
// enough for a tree of several levels the stack is made again only when a search needs
// more room than any before it, and the answers are those of a fresh stack per search.
TEST(OffsetSlicingTest, SourceTestsReuseTheCallersStack) {
  TBulgePolyline star{true, {}};
  for (int i = 0; i < 400; ++i) {
    const double a = 2 * kPi * i / 400, r = i % 2 ? 8 : 10;
    star.vertices.push_back(Pv(r * std::cos(a), r * std::sin(a)));
  }
  const CSegmentIndex index = IndexPolylineSegments(star);
  ASSERT_GT(index.LevelCount(), 2u);
  std::vector<std::uint64_t> shared;
  shared.reserve(8);
  const std::uint64_t* storage = shared.data();
  std::size_t room = shared.capacity();
  int valid = 0, crossing = 0, grown = 0, searchesGrowing = 0;
  // Left in the shared stack before each test: a search on that stack clears it first.
  constexpr std::uint64_t kLeftOver = ~std::uint64_t{0};
  auto leftOver = [&] { return std::count(shared.begin(), shared.end(), kLeftOver); };
  for (int i = 0; i < 300; ++i) {
    const double a = 2 * kPi * i / 300, r = 6.0 + 0.02 * i;
    const TPoint2d p{r * std::cos(a), r * std::sin(a)};
    const TBulgeVertex from = Pv(p.x, p.y), to = Pv(-p.y * 0.5, p.x * 0.5);
    // A stack given with no room must be the one the search grows whenever a search of
    // the same box grows one: the root's group is not a leaf group.
    auto grows = [&](const TBox& box) {
      std::vector<std::uint64_t> found, probe;
      index.Search(box, found, probe);
      return probe.capacity() > 0;
    };
    const double m = 0.5 - 1e-4;
    const bool validGrows = grows({p.x - m, p.y - m, p.x + m, p.y + m});
    const bool crossingGrows = grows(SegmentBounds(from, to));
    searchesGrowing += validGrows + crossingGrows;
    std::vector<std::uint64_t> fresh;
    shared.assign(3, kLeftOver);
    const bool v = IsOffsetPointValid(star, 0.5, index, p, shared);
    EXPECT_EQ(leftOver(), 0) << "the validity test searched a stack of its own at " << i;
    EXPECT_EQ(v, IsOffsetPointValid(star, 0.5, index, p, fresh)) << i;
    EXPECT_EQ(fresh.capacity() > 0, validGrows) << "the validity test left the given stack unused at " << i;
    shared.assign(3, kLeftOver);
    const bool c = SegmentCrossesSource(star, index, from, to, shared);
    EXPECT_EQ(leftOver(), 0) << "the crossing test searched a stack of its own at " << i;
    fresh = {};
    EXPECT_EQ(c, SegmentCrossesSource(star, index, from, to, fresh)) << i;
    EXPECT_EQ(fresh.capacity() > 0, crossingGrows) << "the crossing test left the given stack unused at " << i;
    valid += v;
    crossing += c;
    if (shared.data() != storage) {
      EXPECT_GT(shared.capacity(), room) << "the stack was made again at search " << i;
      storage = shared.data();
      room = shared.capacity();
      ++grown;
    }
  }
  EXPECT_LE(grown, 3);
  EXPECT_GT(searchesGrowing, 300);
  EXPECT_GT(valid, 0);
  EXPECT_LT(valid, 300);
  EXPECT_GT(crossing, 0);
  EXPECT_LT(crossing, 300);
}

TEST(SliceStitchingTest, SingleSliceClosesOnlyWithinTheThreshold) {
  TOffsetSlice s{TOffsetSlice::kWhole, {false, {Pv(0, 0), Pv(5, 0), Pv(5, 5), Pv(5e-5, 5e-5)}}};
  std::vector<TBulgePolyline> r = StitchSlices({s}, true, 3, 1e-4);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].closed);
  EXPECT_EQ(r[0].Size(), 3u);
  s.polyline.vertices.back() = Pv(2e-4, 2e-4);
  r = StitchSlices({s}, true, 3, 1e-4);
  EXPECT_FALSE(r[0].closed);
  EXPECT_EQ(r[0].Size(), 4u);
  r = StitchSlices({s}, false, 3, 1e-4);
  EXPECT_FALSE(r[0].closed);
}

TEST(SliceStitchingTest, TwoSlicesMakeOneLoop) {
  const TOffsetSlice a{0, {false, {Pv(0, 0), Pv(5, 0), Pv(5, 5)}}};
  const TOffsetSlice b{2, {false, {Pv(5, 5), Pv(0, 5), Pv(0, 0)}}};
  const std::vector<TBulgePolyline> r = StitchSlices({a, b}, true, 3, 1e-4);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_TRUE(r[0].closed);
  ExpectVertices(r[0].vertices, {Pv(0, 0), Pv(5, 0), Pv(5, 5), Pv(0, 5)});
}

TEST(SliceStitchingTest, PrefersTheSliceThatDoesNotCloseYet) {
  // From the end of A two slices start on the same raw segment: C returns to the loop's
  // start at once, B goes on; B comes first, then C closes.
  const TOffsetSlice a{0, {false, {Pv(0, 0), Pv(5, 0)}}};
  const TOffsetSlice c{1, {false, {Pv(5, 0), Pv(0, 0)}}};
  const TOffsetSlice b{1, {false, {Pv(5, 0), Pv(5, 5)}}};
  const TOffsetSlice d{2, {false, {Pv(5, 5), Pv(5, 0)}}};
  const std::vector<TBulgePolyline> r = StitchSlices({a, c, b, d}, true, 3, 1e-4);
  ASSERT_GE(r.size(), 1u);
  ASSERT_GE(r[0].Size(), 3u);
  EXPECT_NEAR(r[0][2].y, 5, 1e-12);  // A then B
  EXPECT_TRUE(StitchSlices({}, true, 0, 1e-4).empty());
  EXPECT_TRUE(StitchSlices({{0, {false, {Pv(1, 1)}}}, {5, {false, {Pv(9, 9)}}}}, true, 5, 1e-4).empty());
}

}  // namespace
