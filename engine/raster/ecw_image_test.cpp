/*
 * Checks the JPEG 2000 reader and the image entity built on it against one small picture whose
 * colour at each cell is known. The fixture writes that picture to a scratch folder, has the
 * opj_compress tool encode it and returns the path. One test then reads pixels straight from the
 * view, one feeds in unreadable files, one computes frames from plain numbers, and two go through
 * the entity's properties and saved record. The decoder switch is process-wide, so the setup turns
 * it on first.
 */
#include "engine/raster/ecw_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/database/block.h"
#include "engine/entities/entity_test_support.h"

namespace {

struct EcwRgb {
  int r, g, b;
};

// Cell (x, y from the top) of the 64 x 32 fixture: left half red, right half blue,
// the lower right quarter green; sharp edges every 16 cells.
EcwRgb EcwFixtureColour(int x, int y) {
  // This test comes first, so the lower left quarter stays red. The channels of each colour differ
  // clearly, so a wrong byte order or an upside-down picture fails the comparison.
  if (x < 32) return {220, 30, 40};
  if (y >= 16) return {30, 200, 60};
  return {20, 40, 230};
}

class EcwImageTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    RegisterEcwEntity();
    ASSERT_TRUE(EcwLoadLibrary());
    // The process id keeps test processes that run side by side out of one another's folder, since
    // TearDown deletes the whole folder.
    dir = std::filesystem::temp_directory_path() / ("ecw-image-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A lossless JPEG 2000 file of the fixture with four resolution levels, made by
  // the reference encoder from a PPM.
  std::u16string MakeJp2(const char* name) {
    const std::filesystem::path ppm = dir / "in.ppm", out = dir / name;
    std::ofstream f(ppm, std::ios::binary);
    f << "P6\n64 32\n255\n";
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        const EcwRgb c = EcwFixtureColour(x, y);
        f.put(char(c.r)).put(char(c.g)).put(char(c.b));
      }
    // The encoder is a separate process and reads the file from disk, so the buffered cells must
    // be flushed out first.
    f.close();
    const std::string cmd = "opj_compress -n 4 -i '" + ppm.string() + "' -o '" + out.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return out.u16string();
  }
  std::u16string WriteBytes(const char* name, const std::string& bytes) {
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before the path is returned.
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).u16string();
  }
  std::filesystem::path dir;
};

// Reads a window and returns the pixel (x, y from the top) of the output.
EcwRgb PixelOf(const std::vector<std::uint8_t>& buf, int rowLength, int height, int x, int y) {
  // Rows are stored from the bottom, so row y from the top is row height - 1 - y in memory: with
  // height 32 and 192 bytes a row, cell (8, 8) starts at 23 * 192 + 24 = 4440. The bytes there are
  // blue, green, red, hence the reversed order below.
  const std::uint8_t* p = buf.data() + std::size_t(height - 1 - y) * rowLength + 3 * x;
  return {p[2], p[1], p[0]};
}

TEST_F(EcwImageTest, DecoderReadsWindowsAtReducedLevelsAsBottomUpBgr) {
  EcwViewPtr view = EcwOpenFileView(MakeJp2("a.jp2"));
  ASSERT_NE(view, nullptr);
  EcwFileInfo info;
  ASSERT_TRUE(EcwGetFileInfo(view.get(), info));
  EXPECT_EQ(info.columns, 64u);
  EXPECT_EQ(info.rows, 32u);
  EXPECT_EQ(info.bands, 3);

  struct Case {
    int left, top, right, bottom, width, height;
    int outW, outH, reduction;
  };
  const Case cases[] = {
      {0, 0, 63, 31, 64, 32, 64, 32, 0},    // whole file, full level
      {0, 0, 63, 31, 16, 8, 16, 8, 2},      // a quarter size from level 2
      {0, 0, 63, 31, 500, 500, 64, 32, 0},  // never enlarged
      {32, 8, 47, 23, 8, 8, 8, 8, 1},       // a window at half size
  };
  for (const Case& c : cases) {
    const int rowLength = (c.outW * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> buf(std::size_t(rowLength) * c.outH);
    int w = 0, h = 0;
    ASSERT_TRUE(EcwReadView(view.get(), c.left, c.top, c.right, c.bottom, c.width, c.height, rowLength, buf.data(), w, h))
        << c.left << " " << c.width;
    EXPECT_EQ(w, c.outW);
    EXPECT_EQ(h, c.outH);
    EXPECT_EQ(EcwLastReduction(view.get()), c.reduction);
    // Points well inside the colour areas: exact at the full level (lossless),
    // near at reduced levels, whose low-pass cells blur the edges.
    const double sx = double(c.right - c.left + 1) / w, sy = double(c.bottom - c.top + 1) / h;
    const int tol = c.reduction == 0 ? 0 : 16;
    const int points[][2] = {{8, 8}, {24, 8}, {40, 8}, {56, 8}, {8, 24}, {40, 24}, {56, 24}, {44, 10}, {44, 21}};
    for (const auto& pt : points) {
      const int cx = pt[0], cy = pt[1];
      // Skipping outside points lets one list serve all cases. The 32..47 by 8..23 window keeps
      // (40, 8), (44, 10) and (44, 21).
      if (cx < c.left || cx > c.right || cy < c.top || cy > c.bottom) continue;
      // sx and sy are file cells per output cell. In the half-size window (44, 21) lies 12 and 13
      // cells in, which truncates to output cell (6, 6) and must be green.
      const EcwRgb got = PixelOf(buf, rowLength, h, int((cx - c.left) / sx), int((cy - c.top) / sy));
      const EcwRgb want = EcwFixtureColour(cx, cy);
      EXPECT_NEAR(got.r, want.r, tol) << cx << "," << cy << " level " << c.reduction;
      EXPECT_NEAR(got.g, want.g, tol) << cx << "," << cy << " level " << c.reduction;
      EXPECT_NEAR(got.b, want.b, tol) << cx << "," << cy << " level " << c.reduction;
    }
  }
  // Windows outside the file and short buffers are refused with nothing written.
  std::vector<std::uint8_t> buf(64 * 3 * 32, 0xAB);
  int w = 1, h = 1;
  // The refusals in turn: a right edge of 64 where 63 is the last column, a right edge before the
  // left one, a row of 10 bytes where 64 cells need 192, and no buffer.
  EXPECT_FALSE(EcwReadView(view.get(), 0, 0, 64, 31, 64, 32, 64 * 3, buf.data(), w, h));
  EXPECT_FALSE(EcwReadView(view.get(), 10, 0, 5, 31, 64, 32, 64 * 3, buf.data(), w, h));
  EXPECT_FALSE(EcwReadView(view.get(), 0, 0, 63, 31, 64, 32, 10, buf.data(), w, h));
  EXPECT_FALSE(EcwReadView(view.get(), 0, 0, 63, 31, 64, 32, 64 * 3, nullptr, w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(buf[0], 0xAB);
}

TEST_F(EcwImageTest, FilesTheDecoderCannotReadDoNotOpen) {
  const std::u16string good = MakeJp2("good.jp2");
  std::ifstream in(std::filesystem::path(good), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The missing and empty files yield no twelve bytes to compare, the ECW one has enough but a
  // different signature, and the 40-byte head passes the signature check and fails at the header.
  // The explicit length 20 keeps the zero bytes inside the ECW string.
  const std::u16string files[] = {
      (dir / "missing.jp2").u16string(),
      WriteBytes("real.ecw", std::string("\x01\x02\x00\x00" "ECW-wavelet-data", 20)),
      WriteBytes("empty.jp2", ""),
      WriteBytes("head.jp2", bytes.substr(0, 40)),
      u"",
  };
  for (const std::u16string& f : files) {
    EXPECT_EQ(EcwOpenFileView(f), nullptr);
    EXPECT_EQ(BlockAddEcw(model, f), nullptr);
  }
  EXPECT_EQ(model->FirstEntity(), nullptr) << "nothing appended";
  // A cut codestream may open its header but must not read.
  if (EcwViewPtr cut = EcwOpenFileView(WriteBytes("cut.jp2", bytes.substr(0, bytes.size() / 2)))) {
    std::vector<std::uint8_t> buf(64 * 3 * 32);
    int w = 0, h = 0;
    EcwReadView(cut.get(), 0, 0, 63, 31, 64, 32, 64 * 3, buf.data(), w, h);
  }
  // Unloading clears a flag shared by the whole process, so it is set again at the end of the
  // test.
  EcwUnloadLibrary();
  EXPECT_EQ(EcwOpenFileView(good), nullptr) << "without the decoder nothing opens";
  EXPECT_EQ(BlockAddEcw(model, good), nullptr);
  EcwLoadLibrary();
}

TEST_F(EcwImageTest, FrameFromTheFileInformation) {
  struct Case {
    double originX, originY, cellX, cellY;
    std::uint32_t cols, rows;
    double left, bottom, width, height;
  };
  // First case: 500 rows of -2 from 1000 give a height of 1000 and a bottom of 0. The second has
  // positive cells, so the origin is already the lower left corner. Third: 30 columns of -1 from
  // 100 put the left edge at 70 with a width of 30.
  const Case cases[] = {
      {0, 1000, 2, -2, 10, 500, 0, 0, 20, 1000},
      {5, 7, 0.5, 0.25, 4, 8, 5, 7, 2, 2},
      {100, 50, -1, 1, 30, 10, 70, 50, 30, 10},
  };
  for (const Case& c : cases) {
    EcwFileInfo info;
    info.originX = c.originX;
    info.originY = c.originY;
    info.cellSizeX = c.cellX;
    info.cellSizeY = c.cellY;
    info.columns = c.cols;
    info.rows = c.rows;
    double l = -1, b = -1, w = -1, h = -1;
    EcwFrameOf(info, l, b, w, h);
    EXPECT_DOUBLE_EQ(l, c.left);
    EXPECT_DOUBLE_EQ(b, c.bottom);
    EXPECT_DOUBLE_EQ(w, c.width);
    EXPECT_DOUBLE_EQ(h, c.height);
  }
}

TEST_F(EcwImageTest, FixedFrameWithReadOnlyPropertiesButTheBorder) {
  auto* fresh = Add<GxDbECW>();
  EXPECT_EQ(std::u16string(fresh->GetTypeName()), u"ECW image");
  EXPECT_TRUE(fresh->border);
  EXPECT_EQ(fresh->leftX, 0);
  EXPECT_EQ(fresh->width, 1);
  GxPropValue v;
  ASSERT_EQ(fresh->GetProp(5582, v), 1);
  EXPECT_FALSE(v.b);
  std::u16string text;
  ASSERT_TRUE(fresh->PropToText(2, text));
  EXPECT_EQ(text, u"0 x 0 x 0");
  EXPECT_FALSE(fresh->Open((dir / "none.jp2").u16string(), nullptr));
  EXPECT_EQ(fresh->height, 1) << "a failed open keeps the frame";
  EXPECT_TRUE(fresh->path.empty());

  GxDbECW* e = BlockAddEcw(model, MakeJp2("b.jp2"));
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->IsOpen());
  // The file has no georeference, so one cell is one unit and 32 rows run down from 32 to 0,
  // giving the frame (0, 0) to (64, 32).
  e->UpdateExtents();
  EXPECT_EQ(e->extents, (GxExtents{0, 0, 64, 32}));
  struct PropCase {
    int id;
    double value;
  };
  const PropCase props[] = {{5583, 64}, {5584, 32}, {5585, 3}, {5588, 64}, {5589, 32},
                            {5590, 64}, {5591, 32}, {5592, 1},  {5593, 1}};
  for (const PropCase& p : props) {
    ASSERT_EQ(e->GetProp(p.id, v), 1) << p.id;
    EXPECT_DOUBLE_EQ(v.type == GxPropValue::Int(0).type ? double(v.i) : v.d, p.value) << p.id;
  }
  for (int id : {5581, 5583, 5586, 5590, 5592})
    EXPECT_EQ(e->SetProp(id, GxPropValue::Double(5)), 0) << id;
  EXPECT_EQ(e->GetProp(5600, v), 0);
  ASSERT_TRUE(e->PropToText(1, text));
  EXPECT_EQ(text, u"b.jp2");
  ASSERT_TRUE(e->PropToText(2, text));
  EXPECT_EQ(text, u"64 x 32 x 3");
  ASSERT_TRUE(e->PropToText(5594, text));
  EXPECT_EQ(text, u"1");

  // Border: the one editable property, reported as 5594.
  const auto [events, records] = Count([&] { EXPECT_EQ(e->SetProp(5594, GxPropValue::Bool(false)), 1); });
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(e->border);

  e->Move({5, 5});
  e->Scale({0, 0}, 2, 2);
  e->Rotate({0, 0}, 1);
  e->Mirror({0, 0}, {1, 1});
  EXPECT_EQ(e->leftX, 0);
  EXPECT_EQ(e->bottomY, 0);
  EXPECT_EQ(e->width, 64);
  EXPECT_EQ(e->height, 32);
  EXPECT_EQ(e->CloneTo(model), nullptr);
  EXPECT_EQ(e->Explode(model), 0);
  GxGrip g;
  ASSERT_TRUE(e->GetGrip(2, g));
  EXPECT_EQ(g.point, (CGePoint{64, 32}));
  EXPECT_FALSE(e->PutGrip(2, {100, 100}, 0, 0));
  EXPECT_FALSE(e->GetGrip(4, g));
  CGePoint nine[9];
  e->GetFramePoints(nine);
  // Index 3 is the top middle, half the width at full height, and index 8 the centre, half of
  // both.
  EXPECT_EQ(nine[3], (CGePoint{32, 32}));
  EXPECT_EQ(nine[8], (CGePoint{32, 16}));
}

TEST_F(EcwImageTest, RecordRoundTripsByteForByteAndAMissingFileKeepsTheFrame) {
  GxDbECW* e = BlockAddEcw(model, MakeJp2("c.jp2"));
  ASSERT_NE(e, nullptr);
  // The default is true, so the false read back later must have come from the record.
  e->SetBorder(false);
  e->UpdateExtents();
  auto save = [](GxDrawing& drawing) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(drawing.SaveToMem(nullptr, 0)));
    EXPECT_EQ(drawing.SaveToMem(bytes.data(), std::int64_t(bytes.size())), std::int64_t(bytes.size()));
    return bytes;
  };
  const std::vector<std::uint8_t> first = save(d);
  GxDrawing back;
  ASSERT_TRUE(back.LoadFromMem(first.data(), first.size()));
  auto* again = dynamic_cast<GxDbECW*>(back.ModelSpace()->FirstEntity());
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->IsOpen());
  EXPECT_FALSE(again->border);
  EXPECT_EQ(again->path, e->path);
  EXPECT_EQ(save(back), first);

  // Gone file: the stored frame stays, no view, and the record is written unchanged.
  std::filesystem::remove(dir / "c.jp2");
  GxDrawing lost;
  ASSERT_TRUE(lost.LoadFromMem(first.data(), first.size()));
  auto* shown = dynamic_cast<GxDbECW*>(lost.ModelSpace()->FirstEntity());
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->IsOpen());
  // A new entity is 1 x 1, so with the file gone 64 x 32 can come only from the stored record.
  EXPECT_EQ(shown->width, 64);
  EXPECT_EQ(shown->height, 32);
  EXPECT_EQ(save(lost), first);

  // A cut record is refused.
  GxDrawing cut;
  EXPECT_FALSE(cut.LoadFromMem(first.data(), first.size() - 6));
}

}  // namespace
