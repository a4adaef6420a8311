// Saves that fail halfway, as a host sees them through vextral64.h: the disk fills
// (a file-size limit below the new file's size, set in a child process so that the
// test's own files stay writable), or the backup copy cannot be made. The old file
// must stay whole and load, a new file must leave nothing behind, and the failure
// must come with its code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host_drawing_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Ascii(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; p && *p; ++p) out.push_back(*p < 128 ? static_cast<char>(*p) : '?');
  return out;
}

long EntityCount(GXHANDLE block) {
  long n = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(block); e; e = gxBlockGetNextEnt(block, e)) ++n;
  return n;
}

// Entities in the model space of the file as loaded into a drawing of its own; -1
// when the file does not load.
long EntitiesInFile(const fs::path& file) {
  GXHANDLE d = gxCreateDrawing();
  const long n = gxDrwLoad(d, file.u16string().c_str(), nullptr) == 1 ? EntityCount(gxDrwGetFirstObject(d, 10)) : -1;
  gxDeleteDrawing(d);
  return n;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

struct Outcome {
  int result = -1;
  int code = -1;
  std::string message;
};

// gxDrwSave in a child process whose files may grow to `limit` bytes at most; a
// write beyond fails (EFBIG) instead of raising SIGXFSZ, as a full disk fails.
Outcome SaveUnderLimit(GXHANDLE drawing, const fs::path& file, int backup, long long limit) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    const int result = gxDrwSave(drawing, file.u16string().c_str(), backup, nullptr);
    const std::string report = std::to_string(result) + " " + std::to_string(gxGetErrorCode()) + " " +
                               Ascii(gxGetErrorStr());
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  Outcome out;
  const std::size_t a = report.find(' '), b = a == std::string::npos ? a : report.find(' ', a + 1);
  if (b == std::string::npos) return out;
  out.result = std::stoi(report.substr(0, a));
  out.code = std::stoi(report.substr(a + 1, b - a - 1));
  out.message = report.substr(b + 1);
  return out;
}

class SaveFailure : public HostDrawingTest {
 protected:
  SaveFailure() : HostDrawingTest("save-failure") {}
  void SetUp() override {
    HostDrawingTest::SetUp();
    work = folder / "work";
    fs::create_directories(work);
  }
  // A drawing of `lines` lines saved as `file`; it is then the drawing's own file.
  void SaveLines(const fs::path& file, int lines) {
    for (int i = 0; i < lines; ++i) gxBlockAddLine(model, i, 0, i, 1);
    ASSERT_EQ(gxDrwSave(drawing, file.u16string().c_str(), 0, nullptr), 1) << Ascii(gxGetErrorStr());
  }
  void AddLines(int lines) {
    for (int i = 0; i < lines; ++i) gxBlockAddLine(model, i, 2, i, 3);
  }
  long long NewSize() { return gxDrwSaveMem(drawing, nullptr, 0); }

  fs::path work;
};

TEST_F(SaveFailure, AFullDiskLeavesTheOldFileWholeAndANewFileAbsent) {
  struct Case {
    const char* what;
    bool ownFile;  // over the drawing's own file, else under a new name
    int backup;
  };
  for (const Case& c : {Case{"own file, no backup", true, 0}, Case{"own file, backup", true, 1},
                        Case{"new file", false, 0}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work);
    fs::create_directories(work);
    gxDrwNew(drawing, nullptr, nullptr);
    model = gxDrwGetFirstObject(drawing, 10);
    const fs::path own = work / "own.vxl";
    SaveLines(own, 1);
    const std::string old = Bytes(own);
    AddLines(20000);
    const fs::path target = c.ownFile ? own : work / "new.vxl";
    ASSERT_GT(NewSize() / 2, static_cast<long long>(old.size()));

    const Outcome saved = SaveUnderLimit(drawing, target, c.backup, NewSize() / 2);
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.code, 6);
    EXPECT_NE(saved.message.find("File too large"), std::string::npos) << saved.message;

    EXPECT_TRUE(Bytes(own) == old) << "the old file changed: " << Bytes(own).size() << " bytes now";
    EXPECT_EQ(EntitiesInFile(own), 1);
    std::set<std::string> expected{"own.vxl"};
    if (c.ownFile && c.backup) expected.insert("own.bak");
    EXPECT_EQ(Names(work), expected);  // no half-written file, no temporary file
    if (c.ownFile && c.backup) {
      EXPECT_TRUE(Bytes(work / "own.bak") == old) << "the backup is not the old file";
    }
  }
}

// The same through the DXF plug-in, chosen by the file's extension.
TEST_F(SaveFailure, AFullDiskUnderADxfExportLeavesTheOldExportWhole) {
  for (int i = 0; i < 2000; ++i) gxBlockAddLine(model, i, 0, i, 1);
  // The plug-in is there and writes such a file when the disk has room.
  const fs::path written = folder / "room.dxf";
  ASSERT_EQ(gxDrwSave(drawing, written.u16string().c_str(), 0, nullptr), 1) << Ascii(gxGetErrorStr());
  ASSERT_GT(fs::file_size(written), 4096u);
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "over an old export" : "a new export");
    const fs::path dxf = work / "out.dxf";
    fs::remove(dxf);
    if (existing) std::ofstream(dxf, std::ios::binary) << "an old export";
    const Outcome saved = SaveUnderLimit(drawing, dxf, 0, 4096);
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.code, 6);
    EXPECT_EQ(fs::exists(dxf), existing);
    if (existing) {
      EXPECT_EQ(Bytes(dxf), "an old export");
    }
    EXPECT_EQ(Names(work), existing ? std::set<std::string>{"out.dxf"} : std::set<std::string>{});
  }
}

// The configuration files a shutdown with saving writes (settings, plug-in list and
// the others): a full disk leaves each one as it was.
TEST_F(SaveFailure, AFullDiskAtShutdownLeavesTheConfigurationFilesWhole) {
  const fs::path config = folder / "Config";
  auto shutDownUnder = [](long long limit) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      if (limit > 0) {
        const rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        ::setrlimit(RLIMIT_FSIZE, &rl);
      }
      ::_exit(gxUninitialize(1) == 1 ? 0 : 1);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // A shutdown without a limit shows which files there are.
  ASSERT_EQ(shutDownUnder(0), 0);
  const std::set<std::string> written = Names(config);
  ASSERT_GE(written.size(), 2u);
  for (const std::string& name : written) std::ofstream(config / name, std::ios::binary) << "old";
  ASSERT_EQ(shutDownUnder(8), 0);
  EXPECT_EQ(Names(config), written);  // no temporary file left
  for (const std::string& name : written) EXPECT_EQ(Bytes(config / name), "old") << name;
}

TEST_F(SaveFailure, ABackupThatCannotBeMadeStopsTheSave) {
  const fs::path own = work / "own.vxl";
  SaveLines(own, 3000);
  const std::string old = Bytes(own);
  AddLines(5);
  struct Case {
    const char* what;
    long long limit;     // file-size limit of the saving process, 0 for none
    bool backupIsFolder;  // the backup name is taken by a folder
  };
  for (const Case& c : {Case{"the backup name is a folder", 0, true},
                        Case{"the disk fills while the backup is copied", 4096, false}}) {
    SCOPED_TRACE(c.what);
    const fs::path backup = work / "own.bak";
    fs::remove_all(backup);
    if (c.backupIsFolder) {
      fs::create_directory(backup);
    } else {
      std::ofstream(backup, std::ios::binary) << "an older backup";
    }
    const Outcome saved = c.limit > 0 ? SaveUnderLimit(drawing, own, 1, c.limit) : [&] {
      Outcome o;
      o.result = gxDrwSave(drawing, own.u16string().c_str(), 1, nullptr);
      o.code = gxGetErrorCode();
      o.message = Ascii(gxGetErrorStr());
      return o;
    }();
    EXPECT_EQ(saved.result, 0);
    EXPECT_EQ(saved.code, 6);
    EXPECT_EQ(saved.message.rfind("Cannot make the backup copy", 0), 0u) << saved.message;
    EXPECT_TRUE(Bytes(own) == old) << "the old file changed: " << Bytes(own).size() << " bytes now";
    EXPECT_EQ(EntitiesInFile(own), 3000);
    if (!c.backupIsFolder) {
      EXPECT_EQ(Bytes(backup), "an older backup");  // the older backup stays whole
    }
    EXPECT_EQ(Names(work), (std::set<std::string>{"own.vxl", "own.bak"}));
  }
}

TEST_F(SaveFailure, ASaveKeepsTheFilesPermissionsAndALinkStaysALink) {
  const fs::path own = work / "own.vxl";
  SaveLines(own, 1);
  ASSERT_EQ(::chmod(own.c_str(), 0640), 0);
  const std::string old = Bytes(own);
  AddLines(2);
  ASSERT_EQ(gxDrwSave(drawing, own.u16string().c_str(), 1, nullptr), 1) << Ascii(gxGetErrorStr());
  EXPECT_EQ(fs::status(own).permissions(), fs::perms(0640));
  EXPECT_EQ(EntitiesInFile(own), 3);
  EXPECT_TRUE(Bytes(work / "own.bak") == old) << "the backup is not the old file";

  const fs::path link = work / "link.vxl";
  fs::create_symlink("own.vxl", link);
  AddLines(1);
  ASSERT_EQ(gxDrwSave(drawing, link.u16string().c_str(), 0, nullptr), 1) << Ascii(gxGetErrorStr());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(EntitiesInFile(own), 4);
  EXPECT_EQ(fs::status(own).permissions(), fs::perms(0640));
}

}  // namespace

// A raster picture drawn whole but not writable (a missing folder, a folder as the
// path): 0 with the write-failure code, and nothing left behind.
TEST_F(SaveFailure, ARasterPictureThatCannotBeWrittenReportsTheWriteFailure) {
  ASSERT_NE(gxBlockAddCircle(model, 0, 0, 100, 0), nullptr);
  const fs::path folderAsPath = work / "pictures";
  fs::create_directories(folderAsPath);
  struct Case {
    const char* what;
    fs::path path;
  };
  for (const Case& c : {Case{"missing folder", work / "missing" / "x.bmp"}, Case{"folder as the path", folderAsPath}}) {
    SCOPED_TRACE(c.what);
    const std::u16string path = c.path.u16string();
    EXPECT_EQ(gxBlockRasterize2(model, path.c_str(), 1.0), 0);
    EXPECT_EQ(gxGetErrorCode(), 6);
    EXPECT_EQ(gxBlockRasterize(model, path.c_str(), -100, -100, 100, 100, 200, 0), 0);
    EXPECT_EQ(gxGetErrorCode(), 6);
    EXPECT_EQ(Names(work), std::set<std::string>{"pictures"});
    EXPECT_TRUE(fs::is_directory(folderAsPath));
    EXPECT_TRUE(Names(folderAsPath).empty());
  }
  // The same calls to a writable path write the picture.
  const fs::path good = work / "good.bmp";
  EXPECT_EQ(gxBlockRasterize2(model, good.u16string().c_str(), 1.0), 1) << Ascii(gxGetErrorStr());
  EXPECT_EQ(gxBlockRasterize(model, good.u16string().c_str(), -100, -100, 100, 100, 200, 0), 1)
      << Ascii(gxGetErrorStr());
  EXPECT_GT(fs::file_size(good), 0u);
}
