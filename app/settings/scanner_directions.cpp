/*
 * Matches a head's parameter matrix to one of eight table entries for the pickers, and copies a
 * picked entry back into the parameters.
 */
#include "app/settings/scanner_directions.h"

#include <cmath>

#include "app/params/device_para.h"

namespace settings {

int DirectionEntryOf(const std::array<double, 4>& m) {
  for (int e = 0; e < 7; ++e) {
    bool same = true;
    // The tolerance applies to each element: 0.9999995 still counts as 1, while 0.999 does not.
    for (int i = 0; i < 4; ++i) same = same && std::fabs(kDirectionEntries[e].m[i] - m[i]) <= 1e-6;
    if (same) return e;
  }
  return 7;
}

std::array<double, 4> HeadMatrix(const CDevicePara& para, int head) {
  const TDeviceParaInfo& p = para.Info;
  if (head == 2) return {p.LinearTransM11_2, p.LinearTransM12_2, p.LinearTransM21_2, p.LinearTransM22_2};
  return {p.LinearTransM11, p.LinearTransM12, p.LinearTransM21, p.LinearTransM22};
}

void WriteHeadMatrix(CDevicePara& para, int head, int entry) {
  // An index outside the table, such as the -1 of an empty picker, leaves the parameters
  // unchanged.
  if (entry < 0 || entry > 7) return;
  const auto& m = kDirectionEntries[entry].m;
  TDeviceParaInfo& p = para.Info;
  if (head == 2) {
    p.LinearTransM11_2 = m[0], p.LinearTransM12_2 = m[1], p.LinearTransM21_2 = m[2], p.LinearTransM22_2 = m[3];
  } else {
    p.LinearTransM11 = m[0], p.LinearTransM12 = m[1], p.LinearTransM21 = m[2], p.LinearTransM22 = m[3];
  }
}

}  // namespace settings
