#pragma once
// CBriImage: a large raster picture laid over drawing coordinates, cut into
// 1350-pixel square tiles kept at three resolutions (full, a third, a ninth) so a
// zoomed-out view draws few tiles; read from and written to BRI tile files.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/raster/dib.h"

namespace gx::tin {
class CTinModel;
}
class GxPaintDevice;
class GxWindow;
struct GxExtents;
struct GxInsertXform;

class CBriImage {
 public:
  static constexpr int kTilePixels = 1350;
  static constexpr std::uint32_t kTileBytes = 5470200;   // 4052-byte rows * 1350
  static constexpr std::uint32_t kPackBuffer = 5472900;  // zlib's bound for one tile
  static constexpr std::uint32_t kRecordBytes = 72;
  static constexpr std::uint32_t kFileVersion = 1;

  /// Progress: 200 before opening, 201 with the running tile count, 202 at the end.
  using Progress = void (*)(int code, std::uint64_t value, void* user);

  struct Level {
    std::vector<std::unique_ptr<CQvDib>> tiles;  // row-major, rows upward; null: empty
    std::uint64_t cols = 0;
    std::uint64_t rows = 0;
  };

  CBriImage() { Clear(); }
  CBriImage(const CBriImage&) = delete;
  CBriImage& operator=(const CBriImage&) = delete;

  /// Empties everything but the transparent setting, its colour and the version.
  void Clear();
  /// Reads a BRI file. A missing file or a wrong tag or version leaves the image as
  /// it was; anything wrong later leaves it empty.
  bool Read(std::u16string_view path, Progress progress = nullptr, void* user = nullptr);
  bool SaveFile(std::u16string_view path) const;
  /// An image of widthPx x heightPx pixels with its level-0 tiles allocated empty
  /// (callers fill them); false for sizes below 8 pixels.
  bool Create(double x, double y, double pixelSize, std::uint64_t widthPx, std::uint64_t heightPx);
  /// The surface's colour fill over the rectangle (x0, y0)-(x1, y1) at pixel size
  /// `p`: tiles that no triangle's box reaches, or in which no pixel got a colour,
  /// stay empty. Progress: 200 with the tile count, 201 after each tile, 202 at the
  /// end. False (nothing kept) below 8 pixels either way or when no tile met a
  /// triangle.
  bool CreateFromTin(const gx::tin::CTinModel& model, double x0, double y0, double x1, double y1, double p,
                     Progress progress = nullptr, void* user = nullptr);
  /// Rebuilds levels 1 and 2 from level 0 (empty without the image library).
  void BuildLevels();
  /// The image's rectangle in drawing units, min then max.
  void GetExtents(double& x0, double& y0, double& x1, double& y1) const;
  /// Draws the tiles of the level that suits `view` (drawing units) which reach into
  /// it, through the window's mapping, with outlines when `frame` (defined with the
  /// view, which owns the device and the window). Inside references `chain` maps the
  /// image's units to the view's; `view` stays in the image's own units.
  void Draw(GxPaintDevice& dc, const GxExtents& view, bool frame, GxWindow& window,
            const GxInsertXform* chain = nullptr) const;
  /// The level (0, 1, 2) a view of `area` square drawing units draws.
  int LevelForArea(double area) const;

  /// A 24-bit 1350-pixel tile ready for pixels, carrying the draw mode and colour.
  static std::unique_ptr<CQvDib> NewTile(std::uint32_t drawMode, std::uint32_t transparentColour);

  std::u16string fileName;
  std::uint32_t version = 0;
  std::u16string title;
  double originX = 0, originY = 0;
  double pixelSize = 0;
  std::uint64_t widthPx = 0, heightPx = 0;
  Level levels[3];
  bool transparent = true;
  std::uint32_t transparentColour = 0;
  bool loaded = false;
  double fillParameter = 0;
};
