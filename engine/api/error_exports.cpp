// The error-state exports.

#include <algorithm>

#include "engine/api/entry_guard.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/core/error_state.h"

// Unguarded: it reads one atomic, so a thread whose call was refused can read the
// refusal while the other thread is still inside.
GX_API int gxGetErrorCode(void) { return gx::ErrorCode(); }

GX_API const char16_t* gxGetErrorStr(void) {
  GX_ENTRY_GUARD_OR(u"");
  static char16_t errorText[gx::kErrorTextCapacity];
  const std::u16string text = gx::BuildErrorText();
  const std::size_t n = std::min(text.size(), gx::kErrorTextCapacity - 1);
  std::copy_n(text.data(), n, errorText);
  errorText[n] = 0;
  gx::PropRegister().SetText(std::u16string_view(errorText, n));
  return errorText;
}
