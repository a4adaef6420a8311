/*
 * Holds host pictures as padded rows of bytes and changes them in place. Size, depth and bytes are
 * replaced together, so the buffer keeps matching the dimensions that the index arithmetic relies
 * on. Scaling and turning go out through top-down 32-bit pixels to Qt and come back as 24-bit
 * rows, after which a grey picture is made grey again. Drawing takes the same 32-bit conversion,
 * but with the draw mode applied. Handles from the host are looked up in the one shared list
 * before an image is touched.
 */
#include "engine/api/window/paint_image.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/api/prop_register.h"
#include "engine/core/object_registry.h"
#include "platform/core/paths.h"

namespace {

// Pictures above this many pixels are refused rather than risk an allocation the
// process cannot make (about 1.2 GB at 24 bits).
constexpr long long kMaxPixels = 400LL * 1000 * 1000;

// A QImage of the 24-bit picture, rows top-down.
QImage ToQImage(int w, int h, const std::vector<std::uint32_t>& argb) {
  // Expects exactly w * h pixels without padding; rows are copied one by one to where Qt keeps
  // each scan line.
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    std::memcpy(img.scanLine(y), argb.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w) * 4);
  return img;
}

// The rows of a QImage as a 24-bit picture, bottom-up, each padded to 4 bytes.
std::vector<std::uint8_t> To24Bits(const QImage& source) {
  const QImage img = source.convertToFormat(QImage::Format_RGB888);
  const int w = img.width();
  const int h = img.height();
  // For example, 5 pixels need 15 bytes and the row takes 16; the spare byte stays 0.
  const int row = CPaintImage::RowSizeFor(w, 24);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(row) * h, 0);
  for (int y = 0; y < h; ++y) {
    // Stored row 0 is the bottom of the picture, so it is read from Qt's last scan line.
    const uchar* src = img.constScanLine(h - 1 - y);
    std::uint8_t* dst = bits.data() + static_cast<std::size_t>(y) * row;
    for (int x = 0; x < w; ++x) {
      // Stored blue, green, red.
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return bits;
}

// The product is taken in 64 bits: 50000 x 50000 is 2.5 billion, which would overflow an int
// before it could be compared.
bool SizeOk(int w, int h) { return w >= 2 && h >= 2 && static_cast<long long>(w) * h <= kMaxPixels; }

}  // namespace

CPaintImage::CPaintImage(std::int32_t id) : CQvObject(0, kSignature, id) {
  // 100 x 100 passes the size check, so the image already has a picture when its handle is
  // registered.
  Create(100, 100);
  gx::RegisterObject(gx::ObjectKind::kPaintImage, this);
}

CPaintImage::~CPaintImage() { gx::UnregisterObject(gx::ObjectKind::kPaintImage, this); }

// The one place that sets size, depth and bytes. The buffer must hold RowSizeFor(width,
// bitsPerPixel) * height bytes, as the pixel access does not check it.
void CPaintImage::Assign(int width, int height, int bitsPerPixel, std::vector<std::uint8_t> bits) {
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  bits_ = std::move(bits);
}

bool CPaintImage::Create(int width, int height) {
  if (!SizeOk(width, height)) return false;
  Assign(width, height, 24, std::vector<std::uint8_t>(static_cast<std::size_t>(RowSizeFor(width, 24)) * height, 0));
  return true;
}

bool CPaintImage::Load(std::u16string_view path) {
  if (path.empty()) return false;
  // The path goes through UTF-8 because the platform's path mapping takes that form.
  const std::string utf8 = QString::fromUtf16(path.data(), static_cast<qsizetype>(path.size())).toStdString();
  const QString mapped = QString::fromStdString(platform::MapPath(utf8).string());
  QImage img(mapped);
  if (img.isNull() || !SizeOk(img.width(), img.height())) return false;
  // The picture becomes 24 bits even if the image was grey before. The file name field is left
  // alone; setting it is up to the caller.
  Assign(img.width(), img.height(), 24, To24Bits(img));
  return true;
}

void CPaintImage::CopyPicture(const CPaintImage& source) {
  if (&source == this) return;
  Assign(source.width_, source.height_, source.bitsPerPixel_, source.bits_);
}

bool CPaintImage::SetPixel(int x, int y, int red, int green, int blue) {
  // A grey picture is refused, since its pixels are one byte and the offset below counts three.
  if (bitsPerPixel_ != 24 || x < 0 || x >= width_ || y < 0 || y >= height_) return false;
  // In a picture 100 wide a row is 300 bytes, so pixel (2, 1) starts at 300 + 6 = 306. Colour
  // values keep just their low 8 bits: 256 is stored as 0.
  std::uint8_t* p = bits_.data() + static_cast<std::size_t>(y) * RowSize() + 3 * static_cast<std::size_t>(x);
  p[0] = static_cast<std::uint8_t>(blue);
  p[1] = static_cast<std::uint8_t>(green);
  p[2] = static_cast<std::uint8_t>(red);
  return true;
}

// Does no range check; the caller keeps x and storedRow inside the picture. A grey byte is
// repeated in all three channels, so 0x80 gives 0xFF808080.
std::uint32_t CPaintImage::ArgbAt(int x, int storedRow) const {
  const std::uint8_t* row = bits_.data() + static_cast<std::size_t>(storedRow) * RowSize();
  if (bitsPerPixel_ == 8) {
    const std::uint32_t g = row[x];
    return 0xFF000000u | (g << 16) | (g << 8) | g;
  }
  const std::uint8_t* p = row + 3 * static_cast<std::size_t>(x);
  return 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[0];
}

std::vector<std::uint32_t> CPaintImage::ToArgb() const {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width_) * height_);
  // The transparent colour is a stored colour 0x00BBGGRR; pixels are 0xAARRGGBB.
  const std::uint32_t key = ((transparentColor & 0xFF) << 16) | (transparentColor & 0xFF00) |
                            ((transparentColor >> 16) & 0xFF);
  const int a = std::clamp(alpha, 0, 255);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      // Output row 0 is the top of the picture, which is the last stored row.
      std::uint32_t px = ArgbAt(x, height_ - 1 - y);
      if (drawMode == kTransparent && (px & 0xFFFFFF) == key) {
        px = 0;
      } else if (drawMode == kBlended) {
        // Premultiplied-free: the painter blends by the alpha byte.
        px = (px & 0xFFFFFF) | (static_cast<std::uint32_t>(a) << 24);
      }
      out[static_cast<std::size_t>(y) * width_ + x] = px;
    }
  }
  return out;
}

bool CPaintImage::Resize(int width, int height, int filter) {
  if (width <= 1 || height <= 1 || !SizeOk(width, height)) return false;
  const bool gray = bitsPerPixel_ == 8;
  const int keepMode = drawMode;
  // The draw mode is switched off during the conversion. Otherwise pixels of the transparent
  // colour, or a blend's alpha, would get into the stored picture.
  drawMode = kPlain;
  const QImage img = ToQImage(width_, height_, ToArgb());
  drawMode = keepMode;
  const QImage scaled = img.scaled(width, height, Qt::IgnoreAspectRatio,
                                   filter == 0 ? Qt::FastTransformation : Qt::SmoothTransformation);
  if (scaled.isNull()) return false;
  Assign(width, height, 24, To24Bits(scaled));
  // Smooth scaling runs on 24 bits; equal channels give the same grey back, as the weights add up
  // to 1.
  if (gray) ToGray();
  return true;
}

bool CPaintImage::ToGray() {
  // Already grey counts as success. There is no way back: the colours are dropped when the 8-bit
  // rows replace the old ones.
  if (bitsPerPixel_ == 8) return true;
  const int row8 = RowSizeFor(width_, 8);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(row8) * height_, 0);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* src = bits_.data() + static_cast<std::size_t>(y) * RowSize();
    for (int x = 0; x < width_; ++x) {
      const std::uint8_t* p = src + 3 * static_cast<std::size_t>(x);
      // The usual luminance weights of red, green and blue.
      const double g = 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0];
      out[static_cast<std::size_t>(y) * row8 + x] = static_cast<std::uint8_t>(std::lround(g));
    }
  }
  Assign(width_, height_, 8, std::move(out));
  return true;
}

bool CPaintImage::Rotate(double angle) {
  const int keepMode = drawMode;
  drawMode = kPlain;
  const QImage img = ToQImage(width_, height_, ToArgb());
  drawMode = keepMode;
  // Counter-clockwise in the drawing is clockwise on the screen's y-down rows.
  QImage turned = img.transformed(QTransform().rotate(-angle * 180.0 / std::numbers::pi), Qt::SmoothTransformation);
  // The size is checked again because turning enlarges the picture: 100 x 100 turned by an eighth
  // of a circle needs about 142 x 142. On failure the old picture stays.
  if (turned.isNull() || !SizeOk(turned.width(), turned.height())) return false;
  // The corners the picture does not cover become black, as a 24-bit picture has no alpha.
  QImage opaque(turned.size(), QImage::Format_RGB32);
  opaque.fill(Qt::black);
  {
    // The inner block ends the painter before the image's rows are read below.
    QPainter painter(&opaque);
    painter.drawImage(0, 0, turned);
  }
  const bool gray = bitsPerPixel_ == 8;
  Assign(opaque.width(), opaque.height(), 24, To24Bits(opaque));
  if (gray) ToGray();
  return true;
}

void CPaintImage::Flip(bool horizontal, bool vertical) {
  if (!horizontal && !vertical) return;
  const int bytes = bitsPerPixel_ / 8;
  const int row = RowSize();
  // Written to a second buffer, as mirroring straight into the source would overwrite pixels still
  // to be read. Counting in bytes per pixel serves both depths.
  std::vector<std::uint8_t> out(bits_.size(), 0);
  for (int y = 0; y < height_; ++y) {
    const int sy = vertical ? height_ - 1 - y : y;
    for (int x = 0; x < width_; ++x) {
      const int sx = horizontal ? width_ - 1 - x : x;
      std::memcpy(out.data() + static_cast<std::size_t>(y) * row + static_cast<std::size_t>(x) * bytes,
                  bits_.data() + static_cast<std::size_t>(sy) * row + static_cast<std::size_t>(sx) * bytes,
                  static_cast<std::size_t>(bytes));
    }
  }
  bits_ = std::move(out);
}

CQvList& PaintImages() {
  static CQvList images;
  return images;
}

CPaintImage* FindPaintImage(void* handle) {
  // Membership in the list is the check: nothing is read through a foreign pointer.
  handle = gx::ResolveHandle(gx::ObjectKind::kPaintImage, handle);
  if (handle == nullptr) return nullptr;
  for (CQvObject* o = PaintImages().Head(); o; o = o->Next())
    if (o == handle) return static_cast<CPaintImage*>(o);
  return nullptr;
}

std::vector<CGePoint> ImageClipOutline(const std::vector<CGePoint>& unit, double x, double y, double w, double h) {
  if (unit.size() < 3) return {};
  // The test is written as a negation so that a NaN coordinate is rejected too.
  for (const CGePoint& p : unit)
    if (!(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1)) return {};
  std::vector<CGePoint> out;
  out.reserve(unit.size() + 1);
  // With x 10 and w 40, a unit x of 0.5 lands at 30. Repeating the first point then closes the
  // outline, so a triangle gives four points.
  for (const CGePoint& p : unit) out.push_back({x + p.x * w, y + p.y * h});
  out.push_back(out.front());
  return out;
}

namespace gx {
namespace {
// Null until a reader is installed; drawing then ignores the clip handle.
PointBufferReader g_pointBufferReader = nullptr;
}

void SetPointBufferReader(PointBufferReader reader) { g_pointBufferReader = reader; }
PointBufferReader PointBufferReaderInUse() { return g_pointBufferReader; }

int GetPaintImageProp(void* handle, int id, int type) {
  (void)type;
  const CPaintImage* image = FindPaintImage(handle);
  if (!image) return 0;
  // The value travels in the shared property register and the return value just says whether it
  // was set, so read it before another property call.
  GxPropRegister& reg = PropRegister();
  switch (id) {
    case 4001: reg.intValue = image->Id(); return 1;
    case 4401: reg.SetText(image->fileName); return 1;
    case 4404: reg.intValue = image->Width(); return 1;
    case 4406: reg.intValue = image->Height(); return 1;
    default: return 0;
  }
}

}  // namespace gx
