/*
 * Checks that a replacement either puts the whole new content in place or leaves the old file
 * untouched, with no temporary file remaining. The tests work in a folder of their own and judge
 * the result from outside: content, permission bits, owner, file type and the number of entries in
 * the folder. They cover the one-call functions as well as the Open, Write, Commit sequence,
 * including early destruction, a reported failure and a discard. Pipes and devices are tested
 * apart, because bytes written to them arrive at once and cannot be taken back.
 */
#include "platform/core/file_replace.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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

// Keeps the permission, set-id and sticky bits and drops the file type. It follows links, and a
// file that cannot be read gives 0 from the zeroed struct.
mode_t ModeOf(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

// Only the files the test made: no temporary file stays behind.
size_t EntriesIn(const fs::path& folder) {
    // Counts hidden entries too, which matters because the temporary files start with a dot.
    // Subfolders count as one entry and are not entered.
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(FileReplace, ANewFileGetsTheBytesAndTheUsualPermissions) {
    cv_testing::TempDir dir;
    // The umask can only be read through this call by setting it, so it is changed for a moment
    // and put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    TReplaceError error;
    ASSERT_TRUE(ReplaceFile(dir / "a.ini", std::string("[A]\r\nk=\xD6\xD0\r\n"), &error)) << ReplaceErrorText(error);
    EXPECT_FALSE(error);
    EXPECT_EQ(ReadFile(dir / "a.ini"), "[A]\r\nk=\xD6\xD0\r\n") << "the bytes as given (GBK stays GBK)";
    // The temporary file is created 0600, so this mode shows that Commit widened it; a mask of 022
    // gives 0644.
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
    // The temporary file is made beside the file the link names, not beside the link, so this is
    // the folder where a leftover would show.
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
        // Written anew for each case and before the fork, so the limit set in the child does not
        // apply to it.
        WriteFile(dir / "target.dat", old);
        WriteFile(dir / "source.dat", bigger);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. Once ignored, the
        // write fails with EFBIG instead and the code under test can report it.
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            // The limit is 4000 bytes, above the old 3000 and below the new 8000. In the streamed
            // case four pieces of 1000 fit and the fifth fails.
            cv_testing::ScopedFileSizeLimit limit(bigger.size() / 2);
            // _exit skips destructors, so the child's copy of dir does not clean up the folder
            // that the parent still has to inspect.
            if (!limit.Active()) ::_exit(3);
            TReplaceError error;
            bool ok = false;
            if (c.copy) {
                ok = ReplaceFileByCopy(dir / "source.dat", dir / "target.dat", &error);
            } else if (c.stream) {
                FileReplacement file(dir / "target.dat");
                ok = file.Open();
                for (size_t i = 0; ok && i < bigger.size(); i += 1000) ok = file.Write(bigger.substr(i, 1000));
                // Commit stands first so that it runs even after a failed write: it must then
                // refuse and remove the temporary file.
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
        // The exit status below has a meaning only if the child ended by itself.
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written; 2: another reason; 3: no limit";
        EXPECT_EQ(ReadFile(dir / "target.dat"), old);
        // The two entries are the target and the source.
        EXPECT_EQ(EntriesIn(dir.Path()), 2u) << "the temporary file was left behind";
    }
}

TEST(FileReplace, FailuresSayWhichStepAndLeaveTheTargetAsItWas) {
    cv_testing::TempDir dir;
    TReplaceError error;
    // Folders are not created on the way: making the temporary file fails in the missing folder,
    // which counts as the open step.
    EXPECT_FALSE(ReplaceFile(dir / "no-folder" / "x.ini", "x", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_STREQ(error.step, "open");
    EXPECT_NE(ReplaceErrorText(error).find("open: "), std::string::npos);

    WriteFile(dir / "kept.ini", "kept");
    // The source is opened before the replacement is set up, so a missing source fails before any
    // temporary file exists.
    EXPECT_FALSE(ReplaceFileByCopy(dir / "missing.ini", dir / "kept.ini", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_STREQ(error.step, "read");
    EXPECT_EQ(ReadFile(dir / "kept.ini"), "kept");

    // A replacement given up before its commit changes nothing.
    {
        // The block ends without a Commit, so the destructor has to close and remove the temporary
        // file.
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

TEST(FileReplace, AFolderOrAPathWithoutAFileNameIsRefusedAndLeavesNothing) {
    cv_testing::TempDir dir;
    fs::create_directory(dir / "sub");
    struct Case {
        const char* what;
        fs::path path;
        int code;
    };
    // The first two paths exist and are refused as folders. The empty path is refused before any
    // lookup, and the last one because nothing exists there and it ends in no file name.
    for (const Case& c : {Case{"a folder in the way", dir / "sub", EISDIR},
                          Case{"a folder named with a slash", dir.Path() / "sub" / "", EISDIR},
                          Case{"an empty path", fs::path(), ENOENT},
                          Case{"a folder path with no file", dir.Path() / "none" / "", ENOENT}}) {
        SCOPED_TRACE(c.what);
        FileReplacement file(c.path);
        EXPECT_FALSE(file.Open());
        EXPECT_EQ(file.Error().code, c.code);
        EXPECT_STREQ(file.Error().step, "open");
        EXPECT_TRUE(file.TemporaryPath().empty());
        // Committing without an open file must fail as well; it would record EBADF, but the first
        // error recorded is the one that stays.
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
    EXPECT_EQ(EntriesIn(dir / "sub"), 0u);
}

// A library that only writes to a path (an image or print library) writes the
// temporary file by name; its failure, told with Fail, stops the commit.
TEST(FileReplace, AWriterOfTheCallersOwnGoesThroughTheTemporaryPath) {
    cv_testing::TempDir dir;
    WriteFile(dir / "plot.pdf", "old");
    {
        FileReplacement file(dir / "plot.pdf");
        ASSERT_TRUE(file.Open());
        EXPECT_EQ(file.TemporaryPath().parent_path(), dir.Path()) << "beside the target: the rename stays atomic";
        EXPECT_NE(file.TemporaryPath(), dir / "plot.pdf");
        // The writer has to fill the existing file rather than put another in its place, and
        // finish before Commit, which sets the mode and flushes through the descriptor that Open
        // obtained.
        WriteFile(file.TemporaryPath(), "written by name");
        ASSERT_TRUE(file.Commit()) << ReplaceErrorText(file.Error());
        EXPECT_TRUE(file.TemporaryPath().empty());
    }
    EXPECT_EQ(ReadFile(dir / "plot.pdf"), "written by name");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);

    // A code of 0 would read as success in the error record, so it is stored as EIO, while ENOSPC
    // passes through unchanged.
    for (const int told : {ENOSPC, 0}) {
        SCOPED_TRACE(told);
        FileReplacement file(dir / "plot.pdf");
        ASSERT_TRUE(file.Open());
        WriteFile(file.TemporaryPath(), "half");
        file.Fail(told);
        EXPECT_FALSE(file.Write("more")) << "a failed file takes no more bytes";
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error().code, told != 0 ? told : EIO);
        EXPECT_STREQ(file.Error().step, "write");
        EXPECT_EQ(ReadFile(dir / "plot.pdf"), "written by name");
        EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "the temporary file was left behind";
    }
}

// A pipe is its own temporary path: written where it is, and neither a failure nor a
// discard removes it.
TEST(FileReplace, APipeIsItsOwnTemporaryPathAndIsNeverRemoved) {
    cv_testing::TempDir dir;
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The read end is opened first, since opening a pipe for writing blocks until a reader exists.
    // O_NONBLOCK lets this open return without waiting for a writer.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        FileReplacement file(pipe);
        ASSERT_TRUE(file.Open());
        EXPECT_EQ(file.TemporaryPath(), pipe);
        file.Fail(EIO);
        EXPECT_FALSE(file.Commit());
    }
    {
        FileReplacement file(pipe);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("abc"));
        // Only closes the descriptor: the three bytes are already in the pipe and stay there for
        // the reader.
        file.Discard();
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    ASSERT_TRUE(ReplaceFile(pipe, "through"));
    char got[16] = {};
    // Three bytes from the discarded replacement and seven from the second make ten, in the order
    // written.
    EXPECT_EQ(::read(reader, got, sizeof got), 10) << "what a discard did not take back, then the whole write";
    EXPECT_EQ(std::string(got), "abcthrough");
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

// A file another user owns stays theirs when root replaces it (root may give it).
TEST(FileReplace, RootKeepsTheOwnerOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    cv_testing::TempDir dir;
    WriteFile(dir / "shared.ini", "old");
    ASSERT_EQ(::chown((dir / "shared.ini").c_str(), 4321, 4322), 0);
    // Set after the owner, because a change of owner may clear mode bits.
    ASSERT_EQ(::chmod((dir / "shared.ini").c_str(), 0640), 0);
    ASSERT_TRUE(ReplaceFile(dir / "shared.ini", "new"));
    struct stat info {};
    ASSERT_EQ(::stat((dir / "shared.ini").c_str(), &info), 0);
    // The new file starts out as root's, so these ids show that Commit handed it over before the
    // rename.
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(dir / "shared.ini"), "new");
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
    // Writes to /dev/full fail with ENOSPC. The failed replacement is then discarded, which must
    // not unlink the device.
    EXPECT_FALSE(ReplaceFile("/dev/full", std::string(1000, 'x'), &error));
    EXPECT_EQ(error.code, ENOSPC);
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "/dev/full was replaced";
}

}  // namespace
}  // namespace platform
