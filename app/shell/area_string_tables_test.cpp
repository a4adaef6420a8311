// Every table of texts the program's parts keep by string id (the executor, the process
// operation, the production windows, the reel line, the settings windows, the mark
// locator, the block split's checks) gives three non-empty texts with the same placeholders, and each formats
// with sample values without "nan", "inf" or "(null)".

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/editing/split_block_rules.h"
#include "app/executor/executor_texts.h"
#include "app/lines/reel_texts.h"
#include "app/process/process_texts.h"
#include "app/process/production_texts.h"
#include "app/res/text_format_checks.h"
#include "app/settings/settings_texts.h"
#include "app/shell/engine_texts.h"
#include "app/vision/locator_texts.h"

namespace {

struct TAreaTable {
  const char* name;
  std::vector<int> ids;
  std::function<std::string(int id, int language)> text;
};

std::vector<TAreaTable> AreaTables() {
  return {
      {"executor", ExecutorTextIds(), [](int id, int language) { return ExecutorText(id, language); }},
      {"process", process_text::Ids(), [](int id, int language) { return process_text::Text(id, language); }},
      {"production", production_text::Ids(), [](int id, int language) { return production_text::Text(id, language); }},
      {"reel", reel_text::Ids(), [](int id, int language) { return reel_text::Text(id, language); }},
      {"settings", settings::TextIds(), [](int id, int language) { return settings::Text(id, language); }},
      {"locator", locator_text::Ids(), [](int id, int language) { return locator_text::Text(id, language); }},
      {"block split", SplitMessageIds(), [](int id, int language) { return SplitMessageFormat(id, language); }},
  };
}

// What is wrong with one id's texts: an empty or missing text, placeholders that differ
// from the simplified text's, or a sample formatting that shows a fault.
std::vector<std::string> TextFaults(const std::string& simplified, const std::string& traditional,
                                    const std::string& english, int id) {
  std::vector<std::string> faults;
  const std::pair<const char*, const std::string*> texts[] = {
      {"simplified", &simplified}, {"traditional", &traditional}, {"English", &english}};
  for (const auto& [language, text] : texts) {
    if (text->empty() || *text == std::to_string(id)) faults.push_back(std::string(language) + " text missing");
    const std::string fault = res::test::FormattingFault(*text);
    if (!fault.empty()) faults.push_back(std::string(language) + ": " + fault);
    if (res::test::Placeholders(*text) != res::test::Placeholders(simplified))
      faults.push_back(std::string(language) + " placeholders differ: " + *text);
  }
  return faults;
}

TEST(AreaStringTables, TheCheckFindsMissingTextsAndDifferentPlaceholders) {
  EXPECT_TRUE(TextFaults("电流 %.1f A", "電流 %.1f A", "Current %.1f A", 1).empty());
  EXPECT_FALSE(TextFaults("电流 %.1f A", "電流 %d A", "Current %.1f A", 1).empty());
  EXPECT_FALSE(TextFaults("电流", "", "Current", 1).empty());
  EXPECT_FALSE(TextFaults("电流", "7", "Current", 7).empty()) << "the id given back for an unknown text";
  EXPECT_FALSE(TextFaults("电流从 %.lf 降到", "電流從 %.lf 降到", "Current from% LF drops", 1).empty());
}

TEST(AreaStringTables, EveryIdHasThreeTextsWithTheSamePlaceholders) {
  for (const TAreaTable& table : AreaTables()) {
    ASSERT_FALSE(table.ids.empty()) << table.name;
    for (int id : table.ids) {
      for (const std::string& fault : TextFaults(table.text(id, 1), table.text(id, 2), table.text(id, 0), id))
        ADD_FAILURE() << table.name << " text " << id << ": " << fault;
    }
  }
}

// The engine's keys the Chinese interfaces give texts: both Chinese texts, with the
// same placeholders, formatting cleanly.
TEST(AreaStringTables, EveryEngineKeyHasBothChineseTexts) {
  const std::vector<shell::TEngineChineseText> texts = shell::EngineChineseTexts();
  ASSERT_FALSE(texts.empty());
  for (const shell::TEngineChineseText& t : texts) {
    for (const std::string& fault : TextFaults(t.simplified, t.traditional, t.simplified, -1))
      ADD_FAILURE() << "engine key " << t.key << ": " << fault;
  }
}

}  // namespace
