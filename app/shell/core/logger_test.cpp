#include "app/shell/core/logger.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

struct RecordingSink : ICustomOutputDest {
  std::vector<std::pair<std::string, int>> lines;
  void output(const std::string& text, int level) override { lines.emplace_back(text, level); }
};

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { CLogger::DestroyInstance(); }
  void TearDown() override { CLogger::DestroyInstance(); }
};

TEST_F(LoggerTest, FirstUseCreatesAnInstanceWritingToStandardOutputOnly) {
  CLogger* log = CLogger::GetInstance();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->OutputFlags(), uint32_t(CLogger::OUT_STDOUT));
  testing::internal::CaptureStdout();
  EXPECT_EQ(log->Write(1, "value %d", 42), 8);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 42");
}

TEST_F(LoggerTest, SinkGetsLevelZeroEvenBelowARaisedMinimum) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetMinLevel(2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(log->Write(0, "quiet"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].first, "quiet");
  EXPECT_EQ(log->LastLevel(), 0);
}

TEST_F(LoggerTest, WriteLineSendsHeaderThenMessageWithLineEnd) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_SINK);
  log->WriteLine(2, "Repeat vertex found,exit.");
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0].first.rfind("[WARNING][", 0), 0u);
  EXPECT_EQ(sink.lines[0].first.size(), std::string("[WARNING][2021/03/04 05:06:07]").size());
  EXPECT_EQ(sink.lines[1].first, "Repeat vertex found,exit.\n");
  EXPECT_EQ(sink.lines[1].second, 2);
}

TEST_F(LoggerTest, LongMessageReachesSinkCutAndWithoutLineEnd) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_SINK);
  std::string big(3000, 'x');
  log->WriteLine(3, "%s", big.c_str());
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[1].first, std::string(2047, 'x'));
}

TEST_F(LoggerTest, OnlyTheExactValueOneSwitchesOutputOff) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_OFF | CLogger::OUT_SINK);
  log->Write(1, "still on");
  EXPECT_EQ(sink.lines.size(), 1u);
  log->SetOutputFlags(CLogger::OUT_OFF);
  testing::internal::CaptureStdout();
  EXPECT_EQ(log->Write(1, "off"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LoggerTest, DestroyedInstanceIsRecreatedWithStandardOutputOnly) {
  RecordingSink sink;
  CLogger::GetInstance()->SetSink(&sink);
  CLogger::DestroyInstance();
  CLogger* log = CLogger::GetInstance();
  EXPECT_EQ(log->OutputFlags(), uint32_t(CLogger::OUT_STDOUT));
  testing::internal::CaptureStdout();
  log->Write(1, "x");
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(sink.lines.empty());
}

TEST_F(LoggerTest, LevelNames) {
  EXPECT_STREQ(CLogger::LevelName(1), "INFO");
  EXPECT_STREQ(CLogger::LevelName(4), "FATAL");
  EXPECT_STREQ(CLogger::LevelName(0), "TEST");
  EXPECT_STREQ(CLogger::LevelName(9), "TEST");
}

TEST_F(LoggerTest, NumbersUseAPointWhateverTheLocale) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_SINK);
  log->Write(1, "%.2f", 1.5);
  EXPECT_EQ(sink.lines.back().first, "1.50");
}

}  // namespace
