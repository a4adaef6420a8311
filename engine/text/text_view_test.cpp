// Texts, point labels and linetype text elements as the view draws them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "engine/database/block.h"
#include "engine/database/layer_tables.h"
#include "engine/database/style_tables.h"
#include "engine/entities/label_font.h"
#include "engine/entities/point.h"
#include "engine/text/style_font.h"
#include "engine/text/arc_text.h"
#include "engine/text/text.h"
#include "engine/text/text_win.h"
#include "engine/text/text_test_support.h"
#include "engine/view/glyph_provider.h"
#include "engine/view/line_pen.h"
#include "engine/view/qt_paint_device.h"
#include "engine/view/recording_paint_device.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"
#include "platform/core/text.h"

namespace {

using Op = GxRecordingPaintDevice::Op;

class TextViewTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    win.SetPixelSize(200, 200, false);
    win.SetExtents({0, 0, 100, 100});
    win.ZoomBox({0, 0, 100, 100});
    win.lineweightMode = 0;
  }
  void TearDown() override {
    RegisterLabelFontProvider(nullptr);
    RegisterGlyphProvider(nullptr);
    TextTest::TearDown();
  }
  std::size_t DrawnPolylines() {
    dc.Clear();
    EXPECT_TRUE(win.SetBlock(model, false));
    win.ZoomBox({0, 0, 100, 100});
    EXPECT_TRUE(win.DrawEntities(dc, 0, nullptr, model, nullptr, true));
    return dc.Of(Op::kPolyline).size() + dc.Of(Op::kPolygon).size();
  }

  GxWindow win;
  GxRecordingPaintDevice dc{200, 200};
};

TEST_F(TextViewTest, ATextDrawsTheStrokesOfItsGlyphs) {
  GxDbText* t = BlockNewText(model);
  t->SetText(u"AB12");
  t->SetPosition({10, 10});
  t->SetHeight(10);
  t->UpdateExtents();
  model->UpdateExtents(t);
  EXPECT_GE(DrawnPolylines(), 8u);
}

// A click on a text is judged against its characters as the view draws them at
// its scale: a character too small for its strokes is drawn, and picked, as its
// cell box.
TEST_F(TextViewTest, APickJudgesTheCharacterAsTheViewDrawsIt) {
  GxDbText* t = BlockNewText(model);
  t->SetText(u"O");
  t->SetPosition({10, 10});
  t->SetHeight(3);
  t->UpdateExtents();
  model->UpdateExtents(t);
  ASSERT_TRUE(win.SetBlock(model, false));
  // On the base line at the left of the O: on its cell's edge, off its strokes.
  const double x = t->extents.xMin + 0.1;
  const GxExtents pick{x - 0.1, 9.9, x + 0.1, 10.1};
  struct Case {
    GxExtents view;
    bool hit;
  };
  const Case cases[] = {
      {{0, 0, 100, 100}, true},  // 6 pixels high: below the smallest glyph size, a box
      {{0, 0, 20, 20}, false},   // 30 pixels high: its strokes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view.xMax);
    win.ZoomBox(c.view);
    model->UnselectAll();
    EXPECT_EQ(win.SelectAtPoint(pick, false, false) != 0, c.hit);
    EXPECT_EQ((t->flags & gx::kEntSelected) != 0, c.hit);
  }
}

// The same for an arc text: on a circle so large that its O stands upright on the
// base line, a click at the edge of the O's cell picks it only while the view draws
// it as that cell.
TEST_F(TextViewTest, APickJudgesAnArcTextCharacterAsTheViewDrawsIt) {
  GxDbArcText* t = BlockNewArcText(model);
  t->SetText(u"O");
  t->SetCenter({10, -990});
  t->SetRadius(1000);
  t->SetAngle(M_PI / 2);
  t->SetHeight(3);
  t->UpdateExtents();
  model->UpdateExtents(t);
  ASSERT_TRUE(win.SetBlock(model, false));
  ASSERT_NEAR(t->extents.yMin, 10, 0.01);
  const double x = t->extents.xMin + 0.1;
  const GxExtents pick{x - 0.1, 9.9, x + 0.1, 10.1};
  struct Case {
    GxExtents view;
    bool hit;
  };
  const Case cases[] = {
      {{0, 0, 100, 100}, true},  // 6 pixels high: below the smallest glyph size, a box
      {{0, 0, 20, 20}, false},   // 30 pixels high: its strokes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view.xMax);
    win.ZoomBox(c.view);
    model->UnselectAll();
    EXPECT_EQ(win.SelectAtPoint(pick, false, false) != 0, c.hit);
    EXPECT_EQ((t->flags & gx::kEntSelected) != 0, c.hit);
  }
}

TEST_F(TextViewTest, PointLabelsDrawGlyphStrokes) {
  GxDbPntStyle* style = d.PntStyles().AddNew(u"Labelled", 0, 1);
  ASSERT_NE(style, nullptr);
  style->textHeight = 5;
  style->SetTextStyle(d.TextStyles().First());
  auto* p = static_cast<GxDbPoint*>(model->AppendEntity(std::make_unique<GxDbPoint>(model)));
  p->x = 20;
  p->y = 20;
  p->SetPntStyle(style);
  p->SetText(u"P1");
  p->UpdateExtents();
  model->UpdateExtents(p);
  const std::size_t without = DrawnPolylines();
  gx::text::RegisterLabelFonts();
  p->UpdateExtents();
  model->UpdateExtents(p);
  EXPECT_GE(DrawnPolylines(), without + 3);  // P and 1 add their strokes
}

TEST_F(TextViewTest, LinetypeTextElementsBecomeGlyphShapes) {
  GxDbLinetype* gas = d.Linetypes().Add(u"GAS", u"1,-0.5,[\"AB\",STANDARD,S=.2],-0.5", u"gas");
  GxDbLinetype* shape = d.Linetypes().Add(u"SHP", u"1,-0.5,[A,simplex.shx,S=.2],-0.5", u"shape");
  ASSERT_NE(gas, nullptr);
  RegisterGlyphProvider(&gx::text::LinetypeGlyph);
  win.CompileLinePens(&d, true);
  const GxLinePen* pen = win.PenOf(gas);
  ASSERT_NE(pen, nullptr);
  int shapes = 0;
  for (int i = 0; i < pen->Count(); ++i) shapes += pen->At(i).kind == GxLinePen::kShape ? 1 : 0;
  EXPECT_GE(shapes, 4);  // A and B of the stroke font, two strokes or more each
  const GxLinePen* shp = win.PenOf(shape);
  ASSERT_NE(shp, nullptr);
  EXPECT_EQ(shp->At(2).kind, GxLinePen::kShape);
  win.CompileLinePens(nullptr, false);
}

TEST_F(TextViewTest, ArcTextsDrawStrokesAndWindowsFontTextsDrawWithTheirFace) {
  GxDbArcText* arc = BlockNewArcText(model);
  arc->SetText(u"AB");
  arc->SetCenter({50, 50});
  arc->SetRadius(30);
  arc->SetHeight(10);
  arc->SetAngle(M_PI / 2);
  arc->UpdateExtents();
  model->UpdateExtents(arc);
  EXPECT_GE(DrawnPolylines(), 4u);

  GxDbTextStyle* outline = d.TextStyles().Add(u"Outline", u"WenQuanYi Zen Hei", true);
  ASSERT_NE(outline, nullptr);
  d.UpdateWinFonts();  // as adding the style through the library does
  GxDbTextWin* t = BlockNewTextWin(model);
  t->SetStyle(outline);
  t->SetText(u"Hello 你好");
  t->SetPosition({10, 10});
  t->SetHeight(10);
  t->UpdateExtents();
  model->UpdateExtents(t);
  DrawnPolylines();
  const auto texts = dc.Of(Op::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, u"Hello 你好");
  EXPECT_EQ(texts[0]->face, u"WenQuanYi Zen Hei");
  // 10 units at 2 pixels a unit make the capitals; the font is larger by the face's scale.
  EXPECT_LT(outline->ttScale, 1.0);
  EXPECT_EQ(texts[0]->font.heightPx, static_cast<int>(20 / outline->ttScale + 0.5));
  EXPECT_EQ(texts[0]->font.widthPx, 0);  // natural width at width factor 1
}

// The columns that hold ink in a picture of a Windows-font text: the first and
// one past the last.
std::pair<int, int> InkColumns(GxWindow& win, GxDbBlock* block) {
  QImage image(static_cast<int>(win.PixelWidth()), static_cast<int>(win.PixelHeight()), QImage::Format_RGB32);
  const QRgb paper = qRgb(1, 2, 3);
  image.fill(paper);
  {
    QPainter p(&image);
    GxQtPaintDevice qdc(p, image.width(), image.height());
    EXPECT_TRUE(win.DrawEntities(qdc, 0, nullptr, block, nullptr, true));
  }
  int first = image.width(), last = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != paper) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last + 1};
}

TEST_F(TextViewTest, WindowsFontTextsDrawAsWideAsTheirMeasuredBox) {
  TestApp();
  // Faces whose average character is about half, more and less than half an em.
  const struct {
    const char16_t* face;
    const char16_t* text;
  } cases[] = {{u"DejaVu Sans", u"HHH"}, {u"DejaVu Sans Mono", u"HHH"}, {u"WenQuanYi Zen Hei", u"你好"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8Lossy(c.face));
    GxDbTextStyle* style = d.TextStyles().Add(c.face, c.face, true);
    ASSERT_NE(style, nullptr);
    for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e)) e->SetErased(true);
    GxDbTextWin* t = BlockNewTextWin(model);
    t->SetStyle(style);
    t->SetText(c.text);
    t->SetPosition({10, 40});
    t->SetHeight(10);
    t->UpdateExtents();
    model->UpdateExtents(t);
    ASSERT_TRUE(win.SetBlock(nullptr, false));
    ASSERT_TRUE(win.SetBlock(model, false));  // measures the style's face
    win.ZoomBox({0, 0, 100, 100});
    ASSERT_LT(style->ttWidthRatio, 0.95);

    const auto normal = InkColumns(win, model);
    const double normalBox = t->Width() * 2;  // 2 pixels a unit
    ASSERT_TRUE(t->SetWidthFactor(2));
    t->UpdateExtents();
    model->UpdateExtents(t);
    const auto wide = InkColumns(win, model);
    const double wideBox = t->Width() * 2;
    const double normalInk = normal.second - normal.first, wideInk = wide.second - wide.first;
    ASSERT_GT(normalInk, 20);
    EXPECT_NEAR(wideInk / normalInk, 2.0, 0.15);
    // The ink starts at the box origin and stays within its box (the side
    // bearings are blank).
    EXPECT_NEAR(normal.first, 20, 4);
    EXPECT_NEAR(wide.first, 20, 6);
    EXPECT_LE(normalInk, normalBox + 2);
    EXPECT_GT(normalInk, 0.75 * normalBox);
    EXPECT_LE(wideInk, wideBox + 2);
    EXPECT_GT(wideInk, 0.75 * wideBox);
  }
}

}  // namespace
