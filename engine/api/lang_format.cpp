/*
 * Fills translatable texts with printf arguments without letting a changed text misread them.
 * PrintfSignature reduces a format to the argument types it consumes, SameConversions compares two
 * such signatures, and FormatLangText uses the current text only if it matches the built-in one.
 * Format then does the printing in UTF-8, and the result is converted back to UTF-16.
 */
#include "engine/api/lang_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/api/string_table.h"
#include "platform/core/text.h"

namespace gx {
namespace {

bool IsFlag(char c) { return std::strchr("-+ #0'", c) != nullptr; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Conversions that read the same argument type share a class letter.
char ConversionClass(char c) {
  switch (c) {
    case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': return 'd';
    case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A': return 'f';
    case 'c': return 'c';
    case 's': return 's';
    case 'p': return 'p';
    default: return 0;
  }
}

std::string Format(const std::string& format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The first pass only measures. It runs on a copy because vsnprintf uses up the argument list,
  // which the second pass needs from its start.
  const int n = std::vsnprintf(nullptr, 0, format.c_str(), copy);
  va_end(copy);
  // Covers both an encoding error (negative) and an empty result.
  if (n <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format.c_str(), args);
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace

// Flags, fixed widths and fixed precisions consume no argument and are left out: "%-5.*lf" gives
// "*lf;", while "%5d" and "%x" both give "d;".
bool PrintfSignature(std::string_view f, std::string& signature) {
  signature.clear();
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    if (++i >= f.size()) return false;
    if (f[i] == '%') continue;
    std::string entry;
    while (i < f.size() && IsFlag(f[i])) ++i;
    if (i < f.size() && f[i] == '*') {
      entry += '*';
      ++i;
    } else {
      while (i < f.size() && IsDigit(f[i])) ++i;
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        entry += '*';
        ++i;
      } else {
        while (i < f.size() && IsDigit(f[i])) ++i;
      }
    }
    while (i < f.size() && std::strchr("hlLqjzt", f[i]) != nullptr) entry += f[i++];
    if (i >= f.size()) return false;
    const char cls = ConversionClass(f[i]);
    if (cls == 0) return false;  // "%n", positional and unknown conversions are refused
    entry += cls;
    signature += entry;
    // The separator keeps the entries of neighbouring conversions apart.
    signature += ';';
  }
  return true;
}

bool SameConversions(std::u16string_view candidate, std::u16string_view reference) {
  std::string a, b;
  return PrintfSignature(platform::Utf16ToUtf8Lossy(candidate), a) &&
         PrintfSignature(platform::Utf16ToUtf8Lossy(reference), b) && a == b;
}

std::u16string FormatLangText(std::u16string_view key, ...) {
  const std::u16string_view builtIn = BuiltInText(key);
  const std::u16string_view current = LangText(key);
  std::string reference;
  // A text that takes no arguments is never a format: a translated "100%" stays.
  if (builtIn.empty() || !PrintfSignature(platform::Utf16ToUtf8Lossy(builtIn), reference) || reference.empty()) {
    return std::u16string(current);
  }
  // A text with altered conversions loses to the built-in one, even if that means showing another
  // language.
  const std::u16string_view chosen = SameConversions(current, builtIn) ? current : builtIn;
  va_list args;
  va_start(args, key);
  std::string text = Format(platform::Utf16ToUtf8Lossy(chosen), args);
  va_end(args);
  return platform::Utf8ToUtf16Lossy(text);
}

}  // namespace gx
