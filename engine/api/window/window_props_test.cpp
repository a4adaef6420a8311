/*
 * Drives the numbered window properties through the exported put and get calls, checking what a
 * put answers and what a later get gives back. The fixture builds a new 400 by 300 window for each
 * test, and within a test the order of calls matters because a put leaves its state for the next
 * step. An answer of 0 often means that the value was refused and the old one kept, but some ids
 * store the value and still answer 0, and others answer 1 without taking effect, so the get is
 * what settles the outcome.
 */
#include <cmath>
#include <map>

#include "engine/api/window/window_test_support.h"
#include "engine/commands/xline_command.h"
#include "engine/core/object_registry.h"
#include "engine/database/event.h"

namespace {

using gx::test::WindowApiTest;

// One put of a window property and what it must answer; `after` is the value a
// get of the same kind gives afterwards.
struct IntCase {
  int id;
  int value;
  int answer;
  int after;
};

class WindowPropsTest : public WindowApiTest {};

TEST_F(WindowPropsTest, IntPropertiesTakeOnlyTheirRange) {
  // The rows run in order on one window, so `after` in a refused row is the value left by the row
  // before it, or the default. For 412 the default 2 survives the refused 11, then 5 and 0 are
  // taken, and -1 leaves the 0. Reordering rows of the same id changes the expected values.
  const IntCase cases[] = {
      {412, 11, 0, 2},   {412, 5, 1, 5},     {412, 0, 1, 0},     {412, -1, 0, 0},
      {413, -4, 0, -12}, {413, 4, 0, -12},   {413, -50, 1, -50}, {413, -5, 1, -5},
      {413, 5, 1, 5},    {413, 50, 1, 50},   {413, 51, 0, 50},   {340, 2, 0, 100},
      {340, 101, 0, 100}, {340, -5, 1, -5},  {340, -1000, 1, -1000}, {340, -4, 0, -1000},
      {340, -1001, 0, -1000}, {340, 3, 1, 3}, {345, 3, 0, 2},    {345, 1, 1, 1},
      {400, 21, 0, 3},   {400, 0, 1, 0},     {301, 42, 1, 42},   {332, 0x123456, 1, 0x123456},
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id << " value " << c.value);
    EXPECT_EQ(gxPropPutInt(window, c.id, c.value), c.answer);
    EXPECT_EQ(gxPropGetInt(window, c.id), c.after);
  }
}

TEST_F(WindowPropsTest, SystemCursorAndCrosshairCannotBothBeOff) {
  // The engine's cross-hair takes the system cursor's place while it is drawn.
  ASSERT_EQ(gxPropPutBool(window, 338, 1), 1);
  ASSERT_EQ(gxPropPutBool(window, 339, 0), 1);
  // Turning 339 off left 338 on, which is the state that makes the next put fail.
  EXPECT_EQ(gxPropGetBool(window, 338), 1);
  EXPECT_EQ(gxPropPutBool(window, 338, 0), 0);  // neither would show
  EXPECT_EQ(gxPropGetBool(window, 338), 1);
  ASSERT_EQ(gxPropPutBool(window, 339, 1), 1);
  // Nothing put 338 off here: switching 339 on did it, so the two trade places.
  EXPECT_EQ(gxPropGetBool(window, 338), 0);
  EXPECT_EQ(gxPropPutBool(window, 339, 0), 0);  // the cross-hair must stay now
  EXPECT_EQ(gxPropGetBool(window, 339), 1);
  // An int or a handle picks the shape; 9..19 are refused.
  EXPECT_EQ(gxPropPutInt(window, 338, 3), 1);
  // The shape number travels in the pointer value itself, so an int put can be read back as a
  // handle.
  EXPECT_EQ(gxPropGetHandle(window, 338), reinterpret_cast<void*>(3));
  EXPECT_EQ(gxPropPutInt(window, 338, 12), 0);
  EXPECT_EQ(gxPropPutHandle(window, 338, reinterpret_cast<void*>(19)), 0);
  // Both refused shapes, 12 by int and 19 by handle, must leave the earlier 3 in place.
  EXPECT_EQ(gxPropGetHandle(window, 338), reinterpret_cast<void*>(3));
}

TEST_F(WindowPropsTest, RectangularSnapFrameKeepsItsEdgesInOrder) {
  ASSERT_EQ(gxPropPutFloat(window, 384, 10), 1);
  ASSERT_EQ(gxPropPutFloat(window, 386, 50), 1);
  EXPECT_EQ(gxPropPutFloat(window, 386, 10), 0);  // equal to the left edge
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 386), 50);
  // A left edge moved past the right one takes the right edge along.
  ASSERT_EQ(gxPropPutFloat(window, 384, 70), 1);
  // The right edge moves by the same distance as the left: 70 is past 50, so 50 + (70 - 10) = 110,
  // and the width stays 40.
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 386), 110);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 388), 40);
  // A width must be above 0, or the two edges would coincide.
  EXPECT_EQ(gxPropPutFloat(window, 388, 0), 0);
  ASSERT_EQ(gxPropPutFloat(window, 389, 25), 1);
  // Putting the height moves only the top edge; the bottom one is the fixed reference.
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 387), gxPropGetFloat(window, 385) + 25);
  EXPECT_EQ(gxPropPutFloat(window, 387, gxPropGetFloat(window, 385)), 0);
  // The put handler checks the kind of value as well as the id, and an int is not converted.
  EXPECT_EQ(gxPropPutInt(window, 384, 5), 0);  // a double property takes a double
}

TEST_F(WindowPropsTest, LinetypeLimitsAreTestedAgainstEachOther) {
  EXPECT_EQ(gxPropGetInt(window, 426), 10);
  EXPECT_EQ(gxPropGetInt(window, 427), 3000);
  // The lower limit must be less than half of the upper one, and equality is refused too: 2 * 1500
  // = 3000 fails, while 2 * 1499 = 2998 passes.
  EXPECT_EQ(gxPropPutInt(window, 426, 1500), 0);  // not below 3000 / 2
  EXPECT_EQ(gxPropPutInt(window, 426, 0), 0);
  EXPECT_EQ(gxPropPutInt(window, 426, 1499), 1);
  // The same rule seen from the other side, now against the lower limit just stored, so 2998 fails
  // and 2999 is the smallest value taken.
  EXPECT_EQ(gxPropPutInt(window, 427, 2998), 0);  // not above 2 * 1499
  EXPECT_EQ(gxPropPutInt(window, 427, 2999), 1);
  EXPECT_EQ(gx::Library().linetypeViewMin, 1499);
  EXPECT_EQ(gx::Library().linetypeViewMax, 2999);
  // The values are the library's: a new window starts with them.
  GXHANDLE other = gxCreateWindow(host.get(), 0);
  EXPECT_EQ(gxPropGetInt(other, 426), 1499);
  EXPECT_EQ(gxPropGetInt(other, 427), 2999);
  gxDeleteWindow(other);
}

TEST_F(WindowPropsTest, TheFixedConstructionLineAngleNeedsTheWindowsCommand) {
  // This window was made without the construction-line command.
  EXPECT_EQ(gxPropPutFloat(window, 424, 1.0), 0);
  EXPECT_EQ(gxPropGetFloat(window, 424), 0);
  // The class has to be registered before the second window is created, since a window gets its
  // commands when it is made.
  RegisterCommandClass([](GxWindow* owner) -> std::unique_ptr<GxViewCommand> {
    return std::make_unique<CCmd_XLINE>(owner);
  });
  GXHANDLE other = gxCreateWindow(host.get(), 0);
  ASSERT_NE(other, nullptr);
  auto* xline = dynamic_cast<CCmd_XLINE*>(gx::WindowOfHandle(other)->Commands().Find(203));
  ASSERT_NE(xline, nullptr);
  // Angles are brought into one turn from 0 up to 2 pi, so -1.0 is kept as 2 pi - 1, about 5.283.
  EXPECT_EQ(gxPropPutFloat(other, 424, -1.0), 1);
  EXPECT_DOUBLE_EQ(xline->Angle(), 2 * M_PI - 1.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(other, 424), 2 * M_PI - 1.0);
  EXPECT_EQ(gxPropPutFloat(other, 424, 4 * M_PI), 1);
  EXPECT_EQ(gxPropGetFloat(other, 424), 0) << "a whole number of turns is 0";
  gxDeleteWindow(other);
  // The registration is not tied to the window, so deleting the window does not undo it; left in
  // place, it would give later windows the command too.
  ClearCommandClasses();
}

TEST_F(WindowPropsTest, CommandLockAndOtherSwitchesRoundTrip) {
  for (int id : {356, 357, 341, 351, 352, 355, 359, 350, 414, 417, 402, 403, 404}) {
    SCOPED_TRACE(id);
    // Starting from the value read, rather than an assumed default, lets one loop cover switches
    // that begin on and switches that begin off. Each is put back, so the lock 356, first in the
    // list, does not stay on for the others.
    const int before = gxPropGetBool(window, id);
    ASSERT_EQ(gxPropPutBool(window, id, !before), 1);
    EXPECT_EQ(gxPropGetBool(window, id), !before);
    ASSERT_EQ(gxPropPutBool(window, id, before), 1);
    EXPECT_EQ(gxPropGetBool(window, id), before);
  }
  // While locked the window runs none of its commands.
  ASSERT_EQ(gxPropPutBool(window, 356, 1), 1);
  // Here 403 is a command number, unrelated to the property id 403 in the loop above.
  EXPECT_EQ(gxWndExeCommand(window, 403, 0), 0);
  ASSERT_EQ(gxPropPutBool(window, 356, 0), 1);
  EXPECT_EQ(gxWndExeCommand(window, 403, 0), 1);
  // The snap menu switch is stored but answers 0.
  EXPECT_EQ(gxPropPutBool(window, 361, 1), 0);
  EXPECT_EQ(gxPropGetBool(window, 361), 1);
}

TEST_F(WindowPropsTest, ReadOnlyIdsAndForeignHandlesAnswerZero) {
  for (int id : {302, 303, 305, 312, 316, 323, 324, 325, 358, 367, 496}) EXPECT_EQ(gxPropPutInt(window, id, 1), 0) << id;
  // The handle is a valid one but belongs to a drawing, so a window id must fail on it for both
  // put and get.
  EXPECT_EQ(gxPropPutInt(gx::HandleOf(drawing.get()), 301, 5), 0);
  EXPECT_EQ(gxPropGetInt(gx::HandleOf(drawing.get()), 301), 0);
  // These ids answer 0 to an int in both directions, unlike the list above, for which only the put
  // is checked.
  for (int id : {322, 342, 366, 392, 415, 430, 495}) {
    EXPECT_EQ(gxPropPutInt(window, id, 1), 0) << id;
    EXPECT_EQ(gxPropGetInt(window, id), 0) << id;
  }
  EXPECT_EQ(gxPropGetInt(window, 358), 0);  // no command running
  EXPECT_EQ(gxPropGetHandle(window, 358), nullptr);
  // A double read as an int gives the cleared int.
  EXPECT_EQ(gxPropGetInt(window, 304), 0);
}

TEST_F(WindowPropsTest, ViewValuesAndUnitsPerPixel) {
  ShowModelAtUnitScale();
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 304), 1.0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 305), 4.0);  // pick box 4 pixels
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 312), 0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 315), 300);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 318), 400);
  // The two cursor fields are set directly, without a mouse event. They agree at unit scale: the
  // middle of pixel 12 is x = 12.5, and the middle of pixel row 34 is y = 300 - 34.5 = 265.5.
  W().cursorPixel = {12, 34};
  W().cursorWorld = {12.5, 265.5};
  // One id gives two values by kind: the int is the pixel and the double is the drawing
  // coordinate.
  EXPECT_EQ(gxPropGetInt(window, 306), 12);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 306), 12.5);
  // The expected 261.5 is the cursor's y of 265.5 less 4, the same amount that 305 gives above.
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 309), 261.5);
  EXPECT_EQ(gxPropPutFloat(window, 304, 0), 0);
  ASSERT_EQ(gxPropPutFloat(window, 304, 0.5), 1);
  EXPECT_NEAR(gxPropGetFloat(window, 304), 0.5, 1e-12);
  // The view spans x from 0 to 400, so its centre is 200 and must not move when the scale changes.
  EXPECT_NEAR(gxPropGetFloat(window, 316), 200, 1e-9);  // about the view centre
}

TEST_F(WindowPropsTest, GridAndSnapActOnTheDrawingsRecordsOnceABlockIsShown) {
  ASSERT_EQ(gxPropPutFloat(window, 372, 5), 1);  // the window's own record
  // No block is shown yet, so the put above cannot reach the drawing, whose step is still 10.
  EXPECT_EQ(drawing->grid.stepX, 10);
  ASSERT_EQ(gxWndSetBlock(window, gx::HandleOf(model)), 1);
  // The handler is a plain function pointer, so its lambda cannot capture anything and needs a
  // static to write to. Clearing it keeps a repeated run from counting old entries.
  static std::vector<int> codes;
  codes.clear();
  gxEventSetProc(118, [](GXHANDLE rec) { codes.push_back(gxPropGetInt(rec, 12021)); }, 0, nullptr);
  ASSERT_EQ(gxPropPutFloat(window, 372, 2.5), 1);
  EXPECT_EQ(drawing->grid.stepX, 2.5);
  EXPECT_EQ(gxPropPutFloat(window, 372, -1), 0);
  EXPECT_EQ(gxPropPutFloat(window, 373, -1), 1);  // answers 1 but keeps the step
  EXPECT_EQ(drawing->grid.stepY, 10);
  // The bold line interval is taken from 5 to 100, so 4 is just outside and 5 just inside.
  EXPECT_EQ(gxPropPutInt(window, 376, 4), 0);
  ASSERT_EQ(gxPropPutInt(window, 376, 5), 1);
  ASSERT_EQ(gxPropPutBool(window, 371, 1), 1);
  ASSERT_EQ(gxPropPutBool(window, 371, 1), 1);  // unchanged: no report
  gxEventSetProc(118, nullptr, 0, nullptr);
  // The three reports are 372 at 2.5, 376 at 5 and the first 371. The refused -1 values and the 4
  // change nothing, so they report nothing.
  EXPECT_EQ(codes.size(), 3u);

  // A second window of the drawing sees the same settings.
  GXHANDLE other = gxCreateWindow(host.get(), 0);
  // A drawing handle is accepted here as well as a block handle, and the window then uses that
  // drawing's records.
  ASSERT_EQ(gxWndSetBlock(other, gx::HandleOf(drawing.get())), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(other, 372), 2.5);
  // For 360 an int sets the mode bits and a bool sets the on switch, so neither put disturbs the
  // other.
  ASSERT_EQ(gxPropPutInt(other, 360, 1023), 1);
  ASSERT_EQ(gxPropPutBool(other, 360, 1), 1);
  EXPECT_EQ(gxPropGetInt(window, 360), 1023);
  EXPECT_EQ(gxPropGetBool(window, 360), 1);
  gxDeleteWindow(other);
}

TEST_F(WindowPropsTest, OrthoAndPolarAnswers) {
  // Ortho answers 0 when the switch already has the value, whereas 363 answers 1 in that case.
  EXPECT_EQ(gxPropPutBool(window, 362, 0), 0);  // unchanged
  EXPECT_EQ(gxPropPutBool(window, 362, 1), 1);
  EXPECT_EQ(gxPropGetBool(window, 362), 1);
  EXPECT_EQ(gxPropPutBool(window, 363, 1), 1);
  EXPECT_EQ(gxPropGetBool(window, 363), 1);
  const double before = gxPropGetFloat(window, 364);
  // The lowest increment is 5 degrees less 0.001, about 0.086266, so 0.0862 falls just below it.
  // Both this put and the accepted one answer 0, and only the get tells them apart.
  EXPECT_EQ(gxPropPutFloat(window, 364, 0.0862), 0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 364), before);
  EXPECT_EQ(gxPropPutFloat(window, 364, 0.5), 0);  // taken, yet answers 0
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 364), 0.5);
  EXPECT_EQ(gxPropPutFloat(window, 365, 0.3), 0);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 365), 0.3);
  // The angle and the switch of 365 are separate: the double set the angle, and this bool turns it
  // on.
  EXPECT_EQ(gxPropPutBool(window, 365, 1), 0);
  EXPECT_EQ(gxPropGetBool(window, 365), 1);
  EXPECT_EQ(gxPropPutFloat(window, 365, 0), 0);  // an angle of 0 switches it off
  EXPECT_EQ(gxPropGetBool(window, 365), 0);
}

TEST_F(WindowPropsTest, NudgeAndDistanceSettings) {
  EXPECT_EQ(gxPropPutFloat(window, 418, 0), 0);
  EXPECT_EQ(gxPropPutFloat(window, 418, 0.25), 1);
  EXPECT_EQ(gxPropPutFloat(window, 419, 0.8), 0);
  // This is pi / 4, which must still be taken although 0.8, slightly larger, is not.
  EXPECT_EQ(gxPropPutFloat(window, 419, 0.7853981633974483), 1);
  EXPECT_EQ(gxPropPutFloat(window, 420, 1), 0);
  EXPECT_EQ(gxPropPutFloat(window, 420, 2), 1);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 420), 2);
  EXPECT_DOUBLE_EQ(gxPropGetFloat(window, 418), 0.25);
}

TEST_F(WindowPropsTest, SwitchesThatTellTheHost) {
  // Static for the same reason as any state used by a lambda without captures; the counts are
  // keyed by the event id read from the record.
  static std::map<int, int> raised;
  raised.clear();
  for (int id : {115, 116, 133}) gxEventSetProc(id, [](GXHANDLE rec) { ++raised[gxPropGetInt(rec, 12001)]; }, 0, nullptr);
  ASSERT_EQ(gxPropPutBool(window, 330, 1), 1);
  ASSERT_EQ(gxPropPutBool(window, 331, 1), 1);
  ASSERT_EQ(gxPropPutBool(window, 320, 1), 1);
  EXPECT_EQ(gxPropGetBool(window, 320), 1);
  // The rulers take 19 pixels of the rectangle last given.
  EXPECT_EQ(gxPropGetInt(window, 302), 400 - 19);
  for (int id : {115, 116, 133}) {
    // At least one is enough, because a switch may raise its event more than once.
    EXPECT_GE(raised[id], 1) << id;
    // Handlers are set by event id without naming a window, so they are removed here rather than
    // left for the tests that follow.
    gxEventSetProc(id, nullptr, 0, nullptr);
  }
  EXPECT_EQ(gxPropGetBool(window, 330), 1);
  EXPECT_EQ(gxPropGetBool(window, 331), 1);
  // Pick selection off stops picking; back on allows it again.
  ASSERT_EQ(gxPropPutBool(window, 321, 0), 1);
  EXPECT_EQ(gxPropGetBool(window, 321), 0);
  ASSERT_EQ(gxPropPutBool(window, 321, 1), 1);
  EXPECT_EQ(gxPropGetBool(window, 321), 1);
}

TEST_F(WindowPropsTest, BackgroundImageOnlyShowsWhenLoaded) {
  EXPECT_EQ(gxPropPutStr(window, 425, u"/nonexistent/picture.png"), 0);
  EXPECT_EQ(gxPropGetBool(window, 425), 0);
  EXPECT_EQ(std::u16string(gxPropGetStr(window, 425)), u"");
  // The put answers 1, yet the get below still gives 0, so the answer alone does not show that an
  // image is visible.
  EXPECT_EQ(gxPropPutBool(window, 425, 1), 1);
  EXPECT_EQ(gxPropGetBool(window, 425), 0);  // nothing loaded
}

}  // namespace
