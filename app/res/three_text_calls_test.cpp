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

// A helper taking the three texts as parameters (or a row type holding them as fields).
struct TThreeTextHelper {
  size_t count;                // parameters or fields
  std::array<size_t, 3> slot;  // where simplified, traditional and English stand
};

// A helper that looks its parameter up in the dialog-text table.
struct TKeyHelper {
  size_t index;
};

struct TLearned {
  std::map<std::string, TThreeTextHelper> calls;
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
    if (t[body].value != "{") continue;
    const size_t end = Closing(t, body);
    for (size_t j = body; j + 3 < end; ++j) {
      if (!IsDialogTextCall(t, j) || t[j + 2].kind != TToken::Name) continue;
      if (t[j + 3].value != "," && t[j + 3].kind != TToken::Close) continue;
      const auto at = std::find(parameters.begin(), parameters.end(), t[j + 2].value);
      if (at != parameters.end()) learned.keys[name] = {static_cast<size_t>(at - parameters.begin())};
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
    }
    m_sources.push_back(std::move(source));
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
  };
  return kept;
}

// Faulty uses in files being reworked now, each with its fault: mended there, then
// dropped from this list.
const std::vector<TListedThreeText>& PendingInFilesBeingReworked() {
  static const std::vector<TListedThreeText> pending = {};
  return pending;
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
  int pending = 0;
  std::set<std::string> listedSeen;
  const std::vector<TThreeTextUse> uses = sources.Uses();
  for (const TThreeTextUse& use : uses) {
    const std::vector<std::string> faults = ThreeTextFaults(s2t, t2s, use.texts);
    if (faults.empty()) continue;
    const bool isKept = OnThreeTextList(KeptThreeTexts(), use);
    if (isKept || OnThreeTextList(PendingInFilesBeingReworked(), use)) {
      ++(isKept ? kept : pending);
      listedSeen.insert(use.file + "|" + use.texts.simplified);
      continue;
    }
    ++wrong;
    for (const std::string& fault : faults)
      ADD_FAILURE() << use.file << ":" << use.line << " " << use.helper << ": simplified \"" << use.texts.simplified
                    << "\", traditional \"" << use.texts.traditional << "\", English \"" << use.texts.english
                    << "\": " << fault;
  }
  std::printf("three-text calls: %d wrong; %zu calls read, %d allowed, %d pending in files being reworked\n", wrong,
              uses.size(), kept, pending);
  // An entry whose use is sound now, or gone, is stale.
  for (const auto* list : {&KeptThreeTexts(), &PendingInFilesBeingReworked()}) {
    for (const TListedThreeText& p : *list)
      EXPECT_TRUE(listedSeen.count(p.file + "|" + p.simplified)) << p.file << ": " << p.simplified;
  }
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

}  // namespace
