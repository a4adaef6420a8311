// XLINE: rays and construction lines by base point, by a fixed angle with typed
// offsets, and separately, with the ray setting and the angle dialog.

#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/xline_command.h"
#include "engine/database/undo.h"
#include "engine/entities/xline.h"

namespace {

// Runs the command through the window as a user would and reads the results back from the block's
// entities.
class XlineCommandTest : public CommandTest {
 protected:
  // A failed ASSERT here leaves only this helper; the calling test carries on.
  void TypeLine(std::u16string_view text) { ASSERT_TRUE(win->RunCommandLine(text)); }
  // Keeps the block's own order, which the offset test relies on to match lines with the order
  // they were placed in. Hidden and erased entities are left out.
  std::vector<GxDbXline*> Xlines() const {
    std::vector<GxDbXline*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* x = dynamic_cast<GxDbXline*>(e); x && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(x);
    return out;
  }
  // Finds the command object whether or not it is running, so settings can be checked between
  // runs.
  CCmd_XLINE* Xline() const { return dynamic_cast<CCmd_XLINE*>(win->Commands().Find(203)); }
};

TEST_F(XlineCommandTest, TypedKeywordAndTwoPicksGiveARayThroughTheSecond) {
  Show();
  TypeLine(u"XLINE");
  EXPECT_EQ(win->CmdPrompt(), u" Ray (Basepoint) ");
  Click({100, 100});
  Click({150, 150});
  ASSERT_NE(win->RunningCommand(), nullptr);
  EXPECT_EQ(win->RunningCommand()->Id(), 203);
  EXPECT_EQ(win->RunningCommand()->step, 2);
  const auto lines = Xlines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0]->ray);
  ExpectNear({lines[0]->bx, lines[0]->by}, {100, 100});
  EXPECT_NEAR(lines[0]->angle, M_PI / 4, 1e-12);
  // The remembered point is the line's base point, not the second pick.
  ExpectNear(win->lastDrawnPoint, {100, 100});
  // These picks lie straight above and straight left of the base point, so each gives a further
  // line without a new base point.
  Click({100, 150});
  Click({50, 100});
  Escape();
  EXPECT_EQ(Xlines().size(), 3u) << "three lines through the base point, nothing more";
  for (GxDbXline* x : Xlines()) ExpectNear({x->bx, x->by}, {100, 100});
}

TEST_F(XlineCommandTest, AngleModeOffsetsAreMeasuredFromTheLinePlacedLast) {
  Show();
  // Mode 2 is the fixed angle, still at its initial 0 here, so offsets move the lines along y
  // only.
  ASSERT_TRUE(win->ExecCommand(203, 2));
  TypeLine(u"5");  // no point before the first line
  EXPECT_TRUE(Xlines().empty());
  TypeLine(u"0,0");
  TypeLine(u"5");
  TypeLine(u"-5");
  TypeLine(u"10,20");  // read as the offset 10, not as a point
  const auto lines = Xlines();
  ASSERT_EQ(lines.size(), 4u);
  // Each offset starts from the line before: 0, then 0 - 5 = -5, then -5 + 5 = 0, then 0 - 10 =
  // -10.
  const double ys[] = {0, -5, 0, -10};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(lines[i]->by, ys[i], 1e-12) << i;
    EXPECT_NEAR(lines[i]->angle, 0, 1e-12) << i;
  }
  Escape();
}

TEST_F(XlineCommandTest, RaySettingModesAndTheAngleDialog) {
  Show();
  win->ExecCommand(203, 5);  // only switches rays off
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_FALSE(Xline()->Rays());
  EXPECT_EQ(EntityCount(), 0);
  // Mode 3 leaves the ray setting alone, so the rays switched off above stay off.
  ASSERT_TRUE(win->ExecCommand(203, 3));
  EXPECT_EQ(win->CmdPrompt(), u" Construction line (Separate) ");
  TypeLine(u"10,10");
  // In step 22 this is a direction; it commits the line and returns the command to step 21.
  TypeLine(u"90");
  ASSERT_EQ(Xlines().size(), 1u);
  EXPECT_NEAR(Xlines()[0]->angle, M_PI / 2, 1e-12);
  EXPECT_FALSE(Xlines()[0]->ray);
  EXPECT_EQ(win->RunningCommand()->step, 21);

  // 800 degrees is about 13.96 radians, beyond the limit of 2 pi. The answers are queued first
  // because the menu and the prompt use them up during the right click.
  values.answers.push_back(std::u16string(u"800"));  // outside a turn: asked again
  values.answers.push_back(std::u16string(u"30"));
  // 6 is the id of the menu's angle entry.
  menu.answers.push_back(6);
  RightClick({200, 200});
  EXPECT_EQ(boxes.asked.back().text, u"INVALID_VALUE");
  ASSERT_EQ(values.asked.size(), 2u);
  EXPECT_EQ(values.asked[0].prompt, u"Input angle (Decimal Degrees)");
  const QPoint cursor = view()->mapToGlobal(At({200, 200}));
  EXPECT_EQ(values.asked[0].x, cursor.x()) << "at the cursor";
  EXPECT_EQ(values.asked[0].y, cursor.y());
  EXPECT_EQ(Xline()->Mode(), CCmd_XLINE::kAngle);
  EXPECT_NEAR(Xline()->Angle(), M_PI / 6, 1e-12);
  Escape();
}

TEST_F(XlineCommandTest, TypedAngleFollowsTheDrawingsBaseAngleAndSense) {
  struct Case {
    double base;
    bool clockwise;
    // The expected direction is the base angle plus 90 degrees, or minus 90 when clockwise: a base
    // of 45 degrees gives 135 or -45.
    double direction;
  } const cases[] = {
      {0, false, M_PI / 2}, {0, true, -M_PI / 2}, {M_PI / 4, false, 3 * M_PI / 4}, {M_PI / 4, true, -M_PI / 4},
  };
  Show();
  for (const Case& c : cases) {
    drawing.baseAngle = c.base;
    drawing.clockwise = c.clockwise ? 1 : 0;
    ASSERT_TRUE(win->ExecCommand(203, 3));
    TypeLine(u"10,10");
    TypeLine(u"90");
    const auto lines = Xlines();
    Escape();
    // Lines of earlier cases stay in the drawing, so the last one belongs to this case.
    ASSERT_FALSE(lines.empty());
    // Comparing cosine and sine accepts angles that differ by whole turns.
    EXPECT_NEAR(std::cos(lines.back()->angle), std::cos(c.direction), 1e-12) << c.base << " " << c.clockwise;
    EXPECT_NEAR(std::sin(lines.back()->angle), std::sin(c.direction), 1e-12) << c.base << " " << c.clockwise;
  }
}

TEST_F(XlineCommandTest, EscapeAtEveryStepLeavesNothing) {
  Show();
  // A first rubber band adds the linetype record the pen needs.
  ASSERT_TRUE(win->ExecCommand(203, 1));
  Click({300, 250});
  Move({320, 260});
  Escape();
  struct Case {
    int mode;
    int inputs;
  } const cases[] = {{1, 0}, {1, 1}, {2, 0}, {3, 0}, {3, 1}};
  // Mode 2 appears without input only, since a point there would commit a line at once. One input
  // in modes 1 and 3 leaves the command waiting for a direction.
  for (const Case& c : cases) {
    // Taken before the command starts: a cancelled run must use up no entity id and add no undo
    // group.
    const std::int64_t nextId = drawing.NextId();
    const std::size_t groups = drawing.Undo().GroupCount();
    ASSERT_TRUE(win->ExecCommand(203, c.mode));
    if (c.inputs) TypeLine(u"10,10");
    // Makes the command draw its preview, so that this too is shown to leave nothing behind.
    Move({200, 150});
    Escape();
    EXPECT_EQ(EntityCount(), 0) << c.mode;
    EXPECT_EQ(drawing.NextId(), nextId) << c.mode;
    EXPECT_EQ(drawing.Undo().GroupCount(), groups) << c.mode;
    EXPECT_FALSE(win->View() == nullptr);
  }
}

}  // namespace
