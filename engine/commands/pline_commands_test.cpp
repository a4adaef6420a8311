// PLINE and SPLINE typed in the view: closing on the first vertex, arc segments
// and the Shift rule, the menu's items, Enter, and what Escape does with a short
// and a long unfinished polyline.

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/commands/command_test_support.h"
#include "engine/commands/pline_commands.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline.h"
#include "engine/view/prompt_services.h"
#include "engine/view/recording_paint_device.h"
#include "platform/core/text.h"

namespace {

// The handler installed in SetUp captures nothing, so its tally has to live outside the fixture.
// It counts polylines reported as new, which lets tests tell an added polyline from a continued
// one.
int g_plineAdds = 0;

class PlineCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_plineAdds = 0;
    // The tally is zeroed before this handler goes in, so each test starts counting from nothing.
    GetEventRec(132)->proc = [](GxEvent*) { ++g_plineAdds; };
  }
  void TearDown() override {
    // Detached before the base teardown, so whatever that raises no longer reaches the counter.
    GetEventRec(132)->proc = nullptr;
    CommandTest::TearDown();
  }
  // The polylines drawn (not temporary, not erased).
  std::vector<GxDbPolyline*> Polylines() const {
    // The result keeps the block's order, so with two polylines index 1 is the later one. A
    // polyline still being drawn is filtered out by its hidden flag, which is why a test can
    // expect an empty list while the running command already holds vertices.
    std::vector<GxDbPolyline*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* p = dynamic_cast<GxDbPolyline*>(e); p && !(e->flags & gx::kEntHidden) && !e->IsErased())
        out.push_back(p);
    return out;
  }
  // Compares positions alone. Bulges and the closed flag are not part of the result, so tests that
  // care about them check them separately.
  static std::vector<CGePoint> Points(const GxDbPolyline* p) {
    std::vector<CGePoint> out;
    for (GxVertex* v = p->First(); v; v = v->NextVertex()) out.push_back(v->Point());
    return out;
  }
  void StartTyped(const char* keyword) {
    Type(keyword);
    Enter();
    // A failed ASSERT leaves just this helper, not the test that called it, so the keyword in the
    // message tells which start went wrong.
    ASSERT_NE(win->RunningCommand(), nullptr) << keyword;
  }
};

TEST_F(PlineCommandTest, AClickOnTheFirstVertexClosesAndAddsTheRunInOneUndoStep) {
  Show();
  StartTyped("PLINE");
  // Read once the command is running, so the difference measured later belongs to the clicks and
  // not to the start.
  const std::size_t groups = drawing.Undo().GroupCount();
  Click({100, 100});
  Click({200, 100});
  Click({200, 200});
  Click({101, 101});  // within the pick box of the first vertex
  ASSERT_EQ(Polylines().size(), 1u);
  GxDbPolyline* p = Polylines()[0];
  EXPECT_TRUE(p->IsClosed());
  // The fourth click closes the polyline instead of adding a vertex, so four clicks leave three
  // vertices.
  EXPECT_EQ(p->Count(), 3u);
  EXPECT_EQ(g_plineAdds, 1);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_NE(win->RunningCommand(), nullptr) << "the next polyline waits";
  Escape();
  // Escape has ended the waiting command first. One call then removes the whole polyline, which
  // shows that its three vertices and its closing share a single undo group.
  win->ExecCommand(304, 0);
  EXPECT_TRUE(Polylines().empty());
}

// The second click lies 2 units from the first and inside its pick box, yet it becomes a vertex:
// with a single vertex placed there is nothing to close.
TEST_F(PlineCommandTest, OneVertexDoesNotCloseOnItself) {
  Show();
  StartTyped("PLINE");
  Click({100, 100});
  Click({102, 100});  // within the pick box of the first vertex
  EXPECT_EQ(win->RunningCommand()->VertexCount(), 2);
  EXPECT_TRUE(Polylines().empty());
  Escape();
  EXPECT_EQ(EntityCount(), 0);
}

TEST_F(PlineCommandTest, ArcsStartTowardsPlusXAndShiftContinuesTheLastDirection) {
  Show();
  StartTyped("PLINE");
  Click({100, 100});
  // Answers are queued before the right click because the menu opens and takes its answer while
  // that click is handled.
  menu.answers.push_back(6);  // Arc
  RightClick({150, 150});
  Click({150, 150});
  auto* cmd = static_cast<CCmd_PLINE*>(win->RunningCommand());
  EXPECT_TRUE(cmd->ArcMode());
  // A quarter circle from (100,100) towards +x ends heading +y.
  GxDbPolyline* p = cmd->Polyline();
  // A segment's bulge is the tangent of a quarter of its sweep and sits on the vertex the segment
  // starts from. The chord to (150,150) rises at 45 degrees from a tangent along +x, so the sweep
  // is 90 degrees and the bulge tan(22.5 degrees), about 0.414.
  EXPECT_NEAR(p->First()->value, std::tan(M_PI / 8), 1e-9);
  EXPECT_NEAR(cmd->Direction(), M_PI / 2, 1e-9);
  menu.answers.push_back(7);  // Line
  RightClick({150, 150});
  // Shift keeps the cursor's distance but not its direction. From (150,150) to (180,190) is
  // hypot(30,40) = 50, laid along the arc's end direction +y, so the vertex lands at (150,200).
  Click({180, 190}, Qt::ShiftModifier);  // goes straight up whatever the cursor's direction
  const std::vector<CGePoint> pts = Points(p);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_NEAR(pts[2].x, 150, 1e-6);
  EXPECT_NEAR(pts[2].y, 150 + std::hypot(30, 40), 1e-6);
  Escape();
}

TEST_F(PlineCommandTest, MenuItemsUndoAVertexEnterAndEnterClosed) {
  Show();
  StartTyped("PLINE");
  Click({100, 100});
  Click({200, 100});
  menu.answers.push_back(5);  // Undo vertex
  RightClick({250, 150});
  // The right click itself places no vertex: two were there, the menu item took one back and one
  // is left.
  EXPECT_EQ(win->RunningCommand()->VertexCount(), 1);
  Click({200, 150});
  Click({250, 150});
  menu.answers.push_back(4);  // Enter closed
  RightClick({250, 150});
  ASSERT_EQ(Polylines().size(), 1u);
  EXPECT_TRUE(Polylines()[0]->IsClosed());
  // The vertices are (100,100), (200,150) and (250,150). The one at (200,100) was taken back, and
  // the menu's position adds none.
  EXPECT_EQ(Points(Polylines()[0]).size(), 3u);

  // The Enter key adds an open one; Exit from the menu ends the command.
  Click({10, 10});
  // No new start is needed, since adding the closed polyline left the command waiting for the
  // first vertex of the next one.
  Click({20, 10});
  Enter();
  ASSERT_EQ(Polylines().size(), 2u);
  EXPECT_FALSE(Polylines()[1]->IsClosed());
  menu.answers.push_back(1);
  RightClick({50, 50});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(g_plineAdds, 2);
}

// The click that follows a dismissed menu is taken as the one that dismissed it, so the same point
// has to be clicked twice before it becomes a vertex.
TEST_F(PlineCommandTest, ADismissedMenuClickPlacesNoPoint) {
  Show();
  StartTyped("PLINE");
  Click({100, 100});
  menu.answers.push_back(0);  // dismissed
  RightClick({150, 150});
  Click({150, 150});
  EXPECT_EQ(win->RunningCommand()->VertexCount(), 1) << "the dismissing click is swallowed";
  Click({150, 150});
  EXPECT_EQ(win->RunningCommand()->VertexCount(), 2);
  Escape();
}

TEST_F(PlineCommandTest, EscapeDropsShortPolylinesSilentlyAndAsksForLongOnes) {
  Show();
  const struct {
    int vertices;
    int answer;  // to the question, when asked
    bool asked;
    bool kept;
  } cases[] = {{3, gx::kIdNo, false, false}, {4, gx::kIdNo, false, false}, {5, gx::kIdYes, true, false},
               {5, gx::kIdNo, true, true}};
  // A first rubber band adds the linetype record the pen needs (one id).
  StartTyped("PLINE");
  Click({300, 250});
  Move({320, 260});
  Escape();
  for (const auto& c : cases) {
    // Taken before the command starts, because the polyline in progress draws an id of its own,
    // which has to be returned when it is dropped.
    const std::int64_t nextId = drawing.NextId();
    const std::size_t before = Polylines().size();
    boxes.asked.clear();
    boxes.answers = {c.answer};
    StartTyped("PLINE");
    // The zigzag runs (20,50), (50,70), (80,50) and so on, moving away from the first vertex so
    // that no click falls into its pick box and closes the polyline.
    for (int i = 0; i < c.vertices; ++i) Click({20.0 + 30 * i, 50.0 + 20 * (i % 2)});
    Escape();
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(!boxes.asked.empty(), c.asked) << c.vertices;
    if (c.asked) {
      EXPECT_EQ(boxes.asked.back().text, u"Are you sure to delete the polyline?");
    }
    EXPECT_EQ(Polylines().size(), before + (c.kept ? 1 : 0)) << c.vertices;
    if (!c.kept) {
      EXPECT_EQ(drawing.NextId(), nextId) << "the id goes back";
    }
  }
  // Of all the runs, just the last case keeps its polyline, so one report is expected in total.
  EXPECT_EQ(g_plineAdds, 1);
}

TEST_F(PlineCommandTest, SingleEntityDrawingEndsAfterTheFirstPolyline) {
  Show();
  // With this option the first added polyline ends the command. Without it the command would stay
  // and wait for the next one.
  win->options.oneEntityDrawing = true;
  StartTyped("PLINE");
  Click({100, 100});
  Click({200, 100});
  Enter();
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Polylines().size(), 1u);
}

TEST_F(PlineCommandTest, SplineClosedOnItsFirstVertexTakesATypedTangent) {
  Show();
  StartTyped("SPLINE");
  Click({100, 100});
  Click({200, 100});
  Click({150, 180});
  // Unlike in PLINE, closing does not add the curve yet. The command moves to step 5 and holds it
  // until a tangent arrives.
  Click({100, 100});
  auto* cmd = static_cast<CCmd_SPLINE*>(win->RunningCommand());
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(cmd->step, 5) << "closed, waiting for the tangent";
  // A typed number is read as degrees: 90 is stored as pi/2. The one direction serves both ends of
  // the closed curve, hence the two vector flags checked below.
  win->RunCommandLine(u"90");
  ASSERT_EQ(Polylines().size(), 1u);
  GxDbPolyline* s = Polylines()[0];
  EXPECT_EQ(s->fitType, CCmd_SPLINE::kFitSpline);
  EXPECT_TRUE(s->IsClosed());
  EXPECT_EQ(s->Count(), 4u) << "a closed curve repeats its first vertex";
  EXPECT_TRUE(s->plineFlags & GxDbPolyline::kPlStartVector);
  EXPECT_TRUE(s->plineFlags & GxDbPolyline::kPlEndVector);
  EXPECT_NEAR(s->startVectorAngle, M_PI / 2, 1e-9) << "towards +y";
  Escape();
}

// A repaint while SPLINE runs marks each vertex with a small cross in the colour
// given, 3 pixels left/up to 4 right/down of it, and draws nothing else.
TEST_F(PlineCommandTest, SplinePaintMarksEachVertexWithACrossOnly) {
  Show();
  StartTyped("SPLINE");
  Click({100, 100});
  Click({200, 100});
  Click({150, 180});
  ASSERT_NE(win->RunningCommand(), nullptr);
  GxRecordingPaintDevice dc(400, 300);
  win->RunningCommand()->Paint(dc, 0x3366CC);
  // Built in vertex order with the horizontal stroke before the vertical one. The final comparison
  // covers order and count, so a missing, extra or swapped stroke fails.
  std::vector<std::vector<GxPixel>> expected;
  for (CGePoint v : {CGePoint{100, 100}, CGePoint{200, 100}, CGePoint{150, 180}}) {
    const GxPixel p = win->WorldToPixel(v);
    expected.push_back({{p.x - 3, p.y}, {p.x + 4, p.y}});
    expected.push_back({{p.x, p.y - 3}, {p.x, p.y + 4}});
  }
  std::vector<std::vector<GxPixel>> drawn;
  for (const auto& c : dc.calls) {
    ASSERT_EQ(c.op, GxRecordingPaintDevice::Op::kPolyline) << "crosses only";
    EXPECT_EQ(c.pen.color, 0x3366CCu);
    EXPECT_EQ(c.pen.width, 1);
    EXPECT_EQ(c.pen.style, GxPenStyle::kSolid);
    drawn.push_back(c.points);
  }
  EXPECT_EQ(drawn, expected);
  Escape();
}

// Two vertices are too few for a curve. Enter from the menu then ends the command, drops the
// unfinished polyline and reports nothing, where PLINE would add an open polyline from the same
// two clicks.
TEST_F(PlineCommandTest, SplineEnterWithTwoVerticesEndsWithoutACurve) {
  Show();
  StartTyped("SPLINE");
  Click({100, 100});
  Click({200, 100});
  menu.answers.push_back(3);  // Enter
  RightClick({250, 150});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_TRUE(Polylines().empty());
  EXPECT_EQ(EntityCount(), 0);
  EXPECT_EQ(g_plineAdds, 0);
}

// ---- drawing on from an existing polyline, and points files -----------------------------

class PlineContinueTest : public PlineCommandTest {
 protected:
  void SetUp() override {
    PlineCommandTest::SetUp();
    RegisterPolylineEntity();  // the polyline's own undo records (reversal)
    SetFileDialogService(&files);
    // The test's name is part of the path, so the points files of one test do not get mixed up
    // with those of another.
    dir = std::filesystem::temp_directory_path() /
          ("pline_points_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    // The service holds the address of a member of this fixture, so it has to be cleared before
    // the fixture goes away.
    SetFileDialogService(nullptr);
    std::error_code ec;
    // The overload with an error code does not throw, so a directory that cannot be removed does
    // not disturb the rest of the teardown.
    std::filesystem::remove_all(dir, ec);
    PlineCommandTest::TearDown();
  }
  // Puts a polyline straight into the block without running a command, so it is not reported as
  // new and leaves no undo group. The polyline's own extents are refreshed before the block takes
  // them over.
  GxDbPolyline* AddPline(std::initializer_list<CGePoint> pts, bool closed = false) {
    auto* p = static_cast<GxDbPolyline*>(ms->AppendEntity(GxDbPolyline::New(ms)));
    for (const CGePoint& q : pts) p->AddVertex(q);
    p->SetClosed(closed);
    p->UpdateExtents();
    ms->UpdateExtents(p);
    return p;
  }
  std::u16string File(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir / name;
    // Binary mode keeps line ends and NUL bytes exactly as the test wrote them. The temporary
    // stream closes at the end of the statement, so the file is complete before its path is
    // returned.
    std::ofstream(path, std::ios::binary) << content;
    return platform::Utf8ToUtf16Lossy(path.string());
  }
  // Right-clicks a vertex of the selected polyline and chooses the item.
  void ChooseOnVertex(GxDbPolyline* p, const CGePoint& at, int id) {
    ms->SelectEntity(p, true);
    GxExtents box;
    if (ms->GetSelExtents(box)) win->selectionCentre = box.Centre();
    // Replaces the queue instead of adding to it, so an unused answer from an earlier step cannot
    // be taken by this menu.
    menu.answers = {id};
    RightClick(at);
  }
  static void SetPoints(GxDbPolyline* p, const std::vector<CGePoint>& pts) {
    std::vector<GxPlineVertexCopy> vs;
    // Just the coordinates are given and the other members take their defaults, so this suits
    // polylines of straight segments.
    for (const CGePoint& q : pts) vs.push_back({q.x, q.y});
    SetPlineVertices(*p, vs);
  }
  // Lists the ids of the menu shown last, in their order, or nothing when no menu has opened yet.
  std::vector<int> ShownIds() const {
    std::vector<int> ids;
    if (!menu.shown.empty())
      for (const GxMenuItem& item : menu.shown.back()) ids.push_back(item.id);
    return ids;
  }

  GxScriptedFileDialog files;
  std::filesystem::path dir;
};

// Drawing goes on from the end of the vertex list. Opened on the first vertex, the menu therefore
// reverses the polyline first: (50,50), (100,50), (150,100) becomes (150,100), (100,50), (50,50)
// before (250,100) is added. That reversal is an undo step of its own, so this case needs two
// undos.
TEST_F(PlineContinueTest, TheVertexMenuContinuesFromEitherEndAsUndoableSteps) {
  const struct {
    const char* name;
    CGePoint vertex;  // where the menu is opened
    std::vector<CGePoint> after;
    std::size_t undoSteps;  // continuing, and reversing first at the first vertex
  } cases[] = {
      {"last vertex", {150, 100}, {{50, 50}, {100, 50}, {150, 100}, {250, 100}}, 1},
      {"first vertex reverses", {50, 50}, {{150, 100}, {100, 50}, {50, 50}, {250, 100}}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Show();
    // The group count checked below is absolute, so what the previous case left in the history has
    // to go first.
    drawing.Undo().Clear();
    GxDbPolyline* p = AddPline({{50, 50}, {100, 50}, {150, 100}});
    const std::vector<CGePoint> original = Points(p);
    const int entities = EntityCount();
    ChooseOnVertex(p, c.vertex, 32124);
    auto* cmd = dynamic_cast<CCmd_PLINE*>(win->RunningCommand());
    ASSERT_NE(cmd, nullptr) << "Continue starts PLINE";
    EXPECT_TRUE(cmd->ContinueMode());
    EXPECT_EQ(cmd->VertexCount(), 3);
    EXPECT_EQ(EntityCount(), entities) << "no preview polyline beside the continued one";
    Click({250, 100});
    Enter();
    EXPECT_EQ(Points(p), c.after);
    EXPECT_FALSE(p->IsClosed());
    EXPECT_FALSE(cmd->ContinueMode());
    EXPECT_EQ(g_plineAdds, 0) << "the polyline existed before: it is not reported as new";
    Escape();
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(EntityCount(), entities) << "the next empty preview went away";
    EXPECT_EQ(drawing.Undo().GroupCount(), c.undoSteps);
    for (std::size_t i = 0; i < c.undoSteps; ++i) ASSERT_TRUE(drawing.Undo().Undo());
    EXPECT_EQ(Points(p), original) << "undo takes back what the run added, never the polyline";
    EXPECT_FALSE(p->IsErased());
    ASSERT_TRUE(drawing.Undo().Redo());
    ms->UnselectAll();
    // Erased so that the next case does not meet this polyline lying on the same points.
    p->SetErased(true);
  }
}

TEST_F(PlineContinueTest, ContinuingClosedOnTheFirstVertexIsUndoneWhole) {
  Show();
  GxDbPolyline* p = AddPline({{50, 50}, {150, 50}});
  ChooseOnVertex(p, {150, 50}, 32124);
  ASSERT_NE(win->RunningCommand(), nullptr);
  Click({150, 150});
  // Within the pick box of (50,50), so it closes the polyline and adds no fourth vertex. The undo
  // below has to take back both the vertex at (150,150) and the closing.
  Click({51, 51});  // on the first vertex
  EXPECT_TRUE(p->IsClosed());
  EXPECT_EQ(Points(p).size(), 3u);
  Escape();
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_FALSE(p->IsClosed());
  EXPECT_EQ(Points(p), (std::vector<CGePoint>{{50, 50}, {150, 50}}));
}

// Item 8 is the offer to continue. It needs an open polyline with more than one vertex, so the
// first two polylines do not bring it up and the third does.
TEST_F(PlineContinueTest, TheCommandMenuOffersContinueOnlyWithAnOpenPolyline) {
  Show();
  AddPline({{10, 10}, {60, 10}, {60, 60}}, true);  // closed: not offered
  AddPline({{10, 200}});  // one vertex: not offered
  StartTyped("PLINE");
  menu.answers = {0};
  RightClick({300, 200});
  EXPECT_EQ(ShownIds(), (std::vector<int>{7, 6, 9, 0, 1}));
  Click({300, 200});  // swallowed by the dismissed menu
  Escape();
  win->ExecCommand(205, 1);
  EXPECT_EQ(win->RunningCommand(), nullptr) << "nothing to continue";

  GxDbPolyline* open = AddPline({{100, 100}, {200, 100}});
  StartTyped("PLINE");
  // Counted with the command running, so the empty preview is included. Continuing drops that
  // preview, and the count falls by one.
  const int entities = EntityCount();
  menu.answers = {8};
  RightClick({300, 200});
  EXPECT_EQ(ShownIds(), (std::vector<int>{8, 0, 7, 6, 9, 0, 1}));
  auto* cmd = static_cast<CCmd_PLINE*>(win->RunningCommand());
  ASSERT_TRUE(cmd->ContinueMode());
  EXPECT_EQ(EntityCount(), entities - 1) << "the empty preview was dropped";
  // An arc goes on tangentially from the eastward end: a half circle up to (200, 140).
  menu.answers = {6};
  RightClick({200, 140});
  Click({200, 140});
  // The chord to (200,140) stands at 90 degrees to the eastward tangent, so the sweep is 180
  // degrees and the bulge tan(45 degrees) = 1. It is read from the last vertex but one, where the
  // segment starts.
  EXPECT_NEAR(open->Last()->PrevVertex()->value, 1.0, 1e-9);
  menu.answers = {3};  // Enter
  RightClick({300, 250});
  EXPECT_EQ(Points(open), (std::vector<CGePoint>{{100, 100}, {200, 100}, {200, 140}}));
  // Exit from the menu, and start mode 1 finds the newest open polyline itself.
  menu.answers = {1};
  RightClick({300, 250});
  win->ExecCommand(205, 1);
  ASSERT_NE(win->RunningCommand(), nullptr);
  EXPECT_EQ(static_cast<CCmd_PLINE*>(win->RunningCommand())->Polyline(), open);
  Escape();
}

TEST_F(PlineContinueTest, TheSplineGoesOnFromTheNewestOpenPolylineKeepingItsFitType) {
  Show();
  StartTyped("SPLINE");
  menu.answers = {0};
  RightClick({300, 200});
  EXPECT_EQ(ShownIds(), (std::vector<int>{0, 1})) << "nothing to continue";
  Escape();
  // Holds when the start is refused as well as when it leaves no command running.
  EXPECT_FALSE(win->ExecCommand(206, 1) && win->RunningCommand()) << "mode 1 without an open polyline";

  GxDbPolyline* open = AddPline({{100, 100}, {200, 100}});
  StartTyped("SPLINE");
  menu.answers = {8};
  RightClick({300, 200});
  EXPECT_EQ(ShownIds(), (std::vector<int>{8, 0, 1}));
  ASSERT_NE(win->RunningCommand(), nullptr);
  Click({250, 150});
  menu.answers = {3};  // Enter
  RightClick({300, 250});
  Escape();
  EXPECT_EQ(Points(open), (std::vector<CGePoint>{{100, 100}, {200, 100}, {250, 150}}));
  EXPECT_NE(open->fitType, CCmd_SPLINE::kFitSpline) << "a continued polyline keeps its fit type";

  // Started by id with mode 1, as a host does: the newest open polyline again.
  ASSERT_TRUE(win->ExecCommand(206, 1));
  ASSERT_NE(win->RunningCommand(), nullptr);
  Click({300, 100});
  menu.answers = {3};
  RightClick({300, 250});
  Escape();
  // The first run took the polyline from two to three vertices and this one adds the fourth, so
  // both ways of continuing reached the same polyline.
  EXPECT_EQ(Points(open).size(), 4u);
}

TEST_F(PlineContinueTest, EndingWithoutAddingPutsTheContinuedPolylineBack) {
  Show();
  GxDbPolyline* p = AddPline({{50, 50}, {100, 50}, {150, 50}});
  const std::vector<CGePoint> original = Points(p);
  const struct {
    const char* name;
    int added;
    int answer;  // to the drop question, when asked
    bool asked;
    bool kept;
    bool otherCommand;  // ended by starting another command instead of Escape
  } cases[] = {
      {"escape, short", 1, gx::kIdNo, false, false, false},
      {"escape, long, dropped", 3, gx::kIdYes, true, false, false},
      {"escape, long, kept", 3, gx::kIdNo, true, true, false},
      {"another command", 3, gx::kIdNo, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case that keeps its vertices leaves six behind, so each run starts by putting the three
    // original points back. Clearing the history afterwards leaves out anything this recorded.
    SetPoints(p, original);
    drawing.Undo().Clear();
    boxes.asked.clear();
    boxes.answers = {c.answer};
    win->ExecCommand(205, 1);
    ASSERT_NE(win->RunningCommand(), nullptr);
    for (int i = 0; i < c.added; ++i) Click({200.0 + 20 * i, 100.0 + 30 * (i % 2)});
    if (c.otherCommand) {
      win->ExecCommand(202, 0);
      Escape();
    } else {
      Escape();
    }
    EXPECT_EQ(win->RunningCommand(), nullptr);
    EXPECT_EQ(!boxes.asked.empty(), c.asked);
    EXPECT_FALSE(p->IsErased()) << "a continued polyline is never deleted";
    EXPECT_EQ(Points(p).size(), original.size() + (c.kept ? c.added : 0));
    // Vertices that are kept form one undo group. Putting the polyline back leaves no group, so a
    // dropped run cannot be undone or redone.
    EXPECT_EQ(drawing.Undo().GroupCount(), c.kept ? 1u : 0u);
  }
}

TEST_F(PlineContinueTest, ContinueOnAFittedCurveStartsTheSplineCommand) {
  Show();
  GxDbPolyline* p = AddPline({{50, 50}, {100, 80}, {150, 50}});
  p->SetFitType(CCmd_SPLINE::kFitSpline);
  // The same menu item as for a plain polyline; the fit type decides that SPLINE starts instead of
  // PLINE.
  ChooseOnVertex(p, {150, 50}, 32124);
  auto* cmd = dynamic_cast<CCmd_SPLINE*>(win->RunningCommand());
  ASSERT_NE(cmd, nullptr);
  EXPECT_TRUE(cmd->ContinueMode());
  Click({200, 100});
  menu.answers = {3};  // Enter
  RightClick({300, 250});
  EXPECT_EQ(Points(p), (std::vector<CGePoint>{{50, 50}, {100, 80}, {150, 50}, {200, 100}}));
  EXPECT_EQ(p->fitType, CCmd_SPLINE::kFitSpline);
  Escape();
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_EQ(Points(p).size(), 3u);
}

TEST_F(PlineContinueTest, FromFileAddsThePolylineAndEndsTheCommand) {
  Show();
  // The sample mixes what the reader accepts: a heading without numbers and a blank line are
  // skipped, comma, space and semicolon all separate values, and columns after the second are
  // ignored, so "30 40 5 99" gives (30,40).
  files.answers = {File("pts.txt", "X Y Z\r\n10,20\r\n30 40 5 99\r\n\r\n-5.5;60\r\n")};
  StartTyped("PLINE");
  const std::size_t groups = drawing.Undo().GroupCount();
  menu.answers = {9};
  RightClick({300, 200});
  EXPECT_EQ(win->RunningCommand(), nullptr);
  ASSERT_EQ(Polylines().size(), 1u);
  EXPECT_EQ(Points(Polylines()[0]), (std::vector<CGePoint>{{10, 20}, {30, 40}, {-5.5, 60}}));
  EXPECT_EQ(g_plineAdds, 1);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_TRUE(boxes.asked.empty());
  ASSERT_EQ(files.asked.size(), 1u);
  EXPECT_EQ(files.asked[0].filter, u"Points  (*.txt)|*.txt|");
  EXPECT_EQ(files.asked[0].defaultExt, u"txt");
  // The view shows the points.
  const GxExtents shown = win->VisibleRect();
  EXPECT_LE(shown.xMin, -5.5);
  EXPECT_GE(shown.xMax, 30);
  EXPECT_LE(shown.yMin, 20);
  EXPECT_GE(shown.yMax, 60);
  EXPECT_LT(shown.xMax - shown.xMin, 200) << "zoomed in on the points";
}

TEST_F(PlineContinueTest, ABadPointsFileIsReportedAndChangesNothing) {
  Show();
  // Each case must give the same message, a cancelled dialog included. The missing file is an
  // existing name with "x" appended. The text with a NUL is built with its length of 13 bytes,
  // since a plain literal would end at the NUL.
  const struct {
    const char* name;
    std::optional<std::u16string> answer;
  } cases[] = {
      {"cancelled", std::nullopt},
      {"missing", File("gone.txt", "") + u"x"},
      {"one point", File("one.txt", "1 2\nwords only\n")},
      {"line longer than the format allows", File("long.txt", "1 2\n" + std::string(300, ' ') + "3 4\n5 6\n")},
      {"NUL inside", File("nul.txt", std::string("1 2\n3\0 4\n5 6\n", 13))},
  };
  StartTyped("PLINE");
  const int entities = EntityCount();
  // The preview already holds its id here, so once Escape has returned it the next id is one lower
  // than this value.
  const std::int64_t nextId = drawing.NextId();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.asked.clear();
    files.answers = {c.answer};
    menu.answers = {9};
    RightClick({300, 200});
    ASSERT_NE(win->RunningCommand(), nullptr) << "the command goes on";
    EXPECT_EQ(win->RunningCommand()->VertexCount(), 0);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, u"Can not read points from the file");
    EXPECT_EQ(EntityCount(), entities);
  }
  Escape();
  EXPECT_TRUE(Polylines().empty());
  EXPECT_EQ(drawing.NextId(), nextId - 1) << "the preview's id went back";
  EXPECT_EQ(g_plineAdds, 0);
}

TEST_F(PlineContinueTest, LoadFromFileOnAVertexReplacesThePolylineAsOneUndoStep) {
  Show();
  GxDbPolyline* p = AddPline({{50, 50}, {100, 50}, {150, 100}});
  // A bulge that the points file cannot supply, so undo has to restore the old vertices whole and
  // not just their positions.
  p->First()->value = 0.5;
  const std::vector<CGePoint> original = Points(p);
  drawing.Undo().Clear();

  // A single point is not enough for a polyline: the file is refused before anything changes, and
  // no undo group appears.
  files.answers = {File("bad.txt", "7 8\n")};
  ChooseOnVertex(p, {100, 50}, 32137);
  EXPECT_EQ(Points(p), original);
  ASSERT_EQ(boxes.asked.size(), 1u);
  EXPECT_EQ(boxes.asked[0].text, u"Can not read points from the file");
  EXPECT_EQ(drawing.Undo().GroupCount(), 0u);

  files.answers = {File("good.txt", "0 0\n10 0\n10 10\n0 10\n")};
  ChooseOnVertex(p, {100, 50}, 32137);
  // The item was opened on the middle vertex, yet all three vertices give way to the four from the
  // file.
  EXPECT_EQ(Points(p), (std::vector<CGePoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_EQ(drawing.Undo().GroupCount(), 1u);
  ASSERT_TRUE(drawing.Undo().Undo());
  EXPECT_EQ(Points(p), original);
  EXPECT_DOUBLE_EQ(p->First()->value, 0.5) << "bulges come back too";
  ASSERT_TRUE(drawing.Undo().Redo());
  EXPECT_EQ(Points(p).size(), 4u);
}

}  // namespace
