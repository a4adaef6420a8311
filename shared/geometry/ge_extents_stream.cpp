// The 32-byte extents record of the drawing stream.
#include "shared/geometry/ge_extents.h"
#include "shared/util/qv_stream.h"

bool GxExtents::ReadFrom(CQvStream& stream) {
  // Each value goes through a zeroed scratch, so fields a short read missed are 0.
  for (double* field : {&xMin, &yMin, &xMax, &yMax}) {
    double scratch = 0.0;
    stream.ReadDouble(scratch);
    *field = scratch;
  }
  return !stream.HasError();
}

bool GxExtents::WriteTo(CQvStream& stream) const {
  for (double v : {xMin, yMin, xMax, yMax}) stream.WriteDouble(v);
  return !stream.HasError();
}
