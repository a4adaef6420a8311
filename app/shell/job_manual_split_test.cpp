// The manual block split on the canvas: blocks around the selection or a one-key grid,
// taken back one by one or all at once.

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/editing/manual_split.h"
#include "app/shell/job_test_support.h"
#include "app/shell/manual_split_dialog.h"

namespace {

using shell::test::JobCanvasTest;

// Drives the manual split through a context whose outside effects land in plain members:
// manualMode for the flag, saves for the drawing being saved, told for messages. Other tests here
// use the same canvas for the dialogs and helpers that work on blocks.
class JobManualSplitTest : public JobCanvasTest {
 protected:
  // Each context points at the same manualMode, so the flag set by one call is seen by the next.
  // The callbacks capture this and are valid only while the fixture lives.
  TManualSplitContext Context() {
    TManualSplitContext c;
    c.pJob = &doc->m_jobData;
    c.pLayers = &app->LayerTable();
    c.pContourMaker = app.get();
    c.pEditor = editor.get();
    c.hWindow = app->LayerTable().Window();
    c.pManualMode = &manualMode;
    c.saveDrawing = [this] { ++saves; };
    c.tell = [this](const std::string& text) { told.push_back(text); };
    return c;
  }
  // Block borders are contours on layer 20 kept in the free layer, not in their blocks. Hidden
  // ones are left out, so the count drops whether an undo removes the borders or only hides them.
  int BorderCount() {
    int n = 0;
    for (const Handle(GxEntity)& o : doc->m_jobData.m_blockData.m_hFreeLayer->m_seqDrill) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(o);
      if (!d.IsNull() && d->m_nLayerId == 20 && IsDrillVisible(*d)) ++n;
    }
    return n;
  }
  int manualMode = 0;
  int saves = 0;
  std::vector<std::string> told;
};

TEST_F(JobManualSplitTest, OneKeyGridIsLaidInASerpentine) {
  // Two rows of three cells of 10 mm (+0.5 margin) from (0, 0), 10 mm apart.
  Handle(DVDrill) inFirst = InImage(Square(0, 0, 1));
  // Sits at (0, 10), the first cell of the second row by position but the last on the serpentine,
  // so it must end up in block 6 and not block 4.
  Handle(DVDrill) inLast = InImage(Square(0, 10, 1));
  TManualSplitFields f;
  f.fMaxWidth = f.fMaxHeight = 10;
  f.nRows = 2;
  f.nColumns = 3;
  f.fStepX = f.fStepY = 10;
  TManualSplitContext c = Context();
  ASSERT_EQ(OneKeySplit(c, f), 1);
  const DVBlockData& data = doc->m_jobData.m_blockData;
  ASSERT_EQ(data.m_seqBlocks.Length(), 6);
  // The first row runs left to right; the second starts above the row's end at x = 20 and comes
  // back to x = 0.
  const double expected[6][2] = {{0, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {0, 10}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(data.m_seqBlocks(i + 1)->m_fCenterX, expected[i][0]) << i;
    EXPECT_EQ(data.m_seqBlocks(i + 1)->m_fCenterY, expected[i][1]) << i;
    // The column number counts along the whole path from 1 to 6, which matches the 6 columns by 1
    // row stored for the job; it is not the position in the laid grid.
    EXPECT_EQ(data.m_seqBlocks(i + 1)->m_nColumn, i + 1);
    // 10 + 0.5 margin. The pitch stays 10, so neighbouring blocks overlap by 0.5.
    EXPECT_EQ(data.m_seqBlocks(i + 1)->m_fWidth, 10.5);
  }
  // Contours refer to their block by plain pointer. An undo has to set it back to null, or it
  // would point at a block that has left the list.
  EXPECT_EQ(inFirst->m_pOwnerBlock, data.m_seqBlocks(1).get());
  EXPECT_EQ(inLast->m_pOwnerBlock, data.m_seqBlocks(6).get());
  EXPECT_EQ(BorderCount(), 6);
  EXPECT_EQ(data.m_nColumns, 6);
  EXPECT_EQ(data.m_nRows, 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  EXPECT_EQ(manualMode, 1);
  EXPECT_EQ(saves, 1);
  // Blocks that already exist bar a second grid; it is refused with a message and returns 0.
  EXPECT_EQ(OneKeySplit(c, f), 0);
  EXPECT_EQ(told.back(), "已经有分块不能进行一键分块");

  EXPECT_EQ(UndoAllBlocks(c), 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_EQ(BorderCount(), 0);
  EXPECT_EQ(inFirst->m_pOwnerBlock, nullptr);
  // Both contours stay in the image's layer through split and undo.
  EXPECT_EQ(doc->m_jobData.GetCurrentImage()->GetCurrentLayer()->m_seqDrill.Length(), 2) << "the image keeps them";
  EXPECT_EQ(manualMode, 0);
}

TEST_F(JobManualSplitTest, ASelectionBecomesABlockAndUndoOfTheOnlyBlockReturnsToImageMode) {
  Handle(DVDrill) a = InImage(Square(0, 0, 1));
  Handle(DVDrill) b = InImage(Square(4, 0, 1));
  Select(a);
  Select(b);
  TManualSplitFields f;
  TManualSplitContext c = Context();
  ASSERT_EQ(AddSelectionAsBlock(c, f), 1);
  const DVBlockData& data = doc->m_jobData.m_blockData;
  ASSERT_EQ(data.m_seqBlocks.Length(), 1);
  // The squares span x -1 to 1 and 3 to 5, a box from -1 to 5: centre 2, width 6, and 6.5 with the
  // margin.
  EXPECT_EQ(data.m_seqBlocks(1)->m_fCenterX, 2);
  EXPECT_EQ(data.m_seqBlocks(1)->m_fWidth, 6.5);
  EXPECT_EQ(data.m_seqBlocks(1)->m_seqDrill.Length(), 2);
  EXPECT_EQ(BorderCount(), 1);

  Select(a);
  // One contour that already has a block is enough to refuse the selection.
  EXPECT_EQ(AddSelectionAsBlock(c, f), 0);
  EXPECT_EQ(told.back(), "选择孔有已经分块");

  // Taking back the only block also ends the block mode and the manual flag, so that a new split
  // can start from the image.
  EXPECT_EQ(UndoLastBlock(c), 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_TRUE(data.m_seqBlocks.IsEmpty());
  EXPECT_EQ(manualMode, 0);
  EXPECT_EQ(BorderCount(), 0);
  EXPECT_EQ(UndoLastBlock(c), 0) << "nothing left";
}

TEST_F(JobManualSplitTest, ASelectionLargerThanTheFieldIsRefused) {
  // 60 mm across, since the last argument is half the side; that is more than the default fields
  // allow.
  Handle(DVDrill) wide = InImage(Square(0, 0, 30));
  Select(wide);
  TManualSplitContext c = Context();
  EXPECT_EQ(AddSelectionAsBlock(c, TManualSplitFields{}), 0);
  EXPECT_EQ(told.back(), "选择孔范围大于块范围不能分块");
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
}

}  // namespace

#include "app/shell/job_block_split.h"

namespace {

TEST_F(JobManualSplitTest, TheAutomaticSplitTakesManualBlocksBackTheManualWay) {
  InImage(Square(0, 0, 1));
  editor->Rotate(90, true);  // an edit before the blocks, which must stay
  TManualSplitFields f;
  f.nRows = 1;
  f.nColumns = 1;
  TManualSplitContext c = Context();
  // The flag must be the one in the job context, because UndoAutoSplit sees only that context.
  // With the fixture's own manualMode it could not tell that these blocks were made by hand.
  c.pManualMode = &context->state.bManualSplit;
  ASSERT_EQ(OneKeySplit(c, f), 1);
  EXPECT_EQ(UndoAutoSplit(*context), 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_EQ(context->state.bManualSplit, 0);
  EXPECT_EQ(editor->UndoStack().size(), 1u) << "the turn is not undone";
}

}  // namespace

#include "app/editing/locate_module_edit.h"

namespace {

TEST_F(JobManualSplitTest, DeletingALocateModuleResetsOnlyItsContours) {
  Handle(DVDrill) inTwo = InImage(Square(0, 0, 1));
  Handle(DVDrill) inThree = InImage(Square(5, 0, 1));
  Handle(DVDrill) mark = InImage(Circle(9, 0, 1, 7));
  inTwo->m_nLocateModule = 2;
  mark->m_nLocateModule = 2;
  inThree->m_nLocateModule = 3;
  auto& modules = doc->m_jobData.m_blockData.m_seqLocateModules;
  for (int n : {1, 2, 3}) {
    shared_ptr_s<DVLocateModule> m(new DVLocateModule());
    m->nNumber = n;
    modules.Append(m);
  }
  // Returns the number of contours reset: the square and the mark of module 2.
  EXPECT_EQ(DeleteLocateModule(doc->m_jobData, app->LayerTable(), app->LayerTable().Window(), 2), 2);
  ASSERT_EQ(modules.Length(), 2);
  // The record of module 3 moves up to position 2 but keeps its number. Positions in the list and
  // module numbers therefore differ after a deletion, and a lookup has to go by number.
  EXPECT_EQ(modules(2)->nNumber, 3);
  EXPECT_EQ(inTwo->m_nLocateModule, 0);
  EXPECT_EQ(inTwo->m_nColor, 7);
  EXPECT_EQ(mark->m_nLocateModule, 0);
  EXPECT_NE(mark->m_nColor, 7) << "Mark contours keep their colour";
  EXPECT_EQ(inThree->m_nLocateModule, 3);
  EXPECT_TRUE(IsDrillVisible(*inTwo));
  // An unknown number changes nothing and returns 0.
  EXPECT_EQ(DeleteLocateModule(doc->m_jobData, app->LayerTable(), app->LayerTable().Window(), 9), 0);
  EXPECT_EQ(modules.Length(), 2);
}

}  // namespace

#include <QPushButton>
#include <QTest>

#include "app/process/block_select_ctrl.h"
#include "app/shell/manual_block_sort_dialog.h"

namespace {

TEST_F(JobManualSplitTest, SortingClicksPutTheirBlocksFirst) {
  // Split in the default order, as the window's notes ask: the kept list lies row by row.
  app->Params().Settings.Info.CutOrder = 8;
  MakeGrid(2, 2);
  // A copy of the list taken before the dialog can reorder it; list further down is a reference to
  // the live one. Both hold the same block objects, so comparing pointers shows the new order.
  const DVBlockList kept = doc->m_jobData.m_blockData.m_seqBlocks;
  CManualBlockSortDlg dialog(*context, nullptr);
  CBlockSelectCtrl& grid = dialog.GridCtrl();
  const auto click = [&grid](int column, int row) {
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, grid.CellRect(column, row).center());
  };
  click(1, 1);  // block 4
  click(0, 0);  // block 1
  const DVBlockList& list = doc->m_jobData.m_blockData.m_seqBlocks;
  ASSERT_EQ(list.Length(), 4);
  // Clicked blocks come first in the order of the clicks, 4 then 1. The others follow in
  // serpentine order 1, 2, 4, 3 with the clicked ones left out, which gives 2, 3.
  const int expected[] = {4, 1, 2, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list(i + 1).get(), kept(expected[i]).get()) << i;
  int chosen = 0, rest = 0;
  grid.Grid().CellNumbers(1, 1, &chosen, &rest);
  // The cell shows its place among the clicks, 1 for the first click, although it stands for block
  // 4.
  EXPECT_EQ(chosen, 1);
  EXPECT_EQ(grid.Grid().GetCellColour(1, 1), grid_colour::kToProcess);
  click(1, 1);  // taken out again
  // Block 4 is back among the unclicked, so after block 1 the serpentine gives 2, 4, 3.
  const int second[] = {1, 2, 4, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list(i + 1).get(), kept(second[i]).get()) << i;
  EXPECT_EQ(grid.Grid().GetCellColour(1, 1), grid_colour::kLeftOut);
  click(0, 0);  // no clicked block: the second row reversed
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list(i + 1).get(), kept(second[i]).get()) << i;
  // Resetting restores the copied order 1, 2, 3, 4, which is not the same as clearing all clicks:
  // that leaves the second row reversed.
  QTest::mouseClick(dialog.findChild<QPushButton*>("1031"), Qt::LeftButton);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(list(i).get(), kept(i).get()) << "reset: the kept order, not reversed";
}

}  // namespace

#include "app/shell/select_block_dialog.h"

namespace {

TEST_F(JobManualSplitTest, ChoosingACellSelectsTheContoursOfItsBlock) {
  MakeGrid(2, 3);  // in cut order 0
  // The dialog derives the block behind a cell from the cut order, so the setting has to match the
  // order in which the grid was made.
  app->Params().Settings.Info.CutOrder = 0;
  CSelectBlockDlg dialog(*context, nullptr);
  // Every cell names the block it chooses.
  auto* cell = dialog.findChild<QPushButton*>("cell0_1");
  ASSERT_NE(cell, nullptr);
  // Counting row by row would give 1 * 3 + 0 + 1 = 4 for column 0, row 1. Cut order 0 puts block 6
  // there, so the text proves that the order is followed.
  EXPECT_EQ(cell->text().toStdString(), "6");
  EXPECT_NE(cell->toolTip().toStdString().find("6"), std::string::npos) << cell->toolTip().toStdString();
  dialog.ToggleCell(0, 1);  // column 0, row 1: block 6 of the list
  EXPECT_EQ(dialog.ApplyBlockChoice(), 1);
  const auto& block = doc->m_jobData.m_blockData.m_seqBlocks(6);
  EXPECT_EQ(block->m_fCenterX, 5) << "the block in the left column";
  EXPECT_EQ(block->m_fCenterY, 15) << "of the upper row";
  Handle(DVDrill) inBlock = Handle(DVDrill)::DownCast(block->m_seqDrill.First());
  EXPECT_TRUE(Selected(inBlock));
  // Exactly one contour is selected, the one in the chosen block; the other five blocks are
  // untouched.
  EXPECT_EQ(SelectionCount(Block()), 1);
}

TEST_F(JobManualSplitTest, BlockContoursAreGroupedByLayerEachInPathOrder) {
  // The contours join in a mixed order on purpose: a Layer2 contour first, then Layer1 contours
  // that jump between x = 30, 2 and 27.
  shared_ptr_s<DVBlock> block = AddBlock(0, 0, 100);
  Handle(DVDrill) second = InBlock(*block, Square(0, 0, 1, 9));  // Layer2
  Handle(DVDrill) far = InBlock(*block, Square(30, 0, 1));       // Layer1 from here on
  Handle(DVDrill) near = InBlock(*block, Square(2, 0, 1));
  Handle(DVDrill) next = InBlock(*block, Square(27, 0, 1));
  Handle(DVDrill) hidden = InBlock(*block, Square(28, 0, 1));
  gxPropPutBool(hidden->m_hEntity, 5028, 1);
  Handle(DVDrill) other = InBlock(*block, Square(5, 5, 1, 43));  // beyond the layers in use
  const int layersInUse = app->LayerTable().CountVisibleLayers();
  // Guards the set-up: the contour must lie at or beyond the number of layers in use, or the check
  // that it is dropped would prove nothing.
  ASSERT_LE(layersInUse, other->m_nLayerIndex);

  OrderBlockContours(doc->m_jobData, layersInUse, nullptr);
  std::vector<Handle(DVDrill)> order;
  for (const Handle(GxEntity)& e : block->m_seqDrill) order.push_back(Handle(DVDrill)::DownCast(e));
  // The layers come in their own order, so the Layer2 square moves from first to last. Within
  // Layer1 the path starts at x = 30 and goes to the nearest next, 27 (3 away) before 2 (28 away).
  const std::vector<Handle(DVDrill)> expected{far, next, near, second};
  ASSERT_EQ(order.size(), expected.size()) << "the hidden contour and the later layer leave the list";
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(order[i] == expected[i]) << i;

  // Without path optimisation a manual block keeps the order its contours joined in.
  TManualSplitContext c = Context();
  c.bPathOpt = 0;
  c.nProcessLayerCount = layersInUse;
  // The blocks are cleared directly, without an undo, so the mode here and the owner pointers in
  // the loop below have to be put back by hand; a contour that still names a block would be
  // refused.
  doc->m_jobData.m_blockData.m_seqBlocks.Clear();
  doc->m_jobData.m_nBlockMode = 1;
  for (const Handle(DVDrill)& d : {far, near, next}) {
    d->m_pOwnerBlock = nullptr;
    Select(d);
  }
  ASSERT_EQ(AddSelectionAsBlock(c, TManualSplitFields{}), 1);
  const DVContourList& joined = doc->m_jobData.m_blockData.m_seqBlocks.Last()->m_seqDrill;
  ASSERT_EQ(joined.Length(), 3);
  EXPECT_TRUE(joined.Value(1) == far);
  // With path optimisation this contour would come second, next to x = 30; it stays third because
  // it was selected third.
  EXPECT_TRUE(joined.Value(3) == next);
}

TEST_F(JobManualSplitTest, GetDataAndGetStepTakeTheSelectedContoursBox) {
  Handle(DVDrill) a = InImage(Square(10, 20, 2));
  Handle(DVDrill) b = InImage(Square(25, 20, 2));
  CManualSplitBlockDlg dialog(*context, host.get());
  // The dialog's fields and buttons are found by object name, which is the control's number as
  // text.
  auto text = [&dialog](int id) { return dialog.findChild<QLineEdit*>(QString::number(id))->text().toStdString(); };
  auto click = [&dialog](int id) { QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(id)), Qt::LeftButton); };
  dialog.findChild<QLineEdit*>("1352")->setText("30");
  // With no selection the typed 30 is kept and only shown again with four decimals, so this press
  // must not reset the size.
  click(2103);
  EXPECT_EQ(text(1352), "30.0000") << "nothing selected: the fields are shown again";
  EXPECT_EQ(text(2174), "0.0000");

  Select(a);
  click(2103);
  // The square spans x 8 to 12 and y 18 to 22: size 4 x 4, with its centre at (10, 20) in the two
  // position fields.
  EXPECT_EQ(text(1352), "4.0000");
  EXPECT_EQ(text(1362), "4.0000");
  EXPECT_EQ(text(2174), "10.0000");
  EXPECT_EQ(text(2175), "20.0000");
  // Two neighbouring repeat units: the pitch is their box less one unit.
  Select(b);
  // The step depends on the 4 x 4 size read just before. Both squares together span x 8 to 27, so
  // the pitch is 19 - 4 = 15; in y it is 4 - 4 = 0.
  click(2176);
  EXPECT_EQ(text(1404), "15.0000");
  EXPECT_EQ(text(1413), "0.0000");
  EXPECT_EQ(text(1352), "4.0000") << "the block size stays";
}

// Rows and columns are whole numbers: "3x" is refused with a message and makes no block.
TEST_F(JobManualSplitTest, ARowCountThatIsNoWholeNumberIsRefused) {
  InImage(Square(10, 20, 2));
  CManualSplitBlockDlg dialog(*context, host.get());
  for (const char* rows : {"3x", ""}) {
    dialog.findChild<QLineEdit*>("1403")->setText(rows);
    dialog.findChild<QLineEdit*>("1412")->setText("2");
    // Counting from here shows that each press adds exactly one message, for the text with a
    // letter and for the empty field alike.
    const std::size_t before = Prompts().size();
    QTest::mouseClick(dialog.findChild<QPushButton*>("2067"), Qt::LeftButton);
    ASSERT_EQ(Prompts().size(), before + 1) << rows;
    EXPECT_EQ(Prompts().back().text, "请输入一个整数。") << rows;
    EXPECT_TRUE(doc->m_jobData.m_blockData.m_seqBlocks.IsEmpty()) << rows;
  }
}

TEST_F(JobManualSplitTest, SelectingWholeBlocksWidensTheSelectionToTheBlocksOfSelectedContours) {
  shared_ptr_s<DVBlock> first = AddBlock(5, 5, 10);
  shared_ptr_s<DVBlock> second = AddBlock(15, 5, 10);
  shared_ptr_s<DVBlock> third = AddBlock(25, 5, 10);
  Handle(DVDrill) a = InBlock(*first, Square(3, 5, 1));
  Handle(DVDrill) b = InBlock(*second, Square(13, 5, 1));
  Handle(DVDrill) c = InBlock(*second, Square(17, 5, 1));
  Handle(DVDrill) hidden = InBlock(*second, Square(15, 8, 1));
  gxPropPutBool(hidden->m_hEntity, 5028, 1);
  Handle(DVDrill) d = InBlock(*third, Square(25, 5, 1));
  doc->m_jobData.m_nBlockMode = 2;
  // One selected contour is enough to mark its block; the first and third blocks have none and
  // must stay out.
  Select(b);
  CSelectBlockDlg dialog(*context, host.get());
  QTest::mouseClick(dialog.findChild<QPushButton*>("2630"), Qt::LeftButton);
  EXPECT_TRUE(Selected(b));
  EXPECT_TRUE(Selected(c)) << "the rest of its block";
  EXPECT_FALSE(Selected(hidden)) << "hidden contours do not count";
  EXPECT_FALSE(Selected(a));
  EXPECT_FALSE(Selected(d)) << "other blocks stay as they were";
  // Only b and the added c. The hidden contour belongs to the same block but is not taken in with
  // it.
  EXPECT_EQ(SelectionCount(Block()), 2);
  // The return value counts contours newly added, so a second run over a complete selection gives
  // 0.
  EXPECT_EQ(dialog.SelectWholeBlocks(), 0) << "nothing more to add";
}

}  // namespace
