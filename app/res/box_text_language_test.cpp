// Every message box of the operator program speaks the interface language. A box whose
// text is a fixed literal (Chinese characters, or an English word) shows the same words
// to every operator, so the Chinese operator reads English and the English one Chinese.
// This reads the program's own sources and fails on every box call that passes such a
// literal, except the few texts the product fixes in one language for all interfaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/res/source_reading_test_support.h"

namespace {

namespace fs = std::filesystem;
using res::source_test::AppSources;
using res::source_test::ForEachAppSource;
using res::source_test::LastPart;
using res::source_test::Tokens;
using res::source_test::TToken;

// Calls that put their text in a message box (or a box's caption) in front of the
// operator.
const std::set<std::string>& BoxCalls() {
  static const std::set<std::string> calls = {
      "Ask", "AskYesNo", "AskQuestion", "Message", "Notice", "Tell", "ShowDeviceMessage", "ShowAlarm", "ShowNotice",
      "ShowMessage", "showMessage", "FiberWarning", "information", "warning", "critical", "question", "MessageBox",
      "AfxMessageBox",
      // The program's own box wrappers and the input dialogs' labels.
      "Box", "ShowBox", "ReelBox", "CapBox", "AlarmBox", "Show", "getText", "getItem", "getInt", "getDouble",
      // Sinks the windows hand their boxes and progress texts to.
      "m_sink", "sink", "report", "ShowText"};
  return calls;
}

// Calls that hand a literal on unchanged: a literal inside them is still fixed text.
const std::set<std::string>& PassThroughCalls() {
  static const std::set<std::string> calls = {"string",  "Format",         "FormatC", "fromUtf8", "fromLatin1",
                                              "QString", "QStringLiteral", "arg",     "tr",       "QLatin1String"};
  return calls;
}

// A text the product shows in one language for every interface, with the reason.
struct TFixedBoxText {
  const char* file;  // below app/
  const char* text;
  const char* reason;
};

constexpr TFixedBoxText kFixedBoxTexts[] = {
    {"vision/dialogs/aoi_dialog.cpp", "AOI客户端创建失败!",
     "the AOI window exists in simplified Chinese only; its reconnect refusal is its caption as it stands"},
    {"shell/split_block_dialog.cpp", "当前块宽度值（ %gmm ）大于最大宽度值（ %gmm）.",
     "the split window's two edit-change messages are the same in every language"},
    {"shell/split_block_dialog.cpp", "当前块高度值（ %gmm ）大于最大允许高度值（ %gmm）!",
     "the split window's two edit-change messages are the same in every language"},
    {"settings/machine_test_dialogs.cpp", "当前正处于加工状态,不能关闭窗口",
     "the cut-test window's refusal to close is one literal, the same in every language"},
    {"vision/locator_dual_head.cpp", "未识别完成，不能计算识别结果",
     "the mark fit's refusal is one text for all languages"},
    {"vision/locator_results.cpp", "未识别完成，不能计算识别结果",
     "the mark fit's refusal is one text for all languages"},
    {"settings/laser_operations.cpp", "POWER MUST BETWEEN 0% AND 100% !",
     "the laser power check's messages are the same in every language"},
    {"factory/mcc_log_dialog.cpp", "Click Yes (y) to soft restart the control board, click No (n) to exit",
     "string 555 is the same English text in all three languages"},
    {"settings/scanner_settings.cpp",
     "EdgeLevel must be smaller than twice the PolygonDelay,otherwise it has no effect!",
     "the scanner delays' check messages are fixed texts, the same in every language"},
    {"motion/scanlab_rtc5.cpp", "load_program_file==%u", "the scan card library's call and its result code"},
    {"motion/scanlab_rtc5.cpp", "load_correction_file==%u", "the scan card library's call and its result code"},
    {"shell/custom_split_dialog.cpp", "OK", "the custom split's texts without a number are the same in every language"},
    {"shell/custom_split_dialog.cpp", "NG", "the custom split's texts without a number are the same in every language"},
    {"shell/custom_split_dialog.cpp", "已经是块模式，不能再预分块",
     "the custom split's texts without a number are the same in every language"},
    {"shell/custom_split_dialog.cpp", "已经存在分块线，不能再预分块",
     "the custom split's texts without a number are the same in every language"},
    {"vision/locator_repeat.cpp", "平台1已达到抛出定位失败板数量！",
     "the rejected-panel limit's box is one text for all languages"},
    {"vision/locator_repeat.cpp", "平台2已达到抛出定位失败板数量！",
     "the rejected-panel limit's box is one text for all languages"},
    {"editing/manual_split.cpp", "已经有分块不能进行一键分块",
     "the manual split's hard-coded messages show in this wording whatever the language"},
    {"editing/manual_split.cpp", "只适用于手动分块模式",
     "the manual split's hard-coded messages show in this wording whatever the language"},
    {"editing/reduce_expand.cpp", "不支持涨缩的数据",
     "the scale refusal shows this wording whatever the interface language"},
    {"vision/locator.cpp", "启动定位线程失败，请及时处理！",
     "the failed start of the locating worker shows one text for all languages"},
    {"lines/dual_platform_workers.cpp", "启动定位线程失败，请及时处理！",
     "the failed start of the locating worker shows one text for all languages"},
};

// Words an operator reads: a Chinese character, or two Latin letters in a row outside
// printf conversions and escapes. "Corvane", the product's name, is the same everywhere.
bool HasWords(std::string text) {
  if (text == "Corvane") return false;
  static const std::regex conversion(R"(%[-+ #0-9.*]*(hh|h|ll|l|L|z|j|t)?[a-zA-Z]|\\[a-z])");
  text = std::regex_replace(text, conversion, " ");
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0xE4 && b <= 0xE9) return true;  // U+4000..U+9FFF: CJK ideographs
    if (i + 1 < text.size() && std::isalpha(b) && std::isalpha(static_cast<unsigned char>(text[i + 1]))) return true;
  }
  return false;
}

struct TFound {
  std::string file;
  int line;
  std::string call;
  std::string text;
};

// What the whole program tells the reader of one file: worded constants its headers
// declare, and functions that give back a worded text they build.
struct TProgramTexts {
  std::map<std::string, std::string> constants;
  std::map<std::string, std::string> textFunctions;
  // Functions that write a worded text to an out-parameter (`*message = "..."`).
  std::map<std::string, std::string> outTexts;
};

// A file name or a path is a name, not words: it reads the same in every language.
bool IsFileName(const std::string& text) {
  static const std::regex file(R"(.*\\.*|.*\.[A-Za-z]{2,4}$)");
  return std::regex_match(text, file);
}

bool IsOther(const TToken& t, const char* value) { return t.kind == TToken::Other && t.value == value; }

// Where the expression starting at `from` ends: its `;`, or the `,`, `)` or brace that
// closes the list it stands in.
size_t ExpressionEnd(const std::vector<TToken>& tokens, size_t from) {
  int depth = 0;
  for (size_t j = from; j < tokens.size(); ++j) {
    const TToken& t = tokens[j];
    if (t.kind == TToken::Open) ++depth;
    if (t.kind == TToken::Close && depth-- == 0) return j;
    if (t.kind == TToken::End) return j;
    if (depth == 0 && (IsOther(t, ",") || IsOther(t, "{") || IsOther(t, "}"))) return j;
  }
  return tokens.size();
}

// The worded text an expression builds from a literal or a known constant at its own
// level (joined with `+`, or inside calls that hand text on, such as QString::arg); a
// literal inside any other call is that call's business. Empty when there is none.
std::string BuiltText(const std::vector<TToken>& tokens, size_t from, size_t to,
                      const std::map<std::string, std::string>& names) {
  std::vector<std::string> calls;
  for (size_t j = from; j < to; ++j) {
    const TToken& t = tokens[j];
    if (t.kind == TToken::Open) {
      calls.push_back(j > from && tokens[j - 1].kind == TToken::Name ? LastPart(tokens[j - 1].value) : "");
    } else if (t.kind == TToken::Close) {
      if (!calls.empty()) calls.pop_back();
    } else if (t.kind == TToken::Literal || t.kind == TToken::Name) {
      const bool own = std::all_of(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.empty() || PassThroughCalls().count(c); });
      if (!own) continue;
      // A text joined to a file name or a folder is a path.
      if (t.kind == TToken::Literal && IsFileName(t.value)) return "";
      if (t.kind == TToken::Name && std::regex_search(LastPart(t.value), std::regex("(Folder|Dir|Path)$"))) return "";
      if (t.kind == TToken::Literal && HasWords(t.value)) return t.value;
      if (t.kind == TToken::Name && (j + 1 >= to || tokens[j + 1].kind != TToken::Open)) {
        const auto it = names.find(t.value);
        if (it != names.end()) return it->second;
      }
    }
  }
  return "";
}

size_t Matching(const std::vector<TToken>& tokens, size_t open, TToken::EKind up, TToken::EKind down,
                const char* upValue = nullptr, const char* downValue = nullptr) {
  int depth = 0;
  for (size_t j = open; j < tokens.size(); ++j) {
    const TToken& t = tokens[j];
    if (t.kind == up && (!upValue || t.value == upValue)) ++depth;
    if (t.kind == down && (!downValue || t.value == downValue) && --depth == 0) return j;
  }
  return tokens.size();
}

// A function or lambda with a body: its name, its parameters' names and its body's tokens.
struct TBody {
  std::string name;
  std::vector<std::string> params;
  size_t begin;  // the body's `{`
  size_t end;    // its `}`
};

std::vector<TBody> Bodies(const std::vector<TToken>& tokens) {
  static const std::set<std::string> notFunctions = {"if", "while", "for", "switch", "catch", "return", "sizeof",
                                                     "decltype", "alignof", "static_assert", "noexcept"};
  static const std::set<std::string> afterParams = {"const", "override", "noexcept", "mutable", "final"};
  std::vector<TBody> bodies;
  for (size_t p = 1; p < tokens.size(); ++p) {
    if (tokens[p].kind != TToken::Open) continue;
    std::string name;
    // A function's name follows its type or its class; a member's in a constructor's
    // list follows a `:` or a `,`.
    const bool typed = p >= 2 && (tokens[p - 2].kind == TToken::Name || IsOther(tokens[p - 2], "*") ||
                                  IsOther(tokens[p - 2], "&") || IsOther(tokens[p - 2], ">") ||
                                  tokens[p - 1].value.find("::") != std::string::npos);
    if (tokens[p - 1].kind == TToken::Name && typed && !notFunctions.count(tokens[p - 1].value)) {
      name = LastPart(tokens[p - 1].value);
    } else if (IsOther(tokens[p - 1], "]")) {
      // A lambda kept in a name: `auto fail = [&](...) {`.
      size_t b = p - 1;
      while (b > 0 && !IsOther(tokens[b], "[")) --b;
      if (b >= 2 && tokens[b - 1].kind == TToken::Assign && tokens[b - 2].kind == TToken::Name)
        name = tokens[b - 2].value;
    }
    if (name.empty()) continue;
    const size_t q = Matching(tokens, p, TToken::Open, TToken::Close);
    size_t b = q + 1;
    while (b < tokens.size() && tokens[b].kind == TToken::Name && afterParams.count(tokens[b].value)) ++b;
    if (b + 1 < tokens.size() && IsOther(tokens[b], "-") && IsOther(tokens[b + 1], ">")) {
      b += 2;
      while (b < tokens.size() && (tokens[b].kind == TToken::Name || IsOther(tokens[b], "&") ||
                                   IsOther(tokens[b], "*") || IsOther(tokens[b], "<") || IsOther(tokens[b], ">")))
        ++b;
    }
    if (b >= tokens.size() || !IsOther(tokens[b], "{")) continue;
    TBody body{name, {}, b, Matching(tokens, b, TToken::Other, TToken::Other, "{", "}")};
    // Each parameter's name is its last name before its default value or its end.
    std::string last;
    bool defaulted = false;
    int depth = 0;
    for (size_t j = p + 1; j <= q; ++j) {
      const TToken& t = tokens[j];
      if (t.kind == TToken::Open) ++depth;
      if (t.kind == TToken::Close && j < q) --depth;
      if (depth == 0 && (j == q || IsOther(t, ","))) {
        if (!last.empty()) body.params.push_back(last);
        last.clear();
        defaulted = false;
      } else if (depth == 0 && t.kind == TToken::Assign) {
        defaulted = true;
      } else if (depth == 0 && !defaulted && t.kind == TToken::Name) {
        last = t.value;
      }
    }
    bodies.push_back(body);
  }
  return bodies;
}

// A box call, or the file's own wrapper of a box with the places of its parameters that
// reach the box (kAnyPlace for the box calls themselves).
constexpr int kAnyPlace = -1;
using TBoxes = std::map<std::string, std::set<int>>;

bool ShowsPlace(const TBoxes& boxes, const std::string& call, int place) {
  const auto it = boxes.find(call);
  return it != boxes.end() && (it->second.count(kAnyPlace) || it->second.count(place));
}

// The file's own wrappers of a box: a function or a lambda that hands one of its
// parameters to a box call (`auto fail = [&](const std::string& text) { ShowAlarm(text); }`).
TBoxes BoxWrappers(const std::vector<TToken>& tokens) {
  TBoxes boxes;
  for (const std::string& call : BoxCalls()) boxes[call] = {kAnyPlace};
  const std::vector<TBody> bodies = Bodies(tokens);
  for (bool grown = true; grown;) {
    grown = false;
    for (const TBody& body : bodies) {
      if (BoxCalls().count(body.name)) continue;
      for (size_t j = body.begin; j + 1 < body.end; ++j) {
        if (tokens[j].kind != TToken::Name || tokens[j + 1].kind != TToken::Open || !boxes.count(LastPart(tokens[j].value)))
          continue;
        const std::string call = LastPart(tokens[j].value);
        const size_t close = Matching(tokens, j + 1, TToken::Open, TToken::Close);
        // The parameter is the box's text itself, not a slot of a call that picks a language.
        std::vector<std::string> inner;
        int place = 0;
        for (size_t a = j + 2; a < close; ++a) {
          if (tokens[a].kind == TToken::Open)
            inner.push_back(tokens[a - 1].kind == TToken::Name ? LastPart(tokens[a - 1].value) : "");
          if (tokens[a].kind == TToken::Close && !inner.empty()) inner.pop_back();
          if (inner.empty() && IsOther(tokens[a], ",")) ++place;
          const bool own = std::all_of(inner.begin(), inner.end(),
                                       [](const std::string& c) { return c.empty() || PassThroughCalls().count(c); });
          if (!own || tokens[a].kind != TToken::Name || !ShowsPlace(boxes, call, place)) continue;
          const auto param = std::find(body.params.begin(), body.params.end(), tokens[a].value);
          if (param == body.params.end()) continue;
          grown = boxes[body.name].insert(static_cast<int>(param - body.params.begin())).second || grown;
        }
      }
    }
  }
  return boxes;
}

// Gathers what one file tells the others: a header's worded constants outside any
// function, and functions (anywhere) that return a text built from a worded literal.
void GatherProgramTexts(const std::string& source, const std::string& file, TProgramTexts& program) {
  const std::vector<TToken> tokens = Tokens(source);
  const std::vector<TBody> bodies = Bodies(tokens);
  std::vector<bool> inside(tokens.size() + 1, false);
  for (const TBody& body : bodies) {
    for (size_t j = body.begin; j <= body.end && j < tokens.size(); ++j) inside[j] = true;
    if (body.name == "operator") continue;
    // A function that chooses by the language gives the operator's language.
    bool chooses = false;
    for (size_t j = body.begin; j < body.end; ++j) {
      chooses = chooses || (tokens[j].kind == TToken::Name && (tokens[j].value.find("anguage") != std::string::npos ||
                                                               LastPart(tokens[j].value) == "SelectLangText"));
    }
    if (chooses) continue;
    for (size_t j = body.begin; j + 2 < body.end; ++j) {
      const bool statementStart = tokens[j - 1].kind == TToken::End || tokens[j - 1].kind == TToken::Close ||
                                  IsOther(tokens[j - 1], "{") || IsOther(tokens[j - 1], "}");
      if (IsOther(tokens[j], "*") && statementStart && tokens[j + 1].kind == TToken::Name &&
          tokens[j + 2].kind == TToken::Assign &&
          std::find(body.params.begin(), body.params.end(), tokens[j + 1].value) != body.params.end()) {
        const std::string text = BuiltText(tokens, j + 3, ExpressionEnd(tokens, j + 3), program.constants);
        if (!text.empty()) program.outTexts[body.name] = text;
      }
      if (tokens[j].kind != TToken::Name || tokens[j].value != "return") continue;
      const std::string text = BuiltText(tokens, j + 1, ExpressionEnd(tokens, j + 1), program.constants);
      if (!text.empty()) program.textFunctions[body.name] = text;
    }
  }
  if (!file.ends_with(".h")) return;
  // A class's member default is no constant: its owner sets the shown text.
  std::vector<bool> blocks;
  int classes = 0;
  for (size_t k = 1; k + 2 < tokens.size(); ++k) {
    if (IsOther(tokens[k], "{")) {
      const bool space = tokens[k - 1].value == "namespace" || (k > 1 && tokens[k - 2].value == "namespace") ||
                         (tokens[k - 1].kind == TToken::Literal && tokens[k - 1].value == "C");
      blocks.push_back(!space);
      if (!space) ++classes;
    }
    if (IsOther(tokens[k], "}") && !blocks.empty()) {
      if (blocks.back()) --classes;
      blocks.pop_back();
    }
    if (classes > 0 || inside[k] || tokens[k].kind != TToken::Name || tokens[k + 1].kind != TToken::Assign) continue;
    if (tokens[k + 2].kind == TToken::Literal && HasWords(tokens[k + 2].value))
      program.constants[tokens[k].value] = tokens[k + 2].value;
  }
}

// The fixed texts that reach a box: a literal (or a name holding one) whose nearest
// enclosing call, past the pass-through ones, is a box call or one of the file's own box
// wrappers; one assigned straight to a prompt's text or caption (`notice.text = "..."`)
// or to an out-parameter (`*message = "..."`); and a call to a function that returns a
// built worded text, made inside a box call.
std::vector<TFound> FixedBoxTexts(const std::string& source, const std::string& file,
                                  const TProgramTexts& program = {}) {
  std::vector<TFound> found;
  const std::vector<TToken> tokens = Tokens(source);
  const TBoxes boxes = BoxWrappers(tokens);
  // Names given a worded text (`const char* kBusy = "...";`, `std::string text = "..." + file;`),
  // while their block lasts: such a name passed to a box is the same fixed text. A header's
  // constants last through every file.
  struct TNamed {
    std::string text;
    int depth;
  };
  std::map<std::string, TNamed> named;
  for (const auto& [name, text] : program.constants) named[name] = {text, 0};
  auto texts = [&]() {
    std::map<std::string, std::string> plain;
    for (const auto& [name, n] : named) plain[name] = n.text;
    return plain;
  };
  int depth = 0;
  std::vector<bool> blocks;
  std::vector<std::string> calls;
  std::vector<int> places;  // the argument each open call is at
  bool assigning = false;
  std::string assignedField;
  for (size_t k = 0; k < tokens.size(); ++k) {
    const TToken& t = tokens[k];
    // A namespace's braces hold no block: its constants last to the end of the file.
    if (t.kind == TToken::Other && t.value == "{") {
      const bool space = (k > 0 && tokens[k - 1].value == "namespace") || (k > 1 && tokens[k - 2].value == "namespace");
      blocks.push_back(!space);
      if (!space) ++depth;
    }
    if (t.kind == TToken::Other && t.value == "}" && !blocks.empty()) {
      if (blocks.back()) --depth;
      blocks.pop_back();
      std::erase_if(named, [&](const auto& n) { return n.second.depth > depth; });
    }
    if (k > 0 && k + 2 < tokens.size() && t.kind == TToken::Name && tokens[k + 1].kind == TToken::Assign) {
      const TToken& before = tokens[k - 1];
      const std::string text = BuiltText(tokens, k + 2, ExpressionEnd(tokens, k + 2), texts());
      const bool member = IsOther(before, ".") || IsOther(before, ">");
      const bool statementStart = k < 2 || tokens[k - 2].kind == TToken::End || IsOther(tokens[k - 2], "{") ||
                                  IsOther(tokens[k - 2], "}") || tokens[k - 2].kind == TToken::Close;
      const bool outParameter = IsOther(before, "*") && statementStart;
      const bool path = std::any_of(tokens.begin() + static_cast<long>(k) + 2,
                                    tokens.begin() + static_cast<long>(ExpressionEnd(tokens, k + 2)),
                                    [](const TToken& e) { return IsOther(e, "/"); });
      if (!text.empty() && !member && !outParameter && !path) {
        named[t.value] = {text, named.count(t.value) ? named[t.value].depth : depth};
      } else {
        named.erase(t.value);
      }
    }
    // `text += "...";` words a name as well.
    if (k + 3 < tokens.size() && t.kind == TToken::Name && IsOther(tokens[k + 1], "+") && IsOther(tokens[k + 2], "=")) {
      const std::string text = BuiltText(tokens, k + 3, ExpressionEnd(tokens, k + 3), texts());
      if (!text.empty() && !named.count(t.value)) named[t.value] = {text, depth};
    }
    // `Open(..., &message)`: a function that writes a fixed text out gives it to `message`.
    if (t.kind == TToken::Name && k + 1 < tokens.size() && tokens[k + 1].kind == TToken::Open) {
      const auto out = program.outTexts.find(LastPart(t.value));
      if (out != program.outTexts.end()) {
        const size_t close = Matching(tokens, k + 1, TToken::Open, TToken::Close);
        for (size_t a = k + 2; a + 1 < close; ++a) {
          if (IsOther(tokens[a], "&") && tokens[a + 1].kind == TToken::Name) named[tokens[a + 1].value] = {out->second, depth};
        }
      }
    }
    switch (t.kind) {
      case TToken::Open:
        calls.push_back(k > 0 && tokens[k - 1].kind == TToken::Name ? LastPart(tokens[k - 1].value) : "");
        places.push_back(0);
        break;
      case TToken::Close:
        if (!calls.empty()) calls.pop_back();
        if (!places.empty()) places.pop_back();
        break;
      case TToken::End:
        assigning = false;
        calls.clear();
        places.clear();
        break;
      case TToken::Other:
        if (t.value == "," && !places.empty()) ++places.back();
        break;
      case TToken::Assign:
        if (k >= 2 && tokens[k - 1].kind == TToken::Name &&
            (tokens[k - 1].value == "text" || tokens[k - 1].value == "caption" || tokens[k - 1].value == "title") &&
            tokens[k - 2].kind == TToken::Other && (tokens[k - 2].value == "." || tokens[k - 2].value == ">")) {
          assigning = true;
          assignedField = "." + tokens[k - 1].value;
          calls.clear();
          places.clear();
        }
        break;
      case TToken::Name:
      case TToken::Literal: {
        std::string text = t.value;
        if (t.kind == TToken::Name) {
          const bool call = k + 1 < tokens.size() && tokens[k + 1].kind == TToken::Open;
          const auto it = named.find(t.value);
          const auto built = program.textFunctions.find(LastPart(t.value));
          if (call && built != program.textFunctions.end()) {
            text = built->second;
          } else if (it != named.end() && !call) {
            text = it->second.text;
          } else {
            break;
          }
        }
        if (!HasWords(text)) break;
        std::string inner;
        int place = 0;
        for (size_t c = calls.size(); c-- > 0;) {
          if (calls[c].empty() || PassThroughCalls().count(calls[c])) continue;
          inner = calls[c];
          place = places[c];
          break;
        }
        if (!inner.empty() && ShowsPlace(boxes, inner, place))
          found.push_back({file, t.line, inner, text});
        else if (inner.empty() && assigning)
          found.push_back({file, t.line, assignedField, text});
        break;
      }
      default:
        break;
    }
  }
  return found;
}

template <class L>
bool Listed(const L& list, const TFound& f) {
  return std::any_of(std::begin(list), std::end(list),
                     [&](const TFixedBoxText& a) { return f.file == a.file && f.text == a.text; });
}

bool Allowed(const TFound& f) { return Listed(kFixedBoxTexts, f); }

TEST(BoxTextLanguage, TheReaderFindsAFixedTextInEachKindOfBoxCall) {
  const std::string source = R"src(
void F() {
  Tell(context, "只适用于手动分块模式");
  ShowDeviceMessage(platform::FormatC("create failed: %d", e));
  m_prompts.Message(std::string("Not found: ") + path);
  notice.text = "Please enter a number";
  Ask(res::SelectLangText(language, "保存失败", "Save failed", "儲存失敗"), "Corvane");
  Ask(pt::Text(pt::kHomeAfterEstop), 0, "%d\n");
  ReelBox(m_prompts, "料卷已用完");
  const std::string busy = "加工正在运行中";
  Box(busy);
  dlg.title = "提示";
  QInputDialog::getText(this, "Corvane", "请输入密码");
  Log("一个日志行");  // not a box
  // Tell("a comment");
  int n = 1'000; char c = '"';
}
)src";
  const std::vector<TFound> found = FixedBoxTexts(source, "x.cpp");
  std::vector<std::string> texts;
  for (const TFound& f : found) texts.push_back(f.call + ":" + f.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Tell:只适用于手动分块模式", "ShowDeviceMessage:create failed: %d",
                                             "Message:Not found: ", ".text:Please enter a number", "ReelBox:料卷已用完",
                                             "Box:加工正在运行中", ".title:提示", "getText:请输入密码"}));
}

// Texts that reach a box on a longer way: through the file's own wrappers, sinks, a
// header's constants, out-parameters, joined or formatted names and functions that build
// the text. Each kind beside a look-alike that gives the operator's language or no box.
TEST(BoxTextLanguage, TheReaderFollowsATextOnItsWayToTheBox) {
  const std::string header = R"src(
inline constexpr const char* kRefFailed = "获取拆分参照失败";
struct TServices {
  std::string question = "Please select drill for cut!";  // the owner sets the shown text
};
)src";
  const std::string source = R"src(
bool OpenMeter(std::string* error) {
  if (error) *error = "功率计连接失败！";
  return false;
}
bool OpenChosen(std::string* error) {
  *error = res::SelectLangText(res::InterfaceLanguage(), "失败", "Failed", "失敗");
  return false;
}
std::string CStore::LoadWarningText() const { return "加载参数失败，" + m_file + "，请替换损坏文件"; }
std::string SavedText(const std::string& file) {
  if (Language() == 1) return file + "保存失败！";
  return "Failed to save " + file;
}
void F() {
  const auto fail = [&](const std::string& heading, const std::string& text) { ShowAlarm(heading, text); };
  fail("轴极限报警", "移动定位点时，" + axis);
  const auto ask = [&](const std::string& logText, const std::string& question) {
    Log(logText);
    Box(question);
  };
  ask("一个日志行", "是否暂停?");
  const auto refuse = [&](const char* zh, const char* en, const char* tw) { Tell(SelectLangText(l, zh, en, tw)); };
  refuse("分块模式下不能打断", "Block mode not break", "分塊模式下不能打斷");
  m_sink("升级MCC到20231012以上版本", 0);
  report.ShowText("进行路径优化[Nearest]：", 0);
  tools.Notice(kRefFailed, 0);
  std::string error;
  if (!OpenMeter(&error)) notice.text = error;
  std::string chosen;
  if (!OpenChosen(&chosen)) Box(chosen);
  const std::string text = "加载参数失败，" + file;
  Message(text);
  const QString module = QString("模块%1").arg(n);
  Box(module);
  std::string warning;
  warning += "请替换损坏文件";
  Box(warning);
  Message(store.LoadWarningText());
  Message(SavedText(name));
  const std::filesystem::path tool = dir / "PLC" / "PLC_ComSet.exe";
  Message(SelectLangText(l, "找不到：", "Not found: ", "找不到：") + tool.string());
  const std::string path = std::string(kReelJobFolder) + stem + "cvn";
  Message(SelectLangText(l, "保存失败：", "Saving failed: ", "儲存失敗：") + path);
}
)src";
  TProgramTexts program;
  GatherProgramTexts(header, "x.h", program);
  GatherProgramTexts(source, "x.cpp", program);
  std::vector<std::string> texts;
  for (const TFound& f : FixedBoxTexts(source, "x.cpp", program)) texts.push_back(f.call + ":" + f.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "fail:轴极限报警", "fail:移动定位点时，", "ask:是否暂停?", "m_sink:升级MCC到20231012以上版本",
                       "ShowText:进行路径优化[Nearest]：", "Notice:获取拆分参照失败", ".text:功率计连接失败！",
                       "Message:加载参数失败，", "Box:模块%1", "Box:请替换损坏文件", "Message:加载参数失败，"}));
}

TEST(BoxTextLanguage, NoMessageBoxShowsAFixedText) {
  int allowed = 0;
  std::vector<TFound> wrong;
  std::set<std::string> allowedSeen;
  ASSERT_TRUE(fs::is_directory(AppSources())) << AppSources();
  TProgramTexts program;
  ForEachAppSource([&](const std::string& file, const std::string& text) { GatherProgramTexts(text, file, program); });
  const int files = ForEachAppSource([&](const std::string& file, const std::string& text) {
    for (const TFound& f : FixedBoxTexts(text, file, program)) {
      if (Allowed(f)) {
        ++allowed;
        allowedSeen.insert(f.file + "|" + f.text);
      } else {
        wrong.push_back(f);
      }
    }
  });
  std::sort(wrong.begin(), wrong.end(),
            [](const TFound& a, const TFound& b) { return a.file != b.file ? a.file < b.file : a.line < b.line; });
  std::printf("fixed box texts: %zu wrong; %d files read, %d allowed\n", wrong.size(), files, allowed);
  for (const TFound& f : wrong) {
    ADD_FAILURE() << f.file << ":" << f.line << " " << f.call << "(\"" << f.text
                  << "\"): the box shows this text in every interface language";
  }
  // An allowed text that is gone from its file leaves a stale entry.
  for (const TFixedBoxText& a : kFixedBoxTexts) {
    EXPECT_TRUE(allowedSeen.count(std::string(a.file) + "|" + a.text)) << a.file << ": " << a.text;
  }
  EXPECT_GT(files, 300);
}

}  // namespace
