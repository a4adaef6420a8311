#pragma once
// The engine's own texts that the operator meets in Corvane (the measure command and
// the drawing tools: their prompts and right-click menus) in the interface language.
// The engine ships English only; a Chinese interface gives these keys its texts.

#include <vector>

namespace shell {

/// Gives the engine's string table the texts of the interface language (1 simplified,
/// 2 traditional Chinese; any other gives back the engine's English). Call it after the
/// engine is initialised and before its window is made. The number of keys set.
int ApplyEngineTexts(int language);

/// A key's Chinese texts (the English is the engine's own).
struct TEngineChineseText {
  const char* key;
  const char* simplified;
  const char* traditional;
};
/// Every key the Chinese interfaces give a text.
std::vector<TEngineChineseText> EngineChineseTexts();

}  // namespace shell
