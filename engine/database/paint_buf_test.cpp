#include <gtest/gtest.h>

#include "engine/database/paint_buf.h"
#include "engine/database/xform_stack.h"
#include "shared/geometry/insert_xform.h"
#include "shared/geometry/item_pline_list.h"

namespace {

TEST(PaintBufTest, RunsRespectCapacitiesAndResetRestoresRequests) {
  GxPaintBuf buf(5, 2);
  const CGePoint tri[3] = {{0, 0}, {4, 0}, {0, 4}};
  EXPECT_TRUE(buf.AddRun(tri, 3, kRunClosed));
  EXPECT_FALSE(buf.AddRun(tri, 3, 0));  // 6 points do not fit in 5
  EXPECT_TRUE(buf.AddSegment({10, 10}, {11, 12}));
  EXPECT_FALSE(buf.AddSegment({0, 0}, {1, 1}));  // run capacity
  EXPECT_EQ(buf.pointCount, 5);
  EXPECT_EQ(buf.runCount, 2);
  GxExtents e;
  ASSERT_TRUE(buf.GetExtents(e));
  EXPECT_EQ(e, (GxExtents{0, 0, 11, 12}));
  buf.curveRes = 32;
  buf.pixelSize = 0.5;
  buf.Reset();
  EXPECT_EQ(buf.pointCount, 0);
  EXPECT_EQ(buf.curveRes, -1);
  EXPECT_EQ(buf.pixelSize, 0.0);
  EXPECT_FALSE(buf.GetExtents(e));
}

TEST(PaintBufTest, CrossesRectAndContainsPoint) {
  GxPaintBuf buf(100, 10);
  const CGePoint square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  buf.AddRun(square, 4, kRunClosed);
  EXPECT_TRUE(buf.CrossesRect({-1, 4, 1, 6}));  // left edge
  EXPECT_TRUE(buf.CrossesRect({4, 9, 6, 11}));  // top edge
  EXPECT_FALSE(buf.CrossesRect({4, 4, 6, 6}));  // inside, touching nothing
  EXPECT_FALSE(buf.CrossesRect({20, 20, 30, 30}));
  EXPECT_EQ(buf.ContainsPoint({5, 5}), 1);
  EXPECT_EQ(buf.ContainsPoint({10, 5}), 2);
  EXPECT_EQ(buf.ContainsPoint({15, 5}), 0);
  EXPECT_TRUE(buf.AddWideSegment({0, 0}, {10, 0}, 2));
  EXPECT_EQ(buf.runs.back().flags, 23);
  // Right of the start first, then left of it, left of the end, right of the end.
  const CGePoint* q = buf.points.data() + buf.points.size() - 4;
  const CGePoint corners[4] = {{0, -1}, {0, 1}, {10, 1}, {10, -1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(q[i].x, corners[i].x, 1e-12) << i;
    EXPECT_NEAR(q[i].y, corners[i].y, 1e-12) << i;
  }
  GxExtents e;
  buf.GetExtents(e);
  EXPECT_EQ(e.yMin, -1.0);
}

// A run the box holds whole is under the pick: a dot, a short slanted stroke, the
// last of several runs; a box between the strokes is not.
TEST(PaintBufTest, ARunInsideTheBoxCrossesIt) {
  GxPaintBuf buf(100, 10);
  const CGePoint far[2] = {{50, 50}, {60, 60}};
  const CGePoint dot[1] = {{5, 5}};
  const CGePoint stroke[2] = {{4.5, 4.2}, {5.5, 5.8}};
  buf.AddRun(far, 2, 0);
  EXPECT_FALSE(buf.CrossesRect({4, 4, 6, 6}));
  buf.AddRun(dot, 1, 0);
  EXPECT_TRUE(buf.CrossesRect({4, 4, 6, 6}));
  EXPECT_FALSE(buf.CrossesRect({6.5, 4, 8, 6}));
  buf.Reset();
  buf.AddRun(far, 2, 0);
  buf.AddRun(stroke, 2, 0);
  EXPECT_TRUE(buf.CrossesRect({4, 4, 6, 6}));
  EXPECT_FALSE(buf.CrossesRect({6.5, 4, 8, 6}));
}

TEST(PaintBufTest, AWideSegmentWithoutWidthAddsNothing) {
  GxPaintBuf buf(100, 10);
  EXPECT_FALSE(buf.AddWideSegment({0, 0}, {10, 0}, 0));
  EXPECT_FALSE(buf.AddWideSegment({0, 0}, {10, 0}, -1));
  EXPECT_EQ(buf.runCount, 0);
  EXPECT_EQ(buf.pointCount, 0);
}

TEST(PaintBufTest, TransformByInsertsMovesEveryPoint) {
  GxPaintBuf buf(10, 2);
  buf.AddSegment({1, 0}, {2, 0});
  GxInsertXform x;
  x.insX = 10;
  x.xScale = 2;
  buf.TransformByInserts(&x);
  EXPECT_EQ(buf.points[0], (CGePoint{12, 0}));
  EXPECT_EQ(buf.points[1], (CGePoint{14, 0}));
}

TEST(XformStackTest, TheLastItemIsAppliedFirst) {
  GxXformStack stack;
  double x = 1, y = 2;
  stack.Apply(x, y);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  stack.Push(2, 0, 0, 2, 0, 0);  // outer: scale by 2
  stack.Push(1, 0, 0, 1, 5, 0);  // inner: move by (5, 0)
  stack.Apply(x, y);
  EXPECT_EQ(x, 12);  // (1 + 5) * 2
  EXPECT_EQ(y, 4);
  EXPECT_TRUE(stack.Pop());
  x = 1, y = 1;
  stack.Apply(x, y);
  EXPECT_EQ(x, 2);
}

}  // namespace

namespace {

TEST(PaintBufTest, SubBuffersTakeOverOnceUsed) {
  GxPaintBuf buf(10, 2);
  buf.AddSegment({100, 100}, {101, 101});
  GxPaintSubBuf* sub = buf.UseSubBuf();
  ASSERT_NE(sub, nullptr);
  const CGePoint pts[2] = {{0, 0}, {1, 2}};
  EXPECT_TRUE(GxPaintBuf::AddSubRun(*sub, pts, 2, 0));
  std::vector<CGePoint> many(GxPaintBuf::kSubPoints);
  EXPECT_FALSE(GxPaintBuf::AddSubRun(*sub, many.data(), GxPaintBuf::kSubPoints, 0));
  GxExtents e;
  ASSERT_TRUE(buf.GetExtents(e));
  EXPECT_EQ(e, (GxExtents{0, 0, 1, 2}));  // the main record's run is not read any more
  for (int i = 1; i < GxPaintBuf::kSubBufCount; ++i) ASSERT_NE(buf.UseSubBuf(), nullptr);
  EXPECT_EQ(buf.UseSubBuf(), nullptr);
  buf.Reset();
  EXPECT_EQ(buf.subBufsUsed, 0);
  EXPECT_FALSE(buf.GetExtents(e));
}

}  // namespace

namespace {

TEST(PaintBufPlineListTest, PolylinesBecomeRunsAndBack) {
  CItemPlineList in;
  in.AddSegment(CGePoint{0, 0}, CGePoint{1, 0});
  const CGePoint quad[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  in.AddQuad(quad);
  in.AddNew(0);  // empty: no run

  struct Case {
    std::uint8_t flags;
    std::uint8_t first, last;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{16, 16 | 1 | 2, 16 | 1 | 4}}) {
    GxPaintBuf buf(100, 10);
    EXPECT_EQ(buf.AddPlineList(in, c.flags), 2);
    ASSERT_EQ(buf.runCount, 2);
    EXPECT_EQ(buf.runs[0].flags, c.first);
    EXPECT_EQ(buf.runs[1].flags, c.last);
    EXPECT_EQ(buf.runs[1].count, 4);
  }

  GxPaintBuf small(5, 10);  // the quad does not fit: skipped
  EXPECT_EQ(small.AddPlineList(in, 0), 1);

  GxPaintBuf buf(100, 10);
  buf.AddPlineList(in, 16);
  const CGePoint lone[1] = {{5, 5}};
  buf.AddRun(lone, 1, 0);  // a single point makes no polyline
  CItemPlineList out;
  EXPECT_EQ(buf.ToViewPlineList(out), 2);
  ASSERT_NE(out.First(), nullptr);
  EXPECT_EQ(out.First()->userValue, 278u);
  const CItemPline* second = out.First()->NextPline();
  EXPECT_EQ(second->Count(), 4u);
  EXPECT_TRUE(second->IsClosed());

  GxPaintBuf preview(100, 10);
  preview.preview = 1;
  preview.AddSegment({0, 0}, {1, 1});
  CItemPlineList out2;
  preview.ToViewPlineList(out2);
  EXPECT_EQ(out2.First()->userValue, 279u);
  EXPECT_FALSE(out2.First()->IsClosed());
}

// Every run becomes one item, a lone point and a closed two-point run too; the item
// carries the run's export class as 0 or 1 and drops repeated points.
TEST(PaintBufPlineListTest, EveryRunBecomesOneItemWithItsExportClass) {
  GxPaintBuf buf(100, 10);
  const CGePoint square[5] = {{0, 0}, {4, 0}, {4, 0}, {4, 4}, {0, 4}};
  const CGePoint lone[1] = {{5, 5}};
  const CGePoint pair[2] = {{1, 1}, {2, 2}};
  buf.AddRun(square, 5, 128 | 17);
  buf.AddRun(lone, 1, 0);
  buf.AddRun(pair, 2, 1);
  CItemPlineList out;
  out.AddNew(7);  // the list is added to, not cleared
  EXPECT_EQ(buf.ToPlineList(out), 3);
  struct Want {
    std::size_t count;
    bool closed;
    std::uint64_t value;
  } const want[] = {{0, false, 7}, {4, true, 1}, {1, false, 0}, {2, true, 0}};
  const CItemPline* item = out.First();
  for (const Want& w : want) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Count(), w.count);
    EXPECT_EQ(item->IsClosed(), w.closed);
    EXPECT_EQ(item->userValue, w.value);
    item = item->NextPline();
  }
  EXPECT_EQ(item, nullptr);
}

}  // namespace
