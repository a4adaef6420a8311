/*
 * Tests the strip on two levels. RecordingTabs drives the bare rules with fixed text widths, logs
 * the selections and menus it is asked for, and can refuse or even rebuild the list in the middle
 * of a question. LayoutTabsTest puts the strip into a real GxWindow with a drawing, where the tabs
 * mirror layout blocks and a click arrives as a Qt event. Expected pixels follow from 10 pixels a
 * character and the starting offset of -13, which shows strip position 0 at x 13.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/event.h"
#include "engine/view/tab_strip.h"
#include "engine/view/tab_strip_widget.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"
#include "engine/view/window_tabs.h"

namespace {

// An owner that records what the strip asks and answers as told.
class RecordingTabs : public CQvCtrlTabs {
 public:
  RecordingTabs() {
    SetDefaultMetrics();
    // Ten pixels a character, so widths are known: normal +16, bold +21.
    SetMeasurer([](std::u16string_view text, bool) { return static_cast<int>(text.size()) * 10; });
  }
  void OnTabRemoved(CQvBaseTab*) override { ++removed; }
  bool CanCloseTab(CQvBaseTab* tab) override {
    if (rebuildOnClose) {
      // The key is copied first, since RemoveAllTabs destroys the tab that holds it. The new tab
      // gets the same key, so a lookup by key alone would not reveal the swap.
      const std::int64_t key = tab->key;
      RemoveAllTabs();
      AddTab(key, u"again", u"", nullptr);
    }
    return allowClose;
  }
  bool OnTabSelect(CQvBaseTab* tab) override {
    asked.push_back(tab->key);
    if (rebuildOnSelect) {
      const std::int64_t key = tab->key;
      RemoveAllTabs();
      AddTab(key, u"again", u"", nullptr);
    }
    return allowSelect;
  }
  bool OnCloseButton(CQvBaseTab*) override { return false; }
  void OnTabMenu(CQvBaseTab* tab, int, int) override { menus.push_back(tab->key); }
  void OnCommand(int) override {}

  bool allowClose = true;
  bool allowSelect = true;
  bool rebuildOnSelect = false;
  bool rebuildOnClose = false;
  int removed = 0;
  std::vector<std::int64_t> asked;
  std::vector<std::int64_t> menus;
};

TEST(TabStripTest, TabsMeasureFromTheirTitleAndLayOutWithTheCurrentOneBold) {
  RecordingTabs s;
  s.Move(400);
  CQvBaseTab* a = s.AddTab(1, u"Model", u"", nullptr);
  CQvBaseTab* b = s.AddTab(2, u"Lay", u"", nullptr);
  CQvBaseTab* untitled = s.AddTab(3, u"", u"", nullptr);
  EXPECT_EQ(a->normalWidth, 50 + 16);
  EXPECT_EQ(a->boldWidth, 50 + 18 + 3);  // 13 * 10 / 7 = 18, plus the active extra
  EXPECT_EQ(untitled->normalWidth, 0);
  b->modified = true;
  // The flag is a plain field, so the tab has to be measured again: "Lay*" is 4 characters, 40 +
  // 16 = 56 normal and 40 + 21 = 61 bold.
  s.MeasureTab(*b);
  EXPECT_EQ(b->normalWidth, 40 + 16);  // the "*" counts
  ASSERT_TRUE(s.SelectTab(b, false));
  EXPECT_EQ(a->left, 0);
  EXPECT_EQ(a->right, 66);
  // The current tab counts with its bold width, 66 + 61 = 127. The untitled tab adds 0, so its
  // right edge is the total too.
  EXPECT_EQ(b->right, 66 + b->boldWidth);
  EXPECT_EQ(s.TotalWidth(), untitled->right);
  // A tab that is not in the strip never becomes current.
  CQvBaseTab stranger(9, u"x", u"", nullptr);
  EXPECT_FALSE(s.SelectTab(&stranger, false));
  EXPECT_EQ(s.CurrentTab(), b);
}

TEST(TabStripTest, TextsAreCutAndAnEmptyTextKeepsTheOldOne) {
  CQvBaseTab t(1, std::u16string(80, u'a'), std::u16string(300, u'b'), nullptr);
  EXPECT_EQ(t.GetTitle().size(), 64u);
  EXPECT_EQ(t.GetTooltip().size(), 256u);
  t.SetTexts(u"", u"tip");
  EXPECT_EQ(t.GetTitle().size(), 64u);
  EXPECT_EQ(t.GetTooltip(), u"tip");
}

TEST(TabStripTest, AFarRightTabMadeCurrentLeavesFifteenPixelsFree) {
  RecordingTabs s;
  s.Move(250);  // 200 visible
  for (int i = 0; i < 8; ++i) s.AddTab(i, u"Layout" + std::u16string(1, char16_t(u'0' + i)), u"", nullptr);
  // Each title has 7 characters, 86 pixels normal and 91 bold, so the last tab runs from 602 to
  // 693 and the offset becomes 693 - 200 + 15 = 508.
  ASSERT_TRUE(s.SelectTab(s.FindTab(7), false));
  const CQvBaseTab* last = s.FindTab(7);
  EXPECT_EQ(last->right - s.ScrollOffset(), s.VisibleWidth() - 15);
  // Back to the first: it lands 13 pixels in, which is the left stop.
  ASSERT_TRUE(s.SelectTab(s.FindTab(0), false));
  EXPECT_EQ(s.ScrollOffset(), -13);
}

TEST(TabStripTest, ScrollButtonsSpeedUpAndTheLeftEndStopsAtMinusThirteen) {
  RecordingTabs s;
  s.Move(250);
  for (int i = 0; i < 8; ++i) s.AddTab(i, u"Layout", u"", nullptr);
  // Adding tabs does not place them; without this call the total would still be 0 and nothing
  // could scroll.
  s.Relayout();
  EXPECT_FALSE(s.CanScrollLeft());
  ASSERT_TRUE(s.CanScrollRight());
  const GxPixel right = s.ButtonBox(CQvCtrlTabs::kRightButton);
  // LeftPress looks at the hovered button and not at its coordinates, so the move has to come
  // first.
  s.MouseMove(right.x + 2, right.y + 2);
  ASSERT_EQ(s.HoveredButton(), CQvCtrlTabs::kRightButton);
  ASSERT_EQ(s.LeftPress(right.x + 2, right.y + 2), CQvCtrlTabs::kTimerRight);
  std::vector<int> offsets;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(s.TimerTick(CQvCtrlTabs::kTimerRight));
    offsets.push_back(s.ScrollOffset());
  }
  EXPECT_EQ(offsets, (std::vector<int>{-12, -10, -7, -3}));
  // The total is 8 * 76 = 608, so scrolling right ends once the offset reaches 408. Counting the
  // four ticks above, that is tick 29 at offset 422; later ticks return false and leave the step
  // at 30.
  for (int i = 0; i < 100; ++i) s.TimerTick(CQvCtrlTabs::kTimerRight);
  EXPECT_LE(s.RepeatStep(), CQvCtrlTabs::kMaxRepeatStep);
  EXPECT_FALSE(s.CanScrollRight());
  s.LeftRelease();
  EXPECT_EQ(s.RepeatStep(), 1);
  // Steps 1 to 29 add up to 435, exactly the way from 422 back to -13. The limit of 200 only keeps
  // the loop finite.
  for (int i = 0; i < 200 && s.TimerTick(CQvCtrlTabs::kTimerLeft); ++i) {
  }
  EXPECT_EQ(s.ScrollOffset(), -13);
  EXPECT_FALSE(s.TimerTick(CQvCtrlTabs::kTimerLeft));
}

TEST(TabStripTest, OwnerDecidesSelectingAndClosing) {
  RecordingTabs s;
  s.Move(400);
  for (int i = 1; i <= 3; ++i) s.AddTab(i, u"T", u"", nullptr);
  s.Relayout();
  CQvBaseTab* second = s.FindTab(2);
  const int x = second->left - s.ScrollOffset() + 3;
  s.allowSelect = false;
  s.LeftPress(x, 10);
  EXPECT_EQ(s.asked, (std::vector<std::int64_t>{2}));
  EXPECT_EQ(s.CurrentTab(), nullptr);
  s.allowSelect = true;
  s.LeftPress(x, 10);
  EXPECT_EQ(s.CurrentTab(), second);
  s.LeftPress(second->left - s.ScrollOffset() + 3, 10);  // the current tab: nobody is asked
  EXPECT_EQ(s.asked.size(), 2u);

  // Closing the current tab moves to the next one, the last one to the one before.
  s.allowClose = false;
  // Without an argument the current tab is meant, here key 2. A refusal leaves both the list and
  // the current tab as they were.
  EXPECT_FALSE(s.CloseTab());
  EXPECT_EQ(s.Tabs().size(), 3u);
  s.allowClose = true;
  ASSERT_TRUE(s.CloseTab());
  EXPECT_EQ(s.CurrentTab()->key, 3);
  ASSERT_TRUE(s.CloseTab());
  EXPECT_EQ(s.CurrentTab()->key, 1);
  ASSERT_TRUE(s.CloseTab());
  EXPECT_EQ(s.CurrentTab(), nullptr);
  EXPECT_TRUE(s.Tabs().empty());
}

TEST(TabStripTest, AnOwnerThatRebuildsTheTabsWhileAskedLeavesNoDanglingCurrentTab) {
  RecordingTabs s;
  s.Move(400);
  s.AddTab(1, u"A", u"", nullptr);
  CQvBaseTab* b = s.AddTab(2, u"B", u"", nullptr);
  s.rebuildOnSelect = true;
  // The owner answers yes, but the list was cleared meanwhile, so the answer no longer concerns
  // this tab. From here on b dangles and must not be read.
  EXPECT_FALSE(s.SelectTab(b, true));
  EXPECT_EQ(s.CurrentTab(), nullptr);
  EXPECT_EQ(s.removed, 2);
}

// The same when the owner rebuilds the tabs while asked whether one may close: the
// new tab is never closed in the old one's place.
TEST(TabStripTest, AnOwnerThatRebuildsTheTabsWhileAskedToCloseKeepsTheNewTabs) {
  RecordingTabs s;
  s.Move(400);
  s.AddTab(1, u"A", u"", nullptr);
  CQvBaseTab* b = s.AddTab(2, u"B", u"", nullptr);
  s.rebuildOnClose = true;
  // No tab is current, so this takes the path for closing a background tab; the path for the
  // current one makes the same check.
  EXPECT_FALSE(s.CloseTab(b));
  EXPECT_NE(s.FindTab(2), nullptr);
  EXPECT_EQ(s.removed, 2);
}

TEST(TabStripTest, RightPressSelectsAndReleaseOpensTheMenu) {
  RecordingTabs s;
  s.Move(400);
  s.AddTab(1, u"A", u"", nullptr);
  s.AddTab(2, u"B", u"", nullptr);
  s.Relayout();
  const CQvBaseTab* b = s.FindTab(2);
  s.RightPress(b->left - s.ScrollOffset() + 2, 10);
  EXPECT_EQ(s.CurrentTab(), b);
  EXPECT_TRUE(s.menus.empty());
  s.RightRelease(100, 100);
  EXPECT_EQ(s.menus, (std::vector<std::int64_t>{2}));
  s.RightRelease(100, 100);  // no press before it
  EXPECT_EQ(s.menus.size(), 1u);
}

TEST(TabStripTest, HoverFaceLightensOrDarkensNearWhite) {
  EXPECT_EQ(CQvCtrlTabs::HoverFace(MakeRgb(0x10, 0x20, 0x30)), MakeRgb(0x1B, 0x2C, 0x3D));
  EXPECT_EQ(CQvCtrlTabs::HoverFace(MakeRgb(250, 250, 250)), MakeRgb(239, 238, 237));
  // All three bytes must be near white to darken. Here green is not, so the face is lightened, and
  // 250 + 11 and 250 + 13 stop at 255.
  EXPECT_EQ(CQvCtrlTabs::HoverFace(MakeRgb(250, 100, 250)), MakeRgb(255, 112, 255));
  RecordingTabs s;
  EXPECT_TRUE(s.SetColor(0x123456, 6));
  EXPECT_FALSE(s.SetColor(0x123456, 7));
  EXPECT_EQ(s.Color(6), 0x123456u);
}

// Gives each test a fresh drawing and a host widget of 600 by 300. Members are constructed in
// declaration order and before SetUp, so appReady has to stand ahead of host: a QWidget needs the
// application object to exist.
class LayoutTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    host.resize(600, 300);
  }
  // The event record is reached through a global function, so a handler left in it could still be
  // called after its test has ended.
  void TearDown() override { GetEventRec(171)->proc = nullptr; }
  std::vector<std::u16string> Titles(const GxWindow& w) const {
    std::vector<std::u16string> out;
    for (const auto& t : w.Tabs()->Tabs()) out.push_back(t->GetTitle());
    return out;
  }
  // Walks the block table in its own order, which the tabs are expected to follow, and leaves out
  // blocks that are neither model nor layout.
  std::vector<GxDbBlock*> LayoutBlocks() {
    std::vector<GxDbBlock*> out;
    for (auto* r = drawing.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
      auto* b = static_cast<GxDbBlock*>(r);
      if (b->BlockKind() == gx::kBlockModel || b->BlockKind() == gx::kBlockLayout) out.push_back(b);
    }
    return out;
  }
  bool appReady = (TestApp(), true);  // before any widget member
  QWidget host;
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
};

TEST_F(LayoutTabsTest, TabsFollowTheBlockTableAndAClickShowsTheLayout) {
  drawing.Blocks().AddNamed(u"Part");
  GxDbBlock* second = drawing.Blocks().AddPaperBlock(u"Second");
  GxDbBlock* hidden = drawing.Blocks().AddPaperBlock(u"Hidden");
  // With this bit set the layout stays in the block table but gets no tab.
  hidden->flags |= 0x80000000u;
  GxWindow win(&host, 0, 0, 600, 300, GxWindow::kTabs);
  ASSERT_TRUE(win.SetBlock(ms, true));
  std::vector<std::u16string> expected;
  for (GxDbBlock* b : LayoutBlocks())
    if (b != hidden) expected.push_back(b->BlockKind() == gx::kBlockLayout ? b->page.layoutName : b->GetDisplayName());
  EXPECT_EQ(Titles(win), expected);
  EXPECT_EQ(expected.back(), u"Second");
  ASSERT_NE(win.Tabs()->CurrentTab(), nullptr);
  EXPECT_EQ(win.Tabs()->CurrentTab()->key, ms->Id());

  auto* strip = static_cast<QWidget*>(win.TabStrip());
  const CQvBaseTab* tab = win.Tabs()->FindTab(second->Id());
  ASSERT_NE(tab, nullptr);
  // Tab edges are strip positions; taking off the scroll offset gives the widget's x. The middle
  // keeps clear of the edges, which hit no tab.
  const int x = (tab->left + tab->right) / 2 - win.Tabs()->ScrollOffset();
  QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(x, 12));
  EXPECT_EQ(win.CurrentBlock(), second);
  EXPECT_EQ(win.Tabs()->CurrentTab()->key, second->Id());
  // Layout stepping by key moves the current tab along.
  win.ShowPrevLayout();
  EXPECT_EQ(win.Tabs()->CurrentTab()->key, win.CurrentBlock()->Id());
  // The close button closes nothing on layout tabs.
  EXPECT_FALSE(win.Tabs()->CloseTab());
  EXPECT_EQ(Titles(win), expected);
}

TEST_F(LayoutTabsTest, TheBlockEditorEmptiesTheStripAndLeavingRestoresIt) {
  GxDbBlock* part = drawing.Blocks().AddNamed(u"Part");
  GxWindow win(&host, 0, 0, 600, 300, GxWindow::kTabs);
  ASSERT_TRUE(win.SetBlock(ms, true));
  const std::size_t count = win.Tabs()->Tabs().size();
  ASSERT_GE(count, 1u);
  ASSERT_TRUE(win.EnterBlockEdit(part));
  EXPECT_TRUE(win.Tabs()->Tabs().empty());
  // A refresh succeeds while a block is being edited, but it must not bring the layout tabs back.
  EXPECT_TRUE(win.RefreshTabs());
  EXPECT_TRUE(win.Tabs()->Tabs().empty());
  win.SetBlock(ms, true);
  EXPECT_EQ(win.Tabs()->Tabs().size(), count);
}

TEST_F(LayoutTabsTest, WithoutADrawingAChosenTabAsksTheHost) {
  GxWindow win(&host, 0, 0, 600, 300, GxWindow::kTabs);
  EXPECT_FALSE(win.RefreshTabs());  // no block shown
  // The key does not fit in 32 bits and the event carries only its low part: 0x100000007 arrives
  // as 7.
  ASSERT_TRUE(win.AddTab(0x100000007LL, u"Own", u"", nullptr));
  // The window refuses a key it already has; the strip's own AddTab makes no such check.
  EXPECT_FALSE(win.AddTab(0x100000007LL, u"Again", u"", nullptr));
  static int seen = 0;
  static int answer = 0;
  GetEventRec(171)->proc = [](GxEvent* e) {
    seen = e->intValue;
    e->returnCode = answer;
  };
  CQvBaseTab* t = win.Tabs()->FindTab(0x100000007LL);
  // The answer is still 0 here, which refuses the selection; 1 allows it below.
  EXPECT_FALSE(win.Tabs()->SelectTab(t, true));
  EXPECT_EQ(seen, 7);
  answer = 1;
  EXPECT_TRUE(win.Tabs()->SelectTab(t, true));
  EXPECT_EQ(win.Tabs()->CurrentTab(), t);
  // Without the kTabs flag the tab calls report failure.
  GxWindow plain(&host, 0, 0, 600, 300, 0);
  EXPECT_FALSE(plain.AddTab(1, u"x", u"", nullptr));
  EXPECT_FALSE(plain.SelectTabByKey(1));
}

TEST_F(LayoutTabsTest, TheStripPaintsTheCurrentTabTaller) {
  GxWindow win(&host, 0, 0, 600, 300, GxWindow::kTabs);
  ASSERT_TRUE(win.SetBlock(ms, true));
  auto* strip = static_cast<QWidget*>(win.TabStrip());
  const QImage img = strip->grab().toImage();
  const CQvBaseTab* cur = win.Tabs()->CurrentTab();
  ASSERT_NE(cur, nullptr);
  // Six pixels in from the visible left edge is past the outline and the 2-pixel corner cut.
  const int x = cur->left - win.Tabs()->ScrollOffset() + 6;
  // Current face 0xF0F0F0 reaches below a normal tab's bottom line (5 + 17).
  EXPECT_EQ(img.pixelColor(x, 5 + 17 + 1), QColor(0xF0, 0xF0, 0xF0));
  // The current tab ends at row 5 + 17 + 3 - 1 = 24, so row 26 is strip background again; a normal
  // tab would end at row 21.
  EXPECT_EQ(img.pixelColor(x, 5 + 17 + 4), QColor(Qt::white));
}

}  // namespace
