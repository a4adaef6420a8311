// A palette entry changed through the interface is what the window draws with.
#include <gtest/gtest.h>

#include "engine/api/vextral64.h"
#include "engine/api/window/window_test_support.h"
#include "engine/database/palette.h"

namespace gx::test {
namespace {

class PaletteViewTest : public WindowApiTest {
 protected:
  void TearDown() override {
    ResetPalette();
    WindowApiTest::TearDown();
  }
  int Count(const GxRasterImage& image, std::uint32_t qtRgb) const {
    int n = 0;
    for (std::uint32_t p : image.pixels) n += (p & 0xFFFFFF) == qtRgb;
    return n;
  }
};

TEST_F(PaletteViewTest, ChangedEntryIsDrawnAndResolved) {
  ShowModelAtUnitScale();
  GxDbLine* line = AddLine({20, 150}, {380, 150});
  line->color = PaletteColor(30);
  ASSERT_EQ(gxColorSetPalette(30, 0x12, 0x34, 0x56), 1);
  EXPECT_EQ(ColorToRgb(PaletteColor(30), nullptr), 0x563412u);
  EXPECT_EQ(W().ResolveColor(PaletteColor(30), nullptr), 0x563412u);
  const GxRasterImage image = Render();
  EXPECT_GT(Count(image, 0x123456), 300);  // the whole line, in the new colour
}

}  // namespace
}  // namespace gx::test
