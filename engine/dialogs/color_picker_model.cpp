/*
 * Turns clicks, typed text and mode switches into one packed colour value, whose sign tells the
 * two kinds apart: negative is an index colour with its number in the low 31 bits, the rest is
 * true colour 0x00BBGGRR. A click goes through the grid cells and CellAt to PickIndex, typed text
 * through Accept. The model remembers the last index across a switch to true colour.
 */
#include "engine/dialogs/color_picker_model.h"

#include "engine/database/db_constants.h"
#include "engine/database/db_helpers.h"
#include "engine/database/palette.h"

namespace gx::dlg {

namespace {

int PaletteNumber(std::int32_t color) { return static_cast<int>(static_cast<std::uint32_t>(color) & 0x7FFFFFFFu); }

std::u16string Num(unsigned v) {
  std::u16string out;
  for (char c : std::to_string(v)) out.push_back(static_cast<char16_t>(c));
  return out;
}

}  // namespace

std::vector<PaletteCell> MainGridCells(int w, int h) {
  // Each column runs from the darker even indices at the top to the odd ones at
  // the bottom, as the colour index wheel is laid out.
  static constexpr int kRowOffsets[10] = {8, 6, 4, 2, 0, 1, 3, 5, 7, 9};
  // Whole-pixel steps: 363 x 143 gives 15 x 14, and pixels left over stay unused at the right and
  // bottom.
  const int dx = (w - 3) / 24;
  const int dy = (h - 3) / 10;
  std::vector<PaletteCell> cells;
  for (int k = 0; k < 24; ++k)
    for (int r = 0; r < 10; ++r) {
      const int left = 2 + k * dx, top = 2 + r * dy;
      cells.push_back({10 * k + 10 + kRowOffsets[r], left, top, left + dx - 1, top + dy - 1});
    }
  return cells;
}

std::vector<PaletteCell> SmallGridCells(int w, int h) {
  const int dx = (w - 3) / 9;
  // Both bands take three sevenths of the height, which leaves a gap between them: h = 45 gives dy
  // = 18, rows 2 to 19 and 25 to 42.
  const int dy = ((h - 3) / 7) * 3;
  std::vector<PaletteCell> cells;
  for (int i = 0; i < 9; ++i) cells.push_back({i + 1, 2 + i * dx, 2, 2 + i * dx + dx - 1, 2 + dy - 1});
  const int bottom = h - 2 - dy;
  for (int i = 0; i < 6; ++i) cells.push_back({250 + i, 2 + i * dx, bottom, 2 + i * dx + dx - 1, bottom + dy - 1});
  return cells;
}

int CellAt(const std::vector<PaletteCell>& cells, int x, int y) {
  for (const PaletteCell& c : cells)
    if (c.StrictlyContains(x, y)) return c.index;
  return 0;
}

void ColorPickerModel::PickIndex(int index) {
  // CellAt's 0 for a miss falls outside the range, so such a click keeps the colour.
  if (index >= 1 && index <= 255) color_ = gx::PaletteColor(index);
}

std::u16string ColorPickerModel::FieldText() const {
  if (color_ >= 0) return ColorToStr(color_);
  const int n = PaletteNumber(color_);
  if (n == 0) return u"ByBlock";
  if (n == 256) return u"ByLayer";
  if (n >= 1 && n <= 255) return Num(static_cast<unsigned>(n));
  return {};
}

std::uint32_t ColorPickerModel::IndexRgb(std::int32_t color) const {
  const int n = PaletteNumber(color);
  if (n == 0 || n == 7 || n == 256 || n == 258 || n == 259) return foreground_ & 0xFFFFFFu;
  return PaletteEntry(n);
}

std::u16string ColorPickerModel::RgbLabel() const {
  if (color_ >= 0) return u" ";
  const std::uint32_t rgb = IndexRgb(color_);
  return u"RGB: " + Num(rgb & 0xFF) + u", " + Num((rgb >> 8) & 0xFF) + u", " + Num((rgb >> 16) & 0xFF);
}

void ColorPickerModel::ToTrueColor() {
  if (color_ >= 0) return;
  const int n = PaletteNumber(color_);
  // Must run before color_ is overwritten. Numbers above 256, such as 258, are kept as 0.
  lastIndex_ = n <= 256 ? n : 0;
  color_ = static_cast<std::int32_t>(IndexRgb(color_));
}

void ColorPickerModel::ToIndexColor() {
  if (color_ < 0) return;
  color_ = lastIndex_ == 256 ? gx::kColorByLayer : gx::PaletteColor(lastIndex_);
}

bool ColorPickerModel::Accept(std::u16string_view text) {
  // Parsing into a local leaves color_ untouched when the text is refused.
  std::int32_t out = 0;
  if (!ColorFromStr(out, text.substr(0, 18), allowByLayer_)) return false;
  color_ = out;
  return true;
}

}  // namespace gx::dlg
