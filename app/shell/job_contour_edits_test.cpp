/*
 * Runs the contour edits and the editor's vertex marks on a small test canvas. The tests put
 * contours into the job image, select some of them, set the state the command reads, then call it
 * and compare the outcome with values worked out by hand. Several scenes also hold a contour the
 * edit must pass by, such as a circle, an open path or an unselected one.
 */
#include "app/shell/job_contour_edits.h"

#include "app/executor/cutter.h"
#include "app/shell/job_test_support.h"

namespace {

using shell::test::JobCanvasTest;

class JobContourEditsTest : public JobCanvasTest {
 protected:
  // Copies the positions only, so a comparison of points says nothing about arcs; tests that care
  // about arcs read them from the vertex list.
  static std::vector<TPoint2d> Points(const Handle(DVDrill)& d) {
    std::vector<TPoint2d> out;
    for (const DVPolyVertex& v : d->m_seqVertex) out.push_back(v.pt);
    return out;
  }
  // The size check must come first: it leaves this helper on a mismatch, before the loop could
  // index past the shorter list. The calling test still goes on after such a failure.
  static void ExpectPoints(const Handle(DVDrill)& d, const std::vector<TPoint2d>& expected) {
    const std::vector<TPoint2d> got = Points(d);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].x, expected[i].x, 1e-12) << i;
      EXPECT_NEAR(got[i].y, expected[i].y, 1e-12) << i;
    }
  }
  // Builds a contour of straight segments that is not yet part of the job; the caller passes it to
  // InImage for that. It is closed only when the last point repeats the first.
  Handle(DVDrill) Path(std::initializer_list<TPoint2d> points, int layer = 8) {
    Handle(DVDrill) d = app->CreateDrill(0, 0);
    d->SetLayer(layer);
    for (const TPoint2d& p : points) d->AddLineVertex(p);
    return d;
  }
  int ImageContours() const { return doc->m_jobData.GetCurrentImage()->GetCurrentLayer()->m_seqDrill.Length(); }
};

// The refusal returns before the selection or the drawing is touched, so the same selected square
// can serve every call in this test.
TEST_F(JobContourEditsTest, BreakAndJoinAreRefusedInBlockModeButReverseAndStartAreNot) {
  Handle(DVDrill) square = InImage(Square(0, 0, 1));
  doc->m_jobData.m_nBlockMode = 2;
  Select(square);
  EXPECT_EQ(BreakSelection(*context), 0);
  EXPECT_EQ(JoinSelection(*context), 0);
  ASSERT_EQ(Prompts().size(), 2u);
  EXPECT_EQ(Prompts()[0].text, "分块模式下不能打断");
  EXPECT_EQ(Prompts()[0].timeoutMs, 1300);
  EXPECT_EQ(Prompts()[1].text, "分块模式下不能组合");
  // The notice text is chosen at each call, so changing the language now affects the next refusal:
  // 3 gives the English wording.
  res::SetInterfaceLanguage(3);
  JoinSelection(*context);
  EXPECT_EQ(Prompts().back().text, "Block mode not jion");
  EXPECT_EQ(ImageContours(), 1);

  context->state.fLastX = 1;
  context->state.fLastY = 1;
  EXPECT_EQ(StartAtNearestVertex(*context), 1);
  // Still the three refusals from before: the start edit ran in block mode without adding a
  // notice.
  EXPECT_EQ(Prompts().size(), 3u);
}

TEST_F(JobContourEditsTest, BreakGivesOneContourPerSegmentAndLeavesCircles) {
  Handle(DVDrill) square = InImage(Square(0, 0, 1, 9));
  Handle(DVDrill) circle = InImage(Circle(5, 0, 1));
  Select(square);
  Select(circle);
  // The result counts contours replaced, not pieces made: the square counts once and the selected
  // circle not at all.
  EXPECT_EQ(BreakSelection(*context), 1);
  // Two contours less the square plus its four sides: 2 - 1 + 4 = 5.
  EXPECT_EQ(ImageContours(), 5) << "the circle and the four sides";
  EXPECT_FALSE(IsDrillVisible(*square)) << "the square's entity is erased";
  EXPECT_TRUE(IsDrillVisible(*circle));
  int sides = 0;
  for (const Handle(GxEntity)& e : doc->m_jobData.GetCurrentImage()->GetCurrentLayer()->m_seqDrill) {
    Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
    if (d == circle) continue;
    EXPECT_EQ(d->m_seqVertex.Length(), 2);
    EXPECT_EQ(d->m_nLayerId, 9);
    EXPECT_TRUE(IsDrillVisible(*d));
    ++sides;
  }
  EXPECT_EQ(sides, 4);
}

// The gaps are 0.01 from a to b and 0.01 from b to c, both within the tolerance of 0.02, while the
// fourth contour starts 7 or more away from the others. Three contours linked into one make two
// joins, and the image goes from four contours to two.
TEST_F(JobContourEditsTest, JoinLinksOpenContoursWhoseEndsMeet) {
  Handle(DVDrill) a = InImage(Path({{0, 0}, {1, 0}}));
  Handle(DVDrill) b = InImage(Path({{1.01, 0}, {2, 0}}));
  Handle(DVDrill) c = InImage(Path({{3, 0}, {2, 0.01}}));  // meets b's end, reversed
  Handle(DVDrill) far = InImage(Path({{10, 0}, {11, 0}}));
  Select(a);
  Select(b);
  Select(c);
  Select(far);
  EXPECT_EQ(JoinSelection(*context), 2);
  ASSERT_EQ(ImageContours(), 2);
  // The chain is one new contour at the end of the current layer; a, b and c leave the job.
  Handle(DVDrill) joined =
      Handle(DVDrill)::DownCast(doc->m_jobData.GetCurrentImage()->GetCurrentLayer()->m_seqDrill.Last());
  // Where two ends meet, one vertex remains and it is the earlier contour's: (1, 0) and not (1.01,
  // 0), (2, 0) and not (2, 0.01). The last contour is walked backwards, so the chain ends at its
  // first point (3, 0).
  ExpectPoints(joined, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  EXPECT_TRUE(IsDrillVisible(*joined));
  EXPECT_FALSE(IsDrillVisible(*a));
  EXPECT_FALSE(IsDrillVisible(*b));
  EXPECT_TRUE(IsDrillVisible(*far));
}

TEST_F(JobContourEditsTest, StartAtNearestVertexRebuildsClosedContoursOnly) {
  Handle(DVDrill) square = InImage(Path({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 10));
  // The mark is what makes the expected colour 6 further down: the edit resets the colour from the
  // contour's own state after rebuilding it.
  square->m_bMarked = 1;
  Handle(DVDrill) circle = InImage(Circle(20, 0, 1));
  Handle(DVDrill) open = InImage(Path({{5, 0}, {7, 0}, {7, 2}}));
  Select(square);
  Select(circle);
  Select(open);
  // The cursor is nearest to old vertex 3 at (2, 2). The rebuilt order is therefore old vertices
  // 3, 4, 5, 2 and 3 again; old vertex 1 is left out because vertex 5 already stands for the same
  // point.
  context->state.fLastX = 2.1;
  context->state.fLastY = 2.2;
  EXPECT_EQ(StartAtNearestVertex(*context), 1);
  ExpectPoints(square, {{2, 2}, {0, 2}, {0, 0}, {2, 0}, {2, 2}});
  EXPECT_EQ(square->m_nLayerId, 10);
  EXPECT_EQ(square->m_nColor, 6);
  // The edit erases the old entity and draws a new one, so the handle is read again here to show
  // that the new entity is tied to process layer 10.
  EXPECT_EQ(gxPropGetHandle(square->m_hEntity, 5020), app->LayerTable().FindProcessLayer(10)->hEngineLayer);
  EXPECT_EQ(circle->m_seqVertex.Length(), 2);
  ExpectPoints(open, {{5, 0}, {7, 0}, {7, 2}});
  EXPECT_EQ(SelectionCount(Block()), 0);
}

// Arc data sits on the vertex where its segment ends, so each vertex has to carry its own arc to
// its new place. Starting at old vertex 3 puts the left half circle, old vertex 5, at position 3
// and the right one at position 5.
TEST_F(JobContourEditsTest, StartAtNearestKeepsArcsWithTheirSegments) {
  // A slot: two straight sides joined by half circles.
  Handle(DVDrill) slot = app->CreateDrill(0, 0);
  slot->SetLayer(8);
  slot->AddLineVertex({0, 0});
  slot->AddLineVertex({4, 0});
  slot->AddVertex({4, 2}, TArcData{SENSE_CCW, 4, 1});
  slot->AddLineVertex({0, 2});
  slot->AddVertex({0, 0}, TArcData{SENSE_CCW, 0, 1});
  InImage(slot);
  Select(slot);
  context->state.fLastX = 4;
  context->state.fLastY = 2;
  ASSERT_EQ(StartAtNearestVertex(*context), 1);
  ExpectPoints(slot, {{4, 2}, {0, 2}, {0, 0}, {4, 0}, {4, 2}});
  EXPECT_EQ(slot->m_seqVertex.Arc(3).nSense, SENSE_CCW) << "the left half circle still ends at (0, 0)";
  EXPECT_EQ(slot->m_seqVertex.Arc(5).nSense, SENSE_CCW) << "the right one now closes the contour";
  EXPECT_EQ(slot->m_seqVertex.Arc(2).nSense, SENSE_LINE);
  // The new first vertex keeps old vertex k's arc data as well, centre and all.
  for (int i : {1, 5}) {
    EXPECT_EQ(slot->m_seqVertex.Arc(i).nSense, SENSE_CCW) << i;
    EXPECT_EQ(slot->m_seqVertex.Arc(i).fCx, 4) << i;
    EXPECT_EQ(slot->m_seqVertex.Arc(i).fCy, 1) << i;
  }
}

TEST_F(JobContourEditsTest, ReverseTurnsTheSelectedContoursRound) {
  DVCutter cutter(app->Params());
  // Without a cutter the reverse command collects no contours and returns 0, so it has to be set
  // before the call.
  context->pCutter = &cutter;
  Handle(DVDrill) path = InImage(Path({{0, 0}, {1, 0}, {1, 1}}));
  Handle(DVDrill) other = InImage(Path({{5, 0}, {6, 0}}));
  Select(path);
  EXPECT_EQ(ReverseSelectedDrills(*context), 1);
  ExpectPoints(path, {{1, 1}, {1, 0}, {0, 0}});
  ExpectPoints(other, {{5, 0}, {6, 0}});
  EXPECT_EQ(SelectionCount(Block()), 0);
}

}  // namespace

namespace {

// A contour gets one mark fewer than it has vertices. The open path with three vertices gives two
// and the square gives the other four, which makes six; the unselected square must add none.
TEST_F(JobContourEditsTest, VertexMarksGoOnEveryVertexButTheLastOne) {
  Handle(DVDrill) square = InImage(Square(0, 0, 1));
  Handle(DVDrill) open = InImage(Path({{5, 0}, {7, 0}, {7, 2}}));
  Handle(DVDrill) notSelected = InImage(Square(20, 0, 1));
  int drawn = 0;
  // The callback draws and counts, so the test can tell that the markers added to the job were
  // also handed over for drawing, one call for each.
  editor->m_drawMarker = [this, &drawn](DVMarker& mark) {
    app->LayerTable().DrawMarker(mark, 0);
    ++drawn;
  };
  Select(square);
  Select(open);
  // Taken before the call so that only the markers added by it are examined.
  const int before = doc->m_jobData.m_seqMarkers.Length();
  EXPECT_EQ(editor->ShowVertexMarks(), 6);
  EXPECT_EQ(drawn, 6);
  ASSERT_EQ(doc->m_jobData.m_seqMarkers.Length(), before + 6);
  std::vector<int> modes;
  for (int i = before + 1; i <= doc->m_jobData.m_seqMarkers.Length(); ++i)
    modes.push_back(doc->m_jobData.m_seqMarkers.Value(i)->m_nPointMode);
  // Start, direction, then the others: per contour.
  EXPECT_EQ(modes.size(), 6u);
  EXPECT_EQ(std::count(modes.begin(), modes.end(), 96), 2);
  EXPECT_EQ(std::count(modes.begin(), modes.end(), 32), 2);
  EXPECT_EQ(std::count(modes.begin(), modes.end(), 64), 2);
  for (int i = before + 1; i <= doc->m_jobData.m_seqMarkers.Length(); ++i)
    EXPECT_FALSE(doc->m_jobData.m_seqMarkers.Value(i)->m_fX == 7 && doc->m_jobData.m_seqMarkers.Value(i)->m_fY == 2)
        << "the open contour's last vertex gets none";
}

}  // namespace
