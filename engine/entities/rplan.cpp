/*
 * Keeps a road centre line as a list of vertices, where an inner vertex can round its corner with
 * a lead-in of length l1, an arc and a lead-out of length l2. List edits change the input values
 * only; UpdateExtents then works out the curves, the stations along the line, the extents and
 * whether it all fits. Drawing, station lookups and segment searches read those results, so
 * UpdateExtents has to run first. Hit tests and distance queries draw into the engine's one shared
 * paint buffer. The vertex properties show the current vertex, and the last functions select
 * chains of touching lines and arcs.
 */
#include "engine/entities/rplan.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/arc.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/insert_xform.h"
#include "shared/util/qv_str.h"
#include "shared/util/file_replacer.h"
#include "shared/util/qv_stream.h"

namespace {

// The 63xx ids belong to the whole plan and the 100xx ids to one vertex. GetProp and PropToText
// test the vertex ids as one range from kRpX to kRpEnd, so a new vertex id must lie inside it.
enum RPlanProp : int {
  kRpLength = 6301,
  kRpMarkers = 6302,
  kRpMarkerSize = 6303,
  kRpCount = 6311,
  kRpIndex = 6312,
  kRpX = 10041,
  kRpY = 10042,
  kRpTurn = 10043,
  kRpDirection = 10044,
  kRpRadius = 10045,
  kRpL1 = 10046,
  kRpL2 = 10047,
  kRpTau1 = 10048,
  kRpArcAngle = 10049,
  kRpTau2 = 10050,
  kRpExternal = 10051,
  kRpShortening = 10052,
  kRpArcLength = 10053,
  kRpCurveLength = 10054,
  kRpLineBefore = 10055,
  kRpT1 = 10056,
  kRpT2 = 10057,
  kRpLineAfter = 10058,
  kRpStart = 10059,
  kRpEnd = 10060,
};

constexpr int kRpRO = kPropRowReadOnly;
// Rows appear in this order, which is not the order of the ids. An id of 0 marks a group heading.
// Markers, marker size and vertex index are the editable rows, and each needs its case in both
// SetProp and PropFromText.
const GxPropRowDef kRPlanRows[] = {
    {0, kPropTypeNone, u"PROP_RPLAN", 0, 0},
    {kRpLength, kPropTypeDouble, u"PROP_RPLAN_LEN", kEditValue, kRpRO},
    {kRpMarkers, kPropTypeBool, u"PROP_RPLAN_MARKARC", kEditTwoState, 0},
    {kRpMarkerSize, kPropTypeDouble, u"PROP_RPLAN_MARKSIZE", kEditValue, 0},
    {kRpCount, kPropTypeInt, u"PROP_RPLAN_NVERS", kEditValue, kRpRO},
    {0, kPropTypeNone, u"PROP_RPLAN_VER", 0, 0},
    {kRpIndex, kPropTypeInt, u"PROP_RPLAN_IVER", kEditValue, 0},
    {kRpX, kPropTypeDouble, u"PROP_RPLAN_X", kEditValue, kRpRO},
    {kRpY, kPropTypeDouble, u"PROP_RPLAN_Y", kEditValue, kRpRO},
    {kRpTurn, kPropTypeDouble, u"PROP_RPLAN_ANGLE", kEditValue, kRpRO},
    {kRpDirection, kPropTypeDouble, u"PROP_RPLAN_DIRANG", kEditValue, kRpRO},
    {kRpRadius, kPropTypeDouble, u"PROP_RPLAN_R", kEditValue, kRpRO},
    {kRpL1, kPropTypeDouble, u"PROP_RPLAN_L1", kEditValue, kRpRO},
    {kRpArcLength, kPropTypeDouble, u"PROP_RPLAN_ARCLEN", kEditValue, kRpRO},
    {kRpL2, kPropTypeDouble, u"PROP_RPLAN_L2", kEditValue, kRpRO},
    {kRpTau1, kPropTypeDouble, u"PROP_RPLAN_ANGL1", kEditValue, kRpRO},
    {kRpArcAngle, kPropTypeDouble, u"PROP_RPLAN_ANGARC", kEditValue, kRpRO},
    {kRpTau2, kPropTypeDouble, u"PROP_RPLAN_ANGL2", kEditValue, kRpRO},
    {kRpExternal, kPropTypeDouble, u"PROP_RPLAN_BISEC", kEditValue, kRpRO},
    {kRpLineBefore, kPropTypeDouble, u"PROP_RPLAN_LINE1", kEditValue, kRpRO},
    {kRpT1, kPropTypeDouble, u"PROP_RPLAN_T1", kEditValue, kRpRO},
    {kRpT2, kPropTypeDouble, u"PROP_RPLAN_T2", kEditValue, kRpRO},
    {kRpLineAfter, kPropTypeDouble, u"PROP_RPLAN_LINE2", kEditValue, kRpRO},
    {kRpStart, kPropTypeDouble, u"PROP_RPLAN_DIST1", kEditValue, kRpRO},
    {kRpCurveLength, kPropTypeDouble, u"PROP_RPLAN_CURVLEN", kEditValue, kRpRO},
    {kRpEnd, kPropTypeDouble, u"PROP_RPLAN_DIST2", kEditValue, kRpRO},
};
constexpr int kRPlanRowCount = static_cast<int>(std::size(kRPlanRows));

// Neighbouring straights must stay longer than this for a curve to be taken.
constexpr double kRPlanMinStraight = 1e-5;
// Stations this close to a curve's start or end count as that main point.
constexpr double kRPlanStationTol = 0.001;
constexpr double kRPlanDegrees = 57.29577951308232;

// The distance query draws the centre line alone.
bool g_rplanMarkersOff = false;

// What the geometry record holds of one vertex: all of its values.
struct RPlanGeomRec {
  CGePoint pi;
  double radius, l1, l2, startStation, endStation;
  GxRPlanCurve curve;
  std::uint8_t error;
};
// GetGeomSized and SetGeom copy these records with memcpy, which is valid only for a trivially
// copyable type.
static_assert(std::is_trivially_copyable_v<RPlanGeomRec>);

// Each user has to call Reset first, and the contents last only until the next user does the same.
// Do not hold on to points across another hit test or distance query.
GxPaintBuf& RPlanSharedBuf() { return EngineCtx().PaintBuf(); }

// Gives about one step per degree, with at least three. An angle of 0.5 radians is 28.65 degrees
// and gives 29 steps; 0.02 radians rounds to 1 and is raised to 3.
int RPlanSteps(double angle) {
  const int c = static_cast<int>(angle * kRPlanDegrees + 0.5);
  return c < 3 ? 3 : c;
}

// A missing neighbour takes up no tangent length, so null counts as 0.
double CurveT1(const GxRPlanRec* v) { return v ? v->curve.t1 : 0.0; }
double CurveT2(const GxRPlanRec* v) { return v ? v->curve.t2 : 0.0; }

std::u16string RPlanText(const std::string& ascii) { return CQvStr::FromAscii(ascii); }

// std::to_chars ignores the locale, so the decimal mark stays a point and cannot be mixed up with
// the commas between the CSV values.
std::string RPlanNumber(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

}  // namespace

// ---- Construction and the vertex list -----------------------------------------------

GxDbRPlan::GxDbRPlan(GxDbBlock* block, std::int64_t key) : GxDbEntity(block, key, gx::kTypeRoadPlan) {}

GxDbRPlan::~GxDbRPlan() { DeleteAllVertices(); }

std::vector<CGePoint> GxDbRPlan::VertexPoints() const {
  std::vector<CGePoint> out;
  for (const GxRPlanRec* v = First(); v; v = v->NextRec()) out.push_back(v->pi);
  return out;
}

// All ways of adding a vertex end here. A null before appends, and one from another list is
// refused, in which case the unique_ptr frees the new record. The new vertex becomes current, and
// the total length stays 0 until UpdateExtents runs, which is left to the caller.
GxRPlanRec* GxDbRPlan::Link(GxRPlanRec* before, std::unique_ptr<GxRPlanRec> rec) {
  if (before && !vertices_.Contains(before)) return nullptr;
  GxRPlanRec* v = vertices_.InsertBefore(before, std::move(rec));
  if (!v) return nullptr;
  ++vertexCount;
  totalLength = 0.0;
  current_ = v;
  flags |= gx::kEntChanged;
  return v;
}

GxRPlanRec* GxDbRPlan::AddVertex(const CGePoint& p, double radius, double l1, double l2) {
  return Link(nullptr, std::make_unique<GxRPlanRec>(this, p, radius, l1, l2));
}

// The position is the engine's last picked point, not an argument, so that point must be set
// before the call.
GxRPlanRec* GxDbRPlan::InsertVertex(GxRPlanRec* before, double radius, double l1, double l2) {
  return Link(before, std::make_unique<GxRPlanRec>(this, EngineCtx().pickedPoint, radius, l1, l2));
}

GxRPlanRec* GxDbRPlan::AppendVertexCopy(const GxRPlanRec& source) {
  return Link(nullptr, std::make_unique<GxRPlanRec>(this, source));
}

bool GxDbRPlan::DeleteVertex(GxRPlanRec* v) {
  if (!v || !vertices_.Contains(v)) return false;
  // The current vertex has to move off the record before it is freed, or current_ would dangle.
  // The previous vertex is preferred, and the next one serves when the first is deleted.
  if (v == current_) {
    if (v->PrevRec()) current_ = v->PrevRec();
    else if (v->NextRec()) current_ = v->NextRec();
    else return false;  // the only vertex stays
  }
  if (!vertices_.Delete(v)) return false;
  --vertexCount;
  totalLength = 0.0;
  UpdateExtents();
  // Deleting a vertex joins its neighbours by a new straight at new angles, so their curves may no
  // longer fit. Those are dropped so that the deletion itself can stand.
  if (!valid) ClearFailedCurves();
  // Set last, because UpdateExtents clears this flag.
  flags |= gx::kEntChanged;
  return true;
}

void GxDbRPlan::DeleteAllVertices() {
  vertices_.DeleteAll();
  vertexCount = 0;
  current_ = nullptr;
  totalLength = 0.0;
}

// Walks from the front on each call, so a loop over indexes costs quadratic time; step with
// NextRec instead. A negative or too large index gives null.
GxRPlanRec* GxDbRPlan::GetVertex(int index) const {
  if (index < 0) return nullptr;
  GxRPlanRec* v = First();
  for (int i = 0; v && i < index; ++i) v = v->NextRec();
  return v;
}

// Gives -1 for null and for a vertex of another plan, which also covers an empty list with no
// current vertex.
int GxDbRPlan::IndexOfVertex(const GxRPlanRec* v) const {
  if (!v || !vertices_.Contains(v)) return -1;
  int i = 0;
  for (const GxRPlanRec* p = First(); p && p != v; p = p->NextRec()) ++i;
  return i;
}

bool GxDbRPlan::SetCurrentVertex(int index) {
  GxRPlanRec* v = GetVertex(index);
  if (!v) return false;
  current_ = v;
  return true;
}

GxRPlanRec* GxDbRPlan::FindVertexNear(const CGePoint& p, double tol) const {
  for (GxRPlanRec* v = First(); v; v = v->NextRec())
    if (std::fabs(v->pi.x - p.x) < tol && std::fabs(v->pi.y - p.y) < tol) return v;
  return nullptr;
}

void GxDbRPlan::ClearFailedCurves() {
  // Zeroes the curve input and keeps the point. UpdateExtents marks both vertices of a straight
  // that is too short, so both lose their curves.
  for (GxRPlanRec* v = First(); v; v = v->NextRec())
    if (v->error) v->SetCurveInput(0.0, 0.0, 0.0);
}

// ---- Curves, stations and validity ---------------------------------------------------------

bool GxDbRPlan::Deflection(const GxRPlanRec& v, double& a, bool& left) const {
  // Measures the angle from the next straight round to the previous one and compares it with a
  // half turn. From (0, 0) over (10, 0) to (10, 10) beta is 90 degrees, so the turn is 90 degrees
  // to the left. Going on to (10, -10) makes beta 270, which gives -90: a right turn of 90. End
  // vertices return false and leave the outputs alone.
  const GxRPlanRec* p = v.PrevRec();
  const GxRPlanRec* n = v.NextRec();
  if (!p || !n) return false;
  double beta = v.pi.AngleTo(p->pi) - v.pi.AngleTo(n->pi);
  // fmod keeps the sign of its first argument, so a negative result needs one more full turn to
  // land between 0 and 2π.
  beta = std::fmod(beta, ge::k2Pi);
  if (beta < 0.0) beta += ge::k2Pi;
  const double m = ge::kPi - beta;
  left = m >= 0.0;
  a = std::fabs(m);
  return true;
}

// Recomputes everything derived from the vertices in three passes: error marks and box, then
// curves, then stations. The passes cannot be merged, since a straight's length needs the finished
// curves at both of its ends. It returns the diagonal of the box, which spans the vertex points.
double GxDbRPlan::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  totalLength = 0.0;
  valid = 1;
  GxExtents box;
  bool any = false;
  for (GxRPlanRec* v = First(); v; v = v->NextRec()) {
    v->error = 0;
    if (!any) box = {v->pi.x, v->pi.y, v->pi.x, v->pi.y};
    else box.Grow(v->pi);
    any = true;
  }
  extents = box;
  extSize = std::hypot(box.Width(), box.Height());
  for (GxRPlanRec* v = First(); v; v = v->NextRec()) {
    double a = 0.0;
    bool left = true;
    if (!Deflection(*v, a, left)) {
      // End vertices draw through their points: a curve left from a former inner
      // place must not shorten the straight next to them.
      v->ResetCurve();
      continue;
    }
    if (!v->ComputeCurve(a, left)) {
      valid = 0;
      v->error = 1;
    }
  }
  GxRPlanRec* first = First();
  if (!first) return extSize;
  // Stations count from the first vertex, which has no curve.
  first->startStation = first->endStation = 0.0;
  for (GxRPlanRec* v = first->NextRec(); v; v = v->NextRec()) {
    GxRPlanRec* p = v->PrevRec();
    // The straight is what the tangents of both curves leave of the distance. Points 100 apart
    // with t2 = 30 and t1 = 20 leave 50. A negative rest means the curves overlap; it still goes
    // into the total, so stations mean something only while valid is 1.
    const double s = p->pi.DistanceTo(v->pi) - p->curve.t2 - v->curve.t1;
    if (s < 0.0) {
      valid = 0;
      p->error = v->error = 1;
    }
    totalLength += s;
    // The running total now stands at the start of this vertex's curve. At the last vertex start
    // and end stay equal, and both are the plan's length.
    v->startStation = v->endStation = totalLength;
    if (GxRPlanRec* n = v->NextRec()) {
      totalLength += v->curve.totalLength;
      v->endStation = totalLength;
      if (v->pi.DistanceTo(n->pi) - v->curve.t2 - n->curve.t1 < 0.0) {
        valid = 0;
        v->error = n->error = 1;
      }
    }
  }
  return extSize;
}

bool GxDbRPlan::SetVertexPos(GxRPlanRec* v, const CGePoint& p) {
  if (!v || !vertices_.Contains(v)) return false;
  const CGePoint old = v->pi;
  v->SetPoint(p);
  // The move is tried on the real list and undone if the plan does not fit. Since valid covers the
  // whole plan, a failing curve elsewhere also makes the move fail. The second UpdateExtents
  // restores curves and stations along with the old point.
  UpdateExtents();
  if (valid) return true;
  v->SetPoint(old);
  UpdateExtents();
  return false;
}

bool GxDbRPlan::SetVertexCurve(GxRPlanRec* v, double radius, double l1, double l2) {
  if (!v || !vertices_.Contains(v)) return false;
  GxRPlanRec* p = v->PrevRec();
  GxRPlanRec* n = v->NextRec();
  if (!p || !n) return false;
  double a = 0.0;
  bool left = true;
  Deflection(*v, a, left);
  // The curve is built on a separate record first, so a refused radius or length leaves the vertex
  // untouched.
  GxRPlanRec trial;
  if (!trial.SetCurve(left, a, radius, l1, l2)) return false;
  // The new tangent must fit beside the neighbour's and leave a little straight over. With points
  // 100 apart and a neighbour tangent of 30, t1 has to be below 69.99999. Written as a negated
  // comparison, the test also refuses a NaN.
  if (!(p->pi.DistanceTo(v->pi) - kRPlanMinStraight - CurveT2(p) > trial.curve.t1)) return false;
  if (!(v->pi.DistanceTo(n->pi) - kRPlanMinStraight - CurveT1(n) > trial.curve.t2)) return false;
  v->SetCurveInput(radius, l1, l2);
  UpdateExtents();
  return true;
}

// ---- Centre line ----------------------------------------------------------------------------

void GxDbRPlan::TessellateInto(GxPaintBuf& buf, bool markers) const {
  const GxRPlanRec* first = First();
  if (!first) return;
  // Both are noted before anything is added, so that the insert transform at the end touches only
  // the points added here.
  const std::int32_t firstPoint = buf.pointCount;
  const bool inSub = buf.subBufsUsed != 0;
  std::vector<CGePoint> line;
  line.push_back(first->pi);
  for (const GxRPlanRec* v = first->NextRec(); v; v = v->NextRec()) {
    const GxRPlanRec* p = v->PrevRec();
    // The last vertex and corners without a radius draw through the vertex point itself.
    if (!v->NextRec() || v->radius <= 0.0) {
      line.push_back(v->pi);
      continue;
    }
    const GxRPlanCurve& c = v->curve;
    const double theta = p->pi.AngleTo(v->pi);
    CGePoint q;
    auto at = [&](double s) {
      if (v->GetPointAt(v->pi, theta, s, q)) line.push_back(q);
    };
    // The curve's first point also ends the straight before it. Each part below starts at k = 1
    // because its first point is already the last one added, so a part of 29 steps adds 29 points.
    at(0.0);
    if (c.l1 > 0.0) {
      const int n = RPlanSteps(c.theta1);
      for (int k = 1; k <= n; ++k) at(k * c.l1 / n);
    }
    if (c.arcLength > 0.0) {
      const int n = RPlanSteps(c.arcAngle);
      for (int k = 1; k <= n; ++k) at(c.l1 + k * c.arcLength / n);
    }
    if (c.l2 > 0.0) {
      const int n = RPlanSteps(c.theta2);
      // The lead-out is measured back from the curve's full length, so its last step lands on the
      // curve's end.
      for (int k = 1; k <= n; ++k) at(c.totalLength - c.l2 + k * c.l2 / n);
    }
  }
  // The centre line has to be the first run, since GetDistance reads that one alone. A plan with a
  // single vertex adds nothing.
  if (line.size() > 1) buf.AddRun(line.data(), static_cast<std::int32_t>(line.size()), 0);
  if (markers) {
    const double h = markerSize;
    for (const GxRPlanRec* v = first->NextRec(); v && v->NextRec(); v = v->NextRec()) {
      if (v->radius <= 0.0) continue;
      const GxRPlanCurve& c = v->curve;
      // A left turn has its centre to the left of the running direction. With this sign, normal
      // points to the centre's side for either turn.
      const double sigma = c.leftTurn ? 1.0 : -1.0;
      auto normal = [&](double phi) { return phi + sigma * ge::kHalfPi; };
      const double theta = v->PrevRec()->pi.AngleTo(v->pi);
      CGePoint ts, st, a, b;
      // A stroke across the line at a curve end, with a short bar on its inner end.
      auto endMark = [&](const CGePoint& at, double dir) {
        // With a marker size of 10 the stroke reaches 10 along the normal and 2 the other way, and
        // the bar across its end is 2 long.
        at.GetPolarPoint(a, normal(dir), h);
        at.GetPolarPoint(b, normal(dir), -h / 5);
        buf.AddSegment(a, b);
        CGePoint b1, b2;
        b.GetPolarPoint(b1, dir, -h / 10);
        b.GetPolarPoint(b2, dir, h / 10);
        buf.AddSegment(b1, b2);
      };
      if (v->GetPointAt(v->pi, theta, 0.0, ts)) endMark(ts, theta);
      double phi = 0.0;
      // Marks where the lead-in passes into the arc, at half the marker size. The direction there
      // comes from GetPointAt, since the line has already turned away from the straight.
      if (c.l1 > 0.0 && v->GetPointAt(v->pi, theta, c.l1, a, &phi)) {
        const CGePoint sc = a;
        sc.GetPolarPoint(b, normal(phi), h / 2);
        buf.AddSegment(b, sc);
      }
      if (c.l2 > 0.0 && v->GetPointAt(v->pi, theta, c.totalLength - c.l2, a, &phi)) {
        const CGePoint cs = a;
        cs.GetPolarPoint(b, normal(phi), h / 2);
        buf.AddSegment(b, cs);
      }
      // A distance of -1 asks GetPointAt for the curve's end. The line leaves there along the
      // straight to the next vertex, which gives the mark its direction.
      if (v->GetPointAt(v->pi, theta, -1.0, st)) endMark(st, v->pi.AngleTo(v->NextRec()->pi));
    }
  }
  // While a sub-buffer is in use the points stay untransformed; otherwise the inserts are applied
  // here, to centre line and markers alike.
  if (buf.inserts && !inSub)
    for (std::int32_t i = firstPoint; i < buf.pointCount; ++i)
      buf.points[static_cast<std::size_t>(i)].TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

void GxDbRPlan::Tessellate(GxPaintBuf& buf) const { TessellateInto(buf, displayMarkers && !g_rplanMarkersOff); }

bool GxDbRPlan::HitTest(const GxExtents& r, bool, bool) {
  // The stored extents settle most boxes without drawing, so they must be up to date. Only a box
  // that partly overlaps them is tested against the drawn segments, and the two flags make no
  // difference.
  if (r.Contains(extents)) return true;
  if (!r.Overlaps(extents)) return false;
  GxPaintBuf& buf = RPlanSharedBuf();
  buf.Reset();
  Tessellate(buf);
  return buf.CrossesRect(r);
}

bool GxDbRPlan::GetDistance(const CGePoint& p, CGePoint& foot, double& station, double& distance) const {
  GxPaintBuf& buf = RPlanSharedBuf();
  buf.Reset();
  // Tessellate reads this flag, so it has to be cleared right after the call or markers would
  // vanish from later drawing too.
  g_rplanMarkersOff = true;
  Tessellate(buf);
  g_rplanMarkersOff = false;
  bool found = false;
  double best = 0.0, along = 0.0;
  bool firstRun = true;
  buf.ForEachRun([&](const CGePoint* pts, std::int32_t count, std::uint8_t) {
    // Later runs would add their length to the station, so everything after the centre line is
    // skipped.
    if (!firstRun) return;
    firstRun = false;
    for (std::int32_t i = 0; i + 1 < count; ++i) {
      const CGePoint& a = pts[i];
      const CGePoint& b = pts[i + 1];
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double len2 = dx * dx + dy * dy;
      // Projects the point onto the segment and clamps to its ends; a segment of no length uses
      // its start. For (0, 0) to (10, 0) and the point (12, 3), t is 1.2, cut to 1, so the foot is
      // (10, 0) and the distance 3.606.
      double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
      t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
      const CGePoint f{a.x + t * dx, a.y + t * dy};
      const double dist = f.DistanceTo(p);
      // The strict comparison keeps the earlier segment on a tie, such as a foot on a shared
      // point.
      if (!found || dist < best) {
        found = true;
        best = dist;
        foot = f;
        station = along + t * std::sqrt(len2);
      }
      // Lengths are added along the drawn chords, so on curves the station comes out slightly
      // below the one UpdateExtents computes.
      along += std::sqrt(len2);
    }
  });
  if (!found) return false;
  distance = best;
  return true;
}

bool GxDbRPlan::GetPointAtStation(double x, CGePoint& point, double& direction, int& side) const {
  const GxRPlanRec* first = First();
  if (!first) return false;
  double a = 0.0;
  // a and s are the station and point where the previous curve ends, so each round covers one
  // straight and the curve after it.
  CGePoint s = first->pi;
  for (const GxRPlanRec* v = first->NextRec(); v; v = v->NextRec()) {
    const GxRPlanRec* p = v->PrevRec();
    const double theta = p->pi.AngleTo(v->pi);
    CGePoint ts = v->pi, st = v->pi;
    if (v->curve.radius > 0.0) {
      v->GetPointAt(v->pi, theta, 0.0, ts);
      v->GetPointAt(v->pi, theta, -1.0, st);
      // -2 stands for a station off this curve. Stations within the tolerance snap to exactly 0
      // for its start or -1 for its end, so rounding cannot push a main point onto the
      // neighbouring straight.
      double u = -2.0;
      if (std::fabs(x - v->startStation) < kRPlanStationTol) u = 0.0;
      else if (std::fabs(x - v->endStation) < kRPlanStationTol) u = -1.0;
      else if (x > v->startStation && x < v->endStation) u = x - v->startStation;
      if (u != -2.0) {
        if (!v->GetPointAt(v->pi, theta, u, point, &direction)) return false;
        // The side is 1 on a left curve, -1 on a right one and 0 on straights. The curve is tested
        // before the straight, so its start station reports the curve's side.
        side = v->curve.leftTurn ? 1 : -1;
        return true;
      }
    } else if (std::fabs(x - v->startStation) < kRPlanStationTol) {
      point = v->pi;
      direction = theta;
      side = 0;
      return true;
    }
    // Interpolates between the end of the last curve and the start of this one. On a straight from
    // station 100 to 150, station 120 gives f = 0.4.
    if (a <= x && x <= v->startStation) {
      const double len = s.DistanceTo(ts);
      const double f = len > 0.0 ? (x - a) / len : 0.0;
      point = {s.x + f * (ts.x - s.x), s.y + f * (ts.y - s.y)};
      direction = theta;
      side = 0;
      return true;
    }
    a = v->endStation;
    s = st;
  }
  return false;
}

bool GxDbRPlan::FindSegmentAt(const CGePoint& p, double tol, GxRPlanRec*& vertex, CGePoint& foot) const {
  for (GxRPlanRec* v = First(); v && v->NextRec(); v = v->NextRec()) {
    const GxRPlanRec* n = v->NextRec();
    const double dir = v->pi.AngleTo(n->pi);
    CGePoint a, b;
    // Trims both ends by the curves' tangents, so only the straight part can be found. The
    // negative length on the next line steps back from the following vertex.
    v->pi.GetPolarPoint(a, dir, v->curve.t2);
    n->pi.GetPolarPoint(b, dir, -n->curve.t1);
    const double len = a.DistanceTo(b);
    if (len <= 0.0) continue;
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    // The dot product with the unit direction gives the distance along the straight, and the cross
    // product the distance beside it.
    const double along = (p.x - a.x) * ux + (p.y - a.y) * uy;
    const double across = std::fabs(-(p.x - a.x) * uy + (p.y - a.y) * ux);
    // The last 0.01 at either end does not count, so a straight of 0.02 or less cannot match. The
    // vertex returned is the one the straight starts from.
    if (across < tol && along > 0.01 && along < len - 0.01) {
      vertex = v;
      foot = {a.x + along * ux, a.y + along * uy};
      return true;
    }
  }
  // On failure the foot is zeroed but vertex keeps its old value, so check the result before using
  // it.
  foot = {0.0, 0.0};
  return false;
}

bool GxDbRPlan::WriteCsv(const std::u16string& fileName) const {
  // The whole text is built first and written in one call. Each vertex gives one line of x, y,
  // radius, l1 and l2 with three decimals, so finer detail is lost.
  std::string out;
  for (const GxRPlanRec* v = First(); v; v = v->NextRec())
    out += RPlanNumber(v->pi.x) + ", " + RPlanNumber(v->pi.y) + ", " + RPlanNumber(v->radius) + ", " +
           RPlanNumber(v->l1) + ", " + RPlanNumber(v->l2) + "\n";
  return WriteWholeFile(std::filesystem::path(fileName), out);
}

// ---- File record, copies, geometry record ----------------------------------------------------

bool GxDbRPlan::SaveData(CQvStream& s) const {
  if (!SaveBase(s)) return false;
  // LoadData reads in exactly this order, so change both together. Curves and stations are not
  // stored, since they follow from the five numbers of each vertex.
  s.WriteInt32(reserved);
  s.WriteByte(displayMarkers ? 1 : 0);
  s.WriteDouble(markerSize);
  s.WriteInt32(vertexCount);
  for (const GxRPlanRec* v = First(); v; v = v->NextRec()) {
    s.WriteDouble(v->pi.x);
    s.WriteDouble(v->pi.y);
    s.WriteDouble(v->radius);
    s.WriteDouble(v->l1);
    s.WriteDouble(v->l2);
  }
  return !s.HasError();
}

bool GxDbRPlan::LoadData(CQvStream& s) {
  if (!LoadBase(s)) return false;
  // Vertices are appended to whatever the list holds, so load into a new, empty plan.
  totalLength = 0.0;
  std::uint8_t markers = 1;
  std::int32_t n = 0;
  s.ReadInt32(reserved);
  s.ReadByte(markers);
  displayMarkers = markers ? 1 : 0;
  s.ReadDouble(markerSize);
  s.ReadInt32(n);
  // A count the rest of the record cannot hold is a damaged record, not a reason
  // to read millions of empty vertices.
  if (n < 0 || static_cast<std::uint64_t>(n) * 40 > s.Remaining()) {
    // A vertex takes five doubles, or 40 bytes. With 100 bytes left, a count of 3 would need 120
    // and is refused. The 64-bit product cannot overflow for any 32-bit count.
    s.SetError();
    return false;
  }
  std::int32_t added = 0;
  for (std::int32_t i = 0; i < n && !s.HasError(); ++i) {
    double r[5] = {};
    for (double& d : r) s.ReadDouble(d);
    // A vertex that was cut off halfway is not added.
    if (s.HasError()) break;
    if (AddVertex({r[0], r[1]}, r[2], r[3], r[4])) ++added;
  }
  // Fewer vertices than announced make the whole record fail, even though those already read stay
  // in the list.
  if (added != n) {
    s.SetError();
    return false;
  }
  // Nothing here works out curves or stations; the flag stays set until UpdateExtents has done so.
  flags |= gx::kEntChanged;
  return !s.HasError();
}

GxDbEntity* GxDbRPlan::CloneTo(GxDbBlock* target) const {
  // The copy belongs to the target but is not appended to it, so the caller owns it. Its total
  // length is 0 until UpdateExtents runs, and its last vertex is current.
  auto* c = new GxDbRPlan(target);
  for (const GxRPlanRec* v = First(); v; v = v->NextRec()) c->AppendVertexCopy(*v);
  c->reserved = reserved;
  c->displayMarkers = displayMarkers;
  c->markerSize = markerSize;
  return c;
}

int GxDbRPlan::GetGeomSize() const { return vertexCount * static_cast<int>(sizeof(RPlanGeomRec)); }

bool GxDbRPlan::GetGeom(void* buffer) const { return GetGeomSized(buffer, static_cast<std::size_t>(GetGeomSize())); }

bool GxDbRPlan::GetGeomSized(void* buffer, std::size_t capacity) const {
  const std::size_t size = static_cast<std::size_t>(GetGeomSize());
  std::uint8_t* out = nullptr;
  // With no buffer, or too small a one, the record is kept inside the entity and the call still
  // returns true. Nothing is cut short in the caller's buffer.
  if (capacity < size || !buffer) {
    keptGeom_.assign(size, 0);
    out = keptGeom_.data();
  } else {
    out = static_cast<std::uint8_t*>(buffer);
  }
  for (const GxRPlanRec* v = First(); v; v = v->NextRec()) {
    RPlanGeomRec r{v->pi, v->radius, v->l1, v->l2, v->startStation, v->endStation, v->curve, v->error};
    std::memcpy(out, &r, sizeof r);
    out += sizeof r;
  }
  return true;
}

bool GxDbRPlan::SetGeom(const void* buffer) {
  // A kept record wins over the caller's buffer. It is dropped at the end, so it serves one call
  // and the next one reads the buffer again.
  const std::uint8_t* in = !keptGeom_.empty() ? keptGeom_.data() : static_cast<const std::uint8_t*>(buffer);
  if (!in) return false;
  // A kept record is as long as the list was when it was taken; never read past it.
  const std::size_t have = !keptGeom_.empty() ? keptGeom_.size() : static_cast<std::size_t>(GetGeomSize());
  std::size_t used = 0;
  // Values go into the vertices that exist now; none are added or removed. If the lists differ in
  // length, the shorter one decides how many are restored. Extents, total length and valid are not
  // in the record.
  for (GxRPlanRec* v = First(); v && used + sizeof(RPlanGeomRec) <= have; v = v->NextRec()) {
    RPlanGeomRec r;
    std::memcpy(&r, in + used, sizeof r);
    used += sizeof r;
    v->pi = r.pi;
    v->radius = r.radius;
    v->l1 = r.l1;
    v->l2 = r.l2;
    v->startStation = r.startStation;
    v->endStation = r.endStation;
    v->curve = r.curve;
    v->error = r.error;
  }
  keptGeom_.clear();
  keptGeom_.shrink_to_fit();
  return true;
}

// ---- Grips and transforms ----------------------------------------------------------------------

bool GxDbRPlan::GetGrip(int key, GxGrip& grip) const {
  // A grip's key is the vertex index, so inserting or deleting a vertex shifts the keys after it.
  const GxRPlanRec* v = GetVertex(key);
  if (!v) return false;
  SetPointGrip(*this, key, v->pi, grip);
  return true;
}

bool GxDbRPlan::PutGrip(int key, const CGePoint& p, double, int) {
  GxRPlanRec* v = GetVertex(key);
  if (!v) return false;
  // A move that does not fit is undone, and the grip still counts as handled: false means only
  // that no vertex has this key.
  SetVertexPos(v, p);
  return true;
}

// Rigid motions keep every curve and straight as it was, so the road plan follows
// them; a scale would change the straights under fixed radii and is left out.
void GxDbRPlan::Move(const CGePoint& vec) {
  if (vec.x == 0.0 && vec.y == 0.0) return;
  for (GxRPlanRec* v = First(); v; v = v->NextRec()) v->pi = {v->pi.x + vec.x, v->pi.y + vec.y};
  // Shifting changes no angle or length, so the box is moved along and the costlier UpdateExtents
  // is not needed.
  extents = {extents.xMin + vec.x, extents.yMin + vec.y, extents.xMax + vec.x, extents.yMax + vec.y};
  flags |= gx::kEntChanged;
}

void GxDbRPlan::Rotate(const CGePoint& centre, double angle) {
  for (GxRPlanRec* v = First(); v; v = v->NextRec()) RotatePoint(v->pi, centre, angle);
  // Turning the points changes their box, which cannot be had by turning the old one.
  UpdateExtents();
}

void GxDbRPlan::Mirror(const CGePoint& p1, const CGePoint& p2) {
  for (GxRPlanRec* v = First(); v; v = v->NextRec()) MirrorPointAboutLine(v->pi, p1, p2);
  // Mirroring turns left curves into right ones, so the curves have to be computed again and not
  // just the box.
  UpdateExtents();
}

// ---- Properties ----------------------------------------------------------------------------------

int GxDbRPlan::GetPropCount() const { return kRPlanRowCount; }

bool GxDbRPlan::GetPropRow(int row, GxPropRow& out) const { return FillPropRow(kRPlanRows, kRPlanRowCount, row, out); }

bool GxDbRPlan::GetRowInfo(int row, GxPropRowInfo& out) const {
  if (!FillPropRowInfo(kRPlanRows, kRPlanRowCount, row, out)) return false;
  // The table may be indexed here only because FillPropRowInfo has already refused a row out of
  // range.
  out.group = kRPlanRows[row].id == 0;
  return true;
}

// Reads the results of the last UpdateExtents. An unknown id returns false and leaves value
// unchanged.
bool GetRPlanVertexProp(const GxRPlanRec& v, int id, GxPropValue& value) {
  const GxRPlanCurve& c = v.curve;
  double d = 0.0;
  switch (id) {
    case kRpX: d = v.pi.x; break;
    case kRpY: d = v.pi.y; break;
    // The sign carries the side: left turns are positive, right turns negative.
    case kRpTurn: d = c.leftTurn ? c.deflection : -c.deflection; break;
    case kRpDirection: d = v.GetDirection(); break;
    case kRpRadius: d = v.radius; break;
    case kRpL1: d = v.l1; break;
    case kRpL2: d = v.l2; break;
    case kRpTau1: d = c.theta1; break;
    case kRpArcAngle: d = c.arcAngle; break;
    case kRpTau2: d = c.theta2; break;
    case kRpExternal: d = c.external; break;
    case kRpShortening: d = c.shortening; break;
    case kRpArcLength: d = c.arcLength; break;
    case kRpCurveLength: d = c.totalLength; break;
    case kRpLineBefore: d = v.GetLineBefore(); break;
    case kRpT1: d = c.t1; break;
    case kRpT2: d = c.t2; break;
    case kRpLineAfter: d = v.GetLineAfter(); break;
    case kRpStart: d = v.startStation; break;
    case kRpEnd: d = v.endStation; break;
    default: return false;
  }
  value.type = kPropTypeDouble;
  value.d = d;
  return true;
}

GxDbRPlan* RPlanOfVertex(const GxRPlanRec* v) {
  if (!v || !v->owner) return nullptr;
  auto* e = static_cast<GxDbEntity*>(v->owner);
  // The type code has to match before the cast, because the owner is reached as a general entity.
  return e->TypeCode() == gx::kTypeRoadPlan ? static_cast<GxDbRPlan*>(e) : nullptr;
}

int GxDbRPlan::GetProp(int id, GxPropValue& v) const {
  if (id < 5100) return GetBaseProp(id, v);
  switch (id) {
    case kRpLength: v = GxPropValue::Double(totalLength); return 1;
    case kRpMarkers: v = GxPropValue::Bool(displayMarkers != 0); return 1;
    case kRpMarkerSize: v = GxPropValue::Double(markerSize); return 1;
    case kRpCount: v = GxPropValue::Int(vertexCount); return 1;
    // The index counts from 0, and is -1 while there is no current vertex.
    case kRpIndex: v = GxPropValue::Int(IndexOfVertex(current_)); return 1;
    default: break;
  }
  // The shortening has no row of its own: only a vertex handle reads it.
  if (id >= kRpX && id <= kRpEnd && id != kRpShortening && current_) return GetRPlanVertexProp(*current_, id, v) ? 1 : 0;
  return 0;
}

int GxDbRPlan::SetProp(int id, const GxPropValue& v) {
  if (id < 5100) return PutBaseProp(id, v);
  switch (id) {
    case kRpMarkers: {
      // The switch may arrive as a number or as a bool, and the changed flag is raised only when
      // the setting really differs.
      const bool on = v.type == kPropTypeInt ? v.i != 0 : v.b;
      if (on != (displayMarkers != 0)) {
        displayMarkers = on ? 1 : 0;
        flags |= gx::kEntChanged;
      }
      return 1;
    }
    case kRpMarkerSize:
      markerSize = v.d;
      flags |= gx::kEntChanged;
      return 1;
    // This picks which vertex the rows show and changes no geometry, so the changed flag stays as
    // it is. An index outside the list gives 0.
    case kRpIndex: return SetCurrentVertex(v.i) ? 1 : 0;
    default: return 0;
  }
}

bool GxDbRPlan::PropToText(int id, std::u16string& out) const {
  switch (id) {
    case kRpLength: out = FormatLengthOf(*this, totalLength); return true;
    case kRpMarkers: out = displayMarkers ? u"1" : u"0"; return true;
    case kRpMarkerSize: out = FormatLengthOf(*this, markerSize); return true;
    case kRpCount: out = RPlanText(std::to_string(vertexCount)); return true;
    case kRpIndex: out = RPlanText(std::to_string(IndexOfVertex(current_))); return true;
    default: break;
  }
  if (id < kRpX || id > kRpEnd || id == kRpShortening) return false;
  GxPropValue v;
  // With no current vertex the id still counts as handled, and out is left as the caller passed
  // it.
  if (!current_ || !GetRPlanVertexProp(*current_, id, v)) return true;
  switch (id) {
    case kRpTurn: {
      // The size and the side are written apart: -0.5 radians becomes the text for 0.5 followed by
      // Right. A vertex with no turn gets neither word.
      out = FormatAngleOf(*this, std::fabs(v.d), true);
      if (v.d != 0.0) out += v.d > 0.0 ? u" Left" : u" Right";
      return true;
    }
    case kRpDirection:
    case kRpTau1:
    case kRpArcAngle:
    case kRpTau2: out = FormatAngleOf(*this, v.d, true); return true;
    default: out = FormatLengthOf(*this, v.d); return true;
  }
}

bool GxDbRPlan::PropFromText(int id, std::u16string_view text) {
  switch (id) {
    case kRpMarkers: displayMarkers = LeadingInteger(text) != 0 ? 1 : 0; break;
    case kRpMarkerSize: markerSize = LeadingDouble(text); break;
    case kRpIndex: {
      const std::int64_t n = LeadingInteger(text);
      // The range is checked on the 64-bit number, before the cast to int could cut a huge input
      // down to a valid index. An index outside is ignored, yet the call still returns true.
      if (n >= 0 && n < vertexCount) SetCurrentVertex(static_cast<int>(n));
      break;
    }
    default: return false;
  }
  flags |= gx::kEntChanged;
  return true;
}

// ---- Block add and registration ------------------------------------------------------------------

GxDbRPlan* BlockAddRPlan(GxDbBlock* block) {
  if (!block) return nullptr;
  auto* r = static_cast<GxDbRPlan*>(block->AppendEntity(GxDbRPlan::New(block)));
  // Gives the empty plan defined extents and a valid state before any vertex is added.
  if (r) r->UpdateExtents();
  return r;
}

namespace {
// Only lines and arcs can form a chain; anything else returns false and leaves both points alone.
bool RPlanChainEnds(GxDbEntity* e, CGePoint& start, CGePoint& end) {
  if (e->TypeCode() == gx::kTypeLine) {
    auto* l = static_cast<GxDbLine*>(e);
    start = {l->x1, l->y1};
    end = {l->x2, l->y2};
    return true;
  }
  if (e->TypeCode() == gx::kTypeArc) {
    auto* a = static_cast<GxDbArc*>(e);
    start = a->StartPoint();
    end = a->EndPoint();
    return true;
  }
  return false;
}

GxDbEntity* RPlanChainNext(GxDbBlock* block, const CGePoint& at) {
  for (auto* e = block->FirstEntity(); e; e = static_cast<GxDbEntity*>(e->Next())) {
    // Selected entities count as already visited, which keeps the walk from turning back or
    // circling a closed chain for ever.
    if (e->IsErased() || (e->flags & gx::kEntSelected)) continue;
    CGePoint s, t;
    if (!RPlanChainEnds(e, s, t)) continue;
    // Ends count as touching within 0.01 on each axis. Where several entities meet, the first in
    // block order is taken.
    auto near = [&](const CGePoint& q) { return std::fabs(q.x - at.x) < 0.01 && std::fabs(q.y - at.y) < 0.01; };
    if (near(s) || near(t)) return e;
  }
  return nullptr;
}
}  // namespace

void SelectLineArcChain(GxDbEntity* start) {
  GxDbBlock* block = start ? start->Block() : nullptr;
  if (!block) return;
  // An old selection would look like visited links and cut the chain short, so it is cleared
  // first.
  block->UnselectAll();
  int key = 1;
  for (GxDbEntity* e = start; e;) {
    // The keys number the chain from 1 in the order it is walked.
    e->userKey = key++;
    // The entity must be selected before the search, or it would find itself by its own end point.
    block->SelectEntity(e, true);
    CGePoint s, t;
    if (!RPlanChainEnds(e, s, t)) break;
    // The start point's side is tried first, the other side only when nothing touches there. The
    // walk does not come back for the other side, so begin at an end of an open chain to get all
    // of it.
    GxDbEntity* next = RPlanChainNext(block, s);
    if (!next) next = RPlanChainNext(block, t);
    e = next;
  }
}

// Lets a block create road plans from the type code alone; the block takes ownership of the new,
// empty plan.
void RegisterRPlanEntity() {
  RegisterEntityType(gx::kTypeRoadPlan, [](GxDbBlock* block) -> GxDbEntity* {
    return block->AppendEntity(std::make_unique<GxDbRPlan>(block));
  });
}
