#pragma once
// Which script a text is written in, for the tests that judge the program's texts: what
// counts as a Chinese character, and which characters of a traditional text are
// simplified (or of a simplified text traditional) by OpenCC's own conversions.

#include <opencc/opencc.h>

#include <set>
#include <string>
#include <string_view>

namespace res::script_test {

// UTF-8 to code points; a broken sequence gives U+FFFD for its first byte.
inline std::u32string Utf32(std::string_view utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const int more = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    char32_t c = more == 0 ? b : more == 1 ? (b & 0x1F) : more == 2 ? (b & 0x0F) : (b & 0x07);
    bool ok = more >= 0 && i + static_cast<size_t>(more) < utf8.size();
    for (int k = 1; ok && k <= more; ++k) {
      const auto n = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      ok = (n & 0xC0) == 0x80;
      c = (c << 6) | (n & 0x3F);
    }
    out += ok ? c : U'\uFFFD';
    i += ok ? static_cast<size_t>(more) + 1 : 1;
  }
  return out;
}

inline std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// A Chinese character (an ideograph; the full-width punctuation is no character).
inline bool IsChinese(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

inline bool HasChinese(std::string_view utf8) {
  for (char32_t c : Utf32(utf8))
    if (IsChinese(c)) return true;
  return false;
}

// Traditional characters OpenCC's own standard writes in an older form: the operator's
// traditional script uses these (平台, 群組).
inline const std::set<char32_t>& TraditionalVariants() {
  static const std::set<char32_t> chars = {U'台', U'群', U'床', U'秘', U'污', U'粘', U'峰', U'線', U'裡', U'為'};
  return chars;
}

// One of OpenCC's own conversions, by its configuration file ("s2t.json", "t2s.json").
class COpenCC {
 public:
  explicit COpenCC(const char* config) : m_cc(opencc_open(config)) {}
  ~COpenCC() {
    if (Ok()) opencc_close(m_cc);
  }
  COpenCC(const COpenCC&) = delete;
  COpenCC& operator=(const COpenCC&) = delete;
  bool Ok() const { return m_cc != reinterpret_cast<opencc_t>(-1); }
  std::string Convert(std::string_view text) const {
    char* out = opencc_convert_utf8(m_cc, text.data(), text.size());
    if (!out) return std::string(text);
    std::string converted(out);
    opencc_convert_utf8_free(out);
    return converted;
  }

 private:
  opencc_t m_cc;
};

// The characters of the text the conversion changes, the variants the operator's
// traditional script keeps left out; the whole text when the conversion changes its
// length (a phrase written otherwise).
inline std::string ChangedCharacters(const COpenCC& conversion, std::string_view text) {
  const std::u32string original = Utf32(text);
  const std::u32string converted = Utf32(conversion.Convert(text));
  if (converted == original) return {};
  if (converted.size() != original.size()) return std::string(text);
  std::string changed;
  for (size_t i = 0; i < original.size(); ++i)
    if (original[i] != converted[i] && !TraditionalVariants().count(original[i]))
      changed += Utf8(original[i]);
  return changed;
}

}  // namespace res::script_test
