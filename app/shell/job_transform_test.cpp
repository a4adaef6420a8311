/*
 * Checks the origin, mirror and rotation functions on small jobs built by hand. The block tests
 * make a grid, note the address, numbers and centre of its blocks, run a command and look at the
 * same blocks again. The image tests place single squares and read back their boxes, while prompts
 * and hook calls kept by the fixture show what the operator would have been told. The last tests
 * call the grid functions directly on plain lists, without a document.
 */
#include "app/shell/job_transform.h"

#include "app/res/resource.h"
#include "app/shell/job_test_support.h"

namespace {

using shell::test::JobCanvasTest;

// A copy of a block's numbers and position next to its address: the address finds the same block
// after the list was reordered, and the copied values stay as they were before the command.
struct TBlockState {
  DVBlock* block;
  int row;
  int column;
  double x;
  double y;
};

class JobTransformTest : public JobCanvasTest {
 protected:
  // The blocks in grid order (the list itself stays in processing order).
  std::vector<TBlockState> Blocks() {
    doc->ApplyBlockOrder(0);
    // In grid order the index counts from 0 row by row: in a 2 x 3 grid, item 2 is row 1 column 3
    // and item 3 is row 2 column 1.
    std::vector<TBlockState> out;
    for (const shared_ptr_s<DVBlock>& b : doc->m_jobData.m_blockData.m_seqBlocks) {
      out.push_back({b.get(), b->m_nRow, b->m_nColumn, b->m_fCenterX, b->m_fCenterY});
    }
    doc->ApplyBlockOrder(1);
    return out;
  }
  TBoundRect DrillSpan() {
    TBoundRect all;
    ForEachJobDrill(doc->m_jobData, [&all](const Handle(DVDrill)& d) {
      const TBoundRect r = d->GetOutsideRect(1);
      // Two opposite corners are enough to widen the span by a whole box.
      all.Widen(r.fMinX, r.fMinY);
      all.Widen(r.fMaxX, r.fMaxY);
    });
    return all;
  }
  // Every contour of a block lies inside that block.
  void ExpectDrillsInsideTheirBlocks() {
    // Fails when the contours and the grid were moved differently, for example when just one of
    // them received the shift. The margin of 1e-9 allows for rounding.
    for (const shared_ptr_s<DVBlock>& b : doc->m_jobData.m_blockData.m_seqBlocks) {
      const TBoundRect box = b->GetBoundRect();
      for (const Handle(GxEntity)& e : b->m_seqDrill) {
        const TBoundRect r = Handle(DVDrill)::DownCast(e)->GetOutsideRect(1);
        EXPECT_GE(r.fMinX, box.fMinX - 1e-9);
        EXPECT_LE(r.fMaxX, box.fMaxX + 1e-9);
        EXPECT_GE(r.fMinY, box.fMinY - 1e-9);
        EXPECT_LE(r.fMaxY, box.fMaxY + 1e-9);
      }
    }
  }
};

TEST_F(JobTransformTest, QuarterTurnOfATwoByThreeGridRebuildsItRowByRow) {
  MakeGrid(2, 3);
  const std::vector<TBlockState> before = Blocks();
  DVBlock* oldRow1Column3 = before[2].block;
  DVBlock* oldRow2Column1 = before[3].block;
  const TBoundRect span = DrillSpan();

  RotateJobCommand(*context, 90);

  const DVBlockData& data = doc->m_jobData.m_blockData;
  // Positions in the list are checked below, so it must be in grid order and not in processing
  // order.
  doc->ApplyBlockOrder(0);
  EXPECT_EQ(data.m_nRows, 3);
  EXPECT_EQ(data.m_nColumns, 2);
  ASSERT_EQ(data.m_seqBlocks.Length(), 6);
  // The old last column becomes the first row: column 3 of 3 gives row 3 - 3 + 1 = 1.
  EXPECT_EQ(data.m_seqBlocks.First().get(), oldRow1Column3);
  EXPECT_EQ(data.m_seqBlocks.Last().get(), oldRow2Column1);
  EXPECT_EQ(oldRow1Column3->m_nRow, 1);
  EXPECT_EQ(oldRow1Column3->m_nColumn, 1);
  EXPECT_EQ(oldRow2Column1->m_nRow, 3);
  EXPECT_EQ(oldRow2Column1->m_nColumn, 2);
  int position = 0;
  for (const shared_ptr_s<DVBlock>& b : data.m_seqBlocks) {
    // Two columns to a row: position 3 belongs to row 2, column 2.
    EXPECT_EQ(b->m_nRow, position / 2 + 1) << "row by row of the turned grid";
    EXPECT_EQ(b->m_nColumn, position % 2 + 1);
    ++position;
  }
  // The turned data covers the old X range in Y, and every contour stays in its block.
  const TBoundRect after = DrillSpan();
  // The shift is min X plus max X, so the contour edge at the old max X lands at y = min X, and
  // the one at min X lands at max X.
  EXPECT_NEAR(after.fMinY, span.fMinX, 1e-9);
  EXPECT_NEAR(after.fMaxY, span.fMaxX, 1e-9);
  ExpectDrillsInsideTheirBlocks();
  EXPECT_EQ(hooks.workRangeShown, 1);
  // The command drops the selection after the turn.
  EXPECT_EQ(SelectionCount(Block()), 0);
}

TEST_F(JobTransformTest, RotateTwoSeventyIsThreeQuarterTurns) {
  MakeGrid(2, 3);
  // An off-centre contour makes every turn visible.
  const std::vector<TBlockState> before = Blocks();
  // Centre (3, 2) and half side 0.5, so the box starts at (2.5, 1.5); the end of the test looks
  // for it there again.
  InBlock(*before[0].block, Square(3, 2, 0.5));

  RotateJobCommand(*context, 270);
  // 270 / 90 gives three passes of the loop, and each one calls the hook.
  EXPECT_EQ(hooks.workRangeShown, 3) << "each turn shifts and shows the work range";
  EXPECT_EQ(doc->m_jobData.m_blockData.m_nRows, 3);
  ExpectDrillsInsideTheirBlocks();

  // One more quarter turn completes the circle: everything is back in place.
  RotateJobCommand(*context, 90);
  const std::vector<TBlockState> after = Blocks();
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // The same objects must be back at the same places, not just blocks with equal numbers.
    EXPECT_EQ(after[i].block, before[i].block) << i;
    EXPECT_EQ(after[i].row, before[i].row);
    EXPECT_EQ(after[i].column, before[i].column);
    EXPECT_NEAR(after[i].x, before[i].x, 1e-9);
    EXPECT_NEAR(after[i].y, before[i].y, 1e-9);
  }
  // The square added above is the last contour of its block.
  const Handle(DVDrill) offCentre = Handle(DVDrill)::DownCast(before[0].block->m_seqDrill.Last());
  const TBoundRect r = offCentre->GetOutsideRect(1);
  EXPECT_NEAR(r.fMinX, 2.5, 1e-9);
  EXPECT_NEAR(r.fMinY, 1.5, 1e-9);
}

TEST_F(JobTransformTest, XMirrorOfAThreeByFourGridSwapsRowsOneAndThreeAndKeepsTheBox) {
  MakeGrid(3, 4);
  const std::vector<TBlockState> before = Blocks();
  InBlock(*before[0].block, Square(3, 2, 0.5));
  const TBoundRect span = DrillSpan();

  MirrorJobCommand(*context, true);

  const std::vector<TBlockState> after = Blocks();
  for (int c = 0; c < 4; ++c) {
    // Four columns to a row: items 0 to 3 are row 1, 4 to 7 the middle row and 8 to 11 row 3. The
    // outer rows change places column by column and the middle one stays.
    EXPECT_EQ(after[static_cast<std::size_t>(c)].block, before[static_cast<std::size_t>(8 + c)].block);
    EXPECT_EQ(after[static_cast<std::size_t>(8 + c)].block, before[static_cast<std::size_t>(c)].block);
    EXPECT_EQ(after[static_cast<std::size_t>(4 + c)].block, before[static_cast<std::size_t>(4 + c)].block);
  }
  for (const TBlockState& b : before) {
    // The expected y is the old one negated and shifted by min Y plus max Y; b.y is the copy from
    // before, while b.block shows the present value.
    EXPECT_NEAR(b.block->m_fCenterY, span.fMinY + span.fMaxY - b.y, 1e-9);
    EXPECT_NEAR(b.block->m_fCenterX, b.x, 1e-9);
    EXPECT_EQ(b.block->m_nRow, b.row) << "row and column numbers stay";
    EXPECT_EQ(b.block->m_nColumn, b.column);
  }
  const TBoundRect mirrored = DrillSpan();
  EXPECT_NEAR(mirrored.fMinY, span.fMinY, 1e-9);
  EXPECT_NEAR(mirrored.fMaxY, span.fMaxY, 1e-9);
  EXPECT_NEAR(mirrored.fMinX, span.fMinX, 1e-9);
  EXPECT_NEAR(mirrored.fMaxX, span.fMaxX, 1e-9);
  ExpectDrillsInsideTheirBlocks();
}

TEST_F(JobTransformTest, BlockModeRefusesFlyCuttingAndManualSplitsWithoutChangingAnything) {
  MakeGrid(2, 2);
  const std::vector<TBlockState> before = Blocks();
  // One cause is switched on at a time, so each text can come only from its own check. The texts
  // are the simplified Chinese ones, which ties the test to the interface language that selects
  // them.
  const struct {
    int fly;
    int manual;
    bool mirror;
    const char* text;
  } cases[] = {
      {1, 0, true, "在飞行模式下分块的孔不能镜像"},
      {1, 0, false, "在飞行模式下分块的孔不能旋转"},
      {0, 1, true, "手动分块的块数据不能镜像"},
      {0, 1, false, "手动分块的块数据不能旋转"},
  };
  for (const auto& c : cases) {
    app->Params().FlyCutPara.Info.UseOnTheFly = c.fly;
    context->state.bManualSplit = c.manual;
    const std::size_t asked = Prompts().size();
    if (c.mirror) {
      MirrorJobCommand(*context, true);
    } else {
      RotateJobCommand(*context, 90);
    }
    // An assertion and not an expectation, as the next lines read the last prompt and need it to
    // exist.
    ASSERT_EQ(Prompts().size(), asked + 1) << c.text;
    EXPECT_EQ(Prompts().back().text, c.text);
    EXPECT_EQ(Prompts().back().timeoutMs, 1300);
    const std::vector<TBlockState> now = Blocks();
    for (std::size_t i = 0; i < now.size(); ++i) {
      // A refusal must come before any change, so blocks and centres are compared exactly, without
      // a tolerance.
      EXPECT_EQ(now[i].block, before[i].block);
      EXPECT_EQ(now[i].y, before[i].y);
    }
  }
}

TEST_F(JobTransformTest, RotateByAngleAcceptsOneToThreeFiftyNine) {
  Handle(DVDrill) d = InImage(Square(10, 0, 1));
  // The cases share one contour and run in order. Those before the last leave it at x = 10,
  // whether by doing nothing or by being rejected, so the real turn has to come last.
  const struct {
    int angle;
    bool rejected;
    double x;  // centre x after the command
  } cases[] = {{0, false, 10}, {360, false, 10}, {400, true, 10}, {-5, true, 10}, {90, false, 0}};
  for (const auto& c : cases) {
    const std::size_t asked = Prompts().size();
    // The fixture's hook gives this as the operator's answer, so no dialog opens.
    hooks.rotationAnswer = c.angle;
    RotateJobByAngleCommand(*context);
    if (c.rejected) {
      ASSERT_EQ(Prompts().size(), asked + 1) << c.angle;
      EXPECT_EQ(Prompts().back().text, res::LoadText(IDS_JOB_INVALID_ANGLE));
      EXPECT_EQ(Prompts().back().timeoutMs, 2000);
    } else {
      // 0 and 360 must pass without a prompt, unlike 400 and -5.
      EXPECT_EQ(Prompts().size(), asked) << c.angle;
    }
    const TBoundRect r = d->GetOutsideRect(1);
    EXPECT_NEAR((r.fMinX + r.fMaxX) / 2, c.x, 1e-9) << c.angle;
  }
  // A clockwise quarter turn takes (10, 0) to (0, -10).
  const TBoundRect r = d->GetOutsideRect(1);
  EXPECT_NEAR((r.fMinY + r.fMaxY) / 2, -10, 1e-9);
}

TEST_F(JobTransformTest, NormalModeMirrorNegatesAboutTheAxisWithoutMovingBack) {
  Handle(DVDrill) d = InImage(Square(10, 5, 1));
  MirrorJobCommand(*context, true);
  TBoundRect r = d->GetOutsideRect(1);
  EXPECT_NEAR((r.fMinX + r.fMaxX) / 2, 10, 1e-9);
  EXPECT_NEAR((r.fMinY + r.fMaxY) / 2, -5, 1e-9);
  // Starts from the result of the first mirror, (10, -5), and negates x alone.
  MirrorJobCommand(*context, false);
  r = d->GetOutsideRect(1);
  EXPECT_NEAR((r.fMinX + r.fMaxX) / 2, -10, 1e-9);
}

TEST_F(JobTransformTest, CornerCommandsMoveTheOriginToTheSelectionOrTellThatNothingIsSelected) {
  Handle(DVDrill) a = InImage(Square(10, 20, 1));
  Handle(DVDrill) b = InImage(Square(30, 40, 1));
  // True although nothing is selected: the id is a corner command, and the notice is its answer.
  EXPECT_TRUE(SetOriginAtSelectionCommand(*context, 1799));
  ASSERT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Prompts()[0].text, res::LoadText(IDS_JOB_NO_SELECTION));
  EXPECT_EQ(Prompts()[0].timeoutMs, 1000);
  EXPECT_NEAR(a->GetOutsideRect(1).fMinX, 9, 1e-9) << "the origin stays";

  // The box of a has a side of 2. With the origin at its top left it runs from y = -2 to 0, with
  // the origin at its bottom right from x = -2 to 0, and with the origin at its centre from -1 to
  // 1 on both axes.
  const struct {
    int command;
    double x;  // where the selection's box corner lands: the selection is a
    double y;  // at (10, 20) +- 1 after each move, measured from its own box
  } cases[] = {
      {1799, 0, 0}, {32918, 0, 0}, {1797, 0, -2}, {32914, -2, -2}, {1800, -2, 0}, {1801, -1, -1},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(HasFatalFailure());
    // Selected anew for each case, because the loop clears the selection at its end.
    Select(a);
    ASSERT_TRUE(SetOriginAtSelectionCommand(*context, c.command));
    const TBoundRect r = a->GetOutsideRect(1);
    EXPECT_NEAR(r.fMinX, c.x, 1e-9) << c.command;
    EXPECT_NEAR(r.fMinY, c.y, 1e-9) << c.command;
    // b moves with it: the whole job shifts.
    EXPECT_NEAR(b->GetOutsideRect(1).fMinX - r.fMinX, 20, 1e-9);
    gxBlockUnselect(Block());
  }
  // An id that is no corner command gives false.
  EXPECT_FALSE(SetOriginAtSelectionCommand(*context, 1234));
}

TEST_F(JobTransformTest, OriginAtCursorShiftsByTheLastCursorPoint) {
  Handle(DVDrill) d = InImage(Square(10, 20, 1));
  context->state.fLastX = 3;
  context->state.fLastY = -4;
  SetOriginAtCursor(*context);
  const TBoundRect r = d->GetOutsideRect(1);
  // The new origin is subtracted: the left edge goes from 9 to 9 - 3 = 6, and the bottom edge from
  // 19 to 19 + 4 = 23.
  EXPECT_NEAR(r.fMinX, 6, 1e-9);
  EXPECT_NEAR(r.fMinY, 23, 1e-9);
  EXPECT_EQ(hooks.workRangeShown, 1);
}

TEST(BlockGridTest, GridsThatDoNotHoldTheirCountAreLeftAlone) {
  NCollection_Sequence<shared_ptr_s<DVBlock>> blocks;
  // Five blocks cannot fill 2 x 3, so both functions must refuse; a grid of 0 x 5 is refused for
  // its row count.
  for (int i = 0; i < 5; ++i) blocks.Append(shared_ptr_s<DVBlock>(new DVBlock()));
  int rows = 2;
  int columns = 3;
  EXPECT_FALSE(TurnBlockGridOrder(blocks, rows, columns));
  // The counts are passed by reference and must not change places on a refusal.
  EXPECT_EQ(rows, 2);
  EXPECT_FALSE(MirrorBlockGrid(blocks, 2, 3, 1));
  EXPECT_FALSE(MirrorBlockGrid(blocks, 0, 5, 1));
}

TEST(BlockGridTest, MirrorOfAnOddColumnNegatesTheMiddleBlockOnce) {
  NCollection_Sequence<shared_ptr_s<DVBlock>> blocks;
  for (int r = 1; r <= 3; ++r) {
    shared_ptr_s<DVBlock> b(new DVBlock());
    b->m_fCenterY = r * 10.0;
    blocks.Append(b);
  }
  // The centres 10, 20, 30 become 30, 20, 10 by the exchange of the outer two, and then -30, -20,
  // -10. The middle block takes no part in the exchange but must still change its sign.
  ASSERT_TRUE(MirrorBlockGrid(blocks, 3, 1, 1));
  EXPECT_EQ(blocks.Value(1)->m_fCenterY, -30);
  EXPECT_EQ(blocks.Value(2)->m_fCenterY, -20);
  EXPECT_EQ(blocks.Value(3)->m_fCenterY, -10);
}

}  // namespace
