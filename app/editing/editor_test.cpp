/*
 * Checks the edit engine on a small real job, with no canvas, by comparing vertex coordinates,
 * list places and the two history stacks. A fresh fixture for each test puts one contour in an
 * image layer, one in a block and one in the free layer, so a transform that skips an owner shows
 * up as a wrong coordinate. The tests change the job through the editor, or by hand around a
 * record call, then walk back and forth with Undo and Redo. Order matters in the hand-made edits:
 * a backup is taken before the change, while a replace is recorded after it.
 */
#include "app/editing/editor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include "app/cam/cam_services.h"
#include "app/camfiles/job_data.h"

namespace {

// The edit engine on job data without a canvas: the whole-job transforms touch every
// contour of the images, the blocks and the free layer, and the blocks themselves.
class EditorTest : public ::testing::Test {
 protected:
  // The points are joined by straight segments and the contour has no owner yet. Tests that check
  // list places or undo must attach it to a layer themselves; the plain join tests leave it loose.
  Handle(DVDrill) Path(std::initializer_list<TPoint2d> points) {
    Handle(DVDrill) d = new DVDrill();
    for (const TPoint2d& p : points) d->AddLineVertex(p);
    return d;
  }
  void SetUp() override {
    // The coordinates are small whole numbers, so shifts, mirrors and quarter turns stay exact in
    // a double and most checks can use EXPECT_EQ rather than a tolerance.
    inImage = Path({{10, 0}, {12, 0}});
    AttachDrillToLayer(inImage, *job.GetCurrentImage()->GetCurrentLayer());
    block = shared_ptr_s<DVBlock>(new DVBlock());
    // The block is off both axes and wider than high (10 by 4), so a mirror about either axis, a
    // turn and a swap of its sizes each give a different result.
    block->m_fCenterX = 5;
    block->m_fCenterY = 1;
    block->m_fWidth = 10;
    block->m_fHeight = 4;
    job.m_blockData.m_seqBlocks.Append(block);
    inBlock = Path({{4, 1}, {6, 1}});
    AttachDrillToBlock(inBlock, *block);
    free = new DVDrill();
    free->AddLineVertex({1, 0});
    // The arc data sits on the vertex the arc ends at: this is the half circle from (1, 0) to (-1,
    // 0) about the origin. It is the fixture's only arc, so the checks of arc centres and senses
    // all read this last vertex.
    free->AddVertex({-1, 0}, TArcData{SENSE_CCW, 0, 0});
    AttachDrillToLayer(free, *job.m_blockData.m_hFreeLayer);
  }
  static TPoint2d First(const Handle(DVDrill)& d) { return d->m_seqVertex.First().pt; }

  DVJobData job;
  CDefaultAppLayerTable layers;
  // The editor keeps references to the job and the layer table, so both must be declared before
  // it: members are built in this order and destroyed in reverse. The null window means there is
  // no engine drawing to update, and the omitted contour maker makes new contours plain ones.
  DVEditor editor{job, layers, [] { return GxEngineHandle(nullptr); }};
  Handle(DVDrill) inImage, inBlock, free;
  shared_ptr_s<DVBlock> block;
};

// The new origin is subtracted from each point: (10, 0) becomes (10 - 10, 0 + 5) = (0, 5), and the
// block centre (5, 1) becomes (-5, 6).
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

// A clockwise quarter turn takes (x, y) to (y, -x), so (10, 0) goes to (0, -10) and the centre (5,
// 1) to (1, -5). The second turn adds to the first: 45 degrees more takes (0, -10) to about
// (-7.07, -7.07), which is irrational and so needs a tolerance.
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

// A mirror reverses the direction of travel round an arc, so each one must swap the sense. After
// the second mirror the sense is CCW again although both coordinates are now negated, which
// amounts to a half turn.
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

// The end of `a` meets the end of `b` at (1, 0), so `b` has to be walked backwards. Its arc data
// then moves to the vertex at (3, 0) with the sense swapped and the centre kept. The shared point
// is stored once: 2 + 2 - 1 = 3 vertices.
TEST_F(EditorTest, JoinReversesAContourThatMeetsEndToEnd) {
  Handle(DVDrill) a = Path({{0, 0}, {1, 0}});
  Handle(DVDrill) b = new DVDrill();
  b->AddLineVertex({3, 0});
  b->AddVertex({1, 0}, TArcData{SENSE_CW, 2, 0});  // half circle from (3, 0) to (1, 0)
  Handle(DVDrill) closed = Path({{5, 5}, {6, 5}, {5, 6}, {5, 5}});
  std::vector<Handle(DVDrill)> list = {a, b, closed};
  EXPECT_EQ(editor.JoinContours(list, 0.02), 1);
  ASSERT_EQ(list.size(), 2u);
  const Handle(DVDrill)& joined = list[0];
  ASSERT_EQ(joined->m_seqVertex.Length(), 3);
  const DVPolyVertex& end = joined->m_seqVertex.Last();
  EXPECT_EQ(end.pt.x, 3);
  EXPECT_EQ(end.arc.nSense, SENSE_CCW) << "travelled the other way";
  EXPECT_EQ(end.arc.fCx, 2);
  EXPECT_EQ(a->m_seqVertex.Length(), 2) << "the joined contours keep their own outline for undo";
  EXPECT_TRUE(list[1] == closed);
  EXPECT_EQ(closed->m_seqVertex.Length(), 4) << "closed contours are not joined";
}

// Takes the base handle type and casts down, so it expects a contour: the result of the cast is
// used without a null check. Arc data is left out of the comparison.
std::vector<TPoint2d> PointsOf(const Handle(GxEntity)& object) {
  std::vector<TPoint2d> out;
  for (const DVPolyVertex& v : Handle(DVDrill)::DownCast(object)->m_seqVertex) out.push_back(v.pt);
  return out;
}

TEST_F(EditorTest, JoinIsOneReplaceThatUndoPutsBackInPlace) {
  // A reference to the live list, not a copy, so the later length and place checks see each join,
  // undo and redo. Its places count from 1, as the slots in the edit records do.
  DVContourList& layer = job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill;
  Handle(DVDrill) p = Path({{0, 0}, {1, 0}});
  // The gaps are 0.01 between P and Q and 0.015 between Q and R, both inside the tolerance of
  // 0.02. R meets the chain with its end, so it comes in reversed. At each joint the point already
  // in the chain wins: x = 1 and 2 are kept, 1.01 and 2.015 are dropped.
  Handle(DVDrill) q = Path({{1.01, 0}, {2, 0}});
  Handle(DVDrill) r = Path({{3, 0}, {2.015, 0}});
  for (const Handle(DVDrill)& d : {p, q, r}) AttachDrillToLayer(d, *job.GetCurrentImage()->GetCurrentLayer());
  std::vector<Handle(DVDrill)> list = {p, q, r};
  EXPECT_EQ(editor.JoinContours(list, 0.02), 2);
  ASSERT_EQ(list.size(), 1u);
  const std::vector<TPoint2d> expected = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  const std::vector<TPoint2d> got = PointsOf(list[0]);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, expected[i].x) << i;
    EXPECT_EQ(got[i].y, expected[i].y) << i;
  }
  ASSERT_EQ(editor.UndoStack().size(), 1u);
  const DVEditorOP& op = *editor.UndoStack().back();
  EXPECT_EQ(op.nType, EDIT_OP_REPLACE);
  EXPECT_EQ(op.seqAdded.size(), 1u);
  EXPECT_EQ(op.seqDrills.size(), 3u);
  // inImage sat first in the layer; the new contour takes P's place after it.
  ASSERT_EQ(layer.Length(), 2);
  EXPECT_TRUE(layer.Value(2) == list[0]);

  EXPECT_EQ(editor.Undo(), 1);
  ASSERT_EQ(layer.Length(), 4);
  EXPECT_TRUE(layer.Value(1) == inImage);
  EXPECT_TRUE(layer.Value(2) == p);
  EXPECT_TRUE(layer.Value(3) == q);
  EXPECT_TRUE(layer.Value(4) == r);
  EXPECT_FALSE(editor.CanUndo());
  // Redo joins again: the new contour back in its place, the pieces out; and undo
  // once more puts the pieces back where they were.
  EXPECT_EQ(editor.Redo(), 1);
  ASSERT_EQ(layer.Length(), 2);
  EXPECT_TRUE(layer.Value(1) == inImage);
  EXPECT_TRUE(layer.Value(2) == list[0]);
  EXPECT_EQ(editor.Undo(), 1);
  ASSERT_EQ(layer.Length(), 4);
  EXPECT_TRUE(layer.Value(2) == p);
  EXPECT_TRUE(layer.Value(3) == q);
  EXPECT_TRUE(layer.Value(4) == r);
}

// Each starting contour makes one pass: R, tried before Q grew P's end to (2, 0), is
// not tried again.
TEST_F(EditorTest, JoinTriesEachLaterContourOncePerStart) {
  // P's end at x = 1 is too far from R's ends at 3 and 2.015, so R is passed over; Q then joins
  // and moves the end to 2. R's own pass finds nothing left to join, which leaves one join and
  // contours of 3 and 2 vertices.
  Handle(DVDrill) p = Path({{0, 0}, {1, 0}});
  Handle(DVDrill) r = Path({{3, 0}, {2.015, 0}});
  Handle(DVDrill) q = Path({{1.01, 0}, {2, 0}});
  std::vector<Handle(DVDrill)> list = {p, r, q};
  EXPECT_EQ(editor.JoinContours(list, 0.02), 1);
  ASSERT_EQ(list.size(), 2u);
  std::vector<std::size_t> lengths;
  for (const Handle(DVDrill)& d : list) lengths.push_back(static_cast<std::size_t>(d->m_seqVertex.Length()));
  // Sorted so that the test fixes only which sizes remain, not their order in the list.
  std::sort(lengths.begin(), lengths.end());
  EXPECT_EQ(lengths, (std::vector<std::size_t>{2, 3}));
}

// The ends are tried start to start first: Q's start meets P's start and its end P's
// end; the start-to-start join is taken, so Q comes in reversed before P.
TEST_F(EditorTest, JoinTriesTheStartBeforeTheEnd) {
  // Reversed Q runs (1, 0.01), (1, 1), (0, 0.01), and P then adds its far end (1, 0). One of the
  // two meeting points is dropped, giving 3 + 2 - 1 = 4 vertices. Trying the ends first would have
  // made the contour start at (0, 0) instead.
  Handle(DVDrill) p = Path({{0, 0}, {1, 0}});
  Handle(DVDrill) q = Path({{0, 0.01}, {1, 1}, {1, 0.01}});
  std::vector<Handle(DVDrill)> list = {p, q};
  EXPECT_EQ(editor.JoinContours(list, 0.02), 1);
  ASSERT_EQ(list.size(), 1u);
  const std::vector<TPoint2d> got = PointsOf(list[0]);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_DOUBLE_EQ(got.front().x, 1);
  EXPECT_DOUBLE_EQ(got.front().y, 0.01);
  EXPECT_DOUBLE_EQ(got.back().x, 1);
  EXPECT_DOUBLE_EQ(got.back().y, 0);
}

TEST_F(EditorTest, JoinOfClosedOrSingleContoursRecordsNothing) {
  Handle(DVDrill) closed = Path({{5, 5}, {6, 5}, {5, 6}, {5, 5}});
  // Its start lies exactly on the closed contour's start and end, so distance alone would allow a
  // join; only the rule about closed contours prevents it.
  Handle(DVDrill) open = Path({{5, 5}, {0, 0}});
  std::vector<Handle(DVDrill)> list = {closed, open};
  EXPECT_EQ(editor.JoinContours(list, 0.02), 0);
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_EQ(list.size(), 2u);
}

TEST_F(EditorTest, EmptyStacksUndoAndRedoNothing) {
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_FALSE(editor.CanRedo());
  EXPECT_EQ(editor.Undo(), 0);
  EXPECT_EQ(editor.Redo(), 0);
  TBoundRect r;
  EXPECT_FALSE(editor.GetSelectionRect(r)) << "no canvas, nothing selected";
  EXPECT_FALSE(editor.SetOriginAtSelection(ORIGIN_CENTRE));
  EXPECT_FALSE(editor.CanUndo()) << "nothing selected moves nothing and records nothing";
}

// Undo and Redo move the same record between the stacks. If Redo went through the recording path
// instead, it would push a second record, which the stack size check would catch.
TEST_F(EditorTest, RotateUndoRedoLeavesOneRotateRecord) {
  editor.Rotate(90, true);
  EXPECT_EQ(editor.Undo(), 1);
  EXPECT_EQ(First(inImage).x, 10);
  EXPECT_EQ(First(inImage).y, 0);
  EXPECT_EQ(block->m_fWidth, 10) << "the block lies as before";
  EXPECT_EQ(editor.Redo(), 1);
  EXPECT_EQ(First(inImage).x, 0);
  EXPECT_EQ(First(inImage).y, -10) << "turned clockwise";
  ASSERT_EQ(editor.UndoStack().size(), 1u);
  EXPECT_EQ(editor.UndoStack().back()->nType, EDIT_OP_ROTATE);
  EXPECT_EQ(editor.UndoStack().back()->fAngle, 90);
  EXPECT_TRUE(editor.RedoStack().empty());
}

TEST_F(EditorTest, UndoOfTransformsRestoresTheDataExactly) {
  const TPoint2d before = First(free);
  const TArcData arc = free->m_seqVertex.Last().arc;
  editor.Mirror(MIRROR_NEGATE_Y, true);
  editor.MoveOrigin(2.5, -1.25, true);
  editor.Rotate(37, true);
  editor.Mirror(MIRROR_NEGATE_X, true);
  EXPECT_EQ(editor.UndoStack().size(), 4u);
  // The empty body is enough: Undo returns 0 once the stack is empty, and that ends the loop after
  // four steps. They must run newest first, since a shift and a turn do not commute.
  while (editor.Undo() == 1) {
  }
  EXPECT_NEAR(First(free).x, before.x, 1e-12);
  EXPECT_NEAR(First(free).y, before.y, 1e-12);
  EXPECT_EQ(free->m_seqVertex.Last().arc.nSense, arc.nSense) << "arc senses swap back";
  EXPECT_NEAR(free->m_seqVertex.Last().arc.fCx, arc.fCx, 1e-12);
  EXPECT_EQ(editor.RedoStack().size(), 4u);
  // With recordUndo false no record is pushed, and it is the push that clears the redo stack. The
  // two mirrors cancel out, so the four redo records still fit the data.
  editor.Mirror(MIRROR_NEGATE_Y, false);
  editor.Mirror(MIRROR_NEGATE_Y, false);
  EXPECT_EQ(First(free).y, before.y) << "mirroring twice is the identity";
  EXPECT_EQ(editor.RedoStack().size(), 4u) << "unrecorded edits leave the history";
  editor.ShiftData(1, 1, true);
  EXPECT_TRUE(editor.RedoStack().empty()) << "a new shift drops what was undone";
  EXPECT_EQ(editor.UndoStack().back()->nType, EDIT_OP_MOVE_ORIGIN);
}

TEST_F(EditorTest, ModifyUndoRestoresTheBackupAndRedoPutsTheEditBack) {
  inImage->m_bMarked = 1;
  inImage->m_nColor = 6;
  editor.BackupContours({inImage});
  // The backup must come before this line, as it holds the old outline. The new outline is not
  // recorded here: Undo reads it from the contour before restoring, and Redo depends on that.
  inImage->m_seqVertex.Clear();
  inImage->AddLineVertex({50, 50});
  inImage->AddLineVertex({60, 50});
  EXPECT_EQ(editor.Undo(), 1);
  EXPECT_EQ(First(inImage).x, 10);
  EXPECT_EQ(inImage->m_seqVertex.Length(), 2);
  EXPECT_EQ(inImage->m_nColor, 6) << "a marked contour shows marked";
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_EQ(editor.Redo(), 1);
  EXPECT_EQ(First(inImage).x, 50);
  EXPECT_EQ(inImage->m_seqVertex.Last().pt.x, 60);
  EXPECT_FALSE(editor.CanRedo());
}

// Two edits of the same contour: each record keeps its own backup, so the second undo
// goes back past the first edit too, and redo comes forward through both.
TEST_F(EditorTest, AContourEditedTwiceUndoesToItsFirstShape) {
  // Each call makes a separate record, because joinLast is left false. The contour starts at x =
  // 10, then 50, then 70, and each undo goes back by one of these steps.
  const auto moveTo = [this](double x) {
    editor.BackupContours({inImage});
    inImage->m_seqVertex.Clear();
    inImage->AddLineVertex({x, 0});
    inImage->AddLineVertex({x + 2, 0});
  };
  moveTo(50);
  moveTo(70);
  EXPECT_EQ(editor.Undo(), 1);
  EXPECT_EQ(First(inImage).x, 50);
  EXPECT_EQ(editor.Undo(), 1);
  EXPECT_EQ(First(inImage).x, 10);
  EXPECT_EQ(editor.Redo(), 1);
  EXPECT_EQ(First(inImage).x, 50);
  EXPECT_EQ(editor.Redo(), 1);
  EXPECT_EQ(First(inImage).x, 70);
}

// A command of two kinds of edit (a line fill turns its source round and adds a ring)
// is one step: undo takes back both, the ring first, and redo repeats both.
TEST_F(EditorTest, AGroupIsOneStepUndoneNewestFirstAndRedoneInOrder) {
  editor.BeginGroup();
  editor.BackupContours({inImage});
  inImage->m_seqVertex.Clear();
  inImage->AddLineVertex({12, 0});
  inImage->AddLineVertex({10, 0});
  Handle(DVDrill) ring = Path({{10, 1}, {12, 1}});
  AttachDrillToLayer(ring, *job.GetCurrentImage()->GetCurrentLayer());
  // The ring is already in the layer, since this call only records what the caller has done. With
  // no removed contours, undo just takes the ring out and redo puts it back at place 2.
  editor.RecordReplace({ring}, {});
  editor.EndGroup();
  ASSERT_EQ(editor.UndoStack().size(), 1u);
  EXPECT_EQ(editor.UndoStack().back()->nType, EDIT_OP_GROUP);
  DVContourList& list = job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill;
  EXPECT_EQ(editor.Undo(), 1);
  EXPECT_EQ(First(inImage).x, 10);
  EXPECT_EQ(list.Length(), 1) << "the ring left the layer";
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_EQ(editor.Redo(), 1);
  EXPECT_EQ(First(inImage).x, 12);
  ASSERT_EQ(list.Length(), 2);
  EXPECT_EQ(list.Value(2).get(), ring.get());
  // A group of one record stays that record; an empty one leaves nothing.
  editor.BeginGroup();
  editor.BackupContours({inImage});
  editor.EndGroup();
  EXPECT_EQ(editor.UndoStack().back()->nType, EDIT_OP_MODIFY);
  editor.BeginGroup();
  editor.EndGroup();
  // The two are the group that was redone and the single backup; the empty group added nothing.
  EXPECT_EQ(editor.UndoStack().size(), 2u);
}

// Redo after a new edit would repeat an undone edit on a job that has changed since.
TEST_F(EditorTest, EveryNewRecordDropsWhatWasUndone) {
  editor.Mirror(MIRROR_NEGATE_X, true);
  ASSERT_EQ(editor.Undo(), 1);
  ASSERT_TRUE(editor.CanRedo());
  editor.BackupContours({inImage});
  EXPECT_FALSE(editor.CanRedo()) << "a backup";
  // This puts the backup record on the redo stack, so the next check has something for the replace
  // to drop.
  editor.Undo();
  editor.RecordReplace({}, {inImage});
  EXPECT_FALSE(editor.CanRedo()) << "a replace";
  EXPECT_EQ(editor.Redo(), 0);
  EXPECT_EQ(First(inImage).x, 10) << "the mirror was not repeated";
}

// A layer change can hand a contour to another list (a block job's Mark contour to
// the free layer): undo puts it back in its old list at its old place, redo moves it
// again.
TEST_F(EditorTest, ModifyUndoPutsAContourBackInTheListItLeft) {
  Handle(DVDrill) second = Path({{20, 0}, {22, 0}});
  DVLayer& layer = *job.GetCurrentImage()->GetCurrentLayer();
  AttachDrillToLayer(second, layer);
  inImage->SetLayer(7);
  // The backup notes the owner and the place in its list as well as the shape, so it must be taken
  // before the contour is removed. Here that is place 1 of the image layer, ahead of `second`.
  editor.BackupContours({inImage});
  RemoveDrillFromOwner(inImage);
  AttachDrillToLayer(inImage, *job.m_blockData.m_hFreeLayer);
  inImage->SetLayer(9);
  ASSERT_EQ(layer.m_seqDrill.Length(), 1);
  EXPECT_EQ(editor.Undo(), 1);
  ASSERT_EQ(layer.m_seqDrill.Length(), 2);
  EXPECT_EQ(layer.m_seqDrill.Value(1).get(), inImage.get()) << "back in its first place";
  EXPECT_EQ(inImage->m_pLayer, &layer);
  EXPECT_EQ(inImage->m_nLayerId, 7);
  EXPECT_EQ(job.m_blockData.m_hFreeLayer->m_seqDrill.Length(), 1) << "only the free contour";
  EXPECT_EQ(editor.Redo(), 1);
  EXPECT_EQ(inImage->m_pLayer, job.m_blockData.m_hFreeLayer.get());
  EXPECT_EQ(job.m_blockData.m_hFreeLayer->m_seqDrill.Length(), 2);
  EXPECT_EQ(layer.m_seqDrill.Length(), 1);
  EXPECT_EQ(inImage->m_nLayerId, 9);
}

TEST_F(EditorTest, BlockSwitchUndoSetsTheFlagAndImageMode) {
  job.m_nBlockMode = 2;
  editor.Rotate(90, true);
  editor.RecordBlockSwitch({inImage, Handle(DVDrill)()});
  ASSERT_EQ(editor.UndoStack().back()->seqDrills.size(), 1u) << "null handles are skipped";
  editor.MoveOrigin(1, 0, true);
  // The split dialogs' walk back to the last split.
  while (editor.Undo() == 1 && editor.m_nBlockSwitchFlag == 0) {
  }
  EXPECT_EQ(editor.m_nBlockSwitchFlag, 1);
  EXPECT_EQ(job.m_nBlockMode, 1);
  EXPECT_EQ(editor.UndoStack().size(), 1u) << "the rotate before the split stays";
  EXPECT_EQ(editor.Redo(), 1);
  EXPECT_EQ(job.m_nBlockMode, 2);
  // Both stacks hold records at this point: the rotate and the repeated switch can be undone, and
  // the origin move still waits to be redone. The two checks below therefore prove that each stack
  // is emptied.
  editor.ClearHistory();
  EXPECT_FALSE(editor.CanUndo());
  EXPECT_FALSE(editor.CanRedo());
}

}  // namespace
