/*
 * Checks the line's rules as plain functions against literal expected values, then races two
 * threads for the laser of a real line object. The rule tests keep no state between them and need
 * no machine; their cases sit on the limits where an answer flips. The laser test builds its line
 * with empty services and uses just the take and the release, which must alternate from one round
 * to the next.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/lines/dual_line_rules.h"

namespace {

namespace dl = dual_line;

// A block's index is row * columns + column, both 0-based: with 3 columns "1,2" is column 0, row
// 1, so index 3.
TEST(DualLineRules, ComboEntriesNumberTheBlocksRowByRow) {
  EXPECT_EQ(dl::BlockComboEntries(3, 2), (std::vector<std::string>{"1,1", "2,1", "3,1", "1,2", "2,2", "3,2"}));
  EXPECT_EQ(dl::BlockComboEntries(1, 1), (std::vector<std::string>{"1,1"}));
  const dl::TCornerLabels labels = dl::CornerLabels(3, 2);
  EXPECT_EQ(labels.right, "(3 ,1)");
  EXPECT_EQ(labels.top, "(1 ,2)");
  EXPECT_EQ(labels.corner, "(3 ,2)");
}

TEST(DualLineRules, LanguagePicksOneOfThreeTexts) {
  struct Case {
    int language;
    const char* expected;
  } cases[] = {{1, "简"}, {2, "繁"}, {0, "en"}, {3, "en"}, {-1, "en"}};
  for (const Case& c : cases) EXPECT_EQ(dl::SelectLangText(c.language, "简", "en", "繁"), c.expected) << c.language;
  EXPECT_EQ(dl::Text(dl::kTextArrayStopped, 2), "陣列加工中止");
  EXPECT_EQ(dl::Text(dl::kTextArrayStopped, 3), "Array process stop");
}

TEST(DualLineRules, StartBlocksMustLieOnTheGrid) {
  struct Case {
    int b1, b2, columns, rows;
    bool valid;
  } cases[] = {{1, 1, 3, 2, true}, {6, 6, 3, 2, true}, {0, 1, 3, 2, false}, {1, 0, 3, 2, false},
               {7, 1, 3, 2, false}, {1, 7, 3, 2, false}, {-3, 2, 3, 2, false}};
  for (const Case& c : cases)
    EXPECT_EQ(dl::ValidStartBlocks(c.b1, c.b2, c.columns, c.rows), c.valid) << c.b1 << "," << c.b2;
}

TEST(DualLineRules, CountsAndFiles) {
  for (int n : {0, -1, 41}) EXPECT_FALSE(dl::ValidCount(n)) << n;
  for (int n : {1, 40}) EXPECT_TRUE(dl::ValidCount(n)) << n;
  EXPECT_TRUE(dl::PlatformFilesValid("D:\\a.cvn", "b.cvn"));
  EXPECT_FALSE(dl::PlatformFilesValid("a.CVN", "b.cvn")) << "the ending is compared as written";
  EXPECT_FALSE(dl::PlatformFilesValid("a.cvn", ""));
  EXPECT_FALSE(dl::PlatformFilesValid("cvn", "b.cvn"));
}

TEST(DualLineRules, ALoadingBitNeedsSixOfEightReads) {
  // The counter makes the first setReads reads carry bit 1 (0b1010) and the rest lack it (0b1000).
  // Bit 3 stays set throughout, so testing the word for non-zero would wrongly pass.
  auto run = [](int setReads) {
    int read = 0;
    return dl::BitSetInSixOfEight([&] { return (read++ < setReads) ? 0b1010LL : 0b1000LL; }, 1);
  };
  EXPECT_FALSE(run(5)) << "5 of 8";
  EXPECT_TRUE(run(6)) << "6 of 8";
  EXPECT_TRUE(run(8));
  int pauses = 0;
  // Eight reads have seven gaps; a pause after the last read would give 8.
  dl::BitSetInSixOfEight([] { return 0LL; }, 3, [&] { ++pauses; });
  EXPECT_EQ(pauses, 7) << "the reads are spaced";
}

TEST(DualLineRules, PassTimeUsesFullTimesAcrossMidnight) {
  std::tm before{};
  before.tm_year = 126;
  before.tm_mon = 11;
  before.tm_mday = 14;
  before.tm_hour = 23;
  before.tm_min = 59;
  before.tm_sec = 50;
  // A negative value lets mktime work out daylight saving itself.
  before.tm_isdst = -1;
  std::tm after = before;
  after.tm_mday = 15;
  after.tm_hour = 0;
  after.tm_min = 0;
  after.tm_sec = 20;
  EXPECT_EQ(dl::PassSeconds(std::mktime(&before), std::mktime(&after)), 30);
  EXPECT_EQ(dl::PassSeconds(std::mktime(&after), std::mktime(&before)), 0) << "never negative";
  EXPECT_EQ(dl::RecordDate(before), "2026/12/14");
  EXPECT_EQ(dl::RecordDateSuffix(before), "_2026-12-14");
  EXPECT_EQ(dl::RecordTime(after), "00:00:20");
  // The hour is padded with a space, not a zero, hence the gap after the underscore.
  EXPECT_EQ(dl::RecordTimeSuffix(after), "_ 0-00-20");
  // 90061 seconds are 25 h 1 min 1 s, and 25 modulo 24 shows as 01.
  EXPECT_EQ(dl::ElapsedText(25 * 3600 + 61), "01:01:01") << "hours modulo 24";
}

}  // namespace

#include <atomic>
#include <thread>

#include "app/lines/dual_line.h"
#include "app/process/block_select_grid.h"

namespace {

TEST(DualLineLaser, OnlyOneOfTwoRacingPlatformsTakesTheLaser) {
  CBlockSelectGrid grid;
  CDualLine line(TDualLineServices{}, grid);
  // A lost race may not show in a single round, so it is repeated.
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> wins{0};
    std::atomic<bool> go{false};
    // Both threads spin on the flag first, so that their attempts overlap instead of following
    // thread creation.
    auto take = [&] {
      while (!go) std::this_thread::yield();
      if (line.TryTakeLaser()) ++wins;
    };
    std::thread a(take), b(take);
    go = true;
    a.join();
    b.join();
    ASSERT_EQ(wins.load(), 1) << "round " << round;
    // Frees the laser for the next round, which would otherwise count no winner.
    line.ReleaseLaser();
  }
}

}  // namespace
