// The free split on the canvas: one block per selected contour, in the cut order when
// the contours form the given grid, recorded as one block switch.

#include "app/editing/split_block_rules.h"
#include "app/editing/split_into_blocks.h"
#include "app/params/para_store.h"
#include "app/res/resource.h"
#include "app/shell/job_test_support.h"

namespace {

using shell::test::JobCanvasTest;

// Drives the free and custom splits on a canvas and collects what they tell the user in told. A
// test places contours, takes a context from Context(), calls the split, then checks the returned
// code, the block list, the block mode and the undo stack.
class JobFreeSplitTest : public JobCanvasTest {
 protected:
  // The base set-up goes first because the lines after it already work through app. The 50 mm
  // limits leave room for the 10 mm blocks of Request() and put the refused width in the refusal
  // test at 51.
  void SetUp() override {
    JobCanvasTest::SetUp();
    app->Params().DevicePara.Info.MaxBlockWidth = 50.0;
    app->Params().DevicePara.Info.MaxBlockHeight = 50.0;
  }
  // The context only points at objects of the fixture, and its tell callback captures this, so it
  // must not outlive the test that asked for it.
  TSplitContext Context() {
    TSplitContext split;
    split.pJob = &doc->m_jobData;
    split.pParams = &app->Params();
    split.pContourMaker = app.get();
    split.pLayers = &app->LayerTable();
    split.hWindow = app->LayerTable().Window();
    split.pEditor = editor.get();
    split.tell = [this](const std::string& text) { told.push_back(text); };
    return split;
  }
  // A 3 x 4 array of small squares, 20 mm apart, all selected.
  void Array() {
    // Row 0 is the bottom one. The centres run over x = 0, 20, 40, 60 and y = 0, 20, 40, and each
    // square is 4 mm wide, so it fits a 10 mm block with room to spare.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) Select(InImage(Square(20.0 * c, 20.0 * r, 2)));
    }
  }
  TFreeSplitRequest Request(int rows, int columns, int order) {
    TFreeSplitRequest request;
    request.fBlockWidth = request.fBlockHeight = 10;
    request.nRows = rows;
    request.nColumns = columns;
    request.nCutOrder = order;
    return request;
  }
  std::vector<std::string> told;
};

TEST_F(JobFreeSplitTest, AnArrayIsWalkedInTheCutOrderAndTheOrderIsSaved) {
  Array();
  // Starts at a value other than the requested 3, so that the 3 read back below can only come from
  // the split saving it.
  app->Params().Settings.Info.CutOrder = 8;
  TSplitContext split = Context();
  ASSERT_EQ(FreeSplitIntoBlocks(split, Request(3, 4, 3)), SPLIT_DONE);
  const DVBlockData& data = doc->m_jobData.m_blockData;
  // An ASSERT, since the lines below index the list; its positions count from 1.
  ASSERT_EQ(data.m_seqBlocks.Length(), 12);
  EXPECT_EQ(data.m_nRows, 3);
  EXPECT_EQ(data.m_nColumns, 4);
  EXPECT_EQ(app->Params().Settings.Info.CutOrder.Get(), 3);
  // Cut order 3: rows from the top, the first left to right, the next right to left.
  EXPECT_EQ(data.m_seqBlocks(1)->m_fCenterY, 40);
  EXPECT_EQ(data.m_seqBlocks(1)->m_fCenterX, 0);
  // With four blocks in a row, block 5 opens the second row from the top. That row runs right to
  // left, so it starts at the last column, x = 20 * 3 = 60.
  EXPECT_EQ(data.m_seqBlocks(5)->m_fCenterY, 20);
  EXPECT_EQ(data.m_seqBlocks(5)->m_fCenterX, 60);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  EXPECT_TRUE(told.empty());

  // One undo takes it all back.
  EXPECT_EQ(editor->Undo(), 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  // The twelve source contours are usable on the canvas again, so the split had not destroyed
  // them.
  EXPECT_EQ(CanvasDrills(Block(), IsDrillUsable).size(), 12u);
}

TEST_F(JobFreeSplitTest, WithoutTheGridTheBlocksAreOnlySorted) {
  Array();
  app->Params().Settings.Info.CutOrder = 8;
  TSplitContext split = Context();
  // One row by one column cannot hold twelve contours, so the requested order 3 has no grid to
  // walk.
  ASSERT_EQ(FreeSplitIntoBlocks(split, Request(1, 1, 3)), SPLIT_DONE);
  const DVBlockData& data = doc->m_jobData.m_blockData;
  EXPECT_EQ(app->Params().Settings.Info.CutOrder.Get(), 8) << "not applied, not saved";
  // Under order 3 the second block would lie in the top row at y = 40; here it is the second of
  // the bottom row.
  EXPECT_EQ(data.m_seqBlocks(2)->m_fCenterX, 20) << "bottom row first, left to right";
  EXPECT_EQ(data.m_seqBlocks(2)->m_fCenterY, 0);
}

TEST_F(JobFreeSplitTest, ARingAndItsInnerCircleShareOneBlock) {
  Select(InImage(Circle(0, 0, 4)));
  Select(InImage(Circle(0, 0, 2)));
  TSplitContext split = Context();
  ASSERT_EQ(FreeSplitIntoBlocks(split, Request(1, 1, 0)), SPLIT_DONE);
  const DVBlockData& data = doc->m_jobData.m_blockData;
  // Two selected contours make two blocks, and both contours then land in the first. Code that
  // walks the block list must therefore expect a block without contours.
  ASSERT_EQ(data.m_seqBlocks.Length(), 2);
  EXPECT_EQ(data.m_seqBlocks(1)->m_seqDrill.Length(), 2);
  EXPECT_TRUE(data.m_seqBlocks(2)->m_seqDrill.IsEmpty()) << "the emptied block stays";
}

TEST_F(JobFreeSplitTest, RefusalsSayWhyAndLeaveTheJob) {
  TSplitContext split = Context();
  EXPECT_EQ(FreeSplitIntoBlocks(split, Request(1, 1, 0)), SPLIT_NOTHING_TO_SPLIT);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told.back(), res::LoadText(IDS_JOB_NO_SPLIT_CONTOURS));

  Handle(DVDrill) big = InImage(Square(0, 0, 6));  // 12 mm: larger than the block
  // The big square is not selected, yet the answer is a failure and not "nothing to split": the
  // size check also covers unselected contours and wins over the check for a selection.
  EXPECT_EQ(FreeSplitIntoBlocks(split, Request(1, 1, 0)), SPLIT_FAILED);
  EXPECT_EQ(told.back(), SplitMessageText(SPLIT_MSG_CONTOUR_TOO_BIG));

  // Without this erase the next call would stop at the same size refusal and never reach the
  // selection check.
  big->EraseEngineEntity(1);
  InImage(Square(0, 0, 5));  // exactly as wide as the block: accepted, but not selected
  EXPECT_EQ(FreeSplitIntoBlocks(split, Request(1, 1, 0)), SPLIT_NOTHING_TO_SPLIT);
  EXPECT_EQ(told.back(), res::LoadText(IDS_JOB_NOTHING_TO_SPLIT));

  TFreeSplitRequest tooBig = Request(1, 1, 0);
  tooBig.fBlockWidth = app->Params().DevicePara.Info.MaxBlockWidth.Get() + 1;
  EXPECT_EQ(FreeSplitIntoBlocks(split, tooBig), SPLIT_FAILED);
  // rfind with position 0 tests that the message starts with this text; whatever follows it is
  // left open.
  EXPECT_EQ(told.back().rfind("块参数数据过大", 0), 0u);
  // Checked once after all four refusals: no block mode, no blocks, and no undo record for a step
  // that changed nothing.
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_TRUE(doc->m_jobData.m_blockData.m_seqBlocks.IsEmpty());
  EXPECT_FALSE(editor->CanUndo());
}

}  // namespace

namespace {

TEST_F(JobFreeSplitTest, CustomLinesSplitTheJobAndAFailureShowsTheSourcesAgain) {
  Handle(DVDrill) a = InImage(Square(10, 10, 2));
  Handle(DVDrill) b = InImage(Square(50, 10, 2));
  TSplitContext split = Context();
  // The first list holds the vertical lines and the second the horizontal ones. A single vertical
  // line bounds no column, so the request is refused by its data alone.
  EXPECT_EQ(CustomSplitIntoBlocks(split, {0}, {0, 40}, 0), SPLIT_FAILED);
  EXPECT_EQ(told.back(), "分块边界数据不符合条件");
  // Contours beyond the outer lines: the splitter refuses, the job stays as it was.
  EXPECT_EQ(CustomSplitIntoBlocks(split, {0, 30}, {0, 40}, 0), SPLIT_FAILED);
  EXPECT_EQ(told.back(), res::LoadText(IDS_JOB_SPLIT_FAILED));
  // The first contour, at x 8 to 12, would have fitted the column 0 to 30. It is still shown
  // because a failed split takes no contour over; it is all or nothing.
  EXPECT_TRUE(IsDrillVisible(*a));
  EXPECT_TRUE(IsDrillVisible(*b));
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);

  // Lines at 0, 30 and 60 form two columns by one row. The squares span x 8 to 12 and 48 to 52, so
  // each column gets one of them.
  ASSERT_EQ(CustomSplitIntoBlocks(split, {0, 30, 60}, {0, 40}, 0), SPLIT_DONE);
  EXPECT_EQ(doc->m_jobData.m_blockData.m_seqBlocks.Length(), 2);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  // A successful split hides the source contours, and the one undo below has to show them again
  // together with the return to mode 1.
  EXPECT_FALSE(IsDrillVisible(*a));
  EXPECT_EQ(editor->Undo(), 1);
  EXPECT_TRUE(IsDrillVisible(*a));
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
}

}  // namespace

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "app/shell/custom_split_dialog.h"

namespace {

TEST_F(JobFreeSplitTest, TheCustomDialogPreSplitsReadsTheLinesBackAndSplits) {
  InImage(Square(10, 10, 2));
  InImage(Square(100, 10, 2));  // 95 mm from the first's left edge to the second's right
  app->Params().Settings.Info.BlockWidth = 45.0;
  app->Params().Settings.Info.BlockHeight = 45.0;
  app->Params().Settings.Info.BlockOverlap = 0.0;
  CSplitBlockCustomDlg dialog(*context, nullptr);
  // The contours reach from x = 8 to x = 102, more than two 45 mm blocks can cover, so the
  // pre-split needs three columns and one row.
  QTest::mouseClick(dialog.findChild<QPushButton*>("2620"), Qt::LeftButton);
  int lines = 0;
  // The split lines are ordinary contours on layer 19, so they are counted among the usable
  // drills; the comparison adds 1 for a match and 0 otherwise.
  for (const Handle(DVDrill)& d : CanvasDrills(Block(), IsDrillUsable)) lines += d->m_nLayerId == 19;
  EXPECT_EQ(lines, 4 + 2) << "four vertical lines, two horizontal";
  // Reading the lines back fills the combo box with their x positions in rising order and takes
  // the drawn lines off the canvas.
  QTest::mouseClick(dialog.findChild<QPushButton*>("2067"), Qt::LeftButton);
  auto* xs = dialog.findChild<QComboBox*>("2512");
  ASSERT_EQ(xs->count(), 4);
  EXPECT_EQ(xs->itemText(0), "7.500");
  EXPECT_EQ(xs->itemText(3), "143.500");
  lines = 0;
  for (const Handle(DVDrill)& d : CanvasDrills(Block(), IsDrillUsable)) lines += d->m_nLayerId == 19;
  EXPECT_EQ(lines, 0) << "the lines are erased, with an undo record";
  EXPECT_EQ(editor->UndoStack().back()->nType, EDIT_OP_ERASE);
  // The final split works from the positions held in the dialog, as the drawn lines are gone by
  // now: four verticals and two horizontals give 3 x 1 blocks.
  QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  EXPECT_EQ(doc->m_jobData.m_blockData.m_seqBlocks.Length(), 3);
}

}  // namespace
