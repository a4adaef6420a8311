/*
 * Drives the settings reader and writer through key=value text and through real files, then looks
 * at the two places the values land: the library settings and the selection options of the engine
 * context. The fixture resets the library settings to the folder /opt/vextral after the base
 * set-up, so the expected default paths derive from that folder. Round trips must reset those
 * stores between writing and reading, otherwise the old values would pass the checks by
 * themselves.
 */
#include "engine/api/settings_file.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/api/api_test_fixture.h"

namespace gx::test {
namespace {

class SettingsFileTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ResetLibrarySettings(u"/opt/vextral");
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("vextral-cfg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    ApiTest::TearDown();
  }
  std::filesystem::path folder;
};

// Binary mode keeps line ends as they are, so the comparison is byte for byte. A file that can't
// be opened reads as an empty string.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Nothing is changed before saving, so a different default, key order or number format shows up as
// a difference from the stored file.
TEST_F(SettingsFileTest, TheDefaultsWriteTheGoldenFile) {
  const std::u16string path = (folder / "Vextral.cfg").u16string();
  ASSERT_TRUE(SaveSettingsFile(path));
  EXPECT_EQ(ReadFile(folder / "Vextral.cfg"), ReadFile(std::filesystem::path(API_TESTDATA) / "Vextral.cfg"));
}

TEST_F(SettingsFileTest, KeysCompareWithoutCaseAndTheFirstOccurrenceCounts) {
  // The second gripsize line loses although its case differs: 7 stays and 9 is ignored. A number
  // ends at the first character that is no digit, so "12abc" gives 12.
  ApplySettingsText("sel_gripsize=7\nSEL_GRIPSIZE=9\nSel_PickBoxSize=12abc\nSEL_GRIPNUM=0\nSEL_COLORL1=x\n");
  EXPECT_EQ(EngineCtx().selOptions.gripSize, 7);
  EXPECT_EQ(EngineCtx().selOptions.pickBoxSize, 12);
  EXPECT_EQ(EngineCtx().selOptions.gripNumbers, 0);
  EXPECT_EQ(EngineCtx().selOptions.colorLine1, 0);  // not a number reads as 0
}

TEST_F(SettingsFileTest, EmptyFoldersKeepTheirDefaultsAndRasterFlagsDefaultToOff) {
  // Both flags start as true, so the false below proves that a text without their keys switches
  // them off rather than leaving them alone.
  Library().rasterPrint = true;
  Library().rasterToFile = true;
  ApplySettingsText("LASTDIR=\nPNTSDIR=/data/points\n");
  EXPECT_EQ(Library().lastFolder, u"/opt/vextral");
  EXPECT_EQ(Library().pointsFolder, u"/data/points");
  EXPECT_FALSE(Library().rasterPrint);
  EXPECT_FALSE(Library().rasterToFile);
}

TEST_F(SettingsFileTest, TheRasterFileMustExist) {
  ApplySettingsText("PRNRAS_FILENAME=/nonexistent/raster.bmp\n");
  EXPECT_EQ(Library().rasterFile, u"/opt/vextral/Printer.bmp");
  // The temporary stream closes at the end of this statement, so the file exists before the next
  // text is applied.
  std::ofstream(folder / "raster.bmp") << "x";
  const std::string existing = (folder / "raster.bmp").string();
  ApplySettingsText("PRNRAS_FILENAME=" + existing + "\n");
  EXPECT_EQ(Library().rasterFile, std::filesystem::path(existing).u16string());
  // The previous call stored a valid file, so this also shows that a refused name goes back to the
  // default and doesn't keep the last good one.
  ApplySettingsText("PRNRAS_FILENAME=" + folder.string() + "\n");  // a folder is no file
  EXPECT_EQ(Library().rasterFile, u"/opt/vextral/Printer.bmp");
}

TEST_F(SettingsFileTest, ClipboardKeysComeAsAGroup) {
  // Without CBDIBEXT the other two keys are ignored, and the writer then leaves the whole group
  // out.
  ApplySettingsText("CBDIBFIL=paste\nCBDIBNUM=5\n");
  EXPECT_EQ(Library().clipboardPictureNumber, 0);
  EXPECT_EQ(SettingsText().find("CBDIB"), std::string::npos);

  // The extension is cut to six characters: "jpegxyz" becomes "jpegxy".
  ApplySettingsText("CBDIBFIL=paste\nCBDIBNUM=5\nCBDIBEXT=jpegxyz\n");
  EXPECT_EQ(Library().clipboardPictureNumber, 5);
  EXPECT_EQ(Library().clipboardPictureExt, u"jpegxy");
  const std::string text = SettingsText();
  EXPECT_NE(text.find("PRNRAS_FILENAME=/opt/vextral/Printer.bmp\nCBDIBFIL=paste\nCBDIBNUM=5\nCBDIBEXT=jpegxy\n"
                      "LTYPEVIEWMIN=10\n"),
            std::string::npos);
}

TEST_F(SettingsFileTest, NonAsciiTextsReadBackUnchanged) {
  Library().textStylesSample = u"\u6587\u5b57 \u00e9t\u00e9";
  Library().lastFolder = u"/home/\u7528\u6237/drawings";
  const std::string text = SettingsText();
  // After this reset the expected strings can only come from the text.
  ResetLibrarySettings(u"/opt/vextral");
  ApplySettingsText(text);
  EXPECT_EQ(Library().textStylesSample, u"\u6587\u5b57 \u00e9t\u00e9");
  EXPECT_EQ(Library().lastFolder, u"/home/\u7528\u6237/drawings");
}

TEST_F(SettingsFileTest, LongTextsAreCutWithoutSplittingACharacter) {
  Library().lastFolder = u"/" + std::u16string(100, u'\u00e9');  // 201 bytes in UTF-8
  // The cut keeps 84 characters: 1 + 84 * 3 = 253 bytes, while an 85th would need 256. The 201
  // bytes above come back whole.
  Library().pointsFolder = u"/" + std::u16string(100, u'\u6587');  // 301 bytes
  ApplySettingsText(SettingsText());
  EXPECT_EQ(Library().lastFolder.size(), 101u);
  EXPECT_EQ(Library().pointsFolder, u"/" + std::u16string(84, u'\u6587'));  // 253 bytes
}

TEST_F(SettingsFileTest, BadBytesAndBadLinesAreSkipped) {
  // Invalid UTF-8 bytes are dropped; a line without a line end, a line longer than
  // the reader's buffer and a line without "=" are skipped.
  const std::string longLine = "SEL_GRIPENTLIM=" + std::string(300, '4') + "\n";
  // The literal is split after \xFF because "b" is a hex digit and would be read as part of the
  // escape. The final SEL_GRIPSIZE has no line end, so the size stays 4.
  ApplySettingsText("DGTS_TEXT=a\xFF" "b\xC3\n" + longLine + "garbage\nSEL_GRIPSIZE=8");
  EXPECT_EQ(Library().textStylesSample, u"ab");
  EXPECT_EQ(EngineCtx().selOptions.gripEntityLimit, 10);
  EXPECT_EQ(EngineCtx().selOptions.gripSize, 4);
}

TEST_F(SettingsFileTest, OnlyTheFirst999PairsAreKept) {
  std::string text;
  // Unknown keys use up places too: after 1200 fillers the real key comes too late.
  for (int i = 0; i < 1200; ++i) text += "FILLER" + std::to_string(i) + "=1\n";
  ApplySettingsText(text + "SEL_GRIPSIZE=9\n");
  EXPECT_EQ(EngineCtx().selOptions.gripSize, 4);
  text.clear();
  // With 998 fillers the real key is pair 999, the last one kept.
  for (int i = 0; i < 998; ++i) text += "FILLER" + std::to_string(i) + "=1\n";
  ApplySettingsText(text + "SEL_GRIPSIZE=9\n");
  EXPECT_EQ(EngineCtx().selOptions.gripSize, 9);
}

TEST_F(SettingsFileTest, ChangedSettingsReadBackFromTheFile) {
  LibrarySettings& s = Library();
  s.pointsFolder = u"/data/points";
  s.rasterToFile = true;
  // All three clipboard values are set because the group is read only when complete.
  s.clipboardPictureBase = u"clip";
  s.clipboardPictureNumber = 12;
  s.clipboardPictureExt = u"png";
  s.linetypeViewMax = 500;
  s.layersDialog.columns[12] = 77;
  s.drawingPropsNameWidth = 210;
  s.pluginColumns[3] = 33;
  EngineCtx().selOptions.gripColorBorder = 0x010203;
  EngineCtx().selOptions.pickInImage = 0;
  const std::u16string path = (folder / "Vextral.cfg").u16string();
  ASSERT_TRUE(SaveSettingsFile(path));

  // Both stores go back to their defaults here, so each value checked below must have come from
  // the file.
  ResetLibrarySettings(u"/opt/vextral");
  ResetEngineContext();
  ASSERT_TRUE(LoadSettingsFile(path));
  EXPECT_EQ(Library().pointsFolder, u"/data/points");
  EXPECT_TRUE(Library().rasterToFile);
  EXPECT_EQ(Library().clipboardPictureBase, u"clip");
  EXPECT_EQ(Library().clipboardPictureNumber, 12);
  EXPECT_EQ(Library().clipboardPictureExt, u"png");
  EXPECT_EQ(Library().linetypeViewMax, 500);
  EXPECT_EQ(Library().layersDialog.columns[12], 77);
  EXPECT_EQ(Library().drawingPropsNameWidth, 210);
  EXPECT_EQ(Library().pluginColumns[3], 33);
  EXPECT_EQ(EngineCtx().selOptions.gripColorBorder, 0x010203);
  EXPECT_EQ(EngineCtx().selOptions.pickInImage, 0);
}

TEST_F(SettingsFileTest, AMissingFileLeavesTheDefaults) {
  EXPECT_FALSE(LoadSettingsFile((folder / "none.cfg").u16string()));
  EXPECT_EQ(EngineCtx().selOptions.gripSize, 4);
  // Saving doesn't create the folder; it reports failure.
  EXPECT_FALSE(SaveSettingsFile(u"/nonexistent-folder/Vextral.cfg"));
}

}  // namespace
}  // namespace gx::test
