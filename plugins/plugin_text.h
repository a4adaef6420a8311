#pragma once
// Texts every plug-in reports to the engine's plug-in host.

#include <cstring>

/// The author text of every engine plug-in.
inline constexpr char kPluginAuthor[] = "Qorvant plug-ins, dev@qorvant.com";

/// Copies a text with its NUL into a host buffer of `size` bytes (cut to fit).
inline void PluginCopyText(char* out, const char* text, std::size_t size) {
  if (out == nullptr || size == 0) return;
  std::size_t n = std::strlen(text);
  if (n >= size) n = size - 1;
  std::memcpy(out, text, n);
  out[n] = 0;
}

/// Copies an ASCII message into the host's UTF-16 message buffer of `size` units.
inline void PluginCopyMessage(char16_t* out, const char* text, std::size_t size) {
  if (out == nullptr || size == 0) return;
  std::size_t i = 0;
  for (; text[i] && i + 1 < size; ++i) out[i] = static_cast<unsigned char>(text[i]);
  out[i] = 0;
}
