/*
 * Checks the barcode entity in a real block: layout in the box, text under the bars, setters and
 * properties, transforms, exploding and the saved record. Most cases add a code centred on (50,
 * 40) and compare its outlines or paint runs with numbers worked out by hand. A stub font with box
 * glyphs makes the text's position predictable. The font provider is global, so the fixture clears
 * it around each test. Setters called directly do not rebuild the outlines, so tests call
 * UpdateExtents before looking at them again.
 */
#include "engine/barcode/barcode_entity.h"

#include <gtest/gtest.h>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_test_support.h"
#include "engine/entities/label_font.h"
#include "shared/geometry/ge_constants.h"

namespace {

// A font whose every glyph is a closed box one unit wide, advance 1.
class BoxFont : public GxLabelFont {
 public:
  bool AddGlyph(char16_t code, const GxGlyphPlacement& at, bool addOutline, GxPaintBuf& buf,
                GxGlyphMetrics& m) override {
    // Returns before any metrics are set, so the caller must not count an advance for this
    // character.
    if (code == u'$') return false;  // a character the font lacks
    m.advance = 1.0;
    // Without the outline request only the advance is given, so a text can be measured before it
    // is drawn.
    if (addOutline) {
      // The ink is 0.8 of the height times the width factor. At text height 2 that is 1.6, while
      // the advance of 1 comes to 2.
      const double w = at.height * at.widthFactor * 0.8, h = at.height;
      CGePoint box[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}};
      for (CGePoint& p : box) {
        // The box is turned about its own origin first and then moved to the pen; the other order
        // would swing it around the drawing's origin.
        RotatePoint(p, {0, 0}, at.angle);
        p = {p.x + at.pen.x, p.y + at.pen.y};
      }
      // A negative flag value means the caller asked for none, and 1 is used.
      buf.AddRun(box, 4, static_cast<std::uint8_t>(at.runFlags >= 0 ? at.runFlags : 1));
    }
    return true;
  }
  bool IsOutlineFont() const override { return false; }
};

BoxFont gBoxFont;
GxLabelFont* BoxFontFor(const GxDbTextStyle&) { return &gBoxFont; }

class BarcodeEntityTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    RegisterBarcodeEntity();
    RegisterLabelFontProvider(nullptr);
  }
  void TearDown() override { RegisterLabelFontProvider(nullptr); }

  GxDbBarcode* AddCode(std::uint64_t code, const char16_t* text, double w = 20, double h = 10) {
    // With the default size the box spans x 40 to 60 and y 35 to 45.
    return BlockAddBarcode(model, code, {50, 40}, w, h, 0.0, text);
  }
};

TEST_F(BarcodeEntityTest, AddLaysOutTheSymbolInItsBox) {
  GxDbBarcode* qr = AddCode(gx::kBarcodeQr, u"PANEL-0042", 20, 5);
  ASSERT_NE(qr, nullptr);
  EXPECT_EQ(qr->boxHeight, 20);  // square by its width
  // One thirtieth of the side of 20, about 0.667; the outlines checked below start that far inside
  // the box.
  EXPECT_NEAR(qr->quietZone, 20.0 / 30, 1e-12);
  EXPECT_NE(qr->textStyle, nullptr);
  EXPECT_FALSE(qr->ownOutlines.IsEmpty());
  EXPECT_NEAR(qr->extents.xMin, 40, 1e-9);
  EXPECT_NEAR(qr->extents.yMax, 50, 1e-9);
  GxExtents bars;
  qr->ownOutlines.GetExtents(bars);
  EXPECT_NEAR(bars.xMin, 40 + qr->quietZone, 1e-9);
  EXPECT_NEAR(bars.yMax, 50 - qr->quietZone, 1e-9);

  // Code 5 is not a listed symbology, so nothing is added.
  EXPECT_EQ(BlockAddBarcode(model, 5, {0, 0}, 1, 1, 0, u"X"), nullptr);
  GxDbBarcode* zero = BlockAddBarcode(model, gx::kBarcodeCode128, {0, 0}, 0, 0, 0, u"X");
  // A size of zero is ignored, which leaves the field's default of 1.
  EXPECT_EQ(zero->boxWidth, 1.0);
  EXPECT_EQ(zero->boxHeight, 1.0);
}

TEST_F(BarcodeEntityTest, LinearBarsLeaveRoomForTheText) {
  GxDbBarcode* c = AddCode(gx::kBarcodeCode128, u"AB12", 40, 10);
  GxExtents bars;
  c->ownOutlines.GetExtents(bars);
  // The box's bottom is 40 - 10 / 2 = 35. The text takes 0.2 * 10 = 2 above it and the gap 0.3.
  EXPECT_NEAR(bars.yMin, 35 + 2.3, 1e-9);  // text 2, gap 0.3
  EXPECT_NEAR(bars.yMax, 45, 1e-9);
  c->SetHideText(true);
  // Needed because SetHideText changes only the flag; the bars get the text's room back when the
  // outlines are rebuilt.
  c->UpdateExtents();
  c->ownOutlines.GetExtents(bars);
  EXPECT_NEAR(bars.yMin, 35, 1e-9);
}

TEST_F(BarcodeEntityTest, TextIsDrawnUnderTheBarsWithTheStyleFont) {
  GxDbBarcode* c = AddCode(gx::kBarcodeCode39, u"A$B", 40, 10);
  GxPaintBuf buf;
  c->Tessellate(buf);
  const int bars = static_cast<int>(c->ownOutlines.Count());
  EXPECT_EQ(buf.runCount, bars);  // no font registered: no text
  RegisterLabelFontProvider(&BoxFontFor);
  buf.Reset();
  c->Tessellate(buf);
  ASSERT_EQ(buf.runCount, bars + 2);  // '$' has no glyph and no advance
  // Centred: the first advance (2) and the last letter's ink (0.8 of 2 wide) make
  // the width, around x = 50.
  const CGePoint* first = &buf.points[static_cast<std::size_t>(bars) * 4];
  EXPECT_NEAR(first[0].y, 35, 1e-9);
  // The text is 2 + 1.6 = 3.6 wide, so it starts at 50 - 1.8 = 48.2.
  EXPECT_NEAR(first[0].x, 50 - (2 + 1.6) / 2.0, 1e-9);
  // Aligned left the text starts on the left anchor; aligned right the last
  // letter's ink ends on the right one, as far from x = 50.
  const auto firstX = [&](int align) {
    EXPECT_TRUE(c->SetTextAlign(align));
    buf.Reset();
    c->Tessellate(buf);
    EXPECT_EQ(buf.runCount, bars + 2);
    return buf.points[static_cast<std::size_t>(bars) * 4].x;
  };
  const double left = firstX(0);
  EXPECT_LT(left, 48.2);
  // The second letter starts one advance (2) after the first, and its ink is 1.6 wide.
  const double inkEnd = firstX(2) + 2 + 1.6;
  EXPECT_NEAR(inkEnd - 50, 50 - left, 1e-9);
}

// The digits of a filled text style take the bars' run flags (filled only when the
// bars are); with a style that is not filled they are open outlines.
TEST_F(BarcodeEntityTest, TheDigitsAreDrawnAsTheBarsWhenTheStyleIsFilled) {
  RegisterLabelFontProvider(&BoxFontFor);
  GxDbBarcode* c = AddCode(gx::kBarcodeCode128, u"12", 40, 10);
  ASSERT_NE(c->textStyle, nullptr);
  struct Case {
    bool drawingFills, entityFilled, styleFilled;
    int digits;  // the flags the digits' outlines are asked to take
  };
  // The expected flags are 0 whenever the style is not filled, whatever the drawing says. With a
  // filled style they follow the drawing's and the entity's fill settings.
  const Case cases[] = {
      {true, false, true, 17}, {false, false, true, 1}, {false, true, true, 15},
      {true, false, false, 0}, {false, false, false, 0},
  };
  const int bars = static_cast<int>(c->ownOutlines.Count());
  for (const Case& k : cases) {
    // The fill switch and the text style belong to the drawing and outlast one pass, so each case
    // sets all three conditions anew.
    model->Drawing()->barcodesFilled = k.drawingFills ? 1 : 0;
    if (k.entityFilled) c->flags |= gx::kEntFilled;
    else c->flags &= ~gx::kEntFilled;
    c->textStyle->filledGlyphs = k.styleFilled ? 1 : 0;
    GxPaintBuf buf;
    c->Tessellate(buf);
    ASSERT_EQ(buf.runCount, bars + 2);
    EXPECT_EQ(buf.runs[static_cast<std::size_t>(bars)].flags, k.digits) << k.drawingFills << k.entityFilled << k.styleFilled;
  }
}

TEST_F(BarcodeEntityTest, BadTextsShowPlaceholderOrNothing) {
  GxDbBarcode* c = AddCode(gx::kBarcodeEan13, u"12A", 40, 20);
  // The letter cannot be encoded in EAN-13, yet outlines are drawn in place of the symbol and the
  // text is kept as entered.
  EXPECT_EQ(c->ownOutlines.Count(), 13u);
  EXPECT_EQ(c->text, u"12A");
  c->SetText(u"  ");
  c->UpdateExtents();
  EXPECT_TRUE(c->ownOutlines.IsEmpty());
  // A blank text leaves no outlines, but the extents still cover the box.
  EXPECT_NEAR(c->extents.Width(), 40, 1e-9);
}

TEST_F(BarcodeEntityTest, SettersCheckRangesAndReport) {
  GxDbBarcode* qr = AddCode(gx::kBarcodeQr, u"Q");
  auto [events, records] = Count([&] { EXPECT_TRUE(qr->SetWidth(20.0 + 20.0)); });
  EXPECT_EQ(qr->boxHeight, 40);
  // The call takes the square from 20 to 40, and each side makes its own report.
  EXPECT_EQ(events, 2);  // height follows, then width
  EXPECT_TRUE(qr->SetHeight(10));
  EXPECT_EQ(qr->boxWidth, 10);
  EXPECT_FALSE(qr->SetTextAlign(3));
  EXPECT_TRUE(qr->SetTextAlign(1));  // unchanged but accepted
  EXPECT_FALSE(qr->SetTextHeightRatio(0.6));
  EXPECT_TRUE(qr->SetWideRatio(2.6));
  EXPECT_FALSE(qr->SetWideRatio(2.6));  // unchanged
  EXPECT_FALSE(qr->SetWideRatio(3.5));
  EXPECT_FALSE(qr->SetSymbology(5));
  EXPECT_FALSE(qr->SetModuleShape(3));
  EXPECT_TRUE(qr->SetText(u"A\tB\u0001C"));
  EXPECT_EQ(qr->text, u"ABC");
  EXPECT_FALSE(qr->SetText(u"ABC"));
}

TEST_F(BarcodeEntityTest, SymbologyPropertyTextIsTheTableIndex) {
  GxDbBarcode* c = AddCode(gx::kBarcodeQr, u"12");
  EXPECT_TRUE(c->PropFromText(5756, u"2"));
  EXPECT_EQ(c->type, gx::kBarcodeCode128);
  std::u16string text;
  ASSERT_TRUE(c->PropToText(5756, text));
  EXPECT_EQ(text, u"2");
  GxPropValue v;
  ASSERT_EQ(c->GetProp(5756, v), 1);
  // The value is the symbology code 6, while the text form of the same property is the table index
  // 2.
  EXPECT_EQ(v.i, 6);
  EXPECT_FALSE(c->PropFromText(5756, u"10"));
  // Eight shared rows, seven for Code 128 and seven for the text.
  EXPECT_EQ(c->GetPropCount(), 22);
  c->SetSymbology(gx::kBarcodeDataMatrix);
  EXPECT_EQ(c->GetPropCount(), 17);
  GxPropRowInfo info;
  ASSERT_TRUE(c->GetRowInfo(16, info));
  EXPECT_EQ(info.id, 5779);
  c->SetSymbology(gx::kBarcodeCode39);
  EXPECT_EQ(c->GetPropCount(), 24);
  // Rows 0 to 16 come before the text heading at 17, so 18 is the show-text row.
  ASSERT_TRUE(c->GetRowInfo(18, info));
  EXPECT_EQ(info.id, 5766);
  EXPECT_EQ(std::u16string(info.choiceNames[0]), u"PROP_YES");
}

TEST_F(BarcodeEntityTest, TransformsKeepTheBoxUpright) {
  GxDbBarcode* c = AddCode(gx::kBarcodeCode128, u"ROT", 40, 10);
  // Mirroring does nothing to a barcode, so the centre stays.
  c->Mirror({0, 0}, {1, 1});
  EXPECT_EQ(c->centre, (CGePoint{50, 40}));
  c->Rotate({50, 40}, ge::kPi / 2);
  EXPECT_EQ(c->centre, (CGePoint{50, 40}));
  EXPECT_NEAR(c->angle, ge::kPi / 2, 1e-12);
  // Turned back first, so that the scaled box and its grips can be checked along the axes.
  c->Rotate({50, 40}, -ge::kPi / 2);
  c->Scale({0, 0}, 2, 3);
  EXPECT_EQ(c->boxWidth, 80);
  // Both sides take the x factor: 40 * 2 = 80 and 10 * 2 = 20. The y factor of 3 moves only the
  // centre, from 40 to 120.
  EXPECT_EQ(c->boxHeight, 20);
  EXPECT_EQ(c->centre, (CGePoint{100, 120}));
  GxGrip g;
  ASSERT_TRUE(c->GetGrip(4, g));
  // The upper-left corner: 100 - 80 / 2 = 60 and 120 + 20 / 2 = 130.
  EXPECT_EQ(g.point, (CGePoint{60, 130}));
  // Dragging the upper-right corner keeps the lower-left one.
  EXPECT_TRUE(c->PutGrip(6, {150, 140}, 0, 1));
  // The lower-left corner stays at (60, 110), so the new box is 150 - 60 = 90 by 140 - 110 = 30
  // with its centre halfway, at (105, 125).
  EXPECT_NEAR(c->boxWidth, 90, 1e-9);
  EXPECT_NEAR(c->boxHeight, 30, 1e-9);
  EXPECT_NEAR(c->centre.x, 105, 1e-9);
  EXPECT_NEAR(c->centre.y, 125, 1e-9);
}

TEST_F(BarcodeEntityTest, ExplodeMakesOnePolylinePerOutline) {
  GxDbBarcode* dm = AddCode(gx::kBarcodeDataMatrix, u"123456");
  // The maker must be registered before Explode is called; the fake lets the test inspect the
  // result. With a null target the pieces are found in the barcode's own block.
  RegisterPolylineMaker(&FakePolyline::Make);
  const int n = dm->Explode(nullptr);
  EXPECT_EQ(n, static_cast<int>(dm->ownOutlines.Count()));
  GxDbEntity* last = model->LastEntity();
  ASSERT_EQ(last->TypeCode(), gx::kTypePolyline);
  EXPECT_TRUE(static_cast<FakePolyline*>(last)->closed);
  dm->SetText(u" ");
  dm->UpdateExtents();
  EXPECT_EQ(dm->Explode(nullptr), 0);
}

TEST_F(BarcodeEntityTest, RecordMatchesTheFixtureAndRoundTrips) {
  GxDbBarcode* qr = AddCode(gx::kBarcodeQr, u"PANEL-0042-\u00e9", 12, 12);
  qr->SetErrorLevel(2);
  qr->SetInverted(true);
  qr->SetQuietZone(0.5);
  qr->SetTextAlign(2);
  ASSERT_EQ(qr->textStyle->Id(), 5);  // the fixture names the new drawing's standard style
  RecordFixture f = LoadRecordFixture("barcode_qr_v157.rec");
  ASSERT_TRUE(f.ok) << f.error;
  std::vector<std::uint8_t> own = OwnRecord(*qr);
  // The fixture may hold more in front of the entity's own part, so only its last bytes, as many
  // as were written, are compared.
  const std::vector<std::uint8_t> expected(f.bytes.end() - static_cast<std::ptrdiff_t>(own.size()), f.bytes.end());
  EXPECT_EQ(own, expected);

  auto* loaded = static_cast<GxDbBarcode*>(LoadFixture(gx::kTypeBarcode, "barcode_qr_v157.rec"));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->text, qr->text);
  EXPECT_EQ(loaded->correctionLevel, 2u);
  EXPECT_TRUE(loaded->invert);
  EXPECT_EQ(loaded->textAlign, 2);
  EXPECT_EQ(loaded->textStyle, qr->textStyle);
  // Saving the loaded entity again must give the same bytes, which also covers fields not compared
  // one by one above.
  EXPECT_EQ(OwnRecord(*loaded), own);
}

TEST_F(BarcodeEntityTest, RecordWithAnUnknownStyleFailsToLoad) {
  LoadFixture(gx::kTypeBarcode, "barcode_bad_style_v157.rec", false);
}

}  // namespace
