#pragma once
// The one value register of the property interface. Every property put fills it
// before the owner's handler runs and every get reads the handler's answer from it;
// the string part is also the buffer that string results of the interface point into.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace gx {

/// Value types the property exports hand to the dispatchers.
enum PropType : int {
  kPropBool = 1,
  kPropInt = 2,
  kPropWide = 3,  // 64-bit integer, internal callers only
  kPropHandle = 4,
  kPropDouble = 5,
  kPropString = 6,
};

/// Capacity of the string register in UTF-16 units; the last one is always 0.
inline constexpr std::size_t kPropTextCapacity = 8000;

struct GxPropRegister {
  std::int32_t intValue = 0;
  std::uint8_t boolValue = 0;
  void* handleValue = nullptr;
  /// The table record the handle put under way has already found handleValue to be
  /// (null otherwise): the put's value conversion need not look it up again.
  const void* checkedRecord = nullptr;
  double doubleValue = 0.0;
  std::int64_t wideValue = 0;
  char16_t text[kPropTextCapacity] = {};

  /// Copies at most 7999 units (up to an embedded terminator) into the string part.
  void SetText(std::u16string_view value);
  std::u16string_view Text() const;
  /// Every field back to 0 and the text empty.
  void Clear();
};

/// The library's register.
GxPropRegister& PropRegister();

/// Copies a text into the string register and returns the register's text: the
/// shared way an export hands back a string.
const char16_t* ReturnText(std::u16string_view value);

}  // namespace gx
