/*
 * Checks the lock between objects of one process, the choice of the lock file's folder, and the
 * file name derived from a data root. The tests of the default file steer it through environment
 * variables, which belong to the whole process, so they put back or unset what they changed before
 * they end.
 */
#include "app/shell/single_instance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/shell/shell_test_support.h"
#include "platform/core/paths.h"

namespace {

TEST(SingleInstance, SecondHolderFindsTheLockTakenUntilTheFirstLetsGo) {
  shell::test::TempDir dir;
  const auto file = dir / "run" / "TovrelEvent.lock";
  CSingleInstanceLock first;
  ASSERT_EQ(first.Acquire(file), CSingleInstanceLock::Acquired);
  // flock belongs to the opened file, not to the process, so a second object here meets the same
  // refusal as a second program.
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
  // "plain" is a regular file, so no folder can be made there and the open fails before any lock
  // is tried.
  EXPECT_EQ(lock.Acquire(dir / "plain" / "TovrelEvent.lock"), CSingleInstanceLock::Failed);
}

TEST(SingleInstance, DefaultFileFollowsTheRuntimeFolder) {
  // The test program's other tests keep the runtime folder they started with.
  const char* before = std::getenv("XDG_RUNTIME_DIR");
  // A copy, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  const std::string name = CSingleInstanceLock::FileName(platform::DataRoot());
  ::setenv("CORVANE_RUNTIME_DIR", "/tmp/cv-own", 1);
  // The program's own variable is used as it is, with no "Corvane" folder added, and comes before
  // XDG_RUNTIME_DIR.
  EXPECT_EQ(CSingleInstanceLock::DefaultFile(), std::filesystem::path("/tmp/cv-own") / name);
  ::unsetenv("CORVANE_RUNTIME_DIR");
  ::setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
  EXPECT_EQ(CSingleInstanceLock::DefaultFile(), std::filesystem::path("/run/user/77/Corvane") / name);
  if (before) {
    ::setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

TEST(SingleInstance, OneLockPerDataRoot) {
  shell::test::TempDir dir;
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  const std::string a = CSingleInstanceLock::FileName(dir / "a");
  EXPECT_EQ(a.rfind("TovrelEvent-", 0), 0u);
  // The hash is padded with zeros to 16 digits, so the length is the same for any root.
  EXPECT_EQ(a.size(), std::string("TovrelEvent-0123456789abcdef.lock").size());
  // Spellings of one folder name one lock; another folder another.
  EXPECT_EQ(CSingleInstanceLock::FileName(dir / "b" / ".." / "a"), a);
  // Joining an empty part leaves a trailing slash, which FileName strips before hashing.
  EXPECT_EQ(CSingleInstanceLock::FileName(dir / "a" / ""), a);
  EXPECT_NE(CSingleInstanceLock::FileName(dir / "b"), a);
  // Programs on the two roots both run; a second one on a root finds it taken.
  const char* before = std::getenv("CORVANE_DATA");
  const std::string saved = before ? before : "";
  ::setenv("CORVANE_RUNTIME_DIR", (dir / "run").c_str(), 1);
  ::setenv("CORVANE_DATA", (dir / "a").c_str(), 1);
  CSingleInstanceLock onA, againOnA, onB;
  // DefaultFile is asked again for each lock, so the name follows the CORVANE_DATA set just
  // before.
  ASSERT_EQ(onA.Acquire(CSingleInstanceLock::DefaultFile()), CSingleInstanceLock::Acquired);
  EXPECT_EQ(againOnA.Acquire(CSingleInstanceLock::DefaultFile()), CSingleInstanceLock::AlreadyRunning);
  ::setenv("CORVANE_DATA", (dir / "b").c_str(), 1);
  EXPECT_EQ(onB.Acquire(CSingleInstanceLock::DefaultFile()), CSingleInstanceLock::Acquired);
  ::unsetenv("CORVANE_RUNTIME_DIR");
  if (before) {
    ::setenv("CORVANE_DATA", saved.c_str(), 1);
  } else {
    ::unsetenv("CORVANE_DATA");
  }
}

}  // namespace
