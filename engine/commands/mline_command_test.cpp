// MLINE typed in the view: the drawing's style, scale and justification, closing
// on the first vertex, the menu and its items, the Shift rule, what Escape does
// with a short and a long unfinished multi-line, and drawing on from the end of
// an open one.

#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/mline_command.h"
#include "engine/database/style_tables.h"
#include "engine/database/undo.h"
#include "engine/entities/mline.h"

namespace {

// A global, because the event callback below captures nothing and so cannot reach the fixture.
int g_mlineAdds = 0;

class MlineCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    drawing.osnap.on = 0;  // vertices land where they are clicked
    g_mlineAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_mlineAdds; };
  }
  void TearDown() override {
    // Taken out again so that multi-lines made in later tests do not run this callback.
    GetEventRec(132)->proc = nullptr;
    CommandTest::TearDown();
  }
  // The multi-lines drawn (not temporary, not erased).
  std::vector<GxDbMline*> Mlines() const {
    std::vector<GxDbMline*> out;
    // A preview is in the block like other entities and is told apart by its hidden flag.
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* m = dynamic_cast<GxDbMline*>(e); m && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(m);
    return out;
  }
  static std::vector<CGePoint> Points(const GxDbMline* m) {
    std::vector<CGePoint> out;
    for (GxVertex* v = m->First(); v; v = v->NextVertex()) out.push_back(v->Point());
    return out;
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so some tests check
  // Running() again themselves.
  void StartTyped() {
    Type("MLINE");
    Enter();
    ASSERT_NE(Running(), nullptr) << "MLINE runs";
  }
  CCmd_MLINE* Running() const { return dynamic_cast<CCmd_MLINE*>(win->RunningCommand()); }
  // Ids of the menu shown last, in order; empty if none has been shown.
  std::vector<int> ShownIds() const {
    std::vector<int> ids;
    if (!menu.shown.empty())
      for (const GxMenuItem& item : menu.shown.back()) ids.push_back(item.id);
    return ids;
  }
  // An open multi-line already in the drawing, added as the host would.
  GxDbMline* AddMline(const std::vector<CGePoint>& pts) {
    GxDbMline* m = BlockAddMline(ms, 0, false);
    for (const CGePoint& p : pts) m->AddVertex(p);
    m->UpdateExtents();
    ms->UpdateExtents(m);
    return m;
  }
  // The first rubber band adds the records the pen needs; later id checks start after it.
  void WarmUp() {
    // One vertex and one move are enough to draw the rubber band; Escape then drops the preview
    // without a question.
    StartTyped();
    Click({300, 250});
    Move({320, 260});
    Escape();
    ASSERT_EQ(win->RunningCommand(), nullptr);
  }
};

TEST_F(MlineCommandTest, TakesTheDrawingsStyleScaleAndJustificationAndClosesOnItsFirstVertex) {
  // A scale has to be above 0 and a justification within 0 to 2. The last two cases break both
  // rules, from either side for the justification, and expect the defaults 1.0 and 1.
  const struct {
    const char* name;
    double scale;
    int just;
    double wantScale;
    int wantJust;
  } cases[] = {
      {"both set", 2.5, 0, 2.5, 0},
      {"bottom", 0.5, 2, 0.5, 2},
      {"out of range keeps the defaults", -1, 7, 1.0, 1},
      {"zero scale", 0, -1, 1.0, 1},
  };
  Show();
  GxDbMlineStyle* wide = drawing.MlineStyles().Add(u"Wide");
  ASSERT_NE(wide, nullptr);
  drawing.MlineStyles().SetCurrent(wide);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Results of the previous case are erased first and the history cleared after that, so the
    // Undo at the end of the case meets the command's step and not the erasing.
    for (GxDbMline* m : Mlines()) m->SetErased(true);
    drawing.Undo().Clear();
    drawing.mlineScale = c.scale;
    drawing.mlineJust = c.just;
    g_mlineAdds = 0;
    StartTyped();
    EXPECT_EQ(win->CmdPrompt(), u" Multiline ");
    const std::size_t groups = drawing.Undo().GroupCount();
    Click({100, 100});
    Click({200, 100});
    Click({200, 200});
    Click({101, 101});  // within the pick box of the first vertex
    ASSERT_EQ(Mlines().size(), 1u);
    GxDbMline* m = Mlines()[0];
    EXPECT_TRUE(m->IsClosed());
    // The closing click added no fourth vertex; the closed flag alone stands for the last segment.
    EXPECT_EQ(Points(m), (std::vector<CGePoint>{{100, 100}, {200, 100}, {200, 200}}));
    EXPECT_EQ(m->style, wide);
    EXPECT_DOUBLE_EQ(m->scale, c.wantScale);
    EXPECT_EQ(m->justification, c.wantJust);
    EXPECT_EQ(g_mlineAdds, 1);
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
    ASSERT_NE(Running(), nullptr) << "the next multi-line waits";
    EXPECT_EQ(Running()->VertexCount(), 0);
    // The waiting preview has no vertices, so ending the command leaves the undo history as it
    // was.
    Escape();
    EXPECT_EQ(win->RunningCommand(), nullptr);
    ASSERT_TRUE(drawing.Undo().Undo());
    EXPECT_TRUE(Mlines().empty()) << "one undo step takes the multi-line away";
  }
}

TEST_F(MlineCommandTest, TheMenuOffersEnterCloseAndUndoFromTwoVertices) {
  Show();
  StartTyped();
  // An answer of 0 stands for a menu dismissed without a choice.
  menu.answers = {0};
  RightClick({300, 200});
  EXPECT_EQ(ShownIds(), (std::vector<int>{21}));
  Click({300, 200});  // swallowed by the dismissed menu
  EXPECT_EQ(Running()->VertexCount(), 0);

  Click({100, 100});
  menu.answers = {0};
  RightClick({300, 200});
  EXPECT_EQ(ShownIds(), (std::vector<int>{21})) << "one vertex: nothing to enter or undo";
  Click({300, 200});  // swallowed
  Click({200, 100});
  menu.answers = {15};  // Undo vertex
  RightClick({300, 200});
  EXPECT_EQ(ShownIds(), (std::vector<int>{1, 2, 0, 15, 0, 21}));
  // The vertex at (200, 100) is gone and the drawing goes on from (100, 100), which is why the
  // closed result below starts there and goes to (200, 150).
  EXPECT_EQ(Running()->VertexCount(), 1);
  EXPECT_TRUE(Mlines().empty());

  // Enter closed, then Enter open, then Exit.
  Click({200, 150});
  Click({250, 150});
  // Item 2 closes the multi-line; item 1, used further down, adds it open.
  menu.answers = {2};
  RightClick({300, 200});
  ASSERT_EQ(Mlines().size(), 1u);
  EXPECT_TRUE(Mlines()[0]->IsClosed());
  EXPECT_EQ(Points(Mlines()[0]), (std::vector<CGePoint>{{100, 100}, {200, 150}, {250, 150}}));
  Click({10, 10});
  Click({60, 10});
  menu.answers = {1};
  RightClick({300, 200});
  ASSERT_EQ(Mlines().size(), 2u);
  // The block is walked in order, so the newer multi-line is the second one found.
  EXPECT_FALSE(Mlines()[1]->IsClosed());
  menu.answers = {21};
  RightClick({300, 200});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(g_mlineAdds, 2);
  EXPECT_EQ(Mlines().size(), 2u) << "Exit with no vertex adds nothing";
}

TEST_F(MlineCommandTest, ShiftGoesOnInTheLastDirectionAndTypedPointsAreClicks) {
  Show();
  StartTyped();
  win->RunCommandLine(u"100,100");
  // Relative to the last point, which the first typed point set: this lands on (200, 100).
  win->RunCommandLine(u"@100,0");
  EXPECT_NEAR(Running()->Direction(), 0, 1e-12);
  Move({240, 130}, Qt::ShiftModifier);
  EXPECT_EQ(Running()->VertexCount(), 2) << "the rubber band leaves no vertex behind";
  EXPECT_EQ(win->CursorText().substr(0, 3), u"3: ");
  Click({230, 140}, Qt::ShiftModifier);  // straight on to the east, 50 away
  // Text that does not parse as a point is ignored; the count of 3 below shows that nothing was
  // added.
  win->RunCommandLine(u"not a point");
  ASSERT_EQ(Running()->VertexCount(), 3);
  const std::vector<CGePoint> pts = Points(Running()->Mline());
  ExpectNear(pts[1], {200, 100});
  ExpectNear(pts[2], {250, 100});
  // Without Shift the vertex lands where it is clicked, straight above (250, 100), and the
  // direction becomes pi / 2.
  Click({250, 200});
  EXPECT_NEAR(Running()->Direction(), M_PI / 2, 1e-12);
  Enter();  // the Enter key adds polylines only
  ASSERT_NE(Running(), nullptr);
  EXPECT_TRUE(Mlines().empty());
  EXPECT_EQ(Running()->VertexCount(), 4);
  menu.answers = {1};
  RightClick({300, 250});
  ASSERT_EQ(Mlines().size(), 1u);
  EXPECT_EQ(Mlines()[0]->Count(), 4);
  Escape();
}

TEST_F(MlineCommandTest, EscapeDropsAShortOneSilentlyAndAsksBeforeALongOneGoes) {
  // The cases stand on both sides of the limit: up to four vertices go silently, five bring the
  // question. The three answering No tell the silent drop from the kept one.
  const struct {
    const char* name;
    int vertices;
    int answer;
    bool asked;
    bool kept;
  } cases[] = {
      {"three vertices", 3, gx::kIdNo, false, false},
      {"four vertices", 4, gx::kIdNo, false, false},
      {"five, dropped", 5, gx::kIdYes, true, false},
      {"five, kept", 5, gx::kIdNo, true, true},
  };
  Show();
  WarmUp();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (GxDbMline* m : Mlines()) m->SetErased(true);
    boxes.asked.clear();
    // An answer is queued even where no question is expected, so an unwanted one would show up in
    // the asked list.
    boxes.answers = {c.answer};
    g_mlineAdds = 0;
    // Read after WarmUp, since the first rubber band creates records that take ids as well.
    const std::int64_t nextId = drawing.NextId();
    const std::size_t groups = drawing.Undo().GroupCount();
    StartTyped();
    // Zigzag points 40 apart, (20, 50), (60, 80), (100, 50) and so on, keep the later clicks away
    // from the first vertex, so none of them closes the multi-line.
    for (int i = 0; i < c.vertices; ++i) Click({20.0 + 40 * i, 50.0 + 30 * (i % 2)});
    Escape();
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(!boxes.asked.empty(), c.asked);
    if (c.asked) { EXPECT_EQ(boxes.asked[0].text, u"Are you sure to delete the polyline?"); }
    EXPECT_EQ(Mlines().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(g_mlineAdds, c.kept ? 1 : 0);
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + (c.kept ? 1 : 0));
    // A kept multi-line uses exactly one id, a dropped one none.
    EXPECT_EQ(drawing.NextId(), nextId + (c.kept ? 1 : 0)) << "a dropped preview gives its id back";
    EXPECT_EQ(ms->reportsSuspended, 0);
  }
}

TEST_F(MlineCommandTest, AnotherCommandStartingDropsALongOneWithoutAsking) {
  Show();
  StartTyped();
  // Six vertices are above the limit of four, so the missing question comes from the way the
  // command ended and not from a short multi-line.
  for (int i = 0; i < 6; ++i) Click({20.0 + 40 * i, 50.0 + 30 * (i % 2)});
  win->ExecCommand(202, 0);
  EXPECT_TRUE(boxes.asked.empty());
  // Ends the command that was started in between, so the entity count below sees no preview of it.
  Escape();
  EXPECT_TRUE(Mlines().empty());
  EXPECT_EQ(EntityCount(), 0);
}

TEST_F(MlineCommandTest, StartMode1DrawsOnFromTheNewestOpenMultiLine) {
  Show();
  win->ExecCommand(CCmd_MLINE::kId, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "nothing to continue";

  // The order of adding matters: the continued one must be newer than one open multi-line and
  // older than a closed one to show that closed ones are passed over.
  GxDbMline* older = AddMline({{10, 10}, {60, 10}});
  GxDbMline* m = AddMline({{50, 50}, {150, 50}});
  GxDbMline* closed = AddMline({{10, 200}, {60, 200}, {60, 250}});
  closed->SetClosed(true);
  // Adding the three must not count, so that the single group expected at the end is the
  // command's.
  drawing.Undo().Clear();
  const int entities = EntityCount();
  win->ExecCommand(CCmd_MLINE::kId, 1);
  ASSERT_NE(Running(), nullptr);
  EXPECT_TRUE(Running()->ContinueMode());
  EXPECT_EQ(Running()->Mline(), m) << "the newest open one, not the closed one";
  EXPECT_EQ(EntityCount(), entities) << "no preview beside the continued one";
  // Shift goes on eastward from the end; a relative typed point from the last vertex.
  Click({200, 120}, Qt::ShiftModifier);
  // Taken from the last vertex. The Shift click went hypot(50, 70), about 86.02, east of (150,
  // 50), so this one lies at about (236.02, 150).
  win->RunCommandLine(u"@0,100");
  menu.answers = {1};  // Enter
  RightClick({300, 250});
  EXPECT_EQ(Points(m), (std::vector<CGePoint>{{50, 50}, {150, 50}, {150 + std::hypot(50, 70), 50},
                                              {150 + std::hypot(50, 70), 150}}));
  EXPECT_FALSE(m->IsClosed());
  EXPECT_EQ(g_mlineAdds, 0) << "it existed before: it is not reported as new";
  ASSERT_NE(Running(), nullptr);
  // After Enter the command stays on with a fresh multi-line instead of the continued one.
  EXPECT_FALSE(Running()->ContinueMode());
  Escape();
  EXPECT_EQ(EntityCount(), entities) << "the next empty preview went away";
  EXPECT_EQ(drawing.Undo().GroupCount(), 1u);
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_EQ(Points(m), (std::vector<CGePoint>{{50, 50}, {150, 50}})) << "undo takes back only what was added";
  EXPECT_FALSE(m->IsErased());
  ASSERT_TRUE(drawing.Undo().Redo());
  EXPECT_EQ(m->Count(), 4);
  EXPECT_EQ(older->Count(), 2);
}

TEST_F(MlineCommandTest, ClosingAContinuedMultiLineIsOneStepAndEscapeTakesBackWhatWasAdded) {
  Show();
  GxDbMline* m = AddMline({{50, 50}, {150, 50}});
  drawing.Undo().Clear();
  win->ExecCommand(CCmd_MLINE::kId, 1);
  ASSERT_NE(Running(), nullptr);
  Click({150, 150});
  // Closes without a vertex of its own: two old vertices and one new make the three expected
  // below.
  Click({51, 51});  // on the first vertex
  EXPECT_TRUE(m->IsClosed());
  EXPECT_EQ(m->Count(), 3);
  Escape();
  // The new vertex and the closed flag share one group, so a single Undo both shortens and reopens
  // the multi-line.
  EXPECT_EQ(drawing.Undo().GroupCount(), 1u);
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_FALSE(m->IsClosed());
  EXPECT_EQ(Points(m), (std::vector<CGePoint>{{50, 50}, {150, 50}}));
  ASSERT_TRUE(drawing.Undo().Redo());
  EXPECT_TRUE(m->IsClosed());
  EXPECT_EQ(m->Count(), 3);

  // Escape on a short continuation puts the multi-line back as it was; a long one asks.
  GxDbMline* open = AddMline({{200, 200}, {250, 200}, {300, 200}});
  // Counted after the second multi-line was added, whose own changes must stay out of the
  // comparison.
  const std::size_t groups = drawing.Undo().GroupCount();
  const struct {
    const char* name;
    int added;
    int answer;
    bool asked;
    bool kept;
  } cases[] = {
      {"short", 1, gx::kIdNo, false, false},
      {"long, dropped", 2, gx::kIdYes, true, false},
      {"long, kept", 2, gx::kIdNo, true, true},
  };
  // The kept case has to be last: the first two put the multi-line back to three vertices, which
  // the next case relies on, while the last leaves it with five.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.asked.clear();
    boxes.answers = {c.answer};
    win->ExecCommand(CCmd_MLINE::kId, 1);
    ASSERT_NE(Running(), nullptr);
    // The first multi-line was closed again by Redo, so this is the only open one left to
    // continue.
    ASSERT_EQ(Running()->Mline(), open);
    for (int i = 0; i < c.added; ++i) Click({320.0 + 20 * i, 250.0 + 20 * (i % 2)});
    Escape();
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(!boxes.asked.empty(), c.asked);
    EXPECT_FALSE(open->IsErased()) << "a continued multi-line is never deleted";
    // Three vertices plus one make 4 and are taken back unasked; plus two make 5, where the answer
    // decides between 3 and 5.
    EXPECT_EQ(open->Count(), 3 + (c.kept ? c.added : 0));
    EXPECT_EQ(drawing.Undo().GroupCount(), groups + (c.kept ? 1 : 0));
  }
}

}  // namespace
