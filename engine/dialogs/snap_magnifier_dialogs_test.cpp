// The object snap, magnifier and line array dialogs opened by the view's commands
// and driven as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <set>
#include <QSlider>

#include "engine/api/library_settings.h"
#include "engine/api/window/window_test_support.h"
#include "engine/dialogs/dialog_install.h"
#include "engine/dialogs/dialog_test_support.h"
#include "engine/dialogs/snap_magnifier_dialogs.h"

namespace gx::dlg {
namespace {

using namespace gx::dlg::test;

// Each test starts from a window whose engine dialogs are installed and whose model is shown at
// unit scale. The base SetUp runs first because the later steps work on the window and drawing it
// makes.
class SnapMagnifierTest : public gx::test::WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    InstallEngineDialogs();
    ShowModelAtUnitScale();
  }
};

// WhenModal is armed before ExecCommand, as in the other tests: the command does not return until
// its dialog ends, so the clicks have to be waiting already. Visibility is read inside the
// callback, while the dialog is still open.
TEST_F(SnapMagnifierTest, HelpIsThereWithoutAHostHelpProcedure) {
  bool helpShown = false;
  WhenModal([&](QWidget* d) {
    helpShown = Child(d, 9) && Child(d, 9)->isVisible();
    Click(d, 2);
  });
  W().ExecCommand(102, 0);
  EXPECT_TRUE(helpShown);
}

TEST_F(SnapMagnifierTest, SelectAllAndClearAllSetTheBoxesAndOnlyOkKeepsThem) {
  GxOsnapPrm& record = *W().osnapPrm;
  record.modes = 0x2;
  record.modes2 = 7;
  Library().osnapMarkerSize = 6;
  // Cancel (2) comes before OK (1), so the second pass still starts from the record values 0x2 and
  // 7 set above.
  for (int end : {2, 1}) {
    int checkedAfterAll = -1, checkedAfterClear = -1;
    WhenModal([&](QWidget* d) {
      // Counts the ticked boxes among ids 111 to 120, giving 10 after select all and 0 after clear
      // all.
      auto count = [d] {
        int n = 0;
        for (int id = 111; id <= 120; ++id) n += Child<QCheckBox>(d, id)->isChecked() ? 1 : 0;
        return n;
      };
      Click(d, 103);
      checkedAfterAll = count();
      Click(d, 102);
      checkedAfterClear = count();
      Click(d, 111);  // endpoint back on
      Child<QSlider>(d, 223)->setValue(11);
      Click(d, end);
    });
    W().ExecCommand(102, 0);
    EXPECT_EQ(checkedAfterAll, 10);
    EXPECT_EQ(checkedAfterClear, 0);
    // The marker size follows the bar at once, whatever the end.
    EXPECT_EQ(Library().osnapMarkerSize, 11);
    if (end == 2) {
      EXPECT_EQ(record.modes, 0x2u);
      EXPECT_EQ(record.modes2, 7u);
    }
  }
  // After OK only box 111 is on, and its bit is 0x2, the value modes began with. The fall of
  // modes2 from 7 to 0 is therefore what shows that the edited copy was taken over.
  EXPECT_EQ(record.modes, 0x2u);
  EXPECT_EQ(record.modes2, 0u);
}

TEST_F(SnapMagnifierTest, ThePreviewsFollowTheBarsAndEachModeShowsItsGlyph) {
  Library().osnapMarkerSize = 6;
  Library().osnapMarkerColor = 0x0000FF;  // red in the low byte
  Library().osnapApertureSize = 8;
  QImage before, after, aperture, glyphs[10];
  WhenModal([&](QWidget* d) {
    // The pictures are grabbed inside the callback because the preview widgets exist only while
    // the dialog does. The second grab follows setValue directly, so it shows the new size only if
    // the preview needs no further event.
    before = Child<QWidget>(d, 222)->grab().toImage();
    Child<QSlider>(d, 223)->setValue(10);
    after = Child<QWidget>(d, 222)->grab().toImage();
    aperture = Child<QWidget>(d, 232)->grab().toImage();
    for (int i = 0; i < 10; ++i)
      if (QWidget* g = Child<QWidget>(d, 131 + i)) glyphs[i] = g->grab().toImage();
    Click(d, 2);
  });
  W().ExecCommand(102, 0);
  ASSERT_EQ(before.size(), QSize(40, 40));
  const QColor red(255, 0, 0);
  // The picture is 40 by 40 with its centre at 20, so half size 6 puts the right edge at x = 26
  // and half size 10 puts it at x = 30.
  EXPECT_EQ(before.pixelColor(26, 20), red) << "the square's right edge at half size 6";
  EXPECT_NE(before.pixelColor(30, 20), red);
  EXPECT_EQ(after.pixelColor(30, 20), red) << "repainted at once at 10";
  EXPECT_NE(after.pixelColor(26, 20), red);
  int marks = 0;
  // The top left pixel stands for the background, and every pixel that differs from it counts as
  // drawn.
  for (int y = 0; y < aperture.height(); ++y)
    for (int x = 0; x < aperture.width(); ++x) marks += aperture.pixel(x, y) != aperture.pixel(0, 0) ? 1 : 0;
  EXPECT_GT(marks, 0) << "the aperture corners are drawn";
  std::set<QByteArray> distinct;
  for (int i = 0; i < 10; ++i) {
    ASSERT_FALSE(glyphs[i].isNull()) << "glyph " << 131 + i;
    int black = 0;
    for (int y = 0; y < glyphs[i].height(); ++y)
      for (int x = 0; x < glyphs[i].width(); ++x) black += glyphs[i].pixelColor(x, y) == QColor(0, 0, 0) ? 1 : 0;
    EXPECT_GT(black, 0) << "glyph " << 131 + i;
    // One common pixel format makes the raw bytes comparable, so two glyphs that look alike would
    // collapse into one entry of the set.
    const QImage rgb = glyphs[i].convertToFormat(QImage::Format_RGB32);
    distinct.insert(QByteArray(reinterpret_cast<const char*>(rgb.constBits()), int(rgb.sizeInBytes())));
  }
  EXPECT_EQ(distinct.size(), 10u) << "every mode has a glyph of its own";
}

TEST_F(SnapMagnifierTest, MagnifierSizesOutsideTheirRangeKeepTheOldOnes) {
  // The cases build on each other, as each starts from the sizes the one before left. In the
  // first, 40 is below 50 and the valid height 300 is dropped with it, so both stay 200. In the
  // third, the unreadable width also keeps the height at 300, yet step 5 is stored. The last shows
  // that 500 and 50 themselves are accepted.
  const struct {
    const char *w, *h;
    int zoomRow;
    int wAfter, hAfter, stepAfter;
  } cases[] = {{"40", "300", 3, 200, 200, 3}, {"200", "300", 3, 200, 300, 3}, {"x", "250", 5, 200, 300, 5},
               {"500", "50", 0, 500, 50, 0}};
  for (const auto& c : cases) {
    QString zoomText;
    WhenModal([&](QWidget* d) {
      Type(d, 103, QString::fromUtf8(c.w));
      Type(d, 105, QString::fromUtf8(c.h));
      auto* zoom = Child<QComboBox>(d, 107);
      zoom->setCurrentIndex(c.zoomRow);
      zoomText = zoom->currentText();
      Click(d, 1);
    });
    W().ExecCommand(433, 0);
    EXPECT_EQ(W().Magnifier().width, c.wAfter) << c.w;
    EXPECT_EQ(W().Magnifier().height, c.hAfter) << c.h;
    EXPECT_EQ(W().Magnifier().step, c.stepAfter);
    if (c.zoomRow == 3) {
      EXPECT_EQ(zoomText, QStringLiteral("x 10"));
    }
  }
}

TEST_F(SnapMagnifierTest, TheLineArrayFormChangesNothing) {
  AddLine({0, 0}, {10, 10});
  // Counted after the line is added, so the comparison below sees only what the form does on OK
  // with 5 and 3 typed in.
  const int before = model->CountEntities();
  QString title;
  WhenModal([&](QWidget* d) {
    title = d->windowTitle();
    Type(d, 112, QStringLiteral("5"));
    Type(d, 116, QStringLiteral("3"));
    Click(d, 1);
  });
  W().ExecCommand(204, 0);
  EXPECT_EQ(title.isEmpty(), false);
  EXPECT_EQ(model->CountEntities(), before);
}

}  // namespace
}  // namespace gx::dlg
