// RPLAN and BEZIER: vertex by vertex, committed by the right button, the menu or
// a pick on the first vertex; Escape and the question before a long curve goes.

#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/rplan_bezier_commands.h"
#include "engine/database/undo.h"
#include "engine/entities/bezier.h"
#include "engine/entities/rplan.h"
#include "engine/geometry/rplan_rec.h"

namespace {

// Runs the commands through the window as a user would, by clicks, typed lines and queued menu
// answers, and looks at what the block then holds.
class ChainCommandTest : public CommandTest {
 protected:
  // A failed assertion leaves only this helper, not the test that called it.
  void TypeLine(std::u16string_view text) { ASSERT_TRUE(win->RunCommandLine(text)); }
  template <class T>
  std::vector<T*> Shown() const {
    std::vector<T*> out;
    // Hidden entities are left out, because a running command may keep an empty temporary curve in
    // the block next to the committed ones.
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* t = dynamic_cast<T*>(e); t && !(e->flags & gx::kEntHidden) && !e->IsErased()) out.push_back(t);
    return out;
  }
};

TEST_F(ChainCommandTest, RoadPlanOfThreePicksEndsWithTheRightButton) {
  Show();
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(241, 0));
  Click({50, 50});
  Click({150, 50});
  Click({150, 150});
  RightClick({300, 250});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  const auto plans = Shown<GxDbRPlan>();
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0]->Count(), 3);
  for (const GxRPlanRec* v = plans[0]->First(); v; v = static_cast<const GxRPlanRec*>(v->Next()))
    EXPECT_EQ(v->radius, 0);
  // The last segment runs from (150, 50) to (150, 150), along y only, hence pi/2.
  EXPECT_NEAR(win->lastDirection, M_PI / 2, 1e-12);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_EQ(EntityCount(), 1) << "one road plan per run";
}

TEST_F(ChainCommandTest, RoadPlanEscapeAfterFivePicksRemovesItWithoutAQuestion) {
  Show();
  const std::int64_t nextId = drawing.NextId();
  ASSERT_TRUE(win->ExecCommand(241, 0));
  // Five vertices are above the limit of two in Finish, so the missing question cannot be due to a
  // short plan.
  for (int i = 0; i < 5; ++i) TypeLine(i % 2 ? u"10,10" : u"20,30");
  Escape();
  EXPECT_EQ(EntityCount(), 0);
  EXPECT_EQ(drawing.NextId(), nextId);
  EXPECT_TRUE(boxes.asked.empty());
}

TEST_F(ChainCommandTest, BezierClosedByPickingTheFirstVertexAgain) {
  Show();
  ASSERT_TRUE(win->ExecCommand(243, 0));
  Click({50, 50});
  Click({150, 50});
  Click({150, 150});
  // The click is 1 away from the vertex on both axes. Snap sets closeSnap_, and the curve is
  // committed before a vertex is added.
  Click({51, 51});  // within the square about the first vertex
  const auto curves = Shown<GxDbBezier>();
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(curves[0]->Count(), 3) << "no fourth vertex";
  EXPECT_TRUE(curves[0]->IsClosed());
  // Escape drops any empty curve made ready for the next drawing; the committed one stays.
  Escape();
  EXPECT_EQ(EntityCount(), 1);
}

TEST_F(ChainCommandTest, BezierEnterClosedFromTheMenuSetsTheLastDirection) {
  Show();
  ASSERT_TRUE(win->ExecCommand(243, 0));
  TypeLine(u"0,0");
  TypeLine(u"10,0");
  TypeLine(u"10,10");
  // 4 is the Close entry. Closing adds no vertex, so the last direction is still that of (10, 0)
  // to (10, 10).
  menu.answers.push_back(4);
  RightClick({300, 250});
  const auto curves = Shown<GxDbBezier>();
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_TRUE(curves[0]->IsClosed());
  ExpectNear(win->lastDrawnPoint, {10, 10});
  EXPECT_NEAR(win->lastDirection, M_PI / 2, 1e-12);
  Escape();
}

TEST_F(ChainCommandTest, BezierExitAsksOnlyAboveFourVerticesAndNoKeepsTheCurve) {
  Show();
  ASSERT_TRUE(win->ExecCommand(243, 0));
  // Four vertices is the largest count AskKeep lets go unasked; the second run has one more and
  // answers No.
  for (const char16_t* p : {u"0,0", u"10,0", u"20,0", u"30,0"}) TypeLine(p);
  menu.answers.push_back(1);
  RightClick({300, 250});
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_EQ(EntityCount(), 0) << "four vertices go without a question";

  ASSERT_TRUE(win->ExecCommand(243, 0));
  for (const char16_t* p : {u"0,0", u"10,0", u"20,0", u"30,0", u"40,0"}) TypeLine(p);
  boxes.answers.push_back(gx::kIdNo);
  menu.answers.push_back(1);
  RightClick({300, 250});
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Are you sure to delete the polyline?");
  const auto curves = Shown<GxDbBezier>();
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_FALSE(curves[0]->IsClosed());
  EXPECT_EQ(EntityCount(), 1);
}

TEST_F(ChainCommandTest, BezierContinuesAnOpenCurveAndUndoErasesItWhole) {
  Show();
  ASSERT_TRUE(win->ExecCommand(243, 0));
  TypeLine(u"0,0");
  TypeLine(u"10,0");
  menu.answers.push_back(3);  // Enter: an open curve of two vertices
  RightClick({300, 250});
  Escape();
  ASSERT_EQ(Shown<GxDbBezier>().size(), 1u);
  GxDbBezier* open = Shown<GxDbBezier>()[0];
  ASSERT_TRUE(win->ExecCommand(243, 0));
  menu.answers.push_back(6);  // Continue
  // Continue is offered only while the new curve has no vertex, so the right click comes before
  // any point.
  RightClick({300, 250});
  ASSERT_EQ(menu.shown.back()[0].id, 6);
  EXPECT_TRUE(dynamic_cast<CCmd_BEZIER*>(win->RunningCommand())->Continuing());
  TypeLine(u"20,10");
  // The pointer from the first run sees the third vertex: the curve is extended in place, not
  // copied.
  EXPECT_EQ(open->Count(), 3);
  menu.answers.push_back(3);
  RightClick({300, 250});
  Escape();
  EXPECT_EQ(EntityCount(), 1);
  win->ExecCommand(304, 0);
  EXPECT_TRUE(Shown<GxDbBezier>().empty()) << "the continued curve's add step erases it whole";
}

}  // namespace
