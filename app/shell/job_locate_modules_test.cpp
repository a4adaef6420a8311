/*
 * Checks how modules are numbered, coloured and given their marks, and how one module is selected.
 * The canvas tests place blocks, contours and free marks by hand, run the command, and compare the
 * contours with the job's module sequence, which counts from 1, and the locator's list, which
 * counts from 0. Block i is expected to become module i + 1 throughout.
 */
#include "app/shell/job_locate_modules.h"

#include "app/shell/job_test_support.h"

namespace {

using shell::test::JobCanvasTest;

class JobLocateModulesTest : public JobCanvasTest {};

// 45 blocks take the sequence past both early restarts, at block 20 and at block 40: 19 + 20 + 6
// numbers.
TEST(ModuleColourTest, ColourNumbersRunOneToNineteenThenOneToTwenty) {
  std::vector<int> expected;
  for (int c = 1; c <= 19; ++c) expected.push_back(c);
  for (int c = 1; c <= 20; ++c) expected.push_back(c);
  for (int c = 1; c <= 6; ++c) expected.push_back(c);
  for (int i = 1; i <= 45; ++i) EXPECT_EQ(ModuleColourNumber(i), expected[static_cast<std::size_t>(i - 1)]) << i;
}

TEST_F(JobLocateModulesTest, EveryBlockBecomesItsOwnModuleWithItsMarks) {
  doc->m_jobData.m_nBlockMode = 2;
  std::vector<Handle(DVDrill)> holes;
  for (int i = 1; i <= 45; ++i) {
    // Block i spans x from 10i - 5 to 10i + 5, so neighbours share an edge without overlapping.
    shared_ptr_s<DVBlock> b = AddBlock(10.0 * i, 0, 10, 1, i);
    holes.push_back(InBlock(*b, Square(10.0 * i, 0, 1)));
  }
  Handle(DVDrill) border = InBlock(*doc->m_jobData.m_blockData.m_seqBlocks.First(), Square(10, 0, 5, 20));
  // Blocks 1 and 2 meet at x = 15: a mark across that edge lies in neither.
  Handle(DVDrill) shared = Free(Circle(15, 0, 0.5, 7));
  // Reaches only 0.5 from x = 16 and so stays inside block 2, which spans 15 to 25; block 2
  // becomes module 3.
  Handle(DVDrill) shifted = Free(Circle(16, 0, 0.5, 7));
  Handle(DVDrill) outside = Free(Circle(1000, 0, 1, 7));

  EXPECT_EQ(AddModulePerBlock(*context), 45);
  for (int i = 1; i <= 45; ++i) {
    const Handle(DVDrill)& hole = holes[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(hole->m_nLocateModule, i + 1) << i;
    EXPECT_EQ(hole->m_nColor, ModuleColourNumber(i) + 1) << i;
  }
  // Index 19 is block 20, whose colour number is 1 again; the contour stores one more.
  EXPECT_EQ(holes[19]->m_nColor, 2) << "block 20 starts the colours again";
  EXPECT_EQ(border->m_nLocateModule, 0) << "block borders take no module";
  EXPECT_EQ(shared->m_nLocateModule, 0) << "reaches beyond both blocks";
  EXPECT_EQ(shifted->m_nLocateModule, 3) << "inside block 2 only";
  EXPECT_EQ(outside->m_nLocateModule, 0);

  const auto& modules = doc->m_jobData.m_blockData.m_seqLocateModules;
  ASSERT_EQ(modules.Length(), 45);
  EXPECT_EQ(modules.Value(1)->nNumber, 2);
  EXPECT_EQ(modules.Value(1)->nColor, kModuleColours[1]);
  // The twentieth record is module 21 and shares its engine colour with the first, so a colour
  // does not identify a module; its number does.
  EXPECT_EQ(modules.Value(20)->nColor, kModuleColours[1]);
  const CLocateModuleList& list = *locator->LocateModules();
  ASSERT_EQ(list.size(), 45u);
  EXPECT_EQ(list[1].module, 3);
  ASSERT_EQ(list[1].marks.size(), 1u);
  EXPECT_NEAR(list[1].marks[0].x, 16, 1e-9);
  EXPECT_EQ(list[1].marks[0].m, "默认");
  EXPECT_TRUE(list[0].marks.empty());
  // The command selects all drills at its start, so this shows that it leaves no selection behind.
  EXPECT_EQ(SelectionCount(Block()), 0);
}

TEST_F(JobLocateModulesTest, AMarkInTwoBlocksGoesToTheFirstInBlockOrder) {
  doc->m_jobData.m_nBlockMode = 2;
  // The blocks span x 0 to 10 and 4 to 14, and the mark around x = 7 lies inside both.
  shared_ptr_s<DVBlock> first = AddBlock(5, 5, 10);
  shared_ptr_s<DVBlock> second = AddBlock(9, 5, 10);
  Handle(DVDrill) mark = Free(Circle(7, 5, 1, 7));
  EXPECT_EQ(AddModulePerBlock(*context), 2);
  EXPECT_EQ(mark->m_nLocateModule, 2);
  const CLocateModuleList& list = *locator->LocateModules();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].marks.size(), 1u);
  EXPECT_TRUE(list[1].marks.empty()) << "a mark given a module is not taken again";
}

TEST_F(JobLocateModulesTest, AJobWithoutBlocksOnlyEmptiesTheList) {
  Handle(DVDrill) hole = InImage(Square(0, 0, 1));
  // A leftover entry shows that the locator's list is emptied even when there are no blocks to
  // refill it.
  locator->LocateModules()->push_back({7, {}});
  EXPECT_EQ(AddModulePerBlock(*context), 0);
  EXPECT_TRUE(locator->LocateModules()->empty());
  EXPECT_EQ(hole->m_nLocateModule, 0);
}

TEST_F(JobLocateModulesTest, ModuleSelectionTakesOneModulesContoursInBlockMode) {
  shared_ptr_s<DVBlock> b = AddBlock(0, 0, 100);
  Handle(DVDrill) a = InBlock(*b, Square(0, 0, 1));
  a->m_nLocateModule = 3;
  Handle(DVDrill) c = InBlock(*b, Square(5, 0, 1));
  c->m_nLocateModule = 4;
  Handle(DVDrill) hiddenOne = InBlock(*b, Square(9, 0, 1));
  hiddenOne->m_nLocateModule = 3;
  gxPropPutBool(hiddenOne->m_hEntity, 5028, 1);

  // The job is not in block mode yet, so the call selects nothing and leaves exactly one message.
  EXPECT_EQ(SelectModuleDrills(*context, 3), 0);
  ASSERT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Prompts()[0].text, "不是局部定位模式，此操作无效");

  doc->m_jobData.m_nBlockMode = 2;
  // One value below, one at and one far above the bounds of the accepted range; 99999 would be the
  // highest number looked up.
  for (int none : {0, -1, 100000}) EXPECT_EQ(SelectModuleDrills(*context, none), 0) << none;
  EXPECT_EQ(SelectModuleDrills(*context, 3), 1);
  EXPECT_TRUE(Selected(a));
  EXPECT_FALSE(Selected(c));
  // Its module number matches, but a hidden contour is not usable and is neither selected nor
  // counted.
  EXPECT_FALSE(Selected(hiddenOne));
  EXPECT_EQ(SelectModuleDrills(*context, 3), 0) << "already selected";
}

}  // namespace
