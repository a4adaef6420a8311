// The logging path: logger -> sink -> queue -> drain -> daily file and OpLog.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>

#include "app/factory/core/daily_log_file.h"
#include "app/factory/core/factory_test_util.h"
#include "app/factory/core/log_sink.h"
#include "app/factory/core/record_writers.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

namespace {

using factory::test::CCommitCounter;
using factory::test::MakeDeliveredDatabase;
using factory::test::ReadFile;
using factory::test::Rows;
using factory::test::TempDir;
using Table = std::vector<std::vector<std::string>>;

// Runs the whole logging path on a virtual clock and a temporary program folder. The member order
// matters: the clock is installed before daily asks for the time, dir exists before daily takes
// its path, and queue exists before sink refers to it.
class LogPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.SetLocalTime({2024, 3, 10, 14, 5, 6, 789, 0});
    MakeDeliveredDatabase(dir.Path());
    std::filesystem::create_directory(dir / "Log");
    opLog.emplace(dir.Path());
    // Starting from a new logger instance keeps settings of an earlier test out of this one.
    CLogger::DestroyInstance();
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_OFF);
    CLogger::GetInstance()->SetSink(&sink);
  }
  // The logger was given the address of sink, a member of this fixture, so it has to go before the
  // fixture's members are destroyed.
  void TearDown() override { CLogger::DestroyInstance(); }

  void Drain() { DrainLogQueue(queue, daily, *opLog); }
  std::string Day(const char* name) { return ReadFile(dir / "Log" / name); }

  platform::VirtualClock clock;
  platform::ScopedClock scoped{clock};
  TempDir dir;
  CLogQueue queue;
  CLogQueueSink sink{queue};
  CDailyLogFile daily{dir / "Log"};
  std::optional<COpLogWriter> opLog;  // built once the database exists
};

TEST_F(LogPathTest, OneWarningGivesOneDailyLineAndOneRow) {
  CLogger::GetInstance()->Write(CLogger::WARNING, "door %s", "open");
  EXPECT_TRUE(Day("20240310.txt").empty());  // nothing is written on the logging thread
  // The 300 ms take 14:05:06.789 to 14:05:07.089. The expected stamps below therefore prove that
  // the time is taken when the queue is drained, not when the message is logged.
  clock.Advance(300);
  Drain();
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(Day("20240310.txt"), "[2024-03-10 14:05:07.089]door open\r\n");
  EXPECT_EQ(Rows(dir.Path(), "select * from OpLog"), (Table{{"2024-03-10 14:05:07", "door open", "警告"}}));
}

TEST_F(LogPathTest, ABurstOfLinesIsStoredInOneCommit) {
  // A commit hook sees only its own connection, so this count relies on db sharing the connection
  // that opLog writes through.
  CDatabaseRef db;
  ASSERT_TRUE(db.Acquire(dir.Path()));
  const CCommitCounter commits(db.Connection());
  for (int i = 0; i < 40; ++i) CLogger::GetInstance()->Write(CLogger::WARNING, "line %d", i);
  Drain();
  // A commit per row would give 40 here; the batch held by DrainLogQueue makes it one.
  EXPECT_EQ(commits.Commits(), 1);
  const Table rows = Rows(dir.Path(), "select AlarmStype from OpLog");
  ASSERT_EQ(rows.size(), 40u);
  EXPECT_EQ(rows.front(), std::vector<std::string>{"line 0"});
  EXPECT_EQ(rows.back(), std::vector<std::string>{"line 39"});
}

TEST_F(LogPathTest, StampedLinesPassAsLinesOfTheirOwnExceptInfo) {
  // WriteLine reaches the sink as two messages, a stamped header and the text, and each is
  // filtered by itself. The INFO header is dropped for the word it holds, while its text "ready"
  // passes.
  CLogger::GetInstance()->WriteLine(CLogger::ERROR, "axis %d", 2);
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "ready");  // its header holds "INFO"
  Drain();
  // The logger's text ends in "\n" and the daily file adds "\r\n" without trimming, hence the
  // "\n\r\n" after each text.
  EXPECT_EQ(Day("20240310.txt"),
            "[2024-03-10 14:05:06.789][ERROR][2024/03/10 14:05:06]\r\n"
            "[2024-03-10 14:05:06.789]axis 2\n\r\n"
            "[2024-03-10 14:05:06.789]ready\n\r\n");
  EXPECT_EQ(Rows(dir.Path(), "select AlarmStype, AlarmLevel from OpLog"),
            (Table{{"[ERROR][2024/03/10 14:05:06]", "一般错误"}, {"axis 2\n", "一般错误"}, {"ready\n", "一般信息"}}));
}

// The cases cover both sides of each rule: level 1 passes and 0 does not, "INFO" is refused
// anywhere in the text but "info" passes, and there is no upper level limit, so 5 is queued.
TEST_F(LogPathTest, SinkFilter) {
  struct Case {
    const char* text;
    int level;
    bool queued;
  } cases[] = {
      {"plain", 1, true},           {"plain", 0, false},          {"plain", -1, false},
      {"[INFO][x]", 1, false},      {"an INFO inside", 3, false}, {"info", 1, true},
      {"CArc::CArc bad", 2, false}, {"fatal", 4, true},           {"beyond", 5, true},
  };
  for (const Case& c : cases) {
    sink.output(c.text, c.level);
    TLogEntry entry;
    // Popping in each round also empties the queue, so the next case cannot see an entry of this
    // one.
    EXPECT_EQ(queue.Pop(entry), c.queued) << c.text << " " << c.level;
    if (c.queued) {
      EXPECT_EQ(entry.text, c.text);
    }
  }
  EXPECT_EQ(OutputLineColour(1), (TRgb{0, 170, 0}));
  EXPECT_EQ(OutputLineColour(4), (TRgb{255, 0, 0}));
  EXPECT_FALSE(OutputLineColour(5).has_value());
}

// Level 5 passes the filter but has no level text; the row must still be stored, with an empty
// text and not null, which Rows would show as "<null>".
TEST_F(LogPathTest, UnknownLevelsKeepTheirLineAndGetAnEmptyLevelText) {
  sink.output("level five", 5);
  Drain();
  EXPECT_EQ(Day("20240310.txt"), "[2024-03-10 14:05:06.789]level five\r\n");
  EXPECT_EQ(Rows(dir.Path(), "select AlarmLevel from OpLog"), (Table{{""}}));
}

TEST_F(LogPathTest, QuotesAndSemicolonsAreStoredUnchanged) {
  // Quotes, a semicolon and a comment mark would change a statement if the text were pasted into
  // the SQL, so getting it back unchanged shows that it is treated as data.
  const std::string text = "job \"a'b\"; drop table OpLog; -- 'x' 文件";
  sink.output(text, 2);
  Drain();
  EXPECT_EQ(Rows(dir.Path(), "select AlarmStype from OpLog"), (Table{{text}}));
  // The daily file is in the program's code page.
  EXPECT_EQ(Day("20240310.txt"), "[2024-03-10 14:05:06.789]" + *platform::Utf8ToGbk(text) + "\r\n");
}

TEST_F(LogPathTest, LongMessagesAreCutForTheTableOnly) {
  // The 1500 characters exceed what a row takes: the table keeps 999, while the daily file must
  // hold the text whole.
  const std::string text(1500, 'x');
  sink.output(text, 1);
  Drain();
  EXPECT_EQ(Rows(dir.Path(), "select length(AlarmStype) from OpLog"), (Table{{"999"}}));
  EXPECT_NE(Day("20240310.txt").find(text), std::string::npos);
  // The limit counts characters, not bytes: 2 keeps two characters although they take six bytes in
  // UTF-8.
  EXPECT_EQ(TruncateUtf8("文件名", 2), "文件");
}

// 23:59:59.900 plus 200 ms is 00:00:00.100 of the next day. The message is logged before midnight
// but drained after it, and the drain decides both the file and the stamp.
TEST_F(LogPathTest, FirstLineAfterMidnightGoesToTheNewDay) {
  clock.SetLocalTime({2024, 3, 10, 23, 59, 59, 900, 0});
  sink.output("late", 2);
  clock.Advance(200);
  Drain();
  EXPECT_TRUE(Day("20240310.txt").empty());
  EXPECT_EQ(Day("20240311.txt"), "[2024-03-11 00:00:00.100]late\r\n");
  EXPECT_EQ(daily.CurrentName(), "20240311.txt");
}

TEST_F(LogPathTest, WithoutFolderOrDatabaseLinesAreDroppedQuietly) {
  TempDir none;
  // The notice has state outside this test, so it is rearmed before the count of exactly one below
  // can be expected.
  RearmDatabaseMissingNotice();
  int notices = 0;
  SetDatabaseMissingNotice([&](int) { ++notices; });
  COpLogWriter missing(none.Path());
  EXPECT_FALSE(missing.HasTable());
  CDailyLogFile file(none / "Log");
  sink.output("no folder yet", 2);
  DrainLogQueue(queue, file, missing);
  // The entry leaves the queue although neither the file nor the table could take it, so a missing
  // target does not make the queue grow.
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(std::filesystem::exists(none / "Log"));

  // WriteLine opens the file anew for each line, so the same object starts writing as soon as the
  // folder exists.
  std::filesystem::create_directory(none / "Log");
  sink.output("folder back", 2);
  DrainLogQueue(queue, file, missing);
  EXPECT_EQ(ReadFile(none / "Log" / "20240310.txt"), "[2024-03-10 14:05:06.789]folder back\r\n");
  EXPECT_EQ(notices, 1);  // told once, when the writer was built
  // The callback refers to the local variable notices and must be removed before that goes out of
  // scope.
  SetDatabaseMissingNotice({});
}

// The limit day itself is deleted: 20231211 equals the cut-off and goes, 20231212 stays. The
// ending matches in any letter case, so "20230101.TXT" goes too, while ".txt.bak" stays because
// only digits may follow the second dot.
TEST_F(LogPathTest, PurgeDeletesOnlyDatedFilesOfNinetyDaysOrMore) {
  const auto log = dir / "Log";
  std::filesystem::create_directory(log / "old");
  // Today is 2024-03-10: 90 days before is 2023-12-11.
  for (const char* name : {"20231211.txt", "20231212.txt", "20240310.txt", "20230101.txt", "readme.txt",
                           "2023notes.txt", "20230101.TXT", "20230101.txt.bak", "old/20230505.txt", "old/keep.txt"}) {
    std::ofstream(log / name) << "x";
  }
  daily.SetDaysToKeep(90);
  // Starting at -1 shows that the purge really set the number.
  int deleted = -1;
  EXPECT_TRUE(daily.PurgeOldFiles(&deleted));
  EXPECT_EQ(deleted, 4);
  for (const char* gone : {"20231211.txt", "20230101.txt", "20230101.TXT", "old/20230505.txt"}) {
    EXPECT_FALSE(std::filesystem::exists(log / gone)) << gone;
  }
  for (const char* kept :
       {"20231212.txt", "20240310.txt", "readme.txt", "2023notes.txt", "20230101.txt.bak", "old/keep.txt"}) {
    EXPECT_TRUE(std::filesystem::exists(log / kept)) << kept;
  }
}

// However much a day logs, each of its files stays within the limit and every line is
// kept, in order over the numbered parts and the day's file; the parts go with the
// day's file when the day is purged.
TEST_F(LogPathTest, ADaysLogKeepsEveryLineInPartsWithinItsLimitAndThePartsArePurgedWithIt) {
  const auto log = dir / "Log";
  daily.SetSizeLimit(1000);
  for (int i = 0; i < 500; ++i) daily.WriteLine("line " + std::to_string(i));
  const auto files = std::distance(std::filesystem::directory_iterator(log), std::filesystem::directory_iterator());
  // More than two files means at least two numbered parts, so the search for a free number goes
  // past 1.
  ASSERT_GT(files, 2);
  std::string all;
  // One of the files is the unnumbered current one, so the parts run from 1 to files - 1. Joining
  // them in that order, with the current file last, restores the order of writing.
  for (long part = 1; part < files; ++part) {
    const std::string name = "20240310.txt." + std::to_string(part);
    ASSERT_TRUE(std::filesystem::exists(log / name)) << name;
    EXPECT_LE(std::filesystem::file_size(log / name), 1000u) << name;
    all += Day(name.c_str());
  }
  EXPECT_LE(std::filesystem::file_size(log / "20240310.txt"), 1000u);
  all += Day("20240310.txt");
  size_t at = 0;
  for (int i = 0; i < 500; ++i) {
    at = all.find("]line " + std::to_string(i) + "\r\n", at);
    ASSERT_NE(at, std::string::npos) << "line " << i;
  }

  // 90 days before 2024-06-10 is 2024-03-12, so every file dated 2024-03-10 is due, numbered parts
  // included.
  clock.SetLocalTime({2024, 6, 10, 9, 0, 0, 0, 0});
  int deleted = -1;
  EXPECT_TRUE(daily.PurgeOldFiles(&deleted));
  EXPECT_EQ(deleted, files);
}

// The directory iterator reports the missing folder through its error code, so the loop never
// runs; no file was due and none failed, which counts as success.
TEST_F(LogPathTest, PurgeOfAMissingFolderDeletesNothing) {
  CDailyLogFile file(dir / "nowhere");
  int deleted = -1;
  EXPECT_TRUE(file.PurgeOldFiles(&deleted));
  EXPECT_EQ(deleted, 0);
}

}  // namespace
