#pragma once
// Corvane started as scripts/run starts it: on a fresh copy of the simulated machine's
// data root with its database, answering the operator's prompts from a script.

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/shell/corvane_program.h"
#include "app/shell/prompt_service.h"
#include "app/shell/shell_test_support.h"

namespace shell::test {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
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
