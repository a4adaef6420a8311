#pragma once
// Corvane started as scripts/run starts it: on a fresh copy of the simulated machine's
// data root with its database, answering the operator's prompts from a script.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "app/factory/login_dialog.h"
#include "app/res/resource.h"
#include "app/shell/corvane_program.h"
#include "app/shell/frame_user_level.h"
#include "app/shell/main_frame.h"
#include "app/shell/prompt_service.h"
#include "app/shell/shell_test_support.h"
#include "platform/core/clock.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace shell::test {

/// The machine panel's run buttons and the ribbon's select-all, as the program tests press
/// them.
constexpr int kStart = 1940;
constexpr int kStop = 1941;
constexpr int kContinue = 1942;
constexpr int kPause = 1943;
constexpr int kAutomation = 1937;
constexpr int kSelectAllButton = 1795;
/// One micrometre in millimetres: how close a marked vector lies to the drawing.
constexpr double kMicron = 0.001;
/// A job of a board on the simulated machine ends well inside kJobTimeoutMs; a run of
/// several panels on a line inside kRunTimeoutMs.
constexpr int kJobTimeoutMs = 240000;
constexpr int kRunTimeoutMs = 600000;

/// The commands that switched a scanner head's continuous laser output on ("SPWM OPEN",
/// "SPWM2 OPEN") on the simulated board since its log was last cleared. The lists mark
/// with their own laser lines; an open output would burn over the jumps too.
inline std::vector<std::string> LaserOutputOpenings() {
  std::vector<std::string> found;
  for (const std::string& line : platform::varnel::SimController::Get(1).Log())
    if (line.rfind("SPWM OPEN", 0) == 0 || line.rfind("SPWM2 OPEN", 0) == 0) found.push_back(line);
  return found;
}

/// Waits, handling the window's events, until done answers true; false after timeoutMs.
/// A modal window that opens while it waits runs a loop of its own, from which the wait
/// would not come back while it stays open: one still open at the time-out is named as a
/// failure and closed (again every second, for one that opened over it), so the wait
/// ends within its bound whatever the program does.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  QWidget* const modalBefore = QApplication::activeModalWidget();
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, [&watchdog, modalBefore] {
    watchdog.start(1000);
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == modalBefore) return;
    ADD_FAILURE() << "a modal window (object \"" << modal->objectName().toStdString() << "\", title \""
                  << modal->windowTitle().toStdString() << "\") was still open when the wait ran out; closed";
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  });
  watchdog.setSingleShot(true);
  watchdog.start(std::max(timeoutMs, 0));
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QTest::qWait(10);
  }
  return true;
}

/// The engine's canvas widget: the view's one child that is not a window of its own
/// (dialogs and menus are).
inline QWidget* EngineWidget(QWidget& view) {
  for (QWidget* child : view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) return child;
  }
  return nullptr;
}


/// Logs in as the operator does: "Administration" (1923) opens the login window, where
/// the level is chosen, its password typed and OK pressed (the operator's level has no
/// password of its own: any text is taken). True when the program then works at that
/// level.
inline bool LogIn(CMainFrame& frame, int level, const std::string& password = kInitialPassword) {
  bool filled = false;
  QTimer filler;
  QObject::connect(&filler, &QTimer::timeout, [&] {
    auto* login = qobject_cast<CCutRecPswDlg*>(QApplication::activeModalWidget());
    if (!login || filled) return;
    auto* user = login->findChild<QComboBox*>(QString::number(IDC_LOGIN_USER));
    auto* field = login->findChild<QLineEdit*>(QString::number(IDC_LOGIN_PASSWORD));
    auto* ok = login->findChild<QAbstractButton*>(QString::number(IDOK));
    if (!user || !field || !ok) {
      login->reject();
      return;
    }
    filled = true;
    user->setCurrentIndex(level - 1);
    QTest::keyClicks(field, QString::fromStdString(password));
    QTest::mouseClick(ok, Qt::LeftButton);
    // A refused password leaves the window open: it is closed, and the login fails.
    if (QApplication::activeModalWidget() == login) login->reject();
  });
  filler.start(10);
  frame.OnCommand(ID_LOGIN_DURING_WORK);
  filler.stop();
  return filled && frame.UserLevel() && frame.UserLevel()->OperationMode() == level;
}
inline bool LogInAsAdministrator(CMainFrame& frame) { return LogIn(frame, kLevelAdministrator); }

/// The pace of the simulated machine for program tests: CV_TEST_CLOCK_SPEED=n runs
/// every tick, sleep and timed wait of the program n times as fast. The sanitizer tree
/// sets it, where the code runs several times slower anyway; the optimised tree runs
/// the same tests on the real clock, as users run the program.
inline uint32_t TestClockSpeed() {
  const char* text = std::getenv("CV_TEST_CLOCK_SPEED");
  const long speed = text ? std::strtol(text, nullptr, 10) : 1;
  return speed > 1 && speed <= 100 ? static_cast<uint32_t>(speed) : 1;
}

/// Lays the data root out as a dual-platform line (machine type 1): platform 2's table
/// rides its own Y motor (4), as far as platform 1's, right of machine X 200 mm under the
/// same X gantry, and its work origin lies origin2X mm right of platform 1's; the
/// machine records each vector on the platform it was cut on.
inline void LayDualPlatformMachine(const std::filesystem::path& home, double origin2X) {
  std::string dev = ReadFile(home / "PrefDev.ini");
  dev = std::regex_replace(dev, std::regex("AxisCtrlMode=0"), "AxisCtrlMode=1");
  WriteFile(home / "PrefDev.ini", dev);
  std::string machine = ReadFile(home / "SimMachine.ini");
  machine = std::regex_replace(machine, std::regex("\\[Motor4\\]\r?\nNegativeLimit=-80000\r?\nPositiveLimit=80000"),
                               "[Motor4]\nNegativeLimit=-640000\nPositiveLimit=640000");
  ASSERT_NE(machine.find("-640000"), std::string::npos) << "motor 4's travel";
  machine += "\n[Platform2]\nYMotor=4\nBeginX=200\n";
  WriteFile(home / "SimMachine.ini", machine);
  platform::varnel::SimController::Get(1).SetVariable('P', 120, origin2X);
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // A test that runs the machine on a virtual clock of its own keeps it.
    if (TestClockSpeed() > 1 && !platform::Clock::Current().IsVirtual()) {
      fastClock = std::make_unique<platform::FastClock>(TestClockSpeed());
      platform::Clock::SetCurrent(fastClock.get());
    }
    // Every program starts on a machine as after power-on: unhomed, nothing loaded,
    // whatever an earlier test in this process did to the simulated controller.
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    InstallSimulatedMachine(home.Path());
    MakeDatabase(home.Path());
    ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
    ::setenv("CORVANE_DATA", (home / "drives").c_str(), 1);
    KeepOffTheDesktop();
    options.programDir = home.Path();
    options.lockFile = home / "run" / "TovrelEvent.lock";
    options.prompts = &prompts;
    options.showMaximized = false;
  }
  void TearDown() override {
    ::unsetenv("CORVANE_HOME");
    ::unsetenv("CORVANE_DATA");
    KeepOffTheDesktop();
    if (fastClock) platform::Clock::SetCurrent(nullptr);
  }

  std::unique_ptr<platform::FastClock> fastClock;
  TempDir home;
  CScriptedPrompts prompts;
  TStartOptions options;
};

/// A program that starts without its splash, splits no job by itself, never times the
/// operator out and does not home after a job; its per-user profile (recent files,
/// visual style) stays in the test's folder, and it closes without the quit question.
/// It runs on the real clock, for peers that answer in real time.
class QuietProgramOnRealClockTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    options.showSplash = false;
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    WriteFile(home / "GlobalPara.ini",
              "[SYSTEM]\r\nAutoSplitBlock=0\r\nTimeOutChangeOperater=1000000\r\nCheckProcessFinishHome=0\r\n");
  }
  void TearDown() override {
    if (program) program->Frame().m_bExitWithoutAsking = 1;
    program.reset();
    shell::test::KeepOffTheUsersConfig();
    ProgramTest::TearDown();
  }

  std::unique_ptr<CCorvaneProgram> program;
};

/// The quiet program on a virtual clock.
class QuietProgramTest : public QuietProgramOnRealClockTest {
 protected:
  platform::VirtualClock clock{1000};
  platform::ScopedClock installedClock{clock};
};

}  // namespace shell::test
