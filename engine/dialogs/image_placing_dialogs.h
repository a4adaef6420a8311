#pragma once
// The dialogs that place and adjust image references: Insert Image (1962) for the
// IMAGE command, Image Position (1963) for IMGPOS's typed target points, and
// Image Resolution (1964) for one-shot 331, which resamples one reference.

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/geometry/ge_point.h"

class GxDbImageRef;
class GxWindow;
struct GxImageInsertion;

namespace gx::dlg {

/// The other scale field after one was typed: pixels per unit from dpi and dpi
/// from pixels per unit (a drawing unit is a millimetre). A value strictly
/// between 0 and 100000 is taken (dpi updated) and the other field's text
/// returned; anything else leaves dpi and gives "*".
std::u16string PerUnitFromDpiText(std::u16string_view dpiText, double& dpi);
std::u16string DpiFromPerUnitText(std::u16string_view perUnitText, double& dpi);

/// The values of the resolution dialog and their edit rules.
struct ImageResolution {
  std::uint32_t ownWidth = 0, ownHeight = 0;  // the picture's own pixels (0 without)
  std::uint32_t pixelWidth = 0, pixelHeight = 0;
  double unitWidth = 0, unitHeight = 0;
  double pixelSize = 0;
  int method = 0;
  double placedWidth = 0, placedHeight = 0;  // at opening

  /// Each takes the typed field when it is in range and recomputes the others by
  /// the proportion flag; false (nothing changed) otherwise.
  bool EditPixelSize(std::u16string_view text);
  bool EditPixelWidth(std::u16string_view text, bool proportional);
  bool EditPixelHeight(std::u16string_view text, bool proportional);
  bool EditUnitWidth(std::u16string_view text, bool proportional);
  bool EditUnitHeight(std::u16string_view text, bool proportional);
  /// Back to the picture's own pixel size.
  void Origin();
  /// The method matters only when the pixels change.
  bool Resampled() const { return pixelWidth != ownWidth || pixelHeight != ownHeight; }
};

/// The values a reference opens the dialog with.
ImageResolution ResolutionOf(const GxDbImageRef& ref);
/// OK's step on the reference; false (nothing changed) without pixel sizes.
bool ApplyResolution(GxDbImageRef& ref, const ImageResolution& values);
/// "Constrain original proportions", on at library start, kept between openings.
bool& ResolutionProportional();

/// Insert Image: true when confirmed, the insertion record updated.
bool InsertImageDialog(GxWindow& window, GxImageInsertion& insertion);
/// Image Position: the two target points, written back only when confirmed.
bool DlgImagePosition(GxWindow& window, CGePoint& first, CGePoint& second);
/// Image Resolution: true when the reference was resampled.
bool DlgImageResolution(GxWindow& window, GxDbImageRef& ref);

/// Puts the image manager and these three dialogs behind IMAGE, IMGPOS and 331,
/// and the image open dialog behind gxImageLoad without a file name.
void InstallImageDialogs();

}  // namespace gx::dlg
