#pragma once

#include <cstddef>
#include <cstdint>

struct GxInsertXform;
struct CGeLine;
struct CGeArc;

/// 2-D point in drawing units; plain value.
struct CGePoint {
  double x = 0.0;
  double y = 0.0;

  constexpr CGePoint() = default;
  constexpr CGePoint(double px, double py) : x(px), y(py) {}

  friend constexpr bool operator==(const CGePoint&, const CGePoint&) = default;

  /// Direction angle of (target - this) in [0, 2π); 0 for equal points.
  double AngleTo(const CGePoint& target) const;
  /// Euclidean distance.
  double DistanceTo(const CGePoint& other) const;
  /// True when both coordinates agree within the point tolerance (inclusive box test).
  bool IsEqualTo(const CGePoint& other) const;
  bool IsEqualTo(const CGePoint& other, double tolerance) const;

  /// out = this + d·(cos θ, sin θ), cos/sin through the shared cache; returns out.
  CGePoint& GetPolarPoint(CGePoint& out, double angle, double dist) const;
  /// out = this rotated about `centre` by `angle`; returns out.
  CGePoint& GetRotated(CGePoint& out, const CGePoint& centre, double angle) const;

  /// Carries the point from block to drawing coordinates through every node of the chain.
  void TransformByInserts(const GxInsertXform* chain);
  CGePoint& GetTransformedByInserts(CGePoint& out, const GxInsertXform* chain) const;
  /// Undoes one node of a chain.
  void InverseTransformByInsert(const GxInsertXform& node);

  /// Position code of the foot of the perpendicular on the segment:
  /// 4 inside, 2 before the start, 3 beyond the end, 5 at the start, 6 at the end.
  int ProjectOnLine(const CGeLine& seg, CGePoint* foot = nullptr) const;
  /// Distance to the foot found by ProjectOnLine.
  double DistanceToLine(const CGeLine& seg) const;
  /// Exact classification against the edge base→end: 0 left, 1 right, 3 behind the
  /// base, 2 beyond the end, 5 degenerate edge, 6 at the end, 4 on the edge.
  int ClassifyAgainstEdge(const CGePoint& base, const CGePoint& end) const;

  // One polyline corner P → V → N (see ge_corner.h for the free helpers).
  /// Tangent points of the corner rounded with radius r; a radius whose tangent
  /// length overshoots the shorter side by less than 1e-4 is shrunk to fit.
  static bool GetRoundCorner(const CGePoint& p, const CGePoint& v, const CGePoint& n, double r, CGePoint& t1,
                             CGePoint& t2, double* bulge = nullptr, CGePoint* arcMid = nullptr);
  /// The rounding arc; r ≤ 0 takes the radius whose tangent is 95% of the shorter side.
  static bool GetRoundArc(const CGePoint& p, const CGePoint& v, const CGePoint& n, double r, CGeArc& arc);
  /// Tangent length and apex distance of radius r; always true.
  static bool GetRoundTangent(const CGePoint& p, const CGePoint& v, const CGePoint& n, double r,
                              double* tangent = nullptr, double* apex = nullptr);
  static double RoundRadiusFromTangent(const CGePoint& p, const CGePoint& v, const CGePoint& n, double tangent);
  static double RoundRadiusFromApex(const CGePoint& p, const CGePoint& v, const CGePoint& n, double apex);
  /// Snaps the cursor to the horizontal or vertical through the base in whole steps.
  static bool GetOrthoStepPoint(const CGePoint& base, const CGePoint& cursor, double step, CGePoint& out);
};

/// 3-D point, used only by legacy records.
struct CGePoint3d {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  /// Direction angle of the plane vector of (q - this) for plane type 0..5.
  double AngleInView(const CGePoint3d& q, int planeType) const;
  double DistanceTo(const CGePoint3d& q) const;
  /// AngleInView from the origin with plane type 0.
  double AngleXY() const;
  static CGePoint3d& FromPoint(CGePoint3d& out, const CGePoint& p);
};

/// Direction angle of the vector (v.x, v.y) in [0, 2π).
double VectorAngle(const CGePoint& v);
/// Direction angle of (dx, dy) in [0, 2π), by the kernel's quadrant rules.
double DirectionAngle(double dx, double dy);
/// Counter-clockwise angle from v→p to v→q, in [0, 2π).
double AngleAtVertex(const CGePoint& p, const CGePoint& v, const CGePoint& q);
/// Counter-clockwise angle from v→q to v→p, in [0, 2π).
double ReverseAngleAtVertex(const CGePoint& p, const CGePoint& v, const CGePoint& q);
/// Turn of the path p→v→q in (−π, π]; positive for a left turn.
double TurnAngleAtVertex(const CGePoint& p, const CGePoint& v, const CGePoint& q);
/// Direction bisecting the larger angle between v→p and v→q; flag 1 when it lies
/// counter-clockwise from v→q towards v→p.
double OuterBisector(const CGePoint& p, const CGePoint& v, const CGePoint& q, unsigned char& flag);
/// Reduces into [1e-6, 2π − 1e-6], or 0 (near a whole turn, beyond ±1e6, or not
/// a number).
double NormalizeAngle(double a);
/// Reduces into [0, 2π) by whole turns, without NormalizeAngle's snapping; for
/// turns between directions, where a tiny turn must stay tiny. NaN for an angle
/// that is not finite.
double WrapAngle(double a);
/// For a > 0: drops whole turns beyond the first, into (0, 2π]; an exact multiple
/// of 2π stays a whole turn. NaN for an angle that is not finite.
double DropWholeTurns(double a);
/// |q − p|, negated when q lies behind p along direction θ.
double SignedDistanceAlong(const CGePoint& p, const CGePoint& q, double angle);

void MovePointPolar(CGePoint& p, double angle, double dist);
void RotatePoint(CGePoint& p, const CGePoint& centre, double angle);
void RotatePointArray(CGePoint* pts, std::size_t count, const CGePoint& centre, double angle);
/// Reflects about the infinite line through p1 and p2.
void MirrorPointAboutLine(CGePoint& p, const CGePoint& p1, const CGePoint& p2);
/// Reflects about y = a·x + b; a must not be 0.
void MirrorPointAboutSlope(CGePoint& p, double a, double b);

/// Whole units of `unit` that `length` covers after the chain, rounded; 0 when unit ≤ 0.
std::uint64_t LengthToPixelCount(double length, const GxInsertXform* chain, double unit);
