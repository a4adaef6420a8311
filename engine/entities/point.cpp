/*
 * Implements the point entity: its file record, label, extents, hit tests, grips, transforms and
 * properties, followed by setters for point styles. With a style assigned, symbol, size and text
 * appearance come from the style, while the point keeps its own angles, label offset and text;
 * without one its own mode and size count. Most edits pass through setters that report the old and
 * new value, whereas loading and cloning write the fields directly. The label is laid out glyph by
 * glyph into a paint buffer, and extents and hit tests reset the shared buffer before they use it
 * that way.
 */
#include "engine/entities/point.h"

#include <cmath>
#include <cstring>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/label_font.h"
#include "shared/geometry/ge_extents.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {
// GetProp and SetProp pass ids below 5100 to the base class, so the ids of this entity have to
// stay above that.
enum PointProp : int {
  kStyle = 5101,
  kX = 5102,
  kY = 5103,
  kSize = 5104,
  kMode = 5105,
  kBlockAngle = 5106,
  kTextDx = 5107,
  kTextDy = 5108,
  kTextAngle = 5109,
  kText = 5110,
};

// Ids 1-4 of the rows without a style stand for these mode bits (text access only).
constexpr std::int32_t kModeBits[4] = {0x20, 0x40, 0x80, 0x100};
// Caps what a property read hands out, separately from the kMaxLabel limit that applies when the
// label is stored.
constexpr std::size_t kMaxRegisterText = 7999;

const GxPropRowDef kStyledRows[] = {
    {0, kPropTypeNone, u"PROP_PNT", 0, 0},
    {kX, kPropTypeDouble, u"PROP_POSX", kEditValue, 0},
    {kY, kPropTypeDouble, u"PROP_POSY", kEditValue, 0},
    {gx::kPropEntZ, kPropTypeDouble, u"PROP_Z", kEditValue, 0},
    {kStyle, kPropTypeInt64, u"PROP_PNTSTYLE", kEditChoice, 0},
    {kBlockAngle, kPropTypeDouble, u"PROP_PNT_BLKANG", kEditValue, 0},
    {kTextDx, kPropTypeDouble, u"PROP_PNT_TDX", kEditValue, 0},
    {kTextDy, kPropTypeDouble, u"PROP_PNT_TDY", kEditValue, 0},
    {kTextAngle, kPropTypeDouble, u"PROP_PNT_TANG", kEditValue, 0},
    {kText, kPropTypeStr, u"PROP_PNT_TEXT", kEditValue, 0},
};

// The last four rows each switch one flag bit of the mode, while the kMode row covers its low five
// bits.
const GxPropRowDef kPlainRows[] = {
    {0, kPropTypeNone, u"PROP_PNT", 0, 0},
    {kX, kPropTypeDouble, u"PROP_POSX", kEditValue, 0},
    {kY, kPropTypeDouble, u"PROP_POSY", kEditValue, 0},
    {gx::kPropEntZ, kPropTypeDouble, u"PROP_Z", kEditValue, 0},
    {kSize, kPropTypeDouble, u"PROP_PNT_SIZE", kEditValue, 0},
    {kMode, kPropTypeInt, u"PROP_PNT_MODE", kEditChoice, 0},
    {1, kPropTypeBool, u"PROP_PNT_CIRCLE", kEditTwoState, 0},
    {2, kPropTypeBool, u"PROP_PNT_SQUARE", kEditTwoState, 0},
    {3, kPropTypeBool, u"PROP_PNT_RHOMB", kEditTwoState, 0},
    {4, kPropTypeBool, u"PROP_PNT_FILLED", kEditTwoState, 0},
};
// Both tables are read with this one count, so they must keep the same number of rows.
constexpr int kRowCount = 10;

GxDbPntStyle* FindPntStyleById(GxDrawing* d, std::int64_t id) {
  return d ? static_cast<GxDbPntStyle*>(d->PntStyles().FindById(id)) : nullptr;
}
}  // namespace

// A new point takes the current point mode and size of its drawing; without a drawing the field
// defaults stay.
GxDbPoint::GxDbPoint(GxDbBlock* block) : GxDbEntity(block, 0, kTypePoint) {
  if (const GxDrawing* d = Drawing()) {
    mode = d->pointMode;
    size = d->pointSize;
  }
}

// ---- File record ---------------------------------------------------------------------------

bool GxDbPoint::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteDouble(x);
  s.WriteDouble(y);
  // An id of 0 marks a record without a style and decides which fields follow. LoadData branches
  // on the same id, so order and types have to match on both sides.
  s.WriteInt64(pntStyle ? pntStyle->Id() : 0);
  if (pntStyle) {
    s.WriteDouble(blockAngle);
    s.WriteDouble(labelDx);
    s.WriteDouble(labelDy);
    s.WriteDouble(labelAngle);
    s.WriteString(label);
  } else {
    s.WriteDouble(size);
    // Sixteen bits hold the symbol number in the low five bits and the flag bits up to 0x100.
    s.WriteInt16(static_cast<std::int16_t>(mode));
  }
  return !s.HasError();
}

// Reads three record layouts: version 74 and later as SaveData writes it, versions 41 to 73, and
// 40 or older. Fields that are no longer used are still consumed, so that the stream stands at the
// right place for whatever follows.
bool GxDbPoint::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  const int v = s.Version();
  char16_t text[kMaxLabel + 1];
  if (v >= 74) {
    std::int64_t styleId = 0;
    s.ReadDouble(x);
    s.ReadDouble(y);
    s.ReadInt64(styleId);
    pntStyle = nullptr;
    // The branch follows the stored id, not the pointer found for it. The label fields are in the
    // stream even when the style cannot be resolved, and leaving them unread would shift
    // everything after them.
    if (styleId != 0) {
      GxDrawing* d = Drawing();
      pntStyle = FindPntStyleById(d, styleId);
      // A style that is gone falls back to the table's first one.
      if (!pntStyle && d) pntStyle = static_cast<GxDbPntStyle*>(d->PntStyles().First());
      s.ReadDouble(blockAngle);
      s.ReadDouble(labelDx);
      s.ReadDouble(labelDy);
      s.ReadDouble(labelAngle);
      // The buffer has one element more than the longest label, for the terminator. When the read
      // fails the label keeps its earlier text.
      if (s.ReadString(text, kMaxLabel + 1)) label = text;
      labelLength = static_cast<std::int32_t>(label.size());
    } else {
      std::int16_t m = 0;
      s.ReadDouble(size);
      s.ReadInt16(m);
      mode = m;
    }
  } else if (v > 40) {
    s.ReadDouble(x);
    s.ReadDouble(y);
    // Only records older than kVersionElevation hold Z at this place.
    if (v < gx::kVersionElevation) s.ReadDouble(z);
    // In this layout the bit announces ten more bytes, one double and two bytes, which are passed
    // over.
    if (flags & gx::kEntOwnBit) s.Skip(sizeof(double) + 2);
  } else {
    std::int64_t ignoredId = 0;
    // The handle and, further down, the string are read only to advance the stream; neither
    // reaches a field.
    s.ReadHandle(ignoredId);
    s.ReadDouble(x);
    s.ReadDouble(y);
    s.ReadDouble(z);
    s.Skip(4 * sizeof(double));
    s.ReadString(text, kMaxLabel + 1);
  }
  // The bit only described the old record.
  flags &= ~static_cast<std::uint32_t>(gx::kEntOwnBit);
  return !s.HasError();
}

GxDbEntity* GxDbPoint::CloneTo(GxDbBlock* target) const {
  auto* c = new GxDbPoint(target);
  c->x = x;
  c->y = y;
  c->mode = mode;
  c->size = size;
  // The style pointer is copied as it is, so a clone in another drawing refers to the source's
  // style until BindRefs replaces it.
  c->pntStyle = pntStyle;
  c->blockAngle = blockAngle;
  c->labelDx = labelDx;
  c->labelDy = labelDy;
  c->labelAngle = labelAngle;
  c->label = label;
  c->labelLength = labelLength;
  return c;
}

// Swaps the style for its counterpart in this drawing's table, found there or copied into it.
// Having nothing to rebind, as with no style or the same drawing on both sides, counts as success.
bool GxDbPoint::BindRefs(GxDrawing* source) {
  GxDrawing* d = Drawing();
  if (!source || !d || !pntStyle || source == d) return true;
  pntStyle = static_cast<GxDbPntStyle*>(d->PntStyles().FindOrCopy(*pntStyle));
  return true;
}

GxPointInfo GxDbPoint::GetPointInfo() const {
  GxPointInfo info;
  info.position = Position();
  info.angle = blockAngle;
  // The style's mode and size take precedence; the point's own values matter only without a style.
  info.mode = pntStyle ? pntStyle->mode : mode;
  info.size = pntStyle ? pntStyle->size : size;
  if (HasBlockSymbol()) {
    info.symbol = pntStyle->block;
    info.symbolSize = pntStyle->blockScale;
  }
  info.drawLabel = LabelTextStyle() != nullptr && !label.empty();
  return info;
}

// ---- Label ----------------------------------------------------------------------------------

const GxDbTextStyle* GxDbPoint::LabelTextStyle() const {
  if (!pntStyle || !(pntStyle->flags & GxDbPntStyle::kHasTextStyle) || !pntStyle->textStyle) return nullptr;
  return static_cast<const GxDbTextStyle*>(pntStyle->textStyle);
}

bool GxDbPoint::HasBlockSymbol() const {
  return pntStyle && (pntStyle->flags & GxDbPntStyle::kHasBlock) && pntStyle->block;
}

// The first rule that applies wins: level mode 1 gives 0, a positive detail is taken as given, and
// a detail of 0 or a missing pixel size falls back to the drawing's setting. Only a negative
// detail is resolved from the text height in pixels. Call it only after LabelTextStyle() has
// returned a style, because pntStyle is used unchecked.
int GxDbPoint::DetailLevel(const GxPaintBuf& buf, const GxDbTextStyle& ts) const {
  if (buf.levelMode == 1) return 0;
  const GxDrawing* d = Drawing();
  const int drawingLevel = d ? d->textDetail : 5;
  if (buf.detail > 0) return buf.detail;
  if (buf.detail == 0 || buf.pixelSize == 0.0) return drawingLevel;
  const std::uint64_t h = LengthToPixelCount(pntStyle->textHeight, buf.inserts, buf.pixelSize);
  if (h <= 7) return 0;
  // Fonts without outlines stop at level 1 whatever their size. A height of 100 pixels gives 3 for
  // an outline font and 1 for another.
  if (!LabelFontFor(ts).IsOutlineFont() || h <= 20) return 1;
  if (h <= 50) return 2;
  if (h <= 150) return 3;
  if (h <= 450) return 4;
  if (h <= 1000) return 5;
  if (h <= 1500) return 6;
  return 7;
}

// Lays the label out from the point plus its offset, moving the pen along the label angle after
// each glyph. Without a text style or with an empty label the buffer is left untouched.
void GxDbPoint::Tessellate(GxPaintBuf& buf) const {
  const GxDbTextStyle* ts = LabelTextStyle();
  if (!ts || label.empty()) return;
  GxLabelFont& font = LabelFontFor(*ts);
  GxGlyphPlacement at;
  at.pen = {x + labelDx, y + labelDy};
  at.height = pntStyle->textHeight;
  at.widthFactor = pntStyle->textWidth;
  at.angle = labelAngle;
  at.filled = ts->filledGlyphs != 0;
  at.detail = DetailLevel(buf, *ts);
  buf.ownOutline = 1;
  // Glyph metrics are relative to the text height. With height 2 and width factor 0.5 the unit is
  // 1, so an advance of 0.6 plus a spacing of 0.1 moves the pen by 0.7.
  const double unit = at.height * at.widthFactor;
  for (char16_t ch : label) {
    GxGlyphMetrics m;
    // A space only moves the pen.
    if (!font.AddGlyph(ch, at, ch != u' ', buf, m)) continue;
    const double step = (m.advance + m.extraSpacing) * unit;
    // Reversed metrics move the pen backwards along the same angle.
    at.pen.GetPolarPoint(at.pen, at.angle, m.reversed ? -step : step);
  }
  FinishTessellation(buf);
}

double GxDbPoint::UpdateExtents() {
  // The box starts as the bare point and grows only when there is label geometry to add.
  GxExtents box{x, y, x, y};
  if (LabelTextStyle() && !label.empty()) {
    GxPaintBuf& buf = EngineCtx().PaintBuf();
    buf.Reset();
    // Level mode 1 makes DetailLevel return 0, so the box does not depend on the zoom. It is set
    // after Reset so that the reset cannot undo it.
    buf.levelMode = 1;
    Tessellate(buf);
    GxExtents text;
    if (buf.GetExtents(text)) box.Grow(text);
  }
  return StoreExtents(*this, box);
}

bool GxDbPoint::HitTest(const GxExtents& rect, bool crossing, bool) { return HitRect(rect, crossing); }

// The tests run from cheap to costly. A rectangle around the whole box or around the point itself
// selects in either mode, even if the label sticks out. Only a crossing selection that overlaps
// the box goes on to lay out the label and test its geometry.
bool GxDbPoint::HitRect(const GxExtents& rect, bool crossing) const {
  if (rect.Contains(extents)) return true;
  if (rect.ContainsPointStrictly({x, y})) return true;
  if (!crossing || !extents.Overlaps(rect)) return false;
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  Tessellate(buf);
  return buf.pointCount > 0 && buf.CrossesRect(rect);
}

// Answers only when bit 1 of the modes is set, and offers the point itself, not the label
// position.
bool GxDbPoint::GetSnapPoints(GxOsnapQuery& q) {
  if (!(q.modes & 1)) return false;
  q.kind = 1;
  q.point = Position();
  q.distance = q.cursor.DistanceTo(q.point);
  return true;
}

bool GxDbPoint::GetGeom(void* buffer) const {
  PutGeomDoubles(buffer, {x, y, labelDx, labelDy, blockAngle, labelAngle});
  return true;
}

// The order of the six doubles has to match GetGeom. They go straight into the fields, without
// passing through the setters.
bool GxDbPoint::SetGeom(const void* buffer) {
  TakeGeomDoubles(buffer, {&x, &y, &labelDx, &labelDy, &blockAngle, &labelAngle});
  return true;
}

// ---- Grips -----------------------------------------------------------------------------------

int GxDbPoint::GripCount() const {
  int n = 1;
  if (HasBlockSymbol()) ++n;
  if (LabelTextStyle() && !label.empty()) n += 2;
  return n;
}

bool GxDbPoint::GetGrip(int key, GxGrip& grip) const {
  StartGrip(*this, key, grip);
  const int labelFirst = HasBlockSymbol() ? 2 : 1;
  const bool hasLabel = LabelTextStyle() && !label.empty();
  const CGePoint labelAt{x + labelDx, y + labelDy};
  if (key == 0) {
    grip.point = grip.basePoint = Position();
  } else if (key == 1 && HasBlockSymbol()) {
    grip.point = grip.basePoint = Position();
    grip.kind = 1;
    grip.angle = blockAngle;
  } else if (hasLabel && key == labelFirst) {
    grip.point = grip.basePoint = labelAt;
  } else if (hasLabel && key == labelFirst + 1) {
    // The label's rotation grip sits at the same place as its move grip; kind and angle tell the
    // two apart.
    grip.point = grip.basePoint = labelAt;
    grip.kind = 1;
    grip.angle = labelAngle;
  } else {
    return false;
  }
  return true;
}

bool GxDbPoint::PutGrip(int key, const CGePoint& p, double angle, int) {
  const int labelFirst = HasBlockSymbol() ? 2 : 1;
  if (key == 0) {
    SetPosition(p);
    return true;
  }
  if (key == 1 && HasBlockSymbol()) {
    SetBlockAngle(angle);
    return true;
  }
  // The label grips also work while the label is empty.
  if (!LabelTextStyle()) return false;
  if (key == labelFirst) {
    // The offset is stored relative to the point, so the label follows when the point moves.
    SetTextOffset({p.x - x, p.y - y});
    return true;
  }
  if (key == labelFirst + 1) {
    SetTextAngle(angle);
    return true;
  }
  return false;
}

// ---- Transforms ----------------------------------------------------------------------------

void GxDbPoint::ReportPosition(double oldX, double oldY) {
  ReportDouble(this, kX, oldX, x);
  ReportDouble(this, kY, oldY, y);
  MarkChanged();
}

void GxDbPoint::Move(const CGePoint& v) {
  const double ox = x, oy = y;
  x += v.x;
  y += v.y;
  ReportPosition(ox, oy);
}

void GxDbPoint::Scale(const CGePoint& c, double sx, double sy) {
  // A factor of 0 would collapse a coordinate onto the centre and could not be scaled back, so the
  // point stays and nothing is reported.
  if (sx == 0.0 || sy == 0.0) return;
  const double ox = x, oy = y;
  x = c.x + (x - c.x) * sx;
  y = c.y + (y - c.y) * sy;
  ReportPosition(ox, oy);
}

void GxDbPoint::Rotate(const CGePoint& c, double angle) {
  const double ox = x, oy = y;
  CGePoint p = Position();
  RotatePoint(p, c, angle);
  x = p.x;
  y = p.y;
  ReportPosition(ox, oy);
}

void GxDbPoint::Mirror(const CGePoint& p1, const CGePoint& p2) {
  const double ox = x, oy = y;
  CGePoint p = Position();
  MirrorPointAboutLine(p, p1, p2);
  x = p.x;
  y = p.y;
  ReportPosition(ox, oy);
}

// ---- Setters ---------------------------------------------------------------------------------

bool GxDbPoint::SetX(double v) { return StoreReportedDouble(*this, x, v, kX); }
bool GxDbPoint::SetY(double v) { return StoreReportedDouble(*this, y, v, kY); }

bool GxDbPoint::SetPosition(const CGePoint& p) {
  // Both setters have to run, so their results are combined afterwards instead of in one
  // short-circuiting expression.
  const bool a = SetX(p.x);
  const bool b = SetY(p.y);
  return a || b;
}

bool GxDbPoint::SetBlockAngle(double a) {
  // The angle is normalized first, so both the comparison and the stored value use the normalized
  // form.
  return StoreReportedDouble(*this, blockAngle, NormalizeAngle(a), kBlockAngle);
}
bool GxDbPoint::SetTextDX(double v) { return StoreReportedDouble(*this, labelDx, v, kTextDx); }
bool GxDbPoint::SetTextDY(double v) { return StoreReportedDouble(*this, labelDy, v, kTextDy); }

bool GxDbPoint::SetTextOffset(const CGePoint& v) {
  const bool a = SetTextDX(v.x);
  const bool b = SetTextDY(v.y);
  return a || b;
}

bool GxDbPoint::SetTextAngle(double a) { return StoreReportedDouble(*this, labelAngle, NormalizeAngle(a), kTextAngle); }

bool GxDbPoint::SetText(std::u16string_view text) {
  // The text is cut before it is compared, so a longer text that begins with the current
  // full-length label counts as unchanged.
  const std::u16string next(text.substr(0, kMaxLabel));
  if (next == label) return false;
  // The report carries both texts, so the old one is copied before the label is replaced.
  const std::u16string old = label;
  label = next;
  // labelLength mirrors the label and has to be updated wherever the text changes.
  labelLength = static_cast<std::int32_t>(label.size());
  if (!ReportsSuspended()) NotifyEntPropStr(Drawing(), this, kText, old, label);
  MarkChanged();
  return true;
}

// Styles are compared by pointer but reported by id, with 0 standing for no style. Suspended
// reports drop the notification, while the entity is still marked as changed.
bool GxDbPoint::SetPntStyle(GxDbPntStyle* style) {
  if (style == pntStyle) return false;
  const std::int64_t oldId = pntStyle ? pntStyle->Id() : 0;
  pntStyle = style;
  if (!ReportsSuspended()) NotifyEntPropRef(Drawing(), this, kStyle, oldId, style ? style->Id() : 0);
  MarkChanged();
  return true;
}

// The result tells whether the style was found, not whether it differs from the one already set.
bool GxDbPoint::SetPntStyleBySerial(std::uint64_t serial) {
  GxDrawing* d = Drawing();
  auto* s = d ? static_cast<GxDbPntStyle*>(d->PntStyles().FindBySerial(serial)) : nullptr;
  if (!s) return false;
  SetPntStyle(s);
  return true;
}

bool GxDbPoint::SetPntStyleByName(std::u16string_view name) {
  GxDrawing* d = Drawing();
  auto* s = d ? static_cast<GxDbPntStyle*>(d->PntStyles().FindByName(name)) : nullptr;
  if (!s) return false;
  SetPntStyle(s);
  return true;
}

// Unlike the coordinate setters, this one neither compares nor reports; it stores and marks the
// entity as changed.
void GxDbPoint::SetMode(std::int32_t m) {
  mode = m;
  MarkChanged();
}

void GxDbPoint::SetSize(double s) {
  size = s;
  MarkChanged();
}

// ---- Properties ---------------------------------------------------------------------------

bool GxDbPoint::GetPropRow(int row, GxPropRow& out) const {
  // The table is chosen on each call, so the same row can mean another property once a style is
  // set: the fifth row is the style in one table and the size in the other.
  return FillPropRow(pntStyle ? kStyledRows : kPlainRows, kRowCount, row, out);
}

bool GxDbPoint::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(pntStyle ? kStyledRows : kPlainRows, kRowCount, row, out)) return false;
  // The choices are the symbol numbers held in the low five bits of the mode.
  if (out.id == kMode) out.values = {0, 1, 2, 3, 4};
  if (out.id == kStyle) {
    if (GxDrawing* d = Drawing()) {
      // Styles are listed by serial, the form that PropToText and PropFromText use, whereas
      // GetProp and SetProp work with the style's id. The list ends at 2000 entries.
      for (const CQvObject* r = d->PntStyles().Records().Head(); r && out.values.size() < 2000; r = r->Next())
        out.values.push_back(static_cast<std::int64_t>(static_cast<const GxDbTableRecord*>(r)->serial));
    }
  }
  return true;
}

int GxDbPoint::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  // Double is preset because most cases need it; the others overwrite the type, and an unknown id
  // resets it to none.
  v.type = kPropTypeDouble;
  switch (id) {
    case kStyle:
      v.type = kPropTypeInt64;
      v.i64 = pntStyle ? pntStyle->Id() : 0;
      v.s = pntStyle ? pntStyle->Name() : std::u16string();
      return 1;
    case kX: v.d = x; return 1;
    case kY: v.d = y; return 1;
    case kSize: v.d = size; return 1;
    case kMode:
      v.type = kPropTypeInt;
      v.i = mode;
      return 1;
    case kBlockAngle: v.d = blockAngle; return 1;
    case kTextDx: v.d = labelDx; return 1;
    case kTextDy: v.d = labelDy; return 1;
    case kTextAngle: v.d = labelAngle; return 1;
    case kText:
      v.type = kPropTypeStr;
      v.s = label.substr(0, kMaxRegisterText);
      return 1;
    default: v.type = kPropTypeNone; return 0;
  }
}

int GxDbPoint::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kStyle: {
      // A style can be given by name or by 64-bit id, where id 0 removes it. Other value types and
      // unknown styles are refused and leave the point as it was.
      if (v.type == kPropTypeStr) return SetPntStyleByName(v.s) ? 1 : 0;
      if (v.type != kPropTypeInt64) return 0;
      if (v.i64 == 0) {
        SetPntStyle(nullptr);
        return 1;
      }
      GxDbPntStyle* s = FindPntStyleById(Drawing(), v.i64);
      if (!s) return 0;
      SetPntStyle(s);
      return 1;
    }
    // From here on the result 1 means that the id was accepted; whether the value changed is not
    // passed on.
    case kX: SetX(v.d); return 1;
    case kY: SetY(v.d); return 1;
    case kSize: SetSize(v.d); return 1;
    case kMode: SetMode(v.i); return 1;
    case kBlockAngle: SetBlockAngle(v.d); return 1;
    case kTextDx: SetTextDX(v.d); return 1;
    case kTextDy: SetTextDY(v.d); return 1;
    case kTextAngle: SetTextAngle(v.d); return 1;
    case kText: SetText(v.s); return 1;
    default: return 0;
  }
}

// Works in two stages: the first switch answers ids that need no style, the second only those that
// depend on one. Ids 1 to 4 are the reverse case and are refused while a style is set.
bool GxDbPoint::PropToText(int id, std::u16string& out) const {
  const GxDrawing* d = Drawing();
  switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
      if (pntStyle) return false;
      // Id n tests entry n - 1 of the bit table. With mode 0x44, id 2 tests 0x40 and gives "1",
      // while kMode below gives the remaining number 4.
      out = (mode & kModeBits[id - 1]) ? u"1" : u"0";
      return true;
    case gx::kPropEntZ: out = FormatLengthOf(*this, z); return true;
    case kX: out = FormatLengthOf(*this, x); return true;
    case kY: out = FormatLengthOf(*this, y); return true;
    case kSize: out = d ? d->FormatScale(size) : FormatLengthOf(*this, size); return true;
    case kMode: out = CQvStr::Format("%d", mode & 0x1F); return true;
    default: break;
  }
  // The cases below dereference pntStyle, so this test has to stay ahead of them.
  if (!pntStyle) return false;
  switch (id) {
    case kTextDx: out = FormatLengthOf(*this, labelDx); return true;
    case kTextDy: out = FormatLengthOf(*this, labelDy); return true;
    case kStyle: out = CQvStr::Format("%llu", static_cast<unsigned long long>(pntStyle->serial)); return true;
    case kBlockAngle: out = FormatAngleOf(*this, blockAngle, true); return true;
    case kTextAngle: out = FormatAngleOf(*this, labelAngle, true); return true;
    case kText: out = label.substr(0, kMaxRegisterText); return true;
    default: return false;
  }
}

bool GxDbPoint::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case gx::kPropEntZ: z = LeadingDouble(text); return true;  // stored directly, no report
    case kX: SetX(LeadingDouble(text)); return true;
    case kY: SetY(LeadingDouble(text)); return true;
    default: break;
  }
  // Each path of this inner switch returns, so the code after it runs only for a point with a
  // style.
  if (!pntStyle) {
    switch (id) {
      case 1:
      case 2:
      case 3:
      case 4:
        SetMode(LeadingInteger(text) != 0 ? (mode | kModeBits[id - 1]) : (mode & ~kModeBits[id - 1]));
        return true;
      case kSize: SetSize(LeadingDouble(text)); return true;
      // Replaces the symbol number and keeps the flag bits: mode 0x44 with the text "2" becomes
      // 0x42.
      case kMode: SetMode((mode & ~0x1F) | (static_cast<std::int32_t>(LeadingInteger(text)) & 0x1F)); return true;
      default: return false;
    }
  }
  switch (id) {
    case kStyle: SetPntStyleBySerial(static_cast<std::uint64_t>(LeadingInteger(text))); return true;
    case kTextDx: SetTextDX(LeadingDouble(text)); return true;
    case kTextDy: SetTextDY(LeadingDouble(text)); return true;
    case kBlockAngle: SetBlockAngle(ParseAngleOf(*this, text)); return true;
    case kTextAngle: SetTextAngle(ParseAngleOf(*this, text)); return true;
    case kText: SetText(text); return true;
    default: return false;
  }
}

// ---- Point style setters -----------------------------------------------------------------------

bool PntStyleSetWidthFactor(GxDbPntStyle& style, double value) {
  if (value >= 0.1 && value <= 10.0) style.textWidth = value;
  return true;
}

// An empty name removes the text style, while a name that is not in the drawing's table returns
// false and changes nothing.
bool PntStyleSetTextStyleByName(GxDbPntStyle& style, std::u16string_view name) {
  if (name.empty()) {
    style.SetTextStyle(nullptr);
    return true;
  }
  GxDrawing* d = style.Drawing();
  GxDbTableRecord* ts = d ? d->TextStyles().FindByName(name) : nullptr;
  if (!ts) return false;
  style.SetTextStyle(ts);
  return true;
}

bool PntStyleSetBlockByName(GxDbPntStyle& style, std::u16string_view name) {
  if (name.empty()) {
    style.SetBlock(nullptr);
    return true;
  }
  GxDrawing* d = style.Drawing();
  // Names are looked up in the style's own drawing; a style without a drawing can only have its
  // block removed.
  GxDbBlock* b = d ? d->Blocks().FindBlock(name) : nullptr;
  if (!b) return false;
  style.SetBlock(b);
  return true;
}
