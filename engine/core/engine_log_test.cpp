/*
 * Checks that the log folds repeats, drops its oldest lines and cuts long ones. The log is shared
 * by the whole process, so the fixture empties it around each test, and the tests read it back by
 * serial as a host would.
 */
#include "engine/core/engine_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class EngineLogTest : public ::testing::Test {
 protected:
  void SetUp() override { gx::ClearLog(); }
  void TearDown() override { gx::ClearLog(); }

  static std::vector<gx::LogEntry> All() {
    std::vector<gx::LogEntry> out;
    // Serials start at 1, so 0 asks from the oldest line on and also marks the end.
    for (gx::LogEntry e = gx::LogAfter(0); e.serial != 0; e = gx::LogAfter(e.serial)) out.push_back(e);
    return out;
  }
};

TEST_F(EngineLogTest, ALineRepeatedInARowCountsAndMovesToANewNumber) {
  gx::LogLine("first");
  // ClearLog leaves the serial counter running, so serials are compared with this one, not with
  // fixed numbers.
  const std::uint64_t before = gx::LogAfter(0).serial;
  for (int i = 0; i < 5000; ++i) gx::LogLineF("refused %s", "again");
  const std::vector<gx::LogEntry> lines = All();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "first");
  EXPECT_EQ(lines[1].text, "refused again");
  EXPECT_EQ(lines[1].repeats, 5000u);
  // A reader that had seen the line once finds it again with its count.
  EXPECT_GT(lines[1].serial, before + 1);
  EXPECT_EQ(gx::LogAfter(lines[1].serial).serial, 0u);
}

TEST_F(EngineLogTest, OnlyTheNewestLinesAreKeptAndLongOnesAreCut) {
  for (std::size_t i = 0; i < gx::kLogLines + 10; ++i) gx::LogLine("line " + std::to_string(i));
  std::vector<gx::LogEntry> lines = All();
  ASSERT_EQ(lines.size(), gx::kLogLines);
  EXPECT_EQ(lines.front().text, "line 10");
  EXPECT_EQ(lines.back().text, "line " + std::to_string(gx::kLogLines + 9));

  gx::LogLine(std::string(5000, 'x'));
  lines = All();
  EXPECT_EQ(lines.back().text.size(), gx::kLogLineLength);
}

}  // namespace
