/*
 * Converts between numbers and dialog text, and remembers where dialogs were placed. The readers
 * cut the text to a field limit and then parse its leading number, giving 0 when there is none.
 * Places are kept by resource number in one static map until ForgetPlaces clears it.
 */
#include "engine/dialogs/dialog_frame.h"

#include <cstdlib>
#include <map>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "platform/core/text.h"

namespace gx::dlg {

std::u16string LengthText(double value, int precision) {
  return FormatDouble(value, precision, true, true, u'.');
}

std::u16string LengthText(const GxDrawing* drawing, double value) {
  // Without a drawing, four decimals are used.
  return LengthText(value, drawing ? drawing->linearPrec : 4);
}

std::u16string AngleText(const GxDrawing& drawing, double angle) { return drawing.FormatAngle(angle, -1, true); }

double AngleFromText(const GxDrawing& drawing, std::u16string_view text, std::size_t limit) {
  double angle = 0.0;
  if (!drawing.ParseAngle(text.substr(0, limit), angle)) return 0.0;
  return angle;
}

namespace {

std::string FieldBytes(std::u16string_view text, std::size_t limit) {
  std::string bytes;
  // A character outside ASCII becomes '?', which ends the number: "12€5" reads as 12.
  for (char16_t c : text.substr(0, limit)) bytes.push_back(c < 128 ? static_cast<char>(c) : '?');
  return bytes;
}

}  // namespace

bool ReadDouble(std::u16string_view text, double& out, std::size_t limit) {
  const std::string bytes = FieldBytes(text, limit);
  // sscanf("%lf") skips leading blanks and stops at the first character that does
  // not belong to the number; a text without one reads as 0.
  const char* begin = bytes.c_str();
  char* end = nullptr;
  const double v = platform::StrtodC(begin, &end);
  if (end == begin) {
    out = 0.0;
    return false;
  }
  out = v;
  return true;
}

bool ReadInt(std::u16string_view text, int& out, std::size_t limit) {
  const std::string bytes = FieldBytes(text, limit);
  const char* begin = bytes.c_str();
  char* end = nullptr;
  // Base 10 is fixed, so "010" is 10, and "12.7" stops at the point and gives 12.
  const long v = std::strtol(begin, &end, 10);
  if (end == begin) {
    out = 0;
    return false;
  }
  out = static_cast<int>(v);
  return true;
}

namespace {

// Rounds down for negative values too, where plain division rounds towards zero: -3 gives -2, not
// -1.
int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

std::map<int, DialogPlace>& Places() {
  static std::map<int, DialogPlace> places;
  return places;
}

}  // namespace

DialogPlace CentredPlace(int screenW, int screenH, int dialogW, int dialogH) {
  return {FloorHalf(screenW - dialogW), FloorHalf(screenH - dialogH)};
}

DialogPlace OpeningPlace(DialogPlace& memory, int screenW, int screenH, int dialogW, int dialogH) {
  // The centred place is stored at once, so later openings reuse it even if the sizes differ.
  if (!memory.Remembered()) memory = CentredPlace(screenW, screenH, dialogW, dialogH);
  return memory;
}

// Creates the entry on first use. The reference stays valid while other entries are added, but not
// after ForgetPlaces.
DialogPlace& PlaceOf(int resourceId) { return Places()[resourceId]; }

void ForgetPlaces() { Places().clear(); }

}  // namespace gx::dlg
