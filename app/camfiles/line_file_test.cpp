#include "app/camfiles/line_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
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

TEST(MemoryFileTest, WritesGbkBytes) {
  std::string buffer;
  CMemoryFile file(buffer);
  EXPECT_EQ(file.WriteString("G00层\r\n"), 1);
  EXPECT_EQ(file.WriteString(""), 0);
  EXPECT_EQ(buffer, "G00\xb2\xe3\r\n");
}

}  // namespace
