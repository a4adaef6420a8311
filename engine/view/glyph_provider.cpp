/*
 * Splits a linetype's bracketed text or shape element into its parts and holds the one registered
 * glyph provider. ParseLinetypeElementText trims the text, strips the brackets, cuts at commas
 * outside quotes, then reads the first field as the characters or shape code and the others as
 * keyed numbers or the font name. The provider is a plain global pointer: it is null until
 * registered, and a later registration replaces it.
 */
#include "engine/view/glyph_provider.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

GxGlyphProvider g_provider = nullptr;

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

// The whole field must be a number. Putting a 0 in front lets ".05" parse as "0.05", and the sign
// is taken off first so that "-.05" becomes -0.05 and not "0-.05".
bool ToDouble(std::u16string_view s, double& out) {
  if (!s.empty() && s.front() == u'+') s.remove_prefix(1);
  const bool negative = !s.empty() && s.front() == u'-';
  if (negative) s.remove_prefix(1);
  // Leading-dot numbers (".1", "-.05") are common in linetype files.
  std::string ascii(1, '0');
  for (char16_t c : s) {
    if (c > 127) return false;
    ascii.push_back(static_cast<char>(c));
  }
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), out);
  if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || s.empty()) return false;
  if (negative) out = -out;
  return true;
}

}  // namespace

void RegisterGlyphProvider(GxGlyphProvider provider) { g_provider = provider; }

GxGlyphProvider GlyphProvider() { return g_provider; }

bool ParseLinetypeElementText(std::u16string_view text, GxLinetypeElementText& out) {
  text = Trim(text);
  if (text.size() < 2 || text.front() != u'[' || text.back() != u']') return false;
  text = text.substr(1, text.size() - 2);
  std::vector<std::u16string_view> fields;
  bool quoted = false;
  std::size_t start = 0;
  // Runs one step past the end so that the last field is stored without a closing comma.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == u'"') quoted = !quoted;
    if (i == text.size() || (text[i] == u',' && !quoted)) {
      fields.push_back(Trim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  // Up to here a failure leaves out untouched; from here on it starts from the defaults.
  if (fields.empty() || fields[0].empty()) return false;
  out = {};
  std::u16string_view first = fields[0];
  if (first.size() >= 2 && first.front() == u'"' && first.back() == u'"') {
    out.textStyle = true;
    out.text = std::u16string(first.substr(1, first.size() - 2));
  } else {
    out.text = std::u16string(first);
  }
  for (std::size_t i = 1; i < fields.size(); ++i) {
    const std::u16string_view f = fields[i];
    if (f.size() >= 2 && f[1] == u'=') {
      double v = 0;
      // A value that is no number is skipped and the default stays.
      if (!ToDouble(Trim(f.substr(2)), v)) continue;
      switch (f[0]) {
        case u'S': case u's': out.scale = v; break;
        // Degrees in the text, radians in the result: R=90 gives about 1.5708.
        case u'R': case u'r': case u'A': case u'a': out.rotation = v * 3.14159265358979323846 / 180.0; break;
        case u'X': case u'x': out.x = v; break;
        case u'Y': case u'y': out.y = v; break;
        default: break;
      }
    } else if (out.fontName.empty()) {
      out.fontName = std::u16string(f);
    }
  }
  return true;
}
