/*
 * Carries the selection and grip options between the options record and settings text. One table
 * pairs each key with the field it fills, and both the loader and the saver walk it, so a new row
 * is read and written without touching either function. The row order fixes the order of the saved
 * lines.
 */
#include "engine/database/sel_options.h"

namespace {
// One settings key and the field it fills; the order is the file's.
struct SelKey {
  // Each row sets exactly one of the two member pointers. Both functions test wide first and
  // otherwise go through byte without a check, so a row must not leave both null.
  const char* key;
  std::int32_t GxSelOptions::*wide;
  std::uint8_t GxSelOptions::*byte;
};

constexpr SelKey kKeys[] = {
    {"SEL_PICKBOXSIZE", &GxSelOptions::pickBoxSize, nullptr},
    {"SEL_PICKBYRECT", nullptr, &GxSelOptions::pickByRect},
    {"SEL_PICKDRAG", nullptr, &GxSelOptions::pickDrag},
    {"SEL_PICKADD", nullptr, &GxSelOptions::pickAdd},
    {"SEL_PICKBYLAYER", nullptr, &GxSelOptions::pickByLayer},
    {"SEL_PICKINPGON", nullptr, &GxSelOptions::pickInPolygon},
    {"SEL_PICKINPGONF", nullptr, &GxSelOptions::pickInPolygonFilled},
    {"SEL_PICKINIMG", nullptr, &GxSelOptions::pickInImage},
    {"SEL_COLORL1", &GxSelOptions::colorLine1, nullptr},
    {"SEL_COLORL2", &GxSelOptions::colorLine2, nullptr},
    {"SEL_COLORF", &GxSelOptions::colorFill, nullptr},
    {"SEL_HATCHFILL", nullptr, &GxSelOptions::hatchFill},
    {"SEL_ENABLEGRIPS", nullptr, &GxSelOptions::enableGrips},
    {"SEL_GRIPSIZE", &GxSelOptions::gripSize, nullptr},
    {"SEL_GRIPCOLORF", &GxSelOptions::gripColorFill, nullptr},
    {"SEL_GRIPCOLORB", &GxSelOptions::gripColorBorder, nullptr},
    {"SEL_GRIPENTLIM", &GxSelOptions::gripEntityLimit, nullptr},
    {"SEL_GRIPNUM", nullptr, &GxSelOptions::gripNumbers},
};
}  // namespace

void LoadSelOptions(GxSelOptions& o, const std::function<std::int32_t(const char*, std::int32_t)>& lookup) {
  for (const SelKey& k : kKeys) {
    if (k.wide) {
      // The present value goes in as the default, so a lookup that hands the default back leaves
      // the option as it was.
      o.*k.wide = lookup(k.key, o.*k.wide);
    } else {
      // The comparison comes before the narrowing: an answer of 256 is stored as 1, where a plain
      // cast to a byte would give 0.
      o.*k.byte = static_cast<std::uint8_t>(lookup(k.key, o.*k.byte) != 0);
    }
  }
}

std::string SaveSelOptions(const GxSelOptions& o) {
  std::string out;
  for (const SelKey& k : kKeys) {
    out += k.key;
    out += '=';
    out += std::to_string(k.wide ? o.*k.wide : static_cast<std::int32_t>(o.*k.byte));
    out += '\n';
  }
  return out;
}
