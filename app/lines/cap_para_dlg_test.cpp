#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/lines/cap_para_dlg.h"
#include "app/motion/mcc.h"
#include "app/process/process_test_support.h"

namespace {

using process_test::SimulatedPanel;

QApplication& ReelApp() {
  static int argc = 1;
  static char name[] = "app_lines_reel_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

class ReelWindows : public SimulatedPanel {
 protected:
  void SetUp() override {
    ReelApp();
    SimulatedPanel::SetUp();
  }
  std::vector<std::string> HeadCommands() {
    std::vector<std::string> out;
    for (const std::string& line : ControllerLog())
      if (line.rfind("M3", 0) == 0) out.push_back(line);
    return out;
  }
  template <class T>
  T* Find(QWidget& dialog, int id) {
    T* w = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
  }
};

TEST_F(ReelWindows, PlatformDialogTakesTheZeroFromThePlatform) {
  cutter->Mcc()->SetOrigin1(100, 200);
  cutter->Mcc()->MoveXY1(10, 20);
  platform::SleepMs(20000);
  CPlatformDialog dialog(*store, *cutter, nullptr, &prompts, [](int) { return true; },
                         [] { return std::optional<std::string>("abc123"); }, "abc123");
  dialog.show();
  EXPECT_FALSE(Find<QLineEdit>(dialog, 1934)->isEnabled()) << "locked until the password";
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  ASSERT_TRUE(Find<QLineEdit>(dialog, 1934)->isEnabled());
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1376), Qt::LeftButton);
  EXPECT_EQ(Find<QLineEdit>(dialog, 1934)->text(), "110.000");
  EXPECT_EQ(Find<QLineEdit>(dialog, 1935)->text(), "220.000");
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1612), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(store->CoilAutoProc.Info.FirstZeroX.Get(), 110);
  EXPECT_TRUE(prompts.Shown("保存成功"));
  // A wrong password leaves the edits locked.
  CPlatformDialog locked(*store, *cutter, nullptr, &prompts, [](int) { return true; },
                         [] { return std::optional<std::string>("nope"); }, "abc123");
  QTest::mouseClick(Find<QAbstractButton>(locked, 1377), Qt::LeftButton);
  EXPECT_FALSE(Find<QLineEdit>(locked, 1934)->isEnabled());
  EXPECT_TRUE(prompts.Shown("密码错误不能修改相关参数"));
}

TEST_F(ReelWindows, DoubleHeadDialogSelectsHeadsAndSwitchesSuction) {
  store->CoilAutoProc.Info.WorkMode = 2;
  platform::varnel::SimController::Get(1).ClearLog();
  CDoubleCutParaDlg dialog(*store, *cutter);
  EXPECT_EQ(HeadCommands(), (std::vector<std::string>{"M35=1", "M36=1"})) << "opening re-sends the saved heads";
  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1950), Qt::LeftButton);
  EXPECT_EQ(store->CoilAutoProc.Info.WorkMode.Get(), 1);
  EXPECT_EQ(HeadCommands(), (std::vector<std::string>{"M35=0", "M36=1", "M34=0"}));
  cutter->SetOutputBit(10, false);
  QAbstractButton* cup = Find<QAbstractButton>(dialog, 2114);
  QTest::mouseClick(cup, Qt::LeftButton);
  EXPECT_TRUE(cutter->ReadIOBit(10, false));
  QTest::mouseClick(cup, Qt::LeftButton);
  EXPECT_FALSE(cutter->ReadIOBit(10, false));
  EXPECT_TRUE(cup->styleSheet().contains("0,200,0")) << "two clicks: back to green";
}

}  // namespace
