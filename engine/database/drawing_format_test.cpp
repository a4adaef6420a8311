/*
 * Checks how a drawing and its helper functions turn lengths, angles, colours, lineweights,
 * handles and paths into text and back, and which values the drawing's settings accept. The
 * fixture gives each of its tests a new drawing. Tests then set fields such as precision, unit and
 * base angle directly and call a format or parse method, which reads those fields as hidden
 * inputs. Many cases stand in tables of input and expected result, so a new case usually needs
 * just another row.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "shared/geometry/ge_constants.h"

namespace {

class FormatTest : public ::testing::Test {
 protected:
  // The engine context is shared between tests, so it is reset before InitNew builds the drawing
  // on top of it.
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
  }
  GxDrawing d;
};

TEST(FormatDoubleTest, Table) {
  struct Case {
    double value;
    int decimals;
    // With trim, trailing zeros are dropped, and keepOne then leaves one digit after the
    // separator: 1.0 at 4 decimals gives "1.0" with it and "1" without. When trim is off, all the
    // zeros stay, as in "1.0000".
    bool trim, keepOne;
    char16_t sep;
    const char16_t* expected;
  };
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, where rounding to even would
  // give 2. At 0 decimals keepOne adds nothing. A request for 12 decimals yields only 8 digits
  // here, and a negative count still prints 1.5 in full.
  const Case cases[] = {
      {2.5, 0, true, true, u'.', u"3"},          {-2.5, 0, true, true, u'.', u"-3"},
      {1.25, 4, true, true, u'.', u"1.25"},      {1.0, 4, true, true, u'.', u"1.0"},
      {1.0, 4, true, false, u'.', u"1"},         {1.0, 4, false, true, u'.', u"1.0000"},
      {1.23456789123, 12, true, true, u'.', u"1.23456789"}, {1.5, -3, true, true, u'.', u"1.5"},
      {3.75, 2, true, true, u',', u"3,75"},      {100.0, 2, true, true, u'.', u"100.0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDouble(c.value, c.decimals, c.trim, c.keepOne, c.sep), c.expected) << c.value;
}

TEST_F(FormatTest, LengthUsesTheLinearPrecision) {
  d.linearPrec = 3;
  EXPECT_EQ(d.FormatLength(2.0), u"2.0");
  EXPECT_EQ(d.FormatLength(2.12345), u"2.123");
  d.linearPrec = 0;
  // FormatScale follows the same linearPrec field as FormatLength, so 2.5 at precision 0 is
  // rounded to 3.
  EXPECT_EQ(d.FormatScale(2.5), u"3");
}

TEST_F(FormatTest, DegreesMinutesSecondsByPrecision) {
  d.angleUnit = kAngleDms;
  const double a = (30.0 + 15.0 / 60 + 30.5 / 3600) * ge::kPi / 180;
  struct Case {
    int prec;
    const char16_t* expected;
  };
  // The angle is 30°15'30.5". Precision 0 shows degrees only, 2 adds minutes and 4 adds seconds,
  // with the last part shown being rounded: 15'30.5" is about 15.51 minutes, hence 16'. Above 4
  // the seconds get decimals.
  const Case cases[] = {{0, u"30°"}, {2, u"30°16'"}, {4, u"30°15'31\""}, {6, u"30°15'30.5\""}};
  for (const Case& c : cases) {
    d.anglePrec = c.prec;
    EXPECT_EQ(d.FormatAngle(a), c.expected) << c.prec;
  }
  d.anglePrec = 2;
  EXPECT_EQ(d.FormatAngle((10 + 59.7 / 60) * ge::kPi / 180), u"11°00'");  // minutes carry
  d.anglePrec = 4;
  // The 59.8 seconds round to 60, which carries into the minutes and then the degrees. The
  // resulting 360 is written as 0, so a full turn never appears in the text.
  EXPECT_EQ(d.FormatAngle((359 + 59.0 / 60 + 59.8 / 3600) * ge::kPi / 180), u"0°00'00\"");
  d.anglePrec = 5;
  // Precision 5 gives one decimal, so 2.25 becomes 2.3. Minutes and seconds are padded to two
  // digits, the degrees are not.
  EXPECT_EQ(d.FormatAngle((5 + 1.0 / 60 + 2.25 / 3600) * ge::kPi / 180), u"5°01'02.3\"");
}

TEST_F(FormatTest, GradsRadiansAndBaseAngle) {
  d.anglePrec = 2;
  EXPECT_EQ(d.FormatAngle(ge::kPi / 2, kAngleGrads), u"100.0g");
  EXPECT_EQ(d.FormatAngle(1.0, kAngleRadians), u"1.0r");
  // An unknown unit gives an empty text and not a fallback unit.
  EXPECT_EQ(d.FormatAngle(1.0, 9), u"");
  d.baseAngle = ge::kPi / 2;
  // The base angle is taken off first: 180 - 90 = 90 degrees.
  EXPECT_EQ(d.FormatAngle(ge::kPi, kAngleDegrees), u"90.0");
  d.clockwise = 1;
  // With the direction reversed the sign turns round after the base is taken off: 0 - 90 = -90,
  // which becomes 90.
  EXPECT_EQ(d.FormatAngle(0.0, kAngleDegrees), u"90.0");
}

// Every unit format reads back what it wrote, with and without base angle and
// direction.
TEST_F(FormatTest, FormatAndParseRoundTripForEveryUnit) {
  const double angles[] = {0.0, 0.1, 1.0, 2.5, 3.14159, 4.0, 6.0};
  for (int unit : {kAngleDegrees, kAngleDms, kAngleGrads, kAngleRadians, kAngleSurveyor}) {
    for (double base : {0.0, 0.7}) {
      for (int cw : {0, 1}) {
        d.angleUnit = unit;
        // Eight digits keep the rounding error of the text below the tolerance of 1e-7 used for
        // the comparison.
        d.anglePrec = 8;
        d.baseAngle = base;
        d.clockwise = cw;
        for (double a : angles) {
          // The unit -1 leaves the choice to d.angleUnit, which the loop has set. ParseAngle is
          // called without a unit for the same reason.
          const std::u16string text = d.FormatAngle(a, -1, true);
          double back = 0.0;
          ASSERT_TRUE(d.ParseAngle(text, back));
          // Compare as directions: the format normalises, the parse does not.
          const double diff = std::remainder(back - a, 2 * ge::kPi);
          EXPECT_NEAR(diff, 0.0, 1e-7) << "unit " << unit << " base " << base << " cw " << cw << " angle " << a;
        }
      }
    }
  }
}

TEST_F(FormatTest, ParseDmsWithUnderscoresAndMissingParts) {
  double a = 0;
  ASSERT_TRUE(d.ParseAngle(u"10_30_36", a, kAngleDms));
  // The parts add up as 10 + 30/60 + 36/3600 = 10.51 degrees. In the shorter texts below, the
  // parts left out count as zero.
  EXPECT_NEAR(a * 180 / ge::kPi, 10.51, 1e-12);
  ASSERT_TRUE(d.ParseAngle(u"45°", a, kAngleDms));
  EXPECT_NEAR(a * 180 / ge::kPi, 45.0, 1e-12);
  ASSERT_TRUE(d.ParseAngle(u"7", a, kAngleDms));
  EXPECT_NEAR(a * 180 / ge::kPi, 7.0, 1e-12);
  // An unknown unit is no error when parsing: the call succeeds and sets the angle to 0,
  // overwriting the 7 degrees left by the call before.
  ASSERT_TRUE(d.ParseAngle(u"12", a, 17));
  EXPECT_EQ(a, 0.0);
}

TEST_F(FormatTest, ViewColoursAndLineweightDisplayAreDrawingProperties) {
  struct Case {
    int id;
    // A pointer to member ties each property id to the field it must change, so the loop can check
    // the field directly as well as through GetProp.
    std::int32_t GxDrawing::*field;
  };
  const Case colours[] = {{3031, &GxDrawing::modelBackground}, {3032, &GxDrawing::layoutBackground},
                          {3033, &GxDrawing::color7},          {3034, &GxDrawing::layoutForeground},
                          {3035, &GxDrawing::modelCursor},     {3036, &GxDrawing::layoutCursor},
                          {3037, &GxDrawing::paperColor}};
  std::int32_t value = 0x10;
  for (const Case& c : colours) {
    // Each property gets a value of its own, so a property wired to the wrong field would be
    // noticed.
    ++value;
    // The top byte is set on purpose. The first pass sends 0x7F000011 and must find 0x11 in the
    // field.
    ASSERT_EQ(d.SetProp(c.id, GxPropValue::Int(value | 0x7F000000)), 1) << c.id;
    EXPECT_EQ(d.*c.field, value) << c.id;  // only the RGB bits are kept
    GxPropValue v;
    ASSERT_EQ(d.GetProp(c.id, v), 1);
    EXPECT_EQ(v.i, value);
  }
  // A refused value returns 0 and leaves the field alone, which is why the mode is still 2 after
  // both attempts.
  EXPECT_EQ(d.SetProp(3063, GxPropValue::Int(3)), 0);
  EXPECT_EQ(d.SetProp(3063, GxPropValue::Int(-1)), 0);
  EXPECT_EQ(d.lwDisplayMode, 2);
  EXPECT_EQ(d.SetProp(3063, GxPropValue::Int(0)), 1);
  EXPECT_EQ(d.lwDisplayMode, 0);

  // A new drawing starts again from the defaults.
  d.scaleLimit = 3;
  d.fixedExtentsOn = true;
  d.InitNew();
  EXPECT_EQ(d.modelBackground, 0x646464);
  EXPECT_EQ(d.lwDisplayMode, 2);
  EXPECT_EQ(d.scaleLimit, 0.0);
  EXPECT_FALSE(d.fixedExtentsOn);
}

TEST_F(FormatTest, DrawingSettingsAcceptOnlyTheirRanges) {
  EXPECT_FALSE(d.SetCircleRes(100));
  EXPECT_TRUE(d.SetCircleRes(256));
  GxPropValue v;
  ASSERT_EQ(d.GetProp(gx::kPropDrwCircleRes, v), 1);
  EXPECT_EQ(v.i, 256);
  EXPECT_EQ(d.SetProp(gx::kPropDrwSplineRes, GxPropValue::Int(2)), 0);
  EXPECT_EQ(d.SetProp(gx::kPropDrwSplineRes, GxPropValue::Int(50)), 1);
  EXPECT_EQ(d.SetProp(gx::kPropDrwTextDetail, GxPropValue::Int(11)), 0);
  struct Lineweight {
    int id;
    std::int32_t value;
    int taken;
  };
  // The rows test each limit and the value just past it: -3 to 300 for property 3065 and 0 to
  // 32500 for 3066.
  const Lineweight lineweights[] = {{3065, -3, 1}, {3065, 300, 1}, {3065, 301, 0}, {3065, -4, 0},
                                    {3066, 0, 1},  {3066, 32500, 1}, {3066, 32501, 0}, {3066, -1, 0}};
  for (const Lineweight& c : lineweights) {
    // The old value is read before each attempt, because a refused one must leave exactly that
    // value behind.
    GxPropValue before;
    ASSERT_EQ(d.GetProp(c.id, before), 1);
    EXPECT_EQ(d.SetProp(c.id, GxPropValue::Int(c.value)), c.taken) << c.id << " " << c.value;
    ASSERT_EQ(d.GetProp(c.id, v), 1);
    EXPECT_EQ(v.i, c.taken ? c.value : before.i) << c.id << " " << c.value;
  }
  EXPECT_EQ(d.SetProp(gx::kPropDrwDescription, GxPropValue::Str(u"hello")), 1);
  EXPECT_EQ(d.DescriptionText(), u"hello");
  EXPECT_EQ(d.marker, gx::kDrawingMarker);
  // The marker has to lie one pointer's width from the start of the object. Adding a data member
  // in front of it in GxDrawing would break this.
  EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(reinterpret_cast<const char*>(&d) + sizeof(void*)),
            gx::kDrawingMarker);
}

// ---- Small helpers --------------------------------------------------------------------------------

TEST(HelpersTest, ColorFromStr) {
  struct Case {
    const char16_t* text;
    bool allowByLayer;
    bool ok;
    std::int32_t value;
  };
  // The flag allowByLayer governs ByLayer and ByBlock alike, both by name and by their numbers 256
  // and 0. Names ignore case. Three numbers are packed with the first in the lowest byte, so
  // "10,20,30" gives 10 + 20 * 256 + 30 * 65536 = 1971210. A part above 255 or a missing part is
  // refused.
  const Case cases[] = {
      {u"ByLayer", true, true, gx::kColorByLayer}, {u"256", true, true, gx::kColorByLayer},
      {u"bylayer", false, false, 0},               {u"ByBlock", true, true, gx::kColorByBlock},
      {u"0", false, false, 0},                     {u"RED", false, true, gx::PaletteColor(1)},
      {u"ltgray", false, true, gx::PaletteColor(9)}, {u"10,20,30", false, true, 10 | (20 << 8) | (30 << 16)},
      {u"10,20,256", false, false, 0},             {u"12", false, true, gx::PaletteColor(12)},
      {u"256", false, false, 0},                   {u"purple", false, false, 0},
      {u"1,2", false, false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t v = 0;
    EXPECT_EQ(ColorFromStr(v, c.text, c.allowByLayer), c.ok);
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
  EXPECT_EQ(ColorToStr(gx::kColorByLayer), u"ByLayer");
  EXPECT_EQ(ColorToStr(0x030201), u"1, 2, 3");
  // An index beyond the palette has no text at all, while 42 below is valid but unnamed and is
  // shown as its number.
  EXPECT_EQ(ColorToStr(gx::PaletteColor(258)), u"");
  EXPECT_EQ(ColorToDisplayName(gx::PaletteColor(1)), u"Red");
  EXPECT_EQ(ColorToDisplayName(gx::PaletteColor(42)), u"42");
}

TEST(HelpersTest, HandlesPathsAndExtensions) {
  EXPECT_EQ(HexStrToHandle(u"1aF"), 0x1AF);
  EXPECT_EQ(HexStrToHandle(u""), 0);
  // Sixteen hex digits fill 64 bits, so seventeen are refused with 0. Exactly sixteen f digits set
  // every bit, which reads as -1 in a signed number.
  EXPECT_EQ(HexStrToHandle(u"12345678901234567"), 0);
  EXPECT_EQ(HexStrToHandle(u"ffffffffffffffff"), -1);
  // A character that isn't a hex digit neither stops the parse nor fails it. It counts as a zero
  // digit: 1 * 16 + 0 = 0x10.
  EXPECT_EQ(HexStrToHandle(u"1g"), 0x10);
  EXPECT_EQ(HandleToHexStr(0x1AF), u"1af");
  EXPECT_EQ(HandleToHexStr(0), u"");
  EXPECT_EQ(GetFileExt(u"C:\\a\\Drawing.VXL"), u"vxl");
  // A dot at the very start doesn't begin an extension. Nor does one in a directory name, and an
  // ending as long as "toolong" isn't taken as an extension either.
  EXPECT_EQ(GetFileExt(u".b"), u"");
  EXPECT_EQ(GetFileExt(u"a.b"), u"b");
  EXPECT_EQ(GetFileExt(u"name.toolong"), u"");
  EXPECT_EQ(GetFileExt(u"dir.x/name"), u"");
  EXPECT_EQ(GetFileName(u"C:\\a/b\\c.txt", false), u"c");
  EXPECT_EQ(GetFileDir(u"C:\\a\\c.txt"), u"C:\\a\\");
  EXPECT_EQ(GetFileDir(u"c.txt"), u"");
  EXPECT_TRUE(PathsEqual(u"C:\\Data\\x.vxl", u"c:/data/X.VXL"));
  // Even identical paths compare as unequal at 319 characters, so a false result doesn't prove
  // that two long paths differ.
  EXPECT_FALSE(PathsEqual(std::u16string(319, u'a'), std::u16string(319, u'a')));
  std::u16string p = u"a/b.vxl";
  EXPECT_TRUE(ChangeFileExt(p, 256, u"bak"));
  EXPECT_EQ(p, u"a/b.bak");
  // The new name "a/b.backup" needs 10 characters and the limit is 7. The call fails and must
  // leave the old path whole, not cut short.
  EXPECT_FALSE(ChangeFileExt(p, 7, u"backup"));
  EXPECT_EQ(p, u"a/b.bak");
}

TEST(HelpersTest, LanguageTableLookupFallsBackToTheKey) {
  ResetEngineContext();
  EXPECT_EQ(GetLangStr(u"BLK_MODEL"), u"BLK_MODEL");
  EngineCtx().langTable.Add(u"BLK_MODEL", u"Model");
  EXPECT_EQ(GetLangStr(u"BLK_MODEL"), u"Model");
  GxDrawing d;
  d.InitNew();
  EXPECT_EQ(d.ModelSpace()->GetDisplayName(), u"Model");
  // The table holds no entry for this key, so the key itself becomes the display name.
  EXPECT_EQ(d.Linetypes().Find(u"continuous")->GetDisplayName(), u"PROP_CONTINUOUS");
  // This test has no fixture to clean up after it, so the added translation is removed here before
  // other tests run.
  ResetEngineContext();
}

}  // namespace

namespace {

TEST(HelpersTest, ParseLineweight) {
  struct Case {
    const char16_t* text;
    bool ok;
    std::int32_t value;
  };
  // Millimetres are stored as thousandths, so "0.25" gives 250. "32.75" is accepted and "33" is
  // not. The numbers -1 and -2 may be typed directly, but -3 can only be reached through the word
  // "Default".
  const Case cases[] = {{u"ByBlock", true, -2}, {u"byb", true, -2},  {u"Default", true, -3}, {u"-1", true, -1},
                        {u"-2", true, -2},      {u"0.25", true, 250}, {u"32.75", true, 32750}, {u"33", false, 0},
                        {u"-3", false, 0},      {u"abc", false, 0},   {u"", false, 0}};
  for (const Case& c : cases) {
    // The odd starting value shows whether a failed parse left the output untouched.
    std::int32_t v = 12345;
    EXPECT_EQ(ParseLineweight(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : 12345);
  }
}

}  // namespace

namespace {

TEST_F(FormatTest, CurrentLineweightTexts) {
  auto* layer = static_cast<GxDbLayer*>(d.Layers().Current());
  ASSERT_NE(layer, nullptr);
  d.defaultLineweight = 250;
  struct Case {
    std::int32_t layerWeight;
    int value;
    const char16_t* expected;
  };
  // For -1 the layer's own weight is shown in brackets. If the layer in turn says ByLayer or
  // ByBlock, there is no width to show and a question mark stands in. For -3 the width comes from
  // defaultLineweight, so 250 gives 0.25.
  const Case cases[] = {
      {gx::kLweightDefault, -1, u"ByLayer (default)"},
      {gx::kLweightByBlock, -1, u"ByLayer (?)"},
      {gx::kLweightByLayer, -1, u"ByLayer (?)"},
      {350, -1, u"ByLayer (0.35)"},
      {0, -1, u"ByLayer (0.0)"},
      {350, -2, u"ByBlock"},
      {350, -3, u"Default (0.25)"},
      {350, 130, u"0.13"},
      {350, 2110, u"2.11"},
      {350, 13, u"0.013"},
      {350, 0, u"0.0"},
  };
  for (const Case& c : cases) {
    layer->lineweight = c.layerWeight;
    EXPECT_EQ(d.FormatCurLineweight(c.value), c.expected) << c.layerWeight << " " << c.value;
  }
}

TEST_F(FormatTest, LineweightTextWithoutACurrentLayerIsUnknown) {
  // With no current layer there is no weight to look up, so the text must fall back to the
  // question mark and not follow a null pointer.
  d.Layers().SetCurrent(nullptr);
  EXPECT_EQ(d.FormatCurLineweight(-1), u"ByLayer (?)");
}

TEST(LineweightMmTest, ParsesBackWhatItFormats) {
  // Values such as 5 and 13 need all three decimals (0.005 and 0.013), so a format that rounded to
  // two would fail here.
  for (std::int32_t v : {0, 5, 13, 90, 250, 2110, 32750}) {
    std::int32_t back = -99;
    ASSERT_TRUE(ParseLineweight(FormatLineweightMm(v), back)) << v;
    EXPECT_EQ(back, v);
  }
}

}  // namespace
