// The ribbon's customisation as the operator reaches it: a right click on the ribbon
// offers "customise", the window lists the ribbon's commands, the chosen ones appear on
// the quick-access bar beside the tabs, work from there, and are there again at the next
// start; Cancel changes nothing.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/executor/cutter.h"
#include "app/motion/vision_device.h"
#include "app/res/view_commands.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/ribbon_quick_access.h"
#include "platform/core/profile.h"
#include "platform/vision/ir_dialog.h"

namespace {

using shell::test::WaitUntil;

// Right-clicks the widget as the window system does: a context-menu event at a point.
void RightClick(QWidget* w, QPoint at) {
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &click);
}

// Runs the ribbon menu's "customise" entry and answers the window that opens: the
// commands to check (others are cleared), then OK or Cancel. The list's texts go to *shown.
bool Customise(CFrameRibbon& ribbon, const std::vector<int>& check, bool ok, QStringList* shown = nullptr) {
  RightClick(ribbon.tabBar(), ribbon.tabBar()->tabRect(0).center());
  QMenu* menu = ribbon.ContextMenu();
  if (!menu || !menu->isVisible()) return false;
  QAction* customise = menu->findChild<QAction*>(QString::number(ID_RIBBON_CUSTOMISE));
  if (!customise) return false;
  bool answered = false;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<CRibbonCustomiseDlg*>(QApplication::activeModalWidget());
    if (!dialog || answered) return;
    answered = true;
    auto* list = dialog->findChild<QListWidget*>("RibbonCommands");
    for (int i = 0; list && i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      if (shown) shown->push_back(item->text());
      const bool on = std::find(check.begin(), check.end(), item->data(Qt::UserRole).toInt()) != check.end();
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(ok ? "1" : "2"), Qt::LeftButton);
  });
  answer.start(10);
  customise->trigger();
  menu->close();
  return WaitUntil([&] { return answered && !QApplication::activeModalWidget(); }, 10000);
}

class RibbonCustomiseEndToEnd : public shell::test::QuietProgramTest {};

TEST_F(RibbonCustomiseEndToEnd, ChosenCommandsStandOnTheQuickAccessBarAndStayForTheNextStart) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  program->Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  CFrameRibbon& ribbon = *program->Frame().Ribbon();
  CQuickAccessBar* bar = program->Frame().QuickAccess();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Commands().empty()) << "nothing on the bar at first";
  EXPECT_EQ(ribbon.cornerWidget(Qt::TopRightCorner), bar) << "beside the tabs";

  QStringList listed;
  ASSERT_TRUE(Customise(ribbon, {ID_CAMERA, ID_FILL}, true, &listed));
  EXPECT_EQ(ribbon.ContextMenu()->findChild<QAction*>(QString::number(ID_RIBBON_CUSTOMISE))->text().toStdString(),
            "自定义快速访问工具栏(&C)...");
  EXPECT_TRUE(listed.contains("显示相机"));
  EXPECT_TRUE(listed.contains("填充"));
  EXPECT_EQ(listed.removeDuplicates(), 0) << "each command once";
  ASSERT_EQ(bar->Commands(), (std::vector<int>{ID_CAMERA, ID_FILL})) << "in the ribbon's order";
  auto* camera = bar->findChild<QToolButton*>(QString::number(ID_CAMERA));
  ASSERT_NE(camera, nullptr);
  EXPECT_EQ(camera->text().toStdString(), "显示相机");
  EXPECT_EQ(platform::profile::GetString(home / "Corvane.ini", "Settings", "QuickAccessCommands", ""),
            std::to_string(ID_CAMERA) + "," + std::to_string(ID_FILL));

  // The bar's button runs the command: the camera's window comes up.
  auto* vision = dynamic_cast<IR_LMI_HEXSIGHT*>(program->App().Cutter().Vision());
  ASSERT_TRUE(vision && vision->Window());
  ASSERT_FALSE(vision->Window()->Shown());
  QTest::mouseClick(camera, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return vision->Window()->Shown(); }, 5000));

  // Cancel keeps the bar as it was.
  ASSERT_TRUE(Customise(ribbon, {}, false));
  EXPECT_EQ(bar->Commands(), (std::vector<int>{ID_CAMERA, ID_FILL}));

  // The next start shows the same bar.
  program->Frame().m_bExitWithoutAsking = 1;
  program.reset();
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_NE(program->Frame().QuickAccess(), nullptr);
  EXPECT_EQ(program->Frame().QuickAccess()->Commands(), (std::vector<int>{ID_CAMERA, ID_FILL}));
}

// The ribbon's menu entry and the window speak the interface language.
TEST(RibbonCustomiseTexts, MenuAndWindowInTheThreeLanguages) {
  shell::test::App();
  struct TCase {
    int language;
    const char* entry;
    const char* title;
    const char* ok;
  };
  for (const TCase& c : {TCase{1, "自定义快速访问工具栏(&C)...", "自定义快速访问工具栏", "确定"},
                         TCase{2, "自訂快速存取工具列(&C)...", "自訂快速存取工具列", "確定"},
                         TCase{0, "Customize Quick Access Toolbar(&C)...", "Customize Quick Access Toolbar", "OK"}}) {
    SCOPED_TRACE(c.language);
    CFrameRibbon ribbon(c.language);
    ribbon.Build(DefaultRibbonLayout());
    int sent = 0;
    ribbon.onCommand = [&sent](int id) { sent = id; };
    RightClick(&ribbon, QPoint(5, 5));
    ASSERT_NE(ribbon.ContextMenu(), nullptr);
    QAction* entry = ribbon.ContextMenu()->findChild<QAction*>(QString::number(ID_RIBBON_CUSTOMISE));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text().toStdString(), c.entry);
    entry->trigger();
    ribbon.ContextMenu()->close();
    EXPECT_TRUE(WaitUntil([&] { return sent == ID_RIBBON_CUSTOMISE; }, 2000)) << "the entry sends 156";
    CRibbonCustomiseDlg dialog(RibbonCommands(ribbon), {}, c.language);
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    EXPECT_EQ(dialog.findChild<QAbstractButton*>("1")->text().toStdString(), c.ok);
  }
}

}  // namespace
