/*
 * Draws blocks into pictures, compares them and writes pictures to files, for callers that have no
 * window of their own. Comparing and rendering each open a temporary hidden window, draw, and copy
 * the result out after the window has gone, with the blocks' saved views put back. Saving needs no
 * window: it builds a Qt image row by row and passes it to one helper, which sets the density and
 * picks the format from the file name.
 */
#include "engine/view/block_raster_service.h"

#include <QImage>
#include <QString>

#include <cstring>
#include <memory>

#include "engine/api/block_raster.h"
#include "engine/database/block.h"
#include "engine/database/engine_context.h"
#include "engine/view/image_file_writer.h"
#include "engine/view/window.h"

namespace {

// A hidden window showing the block for one picture. Showing a block moves the
// block's saved view along with the window's view; the block gets its own back.
class TemporaryWindow {
 public:
  // The view is copied before the window exists, as SetBlock already changes it. Without a
  // positive width and height the window keeps its default size.
  TemporaryWindow(GxDbBlock* shown, int width, int height) : shown_(shown), savedView_(shown->savedView) {
    window_ = std::make_unique<GxWindow>();
    if (width > 0 && height > 0) window_->Resize(0, 0, width, height);
    window_->SetBlock(shown, false);
  }
  ~TemporaryWindow() {
    // The window goes first, so that nothing it does to the saved view while closing can follow
    // the restore.
    window_.reset();
    shown_->savedView = savedView_;
  }
  TemporaryWindow(const TemporaryWindow&) = delete;
  TemporaryWindow& operator=(const TemporaryWindow&) = delete;
  GxWindow& operator*() { return *window_; }
  GxWindow* operator->() { return window_.get(); }

 private:
  // Host events stay off while the window exists: it is no window of the host's.
  EventsOff quiet_;
  GxDbBlock* shown_;
  GxExtents savedView_;
  std::unique_ptr<GxWindow> window_;
};

gx::MonoPicture ToPicture(const GxMonoBitmap& mono) {
  gx::MonoPicture out;
  out.width = mono.width;
  out.height = mono.height;
  out.stride = mono.stride;
  out.bits = mono.bits;
  return out;
}

bool SaveWithDensity(QImage image, double pixelSize, std::u16string_view path) {
  // Written as a negation so that a pixel size that is not a number is refused too.
  if (path.empty() || !(pixelSize > 0)) return false;
  const QString file = QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size()));
  const int dot = file.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QByteArray format = file.mid(dot + 1).toLower().toLatin1();
  // Pixels per metre follow the pixel size, a drawing unit being a millimetre; a
  // density the image cannot record is refused before its conversion.
  const double perMetre = 1000 / pixelSize + 0.5;
  if (!(perMetre < 2147483647.0)) return false;
  const int ppm = static_cast<int>(perMetre);
  image.setDotsPerMeterX(ppm);
  image.setDotsPerMeterY(ppm);
  return WriteImageFile(image, file, format.constData());
}

class ViewBlockRaster : public gx::BlockRasterService {
 public:
  CompareOutcome Compare(GxDbBlock* a, GxDbBlock* b, int windowWidth, int windowHeight, double pixelSize,
                         gx::MonoPicture* difference) override {
    // The temporary window looks after the view of b alone, yet comparing shows a as well, so its
    // view is kept here.
    const GxExtents savedA = a->savedView;
    GxMonoBitmap diff;
    bool same = false;
    bool drawn = false;
    {
      TemporaryWindow window(b, windowWidth, windowHeight);
      same = window->CompareBlocks(a, b, &diff, pixelSize, &drawn);
    }
    a->savedView = savedA;
    // Pictures that could not be drawn say nothing about the blocks.
    if (!drawn) return CompareOutcome::kNoPicture;
    // Without a difference picture the caller's structure is left as it was.
    if (difference && diff.width > 0) *difference = ToPicture(diff);
    return same ? CompareOutcome::kSame : CompareOutcome::kDifferent;
  }

  bool Render(GxDbBlock* block, const GxExtents& rect, int windowWidth, int windowHeight, double pixelSize,
              gx::RgbPicture& out) override {
    GxRasterImage raster;
    {
      TemporaryWindow window(block, windowWidth, windowHeight);
      window->ZoomBox(rect);
      // Leaving early still runs the window's destructor, so the view is restored on failure too,
      // and out is untouched.
      if (!window->RenderToImage(rect, pixelSize, raster)) return false;
    }
    out.width = raster.width;
    out.height = raster.height;
    out.pixels.resize(raster.pixels.size());
    // Keeps the three colour bytes and clears the top one.
    for (std::size_t i = 0; i < raster.pixels.size(); ++i) out.pixels[i] = raster.pixels[i] & 0xFFFFFFu;
    return true;
  }

  bool Save(const gx::RgbPicture& picture, double pixelSize, std::u16string_view path) override {
    if (picture.width <= 0 || picture.height <= 0) return false;
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    // Copied by rows because the image's line start is Qt's to decide, while the picture's rows
    // follow each other without gaps.
    for (int y = 0; y < picture.height; ++y)
      std::memcpy(image.scanLine(y), picture.pixels.data() + static_cast<std::size_t>(y) * picture.width,
                  static_cast<std::size_t>(picture.width) * 4);
    return SaveWithDensity(image.convertToFormat(QImage::Format_RGB888), pixelSize, path);
  }

  bool RenderMono(GxDbBlock* block, const GxExtents& box, int windowWidth, int windowHeight, double pixelSize,
                  gx::MonoPicture& out) override {
    GxMonoBitmap mono;
    {
      TemporaryWindow window(block, windowWidth, windowHeight);
      if (!window->RenderBlockMono(box, pixelSize, block, mono)) return false;
    }
    out = ToPicture(mono);
    return true;
  }

  bool SaveMono(const gx::MonoPicture& picture, double pixelSize, std::u16string_view path) override {
    if (picture.width <= 0 || picture.height <= 0) return false;
    QImage image(picture.width, picture.height, QImage::Format_Mono);
    // A clear bit is black and a set bit white.
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Only the bytes that hold pixels are copied, since the two sides may pad their rows
    // differently: 100 pixels need (100 + 7) / 8 = 13 bytes, while Qt's line has 16.
    const int rowBytes = (picture.width + 7) / 8;
    for (int y = 0; y < picture.height; ++y)
      std::memcpy(image.scanLine(y), picture.bits.data() + static_cast<std::size_t>(y) * picture.stride,
                  static_cast<std::size_t>(rowBytes));
    return SaveWithDensity(image, pixelSize, path);
  }
};

}  // namespace

void InstallBlockRasterService() {
  // A static object, because the registry keeps its address; installing again registers the same
  // one.
  static ViewBlockRaster service;
  gx::SetBlockRaster(&service);
}
