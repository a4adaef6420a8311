/*
 * Tests starting and ending outside programs with real processes, using small shell scripts as the
 * programs. The scripts report their process ids through files, so the tests poll for those files
 * and for process ends against real time instead of assuming that either is immediate.
 */
#include "app/process/outside_programs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/testing/temp_dir.h"
#include "app/process/outside_program_test_util.h"

namespace {

using outside_test::ProcessAlive;
using outside_test::ReadPid;

// Polls every 10 ms on the steady clock. The last check after the deadline still accepts a
// condition that came true during the final sleep.
bool WaitRealTime(const std::function<bool()>& done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

TEST(OutsidePrograms, WhatIsNotAnExecutableFileIsNotStarted) {
  cv_testing::TempDir dir;
  // Each name fails for its own reason: this file is written without execute permission,
  // folder.exe is not a regular file, and missing.exe does not exist.
  std::ofstream(dir / "plain.exe") << "not a program";
  std::filesystem::create_directories(dir / "folder.exe");
  COutsidePrograms programs;
  for (const char* name : {"missing.exe", "plain.exe", "folder.exe"}) {
    EXPECT_EQ(programs.Start(dir / name), 0) << name;
  }
  EXPECT_TRUE(programs.Running().empty());
  EXPECT_EQ(programs.EndAll(), 0);
}

TEST(OutsidePrograms, EndingAProgramEndsWhatItStartedToo) {
  struct Case {
    const char* what;
    const char* extraLine;  ///< the stand-in's first command
  } cases[] = {
      {"a program that ends when asked", ""},
      {"a program that ignores the request is killed after the wait", "trap '' TERM"},
  };
  for (const Case& c : cases) {
    cv_testing::TempDir dir;
    const std::filesystem::path program = dir / "PLC" / "OmronPlcIO.exe";
    outside_test::WriteSleepingProgram(program, c.extraLine);
    COutsidePrograms programs;
    const pid_t pid = programs.Start(program);
    ASSERT_GT(pid, 0) << c.what;
    // The script writes self.pid last, after child.pid has been renamed into place, so once this
    // id can be read the child's id can be too.
    ASSERT_TRUE(WaitRealTime([&] { return ReadPid(dir / "PLC" / "self.pid") != 0; })) << c.what;
    EXPECT_EQ(ReadPid(dir / "PLC" / "self.pid"), pid) << c.what << ": started in its own folder";
    const pid_t child = ReadPid(dir / "PLC" / "child.pid");
    EXPECT_TRUE(ProcessAlive(pid) && ProcessAlive(child)) << c.what;
    EXPECT_EQ(programs.Running(), std::vector<pid_t>{pid}) << c.what;

    EXPECT_EQ(programs.EndAll(), 1) << c.what;
    EXPECT_FALSE(ProcessAlive(pid)) << c.what;
    // EndAll waits only for the program itself, so the child may need a moment to disappear after
    // the group's kill and is polled for.
    EXPECT_TRUE(WaitRealTime([&] { return !ProcessAlive(child); })) << c.what << ": its child is left running";
    EXPECT_TRUE(programs.Running().empty()) << c.what;
  }
}

TEST(OutsidePrograms, AProgramThatEndedByItselfIsNotCountedAgain) {
  cv_testing::TempDir dir;
  const std::filesystem::path program = dir / "quick.exe";
  std::ofstream(program) << "#!/bin/sh\nexit 0\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  COutsidePrograms programs;
  ASSERT_GT(programs.Start(program), 0);
  // Running leaves out a program that has exited, though its id stays listed until EndAll collects
  // it. EndAll then finds it ended and does not count it.
  ASSERT_TRUE(WaitRealTime([&] { return programs.Running().empty(); }));
  EXPECT_EQ(programs.EndAll(), 0);
}

}  // namespace
