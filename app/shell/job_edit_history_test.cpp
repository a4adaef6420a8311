// The edit engine's history on the real canvas: erase, break and the origin move taken
// back and repeated, with the engine entities following the job data.

#include "app/shell/job_test_support.h"

namespace {

using shell::test::JobCanvasTest;

class JobEditHistoryTest : public JobCanvasTest {
 protected:
  DVContourList& ImageList() { return doc->m_jobData.GetCurrentImage()->GetCurrentLayer()->m_seqDrill; }
};

TEST_F(JobEditHistoryTest, EraseUndoPutsContoursBackInTheirPlacesAndRedoErasesAgain) {
  Handle(DVDrill) a = InImage(Square(0, 0, 1));
  Handle(DVDrill) b = InImage(Square(5, 0, 1));
  Handle(DVDrill) c = InImage(Square(10, 0, 1));
  b->m_bMarked = 1;
  Select(c);
  Select(a);
  EXPECT_EQ(editor->EraseSelection(), 2);
  ASSERT_EQ(ImageList().Length(), 1);
  EXPECT_FALSE(IsDrillVisible(*a));
  EXPECT_EQ(editor->UndoStack().back()->nType, EDIT_OP_ERASE);

  EXPECT_EQ(editor->Undo(), 1);
  ASSERT_EQ(ImageList().Length(), 3);
  EXPECT_TRUE(ImageList().Value(1) == a);
  EXPECT_TRUE(ImageList().Value(2) == b);
  EXPECT_TRUE(ImageList().Value(3) == c);
  EXPECT_TRUE(IsDrillVisible(*a));
  EXPECT_TRUE(DrillOfEntity(c->m_hEntity) == c) << "the entity links to its contour again";
  EXPECT_EQ(SelectionCount(Block()), 0);

  EXPECT_EQ(editor->Redo(), 1);
  EXPECT_EQ(ImageList().Length(), 1);
  EXPECT_FALSE(IsDrillVisible(*c));
  EXPECT_TRUE(DrillOfEntity(c->m_hEntity).IsNull());
  EXPECT_TRUE(IsDrillVisible(*b));
}

TEST_F(JobEditHistoryTest, BreakMakesFourSidesOfASquareAndNoneOfACircleWithOneRecord) {
  Handle(DVDrill) square = InImage(Square(0, 0, 1));
  Select(square);
  EXPECT_EQ(editor->BreakIntoSegments(), 1);
  ASSERT_EQ(editor->UndoStack().size(), 1u);
  EXPECT_EQ(editor->UndoStack().back()->seqAdded.size(), 4u);
  EXPECT_EQ(editor->UndoStack().back()->seqDrills.size(), 1u);
  EXPECT_EQ(ImageList().Length(), 4);

  EXPECT_EQ(editor->Undo(), 1);
  ASSERT_EQ(ImageList().Length(), 1);
  EXPECT_TRUE(ImageList().First() == square);
  EXPECT_TRUE(IsDrillVisible(*square));
  EXPECT_EQ(CanvasDrills(Block(), IsDrillUsable).size(), 1u) << "the sides are gone from the canvas";
  EXPECT_EQ(editor->Redo(), 0);

  Handle(DVDrill) circle = InImage(Circle(20, 0, 2));
  Select(circle);
  EXPECT_EQ(editor->BreakIntoSegments(), 0);
  ASSERT_EQ(editor->UndoStack().size(), 1u) << "the record is pushed though nothing broke";
  EXPECT_EQ(editor->UndoStack().back()->nType, EDIT_OP_REPLACE);
  EXPECT_TRUE(editor->UndoStack().back()->seqAdded.empty());
}

TEST_F(JobEditHistoryTest, OriginCornersAboveThreeUseTheBottomRightCorner) {
  for (int corner : {4, 7}) {
    Handle(DVDrill) square = InImage(Square(5, 5, 1));
    Select(square);
    ASSERT_TRUE(editor->SetOriginAtSelection(corner));
    const TBoundRect r = square->GetOutsideRect(1);
    EXPECT_NEAR(r.fMaxX, 0, 1e-12) << corner;
    EXPECT_NEAR(r.fMinY, 0, 1e-12) << corner;
    EXPECT_EQ(editor->Undo(), 1);
    EXPECT_NEAR(square->GetOutsideRect(1).fMaxX, 6, 1e-12) << "undo moves the origin back";
    editor->ClearHistory();
  }
}

}  // namespace
