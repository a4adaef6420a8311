/*
 * Runs FileReplacer and its two helpers on real files and checks what the disk holds afterwards.
 * The fixture gives the tests a fresh folder; a test prepares files there, attempts a replacement,
 * and compares contents, modes or error values. Listing the folder's names is what exposes a
 * temporary file left behind, since the contents of the target alone would not show it.
 */
#include "shared/util/file_replacer.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing with "old" also proves that
// the file is still there.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Directory order is unspecified; the set makes the comparison independent of it. Hidden names are
// listed too, so a leftover starting with a dot is seen.
std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class FileReplacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once apart. Tests in one process share the
    // name, so the folder is cleared before each of them.
    folder = fs::temp_directory_path() / ("file-replacer-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    target = folder / "data.txt";
  }
  void TearDown() override { fs::remove_all(folder); }
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the test goes on.
  void Put(const std::string& bytes) { std::ofstream(target, std::ios::binary) << bytes; }

  fs::path folder;
  fs::path target;
};

// Each way a write can end short of its commit leaves the old file and no temporary one.
TEST_F(FileReplacerTest, AWriteThatDoesNotCommitLeavesTheOldFileAndNoTemporary) {
  enum class End { kDestroyed, kAbandoned, kCallerFailed };
  for (End end : {End::kDestroyed, End::kAbandoned, End::kCallerFailed}) {
    Put("old");
    {
      // This scope ends before the checks below, so the destructor has run by then; for kDestroyed
      // it is the only thing that cleans up.
      FileReplacer file(target);
      ASSERT_TRUE(file.Begin());
      EXPECT_TRUE(fs::exists(file.TemporaryPath()));
      EXPECT_EQ(file.TemporaryPath().parent_path(), folder);  // beside the target: the rename stays atomic
      ASSERT_TRUE(file.Write("new bytes"));
      if (end == End::kAbandoned) file.Abandon();
      if (end == End::kCallerFailed) {
        file.Fail(ENOSPC);
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(), ENOSPC);
        EXPECT_EQ(file.ErrorText(), "No space left on device");
      }
    }
    EXPECT_EQ(ReadAll(target), "old");
    EXPECT_EQ(Entries(folder), std::set<std::string>{"data.txt"});
  }
}

TEST_F(FileReplacerTest, ACommitReplacesTheFileAndKeepsItsPermissions) {
  Put("old");
  // 0604 differs from both 0600, the mode of a private temporary file, and 0644, which umask 022
  // gives a new file, so only a mode taken from the old file passes.
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  int error = -1;
  ASSERT_TRUE(WriteWholeFile(target, "new", &error));
  EXPECT_EQ(error, 0);
  EXPECT_EQ(ReadAll(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0604));
  EXPECT_EQ(Entries(folder), std::set<std::string>{"data.txt"});
}

TEST_F(FileReplacerTest, ANewFileGetsTheUsualPermissions) {
  // umask() can only report the mask by setting one, so the old value is put back at once. A mask
  // of 022 makes the expected mode 0644.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  ASSERT_TRUE(WriteWholeFile(target, "new"));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0666 & ~mask));
}

TEST_F(FileReplacerTest, ALinkIsFollowedAndStaysALink) {
  Put("old");
  const fs::path link = folder / "link.txt";
  // The link's text is relative and resolves against the folder of the link, not the working
  // directory.
  fs::create_symlink("data.txt", link);
  ASSERT_TRUE(WriteWholeFile(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "new");
}

// A pipe (as a device such as /dev/null) is written where it is, not replaced by a
// plain file.
TEST_F(FileReplacerTest, APipeIsWrittenInPlace) {
  const fs::path pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The reader must be open first: opening a pipe for writing waits until there is one. O_NONBLOCK
  // keeps this open from waiting for a writer in turn, so a single thread can do both ends.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(WriteWholeFile(pipe, "through"));
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 7);
  EXPECT_EQ(std::string(got), "through");
  ::close(reader);
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(Entries(folder), std::set<std::string>{"pipe"});
}

TEST_F(FileReplacerTest, WhatCannotBeBegunFailsWithItsReasonAndLeavesNothing) {
  struct Case {
    const char* what;
    fs::path path;
    int error;
  };
  fs::create_directory(folder / "sub");
  for (const Case& c : {Case{"no such folder", folder / "none" / "x.txt", ENOENT},
                        Case{"a folder in the way", folder / "sub", EISDIR}}) {
    SCOPED_TRACE(c.what);
    int error = 0;
    EXPECT_FALSE(WriteWholeFile(c.path, "bytes", &error));
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(Entries(folder), std::set<std::string>{"sub"});
}

TEST_F(FileReplacerTest, AReadOnlyFileIsRefusedAsOpeningItWouldBe) {
  // Root passes the write check whatever the mode, so EACCES would not occur.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  Put("old");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  int error = 0;
  EXPECT_FALSE(WriteWholeFile(target, "new", &error));
  EXPECT_EQ(error, EACCES);
  EXPECT_EQ(ReadAll(target), "old");
}

// A full disk, made by a file-size limit in a child process.
TEST_F(FileReplacerTest, AFullDiskLeavesTheOldFileAndTheOldCopy) {
  Put("old");
  const fs::path copy = folder / "copy.txt";
  std::ofstream(copy, std::ios::binary) << "older copy";
  std::ofstream(folder / "source.bin", std::ios::binary) << std::string(100, 's');
  // The size limit and the ignored signal last for the whole process, so they are confined to a
  // child.
  const pid_t child = ::fork();
  if (child == 0) {
    // The default action of SIGXFSZ ends the process; with it ignored, a write past the limit
    // fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // With 2 bytes allowed, neither the 9 bytes of "new bytes" nor the 100 of the source fit.
    const rlimit rl{2, 2};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    int written = 0, copied = 0;
    const bool wrote = WriteWholeFile(target, "new bytes", &written);
    const bool copiedOk = CopyWholeFile(folder / "source.bin", copy, &copied);
    ::_exit(!wrote && written == EFBIG && !copiedOk && copied == EFBIG ? 0 : 1);
  }
  // Failures noted in the child would not reach this process, so its exit status carries the
  // verdict: 0 means both calls failed with EFBIG.
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(ReadAll(copy), "older copy");
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"copy.txt", "data.txt", "source.bin"}));
}

TEST_F(FileReplacerTest, ACopyReplacesItsTargetWhole) {
  const std::string big(200 * 1024, 'x');
  std::ofstream(folder / "source.bin", std::ios::binary) << big;
  Put("old");
  ASSERT_TRUE(CopyWholeFile(folder / "source.bin", target));
  // Comparing inside EXPECT_TRUE keeps a failure from printing 200 KiB of text.
  EXPECT_TRUE(ReadAll(target) == big);
  int error = 0;
  EXPECT_FALSE(CopyWholeFile(folder / "missing.bin", target, &error));
  EXPECT_EQ(error, ENOENT);
}

}  // namespace
