// Number and angle texts of dialog fields, reading fields back, and where dialogs
// open.
#include "engine/dialogs/dialog_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/drawing.h"

namespace gx::dlg {
namespace {

TEST(DialogFieldText, LengthsFollowThePrecision) {
  struct Case {
    double value;
    int precision;
    const char16_t* text;
  } cases[] = {
      {2.5, 0, u"3"},        {-2.5, 0, u"-3"},          {3.0, 4, u"3.0"},        {2.5, 4, u"2.5"},
      {1.0 / 3, 12, u"0.33333333"}, {1.0 / 3, -1, u"0.33333333"}, {1.23456, 2, u"1.23"}, {0.0, 3, u"0.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(LengthText(c.value, c.precision), c.text) << c.value << " " << c.precision;
}

TEST(DialogFieldText, AnglesAreNormalisedToOneTurn) {
  GxDrawing d;
  d.InitNew();
  d.angleUnit = kAngleDegrees;
  d.anglePrec = 0;
  d.baseAngle = 0;
  d.clockwise = 0;
  EXPECT_EQ(AngleText(d, 370.0 * M_PI / 180.0), u"10");
  EXPECT_NEAR(AngleFromText(d, u"10"), 10.0 * M_PI / 180.0, 1e-12);
}

TEST(DialogFieldText, FieldsWithoutDigitsReadAsZero) {
  double v = 5.0;
  EXPECT_FALSE(ReadDouble(u"abc", v));
  EXPECT_EQ(v, 0.0);
  EXPECT_FALSE(ReadDouble(u"", v));
  EXPECT_TRUE(ReadDouble(u" 2.5mm", v));
  EXPECT_EQ(v, 2.5);
  int n = 9;
  EXPECT_FALSE(ReadInt(u"x1", n));
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(ReadInt(u"-12", n));
  EXPECT_EQ(n, -12);
  // The field's character limit cuts before scanning.
  EXPECT_TRUE(ReadDouble(u"123456", v, 3));
  EXPECT_EQ(v, 123.0);
}

TEST(DialogPlaces, FirstOpeningIsCentredThenTheMovedPlaceIsKept) {
  ForgetPlaces();
  DialogPlace& memory = PlaceOf(1921);
  EXPECT_FALSE(memory.Remembered());
  const DialogPlace first = OpeningPlace(memory, 1025, 769, 300, 200);
  EXPECT_EQ(first.x, 362);  // (1025 - 300) / 2 toward minus infinity
  EXPECT_EQ(first.y, 284);
  memory = {40, 50};  // the user moved it
  const DialogPlace second = OpeningPlace(PlaceOf(1921), 1025, 769, 300, 200);
  EXPECT_EQ(second.x, 40);
  EXPECT_EQ(second.y, 50);
  ForgetPlaces();  // the library loaded again
  EXPECT_EQ(OpeningPlace(PlaceOf(1921), 1025, 769, 300, 200).x, 362);
  // A dialog larger than the screen: halves toward minus infinity.
  EXPECT_EQ(CentredPlace(100, 100, 301, 100).x, -101);
}

}  // namespace
}  // namespace gx::dlg
