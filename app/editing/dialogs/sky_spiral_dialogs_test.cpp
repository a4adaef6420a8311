/*
 * Opens the sky-writing and spiral windows through their two open functions, changes boxes, clicks
 * Save, and checks the stored parameters, the written files and the notices. The store and the
 * spiral table both work in a temporary directory. The services are copied into each dialog but
 * lead to the same store and table, so a test can read the results directly from its own members.
 */
#include "app/editing/dialogs/sky_spiral_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/editing/dialogs/editing_test_app.h"
#include "app/editing/spiral_para_table.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "platform/core/profile.h"
#include "platform/testing/temp_dir.h"

namespace {

class SkySpiralTest : public ::testing::Test {
 protected:
  SkySpiralTest() {
    editing_test::App();
    res::SetInterfaceLanguage(3);
    services.params = &store;
    services.spirals = std::make_shared<CSpiralParaTable>(dir.Path());
    // Counts the calls of the hook, so a test can tell a completed spiral save from a refused one.
    services.spiralsSaved = [this] { ++handedOver; };
    page = std::make_unique<QWidget>();
    services.ask = [this](const editing::TEditNotice& n) {
      notices.push_back(n);
      // The value does not matter, as these windows do not use the answer.
      return 0;
    };
  }
  template <class T = QWidget>
  T* Find(QWidget* root, int id) {
    return root->findChild<T*>(QString::number(id));
  }
  cv_testing::TempDir dir;
  CParaStore store{dir.Path()};
  editing::TEditingServices services;
  std::vector<editing::TEditNotice> notices;
  int handedOver = 0;
  std::unique_ptr<QWidget> page;  // made once the application exists
};

TEST_F(SkySpiralTest, TheScannerTypeChoosesTheSkyWritingWindowMadeOnce) {
  const struct {
    int type;
    // Type 2 stands for the types without a window.
    const char* window;
  } cases[] = {{0, "569"}, {1, "2198"}, {2, nullptr}};
  for (const auto& c : cases) {
    // Made anew for each case; its destruction removes the windows opened on it, so no case finds
    // one left by the case before.
    QWidget owner;
    store.DevicePara.Info.ScanerType = c.type;
    QDialog* first = editing::OpenSkyWritingDialog(&owner, services);
    if (!c.window) {
      EXPECT_EQ(first, nullptr);
      continue;
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), c.window);
    EXPECT_EQ(editing::OpenSkyWritingDialog(&owner, services), first) << "shown again, not made twice";
  }
}

TEST_F(SkySpiralTest, SmoothingSaveReportsOkOnlyAfterTheFileWasWritten) {
  store.DevicePara.Info.ScanerType = 0;
  QDialog* dialog = editing::OpenSkyWritingDialog(page.get(), services);
  Find<QCheckBox>(dialog, 1937)->setChecked(true);
  auto* angle = Find<QLineEdit>(dialog, 2149);
  angle->setText("120");
  QTest::mouseClick(Find<QPushButton>(dialog, 1612), Qt::LeftButton);
  EXPECT_EQ(store.ControlPara.Info.SkyWritingForwardRadius, 1);
  EXPECT_EQ(store.ControlPara.Info.SmoothAngle, 120);
  // The default -1 is neither of the values the save writes, so a missing key cannot pass as a
  // result.
  EXPECT_EQ(platform::profile::GetInt(dir / "PrefCtrl.ini", "CONTROLPARA", "SkyWritingForwardRadius", -1), 1);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text, "Save ok");
  EXPECT_EQ(notices[0].timeoutMs, 500);
  angle->setText("x");
  QTest::mouseClick(Find<QPushButton>(dialog, 1612), Qt::LeftButton);
  EXPECT_EQ(notices.back().text, "Please enter a number");
  // The refused "x" leaves the 120 of the first save in place.
  EXPECT_EQ(store.ControlPara.Info.SmoothAngle, 120);
}

TEST_F(SkySpiralTest, SpiralSaveWritesEveryLayerAndHandsTheTableOver) {
  // Set before the window is opened, because the pages are filled only in the constructor.
  services.spirals->m_records[11].SpiralInCircle = 7;
  store.Settings.Info.Language = 3;  // the English pages, as the interface
  QDialog* dialog = editing::OpenSpiralDialog(page.get(), services);
  auto* tabs = Find<QTabWidget>(dialog, 511);
  ASSERT_EQ(tabs->count(), 12);
  EXPECT_EQ(tabs->tabText(0), "Layer1");
  QWidget* first = tabs->widget(0);
  // On its box, at the left end: the row is wider than the box and its text.
  auto* use = Find<QCheckBox>(first, 1937);
  QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(5, use->height() / 2));
  Find<QLineEdit>(first, 2181)->setText("1.5");
  QTest::mouseClick(Find<QPushButton>(dialog, 1612), Qt::LeftButton);
  EXPECT_EQ(services.spirals->m_records[0].UseSpiralCut, 1);
  EXPECT_EQ(services.spirals->m_records[0].TargetRadius, 1.5);
  EXPECT_EQ(handedOver, 1);
  // A second table loaded from the same directory shows what reached the file, not what is still
  // in memory.
  CSpiralParaTable again(dir.Path());
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.m_records[11].SpiralInCircle, 7) << "the untouched page 12 is written too";
  EXPECT_EQ(notices.back().text, "Save ok！");

  // Tab index 4 is Layer5, and a word in the whole-number box 2183 is refused.
  Find<QLineEdit>(tabs->widget(4), 2183)->setText("two");
  QTest::mouseClick(Find<QPushButton>(dialog, 1612), Qt::LeftButton);
  EXPECT_EQ(tabs->currentIndex(), 4) << "the page of the refused entry";
  // Still 1: the refused save did not hand the table over again.
  EXPECT_EQ(handedOver, 1);
}

}  // namespace
