#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "app/cam/cam_object_registry.h"
#include "app/cam/cam_test_util.h"
#include "app/cam/contour_factory.h"
#include "app/cam/split_block.h"

namespace {

// The application's factory as the splitter sees it: DUZ contours on layer 8.
struct CPieceFactory : IPrjSpec {
  // Contours are made on the split's workers too.
  std::atomic<int> made{0};
  Handle(DVDrill) CreateDrill(int, int) override {
    ++made;
    return new DVDrillDUZ();
  }
  Handle(DVDrill) CreateDrill2(int k, int n) override { return CreateDrill(k, n); }
  Handle(DVDrill3D) CreateDrill3D(int) override { return {}; }
  void SelectLayerByName(const std::string&) override {}
};

Handle(DVDrill) Contour(std::initializer_list<TV> points, int layer = 8) {
  Handle(DVDrill) d = new DVDrillDUZ();
  d->m_seqVertex = MakeList(points);
  d->SetLayer(layer);
  return d;
}

Handle(DVDrill) Rect(double x0, double y0, double w, double h, int layer = 8) {
  return Contour({{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}, {x0, y0}}, layer);
}

std::vector<Handle(DVDrill)> Drills(const DVBlock& block) {
  std::vector<Handle(DVDrill)> out;
  for (const Handle(GxEntity)& e : block.m_seqDrill) out.push_back(Handle(DVDrill)::DownCast(e));
  return out;
}

int CountMarks(const DVBlockData& data) {
  int marks = 0;
  for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) {
    for (const Handle(DVDrill)& d : Drills(*b)) marks += d->m_nLayerId == 7;
  }
  return marks;
}

// A contour's colour and exact points, to compare contours made apart.
std::string ColourAndPoints(const DVDrill& d) {
  std::string t = std::to_string(d.m_nColor) + ":";
  char v[64];
  for (const DVPolyVertex& p : d.m_seqVertex) {
    std::snprintf(v, sizeof v, " %a,%a", p.pt.x, p.pt.y);
    t += v;
  }
  return t;
}

// An empty block of b's place and size.
shared_ptr_s<DVBlock> EmptyLike(const DVBlock& b) {
  shared_ptr_s<DVBlock> block(new DVBlock());
  block->m_fCenterX = b.m_fCenterX, block->m_fCenterY = b.m_fCenterY;
  block->m_fWidth = b.m_fWidth, block->m_fHeight = b.m_fHeight;
  return block;
}

class SplitBlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    split.m_pPrjSpec = &factory;
    split.m_fBlockWidth = 10;
    split.m_fBlockHeight = 10;
  }
  CPieceFactory factory;
  CFPCSplitBlock split;
  DVBlockData data;
};

TEST_F(SplitBlockTest, LinesMakeBlocksBetweenThem) {
  TSplitDrills drills;
  drills.Append(Rect(1, 1, 2, 2));
  ASSERT_EQ(split.SplitByLines(data, drills, {20, 0, 10}, {10, 0}, 5e-4, 0.001), 1);
  ASSERT_EQ(data.m_seqBlocks.Length(), 2);
  EXPECT_EQ(data.m_nColumns, 2);
  EXPECT_EQ(data.m_nRows, 1);
  const DVBlock& a = *data.m_seqBlocks.Value(1);
  const DVBlock& b = *data.m_seqBlocks.Value(2);
  EXPECT_DOUBLE_EQ(a.m_fCenterX, 5);
  EXPECT_DOUBLE_EQ(a.m_fCenterY, 5);
  EXPECT_DOUBLE_EQ(b.m_fCenterX, 15);
  EXPECT_EQ(b.m_nColumn, 2);
  EXPECT_EQ(b.m_nRow, 1);
  EXPECT_DOUBLE_EQ(b.m_fWidth, 10);
  EXPECT_EQ(a.m_seqDrill.Length(), 1);
  // One border per block on layer 20, corners from the top left, closed.
  const DVContourList& borders = data.m_hFreeLayer->m_seqDrill;
  ASSERT_EQ(borders.Length(), 2);
  const Handle(DVDrill) border = Handle(DVDrill)::DownCast(borders.Value(2));
  EXPECT_EQ(border->m_nLayerId, 20);
  ASSERT_EQ(border->m_seqVertex.Length(), 5);
  EXPECT_DOUBLE_EQ(border->m_seqVertex.First().pt.x, 10);
  EXPECT_DOUBLE_EQ(border->m_seqVertex.First().pt.y, 10);
  EXPECT_DOUBLE_EQ(border->m_seqVertex.Point(3).x, 20);
  EXPECT_DOUBLE_EQ(border->m_seqVertex.Point(3).y, 0);
}

TEST_F(SplitBlockTest, LinesRefuseWithoutTouchingTheData) {
  TSplitDrills drills;
  drills.Append(Contour({{2, 5}, {20.001, 5}}));
  data.m_fBlockWidth = 77;
  EXPECT_EQ(split.SplitByLines(data, drills, {0, 10, 20}, {0, 10}, 5e-4, 0.001), 0);
  EXPECT_EQ(split.SplitByLines(data, drills, {0}, {0, 10}, 5e-4, 0.001), 0);
  EXPECT_TRUE(data.m_seqBlocks.IsEmpty());
  EXPECT_TRUE(data.m_hFreeLayer->m_seqDrill.IsEmpty());
  EXPECT_EQ(data.m_fBlockWidth, 77);
}

TEST_F(SplitBlockTest, LineBrokenOnTheBorderAndLengthenedByTheOverlap) {
  for (const double overlap : {0.0, 0.5}) {
    DVBlockData d;
    split.m_fOverlap = overlap;
    TSplitDrills drills;
    const Handle(DVDrill) line = Contour({{2, 5}, {15, 5}});
    drills.Append(line);
    ASSERT_EQ(split.SplitByLines(d, drills, {0, 10, 20}, {0, 10}, 5e-4, 0.001), 1);
    const std::vector<Handle(DVDrill)> first = Drills(*d.m_seqBlocks.Value(1));
    const std::vector<Handle(DVDrill)> second = Drills(*d.m_seqBlocks.Value(2));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_DOUBLE_EQ(first[0]->m_seqVertex.First().pt.x, 2);
    EXPECT_NEAR(first[0]->m_seqVertex.Last().pt.x, 10 + overlap, 1e-9) << overlap;
    EXPECT_NEAR(second[0]->m_seqVertex.First().pt.x, 10, 1e-9);
    EXPECT_DOUBLE_EQ(second[0]->m_seqVertex.Last().pt.x, 15);
    EXPECT_EQ(second[0]->m_seqVertex.Length(), 2);
    // The source is never changed.
    EXPECT_EQ(line->m_seqVertex.Length(), 2);
    EXPECT_EQ(first[0]->m_nOwnerKind, 0);
    EXPECT_EQ(first[0]->m_pOwnerBlock, d.m_seqBlocks.Value(1).get());
  }
}

TEST_F(SplitBlockTest, ColumnCountAllowsAMillionthOverTheWidth) {
  struct Case {
    double q;
    int columns;
  } cases[] = {{2.0000005, 2}, {2.000002, 3}, {1.0, 1}, {0.3, 1}};
  for (const Case& c : cases) {
    DVBlockData d;
    TSplitDrills drills;
    drills.Append(Contour({{0, 0}, {10 * c.q, 0}, {10 * c.q, 5}}));
    ASSERT_EQ(split.SplitByGrid(d, drills, 5e-4, 0.001), 1);
    EXPECT_EQ(d.m_nColumns, c.columns) << c.q;
    EXPECT_EQ(d.m_nRows, 1) << c.q;
  }
}

TEST_F(SplitBlockTest, GridLayoutWidensFlatExtentsAndCentres) {
  TSplitDrills flat;
  flat.Append(Contour({{0, 3}, {8, 3.0005}}));
  ASSERT_EQ(split.SplitByGrid(data, flat, 5e-4, 0.001), 1);
  ASSERT_EQ(data.m_nRows, 1);
  const DVBlock& b = *data.m_seqBlocks.Value(1);
  EXPECT_NEAR(b.m_fCenterY - b.m_fHeight / 2, 3 - 2.5, 1e-9);  // the line lies H/4 above the lower edge

  DVBlockData centred;
  split.m_nCenter = 1;
  TSplitDrills wide;
  wide.Append(Rect(0, 0, 15, 10));
  ASSERT_EQ(split.SplitByGrid(centred, wide, 5e-4, 0.001), 1);
  ASSERT_EQ(centred.m_nColumns, 2);
  EXPECT_NEAR(centred.m_seqBlocks.Value(1)->m_fCenterX - 5, -2.5, 1e-9);  // starts 0.25 W left
}

TEST_F(SplitBlockTest, EmptyListsAndBadSizes) {
  TSplitDrills none;
  ASSERT_EQ(split.SplitByGrid(data, none, 5e-4, 0.001), 1);
  EXPECT_EQ(data.m_nColumns, 0);
  EXPECT_EQ(data.m_nRows, 0);
  EXPECT_TRUE(data.m_seqBlocks.IsEmpty());
  DVBlockData one;
  ASSERT_EQ(split.SplitOneBlockPerDrill(one, none), 1);
  EXPECT_EQ(one.m_nColumns, 0);
  EXPECT_EQ(one.m_nRows, 1);
  EXPECT_EQ(split.SplitAuto(one, none, 5e-4, 0.001), 0);
  // A block size of nothing is refused rather than laying out endless columns.
  split.m_fBlockWidth = 0;
  TSplitDrills some;
  some.Append(Rect(0, 0, 1, 1));
  DVBlockData untouched;
  EXPECT_EQ(split.SplitByGrid(untouched, some, 5e-4, 0.001), 0);
  EXPECT_TRUE(untouched.m_seqBlocks.IsEmpty());
  // So is a grid of more blocks than any job holds, with a message saying why.
  CLogCapture log;
  split.m_fBlockWidth = split.m_fBlockHeight = 1e-5;
  TSplitDrills wide;
  wide.Append(Rect(0, 0, 100, 100));
  for (const bool generic : {false, true}) {
    DVBlockData refused;
    EXPECT_EQ(generic ? split.Split(refused, wide) : split.SplitByGrid(refused, wide, 5e-4, 0.001), 0);
    EXPECT_TRUE(refused.m_seqBlocks.IsEmpty());
    EXPECT_TRUE(refused.m_hFreeLayer->m_seqDrill.IsEmpty());
    EXPECT_EQ(refused.m_fBlockWidth, 0);
  }
  EXPECT_TRUE(log.Contains("Block grid refused"));
}

TEST_F(SplitBlockTest, WholeContourColours) {
  struct Case {
    const char* what;
    Handle(DVDrill) drill;
    int avoid;
    double lrOffset;
    int colour;  // 0: not placed whole
  } cases[] = {
      {"well inside", Rect(2, 2, 3, 3), 0, 0, 220},
      {"well inside, avoiding splices", Rect(2, 2, 3, 3), 1, 0, 220},
      {"sliver against the side", Contour({{0, 2}, {0.0003, 2}, {0.0003, 6}, {0, 6}, {0, 2}}), 0, 0, 256},
      {"overhang 2 within offset 3", Rect(2, 1, 10, 8), 1, 3, 220},
      {"overhang 2 beyond offset 1.9", Rect(2, 1, 10, 8), 1, 1.9, 0},
      {"reaching 0.0004 in from outside", Rect(-5, 1, 5.0004, 2), 1, 10, 0},
  };
  for (const Case& c : cases) {
    split.m_nAvoidSplice = c.avoid;
    split.m_fLROffset = c.lrOffset;
    shared_ptr_s<DVBlock> block(new DVBlock());
    block->m_fCenterX = 5, block->m_fCenterY = 5, block->m_fWidth = 10, block->m_fHeight = 10;
    TDrillVector working = {c.drill};
    split.AssignWholeDrills(block, working);
    if (c.colour == 0) {
      EXPECT_EQ(working.size(), 1u) << c.what;
      EXPECT_TRUE(block->m_seqDrill.IsEmpty()) << c.what;
    } else {
      ASSERT_EQ(block->m_seqDrill.Length(), 1) << c.what;
      EXPECT_EQ(Drills(*block)[0]->m_nColor, c.colour) << c.what;
      EXPECT_TRUE(working.empty()) << c.what;
    }
  }
}

// More contours than the workers take at a time: the extent reaches the last of them,
// and each block takes whole the contours it would take with the blocks filled one after
// another.
TEST_F(SplitBlockTest, ManyWholeContoursGoWhereBlockAfterBlockWouldPutThem) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> place(0.5, 58.5), size(0.2, 1.4);
  TSplitDrills board;
  TDrillVector sources;
  for (int k = 0; k < 3000; ++k) {
    // The contours farthest out come last.
    const bool corner = k == 2998 || k == 2999;
    const double x = corner ? (k == 2998 ? -7.5 : 66.0) : place(rng);
    const double y = corner ? (k == 2998 ? -3.0 : 71.0) : place(rng);
    Handle(DVDrill) d = Rect(x, y, size(rng), size(rng), 8 + k % 2);
    board.Append(d);
    sources.push_back(d);
  }
  split.m_fLROffset = split.m_fTBOffset = 0.5;
  split.m_nAvoidSplice = 1;
  DVBlockData data;
  ASSERT_EQ(split.SplitByGrid(data, board, 5e-4, 0.001), 1);
  ASSERT_GT(data.m_seqBlocks.Length(), 1);

  TBoundRect grid;
  for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) {
    const TBoundRect r = b->GetBoundRect();
    grid.Widen(r.fMinX, r.fMinY);
    grid.Widen(r.fMaxX, r.fMaxY);
  }
  for (const Handle(DVDrill)& d : sources) {
    const TBoundRect r = d->GetOutsideRect(1);
    EXPECT_TRUE(r.fMinX >= grid.fMinX && r.fMaxX <= grid.fMaxX && r.fMinY >= grid.fMinY && r.fMaxY <= grid.fMaxY);
  }

  CPieceFactory other;
  CFPCSplitBlock oneByOne;
  oneByOne.m_pPrjSpec = &other;
  oneByOne.m_fBlockWidth = oneByOne.m_fBlockHeight = 10;
  oneByOne.m_fLROffset = oneByOne.m_fTBOffset = 0.5;
  oneByOne.m_nAvoidSplice = 1;
  TDrillVector working = sources;
  int whole = 0;
  for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) {
    shared_ptr_s<DVBlock> fresh = EmptyLike(*b);
    oneByOne.AssignWholeDrills(fresh, working);
    // The split lists a block's contours by layer afterwards: compared as sets.
    std::multiset<std::string> got;
    for (const Handle(DVDrill)& d : Drills(*b)) got.insert(ColourAndPoints(*d));
    for (const Handle(DVDrill)& d : Drills(*fresh)) {
      const auto at = got.find(ColourAndPoints(*d));
      ASSERT_NE(at, got.end()) << ColourAndPoints(*d);
      got.erase(at);
      ++whole;
    }
    // What is left are pieces of the contours broken on the borders.
    for (const std::string& rest : got) EXPECT_EQ(rest.find("220:"), std::string::npos) << rest;
  }
  EXPECT_GT(whole, 2000);
  EXPECT_LT(whole, 3000);
}

// Blocks of more whole contours than a worker copies at a time list them in the order
// the blocks filled one after another would, also on several threads.
TEST_F(SplitBlockTest, FullBlocksListWholeContoursInTheirOrder) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> place(0.5, 38.5), size(0.1, 0.4);
  TSplitDrills board;
  TDrillVector sources;
  for (int k = 0; k < 6000; ++k) {
    Handle(DVDrill) d = Rect(place(rng), place(rng), size(rng), size(rng));
    board.Append(d);
    sources.push_back(d);
  }
  split.m_fBlockWidth = split.m_fBlockHeight = 20;
  split.m_nThreads = 4;
  ASSERT_EQ(split.SplitByGrid(data, board, 5e-4, 0.001), 1);
  ASSERT_EQ(data.m_seqBlocks.Length(), 4);

  CPieceFactory other;
  CFPCSplitBlock oneByOne;
  oneByOne.m_pPrjSpec = &other;
  TDrillVector working = sources;
  for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) {
    shared_ptr_s<DVBlock> fresh = EmptyLike(*b);
    oneByOne.AssignWholeDrills(fresh, working);
    std::vector<std::string> expected, got;
    for (const Handle(DVDrill)& d : Drills(*fresh)) expected.push_back(ColourAndPoints(*d));
    for (const Handle(DVDrill)& d : Drills(*b)) {
      if (d->m_nColor == SPLIT_COLOR_WHOLE) got.push_back(ColourAndPoints(*d));
    }
    ASSERT_GT(expected.size(), 1100u);
    EXPECT_TRUE(got == expected) << got.size() << " whole contours against " << expected.size();
  }
}

TEST_F(SplitBlockTest, MarksNeverGoIntoABlock) {
  TSplitDrills drills;
  drills.Append(Rect(1, 1, 1, 1, 7));
  drills.Append(Rect(3, 3, 2, 2));
  drills.Append(Contour({{0, 5}, {35, 5}}));
  drills.Append(Rect(30, 30, 1, 1, 7));  // widens the grid's extent
  DVBlockData grid, lines, one, automatic, generic;
  ASSERT_EQ(split.SplitByGrid(grid, drills, 5e-4, 0.001), 1);
  EXPECT_EQ(grid.m_nRows, 3);  // the mark at (30, 30) stretches the extent
  ASSERT_EQ(split.SplitByLines(lines, drills, {0, 20, 40}, {0, 40}, 5e-4, 0.001), 1);
  ASSERT_EQ(split.SplitOneBlockPerDrill(one, drills), 1);
  EXPECT_EQ(one.m_nColumns, 2);
  split.m_fBlockWidth = split.m_fBlockHeight = 20;
  ASSERT_EQ(split.SplitAuto(automatic, drills, 5e-4, 0.001), 1);
  ASSERT_EQ(split.Split(generic, drills), 1);
  for (const DVBlockData* d : {&grid, &lines, &one, &automatic, &generic}) {
    EXPECT_FALSE(d->m_seqBlocks.IsEmpty());
    EXPECT_EQ(CountMarks(*d), 0);
  }
}

TEST_F(SplitBlockTest, FlattenArcsIntoChords) {
  const double s = std::sqrt(0.5);
  struct Case {
    Handle(DVDrill) drill;
    int vertices;
  } cases[] = {
      {Contour({{1, 0}, {0, 1, SENSE_CCW, 0, 0}}), 26},                 // r 1, quarter turn: 25 chords
      {Contour({{0.0002, 0}, {0, 0.0002, SENSE_CCW, 0, 0}}), 2},         // below half the tolerance: one chord
      {Contour({{1, 0}, {1, 0, SENSE_CCW, 0, 0}}), 101},                 // a full turn from a zero sweep: 100 chords
      {Contour({{s, -s}, {s, s, SENSE_CW, 0, 0}}), 0},                  // clockwise three quarters
  };
  for (Case& c : cases) {
    TDrillVector out;
    split.FlattenArcs({c.drill}, out, 5e-4);
    ASSERT_EQ(out.size(), 1u);
    const DVVertexList& v = out[0]->m_seqVertex;
    if (c.vertices) {
      EXPECT_EQ(v.Length(), c.vertices);
    }
    EXPECT_EQ(out[0]->m_nColor, 256);
    for (const DVPolyVertex& p : v) {
      EXPECT_FALSE(p.IsArc());
      EXPECT_NEAR(Distance(p.pt, {0, 0}), Distance(c.drill->m_seqVertex.First().pt, {0, 0}), 1e-9);
    }
    EXPECT_DOUBLE_EQ(v.Last().pt.x, c.drill->m_seqVertex.Last().pt.x);
  }
  // The clockwise arc goes the long way round through (-1, 0).
  TDrillVector out;
  split.FlattenArcs({cases[3].drill}, out, 5e-4);
  double minX = 1;
  for (const DVPolyVertex& p : out[0]->m_seqVertex) minX = std::min(minX, p.pt.x);
  EXPECT_LT(minX, -0.999);
}

TEST_F(SplitBlockTest, JoinOpenPiecesEndToEnd) {
  TDrillVector list = {Contour({{0, 0}, {5, 0}}), Rect(20, 20, 1, 1), Contour({{5.0004, 0}, {8, 0}}),
                       Contour({{0, 3}, {0, 0.0003}})};
  split.JoinOpenDrills(list, 0.0005);
  // The closed square stays; the three open pieces become one, the last turned onto the
  // front, its first point now the joined contour's start.
  ASSERT_EQ(list.size(), 2u);
  EXPECT_TRUE(list[0]->IsClosed());
  const DVVertexList& v = list[1]->m_seqVertex;
  ASSERT_EQ(v.Length(), 4);
  EXPECT_EQ(list[1]->m_nColor, 256);
  EXPECT_DOUBLE_EQ(v.First().pt.y, 3);
  EXPECT_DOUBLE_EQ(v.Last().pt.x, 8);
}

TEST_F(SplitBlockTest, JoinByLayerKeepsLayersApart) {
  shared_ptr_s<DVBlock> block(new DVBlock());
  for (const Handle(DVDrill)& d : {Contour({{0, 0}, {5, 0}}, 9), Contour({{5, 0}, {5, 5}}), Contour({{5.0004, 5}, {9, 5}}),
                                   Contour({{9, 5}, {9, 0}}, 9)}) {
    AttachDrillToBlock(d, *block);
  }
  split.JoinDrillsByLayer({block.get()}, 0.0005);
  ASSERT_EQ(block->m_seqDrill.Length(), 3);
  const std::vector<Handle(DVDrill)> drills = Drills(*block);
  EXPECT_EQ(drills[0]->m_nLayerId, 8);  // layer after layer, ascending
  EXPECT_EQ(drills[0]->m_seqVertex.Length(), 3);
  EXPECT_EQ(drills[1]->m_nLayerId, 9);
  EXPECT_EQ(drills[2]->m_nLayerId, 9);
  for (const Handle(DVDrill)& d : drills) EXPECT_EQ(d->m_pOwnerBlock, block.get());
}

TEST_F(SplitBlockTest, JoinByLayerPutsClosedContoursBeforeOpenOnes) {
  // Nothing meets, but the block's order is the one a join leaves: per layer the
  // closed contours, then the open ones.
  struct Case {
    const char* name;
    std::vector<Handle(DVDrill)> drills;
    std::vector<int> expected;  // positions in `drills`
  } cases[] = {
      {"already in order", {Rect(0, 0, 1, 1), Contour({{3, 0}, {4, 0}}), Contour({{6, 0}, {7, 0}})}, {0, 1, 2}},
      {"closed after open", {Contour({{3, 0}, {4, 0}}), Rect(0, 0, 1, 1), Contour({{6, 0}, {7, 0}})}, {1, 0, 2}},
      {"layers out of order", {Contour({{3, 0}, {4, 0}}, 9), Contour({{6, 0}, {7, 0}})}, {1, 0}},
  };
  for (const Case& c : cases) {
    shared_ptr_s<DVBlock> block(new DVBlock());
    for (const Handle(DVDrill)& d : c.drills) AttachDrillToBlock(d, *block);
    split.JoinDrillsByLayer({block.get()}, 0.0005);
    const std::vector<Handle(DVDrill)> drills = Drills(*block);
    ASSERT_EQ(drills.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < drills.size(); ++i) {
      EXPECT_EQ(drills[i].get(), c.drills[static_cast<std::size_t>(c.expected[i])].get()) << c.name << " " << i;
      EXPECT_EQ(drills[i]->m_pOwnerBlock, block.get()) << c.name;
      EXPECT_EQ(drills[i]->m_pOwnerList, &block->m_seqDrill) << c.name;
    }
  }
}

TEST_F(SplitBlockTest, LongListJoinsItsOnlyMeetingEndsWhenTheyComeLastInX) {
  // Twenty tracks whose ends meet nothing, then two whose meeting ends are the last
  // pair of all ends in x order; the track listed first turns onto the second.
  TDrillVector list;
  for (int i = 0; i < 20; ++i) list.push_back(Contour({{i * 1.0, 0}, {i * 1.0, 5}}));
  list.push_back(Contour({{100.0004, 0}, {99, 3}}));
  list.push_back(Contour({{50, 5}, {100, 0}}));
  split.JoinOpenDrills(list, 0.0005);
  ASSERT_EQ(list.size(), 21u);
  const DVVertexList& joined = list.back()->m_seqVertex;
  ASSERT_EQ(joined.Length(), 3);
  EXPECT_EQ(joined.First().pt.x, 50);
  EXPECT_EQ(joined.Last().pt.x, 99);
}

TEST_F(SplitBlockTest, SliverMergesIntoTheContourThatContinuesIt) {
  split.m_fLROffset = 0.5;
  TSplitDrills drills;
  // 0.4 wide at the right edge of block 1, continued by a same-layer line in block 2.
  drills.Append(Contour({{9.6, 5}, {10, 5}}));
  drills.Append(Contour({{10, 5}, {14, 5}}));
  DVBlockData d;
  split.m_nAvoidSplice = 0;
  ASSERT_EQ(split.SplitByLines(d, drills, {0, 10, 20}, {0, 10}, 5e-4, 0.001), 1);
  const std::vector<DVBlock*> blocks = BlockList(d);
  split.MergeSmallPieces(blocks, 2, 1, 0.5, 0, 0.0005);
  EXPECT_TRUE(blocks[0]->m_seqDrill.IsEmpty());
  ASSERT_EQ(blocks[1]->m_seqDrill.Length(), 1);
  const Handle(DVDrill) merged = Drills(*blocks[1])[0];
  EXPECT_EQ(merged->m_seqVertex.Length(), 3);
  EXPECT_DOUBLE_EQ(merged->m_seqVertex.First().pt.x, 9.6);
}

// The joining rule written out plainly: every later contour is tried in list order
// against the current ends, a longer contour goes to the end of the list.
std::vector<std::vector<TPoint2d>> JoinedByScanning(std::vector<std::vector<TPoint2d>> open, double t) {
  std::vector<std::vector<TPoint2d>> closed;
  auto near = [t](const TPoint2d& a, const TPoint2d& b) { return Distance(a, b) <= t; };
  for (std::size_t j = 0; j < open.size();) {
    std::vector<TPoint2d> w = open[j];
    for (std::size_t g = j + 1; g < open.size();) {
      const std::vector<TPoint2d>& s = open[g];
      if (near(w.front(), s.front())) {
        w.erase(w.begin());
        w.insert(w.begin(), s.rbegin(), s.rend());
      } else if (near(w.front(), s.back())) {
        w.erase(w.begin());
        w.insert(w.begin(), s.begin(), s.end());
      } else if (near(w.back(), s.front())) {
        w.insert(w.end(), s.begin() + 1, s.end());
      } else if (near(w.back(), s.back())) {
        w.insert(w.end(), s.rbegin() + 1, s.rend());
      } else {
        ++g;
        continue;
      }
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(g));
    }
    if (w.size() > open[j].size()) {
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(j));
      if (IsSamePoint(w.front(), w.back())) closed.push_back(w);
      else open.push_back(w);
    } else {
      ++j;
    }
  }
  closed.insert(closed.end(), open.begin(), open.end());
  return closed;
}

TEST_F(SplitBlockTest, LongListsJoinInTheOrderOfTheScan) {
  // Hundreds of short pieces on a coarse lattice, in both directions and shuffled: many
  // ends meet several others, so which partner is taken depends on the scan order.
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> lattice(0, 6), coin(0, 1);
    std::vector<std::vector<TPoint2d>> pieces;
    TDrillVector list;
    for (int k = 0; k < 300; ++k) {
      TPoint2d a{lattice(rng) * 1.0, lattice(rng) * 1.0};
      TPoint2d b = a;
      (coin(rng) ? b.x : b.y) += coin(rng) ? 1.0 : -1.0;
      // Ends a little off the lattice, within the tolerance.
      b.x += 0.0001 * coin(rng);
      pieces.push_back({a, b});
      list.push_back(Contour({{a.x, a.y}, {b.x, b.y}}));
    }
    const std::vector<std::vector<TPoint2d>> expected = JoinedByScanning(pieces, 0.0005);
    split.JoinOpenDrills(list, 0.0005);
    ASSERT_EQ(list.size(), expected.size()) << "seed " << seed;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const DVVertexList& v = list[i]->m_seqVertex;
      ASSERT_EQ(static_cast<std::size_t>(v.Length()), expected[i].size()) << "seed " << seed << " contour " << i;
      for (int n = 1; n <= v.Length(); ++n) {
        EXPECT_EQ(v.Point(n).x, expected[i][static_cast<std::size_t>(n - 1)].x);
        EXPECT_EQ(v.Point(n).y, expected[i][static_cast<std::size_t>(n - 1)].y);
      }
    }
  }
}

TEST_F(SplitBlockTest, EndIsLengthenedByTheFirstTouchingContourOfTheNeighbours) {
  // A 2 x 2 grid of 10 mm blocks; K in block (1, 1) ends at the shared corner (10, 10).
  DVBlockData grid;
  grid.m_nColumns = grid.m_nRows = 2;
  for (int r = 1; r <= 2; ++r) {
    for (int c = 1; c <= 2; ++c) {
      shared_ptr_s<DVBlock> b(new DVBlock());
      b->m_fCenterX = c * 10 - 5, b->m_fCenterY = r * 10 - 5, b->m_fWidth = b->m_fHeight = 10, b->m_nRow = r,
      b->m_nColumn = c;
      grid.m_seqBlocks.Append(b);
    }
  }
  const std::vector<DVBlock*> blocks = BlockList(grid);
  const Handle(DVDrill) k = Contour({{5, 5}, {10, 10}});
  AttachDrillToBlock(k, *blocks[0]);
  // Block (2, 1), the first neighbour tried: many contours elsewhere, then one touching
  // the corner whose first segment is an arc (it cannot lengthen K and ends the search
  // in this block), then a straight one that would.
  for (int i = 0; i < 40; ++i) AttachDrillToBlock(Contour({{1 + i * 0.1, 15}, {1 + i * 0.1, 16}}), *blocks[2]);
  AttachDrillToBlock(Contour({{10.0002, 10}, {9, 11, SENSE_CCW, 9, 10}}), *blocks[2]);
  AttachDrillToBlock(Contour({{10, 10}, {5, 15}}), *blocks[2]);
  // Block (2, 2): a contour of another layer, then the one that lengthens K.
  AttachDrillToBlock(Contour({{10, 10}, {15, 10}}, 9), *blocks[3]);
  AttachDrillToBlock(Contour({{11, 11}, {10, 10.0001}}), *blocks[3]);
  split.m_fOverlap = std::sqrt(2.0) * 0.25;
  split.ExtendBrokenEnds(grid, 0.0005);
  const DVVertexList& v = k->m_seqVertex;
  ASSERT_EQ(v.Length(), 3);
  // Walked backwards from the touching last point by the overlap.
  EXPECT_NEAR(v.Last().pt.x, 10.25, 1e-4);
  EXPECT_NEAR(v.Last().pt.y, 10.25, 1e-4);
}

TEST_F(SplitBlockTest, EndBesideTheNeighboursEndsIsStillLengthened) {
  // K ends at (10, 5) on the border of two 10 mm blocks; the neighbour's only contour
  // starts within the tolerance but off K's end, on each side in turn, so K's end lies
  // outside the box of the neighbour's ends.
  struct Case {
    TPoint2d start, end;  // the neighbour's contour, drawn away from K's end
    bool lengthened;
  } cases[] = {{{10.0004, 5}, {11, 5}, true},         {{9.9996, 5}, {9, 5}, true},
               {{10, 5.0004}, {11, 6}, true},         {{10, 4.9996}, {11, 4}, true},
               {{10.0003, 5.0003}, {11, 6}, true},    {{10.0006, 5}, {11, 5}, false}};
  for (const Case& c : cases) {
    DVBlockData grid;
    grid.m_nColumns = 2, grid.m_nRows = 1;
    for (int col = 1; col <= 2; ++col) {
      shared_ptr_s<DVBlock> b(new DVBlock());
      b->m_fCenterX = col * 10 - 5, b->m_fCenterY = 5, b->m_fWidth = b->m_fHeight = 10, b->m_nRow = 1,
      b->m_nColumn = col;
      grid.m_seqBlocks.Append(b);
    }
    const std::vector<DVBlock*> blocks = BlockList(grid);
    const Handle(DVDrill) k = Contour({{5, 5}, {10, 5}});
    AttachDrillToBlock(k, *blocks[0]);
    AttachDrillToBlock(Contour({{c.start.x, c.start.y}, {c.end.x, c.end.y}}), *blocks[1]);
    split.m_fOverlap = 0.25;
    split.ExtendBrokenEnds(grid, 0.0005);
    EXPECT_EQ(k->m_seqVertex.Length(), c.lengthened ? 3 : 2) << c.start.x << "," << c.start.y;
  }
}

TEST_F(SplitBlockTest, SliversMergeIntoTheEndThatEarlierSliversMoved) {
  // Two slivers along the right edge of block 1; the first is joined onto the start of
  // the line in block 2, and the second continues where the first now ends.
  split.m_fLROffset = 0.5;
  DVBlockData d;
  ASSERT_EQ(split.SplitByLines(d, TSplitDrills(), {0, 10, 20}, {0, 10}, 5e-4, 0.001), 1);
  const std::vector<DVBlock*> blocks = BlockList(d);
  AttachDrillToBlock(Contour({{10, 5}, {10, 5.3}}), *blocks[0]);
  AttachDrillToBlock(Contour({{10, 5.3}, {10, 5.6}}), *blocks[0]);
  AttachDrillToBlock(Contour({{10, 5}, {14, 5}}), *blocks[1]);
  split.MergeSmallPieces(blocks, 2, 1, 0.5, 0, 0.0005);
  EXPECT_TRUE(blocks[0]->m_seqDrill.IsEmpty());
  ASSERT_EQ(blocks[1]->m_seqDrill.Length(), 1);
  const DVVertexList& v = Drills(*blocks[1])[0]->m_seqVertex;
  ASSERT_EQ(v.Length(), 4);
  EXPECT_DOUBLE_EQ(v.First().pt.y, 5.6);
  EXPECT_DOUBLE_EQ(v.Last().pt.x, 14);
}

TEST_F(SplitBlockTest, AutoBreaksOnlyWhatCannotFit) {
  split.m_fBlockWidth = split.m_fBlockHeight = 45;
  split.m_fLROffset = 5;
  TSplitDrills drills;
  const Handle(DVDrill) large = Rect(0, 0, 60, 10);
  const Handle(DVDrill) small = Rect(100, 100, 10, 10);
  drills.Append(large);
  drills.Append(small);
  drills.Append(Rect(200, 0, 1, 1, 7));
  ASSERT_EQ(split.SplitAuto(data, drills, 5e-4, 0.001), 1);
  EXPECT_EQ(data.m_nRows, 1);
  EXPECT_EQ(data.m_nColumns, data.m_seqBlocks.Length());
  EXPECT_EQ(data.m_hFreeLayer->m_seqDrill.Length(), data.m_seqBlocks.Length());
  int whole = 0, pieces = 0;
  for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) {
    EXPECT_FALSE(b->m_seqDrill.IsEmpty());  // empty grid blocks are dropped
    for (const Handle(DVDrill)& d : Drills(*b)) {
      const TBoundRect r = d->GetOutsideRect(1);
      if (d->IsClosed() && std::fabs(r.fMaxX - r.fMinX - 10) < 1e-9) ++whole;
      else ++pieces;
    }
  }
  EXPECT_EQ(whole, 1);
  EXPECT_GE(pieces, 2);
  EXPECT_EQ(CountMarks(data), 0);
}

TEST_F(SplitBlockTest, AutoWithOnlySmallContoursPacksThem) {
  split.m_fBlockWidth = split.m_fBlockHeight = 20;
  TSplitDrills drills;
  drills.Append(Rect(0, 0, 5, 5));
  drills.Append(Rect(8, 1, 5, 5));
  drills.Append(Rect(50, 50, 5, 5));
  ASSERT_EQ(split.SplitAuto(data, drills, 5e-4, 0.001), 1);
  ASSERT_EQ(data.m_seqBlocks.Length(), 2);
  EXPECT_EQ(data.m_seqBlocks.Value(1)->m_seqDrill.Length(), 2);
  EXPECT_DOUBLE_EQ(data.m_seqBlocks.Value(1)->m_fCenterX, 6.5);  // re-centred on what it holds
  EXPECT_DOUBLE_EQ(data.m_seqBlocks.Value(1)->m_fWidth, 20);
  EXPECT_EQ(data.m_nColumns, 2);
  EXPECT_EQ(data.m_hFreeLayer->m_seqDrill.Length(), 2);
  for (const Handle(GxEntity)& e : data.m_hFreeLayer->m_seqDrill) {
    EXPECT_EQ(Handle(DVDrill)::DownCast(e)->m_pLayer, data.m_hFreeLayer.get());
  }
}

TEST_F(SplitBlockTest, PackingSizesBlocksAroundWhatTheyHold) {
  split.m_fBlockWidth = split.m_fBlockHeight = 45;
  split.m_fLROffset = 1;
  split.m_fTBOffset = 2;
  TSplitDrills drills;
  drills.Append(Rect(0, 0, 10, 46));  // taller than H: every block grows by the offsets
  drills.Append(Rect(100, 0, 10, 10));
  ASSERT_EQ(split.PackIntoStrips(data, drills), 1);
  EXPECT_DOUBLE_EQ(data.m_fBlockWidth, 47);
  EXPECT_DOUBLE_EQ(data.m_fBlockHeight, 49);
  ASSERT_EQ(data.m_seqBlocks.Length(), 2);
  EXPECT_DOUBLE_EQ(data.m_seqBlocks.Value(1)->m_fCenterX, 5);  // re-centred on its contour
  EXPECT_DOUBLE_EQ(data.m_seqBlocks.Value(2)->m_nColumn, 2);

  TSplitDrills tooLarge;
  tooLarge.Append(Rect(0, 0, 48, 1));
  DVBlockData untouched;
  EXPECT_EQ(split.PackIntoStrips(untouched, tooLarge), 0);
  EXPECT_TRUE(untouched.m_seqBlocks.IsEmpty());
}

TEST_F(SplitBlockTest, PackingEndsOnAContourAsTallAsTheStrip) {
  split.m_fBlockWidth = split.m_fBlockHeight = 10;
  TSplitDrills drills;
  drills.Append(Rect(0, 0, 4, 10));  // exactly H tall, standing on the strip's base
  drills.Append(Rect(0, 20, 4, 10));
  ASSERT_EQ(split.PackIntoStrips(data, drills), 1);
  EXPECT_EQ(data.m_seqBlocks.Length(), 2);
}

TEST_F(SplitBlockTest, PackingOneLineOfContoursIsOneStrip) {
  split.m_fBlockWidth = split.m_fBlockHeight = 10;
  TSplitDrills drills;
  for (int i = 0; i < 5; ++i) drills.Append(Contour({{i * 4.0, 3}, {i * 4.0 + 3, 3}}));
  ASSERT_EQ(split.PackIntoStrips(data, drills), 1);
  // One strip; blocks 10 wide from the leftmost remaining contour: 0..7, 8..15, 16..19.
  ASSERT_EQ(data.m_seqBlocks.Length(), 3);
  EXPECT_EQ(data.m_seqBlocks.Value(1)->m_seqDrill.Length(), 2);
  EXPECT_EQ(data.m_seqBlocks.Value(3)->m_seqDrill.Length(), 1);
}

// --- the generic split with polygon booleans

TEST_F(SplitBlockTest, SquareAcrossTwoOverlappingBlocksGivesOnePiecePerBlock) {
  split.m_fOverlap = 0.5;
  TSplitDrills drills;
  drills.Append(Rect(0, 0, 20, 10));  // sets the extent: two blocks
  drills.Append(Rect(5, 2, 10, 6));   // centred on the line x = 10
  ASSERT_EQ(split.Split(data, drills), 1);
  ASSERT_EQ(data.m_seqBlocks.Length(), 2);
  EXPECT_DOUBLE_EQ(data.m_seqBlocks.Value(1)->m_fWidth, 11);
  for (int i = 1; i <= 2; ++i) {
    const TBoundRect b = data.m_seqBlocks.Value(i)->GetBoundRect();
    int pieces = 0;
    for (const Handle(DVDrill)& d : Drills(*data.m_seqBlocks.Value(i))) {
      const TBoundRect r = d->GetOutsideRect(1);
      if (std::fabs(r.fMaxY - r.fMinY - 6) > 1e-9 || r.fMaxX - r.fMinX > 6) continue;
      ++pieces;
      EXPECT_FALSE(d->IsClosed());
      EXPECT_GE(r.fMinX, b.fMinX - 1e-9);
      EXPECT_LE(r.fMaxX, b.fMaxX + 1e-9);
      // From the crossing at the block's side, round the square's three sides, back.
      EXPECT_EQ(d->m_seqVertex.Length(), 4);
      EXPECT_NEAR(std::fabs(d->m_seqVertex.First().pt.x - 10), 0.5, 1e-9);
    }
    EXPECT_EQ(pieces, 1) << i;
  }
}

TEST_F(SplitBlockTest, BreakDrillOpenLineIsTheChordBetweenCrossings) {
  TDrillVector pieces;
  TBoundRect b{10, 10, 0, 0};
  ASSERT_TRUE(split.BreakDrill(pieces, Contour({{-5, 5}, {15, 5}}), b));
  ASSERT_EQ(pieces.size(), 1u);
  const DVVertexList& v = pieces[0]->m_seqVertex;
  ASSERT_EQ(v.Length(), 2);
  EXPECT_NEAR(std::min(v.First().pt.x, v.Last().pt.x), 0, 1e-9);
  EXPECT_NEAR(std::max(v.First().pt.x, v.Last().pt.x), 10, 1e-9);
  pieces.clear();
  EXPECT_FALSE(split.BreakDrill(pieces, Contour({{20, 5}, {30, 5}}), b));
  // A closed contour starting inside: the piece runs from the last IN crossing over the
  // start to the first OUT crossing.
  pieces.clear();
  ASSERT_TRUE(split.BreakDrill(pieces, Contour({{5, 5}, {15, 5}, {15, 8}, {5, 8}, {5, 5}}), b));
  ASSERT_EQ(pieces.size(), 1u);
  const DVVertexList& w = pieces[0]->m_seqVertex;
  EXPECT_NEAR(w.First().pt.x, 10, 1e-9);
  EXPECT_NEAR(w.First().pt.y, 8, 1e-9);
  EXPECT_NEAR(w.Last().pt.x, 10, 1e-9);
  EXPECT_NEAR(w.Last().pt.y, 5, 1e-9);
  EXPECT_EQ(w.Length(), 4);
}

TEST_F(SplitBlockTest, RetracingContourIsBrokenFirst) {
  CLogCapture log;
  split.m_nBreakOverlap = 1;
  TDrillVector working = {Contour({{0, 0}, {10, 0}, {0, 0}}), Rect(20, 20, 1, 1)};
  split.BreakOverlapSegments(working);
  ASSERT_EQ(working.size(), 3u);
  EXPECT_EQ(working[0]->m_seqVertex.Length(), 5);  // the square is kept
  EXPECT_EQ(working[1]->m_seqVertex.Length(), 2);
  EXPECT_DOUBLE_EQ(working[1]->m_seqVertex.Last().pt.x, 10);
  EXPECT_EQ(working[2]->m_seqVertex.Length(), 2);
  EXPECT_DOUBLE_EQ(working[2]->m_seqVertex.Last().pt.x, 0);
  EXPECT_TRUE(log.Contains("Break drill(s) with overlap segments before split block: 1 drill(s) modified."));
}

TEST_F(SplitBlockTest, AvoidingSplicesKeepsNearContoursWhole) {
  CLogCapture log;
  split.m_nAvoidSplice = 1;
  split.m_fLROffset = 3;
  TSplitDrills drills;
  drills.Append(Rect(0, 0, 20, 10));
  drills.Append(Rect(2, 2, 3, 3));
  ASSERT_EQ(split.Split(data, drills), 1);
  // The 20 x 10 frame overhangs both blocks by 10: it is broken in the second pass.
  EXPECT_FALSE(log.Contains("drills not broken"));
  DVBlockData d2;
  drills.Append(Rect(8, 2, 4, 4));  // overhangs block 1 by 2, within the offset
  ASSERT_EQ(split.Split(d2, drills), 1);
  EXPECT_TRUE(log.Contains("1 drills not broken on the block border."));
}

// Mark contours stay on the working list: the second pass runs and the count is logged
// also when they are all that is left.
TEST_F(SplitBlockTest, AvoidingSplicesCountsContoursKeptWholeBesideMarks) {
  CLogCapture log;
  split.m_nAvoidSplice = 1;
  split.m_fLROffset = 3;
  TSplitDrills drills;
  drills.Append(Rect(0, 0, 1, 1, 7));
  drills.Append(Rect(19, 9, 1, 1, 7));
  drills.Append(Rect(2, 2, 3, 3));
  drills.Append(Rect(8, 2, 4, 4));  // overhangs block 1 by 2, within the offset
  ASSERT_EQ(split.Split(data, drills), 1);
  EXPECT_TRUE(log.Contains("1 drills not broken on the block border."));
}

// ---- the same blocks whatever the threads

// Six by six fields of 10 mm: small squares kept whole (some with a repeated point,
// some near a border), tracks of two layers that cross borders and are broken, merged,
// joined and lengthened, chains of short tracks whose ends meet inside a field, open
// arcs and long closed outlines broken over several fields.
TSplitDrills MixedBoard() {
  TSplitDrills drills;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> place(0.5, 59.5), step(-4, 4), unit(0, 1);
  for (int k = 0; k < 300; ++k) {
    const double x = place(rng), y = place(rng);
    if (k % 5 == 0) {
      drills.Append(Contour({{x, y}, {x + 0.4, y}, {x + 0.4, y}, {x + 0.4, y + 0.3}, {x, y + 0.3}, {x, y}}, 8));
    } else {
      drills.Append(Rect(x, y, 0.4 + unit(rng), 0.3, 8 + k % 2));
    }
  }
  for (int k = 0; k < 300; ++k) {
    Handle(DVDrill) d = new DVDrillDUZ();
    d->SetLayer(8 + k % 2);
    TPoint2d p{place(rng), place(rng)};
    if (k % 7 == 0) p.x = 10 * std::round(p.x / 10);  // ends exactly on a border
    d->AddLineVertex(p);
    for (int v = 0; v < 4; ++v) {
      p = {p.x + step(rng), p.y + step(rng)};
      d->AddLineVertex(p);
    }
    drills.Append(d);
  }
  for (int k = 0; k < 80; ++k) {
    // Three tracks end to end, listed out of order, the middle one reversed.
    const double x = place(rng), y = place(rng);
    const int layer = 8 + k % 2;
    drills.Append(Contour({{x + 0.6, y + 0.2}, {x + 0.9, y + 0.1}}, layer));
    drills.Append(Contour({{x, y}, {x + 0.3, y + 0.1}}, layer));
    drills.Append(Contour({{x + 0.6, y + 0.2}, {x + 0.3, y + 0.1}}, layer));
  }
  for (int k = 0; k < 40; ++k) {
    const double x = place(rng), y = place(rng);
    drills.Append(Contour({{x, y}, {x + 2, y, SENSE_CCW, x + 1, y}, {x + 3, y + 1}}, 8 + k % 2));
  }
  for (int k = 0; k < 20; ++k) drills.Append(Rect(place(rng) * 0.7, place(rng) * 0.7, 17, 3, 8 + k % 2));
  return drills;
}

// Every block and border as text: place, and per contour its order of making, layer,
// colour, owner and vertices, exact to the bit.
std::string DescribeBlocks(const DVBlockData& data, std::uint64_t firstId) {
  std::string text;
  char line[256];
  auto contour = [&](const DVDrill& d, const DVBlock* owner) {
    std::snprintf(line, sizeof line, "  #%llu layer %d colour %d locate %d owned %d:",
                  static_cast<unsigned long long>(d.LinkId() - firstId), d.m_nLayerId, d.m_nColor,
                  d.m_nLocateModule, owner ? d.m_pOwnerBlock == owner && d.m_pOwnerList == &owner->m_seqDrill : 1);
    text += line;
    for (int i = 1; i <= d.m_seqVertex.Length(); ++i) {
      const DVPolyVertex v = d.m_seqVertex.Value(i);
      std::snprintf(line, sizeof line, " %a,%a/%d,%a,%a", v.pt.x, v.pt.y, v.arc.nSense, v.arc.fCx, v.arc.fCy);
      text += line;
    }
    text += '\n';
  };
  std::snprintf(line, sizeof line, "%d x %d\n", data.m_nColumns, data.m_nRows);
  text += line;
  for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) {
    std::snprintf(line, sizeof line, "block %d %d at %a %a\n", b->m_nRow, b->m_nColumn, b->m_fCenterX, b->m_fCenterY);
    text += line;
    for (const Handle(DVDrill)& d : Drills(*b)) contour(*d, b.get());
  }
  for (const Handle(GxEntity)& e : data.m_hFreeLayer->m_seqDrill) contour(*Handle(DVDrill)::DownCast(e), nullptr);
  return text;
}

TEST(SplitThreadsTest, BlocksAreTheSameForAnyThreadCount) {
  struct TCase {
    const char* name;
    bool automatic;
    double overlap;
    int avoidSplice;
  };
  const TCase cases[] = {
      {"grid", false, 0.0, 0},
      {"grid lengthening ends", false, 0.3, 0},
      {"grid avoiding splices", false, 0.3, 1},
      {"automatic", true, 0.3, 0},
  };
  const TSplitDrills board = MixedBoard();
  for (const TCase& c : cases) {
    std::string serial;
    for (const int threads : {1, 0, 2, 8}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << threads << " threads");
      CPieceFactory factory;
      CFPCSplitBlock split;
      split.m_pPrjSpec = &factory;
      split.m_fBlockWidth = split.m_fBlockHeight = 10;
      split.m_fOverlap = c.overlap;
      split.m_fLROffset = split.m_fTBOffset = 0.5;
      split.m_nAvoidSplice = c.avoidSplice;
      split.m_nThreads = threads;
      const std::uint64_t firstId = Handle(DVDrill)(new DVDrillDUZ())->LinkId() + 1;
      DVBlockData data;
      const int result = c.automatic ? split.SplitAuto(data, board, 5e-4, 0.001)
                                     : split.SplitByGrid(data, board, 5e-4, 0.001);
      ASSERT_EQ(result, 1);
      const std::string text = DescribeBlocks(data, firstId);
      if (threads == 1) {
        serial = text;
        // The board reaches every step: whole contours of both colours, joined pieces
        // (made after the pieces they join), many blocks.
        EXPECT_GE(data.m_seqBlocks.Length(), c.automatic ? 2 : 36);
        EXPECT_NE(text.find("colour 220"), std::string::npos);
        EXPECT_NE(text.find("colour 256"), std::string::npos);
        EXPECT_GT(factory.made.load(), board.Length());
        continue;
      }
      EXPECT_EQ(text, serial);
    }
  }
}

// Blocks of more whole contours than a worker copies at a time, on several threads:
// the copies take the ids that copying them block after block on one thread gives.
TEST(SplitThreadsTest, WholeContoursTakeTheIdsOfACopyBlockAfterBlock) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> place(0.5, 38.5), size(0.1, 0.4);
  TSplitDrills board;
  for (int k = 0; k < 6000; ++k) board.Append(Rect(place(rng), place(rng), size(rng), size(rng)));
  CCamObjectRegistry& registry = CCamObjectRegistry::Instance();
  const std::size_t before = registry.Count();
  std::string serial;
  for (const int threads : {1, 4, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    CPieceFactory factory;
    CFPCSplitBlock split;
    split.m_pPrjSpec = &factory;
    split.m_fBlockWidth = split.m_fBlockHeight = 20;
    split.m_nThreads = threads;
    const std::uint64_t firstId = Handle(DVDrill)(new DVDrillDUZ())->LinkId() + 1;
    {
      DVBlockData data;
      ASSERT_EQ(split.SplitByGrid(data, board, 5e-4, 0.001), 1);
      ASSERT_EQ(data.m_seqBlocks.Length(), 4);
      for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) {
        ASSERT_GT(b->m_seqDrill.Length(), 1100);
        for (const Handle(DVDrill)& d : Drills(*b)) EXPECT_EQ(registry.Resolve(d->LinkId()), d);
      }
      const std::string text = DescribeBlocks(data, firstId);
      if (threads == 1) {
        serial = text;
      } else {
        EXPECT_EQ(text, serial);
      }
    }
    EXPECT_EQ(registry.Count(), before);
  }
}

}  // namespace

namespace {

// Long tracks wandering over six by six fields of 10 mm, some with arcs, some closed,
// some along a border or on a locate module, and one that is a single point.
TDrillVector CrossingBoard() {
  TDrillVector drills;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> place(0.5, 59.5), step(-9, 9);
  for (int k = 0; k < 120; ++k) {
    Handle(DVDrill) d = new DVDrillDUZ();
    d->SetLayer(8 + k % 3);
    d->m_nLocateModule = k % 4;
    TPoint2d p{place(rng), place(rng)};
    d->AddLineVertex(p);
    for (int v = 0; v < 25; ++v) {
      p = {std::clamp(p.x + step(rng), 0.0, 60.0), std::clamp(p.y + step(rng), 0.0, 60.0)};
      if (v % 6 == 3) p.x = 10 * std::round(p.x / 10);  // on a border
      d->AddLineVertex(p);
    }
    if (k % 5 == 0) d->AddLineVertex(d->m_seqVertex.First().pt);
    drills.push_back(d);
  }
  for (int k = 0; k < 20; ++k) {
    const double x = place(rng) * 0.8, y = place(rng) * 0.8;
    drills.push_back(Contour({{x, y}, {x + 12, y, SENSE_CCW, x + 6, y}, {x + 12, y + 9}, {x, y + 9, SENSE_CW, x + 6, y + 9}}, 8));
  }
  drills.push_back(Contour({{0, 10}, {60, 10}, {60, 20}, {0, 10}}));
  drills.push_back(Rect(5, 5, 30, 30, 9));
  drills.push_back(Contour({{25, 25}, {25, 25}}));
  return drills;
}

// The blocks' contours as text, ids counted from firstId, and the ids taken in all.
std::string DescribeBroken(const DVBlockData& data, std::uint64_t firstId) {
  const std::uint64_t next = Handle(DVDrill)(new DVDrillDUZ())->LinkId();
  return DescribeBlocks(data, firstId) + "ids taken " + std::to_string(next - firstId) + "\n";
}

TEST(SplitThreadsTest, BreakingOnWorkersMakesWhatTheSerialStepsMake) {
  CLogCapture log;
  const TDrillVector board = CrossingBoard();
  for (const double overlap : {0.0, 0.3}) {
    auto split = [&](CPieceFactory& factory, int threads, bool serial) {
      CFPCSplitBlock s;
      s.m_pPrjSpec = &factory;
      s.m_fOverlap = overlap;
      s.m_nThreads = threads;
      auto data = std::make_unique<DVBlockData>();
      for (int r = 1; r <= 6; ++r) {
        for (int c = 1; c <= 6; ++c) {
          shared_ptr_s<DVBlock> block(new DVBlock());
          block->m_fCenterX = c * 10 - 5;
          block->m_fCenterY = r * 10 - 5;
          block->m_fWidth = block->m_fHeight = 10;
          block->m_nRow = r;
          block->m_nColumn = c;
          data->m_seqBlocks.Append(block);
        }
      }
      const std::uint64_t firstId = Handle(DVDrill)(new DVDrillDUZ())->LinkId() + 1;
      if (serial) {
        TDrillVector flat;
        s.FlattenArcs(board, flat, 0.01);
        s.BreakPolylinesOnBlocks(BlockList(*data), flat, 0.001);
      } else {
        s.FlattenAndBreak(BlockList(*data), board, 0.01, 0.001);
      }
      return DescribeBroken(*data, firstId);
    };
    CPieceFactory serialFactory;
    const std::string serial = split(serialFactory, 1, true);
    // Broken contours on most fields.
    EXPECT_GT(std::count(serial.begin(), serial.end(), '#'), 1000);
    for (const int threads : {1, 2, 8}) {
      SCOPED_TRACE(testing::Message() << "overlap " << overlap << ", " << threads << " threads");
      CPieceFactory factory;
      EXPECT_EQ(split(factory, threads, false), serial);
      EXPECT_EQ(factory.made.load(), serialFactory.made.load());
    }
  }
}

}  // namespace
