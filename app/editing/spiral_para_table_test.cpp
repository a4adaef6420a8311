/*
 * Checks how the spiral table reads and writes its ini file. Each case gets a temporary folder of
 * its own, usually with a SpiralPara.ini written by hand, and a table built on that folder. Values
 * are then read from m_records, where section N lands at index N - 1. The circle-count case also
 * puts its own sink into the logger, which has to happen before Load so that the warning is
 * caught.
 */
#include "app/editing/spiral_para_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/editing/language_scope_test_support.h"
#include "app/shell/core/logger.h"
#include "platform/testing/temp_dir.h"

namespace {

// The log's lines while it lives.
struct SpiralLog : ICustomOutputDest {
  std::vector<std::pair<std::string, int>> lines;
  SpiralLog() {
    // The singleton is dropped before the sink is set and again in the destructor, so that no
    // later test logs into this object once it is gone.
    CLogger::DestroyInstance();
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    CLogger::GetInstance()->SetSink(this);
  }
  ~SpiralLog() override { CLogger::DestroyInstance(); }
  void output(const std::string& text, int level) override { lines.emplace_back(text, level); }
  bool Has(const std::string& part, int level) const {
    for (const auto& [text, l] : lines)
      if (text.find(part) != std::string::npos && l == level) return true;
    return false;
  }
};

TEST(SpiralParaTable, AnEmptyValueStopsTheLoadWhereItStands) {
  cv_testing::TempDir dir;
  std::ofstream(dir / "SpiralPara.ini") << "[SpiralPara1]\nUseSpiralCut=1\nTargetRadius=2.5\n"
                                        << "[SpiralPara2]\nSpiralInCircle=4\n"
                                        << "[SpiralPara3]\nUseSpiralCut=1\nTargetRadius=3\nSpiralDistance=0.2\n"
                                        << "InitRadius=\nSpiralOutCircle=6\n";
  CSpiralParaTable table(dir.Path());
  // The file holds SpiralOutCircle=6 behind the empty InitRadius, so a surviving 9 shows that the
  // reading stopped there rather than skipping the key.
  table.m_records[2].SpiralOutCircle = 9;
  // Section 4 is not in the file: a load that ran on would turn this 8 into 0.
  table.m_records[3].TargetRadius = 8;
  EXPECT_FALSE(table.Load());
  EXPECT_EQ(table.m_records[0].UseSpiralCut, 1);
  EXPECT_DOUBLE_EQ(table.m_records[0].TargetRadius, 2.5);
  EXPECT_EQ(table.m_records[1].SpiralInCircle, 4);
  EXPECT_DOUBLE_EQ(table.m_records[2].SpiralDistance, 0.2);
  EXPECT_EQ(table.m_records[2].SpiralOutCircle, 9) << "after the stop: unchanged";
  EXPECT_DOUBLE_EQ(table.m_records[3].TargetRadius, 8);
}

// Circle counts beyond 1000 (each a scanner command per hole) read as 1000 and are named
// in the log; smaller ones read as they stand.
TEST(SpiralParaTable, CircleCountsBeyondTheBoundAreCutToItAndLogged) {
  // The warning is compared as simplified Chinese text, so language 1 must be in force while Load
  // writes it.
  const tools_test::TInterfaceLanguageScope simplified(1);
  SpiralLog log;
  cv_testing::TempDir dir;
  // One count is the largest 32-bit signed value, the other exactly the bound, which must pass
  // without a warning.
  std::ofstream(dir / "SpiralPara.ini") << "[SpiralPara1]\nUseSpiralCut=1\nTargetRadius=2\nSpiralDistance=0.1\n"
                                        << "InitRadius=0.5\nSpiralOutCircle=2147483647\nSpiralInCircle=1000\n";
  CSpiralParaTable table(dir.Path());
  table.Load();
  EXPECT_EQ(table.m_records[0].SpiralOutCircle, 1000);
  EXPECT_EQ(table.m_records[0].SpiralInCircle, 1000);
  // In the interface language (the tests' is simplified Chinese).
  EXPECT_TRUE(log.Has("SpiralPara.ini [SpiralPara1] SpiralOutCircle=2147483647 超过1000圈，只取1000圈。", CLogger::WARNING));
  EXPECT_FALSE(log.Has("SpiralInCircle=1000", CLogger::WARNING));
}

TEST(SpiralParaTable, SaveWritesAllTwelveSectionsAndReadsBack) {
  cv_testing::TempDir dir;
  CSpiralParaTable table(dir.Path());
  EXPECT_TRUE(table.Load()) << "a missing file reads as zeros";
  table.m_records[11] = {1, 1.5, 0.05, 0.25, 2, 3};
  ASSERT_TRUE(table.Save());
  std::ifstream in(dir / "SpiralPara.ini");
  std::stringstream text;
  text << in.rdbuf();
  // The closing bracket keeps "[SpiralPara1]" from matching sections 10 to 12.
  for (int i = 1; i <= 12; ++i)
    EXPECT_NE(text.str().find("[SpiralPara" + std::to_string(i) + "]"), std::string::npos) << i;
  // Radii are written with four decimals, so 1.5 becomes 1.5000.
  EXPECT_NE(text.str().find("TargetRadius=1.5000\n"), std::string::npos);
  CSpiralParaTable again(dir.Path());
  ASSERT_TRUE(again.Load());
  EXPECT_DOUBLE_EQ(again.m_records[11].InitRadius, 0.25);
  EXPECT_EQ(again.m_records[11].SpiralInCircle, 3);

  CSpiralParaTable nowhere(dir / "missing-folder");
  EXPECT_FALSE(nowhere.Save());
}

}  // namespace
