// The point style record's own properties: how points of the style are drawn.

#include <cmath>

#include "engine/database/style_tables.h"

namespace {
constexpr int kPropPntMode = 4271;
constexpr int kPropPntSize = 4272;
}  // namespace

// Sets the type along with the one slot that belongs to it; ids other than these two are left to
// the base record.
int GxDbPntStyle::GetProp(int id, GxPropValue& v) const {
  switch (id) {
    case kPropPntMode:
      v.type = kPropTypeInt;
      v.i = mode;
      return 1;
    case kPropPntSize:
      v.type = kPropTypeDouble;
      v.d = size;
      return 1;
    default: return GxDbTableRecord::GetProp(id, v);
  }
}

int GxDbPntStyle::SetProp(int id, const GxPropValue& v) {
  switch (id) {
    case kPropPntMode: mode = v.i; return 1;
    case kPropPntSize:
      // NaN or an infinity is refused with 0 and the old size stays.
      if (!std::isfinite(v.d)) return 0;
      SetSize(v.d);
      return 1;
    default: return GxDbTableRecord::SetProp(id, v);
  }
}
