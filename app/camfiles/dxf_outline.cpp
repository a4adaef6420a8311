// Outlines of DXF polyline segments with width: offset points of each banded
// segment, mitre joins along each side, and the closed outline contours.
#include <cmath>

#include "app/cam/arc.h"
#include "app/camfiles/dxf_reader.h"

namespace dxf_outline {

namespace {

TArcData Arc(int sense, const TPoint2d& centre) {
  TArcData a;
  a.nSense = sense;
  a.fCx = centre.x;
  a.fCy = centre.y;
  return a;
}

// Skips a point that coincides with the last vertex, so a line that starts where an arc ended adds
// no second vertex there.
void AddLine(DVVertexList& list, const TPoint2d& p) {
  if (!list.IsEmpty() && !list.Last().IsArc() && IsSamePoint(list.Last().pt, p)) return;
  if (!list.IsEmpty() && IsSamePoint(list.Last().pt, p)) return;
  list.Append(DVPolyVertex(p));
}

TPoint2d Pt(const TDxfSidePoint& s) { return {s.x, s.y}; }

// Centre of the arc from a to b with the bulge; a itself when the ends coincide.
TPoint2d BulgeCentre(const TPoint2d& a, const TPoint2d& b, double bulge) {
  // Coinciding ends leave no chord from which a centre could be worked out.
  if (std::fabs(a.x - b.x) <= 1e-6 && std::fabs(a.y - b.y) <= 1e-6) return a;
  CArc arc;
  if (!arc.SetFromBulge(a, b, bulge)) return a;
  return arc.GetCenter();
}

// Intersection of the line through a1, a2 with the line through b1, b2; false when
// their directions are parallel.
bool Intersect(const TPoint2d& a1, const TPoint2d& a2, const TPoint2d& b1, const TPoint2d& b2, TPoint2d& out) {
  const double dax = a2.x - a1.x, day = a2.y - a1.y;
  const double dbx = b2.x - b1.x, dby = b2.y - b1.y;
  const double cross = dax * dby - day * dbx;
  if (cross == 0) return false;
  // t is the position along the first line and may lie outside 0 to 1, so a corner can reach
  // beyond both segments. For (0,0)-(10,0) and (12,-1)-(12,5) the cross product is 60, t is 72 /
  // 60 = 1.2 and the result is (12,0).
  const double t = ((b1.x - a1.x) * dby - (b1.y - a1.y) * dbx) / cross;
  out = {a1.x + t * dax, a1.y + t * day};
  // Nearly parallel lines can overflow the division; the caller then treats them as parallel.
  return std::isfinite(out.x) && std::isfinite(out.y);
}

bool IsArcSegment(const TDxfSidePoint& start) { return std::fabs(start.bulge) > 1e-6; }

}  // namespace

// Positions count from 1, and the index stays put after a removal because the next vertex moves
// into its place. Arc vertices are kept even when they end where they start, since that is how a
// full circle is stored.
void RemoveRepeats(DVVertexList& list) {
  for (int i = 2; i <= list.Length();) {
    if (!list.Value(i).IsArc() && IsSamePoint(list.Point(i), list.Point(i - 1))) {
      list.Remove(i);
    } else {
      ++i;
    }
  }
}

// Each banded segment adds a start and an end point to both sides, so the two lists stay equally
// long. The start carries the bulge and the end 0. Skipped segments add nothing, so pair numbers
// need not match segment numbers.
void BandSidePoints(const TDxfPolyline& pl, bool closed, std::vector<TDxfSidePoint>& right,
                    std::vector<TDxfSidePoint>& left, std::vector<bool>*) {
  right.clear();
  left.clear();
  const size_t n = pl.vertices.size();
  if (n < 2 && !(closed && n >= 1)) return;
  const size_t segments = closed ? n : n - 1;
  for (size_t k = 0; k < segments; ++k) {
    const TDxfVertex& sv = pl.vertices[k];
    const TDxfVertex& ev = pl.vertices[(k + 1) % n];
    // Segments without width are drawn as a thin contour by BuildPolyline.
    if (sv.fStartWidth == 0 && sv.fEndWidth == 0) continue;
    const TPoint2d s{sv.x, sv.y};
    const TPoint2d e{ev.x, ev.y};
    if (!(std::fabs(e.x - s.x) > 1e-6 || std::fabs(e.y - s.y) > 1e-6)) continue;
    const double hs = sv.fStartWidth / 2;
    const double he = sv.fEndWidth / 2;
    const double b = sv.fBulge;
    if (std::fabs(b) <= 1e-6) {
      const double len = Distance(s, e);
      // The unit normal points to the left of travel. From (0,0) to (10,0) it is (0,1), so a width
      // of 2 puts the right side at y = -1 and the left side at y = 1.
      const TPoint2d nrm{-(e.y - s.y) / len, (e.x - s.x) / len};
      right.push_back({s.x - hs * nrm.x, s.y - hs * nrm.y, b});
      right.push_back({e.x - he * nrm.x, e.y - he * nrm.y, 0});
      left.push_back({s.x + hs * nrm.x, s.y + hs * nrm.y, b});
      left.push_back({e.x + he * nrm.x, e.y + he * nrm.y, 0});
      continue;
    }
    CArc arc;
    arc.SetFromBulge(s, e, b);
    const TPoint2d m = arc.GetCenter();
    const double r = arc.GetRadius();
    // Outer points move away from the arc's centre by half the width and inner points towards it.
    // The two ends use their own half widths, so a band may taper.
    const TDxfSidePoint outerS{s.x + (s.x - m.x) * hs / r, s.y + (s.y - m.y) * hs / r, b};
    const TDxfSidePoint outerE{e.x + (e.x - m.x) * he / r, e.y + (e.y - m.y) * he / r, 0};
    const TDxfSidePoint innerS{s.x + (m.x - s.x) * hs / r, s.y + (m.y - s.y) * hs / r, b};
    const TDxfSidePoint innerE{e.x + (m.x - e.x) * he / r, e.y + (m.y - e.y) * he / r, 0};
    // A positive bulge runs counterclockwise with the centre on the left of travel, which makes
    // the outer side the right one.
    if (b > 0) {
      right.push_back(outerS);
      right.push_back(outerE);
      left.push_back(innerS);
      left.push_back(innerE);
    } else {
      right.push_back(innerS);
      right.push_back(innerE);
      left.push_back(outerS);
      left.push_back(outerE);
    }
  }
}

// Turns the separate point pairs of one side into a continuous chain, where each point's bulge
// describes the stretch to the next point.
std::vector<TDxfSidePoint> JoinSidePoints(const std::vector<TDxfSidePoint>& p, bool closed) {
  std::vector<TDxfSidePoint> out;
  const size_t m = p.size();
  if (m < 2) return out;
  const size_t segments = m / 2;
  out.push_back(p[0]);
  // The corner between segment j and segment j + 1 (indices into p are 2j..2j+3).
  auto corner = [&](size_t a, size_t b) {
    TPoint2d q = Pt(p[a]);
    // After an arc the arc's end is kept, and the corner is sought on the radius line through that
    // end. A following line tangent to the arc meets it exactly there.
    if (IsArcSegment(p[a])) {
      out.push_back({p[a + 1].x, p[a + 1].y, 0});
      q = BulgeCentre(Pt(p[a]), Pt(p[a + 1]), p[a].bulge);
    }
    // An arc keeps its own start point, as moving it would change the curve; a line before it
    // simply runs to that point.
    if (IsArcSegment(p[b])) {
      out.push_back(p[b]);
      return;
    }
    TPoint2d x;
    if (Intersect(q, Pt(p[a + 1]), Pt(p[b]), Pt(p[b + 1]), x)) {
      out.push_back({x.x, x.y, 0});
    } else {
      // Parallel neighbours have no corner, so both ends stay and a change of width shows as a
      // step.
      out.push_back({p[a + 1].x, p[a + 1].y, 0});
      out.push_back({p[b].x, p[b].y, 0});
    }
  };
  for (size_t j = 0; j + 1 < segments; ++j) corner(2 * j, 2 * j + 2);
  if (!closed) {
    out.push_back({p[m - 1].x, p[m - 1].y, 0});
    return out;
  }
  // The wrap corner closes the side: it ends the list and replaces its first point.
  const size_t a = m - 2;
  TPoint2d q = Pt(p[a]);
  if (IsArcSegment(p[a])) {
    out.push_back({p[a + 1].x, p[a + 1].y, 0});
    q = BulgeCentre(Pt(p[a]), Pt(p[a + 1]), p[a].bulge);
  }
  TPoint2d wrap = Pt(p[0]);
  if (!IsArcSegment(p[0])) {
    TPoint2d x;
    if (Intersect(q, Pt(p[a + 1]), Pt(p[0]), Pt(p[1]), x)) wrap = x;
  }
  out.push_back({wrap.x, wrap.y, 0});
  // Using the wrap point at both ends of the chain makes the closed side meet itself exactly. The
  // first point's bulge is left as it was.
  out[0].x = wrap.x;
  out[0].y = wrap.y;
  return out;
}

void AddBulgePoints(const std::vector<TDxfSidePoint>& points, DVVertexList& list) {
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const TPoint2d a = Pt(points[i]);
    const TPoint2d b = Pt(points[i + 1]);
    const double bulge = points[i].bulge;
    AddLine(list, a);
    if (std::fabs(bulge) <= 1e-6) {
      AddLine(list, b);
    } else {
      // The arc vertex bypasses AddLine, so it is not dropped when it lies on the previous point.
      list.Append(DVPolyVertex(b, Arc(bulge < 0 ? SENSE_CW : SENSE_CCW, BulgeCentre(a, b, bulge))));
    }
  }
}

// A closed band gives two contours, one for each side. An open band gives one, running along the
// right side, across the end, back along the left side and across the start.
std::vector<DVVertexList> BandOutlines(const std::vector<TDxfSidePoint>& right, const std::vector<TDxfSidePoint>& left,
                                       bool closed) {
  std::vector<DVVertexList> result;
  if (right.empty()) return result;
  std::vector<TDxfSidePoint> r = JoinSidePoints(right, closed);
  std::vector<TDxfSidePoint> l = JoinSidePoints(left, closed);
  if (closed) {
    for (const auto* side : {&r, &l}) {
      DVVertexList list;
      AddBulgePoints(*side, list);
      RemoveRepeats(list);
      result.push_back(list);
    }
    return result;
  }
  DVVertexList list;
  AddBulgePoints(r, list);
  AddLine(list, Pt(r.back()));
  AddLine(list, Pt(l.back()));
  // Joined sides hold at least two points here, so the unsigned countdown to 1 cannot wrap.
  for (size_t j = l.size() - 1; j >= 1; --j) {
    const TPoint2d from = Pt(l[j]);
    const TPoint2d to = Pt(l[j - 1]);
    const double bulge = l[j - 1].bulge;
    AddLine(list, from);
    if (std::fabs(bulge) <= 1e-6) {
      AddLine(list, to);
    } else {
      // The left side is walked backward, so the arc's sense is reversed. The centre is still
      // worked out in the original order, because the bulge's sign holds only for that direction.
      list.Append(DVPolyVertex(to, Arc(bulge < 0 ? SENSE_CCW : SENSE_CW, BulgeCentre(to, from, bulge))));
    }
  }
  AddLine(list, Pt(l.front()));
  AddLine(list, Pt(r.front()));
  RemoveRepeats(list);
  result.push_back(list);
  return result;
}

}  // namespace dxf_outline
