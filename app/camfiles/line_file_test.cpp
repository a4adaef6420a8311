#include "app/camfiles/line_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::filesystem::path TempPath(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / "camfiles_line_file";
  std::filesystem::create_directories(dir);
  return dir / name;
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::vector<std::string> ReadAll(CVirtualFile& file) {
  std::vector<std::string> lines;
  for (std::string line; file.ReadLine(line); line.clear()) lines.push_back(line);
  return lines;
}

TEST(StdFileTest, ReadsLinesEndedByCrOrLfAndSkipsEmptyOnes) {
  auto path = TempPath("lines.txt");
  WriteBytes(path, "a\r\nb\rc\n\n\r\nd");
  CStdFile file(path.string(), CStdFile::READ);
  ASSERT_EQ(file.Open(), 1);
  EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(StdFileTest, ZeroOrFfByteEndsTheData) {
  for (char stop : {'\0', '\xff'}) {
    auto path = TempPath("stop.txt");
    WriteBytes(path, std::string("one\ntw") + stop + "o\nthree\n");
    CStdFile file(path.string(), CStdFile::READ);
    ASSERT_EQ(file.Open(), 1);
    EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"one", "tw"}));
  }
}

// Lines read byte by byte as the format defines them: CR or LF ends a line, empty lines
// are skipped, a 0 or 0xFF byte ends the data.
std::vector<std::string> ModelLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string raw;
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0 || c == 0xFF) break;
    if (c == '\r' || c == '\n') {
      if (!raw.empty()) lines.push_back(camfiles::FromFileText(raw));
      raw.clear();
      continue;
    }
    raw.push_back(ch);
  }
  if (!raw.empty()) lines.push_back(camfiles::FromFileText(raw));
  return lines;
}

// Files far larger than one read of the buffer: lines, CR LF pairs and Chinese text
// split across reads, a line longer than a read, and an end byte after several reads.
TEST(StdFileTest, LinesAcrossBufferReadsMatchTheByteRule) {
  std::mt19937 rng(11);
  for (int variant = 0; variant < 3; ++variant) {
    std::string bytes;
    while (bytes.size() < 400000) {
      const int kind = static_cast<int>(rng() % 10);
      if (kind == 0) {
        bytes += "\r\n";
      } else if (kind == 1) {
        bytes += "\n\n\r";
      } else if (kind == 2) {
        bytes += "\xb2\xe3X1Y2D01*";  // GBK text
      } else {
        const int length = static_cast<int>(rng() % 40) + 1;
        for (int k = 0; k < length; ++k) bytes += static_cast<char>('*' + rng() % 80);
        bytes += rng() % 2 ? "\n" : "\r\n";
      }
    }
    if (variant == 1) bytes.insert(70000, std::string(150000, 'Z'));  // one line over several reads
    if (variant == 2) bytes[300000] = '\0';                           // the data ends there
    auto path = TempPath("big.txt");
    WriteBytes(path, bytes);
    CStdFile file(path.string(), CStdFile::READ);
    ASSERT_EQ(file.Open(), 1);
    const std::vector<std::string> lines = ReadAll(file);
    const std::vector<std::string> expected = ModelLines(bytes);
    ASSERT_EQ(lines.size(), expected.size()) << variant;
    EXPECT_TRUE(lines == expected) << variant;
    std::string line = "kept?";
    EXPECT_EQ(file.ReadLine(line), 0);
    EXPECT_EQ(line, "kept?") << "nothing appended at the end";
  }
}

TEST(StdFileTest, GbkOnDiskIsUtf8InMemoryBothWays) {
  auto path = TempPath("gbk.txt");
  {
    CStdFile out(path.string(), CStdFile::WRITE);
    ASSERT_EQ(out.Open(), 1);
    EXPECT_EQ(out.WriteString("层\r\n"), 1);
    EXPECT_EQ(out.Close(), 1);
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, "\xb2\xe3\r\n");
  CStdFile file(path.string(), CStdFile::READ);
  ASSERT_EQ(file.Open(), 1);
  EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"层"}));
}

// The line read is appended to the text given; a line end before the first character
// read is skipped even when the text was not empty, and only the bytes read are GBK.
TEST(StdFileTest, ReadLineAppendsToTheTextGiven) {
  auto path = TempPath("append.txt");
  WriteBytes(path, "\r\nab\r\n\xb2\xe3\n");
  CStdFile file(path.string(), CStdFile::READ);
  ASSERT_EQ(file.Open(), 1);
  std::string text = "层:";
  ASSERT_EQ(file.ReadLine(text), 1);
  EXPECT_EQ(text, "层:ab");
  ASSERT_EQ(file.ReadLine(text), 1);
  EXPECT_EQ(text, "层:ab层");
  EXPECT_EQ(file.ReadLine(text), 0);
  EXPECT_EQ(text, "层:ab层");
}

TEST(StdFileTest, OpenFailsForAMissingFileOrFolder) {
  CStdFile missing(TempPath("no/such/file.txt").string(), CStdFile::READ);
  EXPECT_EQ(missing.Open(), 0);
  std::string line;
  EXPECT_EQ(missing.ReadLine(line), 0);
  CStdFile unwritable("/proc/no_such_dir/out.txt", CStdFile::WRITE);
  EXPECT_EQ(unwritable.Open(), 0);
}

TEST(StdFileTest, WriteToAFullDeviceIsReportedAtClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  CStdFile file("/dev/full", CStdFile::WRITE);
  ASSERT_EQ(file.Open(), 1);
  file.WriteString(std::string(100000, 'x'));
  EXPECT_EQ(file.Close(), 0);
  EXPECT_TRUE(file.WriteFailed());
}

TEST(StdFileTest, AppendModeKeepsTheContent) {
  auto path = TempPath("append.txt");
  WriteBytes(path, "a\r\n");
  CStdFile file(path.string(), CStdFile::APPEND);
  ASSERT_EQ(file.Open(), 1);
  file.WriteString("b\r\n");
  EXPECT_EQ(file.Close(), 1);
  EXPECT_EQ(file.Close(), 1);  // a second close is harmless
  CStdFile in(path.string(), CStdFile::READ);
  ASSERT_EQ(in.Open(), 1);
  EXPECT_EQ(ReadAll(in), (std::vector<std::string>{"a", "b"}));
}

TEST(MemoryFileTest, ReadsLikeTheArchiveLineReader) {
  std::string buffer = "a\r\n\r\nb\rc\nd";
  CMemoryFile file(buffer);
  EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"a", "", "b", "c", "d"}));
}

TEST(MemoryFileTest, EveryKindOfLineEndEndsALine) {
  // The reader finds each kind of line end once and keeps where it lies: files that
  // use one kind only, mix them, or gain lines while being read are read alike.
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"x\ny\nz", {"x", "y", "z"}},
      {"x\ry\rz\r", {"x", "y", "z"}},
      {"x\r\ny\r\n\r\nz", {"x", "y", "", "z"}},
      {"\n\rx\r\n\n\ry", {"", "", "x", "", "", "y"}},
      {"no end at all", {"no end at all"}},
      {"\r", {""}},
  };
  for (const Case& c : cases) {
    std::string buffer = c.text;
    CMemoryFile file(buffer);
    EXPECT_EQ(ReadAll(file), c.lines) << c.text;
  }
  std::string buffer = "a\nb";
  CMemoryFile file(buffer);
  std::string line;
  ASSERT_EQ(file.ReadLine(line), 1);
  EXPECT_EQ(line, "a");
  ASSERT_EQ(file.WriteString("c\rd\n"), 1);
  EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"bc", "d"}));
}

TEST(MemoryFileTest, WritesGbkBytes) {
  std::string buffer;
  CMemoryFile file(buffer);
  EXPECT_EQ(file.WriteString("G00层\r\n"), 1);
  EXPECT_EQ(file.WriteString(""), 0);
  EXPECT_EQ(buffer, "G00\xb2\xe3\r\n");
}

}  // namespace
