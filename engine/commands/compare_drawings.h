#pragma once
// Comparing the drawing shown with another drawing file: both model spaces are
// rasterised tile by tile at a pixel size into one tiled raster picture, where
// pixels drawn in both are black, only in the shown drawing red, only in the other
// blue. The picture is saved beside the shown drawing's file and laid over the
// window.

#include <memory>
#include <string>
#include <string_view>

class CBriImage;
class GxDbBlock;
class GxDrawing;
class GxWindow;

namespace gx {

/// The two blocks over the union of their shown extents at the pixel size; null
/// when there is nothing to draw, the size is not positive or the picture would
/// exceed `maxPixels`.
std::unique_ptr<CBriImage> CompareToRaster(GxDbBlock* shown, GxDbBlock* other, double pixelSize,
                                           double maxPixels = 2e8);

/// Colours of the comparison picture (0xRRGGBB).
inline constexpr unsigned kCompareBoth = 0x000000;
inline constexpr unsigned kCompareOnlyShown = 0xFF0000;
inline constexpr unsigned kCompareOnlyOther = 0x0000FF;
inline constexpr unsigned kCompareNone = 0xFFFFFF;

/// The name of the result file: "<folder>/(<shown>) vs (<other>) .bri", the folder
/// of the shown drawing's file (of the other file when the shown one has none).
std::u16string ComparisonFileName(std::u16string_view shownFile, std::u16string_view otherFile);

/// Compares the shown block with the other drawing's first block at the pixel size
/// and shows how long it took ("It takes \n%d" milliseconds); false.
bool CompareTiming(GxWindow& window, GxDrawing& other, double pixelSize);

/// The picture laid over the window by its last comparison, or null.
const CBriImage* WindowComparisonImage(const GxWindow& window);

/// Installs the body of the comparison one-shot (model space only).
void RegisterCompareDrawings();
/// The pixel size offered next (remembered while the engine is loaded).
double RememberedComparePixel();
void ResetRememberedComparePixel();
/// The remembered pixel size as the comparison offers it: 7 decimals, trailing
/// zeros trimmed but one kept after the point ("1.0", "0.25").
std::u16string ComparePixelText(double pixel);

}  // namespace gx
