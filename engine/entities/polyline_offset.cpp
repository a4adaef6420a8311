// Polyline offset: lines-and-arcs polylines segment by segment with joins by
// intersection or round joins, the other fit types vertex by vertex.
#include <cmath>
#include <optional>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/notify.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/polyline.h"
#include "engine/geometry/polyline_fit.h"
#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_circle.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_corner.h"
#include "shared/geometry/ge_line.h"
#include "shared/geometry/ge_polyline.h"

namespace {

// Vertices turning back by more than this (178 degrees) are spikes of the join.
constexpr double kSpikeTurn = 3.1066860685499065;
constexpr double kOffsetInterTolerance = 1e-4;

// One offset piece per source segment.
struct OffsetPiece {
  CGePoint start, end;  // the source segment
  double startZ = 0.0, endZ = 0.0;
  CGePoint join;
  bool straight = true;
  CGeArc arc;  // arc pieces: the offset arc and its circle
  CGeCircle circle;
  CGeLine extended, offset;  // straight pieces
};

// The offset polyline takes the source's flag word, fit type, constant width and
// common properties. It is made as a polyline under construction, so that its
// vertices and their clean-up make no undo steps: undo knows it only as added
// (FinishOffset).
GxDbPolyline* NewOffsetPolyline(const GxDbPolyline& source, int fitType) {
  GxDbBlock* block = source.Block();
  if (!block) return nullptr;
  auto* p = static_cast<GxDbPolyline*>(block->AppendEntity(GxDbPolyline::New(block)));
  if (!p) return nullptr;
  p->building = 1;
  CopyDerivedProps(source, *p);
  p->fitType = fitType;
  p->plineFlags = source.plineFlags & ~GxDbPolyline::kPlClosed;
  p->constantWidth = source.constantWidth;
  p->startVectorAngle = source.startVectorAngle;
  p->endVectorAngle = source.endVectorAngle;
  p->constantRadius = source.constantRadius;
  p->SetClosed(source.IsClosed());
  return p;
}

void FinishOffset(GxDbPolyline& p) {
  p.building = 0;
  AnnounceMade(p);
}

CGePoint OnCircleToward(const CGeCircle& c, const CGePoint& through) {
  CGePoint p;
  CGePoint(c.cx, c.cy).GetPolarPoint(p, CGePoint(c.cx, c.cy).AngleTo(through), c.radius);
  return p;
}

// Sweep from q to target around centre o in the given direction, in [0, 2π).
double SweepAround(const CGePoint& o, const CGePoint& q, const CGePoint& target, bool ccw) {
  double a = o.AngleTo(target) - o.AngleTo(q);
  if (!ccw) a = -a;
  a = std::fmod(a, 2 * M_PI);
  if (a < 0.0) a += 2 * M_PI;
  return a;
}

// Bulge of the arc about o from q to target turning ccw or not; 0 when degenerate.
double BulgeAround(const CGePoint& o, const CGePoint& q, const CGePoint& target, bool ccw) {
  if (o.DistanceTo(q) <= 0.0) return 0.0;
  const double sweep = SweepAround(o, q, target, ccw);
  if (sweep <= 1e-4) return 0.0;
  CGeArc arc;
  arc.Set(o, o.DistanceTo(q), o.AngleTo(q), ccw ? sweep : -sweep);
  return arc.GetBulge();
}

// Rule A: the preceding vertex follows the piece's arc up to the target.
void FollowArc(GxVertex* prev, const OffsetPiece& piece, const CGePoint& target) {
  if (!prev) return;
  prev->value = BulgeAround(piece.arc.Centre(), prev->Point(), target, piece.arc.sweep > 0.0);
}

// Nearest of the intersection results to m.
bool NearestTo(const CGePoint* pts, int n, const CGePoint& m, CGePoint& out) {
  if (n <= 0) return false;
  out = pts[0];
  for (int i = 1; i < n; ++i)
    if (pts[i].DistanceTo(m) < out.DistanceTo(m)) out = pts[i];
  return true;
}

bool MeetingPoint(const OffsetPiece& s, const OffsetPiece& t, const CGePoint& m, CGePoint& x) {
  if (s.straight && t.straight) return s.extended.Intersect(t.extended, x, 0);
  CGePoint pts[2];
  if (s.straight) return NearestTo(pts, IntersectSegCircle(s.extended, t.circle, false, pts), m, x);
  if (t.straight) return NearestTo(pts, IntersectSegCircle(t.extended, s.circle, false, pts), m, x);
  const int n = IntersectCircleCircle(s.circle, t.circle);
  return NearestTo(GeInterBuffer().points, n, m, x);
}

// Restores the process-wide intersection tolerance that the joins raise.
class InterToleranceScope {
 public:
  explicit InterToleranceScope(double value) : saved_(GeCtx().interTolerance) { SetIntersectionTolerance(value); }
  ~InterToleranceScope() { SetIntersectionTolerance(saved_); }
  InterToleranceScope(const InterToleranceScope&) = delete;
  InterToleranceScope& operator=(const InterToleranceScope&) = delete;

 private:
  double saved_;
};

}  // namespace

int GxDbPolyline::Offset(double distance, GxDbBlock*) {
  int created = 0;
  OffsetPolyline(distance, &created, nullptr);
  return created;
}

bool GxDbPolyline::OffsetPolyline(double d, int* created, GxDbPolyline** made) {
  if (created) *created = 0;
  if (made) *made = nullptr;
  if (IsLocked() || vertexCount < 2) return false;
  GxDbPolyline* result = nullptr;

  if (fitType != kFitBulge) {
    // Vertex by vertex; fit 101 radii follow the side of each turn.
    std::vector<double> radii;
    for (const GxVertex* v = First(); v; v = v->NextVertex()) {
      const GxVertex* p = v->PrevVertex() ? v->PrevVertex() : (IsClosed() ? Last() : nullptr);
      const GxVertex* n = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
      double r = v->value;
      if (fitType == kFitRound && p && n && r != 0.0) {
        double f = v->Point().AngleTo(p->Point()) - v->Point().AngleTo(n->Point());
        f = std::fmod(f, 2 * M_PI);
        if (f < 0.0) f += 2 * M_PI;
        r = f < M_PI ? r + d : r - d;
        if (r < 0.0) r = 0.0;
      }
      radii.push_back(r);
    }
    result = NewOffsetPolyline(*this, fitType);
    if (!result) return true;
    if (fitType == kFitRound) result->plineFlags &= ~kPlConstRadius;
    std::size_t i = 0;
    for (const GxVertex* v = First(); v; v = v->NextVertex(), ++i) {
      const GxVertex* p = v->PrevVertex() ? v->PrevVertex() : (IsClosed() ? Last() : nullptr);
      const GxVertex* n = v->NextVertex() ? v->NextVertex() : (IsClosed() ? First() : nullptr);
      const CGePoint pp = p ? p->Point() : CGePoint(), np = n ? n->Point() : CGePoint();
      CGePoint moved;
      OffsetCornerPoint(p ? &pp : nullptr, v->Point(), n ? &np : nullptr, d, moved);
      GxVertex* copy = result->AppendVertexCopy(*v);
      copy->SetPoint(moved);
      copy->value = fitType == kFitRound ? radii[i] : v->value;
    }
    FinishOffset(*result);
    if (created) *created = 1;
    if (made) *made = result;
    return true;
  }

  // Phase 1: one piece per segment.
  std::vector<OffsetPiece> pieces;
  const bool closed = IsClosed();
  const int segCount = static_cast<int>(closed ? vertexCount : vertexCount - 1);
  int segIndex = 0;
  for (const GxVertex* v = First(); v && segIndex < segCount; v = v->NextVertex(), ++segIndex) {
    const GxVertex* w = v->NextVertex() ? v->NextVertex() : First();
    OffsetPiece piece;
    piece.start = v->Point();
    piece.end = w->Point();
    piece.startZ = v->z;
    piece.endZ = w->z;
    if (v->value != 0.0) {
      CGeArc src;
      if (!src.SetByBulge(v->Point(), v->value, w->Point())) continue;
      const double r = v->value > 0.0 ? src.radius + d : src.radius - d;
      if (r <= 0.0) continue;  // the arc collapses
      piece.straight = false;
      piece.arc = src;
      piece.arc.radius = r;
      piece.circle = {r, src.cx, src.cy};
    } else {
      const double dir = v->Point().AngleTo(w->Point());
      CGePoint a, b;
      v->Point().GetPolarPoint(a, dir - M_PI / 2, d);
      w->Point().GetPolarPoint(b, dir - M_PI / 2, d);
      piece.offset = CGeLine(a, b);
      const double e = 100 * std::fabs(d);
      const bool firstSeg = segIndex == 0, lastSeg = segIndex == segCount - 1;
      const bool extendStart = e != 0.0 && (closed || (!firstSeg && segCount > 1));
      const bool extendEnd = e != 0.0 && (closed || (!lastSeg && segCount > 1));
      if (extendStart) a.GetPolarPoint(a, dir + M_PI, e);
      if (extendEnd) b.GetPolarPoint(b, dir, e);
      piece.extended = CGeLine(a, b);
    }
    pieces.push_back(piece);
  }
  if (pieces.empty()) return true;  // every segment collapsed: nothing is made

  // Phase 2: joining. The joins look for tangencies with a coarser tolerance; the
  // scope puts the process-wide value back for later callers.
  InterToleranceScope tolerance(kOffsetInterTolerance);
  // The copy keeps the source's flag word and constant width; its vertices carry
  // no widths of their own.
  result = NewOffsetPolyline(*this, kFitBulge);
  if (!result) return true;
  auto append = [&](const CGePoint& p, double zv) {
    GxVertex* v = result->AddVertex(p);
    if (v) v->z = zv;
    return v;
  };
  const std::size_t n = pieces.size();
  if (!closed) {
    const OffsetPiece& f = pieces.front();
    const CGePoint start = f.straight ? f.extended.Start() : OnCircleToward(f.circle, f.start);
    append(start, f.startZ);
    pieces.front().join = start;
  }
  const std::size_t pairs = closed ? n : n - 1;
  for (std::size_t i = 0; i < pairs; ++i) {
    OffsetPiece& s = pieces[i];
    const OffsetPiece& t = pieces[(i + 1) % n];
    const CGePoint m = s.end;
    CGePoint x;
    if (MeetingPoint(s, t, m, x)) {
      if (!s.straight) FollowArc(result->Last(), s, x);
      append(x, s.endZ);
      s.join = x;
      continue;
    }
    if (s.straight && t.straight) {
      if (s.end == t.start) {
        append(s.offset.End(), s.endZ);
        s.join = s.offset.End();
      }
    } else if (s.straight) {
      const CGePoint p1 = s.offset.End();
      const CGePoint e = OnCircleToward(t.circle, m);
      GxVertex* v = append(p1, s.endZ);
      if (v) v->value = BulgeAround(m, p1, e, !(t.arc.sweep > 0.0));
      append(e, s.endZ);
      s.join = e;
    } else if (t.straight) {
      const CGePoint a1 = OnCircleToward(s.circle, m);
      FollowArc(result->Last(), s, a1);
      const CGePoint p2 = t.offset.Start();
      GxVertex* v = append(a1, s.endZ);
      if (v) v->value = BulgeAround(m, a1, p2, !(s.arc.sweep > 0.0));
      append(p2, s.endZ);
      s.join = p2;
    } else {
      const CGePoint a1 = OnCircleToward(s.circle, m);
      const CGePoint a2 = OnCircleToward(t.circle, m);
      FollowArc(result->Last(), s, a1);
      const double centres = s.arc.Centre().DistanceTo(t.arc.Centre());
      const bool inside = centres < s.circle.radius + t.circle.radius && t.circle.radius < s.circle.radius;
      const bool cw = (s.arc.sweep > 0.0 && !inside) || (s.arc.sweep < 0.0 && inside);
      GxVertex* v = append(a1, s.endZ);
      if (v) v->value = BulgeAround(m, a1, a2, !cw);
      append(a2, s.endZ);
      s.join = a2;
    }
  }
  if (closed) {
    if (!pieces.front().straight) FollowArc(result->Last(), pieces.front(), pieces.front().join);
  } else {
    const OffsetPiece& l = pieces.back();
    CGePoint end;
    if (l.straight) {
      end = l.extended.End();
    } else {
      end = OnCircleToward(l.circle, l.end);
      FollowArc(result->Last(), l, end);
    }
    append(end, l.endZ);
  }

  // Spike removal: vertices that turn back by more than 178 degrees.
  for (bool removed = true; removed;) {
    removed = false;
    for (GxVertex* v = result->First(); v; v = v->NextVertex()) {
      GxVertex* p = v->PrevVertex() ? v->PrevVertex() : (result->IsClosed() ? result->Last() : nullptr);
      GxVertex* nx = v->NextVertex() ? v->NextVertex() : (result->IsClosed() ? result->First() : nullptr);
      if (!p || !nx || p == v || nx == v) continue;
      if (std::fabs(TurnAngleAtVertex(p->Point(), v->Point(), nx->Point())) > kSpikeTurn) {
        removed = result->DeleteVertex(v);
        if (removed) break;
      }
    }
  }
  FinishOffset(*result);
  if (created) *created = 1;
  if (made) *made = result;
  return true;
}

bool GxDbPolyline::GetSignedDistance(const CGePoint& p, double& out) const {
  CGePolyline outline;
  BuildFitPoints(outline, true, true);
  if (!outline.First()) return false;
  out = outline.GetSignedDistance(p);
  return out != 0.0;
}
