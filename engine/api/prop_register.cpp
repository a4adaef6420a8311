/*
 * Text is cut to fit and terminated on its way in; since the register is shared, a returned text
 * pointer shows whatever was stored last.
 */
#include "engine/api/prop_register.h"

#include <algorithm>

namespace gx {

void GxPropRegister::SetText(std::u16string_view value) {
  // find answers npos without a terminator, so 9000 plain units are cut to 7999.
  const std::size_t end = std::min(value.find(u'\0'), kPropTextCapacity - 1);
  const std::size_t n = std::min(end, value.size());
  std::copy_n(value.data(), n, text);
  text[n] = 0;
}

std::u16string_view GxPropRegister::Text() const { return std::u16string_view(text); }

void GxPropRegister::Clear() {
  intValue = 0;
  boolValue = 0;
  handleValue = nullptr;
  checkedRecord = nullptr;
  doubleValue = 0.0;
  wideValue = 0;
  text[0] = 0;
}

GxPropRegister& PropRegister() {
  static GxPropRegister reg;
  return reg;
}

const char16_t* ReturnText(std::u16string_view value) {
  PropRegister().SetText(value);
  return PropRegister().text;
}

}  // namespace gx
