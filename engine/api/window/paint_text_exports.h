#pragma once
// The paint interface's texts: the human-readable line under a barcode needs the
// anchors of the last barcode added to a multipolygon, which that export records
// here.

#include "shared/geometry/ge_point.h"

namespace gx {

/// Where the last barcode added to a multipolygon lies: its symbology type, its
/// angle (radians) and five anchors along its base (for EAN-13 and EAN-8 the ends
/// of the digit groups).
struct GxPaintBarcodeMark {
  int type = -1;
  double angle = 0.0;
  CGePoint anchors[5];
};

void SetLastPaintBarcode(const GxPaintBarcodeMark& mark);
/// Forgets the last barcode (library start, tests).
void ClearLastPaintBarcode();

}  // namespace gx
