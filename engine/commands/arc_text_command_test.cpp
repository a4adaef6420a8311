// ATEXT with a scripted Add Arc Text dialog: picks for centre, radius with angle
// and height; typed values, a negative height; Escape.
#include "engine/commands/arc_text_command.h"

#include <cmath>
#include <deque>

#include "engine/commands/command_test_support.h"
#include "engine/database/undo.h"
#include "engine/text/arc_text.h"
#include "engine/text/text_services.h"

namespace {

// One scripted dialog round: the text the dialog stores and the switches it leaves set, which
// decide the values ATEXT then asks for on screen.
struct ArcAnswer {
  const char16_t* text;
  GxArcTextOnScreen onScreen;
};

// Stands in for the Add Arc Text dialog with a queue of answers, so the picks and typed values
// that follow run through the real command.
class ArcTextCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    gx::text::RegisterTextEntities();
    SetAddArcTextDialog([this](GxWindow&, GxDbArcText& text, GxDrawing&) {
      // With no answer left the dialog counts as cancelled.
      if (answers.empty()) return false;
      const ArcAnswer a = answers.front();
      answers.pop_front();
      text.SetText(a.text);
      ArcTextOnScreenSwitches() = a.onScreen;
      return true;
    });
    Show();
    // Object snap is off so that a click lands on the exact coordinates given.
    drawing.osnap.on = 0;
  }
  void TearDown() override {
    // The installed dialog captures this fixture and the switches are global, so both must be
    // reset here or a later test would call into a destroyed object or inherit settings.
    SetAddArcTextDialog({});
    ArcTextOnScreenSwitches() = {};
    CommandTest::TearDown();
  }
  // Collects the arc texts of the block in drawing order, leaving out hidden and erased ones.
  std::vector<GxDbArcText*> Added() const {
    std::vector<GxDbArcText*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* t = dynamic_cast<GxDbArcText*>(e); t && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(t);
    return out;
  }
  std::deque<ArcAnswer> answers;
};

TEST_F(ArcTextCommandTest, CentreThenRadiusAndAngleInOneClickThenHeight) {
  answers = {{u"Round", {true, true, true, true}}};
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->RunCommandLine(u"ATEXT"));
  Click({100, 100});
  Click({100, 150});  // radius 50 straight up
  // The centre (100, 100) and radius 50 at 90 degrees put the arc point at (100, 150), so this
  // click gives a height of 160 - 150 = 10.
  Click({100, 160});  // 10 beyond the arc point
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Added().size(), 1u);
  GxDbArcText* t = Added()[0];
  EXPECT_DOUBLE_EQ(t->center.x, 100);
  EXPECT_NEAR(t->radius, 50, 1e-9);
  EXPECT_NEAR(t->angle, M_PI / 2, 1e-9);
  EXPECT_NEAR(t->height, 10, 1e-9);
  // The dialog and three clicks together make one undo step.
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
}

TEST_F(ArcTextCommandTest, TypedRadiusAngleAndANegativeHeightThatTurnsTheText) {
  answers = {{u"Typed", {false, true, false, false}}};
  // Radius alone on screen: a number; 0 and text are ignored.
  ASSERT_TRUE(win->RunCommandLine(u"ATEXT"));
  for (const char16_t* bad : {u"0", u"-2", u"abc"}) {
    win->RunCommandLine(bad);
    ASSERT_NE(win->RunningCommand(), nullptr) << "the radius step stays";
  }
  win->RunCommandLine(u"12");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Added().size(), 1u);
  EXPECT_DOUBLE_EQ(Added()[0]->radius, 12);

  answers = {{u"Height", {false, false, false, true}}};
  ASSERT_TRUE(win->RunCommandLine(u"ATEXT"));
  win->RunCommandLine(u"0");
  ASSERT_NE(win->RunningCommand(), nullptr) << "a height of 0 is ignored";
  // The sign is not stored in the height: -5 becomes height 5 with the direction turned.
  win->RunCommandLine(u"-5");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Added().size(), 2u);
  EXPECT_DOUBLE_EQ(Added()[1]->height, 5);
  EXPECT_FALSE(Added()[1]->clockwise) << "a negative height runs counter-clockwise";
}

TEST_F(ArcTextCommandTest, NothingOnScreenAddsAtOnceAndEscapeLeavesNothing) {
  answers = {{u"Now", {false, false, false, false}}};
  // Passes whether the command line reports failure or the command has already ended; it must just
  // not be left running.
  ASSERT_FALSE(win->RunCommandLine(u"ATEXT") && win->RunningCommand());
  ASSERT_EQ(Added().size(), 1u);
  answers = {{u"Warm", {true, true, true, true}}};
  ASSERT_TRUE(win->RunCommandLine(u"ATEXT"));
  Move({120, 120});  // the first rubber band adds the records its pens need
  Escape();
  // The counts are taken after the warm-up run, so the records added by its first rubber band do
  // not show up as a difference.
  const int entities = EntityCount();
  const std::int64_t nextId = drawing.NextId();
  const std::size_t groups = drawing.Undo().GroupCount();
  answers = {{u"Esc", {true, true, true, true}}};
  ASSERT_TRUE(win->RunCommandLine(u"ATEXT"));
  Click({100, 100});
  Move({130, 130});
  Escape();
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(EntityCount(), entities);
  // An abandoned text must also give back the ids it used.
  EXPECT_EQ(drawing.NextId(), nextId);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups);
  // Reports suspended during the run have to be on again after Escape.
  EXPECT_EQ(ms->reportsSuspended, 0);
}

}  // namespace
