/*
 * Works on UTF-16 text without keeping state: bounded copies into caller buffers, comparisons,
 * ASCII case changes, trimming, and conversions to and from UTF-8 and numbers. Case-blind
 * comparison, UTF-8 conversion, formatting and number parsing are passed to the platform layer.
 * Numbers are parsed from a narrowed ASCII prefix, and printed ones are made as bytes and then
 * widened.
 */
#include "shared/util/qv_str.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstring>

#include "platform/core/text.h"

namespace {

// Numbers are ASCII: anything else ends the number prefix, so it becomes a stop byte.
std::string NarrowForNumber(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // A plain cast could turn another character into a digit: U+0131 cut to its low byte 0x31
    // would read as '1'.
    if (c >= 0x80) break;
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

std::size_t CQvStr::Length(const char16_t* text) {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

std::size_t CQvStr::CopyTruncated(char16_t* buffer, std::size_t capacity, std::u16string_view text) {
  if (buffer == nullptr || capacity == 0) return 0;
  // One unit is kept for the terminator: capacity 3 takes two units of "abc". The check above
  // keeps capacity - 1 from wrapping at 0.
  const std::size_t n = std::min(text.size(), capacity - 1);
  std::memmove(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = u'\0';
  return n;
}

bool CQvStr::CopyIfFits(char16_t* buffer, std::size_t capacity, std::u16string_view text) {
  // Equal length is refused because the terminator would not fit; this also covers capacity 0.
  if (buffer == nullptr || text.size() >= capacity) return false;
  std::memmove(buffer, text.data(), text.size() * sizeof(char16_t));
  buffer[text.size()] = u'\0';
  return true;
}

int CQvStr::Compare(std::u16string_view a, std::u16string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CQvStr::CompareNoCase(std::u16string_view a, std::u16string_view b) { return platform::CompareNoCase(a, b); }

bool CQvStr::EqualsNoCase(std::u16string_view a, std::u16string_view b) { return platform::EqualsNoCase(a, b); }

std::u16string CQvStr::ToUpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

std::u16string CQvStr::ToLowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

// The result points into the caller's text and is valid only as long as that is. A text of blanks
// alone gives an empty view.
std::u16string_view CQvStr::Trim(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string CQvStr::FromUtf8(std::string_view utf8) { return platform::Utf8ToUtf16Lossy(utf8); }

std::string CQvStr::ToUtf8(std::u16string_view text) { return platform::Utf16ToUtf8Lossy(text); }

std::u16string CQvStr::FromAscii(std::string_view ascii) {
  std::u16string out;
  out.reserve(ascii.size());
  // Going through unsigned char prevents sign extension, which could turn byte 0xE9 into 0xFFE9.
  for (char c : ascii) out += static_cast<char16_t>(static_cast<unsigned char>(c));
  return out;
}

std::u16string CQvStr::Format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = platform::VFormatC(fmt, args);
  va_end(args);
  return FromUtf8(text);
}

std::u16string CQvStr::FromDouble(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  // to_chars writes no terminator, so the length comes from its end pointer.
  return FromAscii(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
}

double CQvStr::ToDouble(std::u16string_view text) { return platform::ParseRealPrefix(NarrowForNumber(text)); }

int CQvStr::ToInt(std::u16string_view text) { return platform::ParseIntPrefix(NarrowForNumber(text)); }
