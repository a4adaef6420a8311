// The selection edits typed in the view: the empty-selection box, one undo step
// per command, joins into polylines and rectangles, the connect dialog's radii,
// break points and fillets with what they leave behind.

#include "engine/commands/command_test_support.h"
#include "engine/commands/selection_edit_commands.h"
#include "engine/database/engine_context.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"

namespace {

// Fixture for the commands that edit a selection. JOIN can turn lines into a polyline and a
// polyline into a rectangle, so both entity kinds are registered before each test.
class SelectionEditTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterPolylineEntity();
    RegisterRectEntity();
  }
  void TearDown() override {
    // SetConnectDialog takes no window, so a dialog left installed here would still answer in the
    // next test.
    SetConnectDialog(nullptr);
    CommandTest::TearDown();
  }
  // Wraps the new line in an undo group of its own, so a test that reads GroupCount after its
  // AddLine calls measures only what the command adds. The ends are set and the extents updated
  // before the line is announced.
  GxDbLine* AddLine(CGePoint a, CGePoint b) {
    drawing.Undo().BeginGroup();
    auto* l = static_cast<GxDbLine*>(ms->AppendEntity(GxDbLine::New(ms)));
    l->SetStart(a);
    l->SetEndPoint(b);
    l->UpdateExtents();
    ms->AnnounceAdded(l);
    drawing.Undo().EndGroup();
    return l;
  }
  // Lists the type codes in block order, leaving out hidden and erased entities, which the walk
  // can still meet. In these tests 101 is a line, 102 a polyline and 118 a rectangle.
  std::vector<int> Types() const {
    std::vector<int> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (!e->IsErased() && !(e->flags & gx::kEntHidden)) out.push_back(e->TypeCode());
    return out;
  }
  void Typed(const char* keyword) {
    Type(keyword);
    Enter();
  }
};

TEST_F(SelectionEditTest, NothingSelectedShowsTheBoxUnderTheTitleAndRunsNothing) {
  Show();
  const struct {
    const char* keyword;
    const char16_t* title;
  } cases[] = {{"ERASE", u"Erase"}, {"EXPLODE", u"Explode"}, {"JOIN", u"Join entities"}, {"CONN", u"Connect entities"}};
  for (const auto& c : cases) {
    // Emptied on every turn, so that the size of 1 below counts the boxes of this keyword alone.
    boxes.asked.clear();
    Typed(c.keyword);
    EXPECT_EQ(win->RunningCommand(), nullptr) << c.keyword;
    ASSERT_EQ(boxes.asked.size(), 1u) << c.keyword;
    EXPECT_EQ(boxes.asked[0].text, u"No selected entities");
    EXPECT_EQ(boxes.asked[0].caption, c.title);
    EXPECT_EQ(boxes.asked[0].type, gx::kMbOk | gx::kMbIconError);
  }
}

TEST_F(SelectionEditTest, EraseOfThreeIsOneUndoStep) {
  Show();
  for (int i = 0; i < 3; ++i) ms->SelectEntity(AddLine({10.0 * i, 0}, {10.0 * i, 10}), true);
  // Read after the loop because each AddLine closes a group of its own; ERASE then has to add
  // exactly one for all three lines.
  const std::size_t groups = drawing.Undo().GroupCount();
  Typed("ERASE");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(Types().empty());
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  // A single run of command 304 brings all three lines back, which three separate erase steps
  // would not allow.
  win->ExecCommand(304, 0);
  EXPECT_EQ(Types().size(), 3u);
}

TEST_F(SelectionEditTest, JoinChainsTouchingLinesAndTurnsARightAngledOutlineIntoARectangle) {
  Show();
  ms->SelectEntity(AddLine({0, 0}, {10, 0}), true);
  ms->SelectEntity(AddLine({10, 0}, {10, 10}), true);
  const std::size_t groups = drawing.Undo().GroupCount();
  Typed("JOIN");
  // The lines share the end (10, 0), so two entities of code 101 become one of code 102, in one
  // undo step.
  EXPECT_EQ(Types(), std::vector<int>{102});
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);

  // A closed four-vertex polyline with right angles and nothing to chain.
  drawing.Undo().BeginGroup();
  auto* pl = static_cast<GxDbPolyline*>(ms->AppendEntity(GxDbPolyline::New(ms)));
  // The outline is 20 by 10. Its fourth side, from (50, 60) back to (50, 50), comes from the
  // closed flag and not from a repeated vertex.
  for (CGePoint p : {CGePoint{50, 50}, CGePoint{70, 50}, CGePoint{70, 60}, CGePoint{50, 60}}) pl->AddVertex(p);
  pl->SetClosed(true);
  pl->UpdateExtents();
  ms->AnnounceAdded(pl);
  drawing.Undo().EndGroup();
  // Drops whatever the first JOIN left selected, so that the outline is the only input of the
  // second.
  ms->UnselectAll();
  ms->SelectEntity(pl, true);
  Typed("JOIN");
  // The 102 is the polyline of the first join, which was not selected; the outline itself has
  // become the 118.
  EXPECT_EQ(Types(), (std::vector<int>{102, 118}));

  // Lines far apart: the warning, and nothing changes.
  ms->UnselectAll();
  ms->SelectEntity(AddLine({100, 100}, {110, 100}), true);
  ms->SelectEntity(AddLine({200, 200}, {210, 200}), true);
  boxes.asked.clear();
  Typed("JOIN");
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Can not join objects");
  EXPECT_EQ(boxes.asked[0].type, gx::kMbOk | gx::kMbIconWarning);
  EXPECT_EQ(Types(), (std::vector<int>{102, 118, 101, 101}));
}

// The dialog is a plain function pointer, so the lambda below cannot capture and reports what it
// was given through these. No radius used here is -1, so that value would show that the dialog was
// not called.
double g_optimalSeen = -1, g_minimalSeen = -1;

TEST_F(SelectionEditTest, ConnectTakesTheDialogsRadiiOrKeepsThemWhenClosed) {
  Show();
  // The same object is read after each run has ended: the radii live in the command and carry over
  // to its next run.
  auto* cmd = static_cast<CCmd_CONN*>(win->Commands().Find(CCmd_CONN::kId));
  ASSERT_NE(cmd, nullptr);
  Typed("CONN");  // no dialog installed: closed by its close box
  EXPECT_EQ(cmd->OptimalRadius(), 5.0);
  EXPECT_EQ(cmd->MinimalRadius(), 2.0);
  SetConnectDialog([](GxWindow&, double& optimal, double& minimal) {
    g_optimalSeen = optimal;
    g_minimalSeen = minimal;
    optimal = minimal = 0;  // both fields left empty
    return true;
  });
  // Nothing is selected here, so the test also expects the dialog to be asked, and its radii to be
  // kept, when there is nothing to connect. A confirmed 0 replaces the old radius like any other
  // value.
  Typed("CONN");
  EXPECT_EQ(g_optimalSeen, 5.0);
  EXPECT_EQ(cmd->OptimalRadius(), 0.0);
  EXPECT_EQ(cmd->MinimalRadius(), 0.0);
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

TEST_F(SelectionEditTest, BreakAtTwoPointsMakesThreePiecesInOneStepAndRestoresGripsAndCrosshair) {
  Show();
  AddLine({20, 100}, {380, 100});
  drawing.osnap.on = 0;  // the break points where they are clicked
  const bool crosshair = win->CrosshairShown();
  const std::size_t groups = drawing.Undo().GroupCount();
  Typed("BREAK");
  ASSERT_NE(win->RunningCommand(), nullptr);
  EXPECT_EQ(EngineCtx().selOptions.enableGrips, 0);
  Click({120, 100});  // picks the line
  EXPECT_EQ(ms->Selection().count, 1);
  // With an entity picked, a right click moves on from picking entities to picking break points.
  // With none picked it ends the command, as the second half of the test shows.
  RightClick({350, 250});
  Click({130, 100});
  Click({280, 100});
  // This click is 100 units off the line, so it adds no break point and the count stays at 2.
  Click({280, 200});  // misses the line
  auto* cmd = static_cast<CCmd_BREAK*>(win->RunningCommand());
  EXPECT_EQ(cmd->Points().size(), 2u);
  RightClick({350, 250});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  // Breaking the line from x = 20 to 380 at 130 and 280 leaves the pieces 20 to 130, 130 to 280
  // and 280 to 380.
  EXPECT_EQ(Types(), (std::vector<int>{101, 101, 101}));
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_EQ(EngineCtx().selOptions.enableGrips, 1);
  EXPECT_EQ(win->CrosshairShown(), crosshair);

  // Nothing picked: a right click ends it; Escape restores the same.
  Typed("BREAK");
  RightClick({350, 250});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  Typed("BREAK");
  Escape();
  EXPECT_EQ(EngineCtx().selOptions.enableGrips, 1);
  EXPECT_EQ(win->CrosshairShown(), crosshair);
  EXPECT_EQ(Types().size(), 3u);
}

TEST_F(SelectionEditTest, FilletAtACrossingAsksAtOnceAndTheSameLineTwiceFails) {
  Show();
  AddLine({100, 150}, {300, 150});
  AddLine({200, 50}, {200, 250});
  // Queued before the click, because the radius is asked for while the click is still being
  // handled.
  values.answers.push_back(std::u16string(u"0"));
  Typed("FILLET");
  Click({200, 150});  // the crossing picks both
  ASSERT_EQ(values.asked.size(), 1u);
  EXPECT_EQ(values.asked[0].prompt, u"Input radius");
  EXPECT_EQ(values.asked[0].text, u"0.0");
  auto* cmd = static_cast<CCmd_FILLET*>(win->RunningCommand());
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->step, 1) << "a radius of 0 is taken and the next attempt begins";
  EXPECT_TRUE(boxes.asked.empty());

  // The same line twice: the error with the radius, nothing changed.
  const std::vector<int> before = Types();
  values.answers.push_back(std::u16string(u"2.5"));
  Click({120, 150});
  Click({130, 150});
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Can not insert fillet arc with radius 2.5");
  EXPECT_EQ(Types(), before);
  // The radius is kept although the attempt failed, while the picks are cleared, so the command
  // can begin another attempt.
  EXPECT_EQ(cmd->Radius(), 2.5);
  EXPECT_EQ(ms->Selection().count, 0);
  Escape();
  EXPECT_EQ(EngineCtx().selOptions.enableGrips, 1);
}

}  // namespace
