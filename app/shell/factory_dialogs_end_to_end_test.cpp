// The factory windows the program installs at start-up, found in the running program.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/factory/output_dialog.h"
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
