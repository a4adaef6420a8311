#pragma once
// The interface language is one for the whole test program: a test that reads a text
// sets the language it expects for its own time and gives the previous one back, so
// that the tests pass in any order.

#include "app/res/string_table.h"

namespace tools_test {

class TInterfaceLanguageScope {
 public:
  explicit TInterfaceLanguageScope(int language) : m_previous(res::InterfaceLanguage()) {
    res::SetInterfaceLanguage(language);
  }
  ~TInterfaceLanguageScope() { res::SetInterfaceLanguage(m_previous); }
  TInterfaceLanguageScope(const TInterfaceLanguageScope&) = delete;
  TInterfaceLanguageScope& operator=(const TInterfaceLanguageScope&) = delete;

 private:
  int m_previous;
};

}  // namespace tools_test
