// The surface's colour fill as a tiled raster image.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/raster/bri_image.h"
#include "engine/tin/tin_model.h"

namespace {

using gx::tin::CTinModel;
using gx::tin::CTinPoint;

// A square 0..20 of two triangles rising with x from 0 to 4, bands of 1.
struct RampSurface {
  CTinModel m;
  RampSurface() {
    // The height is x / 5 over the whole square: both triangles lie in one plane and share the
    // diagonal a-c, so the expected colour depends on x alone.
    CTinPoint* a = m.AddPointXYZ(0, 0, 0);
    CTinPoint* b = m.AddPointXYZ(0, 20, 0);
    CTinPoint* c = m.AddPointXYZ(20, 20, 4);
    CTinPoint* d = m.AddPointXYZ(20, 0, 4);
    m.AddTriangle(a, b, c, true);
    m.AddTriangle(a, c, d, true);
    m.UpdateExtents();
    m.SetBandStep(1);
  }
};

struct ProgressLog {
  std::vector<std::pair<int, std::uint64_t>> calls;
  // Static because the progress callback is a plain function pointer; `user` carries the log back
  // in.
  static void Add(int code, std::uint64_t value, void* user) {
    static_cast<ProgressLog*>(user)->calls.emplace_back(code, value);
  }
};

TEST(BriFillImage, PixelsOverTheSurfaceTakeTheirBandColourAndTheRestStaysEmpty) {
  RampSurface s;
  CBriImage image;
  ProgressLog log;
  // 0.02 per pixel over -2..25 x -2..25: 1350 pixels, one tile; x 25 reaches beyond it.
  ASSERT_TRUE(image.CreateFromTin(s.m, -2, -2, 25, 25, 0.02, &ProgressLog::Add, &log));
  EXPECT_EQ(image.widthPx, 1350u);
  EXPECT_EQ(image.heightPx, 1350u);
  ASSERT_EQ(image.levels[0].tiles.size(), 1u);
  const CQvDib* tile = image.levels[0].tiles[0].get();
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->drawMode, 1u) << "black, the uncoloured pixels, is left out";
  EXPECT_EQ(tile->transparentColour, 0u);
  // At x 1, 11 and 19 the heights are 0.2, 2.2 and 3.8, which fall in bands 0, 2 and 3; x -1 and
  // 21 lie off the ramp.
  struct Pixel {
    double x, y;
    int entry;  // -1: black
  } pixels[] = {{-1, 5, -1}, {1, 5, 31}, {11, 3, 159}, {19, 12, 223}, {21, 5, -1}};
  for (const Pixel& p : pixels) {
    const int column = int((p.x + 2) / 0.02), row = int((p.y + 2) / 0.02);
    std::uint8_t r, g, b, er = 0, eg = 0, eb = 0;
    tile->GetPixel24(column, row, r, g, b);
    // For entry -1 the expected colour keeps its zeros, the black a new tile starts with.
    if (p.entry >= 0) s.m.GetPaletteEntry(p.entry, er, eg, eb);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{er, eg, eb})) << p.x << ", " << p.y;
  }
  // One tile gives one 201 call between the opening 200 and the closing 202.
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(log.calls[0], std::make_pair(200, std::uint64_t(1)));
  EXPECT_EQ(log.calls[1], std::make_pair(201, std::uint64_t(1)));
  EXPECT_EQ(log.calls[2].first, 202);
}

TEST(BriFillImage, TilesTheSurfaceDoesNotReachStayEmptyAndTooSmallOrEmptyAreasFail) {
  RampSurface s;
  CBriImage image;
  // 0.01 per pixel over 0..40 x 0..13.6: 3 x 1 tiles; the third starts at 27 and
  // meets no triangle.
  ASSERT_TRUE(image.CreateFromTin(s.m, 0, 0, 40, 13.6, 0.01));
  ASSERT_EQ(image.levels[0].cols, 3u);
  // 13.6 / 0.01 is 1360 pixel rows, ten more than a tile holds, so a second row of tiles is
  // needed.
  ASSERT_EQ(image.levels[0].rows, 2u);
  EXPECT_NE(image.levels[0].tiles[0], nullptr);
  EXPECT_EQ(image.levels[0].tiles[2], nullptr);

  EXPECT_FALSE(image.CreateFromTin(s.m, 0, 0, 0.07, 10, 0.01)) << "7 pixels wide";
  // The image still holds the tiles built above, so this also shows that a failing build drops the
  // earlier picture.
  EXPECT_FALSE(image.CreateFromTin(s.m, 100, 100, 120, 120, 0.1)) << "no triangle there";
  EXPECT_TRUE(image.levels[0].tiles.empty()) << "a failed build keeps nothing";
  EXPECT_FALSE(image.CreateFromTin(s.m, 0, 0, 20, 20, 0)) << "no pixel size";
}

}  // namespace
