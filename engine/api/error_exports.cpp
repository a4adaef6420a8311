// The error-state exports.

#include <algorithm>
#include <string>

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/core/engine_log.h"
#include "engine/core/error_state.h"
#include "platform/core/text.h"

// Unguarded: it reads one atomic, so a thread whose call was refused can read the
// refusal while the other thread is still inside.
GX_API int gxGetErrorCode(void) try { return gx::ErrorCode(); } GX_EXPORT_CATCH()

GX_API const char16_t* gxGetErrorStr(void) try {
  GX_ENTRY_GUARD_OR(u"");
  static char16_t errorText[gx::kErrorTextCapacity];
  const std::u16string text = gx::BuildErrorText();
  const std::size_t n = std::min(text.size(), gx::kErrorTextCapacity - 1);
  std::copy_n(text.data(), n, errorText);
  errorText[n] = 0;
  gx::PropRegister().SetText(std::u16string_view(errorText, n));
  return errorText;
} GX_EXPORT_CATCH_OR(u"")

// Unguarded as well: the log has its own lock, and a host reads why its call on
// another thread was refused while the first thread is still inside.
GX_API long long gxLogRead(long long after, char16_t* text, int size) try {
  const gx::LogEntry entry = gx::LogAfter(after < 0 ? 0 : static_cast<std::uint64_t>(after));
  if (entry.serial == 0) return 0;
  if (text && size > 0) {
    std::string line = entry.text;
    if (entry.repeats > 1) line += " (" + std::to_string(entry.repeats) + " times)";
    const std::u16string wide = platform::Utf8ToUtf16Lossy(line);
    const std::size_t n = std::min(wide.size(), static_cast<std::size_t>(size) - 1);
    std::copy_n(wide.data(), n, text);
    text[n] = 0;
  }
  return static_cast<long long>(entry.serial);
} GX_EXPORT_CATCH()
