#pragma once
// Which script a text is written in, for the tests that judge the program's texts: what
// counts as a Chinese character, and which characters of a traditional text are
// simplified (or of a simplified text traditional) by OpenCC's own conversions.

#include <opencc/opencc.h>

#include <set>
#include <string>
#include <string_view>

#include "platform/core/text.h"

namespace res::script_test {

// A Chinese character (an ideograph; the full-width punctuation is no character).
inline bool IsChinese(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

inline bool HasChinese(std::string_view utf8) {
  for (char16_t c : platform::Utf8ToUtf16Lossy(utf8))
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
// length (a phrase written otherwise). The Chinese characters are all in the basic
// plane, so one UTF-16 unit is one character here.
inline std::string ChangedCharacters(const COpenCC& conversion, std::string_view text) {
  const std::u16string original = platform::Utf8ToUtf16Lossy(text);
  const std::u16string converted = platform::Utf8ToUtf16Lossy(conversion.Convert(text));
  if (converted == original) return {};
  if (converted.size() != original.size()) return std::string(text);
  std::string changed;
  for (size_t i = 0; i < original.size(); ++i)
    if (original[i] != converted[i] && !TraditionalVariants().count(original[i]))
      changed += platform::Utf16ToUtf8Lossy(std::u16string(1, original[i]));
  return changed;
}

}  // namespace res::script_test
