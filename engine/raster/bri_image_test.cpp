/*
 * Checks tile counts, the saved byte layout, the refusal of damaged files and the reduced levels
 * of the tiled picture. The fixture gives each test a scratch directory and a small picture with a
 * hole in the middle, from which files are saved, altered and read back. The saved file is also
 * handed to a separate Python script, so that a mistake shared by the writer and the reader here
 * would still show.
 */
#include "engine/raster/bri_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/raster/image_bridge.h"

namespace bri_image_test {

namespace fs = std::filesystem;

class BriImageFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's files.
    dir_ = fs::temp_directory_path() / ("bri_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The image library is state of the whole process; unloading it keeps one test from changing
    // how Resize behaves in the next.
    gx::raster::ImageLibUnload();
    fs::remove_all(dir_);
  }
  std::u16string Path(const char* name) const {
    const std::string s = (dir_ / name).string();
    // Widens byte by byte, which is correct for ASCII paths only.
    return std::u16string(s.begin(), s.end());
  }
  std::vector<std::uint8_t> Bytes(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void Write(const char* name, const std::vector<std::uint8_t>& b) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  }
  // 2701 x 1350 pixels: three level-0 tiles, the middle one left empty.
  static void MakeImage(CBriImage& image) {
    ASSERT_TRUE(image.Create(10.0, 20.0, 0.5, 2701, 1350));
    image.title = u"t";
    image.transparentColour = 1 | (2 << 8) | (3 << 16);
    for (int c : {0, 2}) {
      image.levels[0].tiles[c] = CBriImage::NewTile(0, 0);
      // The first pixel's red is the tile's column plus one, 1 or 3, so tiles read back in the
      // wrong order would be noticed.
      image.levels[0].tiles[c]->SetPixel24(0, 0, std::uint8_t(c + 1), 50, 60);
    }
  }
  fs::path dir_;
};

TEST_F(BriImageFile, TileCountsFollowThePictureSize) {
  CBriImage image;
  EXPECT_FALSE(image.Create(0, 0, 1, 7, 100)) << "fewer than 8 pixels";
  ASSERT_TRUE(image.Create(0, 0, 1, 2701, 1350));
  EXPECT_EQ(image.levels[0].cols, 3u);
  EXPECT_EQ(image.levels[0].rows, 1u);
  // The counts of the reduced levels depend on level 0's columns and rows, so they are set
  // although the tiles here are all empty.
  image.BuildLevels();
  EXPECT_EQ(image.levels[1].cols, 1u);
  EXPECT_EQ(image.levels[1].rows, 1u);
  EXPECT_EQ(image.levels[2].cols, 1u);
  EXPECT_EQ(image.levels[2].rows, 1u);
  double x0, y0, x1, y1;
  image.GetExtents(x0, y0, x1, y1);
  EXPECT_DOUBLE_EQ(x1, 2701.0);
  EXPECT_DOUBLE_EQ(y1, 1350.0);
  // Level choice by the viewed area against 8 and 80 level-0 tile areas.
  const double tile = 1350.0 * 1350.0;
  // The pixel size is 1, so `tile` is the area of one level-0 tile; both limits belong to the
  // coarser level.
  EXPECT_EQ(image.LevelForArea(7.9 * tile), 0);
  EXPECT_EQ(image.LevelForArea(8 * tile), 1);
  EXPECT_EQ(image.LevelForArea(80 * tile), 2);
}

TEST_F(BriImageFile, SavedFileReadsBackByteForByteAndByAnOutsideReader) {
  CBriImage image;
  MakeImage(image);
  ASSERT_TRUE(image.SaveFile(Path("a.bri")));
  const auto bytes = Bytes("a.bri");
  ASSERT_GT(bytes.size(), 90u);
  // The length 10 is given explicitly because the zero at the end of the tag would otherwise end
  // the string.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 10), std::string(">>BRI0001\0", 10));
  // Title of one unit: the record starts at 16; the colour at 65 to 67 of it.
  EXPECT_EQ(bytes[16 + 65], 1);
  EXPECT_EQ(bytes[16 + 66], 2);
  EXPECT_EQ(bytes[16 + 67], 3);

  CBriImage back;
  int lastCode = 0;
  std::uint64_t tiles = 0;
  struct Seen {
    int* code;
    std::uint64_t* tiles;
  } seen{&lastCode, &tiles};
  // A lambda without captures, since only such a one converts to the function pointer; its targets
  // travel through `user`.
  ASSERT_TRUE(back.Read(Path("a.bri"), [](int code, std::uint64_t value, void* user) {
    auto* s = static_cast<Seen*>(user);
    *s->code = code;
    if (code == 201) *s->tiles = value;
  }, &seen));
  EXPECT_EQ(lastCode, 202);
  // MakeImage does not build the reduced levels, so the file holds just the three level-0 tiles,
  // the empty one included.
  EXPECT_EQ(tiles, 3u);
  EXPECT_TRUE(back.loaded);
  EXPECT_EQ(back.version, 1u);
  EXPECT_EQ(back.title, u"t");
  EXPECT_DOUBLE_EQ(back.originY, 20.0);
  EXPECT_EQ(back.widthPx, 2701u);
  EXPECT_EQ(back.transparentColour, image.transparentColour);
  EXPECT_FALSE(back.levels[0].tiles[1]) << "an empty tile stays empty";
  ASSERT_TRUE(back.levels[0].tiles[2]);
  EXPECT_EQ(back.levels[0].tiles[2]->drawMode, 0u) << "tiles read back draw opaque";
  std::uint8_t r, g, b;
  back.levels[0].tiles[2]->GetPixel24(0, 0, r, g, b);
  EXPECT_EQ(r, 3);
  ASSERT_TRUE(back.SaveFile(Path("b.bri")));
  // Saving what was read gives the same bytes, which shows that no stored field is lost or changed
  // on the way in.
  EXPECT_EQ(Bytes("b.bri"), bytes);

  std::string out;
  const std::string command = "python3 '" RASTER_TESTDATA "/read_bri.py' '" + (dir_ / "a.bri").string() + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  EXPECT_EQ(pclose(p), 0) << out;
  EXPECT_NE(out.find("version 1 title t origin 10 20 pixel 0.5 fill 0 size 2701 1350"), std::string::npos) << out;
  EXPECT_NE(out.find("levels 3 1 0 0 0 0 transparent 1 colour 1 2 3 compressed 1"), std::string::npos) << out;
  // The script prints the bytes as stored, blue first, so red 1, green 50 and blue 60 appear as 60
  // 50 1.
  EXPECT_NE(out.find("tile 0 0 raw 5470200 first 60 50 1"), std::string::npos) << out;
  EXPECT_NE(out.find("tile 0 1 empty"), std::string::npos) << out;
  EXPECT_NE(out.find("tile 0 2 raw 5470200 first 60 50 3"), std::string::npos) << out;
}

// A file that is no BRI file of this version leaves the image as it was; one that
// passes the tag and is damaged further on leaves it empty.
TEST_F(BriImageFile, DamagedFilesAreRefusedAndOnlyAWrongTagKeepsThePicture) {
  CBriImage image;
  MakeImage(image);
  ASSERT_TRUE(image.SaveFile(Path("a.bri")));
  const auto good = Bytes("a.bri");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool keeps;
  };
  std::vector<Case> cases;
  auto version2 = good;
  // Index 8 is the last of the four version digits.
  version2[8] = '2';
  cases.push_back({"version 2", version2, true});
  auto badTag = good;
  badTag[2] = 'X';
  cases.push_back({"tag", badTag, true});
  cases.push_back({"truncated tag", std::vector<std::uint8_t>(good.begin(), good.begin() + 6), true});
  // Tile 0's raw length sits right after the 72-byte record.
  auto longer = good;
  // The low byte goes from F8 to 77, giving 5470071: small enough to pass the limit on a tile's
  // length, so the comparison after unpacking has to catch it.
  longer[16 + 72] = 0x77;  // 5470200 -> 5470199 + ... differs from what it unpacks to
  cases.push_back({"inflated size differs", longer, false});
  auto tooBig = good;
  // Sets the top byte of the length, which puts it far beyond kTileBytes.
  tooBig[16 + 72 + 3] = 0x7F;
  cases.push_back({"raw length beyond a tile", tooBig, false});
  auto manyTiles = good;
  // The top byte of level 0's column count: over a thousand million tiles, refused before the tile
  // vector is resized.
  manyTiles[16 + 40 + 3] = 0x40;
  cases.push_back({"more tiles than the file holds", manyTiles, false});
  // The cuts fall in the title's length, in the record, in tile 0's packed bytes and on the last
  // byte of the file.
  for (std::size_t cut : {std::size_t(12), std::size_t(50), std::size_t(100), good.size() - 1})
    cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(cut)), false});

  for (const Case& c : cases) {
    // Loaded anew for each case, because a damaged file empties the image and would spoil the next
    // check.
    CBriImage held;
    ASSERT_TRUE(held.Read(Path("a.bri")));
    Write("bad.bri", c.bytes);
    EXPECT_FALSE(held.Read(Path("bad.bri"))) << c.what;
    EXPECT_EQ(held.loaded, c.keeps) << c.what;
    EXPECT_EQ(held.widthPx, c.keeps ? 2701u : 0u) << c.what;
    EXPECT_EQ(held.levels[0].tiles.empty(), !c.keeps) << c.what;
    EXPECT_EQ(held.fileName, c.keeps ? Path("a.bri") : std::u16string()) << c.what;
  }
  CBriImage held;
  ASSERT_TRUE(held.Read(Path("a.bri")));
  EXPECT_FALSE(held.Read(Path("missing.bri")));
  EXPECT_TRUE(held.loaded);
  EXPECT_EQ(held.fileName, Path("a.bri"));
}

TEST_F(BriImageFile, ReducedLevelsNeedTheImageLibrary) {
  CBriImage image;
  MakeImage(image);
  gx::raster::ImageLibUnload();
  image.BuildLevels();
  // The tile slot exists although its pointer is null, so indexing it is valid.
  EXPECT_FALSE(image.levels[1].tiles[0]) << "no resampling of 24-bit tiles without the library";
  if (!gx::raster::ImageLibLoadFile("libfreeimage.so.3")) GTEST_SKIP() << "libfreeimage3 is not installed";
  image.BuildLevels();
  ASSERT_TRUE(image.levels[1].tiles[0]);
  // The level-0 tiles were made with mode 0; the 1 comes from the image's own transparent setting,
  // which is true by default.
  EXPECT_EQ(image.levels[1].tiles[0]->drawMode, 1u) << "reduced tiles carry the transparent setting";
  ASSERT_TRUE(image.levels[2].tiles[0]);
  // The third tile's block sits at columns 900..1349 of the level-1 tile.
  std::uint8_t r, g, b;
  // Column 1000 is column 100 of the third block, taken from around column 300 of the source tile,
  // far from its one coloured pixel at (0, 0).
  image.levels[1].tiles[0]->GetPixel24(1000, 200, r, g, b);
  EXPECT_EQ(r + g + b, 0);
}

}  // namespace bri_image_test
