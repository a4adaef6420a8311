#pragma once
// Raster images a host keeps in the engine to draw into its windows while they
// paint: a picture with rows stored bottom-up and padded to 4 bytes, 24 bits per
// pixel (8 bits with a grey palette after ToGray), and a draw mode that applies to
// the next drawing only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/view/pixel_types.h"
#include "shared/geometry/ge_point.h"
#include "shared/util/qv_list.h"
#include "shared/util/qv_object.h"

class CPaintImage : public CQvObject {
 public:
  static constexpr std::int16_t kSignature = 8735;  // GXSIG_PAINTIMAGE
  static constexpr std::size_t kMaxFileName = 255;
  enum DrawMode : int { kPlain = 0, kTransparent = 1, kBlended = 2 };

  /// A new image of 100 x 100 pixels at 24 bits, registered as a live handle.
  explicit CPaintImage(std::int32_t id);
  ~CPaintImage() override;
  CPaintImage(const CPaintImage&) = delete;
  CPaintImage& operator=(const CPaintImage&) = delete;

  std::int32_t Id() const { return static_cast<std::int32_t>(key); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitsPerPixel() const { return bitsPerPixel_; }
  /// Bytes of one stored row (a multiple of 4).
  int RowSize() const { return RowSizeFor(width_, bitsPerPixel_); }
  static int RowSizeFor(int width, int bitsPerPixel) { return (width * bitsPerPixel + 31) / 32 * 4; }
  const std::vector<std::uint8_t>& Bits() const { return bits_; }

  /// A blank (black) picture of the size at 24 bits; false (picture kept) for a
  /// side below 2 or a picture too large to hold.
  bool Create(int width, int height);
  /// Reads a picture file; false (picture kept) when it cannot be read.
  bool Load(std::u16string_view path);
  /// Takes a copy of another image's picture (not its draw mode).
  void CopyPicture(const CPaintImage& source);
  /// Writes one pixel of a 24-bit picture; y 0 is the first stored row.
  bool SetPixel(int x, int y, int red, int green, int blue);
  /// Resamples to the size (both above 1); the filter 0 takes the nearest pixel,
  /// any other filters smoothly.
  bool Resize(int width, int height, int filter);
  /// To 8 bits with a grey palette.
  bool ToGray();
  /// Turned counter-clockwise by the angle (radians); the picture grows to the
  /// turned bounding box.
  bool Rotate(double angle);
  void Flip(bool horizontal, bool vertical);

  /// The picture as 0xAARRGGBB pixels, rows top-down, with the draw mode applied
  /// (the transparent colour's pixels clear, or every pixel at the alpha).
  std::vector<std::uint32_t> ToArgb() const;

  int drawMode = kPlain;
  GxRgb transparentColor = 0;
  int alpha = 255;
  std::u16string fileName;

 private:
  void Assign(int width, int height, int bitsPerPixel, std::vector<std::uint8_t> bits);
  std::uint32_t ArgbAt(int x, int storedRow) const;

  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 24;
  std::vector<std::uint8_t> bits_;
};

/// Every image added and not yet deleted, in creation order.
CQvList& PaintImages();
/// An image of the list, or null for anything else.
CPaintImage* FindPaintImage(void* handle);

/// The clip outline of a picture placed at (x, y) with size (w, h): the points of
/// a clip buffer (at least three, each in 0..1 both ways) mapped into the
/// rectangle and closed; empty when the buffer does not qualify, which means the
/// picture is drawn unclipped.
std::vector<CGePoint> ImageClipOutline(const std::vector<CGePoint>& unitPoints, double x, double y, double w,
                                       double h);
namespace gx {
/// Paint-image properties: 4001 id, 4401 file name, 4404 width, 4406 height.
int GetPaintImageProp(void* handle, int id, int type);

/// Reads the points of a point buffer handle (the point-buffer interface installs
/// it); false for a handle that is no point buffer.
using PointBufferReader = bool (*)(void* buffer, std::vector<CGePoint>& points);
void SetPointBufferReader(PointBufferReader reader);
PointBufferReader PointBufferReaderInUse();
}  // namespace gx
