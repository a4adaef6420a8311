// A host creates a text through the library's exports only and takes it out again
// as the stroke polylines of its glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vextral64.h"

namespace {

TEST(TextHost, AddedTextExportsTheStrokesOfItsGlyphs) {
  ASSERT_EQ(gxInitialize(), 1);
  GXHANDLE d = gxCreateDrawing();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(gxDrwAddTextStyle(d, u"simplex", u"simplex", 0), nullptr);
  GXHANDLE model = gxDrwGetFirstObject(d, 10);
  ASSERT_NE(model, nullptr);

  EXPECT_EQ(gxBlockAddText(nullptr, u"x", 0, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  GXHANDLE text = gxBlockAddText(model, u"AB12", 10.0, 20.0);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(gxPropPutStr(text, 5401, u"simplex"), 1);
  ASSERT_EQ(gxPropPutFloat(text, 5406, 5.0), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(text, 5401)), u"simplex");
  const double length = gxPropGetFloat(text, 5416);
  EXPECT_GT(length, 10.0);

  // Every stroke of the four glyphs lies within the text's box.
  const int count = gxExpEntity(text, 1);
  EXPECT_GE(count, 8);  // A, B, 1 and 2 take at least two strokes each here
  int vertices = 0;
  for (int n = gxExpGetPline(0.0); n > 0; n = gxExpGetPline(0.0)) {
    double x = 0, y = 0;
    while (gxExpGetVertex(&x, &y)) {
      ++vertices;
      EXPECT_GE(x, 10.0 - 1e-6);
      EXPECT_LE(x, 10.0 + length + 1e-6);
      EXPECT_GE(y, 20.0 - 1e-6);
      EXPECT_LE(y, 25.0 + 1e-6);
    }
  }
  EXPECT_GT(vertices, 20);

  // The aligned and fit forms need their own alignments.
  EXPECT_EQ(gxBlockAddText2(model, u"x", 0, 0, 11, 1, 1, 0, 0), nullptr);
  EXPECT_EQ(gxBlockAddText3(model, u"x", 0, 0, 1, 0, 4, 1, 0), nullptr);
  GXHANDLE fit = gxBlockAddText3(model, u"FIT", 0, 0, 30, 0, 12, 2.0, 0);
  ASSERT_NE(fit, nullptr);
  EXPECT_NEAR(gxPropGetFloat(fit, 5416), 30.0, 1e-9);

  // Attribute definitions: one per tag in a block.
  GXHANDLE def = gxBlockAddAttDef(model, 0, u"part no", u"Part?", u"P-1", 0, 40, 0, 2.5, 1, 0, 0);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(def, 5503)), u"PART_NO");
  EXPECT_EQ(gxBlockAddAttDef(model, 0, u"PART_NO", u"", u"", 0, 0, 0, 2.5, 1, 0, 0), nullptr);

  // Saved and loaded, the drawing keeps the style.
  const long long size = gxDrwSaveMem(d, nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<char> image(static_cast<std::size_t>(size));
  ASSERT_EQ(gxDrwSaveMem(d, image.data(), static_cast<int>(size)), size);
  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(second, image.data(), size, nullptr), 1);
  EXPECT_NE(gxDrwGetObjectByName(second, 3, u"simplex"), nullptr);
  GXHANDLE reloaded = gxBlockGetFirstEnt(gxDrwGetFirstObject(second, 10));
  ASSERT_NE(reloaded, nullptr);
  EXPECT_EQ(std::u16string(gxPropGetStr(reloaded, 5402)), u"AB12");
  EXPECT_EQ(std::u16string(gxPropGetStr(reloaded, 5401)), u"simplex");
  EXPECT_EQ(gxPropGetFloat(reloaded, 5406), 5.0);

  EXPECT_EQ(gxDeleteDrawing(second), 1);
  EXPECT_EQ(gxDeleteDrawing(d), 1);
  EXPECT_EQ(gxUninitialize(0), 1);
}

}  // namespace
