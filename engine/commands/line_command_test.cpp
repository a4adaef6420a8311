/*
 * Runs the LINE command through clicks, typed input and menu choices and compares the committed
 * lines with their expected ends. Beside the geometry, the tests watch the bookkeeping around the
 * temporary line: entity count, next id, undo groups and the block's suspended reports. The number
 * given to ExecCommand is Start's mode, so 1 is serial, 2 separate and 3 continue.
 */
#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/line_command.h"
#include "engine/database/undo.h"

namespace {

class LineCommandTest : public CommandTest {
 protected:
  /// A first rubber band: drawing a line adds the linetype record its pen needs
  /// (one id), which later runs find in place.
  void DrawOnce() {
    // Escape comes before a second click, so this run leaves no line behind.
    ASSERT_TRUE(win->ExecCommand(202, 1));
    Click({300, 250});
    Move({320, 260});
    Escape();
  }
  CCmd_LINE* Line() const { return dynamic_cast<CCmd_LINE*>(win->FindCommandById(202)); }
};

TEST_F(LineCommandTest, ChainOfThreeClicksThenExitGivesTwoLinesAndTwoUndoSteps) {
  Show();
  DrawOnce();
  // Read after DrawOnce, so the id taken by the linetype record does not disturb the count below.
  const std::int64_t idBefore = drawing.NextId();
  const std::size_t undoBefore = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  EXPECT_EQ(win->CmdPrompt(), u" Line (Serial) ");
  Click({50, 50});
  Click({150, 50});
  Click({150, 150});
  menu.answers.push_back(1);  // Exit
  RightClick({200, 200});
  EXPECT_EQ(win->RunningCommand(), nullptr);

  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  ExpectNear({lines[0]->x1, lines[0]->y1}, {50, 50}, "first start");
  ExpectNear({lines[0]->x2, lines[0]->y2}, {150, 50}, "first end");
  ExpectNear({lines[1]->x1, lines[1]->y1}, {150, 50}, "second start");
  ExpectNear({lines[1]->x2, lines[1]->y2}, {150, 150}, "second end");
  // EntityCount includes a temporary line while Lines does not, so comparing both shows whether
  // one was left behind.
  EXPECT_EQ(EntityCount(), 2) << "no temporary line is left";
  // Three temporary lines were made, the third right after the second commit. Exit removes that
  // one and its id is free again, so two ids are used.
  EXPECT_EQ(drawing.NextId(), idBefore + 2);
  EXPECT_EQ(drawing.Undo().GroupCount(), undoBefore + 2);
  EXPECT_EQ(ms->reportsSuspended, 0);
  // The menu offered the modes with the current one checked.
  ASSERT_EQ(menu.shown.size(), 1u);
  EXPECT_TRUE(menu.shown[0][0].checked);
  // The items are serial, separate, a separator and exit, which puts exit at index 3.
  EXPECT_EQ(menu.shown[0][3].id, 1);
}

TEST_F(LineCommandTest, EscapeDuringTheRubberBandLeavesNothingAndGivesTheIdBack) {
  Show();
  DrawOnce();
  const std::int64_t idBefore = drawing.NextId();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  EXPECT_EQ(EntityCount(), 1);  // the temporary line
  EXPECT_TRUE(Lines().empty()) << "a temporary line is never drawn as the block's";
  Click({50, 50});
  Move({120, 80});
  Escape();
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(EntityCount(), 0);
  EXPECT_EQ(drawing.NextId(), idBefore);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

TEST_F(LineCommandTest, AHostCallbackSeesEachLineOnceWithItsEnds) {
  // Static so that the handler, which captures nothing, can reach it; set to 0 by hand because a
  // static keeps its value when the test is repeated.
  static int added;
  added = 0;
  GetEventRec(132)->proc = [](GxEvent*) { ++added; };
  Show();
  ASSERT_TRUE(win->ExecCommand(202, 2));  // separate segments
  Click({10, 10});
  Click({60, 10});
  Click({10, 100});
  Click({10, 200});
  EXPECT_EQ(added, 2);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  ExpectNear({lines[1]->x1, lines[1]->y1}, {10, 100}, "separate segments do not chain");
  Escape();
  EXPECT_EQ(Lines().size(), 2u) << "committed lines stay after a cancel";
}

TEST_F(LineCommandTest, ContinueModeExtendsTheLastLineByTheClickedDistance) {
  Show();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  Click({100, 100});
  Click({130, 140});  // direction (3, 4)
  // Escape drops the next temporary line but not the last point and direction, which the window
  // holds for the continue run.
  Escape();
  ASSERT_TRUE(win->ExecCommand(202, 3));
  EXPECT_EQ(Line()->step, 2) << "the start is the end of the last line";
  Click({230, 140});  // 100 away from (130, 140)
  EXPECT_EQ(win->RunningCommand(), nullptr) << "continue ends after one line";
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  ExpectNear({lines[1]->x1, lines[1]->y1}, {130, 140});
  // Direction (3, 4) has the unit vector (0.6, 0.8), so 100 units add 60 and 80.
  ExpectNear({lines[1]->x2, lines[1]->y2}, {130 + 60, 140 + 80});
  EXPECT_EQ(Line()->Mode(), CCmd_LINE::kSerial) << "the next run chains again";
}

TEST_F(LineCommandTest, CtrlSnapsTheDirectionToFortyFiveDegreeSteps) {
  // The offsets decide the sector. (94, 34) is about 20 degrees, rounds to sector 0 and keeps the
  // start's y; (-17, 98) is about 100 degrees, rounds to sector 2 and keeps the start's x.
  struct Case {
    const char* name;
    CGePoint cursor;  // the start is (100, 100)
    CGePoint end;
  } const cases[] = {
      {"30 degrees: diagonal over the smaller offset", {187, 150}, {150, 150}},
      {"20 degrees: horizontal", {194, 134}, {194, 100}},
      {"100 degrees: vertical", {83, 198}, {100, 198}},
      {"131 degrees: the other diagonal over the smaller offset", {40, 170}, {40, 160}},
  };
  Show();
  for (const Case& c : cases) {
    ASSERT_TRUE(win->ExecCommand(202, 2));
    Click({100, 100});
    Click(c.cursor, Qt::ControlModifier);
    // Separate mode is still waiting for another first point here, so each case has to end its own
    // run before the next begins.
    Escape();
    const auto lines = Lines();
    ASSERT_FALSE(lines.empty()) << c.name;
    ExpectNear({lines.back()->x1, lines.back()->y1}, {100, 100}, c.name);
    ExpectNear({lines.back()->x2, lines.back()->y2}, c.end, c.name);
  }
}

TEST_F(LineCommandTest, TypedPointsAndALengthTowardTheCursor) {
  Show();
  Type("line");
  Enter();
  ASSERT_NE(win->RunningCommand(), nullptr);
  Type("10,20");
  Enter();
  // Relative to the last point (10, 20), this ends the first line at (40, 20), where the chain
  // goes on.
  win->RunCommandLine(u"@30,0");
  // Sets the direction for the bare length typed next: 50 straight up from (40, 20) ends at (40,
  // 70).
  Move({40, 200});  // straight above (40, 20)
  Type("50");
  Enter();
  win->RunCommandLine(u"XYZ");  // no point, no length: ignored
  // Holds no point character, so it is read as a length and refused for not being above 0.
  win->RunCommandLine(u"-5");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  ExpectNear({lines[0]->x1, lines[0]->y1}, {10, 20});
  ExpectNear({lines[0]->x2, lines[0]->y2}, {40, 20});
  ExpectNear({lines[1]->x2, lines[1]->y2}, {40, 70});
  EXPECT_NE(win->RunningCommand(), nullptr);
}

TEST_F(LineCommandTest, SingleEntitySettingEndsAfterTheFirstLine) {
  Show();
  win->options.oneEntityDrawing = true;
  const std::size_t undoBefore = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  Click({20, 20});
  Click({80, 20});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Lines().size(), 1u);
  // One entity in all means that no new temporary line was made after the commit.
  EXPECT_EQ(EntityCount(), 1);
  EXPECT_EQ(drawing.Undo().GroupCount(), undoBefore + 1);
}

TEST_F(LineCommandTest, SwitchingToSeparateAsksForANewFirstPointAndBackKeepsTheChain) {
  Show();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  // This start is given up by the switch to separate, so the only line expected at the end begins
  // at (30, 30).
  Click({20, 20});
  menu.answers.push_back(5);  // Separate
  RightClick({60, 60});
  EXPECT_EQ(Line()->step, 1);
  EXPECT_EQ(Line()->Mode(), CCmd_LINE::kSeparate);
  EXPECT_EQ(win->CmdPrompt(), u" Line (Separate) ");
  Click({30, 30});
  menu.answers.push_back(4);  // Serial again
  // Going back to serial changes the mode and prompt without calling Start, so the step and start
  // point survive.
  RightClick({70, 70});
  EXPECT_EQ(Line()->step, 2) << "the chain goes on from the current start";
  Click({90, 30});
  ASSERT_EQ(Lines().size(), 1u);
  ExpectNear({Lines()[0]->x1, Lines()[0]->y1}, {30, 30});
}

TEST_F(LineCommandTest, AnsweringNoForAnOffLayerStartsNothing) {
  Show();
  drawing.Layers().CurrentLayer()->flags |= gx::kLayerOff;
  boxes.answers.push_back(gx::kIdNo);
  const std::int64_t idBefore = drawing.NextId();
  // The call succeeds even though the command declined to start, so the running command is checked
  // separately.
  EXPECT_TRUE(win->ExecCommand(202, 1));
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(EntityCount(), 0);
  // The layer question comes before the temporary line is made, so a refusal uses up no id.
  EXPECT_EQ(drawing.NextId(), idBefore);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].caption, u"Line");
}

// The temporary line and the linetype record take ids in the same run, and Escape then gives up
// the line. The second run commits a line whose key must differ from that of every linetype.
TEST_F(LineCommandTest, AnIdTakenWhileTheRubberBandRanIsNeverGivenOutTwice) {
  Show();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  Click({50, 50});
  Move({120, 80});  // the first drawing of a line adds a linetype record
  Escape();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  Click({10, 10});
  Click({60, 10});
  Escape();
  ASSERT_EQ(Lines().size(), 1u);
  const std::int64_t lineId = Lines()[0]->key;
  for (GxDbTableRecord* r = drawing.Linetypes().First(); r; r = GxDbSymbolTable::NextOf(r))
    EXPECT_NE(r->key, lineId) << "a linetype shares the line's id";
}

}  // namespace
