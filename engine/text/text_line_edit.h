#pragma once
// The setters of a line placement that the single-line text and the attribute
// definition share. Each refuses a value out of its range (false, nothing
// changed), takes an equal value as done, and otherwise stores it, reports it
// under the entity's own property id and marks the extents stale.

#include <cstdint>
#include <string_view>

#include "engine/text/text.h"

class GxDbEntity;
class GxDbTextStyle;
class GxDrawing;

/// The property ids under which an entity reports its line fields.
struct GxTextLineIds {
  int style;
  int align;
  int height;
  int posX;
  int posY;
  int widthFactor;
  int rotation;
  int oblique;
  int alignX;
  int alignY;
  int upsideDown;
  int backward;
};

namespace gx::text {

/// Oblique angles beyond 70 degrees either way are refused.
inline constexpr double kMaxTextOblique = 1.2217304763960306;

bool SetLineAlign(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, int code);
/// -50 and above (negative: a screen label); NaN refused.
bool SetLineHeight(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, double height);
/// The origin moves with the insertion point.
bool SetLinePosition(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, const CGePoint& p);
bool SetLineAlignPoint(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, const CGePoint& p);
/// 0 (the style's) or 0.05..20.
bool SetLineWidthFactor(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, double factor);
/// Stored normalised to [0, 2 pi).
bool SetLineRotation(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, double angle);
bool SetLineOblique(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, double angle);
/// The mirroring flags are reported even in a silent block: they change what the
/// host sees drawn.
bool SetLineFlag(GxDbEntity& e, GxTextLine& line, int id, std::uint8_t bit, bool on);
/// Sets the style, reported even in a silent block (old and new style id); an
/// outline style first clears the mirroring, which outline faces cannot draw.
bool SetLineStyle(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, GxDbTextStyle*& field,
                  GxDbTextStyle* style);
/// After a transform: reports the placement fields that differ from `old` and
/// marks the entity changed, unless its block is silent.
void ReportLineChanges(GxDbEntity& e, const GxTextLine& old, const GxTextLine& now, const GxTextLineIds& ids);

/// A text style of the entity's drawing by name (case ignored) or by serial
/// number; null when none.
GxDbTextStyle* TextStyleByName(const GxDbEntity& e, std::u16string_view name);

/// A text's own value, or its style's while the own one is 0 and a style is set
/// (`own` asks for the own value alone).
inline double OwnOrStyle(double value, const GxDbTextStyle* style, double styleValue, bool own) {
  return own || value != 0.0 || !style ? value : styleValue;
}

/// True for a text of blanks only (or none).
bool IsBlankText(std::u16string_view text);

/// A text copied in from another drawing takes this drawing's record of its style
/// (made when missing). False when no record can be had.
bool RebindTextStyle(GxDbTextStyle*& style, GxDrawing* source, GxDrawing* target);
GxDbTextStyle* TextStyleBySerial(const GxDbEntity& e, std::uint64_t serial);

}  // namespace gx::text
