// Texts, point labels and linetype text elements as the view draws them.
#include <gtest/gtest.h>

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
#include "engine/view/recording_paint_device.h"
#include "engine/view/window.h"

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
  EXPECT_EQ(texts[0]->font.heightPx, 20);  // 10 units at 2 pixels a unit
}

}  // namespace
