// MOVE and MIRROR over the selection: copies with Shift or Ctrl, in-place edits,
// typed points and their undo steps.

#include "engine/commands/command_test_support.h"
#include "engine/commands/move_mirror_commands.h"
#include "engine/database/undo.h"

namespace {

class MoveMirrorTest : public CommandTest {
 protected:
  // Adds the line in an undo group of its own, so a test that counts groups takes its starting
  // count after this call. The line ends up selected because both commands refuse to start on an
  // empty selection.
  GxDbLine* AddSelectedLine(CGePoint a, CGePoint b) {
    drawing.Undo().BeginGroup();
    auto* l = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
    l->SetStart(a);
    l->SetEndPoint(b);
    l->UpdateExtents();
    ms->AnnounceAdded(l);
    drawing.Undo().EndGroup();
    ms->SelectEntity(l, true);
    return l;
  }
  // A failed ASSERT leaves this helper but not the test that called it.
  void TypeLine(std::u16string_view text) { ASSERT_TRUE(win->RunCommandLine(text)); }
};

TEST_F(MoveMirrorTest, ShiftClickTwiceThenClickMakesTwoCopiesThenMovesInThreeUndoSteps) {
  Show();
  GxDbLine* l = AddSelectedLine({10, 10}, {50, 10});
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(308, 0));
  Click({100, 100});
  Click({100, 120}, Qt::ShiftModifier);
  Click({100, 140}, Qt::ControlModifier);
  EXPECT_EQ(Lines().size(), 3u);
  EXPECT_NE(win->RunningCommand(), nullptr) << "copies keep the command";
  // The offset is (10,0), taken from the first click and not from the last copy, so x goes from 10
  // to 20.
  Click({110, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr) << "a plain click moves and ends";
  ExpectNear({l->x1, l->y1}, {20, 10}, "the selection moved");
  // Two copies and one move, each in its own group.
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 3);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  ExpectNear({lines[1]->x1, lines[1]->y1}, {10, 30}, "first copy");
  ExpectNear({lines[2]->x1, lines[2]->y1}, {10, 50}, "second copy");
}

TEST_F(MoveMirrorTest, TypedRelativePointMovesAtOnce) {
  Show();
  GxDbLine* l = AddSelectedLine({10, 10}, {50, 10});
  ASSERT_TRUE(win->ExecCommand(308, 0));
  TypeLine(u"@0,5");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ExpectNear({l->x1, l->y1}, {10, 15});
  // Starts without a new selection, so the moved line must still be selected.
  ASSERT_TRUE(win->ExecCommand(308, 0));
  TypeLine(u"abc");
  EXPECT_EQ(win->RunningCommand()->step, 1) << "no point, no step";
  TypeLine(u"0,0");
  // The vector (1,1) takes the start from (10,15) to (11,16).
  TypeLine(u"1,1");
  ExpectNear({l->x1, l->y1}, {11, 16});
}

TEST_F(MoveMirrorTest, MirrorTypedSecondPointMirrorsInPlaceAndRightClickEndsWithoutEdit) {
  Show();
  GxDbLine* l = AddSelectedLine({10, 10}, {50, 10});
  ASSERT_TRUE(win->ExecCommand(311, 0));
  // The axis is the horizontal y = 20, so the start's y of 10 becomes 2 * 20 - 10 = 30.
  TypeLine(u"0,20");
  // Shift held while typing must not make a copy: the count of lines stays 1.
  KeyState().shift = true;
  TypeLine(u"100,20");
  KeyState().shift = false;
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Lines().size(), 1u);
  ExpectNear({l->x1, l->y1}, {10, 30});
  ASSERT_TRUE(win->ExecCommand(311, 0));
  Click({0, 0});
  RightClick({100, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ExpectNear({l->x1, l->y1}, {10, 30});
}

TEST_F(MoveMirrorTest, NothingSelectedSaysSo) {
  Show();
  // 308 is MOVE and 311 is MIRROR; both share the check in Start.
  for (int id : {308, 311}) {
    win->ExecCommand(id, 0);
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(boxes.asked.back().text, u"No selected entities");
  }
}

}  // namespace
