// The one-shot actions: undo and redo from keys and ids, the clean-up actions
// over the block shown, installed bodies and the ids that only raise event 212.

#include <QCursor>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/commands/command_test_support.h"
#include "engine/commands/command_dialogs.h"
#include "engine/commands/command_labels.h"
#include "engine/commands/compare_drawings.h"
#include "engine/commands/one_shot_actions.h"
#include "engine/database/undo.h"
#include "engine/entities/hatch.h"
#include "engine/entities/polyline.h"
#include "engine/entities/rect.h"
#include "engine/database/image_filling.h"
#include "engine/raster/viewport.h"
#include "engine/view/active_vport.h"

namespace {

// Base fixture for the one-shot tests: it draws lines directly or by clicks and reads back the
// last message box.
class OneShotTest : public CommandTest {
 protected:
  // Installed bodies and event handlers outlive a window, so they are removed here lest the next
  // test run them.
  void TearDown() override {
    ClearOneShotBodies();
    if (GxEvent* ev = GetEventRec(212)) ev->proc = nullptr;
    CommandTest::TearDown();
  }
  // Each line gets an undo group of its own, so one undo takes back one line, and tests read
  // GroupCount after adding to measure the action alone.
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
  // Draws through the real command, unlike AddLine. The ASSERT leaves only this helper when it
  // fails, not the calling test.
  void DrawLineByClicks(CGePoint a, CGePoint b) {
    ASSERT_TRUE(win->ExecCommand(202, 2));  // separate segments
    Click(a);
    Click(b);
    win->FinishCommand(1, 1);
  }
  // Gives empty text when no box was shown. It sees just the newest box, so a test that expects
  // silence looks at boxes.asked itself.
  std::u16string LastBox() const { return boxes.asked.empty() ? u"" : boxes.asked.back().text; }
};

// The lines lie at y 10 and y 20, so the height of the one left tells which was undone. Two undos
// followed by one redo must bring back exactly one line.
TEST_F(OneShotTest, CtrlZUndoesTheLastLineAndCtrlYRedoesIt) {
  Show();
  DrawLineByClicks({10, 10}, {50, 10});
  DrawLineByClicks({10, 20}, {50, 20});
  ASSERT_EQ(Lines().size(), 2u);
  QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(Lines().size(), 1u);
  ExpectNear({Lines()[0]->y1, 0}, {10, 0}, "the first line stays");
  QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(Lines().empty());
  QTest::keyClick(view(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_TRUE(boxes.asked.empty());
}

// Undo during a running command has to do two things in order: end the command together with its
// temporary line, then undo the line committed before it.
TEST_F(OneShotTest, UndoWhileACommandRunsEndsItFirstAndLeavesNoTemporaryLine) {
  Show();
  DrawLineByClicks({10, 10}, {50, 10});
  const int entities = EntityCount();
  const std::int64_t nextId = drawing.NextId();
  ASSERT_TRUE(win->ExecCommand(202, 1));
  Click({100, 100});
  ASSERT_EQ(EntityCount(), entities + 1) << "the temporary line under the cursor";
  EXPECT_TRUE(win->ExecCommand(304, 0));
  EXPECT_EQ(win->RunningCommand(), nullptr);
  // EntityCount still includes the committed line although it is undone, while Lines() leaves it
  // out; that is why this number stays and the list below is empty.
  EXPECT_EQ(EntityCount(), entities) << "the temporary line went with the command";
  // The id taken by the temporary line is given back, so an abandoned command leaves no gap in the
  // numbering.
  EXPECT_EQ(drawing.NextId(), nextId);
  EXPECT_TRUE(Lines().empty()) << "then the committed line was undone";
}

// The warning hangs on a library-wide setting, which is switched off again for the second half,
// where the same undo must stay silent.
TEST_F(OneShotTest, UndoAndRedoOnAnEmptyListWarnOnlyWhenAsked) {
  Show();
  gx::Library().warnUndoEmpty = true;
  win->ExecCommand(304, 0);
  EXPECT_EQ(LastBox(), u"Undo buffer is empty");
  win->ExecCommand(305, 0);
  EXPECT_EQ(LastBox(), u"Redo buffer is empty");
  EXPECT_FALSE(win->Commands().Find(305)->oneShotResult);
  gx::Library().warnUndoEmpty = false;
  boxes.asked.clear();
  win->ExecCommand(304, 0);
  EXPECT_TRUE(boxes.asked.empty());
}

// Filled by event handlers that capture nothing and therefore need a global. It keeps its content
// between tests, so each user clears it first.
std::vector<std::pair<int, int>> g_raised;

// The grid, snap and polar settings are read before each id and compared after it. The event must
// come exactly once, carrying the id and the mode 3 unchanged.
TEST_F(OneShotTest, AidIdsChangeNothingButRaiseTheirEvent) {
  Show();
  GetEventRec(212)->proc = [](GxEvent* e) { g_raised.emplace_back(e->ints[0], e->ints[1]); };
  for (int id : {117, 1011, 1012, 1015}) {
    g_raised.clear();
    const bool grid = win->gridPrm->gridOn;
    const bool snap = win->gridPrm->snapOn;
    const bool polar = win->polarPrm->on;
    EXPECT_TRUE(win->ExecCommand(id, 3)) << id;
    EXPECT_EQ(win->gridPrm->gridOn, grid) << id;
    EXPECT_EQ(win->gridPrm->snapOn, snap) << id;
    EXPECT_EQ(win->polarPrm->on, polar) << id;
    EXPECT_EQ(g_raised, (std::vector<std::pair<int, int>>{{id, 3}})) << id;
  }
}

// ExecCommand answers true for these ids even without a body, since the command was found; whether
// it did anything is told by oneShotResult alone.
TEST_F(OneShotTest, DialogIdsAnswerCancelledUntilABodyIsInstalled) {
  Show();
  const std::vector<int> dialogIds = {101, 102, 103, 104, 106, 113, 341, 342, 501, 503, 505, 515, 523};
  for (int id : dialogIds) {
    ASSERT_TRUE(win->ExecCommand(id, 0)) << id;
    EXPECT_FALSE(win->Commands().Find(id)->oneShotResult) << id;
  }
  static std::vector<int> seen;
  seen.clear();
  RegisterOneShotBody(101, [](GxWindow&, int id, int mode) {
    // Packs both arguments into one number: id 101 with mode 2 gives 101 * 10 + 2 = 1012, which
    // proves that each arrived in its place.
    seen.push_back(id * 10 + mode);
    return true;
  });
  win->ExecCommand(101, 2);
  EXPECT_TRUE(win->Commands().Find(101)->oneShotResult);
  EXPECT_EQ(seen, std::vector<int>{1012});
}

// Of two identical lines one goes, and the message counts it in its second number, not in its
// first.
TEST_F(OneShotTest, DeleteOverlapsReportsZeroThenTheCountAndIsOneUndoStep) {
  Show();
  AddLine({0, 0}, {100, 0});
  AddLine({0, 0}, {100, 0});
  const std::size_t groups = drawing.Undo().GroupCount();
  win->ExecCommand(355, 0);
  EXPECT_EQ(LastBox(), u"0 overlapped lines was deleted,\n1 lines was clipped.");
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  win->ExecCommand(304, 0);
  EXPECT_EQ(Lines().size(), 2u) << "one undo brings the deleted line back";
  // The undo above restored the second line, so this run deletes it again and only the next one
  // has nothing left to find.
  win->ExecCommand(355, 0);
  win->ExecCommand(355, 0);
  EXPECT_EQ(LastBox(), u"Overlapped lines are not found.");
}

// Three lines meet end to end and become one polyline, which Lines() does not list; the fourth
// touches none of them and is the one line left.
TEST_F(OneShotTest, JoinAllMakesOnePolylineInOneUndoStep) {
  Show();
  AddLine({0, 0}, {10, 0});
  AddLine({10, 0}, {10, 10});
  AddLine({10, 10}, {0, 10});
  AddLine({200, 200}, {210, 200});
  const std::size_t groups = drawing.Undo().GroupCount();
  win->ExecCommand(345, 0);
  EXPECT_EQ(LastBox(), u"1 polylines have been created\nfrom 3 entities.");
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  win->ExecCommand(304, 0);
  EXPECT_EQ(Lines().size(), 4u);
}

// The flag is set directly, as a command that ended badly might leave it, and Lines() skips the
// entity until the action clears it.
TEST_F(OneShotTest, UnhideShowsEntitiesLeftTemporary) {
  Show();
  GxDbLine* l = AddLine({0, 0}, {10, 0});
  l->flags |= gx::kEntHidden;
  ASSERT_TRUE(Lines().empty());
  win->ExecCommand(136, 0);
  EXPECT_EQ(Lines().size(), 1u);
  EXPECT_TRUE(win->Commands().Find(136)->oneShotResult);
}

TEST_F(OneShotTest, DuplicateVerticesNeedASelection) {
  Show();
  win->ExecCommand(119, 0);
  EXPECT_EQ(LastBox(), u"No selection");
}

// Run returns true without doing anything, so the result checked at the end can only come from the
// class, and the cast proves that the window found this class under the id.
TEST_F(OneShotTest, AOneShotClassWithABodyTakesTheListedIdsPlace) {
  struct Counted : GxOneShotCommand {
    explicit Counted(GxWindow* w) : GxOneShotCommand(356, u"CMPD", u"", w) {}
    bool Run(int) override { return true; }
  };
  RegisterCommandClass([](GxWindow* w) -> std::unique_ptr<GxViewCommand> { return std::make_unique<Counted>(w); });
  ClearOneShotBodies();  // an installed body would answer before the class
  Show();
  EXPECT_NE(dynamic_cast<Counted*>(win->Commands().Find(356)), nullptr);
  win->ExecCommand(356, 0);
  EXPECT_TRUE(win->Commands().Find(356)->oneShotResult);
}

}  // namespace

namespace {

// Adds the polyline registration that coarsening needs for its undo to bring vertices back.
class OneShotActionTest : public OneShotTest {
 protected:
  void SetUp() override {
    OneShotTest::SetUp();
    RegisterPolylineEntity();  // its vertex undo, as the library has it
  }
};

// The entity sought lies in a paper layout while model space is shown. The line in model space is
// needed as well, because the find menu refuses to open over a block without entities.
TEST_F(OneShotActionTest, FindByIdShowsTheOtherBlockAndSelectsTheEntity) {
  Show();
  AddLine({0, 0}, {10, 0});
  GxDbBlock* layout = drawing.Blocks().AddPaperBlock(u"");
  ASSERT_NE(layout, nullptr);
  auto* there = static_cast<GxDbLine*>(layout->AppendEntity(GxDbLine::New(layout)));
  there->SetEndPoint({5, 5});
  there->UpdateExtents();
  menu.answers.push_back(1);
  const std::string id = std::to_string(there->Id());
  values.answers.push_back(std::u16string(id.begin(), id.end()));
  win->ExecCommand(105, 0);
  EXPECT_TRUE(win->Commands().Find(105)->oneShotResult);
  EXPECT_EQ(win->CurrentBlock(), layout);
  EXPECT_TRUE(layout->Selection().Contains(there));
  ASSERT_EQ(values.asked.size(), 1u);
  EXPECT_EQ(values.asked[0].maxLength, 15);

  // The window now shows the layout, whose own line lets the menu open again; the id is one that
  // no entity here has reached.
  menu.answers.push_back(1);
  values.answers.push_back(std::u16string(u"999999"));
  win->ExecCommand(105, 0);
  EXPECT_EQ(LastBox(), u"Not Found");
  EXPECT_FALSE(win->Commands().Find(105)->oneShotResult);
}

// The find and coarsen value dialogs open with their corner at the cursor.
TEST_F(OneShotActionTest, FindAndCoarsenAskAtTheCursor) {
  // The one polyline serves all cases: it keeps the find menu from refusing and, being selected
  // and straight, gives the coarsening something to ask about.
  Show();
  auto* pl = static_cast<GxDbPolyline*>(ms->AppendEntity(GxDbPolyline::New(ms)));
  for (CGePoint p : {CGePoint{0, 0}, CGePoint{10, 0.05}, CGePoint{20, 0}}) pl->AddVertex(p);
  pl->UpdateExtents();
  ms->SelectEntity(pl, true);
  struct Case {
    const char* what;
    int id, menuItem;
    CGePoint cursor;
  } const cases[] = {{"find by id", 105, 1, {40, 30}}, {"find block references", 105, 2, {60, 20}},
                     {"coarsen", 120, 0, {30, 50}}};
  for (const Case& c : cases) {
    Move(c.cursor);
    if (c.menuItem) menu.answers.push_back(c.menuItem);
    // A cancelled prompt is still recorded with its position, and since nothing changes the cases
    // do not affect one another.
    values.answers.push_back(std::nullopt);  // cancelled
    const std::size_t asked = values.asked.size();
    win->ExecCommand(c.id, 0);
    ASSERT_EQ(values.asked.size(), asked + 1) << c.what;
    const QPoint at = view()->mapToGlobal(At(c.cursor));
    EXPECT_EQ(values.asked.back().x, at.x()) << c.what;
    EXPECT_EQ(values.asked.back().y, at.y()) << c.what;
  }
}

// The polyline is built in a closed undo group of its own, so the single undo at the end takes
// back the coarsening and not the polyline.
TEST_F(OneShotActionTest, CoarsenDropsVerticesWithinTheDeviationInOneUndoStep) {
  Show();
  drawing.Undo().BeginGroup();
  auto* pl = static_cast<GxDbPolyline*>(ms->AppendEntity(GxDbPolyline::New(ms)));
  for (CGePoint p : {CGePoint{0, 0}, CGePoint{10, 0.05}, CGePoint{20, 0}, CGePoint{30, 5}, CGePoint{40, 0}})
    pl->AddVertex(p);
  pl->UpdateExtents();
  ms->AnnounceAdded(pl);
  drawing.Undo().EndGroup();
  ms->SelectEntity(pl, true);
  const std::size_t groups = drawing.Undo().GroupCount();
  values.answers.push_back(std::u16string(u"0"));
  win->ExecCommand(120, 0);
  EXPECT_EQ(pl->vertexCount, 5) << "a deviation of 0 ends without change";
  EXPECT_EQ(drawing.Undo().GroupCount(), groups);
  // With 0.1 the vertex at (30, 5) stays first, then (20, 0), about 3.3 off the chord from (0, 0)
  // to (30, 5). The vertex (10, 0.05) is only 0.05 off the chord that remains, so one of the five
  // goes.
  values.answers.push_back(std::u16string(u"0.1"));
  win->ExecCommand(120, 0);
  EXPECT_EQ(pl->vertexCount, 4);
  EXPECT_EQ(LastBox(), u"1 vertices was removed in 1 polylines");
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  // No answer is scripted, which counts as cancelling. The text offered is 0.1, so the refused 0
  // was not remembered.
  win->ExecCommand(120, 0);  // cancelled
  EXPECT_EQ(values.asked.back().text, LengthText(&drawing, 0.1)) << "the last deviation is offered";
  EXPECT_EQ(pl->vertexCount, 4);
  win->ExecCommand(304, 0);
  EXPECT_EQ(pl->vertexCount, 5) << "undo brings the vertex back";
}

// The 0.5 on the first vertex makes the segment an arc. The refusal comes before the prompt, so no
// value needs to be scripted.
TEST_F(OneShotActionTest, CoarsenRefusesABulgedPolyline) {
  Show();
  auto* pl = static_cast<GxDbPolyline*>(ms->AppendEntity(GxDbPolyline::New(ms)));
  pl->AddVertex({0, 0}, 0.5);
  pl->AddVertex({10, 0});
  ms->SelectEntity(pl, true);
  win->ExecCommand(120, 0);
  EXPECT_EQ(LastBox(), u"The polyline must be simple");
}

// The action appends the shape at the end of the block, which is why LastEntity finds it; 160 is
// the type code of a shape.
TEST_F(OneShotActionTest, ShapeTakesOnlyCurvesOfTheListedKinds) {
  Show();
  GxDbLine* a = AddLine({0, 0}, {10, 0});
  GxDbLine* b = AddLine({10, 0}, {10, 10});
  ms->SelectEntity(a, true);
  ms->SelectEntity(b, true);
  const int before = EntityCount();
  win->ExecCommand(239, 0);
  EXPECT_TRUE(win->Commands().Find(239)->oneShotResult);
  ASSERT_EQ(EntityCount(), before + 1);
  EXPECT_EQ(ms->LastEntity()->TypeCode(), 160);
}

// Neither the file dialog nor the value prompt may open: the action has to refuse on the layout
// before it asks for anything.
TEST_F(OneShotActionTest, ComparisonInAPaperLayoutLoadsNothing) {
  Show();
  GxDbBlock* layout = drawing.Blocks().AddPaperBlock(u"");
  ASSERT_TRUE(win->SetBlock(layout, false));
  GxScriptedFileDialog files;
  SetFileDialogService(&files);
  win->ExecCommand(356, 0);
  // The scripted dialog is a local object, so the service pointer is taken back before the checks
  // and before the object goes.
  SetFileDialogService(nullptr);
  EXPECT_TRUE(files.asked.empty());
  EXPECT_TRUE(values.asked.empty());
  EXPECT_EQ(win->ComparisonPicture(), nullptr);
  EXPECT_FALSE(win->Commands().Find(356)->oneShotResult);
}

// Whole numbers keep one decimal, and other values show no more digits than they need.
TEST(ComparePixel, TheRememberedSizeIsOfferedAsALengthText) {
  EXPECT_EQ(gx::ComparePixelText(1), u"1.0");
  EXPECT_EQ(gx::ComparePixelText(0.1), u"0.1");
  EXPECT_EQ(gx::ComparePixelText(0.25), u"0.25");
  EXPECT_EQ(gx::ComparePixelText(12.5), u"12.5");
}

TEST(CoarsenKeep, FarthestPointsStayAndNearOnesGo) {
  const std::vector<CGePoint> pts = {{0, 0}, {1, 0.001}, {2, 0}, {3, 1}, {4, 0}};
  EXPECT_EQ(CoarsenKeep(pts, 0.01), (std::vector<bool>{true, false, true, true, true}));
  // The farthest point is only 1 off the chord, within 2, so the first span is never split and
  // just the ends stay.
  EXPECT_EQ(CoarsenKeep(pts, 2), (std::vector<bool>{true, false, false, false, true}));
  // Two points are kept whatever the deviation, as there is nothing between them to drop.
  EXPECT_EQ(CoarsenKeep({{0, 0}, {1, 1}}, 1), (std::vector<bool>{true, true}));
}

}  // namespace

namespace {

// Adds the shape filling and a scripted dialog in place of the real one.
class HatchLinesTest : public OneShotActionTest {
 protected:
  void SetUp() override {
    OneShotActionTest::SetUp();
    RegisterHatchEntity();  // the shape filling, as the library has it
    SetCommandDialogs(&dialogs);
  }
  // The dialog object is a member of the fixture, so the global pointer to it is cleared before
  // the fixture is destroyed.
  void TearDown() override {
    SetCommandDialogs(nullptr);
    OneShotActionTest::TearDown();
  }
  GxScriptedCommandDialogs dialogs;
};

// The same command runs twice over the same selection, first cancelled and then confirmed, so the
// dialog's answer alone makes the difference.
TEST_F(HatchLinesTest, ConfirmedStepFillsEverySelectedShapeAndCancelChangesNothing) {
  Show();
  // A closed square made a shape through the SHAPE action.
  GxDbLine* sides[4] = {AddLine({0, 0}, {10, 0}), AddLine({10, 0}, {10, 10}), AddLine({10, 10}, {0, 10}),
                        AddLine({0, 10}, {0, 0})};
  for (GxDbLine* l : sides) ms->SelectEntity(l, true);
  win->ExecCommand(239, 0);
  GxDbEntity* shape = ms->LastEntity();
  ASSERT_EQ(shape->TypeCode(), 160);
  // The four sides are still selected from making the shape; from here on the shape is the only
  // selected entity.
  ms->UnselectAll();
  ms->SelectEntity(shape, true);
  const int before = EntityCount();
  win->ExecCommand(341, 0);  // the dialog cancels
  EXPECT_EQ(EntityCount(), before);
  EXPECT_FALSE(win->Commands().Find(341)->oneShotResult);
  dialogs.hatchLineAnswers.push_back(gx::kIdOk);
  dialogs.hatchLineStep = 1.0;
  win->ExecCommand(341, 0);
  // All hatch lines of one shape arrive as a single new entity, so the count rises by one and not
  // by the number of lines.
  EXPECT_EQ(EntityCount(), before + 1);
  EXPECT_TRUE(win->Commands().Find(341)->oneShotResult);
}

}  // namespace

namespace {

// The cursor is first put near a corner, so that a command doing nothing could not pass because
// the cursor happened to be in the middle.
TEST_F(OneShotTest, CursorGoesToTheMiddleOfTheView) {
  Show();
  QCursor::setPos(view()->mapToGlobal(QPoint(5, 5)));
  win->ExecCommand(142, 0);
  EXPECT_EQ(view()->mapFromGlobal(QCursor::pos()), QPoint(kWidth / 2, kHeight / 2));
}

}  // namespace

namespace {

TEST_F(OneShotTest, SavestrWritesTheTableIntoTheLanguageFolderAndSaysWhere) {
  Show();
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "one_shot_savestr";
  // A folder left by an interrupted run would already hold the file and make the check below pass
  // without any writing.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  gx::Library().languageFolder = folder.u16string();
  win->ExecCommand(118, 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "GX_original.lng"));
  // rfind with position 0 tests for a beginning; the rest of the message is the path, which
  // differs from machine to machine.
  EXPECT_EQ(LastBox().rfind(u"Original strings have been saved into the file\n", 0), 0u);
  // The mask drops the button bits and leaves the icon to compare.
  EXPECT_EQ(boxes.asked.back().type & 0xF0, gx::kMbIconInformation);
  // The folder does not exist, so the file cannot be created and the action has to report failure.
  gx::Library().languageFolder = (folder / "missing" / "deeper").u16string();
  win->ExecCommand(118, 0);
  EXPECT_EQ(LastBox().rfind(u"Can not write the file\n", 0), 0u);
  EXPECT_FALSE(win->Commands().Find(118)->oneShotResult);
  std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

int g_magnifierEvents = 0;

// In this range 431 switches the magnifier on, 432 switches it off, and the step ids count from
// 434, so 437 gives 437 - 434 = 3. Choosing a step leaves the magnifier on.
TEST_F(OneShotTest, MagnifierItemsOfTheMenuSwitchItAndSetItsStepTellingTheHost) {
  Show();
  g_magnifierEvents = 0;
  GetEventRec(115)->proc = [](GxEvent*) { ++g_magnifierEvents; };
  EXPECT_TRUE(win->OnCommand(431));
  EXPECT_TRUE(win->Magnifier().on);
  EXPECT_TRUE(win->OnCommand(437));
  EXPECT_EQ(win->Magnifier().step, 3);
  EXPECT_TRUE(win->Magnifier().on);
  EXPECT_TRUE(win->OnCommand(434));
  EXPECT_EQ(win->Magnifier().step, 0);
  EXPECT_TRUE(win->OnCommand(432));
  EXPECT_FALSE(win->Magnifier().on);
  EXPECT_EQ(win->Magnifier().step, 0);
  EXPECT_EQ(g_magnifierEvents, 4) << "every magnifier id tells the host";
  // TearDown removes the handler of event 212 only, so this one is taken off here.
  GetEventRec(115)->proc = nullptr;
}

// Typing the word again toggles the setting back, and the second time in lower case, which shows
// that case does not matter. The library flag and the window's own setting must move together.
TEST_F(OneShotTest, EntextTypedSwitchesTheEngineWideExtentsBoxes) {
  Show();
  ASSERT_FALSE(gx::Library().showExtents);
  ASSERT_TRUE(win->RunCommandLine(u"ENTEXT"));
  EXPECT_TRUE(gx::Library().showExtents);
  EXPECT_TRUE(win->settings.extentsBoxes);
  ASSERT_TRUE(win->RunCommandLine(u"entext"));
  EXPECT_FALSE(gx::Library().showExtents);
  EXPECT_FALSE(win->settings.extentsBoxes);
}

// A typed keyword has to take the same path as an id: event 212 reports command 204 with mode 0,
// and the newest entry of the recent list keeps both the id and the keyword.
TEST_F(OneShotTest, LmeshTypedStartsTheMeshCommandAndIsRemembered) {
  Show();
  g_raised.clear();
  GetEventRec(212)->proc = [](GxEvent* e) { g_raised.emplace_back(e->ints[0], e->ints[1]); };
  ASSERT_TRUE(win->RunCommandLine(u"LMESH"));
  EXPECT_EQ(g_raised, (std::vector<std::pair<int, int>>{{204, 0}}));
  std::u16string keyword;
  EXPECT_EQ(win->GetRecentCommand(0, &keyword), 204);
  EXPECT_EQ(keyword, u"LMESH");
}

// A paper layout with one viewport over (0, 0)-(20, 20) showing the model around
// the origin at scale 1.
class ViewportMenuTest : public OneShotTest {
 protected:
  // A fatal failure here keeps the test body from running, so the tests may use layout and vp
  // without testing for null.
  void SetUp() override {
    OneShotTest::SetUp();
    RegisterViewportEntity();
    layout = drawing.Blocks().AddPaperBlock(u"");
    ASSERT_NE(layout, nullptr);
    vp = AddViewport(layout, 0, 0, 20, 20, {0, 0}, 1, 0);
    ASSERT_NE(vp, nullptr);
  }
  // The box reaches 20 units beyond the viewport on every side, so that a click at (10, 10) lands
  // inside its frame and on the screen.
  void ShowLayout() {
    ASSERT_TRUE(win->SetBlock(layout, false));
    win->ZoomBox({-20, -20, 40, 40});
  }
  // Looks only at the menu shown last, so it has to be asked right after the click that opened it.
  bool Offered(int id) const {
    if (menu.shown.empty()) return false;
    for (const GxMenuItem& item : menu.shown.back())
      if (item.id == id) return true;
    return false;
  }
  GxDbBlock* layout = nullptr;
  GxDbViewport* vp = nullptr;
};

// The steps build on one another: 427 activates the viewport and enters model space, 426 returns
// to the layout with the viewport still active, and 428 then has something to deactivate. The
// menu's answer is queued before each click because the menu opens during it.
TEST_F(ViewportMenuTest, ActivateGoToLayoutAndDeactivateFromTheContextMenu) {
  Show();
  ShowLayout();
  menu.answers.push_back(427);
  RightClick({10, 10});
  EXPECT_TRUE(Offered(427));
  EXPECT_EQ(win->CurrentBlock(), ms) << "activating shows model space";
  EXPECT_NE(FindActVport(*ms, vp), nullptr);

  menu.answers.push_back(426);
  RightClick({0, 0});  // inside the active frame in model space
  EXPECT_TRUE(Offered(426));
  EXPECT_EQ(win->CurrentBlock(), layout) << "back to the viewport's layout";

  menu.answers.push_back(428);
  RightClick({10, 10});
  EXPECT_TRUE(Offered(428));
  EXPECT_EQ(FindActVport(*ms, vp), nullptr);
  EXPECT_EQ(win->CurrentBlock(), layout);

  // Run by id without a menu, 426 takes the viewport from the cursor position, so the cursor is
  // moved into the frame first. Here it goes the other way, from the layout to model space.
  Move({10, 10});  // an inactive viewport: activated on the way to model space
  EXPECT_TRUE(win->ExecCommand(426, 0));
  EXPECT_EQ(win->CurrentBlock(), ms);
  EXPECT_NE(FindActVport(*ms, vp), nullptr);
}

}  // namespace
