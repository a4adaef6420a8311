// SKETCH strokes become polylines; FACE adds faces of three or four corners.

#include <QImage>

#include "engine/commands/command_test_support.h"
#include "engine/commands/sketch_face_commands.h"
#include "engine/database/undo.h"
#include "engine/entities/face3d.h"
#include "engine/entities/polyline.h"

namespace {

// Counts calls of the handler for event 132, so added polylines count here as well as faces. It is
// a global because the handler is a lambda without captures.
int g_faceAdds = 0;

class SketchFaceTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterPolylineEntity();
    g_faceAdds = 0;
    GetEventRec(132)->proc = [](GxEvent*) { ++g_faceAdds; };
  }
  void TearDown() override {
    // Unhooked before the base class tears down, so nothing done there is counted.
    GetEventRec(132)->proc = nullptr;
    CommandTest::TearDown();
  }
  // Moves to the point first, so the view has seen the cursor there before the button goes down.
  void Press(const CGePoint& p) {
    Move(p);
    QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, At(p));
  }
  void Drag(const CGePoint& p) {
    // Built by hand so that the move carries the left button as held. sendEvent delivers it at
    // once, so the command has handled it when Drag returns.
    QMouseEvent move(QEvent::MouseMove, QPointF(At(p)), view()->mapToGlobal(QPointF(At(p))), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &move);
  }
  void Release(const CGePoint& p) { QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, At(p)); }
  void TypeLine(std::u16string_view text) { ASSERT_TRUE(win->RunCommandLine(text)); }
  template <class T>
  std::vector<T*> Shown() const {
    // Collected afresh on each call: a list taken earlier does not grow when the command adds an
    // entity.
    std::vector<T*> out;
    for (GxDbEntity* e = ms->FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* t = dynamic_cast<T*>(e); t && !e->IsErased()) out.push_back(t);
    return out;
  }
};

TEST_F(SketchFaceTest, EachStrokeIsOnePolylineWithVerticesAtLeastTwoPixelsApart) {
  Show();
  ASSERT_TRUE(win->ExecCommand(240, 0));
  Press({100, 100});
  for (int x = 101; x <= 200; ++x) Drag({static_cast<double>(x), 100});
  Release({200, 100});
  auto lines = Shown<GxDbPolyline>();
  ASSERT_EQ(lines.size(), 1u);
  const GxDbPolyline* pl = lines[0];
  // A lower bound and not an exact count, since moves of a single pixel add no vertex.
  EXPECT_GE(pl->vertexCount, 30u);
  CGePoint prev = pl->First()->Point();
  for (const GxVertex* v = pl->First()->NextVertex(); v; v = v->NextVertex()) {
    // A vertex is kept only when more than one pixel away, so with whole pixels the smallest gap
    // is two. The tolerance absorbs rounding in the conversion between pixels and world points.
    EXPECT_GE(std::fabs(v->Point().x - prev.x), 2 - 1e-9);
    prev = v->Point();
  }
  // One report for a hundred moves: the vertices are not reported one by one.
  EXPECT_EQ(g_faceAdds, 1);
  Press({100, 150});
  Drag({150, 150});
  Release({150, 150});
  EXPECT_EQ(Shown<GxDbPolyline>().size(), 2u);
  Press({100, 200});
  Release({100, 200});
  EXPECT_EQ(Shown<GxDbPolyline>().size(), 2u) << "a click without a move adds nothing";
  Press({100, 250});
  Drag({150, 250});
  // The command ends while the button is down, so the release that follows finds no stroke to turn
  // into a polyline.
  Escape();
  Release({150, 250});
  EXPECT_EQ(Shown<GxDbPolyline>().size(), 2u) << "Escape drops the stroke under the button";
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

// The stroke under the mouse shows in the drawing's current colour, the colour of
// the polyline it becomes.
TEST_F(SketchFaceTest, TheStrokeShowsInTheCurrentColour) {
  Show();
  drawing.curColor = 0x00FF00;  // green
  ASSERT_TRUE(win->ExecCommand(240, 0));
  Press({100, 100});
  for (int x = 101; x <= 200; ++x) Drag({static_cast<double>(x), 100});
  // Taken before the release, so the green pixels come from the preview and not from a finished
  // polyline.
  const QImage shot = view()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  int green = 0;
  // The scan keeps clear of the stroke's ends and takes one row above and below, in case the line
  // lands a pixel off.
  for (int x = At({110, 100}).x(); x <= At({190, 100}).x(); ++x)
    for (int dy = -1; dy <= 1; ++dy) green += shot.pixel(x, At({0, 100}).y() + dy) == qRgb(0, 255, 0);
  EXPECT_GT(green, 60);
  Release({200, 100});
}

TEST_F(SketchFaceTest, FaceOfThreeCornersRepeatsTheThirdAndFourCornersTakeTheSecondAsBase) {
  Show();
  // Read before the command starts, so the single extra group below accounts for the whole face.
  const std::size_t groups = drawing.Undo().GroupCount();
  ASSERT_TRUE(win->ExecCommand(238, 1));
  EXPECT_EQ(win->CmdPrompt(), u" Face (3 points) ");
  TypeLine(u"0,0");
  TypeLine(u"10,0");
  TypeLine(u"0,10");
  auto faces = Shown<GxDbFace>();
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0]->cornerCount, 3);
  EXPECT_EQ(faces[0]->corners[3], (GxDbFace::Corner{0, 10, 0}));
  EXPECT_EQ(drawing.Undo().GroupCount(), groups + 1);
  EXPECT_EQ(g_faceAdds, 1);
  EXPECT_EQ(win->RunningCommand()->step, 1);

  ASSERT_TRUE(win->ExecCommand(238, 2));
  TypeLine(u"100,100");
  TypeLine(u"110,100");
  TypeLine(u"110,110");
  // The second corner (110,100) is the base, which gives (115,100). Taken from the third corner it
  // would be (115,110).
  TypeLine(u"@5,0");
  faces = Shown<GxDbFace>();
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1]->cornerCount, 4);
  EXPECT_EQ(faces[1]->corners[3], (GxDbFace::Corner{115, 100, 0})) << "relative to the second corner";
  Escape();
}

TEST_F(SketchFaceTest, SingleEntitySettingEndsFaceAfterOne) {
  Show();
  // With this set, AddFace exits after the third corner instead of going back to step 1.
  win->options.oneEntityDrawing = true;
  ASSERT_TRUE(win->ExecCommand(238, 1));
  TypeLine(u"0,0");
  TypeLine(u"10,0");
  TypeLine(u"0,10");
  EXPECT_EQ(win->RunningCommand(), nullptr);
}

}  // namespace
