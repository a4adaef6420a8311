#include "app/shell/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shell/shell_test_support.h"

namespace {

TEST(SingleInstance, SecondHolderFindsTheLockTakenUntilTheFirstLetsGo) {
  shell::test::TempDir dir;
  const auto file = dir / "run" / "TovrelEvent.lock";
  CSingleInstanceLock first;
  ASSERT_EQ(first.Acquire(file), CSingleInstanceLock::Acquired);
  CSingleInstanceLock second;
  EXPECT_EQ(second.Acquire(file), CSingleInstanceLock::AlreadyRunning);
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_EQ(second.Acquire(file), CSingleInstanceLock::Acquired);
}

TEST(SingleInstance, UnusableLockFileIsAFailureNotARunningProgram) {
  shell::test::TempDir dir;
  shell::test::WriteFile(dir / "plain", "x");
  CSingleInstanceLock lock;
  EXPECT_EQ(lock.Acquire(dir / "plain" / "TovrelEvent.lock"), CSingleInstanceLock::Failed);
}

TEST(SingleInstance, DefaultFileFollowsTheRuntimeFolder) {
  // The test program's other tests keep the runtime folder they started with.
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = before ? before : "";
  ::setenv("CORVANE_RUNTIME_DIR", "/tmp/cv-own", 1);
  EXPECT_EQ(CSingleInstanceLock::DefaultFile(), std::filesystem::path("/tmp/cv-own/TovrelEvent.lock"));
  ::unsetenv("CORVANE_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
  EXPECT_EQ(CSingleInstanceLock::DefaultFile(), std::filesystem::path("/run/user/77/Corvane/TovrelEvent.lock"));
  if (before) {
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
