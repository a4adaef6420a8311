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
      "Box", "ShowBox", "ReelBox", "CapBox", "AlarmBox", "Show", "getText", "getItem", "getInt", "getDouble"};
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
};

// Boxes still showing one language that wait for their texts in the other two; the check
// reports them apart so they are neither forgotten nor taken as product decisions. Every
// box has its three texts now.
const std::vector<TFixedBoxText> kNotYetTranslated = {};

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

// The fixed literals that reach a box: a literal whose nearest enclosing call (past the
// pass-through ones) is a box call, or that is assigned straight to a prompt's text or
// caption (`notice.text = "..."`).
std::vector<TFound> FixedBoxTexts(const std::string& source, const std::string& file) {
  std::vector<TFound> found;
  const std::vector<TToken> tokens = Tokens(source);
  // Names declared straight from a worded literal (`const char* kBusy = "...";`,
  // `std::string text = "...";`), while their block lasts: such a name passed to a box is
  // the same fixed text.
  struct TNamed {
    std::string text;
    int depth;
  };
  std::map<std::string, TNamed> named;
  int depth = 0;
  std::vector<bool> blocks;
  std::vector<std::string> calls;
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
      const bool declared = before.kind == TToken::Name || (before.kind == TToken::Other && before.value == "*");
      if (declared && tokens[k + 2].kind == TToken::Literal && HasWords(tokens[k + 2].value))
        named[t.value] = {tokens[k + 2].value, depth};
      else
        named.erase(t.value);
    }
    switch (t.kind) {
      case TToken::Open:
        calls.push_back(k > 0 && tokens[k - 1].kind == TToken::Name ? LastPart(tokens[k - 1].value) : "");
        break;
      case TToken::Close:
        if (!calls.empty()) calls.pop_back();
        break;
      case TToken::End:
        assigning = false;
        calls.clear();
        break;
      case TToken::Assign:
        if (k >= 2 && tokens[k - 1].kind == TToken::Name &&
            (tokens[k - 1].value == "text" || tokens[k - 1].value == "caption" || tokens[k - 1].value == "title") &&
            tokens[k - 2].kind == TToken::Other && (tokens[k - 2].value == "." || tokens[k - 2].value == ">")) {
          assigning = true;
          assignedField = "." + tokens[k - 1].value;
          calls.clear();
        }
        break;
      case TToken::Name:
      case TToken::Literal: {
        std::string text = t.value;
        if (t.kind == TToken::Name) {
          const auto it = named.find(t.value);
          // A name followed by a bracket is a call, not the constant.
          if (it == named.end() || (k + 1 < tokens.size() && tokens[k + 1].kind == TToken::Open)) break;
          text = it->second.text;
        }
        if (!HasWords(text)) break;
        std::string inner;
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
          if (it->empty() || PassThroughCalls().count(*it)) continue;
          inner = *it;
          break;
        }
        if (!inner.empty() && BoxCalls().count(inner))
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

TEST(BoxTextLanguage, NoMessageBoxShowsAFixedText) {
  int allowed = 0;
  int waiting = 0;
  std::vector<TFound> wrong;
  std::set<std::string> allowedSeen;
  ASSERT_TRUE(fs::is_directory(AppSources())) << AppSources();
  const int files = ForEachAppSource([&](const std::string& file, const std::string& text) {
    for (const TFound& f : FixedBoxTexts(text, file)) {
      if (Allowed(f)) {
        ++allowed;
        allowedSeen.insert(f.file + "|" + f.text);
      } else if (Listed(kNotYetTranslated, f)) {
        ++waiting;
        allowedSeen.insert(f.file + "|" + f.text);
      } else {
        wrong.push_back(f);
      }
    }
  });
  std::sort(wrong.begin(), wrong.end(),
            [](const TFound& a, const TFound& b) { return a.file != b.file ? a.file < b.file : a.line < b.line; });
  std::printf("fixed box texts: %zu wrong; %d files read, %d allowed, %d not yet translated\n", wrong.size(), files,
              allowed, waiting);
  for (const TFound& f : wrong) {
    ADD_FAILURE() << f.file << ":" << f.line << " " << f.call << "(\"" << f.text
                  << "\"): the box shows this text in every interface language";
  }
  // An allowed text that is gone from its file leaves a stale entry.
  for (const TFixedBoxText& a : kFixedBoxTexts) {
    EXPECT_TRUE(allowedSeen.count(std::string(a.file) + "|" + a.text)) << a.file << ": " << a.text;
  }
  for (const TFixedBoxText& a : kNotYetTranslated) {
    EXPECT_TRUE(allowedSeen.count(std::string(a.file) + "|" + a.text)) << a.file << ": " << a.text;
  }
  EXPECT_GT(files, 300);
}

}  // namespace
