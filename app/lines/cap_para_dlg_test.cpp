#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <fstream>
#include <iterator>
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

namespace {

TEST_F(ReelWindows, ReelWindowShowsTheQueueAndKeepsItsRules) {
  const std::filesystem::path file = home / "CapAutoProcessFile.dat";
  {
    std::ofstream out(file, std::ios::binary);
    out << "FileName=D:\\a\\b.dxf,CountAll=10,Pluse=4,WHSize=120.000*50.000,Area=0.0500,\n";
  }
  store->DevicePara.Info.AxisCtrlMode = 2;
  store->CoilAutoProc.Info.WorkMode = 2;
  store->CoilAutoProc.Info.FrontMargin = 5;
  store->CoilAutoProc.Info.BackMargin = 5;
  store->CoilAutoProc.Info.CoilWidth = 200;
  store->CoilAutoProc.Info.KinfeDownDelay = 7;
  TCapParaServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.prompts = &prompts;
  s.queueFile = file;
  s.settingsPassword = "abc123";
  s.hasRight = [](int) { return true; };
  s.askPassword = [] { return std::optional<std::string>("abc123"); };
  CCapParaDlg dialog(s);
  dialog.show();
  auto* list = Find<QTableWidget>(dialog, 1503);
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->item(0, 5)->text(), "0.5000");
  EXPECT_EQ(Find<QLabel>(dialog, 1928)->text(), "0.500");
  EXPECT_FALSE(Find<QLineEdit>(dialog, 1506)->isEnabled()) << "locked until the password";
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  EXPECT_TRUE(Find<QLineEdit>(dialog, 1506)->isEnabled());
  // Both heads: a typed 7 becomes 8.
  list->item(0, 2)->setText("7");
  EXPECT_EQ(dialog.Queue().rows[0].total, "8");
  EXPECT_EQ(list->item(0, 3)->text(), "8");
  // Turning the sizes after the operator agrees, saved with the parameters.
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1937), Qt::LeftButton);
  EXPECT_EQ(dialog.Queue().rows[0].size, "50.000*120.000");
  EXPECT_EQ(store->CoilAutoProc.Info.Rotate.Get(), 1);
  std::ifstream in(file, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "FileName=D:\\a\\b.dxf,CountAll=8,Pluse=8,WHSize=50.000*120.000,Area=0.0120,\n");
  // A non-number in a checked field stops the save before anything is taken.
  Find<QLineEdit>(dialog, 1234)->setText("x");
  Find<QLineEdit>(dialog, 1506)->setText("abc");
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1692), Qt::LeftButton);
  EXPECT_EQ(store->CoilAutoProc.Info.KinfeDownDelay.Get(), 7) << "nothing taken from the window";
  EXPECT_TRUE(prompts.Shown("请输入一个数字。"));
  // Every new show locks the parameters again.
  dialog.hide();
  dialog.show();
  EXPECT_FALSE(Find<QLineEdit>(dialog, 1506)->isEnabled());
}

TEST_F(ReelWindows, CheckPowerOpensOneEnergyCheckWindowAfterThePassword) {
  TCapParaServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.prompts = &prompts;
  s.queueFile = home / "CapAutoProcessFile.dat";
  s.settingsPassword = "abc123";
  s.hasRight = [](int) { return true; };
  s.askPassword = [] { return std::optional<std::string>("abc123"); };
  int made = 0;
  s.makeEnergyCheck = [&made](QWidget* parent) {
    ++made;
    auto* w = new QWidget(parent, Qt::Window);
    w->setObjectName("626");
    return w;
  };
  CCapParaDlg dialog(s);
  dialog.show();
  auto* button = Find<QAbstractButton>(dialog, 2529);
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->isEnabled()) << "a parameter control: locked until the password";
  QTest::mouseClick(Find<QAbstractButton>(dialog, 1377), Qt::LeftButton);
  ASSERT_TRUE(button->isEnabled());
  QTest::mouseClick(button, Qt::LeftButton);
  auto* check = dialog.findChild<QWidget*>("626");
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->isVisible());
  check->hide();
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(made, 1) << "made on first use, then shown again";
  EXPECT_TRUE(check->isVisible());
  dialog.LockForRun(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(button->isEnabled()) << "locked while the reel runs";
}

}  // namespace
