/*
 * Checks the point entity: its defaults, file record, grips, properties, label and the drawing
 * information it takes from a point style. The tests add points to the fixture's drawing, prepare
 * a style with Style where one matters, then call the entity and compare fields, record bytes, or
 * counts of events and undo records. A label gives geometry only while a font provider is
 * registered, so TearDown removes the provider and the next test starts without fonts.
 */
#include "engine/entities/point.h"

#include <cmath>

#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_test_support.h"
#include "engine/entities/label_font.h"
#include "shared/geometry/ge_constants.h"

namespace {

// A font whose every glyph is a unit box, one advance wide.
class BoxFont : public GxLabelFont {
 public:
  // Adds a square of the text height with its lower left corner at the pen. The advance is set
  // even when add is false, so a caller can measure a text without drawing it.
  bool AddGlyph(char16_t, const GxGlyphPlacement& at, bool add, GxPaintBuf& buf, GxGlyphMetrics& m) override {
    if (add) {
      const double h = at.height;
      const CGePoint box[4] = {at.pen, {at.pen.x + h, at.pen.y}, {at.pen.x + h, at.pen.y + h}, {at.pen.x, at.pen.y + h}};
      buf.AddRun(box, 4, kRunClosed);
    }
    m.advance = 1.0;
    return true;
  }
  bool IsOutlineFont() const override { return false; }
};

// Gives the same font for every text style. It is static, so the pointer stays valid after the
// test that registered it.
GxLabelFont* BoxFontFor(const GxDbTextStyle&) {
  static BoxFont font;
  return &font;
}

class PointTest : public EntityTest {
 protected:
  void TearDown() override { RegisterLabelFontProvider(nullptr); }

  // Returns a point style with text height 1, which keeps label sizes easy to work out. The
  // arguments only switch a block or text style on: a style that is reused keeps what an earlier
  // call gave it.
  GxDbPntStyle* Style(bool block, bool text) {
    auto* s = d.PntStyles().AddNew(u"", 0, 1);
    // No new style was made, so the first one in the table is used instead.
    if (!s) s = static_cast<GxDbPntStyle*>(d.PntStyles().First());
    s->textHeight = 1;
    if (block) s->SetBlock(d.ModelSpace());
    if (text) s->SetTextStyle(d.TextStyles().First());
    return s;
  }
};

TEST_F(PointTest, NewPointTakesTheDrawingSettings) {
  d.pointMode = 35;
  d.pointSize = -5;
  auto* p = Add<GxDbPoint>();
  EXPECT_EQ(p->mode, 35);
  EXPECT_EQ(p->size, -5);
  EXPECT_EQ(p->labelDx, 1);
  EXPECT_EQ(p->labelDy, 1);
  EXPECT_TRUE(p->label.empty());
  // The whole record is compared with a stored one, so a change in the order, size or default of a
  // written field shows up here.
  EXPECT_EQ(OwnRecord(*p), LoadRecordFixture("point_new_v157.rec").bytes);
}

TEST_F(PointTest, LabelRoundTripWithAStyle) {
  GxDbPntStyle* style = Style(false, true);
  auto* p = Add<GxDbPoint>();
  p->SetPntStyle(style);
  p->SetText(u"A1");
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(p->SaveData(out));
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  const std::vector<std::uint8_t> own = OwnRecord(*p);
  // That is 16 + 8 + 32 + 2 + 4 = 62 bytes, the last 4 being the two characters of the label at
  // two bytes each. Without a style the record shrinks to 34 bytes.
  EXPECT_EQ(own.size(), 8u * 2 + 8 + 8 * 4 + 2 + 2 * 2);
  auto* back = Add<GxDbPoint>();
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  // The record layout depends on the version, so the stream has to know it before LoadData runs.
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(back->LoadData(in));
  EXPECT_EQ(back->label, u"A1");
  EXPECT_EQ(back->pntStyle, style);
  p->SetPntStyle(nullptr);
  EXPECT_EQ(OwnRecord(*p).size(), 8u * 2 + 8 + 8 + 2);  // no label without a style
}

TEST_F(PointTest, OldLayoutsLoad) {
  // The table needs a style before the first record is read, or its unknown style id would have
  // nothing to fall back to.
  Style(false, false);
  auto* v74 = dynamic_cast<GxDbPoint*>(LoadFixture(kTypePoint, "point_v074_style.rec"));
  ASSERT_NE(v74, nullptr);
  EXPECT_EQ(v74->pntStyle, d.PntStyles().First());  // unknown id: the first style
  EXPECT_EQ(v74->label, u"A1");
  EXPECT_EQ(v74->labelAngle, 0.25);

  auto* v40 = dynamic_cast<GxDbPoint*>(LoadFixture(kTypePoint, "point_v040.rec"));
  ASSERT_NE(v40, nullptr);
  EXPECT_EQ(v40->Position(), (CGePoint{1, 2}));
  EXPECT_EQ(v40->z, 3);
  EXPECT_TRUE(v40->label.empty());

  auto* v50 = dynamic_cast<GxDbPoint*>(LoadFixture(kTypePoint, "point_v050.rec"));
  ASSERT_NE(v50, nullptr);
  EXPECT_EQ(v50->z, 3);
  auto* v60 = dynamic_cast<GxDbPoint*>(LoadFixture(kTypePoint, "point_v060_ownbit.rec"));
  ASSERT_NE(v60, nullptr);
  EXPECT_EQ(v60->Position(), (CGePoint{1, 2}));
}

TEST_F(PointTest, OverlongLabelFailsTheLoad) {
  CQvStream out;
  out.OpenMemoryWrite();
  auto* p = Add<GxDbPoint>();
  // Without a style the label would not be written, and the load would have nothing to refuse.
  p->SetPntStyle(Style(false, true));
  // The field is set directly because SetText would cut the text. SaveData writes the long label
  // without complaint; the limit is enforced on reading.
  p->label.assign(300, u'x');  // longer than any setter allows
  ASSERT_TRUE(p->SaveData(out));
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  auto* back = Add<GxDbPoint>();
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  in.SetVersion(gx::kFileVersion);
  EXPECT_FALSE(back->LoadData(in));
  // The setter keeps labels within what the reader takes.
  p->SetText(std::u16string(300, u'y'));
  EXPECT_EQ(p->label.size(), GxDbPoint::kMaxLabel);
}

TEST_F(PointTest, GripCountByStyle) {
  auto* p = Add<GxDbPoint>();
  // The position always has a grip, a block adds one and a label with a text style adds two. This
  // gives the counts 1, 2, 3 and 4 below, with valid indexes from 0 to the count less one.
  EXPECT_EQ(p->GripCount(), 1);
  GxGrip g;
  EXPECT_FALSE(p->GetGrip(1, g));
  p->SetPntStyle(Style(true, false));
  EXPECT_EQ(p->GripCount(), 2);
  ASSERT_TRUE(p->GetGrip(1, g));
  EXPECT_EQ(g.kind, 1);
  // The point asks its style on each call, so changing the style is enough to change the grips.
  p->pntStyle->SetBlock(nullptr);
  p->pntStyle->SetTextStyle(d.TextStyles().First());
  p->SetText(u"L");
  EXPECT_EQ(p->GripCount(), 3);
  p->pntStyle->SetBlock(d.ModelSpace());
  EXPECT_EQ(p->GripCount(), 4);
  ASSERT_TRUE(p->GetGrip(3, g));
  // The position (0, 0) plus the default label offset (1, 1).
  EXPECT_EQ(g.point, (CGePoint{1, 1}));
  // The grip is given a drawing position, but the point stores the label's offset from itself.
  // With the point at the origin the two are equal.
  ASSERT_TRUE(p->PutGrip(2, {3, 4}, 0, 0));
  EXPECT_EQ(p->labelDx, 3);
  EXPECT_FALSE(p->GetGrip(4, g));
}

TEST_F(PointTest, RotateMovesOnlyThePosition) {
  auto* p = Add<GxDbPoint>();
  p->SetPntStyle(Style(true, true));
  p->SetPosition({1, 0});
  p->SetBlockAngle(0.5);
  p->SetTextAngle(0.25);
  // A quarter turn about the origin takes (1, 0) to (0, 1), within rounding. The two events and
  // two records fit the two coordinates; the block and label angles are not turned along.
  auto [events, records] = Count([&] { p->Rotate({0, 0}, ge::kHalfPi); });
  EXPECT_NEAR(p->x, 0, 1e-12);
  EXPECT_NEAR(p->y, 1, 1e-12);
  EXPECT_EQ(p->blockAngle, 0.5);
  EXPECT_EQ(p->labelAngle, 0.25);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(records, 2);
}

TEST_F(PointTest, TextOperationsWithoutAStyle) {
  auto* p = Add<GxDbPoint>();
  p->mode = 0;
  EXPECT_TRUE(p->PropFromText(2, u"1"));
  EXPECT_EQ(p->mode, 0x40);
  // 35 is 32 + 3, and only the 3 is stored. The 0x40 bit set through property 2 shares the same
  // field and must survive, as reading both properties back shows.
  EXPECT_TRUE(p->PropFromText(5105, u"35"));
  EXPECT_EQ(p->mode, 0x40 | 3);
  std::u16string text;
  ASSERT_TRUE(p->PropToText(5105, text));
  EXPECT_EQ(text, u"3");
  ASSERT_TRUE(p->PropToText(2, text));
  EXPECT_EQ(text, u"1");
  EXPECT_FALSE(p->PropFromText(5110, u"label"));  // needs a style
  EXPECT_FALSE(p->PropToText(5106, text));
}

TEST_F(PointTest, TypedPropertiesAndReports) {
  auto* p = Add<GxDbPoint>();
  GxDbPntStyle* style = Style(false, true);
  auto [events, records] = Count([&] {
    EXPECT_EQ(p->SetProp(5101, GxPropValue::Ref(style->Id())), 1);
    EXPECT_EQ(p->SetProp(5109, GxPropValue::Double(7)), 1);
    EXPECT_EQ(p->SetProp(5110, GxPropValue::Str(u"P7")), 1);
    EXPECT_EQ(p->SetProp(5104, GxPropValue::Double(2)), 1);  // stored without report
  });
  // 7 radians is more than a full turn, so about 0.717 is kept.
  EXPECT_NEAR(p->labelAngle, 7 - ge::k2Pi, 1e-12);
  // Four values were set but only three are counted, because property 5104 is stored without a
  // report.
  EXPECT_EQ(events, 3);
  EXPECT_EQ(records, 3);
  // An unknown id, an unknown name and a value of the wrong type are each refused with 0.
  EXPECT_EQ(p->SetProp(5101, GxPropValue::Ref(123456)), 0);
  EXPECT_EQ(p->SetProp(5101, GxPropValue::Str(u"missing")), 0);
  EXPECT_EQ(p->SetProp(5101, GxPropValue::Double(1)), 0);
  // One undo takes back the style and the label together, which also leaves the point without a
  // style for the row check below.
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(p->pntStyle, nullptr);
  EXPECT_TRUE(p->label.empty());
  GxPropRow row;
  ASSERT_TRUE(p->GetPropRow(5, row));
  EXPECT_EQ(row.id, 5105);  // rows without a style
}

TEST_F(PointTest, LabelWithoutFontsDrawsNothing) {
  auto* p = Add<GxDbPoint>();
  p->SetPntStyle(Style(false, true));
  p->SetPosition({10, 10});
  p->SetText(u"AB");
  GxPaintBuf buf(256, 16);
  // No font provider is registered here, so the label adds nothing to the buffer and the extents
  // shrink to the position.
  p->Tessellate(buf);
  EXPECT_EQ(buf.pointCount, 0);
  p->UpdateExtents();
  EXPECT_EQ(p->extents, (GxExtents{10, 10, 10, 10}));
}

TEST_F(PointTest, LabelWidensExtentsAndCountsForCrossingHits) {
  RegisterLabelFontProvider(&BoxFontFor);
  auto* p = Add<GxDbPoint>();
  p->SetPntStyle(Style(false, true));
  p->SetText(u"A B");
  // The provider has to be in place by now, since the extents are measured from the glyph boxes.
  // The boxes span x 1 to 2 and 3 to 4 and y 1 to 2; joined with the position (0, 0) they give the
  // extents below.
  p->UpdateExtents();
  // Pen at (1, 1); boxes at x 1 and 3 (the space only moves the pen).
  EXPECT_EQ(p->extents, (GxExtents{0, 0, 4, 2}));
  // A window needs to hold only the position: the label lies outside this one.
  EXPECT_TRUE(p->HitRect({-1, -1, 0.5, 0.5}, false));  // a window around the position
  EXPECT_TRUE(p->HitRect({3.5, 1.5, 5, 5}, true));  // crossing only the label
  // The first box ends at x = 2 and the second starts at x = 3, so this rectangle is inside the
  // extents but touches no glyph.
  EXPECT_FALSE(p->HitRect({2.2, 1.2, 2.8, 1.8}, true));  // in the gap of the space
  GxOsnapQuery q;
  q.modes = 1;
  q.cursor = {3, 4};
  ASSERT_TRUE(p->GetSnapPoints(q));
  // The snap goes to the position, 5 away from (3, 4), although the label is nearer to the cursor.
  EXPECT_EQ(q.point, (CGePoint{0, 0}));
  EXPECT_EQ(q.distance, 5);
}

TEST_F(PointTest, PointStyleSetters) {
  GxDbPntStyle* s = Style(false, false);
  PntStyleSetWidthFactor(*s, 20);
  // A factor of 20 is not taken and the width stays at 1, while 0.5 is stored.
  EXPECT_EQ(s->textWidth, 1.0);
  PntStyleSetWidthFactor(*s, 0.5);
  EXPECT_EQ(s->textWidth, 0.5);
  EXPECT_FALSE(PntStyleSetTextStyleByName(*s, u"no such style"));
  ASSERT_TRUE(PntStyleSetTextStyleByName(*s, d.TextStyles().First()->Name()));
  EXPECT_TRUE(s->flags & GxDbPntStyle::kHasTextStyle);
  ASSERT_TRUE(PntStyleSetTextStyleByName(*s, u""));
  EXPECT_FALSE(s->flags & GxDbPntStyle::kHasTextStyle);
}

TEST_F(PointTest, DrawingInfoComesFromTheStyleOrThePoint) {
  struct Case {
    const char* name;
    bool style, block, text, label;
    int mode;
    double size;
    bool symbol, drawLabel;
  };
  // With a style its mode 66 and size 2.5 replace the point's own 34 and -3. A label is drawn only
  // when the style has a text style and the point has a text; either one alone is not enough.
  const Case cases[] = {
      {"own mode and size", false, false, false, false, 34, -3.0, false, false},
      {"style mode and size", true, false, false, false, 66, 2.5, false, false},
      {"style block symbol", true, true, false, false, 66, 2.5, true, false},
      {"label with a text style", true, false, true, true, 66, 2.5, false, true},
      {"text style but no label", true, false, true, false, 66, 2.5, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* p = Add<GxDbPoint>();
    p->SetPosition({3, 4});
    p->mode = 34;
    p->size = -3;
    if (c.style) {
      GxDbPntStyle* s = Style(c.block, c.text);
      s->mode = 66;
      s->size = 2.5;
      s->blockScale = 2;
      // Style may return the style of an earlier case with its flags still set, so what this case
      // does not want is cleared here.
      if (!c.block) s->flags &= ~GxDbPntStyle::kHasBlock;
      if (!c.text) s->flags &= ~GxDbPntStyle::kHasTextStyle;
      p->SetPntStyle(s);
      p->SetBlockAngle(0.5);
    }
    if (c.label) p->SetText(u"P1");
    // Asking through the GxPointSource interface covers the entity's override as well as the
    // values.
    const GxPointInfo info = static_cast<const GxPointSource*>(p)->GetPointInfo();
    EXPECT_EQ(info.position, CGePoint(3, 4));
    EXPECT_EQ(info.mode, c.mode);
    EXPECT_DOUBLE_EQ(info.size, c.size);
    EXPECT_EQ(info.symbol != nullptr, c.symbol);
    if (c.symbol) {
      // The symbol size comes from the style's block scale of 2, not from its size of 2.5.
      EXPECT_DOUBLE_EQ(info.symbolSize, 2.0);
    }
    EXPECT_DOUBLE_EQ(info.angle, c.style ? 0.5 : 0.0);
    EXPECT_EQ(info.drawLabel, c.drawLabel);
  }
}

}  // namespace
