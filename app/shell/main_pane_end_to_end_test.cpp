// The docked main pane as the program builds it: sizing the pane makes the mark locator
// take up the camera settings again and the panel show its controller's state anew.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>

#include "app/params/para_store.h"
#include "app/process/process_dialog.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_program.h"
#include "app/shell/frame_panes.h"
#include "app/shell/main_frame.h"
#include "app/shell/program_test_fixture.h"
#include "app/vision/locator.h"

namespace {

class MainPaneSizing : public shell::test::QuietProgramTest {};

TEST_F(MainPaneSizing, ResizingThePaneReloadsTheLocatorAndRefreshesThePanel) {
  program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CMainFrame& frame = program->Frame();
  CMainPane* pane = frame.MainPane();
  ASSERT_NE(pane, nullptr);
  CMarkLocator& locator = program->App().Locator();
  auto* start = qobject_cast<QAbstractButton*>(frame.Panel()->Control(shell::test::kStart));
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(start->isEnabled()) << "Start is on while the machine is idle";

  // The camera offset changes in the parameters behind the locator's back, and the
  // Start button no longer shows the controller's idle state.
  const double offsetX = program->App().Params().DevicePara.Info.OBSC_X.Get() + 12.5;
  program->App().Params().DevicePara.Info.OBSC_X = offsetX;
  ASSERT_NE(locator.m_dCamOffsetX, offsetX);
  start->setEnabled(false);

  pane->resize(pane->width() + 30, pane->height() + 20);
  QApplication::processEvents();

  EXPECT_DOUBLE_EQ(locator.m_dCamOffsetX, offsetX);
  EXPECT_TRUE(start->isEnabled());
}

}  // namespace
