/*
 * Turns raw text into its display string in one pass from left to right. At each position the loop
 * tries the percent codes, then the Unicode code, then the double-byte code. A code that is cut
 * short or malformed reaches the last statement, which copies one character and moves on, so it
 * shows as typed. Every code yields at most one character, which keeps the result no longer than
 * the input.
 */
#include "engine/text/text_codes.h"

#include "engine/text/ansi_text.h"

namespace gx::text {
namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Reads a hexadecimal number from a field of fixed width the way scanf's "%X"
// does: blanks first, an optional sign and "0x", then digits up to the first
// other character. False when no digit was read.
bool ScanHex(std::u16string_view field, unsigned& value) {
  // The prefix is skipped only if a hexadecimal digit follows it; otherwise its "0" is read as the
  // number. A sign wraps modulo 2^32: "-001" gives 0xFFFFFFFF, which the Unicode branch masks to
  // 0xFFFF.
  std::size_t i = 0;
  while (i < field.size() && (field[i] == u' ' || field[i] == u'\t')) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) negative = field[i++] == u'-';
  if (i + 1 < field.size() && field[i] == u'0' && (field[i + 1] == u'x' || field[i + 1] == u'X') &&
      i + 2 < field.size() && HexDigit(field[i + 2]) >= 0)
    i += 2;
  unsigned v = 0;
  bool any = false;
  for (; i < field.size() && HexDigit(field[i]) >= 0; ++i) {
    v = v * 16 + static_cast<unsigned>(HexDigit(field[i]));
    any = true;
  }
  if (!any) return false;
  value = negative ? 0u - v : v;
  return true;
}

// Digits 3 and 4 share a table; 2 has no case of its own and gets 16 from the default.
int TableOfDigit(int d) {
  switch (d) {
    case 1: return 13;
    case 3:
    case 4: return 15;
    case 5: return 14;
    default: return 16;
  }
}

}  // namespace

std::u16string DecodeTextCodes(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  const std::size_t n = s.size();
  std::size_t i = 0;
  // A code that stands for the character 0 yields nothing: a NUL inside the
  // display string would cut it short for every reader.
  auto put = [&out](char16_t c) {
    if (c != 0) out.push_back(c);
  };
  while (i < n) {
    // The shortest code has three characters, so the last two are copied; this also keeps s[i + 2]
    // in range below.
    if (i + 2 >= n) {
      out.push_back(s[i++]);
      continue;
    }
    if (s[i] == u'%' && s[i + 1] == u'%') {
      const char16_t c = s[i + 2];
      switch (c) {
        case u'O': case u'o': case u'U': case u'u': i += 3; continue;
        case u'D': case u'd': out.push_back(u'\u00B0'); i += 3; continue;
        case u'P': case u'p': out.push_back(u'\u00B1'); i += 3; continue;
        case u'C': case u'c': out.push_back(u'\u2205'); i += 3; continue;
        case u'%': out.push_back(u'%'); i += 3; continue;
        default: break;
      }
      // Needs five characters: "%%065" gives 65, "A", while "%%000" and "%%256" fail the range
      // test and stay literal.
      if (c >= u'0' && c <= u'2' && i + 4 < n && IsDigit(s[i + 3]) && IsDigit(s[i + 4])) {
        const int code = (c - u'0') * 100 + (s[i + 3] - u'0') * 10 + (s[i + 4] - u'0');
        if (code >= 1 && code <= 255) {
          out.push_back(static_cast<char16_t>(code));
          i += 5;
          continue;
        }
      }
    }
    if (s[i] == u'\\' && s[i + 1] == u'U' && s[i + 2] == u'+' && i + 7 <= n) {
      unsigned v = 0;
      // All four field characters are consumed even if fewer are digits: "\U+41zz!" becomes "A!".
      if (ScanHex(s.substr(i + 3, 4), v)) {
        put(static_cast<char16_t>(v & 0xFFFF));
        i += 7;
        continue;
      }
    }
    if (s[i] == u'\\' && s[i + 1] == u'M' && s[i + 2] == u'+' && i + 8 <= n && IsDigit(s[i + 3])) {
      unsigned lead = 0, trail = 0;
      if (ScanHex(s.substr(i + 4, 2), lead) && ScanHex(s.substr(i + 6, 2), trail)) {
        const char pair[2] = {static_cast<char>(lead & 0xFF), static_cast<char>(trail & 0xFF)};
        // The pair has no terminator, hence the explicit length. Only the first converted
        // character is kept, and an empty conversion yields nothing.
        const std::u16string wide = MbToWideByCodePage(std::string_view(pair, 2), TableOfDigit(s[i + 3] - u'0'));
        put(wide.empty() ? char16_t{0} : wide[0]);
        i += 8;
        continue;
      }
    }
    out.push_back(s[i++]);
  }
  return out;
}

}  // namespace gx::text
