/*
 * Draws, stores and edits a dimension that measures one feature point along the x or y axis and
 * shows the value at the end of a leader. The feature point, the leader end and the datum and
 * straight-leader bits are the source data, and Measure renews the measurement from them. Edits of
 * the points snapshot the four coordinates with GetGeom and hand them to ReportChanges, which
 * raises the changed flag and sends out the differences. UpdateExtents clears the flag, measures
 * and formats the text that Tessellate draws.
 */
#include "engine/text/dim_ordinate.h"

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

// Distance per axis below which two points count as one, both for cuts of the text frame and for
// leader corners.
constexpr double kOrdPointTolerance = 1e-7;
// Same order as the four doubles of GetGeom, so one index serves the id, the old and the new
// value.
constexpr int kOrdIds[4] = {6102, 6103, 6104, 6105};

// Row order is display order. The datum switch 6101 has no row and is reached through GetProp and
// SetProp.
const GxPropRowDef kOrdRows[] = {
    {0, kPropTypeNone, u"PROP_DIM", 0, 0},
    {6001, kPropTypeInt64, u"PROP_DIMSTYLE", kEditChoice, 0},
    {6102, kPropTypeDouble, u"PROP_DIM_DPX", kEditValue, 0},
    {6103, kPropTypeDouble, u"PROP_DIM_DPY", kEditValue, 0},
    {6104, kPropTypeDouble, u"PROP_DIM_TPX", kEditValue, 0},
    {6105, kPropTypeDouble, u"PROP_DIM_TPY", kEditValue, 0},
    {5051, kPropTypeDouble, u"PROP_ENT_Z", kEditValue, 0},
    {6003, kPropTypeDouble, u"PROP_DIM_MEAS", kEditValue, kPropRowReadOnly},
    {6004, kPropTypeStr, u"PROP_DIM_TEXT", kEditValue, 0},
};

// Solves a + t*r = c + u*s with cross products and accepts t and u from 0 to 1, ends included. For
// (0,0)-(0,10) and (-1,4)-(1,4), den is -20, t 0.4 and u 0.5, so the cut is (0,4). Parallel,
// collinear and zero-length segments return false and leave `out` alone.
bool OrdSegmentCut(const CGePoint& a, const CGePoint& b, const CGePoint& c, const CGePoint& d, CGePoint& out) {
  const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
  const double den = rx * sy - ry * sx;
  if (std::fabs(den) < 1e-300) return false;
  const double t = ((c.x - a.x) * sy - (c.y - a.y) * sx) / den;
  const double u = ((c.x - a.x) * ry - (c.y - a.y) * rx) / den;
  if (t < 0.0 || t > 1.0 || u < 0.0 || u > 1.0) return false;
  out = {a.x + t * rx, a.y + t * ry};
  return true;
}

}  // namespace

GxDbDimOrd::GxDbDimOrd(GxDbBlock* block) : GxDbDim(block, 0, gx::kTypeDimFirst + 2) {}

void GxDbDimOrd::ReportChanges(const double* old) {
  // Raised before the suspension test, so the extents are still known to be stale when reports are
  // off.
  flags |= gx::kEntChanged;
  if (ReportsSuspended()) return;
  const double now[4] = {feature.x, feature.y, leaderEnd.x, leaderEnd.y};
  for (int i = 0; i < 4; ++i)
    if (old[i] != now[i] || std::isnan(now[i])) NotifyEntPropDouble(Drawing(), this, kOrdIds[i], old[i], now[i]);
}

// ---- Setters ------------------------------------------------------------------------------------

void GxDbDimOrd::SetDefPoint(const CGePoint& p) {
  double old[4];
  GetGeom(old);
  feature = p;
  Measure();
  // A straight leader stays straight by following the feature across the datum direction: with an
  // X datum, moving the feature from (3,0) to (5,1) takes a leader end at (3,6) to (5,6).
  if (StraightLeader()) {
    if (UsesXAxis()) leaderEnd.x = feature.x;
    else leaderEnd.y = feature.y;
  }
  ReportChanges(old);
}

void GxDbDimOrd::SetTextPoint(const CGePoint& p, double tolerance) {
  double old[4];
  GetGeom(old);
  // The leader counts as bent until the tolerance test below finds it lined up again.
  dimFlags_ &= ~kStraightLeader;
  leaderEnd = p;
  flags |= gx::kEntChanged;
  if (tolerance == 0.0) return;
  // The default is half the scaled text height, or 0 without a style, in which case the strict
  // comparisons below cannot hold and nothing snaps.
  if (tolerance < 0.0) tolerance = style_ ? style_->textHeight * style_->overallScale * 0.5 : 0.0;
  // With an X datum just x is compared. For tolerance 1.25 and a feature at x 3, a point at x 4 is
  // pulled to 3 and the leader marked straight; its y stays as given.
  if (UsesXAxis()) {
    if (p.x > feature.x - tolerance && p.x < feature.x + tolerance) {
      leaderEnd.x = feature.x;
      dimFlags_ |= kStraightLeader;
    }
  } else if (p.y > feature.y - tolerance && p.y < feature.y + tolerance) {
    leaderEnd.y = feature.y;
    dimFlags_ |= kStraightLeader;
  }
  ReportChanges(old);
}

void GxDbDimOrd::SetUseXAxis(bool on) {
  const bool was = UsesXAxis();
  if (on) dimFlags_ |= kXDatum;
  else dimFlags_ &= ~kXDatum;
  // Measured after the bit is set, so that the value belongs to the new axis.
  Measure();
  flags |= gx::kEntChanged;
  // Setting the same axis again renews the measurement but sends no report.
  if (was != on && !ReportsSuspended()) NotifyEntPropBool(Drawing(), this, 6101, was, on);
}

// ---- Drawing ------------------------------------------------------------------------------------------

void GxDbDimOrd::Tessellate(GxPaintBuf& buf) const {
  const bool xDatum = UsesXAxis();
  const bool horizontal = style_ && style_->textHorizontal == 1;
  GxDimTextBlock text;
  // Text of an X datum is turned a quarter to run along its leader, unless the style asks for
  // horizontal text.
  BuildTextBlock(displayText_, leaderEnd, xDatum && !horizontal ? M_PI / 2 : 0.0, buf, text);
  const double B = text.frameWidth / 2;
  // Without a style the sizes are 0 and the scale 1, so the leader can still be built.
  const double k = style_ ? style_->overallScale : 1.0;
  const double a = style_ ? style_->arrowSize : 0.0;
  const double h = style_ ? style_->textHeight : 0.0;
  const double e = style_ ? style_->extOffset : 0.0;
  AddDefPoint(buf, feature);
  // Worked out along y for an X datum; a Y datum swaps the axes.
  auto swap = [xDatum](CGePoint p) { return xDatum ? p : CGePoint{p.y, p.x}; };
  // Swapping x and y is its own inverse, so the same lambda leads into the working frame and back
  // out.
  const CGePoint F = swap(feature), L = swap(leaderEnd);
  // A is the direction along y from the feature to the leader end; equal heights count as upwards.
  const double A = F.y > L.y ? -1.0 : 1.0;
  // Q is the knee: it stops half the text width plus one text height short of the leader end, and
  // farEnd lies half a width beyond it. For L (4,20), B 3, k 1, h 2.5 and A 1, Q is (4,14.5) and
  // farEnd (4,23).
  const CGePoint Q = swap({L.x, L.y - A * (B + k * h)});
  const CGePoint farEnd = swap({L.x, L.y + A * B});
  const double inset = style_ ? std::fabs(k * style_->textGap) * 0.003 : 0.0;
  CGePoint corner[4];
  text.Corners(corner, inset);
  std::vector<CGePoint> cuts;
  for (int i = 0; i < 4; ++i) {
    CGePoint x;
    // The last stretch is cut with the four edges of the text frame to find where the leader must
    // stop.
    if (!OrdSegmentCut(Q, farEnd, corner[i], corner[(i + 1) % 4], x)) continue;
    // A line through a corner hits both edges that meet there, so a cut equal to the previous one
    // is dropped.
    if (!cuts.empty() && std::fabs(x.x - cuts.back().x) <= kOrdPointTolerance &&
        std::fabs(x.y - cuts.back().y) <= kOrdPointTolerance)
      continue;
    cuts.push_back(x);
  }
  CGePoint end = farEnd;
  // Of two cuts the one nearer the knee is where the leader reaches the text; the other is on the
  // far side. With no cut the leader runs on to farEnd.
  if (cuts.size() == 2) end = Q.DistanceTo(cuts[0]) < Q.DistanceTo(cuts[1]) ? cuts[0] : cuts[1];
  else if (!cuts.empty()) end = cuts[0];
  // The leader starts at the extension offset from the feature, runs two arrow sizes straight on,
  // slants to the knee and ends at the text. With F (0,0), e 0.5, a 2.5, k 1 and A 1 it starts at
  // (0,0.5) and bends at (0,5.5).
  const CGePoint pts[4] = {swap({F.x, F.y + A * k * e}), swap({F.x, F.y + A * (k * e + 2 * k * a)}), Q, end};
  std::vector<CGePoint> leader;
  // Corners that coincide are merged, and a run is added if at least two points remain.
  for (const CGePoint& p : pts)
    if (leader.empty() || !leader.back().IsEqualTo(p, kOrdPointTolerance)) leader.push_back(p);
  if (leader.size() >= 2) buf.AddRun(leader.data(), static_cast<std::int32_t>(leader.size()), 0);
  AddTextFrame(buf, text);
  AddGlyphs(buf, text);
  // Applied once all strokes are in the buffer, so the text moves with the leader.
  if (buf.inserts) buf.TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

double GxDbDimOrd::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  // Measuring comes before formatting so that the text shows the current value.
  Measure();
  FormatLinearMeasurement();
  return StoreStrokeExtents(feature);
}

bool GxDbDimOrd::HitTest(const GxExtents& rect, bool crossing, bool) {
  return HitStrokes(rect, crossing);
}

// ---- File record ----------------------------------------------------------------------------------------

bool GxDbDimOrd::SaveData(CQvStream& s) const {
  // The record order is style, bits, four coordinates, text; LoadData depends on it.
  if (!SaveBase(s)) return false;
  s.WriteHandle(style_ ? style_->Id() : 0);
  s.WriteInt32(dimFlags_);
  for (double v : {feature.x, feature.y, leaderEnd.x, leaderEnd.y}) s.WriteDouble(v);
  s.WriteString(userText_);
  return !s.HasError();
}

bool GxDbDimOrd::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  if (!LoadDimStyle(s)) return false;
  s.ReadInt32(dimFlags_);
  // The coordinates wait in a local array until the text has been read, so a record that fails
  // before then leaves the points unchanged. The style and bits may already have been replaced.
  double v[4] = {};
  s.ReadDoubles(v, 4);
  // Older records hold the elevation here, before the text; skipping it would shift everything
  // after it.
  if (s.Version() < gx::kVersionElevation) s.ReadDouble(z);
  if (s.HasError() || !LoadUserText(s)) return false;
  feature = {v[0], v[1]};
  leaderEnd = {v[2], v[3]};
  // The measurement is not stored, so it is derived once the bits and points are in place.
  Measure();
  flags |= gx::kEntChanged;
  return !s.HasError();
}

GxDbEntity* GxDbDimOrd::CloneTo(GxDbBlock* target) const {
  auto* c = static_cast<GxDbDimOrd*>(target->AppendEntity(std::make_unique<GxDbDimOrd>(target)));
  // The block owns the copy; null means the append failed. The fields are then assigned directly,
  // which sends no reports.
  if (!c) return nullptr;
  c->dimFlags_ = dimFlags_;
  c->style_ = style_;
  c->feature = feature;
  c->leaderEnd = leaderEnd;
  c->measurement_ = measurement_;
  c->userText_ = userText_;
  c->flags |= gx::kEntChanged;
  return c;
}

// ---- Geometry, grips and transforms ----------------------------------------------------------------------

bool GxDbDimOrd::GetGeom(void* buffer) const {
  // Four doubles, the size of the `old` arrays in the setters and transforms.
  PutGeomDoubles(buffer, {feature.x, feature.y, leaderEnd.x, leaderEnd.y});
  return true;
}

bool GxDbDimOrd::SetGeom(const void* buffer) {
  // Restores the points without reports; the raised flag leaves the measurement to UpdateExtents.
  TakeGeomDoubles(buffer, {&feature.x, &feature.y, &leaderEnd.x, &leaderEnd.y});
  flags |= gx::kEntChanged;
  return true;
}

bool GxDbDimOrd::GetGrip(int key, GxGrip& grip) const {
  if (key != 0 && key != 1) return false;
  SetPointGrip(*this, key, key == 0 ? feature : leaderEnd, grip);
  return true;
}

bool GxDbDimOrd::PutGrip(int key, const CGePoint& p, double, int) {
  // Moving the feature changes the measured value, so the extents and text are renewed at once.
  // Moving the text just raises the changed flag.
  if (key == 0) {
    SetDefPoint(p);
    UpdateExtents();
    return true;
  }
  if (key == 1) {
    SetTextPoint(p, -1.0);
    return true;
  }
  return false;
}

void GxDbDimOrd::Move(const CGePoint& v) {
  double old[4];
  GetGeom(old);
  // Both points shift alike, so a straight leader remains straight. The measurement is renewed at
  // the next UpdateExtents.
  for (CGePoint* q : {&feature, &leaderEnd}) *q = {q->x + v.x, q->y + v.y};
  ReportChanges(old);
}

void GxDbDimOrd::Scale(const CGePoint& base, double sx, double sy) {
  double old[4];
  GetGeom(old);
  // Points that share an x or y still share it after scaling, even with unequal factors.
  for (CGePoint* q : {&feature, &leaderEnd}) *q = {base.x + (q->x - base.x) * sx, base.y + (q->y - base.y) * sy};
  ReportChanges(old);
}

void GxDbDimOrd::Rotate(const CGePoint& about, double angle) {
  double old[4];
  GetGeom(old);
  // The points turn but the datum bit stays, so an X datum goes on measuring along x.
  for (CGePoint* q : {&feature, &leaderEnd}) RotatePoint(*q, about, angle);
  ReportChanges(old);
}

void GxDbDimOrd::Mirror(const CGePoint& a, const CGePoint& b) {
  double old[4];
  GetGeom(old);
  for (CGePoint* q : {&feature, &leaderEnd}) MirrorPointAboutLine(*q, a, b);
  ReportChanges(old);
}

// ---- Properties ---------------------------------------------------------------------------------------------

const GxPropRowDef* GxDbDimOrd::RowTable(int& count) const {
  count = static_cast<int>(std::size(kOrdRows));
  return kOrdRows;
}

bool GxDbDimOrd::GetPropRow(int row, GxPropRow& out) const {
  return FillPropRow(kOrdRows, static_cast<int>(std::size(kOrdRows)), row, out);
}

int GxDbDimOrd::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  // Shared dimension properties such as style and text are answered before the ids of this class.
  if (GetDimProp(id, v)) return 1;
  switch (id) {
    case 6101: v = GxPropValue::Bool(UsesXAxis()); return 1;
    case 6102: v = GxPropValue::Double(feature.x); return 1;
    case 6103: v = GxPropValue::Double(feature.y); return 1;
    case 6104: v = GxPropValue::Double(leaderEnd.x); return 1;
    case 6105: v = GxPropValue::Double(leaderEnd.y); return 1;
    default: return 0;
  }
}

int GxDbDimOrd::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  const int common = SetDimProp(id, v);
  if (common >= 0) return common;
  // Accepts integers and booleans as well, so 6101 can be set by either: true becomes 1.0 and
  // switches the X datum on.
  const double d = v.type == kPropTypeInt ? v.i : v.type == kPropTypeBool ? (v.b ? 1.0 : 0.0) : v.d;
  switch (id) {
    case 6101: SetUseXAxis(d != 0.0); return 1;
    case 6102: SetDefPoint({d, feature.y}); return 1;
    case 6103: SetDefPoint({feature.x, d}); return 1;
    // Typed text coordinates use the default tolerance, so a value close to the feature's may snap
    // and straighten the leader.
    case 6104: SetTextPoint({d, leaderEnd.y}, -1.0); return 1;
    case 6105: SetTextPoint({leaderEnd.x, d}, -1.0); return 1;
    default: return 0;
  }
}

bool GxDbDimOrd::PropToText(int id, std::u16string& out) const {
  if (DimPropToText(id, out)) return true;
  const double values[4] = {feature.x, feature.y, leaderEnd.x, leaderEnd.y};
  // The check keeps the index below within the four values; 6104 - 6102 = 2 is the leader end's x.
  if (id < 6102 || id > 6105) return false;
  out = FormatLengthOf(*this, values[id - 6102]);
  return true;
}

bool GxDbDimOrd::PropFromText(int id, std::u16string_view text) {
  const int common = DimPropFromText(id, text);
  if (common >= 0) return common != 0;
  // The datum switch has no text form here, so 6101 is refused along with unknown ids.
  if (id < 6102 || id > 6105) return false;
  return SetProp(id, GxPropValue::Double(LeadingDouble(text))) != 0;
}

GxDbDimOrd* BlockNewDimOrd(GxDbBlock* block) {
  if (!block) return nullptr;
  auto* dim = static_cast<GxDbDimOrd*>(block->AppendEntity(std::make_unique<GxDbDimOrd>(block)));
  if (!dim) return nullptr;
  if (GxDrawing* d = block->Drawing()) {
    // Uses the first style when none is current, and sets it with undo and events off so that the
    // new dimension is not announced yet.
    GxDbTableRecord* s = d->DimStyles().Current();
    if (!s) s = d->DimStyles().First();
    UndoSuspend quiet(d);
    EventsOff off;
    dim->SetDimStyle(dynamic_cast<GxDbDimStyle*>(s));
  }
  return dim;
}
