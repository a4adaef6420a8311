// A host uses the engine's small library-wide services through libVextral64.so
// only: the colour palette and its file, the XData buffer, the fonts and the
// camera library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "vextral64.h"

namespace {

// Gives each test a fresh engine and a scratch folder. The process id in the folder name keeps
// test processes running side by side apart; tests within one process share the name, so each must
// remove the folder before the next starts.
class ServicesHost : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("vextral-services-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Config");
    // Set before gxInitialize, so that the engine starts up with the scratch folder already in
    // place.
    ASSERT_EQ(gxPropPutStr(nullptr, 17, (folder / "Config").u16string().c_str()), 1);
    gxInitialize();
  }
  void TearDown() override {
    // The engine is shut down, without saving, before its configuration folder is deleted.
    gxUninitialize(0);
    std::filesystem::remove_all(folder);
  }
  std::u16string Path(const char* name) const { return (folder / name).u16string(); }
  std::filesystem::path folder;
};

TEST_F(ServicesHost, PaletteSurvivesItsFileAndMapsColours) {
  int r = 0, g = 0, b = 0;
  ASSERT_EQ(gxColorGetPalette(1, &r, &g, &b), 1);
  EXPECT_EQ(r * 65536 + g * 256 + b, 0xFF0000);
  // Index 7 answers 0, so both loops below pass over it.
  EXPECT_EQ(gxColorGetPalette(7, &r, &g, &b), 0);

  for (int i = 1; i < 256; ++i) {
    if (i == 7) continue;
    ASSERT_EQ(gxColorSetPalette(i, i, 255 - i, i / 2), 1);
  }
  ASSERT_EQ(gxColorSavePalette(Path("mine.vxp").c_str(), nullptr), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 24)), Path("mine.vxp"));  // the file name used
  // Going back to the default in between proves that the colours come from the file: index 20 was
  // set to 20,235,10 and now reads 255,63,0.
  ASSERT_EQ(gxColorLoadPalette(u"<default>", nullptr), 1);
  ASSERT_EQ(gxColorGetPalette(20, &r, &g, &b), 1);
  EXPECT_EQ(r * 65536 + g * 256 + b, 0xFF3F00);
  ASSERT_EQ(gxColorLoadPalette(Path("mine.vxp").c_str(), nullptr), 1);
  int restored = 0;
  for (int i = 1; i < 256; ++i) {
    if (i == 7) continue;
    gxColorGetPalette(i, &r, &g, &b);
    restored += r == i && g == 255 - i && b == i / 2;
  }
  // Indices 1 to 255 without 7.
  EXPECT_EQ(restored, 254);
  ASSERT_EQ(gxColorLoadPalette(u"<default>", nullptr), 1);

  EXPECT_EQ(gxColorGetIndex(u"150,150,150"), 8);
  EXPECT_EQ(gxColorGetIndex(u"ByLayer"), 7);
  int isRgb = -1, index = -1;
  ASSERT_EQ(gxColorToVal(u"3", &isRgb, &index, &r, &g, &b), 1);
  EXPECT_EQ(isRgb, 0);
  EXPECT_EQ(index, 3);
  // The loop above left g at 0 (index 255), so 255 can only come from this call.
  EXPECT_EQ(g, 255);
  EXPECT_EQ(gxColorIsRGB(u"1,2,3"), 1);
  EXPECT_EQ(gxColorGetBlue(u"1,2,3"), 3);
}

TEST_F(ServicesHost, XDataBufferStreamsValuesAndStopsAtItsEnd) {
  auto* buffer = static_cast<unsigned char*>(gxXDataBegin());
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(gxPropPutStr(nullptr, 10907, u"ok"), 1);
  EXPECT_EQ(gxXDataEnd(), 8);
  ASSERT_EQ(gxPropPutInt(nullptr, 10902, 77), 1);
  ASSERT_EQ(gxPropPutFloat(nullptr, 10903, -1.25), 1);
  // The integer and the float add 12 bytes to the 8 of the text.
  EXPECT_EQ(gxXDataEnd(), 20);
  // Copied before gxXDataClear, while the buffer still holds the values.
  std::vector<unsigned char> copy(buffer, buffer + 65536);
  EXPECT_EQ(gxXDataBegin(), nullptr);  // not cleared yet
  ASSERT_EQ(gxXDataClear(), 1);

  // Reading starts again at the front, so the values must be fetched in the order they were put.
  ASSERT_EQ(gxXDataSet(copy.data()), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 10907)), u"ok");
  EXPECT_EQ(gxPropGetInt(nullptr, 10902), 77);
  EXPECT_EQ(gxPropGetFloat(nullptr, 10903), -1.25);
  EXPECT_EQ(gxXDataEnd(), 20);

  // A text count that claims more than the buffer holds is refused, not read.
  std::vector<unsigned char> bad(65536, 0);
  // Both bytes together give a count of 65535, which at two bytes a character needs 131070 bytes
  // of a 65536-byte buffer.
  bad[0] = 0xFF;
  bad[1] = 0xFF;
  ASSERT_EQ(gxXDataSet(bad.data()), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 10907)), u"");
  // The refused text does not move the position.
  EXPECT_EQ(gxXDataEnd(), 0);
  gxXDataClear();
}

TEST_F(ServicesHost, FontsAreListedAndNamed) {
  std::set<GXHANDLE> seen;
  // A failed insert means that the list gave the same font twice.
  for (GXHANDLE f = gxFontGetFirst(); f; f = gxFontGetNext(f)) EXPECT_TRUE(seen.insert(f).second);
  // The engine's own stroke font, registered again under its name.
  GXHANDLE simplex = gxFontAddRes(u"simplex", nullptr, 101);
  ASSERT_NE(simplex, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(simplex, 602)), u"simplex");
  EXPECT_NE(gxFontGetChar(simplex, 'A'), nullptr);
  GXHANDLE painted = gxPaint_FontOpenGX(u"simplex");
  ASSERT_NE(painted, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(painted, 602)), u"simplex");
  EXPECT_EQ(gxPaint_FontClose(painted), 1);
  // No such file exists in the folder. The answer must be an empty text and not null, from which a
  // u16string cannot be built.
  EXPECT_EQ(std::u16string(gxFontGetName(Path("none.vxg").c_str())), u"");
}

TEST_F(ServicesHost, CameraLibraryDescribesTheSimulatedCamera) {
  // Nothing is open yet, so closing reports 0; the same call after gxTIS_InitLibrary reports 1.
  EXPECT_EQ(gxTIS_CloseLibrary(), 0);
  ASSERT_EQ(gxTIS_InitLibrary(nullptr, 0), 1);
  EXPECT_EQ(gxPropGetInt(nullptr, 80), 2);
  ASSERT_EQ(gxCameraConnect(u"", 0, 0), 1);
  EXPECT_EQ(gxPropGetBool(nullptr, 83), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(nullptr, 84)), u"Simulated camera 0");
  EXPECT_EQ(gxPropGetInt(nullptr, 86), 640);
  EXPECT_EQ(gxPropGetInt(nullptr, 87), 480);
  EXPECT_NE(gxPropGetHandle(nullptr, 90), nullptr);
  EXPECT_EQ(gxCameraShot(), 1);
  EXPECT_EQ(gxTIS_CloseLibrary(), 1);
  EXPECT_EQ(gxPropGetInt(nullptr, 80), 0);
  // Closing the library also ends the connection: a shot that worked before is now refused.
  EXPECT_EQ(gxCameraShot(), 0);
}

}  // namespace
