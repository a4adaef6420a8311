/*
 * Checks the layer parameter table against real files: defaults, byte-for-byte round trips,
 * stopped reads, number parsing, failed writes and single-layer files. Each test runs in a
 * temporary folder of its own, which stands for the program folder, and compares either members
 * after a load or the exact bytes after a save. Reference files come from the test data folder and
 * are only read.
 */
#include "app/shell/core/layer_para_table.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/shell/core/logger.h"
#include "app/shell/core/program_paths.h"

namespace {

namespace fs = std::filesystem;

// CV_TESTDATA is a macro the build has to define as the path of the test data folder.
std::string Fixture(const std::string& name) { return std::string(CV_TESTDATA) + "/shell/" + name; }

std::string Bytes(const fs::path& path) {
  std::string bytes;
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void. After
  // a failed read the test goes on with what the string holds.
  EXPECT_TRUE(ReadFileBytes(path, bytes)) << path;
  return bytes;
}

class LayerParaTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Silences the log, since several tests cause its warnings and errors on purpose.
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    // The process id and the test name keep tests that run at the same time out of each other's
    // folder.
    dir_ = fs::temp_directory_path() /
           ("layer_para_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an earlier aborted run could carry the same
    // name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    CLogger::DestroyInstance();
  }
  void WriteFile(const std::string& name, const std::string& text) {
    // Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before a load reads it.
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  fs::path dir_;
};

TEST_F(LayerParaTableTest, MissingFileGivesTheDefaultsAndSavesTheGoldenFile) {
  CLayerParaTable table(dir_.string());
  // A value that is not the default, to show that loading a missing file overwrites members
  // instead of keeping them.
  table.m_layers[4].Power = 77;
  EXPECT_EQ(table.FilePath(), (dir_ / "LayerPara.ini").string());
  EXPECT_EQ(table.Load(), 1);
  for (const TLayerCutPara& r : table.m_layers) {
    EXPECT_EQ(r.Power, 0);
    EXPECT_EQ(r.CountForPlatformMove, 1);
    EXPECT_EQ(r.EdgeLevel, 10);
    EXPECT_EQ(r.SpwmFsInitPluseWide, 50);
    EXPECT_EQ(r.SpwmFsPluseWideStep, 1);
    EXPECT_EQ(r.MarkSpeed, 0);
  }
  EXPECT_EQ(table.NumberX, 1);
  EXPECT_EQ(table.NumberY, 1);
  EXPECT_EQ(table.m_strCurGlobalLayerParaName, "默认参数");
  EXPECT_EQ(table.m_strFileParaName, "默认参数");

  ASSERT_EQ(table.Save(), 1);
  const std::string saved = Bytes(dir_ / "LayerPara.ini");
  // Comparing whole files catches a change of key order, number of decimals or encoding at once.
  EXPECT_EQ(saved, Bytes(Fixture("LayerPara.defaults.ini")));
  EXPECT_EQ(saved.find('\r'), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so this tests how the
  // file begins.
  EXPECT_EQ(saved.rfind("[CutParaLayer1]\nPower=0.00\n", 0), 0u);
}

TEST_F(LayerParaTableTest, EveryValueRoundTripsToTheSameBytes) {
  CLayerParaTable table(dir_.string());
  EXPECT_EQ(table.LoadFile(Fixture("LayerPara.values.ini")), 1);
  EXPECT_EQ(table.FilePath(), (dir_ / "LayerPara.ini").string());  // put back after the call
  EXPECT_DOUBLE_EQ(table.m_layers[0].Power, 0.3);
  EXPECT_EQ(table.m_layers[0].Freq, -299);
  EXPECT_EQ(table.m_layers[0].EdgeLevel, -1);  // 65535 held in 16 bits
  EXPECT_EQ(table.m_layers[12].ColdCut, 115);
  // The last point of the second platform, stored under "DisplacementSensorPlatform2DetectorY4".
  EXPECT_DOUBLE_EQ(table.m_detectorY[1][3], 452.3);
  EXPECT_DOUBLE_EQ(table.m_blockOffsetX2[1], 481.3);
  EXPECT_EQ(table.m_strCurGlobalLayerParaName, "客户甲 厚板");

  EXPECT_EQ(table.SaveFile((dir_ / "copy.ini").string()), 1);
  // Equal bytes after a load and a save show that no key is lost, moved or written in another
  // form.
  EXPECT_EQ(Bytes(dir_ / "copy.ini"), Bytes(Fixture("LayerPara.values.ini")));
  // Both calls used their own paths, so the table's default file was never created.
  EXPECT_FALSE(fs::exists(dir_ / "LayerPara.ini"));
}

TEST_F(LayerParaTableTest, EmptyValueStopsTheLoadAndKeepsTheRest) {
  // In layer 3 Freq stands before the empty Power, yet it is not taken: reading follows the
  // table's field order, where Power comes first, not the order of lines in the file.
  WriteFile("LayerPara.ini",
            "[CutParaLayer1]\nPower=11\n[CutParaLayer2]\nPower=22\nColdCut=1\n"
            "[CutParaLayer3]\nFreq=5000\nPower=\n[ARRAYPARA]\nNumberX=9\n");
  CLayerParaTable table(dir_.string());
  for (TLayerCutPara& r : table.m_layers) {
    // Neither defaults nor values of the file, so a member that was kept can be told from one that
    // was set.
    r.Power = -5;
    r.Freq = -6;
  }
  table.NumberX = 4;
  EXPECT_EQ(table.Load(), 0);
  EXPECT_EQ(table.m_layers[0].Power, 11);
  EXPECT_EQ(table.m_layers[0].Freq, 0);  // a missing key takes its default
  EXPECT_EQ(table.m_layers[1].Power, 22);
  EXPECT_EQ(table.m_layers[1].ColdCut, 1);
  EXPECT_EQ(table.m_layers[2].Power, -5);  // the stop key itself is not taken
  EXPECT_EQ(table.m_layers[2].Freq, -6);   // nor anything after it
  // The 9 in the file lies behind the stop, so the value set before the load remains.
  EXPECT_EQ(table.NumberX, 4);
}

TEST_F(LayerParaTableTest, OutOfRangeAndMalformedNumbersAsTheReaderTakesThem) {
  struct Case {
    const char* line;
    int expectEdge;
    double expectPower;
  };
  const Case cases[] = {
      {"EdgeLevel=70000\nPower=12.5kW", 4464, 12.5},  // cut to 16 bits; leading number
      {"EdgeLevel=-1\nPower=abc", -1, 0},              // no number gives 0
      {"EdgeLevel=  65536\nPower=1e2", 0, 100},
  };
  // The width cases work out as 70000 - 65536 = 4464 and 65536 - 65536 = 0; "1e2" shows that an
  // exponent is read as part of the number.
  for (const Case& c : cases) {
    WriteFile("LayerPara.ini", std::string("[CutParaLayer1]\n") + c.line + "\n");
    CLayerParaTable table(dir_.string());
    EXPECT_EQ(table.Load(), 1) << c.line;
    EXPECT_EQ(table.m_layers[0].EdgeLevel, c.expectEdge) << c.line;
    EXPECT_DOUBLE_EQ(table.m_layers[0].Power, c.expectPower) << c.line;
  }
  WriteFile("LayerPara.ini", "[CutParaLayer1]\nEdgeLevel=70000\n");
  CLayerParaTable table(dir_.string());
  table.Load();
  ASSERT_EQ(table.Save(), 1);
  // The cut value is what gets saved, so the 70000 of the file is gone after one load and save.
  // The leading line break ties the match to a whole key.
  EXPECT_NE(Bytes(dir_ / "LayerPara.ini").find("\nEdgeLevel=4464\n"), std::string::npos);
}

TEST_F(LayerParaTableTest, SaveEndsWithTheSetNameAndUsesTheSecondOffsetKeys) {
  CLayerParaTable table(dir_.string());
  table.m_blockOffsetX2[1] = 1.25;
  table.m_blockOffsetY2[1] = -2;
  table.m_strCurGlobalLayerParaName = "厚板";
  const std::string text = table.FormatFile();
  EXPECT_NE(text.find("[ARRAYOFFSET2]\nArrayBlockOffsetX02=0.000\nArrayBlockOffsetY02=0.000\n"
                      "ArrayBlockOffsetX12=1.250\nArrayBlockOffsetY12=-2.000\n"),
            std::string::npos);
  // Index 11 followed by the digit 2, the last entry of the second set.
  EXPECT_NE(text.find("ArrayBlockOffsetX112="), std::string::npos);
  const std::string tail = "[CURCUTPARA]\nCurGlobalLayerParaName=厚板\n";
  // Compares the last bytes of the text, so nothing may follow the set name.
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  // Huge numbers are written whole, not cut to a fixed field.
  table.m_layers[0].JumpSpeed = 1e20;
  // 1e20 is exact as a double, so "%f" prints all 21 digits and six decimals.
  EXPECT_NE(table.FormatFile().find("JumpSpeed=100000000000000000000.000000\n"), std::string::npos);
}

TEST_F(LayerParaTableTest, AFileThatCannotBeWrittenLeavesEverythingAsItWas) {
  WriteFile("LayerPara.ini", "[CutParaLayer1]\nPower=5\n");
  CLayerParaTable table(dir_.string());
  const std::string before = table.FilePath();
  // The caller learns that nothing was written.
  EXPECT_EQ(table.SaveFile((dir_ / "no" / "such" / "folder.ini").string()), 0);
  // Saving does not create missing parent folders.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
  EXPECT_EQ(table.FilePath(), before);
  fs::create_directories(dir_ / "LayerPara.ini.d");
  table.SetFilePath((dir_ / "LayerPara.ini.d").string());  // a folder is no file
  EXPECT_EQ(table.Save(), 0);
  table.SetFilePath(before);
  // Neither failed save touched the file that was there before.
  EXPECT_EQ(Bytes(dir_ / "LayerPara.ini"), "[CutParaLayer1]\nPower=5\n");
  // A default-made directory iterator is the end iterator, so equality means the folder is empty:
  // the failed save left no partial file in it.
  EXPECT_EQ(fs::directory_iterator(dir_ / "LayerPara.ini.d"), fs::directory_iterator());
}

TEST_F(LayerParaTableTest, SingleLayerFileHoldsOneRecordInItsOwnSection) {
  CLayerParaTable table(dir_.string());
  table.m_layers[3].Power = 42.126;
  table.m_layers[3].MarkSpeed = 800;
  table.m_layers[3].EdgeLevel = 7;
  const std::string path = (dir_ / "thin_single_layer.ini").string();
  EXPECT_EQ(table.SaveLayerFile(path, 3), 1);
  const std::string text = Bytes(path);
  EXPECT_EQ(text.rfind("[CutParaLayer]\nPower=42.13\n", 0), 0u);
  // One section line and the 32 keys of a record.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 33);
  // 13 is the first index past the last record and gives empty text.
  EXPECT_EQ(table.FormatLayerFile(13), "");

  CLayerParaTable other(dir_.string());
  // Saved from record 3 and read into record 9, which works because the section name holds no
  // layer number.
  EXPECT_EQ(other.LoadLayerFile(path, 9), 1);
  EXPECT_DOUBLE_EQ(other.m_layers[9].Power, 42.13);
  EXPECT_EQ(other.m_layers[9].MarkSpeed, 800);
  EXPECT_EQ(other.m_layers[9].EdgeLevel, 7);
  // The neighbouring record stays as constructed.
  EXPECT_EQ(other.m_layers[8].MarkSpeed, 0);
  EXPECT_EQ(other.FilePath(), (dir_ / "LayerPara.ini").string());
  // With the path on a file that loads well, the two zeros below can come only from the index
  // check.
  other.SetFilePath(path);
  EXPECT_EQ(other.LoadLayer(-1), 0);
  EXPECT_EQ(other.LoadLayer(13), 0);
}

}  // namespace
