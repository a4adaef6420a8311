// MTEXT in the view: a frame from its upper-left to its lower-right corner puts
// the text at the lower-left with the frame's width; cancelled, empty or blank
// texts and Escape leave nothing, and the block reports additions afterwards.

#include "engine/commands/command_test_support.h"
#include "engine/commands/mtext_command.h"
#include "engine/database/undo.h"
#include "engine/text/mtext.h"

namespace {

// Both globals outlive a test, so SetUp resets them.
std::optional<std::u16string> g_editorAnswer;  // none: cancelled
int g_mtextAdds = 0;

// Replaces the editor with a canned answer, so the command runs without a dialog, and counts the
// firings of event 132.
class MTextCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_editorAnswer.reset();
    g_mtextAdds = 0;
    SetMTextEditor([](GxWindow&, std::u16string_view, std::u16string& text, int) {
      // Returning false before touching the text imitates a cancelled dialog.
      if (!g_editorAnswer) return false;
      text = *g_editorAnswer;
      return true;
    });
    GetEventRec(132)->proc = [](GxEvent*) { ++g_mtextAdds; };
  }
  // The editor slot and the event record live outside this fixture, so both are emptied before the
  // base tears down.
  void TearDown() override {
    SetMTextEditor({});
    GetEventRec(132)->proc = nullptr;
    CommandTest::TearDown();
  }
  // Hidden and erased texts are skipped, so an uncommitted temporary does not count.
  std::vector<GxDbMText*> Texts() const {
    std::vector<GxDbMText*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* t = dynamic_cast<GxDbMText*>(e); t && !(e->flags & gx::kEntHidden) && !e->IsErased()) out.push_back(t);
    return out;
  }
};

TEST_F(MTextCommandTest, TheFrameGivesTheLowerLeftCornerAndTheWrapWidth) {
  Show();
  g_editorAnswer = u"Hello";
  const std::size_t groups = drawing.Undo().GroupCount();
  Type("MTEXT");
  Enter();
  win->RunCommandLine(u"100,200");
  // The second corner is the lower right: the smaller coordinates are 100 and 120, and 300 - 100
  // gives the width 200.
  win->RunCommandLine(u"300,120");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Texts().size(), 1u);
  ExpectNear(Texts()[0]->Position(), {100, 120});
  EXPECT_NEAR(Texts()[0]->GetWrapWidth(), 200, 1e-9);
  EXPECT_EQ(Texts()[0]->Text(), u"Hello");
  EXPECT_EQ(g_mtextAdds, 1);
  // The temporary and its commit together add one undo step.
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_EQ(ms->reportsSuspended, 0) << "the block reports again";
}

TEST_F(MTextCommandTest, CancelledBlankOrEscapedTextsLeaveNothing) {
  Show();
  const std::int64_t nextId = drawing.NextId();
  // In turn: cancelled, confirmed with just spaces, confirmed empty.
  const std::optional<std::u16string> answers[] = {std::nullopt, std::u16string(u"   "), std::u16string()};
  for (const auto& a : answers) {
    g_editorAnswer = a;
    ASSERT_TRUE(win->ExecCommand(215, 0));
    win->RunCommandLine(u"100,200");
    win->RunCommandLine(u"300,120");
    EXPECT_EQ(win->RunningCommand(), nullptr);
  }
  ASSERT_TRUE(win->ExecCommand(215, 0));
  // Escape arrives at step 2, when the temporary exists and the cross-hair is hidden.
  win->RunCommandLine(u"100,200");
  Escape();
  EXPECT_EQ(EntityCount(), 0);
  // The four abandoned runs must use up no entity id.
  EXPECT_EQ(drawing.NextId(), nextId);
  EXPECT_EQ(g_mtextAdds, 0);
  EXPECT_EQ(ms->reportsSuspended, 0);
  EXPECT_TRUE(win->CrosshairShown()) << "the cross-hair comes back";
}

}  // namespace
