/*
 * Exercises the colour palette: its built-in entries, its text file form, the search for the
 * nearest entry and the turning of colour codes into RGB. The palette functions take no palette
 * object, so an edit lasts from one call to the next; the fixture resets the palette around a test
 * and gives it a scratch folder. The tests change entries or write a file by hand, call the
 * function and compare entries with packed Rgb values. The last one also sets up the engine
 * context and a drawing, which supply the colour where a code has none of its own.
 */
#include "engine/database/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/layer_tables.h"

namespace {

// Red goes in the low byte, blue in the third: Rgb(1, 2, 3) is 0x030201. Channels are not masked,
// so a value outside 0 to 255 would spill into its neighbours; callers mask first.
constexpr std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPalette();
    ResetEngineContext();
    // The process id keeps test runs going on at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("palette_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    ResetPalette();
    std::filesystem::remove_all(dir);
  }
  std::u16string PathOf(const char* name) const {
    const std::string s = (dir / name).string();
    return std::u16string(s.begin(), s.end());
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before a load
  // reads it.
  void Write(const char* name, const std::string& text) const { std::ofstream(dir / name) << text; }
  std::string Read(const char* name) const {
    std::ifstream in(dir / name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir;
};

TEST_F(PaletteTest, BuiltInPaletteHoldsItsTable) {
  const struct {
    int index;
    std::uint32_t rgb;
  } cases[] = {
      {1, Rgb(255, 0, 0)},     {2, Rgb(255, 255, 0)},   {3, Rgb(0, 255, 0)},     {4, Rgb(0, 255, 255)},
      {5, Rgb(0, 0, 255)},     {6, Rgb(255, 0, 255)},   {7, Rgb(200, 0, 0)},     {8, Rgb(152, 152, 152)},
      {9, Rgb(192, 192, 192)}, {10, Rgb(255, 0, 0)},    {11, Rgb(255, 127, 127)}, {12, Rgb(204, 0, 0)},
      {13, Rgb(204, 102, 102)}, {14, Rgb(153, 0, 0)},   {15, Rgb(153, 76, 76)},  {16, Rgb(127, 0, 0)},
      {17, Rgb(127, 63, 63)},  {18, Rgb(76, 0, 0)},     {19, Rgb(76, 38, 38)},   {20, Rgb(255, 63, 0)},
      {21, Rgb(255, 159, 127)}, {90, Rgb(0, 255, 0)},   {91, Rgb(127, 255, 127)}, {170, Rgb(0, 0, 255)},
      {250, Rgb(51, 51, 51)},  {251, Rgb(91, 91, 91)},  {252, Rgb(132, 132, 132)}, {253, Rgb(173, 173, 173)},
      {254, Rgb(214, 214, 214)}, {255, Rgb(255, 255, 255)}, {0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PaletteEntry(c.index), c.rgb) << c.index;
    EXPECT_EQ(DefaultPaletteEntry(c.index), c.rgb) << c.index;
  }
  // Every full colour has its hue's maximum channel at the intensity; every pale one
  // lies halfway to that intensity's grey.
  for (int i = 10; i < 250; i += 2) {
    // From 10 to 249 an even index is the full colour and the odd one after it its pale partner.
    const std::uint32_t full = PaletteEntry(i), pale = PaletteEntry(i + 1);
    for (int shift = 0; shift < 24; shift += 8) {
      const int f = static_cast<int>((full >> shift) & 255);
      const int value = std::max({full & 255, (full >> 8) & 255, (full >> 16) & 255});
      // Entry 20 is (255, 63, 0), so value is 255 and entry 21 must be (255, 159, 127), with
      // halves rounded down.
      EXPECT_EQ(static_cast<int>((pale >> shift) & 255), (f + value) / 2) << i;
    }
  }
}

TEST_F(PaletteTest, SaveAndLoadRoundTripTheEditableEntries) {
  // The masked multiples give the three channels different values: entry 40 becomes (40, 24, 8).
  for (int i = 1; i < 256; ++i)
    if (i != 7) SetPaletteEntry(i, Rgb(i, (i * 7) & 255, (i * 13) & 255));
  ASSERT_TRUE(SavePaletteFile(PathOf("p.vxp")));
  const std::string text = Read("p.vxp");
  EXPECT_EQ(text.substr(0, 24), "  0   0   0   0 ByBlock\n");
  EXPECT_NE(text.find("\n  0   0   0   0 Foreground\n"), std::string::npos);
  EXPECT_NE(text.find("\n  1   1   7  13 1\n"), std::string::npos);
  // One line for each index from 0 to 255, the two fixed entries included.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 256);

  // Without this reset the colours set above would still be there and the load would prove
  // nothing.
  ResetPalette();
  ASSERT_TRUE(LoadPaletteFile(PathOf("p.vxp")));
  int same = 0;
  for (int i = 1; i < 256; ++i) {
    if (i == 7) continue;
    EXPECT_EQ(PaletteEntry(i), Rgb(i, (i * 7) & 255, (i * 13) & 255)) << i;
    same += PaletteEntry(i) == Rgb(i, (i * 7) & 255, (i * 13) & 255);
  }
  // Indices 1 to 255 without 7 make 254.
  EXPECT_EQ(same, 254);
  // The ByBlock and Foreground lines change nothing.
  EXPECT_EQ(PaletteEntry(0), 0u);
  EXPECT_EQ(PaletteEntry(7), Rgb(200, 0, 0));
}

TEST_F(PaletteTest, LoadTakesOnlyWholeLinesOfEditableEntries) {
  Write("bad.vxp",
        "  1  10  20  30 1\n"   // taken
        "  7   1   2   3\n"     // the foreground: skipped
        "300   1   2   3\n"     // no such entry
        "  2 x y z\n"           // not four numbers
        "  3 256 257 -1\n"      // channels keep their low byte
        "  4  40  50  60");     // no line break: skipped
  // Lines that are passed over do not make the load fail.
  ASSERT_TRUE(LoadPaletteFile(PathOf("bad.vxp")));
  EXPECT_EQ(PaletteEntry(1), Rgb(10, 20, 30));
  EXPECT_EQ(PaletteEntry(7), DefaultPaletteEntry(7));
  EXPECT_EQ(PaletteEntry(2), DefaultPaletteEntry(2));
  // 256, 257 and -1 keep the low bytes 0, 1 and 255.
  EXPECT_EQ(PaletteEntry(3), Rgb(0, 1, 255));
  EXPECT_EQ(PaletteEntry(4), DefaultPaletteEntry(4));

  // A file that cannot be opened fails and changes nothing.
  EXPECT_FALSE(LoadPaletteFile(PathOf("missing.vxp")));
  EXPECT_EQ(PaletteEntry(1), Rgb(10, 20, 30));
  EXPECT_FALSE(SavePaletteFile(PathOf("no-such-folder/p.vxp")));
}

TEST_F(PaletteTest, NearestIndexSkipsTheForegroundAndPrefersTheLowestOnTies) {
  EXPECT_EQ(NearestPaletteIndex(Rgb(255, 0, 0)), 1);  // 1 and 10 are equal
  // Entry 8 is (152, 152, 152), 2 away in each channel; the greys 252 and 253 are 18 and 23 away.
  EXPECT_EQ(NearestPaletteIndex(Rgb(150, 150, 150)), 8);
  EXPECT_EQ(NearestPaletteIndex(Rgb(0, 0, 250)), 5);
  EXPECT_EQ(NearestPaletteIndex(Rgb(200, 0, 0)), 12);  // 7 holds exactly this colour
  // Entry 40 is set before 30, so the answer 30 comes from the lower index and not from the order
  // of the edits.
  SetPaletteEntry(40, Rgb(1, 2, 3));
  SetPaletteEntry(30, Rgb(1, 2, 3));
  EXPECT_EQ(NearestPaletteIndex(Rgb(1, 2, 4)), 30);
}

TEST_F(PaletteTest, ColorToRgbResolvesThroughTheDrawingAndThePalette) {
  EngineCtx().foregroundColor = 0x0A0B0C;
  GxDrawing d;
  d.InitNew();
  d.color7 = 0x010203;
  d.Layers().CurrentLayer()->color = gx::PaletteColor(5);
  // Without a drawing, by-layer, by-block, entry 7 and the code made from 258 all give the
  // context's foreground. With one, by-layer follows the current layer to entry 5, while by-block
  // and the code made from 259 give the drawing's color7. A plain RGB number comes back as it is.
  const struct {
    std::int32_t code;
    const GxDrawing* drawing;
    std::uint32_t rgb;
  } cases[] = {
      {0x123456, nullptr, 0x123456},
      {gx::PaletteColor(3), nullptr, Rgb(0, 255, 0)},
      {gx::kColorByLayer, nullptr, 0x0A0B0C},
      {gx::kColorByBlock, nullptr, 0x0A0B0C},
      {gx::PaletteColor(7), nullptr, 0x0A0B0C},
      {gx::PaletteColor(258), nullptr, 0x0A0B0C},
      {gx::kColorByLayer, &d, Rgb(0, 0, 255)},
      {gx::kColorByBlock, &d, 0x010203},
      {gx::PaletteColor(259), &d, 0x010203},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorToRgb(c.code, c.drawing), c.rgb) << std::hex << c.code;

  // An edited entry must show at the next call, both directly and through the layer.
  SetPaletteEntry(5, Rgb(9, 8, 7));
  EXPECT_EQ(ColorToRgb(gx::kColorByLayer, &d), Rgb(9, 8, 7));
  EXPECT_EQ(ColorToRgb(gx::PaletteColor(5), nullptr), Rgb(9, 8, 7));
}

}  // namespace
