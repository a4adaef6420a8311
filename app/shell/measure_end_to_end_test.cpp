// The ribbon's measure command (测量距离) as the operator uses it: pressed once more
// while it measures, it measures anew, and its menu's exits still end it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <vector>

#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "engine/api/vextral64.h"

namespace {

constexpr int kMeasureButton = 32911;
// The engine window's running command (a handle; null when none runs).
constexpr int kMeasureRunningCommand = 358;
// The window's cancel of whatever command runs.
constexpr int kMeasureCancel = 1003;

class MeasureEndToEnd : public shell::test::QuietProgramTest {};

// The menu that is open now, or null.
QMenu* OpenMeasureMenu() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
  return nullptr;
}

// Its items without the separators, in order.
std::vector<QAction*> MeasureMenuItems(QMenu& menu) {
  std::vector<QAction*> items;
  for (QAction* action : menu.actions())
    if (!action->isSeparator()) items.push_back(action);
  return items;
}

TEST_F(MeasureEndToEnd, PressedAgainWhileMeasuringItStillEndsByItsMenu) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(shell::test::LogIn(frame, kLevelOperator));
  const std::string gerber =
      (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  frame.resize(1400, 900);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QToolButton* measure = frame.Ribbon()->Button(kMeasureButton);
  ASSERT_NE(measure, nullptr);
  QWidget* canvas = shell::test::EngineWidget(program->View());
  ASSERT_NE(canvas, nullptr);
  const GxEngineHandle window = program->App().LayerTable().Window();
  ASSERT_NE(window, nullptr);

  // The menu's last two items: 退出 (the lines stay) and 退出并清除 (they go).
  for (const int fromEnd : {2, 1}) {
    SCOPED_TRACE(fromEnd);
    bool secondReturned = false, menuShown = false, rescued = false;
    // Should the menu not end it, the host's cancel does, so that the test ends.
    QTimer rescue;
    QObject::connect(&rescue, &QTimer::timeout, [&] {
      rescued = true;
      gxWndExeCommand(window, kMeasureCancel, 0);
    });
    QTimer menuWatch;
    QObject::connect(&menuWatch, &QTimer::timeout, [&] {
      QMenu* menu = OpenMeasureMenu();
      if (!menu) return;
      menuWatch.stop();
      const std::vector<QAction*> items = MeasureMenuItems(*menu);
      if (items.size() < 2) {
        menu->hide();
        return;
      }
      menuShown = true;
      menu->setActiveAction(items[items.size() - static_cast<std::size_t>(fromEnd)]);
      QTest::keyClick(menu, Qt::Key_Return);
    });
    // Inside the first run: a point measured, the button pressed once more, and in
    // that second run a point, a right click and the exit from the menu.
    QTimer::singleShot(0, [&] {
      QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center());
      QTimer::singleShot(0, [&] {
        QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->rect().center() + QPoint(40, 0));
        menuWatch.start(5);
        QTest::mouseClick(canvas, Qt::RightButton, {}, canvas->rect().center() + QPoint(60, 30));
      });
      rescue.start(10000);
      QTest::mouseClick(measure, Qt::LeftButton);
      secondReturned = true;
    });
    QTest::mouseClick(measure, Qt::LeftButton);
    rescue.stop();
    menuWatch.stop();
    EXPECT_TRUE(secondReturned);
    EXPECT_TRUE(menuShown) << "no measure menu";
    EXPECT_FALSE(rescued) << "the menu's exit did not end the command; the cancel had to";
    EXPECT_EQ(gxPropGetHandle(window, kMeasureRunningCommand), nullptr);
  }
  // Nothing keeps running: pressed once and left by its menu, it ends at once.
  bool rescued = false;
  QTimer rescue;
  QObject::connect(&rescue, &QTimer::timeout, [&] {
    rescued = true;
    gxWndExeCommand(window, kMeasureCancel, 0);
  });
  QTimer menuWatch;
  QObject::connect(&menuWatch, &QTimer::timeout, [&] {
    if (QMenu* menu = OpenMeasureMenu()) {
      menuWatch.stop();
      menu->setActiveAction(MeasureMenuItems(*menu).back());
      QTest::keyClick(menu, Qt::Key_Return);
    }
  });
  QTimer::singleShot(0, [&] {
    rescue.start(10000);
    menuWatch.start(5);
    QTest::mouseClick(canvas, Qt::RightButton, {}, canvas->rect().center());
  });
  QTest::mouseClick(measure, Qt::LeftButton);
  EXPECT_FALSE(rescued);
  EXPECT_EQ(gxPropGetHandle(window, kMeasureRunningCommand), nullptr);
}

}  // namespace
