/*
 * Tests the layer map rules and the stored text form of the map against settings kept in a
 * temporary folder. Most cases build CLayerMapRules on a fresh CSettings that has not been loaded,
 * so they do not depend on a real PrefSys.ini. The save case goes through the disk and reads the
 * result with a second settings object.
 */
#include "app/editing/layer_map_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/params/settings.h"
#include "app/editing/language_scope_test_support.h"
#include "app/res/string_table.h"
#include "platform/testing/temp_dir.h"

namespace {

using editing::CLayerMapRules;
using EAdd = editing::CLayerMapRules::EAdd;

TEST(LayerMapRules, StoredMapReadsBackAndBadPiecesAreSkipped) {
  std::map<std::string, int> map;
  // Five pieces split by "~|~": two good pairs, one without a comma, one without a name and one
  // without a layer. Only the good pairs may survive.
  CSettings::ParseLayerMapTable("A,8~|~B,9~|~nocomma~|~,7~|~C,", map);
  EXPECT_EQ(map, (std::map<std::string, int>{{"A", 8}, {"B", 9}}));
  EXPECT_EQ(CSettings::FormatLayerMapTable(map), "A,8~|~B,9");
}

TEST(LayerMapRules, AddKeepsLimitsAndAnEarlierMapping) {
  cv_testing::TempDir dir;
  CSettings settings(dir.Path());
  CLayerMapRules rules(settings);
  EXPECT_EQ(rules.Add("", 8), EAdd::kEmpty);
  // Exactly at the limit of 50 bytes; the next line goes one over.
  EXPECT_EQ(rules.Add(std::string(50, 'x'), 8), EAdd::kAdded);
  EXPECT_EQ(rules.Add(std::string(51, 'y'), 8), EAdd::kTooLong);
  // 25 Chinese characters are 50 bytes in the code page; one more is 52.
  std::string chinese;
  for (int i = 0; i < 25; ++i) chinese += "层";
  EXPECT_EQ(rules.Add(chinese, 9), EAdd::kAdded);
  EXPECT_EQ(rules.Add(chinese + "层", 9), EAdd::kTooLong);
  for (const char* bad : {"a,b", "a~b", "a|b"}) EXPECT_EQ(rules.Add(bad, 8), EAdd::kBadCharacter) << bad;
  EXPECT_EQ(rules.Add("TOP", 10), EAdd::kAdded);
  EXPECT_EQ(rules.Add("TOP", 11), EAdd::kAlreadyMapped);
  EXPECT_EQ(rules.LayerOf("TOP"), 10) << "the old layer stays";
  EXPECT_EQ(rules.Add("top", 11), EAdd::kAdded) << "letter case makes another name";
  // Four names are in the map by now, so L0 to L15 fill it to 20. The loop watches the map size,
  // which grows on each pass because every name is new.
  for (int i = 0; rules.Map().size() < CLayerMapRules::kMaxEntries; ++i) rules.Add("L" + std::to_string(i), 8);
  EXPECT_EQ(rules.Add("one more", 8), EAdd::kFull);
}

// The refusals speak the interface language.
TEST(LayerMapRules, TheRefusalsSpeakTheInterfaceLanguage) {
  // Sets the language already in force, so it changes nothing here; its destructor undoes the
  // switches made in the loop below.
  const tools_test::TInterfaceLanguageScope restore(res::InterfaceLanguage());
  const struct {
    int language;
    EAdd result;
    const char* text;
  } cases[] = {
      {0, EAdd::kFull, "Can not add again,reach upper limit:[20]!"},
      {1, EAdd::kFull, "不能再添加，已达上限：[20]！"},
      {2, EAdd::kFull, "不能再新增，已達上限：[20]！"},
      {0, EAdd::kEmpty, "Please enter the layer name"},
      {1, EAdd::kEmpty, "请输入图层名"},
      {2, EAdd::kEmpty, "請輸入圖層名稱"},
      {0, EAdd::kTooLong, "The layer name is too long"},
      {1, EAdd::kTooLong, "图层名太长"},
      {2, EAdd::kTooLong, "圖層名稱太長"},
      {0, EAdd::kBadCharacter, "The layer name cannot hold \",\", \"~\" or \"|\""},
      {1, EAdd::kBadCharacter, "图层名不能含有\",\"、\"~\"或\"|\""},
      {2, EAdd::kBadCharacter, "圖層名稱不能含有\",\"、\"~\"或\"|\""},
  };
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    // The count of 20 shows up only in the kFull text; the other messages ignore it.
    EXPECT_EQ(CLayerMapRules::AddMessage(c.result, 20), c.text) << c.language;
  }
}

TEST(LayerMapRules, RowsAreSortedNumberedAndNameMissingLayers) {
  cv_testing::TempDir dir;
  CSettings settings(dir.Path());
  CLayerMapRules rules(settings);
  // Added in reverse order, so that the row checks prove the sorting.
  rules.Add("Zeta", 8);
  rules.Add("Alpha", 42);
  // Knows layer 8 only, which makes Alpha's layer 42 come out as "Unknown:42".
  const auto rows = rules.Rows([](int id) -> std::optional<std::string> {
    if (id == 8) return std::string("Layer1");
    return std::nullopt;
  });
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, "1");
  EXPECT_EQ(rows[0].name, "Alpha");
  EXPECT_EQ(rows[0].layer, "Unknown:42");
  EXPECT_EQ(rows[1].name, "Zeta");
  EXPECT_EQ(rows[1].layer, "Layer1");
  // "nothing" is not in the map and must neither fail nor remove anything else, leaving Zeta
  // alone.
  rules.Remove({"Alpha", "nothing"});
  EXPECT_EQ(rules.Map().size(), 1u);
}

TEST(LayerMapRules, SaveWritesTheSettingsAndReportsAFailure) {
  cv_testing::TempDir dir;
  CSettings settings(dir.Path());
  ASSERT_TRUE(std::filesystem::exists(dir.Path()));
  {
    // The unnamed stream closes at the end of the statement, so the file is complete before Save
    // touches it.
    std::ofstream(dir / "PrefSys.ini") << "[LAYERMAP]\n";
  }
  CLayerMapRules rules(settings);
  rules.mode = 1;
  rules.manualDefaultLayer = 10;
  rules.Add("A", 8);
  rules.Add("B", 9);
  ASSERT_TRUE(rules.Save(settings));
  // A second object that loads from the folder proves the values reached the file, not just the
  // memory of the first one.
  CSettings again(dir.Path());
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.Info.LayerMapMode, 1);
  EXPECT_EQ(again.Info.ManualMapDefLayerType, 10);
  EXPECT_EQ(again.Info.LayerMap.Get(), (std::map<std::string, int>{{"A", 8}, {"B", 9}}));

  // The file has to go first, since a directory cannot be created under a name already taken. A
  // folder there cannot be opened for writing, which forces the failure.
  std::filesystem::remove(dir / "PrefSys.ini");
  std::filesystem::create_directory(dir / "PrefSys.ini");  // a folder where the file goes
  EXPECT_FALSE(rules.Save(settings));
}

}  // namespace
