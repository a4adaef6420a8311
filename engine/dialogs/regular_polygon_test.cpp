// The regular polygon dialog: field rules without a window, then the dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>
#include <numbers>

#include "engine/api/window/window_test_support.h"
#include "engine/commands/command_classes.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/entities/polyline.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/regular_polygon.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// The centre is the same in every case: X holds a number and Y does not, which lets the tests
// check both ways of reading a field.
RegularPolygonFields FieldsWith(std::u16string vertices, std::u16string radius, std::u16string rotation) {
  return {std::move(vertices), u"1.5", u"abc", std::move(radius), std::move(rotation)};
}

TEST(RegularPolygonRules, VertexCountAndRadiusOutsideTheirRangeKeepTheOldValue) {
  // Each case starts from 6 vertices and radius 5, so a result of 6 or 5 where something else was
  // typed means the value was refused. The cases lie on both sides of each limit: 2 and 61 are
  // refused, 3 and 60 taken; 0.00009 is refused, 0.0001 taken.
  struct Case {
    const char16_t* vertices;
    const char16_t* radius;
    int verticesAfter;
    double radiusAfter;
  } cases[] = {
      {u"2", u"0.0001", 6, 0.0001}, {u"61", u"0.00009", 6, 5.0}, {u"3", u"abc", 3, 5.0},
      {u"60", u"-2", 60, 5.0},      {u"x", u"7", 6, 7.0},
      // Only five characters of the count are read.
      {u"123456", u"7", 6, 7.0},
  };
  for (const Case& c : cases) {
    // A fresh model for each case keeps an accepted value from becoming the old value of the next
    // one.
    RegularPolygonModel m(RegularPolygonParams{6, 0, 0, 5.0, 0, true, false, false, false});
    m.Confirm(FieldsWith(c.vertices, c.radius, u"0"));
    EXPECT_EQ(m.Values().vertices, c.verticesAfter) << std::string(c.vertices, c.vertices + 1);
    EXPECT_DOUBLE_EQ(m.Values().radius, c.radiusAfter);
    // The centre is read whatever the other fields did; no number reads as 0.
    EXPECT_DOUBLE_EQ(m.Values().centreX, 1.5);
    EXPECT_DOUBLE_EQ(m.Values().centreY, 0.0);
  }
}

TEST(RegularPolygonRules, RotationIsTypedInDegreesAndStoredInRadians) {
  RegularPolygonModel m(RegularPolygonParams{});
  // The typed 90 is multiplied by pi / 180 when read and by its inverse when shown, so it must
  // come back as the same text.
  m.Confirm(FieldsWith(u"5", u"1", u"90"));
  EXPECT_NEAR(m.Values().rotation, std::numbers::pi / 2, 1e-15);
  EXPECT_EQ(m.Fields().rotation, u"90.0");
  EXPECT_EQ(m.Fields().vertices, u"5");
  EXPECT_EQ(m.Fields().radius, u"1.0");
}

class RegularPolygonDialogTest : public gx::test::WindowApiTest {};

TEST_F(RegularPolygonDialogTest, OnScreenBoxesDisableTheirFieldsAndOkStoresEverything) {
  RegularPolygonParams p;
  p.vertices = 6;
  p.radius = 2.0;
  // The boxes start in mixed states, so the handler can check a disabled field and an enabled one
  // before it clicks anything.
  p.centreOnScreen = true;
  p.radiusOnScreen = false;
  p.rotationOnScreen = true;
  bool centreDisabled = false, radiusEnabled = false, rotationEnabledAfter = false;
  WhenModal([&](QWidget* d) {
    centreDisabled = !Child<QLineEdit>(d, 105)->isEnabled() && !Child<QLineEdit>(d, 106)->isEnabled();
    radiusEnabled = Child<QLineEdit>(d, 109)->isEnabled();
    // Unticks the rotation box; its field has to become enabled during the click, because the next
    // line reads the state.
    Click(d, 110);
    rotationEnabledAfter = Child<QLineEdit>(d, 111)->isEnabled();
    // Selecting this radio button releases the other one, which is why the inscribed flag ends up
    // false.
    Click(d, 103);
    // One above the upper limit of 60, so the count must stay 6 although the other fields are
    // stored.
    Type(d, 101, QStringLiteral("61"));
    // The centre box is still ticked and this field is disabled, yet its 4 must reach the
    // parameters.
    Type(d, 105, QStringLiteral("4"));
    Type(d, 109, QStringLiteral("3.25"));
    Type(d, 111, QStringLiteral("90"));
    Click(d, 1);
  });
  EXPECT_TRUE(DlgRegularPolygon(W(), p));
  EXPECT_TRUE(centreDisabled);
  EXPECT_TRUE(radiusEnabled);
  EXPECT_TRUE(rotationEnabledAfter);
  EXPECT_EQ(p.vertices, 6);
  EXPECT_DOUBLE_EQ(p.centreX, 4.0);
  EXPECT_DOUBLE_EQ(p.radius, 3.25);
  EXPECT_NEAR(p.rotation, std::numbers::pi / 2, 1e-15);
  EXPECT_FALSE(p.inscribed);
  EXPECT_TRUE(p.centreOnScreen);
  EXPECT_FALSE(p.rotationOnScreen);
}

TEST_F(RegularPolygonDialogTest, CancelAndCloseChangeNothingAndTheDialogReopensWhereItWasLeft) {
  RegularPolygonParams p;
  p.vertices = 8;
  QPoint movedTo(37, 41), reopenedAt;
  WhenModal([&](QWidget* d) {
    // The first run moves the dialog and ends it with Cancel, so the second run also shows that
    // the place is kept without OK.
    d->move(movedTo);
    Type(d, 101, QStringLiteral("5"));
    Click(d, 2);
  });
  EXPECT_FALSE(DlgRegularPolygon(W(), p));
  EXPECT_EQ(p.vertices, 8);
  WhenModal([&](QWidget* d) {
    // Read before the dialog is closed, as the widget exists only while the dialog runs.
    reopenedAt = d->pos();
    Type(d, 101, QStringLiteral("5"));
    // The second run ends by closing the window, so both ways out without OK are covered.
    d->close();
  });
  EXPECT_FALSE(DlgRegularPolygon(W(), p));
  EXPECT_EQ(p.vertices, 8);
  EXPECT_EQ(reopenedAt, movedTo);
}

// With the engine dialogs installed RPOLYGON asks through this dialog: values typed
// with nothing left to pick draw the polygon at once and ask again; Cancel ends it.
class PolygonCommandDialogTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    RegisterStandardCommands();  // the window takes its commands when it is made
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
  }
  void TearDown() override {
    // The base teardown runs before the command classes are cleared, the reverse of the order in
    // SetUp.
    WindowApiTest::TearDown();
    ClearCommandClasses();
  }
};

TEST_F(PolygonCommandDialogTest, TheCommandDrawsWhatTheDialogGives) {
  int shown = 0;
  // Lives no longer than the test: it answers only the dialogs the command opens.
  QTimer timer;
  // A repeating timer is used because one command opens the dialog more than once; its ticks are
  // delivered while the modal dialog is running.
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, &timer, [&shown, &timer] {
    QWidget* d = QApplication::activeModalWidget();
    // Ticks that come before a dialog is on screen are skipped, so they do not count as shown.
    if (!d || !d->isVisible()) return;
    // The first dialog is filled in and confirmed, the next one is cancelled.
    if (++shown == 1) {
      // A click toggles a box, so only ticked ones are clicked. With all three off, nothing is
      // left to pick in the view.
      for (int box : {104, 108, 110})
        if (auto* c = Child<QCheckBox>(d, box); c && c->isChecked()) Click(d, box);
      Type(d, 101, QStringLiteral("4"));
      Type(d, 105, QStringLiteral("10"));
      Type(d, 106, QStringLiteral("20"));
      Type(d, 109, QStringLiteral("5"));
      Type(d, 111, QStringLiteral("0"));
      Click(d, 1);
    } else {
      Click(d, 2);
      timer.stop();
    }
  });
  timer.start();
  // The polygon is counted against this number, so entities already in the model do not matter.
  const int before = model->CountEntities();
  W().ExecCommand(207, 0);
  // Stops the timer too when the second dialog never came, so that it cannot act on a later one.
  timer.stop();
  // Two dialogs are expected: one that gives the values and one that asks again after the drawing.
  ASSERT_EQ(shown, 2) << "the command did not ask through the dialog";
  ASSERT_EQ(model->CountEntities(), before + 1);
  auto* polygon = dynamic_cast<GxDbPolyline*>(model->LastEntity());
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->Count(), 4u);
  // The typed radius reaches to the corners here, so each vertex must lie 5 from the typed centre
  // (10, 20).
  for (const GxVertex* v = polygon->First(); v; v = v->NextVertex())
    EXPECT_NEAR(v->Point().DistanceTo({10, 20}), 5.0, 1e-9);
}

}  // namespace
}  // namespace gx::dlg
