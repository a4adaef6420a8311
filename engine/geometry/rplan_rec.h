#pragma once

#include <cstdint>

#include "shared/geometry/ge_point.h"
#include "shared/util/qv_object.h"

/// The computed curve at one road-plan intersection point: clothoid of length L1,
/// circular arc of radius R, clothoid of length L2. Points are relative to the PI
/// in a frame whose x axis runs along the incoming tangent, y to its left.
struct GxRPlanCurve {
  unsigned char leftTurn = 1;
  double deflection = 0.0;
  double radius = 0.0;
  double l1 = 0.0;
  double l2 = 0.0;
  CGePoint ts;  // start of the curve on the incoming tangent
  CGePoint sc;  // end of the entry clothoid
  CGePoint cs;  // start of the exit clothoid
  CGePoint st;  // end of the curve on the outgoing tangent
  CGePoint arcCentre;
  double totalLength = 0.0;
  double arcLength = 0.0;
  double theta1 = 0.0;
  double theta2 = 0.0;
  double arcAngle = 0.0;
  double t1 = 0.0;  // tangent lengths from the PI to TS and to ST
  double t2 = 0.0;
  double k1 = 0.0;  // abscissae of the shifted circle's centre from TS and ST
  double k2 = 0.0;
  double p1 = 0.0;  // shifts of the circle at the two ends
  double p2 = 0.0;
  double external = 0.0;  // E: from the PI to the curve
  double shortening = 0.0;
};

/// Local coordinates of the clothoid point at distance s from its straight end,
/// the curvature growing to 1/R at length L.
void ClothoidPoint(const GxRPlanCurve& block, double length, double s, double& x, double& y);

/// One vertex of a road plan: the intersection point with its radius and
/// transition lengths, the stations of its curve, and the computed curve. Records
/// cross the interface as handles, so each is known to the registry of live
/// objects from construction to destruction.
class GxRPlanRec : public CQvObject {
 public:
  static constexpr std::int16_t kSignature = 1411;

  GxRPlanRec();
  /// A record of the road plan `owner` (stations 0, curve cleared, no error).
  GxRPlanRec(CQvObject* owner, const CGePoint& point, double radius, double l1, double l2);
  /// Copies point, inputs, stations and the whole curve; the error byte starts at 0.
  GxRPlanRec(CQvObject* owner, const GxRPlanRec& source);
  GxRPlanRec(const GxRPlanRec&) = delete;
  GxRPlanRec& operator=(const GxRPlanRec&) = delete;
  ~GxRPlanRec() override;

  static bool IsRPlanVertex(const CQvObject* o) { return o && o->signature == kSignature; }

  /// Computes the curve; false (inputs kept, rest of the block unchanged) when the
  /// transitions turn by more than the deflection.
  bool SetCurve(bool left, double deflection, double radius, double l1, double l2);
  /// SetCurve with this record's own radius and transition lengths.
  bool ComputeCurve(double deflection, bool left) { return SetCurve(left, deflection, radius, l1, l2); }
  /// Point (and direction of travel) at station u from TS; u = −1 is the end ST.
  bool GetPointAt(const CGePoint& pi, double incoming, double u, CGePoint& out, double* direction = nullptr) const;
  void ResetCurve();

  GxRPlanRec* NextRec() const { return static_cast<GxRPlanRec*>(Next()); }
  GxRPlanRec* PrevRec() const { return static_cast<GxRPlanRec*>(Prev()); }
  /// Direction from this vertex to the next one; 0 for the last vertex.
  double GetDirection() const;
  /// Straight before the curve: start station minus the previous end station.
  double GetLineBefore() const;
  /// Straight after the curve: next start station minus this end station.
  double GetLineAfter() const;
  void SetPoint(const CGePoint& p) { pi = p; }
  /// New inputs without any fit test: error cleared, curve cleared.
  void SetCurveInput(double r, double len1, double len2);

  CQvObject* owner = nullptr;
  CGePoint pi;
  double radius = 0.0;
  double l1 = 0.0;
  double l2 = 0.0;
  double startStation = 0.0;
  double endStation = 0.0;
  GxRPlanCurve curve;
  std::uint64_t extra = 0;
  std::uint8_t error = 0;

 private:
  CGePoint BlockPoint(bool startHalf, double v) const;
};
