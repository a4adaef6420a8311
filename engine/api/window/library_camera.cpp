/*
 * Serves camera views with 32-bit opaque pixels, converting the connected camera's raw frame
 * afresh on each CurrentPicture call. The result goes into the singleton's picture_ buffer, and
 * callers receive a pointer into it rather than a copy. When no frame can be converted, a notice
 * drawn once with Qt takes its place. The live interval is kept in the shared library settings,
 * where SetLiveInterval writes it and RefreshIntervalMs reads it back.
 */
#include "engine/api/window/library_camera.h"

#include <algorithm>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "engine/api/camera_library.h"
#include "engine/api/library_settings.h"

namespace gx {

namespace {

constexpr std::uint32_t Argb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

// The camera's frame (top-down rows padded to four bytes: grey, BGR or BGRA) as
// opaque pixels; false for a depth the views cannot show or a short frame.
bool FramePixels(const GxCameraState& cam, std::vector<std::uint32_t>& out) {
  const int w = cam.width, h = cam.height, bits = cam.bitsPerPixel;
  if (w <= 0 || h <= 0 || (bits != 8 && bits != 24 && bits != 32)) return false;
  // Rounds the row's bits up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, giving 12
  // bytes, of which 9 hold pixels.
  const std::size_t stride = (std::size_t(w) * std::size_t(bits) + 31) / 32 * 4;
  if (cam.frame.size() < stride * std::size_t(h)) return false;
  out.resize(std::size_t(w) * std::size_t(h));
  const int step = bits / 8;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = cam.frame.data() + stride * std::size_t(y);
    std::uint32_t* dst = out.data() + std::size_t(y) * std::size_t(w);
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = row + std::size_t(x) * std::size_t(step);
      // Colour bytes are stored blue first, so p[2] is red; a fourth byte is skipped and alpha is
      // always 255.
      dst[x] = step == 1 ? Argb(p[0], p[0], p[0]) : Argb(p[2], p[1], p[0]);
    }
  }
  return true;
}

}  // namespace

GxLibraryCamera& GxLibraryCamera::Get() {
  static GxLibraryCamera camera;
  return camera;
}

bool GxLibraryCamera::IsLive() const { return GxCameraLibrary::Get().Camera().connected; }

int GxLibraryCamera::RefreshIntervalMs() const { return std::max(0, Library().cameraRecordSetting); }

int GxLibraryCamera::FrameIntervalMs() const { return RefreshIntervalMs(); }

void GxLibraryCamera::Snap() { GxCameraLibrary::Get().Snap(); }

GxRasterInfo GxLibraryCamera::CurrentPicture() const {
  GxRasterInfo info;
  const GxCameraLibrary& lib = GxCameraLibrary::Get();
  // Without the library there is no camera record and so no picture.
  if (!lib.Loaded()) return info;
  // The next successful conversion overwrites picture_ and may reallocate it, so earlier pixel
  // pointers must not be kept. A connected camera whose frame is refused falls through to the
  // notice.
  if (lib.Camera().connected && FramePixels(lib.Camera(), picture_)) {
    info.pixels = picture_.data();
    info.pixelWidth = lib.Camera().width;
    info.pixelHeight = lib.Camera().height;
    return info;
  }
  info.pixels = NoCameraPicture().data();
  info.pixelWidth = kNoCameraWidth;
  info.pixelHeight = kNoCameraHeight;
  return info;
}

bool GxLibraryCamera::SetLiveInterval(int milliseconds) {
  // Zero and negatives pass and are stored as given; RefreshIntervalMs clamps them, so -5 reads
  // back as 0.
  if (milliseconds >= 1 && milliseconds <= 39) return false;
  Library().cameraRecordSetting = milliseconds;
  return true;
}

const std::vector<std::uint32_t>& NoCameraPicture() {
  // Built on the first call only, so whether the text appears is settled then.
  static const std::vector<std::uint32_t> picture = [] {
    QImage image(GxLibraryCamera::kNoCameraWidth, GxLibraryCamera::kNoCameraHeight, QImage::Format_ARGB32);
    image.fill(QColor(48, 48, 48));
    QPainter p(&image);
    p.setPen(QPen(QColor(230, 60, 60), 4));
    // drawRect's outline extends one pixel past the given size, hence -9: the edges centre on 8
    // and 311 across 320 pixels.
    p.drawRect(image.rect().adjusted(8, 8, -9, -9));
    // Text needs the fonts of a running application; the frame alone does without.
    if (QGuiApplication::instance()) {
      QFont font;
      font.setPixelSize(22);
      font.setBold(true);
      p.setFont(font);
      p.setPen(QColor(240, 240, 240));
      p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("CAMERA IS\nNOT CONNECTED"));
    }
    p.end();
    std::vector<std::uint32_t> out(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
      // Format_ARGB32 has the same 0xAARRGGBB layout as Argb, so rows copy unconverted.
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      std::copy(row, row + image.width(), out.begin() + std::ptrdiff_t(y) * image.width());
    }
    return out;
  }();
  return picture;
}

}  // namespace gx
