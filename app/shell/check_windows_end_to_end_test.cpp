// The global parameter page and the machine check windows in the running program:
// Corvane on the simulated machine's data root, driven from the ribbon as the
// technician does.

// The factory header first: it declares a member named Handle, which the OpenCASCADE
// Handle() macro of other headers would rewrite.
#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/process/process_dialog.h"
#include "app/res/view_commands.h"
#include "app/settings/global_para_page.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/profile.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace {

class CheckWindowsEndToEnd : public shell::test::ProgramTest {
 protected:
  void TearDown() override {
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    ProgramTest::TearDown();
  }
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    return root->findChild<T*>(QString::number(id));
  }
  std::string Global(const char* key) const {
    return platform::profile::GetString(home / "GlobalPara.ini", "SYSTEM", key, "<none>");
  }
};

// Ribbon "Layer parameter", first tab: the page is editable for the administrator, its
// save (through the layer window's Save) reaches GlobalPara.ini and the panel's two
// switches, a refused number spoils the success notice and changes nothing, and its
// Sky Mark button opens the scanner type's sky-writing window once.
TEST_F(CheckWindowsEndToEnd, TheLayerWindowsGlobalTabSavesTheSwitchesAndOpensItsWindows) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  auto* factory = program.Frame().findChild<CFactoryServices*>();
  factory->Records().Rights.SetLevel(USER_ADMIN);
  CCorvaneView& view = program.View();
  view.Dispatch(ID_LAYER_PARA);
  auto* dialog = dynamic_cast<CLayerParaDlg*>(view.Dialogs().Find("CLayerParaDlg"));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  auto* page = qobject_cast<CGlobalParaPage*>(dialog->Tabs()->widget(0));
  ASSERT_NE(page, nullptr) << "the first tab is the global parameter page";
  QTest::mouseClick(dialog->Tabs()->tabBar(), Qt::LeftButton, {}, dialog->Tabs()->tabBar()->tabRect(0).center());
  ASSERT_EQ(dialog->Tabs()->currentIndex(), 0);
  ASSERT_TRUE(page->isVisible());

  auto* all = Find<QCheckBox>(page, 1869);
  ASSERT_TRUE(all->isEnabled()) << "editable for right 101 while no job runs";
  const bool wasAll = all->isChecked();
  QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(5, all->height() / 2));
  ASSERT_NE(all->isChecked(), wasAll);
  auto* delay = Find<QLineEdit>(page, 1224);
  delay->selectAll();
  QTest::keyClicks(delay, "600");
  QTest::mouseClick(Find<QPushButton>(dialog, 1772), Qt::LeftButton);
  EXPECT_EQ(Global("NoAllProcess"), wasAll ? "0" : "1");
  EXPECT_EQ(Global("RecognizeDelay"), "600.0000");
  auto* panelAll = qobject_cast<QCheckBox*>(program.Frame().Panel()->Control(1869));
  ASSERT_NE(panelAll, nullptr);
  EXPECT_EQ(panelAll->isChecked(), !wasAll) << "the panel shows the saved switch";
  const std::string success =
      program.App().Params().Settings.Info.Language == 1 ? "保存成功" : "Save successfully!";
  EXPECT_EQ(prompts.Prompts().back().text, success);

  // A negative wait is refused: no success notice, the file keeps 600.
  delay->selectAll();
  QTest::keyClicks(delay, "-5");
  QTest::mouseClick(Find<QPushButton>(dialog, 1772), Qt::LeftButton);
  EXPECT_NE(prompts.Prompts().back().text, success);
  EXPECT_EQ(Global("RecognizeDelay"), "600.0000");

  // ScanerType 0: the corner-smoothing window, made once as the page's child.
  QTest::mouseClick(Find<QPushButton>(page, 1376), Qt::LeftButton);
  QTest::mouseClick(Find<QPushButton>(page, 1376), Qt::LeftButton);
  EXPECT_EQ(page->findChildren<QDialog*>("569").size(), 1u);

  // An operator gets the page locked when the tab is chosen again.
  factory->Records().Rights.SetLevel(USER_OPERATOR);
  dialog->Tabs()->setCurrentIndex(1);
  dialog->Tabs()->setCurrentIndex(0);
  EXPECT_FALSE(all->isEnabled());
  EXPECT_TRUE(Find(page, 2185)->isEnabled()) << "the sync pause stays enabled";
}

}  // namespace
