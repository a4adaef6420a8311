// ELL and RECT typed in the view: the points of each mode, typed values and
// angles, the Ctrl square, the side a three-point rectangle lies on, and one undo
// step per entity.

#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/ellipse_rect_commands.h"
#include "engine/database/undo.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/rect.h"

namespace {

class ShapeCommandTest : public CommandTest {
 protected:
  template <class T>
  std::vector<T*> Drawn() const {
    std::vector<T*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* x = dynamic_cast<T*>(e); x && !(e->flags & gx::kEntHidden) && !e->IsErased()) out.push_back(x);
    return out;
  }
  // Runs the command by id and mode with the typed inputs, then Escape.
  void Run(int id, int mode, std::initializer_list<const char16_t*> inputs) {
    ASSERT_TRUE(win->ExecCommand(id, mode));
    for (const char16_t* text : inputs) win->RunCommandLine(text);
    Escape();
  }
};

TEST_F(ShapeCommandTest, EllipseModesGiveTheCentreAndHalfAxes) {
  Show();
  const struct {
    int mode;
    std::initializer_list<const char16_t*> inputs;
    CGePoint centre;
    double a, b, rotation;
  } cases[] = {
      {1, {u"0,0", u"10,0", u"5,3"}, {5, 0}, 5, 3, 0},
      {1, {u"0,0", u"10,0", u"3"}, {5, 0}, 5, 3, 0},  // typed half axis
      {2, {u"20,20", u"4", u"2", u"30"}, {20, 20}, 4, 2, M_PI / 6},
      {3, {u"0,0", u"8,-4"}, {4, -2}, 4, 2, 0},
  };
  for (const auto& c : cases) {
    const std::size_t groups = drawing.Undo().GroupCount();
    const std::size_t before = Drawn<GxDbEllipse>().size();
    Run(211, c.mode, c.inputs);
    ASSERT_EQ(Drawn<GxDbEllipse>().size(), before + 1) << c.mode;
    const GxDbEllipse* e = Drawn<GxDbEllipse>().back();
    ExpectNear({e->cx, e->cy}, c.centre, "centre");
    EXPECT_NEAR(e->a, c.a, 1e-9);
    EXPECT_NEAR(e->b, c.b, 1e-9);
    EXPECT_NEAR(e->rotation, c.rotation, 1e-9);
    EXPECT_EQ(e->sweep, 0) << "a full ellipse";
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  }
  EXPECT_EQ(EntityCount(), 4) << "no preview stays";
}

TEST_F(ShapeCommandTest, TypedAnglesFollowTheDrawingsFormatBaseAndSense) {
  Show();
  drawing.clockwise = 1;
  drawing.baseAngle = M_PI / 2;
  Run(211, 2, {u"0,0", u"4", u"2", u"30"});
  ASSERT_EQ(Drawn<GxDbEllipse>().size(), 1u);
  EXPECT_NEAR(Drawn<GxDbEllipse>()[0]->rotation, M_PI / 3, 1e-9) << "base 90 minus 30";
  drawing.clockwise = 0;
  drawing.baseAngle = 0;
  drawing.angleUnit = kAngleDms;
  Run(211, 2, {u"0,0", u"4", u"2", u"12_30_15"});
  ASSERT_EQ(Drawn<GxDbEllipse>().size(), 2u);
  EXPECT_NEAR(Drawn<GxDbEllipse>()[1]->rotation * 180 / M_PI, 12.5041666, 1e-6);
}

TEST_F(ShapeCommandTest, ARadiusOfZeroIsIgnoredAndTheStepStays) {
  Show();
  ASSERT_TRUE(win->ExecCommand(211, 1));
  win->RunCommandLine(u"0,0");
  win->RunCommandLine(u"10,0");
  win->RunCommandLine(u"0");
  win->RunCommandLine(u"5,0");  // on the centre
  EXPECT_EQ(win->RunningCommand()->step, 3);
  EXPECT_TRUE(Drawn<GxDbEllipse>().empty());
  Escape();
  EXPECT_EQ(EntityCount(), 0);
}

TEST_F(ShapeCommandTest, RectangleModesCornersSquaresAndSides) {
  Show();
  // Two corners with Ctrl: the square in the quadrant of the click.
  ASSERT_TRUE(win->ExecCommand(208, 1));
  Click({100, 100});
  Click({103, 93}, Qt::ControlModifier);
  Escape();
  ASSERT_EQ(Drawn<GxDbRect>().size(), 1u);
  const GxDbRect* sq = Drawn<GxDbRect>()[0];
  ExpectNear({sq->cx, sq->cy}, {101.5, 98.5}, "square centre");
  EXPECT_NEAR(sq->width, 3, 1e-9);
  EXPECT_NEAR(sq->height, 3, 1e-9);

  // Three points: the third clicked, or its signed distance typed.
  const struct {
    CGePoint third;
    const char16_t* typed;  // instead of the click
    CGePoint centre;
    double w, h, rotation;
  } cases[] = {
      {{104, 98}, nullptr, {105, 99}, 10, 2, 0},
      {{0, 0}, u"2", {105, 99}, 10, 2, 0},
      {{0, 0}, u"-2", {105, 101}, 10, 2, 0},
      {{0, 0}, u"4,-2", {105, 98}, 10, 4, 0},  // a typed pair is read as its leading number
  };
  for (const auto& c : cases) {
    const std::size_t before = Drawn<GxDbRect>().size();
    ASSERT_TRUE(win->ExecCommand(208, 2));
    win->RunCommandLine(u"100,100");
    win->RunCommandLine(u"110,100");
    if (c.typed) win->RunCommandLine(c.typed);
    else Click(c.third);
    Escape();
    ASSERT_EQ(Drawn<GxDbRect>().size(), before + 1);
    const GxDbRect* r = Drawn<GxDbRect>().back();
    // A click lands within half a unit (one pixel) of the world point asked for.
    const double tolerance = c.typed ? 1e-9 : 0.5;
    EXPECT_NEAR(r->cx, c.centre.x, tolerance);
    EXPECT_NEAR(r->cy, c.centre.y, tolerance);
    EXPECT_NEAR(r->width, c.w, 1e-9);
    EXPECT_NEAR(r->height, c.h, 2 * tolerance);
    EXPECT_NEAR(r->angle, c.rotation, 1e-9);
  }
  // A base going up: the click on its right puts the rectangle there, turned 90 degrees.
  ASSERT_TRUE(win->ExecCommand(208, 2));
  win->RunCommandLine(u"250,200");
  win->RunCommandLine(u"250,210");
  Click({253, 210});  // away from the other rectangles' snap points
  Escape();
  EXPECT_NEAR(Drawn<GxDbRect>().back()->cx, 251.5, 0.5) << "on the right of an upward base";
  EXPECT_NEAR(Drawn<GxDbRect>().back()->cy, 205, 1e-9);
  EXPECT_NEAR(Drawn<GxDbRect>().back()->angle, M_PI / 2, 1e-9);
  // Centre, size and a typed angle.
  Run(208, 3, {u"50,50", u"53,52", u"45"});
  const GxDbRect* csa = Drawn<GxDbRect>().back();
  ExpectNear({csa->cx, csa->cy}, {50, 50});
  EXPECT_NEAR(csa->width, 6, 1e-9);
  EXPECT_NEAR(csa->height, 4, 1e-9);
  EXPECT_NEAR(csa->angle, M_PI / 4, 1e-9);
}

TEST_F(ShapeCommandTest, ThePointOnTheBaseLineAndTheCurrentModesItemChangeNothing) {
  Show();
  ASSERT_TRUE(win->ExecCommand(208, 2));
  win->RunCommandLine(u"100,100");
  win->RunCommandLine(u"110,100");
  Click({120, 100});
  win->RunCommandLine(u"0");
  EXPECT_EQ(win->RunningCommand()->step, 4);
  menu.answers.push_back(0);
  RightClick({150, 150});
  ASSERT_EQ(menu.shown.size(), 1u);
  std::vector<int> ids;
  for (const GxMenuItem& item : menu.shown[0]) ids.push_back(item.id);
  EXPECT_EQ(ids, (std::vector<int>{0, 10, 0, 7, 8, 0, 1})) << "the side step's menu opens with a separator";
  Escape();
  ASSERT_TRUE(win->ExecCommand(208, 1));
  Click({100, 100});
  menu.answers.push_back(4);  // the current mode
  RightClick({150, 150});
  EXPECT_EQ(win->RunningCommand()->step, 2) << "not restarted";
  Escape();
  EXPECT_TRUE(Drawn<GxDbRect>().empty());
  EXPECT_EQ(EntityCount(), 0);
}

TEST_F(ShapeCommandTest, SingleEntityDrawingEndsWithoutAPreviewLeft) {
  Show();
  win->options.oneEntityDrawing = true;
  ASSERT_TRUE(win->ExecCommand(211, 3));
  win->RunCommandLine(u"0,0");
  win->RunCommandLine(u"8,4");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_TRUE(win->ExecCommand(208, 1));
  win->RunCommandLine(u"0,0");
  win->RunCommandLine(u"8,4");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(EntityCount(), 2);
}

}  // namespace
