/*
 * Keeps, lays out and draws an arrow line that leads to a text block. The setters only store a
 * value, mark the entity changed and report it; UpdateExtents then derives the landing ends, the
 * leader angle, the insertion point and the text layout from the arrow tip, the text position and
 * the dimension style. Tessellate, the grips and SetLandingFromPoint read those derived values, so
 * they need an UpdateExtents after any change. Both base classes have a member style_, hence the
 * qualified names: the one in GxDbDim is the dimension style, the one in GxMText the text style.
 */
#include "engine/text/leader.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "engine/text/font.h"
#include "engine/text/font_char.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_str.h"
#include "shared/util/qv_stream.h"

namespace {

// The ids in between are used too: GetProp answers 6210 and 6211 as kLdrP1X + 1 and + 2. The
// landing ends, the width and the height are derived, so SetProp refuses them.
enum LeaderPropId : int {
  kLdrStyle = 6202,
  kLdrText = 6203,
  kLdrAlign = 6204,
  kLdrTextX = 6205,
  kLdrTextY = 6206,
  kLdrP0X = 6207,
  kLdrP0Y = 6208,
  kLdrP1X = 6209,
  kLdrP2Y = 6212,
  kLdrLanding = 6213,
  kLdrHorizontal = 6214,
  kLdrCentre = 6215,
  kLdrWidth = 6216,
  kLdrHeight = 6217,
};

// The row index is the position in this table, so row 3 is the alignment. GetPropCount returns a
// fixed 11 and has to change along with the number of rows.
const GxPropRowDef kLeaderRows[] = {
    {0, kPropTypeNone, u"PROP_LEADER", 0, 0},
    {kLdrText, kPropTypeStr, u"PROP_LDR_TEXT", 5, 0},
    {kLdrStyle, kPropTypeInt64, u"PROP_DIMSTYLE", kEditChoice, 0},
    {kLdrAlign, kPropTypeInt, u"PROP_LDR_ALIGN", kEditTwoState, 0},
    {kLdrP0X, kPropTypeDouble, u"PROP_LDR_P0X", kEditValue, 0},
    {kLdrP0Y, kPropTypeDouble, u"PROP_LDR_P0Y", kEditValue, 0},
    {kLdrTextX, kPropTypeDouble, u"PROP_DIM_TPX", kEditValue, 0},
    {kLdrTextY, kPropTypeDouble, u"PROP_DIM_TPY", kEditValue, 0},
    {kLdrLanding, kPropTypeDouble, u"PROP_LDR_LDIST", kEditValue, 0},
    {kLdrHorizontal, kPropTypeBool, u"PROP_LDR_LDIR", kEditTwoState, 0},
    {kLdrCentre, kPropTypeBool, u"PROP_LDR_LATT", kEditTwoState, 0},
};

// Dropped control characters do not count towards the limit, because they are skipped before the
// size is tested.
std::u16string LeaderKeptText(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    if (c < 32) continue;
    if (out.size() >= GxDbLeader::kMaxStoredText) break;
    out.push_back(c);
  }
  return out;
}

// Lets SetProp take a number in whichever numeric type the caller used. Types without a case of
// their own are read through the double field.
double LeaderNumber(const GxPropValue& v) {
  switch (v.type) {
    case kPropTypeInt: return v.i;
    case kPropTypeInt64: return static_cast<double>(v.i64);
    case kPropTypeBool: return v.b ? 1.0 : 0.0;
    default: return v.d;
  }
}

}  // namespace

GxDbLeader::GxDbLeader(GxDbBlock* block) : GxDbDim(block, 0, gx::kTypeLeader) {}

// ---- Setters ------------------------------------------------------------------------------------

void GxDbLeader::ReportChanges(const double* old) {
  // The old values come from GetGeom and are picked by its order: 0 and 1 the arrow tip, 6 and 7
  // the text position, 8 the landing. A new order there must be followed here. The mark is set
  // even while reports are suspended, since the recompute depends on it.
  flags |= gx::kEntChanged;
  if (ReportsSuspended()) return;
  struct Changed {
    int id;
    double before, now;
  } changed[] = {{kLdrP0X, old[0], p0.x}, {kLdrP0Y, old[1], p0.y}, {kLdrTextX, old[6], textPos.x},
                 {kLdrTextY, old[7], textPos.y}, {kLdrLanding, old[8], landing_}};
  for (const Changed& c : changed)
    if (c.before != c.now || std::isnan(c.now)) NotifyEntPropDouble(Drawing(), this, c.id, c.before, c.now);
}

// Compares the filtered text, so input that differs only in dropped characters sends no report.
// The entity is marked changed even then.
bool GxDbLeader::SetText(std::u16string_view text) {
  const std::u16string kept = LeaderKeptText(text);
  flags |= gx::kEntChanged;
  if (kept == Text()) return true;
  // Copied before the body takes the new text, because the report needs both.
  const std::u16string old = Text();
  GxMText::SetText(kept);
  if (!ReportsSuspended()) NotifyEntPropStr(Drawing(), this, kLdrText, old, Text());
  return true;
}

void GxDbLeader::SetFirstPoint(const CGePoint& p) {
  if (p == p0) return;
  double old[10];
  // The whole geometry is taken before the change, so that ReportChanges can find out by itself
  // which values differ.
  GetGeom(old);
  p0 = p;
  ReportChanges(old);
}

void GxDbLeader::SetTextPos(const CGePoint& p) {
  if (p == textPos) return;
  double old[10];
  GetGeom(old);
  textPos = p;
  ReportChanges(old);
}

bool GxDbLeader::SetLandingDist(double d) {
  // Written as a negated comparison so that NaN fails too; isfinite then turns away infinity.
  if (!(d >= 0.0) || !std::isfinite(d)) return false;
  if (d == landing_) return true;
  double old[10];
  GetGeom(old);
  landing_ = d;
  ReportChanges(old);
  return true;
}

bool GxDbLeader::SetAlignment(int a) {
  if (a < 0 || a > 2) return false;
  if (a == alignment_) return true;
  const int old = alignment_;
  alignment_ = a;
  flags |= gx::kEntChanged;
  if (!ReportsSuspended()) NotifyEntPropInt(Drawing(), this, kLdrAlign, old, a);
  return true;
}

void GxDbLeader::SetLandingHorizontal(bool horizontal) {
  const bool was = LandingHorizontal();
  if (was == horizontal) return;
  // The stored bit means vertical, so a horizontal landing clears it. SetAttachCenter works the
  // same way with its corner bit.
  if (horizontal) dimFlags_ &= ~kVerticalLanding;
  else dimFlags_ |= kVerticalLanding;
  flags |= gx::kEntChanged;
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, kLdrHorizontal, was, horizontal);
}

void GxDbLeader::SetAttachCenter(bool centre) {
  const bool was = AttachCenter();
  if (was == centre) return;
  if (centre) dimFlags_ &= ~kCornerAttach;
  else dimFlags_ |= kCornerAttach;
  flags |= gx::kEntChanged;
  if (!ReportsSuspended()) NotifyEntPropBool(Drawing(), this, kLdrCentre, was, centre);
}

void GxDbLeader::SetLandingFlags(int bits) {
  // Each bit goes through its own setter, so a report is sent only for a setting that really
  // changes. The value 3 gives a vertical landing attached at a corner.
  SetLandingHorizontal(!(bits & 1));
  SetAttachCenter(!(bits & 2));
}

// Measures from p2 away from the text, on the side where the arrow lies, and uses only the
// coordinate along the landing. With the arrow on the left and p2.x at 39, a point at x 31 gives
// 8, while one at x 42 gives -3 and is stored as 0. It needs p2 from the last UpdateExtents.
bool GxDbLeader::SetLandingFromPoint(const CGePoint& g) {
  double d;
  if (!LandingHorizontal()) d = p0.y > textPos.y ? g.y - p2.y : p2.y - g.y;
  else d = p0.x > textPos.x ? g.x - p2.x : p2.x - g.x;
  return SetLandingDist(d < 0.0 ? 0.0 : d);
}

// ---- Recompute and drawing ---------------------------------------------------------------------------

double GxDbLeader::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  const GxDbDimStyle* ds = GxDbDim::style_;
  // An empty text gets no gap, so p2 falls on the text position itself. With the text at (50, 20),
  // the arrow on the left and a landing of 5, p1 is then (45, 20).
  const double g = Text().empty() || !ds ? 0.0 : std::fabs(ds->textGap);
  double W = TextWidth(), H = TextHeight();
  // The landing ends depend on the text size, which is known only after the layout further down.
  // The first pass starts from the size of the previous layout, and the second repeats the
  // placement with the new width.
  for (int pass = 0; pass < 2; ++pass) {
    // Both ends start at the text centre, so the coordinate across the landing keeps the centre's
    // value unless a corner attachment moves it below.
    p1 = p2 = textPos;
    const double hw = W / 2, hh = H / 2;
    if (!LandingHorizontal()) {
      if (p0.y > textPos.y) {
        p2.y = textPos.y + hh + g;
        p1.y = p2.y + landing_;
      } else {
        p2.y = textPos.y - hh - g;
        p1.y = p2.y - landing_;
      }
      if (!AttachCenter()) p1.x = p2.x = p0.x > textPos.x ? textPos.x + hw + g : textPos.x - hw - g;
    } else {
      if (p0.x > textPos.x) {
        // For a text 20 wide at x 50 with a gap of 1 and the arrow on the right, p2.x is 50 + 10 +
        // 1 = 61, and a landing of 5 puts p1.x at 66.
        p2.x = textPos.x + hw + g;
        p1.x = p2.x + landing_;
      } else {
        p2.x = textPos.x - hw - g;
        p1.x = p2.x - landing_;
      }
      if (!AttachCenter()) p1.y = p2.y = p0.y > textPos.y ? textPos.y + hh + g : textPos.y - hh - g;
    }
    // The angle aims at p1, the far end of the landing, and not at the text, so it must follow the
    // placement of p1.
    leaderAngle = p0.AngleTo(p1);
    cos_ = std::cos(rotation_);
    sin_ = std::sin(rotation_);
    if (ds) {
      // Height and text style are taken from the dimension style on each recompute and have to be
      // in place before Layout measures the text.
      GxMText::SetHeight(ds->textHeight);
      GxMText::style_ = static_cast<GxDbTextStyle*>(ds->textStyle);
    }
    // Translates centre, left and right into the body's alignment codes, in which the code modulo
    // 3 is the column and the code divided by 3 the row. All three lie in the middle row.
    const int codes[3] = {4, 3, 5};
    GxMText::SetAlign(codes[alignment_]);
    // The insertion point moves to the edge the text is aligned to, so the block stays centred on
    // textPos: left alignment of a text 20 wide at x 50 inserts it at x 40.
    insertion_ = alignment_ == 1 ? CGePoint{textPos.x - hw, textPos.y}
                 : alignment_ == 2 ? CGePoint{textPos.x + hw, textPos.y}
                                   : textPos;
    Layout();
    const double width = TextWidth();
    H = TextHeight();
    // An unchanged width means that the points above were already built from the right value.
    if (width == W) break;
    W = width;
  }
  return StoreStrokeExtents(p0);
}

void GxDbLeader::Tessellate(GxPaintBuf& buf) const {
  const GxDbDimStyle* ds = GxDbDim::style_;
  const int L = GlyphDetail(ds ? ds->textHeight : 0.0, buf);
  GxDimTextBlock text;
  text.placeholder = L <= 0;
  CGePolyline outline;
  for (const GxMTextChar& c : Chars()) {
    if (c.code <= 32 || !c.font) continue;
    const CQvFontChar* rec = c.font->GetChar(c.code, true);
    if (!rec) continue;
    // Character positions are relative to the insertion point and unrotated, so they are turned by
    // the text angle before being moved there.
    const CGePoint at{insertion_.x + c.x * cos_ - c.y * sin_, insertion_.y + c.x * sin_ + c.y * cos_};
    CQvGlyphPlace place;
    place.Set(at, c.height, c.widthFactor, rotation_, c.oblique, false, false, 0.0);
    const std::uint32_t count = L <= 0 ? 1u : rec->PolylineCount();
    for (std::uint32_t i = 0; i < count; ++i) {
      if (!rec->GetPolyline(place, static_cast<int>(i), outline, L <= 0 ? 0 : L)) continue;
      std::vector<CGePoint> pts;
      for (const CGeVertex* v = outline.First(); v; v = v->NextVertex()) pts.push_back(v->Point());
      // The point list carries no closed mark, so the first point is repeated to close the
      // outline.
      if (outline.IsClosed() && !pts.empty()) pts.push_back(pts.front());
      text.glyphs.push_back(std::move(pts));
    }
  }
  // The frame around the block, not turned with the text.
  const double W = TextWidth(), H = TextHeight();
  const double e = std::fabs(ds ? ds->overallScale * ds->textGap : 0.0) - 0.0001;
  // The distance from the insertion point back to the left edge of the block: none for left
  // alignment, the full width for right and half of it for centre.
  const double s = alignment_ == 1 ? 0.0 : alignment_ == 2 ? W : W / 2;
  text.at = {insertion_.x - s, insertion_.y - H / 2};
  text.xa = -e;
  text.ya = -e;
  text.xb = W + e;
  text.yb = H + e;

  double setback = 0.0, u = 0.0;
  if (ds) ds->GetArrowExtents(2, setback, u);
  // The line starts at the end of the arrowhead and not at its tip. An arrow of length 2 at the
  // origin that points along x leaves the start at x 2.
  const CGePoint start{p0.x + u * std::cos(leaderAngle), p0.y + u * std::sin(leaderAngle)};
  const CGePoint line[3] = {start, p1, p2};
  // Without a landing p1 and p2 coincide, so the third point would only add a segment of no
  // length.
  buf.AddRun(line, landing_ > 0.0 ? 3 : 2, 0);
  AddArrowhead(buf, 2, p0, leaderAngle);
  AddTextFrame(buf, text);
  AddGlyphs(buf, text);
  // Has to come after the last run is added, or later runs would miss the transformation by the
  // inserts.
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

bool GxDbLeader::HitTest(const GxExtents& rect, bool crossing, bool) {
  return HitStrokes(rect, crossing);
}

// ---- File record -------------------------------------------------------------------------------------

bool GxDbLeader::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // The fields are written in the order in which LoadData reads them. The landing ends and the
  // angle are left out because UpdateExtents derives them again.
  s.WriteHandle(GxDbDim::style_ ? GxDbDim::style_->Id() : 0);
  s.WriteInt32(dimFlags_);
  for (double v : {p0.x, p0.y, textPos.x, textPos.y, landing_}) s.WriteDouble(v);
  s.WriteString(Text());
  s.WriteByte(static_cast<std::uint8_t>(alignment_));
  return !s.HasError();
}

bool GxDbLeader::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  if (!LoadDimStyle(s)) return false;
  s.ReadInt32(dimFlags_);
  double v[5] = {};
  s.ReadDoubles(v, 5);
  // Older records hold an elevation between the five doubles and the text, and it must be consumed
  // to keep the text in step.
  if (s.Version() < gx::kVersionElevation) s.ReadDouble(z);
  std::u16string text;
  if (s.HasError() || !LoadText(s, kMaxStoredText, text)) return false;
  std::uint8_t alignment = 0;
  s.ReadByte(alignment);
  // Checked before the points, the landing, the alignment and the text are stored, so a refused
  // record leaves those members as they were. The negated comparison also refuses NaN.
  if (s.HasError() || alignment > 2 || !(v[4] >= 0.0)) {
    s.SetError();
    return false;
  }
  p0 = {v[0], v[1]};
  textPos = {v[2], v[3]};
  landing_ = v[4];
  alignment_ = alignment;
  GxMText::SetText(LeaderKeptText(text));
  // The text style is not in the record; it follows from the dimension style just loaded.
  GxMText::style_ = static_cast<GxDbTextStyle*>(GxDbDim::style_->textStyle);
  flags |= gx::kEntChanged;
  return true;
}

GxDbEntity* GxDbLeader::CloneTo(GxDbBlock* target) const {
  auto* c = static_cast<GxDbLeader*>(target->AppendEntity(std::make_unique<GxDbLeader>(target)));
  if (!c) return nullptr;
  c->dimFlags_ = dimFlags_;
  // The style pointers are copied as they are. For a target in another drawing, BindRefs has to
  // exchange them for that drawing's own styles.
  c->GxDbDim::style_ = GxDbDim::style_;
  c->GxMText::style_ = GxMText::style_;
  c->height_ = height_;
  c->rotation_ = rotation_;
  c->widthFactor_ = widthFactor_;
  c->oblique_ = oblique_;
  c->alignment_ = alignment_;
  c->mirrored_ = mirrored_;
  c->wrapWidth_ = wrapWidth_;
  c->lineSpacing_ = lineSpacing_;
  c->charSpacing_ = charSpacing_;
  c->p0 = p0;
  c->p1 = p1;
  c->p2 = p2;
  c->textPos = textPos;
  c->landing_ = landing_;
  c->leaderAngle = leaderAngle;
  c->GxMText::SetText(Text());
  // The insertion point, the rotation cosine and sine and the layout are not copied, so the clone
  // must be recomputed before it is drawn.
  c->flags |= gx::kEntChanged;
  return c;
}

bool GxDbLeader::BindRefs(GxDrawing* source) {
  flags |= gx::kEntChanged;
  GxDrawing* target = Drawing();
  // Within one drawing the style pointers stay valid and nothing needs importing.
  if (!source || !target || source == target) return true;
  if (GxDbDim::style_) GxDbDim::style_ = target->DimStyles().Import(*GxDbDim::style_);
  if (GxMText::style_) GxMText::style_ = target->TextStyles().Import(*GxMText::style_);
  return GxDbDim::style_ != nullptr;
}

// ---- Geometry, grips and transforms ---------------------------------------------------------------------

bool GxDbLeader::GetGeom(void* buffer) const {
  // Ten doubles, which is the 80 bytes of kGeomSize. Callers in this class pass an array of ten
  // doubles as the buffer.
  PutGeomDoubles(buffer, {p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, textPos.x, textPos.y, landing_, leaderAngle});
  return true;
}

bool GxDbLeader::SetGeom(const void* buffer) {
  // Restores the values as given, with no range checks and no reports.
  TakeGeomDoubles(buffer, {&p0.x, &p0.y, &p1.x, &p1.y, &p2.x, &p2.y, &textPos.x, &textPos.y, &landing_, &leaderAngle});
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbLeader::GetGrip(int key, GxGrip& grip) const {
  const CGePoint pts[3] = {p0, p1, textPos};
  if (key < 0 || key > 2) return false;
  SetPointGrip(*this, key, pts[key], grip);
  return true;
}

bool GxDbLeader::PutGrip(int key, const CGePoint& p, double, int) {
  switch (key) {
    case 0: SetFirstPoint(p); break;
    case 1: SetLandingFromPoint(p); break;
    case 2: SetTextPos(p); break;
    default: return false;
  }
  // Recomputes at once, unlike the setters, so that the next drag of the landing grip measures
  // from a current p2.
  UpdateExtents();
  return true;
}

void GxDbLeader::Move(const CGePoint& v) {
  double old[10];
  GetGeom(old);
  // Only the arrow tip and the text position move; p1 and p2 follow at the next UpdateExtents.
  p0 = {p0.x + v.x, p0.y + v.y};
  textPos = {textPos.x + v.x, textPos.y + v.y};
  ReportChanges(old);
}

void GxDbLeader::Scale(const CGePoint& base, double sx, double sy) {
  for (CGePoint* q : {&p0, &textPos}) *q = {base.x + (q->x - base.x) * sx, base.y + (q->y - base.y) * sy};
  // A mirroring factor must not make the distance negative.
  landing_ *= std::fabs(sx);
  flags |= gx::kEntChanged;
}

void GxDbLeader::Rotate(const CGePoint& about, double angle) {
  // The text keeps its own angle: only the two points turn, and the landing stays horizontal or
  // vertical.
  RotatePoint(p0, about, angle);
  RotatePoint(textPos, about, angle);
  flags |= gx::kEntChanged;
}

// ---- Properties -------------------------------------------------------------------------------------------

const GxPropRowDef* GxDbLeader::RowTable(int& count) const {
  count = static_cast<int>(std::size(kLeaderRows));
  return kLeaderRows;
}

bool GxDbLeader::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kLeaderRows, static_cast<int>(std::size(kLeaderRows)), row, out);
}

bool GxDbLeader::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!GxDbDim::GetRowInfo(row, out)) return false;
  switch (out.id) {
    // The position of a name is the index that PropToText writes and PropFromText reads, so the
    // order must match the stored values: 0 centre, 1 left, 2 right.
    case kLdrAlign: out.choiceNames = {u"PROP_CENTER", u"PROP_LEFT", u"PROP_RIGHT"}; break;
    case kLdrHorizontal: out.choiceNames = {u"PROP_LDR_HOR", u"PROP_LDR_VERT", u""}; break;
    case kLdrCentre: out.choiceNames = {u"PROP_LDR_CENTER", u"PROP_LDR_CORNER", u""}; break;
    default: break;
  }
  return true;
}

int GxDbLeader::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  switch (id) {
    case kLdrStyle:
      v.type = kPropTypeInt64;
      v.i64 = GxDbDim::style_ ? GxDbDim::style_->Id() : 0;
      v.s = GxDbDim::style_ ? GxDbDim::style_->Name() : std::u16string();
      return 1;
    case kLdrText: v = GxPropValue::Str(Text().substr(0, 7999)); return 1;
    case kLdrAlign: v = GxPropValue::Int(alignment_); return 1;
    case kLdrTextX: v = GxPropValue::Double(textPos.x); return 1;
    case kLdrTextY: v = GxPropValue::Double(textPos.y); return 1;
    case kLdrP0X: v = GxPropValue::Double(p0.x); return 1;
    case kLdrP0Y: v = GxPropValue::Double(p0.y); return 1;
    case kLdrP1X: v = GxPropValue::Double(p1.x); return 1;
    case kLdrP1X + 1: v = GxPropValue::Double(p1.y); return 1;
    case kLdrP1X + 2: v = GxPropValue::Double(p2.x); return 1;
    case kLdrP2Y: v = GxPropValue::Double(p2.y); return 1;
    case kLdrLanding: v = GxPropValue::Double(landing_); return 1;
    case kLdrHorizontal: v = GxPropValue::Bool(LandingHorizontal()); return 1;
    case kLdrCentre: v = GxPropValue::Bool(AttachCenter()); return 1;
    case kLdrWidth: v = GxPropValue::Double(TextWidth()); return 1;
    case kLdrHeight: v = GxPropValue::Double(TextHeight()); return 1;
    default: return 0;
  }
}

int GxDbLeader::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  const double d = LeaderNumber(v);
  switch (id) {
    case kLdrStyle: {
      if (v.type == kPropTypeStr) return SetDimStyleByName(v.s) ? 1 : 0;
      GxDrawing* dr = Drawing();
      // An id belonging to something other than a dimension style ends as null and is refused with
      // 0.
      auto* s = v.type == kPropTypeInt64 && dr ? dynamic_cast<GxDbDimStyle*>(dr->DimStyles().FindById(v.i64)) : nullptr;
      return s && SetDimStyle(s) ? 1 : 0;
    }
    case kLdrText:
      if (v.type != kPropTypeStr) return 0;
      return SetText(v.s) ? 1 : 0;
    // A fraction is cut off by the cast before the range check, so 1.9 sets 1.
    case kLdrAlign: return SetAlignment(static_cast<int>(d)) ? 1 : 0;
    case kLdrTextX: SetTextPos({d, textPos.y}); return 1;
    case kLdrTextY: SetTextPos({textPos.x, d}); return 1;
    case kLdrP0X: SetFirstPoint({d, p0.y}); return 1;
    case kLdrP0Y: SetFirstPoint({p0.x, d}); return 1;
    case kLdrLanding: return SetLandingDist(d) ? 1 : 0;
    // The value here is the setting itself, so true means horizontal. The text form in PropToText
    // and PropFromText is a choice index, where "0" means horizontal.
    case kLdrHorizontal: SetLandingHorizontal(d != 0.0); return 1;
    case kLdrCentre: SetAttachCenter(d != 0.0); return 1;
    default: return 0;
  }
}

bool GxDbLeader::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kLdrStyle:
      out = CQvStr::Format("%lld", static_cast<long long>(GxDbDim::style_ ? GxDbDim::style_->Id() : 0));
      return true;
    case kLdrText: out = Text().substr(0, 7999); return true;
    case kLdrAlign: out = CQvStr::Format("%d", alignment_); return true;
    case kLdrTextX: out = FormatLengthOf(*this, textPos.x); return true;
    case kLdrTextY: out = FormatLengthOf(*this, textPos.y); return true;
    case kLdrP0X: out = FormatLengthOf(*this, p0.x); return true;
    case kLdrP0Y: out = FormatLengthOf(*this, p0.y); return true;
    case kLdrLanding: out = FormatLengthOf(*this, landing_); return true;
    // The choice index: 1 the second choice (vertical, corner).
    case kLdrHorizontal: out = LandingHorizontal() ? u"0" : u"1"; return true;
    case kLdrCentre: out = AttachCenter() ? u"0" : u"1"; return true;
    default: return false;
  }
}

// Returns true for each id it knows, even if the setter refuses the value: "-3" for the landing
// leaves the old distance and still counts as handled.
bool GxDbLeader::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kLdrStyle: SetDimStyleById(LeadingInteger(text)); return true;
    case kLdrText: SetText(text); return true;
    case kLdrAlign: SetAlignment(static_cast<int>(LeadingInteger(text))); return true;
    case kLdrHorizontal: SetLandingHorizontal(LeadingInteger(text) == 0); return true;
    case kLdrCentre: SetAttachCenter(LeadingInteger(text) == 0); return true;
    case kLdrTextX:
    case kLdrTextY:
    case kLdrP0X:
    case kLdrP0Y:
    case kLdrLanding: SetProp(id, GxPropValue::Double(LeadingDouble(text))); return true;
    default: return false;
  }
}

GxDbLeader* BlockNewLeader(GxDbBlock* block) {
  if (!block) return nullptr;
  auto* leader = static_cast<GxDbLeader*>(block->AppendEntity(std::make_unique<GxDbLeader>(block)));
  if (!leader) return nullptr;
  if (GxDrawing* d = block->Drawing()) {
    GxDbTableRecord* s = d->DimStyles().Current();
    // Falls back to the first style in the table when none is current. In a block without a
    // drawing the leader stays without a style, which UpdateExtents and Tessellate allow for.
    if (!s) s = d->DimStyles().First();
    UndoSuspend quiet(d);
    EventsOff off;
    leader->SetDimStyle(dynamic_cast<GxDbDimStyle*>(s));
  }
  return leader;
}
