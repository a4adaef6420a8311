// Contour clean-up: short edges, collinear vertices, chamfers and round joins.
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "app/cam/arc.h"
#include "app/cam/drill.h"
#include "app/cam/inter_curve.h"
#include "app/cam/scratch_vector.h"

namespace {

// Length of a run of short edges after which a vertex is kept anyway.
constexpr double kShortRunLimit = 0.06;

double TurnBetween(const TPoint2d& a, const TPoint2d& b, const TPoint2d& c) {
  const double ux = b.x - a.x, uy = b.y - a.y;
  const double vx = c.x - b.x, vy = c.y - b.y;
  return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// True when every edge is at least t long and longer than the coincidence limit: then
// the merges and removals below keep every vertex.
bool AllEdgesLong(const DVVertexList& list, double t) {
  const double limit = std::max(t, kCoincide);
  for (int i = 2; i <= list.Length(); ++i) {
    const TPoint2d& a = list.Point(i - 1);
    const TPoint2d& b = list.Point(i);
    // A distance is never shorter than its longer leg: most edges are settled by it.
    if (std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)) > limit) continue;
    const double d = Distance(a, b);
    if (d < t || d <= kCoincide) return false;
  }
  return true;
}

// RemoveShortEdges of a list whose edges are all long, moved to `origin` as it works:
// no run to shorten, no corner to sharpen, nothing to merge, so what is left is to move
// each vertex to the origin and back, repair arc centres there and close the list on
// its first vertex. Done here in one pass over the list; false (and the list
// untouched) when some edge is short.
bool KeepLongEdges(DVVertexList& list, double t, const TPoint2d& origin) {
  const int n = list.Length();
  // The coordinates as moving the list by -origin gives them.
  auto moved = [&origin](const TPoint2d& p) { return TPoint2d{p.x + -origin.x, p.y + -origin.y}; };
  auto back = [&origin](const TPoint2d& p) { return TPoint2d{p.x + origin.x, p.y + origin.y}; };
  const double limit = std::max(t, kCoincide);
  for (int i = 2; i <= n; ++i) {
    const TPoint2d a = moved(list.Point(i - 1));
    const TPoint2d b = moved(list.Point(i));
    if (std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y)) > limit) continue;
    const double d = Distance(a, b);
    if (d < t || d <= kCoincide) return false;
  }
  TPoint2d previous;
  for (int i = 1; i <= n; ++i) {
    const TPoint2d p = moved(list.Point(i));
    if (list.IsArc(i)) {
      TArcData arc = list.Arc(i);
      TPoint2d c = moved(arc.Centre());
      TPoint2d repaired;
      if (i >= 2 && RepairedArcCentre(previous, p, c, repaired)) c = repaired;
      c = back(c);
      arc.fCx = c.x;
      arc.fCy = c.y;
      list.SetArc(i, arc);
    }
    list.SetPoint(i, back(p));
    previous = p;
  }
  list.SetArc(1, list.Arc(n));
  list.SetPoint(n, list.Point(1));
  return true;
}

// Distance(a, b) >= t, settled by the longer leg L where it reaches t or where the
// distance, at most √2 L, cannot.
bool AtLeast(const TPoint2d& a, const TPoint2d& b, double t) {
  const double leg = std::max(std::fabs(a.x - b.x), std::fabs(a.y - b.y));
  if (leg >= t) return true;
  if (1.5 * leg < t) return false;
  return Distance(a, b) >= t;
}

// Whether the turn at b is within 0.03 of straight on or of straight back, as the
// turn's angle decides it: that is |cross| <= tan(0.03) |dot|. The angle is taken only
// where the ratio lies within rounding of the limit.
bool TurnsStraight(const TPoint2d& a, const TPoint2d& b, const TPoint2d& c) {
  static const double kLimit = std::tan(0.03);
  const double ux = b.x - a.x, uy = b.y - a.y;
  const double vx = c.x - b.x, vy = c.y - b.y;
  const double cross = std::fabs(ux * vy - uy * vx), dot = std::fabs(ux * vx + uy * vy);
  const double scale = (std::fabs(ux) + std::fabs(uy)) * (std::fabs(vx) + std::fabs(vy));
  const double slack = 1e-12 * scale;
  if (std::isfinite(scale) && scale > 1e-200) {
    if (cross > kLimit * dot + slack) return false;
    if (cross < kLimit * dot - slack) return true;
  }
  const double turn = std::fabs(TurnBetween(a, b, c));
  return turn <= 0.03 || turn >= kPi - 0.03;
}

// What the merges do to a list that keeps all its vertices: the first vertex takes the
// closing edge's arc data, and a new last vertex closes the list on the first point.
// The other vertices stay as they are.
void RecloseOnFirst(DVVertexList& list) {
  const TArcData closing = list.Last().arc;
  list.SetArc(1, closing);
  list.SetValue(list.Length(), DVPolyVertex(list.Point(1), closing));
}

}  // namespace

TArcData DVDrill::GetJoinArcData(const DVPolyVertex& /*prev*/, const DVPolyVertex& cur,
                                 const DVPolyVertex& next, const TPoint2d& from, const TPoint2d& to) {
  TArcData arc{SENSE_CW, cur.pt.x, cur.pt.y};
  // Far from a half turn, and with both ends as far from the centre, the sense follows
  // from the sign of the turn: the arc the probe below would build is not needed.
  const double ax = from.x - arc.fCx, ay = from.y - arc.fCy;
  const double bx = to.x - arc.fCx, by = to.y - arc.fCy;
  const double ra = std::sqrt(ax * ax + ay * ay), rb = std::sqrt(bx * bx + by * by);
  if (ra > 1e-3 && std::fabs(ra - rb) < 1e-2 * kVertexSnap) {
    const double sine = (ax * by - ay * bx) / (ra * rb);
    if (std::fabs(sine) > 1e-2) {
      // The clockwise way from `from` to `to` is the shorter one when the turn is clockwise.
      arc.nSense = sine < 0 ? SENSE_CW : SENSE_CCW;
      return arc;
    }
  }
  const CArc probe(from, to, arc);
  const double sweep = probe.GetSweep();
  if (std::fabs(sweep - kPi) > kVertexSnap) {
    arc.nSense = sweep < kPi ? SENSE_CW : SENSE_CCW;
  } else if (cur.IsArc()) {
    arc.nSense = ReverseArcSense(cur.arc).nSense;
  } else if (next.IsArc()) {
    arc.nSense = ReverseArcSense(next.arc).nSense;
  }
  return arc;
}

int DVDrill::RemoveCollinearVertices(DVVertexList& list) {
  const int n = list.Length();
  if (n <= 2) return 0;
  auto collinear = [&list, n](int i) {
    if (list.IsArc(i) || list.IsArc(i + 1)) return false;
    const TPoint2d& prev = list.Point(i == 1 ? n - 1 : i - 1);
    const TPoint2d& cur = list.Point(i);
    const TPoint2d& next = list.Point(i + 1);
    if (IsSamePoint(prev, cur, 1e-5) || IsSamePoint(cur, next, 1e-5)) return false;
    return TurnsStraight(prev, cur, next);
  };
  int firstDropped = 1;
  while (firstDropped <= n - 1 && !collinear(firstDropped)) ++firstDropped;
  if (firstDropped > n - 1) {
    // Nothing to drop, as with most contours: only the closing vertex is renewed.
    list.SetValue(n, DVPolyVertex(list.Point(1), list.Arc(n)));
    return 1;
  }
  DVVertexList result;
  result.Reserve(n);
  for (int i = 1; i <= n - 1; ++i) {
    if (i == firstDropped || (i > firstDropped && collinear(i))) continue;
    result.Append(list.Value(i));
  }
  if (result.IsEmpty()) return 0;
  result.Append(DVPolyVertex(result.First().pt, list.Last().arc));
  list = result;
  return 1;
}

bool DVDrill::MergeKeepsEveryVertex(const DVVertexList& list, double t) {
  return list.Length() >= 5 && AllEdgesLong(list, t);
}

int DVDrill::MergeShortEdges(DVVertexList& list, double t, std::vector<int>* keptFrom) {
  if (list.Length() < 5) return 0;
  if (keptFrom) keptFrom->clear();
  if (AllEdgesLong(list, t)) {
    RecloseOnFirst(list);
    if (keptFrom) {
      for (int i = 1; i <= list.Length(); ++i) keptFrom->push_back(i);
    }
    return 1;
  }
  // Repeated points are zero-length edges of the contour itself, so they leave the
  // caller's list whatever the merge below decides.
  std::vector<int> given;  // index in the caller's list of each vertex left
  if (keptFrom) {
    given.resize(static_cast<std::size_t>(list.Length()));
    for (int i = 1; i <= list.Length(); ++i) given[static_cast<std::size_t>(i - 1)] = i;
  }
  for (int i = 1; i < list.Length();) {
    if (IsSamePoint(list.Point(i), list.Point(i + 1))) {
      list.Remove(i + 1);
      if (keptFrom) given.erase(given.begin() + i);
    } else {
      ++i;
    }
  }
  // New arc data is given only once the merged list replaces the caller's: a merge
  // that gives up must not have bent or straightened the caller's edges.
  TScratchVector<std::pair<int, TArcData>> arcsStore;
  std::vector<std::pair<int, TArcData>>& arcs = *arcsStore;  // index in `kept`, new arc data
  DVVertexList kept;
  kept.Reserve(list.Length());
  double s = 0.0;
  bool f = false;
  TArcData pending;
  for (int i = 1; i <= list.Length() - 1; ++i) {
    const DVPolyVertex& a = list.Value(i);
    const DVPolyVertex& b = list.Value(i + 1);
    const double m = Distance(a.pt, b.pt);
    if (m >= t) {
      if (s > 1e-6 && f) {
        s += m;
        f = false;
        pending = b.arc;
        continue;
      }
      if (s > 1e-6) arcs.emplace_back(kept.Length() + 1, pending);
      kept.Append(a);
      if (keptFrom) keptFrom->push_back(given[static_cast<std::size_t>(i - 1)]);
      s = 0.0;
      f = false;
      pending = b.arc;
    } else {
      if (s > kShortRunLimit) {
        const double gap = kept.IsEmpty() ? t : Distance(kept.Last().pt, a.pt);
        if (gap >= t) {
          arcs.emplace_back(kept.Length() + 1, pending);
          kept.Append(a);
          if (keptFrom) keptFrom->push_back(given[static_cast<std::size_t>(i - 1)]);
          s = 0.0;
          f = true;
        }
      }
      s += m;
    }
  }
  if (kept.IsEmpty()) return 0;
  arcs.emplace_back(1, pending);
  kept.Append(DVPolyVertex(kept.First().pt, pending));
  if (keptFrom) keptFrom->push_back(given.back());
  if (kept.Length() < 4) {
    // Judge the short result by the arc data it would carry.
    bool anyArc = false;
    for (int k = 1; k <= kept.Length(); ++k) {
      TArcData arc = kept.Arc(k);
      for (const auto& [index, given] : arcs) {
        if (index == k) arc = given;
      }
      anyArc = anyArc || arc.nSense != SENSE_LINE;
    }
    if (!anyArc) return 0;
  }
  for (const auto& [index, arc] : arcs) kept.SetArc(index, arc);
  list = kept;
  return 1;
}

int DVDrill::RemoveShortEdges(DVVertexList& list, double t) {
  if (list.Length() < 5) return 0;
  // Work relative to the first point, so that far-away coordinates keep their precision.
  const TPoint2d origin = list.First().pt;
  if (KeepLongEdges(list, t, origin)) return 1;
  TranslateVertices(list, -origin.x, -origin.y);
  auto finish = [&list, origin](int result) {
    TranslateVertices(list, origin.x, origin.y);
    return result;
  };

  const int n = list.Length();
  DVVertexList r;
  r.Reserve(n);
  r.Append(list.Value(1));
  double s = 0.0;
  for (int i = 2; i <= n - 1; ++i) {
    // A straightened vertex stays straightened in the caller's list, whatever the
    // steps below decide.
    DVPolyVertex v = list.Value(i);
    // Only a short edge's length is used: a leg as long as t settles the others.
    const TPoint2d& from = list.Point(i - 1);
    const bool longLeg = std::max(std::fabs(from.x - v.pt.x), std::fabs(from.y - v.pt.y)) >= t;
    const double d = longLeg ? t : Distance(from, v.pt);
    if (d >= t) {
      r.Append(v);
      s = 0.0;
      continue;
    }
    s += d;
    if (s > kShortRunLimit) {
      v.arc.nSense = SENSE_LINE;
      list.SetArc(i, v.arc);
      r.Append(v);
      s = 0.0;
    } else if (s - d <= 1e-6) {
      r.Append(v);
    }
  }
  r.Append(list.Value(n));
  if (r.Length() < 4) return finish(0);
  AutoRepairCenterPoint(r);

  DVVertexList r2;
  if (r.Length() >= 5) {
    r2.Reserve(r.Length());
    // The corners are sharpened in `r` itself, which becomes the caller's list when the
    // result is too small.
    const int m = r.Length();
    for (int j = 1; j <= m - 1;) {
      const DVPolyVertex& p0 = r.Value(j == 1 ? m - 1 : j - 1);
      DVPolyVertex p1 = r.Value(j);
      const DVPolyVertex& p2 = r.Value(j + 1);
      const DVPolyVertex& p3 = r.Value(j == m - 1 ? 2 : j + 2);
      bool sharpened = false;
      if (!p1.IsArc() && !p3.IsArc() && AtLeast(p0.pt, p1.pt, t) && !AtLeast(p1.pt, p2.pt, t) && AtLeast(p2.pt, p3.pt, t)) {
        // Both sides are straight: met in closed form, with edge objects only where
        // doubles cannot classify the point.
        CInterCurve ic;
        bool met = ic.PerformSegments(p0.pt, p1.pt, p2.pt, p3.pt, 1e-6);
        std::optional<CEdge> e1, e2;
        if (!met) {
          e1.emplace(CEdge::FromVertexArc(p0.pt, p1.pt, p1.arc));
          e2.emplace(CEdge::FromVertexArc(p2.pt, p3.pt, p3.arc));
          met = ic.Perform(*e1, *e2, 0, 1e-6);
        }
        if (met && ic.myNbPoints > 0) {
          const TInterPoint& meet = ic.ChooseJoint(true);
          if (meet.posRel1 == 1 && meet.posRel2 == 2) {
            p1.pt = meet.Point();
            r.SetPoint(j, p1.pt);
            r2.Append(p1);
            sharpened = true;
            if (j + 1 == m) {
              // The first vertex of r2 is r's first.
              r2.SetValue(1, p1);
              r.SetValue(1, p1);
              break;
            }
            if (j + 1 == m - 1) r2.Append(p3);
            j += 2;
          }
        }
      }
      if (!sharpened) {
        r2.Append(p1);
        if (j == m - 1) r2.Append(p2);
        j += 1;
      }
    }
    if (r2.Length() < 4 && !HasArcVertex(r2)) {
      list = r;
      return finish(0);
    }
  } else {
    r2 = r;
  }
  MergeShortEdges(r2, t);
  list = r2;
  return finish(1);
}
