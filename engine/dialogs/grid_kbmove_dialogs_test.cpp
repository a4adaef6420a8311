// The grid and keyboard move dialogs: their value rules as tables, then opened by
// the view's one-shots and typed keywords as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QColorDialog>

#include "engine/api/handle_check.h"
#include "engine/api/vextral64.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/drawing.h"
#include "engine/database/event.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/grid_kbmove_dialogs.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;
constexpr double kDegree = 0.017453292519943295;

// A global, because the event callback is a plain function and has no test object to write to.
std::vector<int> g_gridCodes;
void OnGridChange(GXHANDLE record) {
  // Records the code of the changed field; a handle that gives no event record is ignored.
  if (GxEvent* ev = gx::CheckEventRecord(record)) g_gridCodes.push_back(ev->ints[0]);
}

// The expected 10s are the defaults of a fresh GxGridPrm, so they mean the typed value was
// refused. In the last row the step is cut to 13 characters, while 99999 is read in full and is
// over 100.
TEST(GridFieldsRule, StepsAndBoldStepsOutsideTheirRangeKeepTheOldValue) {
  const struct {
    const char16_t *stepX, *boldX, *originX;
    double stepAfter;
    int boldAfter;
    double originAfter;
  } cases[] = {{u"-1", u"4", u"abc", 10, 10, 0},   {u"0", u"101", u"3.5", 10, 10, 3.5},
               {u"2.5", u"5", u"-7", 2.5, 5, -7},  {u"x", u"100", u"1e2", 10, 100, 100},
               {u"12345678901234", u"99999", u"0", 1234567890123, 10, 0}};
  for (const auto& c : cases) {
    GxGridPrm work;
    ApplyGridFields(work, {c.originX, u"1", c.stepX, u"4", c.boldX, u"50", true, false, false, true});
    EXPECT_DOUBLE_EQ(work.stepX, c.stepAfter) << std::string(c.stepX, c.stepX + 1);
    EXPECT_EQ(work.boldX, c.boldAfter);
    EXPECT_DOUBLE_EQ(work.x0, c.originAfter);
    // The Y fields are valid in every case, which shows that a refused X value does not block
    // them.
    EXPECT_DOUBLE_EQ(work.stepY, 4);
    EXPECT_EQ(work.boldY, 50);
    EXPECT_EQ(work.gridOn, 1);
    EXPECT_EQ(work.boldDotted, 1);
  }
}

// Refused values show as the defaults of KeyboardMoveSettings: 1 degree, scale 1.1 and distance
// 0.1. The second row is refused in all three fields, the others in part or not at all.
TEST(KeyboardMoveRule, AnglesUpTo45DegreesAndScalesAboveOneUpToTwoAreTaken) {
  GxDrawing d;
  d.InitNew();
  const struct {
    const char16_t *angle, *scale, *distance;
    double angleAfter, scaleAfter, distanceAfter;
  } cases[] = {{u"45", u"2", u"0.5", 45 * kDegree, 2, 0.5},
               {u"46", u"2.5", u"-1", 1 * kDegree, 1.1, 0.1},
               {u"10", u"1", u"abc", 10 * kDegree, 1.1, 0.1},
               {u"0", u"1.5", u"3", 1 * kDegree, 1.5, 3}};
  for (const auto& c : cases) {
    KeyboardMoveSettings s;
    ApplyKeyboardMove(s, &d, false, c.distance, c.angle, c.scale);
    EXPECT_FALSE(s.enabled);
    EXPECT_NEAR(s.angle, c.angleAfter, 1e-12) << std::string(c.angle, c.angle + 2);
    EXPECT_DOUBLE_EQ(s.scale, c.scaleAfter);
    EXPECT_DOUBLE_EQ(s.distance, c.distanceAfter);
  }
}

class GridKbMoveDialogsTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
    // Codes left by an earlier test are dropped before the callback is set.
    g_gridCodes.clear();
    gxEventSetProc(118, &OnGridChange, 0, nullptr);
  }
  void TearDown() override {
    // The callback is removed before the window goes, so the teardown cannot add codes.
    gxEventSetProc(118, nullptr, 0, nullptr);
    WindowApiTest::TearDown();
  }
};

TEST_F(GridKbMoveDialogsTest, ABoldColourChangeRaisesOneEventAfterOkAndNoneOnCancel) {
  GxGridPrm& grid = *W().gridPrm;
  const std::int32_t before = grid.boldColor;
  // Cancel comes first, while the colour is still the old one; OK then makes the only change.
  for (int button : {2, 1}) {
    // Starts at -1, so the check for 0 below also fails if the handler never ran.
    int eventsWhileOpen = -1;
    WhenModal([&](QWidget* d) {
      // The inner handler must be waiting before button 153 is clicked, because the click does not
      // return until the colour dialog closes.
      WhenModal(
          [](QWidget* colours) {
            auto* c = qobject_cast<QColorDialog*>(colours);
            ASSERT_NE(c, nullptr);
            c->setCurrentColor(QColor(1, 2, 3));
            c->accept();
          },
          d);
      Click(d, 153);
      // Counted after the colour was picked and before the grid dialog closes, so an event raised
      // too early would be seen.
      eventsWhileOpen = static_cast<int>(g_gridCodes.size());
      Click(d, button);
    });
    W().ExecCommand(101, 0);
    EXPECT_EQ(eventsWhileOpen, 0);
    if (button == 2) {
      EXPECT_TRUE(g_gridCodes.empty());
      EXPECT_EQ(grid.boldColor, before);
    }
  }
  // One code for both rounds together: Cancel added none and OK reported just the changed colour.
  EXPECT_EQ(g_gridCodes, std::vector<int>{380});
  EXPECT_EQ(grid.boldColor, 1 | 2 << 8 | 3 << 16);
}

TEST_F(GridKbMoveDialogsTest, BoldStepsOutsideFiveToHundredKeepTheOldValue) {
  GxGridPrm& grid = *W().gridPrm;
  WhenModal([](QWidget* d) {
    // X is one above the limit and Y is on the lower limit, so a single field changes and a single
    // event follows.
    Type(d, 132, QStringLiteral("101"));
    Type(d, 134, QStringLiteral("5"));
    Click(d, 1);
  });
  W().ExecCommand(101, 0);
  EXPECT_EQ(grid.boldX, 10);
  EXPECT_EQ(grid.boldY, 5);
  EXPECT_EQ(g_gridCodes, std::vector<int>{377});
}

TEST_F(GridKbMoveDialogsTest, KeyboardMoveStoresTheFlagEvenWhenAValueIsRefused) {
  QString shownScale;
  WhenModal([&](QWidget* d) {
    // Read before anything is typed, so it shows how the stored scale is displayed.
    shownScale = Child<QLineEdit>(d, 108)->text();
    Child<QCheckBox>(d, 101)->setChecked(false);
    // 46 degrees is over the limit and keeps 1 degree, while the scale of 2 beside it is still
    // taken.
    Type(d, 106, QStringLiteral("46"));
    Type(d, 108, QStringLiteral("2"));
    Click(d, 1);
  });
  W().ExecCommand(106, 0);
  EXPECT_EQ(shownScale, QStringLiteral("1.1"));
  EXPECT_FALSE(W().options.nudge);
  EXPECT_NEAR(W().options.nudgeRotation, kDegree, 1e-15);
  EXPECT_DOUBLE_EQ(W().options.nudgeScale, 2);
}

// The keyboard move dialog opens centred over the view window, wherever that is.
TEST_F(GridKbMoveDialogsTest, KeyboardMoveOpensOverTheViewWindow) {
  // Moved away from the screen corner, so a dialog centred on the wrong origin would be noticed.
  host->move(20, 30);
  host->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
  auto* view = static_cast<QWidget*>(W().View());
  QRect frame;
  WhenModal([&](QWidget* d) {
    frame = d->frameGeometry();
    Click(d, 2);
  });
  W().ExecCommand(106, 0);
  // Each half is a whole-number division of its own, so a view 501 wide and a frame 300 wide give
  // an offset of 250 - 150 = 100.
  const QPoint corner = view->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(frame.topLeft(), QPoint(corner.x() + view->width() / 2 - frame.width() / 2,
                                    corner.y() + view->height() / 2 - frame.height() / 2));
}

}  // namespace
}  // namespace gx::dlg
