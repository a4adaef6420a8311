#include "engine/view/paste_command.h"

#include "engine/view/interaction_test_support.h"

namespace {

TEST(PasteTypedPoint, ReadsAbsolutePointsAndRefusesTheRest) {
  struct Case {
    const char16_t* text;
    bool ok;
    double x, y;
  };
  const Case cases[] = {
      {u"250,200", true, 250, 200},   {u" -1.5 , 2e2 ", true, -1.5, 200}, {u"250", false, 0, 0},
      {u"250,", false, 0, 0},         {u",200", false, 0, 0},             {u"2x0,200", false, 0, 0},
      {u"250,200,7", false, 0, 0},    {u"\u00b2,1", false, 0, 0},         {u"", false, 0, 0},
  };
  for (const Case& c : cases) {
    CGePoint p{-9, -9};
    EXPECT_EQ(ParseTypedPoint(c.text, p), c.ok) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (c.ok) EXPECT_EQ(p, CGePoint(c.x, c.y));
    else EXPECT_EQ(p, CGePoint(-9, -9));  // a refused text leaves the point alone
  }
}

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
