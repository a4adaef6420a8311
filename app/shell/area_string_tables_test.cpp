// Every table of texts the program's parts keep by string id (the executor, the process
// operation, the production windows, the reel line, the settings windows, the mark
// locator, the block split's checks) gives three non-empty texts with the same placeholders, and each formats
// with sample values without "nan", "inf" or "(null)".

#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/res/dialog_texts.h"
#include "app/res/string_ids.h"
#include "app/res/string_table.h"
#include "app/res/text_format_checks.h"
#include "app/shell/engine_texts.h"
#include "app/shell/language_judge.h"

namespace {

using shell::test::AreaTables;
using shell::test::TAreaTable;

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
// A string id names one text: an area table that keeps an id of the program's string
// table shows what the string table shows, in every language.
TEST(AreaStringTables, AnIdOfTheStringTableReadsTheSameInEveryAreaTable) {
  const std::vector<int> ids = res::StringTableIds();
  const std::set<int> shared(ids.begin(), ids.end());
  int compared = 0;
  for (const TAreaTable& table : AreaTables()) {
    for (int id : table.ids) {
      if (!shared.count(id)) continue;
      ++compared;
      for (int language : {0, 1, 2})
        EXPECT_EQ(table.text(id, language), res::LoadText(id, language))
            << table.name << " text " << id << " in language " << language;
    }
  }
  // And two area tables that keep one id agree with each other.
  std::map<int, std::pair<const char*, std::vector<std::string>>> first;
  for (const TAreaTable& table : AreaTables()) {
    for (int id : table.ids) {
      std::vector<std::string> texts;
      for (int language : {0, 1, 2}) texts.push_back(table.text(id, language));
      const auto [seen, added] = first.emplace(id, std::make_pair(table.name, texts));
      if (added) continue;
      ++compared;
      EXPECT_EQ(texts, seen->second.second) << table.name << " and " << seen->second.first << " text " << id;
    }
  }
  std::printf("area texts compared with the string table or another area table: %d\n", compared);
  EXPECT_GT(compared, 0);
}

TEST(AreaStringTables, EveryEngineKeyHasBothChineseTexts) {
  const std::vector<shell::TEngineChineseText> texts = shell::EngineChineseTexts();
  ASSERT_FALSE(texts.empty());
  for (const shell::TEngineChineseText& t : texts) {
    for (const std::string& fault : TextFaults(t.simplified, t.traditional, t.simplified, -1))
      ADD_FAILURE() << "engine key " << t.key << ": " << fault;
  }
}

// The language judge finds each kind of fault in a table entry.
TEST(AreaStringTables, TheLanguageJudgeFindsEachKindOfFault) {
  const shell::test::CS2T s2t;
  ASSERT_TRUE(s2t.Ok()) << "OpenCC's s2t configuration";
  const auto faults = [&](const char* simplified, const char* traditional, const char* english) {
    return shell::test::LanguageFaults(s2t, QString::fromUtf8(simplified), QString::fromUtf8(traditional),
                                       QString::fromUtf8(english));
  };
  EXPECT_TRUE(faults("激光器温度：%.1f", "雷射器溫度：%.1f", "Laser temperature: %.1f").empty());
  EXPECT_FALSE(faults("激光器温度：%.1f", "激光器温度：%.1f", "Laser temperature: %.1f").empty()) << "simplified";
  EXPECT_FALSE(faults("温度", "溫度", "温度").empty()) << "Chinese in English";
  EXPECT_FALSE(faults("温度 Temperature", "溫度", "Temperature").empty()) << "English in simplified";
  EXPECT_FALSE(faults("温度", "溫度 Temperature", "Temperature").empty()) << "English in traditional";
  EXPECT_FALSE(faults("添加", "添加", "Add").empty()) << "a mainland word in traditional";
}

// Table entries whose Chinese texts hold the English words their manuals give them, with
// the reason.
const std::map<std::pair<std::string, std::string>, const char*>& KeptEnglishWords() {
  static const std::map<std::pair<std::string, std::string>, const char*> entries = {
      {{"window", "已经是cvn文件不能生成数据,请导入dxf或者geber图"}, "the drawing formats are named so in every language"},
      {{"window", "没有导入文件不能生成数据，请导入dxf或者geber图"}, "the drawing formats are named so in every language"},
      {{"executor", "33073"}, "the network address is called ip in the traditional text"},
      {{"reel", "33334"}, "the log names the centring offset by its key, Offset"},
      {{"settings", "33326"}, "the point's number reads No. in every language"},
      {{"locator", "33170"}, "the fiducials are called mark points in every language"},
      {{"window", "Office 2007 (蓝色)"}, "the visual styles' names"},
      {{"window", "Office 2007 (黑色)"}, "the visual styles' names"},
      {{"window", "Office 2007 (银色)"}, "the visual styles' names"},
      {{"window", "Office 2007 (水绿色)"}, "the visual styles' names"},
      {{"window", "坐标轴细分(Count/mm)"}, "the axis scales' unit, Count/mm, the same in every language"},
  };
  return entries;
}

// Table entries whose traditional texts keep the simplified characters the operators'
// texts give them, with the reason.
const std::map<std::pair<std::string, std::string>, const char*>& KeptSimplifiedCharacters() {
  static const std::map<std::pair<std::string, std::string>, const char*> entries = {
      {{"locator", "33134"}, "the camera-axis time-out box reads as its traditional text is given"},
      {{"locator", "33163"}, "the per-mark line of the scale check reads as its traditional text is given"},
  };
  return entries;
}

// Every text of every table speaks its own language: the main string table, the windows'
// fixed texts and each area's table.
TEST(AreaStringTables, EveryTextSpeaksItsLanguage) {
  const shell::test::CS2T s2t;
  ASSERT_TRUE(s2t.Ok()) << "OpenCC's s2t configuration";
  int faultCount = 0;
  const auto judge = [&](const std::string& table, const std::string& key, const std::string& simplified,
                         const std::string& traditional, const std::string& english) {
    for (const std::string& fault : shell::test::LanguageFaults(s2t, QString::fromStdString(simplified),
                                                                QString::fromStdString(traditional),
                                                                QString::fromStdString(english))) {
      if (fault.rfind("English word", 0) == 0 && KeptEnglishWords().count({table, key})) continue;
      if (fault.rfind("simplified ", 0) == 0 && KeptSimplifiedCharacters().count({table, key})) continue;
      ++faultCount;
      ADD_FAILURE() << table << " text " << key << ": " << fault;
    }
  };
  for (int id : res::StringTableIds())
    judge("string table", std::to_string(id), res::LoadText(id, 1), res::LoadText(id, 2), res::LoadText(id, 0));
  std::size_t count = 0;
  const res::TDialogText* texts = res::DialogTexts(&count);
  for (std::size_t i = 0; i < count; ++i)
    judge("window", texts[i].simplified, texts[i].simplified, texts[i].traditional, texts[i].english);
  for (const TAreaTable& table : AreaTables())
    for (int id : table.ids) judge(table.name, std::to_string(id), table.text(id, 1), table.text(id, 2), table.text(id, 0));
  for (const shell::TEngineChineseText& t : shell::EngineChineseTexts())
    judge("engine", t.key, t.simplified, t.traditional, "");
  std::printf("language faults in the tables: %d\n", faultCount);
}

}  // namespace
