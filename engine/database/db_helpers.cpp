/*
 * Converts database values to and from text: numbers, colour codes, lineweights and entity
 * handles, and takes file paths apart. The functions keep no state and mostly work in pairs, one
 * formatting what the other parses. Parsers that return bool write their output only on success,
 * so a caller's earlier value survives bad input. Path functions work on the text alone, accept
 * both slash kinds and never touch the disk.
 */
#include "engine/database/db_helpers.h"

#include <cmath>
#include <cstdio>

#include "engine/database/db_constants.h"
#include "shared/util/qv_str.h"

// With 0 decimals the value is rounded to a whole number and trim, separator and format have no
// effect. Otherwise 1 to 8 decimals are honoured and any other count becomes 8. With 3 decimals
// and trim, 2.5 goes from "2.500" to "2.5", and 2 goes from "2.000" to "2.0" with keepOne or "2"
// without.
std::u16string FormatDouble(double value, int decimals, bool trim, bool keepOne, char16_t separator, char format) {
  std::u16string out;
  if (decimals == 0) {
    const double r = std::round(value);  // half away from zero
    // Below 9.2e18 the value fits a 64-bit integer, and the cast also turns -0.4, rounded to
    // negative zero, into "0" instead of "-0". Larger values, infinities and NaN would not survive
    // the cast and take the other branch.
    if (std::isfinite(r) && std::fabs(r) < 9.2e18) {
      out = CQvStr::Format("%lld", static_cast<long long>(r));
    } else {
      out = CQvStr::Format("%.0f", r);
    }
    return out;
  }
  const int n = (decimals > 0 && decimals < 9) ? decimals : 8;
  const char conv = (format == 'E' || format == 'e') ? format : 'f';
  char fmt[8] = {'%', '.', '*', conv, 0};
  out = CQvStr::Format(fmt, n, value);
  // Exponent forms are left alone, because the trailing zero of "1.5e+10" belongs to the exponent.
  // Text without a point, such as an infinity, is not trimmed either.
  if (trim && conv == 'f') {
    const std::size_t dot = out.find(u'.');
    if (dot != std::u16string::npos) {
      while (out.size() > 1 && out.back() == u'0') out.pop_back();
      if (out.back() == u'.') {
        if (keepOne) {
          out.push_back(u'0');
        } else {
          out.pop_back();
        }
      }
    }
  }
  // Done last, since the trimming above looks for a '.'.
  for (char16_t& c : out)
    if (c == u'.' || c == u',') c = separator;
  return out;
}

namespace {
// Entry i stands for palette colour i + 1. ColorFromStr loops over exactly nine entries, and
// kColorKeys must keep the same order.
const char16_t* const kColorNames[] = {u"red", u"yellow", u"green", u"cyan", u"blue",
                                       u"magenta", u"foreground", u"gray", u"ltgray"};
const char16_t* const kColorKeys[] = {u"Red", u"Yellow", u"Green", u"Cyan", u"Blue",
                                      u"Magenta", u"Foreground", u"Gray", u"Light gray"};

// Whole text as a decimal integer without sign; false when it is not one.
bool ParseUnsigned(std::u16string_view t, int& out) {
  t = CQvStr::Trim(t);
  // Nine digits give at most 999999999, so v cannot overflow an int.
  if (t.empty() || t.size() > 9) return false;
  int v = 0;
  for (char16_t c : t) {
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
  }
  out = v;
  return true;
}
}  // namespace

// Tries the special words, then colour names, then "r, g, b", then a palette number from 1 to 255.
// "255, 128, 0" becomes 255 + 128 * 256 = 33023, red in the low byte, while "7" becomes palette
// code 0x80000007. With allowByLayer false, ByLayer, ByBlock, 256 and 0 are refused.
bool ColorFromStr(std::int32_t& out, std::u16string_view text, bool allowByLayer) {
  const std::u16string_view t = CQvStr::Trim(text);
  if (CQvStr::EqualsNoCase(t, u"ByLayer") || t == u"256") {
    if (!allowByLayer) return false;
    out = gx::kColorByLayer;
    return true;
  }
  if (CQvStr::EqualsNoCase(t, u"ByBlock") || t == u"0") {
    if (!allowByLayer) return false;
    out = gx::kColorByBlock;
    return true;
  }
  for (int i = 0; i < 9; ++i) {
    if (CQvStr::EqualsNoCase(t, kColorNames[i])) {
      out = gx::PaletteColor(i + 1);
      return true;
    }
  }
  const std::size_t c1 = t.find(u',');
  if (c1 != std::u16string_view::npos) {
    const std::size_t c2 = t.find(u',', c1 + 1);
    if (c2 == std::u16string_view::npos) return false;
    int r = 0, g = 0, b = 0;
    // A fourth component leaves a comma in the last part, which ParseUnsigned rejects, as it does
    // an empty part.
    if (!ParseUnsigned(t.substr(0, c1), r) || !ParseUnsigned(t.substr(c1 + 1, c2 - c1 - 1), g) ||
        !ParseUnsigned(t.substr(c2 + 1), b))
      return false;
    if (r > 255 || g > 255 || b > 255) return false;
    out = r | (g << 8) | (b << 16);
    return true;
  }
  int n = 0;
  if (ParseUnsigned(t, n) && n >= 1 && n <= 255) {
    out = gx::PaletteColor(n);
    return true;
  }
  return false;
}

// Writes forms that ColorFromStr reads back, 33023 giving "255, 128, 0". Palette codes outside 0
// to 256 have no text and give an empty string.
std::u16string ColorToStr(std::int32_t code) {
  if (code >= 0) return CQvStr::Format("%d, %d, %d", code & 0xFF, (code >> 8) & 0xFF, (code >> 16) & 0xFF);
  const int n = gx::PaletteIndex(code);
  if (n == 0) return u"ByBlock";
  if (n == 256) return u"ByLayer";
  if (n >= 1 && n <= 255) return CQvStr::Format("%d", n);
  return {};
}

// For display only: the names pass through GetLangStr, and ColorFromStr does not know "Light
// gray". Colours without a name fall back to ColorToStr.
std::u16string ColorToDisplayName(std::int32_t code) {
  if (code >= 0) return ColorToStr(code);
  const int n = gx::PaletteIndex(code);
  if (n == 0) return GetLangStr(u"ByBlock");
  if (n == 256) return GetLangStr(u"ByLayer");
  if (n >= 1 && n <= 9) return GetLangStr(kColorKeys[n - 1]);
  return ColorToStr(code);
}

// The value is in thousandths of a millimetre: 250 gives 0.25 and 1000 gives 1.0, as one decimal
// is kept.
std::u16string FormatLineweightMm(std::int32_t value) { return FormatDouble(value / 1000.0, 3, true, true); }

bool ParseLineweight(std::u16string_view text, std::int32_t& out) {
  const std::u16string_view t = CQvStr::Trim(text);
  if (t.size() >= 3 && CQvStr::EqualsNoCase(t.substr(0, 3), u"ByB")) {
    out = -2;
    return true;
  }
  if (CQvStr::EqualsNoCase(t, u"Default")) {
    out = -3;
    return true;
  }
  // Must come before the digit check, which admits no sign.
  if (t == u"-1" || t == u"-2") {
    out = t == u"-1" ? -1 : -2;
    return true;
  }
  if (t.empty()) return false;
  // The whole text must be a plain decimal number.
  bool dot = false;
  for (char16_t c : t) {
    if (c == u'.' && !dot) {
      dot = true;
    } else if (c < u'0' || c > u'9') {
      return false;
    }
  }
  const double mm = CQvStr::ToDouble(t);
  if (mm < 0.0 || mm > 32.75) return false;
  // The limit of 32.75 gives 32750, which still fits 16 bits. Rounding keeps a product just under
  // a whole number from losing a unit.
  out = static_cast<std::int32_t>(std::lround(mm * 1000.0));
  return true;
}

std::int64_t HexStrToHandle(std::u16string_view text) {
  // Sixteen hex digits fill 64 bits; one more would push the top digit out. Zero doubles as the
  // result for text that is refused.
  if (text.empty() || text.size() > 16) return 0;
  std::uint64_t v = 0;
  for (char16_t c : text) {
    int d = 0;
    if (c >= u'0' && c <= u'9') {
      d = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
      d = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
      d = c - u'A' + 10;
    }
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  return static_cast<std::int64_t>(v);
}

// Lower case without prefix or padding: 255 gives "ff". Zero gives an empty string, which
// HexStrToHandle turns back into 0.
std::u16string HandleToHexStr(std::int64_t id) {
  if (id == 0) return {};
  return CQvStr::Format("%llx", static_cast<unsigned long long>(id));
}

std::u16string GetFileExt(std::u16string_view path) {
  if (path.size() <= 2) return {};
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string_view::npos) return {};
  const std::size_t sep = path.find_last_of(u"/\\");
  // A dot ahead of the last separator belongs to a directory name, as in "a.b/c", which has no
  // extension.
  if (sep != std::u16string_view::npos && sep > dot) return {};
  const std::u16string_view ext = path.substr(dot + 1);
  if (ext.size() > 5) return {};
  return CQvStr::ToLowerAscii(ext);
}

std::u16string GetFileName(std::u16string_view path, bool withExtension) {
  const std::size_t sep = path.find_last_of(u"/\\");
  std::u16string_view name = sep == std::u16string_view::npos ? path : path.substr(sep + 1);
  if (!withExtension) {
    // Only the last dot counts, so "a/b.tar.gz" gives "b.tar".
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string_view::npos) name = name.substr(0, dot);
  }
  return std::u16string(name);
}

std::u16string GetFileDir(std::u16string_view path, bool withSeparator) {
  // The cut comes before the search, so a separator past the first 257 characters is not seen.
  if (path.size() > 257) path = path.substr(0, 257);
  const std::size_t sep = path.find_last_of(u"/\\");
  if (sep == std::u16string_view::npos) return {};
  return std::u16string(path.substr(0, withSeparator ? sep + 1 : sep));
}

// Ignores ASCII case and the slash kind; other letters must match exactly. Each replacement is one
// character for one, so paths of different length can be rejected at once. Paths over 318
// characters never compare equal.
bool PathsEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() > 318 || b.size() > 318 || a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i] == u'\\' ? u'/' : a[i];
    char16_t y = b[i] == u'\\' ? u'/' : b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool ChangeFileExt(std::u16string& path, std::size_t capacity, std::u16string_view ext) {
  if (path.size() <= 2) return false;
  const std::size_t dot = path.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  // The final + 1 leaves room for a terminating zero: "a.dwg" changed to "bak" needs a capacity of
  // 6. The extension is passed without its dot, and the path stays unchanged on failure.
  if (dot + 1 + ext.size() + 1 > capacity) return false;
  path.resize(dot + 1);
  path.append(ext);
  return true;
}
