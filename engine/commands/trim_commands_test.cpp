// TRIM, EXTEND and SPLIT driven by clicks in a shown window.

#include "engine/commands/command_test_support.h"
#include "engine/commands/trim_commands.h"
#include "engine/database/undo.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"

namespace {

class TrimCommandTest : public CommandTest {
 protected:
  template <class T>
  T* Add(std::unique_ptr<T> e) {
    drawing.Undo().BeginGroup();
    T* added = static_cast<T*>(ms->AppendEntity(std::move(e)));
    added->UpdateExtents();
    ms->AnnounceAdded(added);
    drawing.Undo().EndGroup();
    ms->UpdateExtents();
    return added;
  }
  GxDbLine* AddLine(CGePoint a, CGePoint b) {
    auto l = GxDbLine::New(ms);
    l->SetStart(a);
    l->SetEndPoint(b);
    return Add(std::move(l));
  }
  GxDbCircle* AddCircle(CGePoint c, double r) {
    auto circle = GxDbCircle::New(ms);
    circle->SetCenter(c);
    circle->SetRadius(r);
    return Add(std::move(circle));
  }
  template <class T>
  int CountShown() const {
    int n = 0;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (dynamic_cast<T*>(e) && !(e->flags & gx::kEntHidden) && !e->IsErased()) ++n;
    return n;
  }
};

TEST_F(TrimCommandTest, CircleCrossedByTwoLinesBecomesAnArcAndUndoBringsItBack) {
  Show();
  win->osnapPrm->on = 0;  // the picks as clicked: touching the circle would snap to its centre
  AddCircle({200, 150}, 50);
  AddLine({100, 130}, {300, 130});
  AddLine({100, 170}, {300, 170});
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(321, 0));
  EXPECT_EQ(win->CmdPrompt(), u" Trim (<Shift> to Extend) ");
  Click({120, 130});
  Click({120, 170});
  EXPECT_EQ(ms->Selection().count, 2);
  RightClick({10, 10});
  EXPECT_EQ(win->RunningCommand()->step, 2);
  Click({250, 150});  // the circle's right side between the edges
  EXPECT_EQ(CountShown<GxDbCircle>(), 0);
  EXPECT_EQ(CountShown<GxDbArc>(), 1);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  Click({200, 150});  // empty space: nothing
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  RightClick({10, 10});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(ms->Selection().count, 0) << "the edges are unselected at the end";
  EXPECT_EQ(drawing.gripsEnabled, 1) << "grips come back";
  win->ExecCommand(304, 0);
  EXPECT_EQ(CountShown<GxDbCircle>(), 1);
  EXPECT_EQ(CountShown<GxDbArc>(), 0);
}

TEST_F(TrimCommandTest, RectangleBecomesAPolylineAndShiftExtends) {
  Show();
  auto r = GxDbRect::New(ms);
  r->SetCenter({200, 150});
  r->SetWidth(100);
  r->SetHeight(60);
  Add(std::move(r));
  AddLine({200, 50}, {200, 250});
  AddLine({20, 50}, {60, 50});
  AddLine({100, 20}, {100, 80});
  ASSERT_TRUE(win->ExecCommand(321, 0));
  Click({200, 60});
  Click({100, 30});
  RightClick({10, 10});
  Click({250, 180});  // top edge of the rectangle right of the cut
  EXPECT_EQ(CountShown<GxDbRect>(), 0);
  EXPECT_EQ(CountShown<GxDbPolyline>(), 1);
  Click({55, 50}, Qt::ShiftModifier);  // reaches the edge at x = 100
  const GxDbLine* extended = nullptr;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (auto* l = dynamic_cast<GxDbLine*>(e); l && !e->IsErased() && l->y1 == 50 && l->x1 == 20) extended = l;
  ASSERT_NE(extended, nullptr);
  EXPECT_NEAR(extended->x2, 100, 1e-9);
  Escape();
}

TEST_F(TrimCommandTest, RightClickWithoutEdgesEndsAndExtendSwapsTheKeys) {
  Show();
  ASSERT_TRUE(win->ExecCommand(321, 0));
  RightClick({10, 10});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_TRUE(win->ExecCommand(322, 0));
  EXPECT_EQ(win->CmdPrompt(), u" Extend (<Shift> to Trim) ");
  AddLine({100, 20}, {100, 80});
  AddLine({20, 50}, {60, 50});
  Click({100, 30});
  RightClick({10, 10});
  Click({55, 50});
  EXPECT_EQ(Lines().back()->x2, 100) << "a plain pick extends";
  Escape();
}

// A line flagged not erasable stays where it is; the trimmed and the extended
// lines are added beside it, and one undo takes each away again.
TEST_F(TrimCommandTest, ANotErasableLineStaysBesideItsTrimmedAndExtendedCopies) {
  Show();
  win->osnapPrm->on = 0;  // the picks as clicked, not drawn to the lines' ends
  GxDbLine* kept = AddLine({100, 150}, {300, 150});
  kept->SetNotErasable(true);
  AddLine({200, 100}, {200, 200});
  AddLine({50, 100}, {50, 200});
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(321, 0));
  Click({200, 120});
  Click({50, 120});
  RightClick({10, 10});
  Click({150, 150});  // the part left of the vertical edge goes
  EXPECT_FALSE(kept->IsErased());
  auto lines = Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back()->x1, 200);
  EXPECT_EQ(lines.back()->x2, 300);
  Click({120, 150}, Qt::ShiftModifier);  // the original, its start extended to x = 50
  EXPECT_FALSE(kept->IsErased());
  lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NEAR(lines.back()->x1, 50, 1e-9);
  EXPECT_EQ(lines.back()->x2, 300);
  RightClick({10, 10});
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 2);
  win->ExecCommand(304, 0);
  win->ExecCommand(304, 0);
  lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines.front(), kept);
  EXPECT_EQ(kept->x1, 100);
  EXPECT_EQ(kept->x2, 300);
}

// With end-point snaps running the pick is made at the snapped point: a click on
// A beside B's end cuts B, on the side of that end, and leaves A whole.
TEST_F(TrimCommandTest, APickTakesTheCurveAtTheSnappedPoint) {
  Show();
  win->osnapPrm->on = 1;
  win->osnapPrm->modes = 0x2;  // end points
  AddLine({10, 10}, {90, 10});
  AddLine({0, 40}, {100, 40});  // the cutting edge, across B only
  AddLine({50, 17}, {50, 60});  // B, its end 7 px above A
  ASSERT_TRUE(win->ExecCommand(321, 0));
  Click({80, 40});
  RightClick({200, 200});
  ASSERT_EQ(win->RunningCommand()->step, 2);
  Click({50, 10});
  const GxDbLine* whole = nullptr;
  const GxDbLine* cut = nullptr;
  for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
    if (auto* l = dynamic_cast<GxDbLine*>(e); l && !e->IsErased()) {
      if (l->y1 == 10 && l->y2 == 10) whole = l;
      if (l->x1 == 50 && l->x2 == 50) cut = l;
    }
  ASSERT_NE(whole, nullptr);
  EXPECT_NEAR(std::min(whole->x1, whole->x2), 10, 1e-9) << "A is left whole";
  EXPECT_NEAR(std::max(whole->x1, whole->x2), 90, 1e-9);
  ASSERT_NE(cut, nullptr);
  EXPECT_NEAR(std::min(cut->y1, cut->y2), 40, 1e-9) << "B lost its part below the edge";
  EXPECT_NEAR(std::max(cut->y1, cut->y2), 60, 1e-9);
  Escape();
}

TEST_F(TrimCommandTest, SplitTakesTwoToAThousandParts) {
  Show();
  AddLine({0, 0}, {90, 0});
  ASSERT_TRUE(win->ExecCommand(313, 0));
  EXPECT_EQ(boxes.asked.back().text, u"No selected entities");
  struct Case {
    const char16_t* typed;
    int lines;
  } const cases[] = {{u"1", 1}, {u"1001", 1}, {u"x", 1}, {u"99999999999", 1}, {u"2.5", 2}, {u" 3 parts", 6}};
  for (const Case& c : cases) {
    ms->SelectAll();
    values.answers.push_back(std::u16string(c.typed));
    win->ExecCommand(313, 0);
    EXPECT_EQ(static_cast<int>(Lines().size()), c.lines);
    EXPECT_EQ(win->RunningCommand(), nullptr);
  }
  EXPECT_EQ(values.asked.back().text, u"2") << "the last valid number is offered";
  win->ExecCommand(304, 0);
  EXPECT_EQ(Lines().size(), 2u) << "one undo step";
}

}  // namespace
