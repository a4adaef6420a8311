/*
 * Renders a small drawing through GxWindow and checks the pixels, sizes and headers of the images,
 * files and previews that come out. The fixture supplies a red line through the middle of a 200 by
 * 100 outline, and several cases ask for that same box at a chosen number of units per pixel.
 * Others check that rendering leaves the window's view state alone and works on a second thread.
 * Block and bitmap comparison use their own blocks and hand-set bits.
 */
#include <gtest/gtest.h>

#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/database/engine_context.h"
#include "engine/database/palette.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

// A file that cannot be opened yields an empty vector, so the callers' size assertions stop the
// test before a header byte is indexed.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Copying with memcpy allows unaligned offsets such as 18 and 22. The bytes are taken in host
// order, so the result is right on a little-endian host; the caller checks the length first.
std::int32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Each byte is widened to unsigned 32 bits before its shift, because a plain byte promotes to int
// and 0x80 or more shifted by 24 would reach the sign bit.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

class RasterOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    auto* red = TestPoly::Add(ms, {{0, 50}, {200, 50}});
    red->color = gx::PaletteColor(1);
    TestPoly::Add(ms, {{0, 0}, {200, 0}, {200, 100}, {0, 100}}, true);
    win.SetBlock(ms, false);
    win.background = 0;
  }
  std::u16string Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdU16String(); }

  QTemporaryDir dir;
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
  // Declared after the drawing and so destroyed before it, while the block it shows still exists.
  GxWindow win;
};

TEST_F(RasterOutputTest, RenderedImageHasTheBoxSizeAndTheEntityPixels) {
  GxRasterImage img;
  ASSERT_TRUE(win.RenderToImage({0, 0, 200, 100}, 0.5, img));
  EXPECT_EQ(img.width, 400);
  EXPECT_EQ(img.height, 200);
  // The red line crosses the middle row.
  const GxRgb red = PaletteEntry(1);
  const std::uint32_t argb = 0xFF000000u | (RgbRed(red) << 16) | (RgbGreen(red) << 8) | RgbBlue(red);
  // At 0.5 units per pixel, y = 50 falls on row 100 and x = 100 on column 200. Row 60 is y = 70,
  // between line and outline, where only the background shows.
  EXPECT_EQ(img.At(200, 100), argb);
  EXPECT_EQ(img.At(200, 60) & 0xFFFFFF, 0u);
  EXPECT_EQ(win.outputMode, 0);
  EXPECT_FALSE(win.HasSavedState());
  EXPECT_FALSE(win.RenderToImage({0, 0, 200, 100}, 0, img));
  EXPECT_FALSE(win.RenderToImage({0, 0, 200, 100}, 1e-9, img));  // far too many pixels
}

TEST_F(RasterOutputTest, RasterFilesAreReadableByAnOutsideReaderWithTheirSize) {
  const std::u16string bmp = Path("out.BMP");
  const std::u16string png = Path("out.png");
  ASSERT_TRUE(win.RasterizeToFile({0, 0, 200, 100}, 0.5, bmp));
  ASSERT_TRUE(win.RasterizeToFile({0, 0, 200, 100}, 1.0, png));

  const auto b = ReadFile(QString::fromStdU16String(bmp).toStdString());
  // A BMP starts with a 14-byte file header and a 40-byte info header, 54 bytes in all. Width is
  // at 18 and height at 22; a negative height means rows stored top down, hence the abs.
  ASSERT_GT(b.size(), 54u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Le32(b, 18), 400);
  EXPECT_EQ(std::abs(Le32(b, 22)), 200);
  EXPECT_EQ(b[28], 24);  // 24 bits per pixel

  const auto p = ReadFile(QString::fromStdU16String(png).toStdString());
  // The 8-byte signature is followed by the IHDR chunk's length and type, 4 bytes each, so width
  // starts at byte 16 and height at 20, both big-endian.
  ASSERT_GT(p.size(), 24u);
  EXPECT_EQ(std::memcmp(p.data(), "\x89PNG\r\n\x1a\n", 8), 0);
  EXPECT_EQ(Be32(p, 16), 200u);
  EXPECT_EQ(Be32(p, 20), 100u);

  QImageReader reader(QString::fromStdU16String(png));
  EXPECT_EQ(reader.size(), QSize(200, 100));

  // ImageMagick's reader is independent of ours and of Qt's.
  const QString identify = QStandardPaths::findExecutable("identify");
  if (!identify.isEmpty()) {
    for (const auto& [file, size] : {std::pair{bmp, QString("400x200")}, std::pair{png, QString("200x100")}}) {
      QProcess run;
      run.start(identify, {"-format", "%wx%h", QString::fromStdU16String(file)});
      ASSERT_TRUE(run.waitForFinished(30000));
      EXPECT_EQ(run.exitCode(), 0);
      EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()).trimmed(), size);
    }
  }

  EXPECT_FALSE(win.RasterizeToFile({0, 0, 200, 100}, 1.0, Path("no/such/dir/x.png")));
  EXPECT_FALSE(win.RasterizeToFile({0, 0, 200, 100}, 1.0, Path("noext")));
}

TEST_F(RasterOutputTest, RenderingWorksOnAWorkerThread) {
  GxRasterImage img;
  bool ok = false;
  std::thread worker([&] { ok = win.RenderToImage({0, 0, 200, 100}, 1.0, img); });
  // The join orders the worker's writes before the reads below, so ok and img need no lock.
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(img.width, 200);
}

TEST_F(RasterOutputTest, RenderingKeepsTheWindowViewAndSavedView) {
  win.SetPixelSize(300, 300, false);
  win.ZoomBox({10, 10, 20, 20});
  // Both rectangles are held as copies; a reference would follow any change made by the rendering
  // and compare equal to itself.
  const GxExtents before = win.VisibleRect();
  const GxExtents saved = ms->savedView;
  GxRasterImage img;
  ASSERT_TRUE(win.RenderToImage({0, 0, 200, 100}, 0.5, img));
  EXPECT_EQ(win.VisibleRect(), before);
  EXPECT_EQ(win.PixelWidth(), 300u);
  EXPECT_EQ(ms->savedView, saved);
}

TEST_F(RasterOutputTest, PreviewOfAWideViewIsABmpImageOfTheAskedSize) {
  win.SetPixelSize(400, 100, false);
  win.ZoomBox({0, 0, 200, 50});
  std::vector<std::uint8_t> bmp;
  // The view is 4:1 and the preview square, so the size asked for must win over the view's
  // proportions.
  const std::size_t n = win.RenderPreviewBitmap(64, 64, bmp);
  ASSERT_GT(n, 54u);
  EXPECT_EQ(n, bmp.size());
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(Le32(bmp, 18), 64);
  EXPECT_EQ(std::abs(Le32(bmp, 22)), 64);
  EXPECT_EQ(win.RenderPreviewBitmap(0, 10, bmp), 0u);
}

TEST_F(RasterOutputTest, BlocksMovedByOnePixelCompareEqualAnExtraFarEntityDoesNot) {
  // A frame and a filled square: a misplaced square leaves a thick difference.
  auto frame = [](GxDbBlock* b) {
    TestPoly::Add(b, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    TestPoly::Add(b, {{20, 20}, {40, 20}, {40, 40}, {20, 40}}, true)->flags |= gx::kEntFilled;
  };
  GxDbBlock* a = drawing.Blocks().AddNamed(u"A");
  GxDbBlock* b = drawing.Blocks().AddNamed(u"B");
  GxDbBlock* c = drawing.Blocks().AddNamed(u"C");
  for (GxDbBlock* blk : {a, b, c}) frame(blk);
  TestPoly::Add(a, {{10, 50}, {90, 50}});
  TestPoly::Add(b, {{10, 50.5}, {90, 50.5}});  // one pixel higher at 0.5 per pixel
  TestPoly::Add(c, {{10, 50}, {90, 50}});
  // This entity spans a fiftieth of a pixel at 0.5 per pixel, too little to leave a thick
  // difference by itself. What counts is how far it stretches the extents of block C.
  TestPoly::Add(c, {{1000, 1000}, {1000.01, 1000.01}});
  GxWindow hidden;
  GxMonoBitmap diff;
  EXPECT_TRUE(hidden.CompareBlocks(a, a, &diff, 0.5));
  EXPECT_EQ(diff.CountSet(), 0);
  EXPECT_TRUE(hidden.CompareBlocks(a, b, &diff, 0.5));
  EXPECT_FALSE(hidden.CompareBlocks(a, c, &diff, 0.5));
  EXPECT_GT(diff.CountSet(), 0);
  EXPECT_FALSE(hidden.CompareBlocks(a, nullptr, &diff, 0.5));
}

TEST(MonoBitmapCompareTest, ThickDifferencesCountThinOnesDoNot) {
  auto make = [](int w, int h) {
    GxMonoBitmap m;
    m.width = w;
    m.height = h;
    // Rows are padded to whole 32-bit words: a width of 40 gives 71 / 32 = 2 words, or 8 bytes.
    m.stride = (w + 31) / 32 * 4;
    m.bits.assign(static_cast<std::size_t>(m.stride) * h, 0);
    return m;
  };
  auto set = [](GxMonoBitmap& m, int x, int y) {
    // The leftmost pixel is the highest bit of its byte, so x = 5 sets 0x04 in byte 0.
    m.bits[static_cast<std::size_t>(y) * m.stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  };
  GxMonoBitmap a = make(40, 20);
  GxMonoBitmap b = make(40, 20);
  GxMonoBitmap r;
  for (int x = 5; x < 30; ++x) set(a, x, 10);
  EXPECT_TRUE(CompareMonoBitmaps(a, b, r));  // a one-pixel line is filtered away
  for (int y = 8; y < 13; ++y)
    for (int x = 5; x < 30; ++x) set(a, x, y);
  EXPECT_FALSE(CompareMonoBitmaps(a, b, r));
  EXPECT_EQ(r.width, 40);
  // Rows that only one picture has count as different.
  GxMonoBitmap tall = make(40, 30);
  GxMonoBitmap c = make(40, 20);
  for (int y = 22; y < 28; ++y)
    for (int x = 5; x < 30; ++x) set(tall, x, y);
  EXPECT_FALSE(CompareMonoBitmaps(c, tall, r));
  EXPECT_EQ(r.height, 30);
}

}  // namespace
