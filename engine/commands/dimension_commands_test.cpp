/*
 * Drives the linear, aligned, ordinate, angular and leader commands with simulated clicks, moves
 * and menu answers, then checks model space, the undo groups and the count of event 132. The
 * fixture installs the event counter and finds committed dimensions by walking the block's entity
 * chain. A command object is looked up in the window and serves run after run, so an angle or mode
 * left by one run is where the next begins. Counts are therefore taken just before a run and
 * compared after it, and the order of runs inside a test matters.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "engine/commands/command_test_support.h"
#include "engine/commands/dimension_commands.h"
#include "engine/database/undo.h"
#include "engine/text/dim_angular.h"
#include "engine/text/dim_linear.h"
#include "engine/text/dim_ordinate.h"

namespace {

// At namespace scope so that the captureless handler installed in SetUp can reach it. It outlives
// a test, hence the reset there and before each table case.
int g_dimAdds = 0;

class DimensionCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_dimAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_dimAdds; };
  }
  // Gives null when the registered command is not a T, so a wrong id or type shows up as a null
  // pointer instead of a bad cast.
  template <class T>
  T* Cmd(int id) const {
    return dynamic_cast<T*>(win->FindCommandById(id));
  }
  /// The committed dimensions of the kind in model space.
  template <class T>
  std::vector<T*> Committed() const {
    // Filled in chain order, so back() is the entity linked last; the linear test relies on that
    // to find the newest dimension. Hidden and erased entities are passed over even while they are
    // still linked.
    std::vector<T*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* d = dynamic_cast<T*>(e); d && !(e->flags & gx::kEntHidden) && !e->IsErased()) out.push_back(d);
    return out;
  }
};

// Each row's startAngle equals the angle of the row before it, because the command keeps its
// measuring angle between runs. Moving, adding or dropping a row means adjusting the startAngle of
// the row that follows.
TEST_F(DimensionCommandTest, LinearDimensionOrientationFollowsThePointsAndTheCursorAndCarriesOver) {
  constexpr double kV = std::numbers::pi / 2;
  // Run in order: the measuring angle a run ends with is where the next starts.
  struct Case {
    const char* what;
    CGePoint a, b;
    std::vector<CGePoint> moves;
    double startAngle, angle;
  } const cases[] = {
      {"first run, cursor inside the box keeps horizontal", {50, 50}, {150, 150}, {{100, 100}}, 0.0, 0.0},
      {"vertical points, cursor above", {100, 50}, {100, 150}, {{100, 250}}, 0.0, kV},
      {"oblique, cursor outside in x and y keeps vertical", {50, 50}, {150, 150}, {{280, 280}}, kV, kV},
      {"horizontal points, cursor beside", {50, 100}, {200, 100}, {{300, 100}}, kV, 0.0},
      {"oblique, cursor right of both", {50, 50}, {150, 150}, {{300, 100}}, 0.0, kV},
      {"oblique, cursor above then inside", {50, 50}, {150, 150}, {{100, 250}, {100, 100}}, kV, 0.0},
      {"vertical points, cursor beside", {100, 50}, {100, 150}, {{250, 100}}, 0.0, kV},
      {"horizontal points, cursor above", {50, 100}, {200, 100}, {{100, 250}}, kV, 0.0},
  };
  Show();
  for (const Case& c : cases) {
    g_dimAdds = 0;
    // Taken before the command starts, so the later checks prove that a run of three clicks adds
    // exactly one undo group and one dimension.
    const std::size_t groups = drawing.Undo().GroupCount();
    const std::size_t before = Committed<GxDbDimLin>().size();
    ASSERT_TRUE(win->RunCommandLine(u"DIMLIN")) << c.what;
    auto* pending = dynamic_cast<GxDbDimLin*>(Cmd<CCmd_DIMLIN>(221)->Pending());
    ASSERT_NE(pending, nullptr) << c.what;
    EXPECT_NEAR(pending->angle, c.startAngle, 1e-12) << c.what;
    Click(c.a);
    Click(c.b);
    for (const CGePoint& m : c.moves) Move(m);
    // The last click lands where the last move ended, so the committed angle is the one the
    // preview had already reached.
    Click(c.moves.back());
    EXPECT_EQ(win->RunningCommand(), nullptr) << c.what;
    const auto dims = Committed<GxDbDimLin>();
    ASSERT_EQ(dims.size(), before + 1) << c.what;
    EXPECT_NEAR(dims.back()->angle, c.angle, 1e-12) << c.what;
    EXPECT_EQ(g_dimAdds, 1) << c.what;
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1) << c.what;
    EXPECT_EQ(ms->reportsSuspended, 0) << c.what;
  }
  // One undo step takes the whole last dimension away.
  const int count = EntityCount();
  // The eight rows commit eight dimensions; a single undo must leave seven.
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_EQ(Committed<GxDbDimLin>().size(), std::size(cases) - 1);
  EXPECT_LE(EntityCount(), count);
}

// The exclusion zone is a square, not a circle: (109,92) is 9 and 8 away from (100,100), about 12
// in a straight line, and is still refused. The click at (191,108) tests the same offsets against
// the second point.
TEST_F(DimensionCommandTest, ClicksNearADefinitionPointAreIgnored) {
  Show();
  for (int id : {221, 223}) {
    ASSERT_TRUE(win->ExecCommand(id));
    auto* cmd = Cmd<GxLinearDimCommand>(id);
    Click({100, 100});
    Click({109, 92});  // within 10 px of the first point
    EXPECT_EQ(cmd->step, 2) << id;
    Click({200, 100});
    EXPECT_EQ(cmd->step, 3) << id;
    Click({191, 108});  // near the second point
    Click({101, 99});   // near the first
    EXPECT_EQ(cmd->step, 3) << id;
    EXPECT_NE(win->RunningCommand(), nullptr) << id;
    Click({150, 160});
    EXPECT_EQ(win->RunningCommand(), nullptr) << id;
  }
  // Checks the two kinds together: the sum would be 3 if either class derived from the other, as
  // one dimension would then be found twice.
  EXPECT_EQ(Committed<GxDbDimLin>().size() + Committed<GxDbDimAli>().size(), 2u);
  const auto ali = Committed<GxDbDimAli>();
  ASSERT_EQ(ali.size(), 1u);
  ExpectNear(ali[0]->p1, {100, 100}, "aligned first point");
  ExpectNear(ali[0]->p2, {200, 100}, "aligned second point");
}

// Ending early must also give back the ids the temporary entity took, so NextId is compared as
// well as the entity and undo counts.
TEST_F(DimensionCommandTest, ExitFromTheMenuBeforeTheLastClickLeavesTheBlockAsItWas) {
  Show();
  struct Case {
    const char* keyword;
    int clicks;
  } const cases[] = {{"DIMLIN", 2}, {"DIMALI", 2}, {"DIMORD", 1}, {"DIMANG", 3}, {"DIMLIN", 0}, {"LEADER", 1}, {"LEADER", 2}};
  const CGePoint points[] = {{100, 100}, {200, 120}, {150, 220}};
  // A first preview adds the table records a dimension's text and pen need
  // (ids); later runs find them in place.
  for (const char16_t* keyword : {u"DIMLIN", u"DIMALI", u"DIMORD", u"DIMANG", u"LEADER"}) {
    ASSERT_TRUE(win->RunCommandLine(keyword));
    // Three clicks are enough to commit DIMLIN and DIMALI, so this loop leaves dimensions behind.
    // That is why the cases below compare with values read per case and not with zero.
    for (const CGePoint& p : points) Click(p);
    Move({300, 50});
    Escape();
  }
  for (const Case& c : cases) {
    g_dimAdds = 0;
    const int entities = EntityCount();
    const std::int64_t nextId = drawing.NextId();
    const std::size_t groups = drawing.Undo().GroupCount();
    // Widens the keyword one char at a time, which is correct only while the keywords are plain
    // ASCII.
    const std::u16string keyword(c.keyword, c.keyword + std::char_traits<char>::length(c.keyword));
    ASSERT_TRUE(win->RunCommandLine(keyword)) << c.keyword;
    for (int i = 0; i < c.clicks; ++i) Click(points[i]);
    Move({300, 50});
    // Queued before the right click, since that click opens the menu and needs the answer at once.
    menu.answers.push_back(1);  // Exit
    RightClick({300, 50});
    EXPECT_EQ(win->RunningCommand(), nullptr) << c.keyword;
    EXPECT_EQ(EntityCount(), entities) << c.keyword;
    EXPECT_EQ(drawing.NextId(), nextId) << c.keyword;
    EXPECT_EQ(drawing.Undo().GroupCount(), groups) << c.keyword;
    EXPECT_EQ(ms->reportsSuspended, 0) << c.keyword;
    EXPECT_EQ(g_dimAdds, 0) << c.keyword;
    ASSERT_FALSE(menu.shown.empty());
    EXPECT_EQ(menu.shown.back()[0].id, 2) << "Resume first";
    EXPECT_EQ(menu.shown.back()[1].id, 1) << "then Exit";
  }
  // Resume goes on at the same step.
  ASSERT_TRUE(win->ExecCommand(221));
  // One click moves the run to step 2, and choosing Resume (id 2) must leave it there with the
  // first point kept.
  Click({100, 100});
  menu.answers.push_back(2);
  RightClick({300, 50});
  EXPECT_EQ(win->RunningCommand()->step, 2);
  Escape();
}

// The larger offset from the feature point decides the axis: (250,104) is 150 across and 4 up, so
// it gives a y ordinate. Within 10 pixels in both directions, as at (105,95), the choice falls
// back to x.
TEST_F(DimensionCommandTest, OrdinateStartsAsXAndMovingSidewaysMakesAY) {
  Show();
  ASSERT_TRUE(win->ExecCommand(224));
  auto* cmd = Cmd<CCmd_DIMORD>(224);
  EXPECT_TRUE(cmd->XOrdinate());
  Click({100, 100});
  Move({100, 200});  // straight up
  EXPECT_TRUE(cmd->XOrdinate());
  Move({250, 104});  // straight sideways
  EXPECT_FALSE(cmd->XOrdinate());
  Move({105, 95});  // on the feature point: x wins
  EXPECT_TRUE(cmd->XOrdinate());
  Move({30, 100});
  EXPECT_FALSE(cmd->XOrdinate());
  // Only 4 and 3 away from the feature point, so it may not commit; the run stays at step 2 until
  // the click at (30,100).
  Click({104, 103});  // the feature point itself: refused
  EXPECT_EQ(cmd->step, 2);
  Click({30, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  const auto dims = Committed<GxDbDimOrd>();
  ASSERT_EQ(dims.size(), 1u);
  EXPECT_FALSE(dims[0]->UsesXAxis());
  ExpectNear(dims[0]->feature, {100, 100});
  EXPECT_EQ(g_dimAdds, 1);
  // The next run starts as a y ordinate.
  ASSERT_TRUE(win->RunCommandLine(u"DIMORD"));
  EXPECT_FALSE(dynamic_cast<GxDbDimOrd*>(cmd->Pending())->UsesXAxis());
  Escape();
}

TEST_F(DimensionCommandTest, AngularModesAndTheirClickOrder) {
  Show();
  ASSERT_TRUE(win->RunCommandLine(u"DIMANG"));
  auto* cmd = Cmd<CCmd_DIMANG>(227);
  EXPECT_EQ(win->CmdPrompt(), u" Dimension Angular (Center) ");
  // Kept to show that switching the mode back and forth changes the pending entity in place and
  // does not replace it.
  GxDbEntity* first = cmd->Pending();
  menu.answers.push_back(CCmd_DIMANG::kMenuTwoLines);
  RightClick({300, 280});
  EXPECT_EQ(win->CmdPrompt(), u" Dimension Angular (2 Lines) ");
  EXPECT_EQ(cmd->step, 2);
  ASSERT_EQ(menu.shown.size(), 1u);
  ASSERT_EQ(menu.shown[0].size(), 6u);
  // The recorded menu holds the state from when it opened, so Center is still checked although the
  // answer then switched to 2 Lines.
  EXPECT_TRUE(menu.shown[0][3].checked) << "Center checked before the switch";
  menu.answers.push_back(CCmd_DIMANG::kMenuCentre);
  RightClick({300, 280});
  EXPECT_EQ(win->CmdPrompt(), u" Dimension Angular (Center) ");
  EXPECT_EQ(cmd->Pending(), first) << "one entity throughout";
  menu.answers.push_back(CCmd_DIMANG::kMenuTwoLines);
  RightClick({300, 280});

  // 2 Lines: line end, then its point next to the angle, for each line.
  auto* dim = cmd->Dimension();
  Click({200, 100});  // line 1 end
  EXPECT_EQ(cmd->step, 4);
  // No answer is queued here, so the menu closes without a choice and the run must carry on; the
  // next click is still taken as point 1.
  RightClick({300, 280});  // dismissed: the mode items are gone now
  EXPECT_EQ(menu.shown.back().size(), 3u);
  Click({120, 100});  // point 1
  EXPECT_EQ(cmd->step, 3);
  Click({125, 104});  // near point 1: refused
  EXPECT_EQ(cmd->step, 3);
  Click({200, 200});  // line 2 end
  Click({120, 120});  // point 2
  EXPECT_EQ(cmd->step, 6);
  ExpectNear(dim->line1End, {200, 100}, "line 1 end");
  ExpectNear(dim->p1, {120, 100}, "point 1");
  ExpectNear(dim->line2End, {200, 200}, "line 2 end");
  ExpectNear(dim->p2, {120, 120}, "point 2");
  Click({250, 160});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Committed<GxDbDimAng>().size(), 1u);
  EXPECT_TRUE(Committed<GxDbDimAng>()[0]->IsFourPoint());
  EXPECT_EQ(g_dimAdds, 1);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

}  // namespace
