// The polyline's answers to drawing and picking: tessellation, extents and
// measures, hit test and point containment.
#include <cmath>
#include <optional>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/pline_vertex_ops.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/polyline_fit.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/geometry/insert_xform.h"

namespace {
// Curve resolutions chosen per purpose: (fit 0 and 101, other fits).
constexpr int kMeasureRes[2] = {64, 30};
constexpr int kInsidePickRes[2] = {32, 10};
constexpr int kContainRes[2] = {128, 25};

bool IsArcFit(int fitType) { return fitType == kFitBulge || fitType == kFitRound; }
int ResFor(const int (&res)[2], int fitType) { return IsArcFit(fitType) ? res[0] : res[1]; }

// Apex of a fit-101 corner rounding: the chord's midpoint moved |T1T2|/2 * b to the
// right of T1 -> T2.
CGePoint CornerApex(const CGePoint& t1, const CGePoint& t2, double b) {
  CGePoint apex;
  const CGePoint mid{(t1.x + t2.x) / 2, (t1.y + t2.y) / 2};
  mid.GetPolarPoint(apex, t1.AngleTo(t2) - M_PI / 2, t1.DistanceTo(t2) / 2 * b);
  return apex;
}

// Shared buffer for extents, hit tests and containment.
GxPaintBuf& SharedBuf() { return EngineCtx().PaintBuf(); }
}  // namespace

void GxDbPolyline::FillFitSource(FitSource& src, std::vector<FitVertex>& scratch) const {
  if (IsCompact()) {
    src.vertices = compactVertices_.data();
    src.count = compactVertices_.size();
  } else {
    scratch.clear();
    scratch.reserve(vertexCount);
    for (const GxVertex* v = First(); v; v = v->NextVertex()) scratch.push_back({v->x, v->y, v->value});
    src.vertices = scratch.data();
    src.count = scratch.size();
  }
  src.closed = IsClosed();
  src.chamfer = plineFlags & kPlChamfer;
  src.hasStartVector = plineFlags & kPlStartVector;
  src.hasEndVector = plineFlags & kPlEndVector;
  src.startVector = startVectorAngle;
  src.endVector = endVectorAngle;
  if (const GxDrawing* d = Drawing()) {
    src.splineRes = d->splineRes;
    src.circleRes = d->circleRes;
  }
}

void GxDbPolyline::RunFitGenerator(const GxInsertXform* chain, int stepMode, double resolution) const {
  // Reused across calls: tessellation is the hot path and must not allocate per call.
  static std::vector<FitVertex> scratch;
  FitSource src;
  FillFitSource(src, scratch);
  RunFit(fitType, src, {fitType == kFitSpline ? nullptr : chain, stepMode, resolution});
}

void GxDbPolyline::BuildFitPoints(CGePolyline& target, bool fine, bool close) const {
  RunFitGenerator(nullptr, fine ? -1 : 0, -1.0);
  const GxFitBuffer& buf = FitBuf();
  if (buf.count == 0) return;
  target.Clear();
  if (buf.count > 1)
    for (std::uint64_t i = 0; i < buf.count; ++i) target.AddVertex(buf.points[i]);
  if (IsClosed() && close) {
    if (target.First()) target.AddVertex(target.First()->Point());
    target.SetClosed(false);
  } else {
    target.SetClosed(IsClosed() && buf.count > 2);
  }
}

bool GxDbPolyline::HasFitPoints(CGePolyline& list) const {
  BuildFitPoints(list, false, false);
  return list.First() != nullptr;
}

bool GxDbPolyline::GetVertexWidths(std::vector<std::pair<double, double>>& out) {
  return PlineGetVertexWidths(*this, out);
}

bool GxDbPolyline::HasVertexWidths() const {
  if (fitType != kFitBulge && fitType != kFitRound && fitType != kFitLinQuad) return false;
  if (IsCompact()) return false;  // compact vertices have no widths
  bool any = false;
  for (const GxVertex* v = First(); v; v = v->NextVertex()) {
    // Fit 0 draws its arcs through the vertices, the others round corners away from them.
    if (v->value != 0.0 && fitType != kFitBulge) return false;
    any = any || v->startWidth > 0.0 || v->endWidth > 0.0;
  }
  return any;
}

namespace {
// The widths at every fit point of a fit-0 outline: at a vertex the width arriving and
// the one leaving, inside an arc the segment's widths blended by the length walked along
// it. Fit 0 puts every vertex into the fit points as it stands, which marks where each
// segment starts. False when the points do not follow the vertices.
bool WidthsAlongSegments(const GxDbPolyline& p, const CGePoint* pts, std::size_t n, std::vector<GxWidthPair>& out) {
  std::vector<const GxVertex*> vertices;
  for (const GxVertex* v = p.First(); v; v = v->NextVertex()) vertices.push_back(v);
  if (vertices.empty() || pts[0] != vertices[0]->Point()) return false;
  // The vertex each point belongs to, and the length walked from it.
  std::vector<std::size_t> segment(n, 0);
  std::vector<double> walked(n, 0.0);
  std::vector<double> length(vertices.size(), 0.0);
  std::size_t k = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const double step = pts[i - 1].DistanceTo(pts[i]);
    if (k + 1 < vertices.size() && pts[i] == vertices[k + 1]->Point()) {
      length[k] += step;
      ++k;
    } else {
      length[k] += step;
      walked[i] = length[k];
    }
    segment[i] = k;
  }
  if (k + 1 != vertices.size()) return false;
  if (p.IsClosed()) length[k] += pts[n - 1].DistanceTo(pts[0]);
  out.clear();
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const GxVertex* v = vertices[segment[i]];
    const bool atVertex = i == 0 || segment[i] != segment[i - 1];
    if (atVertex) {
      const GxVertex* before = v->PrevVertex() ? v->PrevVertex() : p.Last();
      out.push_back({before->endWidth, v->startWidth});
      continue;
    }
    const double t = length[segment[i]] > 0.0 ? walked[i] / length[segment[i]] : 0.0;
    const double w = v->startWidth + (v->endWidth - v->startWidth) * t;
    out.push_back({w, w});
  }
  return true;
}
}  // namespace

void GxDbPolyline::Tessellate(GxPaintBuf& buf) const {
  if (!IsKnownFitType(fitType)) return;
  RunFitGenerator(buf.inserts, buf.curveRes, buf.pixelSize);
  const GxFitBuffer& fit = FitBuf();
  if (fit.count < 2) return;
  const std::int32_t firstPoint = buf.pointCount;
  const std::size_t n = static_cast<std::size_t>(fit.count);
  bool drawn = false;
  if (plineFlags & kPlWidths) {
    if (plineFlags & kPlConstWidth) {
      PaintAddConstWidthPolyline(buf, fit.points.get(), n, IsClosed(), constantWidth, buf.inserts, buf.pixelSize);
      drawn = true;
    } else if (HasVertexWidths() && (fitType == kFitBulge || n == vertexCount)) {
      std::vector<GxWidthPair> pairs;
      if (WidthsAlongSegments(*this, fit.points.get(), n, pairs)) {
        PaintAddVarWidthPolyline(buf, fit.points.get(), n, IsClosed(), pairs.data(), buf.inserts, buf.pixelSize);
        drawn = true;
      }
    }
  }
  if (!drawn) {
    const std::uint8_t runFlags = IsClosed() ? ClosedRunFlags(*this) : 0;
    buf.AddRun(fit.points.get(), static_cast<std::int32_t>(n), runFlags);  // a full buffer drops the run
  }
  if (buf.inserts && buf.subBufsUsed == 0)
    for (std::int32_t i = firstPoint; i < buf.pointCount; ++i)
      buf.points[static_cast<std::size_t>(i)].TransformByInserts(buf.inserts);
  buf.entityRunEnd = buf.runCount;
}

namespace {
// A fit-0 outline as arrays, gathered in one walk of the vertex list and reused:
// every drawing load measures every polyline.
struct BulgeOutline {
  std::vector<FitVertex> vertices;
  std::vector<CGePoint> points;

  // The points too only when asked: a box needs the vertices alone.
  void Fill(const GxDbPolyline& p, bool withPoints = true) {
    vertices.clear();
    points.clear();
    if (p.IsCompact()) {
      const FitVertexValues& compact = p.CompactVertices();
      vertices.assign(compact.begin(), compact.end());
      if (withPoints)
        for (const FitVertex& v : compact) points.push_back(v.Point());
      return;
    }
    vertices.reserve(p.Count());
    if (withPoints) points.reserve(p.Count());
    for (const GxVertex* v = p.First(); v; v = v->NextVertex()) {
      vertices.push_back({v->x, v->y, v->value});
      if (withPoints) points.push_back(v->Point());
    }
  }
};

BulgeOutline& OutlineScratch() {
  thread_local BulgeOutline outline;
  return outline;
}

// Area between a bulged arc and its chord: the arc turns by 4 atan|b| on a circle of
// radius chord (1 + b^2) / 4|b|. `turn` is that angle when the caller has it.
double BulgeSegmentArea(double chord, double bulge, double turn = 0.0) {
  const double t = std::fabs(bulge);
  const double theta = turn != 0.0 ? turn : 4 * std::atan(t);
  const double r = chord * (1 + t * t) / (4 * t);
  const double u = 1 + t * t;
  const double sinTheta = 4 * t * (1 - t * t) / (u * u);
  return r * r / 2 * (theta - sinTheta);
}

// The same sum over an array, in the same order.
template <class Point>
double ShoelaceSumOf(const Point* pts, std::size_t n) {
  double s = 0.0;
  for (std::size_t i = 0; i < n; ++i) s += pts[i].x * (pts[i > 0 ? i - 1 : n - 1].y - pts[i + 1 < n ? i + 1 : 0].y);
  return s;
}

// Twice the signed area of the vertex polygon, positive for clockwise travel.
double ShoelaceSum(const GxDbPolyline& p) {
  if (p.IsCompact()) return ShoelaceSumOf(p.CompactVertices().data(), p.CompactVertices().size());
  double s = 0.0;
  for (const GxVertex* v = p.First(); v; v = v->NextVertex()) {
    const GxVertex* prev = v->PrevVertex() ? v->PrevVertex() : p.Last();
    const GxVertex* next = v->NextVertex() ? v->NextVertex() : p.First();
    s += v->x * (prev->y - next->y);
  }
  return s;
}

// Exact area of a fit-0 outline of two vertices or more; sets `clockwise`. Each arc
// adds its segment to the signed area of the vertex polygon, with the sign of its
// bulge: a counter-clockwise arc (positive bulge) bulges to the right of its chord,
// which is outside a counter-clockwise outline. Summed with signs, the total is the
// enclosed area with the sense of travel however the arcs lie, with no inside test
// per arc.
// With `sweeps` (as FitBulgeExtents gives them), arcs measured there are not turned
// into angles again: atan is odd, so their size is 4 atan|b| to the bit.
double BulgeOutlineArea(const FitVertex* vertices, const CGePoint* outline, std::size_t n, std::uint8_t& clockwise,
                        const double* sweeps = nullptr) {
  const double s = ShoelaceSumOf(outline, n);
  clockwise = s > 0.0;
  // Counter-clockwise positive; the same sums in the same order as with the
  // polygon's area first, so a simple outline gets the same bits either way round.
  double a = -s / 2;
  for (std::size_t i = 0; i < n; ++i) {
    const double b = vertices[i].value;
    const CGePoint& p = outline[i];
    const CGePoint& q = outline[i + 1 < n ? i + 1 : 0];
    if (b == 0.0 || p == q || std::fabs(b) <= ge::kNoArcSweep) continue;  // no arc can be formed
    const double e = BulgeSegmentArea(p.DistanceTo(q), b, sweeps ? std::fabs(sweeps[i]) : 0.0);
    a += b > 0.0 ? e : -e;
  }
  return std::fabs(a);
}
}  // namespace

bool GxDbPolyline::IsPlainBulgeRun() const {
  return fitType == kFitBulge && !(plineFlags & kPlWidths) && vertexCount >= 2;
}

bool GxDbPolyline::MeasureRun(const FitVertex* vertices, const CGePoint* points, std::size_t n, GxExtents& box) {
  // Fit 0 without widths draws its fitted run and nothing else, so the box of that
  // run, the length and the area follow from the vertices and bulges without
  // tessellating.
  if (!IsPlainBulgeRun() || n != vertexCount) return false;
  FitSource src;
  src.vertices = vertices;
  src.count = n;
  src.closed = IsClosed();
  std::uint64_t count = 0;
  double total = 0.0;
  thread_local std::vector<double> sweeps;
  sweeps.resize(n);
  if (!FitBulgeExtents(src, box, count, &total, sweeps.data()) || count < 2) return false;
  length_ = total;
  area_ = BulgeOutlineArea(vertices, points, n, clockwise_, sweeps.data());
  if (sweeps.capacity() > (std::size_t{1} << 16)) std::vector<double>().swap(sweeps);  // not kept for one giant
  unmeasured_ = kMeasured;
  return true;
}

bool GxDbPolyline::MeasurePlainOutline(const FitVertex* vertices, const CGePoint* points, std::size_t n) {
  GxExtents box;
  if (!MeasureRun(vertices, points, n, box)) return false;
  extents = box;
  extSize = std::hypot(box.xMax - box.xMin, box.yMax - box.yMin);
  flags &= ~gx::kEntChanged;
  return true;
}

bool GxDbPolyline::TakeRecordBox(const FitVertex* vertices, std::size_t n) {
  // The record carries the box the run had when it was written. Measuring it again
  // (an arc's angles and extreme points, a root per segment) was most of a load, so
  // the record's box is taken where the vertices bear it out: it must hold every
  // vertex, and reach past them by no more than an arc can. Each arc lies within twice
  // its radius, chord (1 + b^2) / 4|b|, of its start. A run without arcs has the box
  // of its vertices, which is set exactly. Length, area and sense wait for their
  // first reader.
  if (!IsPlainBulgeRun() || n != vertexCount) return false;
  GxExtents v{vertices[0].x, vertices[0].y, vertices[0].x, vertices[0].y};
  double reach = 0.0;  // the largest (2 r)^2
  const bool closed = IsClosed();
  for (std::size_t i = 0; i < n; ++i) {
    const FitVertex& p = vertices[i];
    v.Grow(p.Point());
    const double b = p.value;
    if (b == 0.0 || (i + 1 == n && !closed)) continue;
    const FitVertex& q = vertices[i + 1 < n ? i + 1 : 0];
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double k = (1 + b * b) / (2 * b);
    reach = std::max(reach, (dx * dx + dy * dy) * k * k);
  }
  if (reach == 0.0) {
    extents = v;
  } else {
    const GxExtents& r = extents;
    const double grow = std::sqrt(reach);
    const double slack = 1e-9 * (1.0 + grow + std::max({std::fabs(v.xMin), std::fabs(v.yMin), std::fabs(v.xMax),
                                                        std::fabs(v.yMax)}));
    const double far = grow + slack;
    // Written so that a NaN in the record fails the test.
    const bool holds = r.xMin <= v.xMin && r.yMin <= v.yMin && r.xMax >= v.xMax && r.yMax >= v.yMax &&
                       r.xMin >= v.xMin - far && r.yMin >= v.yMin - far && r.xMax <= v.xMax + far &&
                       r.yMax <= v.yMax + far;
    if (!holds || !std::isfinite(far)) return false;
  }
  extSize = std::hypot(extents.xMax - extents.xMin, extents.yMax - extents.yMin);
  flags &= ~gx::kEntChanged;
  unmeasured_ = kUnmeasuredRead;
  return true;
}

void GxDbPolyline::MeasureLate() const {
  // A cache filled on first use: the polyline itself is never a const object.
  auto* self = const_cast<GxDbPolyline*>(this);
  self->unmeasured_ = kMeasured;
  BulgeOutline& o = OutlineScratch();
  o.Fill(*this);
  GxExtents box;
  if (self->MeasureRun(o.vertices.data(), o.points.data(), o.points.size(), box)) return;
  self->length_ = ComputeLength();
  self->area_ = self->ComputeArea();
}

double GxDbPolyline::UpdateExtents() {
  flags &= ~gx::kEntChanged;
  if (IsPlainBulgeRun()) {
    BulgeOutline& o = OutlineScratch();
    o.Fill(*this);
    if (MeasurePlainOutline(o.vertices.data(), o.points.data(), o.points.size())) return extSize;
  }
  GxPaintBuf& buf = SharedBuf();
  buf.Reset();
  buf.curveRes = ResFor(kMeasureRes, fitType);
  Tessellate(buf);
  unmeasured_ = kMeasured;
  if (IsArcFit(fitType)) {
    length_ = ComputeLength();
    area_ = ComputeArea();
  } else {
    length_ = PaintGetLength(buf);
    area_ = PaintGetArea(buf);
    UpdateClockwise();
  }
  GxExtents box;
  if (!buf.GetExtents(box)) {
    box = GxExtents();
  } else if (!IsArcFit(fitType)) {
    // The drawn chords cut inside a curve where it turns: its turning points too.
    static std::vector<FitVertex> scratch;
    FitSource src;
    FillFitSource(src, scratch);
    GrowByFitCurveExtremes(fitType, src, box);
  }
  extents = box;
  extSize = std::hypot(box.xMax - box.xMin, box.yMax - box.yMin);
  return extSize;
}

double GxDbPolyline::UpdateExtentsOfNew() {
  if (!IsPlainBulgeRun()) return UpdateExtents();
  // The box alone, as MeasureRun takes it; MeasureLate takes the rest from the same
  // vertices, so every value comes out as a measure now would give it.
  FitSource src;
  if (IsCompact()) {
    src.vertices = compactVertices_.data();
    src.count = compactVertices_.size();
  } else {
    BulgeOutline& o = OutlineScratch();
    o.Fill(*this, false);
    src.vertices = o.vertices.data();
    src.count = o.vertices.size();
  }
  src.closed = IsClosed();
  GxExtents box;
  std::uint64_t count = 0;
  if (src.count != vertexCount || !FitBulgeExtents(src, box, count, nullptr, nullptr) || count < 2)
    return UpdateExtents();
  flags &= ~gx::kEntChanged;
  extents = box;
  extSize = std::hypot(box.xMax - box.xMin, box.yMax - box.yMin);
  unmeasured_ = kUnmeasuredBuilt;
  return extSize;
}

void GxDbPolyline::UpdateClockwise() { clockwise_ = ShoelaceSum(*this) > 0.0; }

double GxDbPolyline::ComputeArea() {
  if (vertexCount < 2 || !IsArcFit(fitType)) return 0.0;
  if (fitType == kFitBulge) {
    BulgeOutline& o = OutlineScratch();
    o.Fill(*this);
    return BulgeOutlineArea(o.vertices.data(), o.points.data(), o.points.size(), clockwise_);
  }
  const double s = ShoelaceSum(*this);
  clockwise_ = s > 0.0;
  double a = std::fabs(s) / 2;
  for (const GxVertex* v = First(); v; v = v->NextVertex()) {
    const GxVertex* prev = v->PrevVertex() ? v->PrevVertex() : Last();
    const GxVertex* next = v->NextVertex() ? v->NextVertex() : First();
    CGePoint t1, t2;
    double b = 0.0;
    if (!CGePoint::GetRoundCorner(prev->Point(), v->Point(), next->Point(), v->value, t1, t2, &b)) continue;
    const double chord = t1.DistanceTo(t2);
    const CGePoint mid{(t1.x + t2.x) / 2, (t1.y + t2.y) / 2};
    a -= chord / 2 * v->Point().DistanceTo(mid);
    CGeArc arc;
    if (!(plineFlags & kPlChamfer) && chord > 0.0 && std::fabs(b) > 1e-4 &&
        arc.SetBy3Points(t1, CornerApex(t1, t2, b), t2))
      a += arc.GetSegmentArea();
  }
  return a;
}

double GxDbPolyline::ComputeLength() const {
  if (vertexCount < 2 || !IsArcFit(fitType)) return 0.0;
  double total = 0.0;
  if (fitType == kFitBulge && IsCompact()) {
    // The same sum as over the list below, segment by segment.
    const FitVertexValues& vs = compactVertices_;
    for (std::size_t i = 0; i < vs.size(); ++i) {
      std::size_t next = i + 1;
      if (next == vs.size()) {
        if (!IsClosed()) break;
        next = 0;
      }
      CGeArc arc;
      if (vs[i].value != 0.0 && arc.SetByBulge(vs[i].Point(), vs[i].value, vs[next].Point()))
        total += std::fabs(arc.sweep) * arc.radius;
      else
        total += vs[i].Point().DistanceTo(vs[next].Point());
    }
    return total;
  }
  if (fitType == kFitBulge) {
    for (const GxVertex* v = First(); v; v = v->NextVertex()) {
      const GxVertex* next = v->NextVertex();
      if (!next) {
        if (!IsClosed()) break;
        next = First();
      }
      CGeArc arc;
      if (v->value != 0.0 && arc.SetByBulge(v->Point(), v->value, next->Point()))
        total += std::fabs(arc.sweep) * arc.radius;
      else
        total += v->Point().DistanceTo(next->Point());
    }
    return total;
  }
  const bool closed = IsClosed();
  CGePoint end = First()->Point();
  std::optional<CGePoint> firstStart;
  for (const GxVertex* v = First(); v; v = v->NextVertex()) {
    const GxVertex* prev = v->PrevVertex() ? v->PrevVertex() : (closed ? Last() : nullptr);
    const GxVertex* next = v->NextVertex() ? v->NextVertex() : (closed ? First() : nullptr);
    CGePoint t1, t2;
    double b = 0.0;
    const bool corner =
        prev && next && CGePoint::GetRoundCorner(prev->Point(), v->Point(), next->Point(), v->value, t1, t2, &b);
    const CGePoint start = corner ? t1 : v->Point();
    if (!firstStart) {
      firstStart = start;
    } else {
      total += end.DistanceTo(start);
    }
    if (!corner) {
      end = v->Point();
      continue;
    }
    CGeArc arc;
    const double chord = t1.DistanceTo(t2);
    if ((plineFlags & kPlChamfer) || chord <= 0.0 || std::fabs(b) <= 1e-4 ||
        !arc.SetBy3Points(t1, CornerApex(t1, t2, b), t2))
      total += chord;
    else
      total += std::fabs(arc.sweep) * arc.radius;
    end = t2;
  }
  if (closed && firstStart) total += end.DistanceTo(*firstStart);
  return total;
}

bool GxDbPolyline::HitTest(const GxExtents& r, bool crossing, bool insideTest) {
  const GxExtents& e = extents;
  if (r.xMin <= e.xMin && e.xMax <= r.xMax && r.yMin <= e.yMin && e.yMax <= r.yMax) return true;
  if (e.xMax < r.xMin || e.xMin > r.xMax || e.yMax < r.yMin || e.yMin > r.yMax) return false;
  GxPaintBuf& buf = SharedBuf();
  buf.Reset();
  const GxSelOptions& sel = EngineCtx().selOptions;
  if (insideTest && IsClosed() && sel.pickInPolygon) {
    const CGePoint c = r.Centre();
    if (e.ContainsPointStrictly(c) && (!sel.pickInPolygonFilled || (flags & gx::kEntFilled))) {
      buf.curveRes = ResFor(kInsidePickRes, fitType);
      Tessellate(buf);
      if (PaintContainsPoint(buf, c, true, false) == 1) return true;
    }
  }
  if (!crossing) return false;
  if (buf.runCount > 0 && buf.CrossesRect(r)) return true;
  return TessellationCrossesRect(*this, buf, r);
}

int GxDbPolyline::ContainsPoint(const CGePoint& p) {
  GxPaintBuf& buf = SharedBuf();
  buf.Reset();
  buf.curveRes = ResFor(kContainRes, fitType);
  Tessellate(buf);
  return PaintContainsPoint(buf, p, true, true);
}
