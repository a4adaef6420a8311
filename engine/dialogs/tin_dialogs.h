#pragma once
// The surface dialogs of the view window: the colour fill picture, the isoline
// settings, the display properties and the point editors. Each keeps its rules in
// a plain class the tests drive without widgets.

#include <cstdint>
#include <string>
#include <string_view>

class GxWindow;
class QWidget;

namespace gx::tin {
class CTinModel;
class CTinPoint;
}  // namespace gx::tin

namespace gx::dlg {

/// The fill picture's band step and pixel size as the fill dialog checks them.
class TinFillModel {
 public:
  /// Pictures above this many pixels are refused: they could not be held in memory.
  static constexpr double kMostPixels = 200e6;

  TinFillModel(const double extents[6], double dz, double pixelSize);
  /// Reads a typed band step; true when it gives fewer than 256 colours.
  bool SetDz(std::u16string_view text);
  /// Reads a typed pixel size; true when the picture is at least 100 pixels wide.
  bool SetPixelSize(std::u16string_view text);
  bool CanCreate() const { return dzValid_ && pixelValid_; }
  /// True when the picture the values give is beyond the pixel limit.
  bool TooLarge() const;

  std::u16string DzText() const;
  std::u16string PixelText() const;
  std::u16string ZRangeText() const;
  std::u16string MinDzText() const;
  std::u16string XRangeText() const;
  std::u16string YRangeText() const;
  std::u16string ColoursText() const;
  std::u16string DimensionsText() const;

  double Dz() const { return dz_; }
  double PixelSize() const { return pixel_; }
  int Colours() const { return colours_; }
  std::int64_t WidthPx() const { return width_; }
  std::int64_t HeightPx() const { return height_; }

 private:
  double ext_[6];
  double dz_;
  double pixel_;
  bool dzValid_ = true;
  bool pixelValid_ = true;
  int colours_ = 0;
  std::int64_t width_ = 0, height_ = 0;
};

/// The fill dialog: true when confirmed (whether a picture could be made or not).
bool TinFillDialog(GxWindow& window, QWidget* parent = nullptr);

/// What "Generate" stores: a bold step outside 2..10 and a step of 0 or below keep
/// the model's values; the base is taken as typed.
void ConfirmTinIsolines(gx::tin::CTinModel& model, std::u16string_view base, std::u16string_view step,
                        std::u16string_view bold, bool smooth);
/// The isolines dialog: true when confirmed; the isolines are then regenerated.
bool TinIsolinesDialog(GxWindow& window, QWidget* parent = nullptr);

/// The thirteen display flags and nine colours the properties dialog edits.
struct TinPropsValues {
  /// Display flag numbers in the order of the check boxes.
  static constexpr int kFlags[13] = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16};
  /// Model colour numbers of the swatches after the point colour, then colour 2.
  static constexpr int kColours[8] = {1, 3, 4, 5, 6, 7, 8, 2};
  bool flags[13] = {};
  std::uint32_t pointColour = 255;
  std::uint32_t colours[8] = {};

  static TinPropsValues Of(const gx::tin::CTinModel& model);
  void StoreInto(gx::tin::CTinModel& model) const;
};
/// The properties dialog: true when confirmed (flags and colours written back).
bool TinPropertiesDialog(GxWindow& window);

/// Where the point dialog opens: 30 left and 20 above the pick, pulled 3 pixels
/// inside the right and bottom edges of the bounds when it would cross them.
void TinPointPlace(int pickX, int pickY, int width, int height, int boundsRight, int boundsBottom, int& x, int& y);
/// The point dialog at a pick (screen pixels): true when confirmed; the point's x,
/// y and z are then replaced.
bool TinPointDialog(GxWindow& window, int pickX, int pickY, gx::tin::CTinPoint& point);

/// What the fields dialog stores: the data lines (only when the point's data
/// splits), the image file cut to 31 characters and the model's images folder.
void ApplyTinPointFields(gx::tin::CTinModel& model, gx::tin::CTinPoint& point, const std::u16string lines[10],
                         std::u16string_view imagesFolder, std::u16string_view imageFile);
/// The fields dialog with its top-left corner at the point; true when confirmed.
bool TinPointFieldsDialog(QWidget* owner, int x, int y, gx::tin::CTinPoint& point);


}  // namespace gx::dlg
