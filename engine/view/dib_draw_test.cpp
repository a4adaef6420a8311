// Pictures and big raster images onto the paint devices.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QCoreApplication>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/database/engine_context.h"
#include "engine/raster/big_raster.h"
#include "engine/raster/bri_image.h"
#include "engine/raster/dib.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/window.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

// A 24-bit w x h picture: red, with a white left column.
void MakeRedPicture(CQvDib& dib, int w, int h) {
  ASSERT_TRUE(dib.Create(w, h, 24));
  for (int row = 0; row < h; ++row)
    for (int x = 0; x < w; ++x) dib.SetPixel24(x, row, 255, x == 0 ? 255 : 0, x == 0 ? 255 : 0);
}

// The point is the lower-left device pixel of a stretched picture: y is its bottom row, so y = 49
// with h = 40 covers rows 10 to 49. A w or h of 0 asks for the picture's own size instead. Clip
// and anchor keep their defaults and are set by the caller where needed.
CQvDibDrawArgs ArgsAt(GxPaintDevice& dc, int x, int y, std::uint32_t w, std::uint32_t h) {
  CQvDibDrawArgs a;
  a.dc = &dc;
  a.x = x;
  a.y = y;
  a.width = w;
  a.height = h;
  return a;
}

TEST(DibDraw, TargetRectanglesAndTheVisiblePart) {
  CQvDib dib;
  MakeRedPicture(dib, 10, 20);
  GxRecordingPaintDevice dc{100, 100};
  struct Case {
    const char* what;
    CQvDibDrawArgs args;
    bool drawn;
    GxPixelRect rect;
  };
  // Centred on the point: left is 50 - 10 / 2 = 45 and the bottom row is 60 + 20 / 2 = 70, so the
  // top row is 51. The rectangles expected below have exclusive right and bottom edges, hence 55
  // and 71.
  CQvDibDrawArgs own = ArgsAt(dc, 50, 60, 0, 0);
  CQvDibDrawArgs lowerLeft = own;
  lowerLeft.anchor = 1;
  // The picture covers columns 0 to 19 and rows 0 to 39. A clip from column 5 starts at picture
  // column int(5 / 2) = 2, whose device edge is 4, so the drawn rectangle begins one pixel before
  // the clip: only whole picture pixels are converted.
  CQvDibDrawArgs clipped = ArgsAt(dc, 0, 39, 20, 40);  // 2 device pixels per picture pixel
  clipped.clip = 1;
  clipped.clipLeft = 5;
  clipped.clipRight = 100;
  clipped.clipTop = 10;
  clipped.clipBottom = 100;
  // The picture's last device column is 19, left of a clip that starts at 30, so DrawTo returns
  // false before converting a pixel.
  CQvDibDrawArgs outside = clipped;
  outside.clipLeft = 30;
  const Case cases[] = {
      {"stretched", ArgsAt(dc, 10, 49, 20, 40), true, {10, 10, 30, 50}},
      {"own size centred", own, true, {45, 51, 55, 71}},
      {"own size from its lower-left corner", lowerLeft, true, {50, 41, 60, 61}},
      {"1 pixel wide", ArgsAt(dc, 0, 0, 1, 100), false, {}},
      {"partly clipped: from column 2 and row 5", clipped, true, {4, 10, 20, 40}},
      {"outside the clip", outside, false, {}},
  };
  for (const Case& c : cases) {
    dc.Clear();
    EXPECT_EQ(dib.DrawTo(c.args), c.drawn) << c.what;
    const auto images = dc.Of(Op::kImage);
    // Fatal, because images[0] is read next.
    ASSERT_EQ(images.size(), c.drawn ? 1u : 0u) << c.what;
    if (c.drawn) {
      EXPECT_EQ(images[0]->rect, c.rect) << c.what;
    }
  }
  EXPECT_FALSE(CQvDib().DrawTo(ArgsAt(dc, 0, 0, 10, 10))) << "no pixels";
}

// Renders onto a white 100 x 100 image and gives it back.
template <typename Paint>
QImage RenderWhite(Paint paint) {
  QImage img(100, 100, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  GxQtPaintDevice dc(p, 100, 100);
  paint(dc);
  // Painting ends while the image and the device are still alive, so the caller reads finished
  // pixels.
  p.end();
  return img;
}

TEST(DibDraw, OffScreenPixelsAndTheTransparentColourLeftUnpainted) {
  CQvDib dib;
  MakeRedPicture(dib, 10, 10);
  dib.transparentColour = 0xFFFFFF;
  // Mode 0 paints the transparent colour like any other, mode 1 leaves it out.
  for (std::uint32_t mode : {0u, 1u}) {
    dib.drawMode = mode;
    // Over a blue background: the white column shows blue only when left out.
    const QImage img = RenderWhite([&](GxPaintDevice& dc) {
      dc.FillRect({0, 0, 100, 100}, MakeRgb(0, 0, 255));
      dib.DrawTo(ArgsAt(dc, 0, 99, 100, 100));
    });
    // Each picture pixel covers 10 device pixels, so x = 50 falls in red column 5 and x = 3 in
    // white column 0.
    EXPECT_EQ(img.pixel(50, 50), qRgb(255, 0, 0)) << mode;
    EXPECT_EQ(img.pixel(3, 50), mode == 1 ? qRgb(0, 0, 255) : qRgb(255, 255, 255)) << mode;
  }
  // The plain draw takes the lower-left part at most the target's size.
  const QImage plain = RenderWhite([&](GxPaintDevice& dc) { EXPECT_TRUE(dib.Draw(dc, 5, 5)); });
  // The 5 x 5 target takes columns 0 to 4 and the lowest five rows unscaled. Mode 1 is still set
  // from the loop, but column 0 reads white on white paper whether it is painted or not. Pixel (6,
  // 6) lies outside the target and stays paper.
  EXPECT_EQ(plain.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(plain.pixel(4, 4), qRgb(255, 0, 0));
  EXPECT_EQ(plain.pixel(6, 6), qRgb(255, 255, 255));
}

// Gives each test an empty drawing and a 100 x 100 pixel window on its model space, after a reset
// of the engine context that tests share.
class BriDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    win.SetPixelSize(100, 100, false);
    win.SetBlock(drawing.ModelSpace(), false);
  }
  // Block R holding one green tile of 1350 pixels at 0.01 units each, a 13.5-unit
  // square at its origin, placed once in model space as `ref`.
  void PlaceGreenImageBlock() {
    CBriImage image;
    ASSERT_TRUE(image.Create(0, 0, 0.01, 1350, 1350));
    image.levels[0].tiles[0] = CBriImage::NewTile(0, 0);
    CQvDib& t = *image.levels[0].tiles[0];
    for (int row = 0; row < CBriImage::kTilePixels; ++row)
      for (int x = 0; x < CBriImage::kTilePixels; ++x) t.SetPixel24(x, row, 0, 160, 0);
    // The entity takes its picture from a file, so the image makes a round trip over the disk. The
    // process id in the name keeps test programs that run at the same time apart.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("bri-ref-" + std::to_string(QCoreApplication::applicationPid()) + ".bri");
    ASSERT_TRUE(image.SaveFile(file.u16string()));
    GxDbBlock* def = drawing.Blocks().AddNamed(u"R");
    auto* bri = static_cast<GxDbBRI*>(def->AppendEntity(std::make_unique<GxDbBRI>(def)));
    // The result is kept and asserted only after the file is removed, since a failed ASSERT
    // returns at once and would leave the file behind.
    const bool loaded = bri->LoadFile(file.u16string());
    std::filesystem::remove(file);
    ASSERT_TRUE(loaded);
    ref = TestRef::Add(drawing.ModelSpace(), def, {0, 0});
  }
  // Declared before the window, so it is destroyed after it: the window shows one of its blocks.
  GxDrawing drawing;
  GxWindow win;
  // Null until PlaceGreenImageBlock has run; the tests then move and turn this one reference by
  // changing its info.
  TestRef* ref = nullptr;
};

TEST_F(BriDraw, VisibleTilesOfTheLevelAreDrawnInPlace) {
  CBriImage image;
  // 1 unit per pixel: tile 0 covers 0..1350, tile 2 2700..4050; tile 1 is empty.
  ASSERT_TRUE(image.Create(0, 0, 1, 2701, 1350));
  // A width of 2701 is one pixel more than two tiles hold, which gives the third column. With a
  // single row the tile index equals the column. Only level 0 gets pixels, so the view must be
  // small enough for LevelForArea to choose that level.
  for (int c : {0, 2}) {
    image.levels[0].tiles[c] = CBriImage::NewTile(0, 0);
    CQvDib& t = *image.levels[0].tiles[c];
    for (int row = 0; row < CBriImage::kTilePixels; ++row)
      for (int x = 0; x < CBriImage::kTilePixels; ++x) t.SetPixel24(x, row, 0, 160, 0);
  }
  // One unit per device pixel, with the seam between tiles 0 and 1 at 1350, the middle of the
  // window.
  win.ZoomBox({1300, 0, 1400, 100});
  GxRecordingPaintDevice rec{100, 100};
  image.Draw(rec, win.VisibleRect(), false, win);
  EXPECT_EQ(rec.Of(Op::kImage).size(), 1u) << "tile 0 reaches in, tile 1 has no pixels, tile 2 is away";
  rec.Clear();
  image.Draw(rec, win.VisibleRect(), true, win);
  // A lower bound, because the window's own drawing decides how many polylines an outline or a
  // diagonal takes.
  EXPECT_GE(rec.Of(Op::kPolyline).size(), 2u) << "frames, and the empty tile's diagonals";

  const QImage img = RenderWhite([&](GxPaintDevice& dc) { image.Draw(dc, win.VisibleRect(), false, win); });
  const GxPixel inTile = win.WorldToPixel(1320, 50);
  const GxPixel inGap = win.WorldToPixel(1380, 50);
  EXPECT_EQ(img.pixel(inTile.x, inTile.y), qRgb(0, 160, 0));
  EXPECT_EQ(img.pixel(inGap.x, inGap.y), qRgb(255, 255, 255));

  CBriImage none;
  rec.Clear();
  none.Draw(rec, win.VisibleRect(), true, win);
  EXPECT_TRUE(rec.calls.empty()) << "no pixel size, nothing drawn";
}

TEST_F(BriDraw, ALoadedImageInsideAReferenceShowsItsTilesWhereTheReferencePutsThem) {
  ASSERT_NO_FATAL_FAILURE(PlaceGreenImageBlock());
  win.ZoomBox({0, 0, 100, 100});

  struct Case {
    const char* what;
    CGePoint at;
    double scale, rotation;
    bool preview;
    CGePoint inside, outside;  // in drawing units
  };
  // The points are picked to fail if a transform is ignored. Doubled, the square spans 27 units,
  // so (35, 85) is inside, while at single size it would end at (23.5, 73.5). After the quarter
  // turn it covers x from 46.5 to 60, so (66, 26) is paper, though the unturned square would cover
  // it. Moved and doubled tiles stay upright and go through DrawTo; turned ones go through
  // DrawTurnedImage.
  const Case cases[] = {
      {"moved", {50, 50}, 1, 0, false, {56, 56}, {45, 45}},
      {"moved and doubled", {10, 60}, 2, 0, false, {35, 85}, {45, 95}},
      {"turned a quarter", {60, 20}, 1, 1.5707963267948966, false, {53, 26}, {66, 26}},
      {"turned by 30 degrees", {30, 20}, 2, 0.5235987755982988, false, {30, 35}, {50, 22}},
      {"in a preview", {50, 50}, 1, 0, true, {56, 56}, {45, 45}},
  };
  for (const Case& c : cases) {
    ref->info.insertion = c.at;
    ref->info.xScale = ref->info.yScale = c.scale;
    ref->info.rotation = c.rotation;
    const QImage img = RenderWhite([&](GxPaintDevice& dc) { win.DrawEntity(dc, ref, c.preview, nullptr); });
    const GxPixel in = win.WorldToPixel(c.inside), out = win.WorldToPixel(c.outside);
    EXPECT_EQ(img.pixel(in.x, in.y), qRgb(0, 160, 0)) << c.what;
    EXPECT_EQ(img.pixel(out.x, out.y), qRgb(255, 255, 255)) << c.what;
  }
}

TEST_F(BriDraw, ALoadedImageInsideASelectedReferenceIsOutlined) {
  ASSERT_NO_FATAL_FAILURE(PlaceGreenImageBlock());
  win.ZoomBox({0, 0, 100, 100});
  ref->info.insertion = {50, 50};
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected ? "selected" : "not selected");
    if (selected) {
      ref->flags |= gx::kEntSelected;
    } else {
      ref->flags &= ~gx::kEntSelected;
    }
    // The paint sets the selection's pen before it draws a selected entity.
    const QImage img = RenderWhite([&](GxPaintDevice& dc) {
      dc.SetPen({MakeRgb(255, 0, 0), 1, GxPenStyle::kSolid});
      win.DrawEntity(dc, ref, false, nullptr);
    });
    // Anything but paper and picture within a pixel of the middle of its bottom side.
    const GxPixel side = win.WorldToPixel({56.75, 50});
    // The point is half of 13.5 units along the bottom edge, 50 + 6.75 = 56.75. Neighbouring
    // pixels are searched too, since rounding can put the outline one pixel off. Any third colour
    // counts, so the unselected case also needs a clean edge between tile and paper.
    bool line = false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const QRgb seen = img.pixel(side.x + dx, side.y + dy);
        line = line || (seen != qRgb(255, 255, 255) && seen != qRgb(0, 160, 0));
      }
    EXPECT_EQ(line, selected);
  }
}

}  // namespace
