// The technician's path to the device settings: Corvane starts on the simulated
// machine's data as administrator, the ribbon's scanner parameters open the device
// settings sheet on its scanner tab, the page is unlocked with the settings password,
// a mark delay is typed and saved: the file holds it, the card is opened again on the
// simulated controller and the page shows the stored value.

// The factory header first: it declares a member named Handle, which the OpenCASCADE
// Handle() macro of other headers would rewrite.
#include "app/factory/factory_services.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/res/view_commands.h"
#include "app/settings/device_sheet.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "platform/varnel/sim_controller.h"

namespace {

using shell::test::ReadFile;

class SettingsEndToEnd : public shell::test::ProgramTest {
 protected:
  template <class T = QWidget>
  static T* Find(QWidget* root, int id) {
    return root->findChild<T*>(QString::number(id));
  }
  // Answers the next password prompt with the text.
  static void AnswerPassword(const QString& text) {
    QTimer::singleShot(0, [text] {
      QWidget* prompt = QApplication::activeModalWidget();
      if (!prompt || prompt->objectName() != "476") return;
      Find<QLineEdit>(prompt, 1507)->setText(text);
      QTest::mouseClick(Find<QPushButton>(prompt, 1376), Qt::LeftButton);
    });
  }
};

TEST_F(SettingsEndToEnd, ScannerParametersOpenTheSheetAndSaveTheMarkDelay) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  auto* factory = program.Frame().findChild<CFactoryServices*>();
  ASSERT_NE(factory, nullptr);
  factory->Records().Rights.SetLevel(USER_ADMIN);
  CCorvaneView& view = program.View();

  view.Dispatch(ID_BTN_SCANNER_PARA);
  auto* sheet = dynamic_cast<CDeviceParameterDlg*>(view.Dialogs().Find("CDeviceParameterDlg"));
  ASSERT_NE(sheet, nullptr) << "the sheet is registered";
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kScanner);
  QWidget* page = sheet->Page(CDeviceParameterDlg::kScanner);
  ASSERT_TRUE(page->isVisible());

  ASSERT_FALSE(Find(page, 1310)->isEnabled());
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(page, 1377), Qt::LeftButton);
  EXPECT_TRUE(Find(page, 1310)->isEnabled()) << "unlocked by the settings password";

  auto* markDelay = Find<QLineEdit>(page, 1006);
  markDelay->selectAll();
  QTest::keyClicks(markDelay, "1235");
  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mouseClick(Find<QPushButton>(page, 1773), Qt::LeftButton);

  const std::string file = ReadFile(home / "PrefDev.ini");
  EXPECT_NE(file.find("\nMarkDelay=124"), std::string::npos);
  const std::vector<std::string> log = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "I902=4"), log.end()) << "the scanner card was opened again";
  EXPECT_EQ(markDelay->text(), "1240");
  const auto boxes = prompts.Prompts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().timeoutMs, 500);

  // The motor command shows the same sheet on its tab; a changed speed reaches the
  // controller as its I-variable.
  view.Dispatch(ID_BTN_MOTOR_PARA);
  EXPECT_EQ(view.Dialogs().Find("CDeviceParameterDlg"), sheet);
  EXPECT_EQ(sheet->CurrentPage(), CDeviceParameterDlg::kMotor);
  QWidget* motor = sheet->Page(CDeviceParameterDlg::kMotor);
  ASSERT_TRUE(motor->isVisible());
  AnswerPassword("mop947");
  QTest::mouseClick(Find<QPushButton>(motor, 1376), Qt::LeftButton);
  auto* manualX = Find<QLineEdit>(motor, 1844);
  ASSERT_TRUE(manualX->isEnabled());
  manualX->selectAll();
  QTest::keyClicks(manualX, "25.5");
  platform::varnel::SimController::Get(1).ClearLog();
  QTest::mouseClick(Find<QPushButton>(motor, 1773), Qt::LeftButton);
  const std::vector<std::string> lines = platform::varnel::SimController::Get(1).Log();
  for (const char* line : {"I124=25.5", "I224=20", "I125=20", "I625=10", "save"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  EXPECT_NE(ReadFile(home / "PrefDev.ini").find("MotorManualSpeedX=25.5"), std::string::npos);
}

}  // namespace
