#pragma once

#include <cmath>
#include <cstdint>

#include "shared/geometry/ge_point.h"
#include "shared/geometry/unit_circle.h"

// Process-wide work state of the value geometry: the point and intersection
// tolerances, the one-entry sine/cosine caches, the intersection result buffer and
// the unit-circle table. Each library that links the shared code has its own copy
// (harmless: caches and constants); tests put it back with ResetGeContext().

struct GeSinCosCache {
  double key = 0.0;
  double cosine = 1.0;
  double sine = 0.0;
};

/// The one intersection result, rewritten from index 0 by every intersection.
struct GxInterBuffer {
  static constexpr std::uint64_t kCapacity = 1000;
  CGePoint points[kCapacity];
  std::uint64_t count = 0;
};

class GeContext {
 public:
  GeContext();

  double pointTolerance = 1e-7;
  // Decides tangency in the circle intersections; the polyline offset raises it.
  double interTolerance = 1e-7;
  // Shared by every rotation, polar point and arc point of the kernel.
  GeSinCosCache sinCos;
  // Private to CGePoint::InverseTransformByInsert: cos/sin of the negated rotation.
  GeSinCosCache inverseInsert;
  // Private to CGeArcPoints::Generate: cos/sin of the last sweep it ended an arc with
  // (the arcs of a contour often share their sweep, as rounded corners do).
  GeSinCosCache arcEnd;
  // Cosine/sine evaluations done for the shared cache, so tests can see that a
  // repeated angle costs nothing.
  std::uint64_t sinCosMisses = 0;
  GxInterBuffer interBuffer;

  const ::UnitCircleTable& UnitCircleTable() const { return table_; }

 private:
  ::UnitCircleTable table_;
};

GeContext& GeCtx();
void ResetGeContext();

/// Cosine and sine of `angle` through the shared one-entry cache; all three
/// fields are written together. A NaN never matches the key.
inline void GeCosSin(double angle, double& c, double& s) {
  GeContext& ctx = GeCtx();
  GeSinCosCache& cache = ctx.sinCos;
  if (angle != cache.key) {
    cache.cosine = std::cos(angle);
    cache.sine = std::sin(angle);
    cache.key = angle;
    ++ctx.sinCosMisses;
  }
  c = cache.cosine;
  s = cache.sine;
}

inline double GePointTolerance() { return GeCtx().pointTolerance; }
inline GxInterBuffer& GeInterBuffer() { return GeCtx().interBuffer; }
void SetIntersectionTolerance(double value);
