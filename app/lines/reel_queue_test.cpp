/*
 * Checks the reel queue through its public calls: loading and saving its GBK text file, refusing
 * malformed input, and the row edits that recompute areas. The file tests put bytes into a
 * temporary folder, run Load or Save and then compare what is on disk, so the row layout is pinned
 * down to the byte. The row tests build queues in memory with Append, which starts both counts at
 * 0, then set counts, turn or reorder. Failed saves are provoked by a file-size limit rather than
 * by folder permissions.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>

#include "app/lines/reel_queue.h"
#include "app/params/test_util.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"
#include "platform/testing/file_size_limit.h"

namespace {

// Binary mode keeps line ends untranslated, so comparisons are byte for byte. A file that cannot
// be opened reads as an empty string, the same as an empty file.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream closes as the function returns, so the bytes are in the file before the caller loads
// it. Earlier contents are replaced.
void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
}

// Rows hold UTF-8 while the file holds GBK, so expected file bytes with Chinese names pass through
// here first.
std::string QueueGbk(const std::string& utf8) { return platform::Utf8ToGbkLossy(utf8); }
std::string QueueRowPath(int i) { return platform::FormatC("D:\\r%d.dxf", i); }

const std::string kOneRow = "FileName=D:\\a\\b.dxf,CountAll=10,Pluse=4,WHSize=100.000*50.000,Area=0.0500,\n";

// A save whose write runs out of room: a file-size limit of one byte, which stops root
// too (a read-only folder does not), with SIGXFSZ ignored so the write fails instead.
bool SaveWithoutRoom(const CReelQueue& queue, const std::filesystem::path& file, std::string* error) {
  // Signal handling belongs to the whole process, so the previous action is kept and put back
  // before returning.
  struct sigaction ignore{}, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  bool saved = false;
  {
    // The limit ends with this inner block, before SIGXFSZ gets its old action back. In the other
    // order a write past the limit could still end the process.
    cv_testing::ScopedFileSizeLimit limit(1);
    saved = queue.Save(file, error);
  }
  sigaction(SIGXFSZ, &previous, nullptr);
  return saved;
}

TEST(ReelQueueFile, ARowRoundTripsByteForByte) {
  params::test::TempDir dir;
  const auto file = dir / "CapAutoProcessFile.dat";
  const std::string bytes = kOneRow + "FileName=D:\\cvn文件\\x.CVN,CountAll=3,Pluse=0,WHSize=1.500*2.000,Area=0.0012,\n";
  WriteAll(file, QueueGbk(bytes));
  CReelQueue queue;
  std::string error;
  ASSERT_TRUE(queue.Load(file, &error)) << error;
  ASSERT_EQ(queue.rows.size(), 2u);
  const TReelQueueRow& r = queue.rows[0];
  EXPECT_EQ(r.path, "D:\\a\\b.dxf");
  EXPECT_EQ(r.total, "10");
  EXPECT_EQ(r.remaining, "4");
  EXPECT_EQ(r.size, "100.000*50.000");
  EXPECT_EQ(r.areaText, "0.5000") << "the area column is the piece area times the total";
  EXPECT_EQ(queue.rows[1].path, "D:\\cvn文件\\x.CVN");
  // With the loaded file gone, the bytes compared below can only come from Save.
  std::filesystem::remove(file);
  ASSERT_TRUE(queue.Save(file, &error)) << error;
  EXPECT_EQ(ReadAll(file), QueueGbk(bytes));
}

TEST(ReelQueueFile, AMalformedFileIsReportedAndKeptNotEmptied) {
  params::test::TempDir dir;
  const auto file = dir / "CapAutoProcessFile.dat";
  // The third case puts a good row before the bad line: loading is all or nothing, so that good
  // row must not stay in the queue either.
  const std::string cases[] = {
      "FileName=D:\\a\\b.Dxf,CountAll=10,Pluse=4,WHSize=100.000*50.000,Area=0.0500,\n",  // mixed-case extension
      "FileName=D:\\a\\b.dxf,CountAll=10,WHSize=100.000*50.000,Area=0.0500,\n",           // no remaining count
      kOneRow + "garbage\n",
  };
  for (const std::string& bytes : cases) {
    WriteAll(file, bytes);
    CReelQueue queue;
    std::string error;
    EXPECT_FALSE(queue.Load(file, &error)) << bytes;
    EXPECT_TRUE(queue.rows.empty());
    // The fragment is the simplified Chinese wording, so this check holds only while the interface
    // language is 1.
    EXPECT_NE(error.find("行不是队列行"), std::string::npos) << error;
    // One folder serves all the cases, so each refused load must also replace the .bad copy left
    // by the case before.
    EXPECT_EQ(ReadAll(dir / "CapAutoProcessFile.dat.bad"), bytes) << "the operator's queue survives the next save";
  }
}

// The file messages speak the interface language; names and paths stay as they are.
TEST(ReelQueueFile, TheFileMessagesSpeakTheInterfaceLanguage) {
  // The language outlives the test. Only EXPECT checks follow, which carry on after a failure, so
  // the restore at the end is reached; a failing ASSERT would return early and leave another
  // language set.
  const int kept = res::InterfaceLanguage();
  const struct {
    int language;
    const char* badRow;
    const char* keptAs;
    const char* notWritten;
  } cases[] = {
      {0, "line 1 is not a queue row (FileName with .dxf/.gbr/.cvn, CountAll, Pluse, WHSize, Area): garbage",
       "; kept as ", ": cannot be written"},
      {1, "第1行不是队列行（FileName 须为 .dxf/.gbr/.cvn，CountAll，Pluse，WHSize，Area）：garbage", "；已另存为 ",
       "：无法写入"},
      {2, "第1行不是佇列行（FileName 須為 .dxf/.gbr/.cvn，CountAll，Pluse，WHSize，Area）：garbage", "；已另存為 ",
       "：無法寫入"},
  };
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    params::test::TempDir dir;
    const auto file = dir / "CapAutoProcessFile.dat";
    WriteAll(file, "garbage\n");
    CReelQueue queue;
    std::string error;
    EXPECT_FALSE(queue.Load(file, &error));
    EXPECT_EQ(error, file.string() + ": " + c.badRow + c.keptAs + file.string() + ".bad") << c.language;
    // The refused load left no rows; this one gives the save something to write, so that it meets
    // the limit.
    queue.Append("D:\\c.dxf", "1.000*2.000", 0.1);
    EXPECT_FALSE(SaveWithoutRoom(queue, file, &error));
    // rfind with position 0 tests for a prefix, which leaves the rest of the message free.
    EXPECT_EQ(error.rfind(file.string() + c.notWritten, 0), 0u) << error;
  }
  res::SetInterfaceLanguage(kept);
}

TEST(ReelQueueFile, AFailedSaveKeepsThePreviousFile) {
  params::test::TempDir dir;
  const auto file = dir / "CapAutoProcessFile.dat";
  WriteAll(file, kOneRow);
  CReelQueue queue;
  queue.Append("D:\\c.dxf", "1.000*2.000", 0.1);
  std::string error;
  EXPECT_FALSE(SaveWithoutRoom(queue, file, &error));
  EXPECT_FALSE(error.empty());
  // The old row is still there, so a failed save neither truncates nor replaces the file.
  EXPECT_EQ(ReadAll(file), kOneRow);
}

// The extension must be all lower or all upper case. A comma or a field name such as CountAll=
// inside the path would be confused with the row's own fields, and a bare extension has no file
// name.
TEST(ReelQueuePaths, OnlyPathsTheFormatCarriesAreTaken) {
  struct Case {
    std::string path;
    bool ok;
  } cases[] = {
      {"D:\\a\\b.dxf", true},          {"D:\\a\\b.GBR", true},       {"/x/y.cvn", true},
      {"D:\\a\\b.Dxf", false},         {"D:\\a,b\\c.dxf", false},   {"D:\\CountAll=\\c.dxf", false},
      {"D:\\a\\b.txt", false},         {".dxf", false},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(CReelQueue::IsStorablePath(c.path, &why), c.ok) << c.path;
    if (!c.ok) {
      EXPECT_FALSE(why.empty()) << c.path;
    }
  }
}

TEST(ReelQueueRows, MovingARowToTheTopKeepsItsOwnArea) {
  CReelQueue queue;
  // Each row gets its own area, 0.01 to 0.05, so an area left behind by a move would show: row 3
  // must arrive at the top with 0.04.
  for (int i = 0; i < 5; ++i) queue.Append(QueueRowPath(i), "10.000*5.000", 0.01 * (i + 1));
  queue.MoveTop(3);
  EXPECT_EQ(queue.rows[0].path, QueueRowPath(3));
  EXPECT_DOUBLE_EQ(queue.rows[0].pieceArea, 0.04);
  EXPECT_EQ(queue.rows[1].path, QueueRowPath(0));
  const std::string saved = CReelQueue::Serialize(queue.rows);
  EXPECT_EQ(saved.substr(0, saved.find('\n')), "FileName=" + QueueRowPath(3) +
                                                   ",CountAll=0,Pluse=0,WHSize=10.000*5.000,Area=0.0400,");
  queue.MoveUp(0);
  EXPECT_EQ(queue.rows[0].path, QueueRowPath(3)) << "row 0 cannot move up";
  queue.MoveDown(4);
  EXPECT_EQ(queue.rows[4].path, QueueRowPath(4)) << "the last row cannot move down";
  // The order is now 3, 0, 1, 2, 4; moving the top row down exchanges it with row 0's path.
  queue.MoveDown(0);
  EXPECT_EQ(queue.rows[1].path, QueueRowPath(3));
}

TEST(ReelQueueRows, CountsFollowTheWorkMode) {
  struct Case {
    int workMode;
    std::string typed, stored;
  } cases[] = {{2, "7", "8"}, {2, "8", "8"}, {0, "7", "7"}, {1, "7", "7"}};
  for (const Case& c : cases) {
    CReelQueue queue;
    queue.Append("D:\\a.dxf", "10.000*5.000", 0.5);
    queue.SetCount(0, c.typed, c.workMode);
    EXPECT_EQ(queue.rows[0].total, c.stored);
    EXPECT_EQ(queue.rows[0].remaining, c.stored);
    EXPECT_EQ(queue.rows[0].areaText, platform::FormatC("%.3f", std::stoi(c.stored) * 0.5));
  }
}

TEST(ReelQueueRows, TurningSizesExchangesTheNumbersAndRecomputesTheArea) {
  CReelQueue queue;
  queue.Append("D:\\a.dxf", "120.000*50.000", 0);
  queue.SetCount(0, "2", 0);
  queue.TurnSizes(5, 5, 200);
  EXPECT_EQ(queue.rows[0].size, "50.000*120.000");
  // The turned size is 50 along the feed; the two margins of 5 make 60, times the width 200 gives
  // 12000, or 0.012 after the division. Two pieces give the 0.0240 below.
  EXPECT_DOUBLE_EQ(queue.rows[0].pieceArea, (50 + 10) * 200 / 1e6);
  EXPECT_EQ(queue.rows[0].areaText, "0.0240");
  EXPECT_NEAR(queue.TotalArea(), 0.024, 1e-9);
}

TEST(ReelQueueRows, FinishedRowsAreErasedAndKindsFollowTheExtension) {
  CReelQueue queue;
  queue.Append("D:\\a.dxf", "1*1", 0);
  queue.Append("D:\\b.gbr", "1*1", 0);
  queue.Append("D:\\c.CVN", "1*1", 0);
  // Only the middle row gets a count. The other two still have 0 remaining, which is what counts
  // as finished.
  queue.SetCount(1, "3", 0);
  EXPECT_EQ(queue.EraseFinished(), 2);
  ASSERT_EQ(queue.rows.size(), 1u);
  EXPECT_EQ(queue.rows[0].path, "D:\\b.gbr");
  EXPECT_EQ(CReelQueue::Kind("D:\\b.gbr"), EReelFileKind::Gerber);
  EXPECT_EQ(CReelQueue::Kind("D:\\c.CVN"), EReelFileKind::Job);
  EXPECT_EQ(CReelQueue::Kind("D:\\c.dxf"), EReelFileKind::Dxf);
  EXPECT_DOUBLE_EQ(CReelQueue::LengthAlong("100.000*50.000"), 100.0);
}

}  // namespace
