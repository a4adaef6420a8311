#pragma once
// What a list row of the property window shows for one of its values: the name
// of a table record, an enumeration text, or a colour with its swatch.

#include <cstdint>
#include <string>

class GxPropSheet;
struct CPropRow;

namespace gx {

struct PropListItem {
  std::u16string text;
  bool swatch = false;
  std::uint32_t swatchColor = 0;  // 0x00BBGGRR
};

/// The item of a value of a list row (by the row's property id).
PropListItem DescribeListItem(const GxPropSheet& sheet, const CPropRow& row, std::int64_t value);

}  // namespace gx
