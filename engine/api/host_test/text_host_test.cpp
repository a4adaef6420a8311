// A host creates a text through the library's exports only and takes it out again
// as the stroke polylines of its glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Every vertex of the entity's exported polylines, one list per polyline.
std::vector<std::vector<std::pair<double, double>>> ExportedPolylines(GXHANDLE entity) {
  std::vector<std::vector<std::pair<double, double>>> out;
  if (gxExpEntity(entity, 1) <= 0) return out;
  for (int n = gxExpGetPline(0.0); n > 0; n = gxExpGetPline(0.0)) {
    out.emplace_back();
    double x = 0, y = 0;
    while (gxExpGetVertex(&x, &y)) out.back().emplace_back(x, y);
  }
  return out;
}

TEST(TextHost, ArcAndOutlineFontTextsExportTheirGlyphsAndBoxes) {
  ASSERT_EQ(gxInitialize(), 1);
  GXHANDLE d = gxCreateDrawing();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(gxDrwAddTextStyle(d, u"simplex", u"simplex", 0), nullptr);
  ASSERT_NE(gxDrwAddTextStyle(d, u"Outline", u"WenQuanYi Zen Hei", 1), nullptr);
  GXHANDLE model = gxDrwGetFirstObject(d, 10);
  ASSERT_NE(model, nullptr);

  // An arc text of stroke glyphs over the top of a circle of radius 20.
  EXPECT_EQ(gxBlockAddArcText(nullptr, u"x", 0, 0, 1, 0, 1, 1, 1, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  GXHANDLE arc = gxBlockAddArcText(model, u"ARC 12", 0, 0, 20, M_PI / 2, 1, 3, 1, 1);
  ASSERT_NE(arc, nullptr);
  ASSERT_EQ(gxPropPutStr(arc, 5481, u"simplex"), 1);
  EXPECT_EQ(gxPropGetInt(arc, 5030), 123);
  EXPECT_NEAR(M_PI / 2 - gxPropGetFloat(arc, 5490), gxPropGetFloat(arc, 5489) - M_PI / 2, 1e-9);
  auto strokes = ExportedPolylines(arc);
  EXPECT_GE(strokes.size(), 8u);  // A, R, C, 1 and 2 take at least eight strokes
  std::size_t vertices = 0;
  for (const auto& stroke : strokes)
    for (const auto& [x, y] : stroke) {
      ++vertices;
      const double r = std::hypot(x, y);
      EXPECT_GE(r, 20.0 - 1e-6);
      EXPECT_LE(r, 23.1);
      EXPECT_GT(y, 0.0);
    }
  EXPECT_GT(vertices, 20u);
  // Mirrored, it reads the other way round.
  ASSERT_EQ(gxEntMirror(arc, 0, 0, 0, 1), 1);
  EXPECT_EQ(gxPropGetBool(arc, 5491), 0);

  // The same characters in an outline face: the Chinese ones too.
  GXHANDLE ttArc = gxBlockAddArcText(model, u"Hello 你好", 0, 0, 50, M_PI / 2, 1, 5, 1, 1);
  ASSERT_NE(ttArc, nullptr);
  ASSERT_EQ(gxPropPutStr(ttArc, 5401, u"Outline"), 1);
  strokes = ExportedPolylines(ttArc);
  EXPECT_GE(strokes.size(), 12u);
  for (const auto& stroke : strokes)
    for (const auto& [x, y] : stroke) {
      const double r = std::hypot(x, y);
      EXPECT_GE(r, 50.0 - 1.0);  // outlines reach a little below the base line
      EXPECT_LE(r, 55.0 + 5.0);
    }

  // A Windows-font text exports the box it fills.
  EXPECT_EQ(gxBlockAddTextWin(nullptr, u"x", 0, 0), nullptr);
  GXHANDLE win = gxBlockAddTextWin(model, u"Hello 你好", 5, 5);
  ASSERT_NE(win, nullptr);
  ASSERT_EQ(gxPropPutStr(win, 5431, u"Outline"), 1);
  ASSERT_EQ(gxPropPutFloat(win, 5438, 10.0), 1);
  EXPECT_EQ(gxPropGetInt(win, 5030), 111);
  strokes = ExportedPolylines(win);
  ASSERT_EQ(strokes.size(), 1u);
  ASSERT_EQ(strokes[0].size(), 5u);  // the closed box, its first corner repeated
  EXPECT_DOUBLE_EQ(strokes[0][0].first, 5.0);
  EXPECT_DOUBLE_EQ(strokes[0][0].second, 5.0);
  EXPECT_NEAR(strokes[0][2].second, 15.0, 1e-9);
  const double width = strokes[0][1].first - 5.0;
  EXPECT_GT(width, 40.0);  // five letters, a blank and two ideographs of about an em
  EXPECT_LT(width, 80.0);
  GXHANDLE centred = gxBlockAddTextWin2(model, u"你好", 0, 0, 4, 10, 30, 0);  // width factor 30 refused
  ASSERT_NE(centred, nullptr);
  EXPECT_EQ(gxPropGetInt(centred, 5435), 4);
  EXPECT_EQ(gxPropGetFloat(centred, 5442), 1.0);
  ASSERT_EQ(gxPropPutStr(centred, 5431, u"Outline"), 1);
  strokes = ExportedPolylines(centred);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_NEAR(strokes[0][0].first + strokes[0][2].first, 0.0, 1e-9);
  EXPECT_NEAR(strokes[0][0].second, -5.0, 1e-9);

  // Saved and loaded, the drawing keeps both kinds with their styles.
  const long long size = gxDrwSaveMem(d, nullptr, 0);
  ASSERT_GT(size, 0);
  std::vector<char> image(static_cast<std::size_t>(size));
  ASSERT_EQ(gxDrwSaveMem(d, image.data(), static_cast<int>(size)), size);
  GXHANDLE second = gxCreateDrawing();
  ASSERT_EQ(gxDrwLoadMem(second, image.data(), size, nullptr), 1);
  GXHANDLE secondModel = gxDrwGetFirstObject(second, 10);
  std::vector<GXHANDLE> loaded;
  for (GXHANDLE e = gxBlockGetFirstEnt(secondModel); e; e = gxBlockGetNextEnt(secondModel, e)) loaded.push_back(e);
  ASSERT_EQ(loaded.size(), 4u);
  EXPECT_EQ(std::u16string(gxPropGetStr(loaded[0], 5482)), u"ARC 12");
  EXPECT_EQ(std::u16string(gxPropGetStr(loaded[0], 5481)), u"simplex");
  EXPECT_EQ(gxPropGetBool(loaded[0], 5491), 0);
  EXPECT_EQ(gxPropGetFloat(loaded[0], 5487), 20.0);
  EXPECT_EQ(std::u16string(gxPropGetStr(loaded[1], 5482)), u"Hello 你好");
  EXPECT_EQ(std::u16string(gxPropGetStr(loaded[2], 5432)), u"Hello 你好");
  EXPECT_EQ(std::u16string(gxPropGetStr(loaded[2], 5431)), u"Outline");
  EXPECT_EQ(gxPropGetFloat(loaded[2], 5438), 10.0);
  const auto box = ExportedPolylines(loaded[2]);
  ASSERT_EQ(box.size(), 1u);
  EXPECT_NEAR(box[0][1].first - 5.0, width, 1e-9);
  EXPECT_GE(ExportedPolylines(loaded[0]).size(), 8u);

  EXPECT_EQ(gxDeleteDrawing(second), 1);
  EXPECT_EQ(gxDeleteDrawing(d), 1);
  EXPECT_EQ(gxUninitialize(0), 1);
}

// Exploded, an arc text of blanks makes no polylines and still goes, like one
// whose characters became polylines; one in an outline face stays.
TEST(TextHost, ExplodedArcTextsLeaveOnlyTheirStrokes) {
  ASSERT_EQ(gxInitialize(), 1);
  GXHANDLE d = gxCreateDrawing();
  ASSERT_NE(d, nullptr);
  ASSERT_NE(gxDrwAddTextStyle(d, u"simplex", u"simplex", 0), nullptr);
  ASSERT_NE(gxDrwAddTextStyle(d, u"Outline", u"WenQuanYi Zen Hei", 1), nullptr);
  GXHANDLE model = gxDrwGetFirstObject(d, 10);
  auto entities = [&]() {
    std::vector<int> types;
    for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e))
      types.push_back(gxPropGetInt(e, 5030));
    return types;
  };
  GXHANDLE blank = gxBlockAddArcText(model, u"   ", 0, 0, 20, M_PI / 2, 1, 3, 1, 0);
  ASSERT_NE(blank, nullptr);
  ASSERT_EQ(gxPropPutStr(blank, 5481, u"simplex"), 1);
  EXPECT_EQ(gxEntExplode(blank, 0, 0), 1);
  EXPECT_EQ(entities(), std::vector<int>{123});

  GXHANDLE empty = gxBlockAddArcText(model, u" ", 0, 0, 20, M_PI / 2, 1, 3, 1, 0);
  GXHANDLE strokes = gxBlockAddArcText(model, u"L", 0, 0, 20, M_PI / 2, 1, 3, 1, 0);
  GXHANDLE outline = gxBlockAddArcText(model, u"L", 0, 0, 30, M_PI / 2, 1, 3, 1, 0);
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(strokes, nullptr);
  ASSERT_NE(outline, nullptr);
  ASSERT_EQ(gxPropPutStr(empty, 5481, u"simplex"), 1);
  ASSERT_EQ(gxPropPutStr(strokes, 5481, u"simplex"), 1);
  ASSERT_EQ(gxPropPutStr(outline, 5481, u"Outline"), 1);
  ASSERT_EQ(gxDrwExplode(d, 3), 1);
  // The outline-face text, then the strokes of "L"; the blank ones are gone.
  const std::vector<int> left = entities();
  ASSERT_GE(left.size(), 2u);
  EXPECT_EQ(left.front(), 123);
  EXPECT_EQ(std::count(left.begin(), left.end(), 102), static_cast<long>(left.size()) - 1);

  EXPECT_EQ(gxDeleteDrawing(d), 1);
  EXPECT_EQ(gxUninitialize(0), 1);
}

}  // namespace
