/*
 * Checks the picking and lookup exports against a model of three lines, two crossing and one far
 * off. Each test calls the exports as a host would and compares the returned handles with those of
 * the fixture's lines. Picks of many entities are read back through gxWndGetEntity, whose list is
 * shared by the whole library, so the order of calls within a test matters. Later checks also
 * build on flags, keys and cursor positions set earlier in the same test.
 */
#include "engine/api/window/window_test_support.h"
#include "engine/core/object_registry.h"
#include "engine/database/event.h"

namespace {

using gx::test::WindowApiTest;

class WindowPickTest : public WindowApiTest {
 protected:
  void SetUp() override {
    WindowApiTest::SetUp();
    // Two lines crossing at (100, 100), the second drawn on top; a third far away.
    first = AddLine({50, 50}, {150, 150});
    // Adding order is drawing order, which decides both the topmost pick and the order of the
    // result list.
    second = AddLine({50, 150}, {150, 50});
    far = AddLine({300, 20}, {350, 20});
    ShowModelAtUnitScale();
  }
  GxDbLine* first = nullptr;
  GxDbLine* second = nullptr;
  GxDbLine* far = nullptr;
};

TEST_F(WindowPickTest, TheTopmostEntityWinsAPick) {
  int px = 0, py = 0;
  ASSERT_EQ(gxCoordDrwToWnd(window, 100, 100, &px, &py), 1);
  EXPECT_EQ(gxWndGetEntByPoint(window, px, py), gx::HandleOf(second));
  EXPECT_EQ(gxWndGetEntByPoint2(window, 100, 100, 2), gx::HandleOf(second));
  // At x = 60 the first line is at y = 60 and the second at y = 140, so the small square catches
  // only the first.
  EXPECT_EQ(gxWndGetEntByPoint2(window, 60, 60, 2), gx::HandleOf(first));
  EXPECT_EQ(gxWndGetEntByPoint2(window, 200, 200, 2), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);

  // Both negative: the last cursor position.
  W().cursorWorld = {325, 20};
  EXPECT_EQ(gxWndGetEntByPoint(window, -1, -1), gx::HandleOf(far));
  EXPECT_EQ(gxWndGetEntByPoint(window, -1, 5), nullptr);  // the pixel (-1, 5) itself

  // Once the upper line is hidden, the same pixel must yield the one beneath it.
  second->flags |= gx::kEntHidden;
  EXPECT_EQ(gxWndGetEntByPoint(window, px, py), gx::HandleOf(first));
}

TEST_F(WindowPickTest, ManyEntitiesInDrawingOrderUpToTheMaximum) {
  // Both crossing lines span 50 to 150 and fit whole inside 40 to 160; the far line starts at x =
  // 300. The maximum of -1 turns into the largest unsigned value, hence no limit.
  EXPECT_EQ(gxWndGetEntsByRect(window, 40, 40, 160, 160, 0, -1), 2);
  EXPECT_EQ(gxWndGetEntity(0), gx::HandleOf(first));
  EXPECT_EQ(gxWndGetEntity(1), gx::HandleOf(second));
  EXPECT_EQ(gxWndGetEntity(2), nullptr);
  // The corners in any order give the same result.
  EXPECT_EQ(gxWndGetEntsByRect(window, 160, 160, 40, 40, 0, -1), 2);
  EXPECT_EQ(gxWndGetEntsByRect(window, 160, 40, 40, 160, 0, -1), 2);
  EXPECT_EQ(gxWndGetEntsByRect(window, 0, 0, 400, 300, 0, -1), 3);
  // Three lines are marked but min(3, 2) are listed, and the last one drawn is left out.
  EXPECT_EQ(gxWndGetEntsByRect(window, 0, 0, 400, 300, 0, 2), 2);
  EXPECT_EQ(gxWndGetEntity(1), gx::HandleOf(second));
  // Maximum 0 takes none and empties the list.
  EXPECT_EQ(gxWndGetEntsByRect(window, 0, 0, 400, 300, 0, 0), 0);
  EXPECT_EQ(gxWndGetEntity(0), nullptr);
  // A window rectangle needs whole entities, a crossing one any part.
  EXPECT_EQ(gxWndGetEntsByRect(window, 90, 90, 110, 110, 0, -1), 0);
  // Both lines pass through the rectangle but reach beyond it, so only the crossing mode catches
  // them.
  EXPECT_EQ(gxWndGetEntsByRect(window, 90, 90, 110, 110, 1, -1), 2);
  // No mark stays behind.
  for (GxDbEntity* e = model->FirstEntity(); e; e = GxDbBlock::NextOf(e)) EXPECT_FALSE(e->flags & gx::kEntMarked);
}

TEST_F(WindowPickTest, PointPicksListBothAndTheListIsFreedOnRequest) {
  int px = 0, py = 0;
  ASSERT_EQ(gxCoordDrwToWnd(window, 100, 100, &px, &py), 1);
  const int n = gxWndGetEntsByPoint(window, px, py, -1);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(gxWndGetEntity(0), gx::HandleOf(first));
  EXPECT_EQ(gxWndGetEntity(n), nullptr);
  // Read as unsigned, -2 is far past the end and leaves the list alone, whereas -1 on the next
  // line empties it.
  EXPECT_EQ(gxWndGetEntity(-2), nullptr);
  EXPECT_EQ(gxWndGetEntity(-1), nullptr);
  EXPECT_EQ(gxWndGetEntity(0), nullptr);
  // A bad window empties the list too, and reports.
  EXPECT_EQ(gxWndGetEntsByPoint(window, px, py, -1), 2);
  // A drawing's handle is no window, and the list is emptied before the missing window ends the
  // pick.
  EXPECT_EQ(gxWndGetEntsByPoint(gx::HandleOf(drawing.get()), px, py, -1), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxWndGetEntity(0), nullptr);
}

TEST_F(WindowPickTest, PicksRunWithHostEventsOff) {
  // The host procedure is a lambda without captures, so it can reach only a static counter. It is
  // reset because a static outlives one run of the test.
  static int filterCalls = 0;
  filterCalls = 0;
  gxEventSetProc(152, [](GXHANDLE) { ++filterCalls; }, 0, nullptr);
  EXPECT_EQ(gxWndGetEntByPoint2(window, 100, 100, 2), gx::HandleOf(second));
  EXPECT_EQ(gxWndGetEntsByRect(window, 0, 0, 400, 300, 1, -1), 3);
  EXPECT_EQ(filterCalls, 0);
  EXPECT_TRUE(EngineCtx().eventsEnabled);
  // Removes the procedure so that later tests do not run with it.
  gxEventSetProc(152, nullptr, 0, nullptr);
}

TEST_F(WindowPickTest, LookupsByIdAndKey) {
  EXPECT_EQ(gxWndGetEntByID(window, static_cast<int>(second->Id())), gx::HandleOf(second));
  second->flags |= gx::kEntErased;
  EXPECT_EQ(gxWndGetEntByID(window, static_cast<int>(second->Id())), gx::HandleOf(second));  // erased ones too
  first->key = 77;
  second->key = 77;
  EXPECT_EQ(gxWndGetEntByKey(window, 77), gx::HandleOf(first));
  first->flags |= gx::kEntErased;
  // Both lines carry key 77 but are erased by now, and the key search skips erased entities.
  EXPECT_EQ(gxWndGetEntByKey(window, 77), nullptr);  // but not by key
  EXPECT_EQ(gxWndGetEntByIDH(window, u""), nullptr);
  EXPECT_EQ(gxWndGetEntByIDH(window, nullptr), nullptr);
  EXPECT_EQ(gxWndGetEntByID(window, 99999), nullptr);
  // Without a block nothing is found, and that is no error.
  ASSERT_EQ(gxWndSetBlock(window, nullptr), 1);
  EXPECT_EQ(gxWndGetEntByID(window, static_cast<int>(far->Id())), nullptr);
  EXPECT_EQ(gxWndGetEntsByRect(window, 0, 0, 400, 300, 1, -1), 0);
}

}  // namespace
