// The factory windows the program installs at start-up, found in the running program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/factory/mes_parameter_dialog.h"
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
