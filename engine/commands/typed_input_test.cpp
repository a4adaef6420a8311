/*
 * Checks how the window turns typed command text into points, and how lengths, angles and segments
 * are written as labels. The parsing tests first set a last point, a cursor position or drawing
 * settings, because relative points, bare distances and polar angles depend on them. The label
 * test changes precision and units on one drawing as it goes, so its expectations depend on the
 * order of its lines.
 */
#include <cmath>

#include "engine/commands/command_labels.h"
#include "engine/commands/command_test_support.h"

namespace {

class TypedInputTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    Show();
  }
  void MarkLast(const CGePoint& p) { win->SetLastPoint(&p); }
};

// Forms with @ count from the last point (5,5), so @100<90 gives (5,105), while 100<90 counts from
// the origin. A third coordinate is accepted and dropped, but an empty one is refused.
TEST_F(TypedInputTest, PointSyntax) {
  struct Case {
    const char16_t* text;
    bool pointOnly;
    bool ok;
    CGePoint expected;
  } const cases[] = {
      {u"@10,0", true, true, {15, 5}},
      {u"10,20", true, true, {10, 20}},
      {u"10,20,30", true, true, {10, 20}},
      {u"10,20,", true, false, {}},
      {u",5", true, false, {}},
      {u"5,", true, false, {}},
      {u"100<90", true, true, {0, 100}},
      {u"@100<90", true, true, {5, 105}},
      {u"b", true, true, {5, 5}},
      {u"25", true, false, {}},
      {u"ABC,2", true, true, {0, 2}},  // text that is no number counts as 0
  };
  MarkLast({5, 5});
  for (const Case& c : cases) {
    CGePoint out{-1, -1};
    const bool ok = win->ParsePointInput(c.text, out, c.pointOnly, false);
    EXPECT_EQ(ok, c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    // Compared only after an expected success, since no row states a point for a refused text.
    if (ok && c.ok) ExpectNear(out, c.expected);
  }
}

TEST_F(TypedInputTest, ClockwiseDrawingsTurnPolarAnglesTheOtherWay) {
  drawing.clockwise = 1;
  CGePoint out;
  ASSERT_TRUE(win->ParsePointInput(u"100<90", out, true, false));
  ExpectNear(out, {0, -100});
}

TEST_F(TypedInputTest, DegreesMinutesSecondsWithUnderscores) {
  drawing.angleUnit = kAngleDms;
  CGePoint out;
  ASSERT_TRUE(win->ParsePointInput(u"1000<30_15_36", out, true, false));
  // 30 + 15/60 + 36/3600 = 30.26 degrees.
  EXPECT_NEAR(std::atan2(out.y, out.x) * 180 / M_PI, 30.26, 1e-9);
}

TEST_F(TypedInputTest, ABareDistanceGoesTowardTheCursor) {
  win->SetLastPoint(nullptr);  // the base is the origin
  Move({0, 10});
  CGePoint out;
  ASSERT_TRUE(win->ParsePointInput(u"25", out, false, false));
  // The cursor gives just the direction, straight up, and the text gives the length.
  ExpectNear(out, {0, 25});
  EXPECT_FALSE(win->ParsePointInput(u"0", out, false, false)) << "a zero distance";
  Move({3, 2});  // within five pixels of the base
  EXPECT_FALSE(win->ParsePointInput(u"25", out, false, false));
  // With the angle mode a bare value is a direction 1000 away.
  ASSERT_TRUE(win->ParsePointInput(u"45", out, false, true));
  // The cursor is still too near the base for a distance, so the direction must come from the text
  // alone.
  ExpectNear(out, {1000 * std::cos(M_PI / 4), 1000 * std::sin(M_PI / 4)});
  EXPECT_FALSE(win->ParsePointInput(u"b", out, false, false)) << "no last point";
}

TEST_F(TypedInputTest, LengthAndAngleTexts) {
  drawing.linearPrec = 3;
  EXPECT_EQ(LengthText(&drawing, 2.5), u"2.5");
  EXPECT_EQ(LengthText(&drawing, 2), u"2.0");
  EXPECT_EQ(LengthText(&drawing, 0.0004), u"0.0");
  drawing.linearPrec = 0;
  // The half rounds away from zero, not to the even -2.
  EXPECT_EQ(LengthText(&drawing, -2.5), u"-3");
  drawing.angleUnit = kAngleDms;
  drawing.anglePrec = 4;
  drawing.degreeChar = u'd';
  drawing.minuteChar = u'\'';
  drawing.secondChar = u'"';
  // This is 10 degrees 59 minutes 59.964 seconds; the seconds round to 60 and must carry through
  // the minutes into the degrees.
  EXPECT_EQ(drawing.FormatAngle(10.99999 * M_PI / 180), u"11d00'00\"");
  drawing.linearPrec = 2;
  drawing.angleUnit = kAngleDegrees;
  drawing.anglePrec = 1;
  EXPECT_EQ(SegmentLabel(&drawing, {0, 0}, {3, 4}), u"3.0, 4.0 [ L=5.0  A=53.1 ]");
  EXPECT_EQ(TrimmedDecimals(12.5, 5), u"12.5");
  EXPECT_EQ(TrimmedDecimals(3, 5), u"3.0");
}

}  // namespace
