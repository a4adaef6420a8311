#include "app/process/progress_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QApplication& ProgressApp() {
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

TEST(DataOptProgress, StagesRaiseThePositionOnceAndTheBarStopsAt99) {
  TOptimisationProgress progress;
  CDataOptProgress bar(progress);
  EXPECT_EQ(bar.Tick(), 1);
  progress.stage = 30;
  EXPECT_EQ(bar.Tick(), 31);
  EXPECT_EQ(progress.stage.load(), 0);
  for (int i = 0; i < 43; ++i) bar.Tick();
  EXPECT_EQ(bar.Position(), 74);
  progress.stage = 60;  // already past: left as it is, the stage consumed
  EXPECT_EQ(bar.Tick(), 75);
  EXPECT_EQ(progress.stage.load(), 0);
  progress.stage = 100;  // the block split's stage stays
  for (int i = 0; i < 200; ++i) bar.Tick();
  EXPECT_EQ(bar.Position(), 99);
  EXPECT_EQ(progress.stage.load(), 100);
}

TEST(DataOptProgress, DialogRunsItsTimerOnlyWhileShown) {
  ProgressApp();
  TOptimisationProgress progress;
  progress.SetText("优化数据");
  CProgressDataOptDlg dialog(progress);
  EXPECT_FALSE(dialog.TimerActive());
  dialog.show();
  EXPECT_TRUE(dialog.TimerActive());
  dialog.OnTimer();
  dialog.OnTimer();
  EXPECT_EQ(dialog.Position(), 2);
  dialog.hide();
  EXPECT_FALSE(dialog.TimerActive());
  EXPECT_EQ(dialog.Position(), 0);
  dialog.show();
  dialog.findChild<QPushButton*>("2")->click();  // Cancel
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.TimerActive());
}

TEST(StopReturnHome, StopRunsTheHomeCommandAndHomingDoneDoesNotCloseTwice) {
  ProgressApp();
  StopReturnHomeDlg dialog;
  int homeCommands = 0;
  dialog.onStopHoming = [&] { ++homeCommands; };
  // The operator presses stop while the dialog runs.
  QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("1")->click(); });
  dialog.RunForHoming();
  EXPECT_EQ(homeCommands, 1);
  EXPECT_TRUE(dialog.StopRequested());
  dialog.HomingDone();
  EXPECT_FALSE(dialog.StopRequested());

  // Homing ends by itself: the panel closes the dialog.
  QTimer::singleShot(0, &dialog, [&] { dialog.HomingDone(); });
  dialog.RunForHoming();
  EXPECT_EQ(homeCommands, 1);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(WaitWithMessages, WaitsAQuarterSecond) {
  ProgressApp();
  const int waited = WaitWithMessages250();
  EXPECT_GE(waited, 250);
  EXPECT_LT(waited, 2000);
}

}  // namespace
