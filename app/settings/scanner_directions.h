#pragma once
// The direction pickers of the scanner page: eight pictures, each a 2 x 2 matrix that
// turns data coordinates into scanner coordinates, (x, y) -> (m11 x + m12 y, m21 x + m22 y).

#include <array>

class CDevicePara;

namespace settings {

struct TDirectionEntry {
  const char* label;
  int bitmap;
  std::array<double, 4> m;  ///< m11, m12, m21, m22
};

inline constexpr std::array<TDirectionEntry, 8> kDirectionEntries{{
    {"1:", 497, {1, 0, 0, 1}},
    {"2:", 498, {0, 1, -1, 0}},
    {"3:", 499, {-1, 0, 0, -1}},
    {"4:", 500, {0, -1, 1, 0}},
    {"5:", 501, {0, 1, 1, 0}},
    {"6:", 502, {-1, 0, 0, 1}},
    {"7:", 503, {0, -1, -1, 0}},
    {"8:", 504, {1, 0, 0, -1}},
}};

/// The entry a head's matrix shows: the first of entries 0 to 6 equal within 1e-6,
/// else entry 7 (whatever the matrix is).
int DirectionEntryOf(const std::array<double, 4>& m);
/// The matrix of head 1 or 2 from the parameters.
std::array<double, 4> HeadMatrix(const CDevicePara& para, int head);
/// Writes the entry's matrix into the head's keys (memory only).
void WriteHeadMatrix(CDevicePara& para, int head, int entry);

}  // namespace settings
