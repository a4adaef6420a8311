/*
 * Measures, draws, stores and edits a dimension between two points, either along a set angle or,
 * when aligned, along the direction from P1 to P2. P1, P2, T and the angle are the source data;
 * GetDimLinePoints derives the feet D1 and D2, the measurement and the line angle from them. The
 * setters and transforms take a GetGeom snapshot, change the source data and pass the snapshot to
 * ReportChanges, which raises the changed flag and sends out the values that differ. UpdateExtents
 * clears that flag and renews the derived values, which Tessellate then draws from.
 */
#include "engine/text/dim_linear.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/database/block.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/notify.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_common.h"
#include "shared/util/qv_stream.h"

namespace {

// Longest user text, in UTF-16 units, that LoadData accepts; the count is checked against it
// before the buffer is allocated.
constexpr std::uint16_t kMaxStoredDimText = 251;

// Takes the point by value, so the caller's point stays as it is. A zero angle skips the rotation
// and keeps the coordinates bit for bit.
CGePoint Turned(CGePoint p, const CGePoint& centre, double angle) {
  if (angle != 0.0) RotatePoint(p, centre, angle);
  return p;
}

// Coinciding points give atan2(0, 0), which is 0, so an aligned dimension of zero length falls
// back to the x direction.
double Direction(const CGePoint& a, const CGePoint& b) { return NormalizeAngle(std::atan2(b.y - a.y, b.x - a.x)); }

// Property ids of the two kinds, in the order of their change reports: P1.x, P1.y,
// P2.x, P2.y, T.x, T.y and (linear only) the measuring angle.
constexpr int kLinIds[7] = {6122, 6123, 6124, 6125, 6126, 6127, 6121};
// The 0 in the last slot makes ReportChanges skip the angle, which an aligned dimension derives
// from its points.
constexpr int kAliIds[7] = {6051, 6052, 6053, 6054, 6055, 6056, 0};

}  // namespace

GxDbDimLinear::GxDbDimLinear(GxDbBlock* block, std::int16_t typeCode) : GxDbDim(block, 0, typeCode) {}

// Turns P1 and P2 about T by -angle so that the measuring direction becomes horizontal, takes
// their x at the height of T, and turns the feet back. With P1 (0,0), P2 (10,5), T (5,8) and angle
// 0 the feet are (0,8) and (10,8) and the measurement is 10; with T (-3,2) and a quarter turn it
// is 5. The measurement has no sign, but the line angle runs from P1's foot to P2's, so it
// reverses when the points are swapped.
void GxDbDimLinear::GetDimLinePoints(CGePoint& o1, CGePoint& o2, double& m, double& la) const {
  const CGePoint a = Turned(p1, textPoint, -angle), b = Turned(p2, textPoint, -angle);
  o1 = Turned({a.x, textPoint.y}, textPoint, angle);
  o2 = Turned({b.x, textPoint.y}, textPoint, angle);
  m = std::fabs(b.x - a.x);
  // Coinciding feet keep the measuring direction.
  la = o1.DistanceTo(o2) > 0.0 ? Direction(o1, o2) : angle;
}

void GxDbDimLinear::Recompute() { GetDimLinePoints(d1, d2, measurement_, lineAngle); }

// `old` is a GetGeom block: slots 0 to 5 hold the points and slot 10 the angle, after the four
// feet coordinates. The changed flag is raised before the suspension test, so a silent edit still
// marks the derived values as stale.
void GxDbDimLinear::ReportChanges(const double* old) {
  flags |= gx::kEntChanged;
  if (ReportsSuspended()) return;
  const int* ids = IsAligned() ? kAliIds : kLinIds;
  const double now[7] = {p1.x, p1.y, p2.x, p2.y, textPoint.x, textPoint.y, angle};
  const double before[7] = {old[0], old[1], old[2], old[3], old[4], old[5], old[10]};
  for (int i = 0; i < 7; ++i)
    if (ids[i] && (before[i] != now[i] || std::isnan(now[i]))) NotifyEntPropDouble(Drawing(), this, ids[i], before[i], now[i]);
}

// ---- Setters ------------------------------------------------------------------------------------

bool GxDbDimLinear::SetPoint1(const CGePoint& p) {
  double old[13];  // room for the 97-byte block
  GetGeom(old);
  p1 = p;
  // The angle has to follow the points before GetDimLinePoints runs, because the feet are
  // projected along it.
  if (IsAligned()) angle = Direction(p1, p2);
  // Bit 1 means the text is centred, so T moves to the middle of the new feet. With feet (0,5) and
  // (20,5) it lands on (10,5).
  if (dimFlags_ & 1) {
    CGePoint a, b;
    double m, la;
    GetDimLinePoints(a, b, m, la);
    textPoint = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  }
  ReportChanges(old);
  // A linear dimension renews its feet and extents here, which also clears the flag ReportChanges
  // has just raised. An aligned one stays flagged, and PutGrip updates it after the call.
  if (!IsAligned()) UpdateExtents();
  return true;
}

bool GxDbDimLinear::SetPoint2(const CGePoint& p) {
  double old[13];  // room for the 97-byte block
  GetGeom(old);
  p2 = p;
  if (IsAligned()) angle = Direction(p1, p2);
  // Same centring as in SetPoint1: T slides along the line and keeps its distance from the points.
  if (dimFlags_ & 1) {
    CGePoint a, b;
    double m, la;
    GetDimLinePoints(a, b, m, la);
    textPoint = {(a.x + b.x) / 2, (a.y + b.y) / 2};
  }
  ReportChanges(old);
  if (!IsAligned()) UpdateExtents();
  return true;
}

bool GxDbDimLinear::SetAngle(double a) {
  // An aligned dimension refuses an angle because its own comes from P1 and P2. NaN and infinity
  // are refused before anything is changed.
  if (IsAligned() || !std::isfinite(a)) return false;
  double old[13];  // room for the 97-byte block
  GetGeom(old);
  angle = NormalizeAngle(a);
  ReportChanges(old);
  UpdateExtents();
  return true;
}

void GxDbDimLinear::SetTextPoint(const CGePoint& p, double s, bool alongOnly) {
  double old[13];  // room for the 97-byte block
  GetGeom(old);
  // Placing the text ends the centring; the bit comes back below if the point snaps to the middle.
  dimFlags_ &= ~1;
  // The default distance is half the scaled text height: height 2.5 at scale 1 gives 1.25. Without
  // a style it becomes 0 and the text goes exactly to P.
  if (s < 0.0) s = style_ ? style_->textHeight * style_->overallScale * 0.5 : 0.0;
  if (s == 0.0) {
    textPoint = p;
  } else {
    CGePoint a, b;
    double m, la;
    // T still has its old value here, so the snap is tested against the line as it was before the
    // move.
    GetDimLinePoints(a, b, m, la);
    const double dir = a.DistanceTo(b) > 0.0 ? Direction(a, b) : angle;
    // In this frame the line is horizontal through `a`, so t runs along it and u across it. With
    // feet (0,5) and (10,5) and distance 1.25, P (5.3,5.2) has u within 3.75..6.25 and t within
    // the same range round the middle, and snaps to (5,5).
    const CGePoint local = Turned(p, a, -dir);
    double t = local.x, u = local.y;
    const double mid = a.x + a.DistanceTo(b) / 2;
    bool snapped = false;
    // This mode leaves the distance from the line alone; the other one tests the middle after the
    // point has snapped onto the line.
    if (alongOnly) {
      if (t > mid - s && t < mid + s) {
        dimFlags_ |= 1;
        t = mid;
        snapped = true;
      }
    } else if (u > a.y - s && u < a.y + s) {
      u = a.y;
      snapped = true;
      if (t > mid - s && t < mid + s) {
        dimFlags_ |= 1;
        t = mid;
      }
    }
    // An unsnapped point is taken from P itself, which avoids rounding from turning it there and
    // back.
    textPoint = snapped ? Turned({t, u}, a, dir) : p;
  }
  ReportChanges(old);
}

// ---- File record --------------------------------------------------------------------------------

bool GxDbDimLinear::SaveData(CQvStream& s) const {
  // LoadData reads the fields in this same order. The angle is left out for an aligned dimension,
  // since loading derives it from the points.
  if (!SaveBase(s)) return false;
  s.WriteHandle(style_ ? style_->Id() : 0);
  s.WriteInt32(dimFlags_);
  for (double v : {p1.x, p1.y, p2.x, p2.y, textPoint.x, textPoint.y}) s.WriteDouble(v);
  if (!IsAligned()) s.WriteDouble(angle);
  s.WriteString(userText_);
  return !s.HasError();
}

bool GxDbDimLinear::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  std::int64_t styleId = 0;
  s.ReadHandle(styleId);
  GxDrawing* d = Drawing();
  style_ = d ? dynamic_cast<GxDbDimStyle*>(d->DimStyles().FindById(styleId)) : nullptr;
  // A dimension cannot load without its style: an unknown id, or an entity with no drawing, fails
  // the whole record.
  if (!style_) {
    s.SetError();
    return false;
  }
  s.ReadInt32(dimFlags_);
  for (double* v : {&p1.x, &p1.y, &p2.x, &p2.y, &textPoint.x, &textPoint.y}) s.ReadDouble(*v);
  // Records before version 54 carry the elevation between the points and the angle, so it must be
  // read here to keep the stream in step.
  if (s.Version() < 54) s.ReadDouble(z);
  if (!IsAligned()) s.ReadDouble(angle);
  std::uint16_t count = 0;
  s.ReadUInt16(count);
  if (s.HasError() || count > kMaxStoredDimText) {
    s.SetError();
    return false;
  }
  std::u16string text(count, u'\0');
  if (count > 0 && !s.Read(text.data(), count * sizeof(char16_t))) {
    s.SetError();
    return false;
  }
  {
    // The text goes through the normal setter, but loading must not leave undo steps or raise
    // events.
    UndoSuspend quiet(d);
    EventsOff off;
    SetText(text);
  }
  if (IsAligned()) angle = Direction(p1, p2);
  flags |= gx::kEntChanged;
  return !s.HasError();
}

GxDbEntity* GxDbDimLinear::CloneTo(GxDbBlock* target) const {
  std::unique_ptr<GxDbEntity> made;
  if (IsAligned()) made = std::make_unique<GxDbDimAli>(target);
  else made = std::make_unique<GxDbDimLin>(target);
  // The target block takes ownership; `c` is just a pointer into it and is null when the append
  // fails.
  auto* c = static_cast<GxDbDimLinear*>(target->AppendEntity(std::move(made)));
  if (!c) return nullptr;
  // The feet and line angle are not copied. The changed flag set below marks them for
  // UpdateExtents to derive.
  c->dimFlags_ = dimFlags_;
  c->style_ = style_;
  c->p1 = p1;
  c->p2 = p2;
  c->textPoint = textPoint;
  c->angle = angle;
  if (IsAligned()) c->measurement_ = measurement_;
  c->userText_ = userText_;
  c->flags |= gx::kEntChanged;
  return c;
}

// ---- Geometry record ------------------------------------------------------------------------------

bool GxDbDimLinear::GetGeom(void* buffer) const {
  // Twelve doubles fill bytes 0 to 95 and the zero byte makes up the 97 of kGeomSize.
  // ReportChanges depends on this order.
  PutGeomDoubles(buffer, {p1.x, p1.y, p2.x, p2.y, textPoint.x, textPoint.y, d1.x, d1.y, d2.x, d2.y, angle, lineAngle});
  static_cast<std::uint8_t*>(buffer)[96] = 0;
  return true;
}

bool GxDbDimLinear::SetGeom(const void* buffer) {
  // Restores the feet along with the points but not the measurement, which waits for
  // UpdateExtents. No property changes are reported.
  TakeGeomDoubles(buffer, {&p1.x, &p1.y, &p2.x, &p2.y, &textPoint.x, &textPoint.y, &d1.x, &d1.y, &d2.x, &d2.y,
                           &angle, &lineAngle});
  flags |= gx::kEntChanged;
  return true;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void GxDbDimLinear::Tessellate(GxPaintBuf& buf) const {
  const bool horizontal = style_ && style_->textHorizontal == 1;
  GxDimTextBlock text;
  BuildTextBlock(displayText_, textPoint, horizontal ? 0.0 : angle, buf, text);
  double s1 = 0, l1 = 0, s2 = 0, l2 = 0;
  if (style_) {
    style_->GetArrowExtents(0, s1, l1);
    style_->GetArrowExtents(1, s2, l2);
  }
  // Arrows go outside when their lengths plus 15 percent exceed the measurement. Two lengths of
  // 2.5 need 5.75, so 10 keeps them inside and 5 does not.
  const bool outside = (l1 + l2) * 1.15 > measurement_;
  const double len = d1.DistanceTo(d2);
  // Turning T about D1 by the negative line angle lets the pieces be worked out on a horizontal
  // line from x1 to x2; `back` returns them to the drawing.
  const CGePoint tl = Turned(textPoint, d1, -lineAngle);
  const double x1 = d1.x, x2 = d1.x + len, y = d1.y, tx = tl.x;
  const double B = text.frameWidth / 2;
  auto back = [&](double x) { return Turned({x, y}, d1, lineAngle); };
  auto piece = [&](double a, double b) { AddClippedLine(buf, back(a), back(b), text); };
  // Outside arrows get a tail two arrow lengths long on each side, stretched to the text when it
  // lies further out. Inside arrows shorten the line by s1 and s2 so that it stops at the heads.
  if (outside) {
    double start = x1 - 2 * l1;
    if (tx < start) start = tx - (horizontal ? 0.0 : B);
    piece(start, x1 - s1);
    piece(x1, x2);
    double end = x2 + 2 * l2;
    if (tx > end) end = tx + (horizontal ? 0.0 : B);
    piece(x2 + s2, end);
  } else {
    if (tx < x1) piece(tx - (horizontal ? 0.0 : B), x1);
    piece(x1 + s1, x2 - s2);
    if (tx > x2) piece(x2, tx + (horizontal ? 0.0 : B));
  }
  AddDefPoint(buf, p1);
  AddExtensionLine(buf, p1, d1);
  AddDefPoint(buf, p2);
  AddExtensionLine(buf, p2, d2);
  // Half a turn flips both heads, which face opposite ways in either case.
  const double turn = outside ? M_PI : 0.0;
  AddArrowhead(buf, 0, d1, lineAngle + turn);
  AddArrowhead(buf, 1, d2, lineAngle + M_PI + turn);
  AddTextFrame(buf, text);
  AddGlyphs(buf, text);
  // Insert transforms come last so that they cover the lines, arrows and glyphs added above.
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

double GxDbDimLinear::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  // The feet and measurement come first, since the text and strokes handled next depend on them.
  Recompute();
  FormatLinearMeasurement();
  return StoreStrokeExtents(p1);
}

bool GxDbDimLinear::HitTest(const GxExtents& rect, bool crossing, bool) {
  return HitStrokes(rect, crossing);
}

// ---- Grips and transforms ----------------------------------------------------------------------------

bool GxDbDimLinear::GetGrip(int key, GxGrip& grip) const {
  // An aligned dimension offers its stored feet; a linear one derives them afresh, so they are
  // right even while the changed flag is up.
  CGePoint a = d1, b = d2;
  if (!IsAligned()) {
    double m, la;
    GetDimLinePoints(a, b, m, la);
  }
  const CGePoint pts[5] = {p1, p2, textPoint, a, b};
  if (key < 0 || key > 4) return false;
  SetPointGrip(*this, key, pts[key], grip);
  return true;
}

bool GxDbDimLinear::PutGrip(int key, const CGePoint& p, double, int) {
  switch (key) {
    case 0: SetPoint1(p); break;
    case 1: SetPoint2(p); break;
    case 2: SetTextPoint(p, -1.0, false); break;
    case 3:
    case 4: {
      double old[13];  // room for the 97-byte block
      GetGeom(old);
      // Either foot moves the whole line. At angle 0 with T (5,8), dragging to (12,11) puts T at
      // (5,11).
      const CGePoint g = Turned(p, textPoint, -angle);
      // T crosses the line to the dragged point and keeps its place along it.
      textPoint = Turned({textPoint.x, g.y}, textPoint, angle);
      ReportChanges(old);
      break;
    }
    default: return false;
  }
  if (IsAligned()) UpdateExtents();
  return true;
}

void GxDbDimLinear::Move(const CGePoint& v) {
  double old[13];  // room for the 97-byte block
  GetGeom(old);
  // The feet are not shifted here; the flag raised by ReportChanges leaves them to UpdateExtents.
  for (CGePoint* q : {&p1, &p2, &textPoint}) *q = {q->x + v.x, q->y + v.y};
  ReportChanges(old);
}

void GxDbDimLinear::Scale(const CGePoint& base, double sx, double sy) {
  double old[13];  // room for the 97-byte block
  GetGeom(old);
  for (CGePoint* q : {&p1, &p2, &textPoint}) *q = {base.x + (q->x - base.x) * sx, base.y + (q->y - base.y) * sy};
  // Unequal factors can change the direction between the points, so the aligned angle is renewed
  // before the feet are projected along it. A linear one keeps its angle.
  if (IsAligned()) angle = Direction(p1, p2);
  Recompute();
  ReportChanges(old);
}

void GxDbDimLinear::Rotate(const CGePoint& centre, double a) {
  double old[13];  // room for the 97-byte block
  GetGeom(old);
  for (CGePoint* q : {&p1, &p2, &textPoint}) RotatePoint(*q, centre, a);
  if (IsAligned()) {
    angle = Direction(p1, p2);
    Recompute();
  } else {
    // A linear angle is independent of the points, so it must be turned as well: 0 rotated by a
    // quarter turn becomes pi/2.
    angle = NormalizeAngle(angle + a);
  }
  ReportChanges(old);
}

void GxDbDimLinear::Mirror(const CGePoint& a, const CGePoint& b) {
  double old[13];  // room for the 97-byte block
  GetGeom(old);
  if (IsAligned()) {
    for (CGePoint* q : {&p1, &p2, &textPoint}) MirrorPointAboutLine(*q, a, b);
    angle = Direction(p1, p2);
    Recompute();
  } else {
    double m, la;
    // The feet are worked out before mirroring because their mirrored direction supplies the new
    // angle. Feet (0,8) and (10,8) mirrored about the line y = x become (8,0) and (8,10), giving
    // pi/2. Coinciding feet have no direction, so the angle stays.
    GetDimLinePoints(d1, d2, m, la);
    for (CGePoint* q : {&p1, &p2, &textPoint, &d1, &d2}) MirrorPointAboutLine(*q, a, b);
    angle = d1.DistanceTo(d2) > 0.0 ? Direction(d1, d2) : angle;
  }
  ReportChanges(old);
}

GxDbDimLinear* BlockNewDimLinear(GxDbBlock* block, bool aligned) {
  if (!block) return nullptr;
  std::unique_ptr<GxDbEntity> made;
  if (aligned) made = std::make_unique<GxDbDimAli>(block);
  else made = std::make_unique<GxDbDimLin>(block);
  auto* dim = static_cast<GxDbDimLinear*>(block->AppendEntity(std::move(made)));
  if (!dim) return nullptr;
  if (GxDrawing* d = block->Drawing()) {
    // Falls back to the first style when none is current. The style is set with undo and events
    // off, so creation stays silent.
    GxDbTableRecord* s = d->DimStyles().Current();
    if (!s) s = d->DimStyles().First();
    UndoSuspend quiet(d);
    EventsOff off;
    dim->SetDimStyle(dynamic_cast<GxDbDimStyle*>(s));
  }
  return dim;
}
