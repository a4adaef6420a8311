/*
 * Exercises the exports that change a block as a whole or through its selection: move and copy,
 * transforms, sorting, block making, layer copying, clearing, purging, page and view settings, and
 * splitting. Lines are drawn into the fixture's model block through the exports, then read back
 * through the typed pointers As gives or through the public iterators. Return values alone prove
 * little here, since several calls answer 1 even when they refuse their arguments, so the tests
 * also look at geometry, counts, events and error codes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/block_api_test_fixture.h"
#include "engine/database/drawing.h"
#include "engine/entities/line.h"
#include "shared/geometry/ge_constants.h"

namespace {

using gx::test::gAddedEntities;
using gx::test::gAddedEvents;

// A global, because the event callback is a plain function that receives only the entity's handle.
// Reset it right before the call being measured.
int gMoveEvents = 0;
void CountMoved(GXHANDLE) { ++gMoveEvents; }

class BlockEditTest : public gx::test::BlockApiTest {
 protected:
  // Collects the handles in the block's own order. It goes through the public iterators, so erased
  // entities are missing while library setting 30 is off.
  std::vector<GXHANDLE> Order() {
    std::vector<GXHANDLE> out;
    for (GXHANDLE e = gxBlockGetFirstEnt(Model()); e; e = gxBlockGetNextEnt(Model(), e)) out.push_back(e);
    return out;
  }
};

TEST_F(BlockEditTest, MovingCopiesSelectsTheCopiesAndAnnouncesThem) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 1, 0);
  GXHANDLE b = gxBlockAddLine(Model(), 0, 1, 1, 1);
  gxBlockSelectEnt(Model(), a, 1);
  gxBlockSelectEnt(Model(), b, 1);
  gMoveEvents = 0;
  gxEventSetProc(136, &CountMoved, 0, nullptr);
  gAddedEvents = 0;
  ASSERT_EQ(gxBlockSelMove(Model(), 10, 0, 1, 1), 1);
  // One added event per copy: two lines were selected, so two events. The originals stay put,
  // which is why no move event may arrive.
  EXPECT_EQ(gAddedEvents, 2);
  EXPECT_EQ(gMoveEvents, 0);
  EXPECT_FALSE(As(a)->flags & gx::kEntSelected);
  std::vector<GXHANDLE> selected;
  for (GXHANDLE e = gxBlockGetFirstSel(Model()); e; e = gxBlockGetNextSel(Model())) selected.push_back(e);
  ASSERT_EQ(selected.size(), 2u);
  // The copy of a comes first in the new selection: start (0, 0) plus the offset (10, 0) gives
  // (10, 0).
  EXPECT_EQ(As<GxDbLine>(selected[0])->Start(), CGePoint(10, 0));
  EXPECT_EQ(As<GxDbLine>(a)->Start(), CGePoint(0, 0));
  // A plain move moves the originals and tells the host per entity.
  gxBlockSelectEnt(Model(), nullptr, 0);
  // The copies were unselected just before. Left selected, they would move too and raise the event
  // count above 1.
  gxBlockSelectEnt(Model(), a, 1);
  ASSERT_EQ(gxBlockSelMove(Model(), 0, 5, 0, 0), 1);
  EXPECT_EQ(gMoveEvents, 1);
  EXPECT_EQ(As<GxDbLine>(a)->Start(), CGePoint(0, 5));
  // The registration names neither block nor drawing, so the test takes its callback out itself.
  gxEventSetProc(136, nullptr, 0, nullptr);
}

TEST_F(BlockEditTest, WholeBlockTransformsSkipErasedEntitiesAndLeaveNoUndo) {
  GXHANDLE a = gxBlockAddLine(Model(), 1, 0, 2, 0);
  // Same coordinates as a, so a transform that wrongly reached the erased line would show in its
  // start point.
  GXHANDLE gone = gxBlockAddLine(Model(), 1, 0, 2, 0);
  gxEntErase(gone, 1);
  drawing->Undo().BeginGroup();
  // Start and end of a through the steps: (1,0)-(2,0) turns to (0,1)-(0,2), doubles to
  // (0,2)-(0,4), moves to (1,3)-(1,5) and is mirrored in the x axis to (1,-3)-(1,-5).
  EXPECT_EQ(gxBlockRotate(Model(), 0, 0, ge::kHalfPi, 1), 1);
  EXPECT_EQ(gxBlockScale(Model(), 0, 0, 2, 1), 1);
  EXPECT_EQ(gxBlockScale(Model(), 0, 0, -1, 1), 1);  // refused factor: nothing
  EXPECT_EQ(gxBlockMove(Model(), 1, 1, 1), 1);
  EXPECT_EQ(gxBlockMirror(Model(), 0, 0, 1, 0, 1), 1);
  drawing->Undo().EndGroup();
  EXPECT_NEAR(As<GxDbLine>(a)->Start().x, 1.0, 1e-12);
  EXPECT_NEAR(As<GxDbLine>(a)->Start().y, -3.0, 1e-12);
  EXPECT_NEAR(As<GxDbLine>(a)->End().y, -5.0, 1e-12);
  EXPECT_EQ(As<GxDbLine>(gone)->Start(), CGePoint(1, 0));
  // The transforms ran inside an open group, yet no group remains, so none of them recorded a
  // step.
  EXPECT_EQ(drawing->Undo().GroupCount(), 0u);
  EXPECT_NEAR(model->extents.yMin, -5.0, 1e-12);
  // A zero turn changes nothing but still brings the extents up to date.
  gxBlockRotate(Model(), 0, 0, 0.0, 1);
  EXPECT_NEAR(As<GxDbLine>(a)->Start().y, -3.0, 1e-12);
}

TEST_F(BlockEditTest, SortKeysOrderTheEntitiesStably) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 1, 0);
  GXHANDLE b = gxBlockAddLine(Model(), 0, 1, 1, 1);
  GXHANDLE c = gxBlockAddLine(Model(), 0, 2, 1, 2);
  // Pairs of entity id and sort key; lower keys come first, so b (1), c (2), a (3). The call takes
  // no length: both arrays in this test hold three pairs, as many as the block has lines.
  const GxSortPair pairs[] = {{As(a)->Id(), 3}, {As(b)->Id(), 1}, {As(c)->Id(), 2}};
  ASSERT_EQ(gxBlockSortEnts2(Model(), pairs), 1);
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{b, c, a}));
  // Equal keys keep their order; an id given twice takes its first pair only.
  As(a)->sortKey = 1;
  // Mode 0 sorts by the keys already stored. From b, c, a with keys 1, 2, 1, the tie between b and
  // a keeps b ahead.
  ASSERT_EQ(gxBlockSortEnts(Model(), 0, nullptr), 1);
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{b, a, c}));
  const GxSortPair twice[] = {{As(c)->Id(), 0}, {As(c)->Id(), 9}, {12345, 7}};
  ASSERT_EQ(gxBlockSortEnts2(Model(), twice), 1);
  // The first pair gives c key 0 and the later 9 is ignored. Zero is below the 1 of a and b, so c
  // moves to the front.
  EXPECT_EQ(As(c)->sortKey, 0u);
  EXPECT_EQ(Order().front(), c);
  EXPECT_EQ(gxBlockSortEnts2(Model(), nullptr), 0);
}

TEST_F(BlockEditTest, OrderingByLayersOffersItsProgressBoxOnlyWithAParent) {
  GxDbTableRecord* second = drawing->Layers().Add(u"Second", gx::PaletteColor(2), nullptr, -1);
  // Drawn first but put on the later layer, so drawing order and layer order disagree and the sort
  // has something to do.
  GXHANDLE onSecond = gxBlockAddLine(Model(), 0, 0, 1, 0);
  gxPropPutHandle(onSecond, 5020, LayerHandle(second));
  GXHANDLE onFirst = gxBlockAddLine(Model(), 0, 1, 1, 1);
  ASSERT_EQ(gxBlockSortEnts(Model(), 1, nullptr), 1);
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{onFirst, onSecond}));
  EXPECT_EQ(gxBlockOrderByLayers(Model(), Model()), 1);  // a parent that is no window: no box
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{onFirst, onSecond}));
}

TEST_F(BlockEditTest, BlockFromTheSelection) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 1, 0);
  EXPECT_EQ(gxBlockSelBlock(Model(), u"Part", 0, 0, 0, 0), nullptr);  // nothing selected
  gxBlockSelectEnt(Model(), a, 1);
  // Base point (5, 5), mode 2, and a last argument of 0, which forbids replacing an existing
  // block.
  GXHANDLE made = gxBlockSelBlock(Model(), u"Part", 5, 5, 2, 0);
  ASSERT_NE(made, nullptr);
  auto* block = As<GxDbBlock>(made);
  EXPECT_EQ(block->basePoint, CGePoint(5, 5));
  ASSERT_NE(block->FirstEntity(), nullptr);
  EXPECT_TRUE(As(a)->IsErased());  // mode 2 erases the originals
  // An existing name is refused unless asked to replace it.
  GXHANDLE b = gxBlockAddLine(Model(), 0, 0, 2, 0);
  gxBlockSelectEnt(Model(), b, 1);
  // Differs from "Part" only in case and is still taken as the same name.
  EXPECT_EQ(gxBlockSelBlock(Model(), u"part", 0, 0, 0, 0), nullptr);
  // Replacing refills the existing block and returns the same handle, so the pointer taken earlier
  // can still be used below. Mode 0 keeps b, though the selection is emptied.
  EXPECT_EQ(gxBlockSelBlock(Model(), u"part", 0, 0, 0, 1), made);
  EXPECT_EQ(static_cast<GxDbLine*>(block->FirstEntity())->End(), CGePoint(2, 0));
  EXPECT_FALSE(As(b)->IsErased());
  EXPECT_EQ(model->Selection().count, 0);
  // Without the references subsystem no reference can replace the entities: they stay.
  gxBlockSelectEnt(Model(), b, 1);
  EXPECT_EQ(gxBlockSelBlock(Model(), u"Other", 0, 0, 1, 0), nullptr);
  EXPECT_FALSE(As(b)->IsErased());
}

TEST_F(BlockEditTest, CopyLayerClearPurgeAndUpdate) {
  GxDbTableRecord* from = drawing->Layers().First();
  GxDbTableRecord* to = drawing->Layers().Add(u"Copies", gx::PaletteColor(5), nullptr, -1);
  gxBlockAddLine(Model(), 0, 0, 1, 0);
  GXHANDLE erased = gxBlockAddLine(Model(), 0, 1, 1, 1);
  gxEntErase(erased, 1);
  // Source and target must be two different layers, and both handles must really be layers.
  EXPECT_EQ(gxBlockCopyLayer(Model(), LayerHandle(from), LayerHandle(from)), 0);
  EXPECT_EQ(gxBlockCopyLayer(Model(), LayerHandle(from), Model()), 0);
  EXPECT_EQ(gxBlockCopyLayer(Model(), LayerHandle(from), LayerHandle(to)), 1);
  // One live line plus its one copy; the erased line on the same layer is not copied.
  EXPECT_EQ(EntityCount(), 2);

  // A handle that is not a layer clears nothing; a layer clears its own entities.
  int notALayer = 0;
  EXPECT_EQ(gxBlockClear(Model(), &notALayer), 0);
  EXPECT_EQ(EntityCount(), 2);
  EXPECT_EQ(gxBlockClear(Model(), LayerHandle(to)), 1);
  EXPECT_EQ(EntityCount(), 1);

  EXPECT_EQ(gxBlockPurge(Model()), 1);
  // Counts erased entities as well, so 1 means that the purge really removed them and left only
  // the live original.
  EXPECT_EQ(EntityCount(true), 1);
  EXPECT_EQ(gxEntMove(erased, 1, 1), 0);  // its handle is gone
  EXPECT_EQ(gxGetErrorCode(), 1);

  // Both updates answer 1; only the error code tells the null entity (1) from the valid one (0).
  EXPECT_EQ(gxBlockUpdate(Model(), 1, nullptr), 1);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxBlockUpdate(Model(), 1, gxBlockGetFirstEnt(Model())), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
}

TEST_F(BlockEditTest, PaperSizeOnlyForLayoutsAndSavedViews) {
  EXPECT_EQ(gxBlockSetPaperSize(Model(), 5, 0, 0, 0), 0);
  GxDbBlock* layout = drawing->Blocks().AddPaperBlock(u"Sheet");
  ASSERT_NE(layout, nullptr);
  GXHANDLE l = gx::HandleOf(static_cast<CQvObject*>(layout));
  EXPECT_EQ(gxBlockSetPaperSize(l, 0, 1, 100, 50), 1);
  // With 1 as the third argument, the stored width is 50, the second of the two sizes passed.
  EXPECT_EQ(layout->page.Paper().width, 50.0);
  EXPECT_EQ(gxBlockSetPaperSize(l, 12345, 0, 0, 0), 0);
  // Takes a centre and a size: 10 ± 4/2 gives x 8 to 12, and 10 ± 2/2 gives y 9 to 11.
  EXPECT_EQ(gxBlockSetViewRect(Model(), 10, 10, 4, 2), 1);
  EXPECT_EQ(model->savedView, (GxExtents{8, 9, 12, 11}));
  // Takes two corners in either order; here the upper right one comes first and the stored box is
  // still lowest corner first.
  EXPECT_EQ(gxBlockSetViewRect2(Model(), 5, 6, 1, 2), 1);
  EXPECT_EQ(model->savedView, (GxExtents{1, 2, 5, 6}));
}

TEST_F(BlockEditTest, SplittingTakesOnlyCountsFromTwoToAThousand) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 4, 0);
  gxBlockSelectEnt(Model(), a, 1);
  // Counts out of range also answer 1, so the entity count has to show that nothing was split. The
  // line stays selected for the valid call below.
  EXPECT_EQ(gxBlockSelSplit(Model(), 1), 1);
  EXPECT_EQ(gxBlockSelSplit(Model(), 1001), 1);
  EXPECT_EQ(EntityCount(), 1);
  EXPECT_EQ(gxBlockSelSplit(Model(), 4), 1);
  // Four new pieces; the original is erased and so not counted.
  EXPECT_EQ(EntityCount(), 4);
  EXPECT_TRUE(As(a)->IsErased());
}

}  // namespace
