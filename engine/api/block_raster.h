#pragma once
// Pictures of blocks for the comparison and rasterising exports. Drawing needs a
// window of the view, which sits above the interface, so the view installs the
// service at start-up; without it (a host that loaded no view) every picture fails
// and the comparison reports that no window could be made.

#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/geometry/ge_extents.h"

class GxDbBlock;

namespace gx {

/// One bit per pixel, the top row first, rows padded to whole 32-bit words, bit 7
/// of a byte its leftmost pixel.
struct MonoPicture {
  int width = 0;
  int height = 0;
  int stride = 0;
  std::vector<std::uint8_t> bits;
};

/// 24-bit colour: pixels 0x00RRGGBB, the top row first.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

class BlockRasterService {
 public:
  virtual ~BlockRasterService() = default;

  enum class CompareOutcome { kSame, kDifferent, kNoWindow, kNoPicture };
  /// In a temporary window of the size showing block B, draws A and then B over the
  /// box of each one's shown entities at the pixel size and compares the two
  /// pictures. kNoPicture when a picture cannot be drawn (too many pixels).
  virtual CompareOutcome Compare(GxDbBlock* a, GxDbBlock* b, int windowWidth, int windowHeight, double pixelSize,
                                 MonoPicture* difference) = 0;
  /// The block over the rectangle at the pixel size (size = rectangle / pixel size
  /// + 0.5) in a temporary window of the given size, the block's saved view kept.
  virtual bool Render(GxDbBlock* block, const GxExtents& rect, int windowWidth, int windowHeight, double pixelSize,
                      RgbPicture& out) = 0;
  /// Writes a picture to an image file of the path's type; false when it cannot.
  virtual bool Save(const RgbPicture& picture, double pixelSize, std::u16string_view path) = 0;
  /// The block's shown entities over the box as a 1-bit picture (drawn pixels set).
  virtual bool RenderMono(GxDbBlock* block, const GxExtents& box, int windowWidth, int windowHeight,
                          double pixelSize, MonoPicture& out) = 0;
  virtual bool SaveMono(const MonoPicture& picture, double pixelSize, std::u16string_view path) = 0;
};

/// The installed service, or null.
BlockRasterService* BlockRaster();
/// Installs a service (not owned); null removes it.
void SetBlockRaster(BlockRasterService* service);

}  // namespace gx
