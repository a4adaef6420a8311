// PLINE and SPLINE typed in the view: closing on the first vertex, arc segments
// and the Shift rule, the menu's items, Enter, and what Escape does with a short
// and a long unfinished polyline.

#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/pline_commands.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"

namespace {

int g_plineAdds = 0;

class PlineCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_plineAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_plineAdds; };
  }
  void TearDown() override {
    GetEventRec(132)->proc = nullptr;
    CommandTest::TearDown();
  }
  // The polylines drawn (not temporary, not erased).
  std::vector<GxDbPolyline*> Polylines() const {
    std::vector<GxDbPolyline*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* p = dynamic_cast<GxDbPolyline*>(e); p && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(p);
    return out;
  }
  static std::vector<CGePoint> Points(const GxDbPolyline* p) {
    std::vector<CGePoint> out;
    for (GxVertex* v = p->First(); v; v = v->NextVertex()) out.push_back(v->Point());
    return out;
  }
  void StartTyped(const char* keyword) {
    Type(keyword);
    Enter();
    ASSERT_NE(win->RunningCommand(), nullptr) << keyword;
  }
};

TEST_F(PlineCommandTest, AClickOnTheFirstVertexClosesAndAddsTheRunInOneUndoStep) {
  Show();
  StartTyped("PLINE");
  const std::size_t groups = drawing.Undo().GroupCount();
  Click({100, 100});
  Click({200, 100});
  Click({200, 200});
  Click({101, 101});  // within the pick box of the first vertex
  ASSERT_EQ(Polylines().size(), 1u);
  GxDbPolyline* p = Polylines()[0];
  EXPECT_TRUE(p->IsClosed());
  EXPECT_EQ(p->Count(), 3u);
  EXPECT_EQ(g_plineAdds, 1);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_NE(win->RunningCommand(), nullptr) << "the next polyline waits";
  Escape();
  win->ExecCommand(304, 0);
  EXPECT_TRUE(Polylines().empty());
}

TEST_F(PlineCommandTest, OneVertexDoesNotCloseOnItself) {
  Show();
  StartTyped("PLINE");
  Click({100, 100});
  Click({102, 100});  // within the pick box of the first vertex
  EXPECT_EQ(win->RunningCommand()->VertexCount(), 2);
  EXPECT_TRUE(Polylines().empty());
  Escape();
  EXPECT_EQ(EntityCount(), 0);
}

TEST_F(PlineCommandTest, ArcsStartTowardsPlusXAndShiftContinuesTheLastDirection) {
  Show();
  StartTyped("PLINE");
  Click({100, 100});
  menu.answers.push_back(6);  // Arc
  RightClick({150, 150});
  Click({150, 150});
  auto* cmd = static_cast<CCmd_PLINE*>(win->RunningCommand());
  EXPECT_TRUE(cmd->ArcMode());
  // A quarter circle from (100,100) towards +x ends heading +y.
  GxDbPolyline* p = cmd->Polyline();
  EXPECT_NEAR(p->First()->value, std::tan(M_PI / 8), 1e-9);
  EXPECT_NEAR(cmd->Direction(), M_PI / 2, 1e-9);
  menu.answers.push_back(7);  // Line
  RightClick({150, 150});
  Click({180, 190}, Qt::ShiftModifier);  // goes straight up whatever the cursor's direction
  const std::vector<CGePoint> pts = Points(p);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_NEAR(pts[2].x, 150, 1e-6);
  EXPECT_NEAR(pts[2].y, 150 + std::hypot(30, 40), 1e-6);
  Escape();
}

TEST_F(PlineCommandTest, MenuItemsUndoAVertexEnterAndEnterClosed) {
  Show();
  StartTyped("PLINE");
  Click({100, 100});
  Click({200, 100});
  menu.answers.push_back(5);  // Undo vertex
  RightClick({250, 150});
  EXPECT_EQ(win->RunningCommand()->VertexCount(), 1);
  Click({200, 150});
  Click({250, 150});
  menu.answers.push_back(4);  // Enter closed
  RightClick({250, 150});
  ASSERT_EQ(Polylines().size(), 1u);
  EXPECT_TRUE(Polylines()[0]->IsClosed());
  EXPECT_EQ(Points(Polylines()[0]).size(), 3u);

  // The Enter key adds an open one; Exit from the menu ends the command.
  Click({10, 10});
  Click({20, 10});
  Enter();
  ASSERT_EQ(Polylines().size(), 2u);
  EXPECT_FALSE(Polylines()[1]->IsClosed());
  menu.answers.push_back(1);
  RightClick({50, 50});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(g_plineAdds, 2);
}

TEST_F(PlineCommandTest, ADismissedMenuClickPlacesNoPoint) {
  Show();
  StartTyped("PLINE");
  Click({100, 100});
  menu.answers.push_back(0);  // dismissed
  RightClick({150, 150});
  Click({150, 150});
  EXPECT_EQ(win->RunningCommand()->VertexCount(), 1) << "the dismissing click is swallowed";
  Click({150, 150});
  EXPECT_EQ(win->RunningCommand()->VertexCount(), 2);
  Escape();
}

TEST_F(PlineCommandTest, EscapeDropsShortPolylinesSilentlyAndAsksForLongOnes) {
  Show();
  const struct {
    int vertices;
    int answer;  // to the question, when asked
    bool asked;
    bool kept;
  } cases[] = {{3, gx::kIdNo, false, false}, {4, gx::kIdNo, false, false}, {5, gx::kIdYes, true, false},
               {5, gx::kIdNo, true, true}};
  // A first rubber band adds the linetype record the pen needs (one id).
  StartTyped("PLINE");
  Click({300, 250});
  Move({320, 260});
  Escape();
  for (const auto& c : cases) {
    const std::int64_t nextId = drawing.NextId();
    const std::size_t before = Polylines().size();
    boxes.asked.clear();
    boxes.answers = {c.answer};
    StartTyped("PLINE");
    for (int i = 0; i < c.vertices; ++i) Click({20.0 + 30 * i, 50.0 + 20 * (i % 2)});
    Escape();
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(!boxes.asked.empty(), c.asked) << c.vertices;
    if (c.asked) {
      EXPECT_EQ(boxes.asked.back().text, u"Are you sure to delete the polyline?");
    }
    EXPECT_EQ(Polylines().size(), before + (c.kept ? 1 : 0)) << c.vertices;
    if (!c.kept) {
      EXPECT_EQ(drawing.NextId(), nextId) << "the id goes back";
    }
  }
  EXPECT_EQ(g_plineAdds, 1);
}

TEST_F(PlineCommandTest, SingleEntityDrawingEndsAfterTheFirstPolyline) {
  Show();
  win->options.oneEntityDrawing = true;
  StartTyped("PLINE");
  Click({100, 100});
  Click({200, 100});
  Enter();
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Polylines().size(), 1u);
}

TEST_F(PlineCommandTest, SplineClosedOnItsFirstVertexTakesATypedTangent) {
  Show();
  StartTyped("SPLINE");
  Click({100, 100});
  Click({200, 100});
  Click({150, 180});
  Click({100, 100});
  auto* cmd = static_cast<CCmd_SPLINE*>(win->RunningCommand());
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->step, 5) << "closed, waiting for the tangent";
  win->RunCommandLine(u"90");
  ASSERT_EQ(Polylines().size(), 1u);
  GxDbPolyline* s = Polylines()[0];
  EXPECT_EQ(s->fitType, CCmd_SPLINE::kFitSpline);
  EXPECT_TRUE(s->IsClosed());
  EXPECT_EQ(s->Count(), 4u) << "a closed curve repeats its first vertex";
  EXPECT_TRUE(s->plineFlags & GxDbPolyline::kPlStartVector);
  EXPECT_TRUE(s->plineFlags & GxDbPolyline::kPlEndVector);
  EXPECT_NEAR(s->startVectorAngle, M_PI / 2, 1e-9) << "towards +y";
  Escape();
}

TEST_F(PlineCommandTest, SplineEnterWithTwoVerticesEndsWithoutACurve) {
  Show();
  StartTyped("SPLINE");
  Click({100, 100});
  Click({200, 100});
  menu.answers.push_back(3);  // Enter
  RightClick({250, 150});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(Polylines().empty());
  EXPECT_EQ(EntityCount(), 0);
  EXPECT_EQ(g_plineAdds, 0);
}

}  // namespace
