/*
 * Builds the cursor texts for lengths, points and segments, and reads a number back from a typed
 * line. The labels nest: a segment label holds a point label, which holds two lengths, so the
 * fallback for a missing drawing sits in one place for every length.
 */
#include "engine/commands/command_labels.h"

#include <cmath>
#include <cstdlib>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "shared/util/qv_str.h"
#include "platform/core/text.h"

std::u16string LengthText(const GxDrawing* drawing, double value) {
  return drawing ? drawing->FormatLength(value) : FormatDouble(value, 4);
}

std::u16string PointLabel(const GxDrawing* drawing, const CGePoint& p) {
  return LengthText(drawing, p.x) + u", " + LengthText(drawing, p.y);
}

std::u16string SegmentLabel(const GxDrawing* drawing, const CGePoint& base, const CGePoint& p) {
  const double angle = std::atan2(p.y - base.y, p.x - base.x);
  const std::u16string a = drawing ? drawing->FormatAngle(angle) : FormatDouble(angle * 180.0 / M_PI, 0);
  return PointLabel(drawing, p) + u" [ L=" + LengthText(drawing, base.DistanceTo(p)) + u"  A=" + a + u" ]";
}

std::u16string TrimmedDecimals(double value, int decimals) { return FormatDouble(value, decimals); }

double FullTurn(double radians) {
  constexpr double kTurn = 6.283185307179586;
  // fmod keeps the sign of its input: -450 degrees becomes -90, and the added turn makes it 270.
  radians = std::fmod(radians, kTurn);
  return radians < 0 ? radians + kTurn : radians;
}

bool LeadingNumber(std::u16string_view text, double& value) {
  const std::string narrow = CQvStr::ToUtf8(text.substr(0, 62));
  const char* begin = narrow.c_str();
  char* end = nullptr;
  // The end pointer stays at the start when no number was read, so "abc" answers false and "12abc"
  // gives 12.
  value = platform::StrtodC(begin, &end);
  return end != begin;
}
