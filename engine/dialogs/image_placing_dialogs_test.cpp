// Insert Image after the manager's Insert, Image Position from IMGPOS's menu and
// Image Resolution from one-shot 331, each driven as the operator would.

#include "engine/dialogs/image_placing_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/image_command.h"
#include "engine/commands/transform_commands.h"
#include "engine/database/image_filling.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/raster/image_ref.h"
#include "engine/raster/picture_ops.h"
#include "engine/view/image_ref_commands.h"

namespace gx::dlg {
namespace {

namespace dt = gx::dlg::test;
using dt::Child;
using dt::WhenModal;

// Runs `step` on the modal dialog with the resource number once it shows. Dialogs
// opened one after another in one command may share an address, so the next one
// is told apart by its number.
void WhenDialog(int resourceId, std::function<void(QWidget*)> step) {
  // The call returns before the dialog exists, so the step is copied into the timer's slot. Locals
  // the step captures by reference must live until the command that opens the dialog has returned.
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step, resourceId, tries = 0]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    const bool ready = modal && modal->isVisible() && modal->objectName() == QString::number(resourceId);
    // A try every 10 ms, up to 500 of them, gives the dialog about 5 seconds. After that the timer
    // stops and the step never runs.
    if (ready || ++tries >= 500) {
      // Stopped before the step runs, because a step may open another dialog whose event loop
      // would fire this timer again.
      timer->stop();
      // The slot is running from this timer's own signal, so deletion waits for the event loop.
      timer->deleteLater();
    }
    if (!ready) return;
    step(modal);
    // A step that leaves its dialog open would keep the command inside the modal loop and hang the
    // test, so the dialog is closed here with -1.
    if (auto* d = qobject_cast<QDialog*>(modal); d && d->isVisible() && QApplication::activeModalWidget() == d)
      d->done(-1);
  });
  timer->start();
}

// The fields convert by 25.4 mm to the inch: 254 pixels a unit is 254 x 25.4 = 6451.6 dpi, and
// 99999 dpi is 99999 / 25.4 = 3936.968504 a unit. Zero and 100000 lie just outside the range, and
// a whole result keeps one decimal, as in "1.0".
TEST(ImageScaleFields, EachFieldGivesTheOtherOrAStar) {
  struct Case {
    const char16_t* typed;
    bool intoDpi;  // typed in the dpi field
    const char16_t* other;
    double dpi;  // afterwards (starts at 300)
  } cases[] = {
      {u"254", false, u"6451.6", 6451.6},
      {u"100000", true, u"*", 300},
      {u"99999", true, u"3936.968504", 99999},
      {u"0", false, u"*", 300},
      {u"-3", true, u"*", 300},
      {u"abc", true, u"*", 300},
      {u"25.4", true, u"1.0", 25.4},
  };
  for (const Case& c : cases) {
    // Set afresh for each case, so a refused text must leave exactly 300 behind.
    double dpi = 300;
    const std::u16string other = c.intoDpi ? PerUnitFromDpiText(c.typed, dpi) : DpiFromPerUnitText(c.typed, dpi);
    EXPECT_EQ(other, c.other) << std::string(c.typed, c.typed + std::char_traits<char16_t>::length(c.typed));
    EXPECT_NEAR(dpi, c.dpi, 1e-9);
  }
}

// A 400 x 200 picture placed 40 x 20: 0.1 units a pixel.
ImageResolution Placed() {
  ImageResolution r;
  r.ownWidth = r.pixelWidth = 400;
  r.ownHeight = r.pixelHeight = 200;
  r.unitWidth = r.placedWidth = 40;
  r.unitHeight = r.placedHeight = 20;
  r.pixelSize = 0.1;
  return r;
}

TEST(ImageResolutionRules, EditsFollowTheProportionFlag) {
  ImageResolution r = Placed();
  // With the flag on the placed size holds and the pixel size gives way: 40 / 200 = 0.2 units a
  // pixel.
  ASSERT_TRUE(r.EditPixelWidth(u"200", true));
  EXPECT_EQ(r.pixelHeight, 100u) << "halving the width halves the height";
  EXPECT_DOUBLE_EQ(r.pixelSize, 0.2);
  EXPECT_DOUBLE_EQ(r.unitWidth, 40);
  EXPECT_DOUBLE_EQ(r.unitHeight, 20);
  EXPECT_TRUE(r.Resampled());

  r = Placed();
  // With the flag off the pixel size holds instead, so 200 pixels at 0.1 cover 20 units and the
  // height is left alone.
  ASSERT_TRUE(r.EditPixelWidth(u"200", false));
  EXPECT_DOUBLE_EQ(r.unitWidth, 20) << "same pixel size, narrower";
  EXPECT_EQ(r.pixelHeight, 200u);

  r = Placed();
  EXPECT_FALSE(r.EditPixelWidth(u"12345", true)) << "read whole and refused, not cut to 1234";
  EXPECT_FALSE(r.EditPixelHeight(u"12345", true));
  EXPECT_FALSE(r.EditPixelWidth(u"0", true));
  EXPECT_FALSE(r.EditPixelSize(u"-1"));
  EXPECT_EQ(r.pixelWidth, 400u);
  // Four digits still pass, while the five of 12345 above were refused.
  ASSERT_TRUE(r.EditPixelWidth(u"9999", false));
  EXPECT_EQ(r.pixelWidth, 9999u);

  r = Placed();
  // The placed size stays 40 x 20 and the pixel counts are rounded to the nearest whole number.
  ASSERT_TRUE(r.EditPixelSize(u"0.3"));
  EXPECT_EQ(r.pixelWidth, 133u) << "40 / 0.3 = 133.3";
  EXPECT_EQ(r.pixelHeight, 67u) << "20 / 0.3 = 66.7";

  r = Placed();
  // The pixel counts stay: 80 / 400 = 0.2 units a pixel, and 200 rows at 0.2 make 40 units.
  ASSERT_TRUE(r.EditUnitWidth(u"80", true));
  EXPECT_DOUBLE_EQ(r.pixelSize, 0.2);
  EXPECT_DOUBLE_EQ(r.unitHeight, 40);
  r = Placed();
  // Without the flag the rows follow the typed height at the old pixel size: 10 / 0.1 = 100.
  ASSERT_TRUE(r.EditUnitHeight(u"10", false));
  EXPECT_EQ(r.pixelHeight, 100u);

  // The height is still edited here, and 10 / 200 would give 0.05. The expected 0.1 is 40 / 400.
  r.Origin();
  EXPECT_EQ(r.pixelWidth, 400u);
  EXPECT_EQ(r.pixelHeight, 200u);
  EXPECT_DOUBLE_EQ(r.pixelSize, 0.1) << "width / pixels for a wide picture";

  ImageResolution none;
  EXPECT_FALSE(none.EditUnitWidth(u"5", true)) << "no pixels: nothing to divide by";
  EXPECT_EQ(none.pixelSize, 0);
}

class ImagePlacingTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    gx::raster::InstallPictureOps();
    RegisterImageRefEntity();
    InstallImageRefCommands();
    InstallEngineDialogs();
    // Object snap is off so that clicked points are taken at their exact coordinates.
    drawing.osnap.on = 0;
    // The flag outlives a dialog, and the resolution test below switches it off, so each test
    // starts by setting it.
    ResolutionProportional() = true;
    Show();
    // A row is 400 x 3 = 1200 bytes, already a multiple of four, so it needs no padding.
    std::vector<std::uint8_t> rows(std::size_t(400) * 3 * 200, 90);
    image = drawing.Images().AddFromPixels(u"photo", 400, 200, 24, rows.data(), rows.size());
    ASSERT_NE(image, nullptr);
  }
  void TearDown() override {
    // The dialog hooks are not members of the fixture, so they are cleared by hand before the base
    // class takes down the rest.
    SetImageDialogs(nullptr);
    SetImgPosDialog(nullptr);
    SetImageRefDialog(nullptr);
    CommandTest::TearDown();
  }
  // Walks the block's entities in order and skips erased ones, so the count is of the references
  // still in the drawing.
  std::vector<GxDbImageRef*> Refs() const {
    std::vector<GxDbImageRef*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* r = dynamic_cast<GxDbImageRef*>(e); r && !e->IsErased()) out.push_back(r);
    return out;
  }
  static QString Field(QWidget* d, int id) {
    auto* e = Child<QLineEdit>(d, id);
    // A missing field gives a text no expectation matches, so the test fails on a comparison and
    // not on a null pointer.
    return e ? e->text() : QStringLiteral("<none>");
  }
  // Typed as an operator would: everything selected, then the keys.
  static void Retype(QWidget* d, int id, const QString& text) {
    auto* e = Child<QLineEdit>(d, id);
    if (!e) return;
    e->setFocus();
    e->selectAll();
    // Key clicks make the field report user edits, which setText would not. Each key is an edit of
    // its own, so "254" passes through 2 and 25 on the way.
    QTest::keyClicks(e, text);
  }
  GxDbImage* image = nullptr;
};

TEST_F(ImagePlacingTest, InsertImageTakesTheTypedPointAndScale) {
  bool firstOnScreen = false, fieldsOff = false;
  QString name, dpiAfterPerUnit, perUnitAfterDpi;
  auto insertDialog = [&](QWidget* d) {
    name = Child<QLabel>(d, 102)->text();
    firstOnScreen = Child<QCheckBox>(d, 106)->isChecked() && Child<QCheckBox>(d, 110)->isChecked();
    fieldsOff = !Child<QLineEdit>(d, 107)->isEnabled() && !Child<QLineEdit>(d, 111)->isEnabled();
    // The boxes must be cleared before anything is typed, since the fields are disabled while "on
    // screen" is checked and would ignore the keys.
    Child<QCheckBox>(d, 106)->click();
    Child<QCheckBox>(d, 110)->click();
    Retype(d, 107, "5");
    Retype(d, 108, "6");
    Retype(d, 111, "100000");
    perUnitAfterDpi = Field(d, 112);
    Retype(d, 112, "254");
    dpiAfterPerUnit = Field(d, 111);
    // The last value typed decides the scale: 400 pixels at 10 a unit make a width of 40.
    Retype(d, 112, "10");
    dt::Click(d, 1);
  };
  // Both waits are armed before the command starts, because Enter does not return until the
  // dialogs have closed. Each answers to its own number, so the order of arming does not matter.
  WhenDialog(1962, insertDialog);
  WhenDialog(1961, [&](QWidget* manager) {
    // The first image's row of the grid list (a header of 20 pixels, rows of 18).
    QTest::mouseClick(Child<QWidget>(manager, 101), Qt::LeftButton, {}, QPoint(10, 20 + 9));
    dt::Click(manager, 109);
  });
  Type("IMAGE");
  Enter();
  EXPECT_EQ(name, QStringLiteral("photo"));
  EXPECT_TRUE(firstOnScreen) << "both picked on screen the first time";
  EXPECT_TRUE(fieldsOff);
  EXPECT_EQ(perUnitAfterDpi, QStringLiteral("*"));
  EXPECT_EQ(dpiAfterPerUnit, QStringLiteral("6451.6"));
  EXPECT_EQ(win->RunningCommand(), nullptr) << "both typed: inserted at once";
  const auto refs = Refs();
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0]->Image(), image);
  // The typed point is the lower left corner of the placed picture.
  EXPECT_NEAR(refs[0]->extents.xMin, 5, 1e-9);
  EXPECT_NEAR(refs[0]->extents.yMin, 6, 1e-9);
  EXPECT_NEAR(refs[0]->width, 40, 1e-6) << "10 pixels a unit: 254 dpi";
  EXPECT_NEAR(refs[0]->height, 20, 1e-6);

  // The next run offers the last values; Cancel inserts nothing.
  QString offeredX;
  WhenDialog(1962, [&](QWidget* d) {
    offeredX = Field(d, 107);
    dt::Click(d, 2);
  });
  WhenDialog(1961, [&](QWidget* manager) { dt::Click(manager, 109); });
  win->ExecCommand(CCmd_IMAGE::kId, 0);
  EXPECT_EQ(offeredX, QStringLiteral("5.0"));
  EXPECT_EQ(Refs().size(), 1u);
}

// The check boxes and a dpi in range go into the command's record as they are
// changed, so a cancelled dialog leaves them for the next IMAGE; an out-of-range
// dpi is not taken.
TEST_F(ImagePlacingTest, OnScreenSwitchesAndTypedDpiStayAfterCancel) {
  struct Shown {
    bool pointOnScreen = false, scaleOnScreen = false;
    QString dpi, perUnit;
  };
  auto run = [&](const std::function<void(QWidget*)>& edit) {
    Shown shown;
    // The fields are read before the edit, so each run reports what the previous one left in the
    // record.
    WhenDialog(1962, [&, edit](QWidget* d) {
      shown.pointOnScreen = Child<QCheckBox>(d, 106)->isChecked();
      shown.scaleOnScreen = Child<QCheckBox>(d, 110)->isChecked();
      shown.dpi = Field(d, 111);
      shown.perUnit = Field(d, 112);
      edit(d);
      dt::Click(d, 2);
    });
    WhenDialog(1961, [&](QWidget* manager) {
      QTest::mouseClick(Child<QWidget>(manager, 101), Qt::LeftButton, {}, QPoint(10, 20 + 9));
      dt::Click(manager, 109);
    });
    Type("IMAGE");
    Enter();
    EXPECT_EQ(win->RunningCommand(), nullptr) << "Cancel ends the command";
    return shown;
  };
  const Shown first = run([&](QWidget* d) {
    Child<QCheckBox>(d, 106)->click();  // the point is typed now
    Child<QCheckBox>(d, 110)->click();  // so is the scale
    Retype(d, 111, "600");
  });
  EXPECT_TRUE(first.pointOnScreen);
  EXPECT_TRUE(first.scaleOnScreen);
  EXPECT_EQ(first.dpi, QStringLiteral("300.0"));
  const Shown second = run([&](QWidget* d) {
    Child<QCheckBox>(d, 110)->click();  // back to picking the scale
    Retype(d, 111, "0");                // out of range: the dpi stays 600
  });
  EXPECT_FALSE(second.pointOnScreen);
  EXPECT_FALSE(second.scaleOnScreen);
  EXPECT_EQ(second.dpi, QStringLiteral("600.0"));
  // 600 / 25.4 = 23.622047, so the second field is filled from the kept dpi when the dialog opens.
  EXPECT_EQ(second.perUnit, QStringLiteral("23.622047"));
  // Changes nothing and just reads what the second run left.
  const Shown third = run([](QWidget*) {});
  EXPECT_FALSE(third.pointOnScreen);
  EXPECT_TRUE(third.scaleOnScreen);
  EXPECT_EQ(third.dpi, QStringLiteral("600.0"));
  EXPECT_TRUE(Refs().empty());
}

TEST_F(ImagePlacingTest, ImagePositionPutsTheTwoPointsWhereTyped) {
  // Width 10 for a 2 : 1 picture gives height 5 and a centre at (5, 2.5).
  GxDbImageRef* ref = AddImageRef(ms, image, {0, 0}, 10, 0, true);
  ASSERT_NE(ref, nullptr);
  auto run = [&](bool confirm) {
    ms->SelectEntity(ref, true);
    Type("IMGPOS");
    Enter();
    // The two source points are 10 apart along the lower edge; the dialog then supplies their
    // targets, (100, 50) and (100, 70).
    Click({0, 0});
    Click({10, 0});
    // The menu answer and the dialog step must both be ready before the right click, which opens
    // the menu and then the dialog.
    menu.answers = {1};
    WhenModal([&](QWidget* d) {
      Retype(d, 102, "100");
      Retype(d, 103, "50");
      Retype(d, 105, "100");
      Retype(d, 106, "70");
      dt::Click(d, confirm ? 1 : 2);
    });
    RightClick({50, 100});
  };
  run(false);
  EXPECT_NEAR(ref->centre.x, 5, 1e-9) << "cancelled: nothing moves";
  EXPECT_EQ(win->RunningCommand(), nullptr);
  run(true);
  EXPECT_NEAR(ref->width, 20, 1e-9) << "10 apart onto 20 apart";
  EXPECT_NEAR(ref->height, 10, 1e-9);
  EXPECT_NEAR(ref->rotation, M_PI / 2, 1e-9) << "pointing up";
  // The centre lies (5, 2.5) from the first point. Doubled that is (10, 5), turned a quarter left
  // (-5, 10), and added to (100, 50) it gives (95, 60).
  EXPECT_NEAR(ref->centre.x, 95, 1e-9);
  EXPECT_NEAR(ref->centre.y, 60, 1e-9);
}

TEST_F(ImagePlacingTest, ImageResolutionResamplesTheSelectedReference) {
  GxDbImageRef* ref = AddImageRef(ms, image, {0, 0}, 40, 0, true);
  ASSERT_NE(ref, nullptr);
  ms->SelectEntity(ref, true);
  QString source, size, height, unitWidth;
  bool methodOffAtFirst = false, methodOnAfter = false;
  WhenModal([&](QWidget* d) {
    source = Child<QLabel>(d, 103)->text();
    size = Field(d, 113);
    // The method is off while the pixels equal the picture's own 400 x 200, and comes on once 200
    // is typed.
    methodOffAtFirst = !Child<QComboBox>(d, 143)->isEnabled();
    Retype(d, 124, "200");
    height = Field(d, 127);
    unitWidth = Field(d, 125);
    size += QStringLiteral(" -> ") + Field(d, 113);
    methodOnAfter = Child<QComboBox>(d, 143)->isEnabled();
    auto* method = Child<QComboBox>(d, 143);
    method->setCurrentIndex(1);
    // Setting the index from code does not emit activated, so the signal is sent by hand as a
    // user's choice would.
    emit method->activated(1);
    dt::Click(d, 1);
  });
  win->ExecCommand(331, 0);
  EXPECT_EQ(source, QStringLiteral("400 x 200"));
  EXPECT_EQ(size, QStringLiteral("0.1 -> 0.2"));
  EXPECT_EQ(height, QStringLiteral("100"));
  EXPECT_EQ(unitWidth, QStringLiteral("40.0"));
  EXPECT_TRUE(methodOffAtFirst);
  EXPECT_TRUE(methodOnAfter);
  EXPECT_EQ(ref->targetWidth, 200u);
  EXPECT_EQ(ref->targetHeight, 100u);
  EXPECT_EQ(ref->filter, 1);
  EXPECT_NEAR(ref->width, 40, 1e-9) << "the placed size stays";

  // Without the proportion flag the width follows the pixels at the same size.
  WhenModal([&](QWidget* d) {
    EXPECT_EQ(Field(d, 124), QStringLiteral("200")) << "opens on the resampled pixels";
    Child<QCheckBox>(d, 141)->click();
    // The pixel size is 0.2 since the first resampling, so 100 pixels now cover 20 units.
    Retype(d, 124, "100");
    unitWidth = Field(d, 125);
    dt::Click(d, 1);
  });
  ms->SelectEntity(ref, true);
  win->ExecCommand(331, 0);
  EXPECT_EQ(unitWidth, QStringLiteral("20.0"));
  EXPECT_FALSE(ResolutionProportional()) << "kept for the next opening";
  EXPECT_EQ(ref->targetWidth, 100u);
  EXPECT_NEAR(ref->width, 20, 1e-9);

  // Cancel leaves the reference as it is.
  WhenModal([&](QWidget* d) {
    // An edit stays in the dialog's own values until OK, so the reference must still have its 100
    // pixels afterwards.
    Retype(d, 124, "50");
    dt::Click(d, 2);
  });
  ms->SelectEntity(ref, true);
  win->ExecCommand(331, 0);
  EXPECT_EQ(ref->targetWidth, 100u);
}

}  // namespace
}  // namespace gx::dlg
