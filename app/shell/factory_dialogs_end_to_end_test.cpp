// The factory windows the program installs at start-up, found in the running program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>
#include <QTest>
#include <memory>

#include "app/factory/mcc_log_dialog.h"
#include "app/factory/mes_parameter_dialog.h"
#include "app/res/view_commands.h"
#include "platform/varnel/sim_controller.h"
#include "app/factory/output_dialog.h"
#include "app/motion/mcc.h"
#include "app/shell/corvane_app.h"
#include "app/executor/cutter.h"
#include "app/res/resource.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/program_test_fixture.h"

namespace {

using FactoryDialogsEndToEnd = shell::test::ProgramTest;

TEST_F(FactoryDialogsEndToEnd, TheViewMakesItsHiddenOutputDialogAtStart) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(IDD_OUTPUT_DIALOG)) << "the start-up installs its factory";
  auto* output = qobject_cast<COutputDialog*>(program.View().Dialogs().Find("COutputDialog"));
  ASSERT_NE(output, nullptr) << "the view asks for the output dialog when it first updates";
  EXPECT_EQ(output->parentWidget(), &program.View());
  EXPECT_FALSE(output->isVisible()) << "it stays hidden until asked for";
  EXPECT_EQ(output->objectName(), QString::number(IDD_OUTPUT_DIALOG));
}

}  // namespace

namespace {

using MesDialogEndToEnd = shell::test::ProgramTest;

TEST_F(MesDialogEndToEnd, TheMesWindowTakesThePositionFromTheServingController) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  ASSERT_TRUE(CDialogRegistry::Instance().IsRegistered(mes_ids::kDialog)) << "the start-up installs its factory";
  std::unique_ptr<QWidget> widget(CDialogRegistry::Instance().Create(mes_ids::kDialog, &program.Frame()));
  auto* dialog = qobject_cast<CMesParameterDlg*>(widget.get());
  ASSERT_NE(dialog, nullptr);
  XIMCC* mcc = program.App().Cutter().ServingMcc();
  ASSERT_NE(mcc, nullptr);
  double px = 0, py = 0, third = 0, fourth = 0, ox = 0, oy = 0;
  mcc->GetPosition1(&px, &py, &third, &fourth);
  mcc->GetOrigin1(&ox, &oy);
  auto* boardX = dialog->findChild<QLineEdit*>(QString::number(mes_ids::kBoardX));
  boardX->setText("999.5");
  QTest::mouseClick(dialog->findChild<QPushButton*>(QString::number(mes_ids::kGetBoardPos)), Qt::LeftButton);
  EXPECT_NEAR(boardX->text().toDouble(), px + ox, 1e-3);
  dialog->grab().save(QString::fromStdString((home / "mes_dialog.png").string()));
}

}  // namespace

namespace {

using MccLogEndToEnd = shell::test::ProgramTest;

TEST_F(MccLogEndToEnd, DebugLogCommandOpensTheWindowAndTheSimpleLogReachesTheController) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(mcc_log_ids::kDialog)) << "the start-up installs its factory";
  program.View().Dispatch(ID_BTN_MCC_LOG);
  QCoreApplication::processEvents();
  auto* dialog = program.Frame().findChild<CMccLogDlg*>(QString::number(mcc_log_ids::kDialog));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->isVisible());
  platform::varnel::SimController& controller = platform::varnel::SimController::Get(1);
  controller.ClearLog();
  QTest::mouseClick(dialog->findChild<QRadioButton*>(QString::number(mcc_log_ids::kSimpleLog)), Qt::LeftButton);
  std::vector<std::string> sent;
  for (const std::string& line : controller.Log()) {
    if (line.rfind("I5", 0) == 0 || line.rfind("I6", 0) == 0 || line.rfind("I7", 0) == 0 ||
        line.rfind("I8", 0) == 0 || line == "save")
      sent.push_back(line);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"I5=0", "I6=0", "I7=1", "I8=0", "save"}));
  dialog->grab().save(QString::fromStdString((home / "mcc_log_dialog.png").string()));
}

}  // namespace
