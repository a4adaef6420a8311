#include "platform/core/file_replace.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/testing/file_size_limit.h"
#include "platform/testing/temp_dir.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using cv_testing::ReadFile;
using cv_testing::WriteFile;

mode_t ModeOf(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

// Only the files the test made: no temporary file stays behind.
size_t EntriesIn(const fs::path& folder) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(FileReplace, ANewFileGetsTheBytesAndTheUsualPermissions) {
    cv_testing::TempDir dir;
    const mode_t mask = ::umask(022);
    ::umask(mask);
    TReplaceError error;
    ASSERT_TRUE(ReplaceFile(dir / "a.ini", std::string("[A]\r\nk=\xD6\xD0\r\n"), &error)) << ReplaceErrorText(error);
    EXPECT_FALSE(error);
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[A]\r\nk=\xD6\xD0\r\n") << "the bytes as given (GBK stays GBK)";
    EXPECT_EQ(ModeOf(dir / "a.ini"), 0666u & ~mask);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(FileReplace, AnExistingFileKeepsItsPermissionsAndALinkStaysALink) {
    cv_testing::TempDir dir;
    WriteFile(dir / "job.cvn", "old");
    ::chmod((dir / "job.cvn").c_str(), 0640);
    ASSERT_TRUE(ReplaceFile(dir / "job.cvn", "new bytes"));
    EXPECT_EQ(ReadFile(dir / "job.cvn"), "new bytes");
    EXPECT_EQ(ModeOf(dir / "job.cvn"), 0640u);

    fs::create_directory(dir / "real");
    WriteFile(dir / "real" / "p.ini", "old");
    fs::create_symlink(dir / "real" / "p.ini", dir / "p.ini");
    ASSERT_TRUE(ReplaceFile(dir / "p.ini", "through the link"));
    EXPECT_TRUE(fs::is_symlink(dir / "p.ini"));
    EXPECT_EQ(ReadFile(dir / "real" / "p.ini"), "through the link");
    EXPECT_EQ(EntriesIn(dir / "real"), 1u);

    // A private file is private whatever it was.
    ASSERT_TRUE(ReplaceFile(dir / "job.cvn", "secret", nullptr, true));
    EXPECT_EQ(ModeOf(dir / "job.cvn"), 0600u);
}

// The disk runs full halfway through the new content: the file-size limit of a child
// process stands in for it, since it stops root too. The old file is whole afterwards
// and the failure names the write.
TEST(FileReplace, AWriteThatRunsOutOfRoomLeavesTheOldFileWhole) {
    cv_testing::TempDir dir;
    const std::string old(3000, 'o');
    const std::string bigger(8000, 'n');
    struct Case {
        const char* name;
        bool copy;    // ReplaceFileByCopy instead of ReplaceFile
        bool stream;  // FileReplacement written in pieces
    };
    for (const Case& c : {Case{"whole", false, false}, Case{"copy", true, false}, Case{"streamed", false, true}}) {
        SCOPED_TRACE(c.name);
        WriteFile(dir / "target.dat", old);
        WriteFile(dir / "source.dat", bigger);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            cv_testing::ScopedFileSizeLimit limit(bigger.size() / 2);
            if (!limit.Active()) ::_exit(3);
            TReplaceError error;
            bool ok = false;
            if (c.copy) {
                ok = ReplaceFileByCopy(dir / "source.dat", dir / "target.dat", &error);
            } else if (c.stream) {
                FileReplacement file(dir / "target.dat");
                ok = file.Open();
                for (size_t i = 0; ok && i < bigger.size(); i += 1000) ok = file.Write(bigger.substr(i, 1000));
                ok = file.Commit() && ok;
                error = file.Error();
            } else {
                ok = ReplaceFile(dir / "target.dat", bigger, &error);
            }
            // 0: refused as it should be, with the write's EFBIG.
            ::_exit(ok ? 1 : (error.code == EFBIG && std::string(error.step) == "write") ? 0 : 2);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written; 2: another reason; 3: no limit";
        EXPECT_EQ(ReadFile(dir / "target.dat"), old);
        EXPECT_EQ(EntriesIn(dir.Path()), 2u) << "the temporary file was left behind";
    }
}

TEST(FileReplace, FailuresSayWhichStepAndLeaveTheTargetAsItWas) {
    cv_testing::TempDir dir;
    TReplaceError error;
    EXPECT_FALSE(ReplaceFile(dir / "no-folder" / "x.ini", "x", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_STREQ(error.step, "open");
    EXPECT_NE(ReplaceErrorText(error).find("open: "), std::string::npos);

    WriteFile(dir / "kept.ini", "kept");
    EXPECT_FALSE(ReplaceFileByCopy(dir / "missing.ini", dir / "kept.ini", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_STREQ(error.step, "read");
    EXPECT_EQ(ReadFile(dir / "kept.ini"), "kept");

    // A replacement given up before its commit changes nothing.
    {
        FileReplacement file(dir / "kept.ini");
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("half"));
    }
    EXPECT_EQ(ReadFile(dir / "kept.ini"), "kept");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    // A copy of a good source replaces the target.
    WriteFile(dir / "source.ini", "copied");
    ASSERT_TRUE(ReplaceFileByCopy(dir / "source.ini", dir / "kept.ini", &error));
    EXPECT_EQ(ReadFile(dir / "kept.ini"), "copied");
}

// Devices are written into, never replaced: a rename over /dev/null would turn the
// machine's null device into a file.
TEST(FileReplace, ADeviceIsWrittenIntoAndStaysADevice) {
    struct stat info {};
    ASSERT_TRUE(ReplaceFile("/dev/null", "discarded"));
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    if (::stat("/dev/full", &info) != 0) GTEST_SKIP() << "no /dev/full";
    TReplaceError error;
    EXPECT_FALSE(ReplaceFile("/dev/full", std::string(1000, 'x'), &error));
    EXPECT_EQ(error.code, ENOSPC);
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/full was replaced";
}

}  // namespace
}  // namespace platform
