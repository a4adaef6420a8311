// Off-screen output: a world box into an image or an image file, preview
// pictures, and the one-bit rendering that block comparison works on. Everything
// here paints on QImage, so it needs no display and runs on any thread.

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/database/drawing.h"
#include "engine/view/image_file_writer.h"
#include "engine/view/paint_state.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/window.h"

namespace {

// Largest picture made off-screen (about 1.6 GB at 4 bytes a pixel).
constexpr long long kMaxPixels = 400LL * 1000 * 1000;

// The pixel counts BeginOffscreen passes on to SetPixelSize.
bool PixelSizeOk(int v) { return v >= 10 && v <= 1000000000; }

// The pixels across a length, or -1 when the count does not fit a picture side at all
// (a tiny pixel size): the conversion of such a count to int is not defined.
int PixelsFor(double length, double pixelSize) {
  // Adding a half rounds to the nearest whole: length 10 at pixel size 0.3 gives 33.83, so 33
  // pixels. NaN fails both comparisons below and gives -1 as well.
  const double count = length / pixelSize + 0.5;
  return count >= 0 && count < 2e9 ? static_cast<int>(count) : -1;
}

}  // namespace

// Points the window at the box for a rendering. On false nothing was set up and EndOffscreen must
// not be called; on true it must be called on every path. The pairs must not nest, because
// EndOffscreen simply clears the flag.
bool GxWindow::BeginOffscreen(const GxExtents& box, int width, int height) {
  if (!SaveState()) return false;
  suppressViewChanged_ = true;
  SetView(box, false);
  // A box of fewer than 10 pixels renders without changing the pixel size.
  if (PixelSizeOk(width) && PixelSizeOk(height))
    SetPixelSize(static_cast<unsigned>(width), static_cast<unsigned>(height), true);
  return true;
}

void GxWindow::EndOffscreen() {
  // The state is restored while view-change handling is still suppressed, so clearing the flag
  // comes second.
  RestoreState();
  suppressViewChanged_ = false;
}

bool GxWindow::RenderToImage(const GxExtents& box, double p, GxRasterImage& out) {
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(p > 0)) return false;
  const int w = PixelsFor(box.Width(), p);
  const int h = PixelsFor(box.Height(), p);
  // The product is formed in 64 bits, since two valid sides can overflow an int: 50000 x 50000 is
  // 2.5 billion, which is then over the limit.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > kMaxPixels) return false;
  QImage img(w, h, QImage::Format_RGB32);
  if (img.isNull()) return false;
  img.fill(QColor(RgbRed(background), RgbGreen(background), RgbBlue(background)));
  // Comes after the checks that can fail, so that from here on the function always reaches the
  // restoring code.
  if (!BeginOffscreen(box, w, h)) return false;
  const int savedMode = outputMode;
  const bool savedInterrupt = interruptible;
  outputMode = 1;
  interruptible = false;
  {
    // The inner scope destroys the device and ends the painter before the image's pixels are read.
    QPainter painter(&img);
    GxQtPaintDevice dc(painter, w, h);
    Paint(dc, 0);
  }
  outputMode = savedMode;
  interruptible = savedInterrupt;
  EndOffscreen();
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<std::size_t>(w) * h);
  // Copied row by row into a tightly packed buffer, top row first; constScanLine avoids the detach
  // that scanLine could cause.
  for (int y = 0; y < h; ++y)
    std::memcpy(out.pixels.data() + static_cast<std::size_t>(y) * w, img.constScanLine(y),
                static_cast<std::size_t>(w) * 4);
  return true;
}

namespace {

// Expects pixels to hold width x height values, row after row without gaps, as RenderToImage
// leaves them.
QImage ToQImage(const GxRasterImage& r) {
  QImage img(r.width, r.height, QImage::Format_RGB32);
  for (int y = 0; y < r.height; ++y)
    std::memcpy(img.scanLine(y), r.pixels.data() + static_cast<std::size_t>(y) * r.width,
                static_cast<std::size_t>(r.width) * 4);
  return img;
}

}  // namespace

bool GxWindow::RasterizeToFile(const GxExtents& box, double p, std::u16string_view path) {
  if (path.empty()) return false;
  GxRasterImage raster;
  if (!RenderToImage(box, p, raster)) return false;
  const QString file = QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
  // The lower-case file extension picks the image format, so a path without one is refused.
  const QByteArray ext = QFileInfo(file).suffix().toLower().toLatin1();
  if (ext.isEmpty()) return false;
  // Pixels per metre follow the pixel size, as a drawing unit is taken as 1 mm; a
  // density the image cannot record is refused before its conversion.
  const double perMetre = 1000 / p + 0.5;
  if (!(perMetre < 2147483647.0)) return false;
  QImage img = ToQImage(raster).convertToFormat(QImage::Format_RGB888);
  // Pixel size 0.25 gives 1000 / 0.25 + 0.5 = 4000.5, recorded as 4000 pixels per metre.
  const int ppm = static_cast<int>(perMetre);
  img.setDotsPerMeterX(ppm);
  img.setDotsPerMeterY(ppm);
  return WriteImageFile(img, file, ext.constData());
}

// Returns the size in bytes of a BMP written to out, or 0 with out left empty on failure.
std::size_t GxWindow::RenderPreviewBitmap(int width, int height, std::vector<std::uint8_t>& out, bool keepView) {
  (void)keepView;  // off-screen rendering never touches the block's saved view
  out.clear();
  if (width <= 0 || height <= 0) return 0;
  GxExtents box = VisibleRect();
  const CGePoint c = box.Centre();
  double bw = box.Width();
  double bh = box.Height();
  // Grows the shorter side of the view to the preview's proportions, so nothing visible is cut
  // off. A 200 x 100 view in a 100 x 100 preview becomes 200 x 200; in a 300 x 100 preview it
  // becomes 300 x 100.
  if (static_cast<double>(width) / height <= bw / bh) {
    bh = bw * height / width;
  } else {
    bw = bh * width / height;
  }
  box = {c.x - bw / 2, c.y - bh / 2, c.x + bw / 2, c.y + bh / 2};
  GxRasterImage raster;
  // A preview shows the drawing, not the base-point mark of a block being edited.
  const bool base = basePointShown;
  basePointShown = false;
  const bool rendered = RenderToImage(box, Scale(), raster);
  // Put back before the result is tested, so a failed rendering does not leave the mark hidden.
  basePointShown = base;
  if (!rendered) return 0;
  // Rendered at the window's own scale first and then resized. The box already has the preview's
  // proportions, so ignoring the aspect ratio distorts by no more than rounding.
  const QImage scaled = ToQImage(raster)
                            .scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                            .convertToFormat(QImage::Format_RGB888);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!scaled.save(&buffer, "BMP")) return 0;
  out.assign(bytes.begin(), bytes.end());
  return out.size();
}

// Renders one block into a bitmap with one bit per pixel, set where anything was drawn. Window
// settings are changed for the drawing and put back before the bits are packed.
bool GxWindow::RenderBlockMono(const GxExtents& box, double p, GxDbBlock* block, GxMonoBitmap& out) {
  if (!block || !(p > 0)) return false;
  const int across = PixelsFor(box.Width(), p);
  const int down = PixelsFor(box.Height(), p);
  if (across < 0 || down < 0) return false;
  // A box without width or height, such as that of a single horizontal line, still gets one pixel
  // across that side.
  const int w = std::max(1, across);
  const int h = std::max(1, down);
  if (static_cast<long long>(w) * h > kMaxPixels) return false;
  QImage img(w, h, QImage::Format_RGB32);
  if (img.isNull()) return false;
  img.fill(Qt::black);
  if (!BeginOffscreen(box, w, h)) return false;
  const int savedMode = outputMode;
  const bool savedKeep = settings.keepColorsInImages;
  const GxRgb savedFg = foreground;
  // Every drawn pixel counts, whatever its colour: entities draw in white on black.
  outputMode = 1;
  settings.keepColorsInImages = false;
  foreground = 0xFFFFFF;
  {
    QPainter painter(&img);
    GxQtPaintDevice dc(painter, w, h);
    // The resets and the two CompileLinePens calls form a bracket around DrawEntities; keep both
    // halves when changing it.
    ResetEntityPen();
    ResetEntityBrush();
    CompileLinePens(block->Drawing(), true);
    DrawEntities(dc, 0, nullptr, block, &box, false);
    CompileLinePens(nullptr, false);
    ResetEntityPen();
    ResetEntityBrush();
  }
  outputMode = savedMode;
  settings.keepColorsInImages = savedKeep;
  foreground = savedFg;
  EndOffscreen();
  out.width = w;
  out.height = h;
  // Rows are padded to whole 32-bit units, counted in bytes: 33 pixels need two units, so 8 bytes.
  out.stride = (w + 31) / 32 * 4;
  out.bits.assign(static_cast<std::size_t>(out.stride) * h, 0);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    // The mask drops the alpha byte, which is set even for black in this format. The leftmost
    // pixel is the highest bit: x = 10 sets 0x20 in byte 1.
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFF) != 0) out.bits[static_cast<std::size_t>(y) * out.stride + x / 8] |= 0x80 >> (x % 8);
  }
  return true;
}

namespace {

// The union of the extents of the entities that count as drawn. When there are none, any is false
// and the box keeps its default value.
GxExtents DrawnExtents(GxDbBlock* b, bool& any) {
  GxExtents box;
  any = false;
  for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->flags & (gx::kEntErased | gx::kEntHidden)) continue;
    if (e->TypeCode() == gx::kTypeXline || e->TypeCode() == gx::kTypeClipRect) continue;
    // Viewports count even when their layer is off, and so do entities without a layer.
    if (e->TypeCode() != gx::kTypeViewport && e->layer && e->layer->IsOff()) continue;
    // Extents of a changed entity are out of date until this call, so it must come before they are
    // read.
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    const GxExtents& x = e->extents;
    // The first entity replaces the box instead of being merged, so the default box never enters
    // the union.
    box = any ? GxExtents{std::min(box.xMin, x.xMin), std::min(box.yMin, x.yMin), std::max(box.xMax, x.xMax),
                          std::max(box.yMax, x.yMax)}
              : x;
    any = true;
  }
  return box;
}

}  // namespace

// True when the blocks look the same at pixel size p. False can also mean that nothing was
// compared; drawn tells the two apart, and difference is written only after a comparison. Each
// block is rendered in its own box, so the pictures are compared from their own corners, not by
// position in the drawing.
bool GxWindow::CompareBlocks(GxDbBlock* a, GxDbBlock* b, GxMonoBitmap* difference, double p, bool* drawn) {
  if (drawn) *drawn = false;
  if (!a || !b || !(p > 0)) return false;
  const double savedLw = lineweightPixel;
  lineweightPixel = p;
  bool anyA = false;
  bool anyB = false;
  const GxExtents boxA = DrawnExtents(a, anyA);
  const GxExtents boxB = DrawnExtents(b, anyB);
  GxMonoBitmap ma;
  GxMonoBitmap mb;
  const bool rendered = RenderBlockMono(boxA, p, a, ma) && RenderBlockMono(boxB, p, b, mb);
  // Restored before the result is tested, so that failure leaves the window's value unchanged too.
  lineweightPixel = savedLw;
  if (!rendered) return false;
  if (drawn) *drawn = true;
  GxMonoBitmap diff;
  const bool same = CompareMonoBitmaps(ma, mb, diff);
  if (difference) *difference = std::move(diff);
  return same;
}

// Lays both bitmaps over each other at the top left and puts the filtered difference in r. The
// sizes may differ: where one bitmap has no data it counts as blank, so whatever the other has
// there is a difference.
bool CompareMonoBitmaps(const GxMonoBitmap& a, const GxMonoBitmap& b, GxMonoBitmap& r) {
  const int w = std::max(a.width, b.width);
  const int n = std::max(a.height, b.height);
  const int stride = (w + 31) / 32 * 4;
  std::vector<std::uint8_t> diff(static_cast<std::size_t>(stride) * n, 0);
  bool different = false;
  for (int y = 0; y < n; ++y) {
    const std::uint8_t* ra = y < a.height ? a.bits.data() + static_cast<std::size_t>(y) * a.stride : nullptr;
    const std::uint8_t* rb = y < b.height ? b.bits.data() + static_cast<std::size_t>(y) * b.stride : nullptr;
    std::uint8_t* rd = diff.data() + static_cast<std::size_t>(y) * stride;
    for (int i = 0; i < stride; ++i) {
      const bool inA = ra && i < a.stride;
      const bool inB = rb && i < b.stride;
      std::uint8_t v = 0;
      // XOR leaves a bit set exactly where the two pictures disagree.
      if (inA && inB) v = ra[i] ^ rb[i];
      else if (inA) v = ra[i];
      else if (inB) v = rb[i];
      rd[i] = v;
      if (v) different = true;
    }
  }
  bool same = !different;
  std::vector<std::uint8_t> filtered;
  if (different) {
    // A difference counts only where it is thicker than one pixel: a set pixel
    // survives when its four neighbours are set too.
    filtered.assign(diff.size(), 0);
    auto bit = [&](int x, int y) {
      return (diff[static_cast<std::size_t>(y) * stride + x / 8] >> (7 - x % 8)) & 1;
    };
    // The outermost rows and columns are left out because they lack a neighbour on one side, which
    // also keeps bit() inside the buffer.
    for (int y = 1; y < n - 1; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        if (bit(x, y) && bit(x - 1, y) && bit(x + 1, y) && bit(x, y - 1) && bit(x, y + 1))
          filtered[static_cast<std::size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    same = true;
    // Small remains are tolerated: one byte, eight pixels side by side, must keep at least three.
    // A solid 5 x 5 difference in columns 0 to 4 leaves columns 1 to 3 and counts; a 4 x 4 one
    // leaves only two per row and does not.
    for (std::uint8_t v : filtered)
      if (std::popcount(v) >= 3) {
        same = false;
        break;
      }
  }
  // r is written only after a and b have been read. It may still hold a few set bits when the
  // result is true, namely those below the threshold.
  r.width = w;
  r.height = n;
  r.stride = stride;
  r.bits = different ? std::move(filtered) : std::move(diff);
  return same;
}
