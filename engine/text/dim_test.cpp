/*
 * Checks what the dimension kinds share: turning a measurement into text, laying that text out,
 * placing arrows, cutting the dimension line and answering numbered properties. TestDim lets a
 * test set the measurement directly; the Linear and Angle helpers store one, run the matching
 * format step and return the text. Style and user text must therefore be set before a helper is
 * called, since the format step is what reads them.
 */
#include "engine/text/dim.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/text/text.h"
#include "engine/text/text_test_support.h"

namespace {

// The smallest kind: a measurement set by the test.
class TestDim : public GxDbDim {
 public:
  explicit TestDim(GxDbBlock* b) : GxDbDim(b, 0, gx::kTypeDimFirst) {}
  void SetMeasurement(double m) { measurement_ = m; }
};

class DimBaseTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    style = static_cast<GxDbDimStyle*>(d.DimStyles().First());
    ASSERT_NE(style, nullptr);
    style->textStyle = CurrentTextStyle(&d);
    // The block takes ownership through the unique_ptr; dim is a borrowed pointer.
    dim = static_cast<TestDim*>(model->AppendEntity(std::make_unique<TestDim>(model)));
    dim->SetDimStyle(style);
  }
  std::u16string Linear(double m) {
    dim->SetMeasurement(m);
    dim->FormatLinearMeasurement();
    return dim->DisplayText();
  }
  std::u16string Angle(double m) {
    dim->SetMeasurement(m);
    dim->FormatAngleMeasurement();
    return dim->DisplayText();
  }

  GxDbDimStyle* style = nullptr;
  TestDim* dim = nullptr;
};

TEST_F(DimBaseTest, LinearTextsFollowTheUserTextAndTheTemplate) {
  EXPECT_EQ(dim->DisplayText(), u"*");
  style->linearPrec = 2;
  dim->SetText(u"R<>");
  EXPECT_EQ(Linear(12.5), u"R12.50");
  dim->SetText(u"alone");
  EXPECT_EQ(Linear(12.5), u"alone");
  dim->SetText(u"");
  style->affix = u"L=<>mm";
  EXPECT_EQ(Linear(12.5), u"L=12.50mm");
  style->affix = u"<>";
  // Setting the text converts %%c to its sign, but %%p stays as typed.
  dim->SetText(u"%%c<> %%p");
  EXPECT_EQ(dim->UserText(), u"\u2205<> %%p");
}

struct LinearCase {
  int unit, prec, flags;
  double roundOff, scale, value;
  char16_t sep;
  const char16_t* text;
};

TEST_F(DimBaseTest, LinearUnitFormats) {
  // Scaling comes before rounding: 3.3 * 2 = 6.6 goes to 6.50 in steps of 0.5, where rounding
  // first would give 7.00. Unit 2 rounds 2.5 up to 3, but unit 3 without decimals drops the
  // fraction of an inch, so 25.9 reads 2'-1". Flag 8 strips trailing zeros in unit 2 and leaves
  // them in unit 1. A precision of 12 gives eight decimals.
  const LinearCase cases[] = {
      {2, 2, 0, 0.5, 1, 3.3, u'.', u"3.50"},
      {2, 2, 0, 0.5, 2, 3.3, u'.', u"6.50"},
      {2, 2, 8, 0, 1, 3.5, u'.', u"3.5"},
      {2, 0, 0, 0, 1, 2.5, u'.', u"3"},
      {3, 0, 0, 0, 1, 30, u'.', u"2'-6\""},
      {3, 0, 0, 0, 1, 6, u'.', u"6\""},
      {3, 0, 0, 0, 1, -30, u'.', u"-2'-6\""},
      {3, 0, 0, 0, 1, 25.9, u'.', u"2'-1\""},
      {3, 1, 0, 0, 1, 30, u'.', u"2'-6.0\""},
      {1, 2, 8, 0, 1, 1234.5, u'.', u"1.23E+03"},
      {1, 2, 8, 0, 1, 1.5e10, u'.', u"1.50E+10"},
      {1, 2, 0, 0, 1, 1234.5, u',', u"1,23E+03"},
      // Settings that could divide by zero or loop give a text all the same.
      {2, 12, 0, 0, 1, 1.0, u'.', u"1.00000000"},
      {2, 2, 0, 0, 0, 5.0, u'.', u"0.00"},
      {3, 0, 0, 0, 1, NAN, u'.', u"nan"},
      {3, 0, 0, 0, 1, 1e300, u'.', u""},
  };
  for (const LinearCase& c : cases) {
    style->linearUnit = c.unit;
    style->linearPrec = c.prec;
    style->linearFlags = c.flags;
    style->roundOff = c.roundOff;
    style->measureScale = c.scale;
    style->decimalSep = c.sep;
    const std::u16string got = Linear(c.value);
    // An empty expected text marks a value whose exact result is left open; it only has to give
    // some text.
    if (*c.text) EXPECT_EQ(got, std::u16string(c.text)) << c.unit << " " << c.value;
    else EXPECT_FALSE(got.empty());
  }
}

TEST_F(DimBaseTest, AngleUnitFormats) {
  style->angularUnit = 0;
  style->angularPrec = 0;
  EXPECT_EQ(Angle(M_PI / 2), u"90\u00B0");
  style->angularUnit = 2;
  style->angularPrec = 1;
  EXPECT_EQ(Angle(M_PI / 2), u"100.0g");
  style->angularUnit = 3;
  style->angularPrec = 2;
  EXPECT_EQ(Angle(1.5), u"1.50r");
  style->angularUnit = 1;
  style->angularPrec = 2;
  // 30.5125 degrees is 30 degrees and 30.75 minutes, hence 45 seconds. With precision 1 the
  // seconds are dropped, not rounded up to 31 minutes.
  EXPECT_EQ(Angle(30.5125 / 57.29577951308232), u"30\u00B030'45\"");
  style->angularPrec = 1;
  EXPECT_EQ(Angle(30.5125 / 57.29577951308232), u"30\u00B030'");
}

TEST_F(DimBaseTest, TextBlockCentresTheTextAndTurnsItToRead) {
  GxPaintBuf ctx;
  ctx.Reset();
  GxDimTextBlock block;
  style->textVertical = 0;
  dim->BuildTextBlock(u"", {5, 5}, 0.0, ctx, block);
  EXPECT_TRUE(block.glyphs.empty());
  EXPECT_NEAR(block.frameWidth, 2 * style->textGap, 1e-12);
  dim->BuildTextBlock(u"12", {5, 5}, 0.0, ctx, block);
  ASSERT_FALSE(block.glyphs.empty());
  EXPECT_NEAR(block.xa + block.xb, 0.0, 1e-12);  // centred on the text point
  // Angles of pi and just short of 2*pi get a half turn added, and the sum is not brought back
  // below 2*pi; pi/2 and 0.3 stay as they are.
  struct Turn {
    double in, out;
  } turns[] = {{M_PI / 2, M_PI / 2}, {M_PI, 2 * M_PI}, {2 * M_PI - 0.0005, 3 * M_PI - 0.0005}, {0.3, 0.3}};
  for (const Turn& t : turns) {
    dim->BuildTextBlock(u"1", {0, 0}, t.in, ctx, block);
    EXPECT_NEAR(block.angle, t.out, 1e-12) << t.in;
  }
}

TEST_F(DimBaseTest, ArrowsGoOutsideWhenTheyNeedMoreRoom) {
  style->arrow1 = style->arrow2 = 0;
  style->arrowSize = 2.5;
  style->overallScale = 1;
  // Two arrows of 2.5 take up 5, yet 5.7 is still too short: the limit lies between 5.7 and 5.8.
  dim->SetMeasurement(5.7);
  EXPECT_TRUE(dim->ArrowsOutside());
  dim->SetMeasurement(5.8);
  EXPECT_FALSE(dim->ArrowsOutside());
  GxPaintBuf buf;
  buf.Reset();
  style->arrow1 = 19;
  dim->AddArrowhead(buf, 0, {0, 0}, 0.0);
  EXPECT_EQ(buf.runCount, 0);
}

TEST_F(DimBaseTest, DimensionLineIsCutByTheTextFrame) {
  GxPaintBuf ctx;
  ctx.Reset();
  style->textVertical = 0;
  GxDimTextBlock block;
  dim->BuildTextBlock(u"12", {5, 0}, 0.0, ctx, block);
  const double inset = std::fabs(style->textGap) * 0.003;  // the cut lies just inside the frame
  GxPaintBuf buf;
  buf.Reset();
  dim->AddClippedLine(buf, {0, 0}, {10, 0}, block);
  // Each run has two points: start to the frame's left edge, then its right edge to the end.
  ASSERT_EQ(buf.runCount, 2);
  EXPECT_EQ(buf.points[0], CGePoint(0, 0));
  EXPECT_NEAR(buf.points[1].x, 5 + block.xa + inset, 1e-9);
  EXPECT_NEAR(buf.points[2].x, 5 + block.xb - inset, 1e-9);
  EXPECT_EQ(buf.points[3], CGePoint(10, 0));
  buf.Reset();
  dim->AddClippedLine(buf, {5, 0}, {20, 0}, block);  // starts inside the frame
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_NEAR(buf.points[0].x, 5 + block.xb - inset, 1e-9);
  buf.Reset();
  dim->AddClippedLine(buf, {0, 10}, {10, 10}, block);  // misses the frame
  EXPECT_EQ(buf.runCount, 1);
}

TEST_F(DimBaseTest, CommonPropertiesAndReports) {
  GxPropValue v;
  dim->SetMeasurement(2.5);
  // The property calls return 1 when done, 0 when the property refuses to be set, and -1 for an id
  // they do not know.
  ASSERT_EQ(dim->GetDimProp(6003, v), 1);
  EXPECT_EQ(v.d, 2.5);
  EXPECT_EQ(dim->SetDimProp(6003, GxPropValue::Double(1)), 0);
  EXPECT_EQ(dim->SetDimProp(6004, GxPropValue::Str(u"x<>")), 1);
  EXPECT_EQ(dim->UserText(), u"x<>");
  EXPECT_EQ(dim->SetDimProp(6100, v), -1);
  EXPECT_EQ(dim->SetDimProp(6001, GxPropValue::Str(style->Name())), 1);
  EXPECT_FALSE(dim->SetDimStyleByName(u"no such style"));
  EXPECT_EQ(dim->DimStyle(), style);
}

}  // namespace
