#pragma once

#include "app/cam/circ_arc.h"

/// A full-circle edge: an arc vertex whose two ends coincide within 5e-4.
class CCircle : public CCircArc {
 public:
  CCircle() = default;
  /// Valid only for an arc sense and ends at the same distance (5e-4) from the centre.
  CCircle(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData);

  int PointPosition(const TPoint2d& p, double tol) const override;
  int Relation(const CCircArc& other, double tol) const override;
  TPoint2d GetCentre() const override { return m_centre; }
  double GetRadius() const override { return m_fRadius; }
  double GetSweep() const override { return kTwoPi; }
  int GetSense() const override { return m_arcData.nSense == SENSE_CW ? SENSE_CW : SENSE_CCW; }
  double Length() const { return kTwoPi * m_fRadius; }

  TArcData m_arcData;
  TPoint2d m_centre;
  double m_fRadius = 0.0;
  int m_bValid = 0;
};
