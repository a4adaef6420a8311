/*
 * Runs the LEADER command with scripted clicks, moves and menu choices and checks the committed
 * leaders, the prompt and cursor labels, the undo groups and the event counts. The fixture swaps
 * the text editor for a lambda that takes its replies from the front of answers and notes each
 * request in asked. Replies therefore have to be queued before the second click, which opens the
 * editor within the click itself.
 */
#include <string>
#include <vector>

#include "engine/commands/command_test_support.h"
#include "engine/commands/leader_command.h"
#include "engine/database/style_tables.h"
#include "engine/database/undo.h"
#include "engine/text/leader.h"

namespace {

// Globals, because the event handlers below capture nothing; SetUp clears them so that no count
// carries over between tests.
int g_leaderAdds = 0;
int g_leaderPropEvents = 0;

class LeaderCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_leaderAdds = 0;
    g_leaderPropEvents = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_leaderAdds; };
    GetEventRec(135)->proc = [](GxEvent*) { ++g_leaderPropEvents; };
    // The editor answers from the script: an empty optional entry cancels.
    SetMTextEditor([this](GxWindow&, std::u16string_view title, std::u16string& text, int capacity) {
      // Noted before the reply is written, so offered holds the text the command passed in.
      asked.push_back({std::u16string(title), text, capacity});
      // With no reply left the editor acts as if cancelled, so an extra request cannot commit a
      // leader.
      if (answers.empty()) return false;
      const std::u16string a = answers.front();
      answers.erase(answers.begin());
      // The marker reports a cancel and leaves the text alone, while an empty reply is a confirmed
      // empty text; the command must refuse both.
      if (a == u"<cancel>") return false;
      text = a;
      return true;
    });
  }
  void TearDown() override {
    // The editor lambda holds this fixture's pointer, so it is taken out before the fixture goes
    // away.
    SetMTextEditor({});
    CommandTest::TearDown();
  }
  CCmd_LEADER* Cmd() const { return dynamic_cast<CCmd_LEADER*>(win->FindCommandById(228)); }
  // Hidden and erased entities are passed over, and a leader still waiting for its text does not
  // show up here.
  std::vector<GxDbLeader*> Leaders() const {
    std::vector<GxDbLeader*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* l = dynamic_cast<GxDbLeader*>(e); l && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(l);
    return out;
  }
  struct Asked {
    std::u16string title, offered;
    int capacity;
  };
  std::vector<Asked> asked;
  std::vector<std::u16string> answers;
};

TEST_F(LeaderCommandTest, ArrowThenTextThenEditorCommitsOneLeaderAndReportsAgainAfterwards) {
  Show();
  auto* line = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
  line->SetPoints({10, 10}, {20, 10});
  answers = {u"Weld here"};
  // Counted after the line is added, so the one extra group expected later belongs to the leader
  // alone.
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->RunCommandLine(u"LEADER"));
  EXPECT_EQ(win->CmdPrompt(), u" Leader (Arrow position first) ");
  EXPECT_EQ(ms->reportsSuspended, 1);
  EXPECT_DOUBLE_EQ(Cmd()->Leader()->LandingDist(), 2.5) << "the text height of a new style";
  Move({100, 100});
  EXPECT_EQ(win->CursorText(), u"A: 100.0, 100.0");
  Click({100, 100});
  Move({200, 150});
  EXPECT_EQ(win->CursorText(), u"T: 200.0, 150.0");
  Click({200, 150});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, u"Input text string");
  EXPECT_EQ(asked[0].capacity, 8000);
  const auto leaders = Leaders();
  ASSERT_EQ(leaders.size(), 1u);
  ExpectNear(leaders[0]->p0, {100, 100}, "arrow point");
  ExpectNear(leaders[0]->textPos, {200, 150}, "text position");
  EXPECT_EQ(leaders[0]->Text(), u"Weld here");
  EXPECT_DOUBLE_EQ(leaders[0]->LandingDist(), 2.5);
  EXPECT_EQ(g_leaderAdds, 1);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  // Later edits are reported again.
  EXPECT_EQ(ms->reportsSuspended, 0);
  // Cleared after the commit, so a count above 0 can come only from the SetStart that follows.
  g_leaderPropEvents = 0;
  line->SetStart({0, 0});
  EXPECT_GT(g_leaderPropEvents, 0);
}

TEST_F(LeaderCommandTest, CancelledEditorKeepsStepTwoAndTheNextRunOffersTheLastText) {
  Show();
  // The clicks at (200, 150), (220, 160) and (240, 170) use up these replies in turn; the one at
  // (105, 96) lies about 6.4 from the first point and uses none.
  answers = {u"<cancel>", u"", u"First"};
  ASSERT_TRUE(win->ExecCommand(228));
  Click({100, 100});
  Click({200, 150});  // cancelled
  EXPECT_EQ(Cmd()->step, 2);
  Click({105, 96});  // near the first point: refused, no editor
  EXPECT_EQ(asked.size(), 1u);
  Click({220, 160});  // confirmed empty: still no leader
  EXPECT_EQ(Cmd()->step, 2);
  EXPECT_TRUE(Leaders().empty());
  Click({240, 170});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Leaders().size(), 1u);
  ExpectNear(Leaders()[0]->textPos, {240, 170}, "the last second point");
  EXPECT_EQ(g_leaderAdds, 1);
  EXPECT_EQ(ms->reportsSuspended, 0);

  answers = {u"Second"};
  ASSERT_TRUE(win->ExecCommand(228));
  Click({50, 50});
  Click({150, 50});
  // The first run asked three times, so the second run's request has index 3. It offers the text
  // accepted last, not the cancelled or empty one.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[3].offered, u"First");
  EXPECT_EQ(Leaders().size(), 2u);
}

TEST_F(LeaderCommandTest, TextFirstSwapsThePicksAndTheLabels) {
  Show();
  answers = {u"T"};
  ASSERT_TRUE(win->ExecCommand(228));
  menu.answers.push_back(CCmd_LEADER::kMenuTextFirst);
  RightClick({300, 280});
  EXPECT_EQ(win->CmdPrompt(), u" Leader (Text position first) ");
  ASSERT_EQ(menu.shown.size(), 1u);
  ASSERT_EQ(menu.shown[0].size(), 5u);
  // The items are resume, exit, a separator, arrow first and text first. Index 3 is checked
  // because the menu was built before the choice changed the order.
  EXPECT_TRUE(menu.shown[0][3].checked);
  Move({100, 100});
  EXPECT_EQ(win->CursorText(), u"T: 100.0, 100.0");
  Click({100, 100});
  RightClick({150, 150});  // dismissed; no order items after the first pick
  EXPECT_EQ(menu.shown.back().size(), 3u);
  Move({200, 150});
  EXPECT_EQ(win->CursorText(), u"A: 200.0, 150.0");
  Click({200, 150});
  ASSERT_EQ(Leaders().size(), 1u);
  ExpectNear(Leaders()[0]->textPos, {100, 100}, "text position first");
  ExpectNear(Leaders()[0]->p0, {200, 150}, "arrow point second");
  EXPECT_TRUE(Cmd()->TextFirst()) << "kept for the next run";
}

TEST_F(LeaderCommandTest, ArrowPreviewDropsTheHeadBelowTheArrowLength) {
  struct Case {
    // The arrow point is (0, 0) and the arrow length 2.5, so 2.4999 falls just short and 2.5
    // itself already gets a head.
    CGePoint text;
    bool head;
  } const cases[] = {{{2, 0}, false}, {{2.4999, 0}, false}, {{2.5, 0}, true}, {{10, 0}, true}};
  for (const Case& c : cases) {
    CGePoint head[3], base;
    EXPECT_EQ(CCmd_LEADER::ArrowPreview({0, 0}, c.text, 2.5, head, base), c.head) << c.text.x;
    // Without a head the outputs are left unset, so there is nothing further to compare.
    if (!c.head) continue;
    ExpectNear(base, {2.5, 0}, "base");
    ExpectNear(head[1], {2.5, 0.1667 * 2.5}, "left corner");
    ExpectNear(head[2], {2.5, -0.1667 * 2.5}, "right corner");
  }
}

TEST_F(LeaderCommandTest, WithoutAnEditorTheLeaderIsNeverCommitted) {
  SetMTextEditor({});
  Show();
  // Taken before the run, so an equal count after Escape shows that the uncommitted leader was
  // removed.
  const int entities = EntityCount();
  ASSERT_TRUE(win->ExecCommand(228));
  Click({100, 100});
  Click({200, 150});
  EXPECT_EQ(Cmd()->step, 2);
  Escape();
  EXPECT_EQ(EntityCount(), entities);
  EXPECT_EQ(g_leaderAdds, 0);
  EXPECT_EQ(ms->reportsSuspended, 0);
}

}  // namespace
