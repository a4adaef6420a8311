#include "app/editing/editor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/cam/cam_services.h"
#include "app/camfiles/job_data.h"

namespace {

// The edit engine on job data without a canvas: the whole-job transforms touch every
// contour of the images, the blocks and the free layer, and the blocks themselves.
class EditorTest : public ::testing::Test {
 protected:
  Handle(DVDrill) Path(std::initializer_list<TPoint2d> points) {
    Handle(DVDrill) d = new DVDrill();
    for (const TPoint2d& p : points) d->AddLineVertex(p);
    return d;
  }
  void SetUp() override {
    inImage = Path({{10, 0}, {12, 0}});
    AttachDrillToLayer(inImage, *job.GetCurrentImage()->GetCurrentLayer());
    block = shared_ptr_s<DVBlock>(new DVBlock());
    block->m_fCenterX = 5;
    block->m_fCenterY = 1;
    block->m_fWidth = 10;
    block->m_fHeight = 4;
    job.m_blockData.m_seqBlocks.Append(block);
    inBlock = Path({{4, 1}, {6, 1}});
    AttachDrillToBlock(inBlock, *block);
    free = new DVDrill();
    free->AddLineVertex({1, 0});
    free->AddVertex({-1, 0}, TArcData{SENSE_CCW, 0, 0});
    AttachDrillToLayer(free, *job.m_blockData.m_hFreeLayer);
  }
  static TPoint2d First(const Handle(DVDrill)& d) { return d->m_seqVertex.First().pt; }

  DVJobData job;
  CDefaultAppLayerTable layers;
  DVEditor editor{job, layers, [] { return GxEngineHandle(nullptr); }};
  Handle(DVDrill) inImage, inBlock, free;
  shared_ptr_s<DVBlock> block;
};

TEST_F(EditorTest, MoveOriginShiftsEveryContourAndBlock) {
  editor.MoveOrigin(10, -5, true);
  EXPECT_EQ(First(inImage).x, 0);
  EXPECT_EQ(First(inImage).y, 5);
  EXPECT_EQ(First(inBlock).x, -6);
  EXPECT_EQ(First(free).x, -9);
  EXPECT_EQ(free->m_seqVertex.Last().arc.fCx, -10) << "arc centres move too";
  EXPECT_EQ(block->m_fCenterX, -5);
  EXPECT_EQ(block->m_fCenterY, 6);
}

TEST_F(EditorTest, RotateTurnsClockwiseAndQuarterTurnsSwapBlockSizes) {
  editor.Rotate(90, true);
  EXPECT_EQ(First(inImage).x, 0);
  EXPECT_EQ(First(inImage).y, -10);
  EXPECT_EQ(block->m_fCenterX, 1);
  EXPECT_EQ(block->m_fCenterY, -5);
  EXPECT_EQ(block->m_fWidth, 4);
  EXPECT_EQ(block->m_fHeight, 10);
  EXPECT_EQ(free->m_seqVertex.Last().arc.nSense, SENSE_CCW) << "a turn keeps the sense";
  editor.Rotate(45, true);
  EXPECT_NEAR(First(inImage).x, -10 * std::sqrt(0.5), 1e-12);
  EXPECT_EQ(block->m_fWidth, 4) << "only quarter turns swap";
}

TEST_F(EditorTest, MirrorNegatesOneAxisAndSwapsArcSenses) {
  editor.Mirror(MIRROR_NEGATE_X, true);
  EXPECT_EQ(First(inImage).x, -10);
  EXPECT_EQ(First(inImage).y, 0);
  EXPECT_EQ(free->m_seqVertex.Last().arc.nSense, SENSE_CW);
  EXPECT_EQ(block->m_fCenterX, -5);
  editor.Mirror(MIRROR_NEGATE_Y, true);
  EXPECT_EQ(First(inBlock).y, -1);
  EXPECT_EQ(free->m_seqVertex.Last().arc.nSense, SENSE_CCW);
}

TEST_F(EditorTest, JoinReversesAContourThatMeetsEndToEnd) {
  Handle(DVDrill) a = Path({{0, 0}, {1, 0}});
  Handle(DVDrill) b = new DVDrill();
  b->AddLineVertex({3, 0});
  b->AddVertex({1, 0}, TArcData{SENSE_CW, 2, 0});  // half circle from (3, 0) to (1, 0)
  Handle(DVDrill) closed = Path({{5, 5}, {6, 5}, {5, 6}, {5, 5}});
  std::vector<Handle(DVDrill)> list = {a, b, closed};
  EXPECT_EQ(editor.JoinContours(list, 0.02), 1);
  ASSERT_EQ(list.size(), 2u);
  ASSERT_EQ(a->m_seqVertex.Length(), 3);
  const DVPolyVertex& end = a->m_seqVertex.Last();
  EXPECT_EQ(end.pt.x, 3);
  EXPECT_EQ(end.arc.nSense, SENSE_CCW) << "travelled the other way";
  EXPECT_EQ(end.arc.fCx, 2);
  EXPECT_EQ(closed->m_seqVertex.Length(), 4) << "closed contours are not joined";
}

TEST_F(EditorTest, NoHistoryIsKept) {
  editor.MoveOrigin(1, 1, true);
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_FALSE(editor.CanRedo());
  EXPECT_EQ(editor.Undo(), 0);
  EXPECT_EQ(editor.Redo(), 0);
  TBoundRect r;
  EXPECT_FALSE(editor.GetSelectionRect(r)) << "no canvas, nothing selected";
  EXPECT_FALSE(editor.SetOriginAtSelection(ORIGIN_CENTRE));
  EXPECT_EQ(First(inImage).x, 9);
}

}  // namespace
