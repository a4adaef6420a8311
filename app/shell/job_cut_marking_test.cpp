/*
 * Checks which contours the cut-marking functions mark, unmark, collect and report, then checks
 * the low-memory threshold. The fixture draws five image contours that differ in layer or
 * visibility, and the marking tests predict from them which ones a call may touch. Results are
 * read back from the contours' own flag and colour as well as from the returned counts. The
 * collector test switches job parameters step by step, so its later sections depend on the earlier
 * ones.
 */
#include "app/shell/job_cut_marking.h"

#include "app/shell/job_test_support.h"

namespace {

using shell::test::JobCanvasTest;

class JobCutMarkingTest : public JobCanvasTest {
 protected:
  void SetUp() override {
    JobCanvasTest::SetUp();
    mark = InImage(Circle(0, 0, 1, 7));
    hole = InImage(Square(5, 0, 1, 8));
    other = InImage(Square(10, 0, 1, 12));
    border = InImage(Square(0, 0, 30, 20));
    hidden = InImage(Square(15, 0, 1, 8));
    // The hidden contour shares layer 8 with hole, so only property 5028 can keep it out of a
    // count.
    gxPropPutBool(hidden->m_hEntity, 5028, 1);
  }
  Handle(DVDrill) mark, hole, other, border, hidden;
};

TEST_F(JobCutMarkingTest, AllAndNoneLeaveMarkAndBorderContoursAlone) {
  // Of the five contours only hole and other count: mark is on layer 7, border on layer 20, and
  // hidden has property 5028 set.
  EXPECT_EQ(MarkAllForCut(*context), 2);
  EXPECT_EQ(hole->m_bMarked, 1);
  EXPECT_EQ(hole->m_nColor, 6);
  EXPECT_EQ(other->m_bMarked, 1);
  EXPECT_EQ(mark->m_bMarked, 0);
  EXPECT_EQ(border->m_bMarked, 0);
  EXPECT_EQ(hidden->m_bMarked, 0);

  mark->m_bMarked = 1;
  EXPECT_EQ(MarkNoneForCut(*context), 2);
  EXPECT_EQ(hole->m_bMarked, 0);
  EXPECT_EQ(hole->m_nColor, 256);
  EXPECT_EQ(mark->m_bMarked, 1) << "a Mark contour is not unmarked either";
}

TEST_F(JobCutMarkingTest, SelectionIsMarkedAndRemovedButNeverOnTheMarkLayer) {
  // The layer table switches the hidden block-border layer off in the engine (layer
  // property 4115), so the view never selects its contours; it is switched on here
  // so that the marking rule itself is seen to leave a border alone.
  const TProcessLayer* borders = app->LayerTable().FindProcessLayer(20);
  ASSERT_NE(borders, nullptr);
  ASSERT_EQ(gxPropGetBool(borders->hEngineLayer, 4115), 0);
  ASSERT_EQ(gxPropGetBool(borders->hEngineLayer, 4113), 0);
  ASSERT_EQ(gxPropPutBool(borders->hEngineLayer, 4115, 1), 1);
  Select(mark);
  Select(hole);
  Select(border);
  // Three contours are selected but one is counted; the selection is emptied all the same, refused
  // contours included.
  EXPECT_EQ(MarkSelectionForCut(*context), 1);
  EXPECT_EQ(hole->m_bMarked, 1);
  EXPECT_EQ(mark->m_bMarked, 0);
  EXPECT_EQ(border->m_bMarked, 0);
  EXPECT_EQ(SelectionCount(Block()), 0);

  mark->m_bMarked = 1;
  // Colour 6 is what marking gives, so an unmark that wrongly reached this contour would show as
  // 256.
  mark->m_nColor = 6;
  Select(mark);
  Select(hole);
  EXPECT_EQ(UnmarkSelection(*context), 1);
  EXPECT_EQ(hole->m_bMarked, 0);
  EXPECT_EQ(hole->m_nColor, 256);
  EXPECT_EQ(mark->m_bMarked, 1);
  EXPECT_EQ(mark->m_nColor, 6);
  EXPECT_EQ(SelectionCount(Block()), 0);
}

TEST_F(JobCutMarkingTest, CollectorTakesWhatEachModeCuts) {
  hole->m_bMarked = 1;
  other->m_bMarked = 1;
  mark->m_bMarked = 1;
  Handle(DVDrill) markLine = InImage(Square(20, 0, 1, 7));
  std::vector<Handle(DVDrill)> list;
  int count = -1;
  int flag = 5;

  // Plain: every marked contour but the Mark ones.
  EXPECT_TRUE(CollectLayerDrills(*context, 8, list, count, flag));
  // hole and other are both counted although they lie on layers 8 and 12: the layer argument does
  // not filter in this mode.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(list.size(), 2u);

  // Layer order: the marked contours of the layer asked for.
  app->Params().FlyCutPara.Info.LayerOrderCut = 1;
  EXPECT_TRUE(CollectLayerDrills(*context, 12, list, count, flag));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], other);
  EXPECT_FALSE(CollectLayerDrills(*context, 9, list, count, flag));
  EXPECT_TRUE(list.empty());
  app->Params().FlyCutPara.Info.LayerOrderCut = 0;

  // Mixed processing: Mark contours that are not circles.
  app->Params().CoilAutoProc.Info.MixProcess = 1;
  app->Params().GlobalPara.Info.UseAutoProcess = 1;
  // mark is marked but a circle, so it drops out; markLine is listed without the test ever marking
  // it.
  EXPECT_TRUE(CollectLayerDrills(*context, 8, list, count, flag));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], markLine);

  // Mixed automation: the free layer, all counted, the visible Mark ones listed.
  app->Params().GlobalPara.Info.UseAutoStardardCut = 1;
  Handle(DVDrill) freeMark = Free(Circle(30, 0, 1, 7));
  Handle(DVDrill) freeHidden = Free(Circle(35, 0, 1, 7));
  gxPropPutBool(freeHidden->m_hEntity, 5028, 1);
  Free(Square(40, 0, 1, 8));
  flag = 5;
  EXPECT_TRUE(CollectLayerDrills(*context, 8, list, count, flag));
  // Counted are the three free contours; the listed one must be on layer 7 and visible, which
  // leaves out freeHidden and the layer 8 square.
  EXPECT_EQ(count, 3);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], freeMark);
  EXPECT_EQ(flag, 5) << "not written in the mixed mode";
}

TEST_F(JobCutMarkingTest, BlockQueriesLookAtEveryBlockContour) {
  shared_ptr_s<DVBlock> a = AddBlock(0, 0, 10);
  shared_ptr_s<DVBlock> b = AddBlock(10, 0, 10);
  Handle(DVDrill) first = InBlock(*a, Square(0, 0, 1));
  Handle(DVDrill) second = InBlock(*b, Square(10, 0, 1));
  EXPECT_FALSE(HasSectionedDrills(*context));
  EXPECT_FALSE(AnyDrillMarked(*context));
  second->m_nSection = 1;
  EXPECT_FALSE(HasSectionedDrills(*context));
  second->m_nSection = 2;
  second->m_bMarked = 1;
  EXPECT_TRUE(HasSectionedDrills(*context));
  EXPECT_TRUE(AnyDrillMarked(*context));
  hole->m_bMarked = 1;
  second->m_bMarked = 0;
  EXPECT_FALSE(AnyDrillMarked(*context)) << "free and image contours do not count";
}

TEST(LowMemoryTest, ThresholdIsAThirdBetweenTwoHundredAndFiveHundredMiB) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  constexpr std::uint64_t GiB = 1024 * MiB;
  // A third of the total, held between 200 and 500 MiB: 300 MiB gives 100, raised to 200; 3 GiB
  // gives 1024, cut to 500.
  const struct {
    std::uint64_t total;
    std::uint64_t threshold;
  } cases[] = {
      {300 * MiB, 200 * MiB},
      {6 * GiB / 5, 6 * GiB / 15},  // 1.2 GiB: a third, 409.6 MiB
      {3 * GiB, 500 * MiB},
      {0, 200 * MiB},
  };
  for (const auto& c : cases) EXPECT_EQ(LowMemoryThreshold(c.total), c.threshold) << c.total;
  // The comparison is strict: available memory equal to the threshold is not low.
  EXPECT_TRUE(IsMemoryLow(3 * GiB, 500 * MiB - 1));
  EXPECT_FALSE(IsMemoryLow(3 * GiB, 500 * MiB));
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  ASSERT_TRUE(ReadPhysicalMemory(total, available));
  EXPECT_GT(total, 0u);
  EXPECT_LE(available, total);
}

}  // namespace
