#include "shared/util/qv_stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path TempDir() {
  fs::path dir = fs::temp_directory_path() / ("qv_stream_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Removes this process's scratch folder when the tests end.
struct TempDirCleanup : ::testing::Environment {
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(fs::temp_directory_path() / ("qv_stream_test_" + std::to_string(::getpid())), ec);
  }
};
[[maybe_unused]] ::testing::Environment* const kCleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string FileText(const fs::path& path) {
  std::vector<uint8_t> b = FileBytes(path);
  return std::string(b.begin(), b.end());
}

// Writes a stream in one mode and reads it back in the same mode, so every test of the
// format runs over a file and over a memory block alike.
class StreamRoundTrip : public ::testing::TestWithParam<bool> {
 protected:
  bool Memory() const { return GetParam(); }
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name)
      if (c == '/') c = '_';
    m_path = TempDir() / ("rt_" + name);
  }
  void TearDown() override { fs::remove(m_path); }

  void OpenWrite(CQvStream& s) {
    if (Memory()) ASSERT_TRUE(s.OpenMemoryWrite());
    else ASSERT_TRUE(s.OpenFile(m_path.string(), CQvStream::kModeWrite));
  }
  // Ends the writer and opens the reader on what it wrote.
  void Reopen(CQvStream& writer, CQvStream& reader) {
    if (Memory()) {
      ASSERT_TRUE(writer.Close());
      m_block = writer.TakeMemory();
      ASSERT_TRUE(reader.OpenMemoryRead(m_block.data(), m_block.size()));
    } else {
      ASSERT_TRUE(writer.Close());
      ASSERT_TRUE(reader.OpenFile(m_path.string(), CQvStream::kModeRead));
    }
  }

  fs::path m_path;
  std::vector<uint8_t> m_block;
};

TEST_P(StreamRoundTrip, EveryTypeComesBackExactly) {
  CQvStream w;
  OpenWrite(w);
  EXPECT_EQ(w.Version(), CQvStream::kCurrentVersion);
  const uint8_t raw[5] = {0, 1, 0x7F, 0x80, 0xFF};
  EXPECT_TRUE(w.Write(raw, sizeof raw, kQvRaw));
  EXPECT_TRUE(w.WriteByte(0xFE));
  EXPECT_TRUE(w.WriteInt8(-128));
  EXPECT_TRUE(w.WriteBool(true));
  EXPECT_TRUE(w.WriteInt16(-32768));
  EXPECT_TRUE(w.WriteUInt16(65535));
  EXPECT_TRUE(w.WriteInt32(std::numeric_limits<int32_t>::min()));
  EXPECT_TRUE(w.WriteUInt32(0xDEADBEEF));
  EXPECT_TRUE(w.WriteInt64(std::numeric_limits<int64_t>::max()));
  EXPECT_TRUE(w.WriteFloat(-1.25f));
  EXPECT_TRUE(w.WriteDouble(0.1));
  EXPECT_TRUE(w.WriteDouble(-std::numeric_limits<double>::infinity()));
  EXPECT_TRUE(w.WriteHandle(0x0102030405060708LL));
  EXPECT_TRUE(w.WriteString(u""));
  EXPECT_TRUE(w.WriteString(u"Ebene 默认 \U0001F600"));
  const int32_t several[3] = {1, -2, 3};
  EXPECT_TRUE(w.Write(several, sizeof several, kQvInt32));
  EXPECT_FALSE(w.HasError());
  const uint64_t written = w.Position();

  CQvStream r;
  Reopen(w, r);
  EXPECT_EQ(r.Version(), 0);
  EXPECT_EQ(r.Remaining(), written);
  uint8_t rawIn[5] = {};
  EXPECT_TRUE(r.Read(rawIn, sizeof rawIn));
  EXPECT_EQ(std::memcmp(raw, rawIn, sizeof raw), 0);
  uint8_t u8 = 0;
  int8_t i8 = 0;
  bool b = false;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  int64_t i64 = 0;
  float f = 0;
  double d = 0;
  EXPECT_TRUE(r.ReadByte(u8));
  EXPECT_EQ(u8, 0xFE);
  EXPECT_TRUE(r.ReadInt8(i8));
  EXPECT_EQ(i8, -128);
  EXPECT_TRUE(r.ReadBool(b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(r.ReadInt16(i16));
  EXPECT_EQ(i16, -32768);
  EXPECT_TRUE(r.ReadUInt16(u16));
  EXPECT_EQ(u16, 65535);
  EXPECT_TRUE(r.ReadInt32(i32));
  EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
  EXPECT_TRUE(r.ReadUInt32(u32));
  EXPECT_EQ(u32, 0xDEADBEEFu);
  EXPECT_TRUE(r.ReadInt64(i64));
  EXPECT_EQ(i64, std::numeric_limits<int64_t>::max());
  EXPECT_TRUE(r.ReadFloat(f));
  EXPECT_EQ(f, -1.25f);
  EXPECT_TRUE(r.ReadDouble(d));
  EXPECT_EQ(d, 0.1);
  EXPECT_TRUE(r.ReadDouble(d));
  EXPECT_EQ(d, -std::numeric_limits<double>::infinity());
  r.SetVersion(157);
  EXPECT_TRUE(r.ReadHandle(i64));
  EXPECT_EQ(i64, 0x0102030405060708LL);
  std::u16string s = u"x";
  EXPECT_TRUE(r.ReadString(s));
  EXPECT_EQ(s, u"");
  char16_t buf[32];
  EXPECT_TRUE(r.ReadString(buf, 32));
  EXPECT_EQ(std::u16string(buf), u"Ebene 默认 \U0001F600");
  int32_t severalIn[3] = {};
  EXPECT_TRUE(r.Read(severalIn, sizeof severalIn));
  EXPECT_EQ(severalIn[1], -2);
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_FALSE(r.HasError());
  EXPECT_TRUE(r.Close());
}

TEST_P(StreamRoundTrip, ShortReadSetsTheErrorAndLaterReadsLeaveBuffersUntouched) {
  CQvStream w;
  OpenWrite(w);
  w.WriteInt16(7);
  w.WriteByte(1);
  CQvStream r;
  Reopen(w, r);
  int16_t i16 = 0;
  EXPECT_TRUE(r.ReadInt16(i16));
  int32_t i32 = 0x5A5A5A5A;
  EXPECT_FALSE(r.ReadInt32(i32));  // 1 byte left, 4 asked
  EXPECT_TRUE(r.HasError());
  EXPECT_EQ(i32, 0x5A5A5A5A);      // a short read copies nothing

  // Everything after the failure leaves its output as it was.
  uint8_t u8 = 0xAB;
  EXPECT_FALSE(r.ReadByte(u8));
  EXPECT_EQ(u8, 0xAB);
  double d = 4.5;
  EXPECT_FALSE(r.ReadDouble(d));
  EXPECT_EQ(d, 4.5);
  std::u16string s = u"keep";
  EXPECT_FALSE(r.ReadString(s));
  EXPECT_EQ(s, u"keep");
  char16_t buf[8] = u"keep";
  EXPECT_FALSE(r.ReadString(buf, 8));
  EXPECT_EQ(std::u16string(buf), u"keep");
  int64_t id = 99;
  EXPECT_FALSE(r.ReadHandle(id));
  EXPECT_EQ(id, 99);
  EXPECT_FALSE(r.Close());  // the stream reports that it failed
}

// A table of doubles read in one call: past the end of a file block, with the checksum
// on, and a table longer than what is left, which fails whole and copies nothing.
TEST_P(StreamRoundTrip, DoubleTablesReadWholeOrNotAtAll) {
  CQvStream w;
  OpenWrite(w);
  std::vector<double> table(70000);  // more than a file block of bytes
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<double>(i) * 0.25 - 3.0;
  w.WriteByte(9);  // leaves the table off the block's alignment
  for (double d : table) w.WriteDouble(d);
  w.WriteDouble(1.5);
  w.WriteDouble(2.5);
  w.WriteInt32(4);
  CQvStream r;
  Reopen(w, r);
  uint8_t lead = 0;
  ASSERT_TRUE(r.ReadByte(lead));
  std::vector<double> in(table.size());
  ASSERT_TRUE(r.ReadDoubles(in.data(), 0));
  ASSERT_TRUE(r.ReadDoubles(in.data(), in.size()));
  EXPECT_EQ(in, table);
  r.EnableChecksum(true);
  double two[2] = {0, 0};
  ASSERT_TRUE(r.ReadDoubles(two, 2));
  EXPECT_EQ(two[0], 1.5);
  EXPECT_EQ(two[1], 2.5);
  std::uint32_t sum = 0;
  for (double d : {1.5, 2.5}) {
    unsigned char bytes[8];
    std::memcpy(bytes, &d, 8);
    for (unsigned char b : bytes) sum += b;
  }
  EXPECT_EQ(r.Checksum(), sum);
  double keep[2] = {7, 8};  // 4 bytes left, 16 asked
  EXPECT_FALSE(r.ReadDoubles(keep, 2));
  EXPECT_TRUE(r.HasError());
  EXPECT_EQ(keep[0], 7);
  EXPECT_EQ(keep[1], 8);
}

TEST_P(StreamRoundTrip, AReaderThatRefusesNumbersThatAreNotFiniteFailsOnThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double table[3] = {1, std::numeric_limits<double>::infinity(), 3};
  CQvStream w;
  OpenWrite(w);
  ASSERT_TRUE(w.WriteDouble(2.5));
  ASSERT_TRUE(w.WriteFloat(static_cast<float>(nan)));
  ASSERT_TRUE(w.WriteDouble(4.5));
  ASSERT_TRUE(w.Write(table, sizeof table, kQvDouble));
  CQvStream r;
  Reopen(w, r);
  r.SetRefuseNonFinite(true);
  double d = 0;
  float f = 0;
  EXPECT_TRUE(r.ReadDouble(d));
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(r.ReadFloat(f));
  EXPECT_TRUE(r.HasError());
  EXPECT_TRUE(r.HadNonFinite());
  EXPECT_FALSE(r.ReadDouble(d)) << "nothing is read after the refusal";
  // A table with one such number is refused too, read at once or in pieces.
  CQvStream t;
  ASSERT_TRUE(t.OpenMemoryRead(reinterpret_cast<const uint8_t*>(table), sizeof table));
  t.SetRefuseNonFinite(true);
  double back[3] = {};
  EXPECT_FALSE(t.ReadDoubles(back, 3));
  EXPECT_TRUE(t.HadNonFinite());
  // Without being asked the stream takes every number as it stands.
  ASSERT_TRUE(t.OpenMemoryRead(reinterpret_cast<const uint8_t*>(table), sizeof table));
  EXPECT_FALSE(t.RefusesNonFinite()) << "off at every open";
  EXPECT_TRUE(t.ReadDoubles(back, 3));
  EXPECT_EQ(back[1], std::numeric_limits<double>::infinity());
}

TEST_P(StreamRoundTrip, OversizedStringCountFailsCleanly) {
  struct Case {
    const char* name;
    uint16_t count;      // count written in front of the units
    uint16_t unitsThere; // units that actually follow
    std::size_t capacity;
  };
  const std::vector<Case> cases = {
      {"count equal to capacity leaves no room for the terminator", 4, 4, 4},
      {"count above capacity", 100, 100, 10},
      {"count beyond the end of the data", 30000, 2, 65536},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    CQvStream w;
    OpenWrite(w);
    w.WriteUInt16(tc.count);
    for (uint16_t i = 0; i < tc.unitsThere; ++i) w.WriteUInt16(u'a');
    w.WriteInt32(0x11223344);  // what follows must not be mistaken for text
    CQvStream r;
    Reopen(w, r);
    std::vector<char16_t> buf(tc.capacity, u'z');
    EXPECT_FALSE(r.ReadString(buf.data(), tc.capacity));
    EXPECT_TRUE(r.HasError());
    EXPECT_EQ(buf[0], u'\0');             // an empty text, not garbage
    EXPECT_EQ(buf[tc.capacity - 1], u'z'); // and nothing written past the start
  }
}

TEST_P(StreamRoundTrip, StringOfExactlyCapacityMinusOneFits) {
  CQvStream w;
  OpenWrite(w);
  w.WriteString(u"abc");
  CQvStream r;
  Reopen(w, r);
  char16_t buf[4];
  EXPECT_TRUE(r.ReadString(buf, 4));
  EXPECT_EQ(std::u16string(buf), u"abc");
}

TEST_P(StreamRoundTrip, ChecksumAddsEveryByteWrittenAndRead) {
  CQvStream w;
  OpenWrite(w);
  w.WriteInt32(5);           // not counted: checksum off
  w.EnableChecksum(true);
  w.WriteInt16(0x0102);      // 2 + 1
  w.WriteByte(0xFF);         // 255
  w.WriteString(u"A");       // 1 + 0 + 65 + 0
  const uint32_t expected = 3 + 255 + 66;
  EXPECT_EQ(w.Checksum(), expected);
  CQvStream r;
  Reopen(w, r);
  int32_t skip;
  r.ReadInt32(skip);
  r.EnableChecksum(true);
  int16_t a;
  uint8_t b;
  std::u16string s;
  r.ReadInt16(a);
  r.ReadByte(b);
  r.ReadString(s);
  EXPECT_EQ(r.Checksum(), expected);
  r.ResetChecksum();
  EXPECT_EQ(r.Checksum(), 0u);
}

TEST_P(StreamRoundTrip, WritesAfterAnErrorDoNothing) {
  CQvStream w;
  OpenWrite(w);
  w.WriteInt32(1);
  w.SetError();
  EXPECT_FALSE(w.WriteInt32(2));
  EXPECT_FALSE(w.WriteString(u"x"));
  EXPECT_EQ(w.Position(), 4u);
  EXPECT_FALSE(w.Close());
}

TEST_P(StreamRoundTrip, TooLongStringIsRefusedNotCut) {
  CQvStream w;
  OpenWrite(w);
  std::u16string big(65536, u'x');
  EXPECT_FALSE(w.WriteString(big));
  EXPECT_TRUE(w.HasError());
  EXPECT_EQ(w.Position(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, StreamRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Memory" : "File"; });

TEST(QvStream, ValuesAreLittleEndianAndStringsCountThenUnits) {
  CQvStream w;
  ASSERT_TRUE(w.OpenMemoryWrite());
  w.WriteInt32(0x01020304);
  w.WriteInt16(-2);
  w.WriteDouble(1.0);
  w.WriteString(u"Ab");
  const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                                         0x02, 0x00, 'A', 0, 'b', 0};
  EXPECT_EQ(std::vector<uint8_t>(w.MemoryData(), w.MemoryData() + w.MemorySize()), expected);
}

TEST(QvStream, FullMemoryBlockFailsTheWriteAndKeepsWhatFitted) {
  uint8_t block[6];
  std::memset(block, 0xCC, sizeof block);
  CQvStream w;
  ASSERT_TRUE(w.OpenMemoryWrite(block, sizeof block));
  EXPECT_EQ(w.FileName(), u"Memory");
  EXPECT_TRUE(w.WriteInt32(0x01020304));
  EXPECT_FALSE(w.WriteInt32(5));  // 2 bytes left
  EXPECT_TRUE(w.HasError());
  EXPECT_EQ(w.MemorySize(), 4u);
  EXPECT_EQ(block[4], 0xCC);       // no part of the failed value was written
  EXPECT_FALSE(w.WriteByte(1));    // even though it would fit now
  EXPECT_EQ(block[4], 0xCC);

  CQvStream owned;
  ASSERT_TRUE(owned.OpenMemoryWrite(std::size_t{10}));
  EXPECT_TRUE(owned.WriteDouble(1));
  EXPECT_FALSE(owned.WriteDouble(2));
  EXPECT_EQ(owned.MemorySize(), 8u);
}

TEST(QvStream, OwnedMemoryGrowsPastItsFirstBlock) {
  CQvStream w;
  ASSERT_TRUE(w.OpenMemoryWrite());
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(w.WriteDouble(i));
  std::vector<uint8_t> block = w.TakeMemory();
  ASSERT_EQ(block.size(), 80000u);
  CQvStream r;
  ASSERT_TRUE(r.OpenMemoryRead(block.data(), block.size()));
  double d = 0;
  for (int i = 0; i < 10000; ++i) ASSERT_TRUE(r.ReadDouble(d));
  EXPECT_EQ(d, 9999.0);
}

TEST(QvStream, ReadHandleWidthFollowsTheFileVersion) {
  struct Case {
    int32_t version;
    std::size_t bytesUsed;
    int64_t expected;
  };
  // Bytes: id 0x11223344 in the first four, 0x55667788 in the next four.
  const std::vector<Case> cases = {
      {157, 8, 0x5566778811223344LL},
      {49, 8, 0x5566778811223344LL},
      {0, 8, 0x5566778811223344LL},   // streams of files without a drawing version
      {48, 8, 0x11223344},           // two 32-bit values, the second skipped
      {40, 8, 0x11223344},
      {39, 4, 0x11223344},
      {31, 4, 0x11223344},
  };
  const uint8_t bytes[12] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 1, 2, 3, 4};
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.version);
    CQvStream r;
    ASSERT_TRUE(r.OpenMemoryRead(bytes, sizeof bytes));
    r.SetVersion(tc.version);
    int64_t id = -1;
    EXPECT_TRUE(r.ReadHandle(id));
    EXPECT_EQ(id, tc.expected);
    EXPECT_EQ(r.Position(), tc.bytesUsed);
  }
}

// C++ streams of this locale write a decimal comma.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
};

TEST(QvStream, TextDumpPrintsTypedLinesWithAPointUnderAnyLocale) {
  // A decimal-comma locale for C (where one is installed) and for C++ (always); the dump
  // must notice neither.
  const char* old = std::setlocale(LC_ALL, nullptr);
  std::string saved = old ? old : "C";
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
    if (std::setlocale(LC_ALL, name)) break;
  }
  const std::locale savedCpp = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  const fs::path path = TempDir() / "dump.txt";
  {
    CQvStream w;
    ASSERT_TRUE(w.OpenFile(path.string(), CQvStream::kModeWrite));
    w.SetTextDump(true);
    w.WriteDouble(1.5);
    w.WriteFloat(-0.25f);
    w.WriteInt32(-7);
    w.WriteInt16(12);
    w.WriteInt8(-1);
    w.WriteInt64(1234567890123LL);
    const uint8_t raw[2] = {0xAB, 0x01};
    w.Write(raw, 2, kQvRaw);
    w.WriteString(u"Ab");
    ASSERT_TRUE(w.Close());
  }
  std::setlocale(LC_ALL, saved.c_str());
  std::locale::global(savedCpp);
  EXPECT_EQ(FileText(path),
            "Double: 1.5\nFloat: -0.25\nInt32: -7\nInt16: 12\nInt8: -1\nInt64: 1234567890123\n"
            "Raw: AB 01\nString: Ab\n");
  fs::remove(path);
}

TEST(QvStream, OpenFailuresSetTheErrorFlag) {
  const fs::path dir = TempDir();
  struct Case {
    const char* name;
    std::string path;
    int mode;
  };
  const std::vector<Case> cases = {
      {"missing file", (dir / "missing.bin").string(), CQvStream::kModeRead},
      {"a folder", dir.string(), CQvStream::kModeRead},
      {"folder that does not exist", (dir / "no" / "such.bin").string(), CQvStream::kModeWrite},
      {"empty name", "", CQvStream::kModeRead},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    CQvStream s;
    EXPECT_FALSE(s.OpenFile(tc.path, tc.mode));
    EXPECT_TRUE(s.HasError());
    EXPECT_FALSE(s.IsOpen());
    int32_t v = 3;
    EXPECT_FALSE(s.ReadInt32(v));
    EXPECT_EQ(v, 3);
  }
  CQvStream closed;
  EXPECT_FALSE(closed.WriteInt32(1));  // never opened
  EXPECT_TRUE(closed.HasError());
}

TEST(QvStream, WindowsPathIsMappedUnderTheDataRoot) {
  const fs::path root = TempDir() / "data";
  fs::create_directories(root / "D" / "Jobs");
  ::setenv("CORVANE_DATA", root.c_str(), 1);
  {
    CQvStream w;
    ASSERT_TRUE(w.OpenFile(std::u16string_view(u"D:\\Jobs\\a.vxl"), CQvStream::kModeWrite));
    EXPECT_EQ(w.FileName(), u"D:\\Jobs\\a.vxl");  // the stored form is kept
    w.WriteInt32(9);
  }
  ::unsetenv("CORVANE_DATA");
  EXPECT_EQ(FileBytes(root / "D" / "Jobs" / "a.vxl"), (std::vector<uint8_t>{9, 0, 0, 0}));
  fs::remove_all(root);
}

TEST(QvStream, SkipAndRemainingTrackThePosition) {
  const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  CQvStream r;
  ASSERT_TRUE(r.OpenMemoryRead(bytes, sizeof bytes));
  EXPECT_EQ(r.Remaining(), 10u);
  EXPECT_TRUE(r.Skip(3));
  uint8_t b = 0;
  EXPECT_TRUE(r.ReadByte(b));
  EXPECT_EQ(b, 3);
  EXPECT_EQ(r.Remaining(), 6u);
  EXPECT_FALSE(r.Skip(7));
  EXPECT_TRUE(r.HasError());
}

}  // namespace

namespace {

// Far more than one file block of fields of every width, with reads and writes that
// straddle the block ends, reads larger than a block, and a checksum switched on
// midway: the bytes and values must be exactly those of a memory stream.
TEST(QvStream, FileFieldsAcrossBlockEndsMatchAMemoryStreamByteForByte) {
  const fs::path path = TempDir() / "blocks.bin";
  std::vector<uint8_t> big(600 * 1024);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 3);
  auto writeAll = [&](CQvStream& w) {
    for (int i = 0; i < 40000; ++i) {
      w.WriteByte(static_cast<uint8_t>(i));
      w.WriteInt16(static_cast<int16_t>(-i));
      w.WriteInt32(i * 3);
      w.WriteDouble(i * 0.5);
      if (i == 20000) w.Write(big.data(), big.size(), kQvRaw);
      if (i == 30000) w.EnableChecksum(true);
    }
    w.WriteString(u"end");
  };
  CQvStream f;
  ASSERT_TRUE(f.OpenFile(path.string(), CQvStream::kModeWrite));
  writeAll(f);
  const uint32_t fileSum = f.Checksum();
  ASSERT_TRUE(f.Close());
  CQvStream m;
  ASSERT_TRUE(m.OpenMemoryWrite());
  writeAll(m);
  EXPECT_EQ(m.Checksum(), fileSum);
  const std::vector<uint8_t> memory(m.MemoryData(), m.MemoryData() + m.MemorySize());
  ASSERT_EQ(FileBytes(path), memory);

  CQvStream r;
  ASSERT_TRUE(r.OpenFile(path.string(), CQvStream::kModeRead));
  std::vector<uint8_t> bigIn(big.size());
  for (int i = 0; i < 40000; ++i) {
    uint8_t b = 0;
    int16_t s = 0;
    int32_t v = 0;
    double d = 0;
    ASSERT_TRUE(r.ReadByte(b) && r.ReadInt16(s) && r.ReadInt32(v) && r.ReadDouble(d)) << i;
    ASSERT_EQ(b, static_cast<uint8_t>(i));
    ASSERT_EQ(s, static_cast<int16_t>(-i));
    ASSERT_EQ(v, i * 3);
    ASSERT_EQ(d, i * 0.5);
    if (i == 20000) {
      ASSERT_TRUE(r.Read(bigIn.data(), bigIn.size()));
      ASSERT_EQ(bigIn, big);
    }
    if (i == 30000) r.EnableChecksum(true);
  }
  std::u16string end;
  ASSERT_TRUE(r.ReadString(end));
  EXPECT_EQ(end, u"end");
  EXPECT_EQ(r.Checksum(), fileSum);
  EXPECT_EQ(r.Remaining(), 0u);
  int32_t past = 77;
  EXPECT_FALSE(r.ReadInt32(past));
  EXPECT_EQ(past, 77);  // a failed read leaves its output alone
  EXPECT_TRUE(r.HasError());
  fs::remove(path);
}

// Scalars go into a file's block without Write's checks while nothing else wants to
// see them: every switch of the checksum, the text dump or the error flag must send
// them through it again, and the position must count them either way.
TEST(QvStream, FileWritesFollowEverySwitchOfChecksumDumpAndError) {
  const fs::path path = TempDir() / "switches.bin";
  auto writeAll = [](CQvStream& w, std::vector<uint64_t>& positions) {
    for (int i = 0; i < 30000; ++i) {
      if (i == 5000) w.EnableChecksum(true);
      if (i == 9000) w.EnableChecksum(false);
      if (i == 12000) w.SetTextDump(true);
      if (i == 12003) w.SetTextDump(false);
      if (i == 25000) w.SetError();
      w.WriteInt32(i);
      w.WriteDouble(i * 0.25);
      positions.push_back(w.Position());
    }
  };
  CQvStream f;
  std::vector<uint64_t> filePositions;
  ASSERT_TRUE(f.OpenFile(path.string(), CQvStream::kModeWrite));
  writeAll(f, filePositions);
  const uint32_t fileSum = f.Checksum();
  EXPECT_FALSE(f.Close());  // the error stays reported
  CQvStream m;
  std::vector<uint64_t> memoryPositions;
  ASSERT_TRUE(m.OpenMemoryWrite());
  writeAll(m, memoryPositions);
  EXPECT_EQ(fileSum, m.Checksum());
  EXPECT_NE(fileSum, 0u);
  EXPECT_EQ(filePositions, memoryPositions);
  EXPECT_EQ(filePositions[24999], filePositions.back()) << "a write after the error went in";
  EXPECT_EQ(FileBytes(path), std::vector<uint8_t>(m.MemoryData(), m.MemoryData() + m.MemorySize()));
  fs::remove(path);
}

// A file of many blocks is formatted on this thread and written on another, blocks in
// rotation: fields of every width, runs longer than a block and switches of the
// checksum and text dump all come out in order, exactly as a memory stream holds them,
// with the same positions on the way.
TEST(QvStream, FileOfManyBlocksIsWrittenInOrderAsAMemoryStreamHoldsIt) {
  const fs::path path = TempDir() / "many_blocks.bin";
  constexpr std::size_t kBlock = CQvStream::kWriteBlock;
  // Longer than a block: a raw run fills and hands over whole blocks of its own.
  std::vector<uint8_t> run(3 * kBlock / 2 + 11);
  for (std::size_t i = 0; i < run.size(); ++i) run[i] = static_cast<uint8_t>(i * 13 + i / 4093);
  auto writeAll = [&](CQvStream& w, std::vector<uint64_t>& positions) {
    for (int i = 0; i < 1200000; ++i) {
      w.WriteInt16(static_cast<int16_t>(i));
      w.WriteDouble(i * 0.125);
      w.WriteInt8(static_cast<int8_t>(i));
      w.WriteInt32(-i);
      if (i % 97 == 0) w.WriteString(u"block edge");
      if (i == 450000 || i == 930000) w.Write(run.data(), run.size(), kQvRaw);
      if (i == 600000) w.EnableChecksum(true);
      if (i == 750000) w.SetTextDump(true);
      if (i == 750002) w.SetTextDump(false);
      if (i % 4000 == 0) positions.push_back(w.Position());
    }
  };
  CQvStream f;
  std::vector<uint64_t> filePositions;
  ASSERT_TRUE(f.OpenFile(path.string(), CQvStream::kModeWrite));
  writeAll(f, filePositions);
  const uint32_t fileSum = f.Checksum();
  ASSERT_TRUE(f.Close());
  CQvStream m;
  std::vector<uint64_t> memoryPositions;
  ASSERT_TRUE(m.OpenMemoryWrite());
  writeAll(m, memoryPositions);
  ASSERT_GT(m.MemorySize(), 5 * kBlock);  // more blocks than the writer has in rotation
  EXPECT_EQ(fileSum, m.Checksum());
  EXPECT_EQ(filePositions, memoryPositions);
  const std::vector<uint8_t> bytes = FileBytes(path);
  const std::vector<uint8_t> memory(m.MemoryData(), m.MemoryData() + m.MemorySize());
  ASSERT_EQ(bytes.size(), memory.size());
  EXPECT_TRUE(bytes == memory) << "first difference at "
                               << std::mismatch(bytes.begin(), bytes.end(), memory.begin()).first - bytes.begin();
  fs::remove(path);
}

// A device that takes no bytes: whether the failing write is the last block's (a small
// file, written at Close) or one of the writer thread's, Close reports it, and so does
// the error flag. A long write learns of the failure while it goes on (by the time
// the blocks in rotation are used up) and stops. Nothing may pass a failure off as a
// written file.
TEST(QvStream, WriteFailuresOfEveryBlockReachClose) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* name;
    std::size_t doubles;  // written one by one
    std::size_t raw;      // then one run of this many bytes
    bool knownBeforeClose;
  };
  const std::vector<Case> cases = {
      {"less than a block", 100, 0, false},
      {"just over one block", CQvStream::kWriteBlock / 8 + 1, 0, false},
      {"many blocks of fields", 6 * CQvStream::kWriteBlock / 4, 0, true},
      {"one run of many blocks", 10, 9 * CQvStream::kWriteBlock, true},
  };
  const std::vector<uint8_t> run(9 * CQvStream::kWriteBlock, 0x5A);
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    CQvStream w;
    ASSERT_TRUE(w.OpenFile(std::string("/dev/full"), CQvStream::kModeWrite));
    std::size_t i = 0;
    for (; i < tc.doubles && !w.HasError(); ++i) w.WriteDouble(static_cast<double>(i));
    if (tc.raw > 0) w.Write(run.data(), tc.raw, kQvRaw);
    if (tc.knownBeforeClose) {
      EXPECT_TRUE(w.HasError());
      if (tc.raw == 0) {
        EXPECT_LT(i, tc.doubles) << "the fields went on after the failure";
      }
    }
    EXPECT_FALSE(w.Close());
    EXPECT_TRUE(w.HasError());
    EXPECT_FALSE(w.WriteInt32(1));
  }
}

// Fields written together come out as the same fields written one by one: the same
// bytes, dump lines, checksum, positions and results, in every mode of the stream and
// where a record straddles a block end (the common check fails there and each field
// takes its own way).
TEST(QvStream, FieldsWrittenTogetherEqualTheFieldsWrittenOneByOne) {
  struct Case {
    const char* name;
    bool memory;
    bool checksum;
    bool dump;
    bool errorMidway;
  };
  const std::vector<Case> cases = {
      {"file", false, false, false, false},        {"file with checksum", false, true, false, false},
      {"file as text dump", false, false, true, false}, {"memory", true, false, false, false},
      {"file failed midway", false, false, false, true},
  };
  const fs::path dir = TempDir();
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    struct Side {
      CQvStream stream;
      fs::path path;
      std::vector<uint64_t> positions;
      int refused = 0;
    };
    Side together, apart;
    together.path = dir / "together.bin";
    apart.path = dir / "apart.bin";
    for (Side* side : {&together, &apart}) {
      if (tc.memory) ASSERT_TRUE(side->stream.OpenMemoryWrite());
      else ASSERT_TRUE(side->stream.OpenFile(side->path.string(), CQvStream::kModeWrite));
      side->stream.EnableChecksum(tc.checksum);
      side->stream.SetTextDump(tc.dump);
    }
    const int n = tc.dump ? 20000 : 100000;  // past the first block either way
    for (int i = 0; i < n; ++i) {
      if (tc.errorMidway && i == n / 2) {
        together.stream.SetError();
        apart.stream.SetError();
      }
      const auto i8 = static_cast<int8_t>(i);
      const auto i16 = static_cast<int16_t>(-i);
      const auto u32 = static_cast<uint32_t>(i) * 2654435761u;
      const auto i64 = int64_t{i} << 33;
      const float f = static_cast<float>(i) / 3.0f;
      const double d = i * -0.7;
      if (!together.stream.WriteFields(i8, i16, u32, i64, f, d)) ++together.refused;
      CQvStream& a = apart.stream;
      const bool ok = a.WriteInt8(i8) & a.WriteInt16(i16) & a.WriteUInt32(u32) & a.WriteInt64(i64) & a.WriteFloat(f) &
                      a.WriteDouble(d);
      if (!ok) ++apart.refused;
      together.positions.push_back(together.stream.Position());
      apart.positions.push_back(apart.stream.Position());
    }
    EXPECT_EQ(together.stream.Checksum(), apart.stream.Checksum());
    EXPECT_EQ(together.positions, apart.positions);
    EXPECT_EQ(together.refused, apart.refused);
    if (tc.memory) {
      EXPECT_EQ(std::vector<uint8_t>(together.stream.MemoryData(),
                                     together.stream.MemoryData() + together.stream.MemorySize()),
                std::vector<uint8_t>(apart.stream.MemoryData(), apart.stream.MemoryData() + apart.stream.MemorySize()));
    } else {
      EXPECT_EQ(together.stream.Close(), apart.stream.Close());
      EXPECT_TRUE(FileBytes(together.path) == FileBytes(apart.path));
      EXPECT_GT(fs::file_size(together.path), 1024u * 1024);
    }
  }
}

// A file cut short while it is being read (after the size was taken) fails the read
// instead of handing out bytes that are not there.
TEST(QvStream, FileThatShrinksUnderTheReaderFailsTheRead) {
  const fs::path path = TempDir() / "shrinks.bin";
  {
    std::ofstream out(path, std::ios::binary);
    const std::string bytes(400 * 1024, 'x');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  CQvStream r;
  ASSERT_TRUE(r.OpenFile(path.string(), CQvStream::kModeRead));
  fs::resize_file(path, 1000);
  std::vector<uint8_t> out(300 * 1024);
  EXPECT_FALSE(r.Read(out.data(), out.size()));
  EXPECT_TRUE(r.HasError());
  fs::remove(path);
}

}  // namespace
