/*
 * Reads a hatch pattern file into the list the dialogs show and computes the density text. A path
 * goes through PatternEntries to PatternEntriesOfText, and EntryIndexOf then finds a name in the
 * result. Index 0 is the solid entry in every list, so it also serves as the "not found" answer.
 * The current file and the remembered index are independent statics handed out by reference:
 * assigning one leaves the other as it was.
 */
#include "engine/dialogs/hatch_pattern_model.h"

#include <algorithm>
#include <fstream>

#include "engine/database/db_helpers.h"
#include "engine/dialogs/dialog_frame.h"
#include "engine/kernel/hatch_pattern.h"
#include "platform/core/text.h"
#include "shared/util/qv_str.h"

namespace gx::dlg {

std::u16string& CurrentPatternFile() {
  static bool set = false;
  static std::u16string file;
  // The default is fetched once, so an empty path assigned later stays empty.
  if (!set) {
    set = true;
    file = DefaultHatchFile();
  }
  return file;
}

int& RememberedPatternIndex() {
  static int index = 0;
  return index;
}

namespace {

// Folds A to Z only; other characters sort by code unit.
char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool LessIgnoringCase(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char16_t x, char16_t y) { return LowerAscii(x) < LowerAscii(y); });
}

}  // namespace

std::vector<std::u16string> PatternEntriesOfText(std::string_view bytes) {
  std::vector<std::u16string> entries;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find('\n', at);
    std::string_view line = bytes.substr(at, (end == std::string_view::npos ? bytes.size() : end) - at);
    at = end == std::string_view::npos ? bytes.size() : end + 1;
    if (line.empty() || line[0] != '*') continue;
    // Only the line end goes: a last header without one keeps its last character.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The limit of 254 counts bytes before decoding, so it can split a double-byte character.
    entries.push_back(platform::CodePageToUtf16Lossy(line.substr(1, 254), "CP936"));
  }
  // Sorting comes before the solid entry is inserted, which keeps that entry at index 0 whatever
  // the headers contain.
  std::stable_sort(entries.begin(), entries.end(), LessIgnoringCase);
  entries.insert(entries.begin(), std::u16string(kSolidEntry));
  return entries;
}

std::vector<std::u16string> PatternEntries(const std::u16string& path) {
  std::ifstream in(CQvStr::ToUtf8(path), std::ios::binary);
  if (path.empty() || !in) return {std::u16string(kSolidEntry)};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return PatternEntriesOfText(bytes);
}

int EntryIndexOf(const std::vector<std::u16string>& entries, std::u16string_view name) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (CQvStr::EqualsNoCase(entries[i], name)) return static_cast<int>(i);
  return 0;
}

std::u16string DensityLine(double patternSize, double regionW, double regionH, std::u16string_view scaleText) {
  // Written as a negation so that NaN also ends here.
  if (!(patternSize > 0)) return u" ";
  double scale = 0.0;
  ReadDouble(scaleText, scale, 12);
  // Size 2, region 100 by 40 and scale 2 give 100 / 2 / 2 = 25.0.
  const std::u16string value =
      scale > 0 ? LengthText(std::max(regionW, regionH) / patternSize / scale, 5) : std::u16string(u"***");
  return GetLangStr(u"DG_HAT_DENSITY") + u" = " + value;
}

}  // namespace gx::dlg
