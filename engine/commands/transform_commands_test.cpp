// ROTATE, SCALE and ALIGN typed in the view over a selected line, with picked and
// typed values, copies with Ctrl, and the image placement's arithmetic.

#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/transform_commands.h"
#include "engine/database/undo.h"

namespace {

// Commands are started by number and mode, then fed points and values as typed text or as clicks.
// RunningCommand() turning null tells that the last input finished the command.
class TransformCommandTest : public CommandTest {
 protected:
  // Each call closes an undo group of its own, so a test that counts groups reads GroupCount()
  // after its lines are in place.
  GxDbLine* AddLine(CGePoint a, CGePoint b) {
    drawing.Undo().BeginGroup();
    auto* l = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
    l->SetStart(a);
    l->SetEndPoint(b);
    l->UpdateExtents();
    ms->AnnounceAdded(l);
    drawing.Undo().EndGroup();
    return l;
  }
  // A selected line from (100,100) to (110,100) away from the other points.
  GxDbLine* Selected() {
    GxDbLine* l = AddLine({100, 100}, {110, 100});
    ms->SelectEntity(l, true);
    return l;
  }
  // The selected line starts on (100,100), also the centre and base point of the tests, so a turn
  // or a scale shows in its end point alone.
  static CGePoint End(const GxDbLine* l) { return {l->x2, l->y2}; }
};

TEST_F(TransformCommandTest, RotateByTwoPointsTypedAnglesAndCopies) {
  Show();
  // Reference (110,100), centre (100,100), third point (100,110): 90 degrees.
  GxDbLine* l = Selected();
  // Mode 2 takes the centre first, then the reference and the third point; mode 1, used below,
  // takes the centre and one angle.
  ASSERT_TRUE(win->ExecCommand(309, 2));
  win->RunCommandLine(u"100,100");
  win->RunCommandLine(u"110,100");
  win->RunCommandLine(u"100,110");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ExpectNear(End(l), {100, 110}, "turned 90 degrees");

  // A typed 90 with the base angle at 90 degrees turns by 180; clockwise by 0.
  const struct {
    int clockwise;
    CGePoint end;
  } cases[] = {{0, {90, 100}}, {1, {110, 100}}};
  // The base angle is added to a counter-clockwise entry, 90 + 90 = 180, and cancels a clockwise
  // one, 90 - 90 = 0, which leaves the end at (110,100).
  for (const auto& c : cases) {
    drawing.baseAngle = M_PI / 2;
    drawing.clockwise = c.clockwise;
    GxDbLine* t = Selected();
    ASSERT_TRUE(win->ExecCommand(309, 1));
    win->RunCommandLine(u"100,100");
    win->RunCommandLine(u"90");
    ExpectNear(End(t), c.end, "typed");
    // Keeps this line out of the next pass, which adds and selects its own.
    ms->UnselectAll();
  }
  drawing.baseAngle = 0;
  drawing.clockwise = 0;

  // With Ctrl every click adds a rotated copy; the selection stays as it was.
  ms->UnselectAll();
  GxDbLine* c = Selected();
  const int before = EntityCount();
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(309, 1));
  Click({100, 100});
  // Seen from the centre these clicks lie at 90, 180 and 270 degrees. Each adds its copy in a
  // separate undo group, and the command runs on until Escape.
  Click({100, 150}, Qt::ControlModifier);
  Click({50, 100}, Qt::ControlModifier);
  Click({100, 50}, Qt::ControlModifier);
  EXPECT_NE(win->RunningCommand(), nullptr);
  Escape();
  EXPECT_EQ(EntityCount(), before + 3);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 3);
  ExpectNear(End(c), {110, 100}, "the original stays");
}

TEST_F(TransformCommandTest, DmsAnglesReadWithTheirCharactersOrUnderscores) {
  drawing.angleUnit = kAngleDms;
  drawing.degreeChar = u'd';
  drawing.minuteChar = u'\'';
  for (const char16_t* text : {u"30d15'36", u"30_15_36"}) {
    double a = 0;
    ASSERT_TRUE(drawing.ParseAngle(text, a));
    // 30 + 15/60 + 36/3600 = 30.26 degrees, read into radians. The message copies exactly eight
    // characters, so a text added to the list must have at least that many.
    EXPECT_NEAR(a * 180 / M_PI, 30.26, 1e-9) << std::string(text, text + 8);
  }
}

TEST_F(TransformCommandTest, ScaleByReferenceOrTypedFactorAndNoneByZero) {
  Show();
  GxDbLine* l = Selected();
  ASSERT_TRUE(win->ExecCommand(310, 0));
  ASSERT_NE(win->RunningCommand(), nullptr);
  win->RunCommandLine(u"100,100");
  ASSERT_NE(win->RunningCommand(), nullptr);
  win->RunCommandLine(u"0");
  ASSERT_NE(win->RunningCommand(), nullptr) << "after 0";
  win->RunCommandLine(u"-1");
  ASSERT_NE(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->RunningCommand()->step, 2) << "0 and -1 are ignored";
  drawing.osnap.on = 0;  // the points where they are clicked
  Click({100, 100});  // a reference on the base point gives no length
  EXPECT_EQ(win->RunningCommand()->step, 2);
  // The reference length is 20 and the next click gives 50, so the factor is 50 / 20 = 2.5 and the
  // end goes from 110 to 125.
  Click({120, 100});
  Click({150, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_NEAR(End(l).x, 125, 0.1) << "factor 2.5";

  // The clicked factor is only checked to 0.1, so the typed one is measured against the length
  // actually left. The line is still selected, so SCALE starts again without a new selection.
  const double reach = End(l).x - 100;
  ASSERT_TRUE(win->ExecCommand(310, 0));
  win->RunCommandLine(u"100,100");
  win->RunCommandLine(u"3");
  EXPECT_NEAR(End(l).x, 100 + 3 * reach, 1e-9) << "typed 3 without a reference";
}

TEST_F(TransformCommandTest, AlignRightPutsEachRightEdgeOnThePointAndEmptiesTheSelection) {
  Show();
  GxDbLine* a = AddLine({10, 10}, {30, 10});
  GxDbLine* b = AddLine({50, 20}, {55, 20});
  ms->SelectEntity(a, true);
  ms->SelectEntity(b, true);
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(318, 2));
  // Only x counts for a right edge: the lines move by 170 and 145 to reach 200 and keep their own
  // y, both in one undo group.
  win->RunCommandLine(u"200,150");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ExpectNear(End(a), {200, 10});
  ExpectNear(End(b), {200, 20});
  EXPECT_EQ(ms->Selection().count, 0);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
}

TEST_F(TransformCommandTest, NothingSelectedRunsNoTransform) {
  Show();
  for (int id : {309, 310, 318}) {
    // Emptied for each command, so the single message counted below is its own.
    boxes.asked.clear();
    win->ExecCommand(id, 0);
    EXPECT_EQ(win->RunningCommand(), nullptr) << id;
    ASSERT_EQ(boxes.asked.size(), 1u) << id;
    EXPECT_EQ(boxes.asked[0].text, u"No selected entities");
  }
  boxes.asked.clear();
  win->ExecCommand(332, 0);  // no image selected: silently nothing
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(boxes.asked.empty());
}

TEST(ImagePlacement, TwoPointsOntoTwoPointsMoveScaleAndTurn) {
  GxPlacement at;
  // The source span is 10 long at 0 degrees and the destination span 20 long at 90 degrees, which
  // gives factor 2 and a quarter turn.
  ASSERT_TRUE(PlacementOf({0, 0}, {10, 0}, {100, 100}, {100, 120}, at));
  ExpectNear(at.move, {100, 100});
  EXPECT_NEAR(at.factor, 2, 1e-12);
  EXPECT_NEAR(at.angle, M_PI / 2, 1e-12);
  EXPECT_FALSE(PlacementOf({5, 5}, {5, 5}, {0, 0}, {1, 0}, at)) << "equal source points";
  // Here a factor exists but would be 0 / 1 = 0, and that is refused as well.
  EXPECT_FALSE(PlacementOf({0, 0}, {1, 0}, {3, 3}, {3, 3}, at)) << "equal destination points";
}

}  // namespace
