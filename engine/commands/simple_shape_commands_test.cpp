// ARROW, POINT and RPOLYGON in the view: the arrow's end and direction kept for
// the window, one point per click, regular polygons from the dialog or picks.

#include <cmath>

#include "engine/commands/command_test_support.h"
#include "engine/commands/simple_shape_commands.h"
#include "engine/database/style_tables.h"
#include "engine/database/undo.h"
#include "engine/entities/arrow.h"
#include "engine/entities/point.h"
#include "engine/entities/polyline.h"

namespace {

std::vector<GxPolygonParams> g_polygonAnswers;  // each confirms with these values; none left: cancel
// Counts every call of the dialog, including the one that cancels.
int g_polygonAsked = 0;

class SimpleShapeTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterPolylineEntity();
    // These two are globals that outlive a fixture, so answers or counts left by one test would
    // otherwise reach the next.
    g_polygonAnswers.clear();
    g_polygonAsked = 0;
    // Hands out the queued answers from the front, one per call, replacing all parameters at once.
    // When the queue is empty it cancels, which is what ends the command's loop of dialogs.
    SetPolygonDialog([](GxWindow&, GxPolygonParams& p) {
      ++g_polygonAsked;
      if (g_polygonAnswers.empty()) return false;
      p = g_polygonAnswers.front();
      g_polygonAnswers.erase(g_polygonAnswers.begin());
      return true;
    });
  }
  void TearDown() override {
    SetPolygonDialog(nullptr);
    CommandTest::TearDown();
  }
  // Collects the entities of type T in block order, so back() is the one added last. Hidden and
  // erased ones are passed over.
  template <class T>
  std::vector<T*> Drawn() const {
    std::vector<T*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* x = dynamic_cast<T*>(e); x && !(e->flags & gx::kEntHidden) && !e->IsErased()) out.push_back(x);
    return out;
  }
  static std::vector<CGePoint> Vertices(const GxDbPolyline* p) {
    std::vector<CGePoint> out;
    for (GxVertex* v = p->First(); v; v = v->NextVertex()) out.push_back(v->Point());
    return out;
  }
};

TEST_F(SimpleShapeTest, AnArrowKeepsItsEndAndDirectionForTheWindow) {
  Show();
  ASSERT_TRUE(win->ExecCommand(231, 0));
  // Typed points reach the command as clicks: the first sets the start, the second the end.
  win->RunCommandLine(u"0,0");
  win->RunCommandLine(u"10,10");
  Escape();
  ASSERT_EQ(Drawn<GxDbArrow>().size(), 1u);
  CGePoint end;
  double direction = 0;
  ASSERT_TRUE(LastAddedEnd(*win, end, direction));
  ExpectNear(end, {10, 10});
  EXPECT_NEAR(direction, M_PI / 4, 1e-12);
  // Counts entities of every kind: after the arrow was added, the command already held the next
  // temporary one, and Escape has to remove it.
  EXPECT_EQ(EntityCount(), 1) << "no preview stays";
}

TEST_F(SimpleShapeTest, PointsOnePerClickAndSingleEntityDrawingEndsAfterOne) {
  Show();
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(201, 0));
  win->RunCommandLine(u"10,10");
  win->RunCommandLine(u"20,10");
  EXPECT_NE(win->RunningCommand(), nullptr);
  Escape();
  EXPECT_EQ(Drawn<GxDbPoint>().size(), 2u);
  // Each point is an undo step of its own, so two points in one run add two groups.
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 2);
  // Points take the drawing's current point style, without undo steps of their own.
  GxDbPntStyle* marked = drawing.PntStyles().AddNew(u"Marked", 34, 2.5);
  ASSERT_NE(marked, nullptr);
  ASSERT_TRUE(drawing.PntStyles().SetCurrent(marked));
  ASSERT_TRUE(win->ExecCommand(201, 0));
  win->RunCommandLine(u"15,10");
  Escape();
  ASSERT_EQ(Drawn<GxDbPoint>().size(), 3u);
  EXPECT_EQ(Drawn<GxDbPoint>().back()->pntStyle, marked);
  EXPECT_NE(Drawn<GxDbPoint>().front()->pntStyle, marked) << "drawn before the style was current";
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 3);
  win->options.oneEntityDrawing = true;
  ASSERT_TRUE(win->ExecCommand(201, 0));
  // With single-entity drawing on, the command ends itself after this point, so no Escape follows.
  win->RunCommandLine(u"30,10");
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(Drawn<GxDbPoint>().size(), 4u);
}

TEST_F(SimpleShapeTest, PolygonsFromTheDialogInscribedAndCircumscribed) {
  Show();
  GxPolygonParams in;
  in.sides = 4;
  in.radius = 10;
  in.centreOnScreen = in.radiusOnScreen = in.rotationOnScreen = false;
  GxPolygonParams out = in;
  out.inscribed = false;
  g_polygonAnswers = {in, out};
  // Each confirmation adds a polygon and asks again; the third answer cancels.
  win->ExecCommand(207, 0);
  // The whole exchange happens inside ExecCommand: with no value left to pick on screen, Start
  // returns only once the dialog is cancelled.
  EXPECT_EQ(win->RunningCommand(), nullptr);
  EXPECT_EQ(g_polygonAsked, 3);
  ASSERT_EQ(Drawn<GxDbPolyline>().size(), 2u);
  const std::vector<CGePoint> a = Vertices(Drawn<GxDbPolyline>()[0]);
  ASSERT_EQ(a.size(), 4u);
  // Inscribed, the radius of 10 reaches the vertices; rotation 0 puts the first on the positive x
  // axis and the others follow counter-clockwise.
  const CGePoint expected[] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
  for (int i = 0; i < 4; ++i) ExpectNear(a[i], expected[i], "inscribed");
  EXPECT_TRUE(Drawn<GxDbPolyline>()[0]->IsClosed());
  const std::vector<CGePoint> b = Vertices(Drawn<GxDbPolyline>()[1]);
  ASSERT_EQ(b.size(), 4u);
  // Circumscribed, 10 is the distance to the sides, so the vertices of a square lie at 10 /
  // cos(45°), about 14.14, and the first one is turned by 45 degrees.
  EXPECT_NEAR(std::hypot(b[0].x, b[0].y), 10 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(std::atan2(b[0].y, b[0].x), M_PI / 4, 1e-9);
  EXPECT_EQ(EntityCount(), 2) << "the cancelled preview went";
}

TEST_F(SimpleShapeTest, PolygonCentreAndRadiusPickedOnScreen) {
  Show();
  GxPolygonParams p;
  p.sides = 6;
  p.rotationOnScreen = false;
  // Only one answer is queued, so the dialog that follows the finished polygon cancels and ends
  // the run.
  g_polygonAnswers = {p};
  drawing.osnap.on = 0;
  ASSERT_TRUE(win->ExecCommand(207, 0));
  win->RunCommandLine(u"100,100");  // typed points are not taken
  // The first click sets the centre and the second the radius, 230 - 200 = 30. Centre and radius
  // are picked because their on-screen flags default to true.
  Click({200, 150});
  Click({230, 150});
  ASSERT_EQ(Drawn<GxDbPolyline>().size(), 1u);
  const std::vector<CGePoint> v = Vertices(Drawn<GxDbPolyline>()[0]);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0].DistanceTo({200, 150}), 30, 0.6) << "the radius reaches the cursor";
  EXPECT_EQ(win->RunningCommand(), nullptr) << "the next dialog was cancelled";
}

}  // namespace
