/*
 * Runs the interactive comparison of the window's model space with a second drawing loaded from
 * disk. Compare drives it: it checks the block, loads the file, asks for a pixel size, has
 * CompareToRaster build the tiled image, saves that image and then hands it to the window. The
 * image ends up in a ComparisonPicture owned by the map behind Pictures(), while the window holds
 * a raw pointer to it, so the window must be detached before a map entry is replaced or erased.
 * The pixel size is kept in one global shared by all windows.
 */
#include "engine/commands/compare_drawings.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/drawing_dialogs.h"
#include "engine/database/block.h"
#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/entity.h"
#include "engine/database/layer_tables.h"
#include "engine/raster/bri_image.h"
#include "engine/view/entity_sources.h"
#include "engine/view/message_box.h"
#include "engine/view/paint_device.h"
#include "engine/view/progress_box.h"
#include "engine/view/prompt_services.h"
#include "engine/view/view_command.h"
#include "engine/view/window.h"
#include "shared/util/qv_str.h"
#include "platform/core/text.h"

namespace gx {
namespace {

constexpr double kFirstComparePixel = 0.1;
// Size of a pixel in drawing units. Compare overwrites it only with a positive finite answer, so a
// cancelled or unusable entry keeps the earlier size.
double g_comparePixel = kFirstComparePixel;

// Unites the extents of the entities that count as visible. When `any` comes back false the
// returned box holds no measured extents, so callers must test the flag before using it.
GxExtents ShownExtents(GxDbBlock* b, bool& any) {
  GxExtents box;
  any = false;
  for (GxDbEntity* e = b->FirstEntity(); e; e = GxDbBlock::NextOf(e)) {
    if (e->flags & (gx::kEntErased | gx::kEntHidden)) continue;
    // A construction line has no ends, so its extents would say nothing useful about the size of
    // the drawing.
    if (e->TypeCode() == gx::kTypeXline || e->TypeCode() == gx::kTypeClipRect) continue;
    if (e->layer && e->layer->IsOff()) continue;
    // Extents of a changed entity may be stale, so they are recomputed before being read.
    if (e->flags & gx::kEntChanged) e->UpdateExtents();
    const GxExtents& x = e->extents;
    // The first entity replaces the box instead of being united with it; otherwise the default box
    // would leak into the result.
    box = any ? GxExtents{std::min(box.xMin, x.xMin), std::min(box.yMin, x.yMin), std::max(box.xMax, x.xMax),
                          std::max(box.yMax, x.yMax)}
              : x;
    any = true;
  }
  return box;
}

// The picture of a comparison, drawn tile by tile under the entities.
class ComparisonPicture : public GxBigRasterPicture {
 public:
  explicit ComparisonPicture(std::unique_ptr<CBriImage> image) : image_(std::move(image)) {}
  void Draw(GxPaintDevice& dc, const GxExtents& view, GxWindow& w) const override {
    const CBriImage::Level& l0 = image_->levels[0];
    // Side of a tile in drawing units. Tile (r, c) starts at the origin plus c sides to the right
    // and r sides up.
    const double side = CBriImage::kTilePixels * image_->pixelSize;
    std::vector<std::uint32_t> pixels;
    for (std::uint64_t r = 0; r < l0.rows; ++r) {
      for (std::uint64_t c = 0; c < l0.cols; ++c) {
        const GxExtents rect{image_->originX + c * side, image_->originY + r * side, image_->originX + (c + 1) * side,
                             image_->originY + (r + 1) * side};
        // Tiles wholly outside the view are skipped before any pixel is converted; a tile that
        // merely touches the edge is still drawn.
        if (rect.xMax < view.xMin || rect.xMin > view.xMax || rect.yMax < view.yMin || rect.yMin > view.yMax) continue;
        const CQvDib* tile = l0.tiles[r * l0.cols + c].get();
        // CompareToRaster stores no tile where both drawings are empty, so a null here is normal
        // and leaves the window's background as it is.
        if (!tile) continue;
        const int n = CBriImage::kTilePixels;
        // The buffer is reused from tile to tile, so the pointer put in the image view below is
        // good only until the next pass.
        pixels.assign(static_cast<std::size_t>(n) * n, 0);
        // The tile's rows go upward; the device takes the top row first.
        for (int y = 0; y < n; ++y) {
          for (int x = 0; x < n; ++x) {
            std::uint8_t red = 0, green = 0, blue = 0;
            tile->GetPixel24(x, y, red, green, blue);
            // Packs the colour as 0xAARRGGBB with full alpha, so white areas of a stored tile are
            // opaque.
            pixels[static_cast<std::size_t>(n - 1 - y) * n + x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
          }
        }
        GxImageView v;
        v.pixels = pixels.data();
        v.width = v.height = v.stridePixels = n;
        w.DrawTile(dc, &v, rect, false, 0);
      }
    }
  }
  const CBriImage& Image() const { return *image_; }

 private:
  std::unique_ptr<CBriImage> image_;
};

// Owns the pictures, keyed by window address. Each is held through a unique_ptr, so the raw
// pointer given to a window stays valid while other entries come and go.
std::map<const GxWindow*, std::unique_ptr<ComparisonPicture>>& Pictures() {
  static std::map<const GxWindow*, std::unique_ptr<ComparisonPicture>> pictures;
  return pictures;
}

// Strips the folder, with either kind of slash, and the last extension only: "/work/a.b.drw" gives
// "a.b".
std::u16string BaseName(std::u16string_view path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  std::u16string name(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
  const std::size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name;
}

// Formats with seven decimals and trims: 0.1 goes from "0.1000000" to "0.1", and 2 goes from
// "2.0000000" through "2." to "2.0".
std::u16string SevenDecimals(double v) {
  std::string s = platform::FormatC("%.7f", v);
  // Trimmed as a length text: a whole number keeps ".0".
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.push_back('0');
  return std::u16string(s.begin(), s.end());
}

// Replaces the first %s by plain substitution rather than by a format call, so percent signs
// inside a file name come through unchanged.
std::u16string WithText(std::u16string text, std::u16string_view value) {
  const std::size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, value);
  return text;
}

// Body of the one-shot command. Mode 1 only measures the time at the remembered pixel size; other
// modes ask for a size and produce the picture. The result is true only when the image file was
// written.
bool Compare(GxWindow& w, int, int mode) {
  GxDrawing* d = w.GetDrawing();
  GxDbBlock* shown = w.CurrentBlock();
  w.CancelCommand(1);
  w.ClearInteraction(false);
  w.SetPrintPreview(false);
  w.SetCursorText(u"");
  // Outside model space the command also takes away an earlier comparison. The window lets go of
  // the pointer first, because erasing the entry destroys the picture.
  if (!d || !shown || shown != d->ModelSpace()) {
    w.SetComparisonPicture(nullptr);
    Pictures().erase(&w);
    return false;
  }
  std::u16string path;
  // Cancelling here, or failing to load the file, leaves an earlier comparison picture in place.
  if (!DrawingDialogs().OpenFile(w.View(), path)) return false;
  GxDrawing other;
  other.InitNew();
  if (!other.LoadFile(path)) return false;
  if (mode == 1) return CompareTiming(w, other, g_comparePixel);

  GxValueRequest r;
  r.title = u"Rasterization";
  r.prompt = u"Specify pixel size:";
  r.text = SevenDecimals(g_comparePixel);
  r.maxLength = 30;
  if (!ValueInputService().Ask(r)) return false;
  const double pixel = CQvStr::ToDouble(r.text);
  // Written as a negated test so that NaN is refused together with zero and negative sizes.
  if (!(pixel > 0) || !std::isfinite(pixel)) return false;
  g_comparePixel = pixel;

  std::unique_ptr<CBriImage> image;
  {
    CProgressBox box;
    box.Create(w.View(), 300, 100, u"Comparison is in progress...");
    w.comparisonRunning = true;
    // The flag is raised just for the rasterising. `other` is a local, so its model space must not
    // be used after this function returns; the image keeps its own pixels.
    image = CompareToRaster(shown, other.ModelSpace(), pixel);
    w.comparisonRunning = false;
    box.Close();
  }
  if (!image) {
    w.MsgBox(u"Nothing to compare at this pixel size", gx::kMbOk | gx::kMbIconError);
    return false;
  }
  const std::u16string file = ComparisonFileName(d->FileName(), path);
  bool saved = false;
  {
    CProgressBox box;
    box.Create(w.View(), 300, 100, u"Saving the comparison image...");
    saved = image->SaveFile(file);
    box.Close();
  }
  if (saved) w.MsgBox(WithText(u"The comparison result is written to the file\n%s", file), gx::kMbOk | gx::kMbIconInformation);
  else w.MsgBox(WithText(u"Can not write the file\n%s", file), gx::kMbOk | gx::kMbIconError);
  // Assigning to the slot destroys the window's previous picture, so the window is detached first.
  // This runs even when saving failed: the comparison is still shown.
  w.SetComparisonPicture(nullptr);
  auto& slot = Pictures()[&w];
  slot = std::make_unique<ComparisonPicture>(std::move(image));
  w.SetComparisonPicture(slot.get());
  w.Redraw();
  return saved;
}

}  // namespace

// Rasterises both blocks tile by tile over a common grid and merges each pair of monochrome tiles
// into one coloured tile. A failure on any tile drops the whole image.
std::unique_ptr<CBriImage> CompareToRaster(GxDbBlock* shown, GxDbBlock* other, double pixelSize, double maxPixels) {
  if (!shown || !other || !(pixelSize > 0) || !std::isfinite(pixelSize)) return nullptr;
  bool anyA = false, anyB = false;
  const GxExtents a = ShownExtents(shown, anyA);
  const GxExtents b = ShownExtents(other, anyB);
  if (!anyA && !anyB) return nullptr;
  const GxExtents box = !anyA ? b
                        : !anyB
                            ? a
                            : GxExtents{std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax),
                                        std::max(a.yMax, b.yMax)};
  // One pixel of margin round the drawings, and at least the picture's smallest size.
  const double width = std::max(8.0, std::ceil(box.Width() / pixelSize) + 2);
  const double height = std::max(8.0, std::ceil(box.Height() / pixelSize) + 2);
  // Checked in floating point before the casts to integers, so a tiny pixel size or infinite
  // extents end here instead of overflowing.
  if (!(width * height <= maxPixels)) return nullptr;
  auto image = std::make_unique<CBriImage>();
  const double x0 = box.xMin - pixelSize, y0 = box.yMin - pixelSize;
  if (!image->Create(x0, y0, pixelSize, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)))
    return nullptr;
  image->title = u"Comparison";
  // Declared before the hidden window, so it is destroyed after it and is still in force while
  // that window goes away.
  EventsOff quiet;
  GxWindow hidden;
  CBriImage::Level& l0 = image->levels[0];
  const int n = CBriImage::kTilePixels;
  const double side = n * pixelSize;
  for (std::uint64_t r = 0; r < l0.rows; ++r) {
    for (std::uint64_t c = 0; c < l0.cols; ++c) {
      const GxExtents rect{x0 + c * side, y0 + r * side, x0 + (c + 1) * side, y0 + (r + 1) * side};
      GxMonoBitmap ma, mb;
      if (!hidden.RenderBlockMono(rect, pixelSize, shown, ma) || !hidden.RenderBlockMono(rect, pixelSize, other, mb))
        return nullptr;
      if (ma.CountSet() == 0 && mb.CountSet() == 0) continue;  // an empty tile stays unstored
      std::unique_ptr<CQvDib> tile = CBriImage::NewTile(0, kCompareNone);
      if (!tile) return nullptr;
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
          // A bitmap may be smaller than the tile; pixels beyond its edge count as not drawn.
          const bool inA = x < ma.width && y < ma.height && ma.Get(x, y);
          const bool inB = x < mb.width && y < mb.height && mb.Get(x, y);
          const unsigned rgb = inA && inB ? kCompareBoth : inA ? kCompareOnlyShown : inB ? kCompareOnlyOther : kCompareNone;
          // Monochrome rows come top first; the tile's rows go upward.
          tile->SetPixel24(x, n - 1 - y, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
        }
      }
      l0.tiles[r * l0.cols + c] = std::move(tile);
    }
  }
  // Runs once level 0 holds its tiles, since they are the only picture data set here.
  image->BuildLevels();
  return image;
}

// Example: "/work/a.drw" and "/tmp/b.drw" give "/work/(a) vs (b) .bri". With an empty first name
// the result is "/tmp/() vs (b) .bri".
std::u16string ComparisonFileName(std::u16string_view shownFile, std::u16string_view otherFile) {
  // A drawing never saved has no folder: the result goes beside the other file.
  const std::u16string_view placed = shownFile.empty() ? otherFile : shownFile;
  const std::size_t slash = placed.find_last_of(u"/\\");
  std::u16string folder(slash == std::u16string_view::npos ? std::u16string_view() : placed.substr(0, slash + 1));
  return folder + u"(" + BaseName(shownFile) + u") vs (" + BaseName(otherFile) + u") .bri";
}

bool CompareTiming(GxWindow& window, GxDrawing& other, double pixelSize) {
  GxDbBlock* shown = window.CurrentBlock();
  GxDbBlock* first = other.ModelSpace();
  if (!shown || !first) return false;
  const auto start = std::chrono::steady_clock::now();
  {
    // The inner scope makes the measured time include tearing down the hidden window.
    EventsOff quiet;
    GxWindow hidden;
    hidden.CompareBlocks(shown, first, nullptr, pixelSize);
  }
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  const std::string digits = std::to_string(ms);
  MessageBoxService().Show(window.View(), u"It takes \n" + std::u16string(digits.begin(), digits.end()),
                           u"GxWindow::CmpDrwToBRI", gx::kMbOk | gx::kMbIconInformation);
  window.TakeFocus();
  return false;
}

// The map entry alone is not enough: the window must still point at that same picture, so an entry
// left behind after the window was given another picture, or none, yields null.
const CBriImage* WindowComparisonImage(const GxWindow& window) {
  const auto it = Pictures().find(&window);
  return it != Pictures().end() && it->second && window.ComparisonPicture() == it->second.get() ? &it->second->Image()
                                                                                              : nullptr;
}

void RegisterCompareDrawings() { RegisterOneShotBody(356, &Compare); }
double RememberedComparePixel() { return g_comparePixel; }
void ResetRememberedComparePixel() { g_comparePixel = kFirstComparePixel; }

std::u16string ComparePixelText(double pixel) { return SevenDecimals(pixel); }

}  // namespace gx
