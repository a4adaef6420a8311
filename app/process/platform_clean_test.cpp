/*
 * Checks the cleaning at three levels: the start point as plain arithmetic, the worker with a
 * count of zero, and the settings window from typing to a finished pass. The last two run against
 * a simulated machine, and judge the result by the commands in its controller log, by the outputs
 * and by a counter in the load callback. The worker is asynchronous, so its results are read only
 * after WaitFinished has returned true.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/process/platform_clean.h"
#include "app/process/platform_clean_dialog.h"
#include "app/process/process_test_support.h"

namespace {

using platform::machine::Machine;
using process_test::SimulatedPanel;

TEST(PlatformClean, TheStartPointFollowsTheDrawingOnTheStartSide) {
  struct Case {
    double origin, end, length, compensation;
    bool automatic;
    double start;
  } cases[] = {
      {100, 400, 120, 5, true, 275},   // end beyond the origin: length before the end
      {400, 100, 120, 5, true, 225},   // end before the origin: length after the end
      {100, 400, 0, 5, true, 100},     // no drawing: the set start point
      {100, 400, 120, 5, false, 100},  // no automatic range
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CleanStartPoint(c.origin, c.end, c.length, c.compensation, c.automatic), c.start)
        << c.origin << " -> " << c.end << " length " << c.length;
}

// Gives these tests a suite name of their own while keeping the store, the cutter and the log of
// the simulated panel.
class CleanOnSimulatedMachine : public SimulatedPanel {};

TEST_F(CleanOnSimulatedMachine, CountZeroMakesNoPassAndBothPlatformsStillGoToLoad) {
  store->DpaPara.Info.CleanCount = 0;
  int loads = 0;
  TPlatCleanServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.toLoadPositions = [&] { ++loads; };
  CPlatCleanRun run(s);
  // The log keeps growing, so its length is noted first and only entries added by these runs are
  // searched.
  const size_t before = ControllerLog().size();
  for (int platform : {1, 2}) {
    ASSERT_TRUE(run.StartCleaning(platform));
    // The same run object is started again for the second platform, so the first run has to be
    // over by then.
    ASSERT_TRUE(run.WaitFinished(10000));
    EXPECT_EQ(run.PassesDone(), 0);
  }
  EXPECT_EQ(loads, 2);
  const std::vector<std::string> log = ControllerLog();
  for (size_t i = before; i < log.size(); ++i) {
    EXPECT_EQ(log[i].find("I224="), std::string::npos) << "no pass was started: " << log[i];
    EXPECT_EQ(log[i].find("I424="), std::string::npos) << "no pass was started: " << log[i];
  }
}

// Widgets need exactly one QApplication per process, so an existing one is reused. The arguments
// are static because QApplication keeps references to them for its whole life.
QApplication& CleanApp() {
  static int argc = 1;
  static char name[] = "app_process_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

TEST_F(CleanOnSimulatedMachine, TheSettingsWindowSavesItsValuesAndCleansAPlatformFromItsButton) {
  CleanApp();
  int loads = 0;
  TPlatCleanServices s;
  s.params = store.get();
  s.cutter = cutter.get();
  s.toLoadPositions = [&] { ++loads; };
  // The null worker makes the window create its own, which the test reaches through Worker().
  CPlatCleanDlg dialog(s, nullptr, &prompts);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto type = [&](const char* id, const char* text) {
    QLineEdit* edit = dialog.findChild<QLineEdit*>(id);
    ASSERT_NE(edit, nullptr) << id;
    // Selecting the old text first lets the typed text replace it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  };
  auto click = [&](const char* id) { QTest::mouseClick(dialog.findChild<QPushButton*>(id), Qt::LeftButton); };
  type("1455", "1");
  type("2587", "20");
  type("1476", "60");
  type("2614", "30");
  type("2615", "30");
  type("2618", "0");
  // A speed is sent to the controller as typed: anything but a number is refused.
  type("2614", "30 M39=0");
  click("1483");
  EXPECT_EQ(store->DpaPara.Info.CleanCount.Get(), 0) << "nothing saved";
  type("2614", "30");
  click("1483");
  // A second store on the same directory reads the file back, which shows that the values were
  // written and not just kept in memory.
  CParaStore fresh(home.Path());
  fresh.DpaPara.Load();
  EXPECT_EQ(fresh.DpaPara.Info.CleanCount.Get(), 1);
  EXPECT_DOUBLE_EQ(fresh.DpaPara.Info.CleanEndPos1.Get(), 60.0);
  EXPECT_EQ(fresh.DpaPara.Info.strMotorSpeedCleanWork1.Get(), "30");

  const size_t before = ControllerLog().size();
  click("2595");
  ASSERT_TRUE(dialog.Worker().WaitFinished(60000));
  EXPECT_EQ(dialog.Worker().PassesDone(), 1);
  EXPECT_EQ(loads, 1) << "both platforms go to load afterwards";
  const std::vector<std::string> log = ControllerLog();
  int speeds = 0;
  // The platform 1 speed is counted in the entries written since the click, so earlier commands
  // cannot add to the sum.
  for (size_t i = before; i < log.size(); ++i) speeds += log[i].find("I224=30") != std::string::npos;
  EXPECT_EQ(speeds, 3) << "the speed before each of the three moves";
  EXPECT_EQ(Machine::Instance().Outputs(platform::machine::kBankEx, 1) & 0x15u, 0u) << "bits 0, 2, 4 off after the pass";
}
}  // namespace
