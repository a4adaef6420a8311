/*
 * Decides whether an SVG element's conditional attributes let it be drawn. The caller supplies the
 * user's languages, which SvgUserLanguages reads from the environment, and SvgConditionsHold tests
 * the three attributes in turn and stops at the first that fails. Attribute values are first
 * reduced to ASCII, so the list splitting and tag grammar below work on plain bytes. Language
 * lists go tag by tag through SvgLanguageTagWellFormed before the primary subtag is compared. That
 * comparison lowers only the tag, so the supplied languages must already be in lower case.
 */
#include "plugins/svg/import/svg_conditions.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "shared/xml/xml_reader.h"

namespace {

// The features librsvg answers true for: those of a static renderer of shapes, text,
// paint, gradients, patterns, masks, filters and markers.
constexpr std::string_view kSvgFeatures[] = {
    "http://www.w3.org/TR/SVG11/feature#BasicFilter",
    "http://www.w3.org/TR/SVG11/feature#BasicGraphicsAttribute",
    "http://www.w3.org/TR/SVG11/feature#BasicPaintAttribute",
    "http://www.w3.org/TR/SVG11/feature#BasicStructure",
    "http://www.w3.org/TR/SVG11/feature#BasicText",
    "http://www.w3.org/TR/SVG11/feature#ConditionalProcessing",
    "http://www.w3.org/TR/SVG11/feature#ContainerAttribute",
    "http://www.w3.org/TR/SVG11/feature#Filter",
    "http://www.w3.org/TR/SVG11/feature#Gradient",
    "http://www.w3.org/TR/SVG11/feature#Image",
    "http://www.w3.org/TR/SVG11/feature#Marker",
    "http://www.w3.org/TR/SVG11/feature#Mask",
    "http://www.w3.org/TR/SVG11/feature#OpacityAttribute",
    "http://www.w3.org/TR/SVG11/feature#Pattern",
    "http://www.w3.org/TR/SVG11/feature#SVG",
    "http://www.w3.org/TR/SVG11/feature#SVG-static",
    "http://www.w3.org/TR/SVG11/feature#Shape",
    "http://www.w3.org/TR/SVG11/feature#Structure",
    "http://www.w3.org/TR/SVG11/feature#Style",
    "http://www.w3.org/TR/SVG11/feature#View",
    "org.w3c.svg.static",
};

// Tags of the old registry that the grammar does not describe.
constexpr std::string_view kIrregularTags[] = {"en-gb-oed", "i-ami", "i-bnn",     "i-default", "i-enochian", "i-hak",
                                               "i-klingon", "i-lux", "i-mingo",   "i-navajo",  "i-pwn",      "i-tao",
                                               "i-tay",     "i-tsu", "sgn-be-fr", "sgn-be-nl", "sgn-ch-de"};

// Each UTF-16 unit gives one char. A unit beyond ASCII becomes 0x7f, which is no blank, letter or
// digit, so it can neither split a list nor pass as part of a tag.
std::string AsciiOf(const std::u16string& text) {
  std::string s;
  for (char16_t c : text) s.push_back(c < 128 ? static_cast<char>(c) : '\x7f');
  return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Runs of blanks count as one separator and leading or trailing ones add nothing: "  a b  " gives
// "a" and "b". A text of blanks alone gives an empty list.
std::vector<std::string> SplitAtBlanks(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    while (at < s.size() && IsBlank(s[at])) ++at;
    size_t end = at;
    while (end < s.size() && !IsBlank(s[end])) ++end;
    if (end > at) out.push_back(s.substr(at, end - at));
    at = end;
  }
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// True for an empty text, so callers must bound the length themselves. The cast keeps negative
// chars out of the ctype functions, where they are undefined.
bool AllOf(std::string_view s, int (*test)(int)) {
  return std::all_of(s.begin(), s.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}
bool Alpha(std::string_view s, size_t lo, size_t hi) {
  return s.size() >= lo && s.size() <= hi && AllOf(s, std::isalpha);
}
bool Alnum(std::string_view s, size_t lo, size_t hi) {
  return s.size() >= lo && s.size() <= hi && AllOf(s, std::isalnum);
}

// Goes on to the end even after a spoken language is found, because a later malformed tag must
// still fail the list. "en ," fails this way: "en" matches, then the empty tag after the comma is
// refused.
bool LanguageTagHolds(const std::string& list, const std::vector<std::string>& languages) {
  bool spoken = false;
  size_t at = 0;
  while (true) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    size_t b = at, e = comma;
    while (b < e && IsBlank(list[b])) ++b;
    while (e > b && IsBlank(list[e - 1])) --e;
    const std::string_view tag = std::string_view(list).substr(b, e - b);
    // One tag that is not well formed spoils the whole list.
    if (!SvgLanguageTagWellFormed(tag)) return false;
    // Only the primary subtag counts, so "en-GB" suits a user of "en". Without a dash, find gives
    // npos and substr takes the whole tag.
    const std::string primary = Lower(tag.substr(0, tag.find('-')));
    spoken = spoken || std::find(languages.begin(), languages.end(), primary) != languages.end();
    if (comma == list.size()) return spoken;
    at = comma + 1;
  }
}

}  // namespace

std::vector<std::string> SvgUserLanguages() {
  std::string value;
  // A variable set to the empty text is passed over like an unset one.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      value = v;
      break;
    }
  }
  std::vector<std::string> out;
  size_t at = 0;
  // With at equal to the size, the loop makes one more pass over an empty entry, which is dropped
  // below. Moving one past the colon or the end is what finishes the loop.
  while (at <= value.size()) {
    size_t colon = value.find(':', at);
    if (colon == std::string::npos) colon = value.size();
    const std::string entry = value.substr(at, colon - at);
    // Cuts territory, encoding and modifier in one step: "zh_TW.UTF-8" gives "zh" and
    // "sr_RS@latin" gives "sr".
    const std::string language = Lower(entry.substr(0, entry.find_first_of("_.@")));
    if (!language.empty() && language != "c" && language != "posix" &&
        std::find(out.begin(), out.end(), language) == out.end())
      out.push_back(language);
    at = colon + 1;
  }
  return out;
}

bool SvgLanguageTagWellFormed(std::string_view tag) {
  const std::string lower = Lower(tag);
  if (std::find(std::begin(kIrregularTags), std::end(kIrregularTags), lower) != std::end(kIrregularTags)) return true;
  // These views point into lower, which must stay alive and unchanged while they are used.
  std::vector<std::string_view> sub;
  // Empty subtags are kept, so "en--US" gives "en", "" and "us". The empty one fits no rule below
  // and fails the tag.
  for (size_t at = 0;;) {
    const size_t dash = lower.find('-', at);
    sub.push_back(std::string_view(lower).substr(at, dash == std::string::npos ? std::string::npos : dash - at));
    if (dash == std::string::npos) break;
    at = dash + 1;
  }
  size_t i = 0;
  const size_t n = sub.size();
  // Expects i to stand at the "x" and moves it on by reference.
  auto privateUse = [&] {
    // "x" and at least one subtag of 1 to 8 letters or digits, to the end.
    if (i + 1 >= n) return false;
    for (++i; i < n; ++i)
      if (!Alnum(sub[i], 1, 8)) return false;
    return true;
  };
  if (sub[0] == "x") return privateUse();
  if (!Alpha(sub[0], 2, 8)) return false;
  ++i;
  // Up to three extended language subtags may follow a short primary one: "zh-min-nan" takes both
  // "min" and "nan" here.
  if (sub[0].size() <= 3)
    for (int extlang = 0; extlang < 3 && i < n && Alpha(sub[i], 3, 3); ++extlang) ++i;
  if (i < n && Alpha(sub[i], 4, 4)) ++i;                                                           // script
  if (i < n && (Alpha(sub[i], 2, 2) || (sub[i].size() == 3 && AllOf(sub[i], std::isdigit)))) ++i;  // region
  while (i < n && (Alnum(sub[i], 5, 8) ||
                   (sub[i].size() == 4 && std::isdigit(static_cast<unsigned char>(sub[i][0])) && Alnum(sub[i], 4, 4))))
    ++i;  // variants
  // "x" is left out because it opens the private part, which ends the tag. In "en-us-u-ca-x" the
  // extension takes "ca", then the bare "x" fails for want of a subtag.
  while (i < n && sub[i].size() == 1 && sub[i] != "x" && Alnum(sub[i], 1, 1)) {
    // An extension: its singleton and at least one subtag of 2 to 8.
    if (i + 1 >= n || !Alnum(sub[i + 1], 2, 8)) return false;
    for (i += 2; i < n && Alnum(sub[i], 2, 8);) ++i;
  }
  if (i < n && sub[i] == "x") return privateUse();
  // A subtag that no step took, such as the nine letters of "en-abcdefghi", leaves i short of n.
  return i == n;
}

// An absent attribute holds. An empty one differs by kind: requiredFeatures and requiredExtensions
// then name nothing and hold, while systemLanguage has one empty, malformed tag and fails.
bool SvgConditionsHold(const CXmlElement& e, const std::vector<std::string>& languages) {
  if (const CXmlElemAttr* a = e.FindAttr(u"requiredFeatures"))
    for (const std::string& feature : SplitAtBlanks(AsciiOf(a->value)))
      if (std::find(std::begin(kSvgFeatures), std::end(kSvgFeatures), feature) == std::end(kSvgFeatures)) return false;
  // No extension is supported: any named one fails.
  if (const CXmlElemAttr* a = e.FindAttr(u"requiredExtensions"))
    if (!SplitAtBlanks(AsciiOf(a->value)).empty()) return false;
  if (const CXmlElemAttr* a = e.FindAttr(u"systemLanguage"))
    if (!LanguageTagHolds(AsciiOf(a->value), languages)) return false;
  return true;
}
