// OFFSET by distance and through a point, once and repeatedly, on every curve
// kind the command takes.

#include <algorithm>
#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/offset_command.h"
#include "engine/database/undo.h"
#include "engine/entities/circle.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"

namespace {

class OffsetCommandTest : public CommandTest {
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
  GxDbCircle* AddCircle(CGePoint c, double r) {
    auto circle = GxDbCircle::New(ms);
    circle->SetCenter(c);
    circle->SetRadius(r);
    return Add(std::move(circle));
  }
  std::vector<double> Radii() const {
    std::vector<double> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* c = dynamic_cast<GxDbCircle*>(e); c && !e->IsErased()) out.push_back(c->radius);
    return out;
  }
  /// Chooses the menu item at the next right click.
  void Menu(int item) {
    menu.answers.push_back(item);
    RightClick({390, 290});
  }
};

TEST_F(OffsetCommandTest, MultipleDistanceOffsetsStepOutwardAndInwardPerSide) {
  Show();
  win->osnapPrm->on = 0;  // the side points as clicked, none drawn to the centre
  AddCircle({200, 150}, 10);
  ASSERT_TRUE(win->ExecCommand(323, 2));
  values.answers.push_back(std::u16string(u"2"));
  Menu(4);  // Input distance...
  Menu(5);  // Multiple
  EXPECT_EQ(win->CmdPrompt(), u" Offset (Distance <2.0>) ");
  const QPoint cursor = view()->mapToGlobal(At({390, 290}));
  ASSERT_EQ(values.asked.size(), 1u);
  EXPECT_EQ(values.asked[0].x, cursor.x()) << "at the cursor";
  EXPECT_EQ(values.asked[0].y, cursor.y());
  Click({210, 150});  // the circle
  EXPECT_EQ(win->RunningCommand()->step, 2);
  // The window drops a click on the spot of the one before, so each is elsewhere.
  for (int i = 0; i < 3; ++i) Click({250, 140.0 + 10 * i});
  Click({200, 152});
  Click({203, 152});
  EXPECT_EQ(Radii(), (std::vector<double>{10, 12, 14, 16, 8, 6}));
  Escape();
  EXPECT_EQ(ms->Selection().count, 0);
  EXPECT_EQ(drawing.gripsEnabled, 1);
}

TEST_F(OffsetCommandTest, OneSelectedCurveGoesStraightToTheSideAndOneOffsetReturnsToPicking) {
  Show();
  GxDbCircle* c = AddCircle({200, 150}, 10);
  ms->SelectEntity(c, true);
  ASSERT_TRUE(win->ExecCommand(323, 2));
  EXPECT_EQ(win->RunningCommand()->step, 2) << "no object to ask for";
  const std::size_t groups = drawing.Undo().GroupCount();
  Click({250, 150});
  EXPECT_EQ(Radii(), (std::vector<double>{10, 11}));
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_EQ(win->RunningCommand()->step, 1);
  Escape();
  win->ExecCommand(304, 0);
  EXPECT_EQ(Radii(), std::vector<double>{10});
}

TEST_F(OffsetCommandTest, ThroughPointCopiesPassThePointOnLinesPolylinesAndRectangles) {
  Show();
  win->osnapPrm->on = 0;  // the points as clicked, beside the rectangle's mid points
  auto pl = GxDbPolyline::New(ms);
  pl->AddVertex({50, 50});
  pl->AddVertex({150, 50});
  pl->AddVertex({150, 100});
  Add(std::move(pl));
  auto r = GxDbRect::New(ms);
  r->SetCenter({300, 200});
  r->SetWidth(40);
  r->SetHeight(20);
  Add(std::move(r));
  ASSERT_TRUE(win->ExecCommand(323, 1));
  struct Case {
    CGePoint pick;
    CGePoint through;
    const char* what;
  } const cases[] = {
      {{100, 50}, {100, 40}, "polyline, right of its direction"},
      {{100, 50}, {100, 60}, "polyline, left of its direction"},
      {{320, 205}, {330, 200}, "rectangle, outside"},
      {{320, 205}, {318, 200}, "rectangle, inside"},
  };
  for (const Case& c : cases) {
    const int before = EntityCount();
    Click(c.pick);
    ASSERT_EQ(win->RunningCommand()->step, 3) << c.what;
    Click(c.through);
    ASSERT_EQ(EntityCount(), before + 1) << c.what;
    GxDbEntity* made = ms->LastEntity();
    double d = 1;
    // The copy passes through the point.
    EXPECT_FALSE(OffsetSideDistance(*made, c.through, d) && std::fabs(d) > 1e-6) << c.what << " off by " << d;
  }
  Escape();
}

// With end-point snaps running the entity pick is made at the snapped point: a
// click on A beside B's end names B, whose end the pick box and the snap mark show.
TEST_F(OffsetCommandTest, TheEntityPickTakesTheCurveAtTheSnappedPoint) {
  Show();
  win->osnapPrm->on = 1;
  win->osnapPrm->modes = 0x2;  // end points
  auto first = GxDbPolyline::New(ms);
  first->AddVertex({10, 10});
  first->AddVertex({90, 10});
  GxDbPolyline* a = Add(std::move(first));
  auto second = GxDbPolyline::New(ms);
  second->AddVertex({50, 17});  // 7 px above A
  second->AddVertex({50, 60});
  GxDbPolyline* b = Add(std::move(second));
  ASSERT_TRUE(win->ExecCommand(323, 2));
  Click({50, 10});
  ASSERT_EQ(win->RunningCommand()->step, 2);
  EXPECT_FALSE(a->flags & gx::kEntSelected);
  EXPECT_TRUE(b->flags & gx::kEntSelected);
  Escape();
}

// The through point and the side point of the distance mode both snap: a click
// beside another polyline's end point offsets the line to that point (through) or
// to its side of the line (distance 1, the click itself is on the other side).
TEST_F(OffsetCommandTest, TheThroughAndSidePointsSnapToAnObjectPoint) {
  const struct {
    int mode, step;
    CGePoint end, click;
    double copyY;
  } cases[] = {{2, 2, {100, 48}, {101, 51}, 49}, {1, 3, {100, 100}, {101, 101}, 100}};  // distance 1 first
  Show();
  win->osnapPrm->on = 1;
  win->osnapPrm->modes = 0x2;  // end points
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e)) e->SetErased(true);
    auto first = GxDbPolyline::New(ms);
    first->AddVertex({50, 50});
    first->AddVertex({150, 50});
    GxDbPolyline* a = Add(std::move(first));
    auto second = GxDbPolyline::New(ms);
    second->AddVertex(c.end);
    second->AddVertex({c.end.x - 30, c.end.y - 28});
    GxDbPolyline* b = Add(std::move(second));
    ASSERT_TRUE(win->ExecCommand(323, c.mode));
    const int before = EntityCount();
    Click({140, 50});
    ASSERT_EQ(win->RunningCommand()->step, c.step);
    Click(c.click);
    ASSERT_EQ(EntityCount(), before + 1);
    GxDbPolyline* copy = nullptr;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* p = dynamic_cast<GxDbPolyline*>(e); p && p != a && p != b && !e->IsErased()) copy = p;
    ASSERT_NE(copy, nullptr);
    ASSERT_GE(copy->Count(), 2);
    EXPECT_NEAR(copy->First()->Point().y, c.copyY, 1e-9) << "the copy takes the snapped end point";
    Escape();
  }
}

// Distance 0 is a distance like any other: the copy lies on the curve, one undo
// step; an unreadable distance keeps the one before.
TEST_F(OffsetCommandTest, DistanceZeroCopiesOnTheCurveAndAnUnreadableOneKeepsTheLast) {
  Show();
  win->osnapPrm->on = 0;
  AddCircle({200, 150}, 10);
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(323, 2));
  values.answers.push_back(std::u16string(u"0"));
  Menu(4);
  Click({210, 150});
  Click({250, 150});
  EXPECT_EQ(Radii(), (std::vector<double>{10, 10}));
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  Escape();

  ASSERT_TRUE(win->ExecCommand(323, 2));
  values.answers.push_back(std::u16string(u"nan"));
  Menu(4);
  EXPECT_EQ(win->CmdPrompt(), u" Offset (Distance <0.0>) ");
  Click({210, 150});
  Click({180, 150});
  EXPECT_EQ(Radii(), (std::vector<double>{10, 10, 10}));
  Escape();
}

}  // namespace
