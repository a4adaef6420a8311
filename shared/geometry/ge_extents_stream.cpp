// The 32-byte extents record of the drawing stream.
#include "shared/geometry/ge_extents.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "shared/util/qv_stream.h"

bool GxExtents::ReadFrom(CQvStream& stream) {
  // Each value goes through a zeroed scratch, so fields a short read missed are 0.
  // The box is a cache the reader checks against the geometry or measures again, so a
  // value that is no number does not refuse the file; it is dropped for no box at all.
  bool finite = true;
  for (double* field : {&xMin, &yMin, &xMax, &yMax}) {
    // Read as bytes: the stream's double read refuses what is no number.
    std::array<std::uint8_t, sizeof(double)> bytes{};
    double scratch = 0.0;
    if (stream.Read(bytes.data(), bytes.size())) {
      if constexpr (std::endian::native == std::endian::big) std::reverse(bytes.begin(), bytes.end());
      scratch = std::bit_cast<double>(bytes);
    }
    *field = scratch;
    finite = finite && std::isfinite(scratch);
  }
  if (!finite) *this = GxExtents{};
  return !stream.HasError();
}

bool GxExtents::WriteTo(CQvStream& stream) const {
  for (double v : {xMin, yMin, xMax, yMax}) stream.WriteDouble(v);
  return !stream.HasError();
}
