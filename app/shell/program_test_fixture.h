#pragma once
// Corvane started as scripts/run starts it: on a fresh copy of the simulated machine's
// data root with its database, answering the operator's prompts from a script.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <functional>

#include "app/shell/corvane_program.h"
#include "app/shell/prompt_service.h"
#include "app/shell/shell_test_support.h"
#include "platform/machine/machine.h"
#include "platform/varnel/sim_controller.h"

namespace shell::test {

/// Waits, handling the window's events, until done answers true; false after timeoutMs.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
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


class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // Every program starts on a machine as after power-on: unhomed, nothing loaded,
    // whatever an earlier test in this process did to the simulated controller.
    platform::varnel::SimController::ResetAll();
    platform::machine::Machine::Instance().Reset();
    InstallSimulatedMachine(home.Path());
    MakeDatabase(home.Path());
    ::setenv("CORVANE_HOME", home.Path().c_str(), 1);
    ::setenv("CORVANE_DATA", (home / "drives").c_str(), 1);
    options.programDir = home.Path();
    options.lockFile = home / "run" / "TovrelEvent.lock";
    options.prompts = &prompts;
    options.showMaximized = false;
  }
  void TearDown() override {
    ::unsetenv("CORVANE_HOME");
    ::unsetenv("CORVANE_DATA");
  }

  TempDir home;
  CScriptedPrompts prompts;
  TStartOptions options;
};

}  // namespace shell::test
