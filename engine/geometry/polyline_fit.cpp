/*
 * Turns a list of vertices into the points of a curve, for bulge arcs, parabolas, B-splines,
 * Beziers, natural splines and rounded corners. RunFit picks the fit; a fit empties the one
 * process-wide buffer, chooses a step count per span or arc and appends points, so a result has to
 * be used before the next run overwrites it. Fits that draw Bezier or natural spline spans call
 * generators that append without emptying the buffer. The extents functions grow a box from the
 * points where a curve can turn and leave the buffer alone, while the functions named ToPolyline
 * write to the caller's polyline.
 */
#include "engine/geometry/polyline_fit.h"

#include <cmath>
#include <vector>

#include "shared/geometry/ge_arc.h"
#include "shared/geometry/ge_context.h"
#include "shared/geometry/ge_polyline.h"

namespace {

// Hands out the pointer by reference so that FitCtx can store the context it creates; being a
// local static, it is null until then, whatever the order of static initialisation.
FitContext*& FitContextSlot() {
  static FitContext* ctx = nullptr;
  return ctx;
}

// Room for CGeArc::GetPoints at 512 segments per circle.
constexpr int kArcPointRoom = 520;

CGePoint Mid(const CGePoint& a, const CGePoint& b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Test byLength before k: with a fixed step count k stays 0 and would look like a span too small
// to draw.
struct StepChoice {
  int n = 0;
  bool byLength = false;  // decided from the displayed length
  std::uint64_t k = 0;    // displayed length in steps when byLength
};


// Steps of one curve span (fits 5, 6, 7, 102); `fine` is what a negative
// resolution asks for.
StepChoice CurveSpanSteps(const FitSource& s, const FitParams& p, double spanLength, int fine) {
  StepChoice c;
  // A positive stepMode beats everything, and stepMode 0 beats any resolution, so the last two
  // branches need a negative stepMode. With stepMode -1, a positive resolution and a displayed
  // length of 80, the span gets 5 steps.
  if (p.stepMode > 0) {
    c.n = p.stepMode;
  } else if (p.stepMode == 0 || p.resolution == 0.0) {
    c.n = s.splineRes;
  } else if (p.resolution < 0.0) {
    c.n = fine;
  } else {
    c.byLength = true;
    c.k = LengthToPixelCount(spanLength, p.chain, p.resolution);
    c.n = StepsForDisplayedLength(c.k);
  }
  return c;
}

// Segments per full circle of a rounding arc (fit 101).
StepChoice ArcSegments(const FitSource& s, const FitParams& p, double radius) {
  StepChoice c;
  if (p.stepMode > 0) {
    c.n = p.stepMode;
  } else if (p.stepMode == 0 || p.resolution == 0.0) {
    c.n = s.circleRes;
  } else if (p.resolution < 0.0) {
    c.n = 512;
  } else {
    c.byLength = true;
    // Measures the radius and not the arc's length, because the result counts segments of a full
    // circle and must not depend on the sweep. A radius displayed as 100 steps gives 64 segments.
    c.k = LengthToPixelCount(radius, p.chain, p.resolution);
    if (c.k <= 20)
      c.n = 16;
    else if (c.k <= 60)
      c.n = 32;
    else if (c.k <= 180)
      c.n = 64;
    else if (c.k <= 500)
      c.n = 128;
    else if (c.k <= 1200)
      c.n = 256;
    else
      c.n = 512;
  }
  return c;
}

// Asked before a span is written, so that a span goes in with all its steps or not at all; count
// plus n must stay strictly below the limit.
bool SpanFits(int n) { return FitBuf().count + static_cast<std::uint64_t>(n) < GxFitBuffer::kSpanLimit; }

// Neighbours of vertex i; closed lists wrap, open ends have none (-1).
std::ptrdiff_t PrevIndex(const FitSource& s, std::size_t i) {
  // In a closed list of 4, the vertex before 0 is 3 and the one after 3 is 0. A closed list of one
  // vertex is its own neighbour on both sides, so the fits have to look at the count as well.
  if (i > 0) return static_cast<std::ptrdiff_t>(i - 1);
  return s.closed ? static_cast<std::ptrdiff_t>(s.count - 1) : -1;
}
std::ptrdiff_t NextIndex(const FitSource& s, std::size_t i) {
  if (i + 1 < s.count) return static_cast<std::ptrdiff_t>(i + 1);
  return s.closed ? 0 : -1;
}

// The apex of a rounding whose tangent points are t1, t2 with bulge b: the chord's
// midpoint moved |t1t2|/2 * b to the right of t1 -> t2.
CGePoint RoundingApex(const CGePoint& t1, const CGePoint& t2, double b) {
  // From t1 = (0, 0) to t2 = (2, 0) with b = 1 the apex is (1, -1); a negative b puts it on the
  // other side of the chord.
  const double chord = t1.DistanceTo(t2);
  CGePoint apex;
  Mid(t1, t2).GetPolarPoint(apex, t1.AngleTo(t2) - M_PI / 2, chord / 2 * b);
  return apex;
}

// How many points a bulge arc is drawn with: one per hundredth of its length, at most
// 512; -1 for an arc whose size is not a number (a vertex that is not).
int ArcPointCount(const CGeArc& arc) {
  // Sweep times radius is the arc's length: a quarter circle of radius 1 is 1.5708 long and gives
  // 157 points, one of radius 5 reaches the cap of 512. NaN is caught first because it fails the
  // comparison below and would reach the cast, and the cap is applied before the cast because an
  // int cannot hold every double.
  const double hundredths = std::fabs(arc.sweep) * arc.radius / 0.01;
  if (std::isnan(hundredths)) return -1;
  return hundredths >= 512.0 ? 512 : static_cast<int>(hundredths);
}

// The sweep is signed, so half of it added to the start angle lands on the arc in either
// direction.
CGePoint ArcMidPoint(const CGeArc& arc) {
  CGePoint mid;
  arc.Centre().GetPolarPoint(mid, arc.start + arc.sweep / 2, arc.radius);
  return mid;
}

}  // namespace

// Has to list the same types as the switch in RunFit, which leaves the buffer empty for a type it
// does not know.
bool IsKnownFitType(int t) {
  return t == kFitBulge || t == kFitQuad || t == kFitCubic || t == kFitBezier || t == kFitSpline || t == kFitRound ||
         t == kFitLinQuad;
}

FitContext& FitCtx() {
  FitContext*& ctx = FitContextSlot();
  if (!ctx) ctx = new FitContext();  // lives for the process, like the engine's other buffers
  return *ctx;
}
GxFitBuffer& FitBuf() { return FitCtx().buffer; }
// Zeroing the count is enough to empty the buffer; its storage stays. With the remembered step
// count at 0 as well, a FitBezier call that reuses it gets no inner points until another call has
// set it.
void ResetFitContext() {
  FitContext& c = FitCtx();
  c.buffer.count = 0;
  c.visibleExtents = GxExtents();
  c.lastBezierSteps = 0;
}

CGePoint QuadBezierAt(const CGePoint& s, const CGePoint& v, const CGePoint& e, double t) {
  // The weights add up to 1: at t = 0.5 they are 1/4, 1/2 and 1/4, so (0, 0), (1, 2), (2, 0) give
  // (1, 1).
  const double u = 1.0 - t;
  return {u * u * s.x + 2 * t * u * v.x + t * t * e.x, u * u * s.y + 2 * t * u * v.y + t * t * e.y};
}

namespace {

// Roots in (0, 1) of a t^2 + b t + c, in the cancellation-free form.
int UnitQuadraticRoots(double a, double b, double c, double roots[2]) {
  int n = 0;
  // The open interval drops t = 0 and t = 1, which are the span's end points and not this search's
  // business.
  auto keep = [&](double t) {
    if (t > 0.0 && t < 1.0) roots[n++] = t;
  };
  // Without the square term the equation is linear, and the general form would divide by zero.
  if (a == 0.0) {
    if (b != 0.0) keep(-c / b);
    return n;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0.0) return 0;
  // Giving the root the sign of b makes both terms add up, so no digits cancel. For a = 2, b = -3,
  // c = 1 the discriminant is 1 and q is 2: q / a = 1 is dropped as an end point and c / q = 0.5
  // is kept.
  const double q = -(b + std::copysign(std::sqrt(disc), b)) / 2;
  keep(q / a);
  // q is 0 only when b and c are both 0, a double root at t = 0 that would be dropped anyway.
  if (q != 0.0) keep(c / q);
  return n;
}

CGePoint CubicBezierAt(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The Bezier form of a uniform cubic B-spline span.
void GrowByCubicBSplineExtremes(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3,
                                GxExtents& box) {
  // b0 and b3 are the points where this span meets its neighbours. Control points at x = 0, 6, 12,
  // 18 give Bezier points at x = 6, 8, 10, 12.
  const CGePoint b0{(p0.x + 4 * p1.x + p2.x) / 6, (p0.y + 4 * p1.y + p2.y) / 6};
  const CGePoint b1{(2 * p1.x + p2.x) / 3, (2 * p1.y + p2.y) / 3};
  const CGePoint b2{(p1.x + 2 * p2.x) / 3, (p1.y + 2 * p2.y) / 3};
  const CGePoint b3{(p1.x + 4 * p2.x + p3.x) / 6, (p1.y + 4 * p2.y + p3.y) / 6};
  GrowByCubicBezierExtremes(b0, b1, b2, b3, box);
}

}  // namespace

// Adds only the inner turning points; the end points must reach the box some other way. For y = 0,
// 3, 3, 0 the derivative's root is t = 0.5 and the box grows to 2.25, not to the 3 of the control
// points.
void GrowByCubicBezierExtremes(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3,
                               GxExtents& box) {
  // B'(t) / 3 = a t^2 + b t + c per coordinate.
  const double ax = -p0.x + 3 * p1.x - 3 * p2.x + p3.x, bx = 2 * (p0.x - 2 * p1.x + p2.x), cx = p1.x - p0.x;
  const double ay = -p0.y + 3 * p1.y - 3 * p2.y + p3.y, by = 2 * (p0.y - 2 * p1.y + p2.y), cy = p1.y - p0.y;
  double roots[2];
  for (int k = UnitQuadraticRoots(ax, bx, cx, roots); k-- > 0;) box.Grow(CubicBezierAt(p0, p1, p2, p3, roots[k]));
  for (int k = UnitQuadraticRoots(ay, by, cy, roots); k-- > 0;) box.Grow(CubicBezierAt(p0, p1, p2, p3, roots[k]));
}

void GrowByQuadBezierExtremes(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, GxExtents& box) {
  const double dx = p0.x - 2 * p1.x + p2.x, dy = p0.y - 2 * p1.y + p2.y;
  // Zero means the coordinate runs linearly in t and cannot turn inside the span. Otherwise there
  // is one turning point: y = 0, 2, 0 gives dy = -4, t = 0.5 and a height of 1.
  if (dx != 0.0) {
    const double t = (p0.x - p1.x) / dx;
    if (t > 0.0 && t < 1.0) box.Grow(QuadBezierAt(p0, p1, p2, t));
  }
  if (dy != 0.0) {
    const double t = (p0.y - p1.y) / dy;
    if (t > 0.0 && t < 1.0) box.Grow(QuadBezierAt(p0, p1, p2, t));
  }
}

// Adds neither vertices nor span ends, so the caller's box needs those from elsewhere. The choice
// of spans repeats that of the fits, and a changed start, end or neighbour rule there has to be
// changed here too. Types without a case leave the box as it is.
void GrowByFitCurveExtremes(int fitType, const FitSource& s, GxExtents& box) {
  // The spans as FitQuad, FitCubic, FitBezier and FitLinQuad make them.
  auto point = [&](std::ptrdiff_t i) { return s.vertices[i].Point(); };
  switch (fitType) {
    case kFitQuad:
    case kFitLinQuad:
      if (s.count < 2) return;
      for (std::size_t i = 0; i < s.count; ++i) {
        const std::ptrdiff_t pi = PrevIndex(s, i), ni = NextIndex(s, i);
        if (pi < 0 || ni < 0) continue;
        const bool lin = fitType == kFitLinQuad;
        // A value of 0 marks a plain corner, which has no parabola of its own.
        if (lin && s.vertices[i].value == 0.0) continue;
        const CGePoint v = point(static_cast<std::ptrdiff_t>(i)), pp = point(pi), np = point(ni);
        const bool startAtVertex = (!s.closed && pi == 0) || (lin && s.vertices[pi].value == 0.0);
        const bool endAtVertex =
            (!s.closed && static_cast<std::size_t>(ni) + 1 == s.count) || (lin && s.vertices[ni].value == 0.0);
        GrowByQuadBezierExtremes(startAtVertex ? pp : Mid(pp, v), v, endAtVertex ? np : Mid(v, np), box);
      }
      return;
    case kFitCubic:
      // An open pair of vertices is drawn by FitCubic as a straight line, so there is nothing to
      // add.
      if (s.count < 2 || (!s.closed && s.count == 2)) return;
      for (std::size_t i = 0; i < s.count; ++i) {
        const std::ptrdiff_t pi = PrevIndex(s, i), ni = NextIndex(s, i);
        if (ni < 0) return;
        const std::ptrdiff_t nni = NextIndex(s, static_cast<std::size_t>(ni));
        const CGePoint v = point(static_cast<std::ptrdiff_t>(i)), n = point(ni);
        // At an open end the end vertex stands in for its missing neighbour, as in FitCubic.
        GrowByCubicBSplineExtremes(pi < 0 ? v : point(pi), v, n, nni < 0 ? n : point(nni), box);
      }
      return;
    case kFitBezier: {
      if (s.count == 0) return;
      const CGePoint first = point(0);
      for (std::size_t i = 0; i + 1 < s.count;) {
        const CGePoint v0 = point(static_cast<std::ptrdiff_t>(i)), v1 = point(static_cast<std::ptrdiff_t>(i + 1));
        if (i + 3 < s.count) {
          GrowByCubicBezierExtremes(v0, v1, point(static_cast<std::ptrdiff_t>(i + 2)),
                                    point(static_cast<std::ptrdiff_t>(i + 3)), box);
          // The fourth point of one cubic is the first of the next: 7 vertices make the cubics 0
          // to 3 and 3 to 6.
          i += 3;
          continue;
        }
        if (i + 2 < s.count) {
          const CGePoint v2 = point(static_cast<std::ptrdiff_t>(i + 2));
          // With three vertices left, a closed list takes its first vertex as the fourth control
          // point, while an open one is left with a parabola.
          if (s.closed)
            GrowByCubicBezierExtremes(v0, v1, v2, first, box);
          else
            GrowByQuadBezierExtremes(v0, v1, v2, box);
        } else if (s.closed) {
          GrowByQuadBezierExtremes(v0, v1, first, box);
        }
        return;
      }
      return;
    }
    default:
      return;
  }
}

void RunFit(int fitType, const FitSource& src, const FitParams& params) {
  switch (fitType) {
    case kFitBulge:
      FitBulge(src, params);
      break;
    case kFitQuad:
      FitQuad(src, params);
      break;
    case kFitCubic:
      FitCubic(src, params);
      break;
    case kFitBezier:
      FitBezier(src, params);
      break;
    case kFitSpline:
      FitSpline(src, params);
      break;
    case kFitRound:
      FitRound(src, params);
      break;
    case kFitLinQuad:
      FitLinQuad(src, params);
      break;
    default:
      // Keeps the points of an earlier run from passing for the result of an unknown type.
      FitBuf().count = 0;
      break;
  }
}

namespace {
// The lines-and-arcs walk of fit 0: every vertex, and between a vertex with a bulge
// and the next one the inner points `addArc` gives the arc (none: its chord).
template <class AddArc>
void WalkLinesAndArcs(const FitSource& s, const FitParams& p, AddArc addArc) {
  GxFitBuffer& buf = FitBuf();
  buf.count = 0;
  for (std::size_t i = 0; i < s.count; ++i) {
    const FitVertex& v = s.vertices[i];
    buf.Add(v.Point());
    // The rest of the contour is dropped once the limit is reached; FitBulgeExtents has no such
    // stop.
    if (buf.count >= GxFitBuffer::kWalkLimit) return;
    const bool last = i + 1 == s.count;
    // In a closed list the last vertex goes on, because its bulge belongs to the segment back to
    // vertex 0. That first vertex is not written a second time.
    if (last && !s.closed) return;
    if (v.value == 0.0) continue;
    const FitVertex& next = last ? s.vertices[0] : s.vertices[i + 1];
    CGeArc arc;
    // A bulge that makes no arc leaves the two vertices joined by a straight line.
    if (!arc.SetByBulge(v.Point(), v.value, next.Point())) continue;
    // Off-screen arcs are drawn as chords only when painting for a view (a pixel
    // size is known); geometric callers (resolution -1) always get the true arc.
    if (!p.chain && p.resolution > 0.0) {
      GxExtents box;
      arc.GetExtents(box);
      if (!box.Overlaps(FitCtx().visibleExtents)) continue;  // off screen: drawn as its chord
    }
    addArc(arc);
  }
}

// Scratch for one arc's points, kept between calls: filling 520 fresh points per
// polyline cost more than most polylines' arcs.
CGePoint* ArcScratch() {
  // One array serves all calls, so its points hold only until the next arc is made.
  static CGePoint pts[kArcPointRoom];
  return pts;
}

// The points of the arc between its end points (which are the vertices).
void AddInnerArcPoints(const CGeArc& arc, int segmentsPerCircle) {
  CGePoint* pts = ArcScratch();
  const int got = arc.GetPoints(pts, segmentsPerCircle, true);
  // Skips the first and last point, which the walk writes as vertices: with 5 points, those at 1
  // to 3 are added, and with 2 or fewer none.
  for (int k = 1; k + 1 < got; ++k) FitBuf().Add(pts[k]);
}
}  // namespace

void FitBulge(const FitSource& s, const FitParams& p) {
  WalkLinesAndArcs(s, p, [](const CGeArc& arc) {
    const int n = ArcPointCount(arc);
    if (n <= 0) return;  // drawn as its chord
    // Lengths from 0.01 up to 0.02 come here; the arc's middle is the single point that shows its
    // bulge best.
    if (n == 1) {
      FitBuf().Add(ArcMidPoint(arc));
      return;
    }
    AddInnerArcPoints(arc, n);
  });
}

void FitMlineBulge(const FitSource& s, const FitParams& p) {
  // A multi-line's arcs are stepped like rounded corners, by the view or the
  // drawing's circle resolution, not by their length.
  WalkLinesAndArcs(s, p, [&](const CGeArc& arc) {
    const StepChoice c = ArcSegments(s, p, arc.radius);
    if (c.n <= 0 || (c.byLength && c.k < 6)) return;  // drawn as its chord
    AddInnerArcPoints(arc, c.n);
  });
}

// The count tells how many points the contour takes, without a limit. If given, sweeps needs room
// for one entry per vertex, 0 for a straight segment. On false the box and count cover only part
// of the contour and length is not written; an empty source leaves the box untouched.
bool FitBulgeExtents(const FitSource& s, GxExtents& box, std::uint64_t& count, double* length, double* sweeps) {
  // Walks the vertices as FitBulge does; each arc adds only its points that can be
  // extreme. Unlike the drawn run it does not stop at the buffer's walk limit: the
  // extents of a long contour must cover all of it, or zoom, picks and culling lose
  // its far end.
  count = 0;
  double total = 0.0;
  for (std::size_t i = 0; i < s.count; ++i) {
    const FitVertex& v = s.vertices[i];
    if (sweeps) sweeps[i] = 0.0;
    // The first vertex replaces whatever the box held, so the caller need not empty it.
    if (count == 0) box = {v.x, v.y, v.x, v.y};
    else box.Grow(v.Point());
    ++count;
    const bool last = i + 1 == s.count;
    if (last && !s.closed) break;
    const FitVertex& next = last ? s.vertices[0] : s.vertices[i + 1];
    CGeArc arc;
    if (v.value == 0.0 || !arc.SetByBulge(v.Point(), v.value, next.Point())) {
      if (length) total += v.Point().DistanceTo(next.Point());  // a root each: only when asked
      continue;
    }
    // Written before the size check below, so an arc drawn as its chord still reports its sweep,
    // and its true length goes into the total.
    if (sweeps) sweeps[i] = arc.sweep;
    total += std::fabs(arc.sweep) * arc.radius;
    const int n = ArcPointCount(arc);
    if (n < 0) return false;
    if (n == 0) continue;
    if (n == 1) {
      box.Grow(ArcMidPoint(arc));
      ++count;
    } else {
      count += static_cast<std::uint64_t>(arc.GrowByInnerPoints(n, true, box));
    }
  }
  if (length) *length = total;
  return true;
}

// Makes each vertex with two neighbours the control point of a parabola between the midpoints of
// its two edges; at an open end the parabola runs to the end vertex itself. For (0, 0), (4, 0),
// (4, 4), (8, 4) the two spans meet at (4, 2). A span writes its start and inner points but not
// its end, where the next span begins.
void FitQuad(const FitSource& s, const FitParams& p) {
  GxFitBuffer& buf = FitBuf();
  buf.count = 0;
  // A single vertex in a closed list would otherwise be taken as its own neighbour.
  if (s.count == 1) {
    buf.Add(s.vertices[0].Point());
    return;
  }
  for (std::size_t i = 0; i < s.count; ++i) {
    const CGePoint v = s.vertices[i].Point();
    const std::ptrdiff_t pi = PrevIndex(s, i);
    const std::ptrdiff_t ni = NextIndex(s, i);
    if (pi < 0) continue;  // open start: the next span starts here
    if (ni < 0) {
      // No span follows the last vertex of an open list, so it is written here as the curve's end.
      buf.Add(v);
      continue;
    }
    const CGePoint pp = s.vertices[pi].Point();
    const CGePoint np = s.vertices[ni].Point();
    const CGePoint start = (!s.closed && pi == 0) ? pp : Mid(pp, v);
    const CGePoint end = (!s.closed && static_cast<std::size_t>(ni) + 1 == s.count) ? np : Mid(v, np);
    const StepChoice c = CurveSpanSteps(s, p, start.DistanceTo(end), 50);
    if ((c.byLength && c.k <= 5) || c.n <= 0) {
      // A span displayed in 5 steps or fewer shrinks to its start, and the line runs on to the
      // next span.
      buf.Add(start);
      continue;
    }
    if (!SpanFits(c.n)) continue;
    buf.Add(start);
    for (int k = 1; k < c.n; ++k) buf.Add(QuadBezierAt(start, v, end, static_cast<double>(k) / c.n));
  }
}

// Draws a uniform cubic B-spline, one span per edge, shaped by the edge's two vertices and one
// neighbour on each side. The curve in general passes near the vertices and not through them.
void FitCubic(const FitSource& s, const FitParams& p) {
  GxFitBuffer& buf = FitBuf();
  buf.count = 0;
  if (s.count == 1) {
    buf.Add(s.vertices[0].Point());
    return;
  }
  for (std::size_t i = 0; i < s.count; ++i) {
    const CGePoint v = s.vertices[i].Point();
    const std::ptrdiff_t pi = PrevIndex(s, i);
    const std::ptrdiff_t ni = NextIndex(s, i);
    if (ni < 0) {
      buf.Add(v);
      return;
    }
    if (!s.closed && s.count == 2) {
      buf.Add(v);
      buf.Add(s.vertices[1].Point());
      return;
    }
    const std::ptrdiff_t nni = NextIndex(s, static_cast<std::size_t>(ni));
    const CGePoint n = s.vertices[ni].Point();
    const CGePoint p0 = pi < 0 ? v : s.vertices[pi].Point();
    const CGePoint p3 = nni < 0 ? n : s.vertices[nni].Point();
    const StepChoice c = CurveSpanSteps(s, p, v.DistanceTo(n), 50);
    // With the end vertex doubled, the curve starts at (5v + n) / 6, for instance at x = 1 for v
    // at 0 and n at 6. Writing the vertex itself joins the curve to the true end; the last vertex
    // is written above for the same reason.
    if (!s.closed && i == 0) buf.Add(v);
    if (c.n > 0 && SpanFits(c.n)) {
      // The generator writes straight into the storage and not through Add, so the room is checked
      // first and the count is set from the advanced index afterwards.
      std::size_t at = buf.count;
      CubicBSplineSpan(p0, v, n, p3, c.n, buf.points.get(), at);
      buf.count = at;
    }
  }
}

void FitBezier(const FitSource& s, const FitParams& p) {
  GxFitBuffer& buf = FitBuf();
  buf.count = 0;
  // Has to come before the first vertex is read below.
  if (s.count == 0) return;
  FitContext& ctx = FitCtx();
  auto steps = [&](double len) {
    const StepChoice c = CurveSpanSteps(s, p, len, static_cast<int>(ctx.lastBezierSteps));
    const bool reused = p.stepMode < 0 && p.resolution < 0.0;
    // A call with both stepMode and resolution negative uses the step count of the latest span and
    // leaves it alone; other calls replace it. After a run that ended with 10 steps, such a call
    // also draws with 10.
    if (!reused) ctx.lastBezierSteps = static_cast<std::uint32_t>(c.n > 0 ? c.n : 0);
    return c.n;
  };
  const CGePoint first = s.vertices[0].Point();
  std::size_t i = 0;
  for (;;) {
    const CGePoint v0 = s.vertices[i].Point();
    // The span generators add inner points only, so the start of every span is written here before
    // they run.
    buf.Add(v0);
    // Reached when the cubics use up the list exactly, as with 4 or 7 vertices; a closed curve
    // then returns to its first vertex in a straight line.
    if (i + 1 == s.count) {
      if (s.closed) buf.Add(first);
      return;
    }
    const bool has2 = i + 2 < s.count;
    const bool has3 = i + 3 < s.count;
    const CGePoint v1 = s.vertices[i + 1].Point();
    if (has3) {
      const CGePoint v2 = s.vertices[i + 2].Point();
      const CGePoint v3 = s.vertices[i + 3].Point();
      // The step count comes from the length of the control polygon, which the curve itself cannot
      // exceed.
      CubicBezierSpan(v0, v1, v2, v3, steps(v0.DistanceTo(v1) + v1.DistanceTo(v2) + v2.DistanceTo(v3)));
      i += 3;
      continue;
    }
    if (has2) {
      const CGePoint v2 = s.vertices[i + 2].Point();
      if (s.closed) {
        CubicBezierSpan(v0, v1, v2, first, steps(v0.DistanceTo(v1) + v1.DistanceTo(v2) + v2.DistanceTo(first)));
      } else {
        QuadBezierSpan(v0, v1, v2, steps(v0.DistanceTo(v1) + v1.DistanceTo(v2)));
        // An open curve ends here, and no later span would write its end point.
        buf.Add(v2);
      }
      return;
    }
    if (s.closed) {
      QuadBezierSpan(v0, v1, first, steps(v0.DistanceTo(v1) + v1.DistanceTo(first)));
    } else {
      buf.Add(v1);
    }
    return;
  }
}

void FitSpline(const FitSource& s, const FitParams& p) {
  GxFitBuffer& buf = FitBuf();
  buf.count = 0;
  // Fewer than three vertices leave the buffer empty.
  if (s.count < 3) return;
  // A closed spline uses its start direction at both ends, which are the same point.
  const bool hasEnd = s.closed ? s.hasStartVector : s.hasEndVector;
  const double endAngle = s.closed ? s.startVector : s.endVector;
  CGePolyline control;
  const CGePoint first = s.vertices[0].Point();
  if (s.hasStartVector) {
    double c, sn;
    GeCosSin(s.startVector, c, sn);
    // An extra point 1e-4 behind the start makes the spline leave in the given direction: at (5,
    // 5) with angle 0 it is (4.9999, 5).
    control.AddVertex({first.x - 1e-4 * c, first.y - 1e-4 * sn});
  }
  for (std::size_t i = 0; i < s.count; ++i) control.AddVertex(s.vertices[i].Point());
  if (s.closed) control.AddVertex(first);
  if (hasEnd) {
    // Read after the closing vertex has been added, so for a closed list this is the first vertex
    // again.
    const CGePoint last = control.Last()->Point();
    double c, sn;
    GeCosSin(endAngle, c, sn);
    control.AddVertex({last.x + 1e-4 * c, last.y + 1e-4 * sn});
  }
  int n;
  if (p.stepMode > 0)
    n = p.stepMode;
  else if (p.stepMode == 0 || p.resolution >= 0.0)
    n = s.splineRes;
  else
    n = 50;
  std::vector<CGePoint> q(control.Count());
  control.GetPoints(q.data(), q.size());
  // If the generator refuses for lack of room, the buffer stays empty.
  NaturalSplinePoints(q.data(), q.size(), n);
}

void FitRound(const FitSource& s, const FitParams& p) {
  GxFitBuffer& buf = FitBuf();
  buf.count = 0;
  CGePoint pts[kArcPointRoom];
  for (std::size_t i = 0; i < s.count; ++i) {
    const CGePoint v = s.vertices[i].Point();
    const std::ptrdiff_t pi = PrevIndex(s, i);
    const std::ptrdiff_t ni = NextIndex(s, i);
    // The ends of an open list have no corner to round and are kept as they are, like a lone
    // vertex.
    if (pi < 0 || ni < 0 || s.count < 2) {
      buf.Add(v);
      continue;
    }
    CGePoint t1, t2;
    double b = 0.0;
    if (!CGePoint::GetRoundCorner(s.vertices[pi].Point(), v, s.vertices[ni].Point(), s.vertices[i].value, t1, t2, &b)) {
      buf.Add(v);
      continue;
    }
    if (s.chamfer) {
      // A chamfer is the straight line between the tangent points, which replace the vertex.
      buf.Add(t1);
      buf.Add(t2);
      continue;
    }
    CGeArc arc;
    // Without distinct tangent points or with almost no bulge, the three points are too close to a
    // line to define an arc; the sharp corner is kept.
    if (t1.DistanceTo(t2) <= 0.0 || std::fabs(b) <= 1e-4 || !arc.SetBy3Points(t1, RoundingApex(t1, t2, b), t2)) {
      buf.Add(v);
      continue;
    }
    const StepChoice c = ArcSegments(s, p, arc.radius);
    if ((c.byLength && c.k <= 5) || c.n <= 0) {
      buf.Add(v);
      continue;
    }
    const int got = arc.GetPoints(pts, c.n, true);
    // Both ends are written too, unlike in AddInnerArcPoints, because the tangent points are not
    // vertices and nothing else adds them.
    for (int k = 0; k < got; ++k) buf.Add(pts[k]);
  }
}

// Mixes corners and parabolas: a vertex with value 0 is written as it is, the others act as
// control points as in FitQuad. A parabola next to a plain corner starts or ends at that corner
// and not at the edge's midpoint.
void FitLinQuad(const FitSource& s, const FitParams& p) {
  GxFitBuffer& buf = FitBuf();
  buf.count = 0;
  for (std::size_t i = 0; i < s.count; ++i) {
    const FitVertex& fv = s.vertices[i];
    const CGePoint v = fv.Point();
    const std::ptrdiff_t pi = PrevIndex(s, i);
    const std::ptrdiff_t ni = NextIndex(s, i);
    if (pi < 0 || ni < 0 || s.count < 2 || fv.value == 0.0) {
      buf.Add(v);
      continue;
    }
    const FitVertex& pv = s.vertices[pi];
    const FitVertex& nv = s.vertices[ni];
    const CGePoint start = (pv.value == 0.0 || (!s.closed && pi == 0)) ? pv.Point() : Mid(pv.Point(), v);
    const bool nIsLast = !s.closed && static_cast<std::size_t>(ni) + 1 == s.count;
    const CGePoint end = (nv.value == 0.0 || nIsLast) ? nv.Point() : Mid(v, nv.Point());
    const StepChoice c = CurveSpanSteps(s, p, start.DistanceTo(end), 50);
    if ((c.byLength && c.k <= 5) || c.n <= 0 || c.n >= 150) continue;
    // A plain corner before this span has already written the point where it starts. With values
    // 0, 1, 0 on an open list, vertex 0 is written first and the span adds only its inner points.
    const bool repeat = buf.count > 0 && std::fabs(buf.points[buf.count - 1].x - start.x) <= 1e-5 &&
                        std::fabs(buf.points[buf.count - 1].y - start.y) <= 1e-5;
    if (!repeat) buf.Add(start);
    for (int k = 1; k < c.n; ++k) buf.Add(QuadBezierAt(start, v, end, static_cast<double>(k) / c.n));
  }
}

// ---- Span generators ------------------------------------------------------------

bool CubicBSplineSpan(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, int n,
                      CGePoint* out, std::size_t& index) {
  // Coefficients of the span as a polynomial in t, evaluated below by Horner's scheme. Control
  // points at x = 0, 6, 12, 18 give ax = bx = 0, cx = 6 and dx = 6, so n = 3 yields x = 6, 8, 10.
  // The end at 12 is left to the next span; out needs room for n points from index on.
  const double ax = (3 * (p1.x - p2.x) - p0.x + p3.x) / 6, ay = (3 * (p1.y - p2.y) - p0.y + p3.y) / 6;
  const double bx = (p0.x - 2 * p1.x + p2.x) / 2, by = (p0.y - 2 * p1.y + p2.y) / 2;
  const double cx = (p2.x - p0.x) / 2, cy = (p2.y - p0.y) / 2;
  const double dx = (p0.x + 4 * p1.x + p2.x) / 6, dy = (p0.y + 4 * p1.y + p2.y) / 6;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(static_cast<unsigned>(i)) / n;
    out[index++] = {((ax * t + bx) * t + cx) * t + dx, ((ay * t + by) * t + cy) * t + dy};
  }
  return true;
}

bool CubicBezierSpan(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, const CGePoint& p3, int n) {
  // One step has no inner points, so nothing to write counts as success. False means there was no
  // room and nothing was written.
  if (n < 2) return true;
  if (!SpanFits(n)) return false;
  GxFitBuffer& buf = FitBuf();
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    buf.Add({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
  return true;
}

bool QuadBezierSpan(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, int n) {
  if (n < 2) return true;
  if (!SpanFits(n)) return false;
  for (int i = 1; i < n; ++i) FitBuf().Add(QuadBezierAt(p0, p1, p2, static_cast<double>(i) / n));
  return true;
}

namespace {
// Second derivatives of the natural spline of one coordinate over chord lengths h.
std::vector<double> NaturalSecondDerivatives(const std::vector<double>& y, const std::vector<double>& h) {
  const std::size_t c = y.size();
  // The zeros at both ends are the natural end condition; only the values between them are solved
  // for. For y = 0, 1, 0 with lengths 1 and 1, diag is 4 and rhs is -12, so the middle value is
  // -3.
  std::vector<double> m(c, 0.0);
  if (c < 3) return m;
  // Forward sweep of the tridiagonal system for M(1) .. M(c-2), then back substitution.
  std::vector<double> diag(c, 0.0), rhs(c, 0.0);
  for (std::size_t i = 1; i + 1 < c; ++i) {
    diag[i] = 2 * (h[i - 1] + h[i]);
    rhs[i] = 6 * ((y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1]);
    if (i > 1) {
      // Removes the term left of the diagonal. The lengths in h are divisors here and above, so
      // none may be 0; NaturalSplineWalk sees to that.
      const double f = h[i - 1] / diag[i - 1];
      diag[i] -= f * h[i - 1];
      rhs[i] -= f * rhs[i - 1];
    }
  }
  // Runs from right to left because each value needs its right neighbour. At least three points
  // are present, so the unsigned index starts at 1 or more and stops before it could wrap below 0.
  for (std::size_t i = c - 2; i >= 1; --i) {
    const double right = i + 2 < c ? h[i] * m[i + 1] : 0.0;
    m[i] = (rhs[i] - right) / diag[i];
  }
  return m;
}

// Sends the given points and n - 1 points between each pair to sink, in order: 3 points with n = 4
// make 9. The given points are passed on as they are, so rounding cannot move the curve off them.
template <class Sink>
void NaturalSplineWalk(const CGePoint* q, std::size_t c, int n, Sink&& sink) {
  if (c == 0) return;
  sink(q[0]);
  if (c < 2 || n < 1) {
    for (std::size_t i = 1; i < c; ++i) sink(q[i]);
    return;
  }
  std::vector<double> xs(c), ys(c), h(c - 1);
  for (std::size_t i = 0; i < c; ++i) {
    xs[i] = q[i].x;
    ys[i] = q[i].y;
  }
  for (std::size_t i = 0; i + 1 < c; ++i) {
    h[i] = q[i].DistanceTo(q[i + 1]);
    // Coincident neighbours would give a length of 0 and a division by zero in the solver and in
    // eval.
    if (h[i] == 0.0) h[i] = 1e-7;
  }
  const std::vector<double> mx = NaturalSecondDerivatives(xs, h);
  const std::vector<double> my = NaturalSecondDerivatives(ys, h);
  // Each span is evaluated about its end point, s running from -h to 0.
  auto eval = [](double y0, double y1, double m0, double m1, double hh, double s) {
    // At s = 0 this gives y1 and at s = -hh it gives y0. For y0 = 0, y1 = 1, m0 = 0, m1 = -3 and
    // hh = 1, the middle at s = -0.5 is 0.6875.
    const double d = (m1 - m0) / hh;
    const double b = hh * m1 / 2 - hh * hh * d / 6 + (y1 - y0) / hh;
    return y1 + b * s + m1 * s * s / 2 + d * s * s * s / 6;
  };
  for (std::size_t i = 0; i + 1 < c; ++i) {
    for (int k = 1; k < n; ++k) {
      const double s = -h[i] + h[i] * k / n;
      sink(CGePoint(eval(xs[i], xs[i + 1], mx[i], mx[i + 1], h[i], s),
                    eval(ys[i], ys[i + 1], my[i], my[i + 1], h[i], s)));
    }
    sink(q[i + 1]);
  }
}
}  // namespace

bool NaturalSplinePoints(const CGePoint* q, std::size_t c, int n) {
  if (!SpanFits(n)) return false;
  GxFitBuffer& buf = FitBuf();
  NaturalSplineWalk(q, c, n, [&](const CGePoint& p) { buf.Add(p); });
  return true;
}

// Clears the target first, unlike the two Bezier functions below, which append to it.
void NaturalSplineToPolyline(const CGePoint* q, std::size_t c, CGePolyline& target, int n) {
  target.Clear();
  NaturalSplineWalk(q, c, n, [&](const CGePoint& p) { target.AddVertex(p); });
}

void RationalBezierToPolyline(const CGePoint& p0, double w0, const CGePoint& p1, double w1, const CGePoint& p2,
                              double w2, const CGePoint& p3, double w3, int n, CGePolyline& target) {
  // A weight that is not a number counts as 1, and four weights of 1 give the ordinary cubic
  // Bezier.
  auto weight = [](double w) { return std::isnan(w) ? 1.0 : w; };
  w0 = weight(w0);
  w1 = weight(w1);
  w2 = weight(w2);
  w3 = weight(w3);
  // The start is written but p3 is not, so a caller that needs the end point adds it or goes on
  // with a segment that starts there.
  target.AddVertex(p0);
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double a = u * u * u * w0, b = 3 * t * u * u * w1, c = 3 * t * t * u * w2, d = t * t * t * w3;
    const double sum = a + b + c + d;
    // Weights that cancel out leave no point to divide for, so this step is left out.
    if (sum == 0.0) continue;
    target.AddVertex(
        {(a * p0.x + b * p1.x + c * p2.x + d * p3.x) / sum, (a * p0.y + b * p1.y + c * p2.y + d * p3.y) / sum});
  }
}

// Adds inner points only; both p0 and p2 are left to the caller.
void QuadBezierToPolyline(const CGePoint& p0, const CGePoint& p1, const CGePoint& p2, int n, CGePolyline& target) {
  for (int i = 1; i < n; ++i) target.AddVertex(QuadBezierAt(p0, p1, p2, static_cast<double>(i) / n));
}

// Appends at length, which is not reset here. The curve is that of FitQuad for an open list, but
// two points come out as a plain line and fewer give nothing.
void QuadBSplinePoints(const CGePoint* pts, std::size_t m, int n, CGePoint* out, std::size_t& length) {
  constexpr std::size_t kMaxInterior = 140;
  if (m < 2) return;
  if (m == 2) {
    out[length++] = pts[0];
    out[length++] = pts[1];
    return;
  }
  if (n <= 1) {
    for (std::size_t i = 0; i < m && i < kMaxInterior; ++i) out[length++] = pts[i];
    return;
  }
  std::size_t interior = 0;
  for (std::size_t i = 1; i + 1 < m; ++i) {
    const CGePoint start = i == 1 ? pts[0] : Mid(pts[i - 1], pts[i]);
    const CGePoint end = i + 2 == m ? pts[i + 1] : Mid(pts[i], pts[i + 1]);
    out[length++] = start;
    for (int k = 1; k < n; ++k) {
      out[length++] = QuadBezierAt(start, pts[i], end, static_cast<double>(k) / n);
      // Only inner points count towards the limit and span starts come on top, so n = 2 can write
      // 280 points. When the limit is hit, the last vertex is not written.
      if (++interior == kMaxInterior) return;
    }
  }
  out[length++] = pts[m - 1];
}

// Upper bounds are inclusive: 30 gives 3 steps and 31 gives 5. The result is never 0, so callers
// that want to drop tiny spans test the displayed length themselves.
int StepsForDisplayedLength(std::uint64_t k) {
  if (k <= 30) return 3;
  if (k <= 100) return 5;
  if (k <= 250) return 10;
  if (k <= 500) return 20;
  if (k <= 1000) return 30;
  return 50;
}
