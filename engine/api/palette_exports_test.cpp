/*
 * Runs the palette exports against the real palette table, engine context and property register.
 * That state outlives a single test, so the fixture resets the palette and context before each one
 * and drops the dialog and restores the palette after it. File choices come from a scripted dialog
 * that is steered and observed through globals.
 */
#include "engine/api/palette_exports.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/database/engine_context.h"
#include "engine/database/palette.h"

namespace {

std::u16string g_dialogAnswer;
bool g_dialogSave = false;
int g_dialogCalls = 0;

// An empty answer plays the operator cancelling; the count and the save flag show whether and in
// which form the dialog was opened.
bool ScriptedDialog(void*, bool save, const std::u16string&, std::u16string& path) {
  ++g_dialogCalls;
  g_dialogSave = save;
  path = g_dialogAnswer;
  return !path.empty();
}

class PaletteExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPalette();
    ResetEngineContext();
    g_dialogAnswer.clear();
    g_dialogCalls = 0;
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("palette_exports_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The exports hold the dialog in a global, so one left installed would break a later check
    // that no dialog means cancelled.
    gx::SetPaletteFileDialog(nullptr);
    ResetPalette();
    std::filesystem::remove_all(dir);
  }
  std::u16string PathOf(const char* name) const {
    const std::string s = (dir / name).string();
    // Widens byte by byte, which is right only for ASCII paths.
    return std::u16string(s.begin(), s.end());
  }
  std::filesystem::path dir;
};

TEST_F(PaletteExportsTest, EntriesZeroAndSevenAreNotTheInterfaces) {
  int r = -1, g = -1, b = -1;
  EXPECT_EQ(gxColorSetPalette(7, 1, 2, 3), 0);
  EXPECT_EQ(gxColorSetPalette(0, 1, 2, 3), 0);
  EXPECT_EQ(gxColorSetPalette(256, 1, 2, 3), 0);
  EXPECT_EQ(gxColorGetPalette(0, &r, &g, &b), 0);
  // The channels started at -1, so a sum of 0 shows that the refused read cleared them.
  EXPECT_EQ(r + g + b, 0);
  EXPECT_EQ(gxColorGetPalette(7, &r, &g, &b), 0);
  EXPECT_EQ(gxColorGetPalette(-3, nullptr, nullptr, nullptr), 0);

  EXPECT_EQ(gxColorSetPalette(9, 0x101, 0x2FF, -1), 1);  // low bytes only
  ASSERT_EQ(gxColorGetPalette(9, &r, &g, &b), 1);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 255);
  // Red sits in the low byte: blue 0xFF, green 0xFF and red 0x01 give 0xFFFF01.
  EXPECT_EQ(ColorToRgb(static_cast<std::int32_t>(0x80000009u), nullptr), 0xFFFF01u);
}

TEST_F(PaletteExportsTest, ColourTextsParseToValuesAndIndices) {
  // Reads back as red 0x11, green 0x22, blue 0x33, the channels the foreground rows below expect.
  EngineCtx().foregroundColor = 0x332211;
  const struct {
    const char16_t* text;
    int result, isRgb, index, r, g, b;
  } cases[] = {
      {u"10,20,30", 1, 1, 0, 10, 20, 30},
      {u"red", 1, 0, 1, 255, 0, 0},
      {u"12", 1, 0, 12, 204, 0, 0},
      {u"ByLayer", 1, 0, 256, 0x11, 0x22, 0x33},
      {u"256", 1, 0, 256, 0x11, 0x22, 0x33},
      {u"ByBlock", 1, 0, 0, 0x11, 0x22, 0x33},
      {u"foreground", 1, 0, 7, 0x11, 0x22, 0x33},
      {u"1,2", 0, -1, -1, -1, -1, -1},
      {u"300,0,0", 0, -1, -1, -1, -1, -1},
      {u"blau", 0, -1, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    // A refused text must leave the outputs alone, so the failing rows expect these -1 values
    // back.
    int isRgb = -1, index = -1, r = -1, g = -1, b = -1;
    // The message reads three characters, terminator included, so a text in the table needs at
    // least two.
    EXPECT_EQ(gxColorToVal(c.text, &isRgb, &index, &r, &g, &b), c.result) << std::string(c.text, c.text + 3);
    EXPECT_EQ(isRgb, c.isRgb);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
  }
  EXPECT_EQ(gxColorToVal(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);

  // ByLayer is not allowed here, so it fails to parse and gives the same fallback 7 as nonsense.
  EXPECT_EQ(gxColorGetIndex(u"ByLayer"), 7);
  EXPECT_EQ(gxColorGetIndex(u"nonsense"), 7);
  EXPECT_EQ(gxColorGetIndex(u"green"), 3);
  EXPECT_EQ(gxColorGetIndex(u"140"), 140);
  EXPECT_EQ(gxColorGetIndex(u"150,150,150"), 8);
  EXPECT_EQ(gxColorGetIndex(u"255,0,0"), 1);
  ASSERT_EQ(gxColorSetPalette(200, 10, 10, 10), 1);
  // The nearest-entry search sees the changed table: entry 200 now matches exactly.
  EXPECT_EQ(gxColorGetIndex(u"10,10,10"), 200);

  EXPECT_EQ(gxColorGetRed(u"1,2,3"), 1);
  EXPECT_EQ(gxColorGetGreen(u"1,2,3"), 2);
  EXPECT_EQ(gxColorGetBlue(u"1,2,3"), 3);
  // A named colour parses to a palette code, not an RGB value, so its red channel reads 0 rather
  // than 255.
  EXPECT_EQ(gxColorGetRed(u"red"), 0);
  EXPECT_EQ(gxColorIsRGB(u" 1, 2, 3 "), 1);
  EXPECT_EQ(gxColorIsRGB(u"5"), 0);
  EXPECT_EQ(gxColorIsRGB(nullptr), 0);
}

TEST_F(PaletteExportsTest, FilesByNameOrByDialog) {
  ASSERT_EQ(gxColorSetPalette(100, 1, 2, 3), 1);
  ASSERT_EQ(gxColorSavePalette(PathOf("a.vxp").c_str(), nullptr), 1);
  EXPECT_EQ(std::u16string(gx::PropRegister().Text()), PathOf("a.vxp"));
  // Back to the defaults, so that the value found after the later load can only have come from the
  // file.
  ASSERT_EQ(gxColorLoadPalette(u"<default>", nullptr), 1);
  EXPECT_EQ(PaletteEntry(100), DefaultPaletteEntry(100));

  // Without a dialog installed, no name means cancelled.
  EXPECT_EQ(gxColorLoadPalette(nullptr, nullptr), 0);
  gx::SetPaletteFileDialog(&ScriptedDialog);
  EXPECT_EQ(gxColorLoadPalette(u"", nullptr), 0);  // the dialog cancels
  EXPECT_EQ(g_dialogCalls, 1);
  EXPECT_FALSE(g_dialogSave);
  g_dialogAnswer = PathOf("a.vxp");
  ASSERT_EQ(gxColorLoadPalette(nullptr, nullptr), 1);
  // The saved channels 1, 2, 3 with red lowest.
  EXPECT_EQ(PaletteEntry(100), 0x030201u);
  g_dialogAnswer = PathOf("b.vxp");
  ASSERT_EQ(gxColorSavePalette(nullptr, nullptr), 1);
  EXPECT_TRUE(g_dialogSave);
  EXPECT_TRUE(std::filesystem::exists(dir / "b.vxp"));

  EXPECT_EQ(gxColorLoadPalette(PathOf("missing.vxp").c_str(), nullptr), 0);
  // A failed load leaves the table as it was.
  EXPECT_EQ(PaletteEntry(100), 0x030201u);
}

}  // namespace
