/*
 * Edits the placement fields of a text line on behalf of the entity that holds it. The caller
 * passes the entity, the line and its own property ids, so one set of functions can serve
 * different entity types. A setter returns false for a refused value and leaves the line
 * untouched; otherwise it stores the value and reports old and new under the caller's id. Nothing
 * here lays the line out again.
 */
#include "engine/text/text_line_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"

namespace gx::text {

// Asking for the current code succeeds without a report or a change mark. Suspended reports
// silence only the notification; the entity is still marked as changed.
bool SetLineAlign(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, int code) {
  if (!IsTextAlign(code)) return false;
  if (code == line.align) return true;
  const int old = line.align;
  line.align = static_cast<std::uint8_t>(code);
  if (!e.ReportsSuspended()) NotifyEntPropInt(e.Drawing(), &e, ids.align, old, code);
  e.MarkChanged();
  return true;
}

// NaN needs its own test because NaN < -50.0 is false. Negative heights down to -50 are accepted,
// since the sign selects a screen label.
bool SetLineHeight(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, double h) {
  if (std::isnan(h) || h < -50.0) return false;
  StoreReportedDouble(e, line.height, h, ids.height);
  return true;
}

bool SetLinePosition(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, const CGePoint& p) {
  if (p == line.insertion) return true;
  const CGePoint old = line.insertion;
  line.insertion = p;
  // The derived origin moves by the same vector, so it stays in step before the next layout:
  // moving the insertion from (0, 0) to (5, 2) takes an origin of (1, 1) to (6, 3). The alignment
  // point stays put.
  line.origin = {line.origin.x + p.x - old.x, line.origin.y + p.y - old.y};
  ReportDouble(&e, ids.posX, old.x, p.x);
  ReportDouble(&e, ids.posY, old.y, p.y);
  e.MarkChanged();
  return true;
}

bool SetLineAlignPoint(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, const CGePoint& p) {
  if (p == line.alignPoint) return true;
  const CGePoint old = line.alignPoint;
  line.alignPoint = p;
  ReportDouble(&e, ids.alignX, old.x, p.x);
  ReportDouble(&e, ids.alignY, old.y, p.y);
  e.MarkChanged();
  return true;
}

bool SetLineWidthFactor(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, double w) {
  // Zero is let through because it stands for the style's value. Written as a negated condition,
  // the test also refuses NaN, which fails every comparison.
  if (!(w == 0.0 || (w >= 0.05 && w <= 20.0))) return false;
  StoreReportedDouble(e, line.widthFactor, w, ids.widthFactor);
  return true;
}

// The angle is normalized before it is stored, so the report carries the normalized value too.
bool SetLineRotation(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, double angle) {
  StoreReportedDouble(e, line.rotation, NormalizeAngle(angle), ids.rotation);
  return true;
}

bool SetLineOblique(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, double angle) {
  // Negated so that NaN is refused as well.
  if (!(std::abs(angle) <= kMaxTextOblique)) return false;
  StoreReportedDouble(e, line.oblique, angle, ids.oblique);
  return true;
}

bool SetLineFlag(GxDbEntity& e, GxTextLine& line, int id, std::uint8_t bit, bool on) {
  if (on == ((line.textFlags & bit) != 0)) return true;
  line.textFlags = static_cast<std::uint8_t>(on ? line.textFlags | bit : line.textFlags & ~bit);
  // After the early return the old state is certain to be the opposite of the new one, so !on
  // serves as the old value.
  NotifyEntPropBool(e.Drawing(), &e, id, !on, on);
  e.flags |= gx::kEntChanged;
  return true;
}

// The field is the caller's own style pointer, replaced in place. A TrueType style first clears
// both mirroring flags, each with its own report if it was set, before the style change is
// reported. A null style is accepted and reported as id 0.
bool SetLineStyle(GxDbEntity& e, GxTextLine& line, const GxTextLineIds& ids, GxDbTextStyle*& field,
                  GxDbTextStyle* style) {
  if (style == field) return true;
  if (style && style->trueType) {
    SetLineFlag(e, line, ids.upsideDown, GxTextLine::kUpsideDown, false);
    SetLineFlag(e, line, ids.backward, GxTextLine::kBackward, false);
  }
  const std::int64_t oldId = field ? field->Id() : 0;
  field = style;
  NotifyEntPropRef(e.Drawing(), &e, ids.style, oldId, style ? style->Id() : 0);
  e.flags |= gx::kEntChanged;
  return true;
}

// For changes made to several fields at once, with the earlier line kept as a copy. While reports
// are suspended it returns before setting the changed flag, so the caller can't rely on it for
// that.
void ReportLineChanges(GxDbEntity& e, const GxTextLine& old, const GxTextLine& now, const GxTextLineIds& ids) {
  if (e.ReportsSuspended()) return;
  ReportDouble(&e, ids.posX, old.insertion.x, now.insertion.x);
  ReportDouble(&e, ids.posY, old.insertion.y, now.insertion.y);
  ReportDouble(&e, ids.alignX, old.alignPoint.x, now.alignPoint.x);
  ReportDouble(&e, ids.alignY, old.alignPoint.y, now.alignPoint.y);
  ReportDouble(&e, ids.height, old.height, now.height);
  ReportDouble(&e, ids.widthFactor, old.widthFactor, now.widthFactor);
  ReportDouble(&e, ids.rotation, old.rotation, now.rotation);
  e.flags |= gx::kEntChanged;
}

GxDbTextStyle* TextStyleByName(const GxDbEntity& e, std::u16string_view name) {
  GxDrawing* d = e.Drawing();
  return d ? static_cast<GxDbTextStyle*>(d->TextStyles().FindByName(name)) : nullptr;
}

GxDbTextStyle* TextStyleBySerial(const GxDbEntity& e, std::uint64_t serial) {
  GxDrawing* d = e.Drawing();
  return d ? static_cast<GxDbTextStyle*>(d->TextStyles().FindBySerial(serial)) : nullptr;
}

// Empty text counts as blank; a tab or any other character than the plain space does not.
bool IsBlankText(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c == u' '; });
}

// Swaps a style of the source drawing for its counterpart in the target. With no style, a missing
// drawing or the same drawing there is nothing to do, which counts as success. If the import
// yields null, the style is left null and the result is false.
bool RebindTextStyle(GxDbTextStyle*& style, GxDrawing* source, GxDrawing* target) {
  if (!source || !target || !style || source == target) return true;
  style = target->TextStyles().Import(*style);
  return style != nullptr;
}

}  // namespace gx::text
