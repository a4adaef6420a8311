/*
 * Exercises BlockSmoothConnect on a block built afresh by the ModifyTest fixture. Most tests draw
 * a few entities, select them in a chosen order, run the connection with two radii and read the
 * block back through Live(), where the new pieces follow the entities drawn first. The warning
 * variant stores its box in state that outlives one test, so the fixture clears it afterwards.
 */
#include "engine/modify/smooth_connect.h"

#include <string>

#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/modify/modify_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

// GxWarningBox is a plain function pointer and can carry no state, so the recorder copies both
// texts into these globals for the test to read.
std::u16string gWarningText, gWarningTitle;
void RecordWarning(const char16_t* text, const char16_t* title) {
  gWarningText = text;
  gWarningTitle = title;
}

class SmoothConnectTest : public ModifyTest {
 protected:
  // The registered box would otherwise stay in force for whichever test runs next.
  void TearDown() override { RegisterSmoothConnectWarning(nullptr); }
};

TEST_F(SmoothConnectTest, TwoPerpendicularLinesGetArcLineArcAndOneConnectRecord) {
  GxDbLine* first = Line({0, 0}, {10, 0});
  GxDbLine* second = Line({20, 10}, {20, 20});
  Select({first, second});
  d.Undo().BeginGroup();
  ASSERT_TRUE(BlockSmoothConnect(*model, 2.0, 1.0));
  // Read while the group is still open: arc, line and arc together must give one record, not
  // three.
  ASSERT_EQ(d.Undo().Pending().size(), 1u);
  EXPECT_EQ(d.Undo().Pending()[0]->kind, kUndoConn);
  d.Undo().EndGroup();
  const auto live = Live();
  // Two drawn lines plus three pieces; the pieces sit at indexes 2 to 4 in travelling order from
  // (10, 0) to (20, 10).
  ASSERT_EQ(live.size(), 5u);
  EXPECT_EQ(live[2]->TypeCode(), gx::kTypeArc);
  EXPECT_EQ(live[3]->TypeCode(), gx::kTypeLine);
  EXPECT_EQ(live[4]->TypeCode(), gx::kTypeArc);
  ExpectNearPoint(static_cast<GxDbArc*>(live[2])->StartPoint(), 10, 0);
  ExpectNearPoint(static_cast<GxDbArc*>(live[4])->EndPoint(), 20, 10);
  // The connection only adds pieces; the lines it joins keep their own ends.
  ExpectNearPoint(first->End(), 10, 0);
  EXPECT_EQ(model->Selection().count, 0);
  EXPECT_EQ(gAddedEvents, 0);  // the connect record stands for the pieces

  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(Live().size(), 2u);
}

TEST_F(SmoothConnectTest, TheOrderOfSelectionDecidesTheDirection) {
  GxDbLine* first = Line({0, 0}, {10, 0});
  GxDbLine* second = Line({20, 10}, {20, 20});
  Select({second, first});
  ASSERT_TRUE(BlockSmoothConnect(*model, 2.0, 1.0));
  const auto live = Live();
  ASSERT_GT(live.size(), 2u);
  // With the vertical line selected first, the path leaves from its end (20, 20) instead of from
  // (10, 0).
  ExpectNearPoint(static_cast<GxDbArc*>(live[2])->StartPoint(), 20, 20);
}

TEST_F(SmoothConnectTest, LinesInLineAreBridgedByOneLine) {
  // Braces evaluate from left to right, so the line ending at (10, 0) is created and selected
  // first; the gap to (15, 0) is straight and needs no arc.
  Select({Line({0, 0}, {10, 0}), Line({15, 0}, {20, 0})});
  ASSERT_TRUE(BlockSmoothConnect(*model, 2.0, 1.0));
  const auto live = Live();
  ASSERT_EQ(live.size(), 3u);
  auto* bridge = static_cast<GxDbLine*>(live[2]);
  ExpectNearPoint(bridge->Start(), 10, 0);
  ExpectNearPoint(bridge->End(), 15, 0);
}

TEST_F(SmoothConnectTest, OtherSelectionsAndKinds) {
  GxDbLine* a = Line({0, 0}, {10, 0});
  GxDbLine* b = Line({20, 10}, {20, 20});
  GxDbCircle* c = Circle({50, 50}, 3);
  Select({a});
  // One or three selected entities count as nothing to do, which reports true and adds nothing.
  EXPECT_TRUE(BlockSmoothConnect(*model, 2.0, 1.0));
  Select({a, b, c});
  EXPECT_TRUE(BlockSmoothConnect(*model, 2.0, 1.0));
  EXPECT_EQ(Live().size(), 3u);
  Select({a, c});
  EXPECT_FALSE(BlockSmoothConnect(*model, 2.0, 1.0));
  EXPECT_EQ(model->Selection().count, 2);  // left as it was

  RegisterSmoothConnectWarning(&RecordWarning);
  // Emptied first, so the text compared below can only come from this call.
  gWarningText.clear();
  // The circle is still selected, so the connection fails again, yet the result is true because
  // the failure is reported through the box.
  EXPECT_TRUE(BlockSmoothConnectOrWarn(*model, 2.0, 1.0));
  EXPECT_EQ(gWarningText, u"Connect failed");
  EXPECT_EQ(gWarningTitle, u"VextralApp");
  EXPECT_EQ(Live().size(), 3u);
}

TEST_F(SmoothConnectTest, AnArcContributesItsEndWithItsDirection) {
  GxDbArc* arc = Arc({0, 0}, 5, 0, ge::kHalfPi);  // ends at (0, 5) travelling in -x
  GxDbLine* line = Line({-10, 15}, {-10, 25});
  Select({arc, line});
  ASSERT_TRUE(BlockSmoothConnect(*model, 1.0, 0.5));
  const auto live = Live();
  ASSERT_GT(live.size(), 2u);
  ASSERT_EQ(live[2]->TypeCode(), gx::kTypeArc);
  ExpectNearPoint(static_cast<GxDbArc*>(live[2])->StartPoint(), 0, 5, 1e-6);
}

}  // namespace
