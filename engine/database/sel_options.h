#pragma once

#include <cstdint>
#include <functional>
#include <string>

/// The library-wide selection and grip options, one record shared by every window
/// (settings-file keys SEL_*). Colours are stored 32-bit values, red in the low byte.
struct GxSelOptions {
  std::int32_t pickBoxSize = 4;  // SEL_PICKBOXSIZE, 2..15
  std::uint8_t pickByRect = 1;  // SEL_PICKBYRECT
  std::uint8_t pickDrag = 1;  // SEL_PICKDRAG
  std::uint8_t pickAdd = 0;  // SEL_PICKADD
  std::uint8_t pickByLayer = 0;  // SEL_PICKBYLAYER: picks only on the current layer
  std::uint8_t pickInPolygon = 0;  // SEL_PICKINPGON
  std::uint8_t pickInPolygonFilled = 1;  // SEL_PICKINPGONF
  std::uint8_t pickInImage = 1;  // SEL_PICKINIMG
  std::int32_t penMode = 0;  // not saved
  std::int32_t colorLine1 = 0xFF00FF;  // SEL_COLORL1
  std::int32_t colorLine2 = 0x78F0F0;  // SEL_COLORL2
  std::int32_t colorFill = 0xFA14FA;  // SEL_COLORF
  std::uint8_t hatchFill = 1;  // SEL_HATCHFILL
  std::uint8_t enableGrips = 1;  // SEL_ENABLEGRIPS
  std::int32_t gripSize = 4;  // SEL_GRIPSIZE, 2..15
  std::int32_t gripColorFill = 0xFF3F00;  // SEL_GRIPCOLORF
  std::int32_t gripColorBorder = 0xFAFA78;  // SEL_GRIPCOLORB
  std::int32_t gripEntityLimit = 10;  // SEL_GRIPENTLIM, 1..50
  std::uint8_t gripNumbers = 1;  // SEL_GRIPNUM
};

/// Reads the 18 SEL_ keys through `lookup` (key, current value as default) into
/// the options; the pen mode has no key.
void LoadSelOptions(GxSelOptions& options, const std::function<std::int32_t(const char* key, std::int32_t def)>& lookup);
/// The 18 SEL_ keys as "KEY=value" lines (decimal integers) in their fixed order.
std::string SaveSelOptions(const GxSelOptions& options);
