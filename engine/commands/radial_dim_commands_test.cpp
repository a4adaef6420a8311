#include "engine/commands/radial_dim_commands.h"

#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"
#include "engine/entities/block_add.h"
#include "engine/entities/circle.h"
#include "engine/text/dim_radial.h"

namespace {

int g_radialAdds = 0;

class RadialDimCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_radialAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_radialAdds; };
  }
  std::vector<GxDbDimRadial*> Committed() const {
    std::vector<GxDbDimRadial*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* d = dynamic_cast<GxDbDimRadial*>(e); d && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(d);
    return out;
  }
};

TEST_F(RadialDimCommandTest, PickedCircleGivesRadiusOrDiameterTowardsTheText) {
  Show();
  drawing.osnap.on = 0;  // the circle is picked where it is clicked
  // A circle of radius 50 about (200, 150), picked at its top, text clicked up and right.
  GxDbCircle* circle = BlockAddCircle(ms, {200, 150}, 50);
  ASSERT_NE(circle, nullptr);
  circle->UpdateExtents();
  ms->UpdateExtents(circle);
  struct Case {
    const char16_t* keyword;
    double measured;
    bool diametric;
  } const cases[] = {{u"DIMRAD", 50.0, false}, {u"DIMDIA", 100.0, true}};
  for (const Case& c : cases) {
    const std::size_t groups = drawing.Undo().GroupCount();
    const int adds = g_radialAdds;
    ASSERT_TRUE(win->RunCommandLine(c.keyword));
    Click({320, 280});  // nothing there: still step 1
    EXPECT_EQ(win->RunningCommand()->step, 1);
    Click({200, 200});
    EXPECT_EQ(win->RunningCommand()->step, 2);
    Click({205, 196});  // within 10 px of the pick point: ignored
    ASSERT_NE(win->RunningCommand(), nullptr);
    Click({300, 250});
    EXPECT_EQ(win->RunningCommand(), nullptr);
    const auto dims = Committed();
    ASSERT_FALSE(dims.empty());
    GxDbDimRadial* dim = dims.back();
    EXPECT_EQ(dim->IsDiametric(), c.diametric);
    EXPECT_NEAR(dim->Measurement(), c.measured, 1e-9);
    // The radius point follows the text direction onto the circle.
    const double a = std::atan2(100.0, 100.0);
    EXPECT_NEAR(dim->radiusPoint.x, 200 + 50 * std::cos(a), 1e-9);
    EXPECT_NEAR(dim->radiusPoint.y, 150 + 50 * std::sin(a), 1e-9);
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1) << "one undo step";
    EXPECT_EQ(g_radialAdds, adds + 1);
  }
}

TEST_F(RadialDimCommandTest, EscapeInEitherStepLeavesNoDimensionAndKeepsTheNextId) {
  Show();
  ASSERT_NE(BlockAddArc(ms, {200, 150}, 50, 0, 3.0), nullptr);
  // A first preview adds the table records a dimension's text and pen need (ids);
  // later runs find them in place.
  for (const char16_t* keyword : {u"DIMRAD", u"DIMDIA"}) {
    ASSERT_TRUE(win->RunCommandLine(keyword));
    Click({200, 200});
    Move({300, 250});
    Escape();
  }
  for (const char16_t* keyword : {u"DIMRAD", u"DIMDIA"}) {
    for (int clicks = 0; clicks <= 1; ++clicks) {
      const int entities = EntityCount();
      const std::int64_t nextId = drawing.NextId();
      const std::size_t groups = drawing.Undo().GroupCount();
      ASSERT_TRUE(win->RunCommandLine(keyword));
      if (clicks) Click({200, 200});
      Move({300, 250});
      Escape();
      EXPECT_EQ(win->RunningCommand(), nullptr);
      EXPECT_EQ(EntityCount(), entities);
      EXPECT_EQ(drawing.NextId(), nextId);
      EXPECT_EQ(drawing.Undo().GroupCount(), groups);
      EXPECT_EQ(ms->reportsSuspended, 0);
      EXPECT_TRUE(Committed().empty());
    }
  }
}

}  // namespace
