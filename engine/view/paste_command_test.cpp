#include "engine/view/paste_command.h"

#include "engine/view/interaction_test_support.h"

namespace {

class PasteCommandTest : public InteractionTest {
 protected:
  void SetUp() override {
    InteractionTest::SetUp();
    ClearCommandClasses();
    RegisterCommandClass(&MakePasteCommand);
  }
  std::vector<GxDbEntity*> Live() const {
    std::vector<GxDbEntity*> v;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased()) v.push_back(e);
    return v;
  }
};

TEST_F(PasteCommandTest, PastesAtTheClickedOrTypedPoint) {
  Show();
  GxDbLine* line = AddLine({20, 30}, {60, 50});
  ms->SelectEntity(line, true);
  QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);

  QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_NE(win->RunningCommand(), nullptr);
  Click({200, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Live().size(), 2u);
  EXPECT_NEAR(Live().back()->extents.xMin, 200, 1e-9);
  EXPECT_NEAR(Live().back()->extents.yMin, 100, 1e-9);

  // Shift+Insert, then a point typed on the keyboard.
  QTest::keyClick(view(), Qt::Key_Insert, Qt::ShiftModifier);
  ASSERT_NE(win->RunningCommand(), nullptr);
  Type("300,10");
  QTest::keyClick(view(), Qt::Key_Return);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Live().size(), 3u);
  EXPECT_NEAR(Live().back()->extents.xMin, 300, 1e-9);
  EXPECT_NEAR(Live().back()->extents.yMin, 10, 1e-9);
  EXPECT_TRUE(boxes.asked.empty());
}

// The paste point is typed as any other point: relative to the last point with '@',
// as distance<angle, or b for the last point itself; a bare number is no point.
TEST_F(PasteCommandTest, TypedPointsTakeTheUsualForms) {
  Show();
  GxDbLine* line = AddLine({20, 30}, {60, 50});
  ms->SelectEntity(line, true);
  QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
  struct Case {
    const char* typed;
    double x, y;
  };
  const Case cases[] = {{"@10,5", 110, 105}, {"20<90", 0, 20}, {"@30<0", 130, 100}, {"7,8,0", 7, 8}, {"b", 100, 100}};
  for (const Case& c : cases) {
    const CGePoint last{100, 100};
    win->SetLastPoint(&last);
    QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(win->RunningCommand(), nullptr) << c.typed;
    const std::size_t before = Live().size();
    Type("25");  // a bare distance is no paste point
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(Live().size(), before) << c.typed;
    // '@' and '<' come with Shift, as on the keyboard. The keyboard gives letters
    // upper-cased, so the last point's "b" comes as a line of its own.
    if (c.typed[0] == 'b') {
      win->RunCommandLine(u"b");
    } else {
      for (const char* k = c.typed; *k; ++k) {
        if (*k == '@') QTest::keyClick(view(), Qt::Key_At, Qt::ShiftModifier);
        else if (*k == '<') QTest::keyClick(view(), Qt::Key_Less, Qt::ShiftModifier);
        else QTest::keyClick(view(), *k);
      }
      QTest::keyClick(view(), Qt::Key_Return);
    }
    EXPECT_EQ(win->RunningCommand(), nullptr) << c.typed;
    ASSERT_EQ(Live().size(), before + 1) << c.typed;
    EXPECT_NEAR(Live().back()->extents.xMin, c.x, 1e-9) << c.typed;
    EXPECT_NEAR(Live().back()->extents.yMin, c.y, 1e-9) << c.typed;
  }
}

// The right button's menu dismissed without a choice: the click that closes it pastes
// nothing, and the next one pastes. A menu that could not be shown swallows nothing.
TEST_F(PasteCommandTest, ADismissedMenuSwallowsTheClickThatClosedIt) {
  GxScriptedCommandMenu menu;
  SetCommandMenuService(&menu);
  Show();
  GxDbLine* line = AddLine({20, 30}, {60, 50});
  ms->SelectEntity(line, true);
  QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_NE(win->RunningCommand(), nullptr);
  QTest::mouseClick(view(), Qt::RightButton, Qt::NoModifier, At({100, 100}));
  ASSERT_EQ(menu.shown.size(), 1u);
  Click({200, 100});
  EXPECT_NE(win->RunningCommand(), nullptr) << "the closing click pastes nothing";
  EXPECT_EQ(Live().size(), 1u);
  Click({200, 100});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Live().size(), 2u);
  SetCommandMenuService(nullptr);
}

TEST_F(PasteCommandTest, AnEmptyClipboardWarnsAndStartsNothing) {
  Show();
  AddLine({20, 30}, {60, 50});
  QTest::keyClick(view(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Clipboard does not contain Tessik data");
  EXPECT_EQ(boxes.asked[0].type & gx::kMbIconWarning, static_cast<unsigned>(gx::kMbIconWarning));
  Click({200, 100});
  EXPECT_EQ(Live().size(), 1u);
}

}  // namespace
