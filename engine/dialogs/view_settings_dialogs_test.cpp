// Polar tracking and selection options: their rules, and both opened by their
// one-shot ids (103, 104) and driven as an operator would.

#include "engine/dialogs/view_settings_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QSlider>
#include <QLabel>
#include <QComboBox>
#include <QListWidget>
#include <numbers>

#include "engine/commands/command_test_support.h"
#include "engine/database/engine_context.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"

namespace gx::dlg {
namespace {

namespace dt = gx::dlg::test;
using dt::Child;
using dt::WhenModal;

// Factor from degrees to radians: the dialog texts are in degrees, the stored angles in radians.
constexpr double kDeg = std::numbers::pi / 180;

TEST(PolarRules, AnglesShowInTheDrawingsConventionAndRounding) {
  GxDrawing d;
  d.anglePrec = 0;
  GxPolarPrm p;
  PolarModel m(p, &d);
  EXPECT_EQ(m.AngleText(22.5 * kDeg), u"23") << "0 decimals round half away from zero";
  // Trailing zeros are dropped, but one decimal stays: 12.50 reads 12.5 and 7.00 reads 7.0.
  EXPECT_EQ(PolarModel::Number(12.5, 2), u"12.5");
  EXPECT_EQ(PolarModel::Number(7, 2), u"7.0");
  d.baseAngle = 90 * kDeg;
  d.clockwise = 1;
  d.anglePrec = 1;
  PolarModel cw(p, &d);
  // Clockwise from 90 degrees: the internal 60 degrees reads 30.
  EXPECT_EQ(cw.AngleText(60 * kDeg), u"30.0");
  // Typed text goes back through the same convention as the display: 30 clockwise from a base of
  // 90 is stored as 90 - 30 = 60 degrees.
  ASSERT_EQ(cw.AddAngle(u"30"), PolarModel::Added::kAdded);
  EXPECT_NEAR(cw.Values().extra[0], 60 * kDeg, 1e-12);
}

TEST(PolarRules, NewAnglesAreCheckedAndSorted) {
  GxPolarPrm p;
  PolarModel m(p, nullptr);
  // Without a drawing the text is read as plain degrees; values past a full turn or below zero are
  // refused rather than wrapped.
  EXPECT_EQ(m.AddAngle(u"361"), PolarModel::Added::kOutOfRange);
  EXPECT_EQ(m.AddAngle(u"-1"), PolarModel::Added::kOutOfRange);
  EXPECT_EQ(m.AddAngle(u"40"), PolarModel::Added::kAdded);
  EXPECT_EQ(m.AddAngle(u"10"), PolarModel::Added::kAdded);
  EXPECT_EQ(m.AddAngle(u"40"), PolarModel::Added::kPresent);
  // 40 went in before 10, so this order can only come from sorting on insertion.
  EXPECT_LT(m.Values().extra[0], m.Values().extra[1]);
  // Two slots are taken, so the loop starts at 2 and adds 102, 103 and so on up to the capacity.
  // Had the repeated 40 used a slot, the last of these additions would fail.
  for (int i = 2; i < GxPolarPrm::kMaxExtra; ++i) {
    const std::string degrees = std::to_string(100 + i);
    ASSERT_EQ(m.AddAngle(std::u16string(degrees.begin(), degrees.end())), PolarModel::Added::kAdded) << i;
  }
  // 300 is in range and not yet listed, so capacity alone can refuse it.
  EXPECT_EQ(m.AddAngle(u"300"), PolarModel::Added::kFull);
}

TEST(PolarRules, IncrementBoundsAndDistanceStep) {
  // The bounds 5 and 90 are themselves accepted; 4, 91 and text without a number leave the
  // increment at 45.
  struct Case {
    const char16_t* increment;
    double degreesAfter;
  } cases[] = {{u"4", 45}, {u"91", 45}, {u"5", 5}, {u"90", 90}, {u"abc", 45}};
  for (const Case& c : cases) {
    GxPolarPrm p;
    p.distanceStep = 1;
    p.step = 2;
    PolarModel m(p, nullptr);
    // The two texts are judged separately: a refused increment does not stop the step of 3 from
    // being stored.
    m.Confirm(u"3", c.increment);
    // The message copies two units of the text. That stays in bounds for "4" and "5" because the
    // terminator is the second unit; an empty text in the table would be read past its end.
    EXPECT_NEAR(m.Values().increment / kDeg, c.degreesAfter, 1e-9)
        << std::string(c.increment, c.increment + 2);
    EXPECT_DOUBLE_EQ(m.Values().step, 3);
    EXPECT_EQ(m.Values().distanceStep, 1);
  }
  GxPolarPrm p;
  p.distanceStep = 1;
  p.step = 2;
  PolarModel zero(p, nullptr);
  zero.Confirm(u"0", u"45");
  EXPECT_EQ(zero.Values().distanceStep, 0) << "a step of 0 switches it off";
  PolarModel negative(p, nullptr);
  // Unlike 0, a negative step is refused and the earlier value 2 stays.
  negative.Confirm(u"-1", u"45");
  EXPECT_DOUBLE_EQ(negative.Values().step, 2);
}

TEST(SelectionRules, GripLimitTakesOneToFifty) {
  // Both ends of the range are accepted; 0, 51 and text without a number leave the fresh options'
  // limit of 10.
  struct Case {
    const char16_t* text;
    int after;
  } cases[] = {{u"50", 50}, {u"51", 10}, {u"0", 10}, {u"abc", 10}, {u"1", 1}};
  for (const Case& c : cases) {
    GxSelOptions o;
    ReadGripLimit(o, c.text);
    EXPECT_EQ(o.gripEntityLimit, c.after);
  }
}

// Opens the dialogs through window commands and listens on event 120, so a test can tell what the
// host was told apart from what was stored.
class SettingsDialogTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    InstallEngineDialogs();
    Show();
    // These options belong to the engine context, not to the window, so they are reset here to
    // keep one test's values out of the next.
    EngineCtx().selOptions = GxSelOptions{};
    if (GxEvent* ev = GetEventRec(120)) ev->proc = &Heard;
    // -1 means that no event came, which keeps it distinct from a reported 0 (off).
    heard = -1;
  }
  void TearDown() override {
    // The handler is taken off the event record before the base fixture tears down, so later tests
    // do not call it.
    if (GxEvent* ev = GetEventRec(120)) ev->proc = nullptr;
    CommandTest::TearDown();
  }
  // A static member has no fixture instance to write to, hence the static result field.
  static void Heard(GxEvent* ev) { heard = ev->ints[0]; }
  static inline int heard = -1;
};

TEST_F(SettingsDialogTest, PolarOffThenCancelTellsTheHostButKeepsTheSetting) {
  win->polarPrm->on = 1;
  // The script is registered before the command, because ExecCommand returns after the dialog has
  // closed.
  WhenModal([](QWidget* d) {
    dt::Click(d, 101);
    dt::Click(d, 2);
  });
  win->ExecCommand(103, 0);
  // The event follows the click itself, so the host hears 0 although Cancel then leaves the stored
  // value at 1.
  EXPECT_EQ(heard, 0) << "the host heard of the switch";
  EXPECT_EQ(win->polarPrm->on, 1) << "Cancel keeps the setting";
}

TEST_F(SettingsDialogTest, PolarNewAngleAndOkStoreIntoTheWindow) {
  win->polarPrm->extraOn = 1;
  // Queued before the dialog opens: button 108 asks for the new angle and receives this answer.
  values.answers.push_back(std::u16string(u"30"));
  int rows = 0;
  WhenModal([&](QWidget* d) {
    dt::Click(d, 108);
    // Counted while the dialog is open, since its widgets cannot be queried after the command
    // returns.
    rows = Child<QListWidget>(d, 107)->count();
    dt::Type(d, 104, QStringLiteral("90"));
    dt::Click(d, 1);
  });
  win->ExecCommand(103, 0);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(win->polarPrm->extraCount, 1);
  EXPECT_NEAR(win->polarPrm->increment, 90 * kDeg, 1e-12);
}

TEST_F(SettingsDialogTest, PolarStepFieldClearedOrWithoutANumberSwitchesTheStepOff) {
  // Both texts count as 0 here and switch the step off, whereas the grip limit field keeps its old
  // value for "abc".
  for (const char* typed : {"", "abc"}) {
    // Set again on each pass, because the previous pass has left both fields at 0.
    win->polarPrm->step = 5;
    win->polarPrm->distanceStep = 1;
    WhenModal([typed](QWidget* d) {
      dt::Type(d, 115, QString::fromLatin1(typed));
      dt::Click(d, 1);
    });
    win->ExecCommand(103, 0);
    EXPECT_EQ(win->polarPrm->step, 0) << typed;
    EXPECT_EQ(win->polarPrm->distanceStep, 0) << typed;
  }
}

TEST_F(SettingsDialogTest, SelectionOptionsShiftBoxPenModeAndLimit) {
  // A reference into the engine context, so the checks after each command see what the dialog
  // stored.
  GxSelOptions& o = EngineCtx().selOptions;
  // The check box shows the inverse of pickAdd: 0 appears as checked, and the click that clears it
  // stores 1.
  o.pickAdd = 0;
  bool shiftChecked = false, lineEnabledBefore = false, lineDisabled = false;
  WhenModal([&](QWidget* d) {
    shiftChecked = Child<QCheckBox>(d, 125)->isChecked();
    lineEnabledBefore = Child(d, 165)->isEnabled();
    Child<QComboBox>(d, 1005)->setCurrentIndex(1);
    lineDisabled = !Child(d, 165)->isEnabled() && !Child(d, 167)->isEnabled();
    dt::Click(d, 125);
    // An out-of-range limit does not block OK; the other fields are still stored.
    dt::Type(d, 149, QStringLiteral("51"));
    dt::Click(d, 1);
  });
  win->ExecCommand(104, 0);
  EXPECT_TRUE(shiftChecked) << "adding needs Shift: the box is checked";
  EXPECT_TRUE(lineEnabledBefore);
  EXPECT_TRUE(lineDisabled) << "colour by entity";
  EXPECT_EQ(o.pickAdd, 1);
  EXPECT_EQ(o.penMode, 1);
  EXPECT_EQ(o.gripEntityLimit, 10) << "51 keeps the limit";

  WhenModal([](QWidget* d) {
    dt::Click(d, 125);
    // 50 would be accepted on OK, so an unchanged 10 shows that Cancel discarded it.
    dt::Type(d, 149, QStringLiteral("50"));
    dt::Click(d, 2);
  });
  win->ExecCommand(104, 0);
  EXPECT_EQ(o.pickAdd, 1) << "Cancel writes nothing";
  EXPECT_EQ(o.gripEntityLimit, 10);
}

// The selection options stand in their captioned group boxes, with the labels of
// the grip limit, the colour swatches and the mode list.
TEST_F(SettingsDialogTest, SelectionOptionsGroupTheirControlsUnderCaptions) {
  const struct {
    int group;
    const char* title;
    std::vector<int> inside;
  } groups[] = {
      {101, "Pickbox Size", {102, 103}},
      {111, "Grip Size", {112, 113}},
      {121, "Selection Modes", {123, 124, 125, 130, 127, 128, 129}},
      {141, "Grips", {142, 143, 144, 145, 146, 147, 148, 149, 150}},
      {161, "Selected entities", {162, 163, 164, 165, 166, 167, 168, 169, 170, 1004, 1005}},
  };
  std::vector<QString> titles;
  std::vector<std::vector<int>> found;
  QStringList labels;
  WhenModal([&](QWidget* d) {
    for (const auto& g : groups) {
      // A missing box adds an empty title and an empty id list, which keeps both vectors aligned
      // with the groups table.
      auto* box = Child<QGroupBox>(d, g.group);
      titles.push_back(box ? box->title() : QString());
      found.emplace_back();
      if (box)
        for (int id : g.inside)
          if (Child(box, id)) found.back().push_back(id);
    }
    for (int id : {143, 148, 162, 163, 1004}) labels << (Child<QLabel>(d, id) ? Child<QLabel>(d, id)->text() : QString());
    dt::Click(d, 2);
  });
  win->ExecCommand(104, 0);
  // Checked as an assertion because the loop below indexes titles and found; they would be empty
  // if the script had not run.
  ASSERT_EQ(titles.size(), std::size(groups));
  for (std::size_t i = 0; i < std::size(groups); ++i) {
    EXPECT_EQ(titles[i], QString::fromUtf8(groups[i].title)) << groups[i].group;
    EXPECT_EQ(found[i], groups[i].inside) << groups[i].group;
  }
  EXPECT_EQ(labels, (QStringList{"Color :", "Max. number of selected entities", "Line Color :", "Fill Color :", "Mode:"}));
}

// The pick box preview follows its slider, the grip preview its slider and colours.
TEST_F(SettingsDialogTest, SelectionPreviewsFollowTheSlidersInTheViewsColours) {
  GxSelOptions& o = EngineCtx().selOptions;
  o.pickBoxSize = 4;
  o.gripSize = 5;
  // Colours hold red in the low byte, so 0x0000FF is red and 0x00FF00 is green.
  o.gripColorFill = 0x0000FF;    // red
  o.gripColorBorder = 0x00FF00;  // green
  win->background = MakeRgb(0, 0, 0);
  win->cursorColor = MakeRgb(255, 255, 255);
  // Where the square's right edge lies for each half side, on the middle row.
  int pickEdgeBefore = -1, pickEdgeAfter = -1, gripEdge = -1;
  QRgb gripCentre = 0, gripBorder = 0;
  // Scans the middle row from the right for the first pixel of the colour, ignoring alpha, and
  // returns its distance from the centre. A square of half side 4 gives 4; -1 means the colour is
  // absent.
  const auto rightEdge = [](const QImage& img, QRgb colour) {
    const int y = img.height() / 2;
    for (int x = img.width() - 1; x >= 0; --x)
      if ((img.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) return x - img.width() / 2;
    return -1;
  };
  WhenModal([&](QWidget* d) {
    const QImage pickBefore = Child<QLabel>(d, 102)->pixmap().toImage();
    pickEdgeBefore = rightEdge(pickBefore, qRgb(255, 255, 255));
    Child<QSlider>(d, 103)->setValue(9);
    pickEdgeAfter = rightEdge(Child<QLabel>(d, 102)->pixmap().toImage(), qRgb(255, 255, 255));
    Child<QSlider>(d, 113)->setValue(7);
    const QImage grip = Child<QLabel>(d, 112)->pixmap().toImage();
    gripEdge = rightEdge(grip, qRgb(0, 255, 0));
    gripCentre = grip.pixel(grip.width() / 2, grip.height() / 2);
    // 7 is the value just set on the slider, so this pixel lies on the square's right outline.
    gripBorder = grip.pixel(grip.width() / 2 + 7, grip.height() / 2);
    dt::Click(d, 2);
  });
  win->ExecCommand(104, 0);
  EXPECT_EQ(pickEdgeBefore, 4);
  EXPECT_EQ(pickEdgeAfter, 9);
  EXPECT_EQ(gripEdge, 7);
  EXPECT_EQ(gripCentre & 0xFFFFFFu, qRgb(255, 0, 0) & 0xFFFFFFu) << "filled in the grip colour";
  EXPECT_EQ(gripBorder & 0xFFFFFFu, qRgb(0, 255, 0) & 0xFFFFFFu) << "outlined in the border colour";
  EXPECT_EQ(o.pickBoxSize, 4) << "Cancel writes nothing";
}

}  // namespace
}  // namespace gx::dlg
