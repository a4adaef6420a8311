// The block creation command over a scripted Block Definition dialog: the base
// point from the selection or a pick, one undo step, Cancel and no selection.
#include "engine/commands/block_command.h"

#include <deque>

#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"
#include "engine/raster/block_ref.h"

namespace {

// Replaces the dialog with a script: each showing stores the record and the selected count, then
// plays the next queued answer. An empty queue answers Cancel, so an unplanned showing ends the
// command instead of leaving it waiting.
class BlockCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterBlockRefEntity();
    SetBlockDefDialog([this](GxWindow&, GxBlockDefParams& record, int selected) {
      shown.push_back(record);
      counts.push_back(selected);
      if (answers.empty()) return static_cast<int>(kBlockDefCancel);
      const int a = answers.front();
      answers.pop_front();
      // OK needs a name for the block, and one is filled in here only if the record has none.
      if (a == kBlockDefOk && record.name.empty()) record.name = u"PART";
      return a;
    });
    Show();
    // With object snap off, a click near a line keeps its exact coordinates.
    drawing.osnap.on = 0;
  }
  void TearDown() override {
    // The installed lambda holds this fixture's pointer and is kept in static storage, so it has
    // to go before the fixture does.
    SetBlockDefDialog({});
    RegisterBlockRefMaker(nullptr);
    CommandTest::TearDown();
  }
  // The end points and extents are set before the line is announced, so whoever hears of it sees
  // finished geometry.
  GxDbLine* Line(const CGePoint& a, const CGePoint& b) {
    auto* l = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
    l->SetStart(a);
    l->SetEndPoint(b);
    l->UpdateExtents();
    ms->AnnounceAdded(l);
    return l;
  }
  std::deque<int> answers;
  std::vector<GxBlockDefParams> shown;
  std::vector<int> counts;
};

// The lines span 10 to 30 in x and 10 to 40 in y, so the proposed base point and the reference's
// insertion are both {20, 25}.
TEST_F(BlockCommandTest, TwoSelectedEntitiesBecomeOneReferenceAtTheCentreOfTheirBox) {
  GxDbLine* a = Line({10, 10}, {30, 10});
  GxDbLine* b = Line({10, 20}, {30, 40});
  ms->SelectEntity(a, true);
  ms->SelectEntity(b, true);
  const std::size_t groups = drawing.Undo().GroupCount();
  answers = {kBlockDefOk};
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], 2);
  EXPECT_DOUBLE_EQ(shown[0].basePoint.x, 20);
  EXPECT_DOUBLE_EQ(shown[0].basePoint.y, 25);
  EXPECT_EQ(ms->Selection().count, 0);
  EXPECT_TRUE(a->IsErased());
  EXPECT_TRUE(b->IsErased());
  GxDbBlockRef* ref = nullptr;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (auto* r = dynamic_cast<GxDbBlockRef*>(e); r && !e->IsErased()) ref = r;
  ASSERT_NE(ref, nullptr);
  EXPECT_DOUBLE_EQ(ref->insertion.x, 20);
  EXPECT_DOUBLE_EQ(ref->insertion.y, 25);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1) << "one undo step";
  EXPECT_EQ(win->GetRecentCommand(0), 0) << "the command stays out of the recent list";
}

// Two queued answers serve two showings: the first sends the command to step 1, the second follows
// the click. The record of the second showing must carry the clicked point in place of the box
// centre.
TEST_F(BlockCommandTest, PickPointReopensTheDialogWithTheClickAndCancelMakesNothing) {
  GxDbLine* a = Line({10, 10}, {30, 10});
  ms->SelectEntity(a, true);
  answers = {kBlockDefPickPoint, kBlockDefCancel};
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  ASSERT_NE(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->RunningCommand()->step, 1);
  Click({50, 60});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_DOUBLE_EQ(shown[1].basePoint.x, 50);
  EXPECT_DOUBLE_EQ(shown[1].basePoint.y, 60);
  EXPECT_FALSE(a->IsErased());
  // The script gives the name PART only on OK, so finding it would mean a block was made.
  EXPECT_EQ(drawing.Blocks().FindByName(u"PART"), nullptr);
}

TEST_F(BlockCommandTest, WithoutASelectionTheCommandDoesNotRun) {
  boxes.answers = {gx::kIdOk};
  win->ExecCommand(CCmd_BLOCK::kId, 0);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(boxes.asked.size(), 1u);
}

}  // namespace
