// COPY: sets of copies per placement in the four copy modes, arrays through their
// dialogs with picked values, and the circular values made consistent.

#include <cmath>

#include "engine/commands/command_dialogs.h"
#include "engine/commands/command_test_support.h"
#include "engine/commands/copy_command.h"
#include "engine/database/undo.h"

namespace {

// Method 0 gives the count and the fill angle, method 1 the count and the step, method 2 the fill
// angle and the step. An open sweep has one gap fewer than items, so 4 items over 180 degrees are
// 180 / 3 = 60 apart. On a full circle the last item would land on the first, so 4 items share 360
// / 4 = 90.
TEST(PolarArrayValues, EachMethodDerivesTheValueItDoesNotGive) {
  struct Case {
    int method;
    int items;
    double fill, between;
    // The expected values cover the given numbers too, since a row may change them: 8 items at 90
    // degrees would span 7 * 90 = 630, so the fill becomes 360 and the step drops to 360 / 8 = 45.
    // In the last row 2 pi / 1e-12 is about 6.3e12, far beyond an int, and the count stops at
    // kMaxArrayItems.
    int expectItems;
    double expectFill, expectBetween;
  } const cases[] = {
      {2, 0, 2 * M_PI, M_PI / 2, 4, 2 * M_PI, M_PI / 2},  // 360 at 90 gives 4 items
      {0, 4, M_PI, 0, 4, M_PI, M_PI / 3},                 // 4 items over 180 are 60 apart
      {0, 4, 2 * M_PI, 0, 4, 2 * M_PI, M_PI / 2},         // a full circle shares it out
      {1, 3, 0, M_PI / 4, 3, M_PI / 2, M_PI / 4},
      {1, 8, 0, M_PI / 2, 8, 2 * M_PI, M_PI / 4},        // more than a turn wraps to a full circle
      {2, 0, M_PI / 2, M_PI / 8, 5, M_PI / 2, M_PI / 8},
      {2, 7, 2 * M_PI, 0, 7, 2 * M_PI, 0},                // no step: left for the array to refuse
      {2, 0, 2 * M_PI, 1e-12, CCmd_COPY::kMaxArrayItems, 2 * M_PI, 1e-12},
  };
  for (const Case& c : cases) {
    GxArrayParams v;
    v.method = c.method;
    v.items = c.items;
    v.fillAngle = c.fill;
    v.itemAngle = c.between;
    NormalizePolarArray(v);
    EXPECT_EQ(v.items, c.expectItems) << c.method << " " << c.items;
    EXPECT_NEAR(v.fillAngle, c.expectFill, 1e-12) << c.method << " " << c.items;
    EXPECT_NEAR(v.itemAngle, c.expectBetween, 1e-12) << c.method << " " << c.items;
  }
}

// Replaces the array dialogs with scripted ones: each time a dialog would open, the next entry of
// arrayAnswers supplies its exit code and may edit the values first.
class CopyCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    SetCommandDialogs(&dialogs);
  }
  void TearDown() override {
    // The dialogs are a member of this fixture, so the pointer to them is withdrawn before the
    // fixture is destroyed.
    SetCommandDialogs(nullptr);
    CommandTest::TearDown();
  }
  // The line gets an undo group of its own, so a test that counts groups takes its starting count
  // after this call.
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
  // A failed ASSERT leaves only this helper; the test that called it carries on.
  void TypeLine(std::u16string_view text) { ASSERT_TRUE(win->RunCommandLine(text)); }
  // The window still finds the command after it has ended, which lets tests read the array values
  // left by the last run.
  CCmd_COPY* Copy() const { return dynamic_cast<CCmd_COPY*>(win->Commands().Find(306)); }
  GxScriptedCommandDialogs dialogs;
};

// The first click sets the base and each later one copies by its offset from that base, not from
// the previous click: (100, 120) gives (0, 20), (100, 140) gives (0, 40) and (120, 100) gives (20,
// 0).
TEST_F(CopyCommandTest, MoveModeMakesOneSetPerClickFromTheSameBase) {
  Show();
  GxDbLine* l = AddSelectedLine({10, 10}, {50, 10});
  const std::size_t groups = drawing.Undo().GroupCount();
  // The start parameter is the Mode value plus one, so 1 is kMove and 6 is kArrayPolar; 0 asks for
  // no particular mode.
  ASSERT_TRUE(win->ExecCommand(306, 1));
  EXPECT_EQ(win->CmdPrompt(), u" Copy (Move) ");
  Click({100, 100});
  Click({100, 120});
  Click({100, 140});
  Click({120, 100});
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  ExpectNear({lines[1]->x1, lines[1]->y1}, {10, 30});
  ExpectNear({lines[2]->x1, lines[2]->y1}, {10, 50});
  ExpectNear({lines[3]->x1, lines[3]->y1}, {30, 10});
  ExpectNear({l->x1, l->y1}, {10, 10}, "the selection stays");
  EXPECT_EQ(ms->Selection().count, 1);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 3);
  Escape();
}

TEST_F(CopyCommandTest, TypedRelativePointCopiesAtOnceAndWaitsForABaseAgain) {
  Show();
  AddSelectedLine({10, 10}, {50, 10});
  ASSERT_TRUE(win->ExecCommand(306, 1));
  TypeLine(u"@10,0");
  ASSERT_EQ(Lines().size(), 2u);
  ExpectNear({Lines()[1]->x1, Lines()[1]->y1}, {20, 10});
  // Step 1 waits for the base point. The relative point served as the whole offset, so no base is
  // left over from it.
  EXPECT_EQ(win->RunningCommand()->step, 1);
  Escape();
}

TEST_F(CopyCommandTest, RotateScaleAndMirrorModes) {
  Show();
  GxDbLine* l = AddSelectedLine({10, 0}, {20, 0});
  ASSERT_TRUE(win->ExecCommand(306, 2));
  TypeLine(u"0,0");
  TypeLine(u"90");  // a typed angle at the reference step
  ASSERT_EQ(Lines().size(), 2u);
  ExpectNear({Lines()[1]->x1, Lines()[1]->y1}, {0, 10}, "rotated a quarter turn");
  Escape();  // Escape also empties the selection

  ms->SelectEntity(l, true);
  ASSERT_TRUE(win->ExecCommand(306, 3));
  EXPECT_EQ(win->CmdPrompt(), u" Copy (Scale) ");
  // Scale begins at step 21, which is how the later start with parameter 0 is recognised as Scale.
  EXPECT_EQ(win->RunningCommand()->step, 21);
  TypeLine(u"0,0");
  TypeLine(u"-2");
  // The ignored factor leaves the step as it was, so 3 is still taken as a factor: x = 10 about
  // the origin becomes 30.
  TypeLine(u"3");
  ASSERT_EQ(Lines().size(), 3u) << "a factor of -2 is ignored";
  ExpectNear({Lines()[2]->x1, Lines()[2]->y1}, {30, 0});
  Escape();
  ms->SelectEntity(l, true);
  ASSERT_TRUE(win->ExecCommand(306, 0));
  EXPECT_EQ(win->RunningCommand()->step, 21) << "the command line keeps Scale";
  Escape();

  ms->SelectEntity(l, true);
  ASSERT_TRUE(win->ExecCommand(306, 4));
  // The two typed points span the mirror line y = 5, so y = 0 goes to 2 * 5 - 0 = 10.
  TypeLine(u"0,5");
  TypeLine(u"100,5");
  ASSERT_EQ(Lines().size(), 4u);
  ExpectNear({Lines()[3]->x1, Lines()[3]->y1}, {10, 10}, "mirrored about y = 5");
  Escape();
}

// The typed 90 is a direction in the drawing's own angle system: it is added to the base angle, or
// subtracted when angles run clockwise. With a base of 90 this gives 180 or 0 degrees, and at 0
// the copy lies on the original.
TEST_F(CopyCommandTest, TypedRotationFollowsTheDrawingsBaseAngleAndSense) {
  struct Case {
    double base;
    bool clockwise;
    CGePoint start;  // where the copy of (10, 0)-(20, 0) starts
  } const cases[] = {
      {0, false, {0, 10}}, {0, true, {0, -10}}, {M_PI / 2, false, {-10, 0}}, {M_PI / 2, true, {10, 0}},
  };
  Show();
  GxDbLine* l = AddSelectedLine({10, 0}, {20, 0});
  for (const Case& c : cases) {
    drawing.baseAngle = c.base;
    drawing.clockwise = c.clockwise ? 1 : 0;
    ms->SelectEntity(l, true);
    ASSERT_TRUE(win->ExecCommand(306, 2));
    TypeLine(u"0,0");
    TypeLine(u"90");
    const auto lines = Lines();
    Escape();
    // Copies of earlier rows stay in the drawing, so the count keeps growing and the newest line
    // is the last one.
    ASSERT_GE(lines.size(), 2u);
    ExpectNear({lines.back()->x1, lines.back()->y1}, c.start, c.clockwise ? "clockwise" : "counter-clockwise");
  }
}

TEST_F(CopyCommandTest, CircularArrayPicksItsCentreThenMakesTheItems) {
  Show();
  AddSelectedLine({100, 100}, {110, 100});
  dialogs.arrayAnswers.push_back({104, nullptr});  // pick the centre
  dialogs.arrayAnswers.push_back({gx::kIdOk, [](GxArrayParams& v) {
                                    v.method = 2;
                                    v.fillAngle = 2 * M_PI;
                                    v.itemAngle = M_PI / 2;
                                  }});
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(306, 6));
  // Step 202 waits for the centre. The click stores it and opens the dialog again, which takes the
  // second answer.
  EXPECT_EQ(win->RunningCommand()->step, 202);
  Click({105, 50});
  EXPECT_EQ(win->RunningCommand(), nullptr) << "IDOK ends the command";
  EXPECT_EQ(Lines().size(), 4u);
  // The dialog gave no count: 360 / 90 = 4 was derived, and the original is one of the four.
  EXPECT_EQ(Copy()->ArrayValues().items, 4);
  ExpectNear(Copy()->ArrayValues().centre, {105, 50});
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  AddSelectedLine({10, 10}, {20, 10});
  ASSERT_TRUE(win->ExecCommand(306, 0));
  EXPECT_EQ(win->RunningCommand()->step, 1) << "after an array the command starts in Move";
  Escape();
}

// 2000 x 2000 is 4,000,000 items, above the limit of 1,000,000; the second array has a zero step
// and the third dialog is cancelled. In each case the command ends and the one line stays alone.
TEST_F(CopyCommandTest, ArraysThatAskTooMuchOrAZeroStepMakeNothing) {
  Show();
  AddSelectedLine({100, 100}, {110, 100});
  dialogs.arrayAnswers.push_back({gx::kIdOk, [](GxArrayParams& v) {
                                    v.columns = 2000;
                                    v.rows = 2000;
                                  }});
  win->ExecCommand(306, 5);
  dialogs.arrayAnswers.push_back({gx::kIdOk, [](GxArrayParams& v) {
                                    v.method = 1;
                                    v.items = 5;
                                    v.itemAngle = 0;
                                  }});
  win->ExecCommand(306, 6);
  dialogs.arrayAnswers.push_back({gx::kIdCancel, nullptr});
  win->ExecCommand(306, 6);
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

TEST_F(CopyCommandTest, RectangularSpacingPickedLowerLeftIsNegative) {
  Show();
  AddSelectedLine({100, 100}, {110, 110});
  // Answer 101 asks to pick both spacings at once, at step 111; the answer after it accepts the
  // dialog without changing a value.
  dialogs.arrayAnswers.push_back({101, nullptr});
  dialogs.arrayAnswers.push_back({gx::kIdOk, nullptr});
  ASSERT_TRUE(win->ExecCommand(306, 5));
  EXPECT_EQ(win->RunningCommand()->step, 111);
  // The distances are the pick minus the object point: 85 - 105 = -20 and 75 - 105 = -30, so the
  // sign carries the direction of the array.
  Click({85, 75});  // the object point is the box centre (105, 105)
  EXPECT_NEAR(Copy()->ArrayValues().columnDistance, -20, 1e-9);
  EXPECT_NEAR(Copy()->ArrayValues().rowDistance, -30, 1e-9);
  EXPECT_EQ(Lines().size(), 4u) << "2 x 2 items";
}

// The box takes its caption from the mode asked for, here Move, and the command does not stay
// running.
TEST_F(CopyCommandTest, NothingSelectedEndsWithTheBox) {
  Show();
  win->ExecCommand(306, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(boxes.asked.back().text, u"No selected entities");
  EXPECT_EQ(boxes.asked.back().caption, u"Move");
}

}  // namespace
