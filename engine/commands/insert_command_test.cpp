/*
 * Drives the INSERT command through a test window and checks the placed references, the undo
 * groups and what the library keeps. The fixture puts a scripted insert dialog in place of the
 * real one and resets the insert options; a test makes its blocks, sets the script's switches and
 * values, starts the command by keyword or id, and sends clicks for what the switches leave on
 * screen. The last two tests take runs that end without placing and compare the entity count and
 * the next id before and after.
 */
#include "engine/commands/insert_command.h"

#include <cmath>
#include <vector>

#include "engine/commands/block_commands.h"
#include "engine/commands/command_test_support.h"
#include "engine/core/object_registry.h"
#include "engine/database/undo.h"
#include "engine/raster/block_ref.h"
#include "shared/geometry/ge_constants.h"

namespace {

// The insert dialog answered from a script: it sets the options and, when asked,
// the reference's scale and rotation, and confirms or cancels.
class InsertScriptDialogs : public GxBlockDialogs {
 public:
  // INSERT does not ask for this dialog; it answers that no block was chosen.
  int Blocks(GxWindow&, GxDrawing&, GxDbBlock*& chosen) override {
    chosen = nullptr;
    return 0;
  }
  bool InsertBlock(GxWindow&, GxDbBlockRef& ref, GxInsertOptions& o) override {
    ++shown;
    o = options;
    // Both calls are needed: after the dialog the command sets the reference to the table's
    // current block, which would undo SetBlock alone.
    if (choose) ref.SetBlock(choose), ref.Drawing()->Blocks().SetCurrent(choose);
    if (setValues) {
      ref.SetInsertPoint(insertion, true);
      ref.SetUniformScale(scale);
      ref.SetRotation(rotation);
    }
    return confirm;
  }
  int shown = 0;
  bool confirm = true;
  bool setValues = false;
  CGePoint insertion;
  double scale = 1.0, rotation = 0.0;
  GxDbBlock* choose = nullptr;
  // The first three put point, scale and rotation on screen, the last explodes; by default one
  // click for the point is left.
  GxInsertOptions options{true, false, false, true, false};
};

class InsertCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterBlockRefEntity();
    SetBlockDialogs(&dialogs);
    // Each test starts from default options, since a confirmed dialog stores its own.
    InsertOptions() = {};
    // With osnap on, a click could be pulled to nearby geometry; off, it lands where the test
    // says.
    drawing.osnap.on = 0;
  }
  void TearDown() override {
    // The dialogs member dies with the fixture, so the pointer to it is cleared first.
    SetBlockDialogs(nullptr);
    RegisterBlockRefMaker(nullptr);
    CommandTest::TearDown();
  }
  // A named block of three lines with a w x h box.
  GxDbBlock* BoxBlock(const char16_t* name, double w, double h) {
    GxDbBlock* b = drawing.Blocks().AddNamed(name);
    // Bottom, right and top; the left side is left out, as the three already span 0..w by 0..h.
    // The last line runs from (w, h) to (0, h), which the explode test relies on.
    for (auto [a, z] : {std::pair<CGePoint, CGePoint>{{0, 0}, {w, 0}}, {{w, 0}, {w, h}}, {{w, h}, {0, h}}}) {
      auto* l = static_cast<GxDbLine*>(b->AppendEntity(std::make_unique<GxDbLine>(b)));
      l->SetPoints(a, z);
    }
    // Brings the block's extents up to date with the lines, whose points were set after appending.
    b->UpdateChangedEntities();
    return b;
  }
  std::vector<GxDbBlockRef*> Refs(bool withErased = false) const {
    std::vector<GxDbBlockRef*> out;
    // withErased lets erased references in, but one still flagged hidden is skipped either way.
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* r = dynamic_cast<GxDbBlockRef*>(e); r && !(e->flags & gx::kEntHidden) && (withErased || !e->IsErased()))
        out.push_back(r);
    return out;
  }
  InsertScriptDialogs dialogs;
};

TEST_F(InsertCommandTest, TheFirstRunShowsTheDialogAndOneClickPlacesItsScaleAndRotation) {
  Show();
  BoxBlock(u"BOX", 10, 5);
  dialogs.setValues = true;
  dialogs.scale = 2;
  dialogs.rotation = ge::kPi / 2;
  dialogs.options = CurrentInsertOptions();  // as the library starts: only the point on screen
  EXPECT_TRUE(dialogs.options.pointOnScreen);
  EXPECT_FALSE(dialogs.options.scaleOnScreen || dialogs.options.rotationOnScreen);
  const std::size_t undoBefore = drawing.Undo().GroupCount();
  Type("INSERT");
  Enter();
  ASSERT_NE(dynamic_cast<CCmd_INSERT*>(win->RunningCommand()), nullptr) << "the keyword starts the command";
  EXPECT_EQ(dialogs.shown, 1);
  // The preview moves the reference to (120, 80); the click must still put it at (100, 100).
  Move({120, 80});
  Click({100, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr) << "one click ends the run";
  const auto refs = Refs();
  ASSERT_EQ(refs.size(), 1u);
  ExpectNear(refs[0]->insertion, {100, 100});
  EXPECT_DOUBLE_EQ(refs[0]->xScale, 2.0);
  EXPECT_NEAR(refs[0]->rotation, ge::kPi / 2, 1e-12);
  // One group for the whole run: building and previewing the reference add none.
  EXPECT_EQ(drawing.Undo().GroupCount(), undoBefore + 1);
  EXPECT_EQ(ms->reportsSuspended, 0);
  // The library remembers the insertion for hosts and the repeat mode.
  const gx::LibrarySettings& lib = gx::Library();
  EXPECT_EQ(lib.lastInsert, gx::HandleOf(static_cast<CQvObject*>(refs[0])));
  EXPECT_DOUBLE_EQ(lib.insertX, 100);
  EXPECT_DOUBLE_EQ(lib.insertScaleX, 2);
  EXPECT_NEAR(lib.insertAngle, ge::kPi / 2, 1e-12);
}

TEST_F(InsertCommandTest, WithNothingOnScreenTheConfirmedDialogInsertsAtOnce) {
  Show();
  GxDbBlock* first = BoxBlock(u"A", 10, 5);
  GxDbBlock* chosen = BoxBlock(u"B", 4, 4);
  drawing.Blocks().SetCurrent(first);
  dialogs.options = {false, false, false, true, false};
  // The table's current block is A; the script picks B, which must win.
  dialogs.choose = chosen;
  dialogs.setValues = true;
  dialogs.insertion = {7, 8};
  win->ExecCommand(CCmd_INSERT::kId, 0);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Refs().size(), 1u);
  EXPECT_EQ(Refs()[0]->RefBlock(), chosen) << "the dialog's block is placed";
  ExpectNear(Refs()[0]->insertion, {7, 8});
  EXPECT_FALSE(gx::Library().insertOptions[0]) << "the dialog's switches are the library's";
}

// The picked scale is the distance over the block's larger side (100 for an empty
// block); a pick on the insertion point itself is ignored.
TEST_F(InsertCommandTest, TheScalePickCountsTheBlocksLargerSide) {
  Show();
  // 20 x 5 has the larger side 20, so 40 away is scale 2; the empty block counts as 100, so 50
  // away is 0.5.
  const struct {
    double w, h, distance, scale;
  } cases[] = {{20, 5, 40, 2.0}, {0, 0, 50, 0.5}};
  for (const auto& c : cases) {
    GxDbBlock* b = c.w > 0 ? BoxBlock(u"S", c.w, c.h) : drawing.Blocks().AddNamed(u"EMPTY");
    drawing.Blocks().SetCurrent(b);
    // Only the scale is on screen: the run starts at the scale pick, measured from the dialog's
    // point (100, 100).
    dialogs.options = {false, true, false, true, false};
    dialogs.setValues = true;
    dialogs.insertion = {100, 100};
    win->ExecCommand(CCmd_INSERT::kId, 0);
    auto* cmd = dynamic_cast<CCmd_INSERT*>(win->RunningCommand());
    ASSERT_NE(cmd, nullptr);
    EXPECT_DOUBLE_EQ(cmd->ReferenceSize(), c.w > 0 ? std::max(c.w, c.h) : 100.0);
    Click({100, 100});
    EXPECT_EQ(win->RunningCommand(), cmd) << "a pick on the insertion point is ignored";
    Click({100 + c.distance, 100});
    EXPECT_EQ(win->RunningCommand(), nullptr);
    ASSERT_FALSE(Refs().empty());
    // References of both cases stay in the drawing; the newest is the last.
    EXPECT_DOUBLE_EQ(Refs().back()->xScale, c.scale);
    EXPECT_DOUBLE_EQ(Refs().back()->yScale, c.scale);
  }
}

TEST_F(InsertCommandTest, PointScaleAndRotationArePickedInThatOrder) {
  Show();
  BoxBlock(u"BOX", 10, 5);
  dialogs.options = {true, true, true, true, false};
  win->ExecCommand(CCmd_INSERT::kId, 0);
  Click({100, 100});
  // 20 from the point over the block's larger side of 10: scale 2.
  Click({120, 100});
  // Straight up from the insertion point: a quarter turn, whatever the distance.
  Click({100, 130});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Refs().size(), 1u);
  ExpectNear(Refs()[0]->insertion, {100, 100});
  EXPECT_DOUBLE_EQ(Refs()[0]->xScale, 2.0);
  EXPECT_NEAR(Refs()[0]->rotation, ge::kPi / 2, 1e-9);
}

TEST_F(InsertCommandTest, TheRepeatModeTakesTheLibrarysBlockAndValuesWithoutTheDialog) {
  Show();
  BoxBlock(u"A", 10, 5);
  GxDbBlock* repeated = BoxBlock(u"B", 4, 4);
  gx::LibrarySettings& lib = gx::Library();
  lib.insertBlock = gx::HandleOf(static_cast<CQvObject*>(repeated));
  lib.insertX = 30;
  lib.insertY = 40;
  lib.insertScaleX = lib.insertScaleY = 3;
  lib.insertAngle = 1.0;
  // All on-screen switches are off, so the library's values are placed as they are, with no click.
  lib.insertOptions = {false, false, false};
  win->ExecCommand(CCmd_INSERT::kId, CCmd_INSERT::kRepeatMode);
  EXPECT_EQ(dialogs.shown, 0);
  ASSERT_EQ(Refs().size(), 1u);
  EXPECT_EQ(Refs()[0]->RefBlock(), repeated);
  ExpectNear(Refs()[0]->insertion, {30, 40});
  EXPECT_DOUBLE_EQ(Refs()[0]->xScale, 3);
  EXPECT_NEAR(Refs()[0]->rotation, 1.0, 1e-12);
  // The mode stays for the next run, until mode 3 leaves it without running.
  win->ExecCommand(CCmd_INSERT::kId, 0);
  EXPECT_EQ(dialogs.shown, 0);
  EXPECT_EQ(Refs().size(), 2u);
  win->ExecCommand(CCmd_INSERT::kId, CCmd_INSERT::kLeaveRepeat);
  EXPECT_EQ(Refs().size(), 2u);
  dialogs.options = {false, false, false, true, false};
  // Mode 0 now finds the repeat mode off, so the dialog comes back.
  win->ExecCommand(CCmd_INSERT::kId, 0);
  EXPECT_EQ(dialogs.shown, 1);
  EXPECT_EQ(Refs().size(), 3u);
}

TEST_F(InsertCommandTest, ExplodedTheBlocksEntitiesAreEachAnUndoStepAndTheReferenceIsErased) {
  Show();
  BoxBlock(u"BOX", 10, 5);
  dialogs.options = {false, false, false, true, true};
  dialogs.setValues = true;
  dialogs.insertion = {50, 50};
  const std::size_t undoBefore = drawing.Undo().GroupCount();
  const std::size_t linesBefore = Lines().size();
  win->ExecCommand(CCmd_INSERT::kId, 0);
  EXPECT_EQ(Lines().size(), linesBefore + 3);
  EXPECT_TRUE(Refs().empty());
  ASSERT_EQ(Refs(true).size(), 1u);
  EXPECT_TRUE(Refs(true)[0]->IsErased());
  EXPECT_EQ(gx::Library().lastInsert, gx::HandleOf(static_cast<CQvObject*>(Refs(true)[0])))
      << "the exploded reference is the last inserted one";
  // One group for each of the three lines, none for the reference.
  EXPECT_EQ(drawing.Undo().GroupCount(), undoBefore + 3);
  // The top line starts at the box corner (10, 5), moved by (50, 50).
  ExpectNear({Lines().back()->x1, Lines().back()->y1}, {60, 55}, "the block placed at (50, 50)");
}

// Whatever way a run ends without placing, nothing stays and the id goes back.
TEST_F(InsertCommandTest, RefusalsCancelAndRightClickLeaveNothing) {
  Show();
  // Without named blocks.
  win->ExecCommand(CCmd_INSERT::kId, 0);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"The drawing don't have blocks.");
  EXPECT_EQ(dialogs.shown, 0);
  GxDbBlock* b = BoxBlock(u"BOX", 10, 5);
  // A warm-up run: drawing the preview adds the linetype record its pen needs.
  dialogs.options = {true, false, false, true, false};
  win->ExecCommand(CCmd_INSERT::kId, 0);
  Move({120, 100});
  Escape();
  // Read after the warm-up, so the linetype record is not counted against the runs below.
  const std::int64_t idBefore = drawing.NextId();
  const int entitiesBefore = EntityCount();
  dialogs.confirm = false;
  win->ExecCommand(CCmd_INSERT::kId, 0);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  dialogs.confirm = true;
  win->ExecCommand(CCmd_INSERT::kId, 0);
  // The move makes the preview change the temporary reference before the right click drops it.
  Move({150, 100});
  RightClick({150, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(Refs().empty());
  EXPECT_EQ(EntityCount(), entitiesBefore);
  EXPECT_EQ(drawing.NextId(), idBefore);
  // While a block is edited.
  ASSERT_TRUE(win->EnterBlockEdit(b));
  const int shown = dialogs.shown;
  // The window now shows a named block, which Start refuses before it reaches the dialog.
  win->ExecCommand(CCmd_INSERT::kId, 0);
  EXPECT_EQ(dialogs.shown, shown);
  EXPECT_EQ(boxes.asked.back().text, u"This command is not available in 'Edit Block' mode");
}

// Escape after each pick leaves no reference, no used id, no undo step, and the
// block reports again.
TEST_F(InsertCommandTest, EscapeAtEveryStepLeavesNothing) {
  Show();
  BoxBlock(u"BOX", 10, 5);
  dialogs.options = {true, true, true, true, false};
  // A warm-up run: drawing the preview adds the linetype record its pen needs.
  win->ExecCommand(CCmd_INSERT::kId, 0);
  Move({120, 100});
  Escape();
  // The point, then a scale pick 30 away; a third pick would set the rotation and finish the run,
  // so the loop stops at two.
  const CGePoint picks[] = {{100, 100}, {130, 100}};
  // 0, 1 and 2 picks: Escape comes while the point, the scale or the rotation is awaited.
  for (int steps = 0; steps <= 2; ++steps) {
    const int entities = EntityCount();
    const std::int64_t nextId = drawing.NextId();
    const std::size_t groups = drawing.Undo().GroupCount();
    win->ExecCommand(CCmd_INSERT::kId, 0);
    for (int i = 0; i < steps; ++i) Click(picks[i]);
    Move({200, 150});
    Escape();
    EXPECT_EQ(win->RunningCommand(), nullptr) << steps;
    EXPECT_EQ(EntityCount(), entities) << steps;
    EXPECT_EQ(drawing.NextId(), nextId) << steps;
    EXPECT_EQ(drawing.Undo().GroupCount(), groups) << steps;
    // The pause Start puts on the block has been lifted.
    EXPECT_EQ(ms->reportsSuspended, 0) << steps;
  }
}

}  // namespace
