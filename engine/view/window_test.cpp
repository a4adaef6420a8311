/*
 * Checks which block a window shows and what part of it is in view, along with its prompt, cursor
 * shape and scroll bars. The fixture sets up a new drawing and hangs counting handlers on three
 * events, so a test can tell whether a call raised them as well as what it returned. Tests that
 * need no host widget create the window without a parent.
 */
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <map>
#include <vector>

#include "engine/database/engine_context.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    // The counters are static and outlive each test, so they start again from 0.
    for (int id : {103, 112, 113}) counts[id] = 0;
    for (int id : {103, 112, 113}) {
      GetEventRec(id)->proc = [](GxEvent* e) { ++counts[e->id]; };
    }
  }
  void TearDown() override {
    // The event records are fetched by id and are not members of the fixture, so the counting
    // handlers are taken off again.
    for (int id : {103, 112, 113}) GetEventRec(id)->proc = nullptr;
  }
  // Static so that the handlers, lambdas without a capture, can reach it.
  static inline std::map<int, int> counts;
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
};

TEST_F(WindowTest, ShowingABlockRaisesItsEventsOnceAndTheSameBlockKeepsTheView) {
  GxWindow win;
  TestPoly::Add(ms, {{0, 0}, {200, 100}});
  ASSERT_TRUE(win.SetBlock(ms, true));
  EXPECT_EQ(counts[112], 1);
  EXPECT_GE(counts[113], 1);
  EXPECT_GE(counts[103], 1);
  EXPECT_EQ(win.WorldExtents(), (GxExtents{0, 0, 200, 100}));
  win.ZoomBox({10, 10, 20, 20});
  const GxExtents v = win.VisibleRect();
  // Showing the same block again must neither raise event 112 nor undo the zoom.
  ASSERT_TRUE(win.SetBlock(ms, true));
  EXPECT_EQ(counts[112], 1);
  EXPECT_EQ(win.VisibleRect(), v);
  const int views = counts[103];
  win.SetBlock(nullptr, true);
  EXPECT_EQ(counts[103], views + 1);
  EXPECT_EQ(win.GetDrawing(), nullptr);
}

TEST_F(WindowTest, BlockEditReturnsToTheBlockBeforeIt) {
  GxWindow win;
  win.SetBlock(ms, false);
  GxDbBlock* named = drawing.Blocks().AddNamed(u"N");
  GxDbBlock* inner = drawing.Blocks().AddNamed(u"M");
  EXPECT_FALSE(win.LeaveBlockEdit());  // model space is no edit
  ASSERT_TRUE(win.EnterBlockEdit(named));
  EXPECT_TRUE(win.IsEditingBlock());
  ASSERT_TRUE(win.EnterBlockEdit(inner));  // nested: still returns to model space
  EXPECT_EQ(win.HistoryCount(), 0u);
  // One call leaves both nested edits and goes straight back to model space, not to the outer
  // block.
  ASSERT_TRUE(win.LeaveBlockEdit());
  EXPECT_EQ(win.CurrentBlock(), ms);
  EXPECT_FALSE(win.IsEditingBlock());
  ASSERT_TRUE(win.EnterBlockEdit(named));
  EXPECT_FALSE(win.ShowNextLayout());  // no layout stepping while a block is edited
  EXPECT_FALSE(win.ShowPrevLayout());
  EXPECT_EQ(win.CurrentBlock(), named);
}

TEST_F(WindowTest, LayoutSteppingVisitsModelSpaceAndEachLayoutOnceInTableOrder) {
  GxWindow win;
  // A named block between the layouts is skipped; layouts keep table order.
  drawing.Blocks().AddNamed(u"Between");
  GxDbBlock* second = drawing.Blocks().AddPaperBlock(u"Second");
  GxDbBlock* third = drawing.Blocks().AddPaperBlock(u"Third");
  std::vector<GxDbBlock*> expected;
  for (auto* r = drawing.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    auto* b = static_cast<GxDbBlock*>(r);
    if (b->BlockKind() == gx::kBlockModel || b->BlockKind() == gx::kBlockLayout) expected.push_back(b);
  }
  // Model space and the two added layouts make at least 3; the count is left open for layouts a
  // new drawing may already have.
  ASSERT_GE(expected.size(), 3u);
  ASSERT_EQ(expected.front(), ms);
  ASSERT_EQ(expected.back(), third);
  ASSERT_NE(std::find(expected.begin(), expected.end(), second), expected.end());

  ASSERT_TRUE(win.SetBlock(ms, false));
  std::vector<GxDbBlock*> visited{win.CurrentBlock()};
  // Bounded, so a stepping that wraps around fails instead of hanging.
  for (int i = 0; i < 10 && win.ShowNextLayout(); ++i) visited.push_back(win.CurrentBlock());
  EXPECT_EQ(visited, expected);

  // From the last layout: false, and neither the block nor the view moves.
  win.ZoomBox({10, 10, 30, 20});
  const GxExtents view = win.VisibleRect();
  // Read after the zoom, so that only events from the refused step would show up.
  const int views = counts[103];
  EXPECT_FALSE(win.ShowNextLayout());
  EXPECT_EQ(win.CurrentBlock(), third);
  EXPECT_EQ(win.VisibleRect(), view);
  EXPECT_EQ(counts[103], views);

  std::vector<GxDbBlock*> back{win.CurrentBlock()};
  for (int i = 0; i < 10 && win.ShowPrevLayout(); ++i) back.push_back(win.CurrentBlock());
  EXPECT_EQ(back, std::vector<GxDbBlock*>(expected.rbegin(), expected.rend()));
  EXPECT_EQ(win.CurrentBlock(), ms);
}

TEST_F(WindowTest, AnEmptyBlockShowsTheDefaultSquare) {
  GxWindow win;
  ASSERT_TRUE(win.SetBlock(ms, true));
  EXPECT_EQ(win.WorldExtents(), (GxExtents{0, 0, 100, 100}));
  const GxExtents v = win.VisibleRect();
  // The view may be larger than the 100 by 100 square, so the test only asks that the square lies
  // inside it.
  EXPECT_LE(v.xMin, 0);
  EXPECT_LE(v.yMin, 0);
  EXPECT_GE(v.xMax, 100);
  EXPECT_GE(v.yMax, 100);
}

TEST_F(WindowTest, ZoomToSelectionNeedsASelection) {
  GxWindow win;
  auto* e = TestPoly::Add(ms, {{0, 0}, {10, 10}});
  win.SetBlock(ms, false);
  EXPECT_FALSE(win.ZoomToSelection());
  ASSERT_TRUE(ms->SelectEntity(e, true));
  ASSERT_TRUE(win.ZoomToSelection());
  EXPECT_NEAR(win.VisibleRect().Centre().x, 5, 1e-9);
  // The larger side of the view is 1.5 times the 10-unit selection; the other side is left
  // unchecked.
  EXPECT_NEAR(std::max(win.VisibleRect().Width(), win.VisibleRect().Height()), 15, 1e-9);
}

TEST_F(WindowTest, PromptAlwaysStartsAndEndsWithOneBlank) {
  GxWindow win;
  win.SetCmdPrompt(u"SOME_KEY");
  // Checked first because front and back are undefined on an empty string.
  ASSERT_GE(win.CmdPrompt().size(), 2u);
  EXPECT_EQ(win.CmdPrompt().front(), u' ');
  EXPECT_EQ(win.CmdPrompt().back(), u' ');
  win.SetCmdPrompt(std::u16string(400, u'x'));
  EXPECT_EQ(win.CmdPrompt().size(), 256u);
  win.SetCmdPrompt(u"");
  EXPECT_TRUE(win.CmdPrompt().empty());
}

TEST_F(WindowTest, CursorShapesNineToNineteenAreRefused) {
  GxWindow win;
  EXPECT_FALSE(win.SetCursorShape(12));
  // A refused shape leaves the earlier value, here the initial 2.
  EXPECT_EQ(win.CursorShape(), 2);
  EXPECT_TRUE(win.SetCursorShape(0));
  EXPECT_TRUE(win.SetCursorShape(20));
}

TEST_F(WindowTest, ScrollBarsCoverTheExtentsAndTheView) {
  // Qt needs an application object before the first widget is made.
  TestApp();
  QWidget host;
  GxWindow none(&host, 0, 0, 200, 100, 0);
  EXPECT_FALSE(none.UpdateScrollBars());
  GxWindow win(&host, 0, 0, 200, 100, GxWindow::kHScroll | GxWindow::kVScroll);
  win.SetPixelSize(200, 100, false);
  win.SetExtents({0, 0, 400, 200});
  win.ZoomBox({100, 50, 200, 100});  // half a unit per pixel
  ASSERT_TRUE(win.UpdateScrollBars());
  // Bars count in pixels: 400 units at 0.5 per pixel give a range of 800, and the view's left edge
  // at 100 gives position 200. The vertical position is measured from the top: (200 - 100) / 0.5 =
  // 200, not 50 / 0.5 = 100.
  EXPECT_EQ(win.HScroll().page, 200);
  EXPECT_EQ(win.HScroll().range, 800);
  EXPECT_EQ(win.HScroll().position, 200);
  EXPECT_EQ(win.VScroll().range, 400);
  EXPECT_EQ(win.VScroll().position, 200);
  win.ZoomBox({-1000, -1000, 1000, 1000});
  win.UpdateScrollBars();
  EXPECT_EQ(win.HScroll().position, win.HScroll().range / 2);  // nothing to scroll
}

}  // namespace
