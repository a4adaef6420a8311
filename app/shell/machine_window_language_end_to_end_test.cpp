// The machine windows speak the interface language chosen in PrefSys.ini: the console,
// motion control, the IO window and the machine tests, opened from the ribbon of the
// running program, show their captions in simplified Chinese, traditional Chinese or
// English.

#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <string>

#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/frame_ribbon.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/core/profile.h"

namespace {

// One caption: the window (its class name), the control (0: the window's title) and
// its text in each language.
struct TWindowCaption {
  const char* window;
  int control;
  const char* simplified;
  const char* traditional;
  const char* english;
};

constexpr TWindowCaption kCaptions[] = {
    {"CCommandDialog", 0, "运动控制指令", "運動控制指令", "Motion Command"},
    {"CCommandDialog", 1138, "发送", "发送", "Execut"},
    {"CMotorControlDialog", 0, "运动控制", "運動控制", "Motion Control"},
    {"CMotorControlDialog", 1053, "移动", "移動", "Go"},
    {"CMotorControlDialog", 1009, "停止", "停止", "Stop"},
    {"CMotorControlDialog", 1479, "急停", "急停", "Abort"},
    {"CMotorControlDialog", 1234, "关闭电机使能", "關閉電機使能", "Kill all"},
    {"CMotorControlDialog", 1236, "打开伺服电源", "開啟伺服電源", "Servo on"},
    {"CMotorControlDialog", 1237, "关闭伺服电源", "關閉伺服電源", "Servo off"},
    {"CMotorControlDialog", 1, "保存", "儲存", "Save"},
    {"CIOStatusDialog", 0, "IO状态", "IO狀態", "IO Status"},
    {"CTestDialog", 0, "移动测试", "移動測試", "Move Test"},
    {"CTestDialog", 1134, "当前位置", "當前位置", "Cur pos"},
    {"CTestDialog", 1381, "移动切割", "移動切割", "Move cut"},
    {"CTestDialog", 1593, "清除报警次数", "清除報警次數", "Clear alarm"},
    {"CCutTestDlg", 0, "循环切割", "迴圈切割", "Cut Test"},
    {"CCutTestDlg", 1001, "开始", "開始", "Start"},
};

class MachineWindowLanguage : public shell::test::QuietProgramTest, public ::testing::WithParamInterface<int> {
 protected:
  const char* Expected(const TWindowCaption& c) const {
    return GetParam() == 1 ? c.simplified : GetParam() == 2 ? c.traditional : c.english;
  }
};

TEST_P(MachineWindowLanguage, TheMachineWindowsShowTheirCaptionsInTheChosenLanguage) {
  ASSERT_TRUE(platform::profile::WriteString(home / "PrefSys.ini", "SYSTEM", "Language", std::to_string(GetParam())));
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  ASSERT_EQ(program->App().Params().Settings.Info.Language.Get(), GetParam());
  CMainFrame& frame = program->Frame();
  ASSERT_TRUE(shell::test::LogInAsAdministrator(frame));
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

  // Console, motion control, IO window, move test and cut test from their ribbon buttons.
  for (int button : {1810, 1817, 1803, 32945, 394}) {
    QToolButton* b = frame.Ribbon()->Button(button);
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  for (const TWindowCaption& c : kCaptions) {
    QWidget* window = program->View().Dialogs().Find(c.window);
    ASSERT_NE(window, nullptr) << c.window;
    EXPECT_TRUE(window->isVisible()) << c.window;
    QString shown;
    if (c.control == 0) {
      shown = window->windowTitle();
    } else {
      auto* button = window->findChild<QAbstractButton*>(QString::number(c.control));
      ASSERT_NE(button, nullptr) << c.window << " " << c.control;
      shown = button->text();
    }
    EXPECT_EQ(shown.toStdString(), Expected(c)) << c.window << " " << c.control;
  }

  // The console's group and the IO window's motor group.
  auto* command = program->View().Dialogs().Find("CCommandDialog")->findChild<QGroupBox*>();
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->title().toStdString(), GetParam() == 1 ? "命令窗口" : GetParam() == 2 ? "命令視窗" : "Command");
  auto* motors = program->View().Dialogs().Find("CIOStatusDialog")->findChild<QGroupBox*>();
  ASSERT_NE(motors, nullptr);
  EXPECT_EQ(motors->title().toStdString(), GetParam() == 1 ? "电机状态" : GetParam() == 2 ? "電機狀態" : "Moto Status");
  for (const char* name : {"CCommandDialog", "CMotorControlDialog", "CIOStatusDialog", "CTestDialog", "CCutTestDlg"})
    program->View().Dialogs().Find(name)->close();
}

// 1 simplified Chinese, 2 traditional Chinese, 0 English.
INSTANTIATE_TEST_SUITE_P(Languages, MachineWindowLanguage, ::testing::Values(1, 2, 0));

}  // namespace
