/*
 * Checks the text body without an entity around it: a text goes in, the layout runs, and the
 * characters, line count and block extents are compared with expected values. The fixture starts
 * from the current text style and an own height of 2, so expected positions are glyph metrics of
 * the style's font times that height. A changed alignment, wrap width or mirror flag is followed
 * by a new layout before its effect is read.
 */
#include "engine/text/mtext_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/database/style_tables.h"
#include "engine/text/font.h"
#include "engine/text/text.h"
#include "engine/text/text_test_support.h"

namespace {

class MTextBodyTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    style = CurrentTextStyle(&d);
    ASSERT_NE(style, nullptr);
    body.SetStyle(style);
    body.SetHeight(2.0);
  }
  std::u16string Codes() const {
    std::u16string s;
    for (const GxMTextChar& c : body.Chars()) s.push_back(static_cast<char16_t>(c.code));
    return s;
  }
  // Glyph metrics here are for height 1, so callers multiply by the text height.
  double Width(char16_t c) { return gx::text::StyleFont(*style)->GetChar(c, true)->width; }
  double Advance(char16_t c) { return gx::text::StyleFont(*style)->GetChar(c, true)->advance; }
  // Layout reads the stored text, so it has to come second; it also rebuilds the characters, so no
  // reference to one may be kept across a call.
  void Lay(std::u16string_view text) {
    body.SetText(text);
    body.Layout();
  }

  GxDbTextStyle* style = nullptr;
  GxMText body;
};

struct CodeCase {
  const char16_t* text;
  const char16_t* laidOut;
};

TEST_F(MTextBodyTest, SpecialCharactersAndInlineCodesLayOutTheirCharacters) {
  // A decimal code needs three digits in range: %%065 gives 'A', while %%000, %%256 and the
  // two-digit %%06 stay as typed. \U+ takes exactly four hex digits, so the b after 0041 is plain
  // text. A fraction's bar comes after both parts, hence 12 followed by code 7.
  const CodeCase cases[] = {
      {u"Total: 5%%d", u"Total:5\u00B0"},  // blanks are removed after wrapping
      {u"%%p%%C%%%", u"\u00B1\u2205%"},
      {u"ab%%", u"ab%%"},
      {u"%%065", u"A"},
      {u"%%000", u"%%000"},
      {u"%%256", u"%%256"},
      {u"%%06", u"%%06"},
      {u"\\U+0041b", u"Ab"},
      {u"\\U+zzzz", u"+zzzz"},
      {u"\\U+zz", u"U+zz"},
      {u"\\Z", u"Z"},
      {u"a\\", u"a"},
      {u"\\\\\\{\\}", u"\\{}"},
      {u"{a}b", u"ab"},
      {u"\\Tfoo;x", u"x"},
      {u"\\Tfoo", u""},
      {u"\\Sx;", u"x"},
      {u"\\S;", u""},
      {u"\\S1^2;", u"12"},
      {u"\\S1/2;", u"12\u0007"},
      {u"\\S1#2", u"12\u0007"},
      {u"\\H2", u""},  // the cut-off parameter is consumed
      {u"\\C3;a", u"a"},
      {u"\\Fnoname|b0;a", u"a"},
      {u"\\H", u""},
  };
  for (const CodeCase& c : cases) {
    Lay(c.text);
    EXPECT_EQ(Codes(), std::u16string(c.laidOut)) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

TEST_F(MTextBodyTest, HeightCodesChangeAndGroupsRestoreTheHeight) {
  // With an x the number multiplies the current height (0.5 x 2 = 1); without it, as in \H3, it is
  // the height itself.
  Lay(u"\\H0.5x;a");
  ASSERT_EQ(body.CharCount(), 1u);
  EXPECT_FLOAT_EQ(body.Chars()[0].height, 1.0f);
  Lay(u"\\Hx;a\\H3;b\\H;c");  // an empty number and an empty parameter change nothing
  ASSERT_EQ(body.CharCount(), 3u);
  EXPECT_FLOAT_EQ(body.Chars()[0].height, 2.0f);
  EXPECT_FLOAT_EQ(body.Chars()[1].height, 3.0f);
  EXPECT_FLOAT_EQ(body.Chars()[2].height, 3.0f);
  Lay(u"{\\H2x;a}b");
  ASSERT_EQ(body.CharCount(), 2u);
  EXPECT_FLOAT_EQ(body.Chars()[0].height, 4.0f);
  EXPECT_FLOAT_EQ(body.Chars()[1].height, 2.0f);
}

// The slant parameter is in degrees and is stored in radians. Unlike the height, it is not
// restored by a closing brace, and an empty parameter returns to the body's own 0.1.
TEST_F(MTextBodyTest, SlantCodeSurvivesAGroupEndAndEmptyParameterResetsIt) {
  body.SetOblique(0.1);
  Lay(u"{\\Q15;a}b\\Q;c");
  ASSERT_EQ(body.CharCount(), 3u);
  EXPECT_NEAR(body.Chars()[0].oblique, 15 * M_PI / 180, 1e-6);
  EXPECT_NEAR(body.Chars()[1].oblique, 15 * M_PI / 180, 1e-6);
  EXPECT_NEAR(body.Chars()[2].oblique, 0.1, 1e-6);
}

TEST_F(MTextBodyTest, StackedFractionHasABarAsWideAsTheWiderPart) {
  Lay(u"\\S1/22;");
  ASSERT_EQ(body.CharCount(), 4u);
  const auto& c = body.Chars();
  EXPECT_DOUBLE_EQ(c[0].x, c[1].x);  // upper and lower parts start together
  EXPECT_NE(c[0].stackOffset, c[1].stackOffset);
  EXPECT_EQ(c[3].code, GxMTextChar::kBar);
  // The bar has no glyph, so code that walks the characters must recognise it by its code before
  // using the font.
  EXPECT_EQ(c[3].font, nullptr);
  const double wide = 2.0 * (Width(u'2') + Width(u'2'));
  EXPECT_NEAR(c[3].width, wide, 1e-5);
  EXPECT_NEAR(c[3].stackOffset, 0.333 * 2.0 / 2, 1e-9);
  Lay(u"\\S1^2;x");  // no bar; the pen goes on from the longer part
  ASSERT_EQ(body.CharCount(), 3u);
  EXPECT_NEAR(body.Chars()[2].x, 2.0 * Advance(u'1'), 1e-5);
}

TEST_F(MTextBodyTest, OverlongStackPartsAndParametersStayInsideTheText) {
  // Each part keeps 30 characters and the other 70 are dropped, not moved into the text that
  // follows.
  Lay(u"\\S" + std::u16string(100, u'1') + u"/" + std::u16string(100, u'2'));
  EXPECT_EQ(body.CharCount(), 61u);  // 30 + 30 + the bar
  Lay(u"\\H" + std::u16string(200, u'9'));
  EXPECT_FLOAT_EQ(body.Chars()[0].height, 2.0f);  // cut-off parameter: no effect
  EXPECT_EQ(body.CharCount(), 200u - 80u);  // the digits past the parameter buffer are text
  // Thousands of unclosed groups must neither exhaust the nesting storage nor leave braces in the
  // result.
  std::u16string deep;
  for (int i = 0; i < 5000; ++i) deep += u"{";
  Lay(deep + u"a");
  EXPECT_EQ(Codes(), u"a");
}

TEST_F(MTextBodyTest, LineBreaksGiveLinesAndAnEmptyLineKeepsTheHeightBefore) {
  Lay(u"abc\\P\\Pdef");
  EXPECT_EQ(body.LineCount(), 3u);
  ASSERT_EQ(body.CharCount(), 6u);
  // Spacing 1 at height 2 gives 2 / 0.6 = 3.33 between base lines; the empty line counts, so abc
  // sits 6.67 above def.
  const double pitch = 2.0 * 1.0 / 0.6;
  EXPECT_NEAR(body.Chars()[0].y - body.Chars()[3].y, 2 * pitch, 1e-9);
  EXPECT_DOUBLE_EQ(body.Chars()[3].x, 0.0);
  EXPECT_DOUBLE_EQ(body.Chars()[5].y, 0.0);  // bottom alignment: last base line at the insertion point
  // Breaks at the end open no further lines, and a text of breaks alone has none.
  Lay(u"a\\P\\P");
  EXPECT_EQ(body.LineCount(), 1u);
  Lay(u"\\P");
  EXPECT_EQ(body.LineCount(), 0u);
  EXPECT_EQ(body.CharCount(), 0u);
}

TEST_F(MTextBodyTest, LeadingBlanksAreDroppedButStayAsAdvancesAfterABreak) {
  Lay(u"  abc");
  EXPECT_EQ(Codes(), u"abc");
  Lay(u"a\\P  b");
  ASSERT_EQ(body.CharCount(), 2u);
  EXPECT_NEAR(body.Chars()[1].x, 2 * 2.0 * Advance(u' '), 1e-5);
}

TEST_F(MTextBodyTest, WrapWidthWrapsOnlyWhenWiderThanTheOwnHeight) {
  body.SetHeight(2.5);
  body.SetWrapWidth(10.0);
  Lay(u"aaaa bbbb cccc");
  EXPECT_EQ(body.LineCount(), 3u);
  for (const GxMTextChar& c : body.Chars()) EXPECT_LE(c.x + c.width, 10.0 + 1e-9) << char(c.code);
  // Blanks are gone after wrapping, so index 4 is the first b, which starts the second line.
  EXPECT_DOUBLE_EQ(body.Chars()[4].x, 0.0);
  body.SetWrapWidth(2.0);  // not above 1 x 2.5: no wrapping
  Lay(u"aaaa bbbb cccc");
  EXPECT_EQ(body.LineCount(), 1u);
  body.SetHeight(0.0);  // style's height applies: any width wraps
  Lay(u"aaaa bbbb cccc");
  EXPECT_EQ(body.LineCount(), 3u);
}

TEST_F(MTextBodyTest, AlignmentMovesEveryLineAndMirroringNegatesX) {
  Lay(u"abc\\Pd");
  const double width = body.BlockWidth(), height = body.BlockHeight();
  body.SetAlign(2);
  Lay(u"abc\\Pd");
  // With alignment 2 each line ends at x = 0, measured to the glyph's right edge rather than to
  // its advance.
  const GxMTextChar& d1 = body.Chars()[3];
  EXPECT_NEAR(d1.x + d1.width, 0.0, 1e-9);  // the single last character moved too
  const GxMTextChar& c1 = body.Chars()[2];
  EXPECT_NEAR(c1.x + c1.width, 0.0, 1e-9);
  body.SetAlign(6);
  Lay(u"abc\\Pd");
  EXPECT_NEAR(body.Chars()[0].y, -2.0, 1e-9);  // top alignment: first line hangs below
  const double x1 = body.Chars()[1].x;
  body.SetMirror(true);
  Lay(u"abc\\Pd");
  EXPECT_DOUBLE_EQ(body.Chars()[1].x, -x1);
  EXPECT_DOUBLE_EQ(body.BlockWidth(), width);
  EXPECT_DOUBLE_EQ(body.BlockHeight(), height);
}

TEST_F(MTextBodyTest, SettersRefuseOutOfRangeValues) {
  EXPECT_FALSE(body.SetAlign(9));
  EXPECT_FALSE(body.SetAlign(-1));
  EXPECT_FALSE(body.SetHeight(-1));
  // NaN fails every ordered comparison, so a plain "below zero" test would let it through.
  EXPECT_FALSE(body.SetHeight(NAN));
  EXPECT_FALSE(body.SetWidthFactor(0.04));
  EXPECT_TRUE(body.SetWidthFactor(0.0));
  EXPECT_FALSE(body.SetOblique(71 * M_PI / 180));
  EXPECT_FALSE(body.SetLineSpacing(4.5));
  EXPECT_FALSE(body.SetCharSpacing(3.1));
  EXPECT_FALSE(body.SetWrapWidth(-1));
  // A refused value leaves the stored one as it was.
  EXPECT_EQ(body.GetHeight(true), 2.0);
  // Dropped control characters do not count towards the limit: cutting first and dropping
  // afterwards would leave 7993.
  body.SetText(u"a\tb\r\n" + std::u16string(9000, u'x'));
  EXPECT_EQ(body.Text().size(), GxMText::kMaxText);
  EXPECT_EQ(body.Text().substr(0, 3), u"abx");
}

}  // namespace
