/*
 * Drives the selection commands against a real engine canvas from JobCanvasTest and checks both
 * the contour fields and the engine's entity properties. Each test builds its contours, draws them
 * into an image, a block or the free layer, selects some and runs a command through the shared
 * context. Renamed buttons, layer changes and dialog refreshes are read back from the recording
 * hooks, notices from the scripted prompts. The last test needs no canvas and measures bare
 * contours.
 */
#include "app/shell/job_selection.h"

#include <cmath>

#include "app/res/resource.h"
#include "app/shell/job_test_support.h"

namespace {

using shell::test::JobCanvasTest;

class JobSelectionTest : public JobCanvasTest {
 protected:
  // Apply this after the contour is drawn: the fixture's Draw resets the colour to 6 or 256
  // according to the mark and would wipe out one set earlier.
  Handle(DVDrill) Coloured(const Handle(DVDrill)& d, int colour, int marked = 0) {
    d->m_nColor = colour;
    d->m_bMarked = marked;
    d->ApplyEngineStyle();
    return d;
  }
  // One block with the given contours, the job in block mode.
  shared_ptr_s<DVBlock> OneBlockJob() {
    shared_ptr_s<DVBlock> b = AddBlock(0, 0, 100, 1, 1);
    DVBlockData& data = doc->m_jobData.m_blockData;
    data.m_nRows = data.m_nColumns = 1;
    // The value 2 puts the job in block mode; the module mode test sets 1 to leave it again.
    doc->m_jobData.m_nBlockMode = 2;
    return b;
  }
  // The looked-up layer is used without a null check, so pass only ids of registered process
  // layers.
  GxEngineHandle EngineLayer(int id) const { return app->LayerTable().FindProcessLayer(id)->hEngineLayer; }
};

TEST_F(JobSelectionTest, AllSelectsMarkContoursButNeverBlockBordersOrHiddenOnes) {
  Handle(DVDrill) mark = InImage(Circle(0, 0, 1, 7));
  Handle(DVDrill) hole = InImage(Square(5, 5, 1, 8));
  Handle(DVDrill) border = InImage(Square(0, 0, 20, 20));
  Handle(DVDrill) hidden = InImage(Square(9, 9, 1, 8));
  // Hidden through the same engine property that ToggleHideSelection writes.
  gxPropPutBool(hidden->m_hEntity, 5028, 1);

  EXPECT_EQ(SelectAllDrills(*context), 2);
  EXPECT_TRUE(Selected(mark));
  EXPECT_TRUE(Selected(hole));
  EXPECT_FALSE(Selected(border));
  EXPECT_FALSE(Selected(hidden));

  // Starts from the selection left by SelectAllDrills, so both selected contours must drop out.
  // The border was unselected and would be picked up here if the inversion did not filter it.
  ReverseSelection(*context);
  EXPECT_FALSE(Selected(mark));
  EXPECT_FALSE(Selected(hole));
  EXPECT_FALSE(Selected(border)) << "inverting never takes a block border";
}

TEST_F(JobSelectionTest, SelectCutedMarksOnlyCutWorkingContours) {
  const struct {
    int layer;
    int colour;
    int marked;
    int expectColour;
    int expectMarked;
  } cases[] = {
      {8, 5, 0, 6, 1},      // cut in the last job: marked again
      {12, 5, 0, 6, 1},     //
      {7, 5, 0, 5, 0},      // Mark layer: never
      {20, 5, 0, 5, 0},     // block border: never
      {8, 256, 0, 256, 0},  // not cut
      {8, 5, 1, 5, 1},      // already marked
  };
  std::vector<Handle(DVDrill)> drills;
  double x = 0;
  // Each square has a half side of 1 and the centres are 5 apart, so the contours stay clear of
  // each other. Coloured wraps InImage because drawing sets the colour.
  for (const auto& c : cases) drills.push_back(Coloured(InImage(Square(x += 5, 0, 1, c.layer)), c.colour, c.marked));
  // One contour is selected beforehand so that the empty selection checked at the end shows that
  // the command cleared it.
  Select(drills[0]);

  // Only the first two rows meet every condition; each of the others fails exactly one of them:
  // layer, colour or mark.
  EXPECT_EQ(SelectCutDrills(*context), 2);
  for (std::size_t i = 0; i < drills.size(); ++i) {
    EXPECT_EQ(drills[i]->m_nColor, cases[i].expectColour) << i;
    EXPECT_EQ(drills[i]->m_bMarked, cases[i].expectMarked) << i;
  }
  EXPECT_EQ(SelectionCount(Block()), 0);
}

TEST_F(JobSelectionTest, SelectNotCutThenSelectCutedFindsNothing) {
  shared_ptr_s<DVBlock> block = OneBlockJob();
  Handle(DVDrill) cut = Coloured(InBlock(*block, Square(1, 1, 1)), 5);
  // Lies on another layer than the first one, to show that the colour decides and not the layer.
  Handle(DVDrill) cut2 = Coloured(InBlock(*block, Square(5, 1, 1, 9)), 5);
  Handle(DVDrill) fresh = Coloured(InBlock(*block, Square(9, 1, 1)), 256);
  // Starts out marked, so that the cleared mark below can only come from the command.
  Handle(DVDrill) hidden = Coloured(InBlock(*block, Square(13, 1, 1)), 256, 1);
  gxPropPutBool(hidden->m_hEntity, 5028, 1);
  Handle(DVDrill) free = Coloured(Free(Square(20, 20, 1)), 5);

  SelectNotCut(*context);
  EXPECT_EQ(cut->m_bMarked, 0);
  EXPECT_EQ(cut->m_nColor, 256) << "the cut colour is replaced by the layer colour";
  EXPECT_EQ(cut2->m_nColor, 256);
  EXPECT_EQ(fresh->m_bMarked, 1);
  EXPECT_EQ(fresh->m_nColor, 6);
  EXPECT_EQ(hidden->m_bMarked, 0) << "a hidden contour is not cut";
  EXPECT_EQ(free->m_nColor, 5) << "free contours are not touched";

  // After the first command the two cut contours are at 256 and the fresh one at 6, which leaves
  // the free contour, still at 5, as the single match.
  EXPECT_EQ(SelectCutDrills(*context), 1) << "only the free contour still shows the cut colour";
  EXPECT_EQ(cut->m_bMarked, 0);
  EXPECT_EQ(cut2->m_bMarked, 0);
}

TEST_F(JobSelectionTest, ToLayerCommandsMoveTheSelectionWithItsEngineLayer) {
  const struct {
    int command;
    int position;
    int layer;
  } cases[] = {{1768, 0, 7}, {1769, 1, 8}, {1773, 5, 12}, {1778, 10, 17}, {1860, 11, 18}, {1780, 12, 19}};
  // Layer 10 is not the target of any row, so the first command has to move the contour too, and
  // the second contour can show that unselected ones stay put.
  Handle(DVDrill) moved = InImage(Square(0, 0, 1, 10));
  Handle(DVDrill) other = InImage(Square(5, 0, 1, 10));
  for (const auto& c : cases) {
    EXPECT_EQ(LayerPositionOfCommand(c.command), c.position);
    // Selected again in each round, because every layer command clears the selection.
    Select(moved);
    ASSERT_TRUE(MoveSelectionToLayerCommand(*context, c.command));
    EXPECT_EQ(moved->m_nLayerId, c.layer) << c.command;
    EXPECT_EQ(gxPropGetHandle(moved->m_hEntity, 5020), EngineLayer(c.layer)) << c.command;
    EXPECT_EQ(hooks.currentLayer, c.position);
    EXPECT_EQ(context->state.nCurrentLayerPosition, c.position);
    EXPECT_EQ(SelectionCount(Block()), 0);
    EXPECT_EQ(other->m_nLayerId, 10) << "not selected";
  }
  // Neighbours of the accepted ids, which catch a range that is one too wide at either side.
  for (int id : {1767, 1779, 1781, 1859, 1861}) {
    EXPECT_EQ(LayerPositionOfCommand(id), -1) << id;
    EXPECT_FALSE(MoveSelectionToLayerCommand(*context, id));
  }
}

TEST_F(JobSelectionTest, CurrentLayerSelectsItsShownEntities) {
  Handle(DVDrill) a = InImage(Square(0, 0, 1, 9));
  Handle(DVDrill) b = InImage(Square(5, 0, 1, 8));
  // Position 2 is layer 9, as position 0 is the Mark layer 7, so only the first square belongs to
  // it.
  context->state.nCurrentLayerPosition = 2;
  EXPECT_EQ(SelectCurrentLayerEntities(*context), 1);
  EXPECT_TRUE(Selected(a));
  EXPECT_FALSE(Selected(b));
}

TEST_F(JobSelectionTest, LocateModuleModeColoursByModuleAndBack) {
  shared_ptr_s<DVBlock> block = OneBlockJob();
  shared_ptr_s<DVLocateModule> module(new DVLocateModule());
  module->nNumber = 3;
  module->nColor = 44;
  doc->m_jobData.m_blockData.m_seqLocateModules.Append(module);
  Handle(DVDrill) inModule = InBlock(*block, Square(1, 1, 1));
  inModule->m_nLocateModule = 3;
  Handle(DVDrill) unknownModule = InBlock(*block, Square(5, 1, 1));
  // Number 9 is missing from the module list, which holds only module 3, so the colour lookup
  // falls through to 0.
  unknownModule->m_nLocateModule = 9;
  Handle(DVDrill) noModule = Coloured(InBlock(*block, Square(9, 1, 1)), 6, 1);
  // This one lies in the free layer, so the test also runs the walk over free contours and not
  // just the one over blocks.
  Handle(DVDrill) mark = Coloured(Free(Circle(20, 20, 1, 7)), 256);

  ToggleLocateModuleMode(*context);
  EXPECT_EQ(context->state.bLocateModuleMode, 1);
  EXPECT_EQ(hooks.texts[1821], "退出定位模块模式");
  EXPECT_EQ(inModule->m_nColor, 44);
  EXPECT_EQ(unknownModule->m_nColor, 0) << "a module the list lacks draws in colour 0";
  EXPECT_EQ(noModule->m_nColor, 7);
  EXPECT_EQ(mark->m_nColor, 256) << "Mark contours keep their colour";

  // Switching off rebuilds the colours from the marks: the unmarked contour returns to 256, the
  // marked one to 6.
  ToggleLocateModuleMode(*context);
  EXPECT_EQ(context->state.bLocateModuleMode, 0);
  EXPECT_EQ(hooks.texts[1821], "进入定位模块模式");
  EXPECT_EQ(inModule->m_nColor, 256);
  EXPECT_EQ(noModule->m_nColor, 6) << "marked to be cut";

  // Leaves block mode while the toggle is off; the command must then return before it flips the
  // flag.
  doc->m_jobData.m_nBlockMode = 1;
  ToggleLocateModuleMode(*context);
  EXPECT_EQ(context->state.bLocateModuleMode, 0) << "only in block mode";
}

TEST_F(JobSelectionTest, RemovingTheLastContoursOfAModuleDropsItAndItsListEntry) {
  shared_ptr_s<DVBlock> block = OneBlockJob();
  for (int number : {2, 3, 4}) {
    shared_ptr_s<DVLocateModule> m(new DVLocateModule());
    m->nNumber = number;
    doc->m_jobData.m_blockData.m_seqLocateModules.Append(m);
    // The locator's list is filled in step with the job's sequence, because a dropped module takes
    // the entry at the same position with it.
    locator->LocateModules()->push_back({number, {}});
  }
  Handle(DVDrill) a = InBlock(*block, Square(1, 1, 1));
  a->m_nLocateModule = 2;
  Handle(DVDrill) b = InBlock(*block, Square(5, 1, 1));
  b->m_nLocateModule = 3;
  Handle(DVDrill) c = InBlock(*block, Square(9, 1, 1));
  // Module 3 gets two contours so that it survives when one is taken out, while module 2 loses its
  // only one.
  c->m_nLocateModule = 3;
  Handle(DVDrill) d = InBlock(*block, Square(13, 1, 1));
  d->m_nLocateModule = 4;

  // Nothing selected: told even outside locate-module mode.
  RemoveFromLocateModule(*context);
  ASSERT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Prompts()[0].text, res::LoadText(IDS_JOB_NO_SELECTION));
  EXPECT_EQ(Prompts()[0].timeoutMs, 1000);

  Select(a);
  RemoveFromLocateModule(*context);
  EXPECT_EQ(a->m_nLocateModule, 2) << "outside locate-module mode nothing changes";

  context->state.bLocateModuleMode = 1;
  Select(a);
  Select(b);
  // Takes out the contours of modules 2 and 3 that are selected. Module 2 is then empty and goes
  // from position 1, so 3 and 4 move up to positions 1 and 2.
  RemoveFromLocateModule(*context);
  EXPECT_EQ(a->m_nLocateModule, 0);
  EXPECT_EQ(a->m_nColor, 7);
  EXPECT_EQ(b->m_nLocateModule, 0);
  EXPECT_EQ(c->m_nLocateModule, 3);
  EXPECT_TRUE(IsDrillVisible(*a)) << "drawn again";
  const auto& modules = doc->m_jobData.m_blockData.m_seqLocateModules;
  ASSERT_EQ(modules.Length(), 2);
  EXPECT_EQ(modules.Value(1)->nNumber, 3);
  EXPECT_EQ(modules.Value(2)->nNumber, 4) << "the module after the dropped one keeps its place";
  ASSERT_EQ(locator->LocateModules()->size(), 2u);
  EXPECT_EQ(locator->LocateModules()->at(0).module, 3);
  // One refresh in all: the two earlier calls returned before they reached the hook.
  EXPECT_EQ(hooks.moduleDialogRefreshed, 1);
}

TEST_F(JobSelectionTest, HideToggleHidesTheSelectionAndShowsEverythingAgain) {
  Handle(DVDrill) a = InImage(Square(0, 0, 1));
  Handle(DVDrill) b = InImage(Square(5, 0, 1));
  Select(a);
  // Relies on a fresh context starting with "hide" as the next action.
  ToggleHideSelection(*context);
  EXPECT_TRUE(gxPropGetBool(a->m_hEntity, 5028));
  EXPECT_FALSE(gxPropGetBool(b->m_hEntity, 5028));
  EXPECT_EQ(hooks.texts[1978], "显示");
  ToggleHideSelection(*context);
  EXPECT_FALSE(gxPropGetBool(a->m_hEntity, 5028));
  EXPECT_EQ(hooks.texts[1978], "隐藏");
  // With nothing selected the button still turns to "Show".
  ToggleHideSelection(*context);
  EXPECT_EQ(hooks.texts[1978], "显示");
  EXPECT_FALSE(gxPropGetBool(b->m_hEntity, 5028));
}

TEST_F(JobSelectionTest, ShowingAgainLeavesTheSourcesOfASplitHidden) {
  // Drawn into the image before the job enters block mode, which makes it a source of the split,
  // while the piece below belongs to the block.
  Handle(DVDrill) source = InImage(Square(0, 0, 1));
  gxPropPutBool(source->m_hEntity, 5028, 1);
  shared_ptr_s<DVBlock> block = OneBlockJob();
  Handle(DVDrill) piece = InBlock(*block, Square(0, 0, 1));
  gxPropPutBool(piece->m_hEntity, 5028, 1);
  // Forces the showing branch, as both contours were hidden by hand and not through the command.
  context->state.bHideNext = 0;
  ToggleHideSelection(*context);
  EXPECT_FALSE(gxPropGetBool(piece->m_hEntity, 5028));
  EXPECT_TRUE(gxPropGetBool(source->m_hEntity, 5028)) << "the job would be drawn twice";
}

TEST_F(JobSelectionTest, SimilarSelectsContoursOfTheSameBoxAndLength) {
  Handle(DVDrill) square = InImage(Square(0, 0, 1));
  Handle(DVDrill) twin = InImage(Square(10, 0, 1));
  Handle(DVDrill) bigger = InImage(Square(20, 0, 1.5));
  Handle(DVDrill) ell = app->CreateDrill(0, 0);
  ell->SetLayer(9);
  // An L shape whose sides 2, 1, 1, 1, 1 and 2 add up to 8 and whose box is 2 by 2, the same
  // figures as the square with half side 1. The bigger square has 12 and 9.
  for (TPoint2d p : {TPoint2d{30, 0}, {32, 0}, {32, 1}, {31, 1}, {31, 2}, {30, 2}, {30, 0}}) ell->AddLineVertex(p);
  InImage(ell);
  // Has the same size as the selected square, so only its layer can keep it out.
  Handle(DVDrill) border = InImage(Square(40, 0, 1, 20));

  EXPECT_EQ(SelectSimilarDrills(*context), 0) << "nothing selected, nothing matched";
  Select(square);
  SelectSimilarDrills(*context);
  EXPECT_TRUE(Selected(square)) << "a selected contour matches itself";
  EXPECT_TRUE(Selected(twin));
  EXPECT_TRUE(Selected(ell)) << "same box and length, other shape";
  EXPECT_FALSE(Selected(bigger));
  EXPECT_FALSE(Selected(border));
}

TEST(DrillMeasureTest, LengthAndBoxArea) {
  // Radius 1 around the origin, closed onto its own start point, which exercises the rule that
  // turns a zero sweep into 360 degrees. The box is 2 by 2, hence an area of 4.
  Handle(DVDrill) circle = new DVDrill();
  circle->AddLineVertex({1, 0});
  circle->AddVertex({1, 0}, TArcData{SENSE_CCW, 0, 0});
  TDrillMeasure m = GetDrillLengthAndArea(*circle);
  EXPECT_NEAR(m.length, 2 * 3.1415926535898, 1e-9);
  EXPECT_NEAR(m.area, 4, 1e-9);

  // A half circle closed by its diameter: pi for the arc plus 2 for the line, in a box of 2 by 1.
  // With three vertices the full circle rule does not apply, so the arc counts with its own sweep.
  Handle(DVDrill) half = new DVDrill();
  half->AddLineVertex({1, 0});
  half->AddVertex({-1, 0}, TArcData{SENSE_CCW, 0, 0});
  half->AddLineVertex({1, 0});
  m = GetDrillLengthAndArea(*half);
  EXPECT_NEAR(m.length, 3.1415926535898 + 2, 1e-9);
  EXPECT_NEAR(m.area, 2, 1e-9);
}

}  // namespace
