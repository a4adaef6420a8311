// The coordinate input and road-plan vertex dialogs: the coordinate rules as a
// table, then both dialogs driven as a user would.
#include <gtest/gtest.h>

#include <QComboBox>

#include "engine/api/window/window_test_support.h"
#include "engine/database/drawing.h"
#include "engine/dialogs/coord_rplan_dialogs.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/entities/rplan.h"
#include "engine/view/context_menu.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Decimal degrees, two decimals, base 0, counter-clockwise.
void UseDegrees(GxDrawing& d) {
  d.angleUnit = 0;
  d.anglePrec = 2;
  d.baseAngle = 0;
  d.clockwise = 0;
}

// The same point seen in four modes. From the base (10, 10) it is the vector (3, 4), with length 5
// at 53.13 degrees; from the origin it is (13, 14), with length 19.10497 at 47.12 degrees.
TEST(CoordInputRule, ModesShowTheVectorFromTheOriginOrTheBase) {
  GxDrawing d;
  d.InitNew();
  UseDegrees(d);
  const struct {
    int mode;
    const char16_t *x, *y, *dist, *angle;
  } cases[] = {{1, u"3.0", u"4.0", u"5.0", u"53.13"},
               {3, u"3.0", u"4.0", u"5.0", u"53.13"},
               {0, u"13.0", u"14.0", u"19.10497", u"47.12"},
               {2, u"13.0", u"14.0", u"19.10497", u"47.12"}};
  for (const auto& c : cases) {
    CoordInputModel m(&d, {10, 10}, {13, 14}, c.mode);
    EXPECT_EQ(m.XText(), c.x) << c.mode;
    EXPECT_EQ(m.YText(), c.y) << c.mode;
    EXPECT_EQ(m.DistanceText(), c.dist) << c.mode;
    // Compares only the number's five characters and ignores anything the drawing's angle format
    // puts after them.
    EXPECT_EQ(m.AngleText().substr(0, 5), c.angle) << c.mode;
  }
}

// Columns a and b are x and y in modes 0 and 1, distance and angle in modes 2 and 3. Unreadable
// text counts as 0: "abc" leaves x at the base's 10, and a distance of "x" lands on the base
// itself.
TEST(CoordInputRule, EditsMoveThePointFromTheOriginOrTheBase) {
  GxDrawing d;
  d.InitNew();
  UseDegrees(d);
  const struct {
    int mode;
    const char16_t *a, *b;
    double x, y;
  } cases[] = {{0, u"1", u"2", 1, 2},  {1, u"1", u"2", 11, 12}, {2, u"2", u"90", 0, 2},
               {3, u"2", u"180", 8, 10}, {1, u"abc", u"2", 10, 12}, {3, u"x", u"0", 10, 10}};
  for (const auto& c : cases) {
    CoordInputModel m(&d, {10, 10}, {13, 14}, c.mode);
    if (m.Polar()) m.EditPolar(c.a, c.b);
    else m.EditCartesian(c.a, c.b);
    // A tolerance is needed because the polar rows go through sine and cosine, which do not give
    // an exact 0 at 90 degrees.
    EXPECT_NEAR(m.Point().x, c.x, 1e-9) << c.mode;
    EXPECT_NEAR(m.Point().y, c.y, 1e-9) << c.mode;
  }
}

class CoordRPlanDialogsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    RegisterRPlanEntity();
    ShowModelAtUnitScale();
    UseDegrees(*drawing);
    // The mode outlives a dialog, so it is reset to keep the tests independent of their order.
    CoordInputMode() = 0;
  }
};

TEST_F(CoordRPlanDialogsTest, SwitchingToPolarKeepsThePointAndTheModeIsRemembered) {
  QString dist;
  WhenModal([&](QWidget* d) {
    // The mode is switched first, since edits in the polar fields are ignored while a Cartesian
    // mode is active.
    Child<QComboBox>(d, 102)->setCurrentIndex(2);
    dist = Child<QLineEdit>(d, 111)->text();
    Type(d, 111, QStringLiteral("10"));
    Type(d, 109, QStringLiteral("0"));
    Click(d, 1);
  });
  // Mode 2 measures from the origin, so (3, 4) shows distance 5.0 despite the base (10, 10).
  // Typing 10 at angle 0 then gives (10, 0).
  CGePoint p(3, 4);
  EXPECT_TRUE(CoordInputDialog(W(), {10, 10}, p));
  EXPECT_EQ(dist, QStringLiteral("5.0"));
  EXPECT_NEAR(p.x, 10, 1e-9);
  EXPECT_NEAR(p.y, 0, 1e-9);
  EXPECT_EQ(CoordInputMode(), 2);

  // A cancelled dialog must leave the caller's point as it was.
  WhenModal([](QWidget* d) { Click(d, 2); });
  CGePoint q(1, 1);
  EXPECT_FALSE(CoordInputDialog(W(), {0, 0}, q));
  EXPECT_EQ(q.x, 1);
}

TEST_F(CoordRPlanDialogsTest, ChangingOnlyL2AppliesTheCurveAndAnUnchangedOkChangesNothing) {
  auto* plan = static_cast<GxDbRPlan*>(model->NewEntity(gx::kTypeRoadPlan));
  ASSERT_NE(plan, nullptr);
  plan->AddVertex({0, 0}, 0, 0, 0);
  GxRPlanRec* middle = plan->AddVertex({100, 0}, 0, 0, 0);
  plan->AddVertex({200, 100}, 0, 0, 0);
  // The middle vertex is where the plan turns by 45 degrees, from along x to the diagonal, so the
  // curve is set there.
  ASSERT_TRUE(plan->SetVertexCurve(middle, 50, 10, 10));
  WhenModal([](QWidget* d) { Click(d, 1); });
  EXPECT_TRUE(RPlanVertexDialog(W(), plan, middle));
  EXPECT_DOUBLE_EQ(middle->radius, 50);
  EXPECT_DOUBLE_EQ(middle->l2, 10);

  WhenModal([](QWidget* d) {
    // Only l2 is typed; the radius, l1 and the position must come through from their untouched
    // fields.
    Type(d, 112, QStringLiteral("20"));
    Click(d, 1);
  });
  EXPECT_TRUE(RPlanVertexDialog(W(), plan, middle));
  EXPECT_DOUBLE_EQ(middle->radius, 50);
  EXPECT_DOUBLE_EQ(middle->l1, 10);
  EXPECT_DOUBLE_EQ(middle->l2, 20);
  EXPECT_EQ(middle->pi.x, 100);
}

}  // namespace
}  // namespace gx::dlg
