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

// The dialog waits for the homing worker, not only for its message: it closes once the
// worker has ended, and does not open for a worker that has already ended.
TEST(StopReturnHome, ClosesWhenTheWorkerEndsWithoutItsDoneMessage) {
  ProgressApp();
  StopReturnHomeDlg dialog;
  bool guardFired = false;
  // Should the dialog wait for ever, this closes it and the test fails.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
    guardFired = true;
    dialog.reject();
  });
  guard.start(30000);
  bool workerRuns = true;
  bool shown = false;
  QTimer::singleShot(0, &dialog, [&] {
    shown = dialog.isVisible();
    workerRuns = false;  // the worker ends and posts nothing
  });
  EXPECT_EQ(dialog.RunForHoming([&] { return workerRuns; }), QDialog::Accepted);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(guardFired) << "the dialog stayed open after the worker had ended";
  EXPECT_FALSE(dialog.isVisible());

  shown = false;
  QTimer::singleShot(0, &dialog, [&] { shown = dialog.isVisible(); });
  EXPECT_EQ(dialog.RunForHoming([] { return false; }), QDialog::Accepted);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown) << "no dialog for a homing that is already over";
  EXPECT_FALSE(guardFired);
}

TEST(WaitWithMessages, WaitsAQuarterSecond) {
  ProgressApp();
  const int waited = WaitWithMessages250();
  EXPECT_GE(waited, 250);
  EXPECT_LT(waited, 2000);
}

}  // namespace
