/*
 * Exercises the program directory, the process search and whole-file writing and reading against
 * the real file system and /proc. Every test works in a temporary directory that carries the
 * process id in its name, so parallel runs do not share files. CORVANE_HOME belongs to the whole
 * process, so the fixture saves it before a test and puts it back afterwards.
 */
#include "app/shell/core/program_paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class ProgramPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("program_paths_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    const char* old = std::getenv("CORVANE_HOME");
    // The text is copied because a later setenv or unsetenv can invalidate the pointer that getenv
    // returned.
    if (old) oldHome_ = old;
    // Tells a variable that was unset from one set to an empty text; TearDown has to unset the
    // first and restore the second.
    hadHome_ = old != nullptr;
  }
  void TearDown() override {
    if (hadHome_) setenv("CORVANE_HOME", oldHome_.c_str(), 1);
    else unsetenv("CORVANE_HOME");
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string oldHome_;
  bool hadHome_ = false;
};

TEST_F(ProgramPathsTest, ProgramFilesAreInTheProgramDirectory) {
  setenv("CORVANE_HOME", (dir_.string() + "/").c_str(), 1);
  EXPECT_EQ(fs::path(GetExePath("PrefDev.ini")).lexically_normal(), (dir_ / "PrefDev.ini").lexically_normal());
  // A backslash in a name counts as a folder separator, so this name must lead to thick.ini inside
  // LayerPara.
  EXPECT_EQ(fs::path(GetExePath("LayerPara\\thick.ini")).lexically_normal(),
            (dir_ / "LayerPara" / "thick.ini").lexically_normal());
  std::string text = "dir=";
  EXPECT_EQ(AppendExeDir(text), 1);
  EXPECT_EQ(text, "dir=" + dir_.string());  // no trailing separator

  // Without the variable, the directory of the running executable is expected.
  unsetenv("CORVANE_HOME");
  std::string own;
  EXPECT_EQ(AppendExeDir(own), 1);
  EXPECT_EQ(fs::path(own), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST_F(ProgramPathsTest, FindsARunningProcessByItsExecutablePath) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const int found = FindProcessByModulePath(self);
  ASSERT_NE(found, 0);
  // Compares executables, not process ids, because another process running the same program may be
  // found first.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(found) + "/exe").string(), self);
  EXPECT_EQ(FindProcessByModulePath("/no/such/program/PLC_ComSet.exe"), 0);
}

TEST_F(ProgramPathsTest, ReplacingAFileIsAllOrNothing) {
  const fs::path file = dir_ / "a.ini";
  ASSERT_TRUE(ReplaceFileBytes(file, "one\n"));
  ASSERT_TRUE(ReplaceFileBytes(file, "two\n"));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(file, bytes));
  EXPECT_EQ(bytes, "two\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);

  EXPECT_FALSE(ReplaceFileBytes(dir_ / "missing" / "b.ini", "x"));
  fs::create_directories(dir_ / "c.ini");
  EXPECT_FALSE(ReplaceFileBytes(dir_ / "c.ini", "x"));  // a folder stays a folder
  EXPECT_TRUE(fs::is_directory(dir_ / "c.ini"));
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir_)) entries += e.path().filename() != "" ? 1 : 0;
  EXPECT_EQ(entries, 2u) << "no temporary file is left behind";
  EXPECT_FALSE(ReadFileBytes(dir_ / "c.ini", bytes));
  EXPECT_FALSE(ReadFileBytes(dir_ / "none.ini", bytes));
}

// Whole files of every size, binary bytes included, and a file whose size the system
// does not give (a pipe's end): what the size does not cover follows through the stream.
TEST_F(ProgramPathsTest, ReadingGivesEveryByteOfTheFile) {
  // 3 MiB of values that repeat every 251 bytes, a period that does not line up with power-of-two
  // buffers, so a misplaced chunk would show.
  std::string big(3u << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
  for (const std::string& content : {std::string(), std::string("x"), std::string("a\0b\r\n", 5), big}) {
    const fs::path file = dir_ / "read.bin";
    ASSERT_TRUE(ReplaceFileBytes(file, content));
    // The earlier content must be replaced, not appended to.
    std::string bytes = "old";
    ASSERT_TRUE(ReadFileBytes(file, bytes));
    EXPECT_EQ(bytes.size(), content.size());
    EXPECT_TRUE(bytes == content);
  }
  std::string fromPipe;
  ASSERT_TRUE(ReadFileBytes("/proc/self/status", fromPipe));
  EXPECT_NE(fromPipe.find("Name:"), std::string::npos) << "a file of size 0 that has bytes";
}
}  // namespace
