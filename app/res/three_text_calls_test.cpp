// Every text the program writes out in its three interface languages side by side (a
// helper such as `SelectLangText(language, simplified, english, traditional)`, a table
// row `{simplified, traditional, english}`) must hold each language in its own slot: a
// swapped slot, a conversion missing in one language or a simplified character in the
// traditional text shows the operator a wrong or broken text in one interface only.
// This reads the program's own sources, learns the three-language helpers and table rows
// from the names of their parameters and fields, and judges every use with literals. It
// also checks that every key the program looks up in the dialog-text table is there: a
// missing key shows the simplified text in every interface.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/res/dialog_texts.h"
#include "app/res/script_judge_test_support.h"
#include "app/res/source_reading_test_support.h"
#include "app/res/text_format_checks.h"
#include "platform/core/text.h"

namespace {

using res::script_test::COpenCC;
using res::source_test::TToken;

// The slots, in the order the judge takes them.
enum ESlot { kSimplifiedSlot, kTraditionalSlot, kEnglishSlot };

// Which language a parameter or field carries, by its name; single letters count only
// when all three stand together (s, t, e).
std::optional<ESlot> SlotOfName(const std::string& name, bool letters) {
  static const std::map<std::string, ESlot> names = {{"simplified", kSimplifiedSlot},
                                                     {"chinese", kSimplifiedSlot},
                                                     {"zh", kSimplifiedSlot},
                                                     {"cn", kSimplifiedSlot},
                                                     {"chs", kSimplifiedSlot},
                                                     {"traditional", kTraditionalSlot},
                                                     {"tw", kTraditionalSlot},
                                                     {"cht", kTraditionalSlot},
                                                     {"english", kEnglishSlot},
                                                     {"en", kEnglishSlot},
                                                     {"eng", kEnglishSlot}};
  static const std::map<std::string, ESlot> single = {
      {"s", kSimplifiedSlot}, {"t", kTraditionalSlot}, {"e", kEnglishSlot}};
  const auto& table = letters ? single : names;
  const auto it = table.find(name);
  return it == table.end() ? std::nullopt : std::optional<ESlot>(it->second);
}

// The position of each language among a list of names, when each is there once.
std::optional<std::array<size_t, 3>> SlotsOfNames(const std::vector<std::string>& names) {
  for (const bool letters : {false, true}) {
    std::array<size_t, 3> at{};
    int found = 0;
    bool twice = false;
    for (size_t i = 0; i < names.size(); ++i) {
      const std::optional<ESlot> slot = SlotOfName(names[i], letters);
      if (!slot) continue;
      twice = twice || (found & (1 << *slot));
      found |= 1 << *slot;
      at[*slot] = i;
    }
    if (found == 7 && !twice) return at;
  }
  return std::nullopt;
}

// The positions of the Chinese and the English text among a list of names with no
// traditional one: zh and en, or zhText and enText.
std::optional<std::pair<size_t, size_t>> TwoSlotsOfNames(const std::vector<std::string>& names) {
  std::optional<size_t> chinese;
  std::optional<size_t> english;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = names[i];
    if (name.size() > 4 && name.ends_with("Text")) name.resize(name.size() - 4);
    const std::optional<ESlot> slot = SlotOfName(name, false);
    if (slot == kTraditionalSlot) return std::nullopt;
    if (slot == kSimplifiedSlot) {
      if (chinese) return std::nullopt;
      chinese = i;
    }
    if (slot == kEnglishSlot) {
      if (english) return std::nullopt;
      english = i;
    }
  }
  if (!chinese || !english) return std::nullopt;
  return std::pair{*chinese, *english};
}

// --- The judge ---------------------------------------------------------------------------

struct TThreeTexts {
  std::string simplified;
  std::string traditional;
  std::string english;
};

// The Latin letters and digits of a text: a Chinese slot without Chinese must read as the
// English one (an id, a name, a unit), whatever its punctuation.
std::string LettersAndDigits(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

// The numbered arguments of a Qt text (%1, %2), in any order: a language may put them
// in its own order.
std::multiset<std::string> NumberedArguments(const std::string& text) {
  static const std::regex printf("%[-+ #0]*[0-9*]*(\\.[0-9*]*)?(hh|h|ll|l|L|z|j|t)?[a-zA-Z%]");
  const std::string rest = std::regex_replace(text, printf, " ");
  static const std::regex numbered("%[0-9]+");
  std::multiset<std::string> out;
  for (auto it = std::sregex_iterator(rest.begin(), rest.end(), numbered); it != std::sregex_iterator(); ++it)
    out.insert(it->str());
  return out;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " ") + p;
  return "[" + out + "]";
}

// What is wrong with one use's three texts; nothing when they are sound.
std::vector<std::string> ThreeTextFaults(const COpenCC& s2t, const COpenCC& t2s, const TThreeTexts& texts) {
  std::vector<std::string> faults;
  if (res::script_test::HasChinese(texts.english)) faults.push_back("Chinese in the English text");
  for (const auto& [language, text] :
       {std::pair{"simplified", &texts.simplified}, std::pair{"traditional", &texts.traditional}}) {
    if (!res::script_test::HasChinese(*text) && LettersAndDigits(*text) != LettersAndDigits(texts.english))
      faults.push_back(std::string("no Chinese in the ") + language + " text, nor the English one's id or name");
  }
  const std::vector<std::string> english = res::test::Placeholders(texts.english);
  for (const auto& [language, text] :
       {std::pair{"simplified", &texts.simplified}, std::pair{"traditional", &texts.traditional}}) {
    const std::vector<std::string> own = res::test::Placeholders(*text);
    if (own != english)
      faults.push_back(std::string("conversions ") + Joined(own) + " in the " + language + " text, " + Joined(english) +
                       " in the English one");
    if (NumberedArguments(*text) != NumberedArguments(texts.english))
      faults.push_back(std::string("numbered arguments of the ") + language + " text differ from the English one's");
  }
  // A character one conversion changes may still be the right one: 干 is both 乾 and the
  // 干 of 干擾, so a character the conversion of the other slot writes itself stays.
  const auto foreign = [](const COpenCC& conversion, const std::string& text, const std::string& other) {
    const std::u16string written = platform::Utf8ToUtf16Lossy(conversion.Convert(other));
    std::u16string out;
    for (const char16_t c : platform::Utf8ToUtf16Lossy(res::script_test::ChangedCharacters(conversion, text)))
      if (written.find(c) == std::u16string::npos) out += c;
    return platform::Utf16ToUtf8Lossy(out);
  };
  const std::string simplifiedInTraditional = foreign(s2t, texts.traditional, texts.simplified);
  if (!simplifiedInTraditional.empty())
    faults.push_back("simplified " + simplifiedInTraditional +
                     " in the traditional text (traditional: " + s2t.Convert(texts.traditional) + ")");
  const std::string traditionalInSimplified = foreign(t2s, texts.simplified, texts.traditional);
  if (!traditionalInSimplified.empty())
    faults.push_back("traditional " + traditionalInSimplified +
                     " in the simplified text (simplified: " + t2s.Convert(texts.simplified) + ")");
  return faults;
}

// --- Reading the sources -----------------------------------------------------------------

// The literal as the program holds it: the escapes of the source resolved.
std::string Unescaped(const std::string& written) {
  std::string out;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\' || i + 1 == written.size()) {
      out += written[i];
      continue;
    }
    const char c = written[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The index of the bracket closing the one at `open` ("(" or "{" or "["), or the end.
size_t Closing(const std::vector<TToken>& t, size_t open) {
  int depth = 0;
  for (size_t k = open; k < t.size(); ++k) {
    const std::string& v = t[k].value;
    if (t[k].kind == TToken::Literal) continue;
    if (v == "(" || v == "{" || v == "[") ++depth;
    if (v == ")" || v == "}" || v == "]") {
      if (--depth == 0) return k;
    }
  }
  return t.size();
}

// The items between two brackets, split at their own commas: [begin, end) pairs.
std::vector<std::pair<size_t, size_t>> Items(const std::vector<TToken>& t, size_t open, size_t close) {
  std::vector<std::pair<size_t, size_t>> items;
  size_t begin = open + 1;
  int depth = 0;
  for (size_t k = open + 1; k < close; ++k) {
    const std::string& v = t[k].value;
    if (t[k].kind == TToken::Literal) continue;
    if (v == "(" || v == "{" || v == "[") ++depth;
    if (v == ")" || v == "}" || v == "]") --depth;
    if (depth == 0 && v == ",") {
      items.emplace_back(begin, k);
      begin = k + 1;
    }
  }
  if (begin < close) items.emplace_back(begin, close);
  return items;
}

// The text of an item made of string literals only (adjacent ones joined, a u8 prefix
// allowed).
std::optional<std::string> LiteralItem(const std::vector<TToken>& t, std::pair<size_t, size_t> item) {
  size_t k = item.first;
  if (k < item.second && t[k].kind == TToken::Name && t[k].value == "u8") ++k;
  if (k == item.second) return std::nullopt;
  std::string text;
  for (; k < item.second; ++k) {
    if (t[k].kind != TToken::Literal) return std::nullopt;
    text += t[k].value;
  }
  return Unescaped(text);
}

// The bracket opening the one closing at `close`.
size_t Opening(const std::vector<TToken>& t, size_t close) {
  int depth = 0;
  for (size_t k = close + 1; k-- > 0;) {
    if (t[k].kind == TToken::Literal) continue;
    const std::string& v = t[k].value;
    if (v == ")" || v == "}" || v == "]") ++depth;
    if (v == "(" || v == "{" || v == "[") {
      if (--depth == 0) return k;
    }
  }
  return 0;
}

// A condition on the interface language, read as its value for Language 0, 1 and 2:
// `language == 1`, `Language() != 0`, `a || b`, `!a`, brackets, and a bool the file
// defines before from one (`const bool zh = m_rules.Language() == 1;`). Anything else
// makes it no language condition.
class CLanguageCondition {
 public:
  using TValue = std::array<bool, 3>;

  static std::optional<TValue> Read(const std::vector<TToken>& t, size_t begin, size_t end, int depth = 0) {
    CLanguageCondition c(t, begin, end, depth);
    const std::optional<TValue> value = c.Or();
    if (!value || c.m_k != end || !c.m_language) return std::nullopt;
    return value;
  }

 private:
  CLanguageCondition(const std::vector<TToken>& t, size_t begin, size_t end, int depth)
      : m_t(t), m_k(begin), m_end(end), m_depth(depth) {}

  bool At(const char* v, size_t ahead = 0) const {
    return m_k + ahead < m_end && m_t[m_k + ahead].kind != TToken::Literal && m_t[m_k + ahead].value == v;
  }

  std::optional<TValue> Or() {
    std::optional<TValue> value = And();
    while (value && At("|") && At("|", 1)) {
      m_k += 2;
      const std::optional<TValue> right = And();
      if (!right) return std::nullopt;
      for (size_t l = 0; l < 3; ++l) (*value)[l] = (*value)[l] || (*right)[l];
    }
    return value;
  }

  std::optional<TValue> And() {
    std::optional<TValue> value = Unary();
    while (value && At("&") && At("&", 1)) {
      m_k += 2;
      const std::optional<TValue> right = Unary();
      if (!right) return std::nullopt;
      for (size_t l = 0; l < 3; ++l) (*value)[l] = (*value)[l] && (*right)[l];
    }
    return value;
  }

  std::optional<TValue> Unary() {
    if (At("!") && !At("=", 1)) {
      ++m_k;
      std::optional<TValue> value = Unary();
      if (value) {
        for (bool& b : *value) b = !b;
      }
      return value;
    }
    return Primary();
  }

  std::optional<TValue> Primary() {
    if (m_k >= m_end) return std::nullopt;
    if (m_t[m_k].kind == TToken::Open) {
      ++m_k;
      std::optional<TValue> value = Or();
      if (!value || m_k >= m_end || m_t[m_k].kind != TToken::Close) return std::nullopt;
      ++m_k;
      return value;
    }
    if (m_t[m_k].kind != TToken::Name) return std::nullopt;
    const size_t start = m_k;
    if (LanguageReference()) {
      const bool equal = At("=") && At("=", 1);
      if (!equal && !(At("!") && At("=", 1))) return std::nullopt;
      m_k += 2;
      if (m_k >= m_end || m_t[m_k].kind != TToken::Name ||
          !std::all_of(m_t[m_k].value.begin(), m_t[m_k].value.end(), [](char c) { return std::isdigit(c); }))
        return std::nullopt;
      const int n = std::stoi(m_t[m_k++].value);
      m_language = true;
      return TValue{(n == 0) == equal, (n == 1) == equal, (n == 2) == equal};
    }
    m_k = start;
    // A bool defined before from the language.
    const std::string& name = m_t[m_k].value;
    if (m_depth > 3) return std::nullopt;
    for (size_t j = start; j-- > 1;) {
      if (m_t[j].value != name || m_t[j - 1].value != "bool" || j + 1 >= m_t.size() ||
          m_t[j + 1].kind != TToken::Assign)
        continue;
      size_t end = j + 2;
      while (end < m_t.size() && m_t[end].kind != TToken::End) ++end;
      const std::optional<TValue> value = Read(m_t, j + 2, end, m_depth + 1);
      if (!value) return std::nullopt;
      ++m_k;
      m_language = true;
      return value;
    }
    return std::nullopt;
  }

  // `language`, `m_nLanguage`, `Language()`, `m_rules->Language()`, `s.Info.Language`.
  bool LanguageReference() {
    std::string last;
    while (m_k < m_end && m_t[m_k].kind == TToken::Name) {
      last = res::source_test::LastPart(m_t[m_k++].value);
      if (At("(") && At(")", 1)) m_k += 2;
      if (At(".")) {
        ++m_k;
      } else if (At("-") && At(">", 1)) {
        m_k += 2;
      } else {
        break;
      }
    }
    std::transform(last.begin(), last.end(), last.begin(), [](char c) { return std::tolower(c); });
    return last.find("language") != std::string::npos;
  }

  const std::vector<TToken>& m_t;
  size_t m_k;
  size_t m_end;
  int m_depth;
  bool m_language = false;
};

// The start of the condition before the `?` at `question`: names, comparisons, `!`, `||`,
// `&&`, member access and bracketed parts, back to what comes before the expression.
size_t ConditionStart(const std::vector<TToken>& t, size_t question) {
  size_t k = question;
  while (k > 0) {
    const TToken& before = t[k - 1];
    if (before.kind == TToken::Close) {
      k = Opening(t, k - 1);
      continue;
    }
    const bool name = before.kind == TToken::Name && before.value != "return";
    const bool op = before.kind == TToken::Other && std::string("=!|&.->").find(before.value) != std::string::npos &&
                    before.value.size() == 1;
    if (!name && !op) break;
    --k;
  }
  return k;
}

// A helper taking the three texts as parameters (or a row type holding them as fields).
struct TThreeTextHelper {
  size_t count;                // parameters or fields
  std::array<size_t, 3> slot;  // where simplified, traditional and English stand
};

// A helper that looks its parameter up in the dialog-text table.
struct TKeyHelper {
  size_t index;
};

// A helper taking a Chinese and an English text only, `Tr(language, zh, en)`: where the
// two stand, and what the traditional interface gets. A helper that keeps the pair for
// later (a row, a button) is judged by its English text only.
struct TTwoTextHelper {
  enum ETraditional { FromTable, Chosen, Kept } traditional = Kept;
  size_t count = 0;
  size_t chinese = 0;
  size_t english = 0;
  size_t chosen = 0;  // Chosen: the parameter Language 2 gets
};

struct TLearned {
  std::map<std::string, TThreeTextHelper> calls;
  std::map<std::string, TTwoTextHelper> twoTexts;
  std::map<std::string, TThreeTextHelper> rows;
  std::map<std::string, TKeyHelper> keys;
  std::map<std::string, std::string> takingRows;  // function -> the row type a parameter takes
};

// The name a parameter or field declares: the last name before its default value.
std::string DeclaredName(const std::vector<TToken>& t, std::pair<size_t, size_t> item) {
  std::string name;
  for (size_t k = item.first; k < item.second; ++k) {
    if (t[k].kind == TToken::Assign || t[k].value == "{" || t[k].value == "[") break;
    if (t[k].kind == TToken::Name) name = t[k].value;
  }
  return name;
}

bool IsDialogTextCall(const std::vector<TToken>& t, size_t k) {
  return t[k].kind == TToken::Name && res::source_test::LastPart(t[k].value) == "DialogText" && k + 1 < t.size() &&
         t[k + 1].kind == TToken::Open;
}

// The functions, lambdas and row types of one source that take three texts, and the
// helpers that look a key up in the dialog-text table.
TLearned Learn(const std::vector<TToken>& t) {
  TLearned learned;
  for (size_t k = 1; k < t.size(); ++k) {
    // A row type: struct Name { fields; }.
    if (t[k].kind == TToken::Name && t[k - 1].value == "struct" && k + 1 < t.size() && t[k + 1].value == "{") {
      const size_t close = Closing(t, k + 1);
      std::vector<std::string> fields;
      size_t begin = k + 2;
      bool function = false;
      for (size_t j = k + 2; j < close; ++j) {
        if (t[j].kind == TToken::Open) function = true;
        if (t[j].value == "{" && !function) j = Closing(t, j);
        if (t[j].kind != TToken::End) continue;
        if (!function) fields.push_back(DeclaredName(t, {begin, j}));
        function = false;
        begin = j + 1;
      }
      if (const auto slots = SlotsOfNames(fields)) learned.rows[t[k].value] = {fields.size(), *slots};
      continue;
    }
    if (t[k].kind != TToken::Open) continue;
    // A function `Name(parameters) ... {` or a lambda `auto name = [...](parameters) ... {`.
    std::string name;
    if (t[k - 1].kind == TToken::Name) {
      name = res::source_test::LastPart(t[k - 1].value);
    } else if (t[k - 1].value == "]") {
      size_t j = k - 1;
      while (j > 0 && t[j].value != "[") --j;
      if (j >= 2 && t[j - 1].kind == TToken::Assign && t[j - 2].kind == TToken::Name) name = t[j - 2].value;
    }
    if (name.empty()) continue;
    const size_t close = Closing(t, k);
    std::vector<std::string> parameters;
    bool declared = true;
    for (const auto& item : Items(t, k, close)) {
      declared = declared && item.second - item.first >= 2 && t[item.second - 1].kind == TToken::Name;
      parameters.push_back(DeclaredName(t, item));
    }
    if (!declared || parameters.empty()) continue;
    for (size_t j = k + 1; j < close; ++j)
      if (t[j].kind == TToken::Name && learned.rows.count(t[j].value)) learned.takingRows[name] = t[j].value;
    size_t body = close + 1;
    while (body < t.size() && body < close + 8 && t[body].value != "{" && t[body].kind != TToken::End) ++body;
    if (body >= t.size() || body == close + 8) continue;
    if (const auto slots = SlotsOfNames(parameters)) learned.calls[name] = {parameters.size(), *slots};
    const auto two = TwoSlotsOfNames(parameters);
    if (two) learned.twoTexts[name] = {TTwoTextHelper::Kept, parameters.size(), two->first, two->second, 0};
    if (t[body].value != "{") continue;
    const size_t end = Closing(t, body);
    for (size_t j = body; j + 3 < end; ++j) {
      if (!IsDialogTextCall(t, j) || t[j + 2].kind != TToken::Name) continue;
      if (t[j + 3].value != "," && t[j + 3].kind != TToken::Close) continue;
      const auto at = std::find(parameters.begin(), parameters.end(), t[j + 2].value);
      if (at != parameters.end()) learned.keys[name] = {static_cast<size_t>(at - parameters.begin())};
    }
    if (!two) continue;
    TTwoTextHelper& helper = learned.twoTexts[name];
    if (const auto key = learned.keys.find(name); key != learned.keys.end() && key->second.index == two->first) {
      helper.traditional = TTwoTextHelper::FromTable;
      continue;
    }
    // A choice on the language between the two texts: `zh ? zhText : enText`.
    for (size_t q = body; q + 3 < end; ++q) {
      if (t[q].kind != TToken::Other || t[q].value != "?" || t[q + 1].kind != TToken::Name || t[q + 2].value != ":" ||
          t[q + 3].kind != TToken::Name)
        continue;
      const auto value = CLanguageCondition::Read(t, ConditionStart(t, q), q);
      if (!value) continue;
      const auto at = std::find(parameters.begin(), parameters.end(), t[(*value)[2] ? q + 1 : q + 3].value);
      if (at == parameters.end()) continue;
      helper.traditional = TTwoTextHelper::Chosen;
      helper.chosen = static_cast<size_t>(at - parameters.begin());
    }
  }
  return learned;
}

// One use of three literal texts.
struct TThreeTextUse {
  std::string file;
  int line;
  std::string helper;
  TThreeTexts texts;
};

struct TSource {
  std::string file;
  std::vector<TToken> tokens;
  TLearned learned;
  std::set<std::string> includes;  // headers below app/ it includes
};

bool SameHelper(const TThreeTextHelper& a, const TThreeTextHelper& b) { return a.count == b.count && a.slot == b.slot; }
bool SameHelper(const TKeyHelper& a, const TKeyHelper& b) { return a.index == b.index; }
bool SameHelper(const TTwoTextHelper& a, const TTwoTextHelper& b) {
  return a.count == b.count && a.chinese == b.chinese && a.english == b.english && a.traditional == b.traditional &&
         a.chosen == b.chosen;
}

// The helpers headers declare, by name: the header and what it declares.
template <typename THelper>
using THeaderHelpers = std::map<std::string, std::vector<std::pair<std::string, THelper>>>;

// The helper a name calls in a source: its own, or one of a header it includes, or the
// one all headers agree on (a header the source reaches through another).
template <typename THelper>
const THelper* Lookup(const THeaderHelpers<THelper>& headers, const TSource& source, const std::string& name,
                      const std::map<std::string, THelper>& own) {
  if (const auto it = own.find(name); it != own.end()) return &it->second;
  const auto found = headers.find(name);
  if (found == headers.end()) return nullptr;
  const THelper* any = nullptr;
  bool agree = true;
  for (const auto& [header, helper] : found->second) {
    if (source.includes.count(header)) return &helper;
    agree = agree && (!any || SameHelper(*any, helper));
    any = &helper;
  }
  return agree ? any : nullptr;
}

// Whether the brace at `open` starts a row of `type`: `TType name{...}`, `TType name =
// {...}`, or an item of a list (or of a list's item) whose statement names the type
// (`constexpr TType kRows[] = {{...}}`, `std::map<int, TType> k = {{1, {...}}}`).
// `parent` gives the brace enclosing each brace.
bool RowOf(const std::vector<TToken>& t, size_t open, const std::map<size_t, size_t>& parent, const std::string& type) {
  const auto named = [&](size_t at) { return t[at].kind == TToken::Name && t[at].value == type; };
  if (open >= 2 && t[open - 1].kind == TToken::Name && named(open - 2)) return true;
  if (open >= 3 && t[open - 1].kind == TToken::Assign && t[open - 2].kind == TToken::Name && named(open - 3))
    return true;
  for (size_t brace = open; brace > 0 && (t[brace - 1].value == "{" || t[brace - 1].value == ",");) {
    const auto up = parent.find(brace);
    if (up == parent.end()) return false;
    brace = up->second;
    for (size_t k = brace; k-- > 0;) {
      if (t[k].kind == TToken::End || t[k].value == "{" || t[k].value == "}") break;
      if (named(k)) return true;
    }
  }
  return false;
}

// --- Choices on the interface language ----------------------------------------------------

// A text chosen by the interface language, as each language reads it (0 English,
// 1 simplified, 2 traditional): one text, or the items of a list the choice gives.
struct TLanguageChoice {
  std::string file;
  int line;
  std::string helper;  // the two-text helper called, or empty for a choice `language == 1 ? a : b`
  std::array<std::vector<std::string>, 3> texts;
  bool englishOnly = false;  // a pair kept for later: only its English text is known to be shown
};

// The `:` matching the `?` at `question`, and the end of the choice's last arm.
std::pair<size_t, size_t> ChoiceArms(const std::vector<TToken>& t, size_t question, size_t limit) {
  size_t colon = limit;
  int depth = 0;
  int pending = 0;
  for (size_t k = question + 1; k < limit; ++k) {
    if (t[k].kind == TToken::Literal) continue;
    const std::string& v = t[k].value;
    if (v == "(" || v == "{" || v == "[") ++depth;
    if (v == ")" || v == "}" || v == "]") {
      if (depth == 0) return {colon, k};
      --depth;
    }
    if (depth != 0) continue;
    if (v == "?") ++pending;
    if (v == ":") {
      if (pending == 0 && colon != limit) return {colon, k};
      if (pending == 0) {
        colon = k;
      } else {
        --pending;
      }
    }
    if ((v == "," || t[k].kind == TToken::End) && colon != limit) return {colon, k};
    if (v == "," || t[k].kind == TToken::End) return {limit, k};
  }
  return {colon, limit};
}

// The texts [begin, end) gives the interface language: literals, a list of literals, or a
// choice (on the language, or on anything else: then both arms' texts).
std::optional<std::vector<std::string>> ChoiceTexts(const std::vector<TToken>& t, size_t begin, size_t end,
                                                    int language) {
  while (begin < end && t[begin].kind == TToken::Open && Closing(t, begin) == end - 1) {
    ++begin;
    --end;
  }
  if (begin >= end) return std::nullopt;
  int depth = 0;
  for (size_t k = begin; k < end; ++k) {
    if (t[k].kind == TToken::Literal) continue;
    const std::string& v = t[k].value;
    if (v == "(" || v == "{" || v == "[") ++depth;
    if (v == ")" || v == "}" || v == "]") --depth;
    if (depth != 0 || v != "?") continue;
    const auto [colon, last] = ChoiceArms(t, k, end);
    if (colon >= end) return std::nullopt;
    const auto first = ChoiceTexts(t, k + 1, colon, language);
    const auto second = ChoiceTexts(t, colon + 1, last, language);
    if (const auto value = CLanguageCondition::Read(t, begin, k)) return (*value)[size_t(language)] ? first : second;
    if (!first || !second) return std::nullopt;
    std::vector<std::string> both = *first;
    both.insert(both.end(), second->begin(), second->end());
    return both;
  }
  if (const auto text = LiteralItem(t, {begin, end})) return std::vector<std::string>{*text};
  if (t[end - 1].value != "}") return std::nullopt;
  const size_t open = Opening(t, end - 1);
  for (size_t k = begin; k < open; ++k)
    if (t[k].kind == TToken::Literal) return std::nullopt;
  std::vector<std::string> items;
  for (const auto& item : Items(t, open, end - 1)) {
    const auto text = LiteralItem(t, item);
    if (!text) return std::nullopt;
    items.push_back(*text);
  }
  return items;
}

bool AnyChinese(const std::array<std::vector<std::string>, 3>& texts) {
  for (const auto& list : texts)
    for (const std::string& text : list)
      if (res::script_test::HasChinese(text)) return true;
  return false;
}

// One branch of an `if` on the language: `return text;` or `name = text;`, braced or not.
struct TIfBranch {
  std::string target;  // "return" or the name assigned
  size_t begin;        // the text's tokens
  size_t end;
  size_t next;  // the token after the branch
};

std::optional<TIfBranch> IfBranch(const std::vector<TToken>& t, size_t k) {
  const bool braced = k < t.size() && t[k].value == "{";
  size_t j = braced ? k + 1 : k;
  if (j + 1 >= t.size() || t[j].kind != TToken::Name) return std::nullopt;
  std::string target;
  if (t[j].value == "return") {
    target = "return";
    ++j;
  } else if (t[j + 1].kind == TToken::Assign) {
    target = t[j].value;
    j += 2;
  } else {
    return std::nullopt;
  }
  size_t end = j;
  while (end < t.size() && t[end].kind != TToken::End) ++end;
  size_t next = end + 1;
  if (braced) {
    if (next >= t.size() || t[next].value != "}") return std::nullopt;
    ++next;
  }
  if (next > t.size()) return std::nullopt;
  return TIfBranch{target, j, end, next};
}

// A choice written as statements: `if (language == 1) x = a; else x = b;` (braced or
// not, with `else if`), or `if (language == 1) return a; if (language == 2) return b;
// return c;`. The conditions and their texts, and the text of every other language.
struct TIfChain {
  std::vector<std::pair<CLanguageCondition::TValue, TIfBranch>> arms;
  TIfBranch otherwise;
};

std::optional<TIfChain> IfChain(const std::vector<TToken>& t, size_t k) {
  TIfChain chain;
  size_t at = k;
  while (at + 1 < t.size() && t[at].value == "if" && t[at + 1].kind == TToken::Open) {
    const size_t close = Closing(t, at + 1);
    const auto value = CLanguageCondition::Read(t, at + 2, close);
    const auto branch = value ? IfBranch(t, close + 1) : std::nullopt;
    if (!branch || (!chain.arms.empty() && branch->target != chain.arms.front().second.target)) return std::nullopt;
    chain.arms.emplace_back(*value, *branch);
    at = branch->next;
    const std::string& target = branch->target;
    if (at + 1 < t.size() && t[at].value == "else") {
      if (t[at + 1].value == "if") {
        ++at;
        continue;
      }
      const auto last = IfBranch(t, at + 1);
      if (!last || last->target != target) return std::nullopt;
      chain.otherwise = *last;
      return chain;
    }
    if (target != "return" || at >= t.size()) return std::nullopt;
    if (t[at].value == "return") {
      const auto last = IfBranch(t, at);
      if (!last) return std::nullopt;
      chain.otherwise = *last;
      return chain;
    }
  }
  return std::nullopt;
}

// Every choice of literal texts on the interface language in one source.
std::vector<TLanguageChoice> LanguageChoices(const std::string& file, const std::vector<TToken>& t) {
  std::vector<TLanguageChoice> choices;
  size_t handled = 0;  // choices inside one read already are read with it
  for (size_t q = 1; q < t.size(); ++q) {
    if (q < handled || t[q].kind != TToken::Other || t[q].value != "?") continue;
    const size_t begin = ConditionStart(t, q);
    if (!CLanguageCondition::Read(t, begin, q)) continue;
    const size_t end = ChoiceArms(t, q, t.size()).second;
    handled = end;
    TLanguageChoice choice{file, t[q].line, "", {}};
    bool read = true;
    for (int language = 0; language < 3; ++language) {
      const auto texts = ChoiceTexts(t, begin, end, language);
      read = read && texts.has_value();
      if (texts) choice.texts[size_t(language)] = *texts;
    }
    if (read && AnyChinese(choice.texts)) choices.push_back(std::move(choice));
  }
  size_t chainEnd = 0;  // the later `if`s of a chain read already
  for (size_t k = 0; k < t.size(); ++k) {
    if (k < chainEnd || t[k].kind != TToken::Name || t[k].value != "if") continue;
    const std::optional<TIfChain> chain = IfChain(t, k);
    if (!chain) continue;
    chainEnd = chain->otherwise.next;
    TLanguageChoice choice{file, t[k].line, "", {}};
    bool read = true;
    for (int language = 0; language < 3; ++language) {
      const TIfBranch* taken = &chain->otherwise;
      for (const auto& [value, branch] : chain->arms) {
        if (!value[size_t(language)]) continue;
        taken = &branch;
        break;
      }
      const auto texts = ChoiceTexts(t, taken->begin, taken->end, language);
      read = read && texts.has_value();
      if (texts) choice.texts[size_t(language)] = *texts;
    }
    if (read && AnyChinese(choice.texts)) choices.push_back(std::move(choice));
  }
  return choices;
}

// What is wrong with a choice: each language's texts judged side by side, and a Chinese
// interface shown English where the other Chinese interface is not.
std::vector<std::string> ChoiceFaults(const COpenCC& s2t, const COpenCC& t2s, const TLanguageChoice& choice) {
  const auto& [english, simplified, traditional] = choice.texts;
  if (english.size() != simplified.size() || english.size() != traditional.size())
    return {"the languages' lists differ in length"};
  std::vector<std::string> faults;
  if (choice.englishOnly) {
    for (const std::string& text : english)
      if (res::script_test::HasChinese(text)) faults.push_back("Chinese in the English text");
    return faults;
  }
  for (size_t i = 0; i < english.size(); ++i) {
    const bool simplifiedChinese = res::script_test::HasChinese(simplified[i]);
    const bool traditionalChinese = res::script_test::HasChinese(traditional[i]);
    if (simplifiedChinese && !traditionalChinese) faults.push_back("English \"" + traditional[i] + "\" in the traditional text");
    if (!simplifiedChinese && traditionalChinese) faults.push_back("English \"" + simplified[i] + "\" in the simplified text");
    for (const std::string& fault : ThreeTextFaults(s2t, t2s, {simplified[i], traditional[i], english[i]}))
      faults.push_back(fault);
  }
  return faults;
}

class CProgramSources {
 public:
  // The program's own sources below app/.
  CProgramSources() {
    res::source_test::ForEachAppSource([&](const std::string& file, const std::string& text) { Add(file, text); });
  }
  explicit CProgramSources(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [file, text] : files) Add(file, text);
  }

  std::vector<TThreeTextUse> Uses() const {
    std::vector<TThreeTextUse> uses;
    for (const TSource& s : m_sources) Uses(s, uses);
    return uses;
  }

  void Add(const std::string& file, const std::string& text) {
    TSource source{file, res::source_test::Tokens(text), {}, {}};
    source.learned = Learn(source.tokens);
    static const std::regex include("#include \"app/([^\"]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include); it != std::sregex_iterator(); ++it)
      source.includes.insert((*it)[1].str());
    if (file.ends_with(".h")) {
      for (const auto& [name, helper] : source.learned.calls) m_headerCalls[name].emplace_back(file, helper);
      for (const auto& [name, helper] : source.learned.rows) m_headerRows[name].emplace_back(file, helper);
      for (const auto& [name, helper] : source.learned.keys) m_headerKeys[name].emplace_back(file, helper);
      for (const auto& [name, helper] : source.learned.twoTexts) m_headerTwoTexts[name].emplace_back(file, helper);
    }
    m_sources.push_back(std::move(source));
  }

  // Every choice of literal texts on the interface language, and every call of a two-text
  // helper with literals. A helper that looks its Chinese text up in the dialog-text table
  // gives the traditional interface the table's text; one that does not gives it one of
  // its two texts, the English one (`zh ? zhText : enText` with zh for Language 1).
  std::vector<TLanguageChoice> Choices() const {
    std::vector<TLanguageChoice> choices;
    for (const TSource& s : m_sources) {
      const std::vector<TToken>& t = s.tokens;
      for (TLanguageChoice& c : LanguageChoices(s.file, t)) choices.push_back(std::move(c));
      for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (t[k].kind != TToken::Name || t[k + 1].kind != TToken::Open) continue;
        const std::string name = res::source_test::LastPart(t[k].value);
        const TTwoTextHelper* h = Lookup(m_headerTwoTexts, s, name, s.learned.twoTexts);
        if (!h) continue;
        const auto items = Items(t, k + 1, Closing(t, k + 1));
        if (items.size() != h->count) continue;
        const auto chinese = LiteralItem(t, items[h->chinese]);
        const auto english = LiteralItem(t, items[h->english]);
        if (!chinese || !english) continue;
        std::string traditional = *chinese;
        if (h->traditional == TTwoTextHelper::FromTable) traditional = res::DialogText(chinese->c_str(), 2);
        if (h->traditional == TTwoTextHelper::Chosen) traditional = h->chosen == h->english ? *english : *chinese;
        choices.push_back({s.file, t[k].line, name, {{{*english}, {*chinese}, {traditional}}},
                           h->traditional == TTwoTextHelper::Kept});
      }
    }
    return choices;
  }

  // Every key looked up in the dialog-text table with a literal: file, line, key.
  std::vector<std::tuple<std::string, int, std::string>> DialogKeys() const {
    std::vector<std::tuple<std::string, int, std::string>> keys;
    for (const TSource& s : m_sources) {
      const std::vector<TToken>& t = s.tokens;
      for (size_t k = 0; k + 1 < t.size(); ++k) {
        if (t[k].kind != TToken::Name || t[k + 1].kind != TToken::Open) continue;
        std::optional<size_t> index;
        if (IsDialogTextCall(t, k)) {
          index = 0;
        } else if (const TKeyHelper* h =
                       Lookup(m_headerKeys, s, res::source_test::LastPart(t[k].value), s.learned.keys)) {
          index = h->index;
        }
        if (!index) continue;
        const auto items = Items(t, k + 1, Closing(t, k + 1));
        if (*index >= items.size()) continue;
        // Every run of literals in the argument is a key (a choice `a ? "x" : "y"` has two).
        std::string run;
        int depth = 0;
        for (size_t j = items[*index].first; j <= items[*index].second; ++j) {
          if (j < items[*index].second && t[j].kind == TToken::Literal) {
            if (depth == 0) run += t[j].value;
            continue;
          }
          if (j < items[*index].second) depth += t[j].kind == TToken::Open ? 1 : t[j].kind == TToken::Close ? -1 : 0;
          if (!run.empty()) keys.emplace_back(s.file, t[j - 1].line, Unescaped(run));
          run.clear();
        }
      }
    }
    return keys;
  }

 private:
  void Uses(const TSource& s, std::vector<TThreeTextUse>& uses) const {
    const std::vector<TToken>& t = s.tokens;
    std::set<std::string> rowTypes;
    for (const TToken& token : t)
      if (token.kind == TToken::Name && Lookup(m_headerRows, s, token.value, s.learned.rows))
        rowTypes.insert(token.value);
    const auto use = [&](const TThreeTextHelper& h, size_t open, size_t close, const std::string& helper) {
      const auto items = Items(t, open, close);
      // A row may leave its last fields out; a call gives every parameter.
      const size_t needed = *std::max_element(h.slot.begin(), h.slot.end()) + 1;
      if (items.size() > h.count || items.size() < needed) return;
      std::array<std::string, 3> texts;
      for (size_t slot = 0; slot < 3; ++slot) {
        const std::optional<std::string> text = LiteralItem(t, items[h.slot[slot]]);
        if (!text) return;
        texts[slot] = *text;
      }
      uses.push_back({s.file, t[open].line, helper, {texts[0], texts[1], texts[2]}});
    };
    std::vector<size_t> open;         // the brackets open at the token, round and braces
    std::map<size_t, size_t> parent;  // brace -> the brace enclosing it
    for (size_t k = 0; k + 1 < t.size(); ++k) {
      if (t[k].kind == TToken::Name && t[k + 1].kind == TToken::Open) {
        const std::string name = res::source_test::LastPart(t[k].value);
        if (const TThreeTextHelper* h = Lookup(m_headerCalls, s, name, s.learned.calls))
          use(*h, k + 1, Closing(t, k + 1), name);
      }
      if ((t[k].kind == TToken::Close || t[k].value == "}") && !open.empty()) open.pop_back();
      if (t[k].kind == TToken::Open) open.push_back(k);
      if (t[k].kind != TToken::Other || t[k].value != "{") continue;
      for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (t[*it].value != "{") continue;
        parent[k] = *it;
        break;
      }
      // A row given straight to a function that takes the type: Pick({...}, language).
      if (!open.empty() && t[open.back()].kind == TToken::Open && open.back() > 0 &&
          (t[k - 1].kind == TToken::Open || t[k - 1].value == ",")) {
        const auto takes = s.learned.takingRows.find(res::source_test::LastPart(t[open.back() - 1].value));
        if (takes != s.learned.takingRows.end())
          use(*Lookup(m_headerRows, s, takes->second, s.learned.rows), k, Closing(t, k), takes->second);
      }
      open.push_back(k);
      for (const std::string& type : rowTypes) {
        if (RowOf(t, k, parent, type)) use(*Lookup(m_headerRows, s, type, s.learned.rows), k, Closing(t, k), type);
      }
    }
  }

  std::vector<TSource> m_sources;
  THeaderHelpers<TThreeTextHelper> m_headerCalls;
  THeaderHelpers<TThreeTextHelper> m_headerRows;
  THeaderHelpers<TKeyHelper> m_headerKeys;
  THeaderHelpers<TTwoTextHelper> m_headerTwoTexts;
};

// A use whose texts the product fixes as they stand, with the reason.
struct TListedThreeText {
  std::string file;        // below app/
  std::string simplified;  // the use's simplified text
  std::string why;
};

const std::vector<TListedThreeText>& KeptThreeTexts() {
  static const std::vector<TListedThreeText> kept = {
      {"shell/job_contour_edits.cpp", "分块模式下不能打断",
       "the break refusal in block mode shows its simplified wording in the traditional interface too"},
      {"shell/job_contour_edits.cpp", "分块模式下不能组合",
       "the join refusal in block mode shows its simplified wording in the traditional interface too"},
      {"vision/locator_pass.cpp", "双切割头模式下相机数量少于2，不能加工",
       "the dual-head refusal's traditional text is written 雙头 as it stands"},
      {"vision/dialogs/module_dialogs.cpp", "定位点添加",
       "the locate-module window's traditional template takes the simplified template's texts as they stand"},
      {"vision/dialogs/module_dialogs.cpp", "Mark点模块：",
       "the locate-module window's traditional template takes the simplified template's texts as they stand"},
      {"vision/dialogs/module_dialogs.cpp", "添加选择切割孔",
       "the locate-module window's traditional template takes the simplified template's texts as they stand"},
      {"vision/dialogs/module_dialogs.cpp", "添加选择定位孔",
       "the locate-module window's traditional template takes the simplified template's texts as they stand"},
      {"vision/dialogs/module_dialogs.cpp", "删除定位点 ",
       "the locate-module window's traditional template takes the simplified template's texts as they stand"},
      {"vision/dialogs/module_dialogs.cpp", "更新模块",
       "the locate-module window's traditional template takes the simplified template's texts as they stand"},
      {"vision/dialogs/module_dialogs.cpp", "显示未添加模块孔",
       "the locate-module window's traditional template takes the simplified template's texts as they stand"},
      {"vision/dialogs/camera_page.cpp", "当前位置",
       "the camera tab's safe-Z buttons take the simplified template's texts in the traditional window as they stand"},
      {"vision/dialogs/camera_page.cpp", "移动",
       "the camera tab's safe-Z buttons take the simplified template's texts in the traditional window as they stand"},
      {"settings/machine_windows_dialogs.cpp", "发送",
       "the controller console's send button reads 发送 in the traditional template as well, as it stands"},
      {"vision/locator_texts.cpp",
       "平台%d未到达指定位置：\n[相对]目标位置:(%.3f,%.3f) 实际位置:(%.3f,%.3f)\n[绝对]目标位置:(%.3f,%.3f) 实际位置:(%.3f,%.3f)\n"
       "到位偏差:(%.3f,%.3f) 允许公差：[%.3f] 超时时间：[%d] ms\nX:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n"
       "Y2:[%s]\n  PLIM:[%d] NLIM:[%d] INPOS:[%d] EA:[%d] USE:[%d]\n",
       "the camera-axis time-out box's traditional text mixes simplified characters in, as it stands"},
      {"vision/locator_texts.cpp", "理论值：[%d] (%.3f,%.3f)->实际值：(%.3f,%.3f)",
       "the per-mark scale line's traditional text is written with simplified characters as it stands"},
  };
  return kept;
}


bool OnThreeTextList(const std::vector<TListedThreeText>& list, const TThreeTextUse& use) {
  return std::any_of(list.begin(), list.end(), [&](const TListedThreeText& p) {
    return use.file == p.file && use.texts.simplified == p.simplified;
  });
}

// The program's sources, read once for the tests below.
const CProgramSources& AppProgramSources() {
  static const CProgramSources sources;
  return sources;
}

// The keys the sources look up that the dialog-text table lacks: file, line, key.
std::vector<std::tuple<std::string, int, std::string>> MissingDialogKeys(const CProgramSources& sources) {
  std::set<std::string> table;
  for (const auto texts : {&res::DialogTexts, &res::WindowTexts}) {
    std::size_t count = 0;
    const res::TDialogText* entries = texts(&count);
    for (std::size_t i = 0; i < count; ++i) table.insert(entries[i].simplified);
  }
  std::vector<std::tuple<std::string, int, std::string>> missing;
  for (const auto& key : sources.DialogKeys())
    if (!table.count(std::get<2>(key))) missing.push_back(key);
  return missing;
}

// --- Tests -------------------------------------------------------------------------------

TEST(ThreeTextCalls, TheJudgeFindsEachKindOfFault) {
  const COpenCC s2t("s2t.json");
  const COpenCC t2s("t2s.json");
  ASSERT_TRUE(s2t.Ok() && t2s.Ok()) << "OpenCC's s2t and t2s configurations";
  struct TCase {
    TThreeTexts texts;
    const char* fault;  // the start of the one fault expected; empty: sound
  };
  const TCase cases[] = {
      {{"保存失败", "儲存失敗", "Save failed"}, ""},
      {{"轴%d超时：%.2f", "軸%d逾時：%.2f", "Axis %d timed out: %.2f"}, ""},
      {{"Amp1：", "Amp1：", "Amp1:"}, ""},
      {{"第%1块，共%2块", "第%1塊，共%2塊", "Block %1 of %2"}, ""},
      {{"平台1", "平台1", "Platform 1"}, ""},
      // The English and traditional texts swapped.
      {{"保存失败", "Save failed", "儲存失敗"}, "Chinese in the English text"},
      {{"读取%s失败", "讀取失敗", "Cannot read %s"}, "conversions [] in the traditional text"},
      {{"%d%%", "%d%%", "%d%"}, "conversions [%d %%] in the simplified text"},
      {{"第%1块", "第%1塊", "Block %2"}, "numbered arguments of the simplified text"},
      {{"保存失败", "保存失败", "Save failed"}, "simplified 败 in the traditional text"},
      {{"受到干扰", "受到干擾", "Disturbed"}, ""},
      {{"受到干扰", "受到干扰", "Disturbed"}, "simplified 扰 in the traditional text"},
      {{"儲存失敗", "儲存失敗", "Save failed"}, "traditional 儲敗 in the simplified text"},
      {{"Save failed", "儲存失敗", "Save failed!"}, ""},
      {{"Open", "開啟", "Close"}, "no Chinese in the simplified text"},
  };
  for (const TCase& c : cases) {
    const std::vector<std::string> faults = ThreeTextFaults(s2t, t2s, c.texts);
    const std::string shown = c.texts.simplified + " | " + c.texts.traditional + " | " + c.texts.english;
    if (*c.fault == '\0') {
      EXPECT_TRUE(faults.empty()) << shown << ": " << Joined(faults);
    } else {
      EXPECT_TRUE(
          std::any_of(faults.begin(), faults.end(), [&](const std::string& f) { return f.starts_with(c.fault); }))
          << shown << ": " << Joined(faults);
    }
  }
}

TEST(ThreeTextCalls, TheReaderFindsEachKindOfThreeTextUse) {
  const std::string source = R"src(
namespace {
struct TRow {
  int id;
  const char* cn;
  const char* tw;
  const char* en;
};
constexpr TRow kRows[] = {{1, "一", "一", "One"}, {2, "二", "二", "Two"}};
QString Caption(int language, const char* simplified, const char* traditional, const char* english) { return {}; }
QString Row(const TRow& row) { return {}; }
QString PanelText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }
}
void F(int lang) {
  const auto t = [lang](const char* zh, const char* en, const char* tw) { return SelectLangText(lang, zh, en, tw); };
  auto pick = [&](const char* s, const char* t, const char* e) { return Caption(lang, s, t, e); };
  Show(res::SelectLangText(lang, "保存", "Save", "儲存"));
  Show(Caption(lang, "标题", u8"標題", "Title"));
  Show(t("打开", "Open " "file", "開啟"));
  Show(pick("关闭", "關閉", "Close"));
  Show(res::SelectLangText(lang, name, "Save", "儲存"));  // not all literals
  Show(res::DialogText("无法保存"));
  Show(PanelText(ok ? "成功" : "失败"));
  Show(res::DialogText("换行\n", lang));
  for (const char* n : {"甲", "乙", "丙", "丁"}) Show(n);  // no row
  static const std::map<int, TRow> kById = {{7, {8, "七", "七", "Seven"}}};
  Show(Row({9, "九", "九", "Nine"}));
  const char* names[] = {"一", "二", "三", "四"};  // no row
}
)src";
  const TLearned learned = Learn(res::source_test::Tokens(source));
  ASSERT_EQ(learned.rows.count("TRow"), 1u);
  EXPECT_EQ(learned.rows.at("TRow").count, 4u);
  EXPECT_EQ(learned.rows.at("TRow").slot, (std::array<size_t, 3>{1, 2, 3}));
  ASSERT_EQ(learned.calls.count("t"), 1u);
  EXPECT_EQ(learned.calls.at("t").slot, (std::array<size_t, 3>{0, 2, 1}));
  EXPECT_EQ(learned.calls.count("SelectLangText"), 0u) << "a call is no definition";
  const std::string header = R"src(
const char* SelectLangText(int language, const char* simplified, const char* english, const char* traditional);
)src";
  const CProgramSources sources({{"res/string_table.h", header}, {"x.cpp", source}});
  std::vector<std::string> uses;
  for (const TThreeTextUse& u : sources.Uses())
    uses.push_back(u.helper + ":" + u.texts.simplified + "|" + u.texts.traditional + "|" + u.texts.english);
  EXPECT_EQ(uses, (std::vector<std::string>{"TRow:一|一|One", "TRow:二|二|Two", "SelectLangText:保存|儲存|Save",
                                            "Caption:标题|標題|Title", "t:打开|開啟|Open file", "pick:关闭|關閉|Close",
                                            "TRow:七|七|Seven", "TRow:九|九|Nine"}));
  std::vector<std::string> keys;
  for (const auto& [file, line, key] : sources.DialogKeys()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"无法保存", "成功", "失败", "换行\n"}));
}

TEST(ThreeTextCalls, EveryThreeTextCallHoldsEachLanguageInItsSlot) {
  const COpenCC s2t("s2t.json");
  const COpenCC t2s("t2s.json");
  ASSERT_TRUE(s2t.Ok() && t2s.Ok()) << "OpenCC's s2t and t2s configurations";
  ASSERT_TRUE(std::filesystem::is_directory(res::source_test::AppSources()));
  const CProgramSources& sources = AppProgramSources();
  int wrong = 0;
  int kept = 0;
  std::set<std::string> listedSeen;
  const std::vector<TThreeTextUse> uses = sources.Uses();
  for (const TThreeTextUse& use : uses) {
    const std::vector<std::string> faults = ThreeTextFaults(s2t, t2s, use.texts);
    if (faults.empty()) continue;
    if (OnThreeTextList(KeptThreeTexts(), use)) {
      ++kept;
      listedSeen.insert(use.file + "|" + use.texts.simplified);
      continue;
    }
    ++wrong;
    for (const std::string& fault : faults)
      ADD_FAILURE() << use.file << ":" << use.line << " " << use.helper << ": simplified \"" << use.texts.simplified
                    << "\", traditional \"" << use.texts.traditional << "\", English \"" << use.texts.english
                    << "\": " << fault;
  }
  std::printf("three-text calls: %d wrong; %zu calls read, %d allowed\n", wrong, uses.size(), kept);
  // An entry whose use is sound now, or gone, is stale.
  for (const TListedThreeText& p : KeptThreeTexts())
    EXPECT_TRUE(listedSeen.count(p.file + "|" + p.simplified)) << p.file << ": " << p.simplified;
  EXPECT_GT(uses.size(), 1000u);
}

TEST(ThreeTextCalls, AKeyMissingFromTheDialogTableIsFound) {
  const std::string source = R"src(
QString CleanText(const char* simplified) { return QString::fromUtf8(res::DialogText(simplified)); }
void F() {
  Show(res::DialogText("线程开启失败！"));
  Show(res::DialogText("线程开起失败！"));  // a slip of the key
  Show(CleanText("线程开启失败"));
}
)src";
  const CProgramSources sources({{"x.cpp", source}});
  std::vector<std::string> missing;
  for (const auto& [file, line, key] : MissingDialogKeys(sources)) missing.push_back(key);
  EXPECT_EQ(missing, (std::vector<std::string>{"线程开起失败！", "线程开启失败"}));
}

TEST(ThreeTextCalls, EveryDialogTextKeyIsInTheTable) {
  const CProgramSources& sources = AppProgramSources();
  const auto missing = MissingDialogKeys(sources);
  for (const auto& [file, line, key] : missing)
    ADD_FAILURE() << file << ":" << line << " \"" << key << "\" is no key of the dialog-text table";
  const size_t keys = sources.DialogKeys().size();
  std::printf("dialog text keys: %zu missing; %zu keys read\n", missing.size(), keys);
  EXPECT_GT(keys, 100u);
}

// A choice on the language the product fixes as it stands, by its file and its
// simplified text, with the reason.
struct TListedChoice {
  std::string file;        // below app/
  std::string simplified;  // the first text the choice gives Language 1
  std::string why;
};

const std::vector<TListedChoice>& KeptChoices() {
  static const std::vector<TListedChoice> kept = {
      {"shell/frame_ribbon.cpp", "打开激光器",
       "the laser switch reads its own caption: \"when the caption is not \"打开激光器\" it runs the dialog's "
       "switch-off steps\", so the caption is the same in every language"},
      {"settings/global_para_page.cpp", "%（建议设置在0.12%以内）",
       "the scale limit's hint after its percent unit, \"hint \"（建议设置在0.12%以内）\" / \"0.12%\"\": a shown "
       "text, no format, so its % signs convert nothing"},
      {"settings/scanner_cali.cpp", "\n最大偏差:X(%d)=%.3f, Y(%d)=%.3f\n",
       "the measured row's largest offsets are logged in Chinese for the simplified interface only, in English "
       "for the other two"},
  };
  return kept;
}


std::string ChoiceKey(const TLanguageChoice& c) {
  return c.file + "|" + (c.texts[1].empty() ? std::string() : c.texts[1].front());
}

bool OnChoiceList(const std::vector<TListedChoice>& list, const TLanguageChoice& c) {
  return std::any_of(list.begin(), list.end(), [&](const TListedChoice& p) { return ChoiceKey(c) == p.file + "|" + p.simplified; });
}

std::string Shown(const TLanguageChoice& c) {
  std::string out;
  for (const size_t language : {1u, 2u, 0u}) out += (out.empty() ? "" : " | ") + Joined(c.texts[language]);
  return out;
}

TEST(LanguageChoices, TheReaderFindsEachKindOfChoiceAndItsFaults) {
  const COpenCC s2t("s2t.json");
  const COpenCC t2s("t2s.json");
  ASSERT_TRUE(s2t.Ok() && t2s.Ok()) << "OpenCC's s2t and t2s configurations";
  const std::string source = R"src(
const char* GlobalPageText(int language, const char* zh, const char* en) {
  return language == 1 || language == 2 ? res::DialogText(zh, language) : en;
}
void F(int language, const TRules& m_rules, bool conveyor) {
  Show(language == 1 ? "中文" : "English");
  Show(m_rules.Language() == 1 ? "启用" : "Enable");
  const bool zh = m_rules->Language() == 1;
  Show(zh ? "填充图形" : "Fill pattern");
  const bool chinese = language == 1 || language == 2;
  Show(chinese ? "常用功能" : "Common");
  Show(chinese ? "报警信息" : "Alarm");
  Show(QString::fromUtf8(language == 1 ? "设备参数" : language == 2 ? "裝置引數" : "Device Parameter"));
  Show(m_params.Settings.Info.Language == 1 ? "图层%d" : Info.Language == 2 ? "圖層%d" : "Layer");
  Show(m_nLanguage != 0 ? "板子厚度:" : "板子厚度:");
  Show(zh ? std::vector<const char*>{"线段", "圆形"} : std::vector<const char*>{"Line", "Circle"});
  Show(language == 1 ? (g ? "功率2" : "功率1") : language == 2 ? (g ? "功率2" : "功率1") : (g ? "Power 2" : "Power 1"));
  Show(conveyor ? "上料完成" : "Load finish");  // no language choice
  Show(language == 1 ? "qtbase_zh_CN" : "qtbase_zh_TW");  // no text
  Show(language == 1 ? name : "English");  // not all literals
  auto button = [&](int id, const char* zhText, const char* enText) { return Make(id, zh ? zhText : enText); };
  button(1, "解锁", "Unlock");
  Show(GlobalPageText(language, "关闭光闸", "Shutter off"));
  Show(GlobalPageText(language, "关闭光闸", "关闭光闸"));
  Show(GlobalPageText(language, "关闭", "Close"));  // no key of the table
  Rows({Row(1, "Mark", "Mark层"), Row(2, "图层", "Layer")});
  std::string fourth;
  if (language == 1) {
    fourth = two ? "双头切割参数" : "卷料参数";
  } else {
    fourth = two ? "Double cut parameter" : "Cap parameter";
  }
  if (language == 1) fourth = "甲"; else if (language == 2) fourth = "甲"; else fourth = "A";
  if (conveyor) fourth = "上料"; else fourth = "Load";  // no language choice
}
const char* Fourth(int language) {
  if (language == 1) return "卷料参数";
  if (language == 2) return "卷料參數";
  return "Cap parameter";
}
TRow Row(int id, const char* english, const char* chinese) { return {id, english, chinese}; }
)src";
  const CProgramSources sources({{"x.cpp", source}});
  std::vector<std::string> read;
  for (const TLanguageChoice& c : sources.Choices()) {
    const std::vector<std::string> faults = ChoiceFaults(s2t, t2s, c);
    read.push_back(c.helper + ":" + Shown(c) + (faults.empty() ? "" : " -> " + faults.front()));
  }
  EXPECT_EQ(read, (std::vector<std::string>{
                      ":[中文] | [English] | [English] -> English \"English\" in the traditional text",
                      ":[启用] | [Enable] | [Enable] -> English \"Enable\" in the traditional text",
                      ":[填充图形] | [Fill pattern] | [Fill pattern] -> English \"Fill pattern\" in the traditional text",
                      ":[常用功能] | [常用功能] | [Common]",
                      ":[报警信息] | [报警信息] | [Alarm] -> simplified 报 in the traditional text (traditional: 報警信息)",
                      ":[设备参数] | [裝置引數] | [Device Parameter]",
                      ":[图层%d] | [圖層%d] | [Layer] -> conversions [%d] in the simplified text, [] in the English one",
                      ":[板子厚度:] | [板子厚度:] | [板子厚度:] -> Chinese in the English text",
                      ":[线段 圆形] | [Line Circle] | [Line Circle] -> English \"Line\" in the traditional text",
                      ":[功率2 功率1] | [功率2 功率1] | [Power 2 Power 1]",
                      ":[双头切割参数 卷料参数] | [Double cut parameter Cap parameter] | [Double cut parameter Cap "
                      "parameter] -> English \"Double cut parameter\" in the traditional text",
                      ":[甲] | [甲] | [A]",
                      ":[卷料参数] | [卷料參數] | [Cap parameter]",
                      "button:[解锁] | [Unlock] | [Unlock] -> English \"Unlock\" in the traditional text",
                      "GlobalPageText:[关闭光闸] | [關閉光閘] | [Shutter off]",
                      "GlobalPageText:[关闭光闸] | [關閉光閘] | [关闭光闸] -> Chinese in the English text",
                      "GlobalPageText:[关闭] | [关闭] | [Close] -> simplified 关闭 in the traditional text (traditional: 關閉)",
                      "Row:[Mark层] | [Mark层] | [Mark]",
                      "Row:[Layer] | [Layer] | [图层] -> Chinese in the English text",
                  }));
}

TEST(LanguageChoices, EveryChoiceOnTheLanguageGivesEachLanguageItsOwnText) {
  const COpenCC s2t("s2t.json");
  const COpenCC t2s("t2s.json");
  ASSERT_TRUE(s2t.Ok() && t2s.Ok()) << "OpenCC's s2t and t2s configurations";
  const std::vector<TLanguageChoice> choices = AppProgramSources().Choices();
  int wrong = 0;
  int kept = 0;
  std::set<std::string> listedSeen;
  for (const TLanguageChoice& c : choices) {
    const std::vector<std::string> faults = ChoiceFaults(s2t, t2s, c);
    if (faults.empty()) continue;
    if (OnChoiceList(KeptChoices(), c)) {
      ++kept;
      listedSeen.insert(ChoiceKey(c));
      continue;
    }
    ++wrong;
    for (const std::string& fault : faults)
      ADD_FAILURE() << c.file << ":" << c.line << " " << (c.helper.empty() ? "choice" : c.helper)
                    << " (simplified | traditional | English) " << Shown(c) << ": " << fault;
  }
  std::printf("language choices: %d wrong; %zu choices read, %d allowed\n", wrong, choices.size(), kept);
  for (const TListedChoice& p : KeptChoices())
    EXPECT_TRUE(listedSeen.count(p.file + "|" + p.simplified)) << p.file << ": " << p.simplified;
  EXPECT_GT(choices.size(), 20u);
}

}  // namespace
