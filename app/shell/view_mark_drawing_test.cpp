/*
 * Checks the mark locator together with the real drawing adapter on a test canvas. The fixture
 * connects the two and adds four Mark-layer circles and one cut square; the tests then build the
 * global marks from a canvas selection or from stored positions and read back the design
 * coordinates.
 */
#include <gtest/gtest.h>

#include "app/params/job_companion_data.h"
#include "app/shell/job_test_support.h"
#include "app/shell/view_mark_drawing.h"
#include "app/vision/locator.h"

namespace shell::test {
namespace {

class ViewMarkDrawingTest : public JobCanvasTest {
 protected:
  void SetUp() override {
    JobCanvasTest::SetUp();
    // The window is asked for at each call through the lambda, not fixed here.
    drawing = std::make_unique<CViewMarkDrawing>(doc->m_jobData, [this] { return app->LayerTable().Window(); });
    CMarkLocator& locator = app->Locator();
    locator.SetDrawing(drawing.get());
    locator.SetJobMarks(&companion);
    shared_ptr_s<DVBlock> block = AddBlock(50, 50, 100);
    doc->m_jobData.m_nBlockMode = 2;
    // The order sets the indices the tests use: marks[0] is (10, 10), marks[1] (90, 10), marks[2]
    // (90, 90) and marks[3] (10, 90).
    for (const TPoint2d p : {TPoint2d{10, 10}, TPoint2d{90, 10}, TPoint2d{90, 90}, TPoint2d{10, 90}})
      marks.push_back(InBlock(*block, Circle(p.x, p.y, 0.5, 7)));
    InBlock(*block, Square(50, 50, 5));  // a cut contour, never a mark
  }
  void TearDown() override {
    // The locator was given a bare pointer to the drawing, so it is taken back while the
    // application still exists.
    app->Locator().SetDrawing(nullptr);
    JobCanvasTest::TearDown();
  }

  CJobCompanionData companion;
  std::unique_ptr<CViewMarkDrawing> drawing;
  std::vector<Handle(DVDrill)> marks;
};

TEST_F(ViewMarkDrawingTest, TheSelectedMarkContoursBecomeTheGlobalMarksInSelectionOrder) {
  CMarkLocator& locator = app->Locator();
  // Selected against the order of creation: (90, 90) must come out first, where a walk in layer
  // order would give (10, 10).
  Select(marks[2]);
  Select(marks[0]);
  ASSERT_EQ(locator.BuildMarkList(1), 2);
  ASSERT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 2);
  EXPECT_NEAR(locator.m_GlobalMarks1.DesignX(0), 90, 1e-9);
  EXPECT_NEAR(locator.m_GlobalMarks1.DesignY(0), 90, 1e-9);
  EXPECT_NEAR(locator.m_GlobalMarks1.DesignX(1), 10, 1e-9);
  EXPECT_EQ(marks[2]->m_bMarked, 1);
  EXPECT_EQ(marks[1]->m_bMarked, 0) << "an unselected mark contour is not taken";
  EXPECT_FALSE(Selected(marks[0])) << "the selection is cleared afterwards";
  EXPECT_EQ(companion.Marks.Get().size(), 2u);
}

TEST_F(ViewMarkDrawingTest, StoredMarksSelectTheirContoursOnTheCanvas) {
  CMarkLocator& locator = app->Locator();
  // The first position is 0.01 off its contour on both axes and must still match; the list then
  // holds the contour's own 90, not 90.01. No mark contour lies at (55, 55).
  companion.Marks = std::vector<TMark>{{90.01, 10.01, "默认", 1}, {10, 90, "默认", 1}, {55, 55, "默认", 1}};
  locator.SelectStoredMarks();
  ASSERT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 2) << "a stored mark without a contour selects nothing";
  EXPECT_NEAR(locator.m_GlobalMarks1.DesignX(0), 90, 1e-9);
  EXPECT_NEAR(locator.m_GlobalMarks1.DesignY(1), 90, 1e-9);
  // An erased contour is never selected; with nothing selected and an empty list the
  // whole Mark layer is taken, still without it.
  locator.RebuildMarkList();
  gxPropPutBool(marks[1]->m_hEntity, 5031, 1);
  companion.Marks = std::vector<TMark>{{90, 10, "默认", 1}};
  locator.SelectStoredMarks();
  // Four mark contours less the erased one leave three.
  ASSERT_EQ(locator.m_GlobalMarks1.m_nMarkCount, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(locator.m_GlobalMarks1.DesignX(i) == 90 && locator.m_GlobalMarks1.DesignY(i) == 10) << i;
}

}  // namespace
}  // namespace shell::test
