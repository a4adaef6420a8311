/*
 * Models a full-circle edge for distance and overlap queries; the constructor fills it only when
 * the arc data fit both ends.
 */
#include "app/cam/circle.h"

#include <cmath>

CCircle::CCircle(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData) {
  if (arcData.nSense == SENSE_LINE) return;
  const TPoint2d centre = arcData.Centre();
  // A rejected circle keeps radius 0 and m_bValid 0.
  if (std::fabs(Distance(start, centre) - Distance(end, centre)) > kVertexSnap) return;
  m_start = start;
  m_end = end;
  m_arcData = arcData;
  m_centre = centre;
  m_fRadius = Distance(start, centre);
  m_bValid = 1;
}

int CCircle::PointPosition(const TPoint2d& p, double tol) const {
  const double d = Distance(p, m_centre) - m_fRadius;
  if (std::fabs(d) <= tol) return 0;
  const bool cw = m_arcData.nSense == SENSE_CW;
  if (d > tol) return cw ? 1 : 2;
  return cw ? 2 : 1;
}

int CCircle::Relation(const CCircArc& other, double tol) const {
  if (std::fabs(m_fRadius - other.GetRadius()) > tol || Distance(m_centre, other.GetCentre()) > tol) return 0;
  // Coinciding ends make the other a full circle too; an open arc is merely covered, hence 3.
  return IsSamePoint(other.m_start, other.m_end, kVertexSnap) ? 4 : 3;
}
