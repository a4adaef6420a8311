// ECW images as the view draws them: the visible cells cut to whole cells, the
// frame when selected or bordered, a crossed frame without an open file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/raster/ecw_image.h"
#include "engine/view/big_raster_draw.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/window.h"

namespace {

using EcwOp = GxRecordingPaintDevice::Op;

class EcwDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    ASSERT_TRUE(EcwLoadLibrary());
    dir = std::filesystem::temp_directory_path() / ("ecw-draw-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // 64 x 32 grey cells.
    std::ofstream f(dir / "g.pgm", std::ios::binary);
    f << "P5\n64 32\n255\n" << std::string(64 * 32, char(90));
    f.close();
    const std::string cmd =
        "opj_compress -i '" + (dir / "g.pgm").string() + "' -o '" + (dir / "g.jp2").string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    file = (dir / "g.jp2").u16string();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    win.SetPixelSize(100, 100, false);
    win.SetExtents({0, 0, 100, 100});
    ASSERT_TRUE(win.SetBlock(ms, false));
    win.ZoomBox({0, 0, 100, 100});
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::filesystem::path dir;
  std::u16string file;
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  GxWindow win;
  GxRecordingPaintDevice dc{100, 100};
};

TEST_F(EcwDrawTest, OnlyTheVisibleCellsAreDrawnAlignedToTheWholePicture) {
  EcwViewPtr view = EcwOpenFileView(file);
  ASSERT_NE(view, nullptr);
  const GxPixelRect clip{0, 0, 99, 99};
  struct Case {
    int left, bottom, width, height;
    bool drawn;
    GxPixelRect image;  // right and bottom one past the last pixel
  };
  // 64 x 32 cells; at width 640 one cell is 10 pixels wide, at height 320 10 high.
  const Case cases[] = {
      {10, 50, 64, 32, true, {10, 19, 74, 51}},           // wholly inside
      {-25, 90, 640, 320, true, {-5, -9, 105, 91}},     // starts at the cell under the left edge
      {-25, 300, 640, 320, true, {-5, -9, 105, 101}},    // cut at top and bottom as well
      {200, 50, 64, 32, false, {}},                       // beside the window
      {10, 50, 64, 1, false, {}},                         // too flat
  };
  for (const Case& c : cases) {
    dc.Clear();
    EXPECT_EQ(EcwDrawView(view.get(), dc, clip, c.left, c.bottom, c.width, c.height, 64, 32), c.drawn) << c.left;
    const auto images = dc.Of(EcwOp::kImage);
    ASSERT_EQ(images.size(), c.drawn ? 1u : 0u) << c.left;
    if (c.drawn) {
      EXPECT_EQ(images[0]->rect, c.image) << c.left << " " << c.bottom;
    }
  }
}

TEST_F(EcwDrawTest, FrameWhenBorderedOrSelectedAndCrossedWithoutFile) {
  GxDbECW* e = BlockAddEcw(ms, file);
  ASSERT_NE(e, nullptr);
  e->UpdateExtents();
  struct Case {
    bool open, border, selected;
    std::size_t images, lines;
    bool dragFrames = false;  // dragged with image frames on (window property 402)
  };
  const Case cases[] = {
      {true, true, false, 1, 1},
      {true, false, false, 1, 0},
      {true, false, true, 1, 1},
      {true, false, false, 0, 1, true},
      {false, false, false, 0, 3},
  };
  for (const Case& c : cases) {
    if (!c.open) {
      std::filesystem::remove(dir / "g.jp2");
      e = static_cast<GxDbECW*>(ms->AppendEntity(std::make_unique<GxDbECW>(ms)));
      e->leftX = 0;
      e->bottomY = 0;
      e->width = 64;
      e->height = 32;
      ms->FirstEntity()->flags |= gx::kEntErased;
    }
    e->border = c.border;
    e->flags = c.selected ? (e->flags | gx::kEntSelected) : (e->flags & ~std::uint32_t(gx::kEntSelected));
    dc.Clear();
    win.panning = c.dragFrames;
    SharedDragOptions().imageFrames = c.dragFrames;
    ASSERT_TRUE(DrawEcwEntity(win, dc, e, false, nullptr));
    win.panning = false;
    SharedDragOptions().imageFrames = false;
    EXPECT_EQ(dc.Of(EcwOp::kImage).size(), c.images) << c.border << c.selected;
    if (c.open && (c.selected || c.dragFrames)) {
      // The frame and a lattice over the picture.
      EXPECT_GT(dc.Of(EcwOp::kPolyline).size(), c.lines) << c.border << c.selected;
    } else {
      EXPECT_EQ(dc.Of(EcwOp::kPolyline).size(), c.lines) << c.border << c.selected;
    }
  }
  // Inside the whole drawing's paint the renderer takes the same path.
  dc.Clear();
  win.DrawEntities(dc, 0, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(dc.Of(EcwOp::kPolyline).size(), 3u);
}

}  // namespace
