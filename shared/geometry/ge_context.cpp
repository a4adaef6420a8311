/*
 * Owns the single GeContext behind GeCtx(), built with its unit-circle table on first use, and
 * puts tolerances, the shared sine/cosine cache and the result buffer back to their defaults.
 */
#include "shared/geometry/ge_context.h"

GeContext::GeContext() : table_(BuildUnitCircleTable()) {}

namespace {
GeContext& Instance() {
  static GeContext context;
  return context;
}
}  // namespace

GeContext& GeCtx() { return Instance(); }

void ResetGeContext() {
  GeContext& c = Instance();
  c.pointTolerance = 1e-7;
  c.interTolerance = 1e-7;
  // The default entry is already valid for angle 0: cosine 1, sine 0.
  c.sinCos = {};
  c.inverseInsert = {};
  c.sinCosMisses = 0;
  c.interBuffer.count = 0;
  for (CGePoint& p : c.interBuffer.points) p = {};
}

void SetIntersectionTolerance(double value) { GeCtx().interTolerance = value; }
