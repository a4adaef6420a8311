// The machine panel's locating boxes and camera buttons in the running program: the
// global-location box reaches the mark locator, the camera buttons show the camera,
// the reset in bind mode has the camera load its default model, and the frame's input
// labels message relabels the exhaust and shutter buttons.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <string>

#include "app/executor/cutter.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/process/process_dialog.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/vision/locator.h"
#include "platform/core/profile.h"
#include "platform/vision/ir_dialog.h"

namespace {

using shell::test::WaitUntil;

class PanelLocatingEndToEnd : public shell::test::QuietProgramTest {
 protected:
  void StartProgram() {
    program = std::make_unique<CCorvaneProgram>(options);
    ASSERT_TRUE(program->Start());
    QCoreApplication::processEvents();
  }
  QAbstractButton* PanelButton(int id) {
    return qobject_cast<QAbstractButton*>(program->Frame().Panel()->Control(id));
  }
  vistrel::CIRDialog* Camera() {
    auto* vision = dynamic_cast<IR_LMI_HEXSIGHT*>(program->App().Cutter().Vision());
    return vision ? vision->Window() : nullptr;
  }
};

// "启用全局定位" starts checked, and the locator locates globally from the start; the
// operator's click switches it off and on again.
TEST_F(PanelLocatingEndToEnd, GlobalLocationBoxReachesTheLocator) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  QAbstractButton* box = PanelButton(1541);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text().toStdString(), "启用全局定位");
  ASSERT_TRUE(box->isChecked());
  CMarkLocator& locator = program->App().Locator();
  EXPECT_EQ(locator.GlobalLocation(), 1);
  program->Frame().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&program->Frame()));
  ASSERT_TRUE(box->isVisible() && box->isEnabled());
  // On the box's indicator, left of its caption.
  const QPoint indicator(6, box->height() / 2);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(locator.GlobalLocation(), 0);
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator);
  EXPECT_EQ(locator.GlobalLocation(), 1);
}

// The hidden "显示相机" (1376) and command 1168 show the camera's window.
TEST_F(PanelLocatingEndToEnd, CameraButtonsShowTheCamera) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  vistrel::CIRDialog* camera = Camera();
  ASSERT_NE(camera, nullptr);
  for (int command : {1376, 1168}) {
    ASSERT_FALSE(camera->Shown()) << command;
    if (command == 1376) {
      QAbstractButton* button = PanelButton(1376);
      ASSERT_NE(button, nullptr);
      EXPECT_FALSE(button->isVisible()) << "hidden on the panel";
      button->click();
    } else {
      program->Frame().Panel()->onCommand(command, false);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(camera->Shown()) << command;
    program->App().Cutter().Vision()->Show(0, 0);
  }
}

// "重  置" in bind mode has the camera load the program folder's HexSightPara.ini; without
// bind mode it loads nothing.
TEST_F(PanelLocatingEndToEnd, ResetInBindModeLoadsTheDefaultModel) {
  for (const bool bind : {true, false}) {
    SCOPED_TRACE(bind ? "bind mode" : "no bind mode");
    ASSERT_TRUE(platform::profile::WriteString(home / "GlobalPara.ini", "SYSTEM", "UseMarkPointBindMode", bind ? "1" : "0"));
    // The vision library's default model beside the program.
    shell::test::WriteFile(home / "HexSightPara.ini", "[Model]\r\nName=Default\r\n");
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(shell::test::LogInAsAdministrator(program->Frame()));
    vistrel::CIRDialog* camera = Camera();
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(camera->LoadedParaFile(), "");
    QAbstractButton* reset = PanelButton(1031);
    ASSERT_NE(reset, nullptr);
    ASSERT_TRUE(reset->isEnabled());
    ASSERT_EQ(program->App().Params().GlobalPara.Info.UseMarkPointBindMode.Get(), bind ? 1 : 0);
    reset->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(camera->LoadedParaFile(), bind ? (home / "HexSightPara.ini").string() : std::string());
    program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
  }
}

// WM_INPUT_LABELS: the exhaust button offers to switch off while bit 4 is set, the
// shutter button while bit 6 is set; with wParam 0 nothing counts as open.
TEST_F(PanelLocatingEndToEnd, InputLabelsRelabelTheExhaustAndShutterButtons) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  CProcessDialog& panel = *program->Frame().Panel();
  struct TCase {
    uint64_t on;
    int64_t word;
    const char* exhaust;
    const char* shutter;
  };
  for (const TCase& c : {TCase{1, 0x10, "关闭抽风", "打开光闸"}, TCase{1, 0x40, "打开抽风", "关闭光闸"},
                         TCase{1, 0x50, "关闭抽风", "关闭光闸"}, TCase{0, 0x50, "打开抽风", "打开光闸"}}) {
    SCOPED_TRACE(c.word);
    ASSERT_TRUE(PostToWindow(MessageWindow::MainFrame, WM_INPUT_LABELS, c.on, c.word));
    EXPECT_TRUE(WaitUntil([&] { return panel.IoButtonText(1458) == c.exhaust; }, 5000)) << panel.IoButtonText(1458);
    EXPECT_EQ(panel.IoButtonText(1462), c.shutter);
  }
}

}  // namespace
