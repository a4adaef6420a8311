// The circle and arc commands: every construction mode from typed points and
// clicks, the picks they refuse, and what Escape leaves behind at each step.

#include <cmath>

#include "engine/commands/arc_command.h"
#include "engine/commands/circle_command.h"
#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"

namespace {

// Counts calls of the handler that SetUp hooks to event 132. It lives at namespace scope because
// the handler lambda captures nothing and so cannot reach a member of the fixture.
int g_added = 0;

class CircleArcTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_added = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_added; };
  }
  void TearDown() override {
    // Unhooked before the base tear-down, so that nothing raised while the fixture is taken apart
    // reaches the counter.
    GetEventRec(132)->proc = nullptr;
    CommandTest::TearDown();
  }
  /// A first rubber band: drawing adds the linetype record its pen needs (one
  /// id), which later runs find in place.
  void WarmUp() {
    // Must run before a test takes its baseline of ids or undo groups, otherwise the extra
    // linetype record would look like something the tested command left behind.
    ASSERT_TRUE(win->ExecCommand(202, 1));
    Click({300, 250});
    Move({320, 260});
    Escape();
  }
  void TypeLine(std::u16string_view text) { ASSERT_TRUE(win->RunCommandLine(text)); }
  // Walks the block's entity chain in order and keeps what a user would see, so an undone circle
  // drops out through IsErased. Tests that draw several arcs in one drawing read the newest one
  // with back().
  template <class T>
  std::vector<T*> Shown() const {
    std::vector<T*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* t = dynamic_cast<T*>(e); t && !(e->flags & gx::kEntHidden) && !e->IsErased()) out.push_back(t);
    return out;
  }
};

TEST_F(CircleArcTest, CircleByCentreAndTypedRadius) {
  Show();
  // Mode arguments count from one, so 1 selects centre and radius, which the command stores as 0.
  ASSERT_TRUE(win->ExecCommand(209, 1));
  EXPECT_NE(pane.History().find(u"Current mode:  Center, Radius"), std::u16string::npos);
  EXPECT_NE(pane.Prompt().find(u"<0.0,0.0>"), std::u16string::npos) << "the centre default";
  TypeLine(u"10,10");
  TypeLine(u"-5");
  TypeLine(u"abc");
  // The comma marks this as a point, so it is refused before number conversion. The command stays
  // at step 2 through all three bad inputs, which is why the 5 below still belongs to the centre
  // 10,10.
  TypeLine(u"3,3");
  EXPECT_TRUE(Shown<GxDbCircle>().empty()) << "a negative, a non-number and a point are no radius";
  TypeLine(u"5");
  auto circles = Shown<GxDbCircle>();
  ASSERT_EQ(circles.size(), 1u);
  ExpectNear(circles[0]->Centre(), {10, 10});
  EXPECT_DOUBLE_EQ(circles[0]->radius, 5);
  EXPECT_EQ(win->RunningCommand()->step, 1) << "the next circle starts";
  Escape();
  // Mode 0 is outside 1 to 3 and keeps the mode of the previous run. The command object also keeps
  // its centre between runs, hence the new default.
  ASSERT_TRUE(win->ExecCommand(209, 0));
  EXPECT_NE(pane.Prompt().find(u"<10.0,10.0>"), std::u16string::npos) << "the last centre is the default";
}

TEST_F(CircleArcTest, CircleByTwoAndThreePoints) {
  Show();
  ASSERT_TRUE(win->ExecCommand(209, 2));
  TypeLine(u"0,0");
  TypeLine(u"10,0");
  auto circles = Shown<GxDbCircle>();
  ASSERT_EQ(circles.size(), 1u);
  ExpectNear(circles[0]->Centre(), {5, 0});
  EXPECT_DOUBLE_EQ(circles[0]->radius, 5);
  EXPECT_EQ(win->RunningCommand()->step, 3);

  ASSERT_TRUE(win->ExecCommand(209, 3));
  TypeLine(u"100,100");
  TypeLine(u"120,100");
  // All three points have y = 100. The refused third point leaves the first two in place, so
  // 110,110 completes the circle: it lies 10 from 110,100, as do 100,100 and 120,100.
  TypeLine(u"140,100");
  EXPECT_EQ(Shown<GxDbCircle>().size(), 1u) << "collinear points make no circle";
  EXPECT_EQ(win->RunningCommand()->step, 5) << "the command waits for the third point";
  TypeLine(u"110,110");
  circles = Shown<GxDbCircle>();
  ASSERT_EQ(circles.size(), 2u);
  ExpectNear(circles[1]->Centre(), {110, 100});
  EXPECT_NEAR(circles[1]->radius, 10, 1e-9);
}

TEST_F(CircleArcTest, CircleByClicksCommitsOnceWithOneUndoStep) {
  Show();
  WarmUp();
  // Taken after the warm-up, so the difference below is the circle's alone.
  const std::size_t groups = drawing.Undo().GroupCount();
  g_added = 0;
  ASSERT_TRUE(win->ExecCommand(209, 1));
  Click({100, 100});
  // The move already gives the temporary circle radius 30, so the click at the same spot sets an
  // unchanged radius. The circle must be committed all the same.
  Move({130, 100});
  Click({130, 100});
  ASSERT_EQ(Shown<GxDbCircle>().size(), 1u);
  EXPECT_NEAR(Shown<GxDbCircle>()[0]->radius, 30, 1e-9);
  EXPECT_EQ(g_added, 1);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  Escape();
  // Command 304 has to remove the circle in a single call, which ties in with the single undo
  // group counted above.
  win->ExecCommand(304, 0);
  EXPECT_TRUE(Shown<GxDbCircle>().empty());
}

TEST_F(CircleArcTest, ArcThroughThreePointsRunsClockwiseWhenTheMiddleIsAbove) {
  Show();
  // The centre is 10,0 and the radius 10. Seen from there the points lie at 180, 90 and 0 degrees,
  // so the angle falls along the way and the sweep is negative.
  ASSERT_TRUE(win->ExecCommand(210, 1));
  TypeLine(u"0,0");
  TypeLine(u"10,10");
  TypeLine(u"20,0");
  auto arcs = Shown<GxDbArc>();
  ASSERT_EQ(arcs.size(), 1u);
  ExpectNear(arcs[0]->Centre(), {10, 0});
  EXPECT_NEAR(arcs[0]->radius, 10, 1e-9);
  EXPECT_LT(arcs[0]->sweep, 0) << "clockwise";
  ExpectNear(arcs[0]->StartPoint(), {0, 0}, "start");
  ExpectNear(arcs[0]->EndPoint(), {20, 0}, "end");
  ExpectNear(win->lastDrawnPoint, {20, 0}, "the last point is the arc's end");
}

TEST_F(CircleArcTest, ArcStartEndCentreTakesTypedRadiusAndHeight) {
  // The chord is 2 long. R=1 is therefore a half circle about 1,0, and H=1 gives the same one: (1
  // + 1) / (2 * 1) = 1. Counterclockwise from 0,0 it passes through 1,-1. A negative radius asks
  // for the clockwise arc, and R=0 is expected to give half the chord.
  struct Case {
    const char16_t* text;
    bool made;
    double radius;
    bool clockwise;
  } const cases[] = {
      {u"R=1", true, 1, false}, {u"r=1", true, 1, false}, {u"H=1", true, 1, false},
      {u"R=-5", true, 5, true}, {u"R=0", true, 1, false},  {u"X=1", false, 0, false}, {u"3,4", false, 0, false},
      {u"R1", false, 0, false}, {u"B=0.00001", false, 0, false},
  };
  Show();
  for (const Case& c : cases) {
    // Copies each char16_t into a char, which is enough because the case texts are plain ASCII.
    const std::string what(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    ASSERT_TRUE(win->ExecCommand(210, 3));
    TypeLine(u"0,0");
    TypeLine(u"2,0");
    // Arcs of earlier cases stay in the drawing, so each case checks growth against this count and
    // not an absolute number.
    const std::size_t before = Shown<GxDbArc>().size();
    TypeLine(c.text);
    const auto arcs = Shown<GxDbArc>();
    ASSERT_EQ(arcs.size(), before + (c.made ? 1 : 0)) << what;
    // Comes before the skip below, because a refused text leaves the command running and the next
    // case needs a fresh start.
    Escape();
    if (!c.made) continue;
    const GxDbArc* a = arcs.back();
    EXPECT_NEAR(a->radius, c.radius, 1e-9) << what;
    EXPECT_EQ(a->sweep < 0, c.clockwise) << what;
    ExpectNear(a->StartPoint(), {0, 0}, what.c_str());
    ExpectNear(a->EndPoint(), {2, 0}, what.c_str());
    // Only the half circles have their middle at 1,-1; the arc of radius 5 is checked by its
    // radius, sense and ends.
    if (c.radius == 1) ExpectNear(a->MidPoint(), {1, -1}, what.c_str());
  }
}

// A typed angle is a direction in the drawing's own sense: its base angle and
// clockwise counting are applied once.
TEST_F(CircleArcTest, TypedDirectionAndIncludedAngleFollowTheDrawingsAngleSense) {
  // The chord runs from 0,0 to 10,0, so leaving straight up gives a half circle with its middle at
  // 5,5. With base 90 degrees and clockwise counting, a typed 180 means 90 - 180 = -90, straight
  // down, hence -5. The included angle is treated alike: base 30 plus A=150 makes 180, a
  // counterclockwise half circle below the chord. Without the base the middle would lie only about
  // 3.8 below it.
  struct Case {
    double base;
    bool clockwise;
    int mode;  // 4: start, end, direction; 3: start, end, then A=
    const char16_t* text;
    double midY;  // 0: no arc
  } const cases[] = {
      {0, false, 4, u"90", 5},          {0, true, 4, u"90", -5},
      {M_PI / 2, false, 4, u"0", 5},    {M_PI / 2, true, 4, u"180", -5},
      {M_PI / 2, false, 4, u"90", 0},   // leaves backwards along the chord
      {0, true, 3, u"A=180", 5},        {M_PI / 6, false, 3, u"A=150", -5},
  };
  Show();
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.base) + (c.clockwise ? " cw " : " ccw ") +
                             std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    drawing.baseAngle = c.base;
    drawing.clockwise = c.clockwise ? 1 : 0;
    ASSERT_TRUE(win->ExecCommand(210, c.mode));
    TypeLine(u"0,0");
    TypeLine(u"10,0");
    const std::size_t before = Shown<GxDbArc>().size();
    TypeLine(c.text);
    const auto arcs = Shown<GxDbArc>();
    Escape();
    ASSERT_EQ(arcs.size(), before + (c.midY != 0 ? 1 : 0)) << what;
    // Zero serves as the "no arc" marker, so back() must not be read here: it would return the arc
    // of an earlier case.
    if (c.midY == 0) continue;
    ExpectNear(arcs.back()->MidPoint(), {5, c.midY}, what.c_str());
  }
}

TEST_F(CircleArcTest, ArcContinuesTheLineDrawnLast) {
  Show();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  TypeLine(u"0,0");
  TypeLine(u"10,0");
  Escape();
  // Mode 6 needs only an end point, since start and direction come from the line. The line arrives
  // at 10,0 heading along +x, so the centre lies straight above at 10,10, and the quarter circle
  // to 20,10 ends heading up.
  ASSERT_TRUE(win->ExecCommand(210, 6));
  TypeLine(u"20,10");
  const auto arcs = Shown<GxDbArc>();
  ASSERT_EQ(arcs.size(), 1u);
  ExpectNear(arcs[0]->StartPoint(), {10, 0});
  ExpectNear(arcs[0]->Centre(), {10, 10});
  ExpectNear(win->lastDrawnPoint, {20, 10});
  EXPECT_NEAR(win->lastDirection, M_PI / 2, 1e-9) << "the next arc goes on from this end";
}

// Escape at every step of every mode: nothing temporary stays, the id counter
// and the undo list are as before.
TEST_F(CircleArcTest, EscapeAtEveryStepLeavesNothing) {
  // The inputs stop one short of a finished shape, so there is still a rubber band to cancel after
  // the last of them. Mode 6 of the arc has none, as its first point would already finish it.
  struct Case {
    int id;
    int mode;
    std::vector<const char16_t*> inputs;
  } const cases[] = {
      {209, 1, {u"10,10"}},           {209, 2, {u"10,10"}},           {209, 3, {u"10,10", u"20,10"}},
      {210, 1, {u"10,10", u"20,20"}}, {210, 2, {u"10,10", u"30,10"}}, {210, 3, {u"10,10", u"30,10"}},
      {210, 4, {u"10,10", u"30,10"}}, {210, 5, {u"10,10", u"30,10"}}, {210, 6, {}},
  };
  Show();
  WarmUp();
  for (const Case& c : cases) {
    // The bound is inclusive: two inputs give three runs, with Escape after none, one and both.
    for (std::size_t steps = 0; steps <= c.inputs.size(); ++steps) {
      const std::int64_t nextId = drawing.NextId();
      const int entities = EntityCount();
      const std::size_t groups = drawing.Undo().GroupCount();
      ASSERT_TRUE(win->ExecCommand(c.id, c.mode));
      for (std::size_t i = 0; i < steps; ++i) TypeLine(c.inputs[i]);
      // Lets the rubber band update the temporary entity first, so Escape has to clean up a shape
      // in use and not just a fresh one.
      Move({200, 150});
      Escape();
      const std::string what = std::to_string(c.id) + " mode " + std::to_string(c.mode) + " after " +
                               std::to_string(steps) + " inputs";
      EXPECT_EQ(win->RunningCommand(), nullptr) << what;
      EXPECT_EQ(EntityCount(), entities) << what;
      EXPECT_EQ(drawing.NextId(), nextId) << what;
      EXPECT_EQ(drawing.Undo().GroupCount(), groups) << what;
      EXPECT_EQ(ms->reportsSuspended, 0) << what;
    }
  }
  // The counter is not reset after the warm-up, so this also requires the cancelled line to have
  // raised no event.
  EXPECT_EQ(g_added, 0);
}

TEST_F(CircleArcTest, SingleEntitySettingEndsAfterTheFirstCircle) {
  Show();
  // With this option the command must end itself once the circle is committed, where it would
  // otherwise go back to its first step. The entity count of 1 shows that no temporary circle for
  // a next round remains.
  win->options.oneEntityDrawing = true;
  ASSERT_TRUE(win->ExecCommand(209, 2));
  TypeLine(u"0,0");
  TypeLine(u"10,0");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Shown<GxDbCircle>().size(), 1u);
  EXPECT_EQ(EntityCount(), 1);
}

}  // namespace

namespace {

TEST_F(CircleArcTest, RubberBandLabelsShowTheRadiusAndASignedSweep) {
  Show();
  ASSERT_TRUE(win->ExecCommand(209, 2));
  Click({100, 100});
  Move({110, 100});
  // The two points span a diameter, so the label has to show 10 / 2.
  EXPECT_NE(win->CursorText().find(u"R=5"), std::u16string::npos) << "the radius, not the distance 10";
  Escape();
  ASSERT_TRUE(win->ExecCommand(210, 1));
  Click({100, 100});
  Click({110, 110});
  Move({120, 100});
  // Same shape as the three-point arc over the top, so the sweep runs clockwise.
  EXPECT_NE(win->CursorText().find(u"A=-"), std::u16string::npos) << "a clockwise sweep shows negative";
  Escape();
  // Start, end, direction: the label leads with the direction and its angle to the chord.
  ASSERT_TRUE(win->ExecCommand(210, 4));
  Click({100, 100});
  Click({120, 100});
  Move({100, 110});
  // The cursor is straight above the start while the chord points along +x, so both angles are 90.
  EXPECT_EQ(win->CursorText().substr(0, 10), u"D=90 (90) ");
  Move({110, 90});
  // From 100,100 to 110,90 the direction is -45 degrees. It is shown as 315, while the angle to
  // the chord is folded to 45.
  EXPECT_EQ(win->CursorText().substr(0, 11), u"D=315 (45) ") << "reduced direction, folded chord angle";
  Escape();
}

}  // namespace
