/*
 * Implements radial and diametric dimensions in one class that branches on IsDiametric. The state
 * is three points, the angle of the ray from the centre, a measurement and a flag telling whether
 * the text lies inside the circle. Setters and transforms first copy the old geometry with
 * GetGeom, then change the points, bring the derived values up to date and pass the old copy to
 * ReportChanges, which announces the coordinates that differ. Grips and editable coordinate
 * properties go through those setters. UpdateExtents turns the stored measurement into display
 * text, and Tessellate draws from that text and the points.
 */
#include "engine/text/dim_radial.h"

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
#include "shared/util/qv_stream.h"

namespace {

// Cuts closer than this in both x and y count as one point.
constexpr double kRadPointTolerance = 1e-7;

// A negative distance steps backwards along the ray; the callers use that to go from the circle
// towards the centre.
CGePoint RadAlong(const CGePoint& p, double d, double angle) {
  return {p.x + d * std::cos(angle), p.y + d * std::sin(angle)};
}

// Solves a + t*(b-a) = c + u*(d-c) with cross products and accepts the point only if t and u both
// lie in 0..1, ends included. For (0,0)-(10,0) and (4,-1)-(4,1), den is 20, t is 0.4 and u is 0.5,
// giving (4,0). Parallel or zero-length segments return false and leave out untouched.
bool RadSegmentCut(const CGePoint& a, const CGePoint& b, const CGePoint& c, const CGePoint& d, CGePoint& out) {
  const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const double den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-300) return false;
  const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
  const double u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
  if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return false;
  out = {a.x + t * rx, a.y + t * ry};
  return true;
}

// Property ids in the order centre x, centre y, radius point x, y, text point x, y.
constexpr int kRadIds[6] = {6086, 6087, 6088, 6089, 6090, 6091};
// 6075 and 6076 are missing from the run because PropIndex maps them to the far end, which is
// derived and not stored.
constexpr int kDiaIds[6] = {6071, 6072, 6073, 6074, 6077, 6078};

// The number of rows here and in the diametric table must match the 10 and 11 that GetPropCount
// returns.
const GxPropRowDef kRadRows[] = {
    {0, kPropTypeNone, u"PROP_DIM", 0, 0},
    {6001, kPropTypeInt64, u"PROP_DIMSTYLE", kEditChoice, 0},
    {6086, kPropTypeDouble, u"PROP_DIM_CPX", kEditValue, 0},
    {6087, kPropTypeDouble, u"PROP_DIM_CPY", kEditValue, 0},
    {6088, kPropTypeDouble, u"PROP_DIM_RPX", kEditValue, 0},
    {6089, kPropTypeDouble, u"PROP_DIM_RPY", kEditValue, 0},
    {6090, kPropTypeDouble, u"PROP_DIM_TPX", kEditValue, 0},
    {6091, kPropTypeDouble, u"PROP_DIM_TPY", kEditValue, 0},
    {6003, kPropTypeDouble, u"PROP_DIM_MEAS", kEditValue, kPropRowReadOnly},
    {6004, kPropTypeStr, u"PROP_DIM_TEXT", kEditValue, 0},
};
const GxPropRowDef kDiaRows[] = {
    {0, kPropTypeNone, u"PROP_DIM", 0, 0},
    {6001, kPropTypeInt64, u"PROP_DIMSTYLE", kEditChoice, 0},
    {6071, kPropTypeDouble, u"PROP_DIM_CPX", kEditValue, 0},
    {6072, kPropTypeDouble, u"PROP_DIM_CPY", kEditValue, 0},
    {6073, kPropTypeDouble, u"PROP_DIM_RPX", kEditValue, 0},
    {6074, kPropTypeDouble, u"PROP_DIM_RPY", kEditValue, 0},
    {6077, kPropTypeDouble, u"PROP_DIM_TPX", kEditValue, 0},
    {6078, kPropTypeDouble, u"PROP_DIM_TPY", kEditValue, 0},
    {5051, kPropTypeDouble, u"PROP_ENT_Z", kEditValue, 0},
    {6003, kPropTypeDouble, u"PROP_DIM_MEAS", kEditValue, kPropRowReadOnly},
    {6004, kPropTypeStr, u"PROP_DIM_TEXT", kEditValue, 0},
};

}  // namespace

GxDbDimRadial::GxDbDimRadial(GxDbBlock* block, std::int16_t typeCode) : GxDbDim(block, 0, typeCode) {
  // Dimensions draw in solid lines whatever their linetype.
  flags |= gx::kEntNoLinetype;
}

// Steps back one diameter from the radius point, so direction must be the angle from the centre to
// that point. With centre (0,0), radius point (5,0) and direction 0 the result is (-5,0).
CGePoint GxDbDimRadial::FarEnd() const { return RadAlong(radiusPoint, -2 * Radius(), direction); }

void GxDbDimRadial::Measure() { measurement_ = IsDiametric() ? 2 * Radius() : Radius(); }

// Text exactly on the circle counts as outside, since the comparison is strict.
void GxDbDimRadial::CheckTextInside() {
  if (Radius() > centre.DistanceTo(textPoint)) dimFlags_ |= kTextInside;
  else dimFlags_ &= ~kTextInside;
}

// Expects old in GetGeom order. Only the first six values are compared; the seventh, the
// direction, has no property id here.
void GxDbDimRadial::ReportChanges(const double* old) {
  if (ReportsSuspended()) return;
  const int* ids = IsDiametric() ? kDiaIds : kRadIds;
  const double now[6] = {centre.x, centre.y, radiusPoint.x, radiusPoint.y, textPoint.x, textPoint.y};
  for (int i = 0; i < 6; ++i)
    if (old[i] != now[i] || std::isnan(now[i])) NotifyEntPropDouble(Drawing(), this, ids[i], old[i], now[i]);
}

// ---- Setters ------------------------------------------------------------------------------------

void GxDbDimRadial::SetCenter(const CGePoint& p) {
  double old[7];
  GetGeom(old);
  const double gap = radiusPoint.DistanceTo(textPoint);
  centre = p;
  direction = centre.AngleTo(radiusPoint);
  Measure();
  // TextInside still holds the state from before the change, which keeps the text on its side of
  // the circle. With radius point (5,0) and text (8,0) the gap is 3; moving the centre from (0,0)
  // to (5,-5) turns the ray upwards and puts the text at (5,3).
  textPoint = RadAlong(radiusPoint, TextInside() ? -gap : gap, direction);
  CheckTextInside();
  ReportChanges(old);
}

void GxDbDimRadial::SetRadiusPoint(const CGePoint& p) {
  double old[7];
  GetGeom(old);
  // The gap must be taken before radiusPoint is overwritten, or the text would lose its distance
  // from the arrow.
  const double gap = radiusPoint.DistanceTo(textPoint);
  radiusPoint = p;
  direction = centre.AngleTo(radiusPoint);
  Measure();
  textPoint = RadAlong(radiusPoint, TextInside() ? -gap : gap, direction);
  // The side can change here: with inside text, a gap of 3 and a new radius of 1, the text lands 2
  // beyond the centre and the flag is cleared.
  CheckTextInside();
  ReportChanges(old);
}

void GxDbDimRadial::SetTextPoint(const CGePoint& p, double tolerance) {
  double old[7];
  GetGeom(old);
  // The radius is kept so that the radius point can slide round the circle below; the measurement
  // therefore stays valid.
  const double r = Radius();
  if (tolerance < 0.0) tolerance = style_ ? style_->textHeight * style_->overallScale * 0.5 : 0.0;
  // The point on the present ray at the same distance from the centre as p. With centre (0,0),
  // direction 0 and tolerance 1.25, p (6,1) gives about (6.08,0); both differences are below 1.25,
  // so the text snaps there. Without a style a negative tolerance becomes 0, which turns snapping
  // off.
  const CGePoint onRay = RadAlong(centre, centre.DistanceTo(p), direction);
  if (tolerance != 0.0 && std::fabs(p.x - onRay.x) < tolerance && std::fabs(p.y - onRay.y) < tolerance) {
    textPoint = onRay;
  } else {
    textPoint = p;
    direction = centre.AngleTo(p);
  }
  radiusPoint = RadAlong(centre, r, direction);
  CheckTextInside();
  ReportChanges(old);
}

// ---- Text and drawing -------------------------------------------------------------------------------

double GxDbDimRadial::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  // The measurement is not recalculated here, so code that changes the radius has to call Measure
  // itself. The prefix is the diameter sign or R.
  FormatLinearMeasurement(IsDiametric() ? u"\u2205" : u"R");
  return StoreStrokeExtents(centre);
}

bool GxDbDimRadial::HitTest(const GxExtents& rect, bool crossing, bool) {
  return HitStrokes(rect, crossing);
}

void GxDbDimRadial::Tessellate(GxPaintBuf& buf) const {
  const bool horizontal = style_ && style_->textHorizontal == 1;
  GxDimTextBlock text;
  BuildTextBlock(displayText_, textPoint, horizontal ? 0.0 : direction, buf, text);
  const double w = text.frameWidth;
  const double d = direction;
  // Without a style both sizes stay 0 and the lines run right up to the circle.
  double e = 0.0, s = 0.0;
  if (style_) {
    double length = 0.0;
    style_->GetArrowExtents(1, e, length);
    s = style_->arrowSize * style_->overallScale;
  }
  const CGePoint far = FarEnd();
  CGePoint B, A;
  if (TextInside()) {
    AddDefPoint(buf, centre);
    B = RadAlong(radiusPoint, -e, d);
    // A lies at the far side of the text as seen from B, so the line from B to A crosses the text
    // frame and can be trimmed to its near side.
    A = RadAlong(textPoint, -w / 2, d);
  } else {
    if (IsDiametric()) {
      // With outside text the far arrow sits beyond the circle too, and this stub is its tail. For
      // far end (-10,0), direction 0, s 2.5 and e 2.5 it runs from (-15,0) to (-12.5,0).
      const CGePoint tail[2] = {RadAlong(far, -2 * s, d), RadAlong(far, -e, d)};
      buf.AddRun(tail, 2, 0);
      const CGePoint diameter[2] = {far, radiusPoint};
      buf.AddRun(diameter, 2, 0);
    } else {
      const CGePoint radius[2] = {centre, radiusPoint};
      buf.AddRun(radius, 2, 0);
    }
    B = RadAlong(radiusPoint, e, d);
    A = RadAlong(textPoint, w / 2, d);
  }
  // The leader from the arrow stops where it meets the text frame.
  const double inset = style_ ? std::fabs(style_->overallScale * style_->textGap) * 0.003 : 0.0;
  CGePoint corner[4];
  text.Corners(corner, inset);
  std::vector<CGePoint> cuts;
  for (int k = 0; k < 4; ++k) {
    CGePoint x;
    if (!RadSegmentCut(B, A, corner[k], corner[(k + 1) % 4], x)) continue;
    // A line through a corner meets two neighbouring edges at the same point. Storing it twice
    // would make one crossing look like an entry and an exit.
    if (!cuts.empty() && std::fabs(x.x - cuts.back().x) <= kRadPointTolerance &&
        std::fabs(x.y - cuts.back().y) <= kRadPointTolerance)
      continue;
    cuts.push_back(x);
  }
  CGePoint leader[2] = {B, A};
  // A single cut means that one end lies within the frame, so the part on the other side is kept.
  // With two cuts the one nearer B wins: for B (12,0), A (22,0) and a frame from x 18 to 22, the
  // leader ends at (18,0). Without a cut it is drawn whole.
  if (cuts.size() == 1) {
    if (text.Outside(B)) leader[1] = cuts[0];
    else leader[0] = cuts[0];
  } else if (cuts.size() >= 2) {
    leader[1] = B.DistanceTo(cuts[0]) < B.DistanceTo(cuts[1]) ? cuts[0] : cuts[1];
  }
  buf.AddRun(leader, 2, 0);
  if (IsDiametric() && !TextInside()) AddArrowhead(buf, 0, far, d + M_PI);
  // The angle points from the tip to the side where the line joins: towards the centre for inside
  // text, outwards for outside text.
  AddArrowhead(buf, 1, radiusPoint, TextInside() ? d + M_PI : d);
  AddTextFrame(buf, text);
  AddGlyphs(buf, text);
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

// ---- File record -----------------------------------------------------------------------------------

bool GxDbDimRadial::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  s.WriteHandle(style_ ? style_->Id() : 0);
  s.WriteInt32(dimFlags_);
  for (double v : {centre.x, centre.y, radiusPoint.x, radiusPoint.y, textPoint.x, textPoint.y}) s.WriteDouble(v);
  s.WriteString(userText_);
  return !s.HasError();
}

bool GxDbDimRadial::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  if (!LoadDimStyle(s)) return false;
  s.ReadInt32(dimFlags_);
  double v[6] = {};
  s.ReadDoubles(v, 6);
  // Older records hold the elevation between the points and the text, so it has to be read here to
  // keep the stream in step.
  if (s.Version() < gx::kVersionElevation) s.ReadDouble(z);
  if (s.HasError() || !LoadUserText(s)) return false;
  // The points are assigned only once the text has been read too; a record cut short leaves them
  // as they were.
  centre = {v[0], v[1]};
  radiusPoint = {v[2], v[3]};
  textPoint = {v[4], v[5]};
  direction = centre.AngleTo(textPoint);
  Measure();
  flags |= gx::kEntNoLinetype | gx::kEntChanged;
  return !s.HasError();
}

// Copies the fields directly instead of using the setters, so nothing is reported and no point is
// adjusted. The display text is not copied; the changed flag marks the clone for a recompute. The
// target block owns the clone, and null is returned if it cannot be appended.
GxDbEntity* GxDbDimRadial::CloneTo(GxDbBlock* target) const {
  std::unique_ptr<GxDbEntity> made;
  if (IsDiametric()) made = std::make_unique<GxDbDimDia>(target);
  else made = std::make_unique<GxDbDimRad>(target);
  auto* c = static_cast<GxDbDimRadial*>(target->AppendEntity(std::move(made)));
  if (!c) return nullptr;
  c->dimFlags_ = dimFlags_;
  c->style_ = style_;
  c->centre = centre;
  c->radiusPoint = radiusPoint;
  c->textPoint = textPoint;
  c->direction = direction;
  c->measurement_ = measurement_;
  c->userText_ = userText_;
  c->flags |= gx::kEntChanged;
  return c;
}

// ---- Geometry record ----------------------------------------------------------------------------------

bool GxDbDimRadial::GetGeom(void* buffer) const {
  PutGeomDoubles(buffer, {centre.x, centre.y, radiusPoint.x, radiusPoint.y, textPoint.x, textPoint.y, direction});
  return true;
}

// Reads the seven doubles in GetGeom order, 56 bytes in all. The direction is taken as given, so
// the caller must supply one that agrees with the points. No property changes are reported.
bool GxDbDimRadial::SetGeom(const void* buffer) {
  TakeGeomDoubles(buffer,
                  {&centre.x, &centre.y, &radiusPoint.x, &radiusPoint.y, &textPoint.x, &textPoint.y, &direction});
  Measure();
  CheckTextInside();
  flags |= gx::kEntChanged;
  return true;
}

// ---- Grips and transforms -------------------------------------------------------------------------------

bool GxDbDimRadial::GetGrip(int key, GxGrip& grip) const {
  const CGePoint radial[3] = {centre, radiusPoint, textPoint};
  const CGePoint diametric[4] = {centre, radiusPoint, FarEnd(), textPoint};
  if (key < 0 || key >= (IsDiametric() ? 4 : 3)) return false;
  SetPointGrip(*this, key, IsDiametric() ? diametric[key] : radial[key], grip);
  return true;
}

bool GxDbDimRadial::PutGrip(int key, const CGePoint& p, double, int) {
  if (key == 0) {
    SetCenter(p);
  } else if (key == 1) {
    SetRadiusPoint(p);
  } else if (IsDiametric() && key == 2) {
    // The far end is derived, so the dragged position is reflected through the centre: with centre
    // (0,0), dragging to (-7,0) puts the radius point at (7,0).
    SetRadiusPoint({2 * centre.x - p.x, 2 * centre.y - p.y});
  } else if (key == (IsDiametric() ? 3 : 2)) {
    SetTextPoint(p, -1.0);
  } else {
    return false;
  }
  return true;
}

// Shifting the three points together leaves radius, direction and text side unchanged, so only the
// coordinates need reporting.
void GxDbDimRadial::Move(const CGePoint& v) {
  double old[7];
  GetGeom(old);
  for (CGePoint* q : {&centre, &radiusPoint, &textPoint}) *q = {q->x + v.x, q->y + v.y};
  ReportChanges(old);
}

void GxDbDimRadial::Scale(const CGePoint& base, double sx, double sy) {
  double old[7];
  GetGeom(old);
  for (CGePoint* q : {&centre, &radiusPoint, &textPoint})
    *q = {base.x + (q->x - base.x) * sx, base.y + (q->y - base.y) * sy};
  Measure();
  ReportChanges(old);
}

// A rotation keeps distances, so measurement and text side still hold and only the direction is
// taken again. The same goes for Mirror.
void GxDbDimRadial::Rotate(const CGePoint& about, double angle) {
  double old[7];
  GetGeom(old);
  for (CGePoint* q : {&centre, &radiusPoint, &textPoint}) RotatePoint(*q, about, angle);
  direction = centre.AngleTo(textPoint);
  ReportChanges(old);
}

void GxDbDimRadial::Mirror(const CGePoint& a, const CGePoint& b) {
  double old[7];
  GetGeom(old);
  for (CGePoint* q : {&centre, &radiusPoint, &textPoint}) MirrorPointAboutLine(*q, a, b);
  direction = centre.AngleTo(textPoint);
  ReportChanges(old);
}

// ---- Properties --------------------------------------------------------------------------------------

const GxPropRowDef* GxDbDimRadial::RowTable(int& count) const {
  count = static_cast<int>(IsDiametric() ? std::size(kDiaRows) : std::size(kRadRows));
  return IsDiametric() ? kDiaRows : kRadRows;
}

bool GxDbDimRadial::GetPropRow(int row, GxPropRow& out) const {
  int count = 0;
  const GxPropRowDef* table = RowTable(count);
  return FillPropRow(table, count, row, out);
}

int GxDbDimRadial::PropIndex(int id) const {
  const int* ids = IsDiametric() ? kDiaIds : kRadIds;
  for (int i = 0; i < 6; ++i)
    if (ids[i] == id) return i;
  if (IsDiametric() && (id == 6075 || id == 6076)) return id - 6075 + 6;
  return -1;
}

// Ids below 5100 belong to the base entity. The far end can be read here, while SetProp and the
// text calls refuse indices 6 and 7.
int GxDbDimRadial::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  if (GetDimProp(id, v)) return 1;
  const int i = PropIndex(id);
  if (i < 0) return 0;
  const CGePoint far = FarEnd();
  const double values[8] = {centre.x, centre.y, radiusPoint.x, radiusPoint.y, textPoint.x, textPoint.y, far.x, far.y};
  v = GxPropValue::Double(values[i]);
  return 1;
}

int GxDbDimRadial::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  // A negative result means the id is not a common dimension property, and the search goes on; 0
  // or more is the final answer.
  const int common = SetDimProp(id, v);
  if (common >= 0) return common;
  const int i = PropIndex(id);
  if (i < 0 || i > 5) return 0;
  const double d = v.type == kPropTypeInt ? v.i : v.d;
  switch (i) {
    case 0: SetCenter({d, centre.y}); break;
    case 1: SetCenter({centre.x, d}); break;
    case 2: SetRadiusPoint({d, radiusPoint.y}); break;
    case 3: SetRadiusPoint({radiusPoint.x, d}); break;
    // Text coordinates go in with the default tolerance, so the point may snap to the ray and end
    // up slightly off the value entered.
    case 4: SetTextPoint({d, textPoint.y}, -1.0); break;
    default: SetTextPoint({textPoint.x, d}, -1.0); break;
  }
  return 1;
}

bool GxDbDimRadial::PropToText(int id, std::u16string& out) const {
  if (DimPropToText(id, out)) return true;
  const int i = PropIndex(id);
  if (i < 0 || i > 5) return false;
  const double values[6] = {centre.x, centre.y, radiusPoint.x, radiusPoint.y, textPoint.x, textPoint.y};
  out = FormatLengthOf(*this, values[i]);
  return true;
}

bool GxDbDimRadial::PropFromText(int id, std::u16string_view text) {
  const int common = DimPropFromText(id, text);
  if (common >= 0) return common != 0;
  const int i = PropIndex(id);
  if (i < 0 || i > 5) return false;
  // Going through SetProp gives typed text the same snapping and reporting as a direct change.
  return SetProp(id, GxPropValue::Double(LeadingDouble(text))) != 0;
}

// The block owns the new dimension; the returned pointer only refers to it. Null comes back for a
// null block or a failed append.
GxDbDimRadial* BlockNewDimRadial(GxDbBlock* block, bool diametric) {
  if (!block) return nullptr;
  std::unique_ptr<GxDbEntity> made;
  if (diametric) made = std::make_unique<GxDbDimDia>(block);
  else made = std::make_unique<GxDbDimRad>(block);
  auto* dim = static_cast<GxDbDimRadial*>(block->AppendEntity(std::move(made)));
  if (!dim) return nullptr;
  if (GxDrawing* d = block->Drawing()) {
    GxDbTableRecord* s = d->DimStyles().Current();
    if (!s) s = d->DimStyles().First();
    // Undo recording and events are held off until the end of this scope, so that setting the
    // style does not announce a dimension which the caller has yet to announce.
    UndoSuspend quiet(d);
    EventsOff off;
    dim->SetDimStyle(dynamic_cast<GxDbDimStyle*>(s));
  }
  return dim;
}
