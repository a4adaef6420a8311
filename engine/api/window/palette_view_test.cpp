// A palette entry changed through the interface is what the window draws with.
#include <gtest/gtest.h>

#include "engine/api/vextral64.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/palette.h"
#include "engine/view/prompt_services.h"

namespace gx::test {
namespace {

class PaletteViewTest : public WindowApiTest {
 protected:
  void TearDown() override {
    // The tests change the palette through the exports, so it is reset here before the fixture
    // goes, or the next test would start with their colours.
    ResetPalette();
    WindowApiTest::TearDown();
  }
  int Count(const GxRasterImage& image, std::uint32_t qtRgb) const {
    int n = 0;
    // The mask drops the alpha byte, so 0xFF123456 counts as 0x123456.
    for (std::uint32_t p : image.pixels) n += (p & 0xFFFFFF) == qtRgb;
    return n;
  }
};

TEST_F(PaletteViewTest, ChangedEntryIsDrawnAndResolved) {
  ShowModelAtUnitScale();
  GxDbLine* line = AddLine({20, 150}, {380, 150});
  line->color = PaletteColor(30);
  ASSERT_EQ(gxColorSetPalette(30, 0x12, 0x34, 0x56), 1);
  // The interface packs red into the low byte: 0x12, 0x34, 0x56 resolve to 0x563412. The picture
  // holds red in the high byte, hence 0x123456 in the count below.
  EXPECT_EQ(ColorToRgb(PaletteColor(30), nullptr), 0x563412u);
  EXPECT_EQ(W().ResolveColor(PaletteColor(30), nullptr), 0x563412u);
  const GxRasterImage image = Render();
  // The line runs from x = 20 to 380, about 360 pixels at unit scale, so 300 leaves room for the
  // ends.
  EXPECT_GT(Count(image, 0x123456), 300);  // the whole line, in the new colour
}

}  // namespace
}  // namespace gx::test

namespace gx::test {
namespace {

TEST_F(PaletteViewTest, LoadingWithoutANameAsksWithTheFileDialog) {
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  ASSERT_EQ(gxColorSetPalette(30, 1, 2, 3), 1);
  const std::string path = ::testing::TempDir() + "palette_view_test.vxp";
  const std::u16string name(path.begin(), path.end());
  ASSERT_EQ(gxColorSavePalette(name.c_str(), nullptr), 1);
  // Loads another palette after the save, so that the 1, 2, 3 found further down has to come from
  // the file.
  ASSERT_EQ(gxColorLoadPalette(u"<default>", nullptr), 1);

  files.answers.push_back(std::nullopt);  // cancelled
  EXPECT_EQ(gxColorLoadPalette(nullptr, window), 0);
  files.answers.push_back(name);
  EXPECT_EQ(gxColorLoadPalette(u"", window), 1);
  // The null name and the empty name both asked.
  ASSERT_EQ(files.asked.size(), 2u);
  EXPECT_EQ(files.asked[0].defaultExt, u"vxp");
  EXPECT_EQ(ColorToRgb(PaletteColor(30), nullptr), 0x030201u);
  EXPECT_EQ(gxColorSavePalette(nullptr, window), 0);  // no save dialog here
  SetFileDialogService(nullptr);
}

}  // namespace
}  // namespace gx::test
