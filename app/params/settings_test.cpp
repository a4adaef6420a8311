/*
 * Pins down how CSettings parses and formats the layer map, which values hold before and after a
 * load, and what a save leaves in the file. The parsing and formatting tests call the static
 * functions directly. The others each work on a PrefSys.ini in a temporary folder of their own, so
 * they neither share state nor depend on order.
 */
#include "app/params/settings.h"

#include <gtest/gtest.h>

#include "app/params/test_util.h"
#include "platform/core/profile.h"

namespace {

using params::test::ReadFile;
using params::test::TempDir;
using params::test::WriteFile;
using LayerMap = std::map<std::string, int>;

// The cases cover a repeated name, mixed separator runs, malformed entries between good ones, a
// type that is not a number, and texts without any entry.
TEST(SettingsTest, LayerMapTableParsing)
{
    struct Case {
        const char* text;
        LayerMap map;
    } cases[] = {
        {"Top,21~|~Bottom,22~|~Top,30", {{"Bottom", 22}, {"Top", 21}}},
        {"A,1|B,2~~C,3", {{"A", 1}, {"B", 2}, {"C", 3}}},
        {",5~|~D,~|~NoComma~|~E,6", {{"E", 6}}},
        {"F,abc", {{"F", 0}}},
        {"~|~~|", {}},
        {"", {}},
        {"top,1~|~Top,2", {{"Top", 2}, {"top", 1}}},  // names are case-sensitive
    };
    for (const Case& c : cases) {
        LayerMap map;
        CSettings::ParseLayerMapTable(c.text, map);
        EXPECT_EQ(map, c.map) << c.text;
    }
}

// Uses 70 single-byte letters, so the expected 59 counts bytes and characters alike.
TEST(SettingsTest, LayerMapNamesAreCutTo59Bytes)
{
    LayerMap map;
    CSettings::ParseLayerMapTable(std::string(70, 'a') + ",3", map);
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.begin()->first, std::string(59, 'a'));
}

TEST(SettingsTest, LayerMapTableFormatting)
{
    EXPECT_EQ(CSettings::FormatLayerMapTable({{"Top", 21}, {"Bottom", 22}}), "Bottom,22~|~Top,21");
    EXPECT_EQ(CSettings::FormatLayerMapTable({{"Only", 1}}), "Only,1");
    EXPECT_EQ(CSettings::FormatLayerMapTable({}), "");
}

// The file lists Top before Bottom and Top twice; the saved text comes back sorted and with the
// first Top only.
TEST(SettingsTest, LayerMapLoadsAndSavesBack)
{
    TempDir dir;
    WriteFile(dir / "PrefSys.ini", "[LAYERMAP]\nLayerMapTable=Top,21~|~Bottom,22~|~Top,30\n");
    CSettings settings(dir.Path());
    ASSERT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.Info.LayerMap.Get(), (LayerMap{{"Bottom", 22}, {"Top", 21}}));
    ASSERT_EQ(settings.Save(), 1);
    EXPECT_EQ(platform::profile::Find(settings.Path(), "LAYERMAP", "LayerMapTable"), "Bottom,22~|~Top,21");
}

// The folder holds no PrefSys.ini, so the first three checks see the constructor's values and
// those after Load see the defaults of the key table.
TEST(SettingsTest, DefaultsAndLoadDefaults)
{
    TempDir dir;
    CSettings settings(dir.Path());
    EXPECT_EQ(settings.Info.OperationMode.Get(), 3);
    EXPECT_EQ(settings.Info.Language.Get(), 2);
    EXPECT_EQ(settings.Info.AutoMapDefLayerType.Get(), 43);
    ASSERT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.Info.OperationMode.Get(), 1);
    EXPECT_EQ(settings.Info.Language.Get(), 1);
    EXPECT_EQ(settings.Info.DataJoinOffset.Get(), 0.02);
    EXPECT_EQ(settings.Info.VertexCountOptimizeOffset.Get(), 0.00001);
    EXPECT_EQ(settings.Info.LayerMapMode.Get(), 2);
    EXPECT_TRUE(settings.Info.LayerMap.Get().empty());
}

// Language changes from its start value 2 to the load default 1 because its row comes before
// PathOpt, which shows that a failed load is not rolled back.
TEST(SettingsTest, EmptyValueStopsBeforeTheLayerMap)
{
    TempDir dir;
    WriteFile(dir / "PrefSys.ini", "[SYSTEM]\nPathOpt=\n[LAYERMAP]\nLayerMapTable=A,1\n");
    CSettings settings(dir.Path());
    EXPECT_EQ(settings.Load(), 0);
    EXPECT_EQ(settings.Info.Language.Get(), 1);   // read before PathOpt
    EXPECT_TRUE(settings.Info.LayerMap.Get().empty());
}

TEST(SettingsTest, SaveOrderAndUnwrittenKey)
{
    TempDir dir;
    WriteFile(dir / "PrefSys.ini", "[SYSTEM]\nFacilitatePrintingOnCutFinished=5\n");
    CSettings settings(dir.Path());
    ASSERT_EQ(settings.Load(), 1);
    // Makes memory and file disagree, 0 against 5, so that the 5 found after saving proves the key
    // was not written.
    settings.Info.FacilitatePrintingOnCutFinished = 0;
    settings.Info.AutoSplitBlock = 1;
    settings.Info.BlockWidth = 45.0;
    ASSERT_EQ(settings.Save(), 1);
    std::string text = ReadFile(settings.Path());
    EXPECT_NE(text.find("FacilitatePrintingOnCutFinished=5"), std::string::npos);
    EXPECT_LT(text.find("JoinDirll="), text.find("EraseRepeatLine="));
    // Six decimals are written even for a whole number, and they are just enough to keep 0.00001
    // as 0.000010.
    EXPECT_NE(text.find("BlockWidth=45.000000"), std::string::npos);
    EXPECT_NE(text.find("VertexCountOptimizeOffset=0.000010"), std::string::npos);
    // A second object reads the file afresh, so the value it sees must have come from the disk.
    CSettings again(dir.Path());
    ASSERT_EQ(again.Load(), 1);
    EXPECT_EQ(again.Info.AutoSplitBlock.Get(), 1);
}

TEST(SettingsTest, LoadAddsToTheMapFirstEntryWins)
{
    TempDir dir;
    WriteFile(dir / "PrefSys.ini", "[LAYERMAP]\nLayerMapTable=A,1~|~B,2\n");
    CSettings settings(dir.Path());
    // A is in memory with another type than in the file and Z is in memory only; both must survive
    // the load, and only B is added.
    settings.Info.LayerMap = LayerMap{{"A", 9}, {"Z", 3}};
    ASSERT_EQ(settings.Load(), 1);
    EXPECT_EQ(settings.Info.LayerMap.Get(), (LayerMap{{"A", 9}, {"B", 2}, {"Z", 3}}));
}

}  // namespace
