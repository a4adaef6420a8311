#include "app/editing/spiral_para_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/testing/temp_dir.h"

namespace {

TEST(SpiralParaTable, AnEmptyValueStopsTheLoadWhereItStands) {
  cv_testing::TempDir dir;
  std::ofstream(dir / "SpiralPara.ini") << "[SpiralPara1]\nUseSpiralCut=1\nTargetRadius=2.5\n"
                                        << "[SpiralPara2]\nSpiralInCircle=4\n"
                                        << "[SpiralPara3]\nUseSpiralCut=1\nTargetRadius=3\nSpiralDistance=0.2\n"
                                        << "InitRadius=\nSpiralOutCircle=6\n";
  CSpiralParaTable table(dir.Path());
  table.m_records[2].SpiralOutCircle = 9;
  table.m_records[3].TargetRadius = 8;
  EXPECT_FALSE(table.Load());
  EXPECT_EQ(table.m_records[0].UseSpiralCut, 1);
  EXPECT_DOUBLE_EQ(table.m_records[0].TargetRadius, 2.5);
  EXPECT_EQ(table.m_records[1].SpiralInCircle, 4);
  EXPECT_DOUBLE_EQ(table.m_records[2].SpiralDistance, 0.2);
  EXPECT_EQ(table.m_records[2].SpiralOutCircle, 9) << "after the stop: unchanged";
  EXPECT_DOUBLE_EQ(table.m_records[3].TargetRadius, 8);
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
  for (int i = 1; i <= 12; ++i)
    EXPECT_NE(text.str().find("[SpiralPara" + std::to_string(i) + "]"), std::string::npos) << i;
  EXPECT_NE(text.str().find("TargetRadius=1.5000\n"), std::string::npos);
  CSpiralParaTable again(dir.Path());
  ASSERT_TRUE(again.Load());
  EXPECT_DOUBLE_EQ(again.m_records[11].InitRadius, 0.25);
  EXPECT_EQ(again.m_records[11].SpiralInCircle, 3);

  CSpiralParaTable nowhere(dir / "missing-folder");
  EXPECT_FALSE(nowhere.Save());
}

}  // namespace
