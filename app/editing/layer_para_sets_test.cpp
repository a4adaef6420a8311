/*
 * Runs the set operations against real files in a temporary folder, using a real parameter store
 * and table. Each test starts from a list holding just the stored default name, with Language 0 so
 * that it is shown as "Default". Results are checked in up to three places: the returned code, the
 * files on disk and the name lists in memory. The failure cases put a folder or file in the way of
 * the expected path and then check that nothing was listed or changed.
 */
#include "app/editing/layer_para_sets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/params/para_store.h"
#include "platform/testing/temp_dir.h"

namespace {

using editing::CLayerParaSets;
using editing::ESetResult;

// Binary mode keeps line ends as they are on disk, so two files can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LayerParaSetsTest : public ::testing::Test {
 protected:
  // The speed 222 in layer 2 is a marker that later tests look for in written files and reloaded
  // tables.
  LayerParaSetsTest() {
    store.GlobalPara.Info.NameArray = std::vector<std::string>{"默认参数"};
    store.Settings.Info.Language = 0;
    table.m_layers[2].MarkSpeed = 222;
  }
  // The order of these members matters: the others are built from the folder's path, and sets
  // keeps a reference to store. Members are destroyed in reverse, so the folder outlives its
  // users.
  cv_testing::TempDir dir;
  CParaStore store{dir.Path()};
  CLayerParaTable table{dir.Path().string()};
  CLayerParaSets sets{store, dir.Path()};
};

TEST_F(LayerParaSetsTest, NamesNeverLeaveTheSetFolder) {
  const struct {
    const char* name;
    bool valid;
  } cases[] = {{"A", true},       {"默认参数", true},  {"..\\x", false}, {"../x", false}, {"a/b", false},
               {"a\\b", false},   {"x,y", false},     {"..", false},    {".", false},    {"", false},
               {"tab\there", false}, {"C:x", false}};
  for (const auto& c : cases) EXPECT_EQ(CLayerParaSets::ValidName(c.name), c.valid) << c.name;
  // These names go through the add functions as well, to show that the check happens before
  // anything is written or listed.
  for (const char* bad : {"..\\x", "../x", "x,y"}) {
    EXPECT_EQ(sets.AddSet(bad, table), ESetResult::kBadName) << bad;
    EXPECT_EQ(sets.AddLayerSet(bad, table, 1), ESetResult::kBadName) << bad;
  }
  EXPECT_EQ(store.GlobalPara.Info.NameArray.Get().size(), 1u) << "nothing listed";
  // This is where "../x" would land if it were joined to the LayerPara folder.
  EXPECT_FALSE(std::filesystem::exists(dir / "x.ini"));
  // The name has 21 characters, one above the limit of 20.
  EXPECT_EQ(sets.AddSet("123456789012345678901", table), ESetResult::kBadName) << "longer than the name box";
}

TEST_F(LayerParaSetsTest, AddRefusesADuplicateInAnyLetterCaseAndWritesTheSet) {
  EXPECT_EQ(sets.AddSet("A", table), ESetResult::kOk);
  EXPECT_EQ(sets.AddSet("a", table), ESetResult::kDuplicate);
  EXPECT_EQ(sets.AddSet("default", table), ESetResult::kDuplicate) << "the shown default name";
  EXPECT_EQ(sets.AddSet("", table), ESetResult::kEmptyName);
  EXPECT_EQ(sets.ShownNames(), (std::vector<std::string>{"Default", "A"}));
  EXPECT_NE(Slurp(dir / "LayerPara" / "A.ini").find("MarkSpeed=222"), std::string::npos);
  // The leading comma and the line end show that the new name was appended behind the stored
  // default, in the saved file and not just in memory.
  EXPECT_NE(Slurp(dir / "GlobalPara.ini").find(",A\n"), std::string::npos);

  // A fresh table has no 222 in layer 2, so finding it after the load proves that it came from the
  // set file.
  CLayerParaTable other(dir.Path().string());
  ASSERT_EQ(sets.LoadSet("A", other), ESetResult::kOk);
  EXPECT_EQ(other.m_layers[2].MarkSpeed, 222);
  EXPECT_EQ(other.FilePath(), (dir / "LayerPara.ini").string()) << "the table keeps its own file";
}

TEST_F(LayerParaSetsTest, DeleteNeverTakesTheDefaultAndRemovesOnlyItsOwnFile) {
  ASSERT_EQ(sets.AddSet("A", table), ESetResult::kOk);
  ASSERT_EQ(sets.AddSet("B", table), ESetResult::kOk);
  // Refused because "Default" stands at entry 0 of the shown list, while an unlisted name gives
  // kNotFound.
  EXPECT_EQ(sets.DeleteSet("Default"), ESetResult::kProtected);
  EXPECT_EQ(sets.DeleteSet("missing"), ESetResult::kNotFound);
  EXPECT_EQ(sets.DeleteSet("A"), ESetResult::kOk);
  EXPECT_FALSE(std::filesystem::exists(dir / "LayerPara" / "A.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / "LayerPara" / "B.ini"));
  EXPECT_EQ(sets.ShownNames(), (std::vector<std::string>{"Default", "B"}));
}

TEST_F(LayerParaSetsTest, DefaultFileIsMadeFromTheStoredDefaultOnce) {
  std::filesystem::create_directories(dir / "LayerPara");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next call reads it.
  std::ofstream(dir / "LayerPara" / "默认参数.ini") << "[CutParaLayer1]\nMarkSpeed=7\n";
  EXPECT_EQ(sets.EnsureDefaultFile(), ESetResult::kOk);
  EXPECT_EQ(Slurp(dir / "LayerPara" / "Default.ini"), "[CutParaLayer1]\nMarkSpeed=7\n");
  // Replaces the copied content with a text that differs from the source; a second copy would
  // bring the MarkSpeed line back.
  std::ofstream(dir / "LayerPara" / "Default.ini") << "kept";
  sets.EnsureDefaultFile();
  EXPECT_EQ(Slurp(dir / "LayerPara" / "Default.ini"), "kept") << "an existing file is not overwritten";
}

TEST_F(LayerParaSetsTest, ADefaultFileThatCannotBeCopiedIsReported) {
  // A folder where the stored default should be: it cannot be read as a file.
  std::filesystem::create_directories(dir / "LayerPara" / "默认参数.ini");
  // The folder passes the existence test, so the call goes on to the copy and fails there, instead
  // of ending early as it does for a missing source.
  EXPECT_EQ(sets.EnsureDefaultFile(), ESetResult::kWriteFailed);
  EXPECT_FALSE(std::filesystem::exists(dir / "LayerPara" / "Default.ini"));
}

TEST_F(LayerParaSetsTest, FailedLoadsAndSavesAreReportedAndChangeNothing) {
  table.m_layers[1].Power = 33;
  EXPECT_EQ(sets.LoadSet("nothing", table), ESetResult::kNotFound);
  EXPECT_EQ(table.m_layers[1].Power, 33);
  // A file where the set folder should be: nothing can be written below it.
  std::ofstream(dir / "SingleLayerPara") << "not a folder";
  // The set folder cannot be created, so the write fails before the name reaches the list, which
  // the next check confirms.
  EXPECT_EQ(sets.AddLayerSet("S", table, 1), ESetResult::kWriteFailed);
  EXPECT_TRUE(store.GlobalPara.Info.SingleNameArray.Get().empty());
}

TEST_F(LayerParaSetsTest, SingleLayerSetsCarryOneRecord) {
  table.m_layers[3].MarkSpeed = 333;
  ASSERT_EQ(sets.AddLayerSet("S", table, 3), ESetResult::kOk);
  EXPECT_EQ(sets.AddLayerSet("s", table, 3), ESetResult::kDuplicate);
  CLayerParaTable other(dir.Path().string());
  // Saved from layer 3 and loaded into layer 5: the file carries one record, and the target index
  // decides where it goes. Layer 3 of the other table stays at 0.
  ASSERT_EQ(sets.LoadLayerSet("S", other, 5), ESetResult::kOk);
  EXPECT_EQ(other.m_layers[5].MarkSpeed, 333);
  EXPECT_EQ(other.m_layers[3].MarkSpeed, 0);
  // T is written from an untouched layer 1, so it starts out different from S, and the equality
  // below can only come from the copy.
  ASSERT_EQ(sets.AddLayerSet("T", other, 1), ESetResult::kOk);
  EXPECT_EQ(sets.CopyLayerSet("S", "T"), ESetResult::kOk);
  EXPECT_EQ(Slurp(dir / "SingleLayerPara" / "T.ini"), Slurp(dir / "SingleLayerPara" / "S.ini"));
  EXPECT_EQ(sets.DeleteLayerSet("S"), ESetResult::kOk);
  EXPECT_FALSE(std::filesystem::exists(dir / "SingleLayerPara" / "S.ini"));
  EXPECT_EQ(sets.SingleNames(), (std::vector<std::string>{"T"}));
}

TEST_F(LayerParaSetsTest, SetAllLayerPowerChangesLayersOneToTwelveAndSaves) {
  // A marker in record 0, which must survive because the change starts at layer 1.
  table.m_layers[0].Power2 = 9;
  ASSERT_TRUE(CLayerParaSets::SetAllLayerPower(table, 55, 2));
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(table.m_layers[size_t(i)].Power2, 55) << i;
  EXPECT_EQ(table.m_layers[0].Power2, 9);
  EXPECT_EQ(table.m_layers[1].Power, 0) << "the first power stays";
  EXPECT_NE(Slurp(dir / "LayerPara.ini").find("Power2=55"), std::string::npos);
  // With its own file path below a missing folder, the table cannot be saved, and the function
  // returns false.
  table.SetFilePath((dir / "no-such-folder" / "LayerPara.ini").string());
  EXPECT_FALSE(CLayerParaSets::SetAllLayerPower(table, 40, 1)) << "a failed save is reported";
}

TEST_F(LayerParaSetsTest, UsedLayersFollowTheBlockAndTheFlyCutCount) {
  std::array<int, 13> counts{};
  EXPECT_EQ(CLayerParaSets::UsedLayers(counts, store), std::vector<int>{1});
  counts[3] = 5;
  EXPECT_EQ(CLayerParaSets::UsedLayers(counts, store), std::vector<int>{3});
  store.FlyCutPara.Info.UseOnTheFly = 1;
  store.FlyCutPara.Info.UseFlyCutCount = 1;
  store.FlyCutPara.Info.FlyCutCountToLayerPara = 1;
  store.FlyCutPara.Info.FlyCutCount = 4;
  // The count of 4 adds layers 2 to 4. Layer 1 stays out, because it has no contours and layer 3
  // already has some.
  EXPECT_EQ(CLayerParaSets::UsedLayers(counts, store), (std::vector<int>{2, 3, 4}));
  // The count is still 4 but no longer applies, so mixed processing adds layer 2 alone beside
  // layer 3.
  store.FlyCutPara.Info.UseOnTheFly = 0;
  store.CoilAutoProc.Info.MixProcess = 1;
  store.CoilAutoProc.Info.EnableMixCut = 1;
  EXPECT_EQ(CLayerParaSets::UsedLayers(counts, store), (std::vector<int>{2, 3}));
}

TEST_F(LayerParaSetsTest, EveryLayerWithContoursIsUsed) {
  std::array<int, 13> counts{};
  counts[2] = 1;
  counts[5] = 3;
  // Layer 12 is the last index of the array, so this covers the upper end of the loops.
  counts[12] = 1;
  EXPECT_EQ(CLayerParaSets::UsedLayers(counts, store), (std::vector<int>{2, 5, 12}));
}

}  // namespace
