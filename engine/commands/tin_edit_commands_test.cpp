// The surface editing commands driven by clicks, keys and menus in a shown window.

#include "engine/commands/tin_edit_commands.h"

#include <array>
#include <vector>

#include "engine/commands/command_test_support.h"
#include "engine/tin/tin_model.h"

namespace {

using gx::tin::CTinModel;
using gx::tin::CTinPoint;
using gx::tin::TheTinModel;

// Drives the surface editing commands as a user would and checks what they leave in the model. A
// test shows the window, fills the one shared surface model, starts a command by keyword or id,
// then feeds it clicks and reads the result from the model, the recorded message boxes or the
// command object. Since the model and the point editor hook are global, both are reset before and
// after each test.
class TinEditCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    TheTinModel().Clear();
    SetTinPointEditor(nullptr);
  }
  // The command is cancelled first, while the points it may refer to still exist; only then are
  // the hook and the model reset. A test that showed no window has nothing to cancel.
  void TearDown() override {
    if (win) win->CancelCommand(0);
    SetTinPointEditor(nullptr);
    TheTinModel().Clear();
    CommandTest::TearDown();
  }
  // A 5 x 5 grid of points 20 apart from (100, 100).
  static void Grid() {
    // i runs along x and j along y, so heights go from 0 to 8: (140, 140) has i = j = 2 and height
    // 4.
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 5; ++j) TheTinModel().AddPointXYZ(100 + 20 * i, 100 + 20 * j, i + j);
  }
  // A failed ASSERT here returns from this helper only, and the calling test goes on with an
  // incomplete surface.
  static void Triangulated() {
    Grid();
    ASSERT_TRUE(TheTinModel().AutoBoundary(0));
    std::int64_t p = 0, t = 0;
    ASSERT_TRUE(TheTinModel().Triangulate(&p, &t));
    TheTinModel().Update();
  }
  void Start(const char* keyword) {
    Type(keyword);
    Enter();
  }
  int Running() const { return win->RunningCommand() ? win->RunningCommand()->Id() : 0; }
};

TEST_F(TinEditCommandTest, StartsAreRefusedWithoutWhatTheyNeed) {
  Show();
  TheTinModel().AddPointXYZ(1, 1, 0);
  TheTinModel().AddPointXYZ(2, 2, 0);
  // Two points are present, yet TINBND still reports that there are none: the message also covers
  // too few points for an outline.
  const struct {
    const char* keyword;
    int id;
    const char16_t* message;
  } cases[] = {{"TINBND", 266, u"There are no TIN points"},
               {"TINDELTR", 263, u"There are no TIN triangles"},
               {"TINSWAPTR", 264, u"There are no TIN triangles"},
               {"TINBNDED", 267, u"Boundary is not defined"}};
  for (const auto& c : cases) {
    boxes.asked.clear();
    Start(c.keyword);
    EXPECT_EQ(Running(), 0) << c.keyword;
    ASSERT_EQ(boxes.asked.size(), 1u) << c.keyword;
    // TINBND's case is told by its message and 267 by its id; the other two fall through to the
    // no-triangles text.
    EXPECT_EQ(boxes.asked[0].text, GetLangStr(std::u16string(c.message) == u"There are no TIN points" ? u"TIN_NOPOINTS"
                                              : c.id == 267                                         ? u"TIN_NOBNDR"
                                                                                                    : u"TIN_NOTRI"));
    // The same by id.
    boxes.asked.clear();
    win->ExecCommand(c.id, 0);
    EXPECT_EQ(Running(), 0);
    EXPECT_EQ(boxes.asked.size(), 1u);
  }
  // The loop compares with the language table only, so this pins one entry to its actual wording.
  EXPECT_EQ(GetLangStr(u"TIN_NOPOINTS"), u"There are no TIN points");
}

TEST_F(TinEditCommandTest, AddPointsByClickAndTypingAndResumeKeepsTheCommand) {
  Show();
  Start("TINPT");
  ASSERT_EQ(Running(), 257);
  Click({50, 60});
  Type("70,80");
  Enter();
  ASSERT_EQ(TheTinModel().PointCount(), 2u);
  CTinPoint* first = TheTinModel().FirstPoint();
  EXPECT_DOUBLE_EQ(first->x, 50);
  EXPECT_DOUBLE_EQ(first->NextPoint()->y, 80);
  menu.answers = {2};
  RightClick({10, 10});
  EXPECT_EQ(Running(), 257) << "Resume";
  ASSERT_FALSE(menu.shown.empty());
  EXPECT_EQ(menu.shown.back().size(), 3u);
  menu.answers = {1};
  RightClick({10, 10});
  EXPECT_EQ(Running(), 0) << "Exit";
  // 70 is the larger x of the two points, 50 and 70.
  EXPECT_DOUBLE_EQ(TheTinModel().extents[2], 70) << "extents recomputed at the end";
}

TEST_F(TinEditCommandTest, DefineBoundaryRefusesFoldsAndCrossings) {
  Show();
  Grid();
  Start("TINBND");
  ASSERT_EQ(Running(), 266);
  auto* cmd = static_cast<CCmd_TIN_BND*>(win->RunningCommand());
  Click({100, 100});
  Click({100, 180});
  Click({100, 120});  // straight back along the first edge
  EXPECT_EQ(cmd->Outline().size(), 2u) << "a fold back is refused";
  win->CancelCommand(0);
  Start("TINBND");
  // The earlier pointer belonged to the cancelled command, so the new one must be fetched.
  cmd = static_cast<CCmd_TIN_BND*>(win->RunningCommand());
  // The first edge runs along y = 140 from x = 100 to 180. The last edge would go from (140, 180)
  // to (140, 100) and cut it at (140, 140). Each click hits a grid point, so only the crossing can
  // be the reason for refusal.
  Click({100, 140});
  Click({180, 140});
  Click({140, 180});
  Click({140, 100});  // down across the first edge
  EXPECT_EQ(cmd->Outline().size(), 3u) << "a crossing edge is refused";
  Click({10, 10});  // no point there
  EXPECT_EQ(cmd->Outline().size(), 3u);
  // The unfinished outline is held by the command: three vertices there, none in the model.
  EXPECT_EQ(TheTinModel().BoundaryCount(), 0) << "the old boundary went at the start";
}

TEST_F(TinEditCommandTest, ClickingTheFirstVertexClosesAndOnlyClockwiseOutlinesAreKept) {
  Show();
  Grid();
  // The first outline starts at (100.5, 100.5) and closes at (101, 99). Both snap to (100, 100),
  // so five clicks give four vertices. The second visits the same corners anticlockwise and is
  // dropped, though the command still ends.
  struct Case {
    std::vector<CGePoint> clicks;
    int boundary;
  } cases[] = {
      // Clockwise with y up: up the left side, along the top, down the right.
      {{{100.5, 100.5}, {100, 180}, {180, 180}, {180, 100}, {101, 99}}, 4},
      {{{100, 100}, {180, 100}, {180, 180}, {100, 180}, {100, 100}}, 0},
  };
  // The order matters: the second case must end with 0 although the first left a boundary of 4.
  for (const Case& c : cases) {
    Start("TINBND");
    ASSERT_EQ(Running(), 266);
    for (const CGePoint& p : c.clicks) Click(p);
    EXPECT_EQ(Running(), 0) << "closing ends the command";
    EXPECT_EQ(TheTinModel().BoundaryCount(), c.boundary);
  }
}

TEST_F(TinEditCommandTest, HullEdgeSwapChangesNothingAndAnInnerSwapFlipsTheDiagonal) {
  Show();
  Triangulated();
  // Lists vertex numbers in list order and corner order, so even a reordering without a swap would
  // count as a change.
  auto corners = [] {
    std::vector<std::array<std::int64_t, 3>> out;
    for (auto* t = TheTinModel().FirstTrian(); t; t = t->NextTrian())
      out.push_back({t->v[0]->number, t->v[1]->number, t->v[2]->number});
    return out;
  };
  const auto before = corners();
  Start("TINSWAPTR");
  ASSERT_EQ(Running(), 264);
  Click({110, 100});  // on the hull's bottom edge: no second triangle
  EXPECT_EQ(corners(), before);
  // The centre of a cell lies on its diagonal.
  Click({130, 130});
  // A swap replaces two triangles by two others, so the corners differ while the count stays.
  const auto swapped = corners();
  EXPECT_NE(swapped, before);
  EXPECT_EQ(swapped.size(), before.size());
  RightClick({0, 0});
  EXPECT_EQ(Running(), 0);
}

TEST_F(TinEditCommandTest, DeleteTriangleAndPointByClick) {
  Show();
  Triangulated();
  const std::size_t triangles = TheTinModel().TriangleCount();
  win->ExecCommand(263, 0);
  ASSERT_EQ(Running(), 263);
  const auto* t = TheTinModel().FirstTrian();
  // The centroid lies strictly inside the triangle, so the click cannot land on an edge shared
  // with a neighbour.
  const CGePoint inside{(t->v[0]->x + t->v[1]->x + t->v[2]->x) / 3, (t->v[0]->y + t->v[1]->y + t->v[2]->y) / 3};
  ASSERT_NE(TheTinModel().TriangleAt(inside.x, inside.y), nullptr);
  Click(inside);
  EXPECT_EQ(TheTinModel().TriangleCount(), triangles - 1);
  EXPECT_EQ(TheTinModel().TriangleAt(inside.x, inside.y), nullptr);
  Click({10, 10});  // no triangle there
  EXPECT_EQ(TheTinModel().TriangleCount(), triangles - 1);
  RightClick({0, 0});
  Start("TINDELPT");
  ASSERT_EQ(Running(), 260);
  EXPECT_NE(win->CmdPrompt().find(GetLangStr(u"CMD_TIN_DELPT")), std::u16string::npos) << std::string(win->CmdPrompt().begin(), win->CmdPrompt().end());
  Click({141, 141});  // snaps to (140, 140)
  EXPECT_EQ(TheTinModel().PointCount(), 24u);
  EXPECT_EQ(TheTinModel().FindPointNear(140, 140, 0.5), nullptr);
  RightClick({0, 0});
  EXPECT_EQ(Running(), 0);
}

TEST_F(TinEditCommandTest, EditPointOpensTheEditorAtThePickAndUpdatesItsTriangles) {
  Show();
  Triangulated();
  // Static because the editor callback captures nothing and could not reach a local variable.
  static CTinPoint* edited = nullptr;
  SetTinPointEditor([](GxWindow&, int, int, CTinPoint& p) {
    edited = &p;
    p.z = 50;
    return true;
  });
  Start("TINEDITPT");
  ASSERT_EQ(Running(), 259);
  EXPECT_NE(win->CmdPrompt().find(GetLangStr(u"CMD_TIN_EDITPT")), std::u16string::npos);
  Click({121, 119});
  ASSERT_NE(edited, nullptr);
  EXPECT_DOUBLE_EQ(edited->x, 120);
  double z = 0;
  // The picked point had height 1 + 1 = 2 and is now 50. Only 0.01 away from it in x and y, the
  // surface is still close to 50 if the planes of its triangles were recalculated; old planes
  // would give about 2.
  ASSERT_TRUE(TheTinModel().GetZ(120.01, 120.01, z));
  EXPECT_GT(z, 40) << "the triangles at the point follow its new height";
  RightClick({0, 0});
}

TEST_F(TinEditCommandTest, DraggingABoundaryVertexOntoAnotherPointMovesIt) {
  Show();
  Grid();
  ASSERT_TRUE(TheTinModel().AutoBoundary(0));
  const int count = TheTinModel().BoundaryCount();
  Start("TINBNDED");
  ASSERT_EQ(Running(), 267);
  auto* cmd = static_cast<CCmd_TIN_BNDEDIT*>(win->RunningCommand());
  // Press on the corner (180, 180), release on the inner point (160, 160).
  Move({180, 180});
  QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, At({180, 180}));
  // Mode is 1 while a vertex is held and returns to 0 on release.
  EXPECT_EQ(cmd->Mode(), 1);
  Move({160, 160});
  QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, At({160, 160}));
  EXPECT_EQ(cmd->Mode(), 0);
  // An equal count shows that the vertex was replaced, not added. The searches then find an index
  // of 0 or more at the new place and a negative result at the old corner.
  EXPECT_EQ(TheTinModel().BoundaryCount(), count);
  EXPECT_GE(TheTinModel().FindBoundaryVertex(160, 160, 1e-5), 0);
  EXPECT_LT(TheTinModel().FindBoundaryVertex(180, 180, 1e-5), 0);
  RightClick({0, 0});
}

}  // namespace
