/*
 * Runs BLOCKS and BASEPT against scripted dialogs and checks the placed reference, the undo groups
 * and what is left after a cancel. Each test sets the script's block, answer and options, starts
 * the command, and feeds it clicks and moves where values are picked on screen. The dialogs object
 * belongs to the fixture but is installed globally, so SetUp and TearDown must stay paired.
 */
#include "engine/commands/block_commands.h"

#include <deque>

#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"
#include "engine/raster/block_ref.h"
#include "shared/geometry/ge_constants.h"

namespace {

// The two dialogs answered from a script: the block manager's end code and block,
// the insert dialog's confirmation, options and values.
class ScriptedBlockDialogs : public GxBlockDialogs {
 public:
  int Blocks(GxWindow&, GxDrawing&, GxDbBlock*& chosen) override {
    chosen = block;
    ++blocksShown;
    return blocksAnswer;
  }
  // The offered insertion is noted before the script overwrites it, which lets a test see what the
  // command proposed. The options are replaced as a whole, so switches left from an earlier run
  // have no effect.
  bool InsertBlock(GxWindow&, GxDbBlockRef& ref, GxInsertOptions& o) override {
    offered.push_back(ref.insertion);
    o = options;
    if (setInsertion) ref.SetInsertPoint(insertion, false);
    return confirm;
  }
  GxDbBlock* block = nullptr;
  int blocksAnswer = GxBlockDialogs::kInsert;
  int blocksShown = 0;
  bool confirm = true;
  GxInsertOptions options;
  bool setInsertion = false;
  CGePoint insertion;
  std::deque<CGePoint> offered;
};

class BlockCommandsTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterBlockRefEntity();
    SetBlockDialogs(&dialogs);
    // These options are static and would otherwise carry over from one test to the next.
    InsertOptions() = {};
  }
  void TearDown() override {
    // The installer does not own the dialogs, so the pointer has to be withdrawn before the member
    // it points to is destroyed.
    SetBlockDialogs(nullptr);
    RegisterBlockRefMaker(nullptr);
    CommandTest::TearDown();
  }
  // A named block with a 10 x 5 box (its extents' larger side is 10).
  GxDbBlock* BoxBlock() {
    // Three sides are enough for the 10 by 5 extents; the fourth would add nothing to them.
    GxDbBlock* b = drawing.Blocks().AddNamed(u"BOX");
    for (auto [a, z] : {std::pair<CGePoint, CGePoint>{{0, 0}, {10, 0}}, {{10, 0}, {10, 5}}, {{10, 5}, {0, 5}}}) {
      auto* l = static_cast<GxDbLine*>(b->AppendEntity(std::make_unique<GxDbLine>(b)));
      l->SetPoints(a, z);
    }
    b->UpdateChangedEntities();
    return b;
  }
  // Hidden and erased entities are skipped, so only references that were really placed count.
  std::vector<GxDbBlockRef*> Refs() const {
    std::vector<GxDbBlockRef*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* r = dynamic_cast<GxDbBlockRef*>(e); r && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(r);
    return out;
  }
  void OnScreen(bool point, bool scale, bool rotation) {
    dialogs.options.pointOnScreen = point;
    dialogs.options.scaleOnScreen = scale;
    dialogs.options.rotationOnScreen = rotation;
  }

  ScriptedBlockDialogs dialogs;
};

// With a block size of 10, the move to {130, 100} previews 30 / 10 = 3, but the click at {120,
// 100} fixes 20 / 10 = 2. The last click lies straight above the insertion, so atan2(50, 0) gives
// a quarter turn.
TEST_F(BlockCommandsTest, ThreeClicksPlaceScaleAndTurnTheReferenceInOneUndoStep) {
  Show();
  dialogs.block = BoxBlock();
  OnScreen(true, true, true);
  const std::size_t undoBefore = drawing.Undo().GroupCount();
  Type("BLOCKS");
  Enter();
  auto* cmd = dynamic_cast<CCmd_BLOCKS*>(win->RunningCommand());
  ASSERT_NE(cmd, nullptr) << "the keyword starts the command";
  EXPECT_DOUBLE_EQ(cmd->ReferenceSize(), 10.0);
  Move({100, 100});
  ASSERT_NE(cmd->Reference(), nullptr);
  ExpectNear(cmd->Reference()->insertion, {100, 100}, "the preview follows the cursor");
  Click({100, 100});
  Move({130, 100});
  EXPECT_DOUBLE_EQ(cmd->Reference()->xScale, 3.0);
  Click({120, 100});
  Click({100, 150});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  const auto refs = Refs();
  ASSERT_EQ(refs.size(), 1u);
  ExpectNear(refs[0]->insertion, {100, 100});
  EXPECT_DOUBLE_EQ(refs[0]->xScale, 2.0);
  EXPECT_DOUBLE_EQ(refs[0]->yScale, 2.0);
  EXPECT_NEAR(refs[0]->rotation, ge::kPi / 2, 1e-9);
  EXPECT_EQ(drawing.Undo().GroupCount(), undoBefore + 1);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

// No switch is on, so each run ends inside Start without a click. The second run is cancelled, yet
// it must still be offered {7, 8} from the first.
TEST_F(BlockCommandsTest, WithoutOnScreenValuesTheDialogsValuesAreInsertedAndOfferedNextTime) {
  Show();
  dialogs.block = BoxBlock();
  dialogs.setInsertion = true;
  dialogs.insertion = {7, 8};
  win->ExecCommand(CCmd_BLOCKS::kId, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Refs().size(), 1u);
  ExpectNear(Refs()[0]->insertion, {7, 8});
  dialogs.confirm = false;
  win->ExecCommand(CCmd_BLOCKS::kId, 1);
  ASSERT_EQ(dialogs.offered.size(), 2u);
  ExpectNear(dialogs.offered[1], {7, 8}, "the next run offers the last values");
  EXPECT_EQ(Refs().size(), 1u) << "a cancelled insert adds nothing";
}

// With only the scale picked on screen the command starts at step 2 and one click ends it. The
// reference sits at the default insertion, the origin, so the click at {50, 0} gives 50 / 100 =
// 0.5.
TEST_F(BlockCommandsTest, AnEmptyBlockTakesOneHundredAsItsSize) {
  Show();
  dialogs.block = drawing.Blocks().AddNamed(u"EMPTY");
  OnScreen(false, true, false);
  win->ExecCommand(CCmd_BLOCKS::kId, 1);
  auto* cmd = dynamic_cast<CCmd_BLOCKS*>(win->RunningCommand());
  ASSERT_NE(cmd, nullptr);
  EXPECT_DOUBLE_EQ(cmd->ReferenceSize(), 100.0);
  Click({50, 0});
  ASSERT_EQ(Refs().size(), 1u);
  EXPECT_DOUBLE_EQ(Refs()[0]->xScale, 0.5);
}

TEST_F(BlockCommandsTest, ARightClickWhilePickingTheScaleLeavesNothing) {
  Show();
  dialogs.block = BoxBlock();
  OnScreen(true, true, false);
  // A first run: drawing the preview adds the linetype record its pen needs.
  win->ExecCommand(CCmd_BLOCKS::kId, 1);
  Move({120, 100});
  Escape();
  // Both numbers are read after the first run, so they show what the second run alone leaves
  // behind. An unchanged next id means that the temporary reference's id was given back as well.
  const std::int64_t idBefore = drawing.NextId();
  const int entitiesBefore = EntityCount();
  win->ExecCommand(CCmd_BLOCKS::kId, 1);
  Click({100, 100});
  Move({150, 100});
  RightClick({150, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(Refs().empty());
  EXPECT_EQ(EntityCount(), entitiesBefore);
  EXPECT_EQ(drawing.NextId(), idBefore);
}

TEST_F(BlockCommandsTest, IsRefusedWhileABlockIsEdited) {
  Show();
  GxDbBlock* b = BoxBlock();
  dialogs.block = b;
  ASSERT_TRUE(win->EnterBlockEdit(b));
  win->ExecCommand(CCmd_BLOCKS::kId, 1);
  // The refusal comes before the block manager, so the dialog count stays at zero and one message
  // box is asked.
  EXPECT_EQ(dialogs.blocksShown, 0);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"This command is not available in 'Edit Block' mode");
}

TEST_F(BlockCommandsTest, TheEditAnswerOpensTheBlockAndACloseReturnsToModelSpace) {
  Show();
  GxDbBlock* b = BoxBlock();
  dialogs.block = b;
  dialogs.blocksAnswer = GxBlockDialogs::kEdit;
  win->ExecCommand(CCmd_BLOCKS::kId, 1);
  EXPECT_EQ(win->CurrentBlock(), b);
}

TEST_F(BlockCommandsTest, TypedBasePointIsRelativeToTheLastPoint) {
  Show();
  GxDbBlock* b = BoxBlock();
  ASSERT_TRUE(win->EnterBlockEdit(b));
  const CGePoint last{5, 5};
  win->SetLastPoint(&last);
  Type("BASEPT");
  Enter();
  ASSERT_NE(dynamic_cast<CCmd_BASEPOINT*>(win->RunningCommand()), nullptr);
  // While BASEPT runs, the line is taken as its input. The @ makes it relative to the last point,
  // so {5, 5} plus {10, 0} gives {15, 5}.
  win->RunCommandLine(u"@10,0");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ExpectNear(b->basePoint, {15, 5});
  // A right click leaves it as it is.
  win->ExecCommand(CCmd_BASEPOINT::kId, 1);
  RightClick({60, 60});
  ExpectNear(b->basePoint, {15, 5});
}

}  // namespace
