/*
 * Checks the table text, the order of the host calls and the handling of failures without a
 * controller. RecordingHost stands in for the application and puts its calls into one list, so a
 * test can compare the whole sequence, and it keeps the table text as it was at the download. The
 * fixture gives the tests a temporary program folder, a silent logger and the English interface
 * language, and puts the language back afterwards.
 */
#include "app/shell/core/correction_upload.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/program_paths.h"

namespace {

namespace fs = std::filesystem;

// An ideal grid of F = 50, K = 860 with one measured deviation per record.
TCorGrid Grid3x3(double dx = 0, double dy = 0) {
  TCorGrid g;
  g.fieldSize = 50;
  g.factor = 860;
  g.rows = g.columns = 3;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      // Records run row by row from the top left: x goes -25, 0, 25 within a row, y goes 25, 0,
      // -25 from row to row.
      const double x = -25 + 25 * c, y = 25 - 25 * r;
      // The deviation is subtracted from the mapped position, so ideal minus mapped gives back dx
      // and dy with their signs.
      g.records.push_back({x, y, x - dx, y - dy});
    }
  return g;
}

struct RecordingHost : ICorrectionUploadHost {
  std::map<std::string, TCorGrid> files;
  std::vector<std::string> calls;
  std::vector<std::string> downloaded;  // the file's text at the download
  int downloadResult = 0;

  void SaveDefaultGrid(double f, double k) override { calls.push_back("default " + std::to_string(int(f)) + " " + std::to_string(int(k))); }
  TCorGrid LoadCompensation(const std::string& file) override {
    calls.push_back("load " + file);
    // A file name no test has registered gives an empty grid with zero rows, which is enough where
    // only the calls matter.
    return files[file];
  }
  int DownloadFile(const std::string& path) override {
    calls.push_back("download " + fs::path(path).filename().string());
    std::string text;
    // The text has to be read here, because LoadCorTableToCard deletes the file as soon as this
    // call has returned.
    EXPECT_TRUE(ReadFileBytes(path, text));
    downloaded.push_back(text);
    return downloadResult;
  }
  void SendToController(const std::string& line) override { calls.push_back(line); }
  void ShowMessage(const std::string& text) override { calls.push_back("box " + text); }
};

class CorrectionUploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    // The language is shared by the whole process, so the old value is kept for TearDown.
    language_ = res::InterfaceLanguage();
    res::SetInterfaceLanguage(3);
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("cor_upload_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    CLogger::DestroyInstance();
    res::SetInterfaceLanguage(language_);
  }
  fs::path dir_;
  int language_ = 0;
};

TEST_F(CorrectionUploadTest, CorTableTextOfAThreeByThreeGrid) {
  TCorGrid g = Grid3x3();
  // These values tell rounding from truncation: -0.344 must become 0 and -0.516 must become -1,
  // where cutting off the fraction would give 0 for both.
  g.records[0] = {-25, 25, -25 + 0.0004, 25 + 0.0006};  // -0.344 and -0.516 bits
  g.records[1] = {0, 25, -0.01, 25.02};                  // 8.6 and -17.2 bits
  EXPECT_EQ(FormatCorTable(1, g),
            "T:D2,1,3,3,-21500,-21500,43000,43000\r\n"
            "[X]\r\n0,9,0\r\n0,0,0\r\n0,0,0\r\n"
            "[Y]\r\n-1,-17,0\r\n0,0,0\r\n0,0,0\r\n");
  // A grid without records (nothing loaded yet) still gives a well-formed text.
  EXPECT_EQ(FormatCorTable(2, TCorGrid{}), "T:D2,2,0,0,0,0,0,0\r\n[X]\r\n[Y]\r\n");
}

TEST_F(CorrectionUploadTest, UploadWritesDownloadsAndDeletesTheFile) {
  RecordingHost host;
  // A deviation of 0.001 at factor 860 is 0.86 bits, which rounds to the 1 expected in the first X
  // row.
  host.files[(dir_ / "StdCor.txt").string()] = Grid3x3(0.001, 0);
  TCorrectionUploadSettings s;
  s.ScanCaliType = 1;
  s.OwnCorFile = "StdCor.txt";
  s.MaxBlockWidth = 50;
  s.CaliFactor = 860;
  RunCorrectionUpload(s, host, dir_.string());
  // AxisCtrlMode and SGCP keep their default 0, so neither a second head nor a geometry line adds
  // a call.
  ASSERT_EQ(host.calls.size(), 3u);
  EXPECT_EQ(host.calls[0], "default 50 860");
  EXPECT_EQ(host.calls[1], "load " + (dir_ / "StdCor.txt").string());
  EXPECT_EQ(host.calls[2], "download CorTable.txt");
  ASSERT_EQ(host.downloaded.size(), 1u);
  // rfind with start position 0 matches at the beginning only, so this is a prefix test.
  EXPECT_EQ(host.downloaded[0].rfind("T:D2,1,3,3,-21500,-21500,43000,43000\r\n[X]\r\n1,1,1\r\n", 0), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "CorTable.txt"));
}

TEST_F(CorrectionUploadTest, TwoHeadMachineWithCompositeLight) {
  RecordingHost host;
  TCorrectionUploadSettings s;
  s.ScanCaliType = 1;
  s.AxisCtrlMode = 2;
  s.ComposionLight = 1;
  s.OwnCorFile = "one.txt";
  s.OwnCorFile2 = "two.txt";
  s.OwnCorFile3 = "three.txt";
  s.SGCP = 1;
  s.MaxBlockWidth = 50;
  s.MaxBlockHeight = 40;
  s.geometry.Knx = 1.5;
  s.geometry.Tpy = -0.25;
  s.geometry.SWT = 3;
  s.geometry.RVY = 1;
  // CaliFactor is left at 0, hence "default 50 0" in the expected calls. Head 1 takes the third
  // file because of the composite light, head 2 keeps its own, and the two SGCP lines differ in
  // the head number alone.
  RunCorrectionUpload(s, host, dir_.string());
  const std::vector<std::string> expected = {
      "default 50 0", "load three.txt", "download CorTable.txt", "load two.txt", "download CorTable.txt",
      "SGCP 1 BSX50.000 BSY40.000 LF0.000 KNX1.500 KPX0.000 KNY0.000 KPY0.000 DNX0.000 DPX0.000 DNY0.000 "
      "DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY-0.250 SWT3 RVX0 RVY1",
      "SGCP 2 BSX50.000 BSY40.000 LF0.000 KNX1.500 KPX0.000 KNY0.000 KPY0.000 DNX0.000 DPX0.000 DNY0.000 "
      "DPY0.000 TNX0.000 TPX0.000 TNY0.000 TPY-0.250 SWT3 RVX0 RVY1"};
  EXPECT_EQ(host.calls, expected);
  // Both downloads used the same file name, so the head number in the text shows that the second
  // one carried a new table.
  EXPECT_EQ(host.downloaded[1].rfind("T:D2,2,", 0), 0u);
}

TEST_F(CorrectionUploadTest, TheFailureSpeaksTheInterfaceLanguage) {
  const struct {
    int language;
    // Language 0 is expected to fall back to the English text, as 3 does.
    const char* text;
  } cases[] = {{1, "加载校正文件失败"}, {2, "載入校正檔案失敗"}, {3, "Load cali file faile"}, {0, "Load cali file faile"}};
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    RecordingHost host;
    // Any result other than 0 counts as a failed download.
    host.downloadResult = 7;
    TCorrectionUploadSettings s;
    s.OwnCorFile = "a.txt";
    EXPECT_EQ(LoadCorTableToCard(1, s, host, dir_.string()), 0);
    EXPECT_EQ(host.calls.back(), std::string("box ") + c.text) << c.language;
  }
}

TEST_F(CorrectionUploadTest, FailuresShowTheMessageAndStillDeleteTheFile) {
  RecordingHost host;
  host.downloadResult = 7;
  TCorrectionUploadSettings s;
  s.OwnCorFile = "a.txt";
  EXPECT_EQ(LoadCorTableToCard(1, s, host, dir_.string()), 0);
  EXPECT_EQ(host.calls.back(), "box Load cali file faile");
  EXPECT_FALSE(fs::exists(dir_ / "CorTable.txt"));

  RecordingHost noFolder;
  // The program folder does not exist, so the table cannot be written. The expected calls hold no
  // download, but the message still appears.
  EXPECT_EQ(LoadCorTableToCard(1, s, noFolder, (dir_ / "missing").string()), 0);
  EXPECT_EQ(noFolder.calls, (std::vector<std::string>{"load a.txt", "box Load cali file faile"}));

  RecordingHost off;
  // With type 0 the sequence returns before its first host call, so not even the default grid is
  // saved.
  s.ScanCaliType = 0;
  RunCorrectionUpload(s, off, dir_.string());
  EXPECT_TRUE(off.calls.empty());
}

TEST_F(CorrectionUploadTest, OnlyTheBareStandardNameIsMadeAProgramFile) {
  EXPECT_EQ(FixStdCorPath("StdCor.txt", "/opt/cv"), "/opt/cv/StdCor.txt");
  // The comparison is case-sensitive and looks at the whole value, so neither another spelling nor
  // a full path ending in the name is changed.
  EXPECT_EQ(FixStdCorPath("stdcor.txt", "/opt/cv"), "stdcor.txt");
  EXPECT_EQ(FixStdCorPath("D:\\cal\\StdCor.txt", "/opt/cv"), "D:\\cal\\StdCor.txt");
}

}  // namespace
