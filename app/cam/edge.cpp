/*
 * Turns a pair of contour vertices into a segment, an arc or a full circle, and finds the corners
 * that bound a rectangle swept along a segment. Build makes the choice for vertex data and
 * FromBulge for a bulge. The queries then ask whichever shape is held, trying the segment first.
 * SweptRectCorners stands apart and works from plain points.
 */
#include "app/cam/edge.h"

#include <cmath>

CEdge::CEdge(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData)
    : CEdge(FromVertexArc(start, end, arcData)) {}

CEdge CEdge::FromVertexArc(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData) {
  CEdge e;
  e.Build(start, end, arcData);
  return e;
}

void CEdge::Build(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData) {
  // An edge may be rebuilt in place, so the old shape must go first: the queries test the segment
  // first, and a leftover one would answer for a new arc.
  m_pSegment.reset();
  m_pArc.reset();
  m_pCircle.reset();
  if (arcData.nSense == SENSE_LINE) {
    m_pSegment.emplace(start, end);
  } else if (IsSamePoint(start, end, kVertexSnap)) {
    m_pCircle.emplace(start, end, arcData);
  } else {
    m_pArc.emplace(start, end, arcData);
  }
}

CEdge CEdge::FromBulge(const TPoint2d& start, const TPoint2d& end, double bulge) {
  CEdge e;
  if (std::fabs(bulge) > 1e-6) {
    e.m_pArc.emplace();
    // The arc starts out default-made, so its validity has to be taken from the result of the
    // bulge set-up.
    e.m_pArc->m_bValid = e.m_pArc->SetFromBulge(start, end, bulge);
  } else {
    e.m_pSegment.emplace(start, end);
  }
  return e;
}

TPoint2d CEdge::StartPoint() const {
  if (m_pSegment) return m_pSegment->m_start;
  const CCircArc* c = Circular();
  // An edge not yet built holds no shape and answers the origin.
  return c ? c->m_start : TPoint2d{};
}

TPoint2d CEdge::EndPoint() const {
  if (m_pSegment) return m_pSegment->m_end;
  const CCircArc* c = Circular();
  return c ? c->m_end : TPoint2d{};
}

double CEdge::Length() const {
  if (m_pSegment) return m_pSegment->Length();
  if (m_pArc) return m_pArc->Length();
  if (m_pCircle) return m_pCircle->Length();
  return 0.0;
}

TPoint2d CEdge::GetMidPoint() const {
  if (m_pSegment) {
    return {(m_pSegment->m_start.x + m_pSegment->m_end.x) / 2, (m_pSegment->m_start.y + m_pSegment->m_end.y) / 2};
  }
  if (m_pArc) return m_pArc->GetMidPoint();
  if (m_pCircle) {
    const TPoint2d c = m_pCircle->m_centre;
    // Half a turn on from the start: a circle about (0, 0) starting at (2, 0) gives (-2, 0).
    const double a = DirectionAngle(m_pCircle->m_start.x - c.x, m_pCircle->m_start.y - c.y) + kPi;
    return {c.x + m_pCircle->m_fRadius * std::cos(a), c.y + m_pCircle->m_fRadius * std::sin(a)};
  }
  return {};
}

double CEdge::DirectionAt(bool atStart) const {
  if (m_pSegment) return m_pSegment->GetAngle();
  if (m_pArc) return m_pArc->GetTangentAngle(atStart ? 1 : 0);
  return 0.0;
}

int SweptRectCorners(double w, double h, const TPoint2d& a, const TPoint2d& b, TSweptCorners& out) {
  struct TCorners {
    TPoint2d ll, lr, ul, ur;
  };
  auto at = [w, h](const TPoint2d& p) {
    return TCorners{{p.x - w, p.y - h}, {p.x + w, p.y - h}, {p.x - w, p.y + h}, {p.x + w, p.y + h}};
  };
  const TCorners ca = at(a);
  const TCorners cb = at(b);
  out = TSweptCorners{};
  // A move of no length also ends here, as travel to the right, which keeps the division by len
  // below from meeting zero. With w 2, h 1 and travel from (0, 0) to (10, 0), the left side runs
  // from (-2, 1) to (12, 1).
  if (std::fabs(a.y - b.y) <= 1e-6) {
    if (b.x >= a.x) {
      out.startLeft = ca.ul, out.startRight = ca.ll, out.endLeft = cb.ur, out.endRight = cb.lr;
    } else {
      out.startLeft = ca.lr, out.startRight = ca.ur, out.endLeft = cb.ll, out.endRight = cb.ul;
    }
    return 1;
  }
  if (std::fabs(a.x - b.x) <= 1e-6) {
    if (b.y <= a.y) {
      out.startLeft = ca.ur, out.startRight = ca.ul, out.endLeft = cb.lr, out.endRight = cb.ll;
    } else {
      out.startLeft = ca.ll, out.startRight = ca.lr, out.endLeft = cb.ul, out.endRight = cb.ur;
    }
    return 1;
  }
  out.oblique = 1;
  const CSegment line(a, b);
  const double len = Distance(a, b);
  auto lineDistance = [&](const TPoint2d& p) {
    return std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len;
  };
  // The same diagonal is widest at both ends: the rectangle only moves along the line.
  const bool urLl = lineDistance(ca.ul) <= lineDistance(ca.ur);
  auto flanks = [&](const TCorners& c, TPoint2d& left, TPoint2d& right) {
    const TPoint2d& p = urLl ? c.ur : c.ul;
    const TPoint2d& q = urLl ? c.ll : c.lr;
    // The two corners lie opposite each other about a point of the line, so the side of one
    // settles both.
    if (line.PointPosition(p) == 2) {
      right = p, left = q;
    } else {
      right = q, left = p;
    }
  };
  flanks(ca, out.startLeft, out.startRight);
  flanks(cb, out.endLeft, out.endRight);
  if (urLl) {
    // The other diagonal gives the tips: back is its corner at A farther from B, front its corner
    // at B farther from A.
    out.back = Distance(ca.ul, b) < Distance(ca.lr, b) ? ca.lr : ca.ul;
    out.front = Distance(cb.ul, a) > Distance(cb.lr, a) ? cb.ul : cb.lr;
  } else {
    // For half sizes of 1 and travel from (0, 0) to (10, 10), back is (-1, -1) and front (11, 11).
    out.back = Distance(ca.ur, b) < Distance(ca.ll, b) ? ca.ll : ca.ur;
    out.front = Distance(cb.ll, a) > Distance(cb.ur, a) ? cb.ll : cb.ur;
  }
  return 1;
}
