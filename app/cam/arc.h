#pragma once

#include "app/cam/circ_arc.h"

/// An arc edge: from start to end about a centre, the turning sense given by the sign
/// of the bulge (negative clockwise).
class CArc : public CCircArc {
 public:
  CArc() = default;
  /// The arc from start to end about the end vertex's centre in its sense; a centre
  /// whose radii to the two ends differ by more than 5e-4 is repaired.
  CArc(const TPoint2d& start, const TPoint2d& end, const TArcData& arcData);

  /// 0 (and nothing changed) when |bulge| <= 1e-6, else sets the arc and returns valid.
  int SetFromBulge(const TPoint2d& start, const TPoint2d& end, double bulge);
  /// Sense 1 for a negative bulge, else 2, and the centre.
  TArcData GetCenterAndSense() const;
  TPoint2d GetMidPoint() const;
  /// Direction of travel at the start (atStart nonzero) or the end, in [0, 2π).
  double GetTangentAngle(int atStart) const;
  double Length() const { return m_fRadius * GetSweep(); }

  int PointPosition(const TPoint2d& p, double tol) const override;
  int Relation(const CCircArc& other, double tol) const override;
  TPoint2d GetCentre() const override { return m_centre; }
  double GetRadius() const override { return m_fRadius; }
  double GetSweep() const override { return m_bAnglesPending ? PendingSweep() : m_fSweep; }
  int GetSense() const override { return m_nBulgeSign < 0 ? SENSE_CW : SENSE_CCW; }
  /// tan(sweep / 4), negative for a clockwise arc.
  double GetBulge() const { return m_bAnglesPending ? PendingBulge() : m_fBulge; }
  /// The sign of the bulge (-1, 0 or 1), known without the sweep.
  int BulgeSign() const { return m_nBulgeSign; }

  // Aliases of the operations above, kept for callers written against these names
  // (the DXF readers ask for GetCenter).
  int GetPointPosition(const TPoint2d& p, double tol) const { return PointPosition(p, tol); }
  int GetRelation(const CCircArc& other, double tol) const { return Relation(other, tol); }
  TPoint2d GetCenter() const { return m_centre; }

  TPoint2d m_centre;
  double m_fRadius = 0.0;
  int m_bValid = 0;

 private:
  // An arc made from vertices takes its sweep and bulge on demand: the unions build
  // hundreds of thousands of arcs and read no more of them than the bulge's sign, which
  // the turning sense gives wherever the ends' directions are clearly apart.
  double PendingSweep() const;
  double PendingBulge() const;
  static int SignOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

  double m_fBulge = 0.0;
  double m_fSweep = 0.0;
  int m_nBulgeSign = 0;
  int m_nSense = SENSE_LINE;  // the sense the sweep is taken in while pending
  bool m_bAnglesPending = false;

  int CalcSweep(int sense);
  /// The sweep with the distances from the centre to the ends already known.
  double SweepOf(int sense, double startLength, double endLength) const;
  int CalcCenter();
};

/// 1 when p's direction from centre lies strictly inside the counter-clockwise turn
/// from from's direction to to's, 0 when outside, -1 when two of the three directions
/// lie too near each other (or each other's opposite) for the answer to be certainly
/// the one their angles give; then the caller compares angles.
int TurnSpanByOrientation(const TPoint2d& from, const TPoint2d& to, const TPoint2d& p, const TPoint2d& centre);

/// Writes into out the point p turned clockwise by angle about centre; returns 1.
int RotatePointAboutCentre(TPoint2d& out, const TPoint2d& p, const TPoint2d& centre, double angle);

/// The centres of the two circles of radius r through (x1, y1) and (x2, y2): x values
/// into cx, y values into cy. A radius too small for the chord gives the chord midpoint
/// twice. Always 1.
int GetCenterPointOfCircle(double x1, double y1, double x2, double y2, double r, double cx[2], double cy[2]);

/// The centre an arc from `from` to `to` about `centre` is given when its two radii
/// differ by more than the coincidence tolerance: of the two circles through both
/// ends with the mean radius, the one whose centre lies nearer. False (and `repaired`
/// untouched) when the radii agree.
bool RepairedArcCentre(const TPoint2d& from, const TPoint2d& to, const TPoint2d& centre, TPoint2d& repaired);
