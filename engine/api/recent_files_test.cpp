/*
 * Checks the recent-files list both directly and through its exported calls. Files are either
 * written by the list itself, for round trips, or assembled byte by byte, so that a mistake shared
 * by writer and reader would still show. Each test has a temporary folder, and the fixture clears
 * the process-wide list before and after it, because the exported calls work on that list while
 * many tests use local ones.
 */
#include "engine/api/recent_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/api/drawing_dialogs.h"
#include "engine/api/vextral64.h"

namespace gx {
namespace {

namespace fs = std::filesystem;

// A list file written field by field from the format, not by the list's writer.
class MruBytes {
 public:
  // Exactly eight bytes are taken, so the text must hold both the letters and the three version
  // digits.
  MruBytes& Tag(const char* tag) {
    bytes_.append(tag, 8);
    return *this;
  }
  // Numbers are copied as they lie in memory, which matches the little-endian format on a
  // little-endian machine.
  MruBytes& Int16(std::int16_t v) { return Raw(&v, 2); }
  // The version decides which trailing fields are written: none for 1, the rectangle from 2, the
  // keep byte from 3. It has to agree with the tag, which this method does not check.
  MruBytes& Entry(std::u16string_view path, int version, double view[4] = nullptr, std::uint8_t keep = 0,
                  std::string_view thumbnail = {}) {
    const auto n = static_cast<std::uint16_t>(path.size());
    Raw(&n, 2);
    Raw(path.data(), path.size() * 2);
    const std::uint64_t time = 133000000000000000ULL;
    Raw(&time, 8);
    const auto size = static_cast<std::uint32_t>(thumbnail.size());
    Raw(&size, 4);
    bytes_.append(thumbnail);
    if (version >= 2) {
      const double zero[4] = {0, 0, 0, 0};
      Raw(view ? view : zero, 32);
    }
    if (version >= 3) Raw(&keep, 1);
    return *this;
  }
  MruBytes& Raw(const void* p, std::size_t n) {
    bytes_.append(static_cast<const char*>(p), n);
    return *this;
  }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and a Load
  // may follow directly.
  void WriteTo(const fs::path& file) const { std::ofstream(file, std::ios::binary) << bytes_; }

 private:
  std::string bytes_;
};

class RecentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    folder = fs::temp_directory_path() / ("vextral-mru-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    file = (folder / "Vextral.mru").u16string();
    RecentFiles().Clear();
  }
  void TearDown() override {
    RecentFiles().Clear();
    // The dialog test installs an object of its own, so the pointer to it must not stay registered
    // for later tests.
    SetDrawingDialogs(nullptr);
    fs::remove_all(folder);
  }
  // The letter repeats after 26 and the digit then moves on, which keeps the paths distinct: 59
  // gives "/jobs/panel-h-2.vxl".
  std::u16string Path(int i) const { return u"/jobs/panel-" + std::u16string(1, u'a' + i % 26) + u"-" +
                                            std::u16string(1, u'0' + i / 26) + u".vxl"; }
  fs::path folder;
  std::u16string file;
};

TEST_F(RecentFilesTest, SixtyEntriesSaveTheNewestFiftyAndLoadBackInOrder) {
  GxRecentFiles list;
  // There is no file yet, so this fails, but it gives the list the path that Save needs.
  list.Load(file);
  for (int i = 0; i < 60; ++i) list.AddFile(Path(i), i % 2 == 0);
  ASSERT_EQ(list.Entries().size(), 60u);
  // The rectangle goes to the newest entry, which is sure to be among the fifty saved, with its
  // corners in reverse order to show that they get sorted.
  ASSERT_TRUE(list.SetViewRect(Path(59), 10, 20, 1, 2));
  ASSERT_TRUE(list.Save());

  GxRecentFiles back;
  ASSERT_TRUE(back.Load(file));
  ASSERT_EQ(back.Entries().size(), 50u);
  for (int k = 0; k < 50; ++k) {
    const RecentEntry& e = back.Entries()[static_cast<std::size_t>(k)];
    // Index 0 holds path 59 and index 49 holds path 10; the ten oldest, 0 to 9, were not saved.
    EXPECT_EQ(e.path, Path(59 - k)) << k;
    EXPECT_EQ(e.keepThumbnail, (59 - k) % 2 == 0) << k;
    EXPECT_EQ(e.number, 50 - k) << k;  // numbered from the oldest
    EXPECT_EQ(e.time, list.Entries()[static_cast<std::size_t>(k)].time);
  }
  double v[4];
  ASSERT_TRUE(back.GetViewRect(Path(59), v));
  EXPECT_EQ((std::vector<double>(v, v + 4)), (std::vector<double>{1, 2, 10, 20}));
}

TEST_F(RecentFilesTest, OlderVersionsLoadWithTheirFieldsZero) {
  double view[4] = {30, 40, 3, 4};
  MruBytes().Tag("GXMRU002").Int16(2).Entry(u"/a.vxl", 2, view).Entry(u"/b.dxf", 2).WriteTo(folder / "v2.mru");
  GxRecentFiles v2;
  ASSERT_TRUE(v2.Load((folder / "v2.mru").u16string()));
  ASSERT_EQ(v2.Entries().size(), 2u);
  EXPECT_FALSE(v2.Entries()[0].keepThumbnail);
  // Rectangles are stored sorted.
  EXPECT_EQ((std::vector<double>(v2.Entries()[0].view, v2.Entries()[0].view + 4)),
            (std::vector<double>{3, 4, 30, 40}));

  // "zz" is no zlib stream. It loads all the same with its two bytes, as loading only stores the
  // thumbnail and does not unpack it.
  MruBytes().Tag("GXMRU001").Int16(1).Entry(u"/c.vxl", 1, nullptr, 0, "zz").WriteTo(folder / "v1.mru");
  GxRecentFiles v1;
  ASSERT_TRUE(v1.Load((folder / "v1.mru").u16string()));
  ASSERT_EQ(v1.Entries().size(), 1u);
  EXPECT_FALSE(v1.Entries()[0].HasView());
  EXPECT_EQ(v1.Entries()[0].thumbnail.size(), 2u);

  // Without the tag the file is read in the first layout.
  MruBytes().Tag("????????").Int16(1).Entry(u"/d.vxl", 1).WriteTo(folder / "plain.mru");
  GxRecentFiles plain;
  ASSERT_TRUE(plain.Load((folder / "plain.mru").u16string()));
  EXPECT_EQ(plain.Entries()[0].path, u"/d.vxl");
}

TEST_F(RecentFilesTest, DamagedFilesKeepWhatWasReadWhole) {
  struct Case {
    const char* name;
    MruBytes bytes;
    std::size_t entries;
    bool whole;
  };
  // One unit more than the 254 a path may have.
  const std::u16string longPath(255, u'x');
  std::vector<Case> cases;
  cases.push_back({"newer version", MruBytes().Tag("GXMRU004").Int16(1).Entry(u"/a.vxl", 3), 0, false});
  cases.push_back({"version 0", MruBytes().Tag("GXMRU000").Int16(1).Entry(u"/a.vxl", 3), 0, false});
  cases.push_back({"255-unit path", MruBytes().Tag("GXMRU003").Int16(2).Entry(u"/a.vxl", 3).Entry(longPath, 3), 1, false});
  // The count promises three entries. The second gives a path length of 5 units, ten bytes, but
  // only two bytes follow.
  cases.push_back({"truncated", MruBytes().Tag("GXMRU003").Int16(3).Entry(u"/a.vxl", 3).Raw("\x05\x00/b", 4), 1, false});
  {
    // A thumbnail size far beyond the file: refused before anything is allocated.
    MruBytes huge;
    huge.Tag("GXMRU003").Int16(1);
    // The entry is spelled out by hand because Entry derives the size from real thumbnail bytes
    // and could not claim 4294967280 of them.
    const std::uint16_t n = 1;
    const std::uint64_t time = 0;
    const std::uint32_t size = 0xFFFFFFF0u;
    huge.Raw(&n, 2).Raw(u"x", 2).Raw(&time, 8).Raw(&size, 4);
    cases.push_back({"huge thumbnail", huge, 0, false});
  }
  cases.push_back({"negative count reads to the end",
                   MruBytes().Tag("GXMRU003").Int16(-1).Entry(u"/a.vxl", 3).Entry(u"/b.vxl", 3), 2, true});
  // The two spellings differ in case and slash only and count as one path. Dropping the second is
  // no damage, so the load still reports success.
  cases.push_back({"duplicate path keeps the newer",
                   MruBytes().Tag("GXMRU003").Int16(2).Entry(u"/A.vxl", 3).Entry(u"\\a.VXL", 3), 1, true});
  for (const Case& c : cases) {
    c.bytes.WriteTo(folder / "case.mru");
    GxRecentFiles list;
    EXPECT_EQ(list.Load((folder / "case.mru").u16string()), c.whole) << c.name;
    EXPECT_EQ(list.Entries().size(), c.entries) << c.name;
  }
  GxRecentFiles missing;
  EXPECT_FALSE(missing.Load((folder / "none.mru").u16string()));
  EXPECT_TRUE(missing.Entries().empty());
}

TEST_F(RecentFilesTest, AddingASpellingOfAKnownPathRefreshesItsEntry) {
  GxRecentFiles list;
  list.AddFile(u"C:\\Jobs\\Panel.vxl", false);
  list.AddFile(u"/other.vxl", false);
  // Differs from the first path in case and slashes, so it moves that entry ahead of "/other.vxl"
  // instead of making a third.
  list.AddFile(u"c:/jobs/PANEL.vxl", true);
  ASSERT_EQ(list.Entries().size(), 2u);
  EXPECT_EQ(list.Entries()[0].path, u"C:\\Jobs\\Panel.vxl");  // the first spelling stays
  EXPECT_TRUE(list.Entries()[0].keepThumbnail);
  EXPECT_EQ(list.Entries()[0].number, 2);
  EXPECT_EQ(list.Entries()[1].number, 1);
}

TEST_F(RecentFilesTest, ViewRectanglesThumbnailsAndExtensions) {
  ASSERT_EQ(gxMru_Load(file.c_str()), 0);  // no file yet: an empty list
  ASSERT_EQ(gxMru_AddFile(u"/p.vxl", 0), 1);
  EXPECT_EQ(gxMru_SetViewRect(u"/p.vxl", 5, 6, 1, 2), 1);
  // Refused because all zeros stands for no rectangle; the read below still finds the earlier one,
  // sorted.
  EXPECT_EQ(gxMru_SetViewRect(u"/p.vxl", 0, 0, 0, 0), 0);  // keeps the old one
  double x1, y1, x2, y2;
  EXPECT_EQ(gxMru_GetViewRect(u"/p.vxl", &x1, &y1, &x2, &y2), 1);
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{1, 2, 5, 6}));
  EXPECT_EQ(gxMru_GetViewRect(u"/q.vxl", &x1, &y1, &x2, &y2), 0);
  EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>{0, 0, 0, 0}));

  std::vector<std::uint8_t> picture(4000, 0x11);  // compresses well
  EXPECT_EQ(gxMru_HasImage(u"/p.vxl"), 0);
  EXPECT_EQ(gxMru_SetImage(u"/p.vxl", picture.data(), static_cast<int>(picture.size())), 1);
  EXPECT_EQ(gxMru_HasImage(u"/p.vxl"), 1);
  // A zlib stream needs six bytes for its header and checksum alone, so no result can fit into the
  // four bytes of input.
  const unsigned char noise[] = {0x9c, 0x01, 0xf3, 0x7e};  // does not shrink
  EXPECT_EQ(gxMru_SetImage(u"/p.vxl", noise, 4), 0);
  // The failed attempt has also removed the thumbnail stored before it.
  EXPECT_EQ(gxMru_HasImage(u"/p.vxl"), 0);
  EXPECT_EQ(gxMru_SetImage(u"/q.vxl", picture.data(), 100), 0);

  EXPECT_EQ(gxMru_EnableFileExt(u"dxf"), 1);
  EXPECT_EQ(gxMru_EnableFileExt(u"abcdefghi"), 0);  // nine characters
  EXPECT_TRUE(RecentFiles().IsExtEnabled(u"DXF"));
  EXPECT_FALSE(RecentFiles().IsExtEnabled(u"vxl"));
  EXPECT_EQ(gxMru_EnableFileExt(nullptr), 1);
  EXPECT_FALSE(RecentFiles().IsExtEnabled(u"dxf"));
  // 113 items of eight characters and a semicolon make 1017 units; one more would pass the limit
  // of 1023.
  for (int i = 0; i < 113; ++i) ASSERT_EQ(gxMru_EnableFileExt(u"abcdefgh"), 1) << i;  // 9 units each
  EXPECT_EQ(gxMru_EnableFileExt(u"abcdefgh"), 0);  // the list is full
  // The list holds only "/p.vxl", and "vxl" is not among the enabled extensions.
  EXPECT_EQ(RecentFiles().RemoveDisabled(), 1);
}

TEST_F(RecentFilesTest, SavingAnEmptyListLeavesTheFileAlone) {
  std::ofstream(folder / "Vextral.mru") << "old contents";
  // With no tag, "old cont" is passed over and "en" is read as a count of 28261. The next two
  // bytes, "ts", give a path length of 29556, far above 254, so the load fails with no entries.
  ASSERT_EQ(gxMru_Load(file.c_str()), 0);
  EXPECT_EQ(gxMru_Save(), 1);
  std::ifstream in(folder / "Vextral.mru");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "old contents");
  // A list whose file cannot be written says so.
  ASSERT_EQ(gxMru_Load((folder / "no-such-folder" / "x.mru").u16string().c_str()), 0);
  ASSERT_EQ(gxMru_AddFile(u"/p.vxl", 0), 1);
  // The load above failed but kept its path, and its folder does not exist, so nothing can be
  // written there.
  EXPECT_EQ(gxMru_Save(), 0);
}

// The add always answers 1: an empty (or null) path makes one entry of its own,
// which is refreshed rather than repeated and goes through the file like any other.
TEST_F(RecentFilesTest, AnEmptyPathIsAddedLikeAnyOther) {
  ASSERT_EQ(gxMru_Load(file.c_str()), 0);
  ASSERT_EQ(gxMru_AddFile(u"/p.vxl", 0), 1);
  EXPECT_EQ(gxMru_AddFile(u"", 1), 1);
  // Null counts as the empty path and refreshes the entry made just before, which is why its keep
  // flag is false again below.
  EXPECT_EQ(gxMru_AddFile(nullptr, 0), 1);
  ASSERT_EQ(RecentFiles().Entries().size(), 2u);
  EXPECT_EQ(RecentFiles().Entries()[0].path, u"");
  EXPECT_FALSE(RecentFiles().Entries()[0].keepThumbnail);
  EXPECT_EQ(RecentFiles().Entries()[1].path, u"/p.vxl");
  ASSERT_EQ(gxMru_Save(), 1);
  ASSERT_EQ(gxMru_Load(file.c_str()), 1);
  ASSERT_EQ(RecentFiles().Entries().size(), 2u);
  EXPECT_EQ(RecentFiles().Entries()[0].path, u"");
  EXPECT_EQ(RecentFiles().Entries()[1].path, u"/p.vxl");
}

TEST_F(RecentFilesTest, TheDialogHandsBackTheChosenPathWithinTheBuffer) {
  GxHeadlessDialogs dialogs;
  SetDrawingDialogs(&dialogs);
  char16_t path[256];
  EXPECT_EQ(gxMru_Dialog(nullptr, 0, path), 0);  // empty list: the dialog says so itself
  EXPECT_EQ(dialogs.opened, std::vector<std::u16string>{u"recent"});
  dialogs.opened.clear();

  ASSERT_EQ(gxMru_AddFile(u"/p.vxl", 0), 1);
  // Each dialog call uses up one queued answer; once none is left, the call acts as a cancel.
  dialogs.answers.push_back(u"/p.vxl");
  EXPECT_EQ(gxMru_Dialog(nullptr, 0, path), 1);
  EXPECT_EQ(std::u16string(path), u"/p.vxl");
  dialogs.answers.push_back(std::u16string(400, u'y'));  // longer than the buffer
  EXPECT_EQ(gxMru_Dialog(nullptr, 0, path), 1);
  // The buffer has 256 units, so 255 of the 400 fit in front of the terminating zero, and the call
  // still reports a choice.
  EXPECT_EQ(std::u16string(path).size(), 255u);
  EXPECT_EQ(gxMru_Dialog(nullptr, 0, path), 0);  // cancelled
  // A cancel empties the buffer, so the path from the previous call does not linger.
  EXPECT_EQ(path[0], 0);
}

}  // namespace
}  // namespace gx
