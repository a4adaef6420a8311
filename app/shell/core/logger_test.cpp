/*
 * Drives the logger through its public calls and compares what a recording sink, captured standard
 * output or a file on disk received. The fixture destroys the one shared instance around each
 * test, so the first GetInstance in a body builds a new one and reads its minimum level from the
 * environment. Tests then choose outputs with SetSink and SetOutputFlags, write, and check text,
 * level and return value. Where time matters, a virtual clock scoped to the test replaces the real
 * one.
 */
#include "app/shell/core/logger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/clock.h"

namespace {

// Header and message arrive as separate output calls, so one WriteLine adds two entries here. The
// logger keeps only a pointer to the sink, so the sink must live as long as anything is logged to
// it.
struct RecordingSink : ICustomOutputDest {
  std::vector<std::pair<std::string, int>> lines;
  void output(const std::string& text, int level) override { lines.emplace_back(text, level); }
};

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { CLogger::DestroyInstance(); }
  // Runs after the test body's sinks are gone. DestroyInstance flushes and closes without calling
  // output, so the stale sink pointer is not used.
  void TearDown() override { CLogger::DestroyInstance(); }
};

TEST_F(LoggerTest, FirstUseCreatesAnInstanceWritingToStandardOutputOnly) {
  CLogger* log = CLogger::GetInstance();
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->OutputFlags(), uint32_t(CLogger::OUT_STDOUT));
  testing::internal::CaptureStdout();
  // The result is the number of bytes written to standard output: "value 42" has 8. Write adds
  // neither header nor line end.
  EXPECT_EQ(log->Write(1, "value %d", 42), 8);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 42");
}

TEST_F(LoggerTest, SinkGetsLevelZeroEvenBelowARaisedMinimum) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetMinLevel(2);
  testing::internal::CaptureStdout();
  // The sink takes the message, so it is formatted and delivered. The 0 returned only says that
  // level 0 is below the minimum of 2 for the other outputs.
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
  // Replaces the whole flag set, so standard output drops out and the sink bit that SetSink added
  // stays.
  log->SetOutputFlags(CLogger::OUT_SINK);
  log->WriteLine(2, "Repeat vertex found,exit.");
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0].first.rfind("[WARNING][", 0), 0u);
  // The real clock supplies the time here, so only the length can be compared: 9 characters of
  // level and 21 of time.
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
  // The line end is appended at index 3000 before the text is cut to 2047 characters, so the cut
  // removes it.
  EXPECT_EQ(sink.lines[1].first, std::string(2047, 'x'));
}

// A message quoting a binary file: raw bytes are written as \xNN and the message is cut
// short; Chinese text and line ends stay as they are.
TEST_F(LoggerTest, RawBytesAreEscapedAndCutShortTextStays) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_SINK);
  log->WriteLine(3, "%s", "打开文件失败\n\tline 2");
  ASSERT_EQ(sink.lines.size(), 2u);
  // Valid UTF-8, line feeds and tabs pass the first scan of EscapeRawBytes, which then returns
  // without changing or shortening the text.
  EXPECT_EQ(sink.lines[1].first, "打开文件失败\n\tline 2\n");

  std::string garbage = "Parse failed at line 1:\n";
  // The values run from 1 to 255 and never reach 0, which would end the string early at c_str().
  for (int i = 0; i < 2000; ++i) garbage += static_cast<char>(i % 255 + 1);
  log->WriteLine(1, "%s", garbage.c_str());
  ASSERT_EQ(sink.lines.size(), 4u);
  const std::string& written = sink.lines[3].first;
  EXPECT_EQ(written.rfind("Parse failed at line 1:\n\\x01\\x02", 0), 0u) << written;
  // A carriage return must be escaped here too: once a raw byte is found, only line feed and tab
  // are still copied as they are.
  for (unsigned char c : written) EXPECT_TRUE(c >= 0x20 || c == '\n' || c == '\t') << int(c);
  // Copying stops once 240 characters are reached. Here the 24-character opening and bytes 1 to
  // 127 give 241, the note about the 1873 remaining bytes adds 22 and the line end 1, so 264 in
  // all.
  EXPECT_LT(written.size(), 320u);
  EXPECT_NE(written.find("bytes more)"), std::string::npos) << written;
}

TEST_F(LoggerTest, OnlyTheExactValueOneSwitchesOutputOff) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  // The flags are 1 + 8 = 9. OUT_OFF counts only when it is the entire value, and the sink depends
  // on its own bit alone.
  log->SetOutputFlags(CLogger::OUT_OFF | CLogger::OUT_SINK);
  log->Write(1, "still on");
  EXPECT_EQ(sink.lines.size(), 1u);
  // Dropping bit 8 silences the sink as well, although its pointer is still set.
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

TEST_F(LoggerTest, ThreadsAskingFirstAtOnceShareOneInstance) {
  // A second instance made by a racing first use would replace (and free) the one the
  // other thread already holds.
  for (int round = 0; round < 200; ++round) {
    // Clears the lock-free pointer, so that the threads of this round find no instance and compete
    // to make one.
    CLogger::DestroyInstance();
    std::atomic<int> ready{0};
    std::vector<CLogger*> got(6, nullptr);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < got.size(); ++t) {
      // The index is captured by value because the loop goes on changing t. Each thread writes
      // only its own slot of got, so the slots need no lock.
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        // Spins until all six threads have arrived, to bring their GetInstance calls as close
        // together as possible.
        while (ready.load() < static_cast<int>(got.size())) {
        }
        got[t] = CLogger::GetInstance();
      });
    }
    // The joins must come before got is read: they make the threads' writes visible here.
    for (std::thread& t : threads) t.join();
    for (CLogger* g : got) ASSERT_EQ(g, CLogger::GetInstance()) << "round " << round;
  }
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

TEST_F(LoggerTest, HeaderCarriesLevelNameAndLocalTime) {
  platform::VirtualClock clock;
  clock.SetLocalTime({2021, 3, 4, 5, 6, 7, 0, 4});
  // Declared after clock, so it is destroyed first and the clock outlives its use as the current
  // one.
  platform::ScopedClock scoped(clock);
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_SINK);
  const int levels[] = {2, 0, 4, 7};
  const char* headers[] = {"[WARNING][2021/03/04 05:06:07]", "[TEST][2021/03/04 05:06:07]",
                           "[FATAL][2021/03/04 05:06:07]", "[TEST][2021/03/04 05:06:07]"};
  for (int i = 0; i < 4; ++i) {
    sink.lines.clear();
    log->WriteStamp(levels[i]);
    ASSERT_EQ(sink.lines.size(), 1u);
    EXPECT_EQ(sink.lines[0].first, headers[i]);
    EXPECT_EQ(sink.lines[0].second, levels[i]);
  }
}

TEST_F(LoggerTest, LineEndOnlyWhenTheBufferHasRoomForIt) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_SINK);
  // The line end counts towards the 2047 characters: a length of 2046 plus the line end just fits,
  // while at 2047 the line end is what gets cut.
  struct Case {
    size_t length;
    size_t delivered;
    bool lineEnd;
  } cases[] = {{2045, 2046, true}, {2046, 2047, true}, {2047, 2047, false}, {2048, 2047, false}, {3000, 2047, false}};
  for (const Case& c : cases) {
    sink.lines.clear();
    log->WriteLine(1, "%s", std::string(c.length, 'y').c_str());
    ASSERT_EQ(sink.lines.size(), 2u);
    EXPECT_EQ(sink.lines[1].first.size(), c.delivered) << c.length;
    EXPECT_EQ(sink.lines[1].first.back() == '\n', c.lineEnd) << c.length;
  }
}

TEST_F(LoggerTest, FileOutputGetsHeaderAndLinesInGbk) {
  platform::VirtualClock clock;
  clock.SetLocalTime({2021, 3, 4, 5, 6, 7, 0, 4});
  platform::ScopedClock scoped(clock);
  const auto path = std::filesystem::temp_directory_path() / ("logger_" + std::to_string(::getpid()) + ".log");
  // OpenFile appends, so a file left by an earlier run with the same process id would spoil the
  // byte comparison.
  std::filesystem::remove(path);
  CLogger* log = CLogger::GetInstance();
  log->SetMinLevel(CLogger::TEST);  // raw text is written from the lowest level only
  log->SetOutputFlags(CLogger::OUT_OFF);
  ASSERT_TRUE(log->OpenFile(path.string()));
  // OpenFile replaces a value of exactly OUT_OFF by 0 before adding its bit, so 1 becomes 4 and
  // not 5.
  EXPECT_EQ(log->OutputFlags(), uint32_t(CLogger::OUT_FILE));
  // Only the message's own write is counted, not the header's. The same line in UTF-8 would be 9
  // bytes.
  EXPECT_EQ(log->WriteLine(3, "激光 %d", 1), 7);  // six GBK bytes and the line end
  log->WriteText("tail");
  log->CloseFile();
  // No bits are left, which differs from OUT_OFF but has the same effect: no output takes the next
  // message.
  EXPECT_EQ(log->OutputFlags(), 0u);
  log->Write(1, "after close");
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "[ERROR][2021/03/04 05:06:07]\xbc\xa4\xb9\xe2 1\ntail");
  std::filesystem::remove(path);
  EXPECT_FALSE(log->OpenFile("/no/such/folder/x.log"));
  // A failed open returns before the flags or the current file are touched.
  EXPECT_EQ(log->OutputFlags(), 0u);
}

TEST_F(LoggerTest, GerberParseMessageGoesToTheSinkAtLevelZero) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_SINK);
  log->WriteParseBegin();
  ASSERT_EQ(sink.lines.size(), 2u);
  EXPECT_EQ(sink.lines[0].first.rfind("[TEST][", 0), 0u);
  EXPECT_EQ(sink.lines[1].first, "Begin to parse gerber file...\n");
  EXPECT_EQ(sink.lines[1].second, 0);
  log->SetMinLevel(1);
  // This drops the sink bit, and level 0 is below the minimum of 1, so WriteParseBegin returns
  // before it writes even the header.
  log->SetOutputFlags(CLogger::OUT_STDOUT);
  testing::internal::CaptureStdout();
  EXPECT_EQ(log->WriteParseBegin(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Standard output sent to a file for the life of the object, fully buffered as a
// program's output to a file or pipe is; what reached the file so far is read without
// flushing the stream.
class CStdoutToFile {
 public:
  CStdoutToFile() : m_path(std::filesystem::temp_directory_path() / ("logger_out_" + std::to_string(::getpid()))) {
    // Text already buffered belongs to the old target and must leave before descriptor 1 is
    // redirected.
    std::fflush(stdout);
    m_saved = dup(1);
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    ::close(fd);
    // With line buffering each line end would push text to the file, and the tests could not see
    // lines waiting.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  }
  ~CStdoutToFile() {
    // Flushes while descriptor 1 still points at the file. After the dup2 the rest would land in
    // the restored output.
    std::fflush(stdout);
    dup2(m_saved, 1);
    ::close(m_saved);
    if (isatty(1)) std::setvbuf(stdout, nullptr, _IOLBF, 1 << 16);
    std::filesystem::remove(m_path);
  }
  std::string OnDisk() const {
    std::ifstream in(m_path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path m_path;
  int m_saved = -1;
};

TEST_F(LoggerTest, LinesBelowWarningWaitInTheBufferUntilAWarningOrASecond) {
  platform::VirtualClock clock;
  clock.SetLocalTime({2021, 3, 4, 5, 6, 7, 0, 4});
  platform::ScopedClock scoped(clock);
  CStdoutToFile out;
  CLogger* log = CLogger::GetInstance();
  log->SetMinLevel(CLogger::TEST);
  log->WriteLine(CLogger::TEST, "block %d", 1);
  log->WriteText("banner\n");
  log->Write(CLogger::INFO, "info\n");
  // The virtual clock has not moved since the first line, so the oldest waiting text has age 0.
  EXPECT_EQ(out.OnDisk(), "");
  // A warning takes everything before it along, in order.
  log->WriteLine(CLogger::WARNING, "careful");
  EXPECT_EQ(out.OnDisk(),
            "[TEST][2021/03/04 05:06:07]block 1\nbanner\ninfo\n[WARNING][2021/03/04 05:06:07]careful\n");
  const std::string warned = out.OnDisk();
  // The warning's flush ended the previous wait, so the one-second count starts anew with this
  // text.
  log->WriteText("later\n");
  clock.Advance(999);
  log->WriteText("still waiting\n");
  EXPECT_EQ(out.OnDisk(), warned);
  clock.Advance(1);
  // No timer flushes the streams: the age is checked when something is written. At 999 ms the text
  // stayed, and this write at 1000 ms takes all three out.
  log->WriteText("a second after the oldest\n");
  EXPECT_EQ(out.OnDisk(), warned + "later\nstill waiting\na second after the oldest\n");
  log->WriteText("flushed on request\n");
  log->Flush();
  EXPECT_EQ(out.OnDisk(), warned + "later\nstill waiting\na second after the oldest\nflushed on request\n");
}

TEST_F(LoggerTest, HeaderFollowsTheRealClockAndThenATestClock) {
  RecordingSink sink;
  CLogger* log = CLogger::GetInstance();
  log->SetSink(&sink);
  log->SetOutputFlags(CLogger::OUT_SINK);
  log->WriteStamp(CLogger::INFO);
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0].first.size(), std::string("[INFO][2021/03/04 05:06:07]").size());
  // The kept text of the real clock's second is not used for another clock.
  platform::VirtualClock clock;
  clock.SetLocalTime({2021, 3, 4, 5, 6, 7, 0, 4});
  platform::ScopedClock scoped(clock);
  log->WriteStamp(CLogger::INFO);
  EXPECT_EQ(sink.lines.back().first, "[INFO][2021/03/04 05:06:07]");
  // The clock object is the same as for the last header, so comparing clocks would not reveal the
  // jump. A virtual clock is therefore read for every header.
  clock.SetLocalTime({2022, 1, 2, 3, 4, 5, 0, 0});
  log->WriteStamp(CLogger::ERROR);
  EXPECT_EQ(sink.lines.back().first, "[ERROR][2022/01/02 03:04:05]");
}

// Refuses level 0 only through TakesLevel. Its output still records whatever arrives, so a level 0
// entry would show that the logger had not asked.
struct PaneLikeSink : RecordingSink {
  bool TakesLevel(int level) const override { return level >= 1; }
};

TEST_F(LoggerTest, MinimumLevelHoldsForStandardOutputWithASinkSet) {
  // Standard output takes a line from the minimum level up whatever the sink does; a
  // sink that drops level 0 gets none, and then nothing is formatted at all.
  struct Case {
    bool paneLike;
    int minLevel;
    int level;
    size_t sinkLines;
    bool onStdout;
  } cases[] = {{false, 1, 0, 2, false}, {true, 1, 0, 0, false}, {true, 0, 0, 0, true},
               {true, 1, 1, 2, true},   {false, 0, 0, 2, true}};
  for (const Case& c : cases) {
    CLogger::DestroyInstance();
    RecordingSink plain;
    PaneLikeSink pane;
    // Binds to one of the two objects without copying, so the pane's TakesLevel stays in force.
    RecordingSink& sink = c.paneLike ? static_cast<RecordingSink&>(pane) : plain;
    CLogger* log = CLogger::GetInstance();
    log->SetSink(&sink);
    log->SetMinLevel(c.minLevel);
    testing::internal::CaptureStdout();
    log->WriteLine(c.level, "line %d", 7);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(sink.lines.size(), c.sinkLines) << c.paneLike << c.minLevel << c.level;
    EXPECT_EQ(out.find("line 7\n") != std::string::npos, c.onStdout) << c.paneLike << c.minLevel << c.level;
    // The last level is recorded even when nothing takes the message.
    EXPECT_EQ(log->LastLevel(), c.level);
  }
}

TEST_F(LoggerTest, TakesAnswersWhetherALineWouldBeWritten) {
  // Takes must agree with what WriteLine then does: a reader skips its lines on it.
  struct Case {
    int sink;  // 0 none, 1 takes all, 2 takes level 1 up
    uint32_t flags;
    int minLevel;
    int level;
    bool takes;
  } cases[] = {{0, CLogger::OUT_STDOUT, 1, 0, false}, {0, CLogger::OUT_STDOUT, 0, 0, true},
               {0, CLogger::OUT_OFF, 0, 3, false},    {1, CLogger::OUT_OFF, 4, 0, true},
               {2, CLogger::OUT_OFF, 0, 0, false},    {2, CLogger::OUT_OFF, 0, 1, true},
               {2, CLogger::OUT_STDOUT, 0, 0, true},  {0, CLogger::OUT_STDOUT, 2, 3, true}};
  for (const Case& c : cases) {
    // Also discards the instance that still points at the previous round's sinks.
    CLogger::DestroyInstance();
    RecordingSink plain;
    PaneLikeSink pane;
    CLogger* log = CLogger::GetInstance();
    // Must come before SetSink, which adds its bit to these flags: OUT_OFF becomes 9 and the sink
    // works. In the other order the sink bit would be lost.
    log->SetOutputFlags(c.flags);
    if (c.sink == 1) log->SetSink(&plain);
    if (c.sink == 2) log->SetSink(&pane);
    log->SetMinLevel(c.minLevel);
    EXPECT_EQ(log->Takes(c.level), c.takes) << c.sink << ' ' << c.flags << ' ' << c.minLevel << ' ' << c.level;
    testing::internal::CaptureStdout();
    log->WriteLine(c.level, "line");
    const bool written = !testing::internal::GetCapturedStdout().empty() || !plain.lines.empty() ||
                         !pane.lines.empty();
    EXPECT_EQ(written, c.takes) << c.sink << ' ' << c.flags << ' ' << c.minLevel << ' ' << c.level;
  }
}

TEST_F(LoggerTest, MinimumLevelComesFromTheEnvironmentSetting) {
  // Text after the digits, an empty value and numbers outside 0 to 5 fall back to 1, as does an
  // unset variable.
  struct Case {
    const char* value;
    int level;
  } cases[] = {{"1", 1}, {"4", 4}, {"0", 0}, {"", 1}, {"x", 1}, {"2x", 1}, {"-1", 1}, {"9", 1}, {nullptr, 1}};
  for (const Case& c : cases) {
    if (c.value) {
      setenv("CORVANE_LOG_LEVEL", c.value, 1);
    } else {
      unsetenv("CORVANE_LOG_LEVEL");
    }
    // The variable is read only when an instance is made, so the old one must go after the change.
    CLogger::DestroyInstance();
    CLogger* log = CLogger::GetInstance();
    testing::internal::CaptureStdout();
    log->Write(c.level, "at");
    // Together the two writes pin the threshold: the level itself gets through and the one below
    // does not. Level 0 has none below it.
    if (c.level > 0) log->Write(c.level - 1, "below");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "at") << (c.value ? c.value : "unset");
  }
  unsetenv("CORVANE_LOG_LEVEL");
}

}  // namespace
