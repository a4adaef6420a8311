#pragma once
// Reading the operator program's own sources for the tests that judge its texts: a
// small tokenizer (names, string literals, brackets, assignments) and the walk over
// every source file below app/.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace res::source_test {

struct TToken {
  enum EKind { Name, Literal, Open, Close, Assign, End, Other } kind;
  std::string value;
  int line;
};

// The tokens the readers need: names (with their scope), string literals (escapes kept
// as written), round brackets, plain assignments and statement ends. Comments and
// character literals go; every other character is a token of its own.
inline std::vector<TToken> Tokens(const std::string& s) {
  std::vector<TToken> tokens;
  int line = 1;
  size_t i = 0;
  const size_t n = s.size();
  auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  while (i < n) {
    const char c = s[i];
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (s.compare(i, 2, "//") == 0) {
      i = s.find('\n', i);
      if (i == std::string::npos) i = n;
    } else if (s.compare(i, 2, "/*") == 0) {
      const size_t end = std::min(s.find("*/", i + 2), n);
      line += static_cast<int>(std::count(s.begin() + static_cast<long>(i), s.begin() + static_cast<long>(end), '\n'));
      i = end + 2;
    } else if (c == '"') {
      std::string text;
      size_t j = i + 1;
      while (j < n && s[j] != '"') {
        if (s[j] == '\\' && j + 1 < n) text += s[j++];
        text += s[j++];
      }
      tokens.push_back({TToken::Literal, text, line});
      i = j + 1;
    } else if (c == '\'') {
      // A digit separator (1'000) is no character literal.
      if (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1]))) {
        ++i;
        continue;
      }
      size_t j = i + 1;
      while (j < n && s[j] != '\'') j += s[j] == '\\' ? 2 : 1;
      i = j + 1;
    } else if (isName(c)) {
      size_t j = i;
      while (j < n && (isName(s[j]) || (s.compare(j, 2, "::") == 0 && j + 2 < n && isName(s[j + 2])))) {
        j += s[j] == ':' ? 2 : 1;
      }
      tokens.push_back({TToken::Name, s.substr(i, j - i), line});
      i = j;
    } else if (c == '(' || c == ')' || c == ';') {
      tokens.push_back({c == '(' ? TToken::Open : c == ')' ? TToken::Close : TToken::End, std::string(1, c), line});
      ++i;
    } else if (c == '=' && (i + 1 >= n || s[i + 1] != '=') && i > 0 &&
               std::string("=!<>+-*/%&|^").find(s[i - 1]) == std::string::npos) {
      tokens.push_back({TToken::Assign, "=", line});
      ++i;
    } else {
      tokens.push_back({TToken::Other, std::string(1, c), line});
      ++i;
    }
  }
  return tokens;
}

// The name without its scope: "res::SelectLangText" -> "SelectLangText".
inline std::string LastPart(const std::string& name) {
  const size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

inline std::filesystem::path AppSources() { return std::filesystem::path(CV_TESTDATA).parent_path() / "app"; }

// Calls `read` with every program source below app/ (its path below app/ and its text),
// tests and their support headers left out, in path order; gives the number read.
inline int ForEachAppSource(const std::function<void(const std::string& file, const std::string& text)>& read) {
  namespace fs = std::filesystem;
  std::vector<fs::path> paths;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(AppSources())) {
    const std::string name = e.path().filename().string();
    const bool source = e.path().extension() == ".cpp" || e.path().extension() == ".h";
    if (!e.is_regular_file() || !source || name.ends_with("_test.cpp") || name.ends_with("_test_support.h")) continue;
    paths.push_back(e.path());
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& p : paths) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    read(fs::relative(p, AppSources()).generic_string(), text.str());
  }
  return static_cast<int>(paths.size());
}

}  // namespace res::source_test
