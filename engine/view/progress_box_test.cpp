/*
 * These tests drive the progress popups through their public interface with real Qt widgets. Each
 * one calls TestApp first, because a QWidget needs a running application object. The box tests
 * follow one cycle: Create, SetRange, Step or SetPos, then Close, reading the outcome from the
 * getters. The last test takes the indirect way, where loading a raster file opens the box by
 * itself and an event filter on the application notes what was shown.
 */
#include "engine/view/progress_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "engine/database/drawing.h"
#include "engine/raster/big_raster.h"
#include "engine/view/view_test_support.h"

namespace {

TEST(ProgressBoxTest, SizeIsClampedAndTheBoxCentresOverItsParent) {
  TestApp();
  QWidget parent;
  parent.setGeometry(100, 100, 800, 600);
  parent.show();
  CProgressBox box;
  // Both sizes lie outside the limits: width 100 is raised to 150 and height 600 is lowered to
  // 500.
  ASSERT_TRUE(box.Create(&parent, 100, 600, u"Loading"));
  EXPECT_TRUE(box.IsOpen());
  EXPECT_EQ(box.Width(), 150);
  EXPECT_EQ(box.Height(), 500);
  EXPECT_EQ(box.Title(), u"Loading");
  EXPECT_EQ(box.GetOpenParent(), &parent);
  box.Close();
  EXPECT_FALSE(box.IsOpen());
  EXPECT_TRUE(box.Title().empty());
}

TEST(ProgressBoxTest, TheBoxCentresOverTheViewItIsGivenNotItsMainWindow) {
  TestApp();
  QWidget main;
  main.setGeometry(100, 100, 800, 600);
  QWidget view(&main);
  view.setGeometry(500, 400, 200, 100);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  CProgressBox box;
  ASSERT_TRUE(box.Create(&view, 160, 60, u"Loading"));
  QWidget* shown = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QStringLiteral("ProgressBox") && w->isVisible()) shown = w;
  ASSERT_NE(shown, nullptr);
  // The view is 200 x 100, so its centre is at (100, 50). The box is 160 x 60, hence the halves 80
  // and 30 below; 2 pixels of play are allowed.
  const QPoint viewCentre = view.mapToGlobal(QPoint(100, 50));
  EXPECT_NEAR(shown->pos().x() + 80, viewCentre.x(), 2);
  EXPECT_NEAR(shown->pos().y() + 30, viewCentre.y(), 2);
  box.Close();
}

TEST(ProgressBoxTest, PercentageRepaintsOnlyWhenItGrows) {
  TestApp();
  CProgressBox box;
  ASSERT_TRUE(box.Create(nullptr, 300, 90, u""));
  box.SetRange(0, 100);
  // Both ends count: 100 - 0 + 1 = 101.
  EXPECT_EQ(box.Span(), 101);
  for (int i = 0; i < 50; ++i) box.Step();
  EXPECT_EQ(box.ShownPercent(), 50);
  EXPECT_EQ(box.BarText(), u"50%");
  int repainted = 0;
  int quiet = 0;
  // The conditional picks which counter is incremented, so the two must add up to the 50 steps.
  for (int i = 0; i < 50; ++i) (box.Step() ? repainted : quiet)++;
  EXPECT_EQ(box.ShownPercent(), 99);
  EXPECT_EQ(box.BarRight(300), 300 - 12);  // full bar from 99%
  EXPECT_GT(quiet, 0);
  EXPECT_EQ(repainted + quiet, 50);
  // False does not mean that the position was refused: 100 is stored all the same, as the next
  // check shows.
  EXPECT_FALSE(box.SetPos(100));  // the high end is outside
  EXPECT_EQ(box.Position(), 100);
  EXPECT_FALSE(box.SetPos(10));  // a position inside: set, but 10% shows nothing new
  EXPECT_EQ(box.Position(), 10);
  box.Close();
}

TEST(ProgressBoxTest, EqualEndsCountInUnits) {
  TestApp();
  CProgressBox box;
  ASSERT_TRUE(box.Create(nullptr, 300, 90, u"Sorting"));
  // Equal ends are not kept as a range: 7 becomes the unit and the range goes back to 0..1. Three
  // steps then read 3 * 7 = 21, and there is no bar.
  box.SetRange(7, 7);
  EXPECT_TRUE(box.CountMode());
  EXPECT_EQ(box.CountUnit(), 7);
  EXPECT_EQ(box.Low(), 0);
  EXPECT_EQ(box.High(), 1);
  const int paints = box.Paints();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(box.Step());
  EXPECT_EQ(box.Paints(), paints + 3);
  EXPECT_EQ(box.BarText(), u"21");
  EXPECT_EQ(box.BarRight(300), 0);
  box.Close();
  EXPECT_FALSE(box.Step());  // closed
}

TEST(ProgressBoxTest, ClicksOnTheBoxDoNothingAndCancelOnlySetsItsFlag) {
  TestApp();
  CProgressBox box;
  ASSERT_TRUE(box.Create(nullptr, 300, 90, u"x"));
  auto* w = static_cast<QWidget*>(box.Window());
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(box.IsOpen());
  box.Close();

  CProgressWnd wnd;
  ASSERT_TRUE(wnd.Create(nullptr, u"Triangulation"));
  EXPECT_FALSE(wnd.Create(nullptr, u"again"));
  wnd.SetTexts(u"one", std::u16string(100, u'x'), u"three");
  EXPECT_EQ(wnd.Line(1).size(), 63u);
  auto* cancel = static_cast<QWidget*>(wnd.Window())->findChild<QPushButton*>(QStringLiteral("101"));
  ASSERT_NE(cancel, nullptr);
  // The button is 100 wide in a window of 300, so it starts at 100 to be centred; its top is at
  // 150 - 32 = 118.
  EXPECT_EQ(cancel->geometry(), QRect(100, 150 - 32, 100, 24));
  EXPECT_FALSE(wnd.Cancelled());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(wnd.Cancelled());
  EXPECT_TRUE(wnd.Exists());
  EXPECT_TRUE(wnd.Destroy());
  EXPECT_FALSE(wnd.Destroy());
  // The flag outlives the window, so an operation can still ask after Destroy whether it was
  // cancelled.
  EXPECT_TRUE(wnd.Cancelled());  // until the next Create
}

// Reading a big raster file shows the "Loading image..." box, 370 x 110, titled with
// the file's name.
class ShownBoxes : public QObject {
 public:
  // A filter on the application object sees the events of its widgets, so the box is caught
  // without a pointer to it.
  ShownBoxes() { qApp->installEventFilter(this); }
  ~ShownBoxes() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (e->type() == QEvent::Show && w && w->objectName() == QStringLiteral("ProgressBox"))
      shown.push_back({w->windowTitle(), w->size()});
    // False lets the event go on to its receiver; the filter only watches.
    return false;
  }
  std::vector<std::pair<QString, QSize>> shown;
};

TEST(ProgressBoxTest, ABigRasterFileShowsItsLoadingBox) {
  TestApp();
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bri-box-" + std::to_string(QCoreApplication::applicationPid()));
  std::filesystem::create_directories(dir);
  CBriImage image;
  ASSERT_TRUE(image.Create(0, 0, 1, 300, 200));
  const std::u16string path = (dir / "ground.bri").u16string();
  ASSERT_TRUE(image.SaveFile(path));
  InstallBriLoadBox();
  GxDrawing drawing;
  drawing.InitNew();
  GxDbBRI bri(drawing.ModelSpace());
  ShownBoxes boxes;
  EXPECT_TRUE(bri.LoadFile(path));
  // The maker is global to the process, so it is taken out again before later tests load files.
  // The folder is also removed before the checks, since a failing ASSERT leaves the test at once.
  SetBriLoadBoxMaker(nullptr);
  std::filesystem::remove_all(dir);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].first, QStringLiteral("ground.bri"));
  EXPECT_EQ(boxes.shown[0].second, QSize(370, 110));
}

}  // namespace
