#pragma once
// The rules of the colour picker (dialog 1921) without widgets: the active and
// the new colour, switching between true and index colour, the typed text, and
// where the palette cells lie.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GxDrawing;

namespace gx::dlg {

/// One palette cell: its index and its filled rectangle (right and bottom excluded).
struct PaletteCell {
  int index = 0;
  int left = 0, top = 0, right = 0, bottom = 0;
  /// A point strictly inside: a point on the cell's edge selects nothing.
  bool StrictlyContains(int x, int y) const { return x > left && x < right && y > top && y < bottom; }
};

/// Cells of the large grid (indices 10 to 249: 24 columns, 10 rows) for a control
/// of w x h pixels.
std::vector<PaletteCell> MainGridCells(int w, int h);
/// Cells of the small grid: 1 to 9 along the top edge, 250 to 255 along the bottom.
std::vector<PaletteCell> SmallGridCells(int w, int h);
/// The index whose cell contains the point strictly, or 0.
int CellAt(const std::vector<PaletteCell>& cells, int x, int y);

class ColorPickerModel {
 public:
  ColorPickerModel(std::int32_t active, bool allowByLayer, std::uint32_t foreground)
      : active_(active), color_(active), allowByLayer_(allowByLayer), foreground_(foreground) {}

  std::int32_t Active() const { return active_; }
  std::int32_t Color() const { return color_; }
  bool IsIndexColor() const { return color_ < 0; }
  bool ByLayerAllowed() const { return allowByLayer_; }
  void SetColor(std::int32_t color) { color_ = color; }
  /// A palette cell clicked: index 1 to 255.
  void PickIndex(int index);

  /// Text of the field 113: "r, g, b", the index, "ByBlock", "ByLayer" or nothing.
  std::u16string FieldText() const;
  /// Label 107: "RGB: r, g, b" of an index colour, a single space for a true colour.
  std::u16string RgbLabel() const;
  /// RGB (0x00BBGGRR) that an index colour shows: ByBlock, ByLayer, 7, 258 and 259
  /// in the foreground colour, the others their palette entry.
  std::uint32_t IndexRgb(std::int32_t color) const;

  /// "True Color": from an index colour only; the index is kept for the way back.
  void ToTrueColor();
  /// "Index Color": from a true colour only; the last index comes back.
  void ToIndexColor();
  /// OK: the typed text (at most 18 characters) as a colour; false when it is none
  /// (or ByLayer/ByBlock where they are not allowed).
  bool Accept(std::u16string_view text);

 private:
  std::int32_t active_;
  std::int32_t color_;
  bool allowByLayer_;
  std::uint32_t foreground_;
  int lastIndex_ = 7;
};

}  // namespace gx::dlg
