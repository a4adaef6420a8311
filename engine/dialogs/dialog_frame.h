#pragma once
// What every engine dialog shares and needs no window for: number and angle texts
// of edit fields, reading fields back, and the remembered screen places.

#include <string>
#include <string_view>

class GxDrawing;

namespace gx::dlg {

/// End codes a dialog answers with: 1 confirms, everything else cancels.
inline constexpr int kEndOk = 1;
inline constexpr int kEndCancel = 2;
inline constexpr int kEndClosed = 0;

/// A length with `precision` decimals: 0 rounds half away from zero to an integer,
/// more than 8 (or negative) gives 8; trailing zeros go but one stays after the
/// point ("3.0"); the decimal separator is always '.'.
std::u16string LengthText(double value, int precision);
/// A length in the drawing's linear precision (4 without a drawing).
std::u16string LengthText(const GxDrawing* drawing, double value);
/// An angle field's text: relative to the drawing's base angle and direction,
/// normalised to one turn, in its angle unit and precision.
std::u16string AngleText(const GxDrawing& drawing, double angle);
/// A typed angle back to an absolute angle in radians.
double AngleFromText(const GxDrawing& drawing, std::u16string_view text, std::size_t limit = 62);

/// An ASCII text as the engine's UTF-16 text, byte for byte.
inline std::u16string Ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
  return out;
}

/// "%lf" of a field cut to `limit` characters; false (and 0) when it does not scan.
bool ReadDouble(std::u16string_view text, double& out, std::size_t limit = 63);
/// "%d" of a field; false (and 0) when it does not scan.
bool ReadInt(std::u16string_view text, int& out, std::size_t limit = 63);

/// Left and top of a dialog in screen pixels; below 0 in either: not remembered.
struct DialogPlace {
  int x = -1;
  int y = -1;
  bool Remembered() const { return x >= 0 && y >= 0; }
};

/// Centre of the screen for a dialog of the size, halves taken towards minus
/// infinity (a dialog larger than the screen gets a negative corner).
DialogPlace CentredPlace(int screenW, int screenH, int dialogW, int dialogH);
/// Where a dialog with memory opens: the remembered place, or the centre, which
/// is then remembered.
DialogPlace OpeningPlace(DialogPlace& memory, int screenW, int screenH, int dialogW, int dialogH);

/// The remembered place of a dialog kind (its resource number) while the library
/// stays loaded.
DialogPlace& PlaceOf(int resourceId);
/// Forgets every remembered place (the library's load stage).
void ForgetPlaces();

}  // namespace gx::dlg
