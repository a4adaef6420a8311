/*
 * Checks breaking against a horizontal line from (0,0) to (10,0), whose regions span x = 0 to 10
 * and reach 800 up and down. The tests select contours, call BreakByReference and read the parts
 * from the end of the current layer's list, where the lower part comes before the upper one.
 * Others take references of different shapes, compare the notices per language, or break without a
 * reference.
 */
#include "app/editing/break_by_line.h"

#include <gtest/gtest.h>

#include "app/editing/job_tools_test_support.h"
#include "app/editing/language_scope_test_support.h"

namespace {

using tools_test::Points;
using tools_test::TToolBench;

// Compares in path order, so a part with the right points walked the other way fails. The size is
// asserted first because the loop indexes both lists.
void ExpectPoints(const DVDrill& d, const std::vector<TPoint2d>& want) {
  const std::vector<TPoint2d> got = Points(d);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
  }
}

struct TBreakBench : TToolBench {
  TBreakBench() {
    line = Add({{0, 0}, {10, 0}});
    selected = {line};
    // A constructor cannot hold a fatal ASSERT, so a failed setup is reported and the test goes
    // on.
    EXPECT_EQ(TakeBreakReference(tools, reference), BREAK_REF_TAKEN);
  }
  Handle(DVDrill) line;
  TBreakReference reference;
};

// The lower part starts where the path goes down through (8,0). The upper one holds the square's
// start (2,3), so its two runs are joined and it begins at (2,0).
TEST(BreakByLine, SquareCrossingTheLineGivesTwoOpenParts) {
  TBreakBench bench;
  Handle(DVDrill) square = bench.Add({{2, 3}, {8, 3}, {8, -3}, {2, -3}, {2, 3}}, 9);
  Handle(DVDrill) away = bench.Add({{20, 20}, {21, 20}, {21, 21}, {20, 20}});
  bench.selected = {bench.line, square, away};
  EXPECT_EQ(BreakByReference(bench.tools, bench.reference), 1);
  DVContourList& layer = bench.job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill;
  ASSERT_EQ(layer.Length(), 5) << "the source stays in the job, the two parts join it";
  const Handle(DVDrill) lower = Handle(DVDrill)::DownCast(layer.Value(4));
  const Handle(DVDrill) upper = Handle(DVDrill)::DownCast(layer.Value(5));
  ExpectPoints(*lower, {{8, 0}, {8, -3}, {2, -3}, {2, 0}});
  ExpectPoints(*upper, {{2, 0}, {2, 3}, {8, 3}, {8, 0}});
  EXPECT_EQ(lower->m_nLayerId, 9);
  EXPECT_EQ(upper->m_nLayerId, 9);
  EXPECT_EQ(Points(*away).size(), 4u) << "not crossing: kept";
  EXPECT_EQ(Points(*bench.line).size(), 2u) << "the line does not straddle its own box";
  EXPECT_EQ(bench.editor.Undo(), 1);
  EXPECT_EQ(layer.Length(), 3);
}

// The line ends at x = 10, so the stretch of wide from there to 14 is in neither region; deep is
// cut at 800 although it reaches 900.
TEST(BreakByLine, PartsBeyondTheRegionsAreNotKept) {
  TBreakBench bench;
  Handle(DVDrill) wide = bench.Add({{2, 3}, {14, 3}, {14, -3}, {2, -3}, {2, 3}});
  Handle(DVDrill) deep = bench.Add({{4, 900}, {6, 900}, {6, -900}, {4, -900}, {4, 900}});
  bench.selected = {wide};
  EXPECT_EQ(BreakByReference(bench.tools, bench.reference), 1);
  DVContourList& layer = bench.job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill;
  const Handle(DVDrill) lower = Handle(DVDrill)::DownCast(layer.Value(layer.Length() - 1));
  ExpectPoints(*lower, {{10, -3}, {2, -3}, {2, 0}});
  bench.selected = {deep};
  EXPECT_EQ(BreakByReference(bench.tools, bench.reference), 1);
  const TBoundRect r = Handle(DVDrill)::DownCast(layer.Last())->GetOutsideRect(1);
  EXPECT_EQ(r.fMaxY, 800);
}

// The contour stays 0.0004 above the line, while it would have to reach below -0.0005 to straddle
// it.
TEST(BreakByLine, TouchingWithinTheToleranceIsNotBroken) {
  TBreakBench bench;
  bench.selected = {bench.Add({{2, 0.0004}, {8, 0.0004}, {8, 3}, {2, 3}, {2, 0.0004}})};
  EXPECT_EQ(BreakByReference(bench.tools, bench.reference), 0);
  EXPECT_FALSE(bench.editor.CanUndo());
}

// The slanted line has two vertices, so it passes the vertex count and is refused for a box thick
// on both axes. The vertical line at x = 3 gets regions reaching sideways to -797 and 803.
TEST(BreakByLine, ReferenceIsRefusedUnlessAStraightAxisLine) {
  const struct {
    std::vector<TPoint2d> points;
    int result;
  } cases[] = {
      {{{0, 0}, {5, 0}, {5, 5}}, BREAK_REF_NOT_A_LINE},
      {{{0, 0}, {5, 5}}, BREAK_REF_SLANTED},
      {{{3, -2}, {3, 7}}, BREAK_REF_TAKEN},
  };
  for (const auto& c : cases) {
    TToolBench bench;
    Handle(DVDrill) d = new DVDrill();
    for (const TPoint2d& p : c.points) d->AddLineVertex(p);
    bench.selected = {d};
    TBreakReference reference;
    EXPECT_EQ(TakeBreakReference(bench.tools, reference), c.result);
    EXPECT_EQ(reference.taken, c.result == BREAK_REF_TAKEN);
    if (c.result == BREAK_REF_TAKEN) {
      EXPECT_EQ(reference.first.fMinX, 3 - 800);
      EXPECT_EQ(reference.second.fMaxX, 3 + 800);
    } else {
      ASSERT_FALSE(bench.notices.empty());
      EXPECT_EQ(bench.notices.back(), BreakRefFailedText());
    }
  }
}

// The reference button's boxes speak the interface language.
TEST(BreakByLine, TheReferenceMessagesSpeakTheInterfaceLanguage) {
  const tools_test::TInterfaceLanguageScope restore(res::InterfaceLanguage());
  const struct {
    int language;
    const char* failed;
    const char* taken;
  } cases[] = {{0, "The split reference could not be taken", "Reference taken"},
               {1, "获取拆分参照失败", "获取成功"},
               {2, "取得拆分參照失敗", "取得成功"}};
  for (const auto& c : cases) {
    // The texts are chosen at the moment they are shown, so the language has to be set before the
    // reference is taken.
    res::SetInterfaceLanguage(c.language);
    for (const bool slanted : {true, false}) {
      TToolBench bench;
      Handle(DVDrill) d = new DVDrill();
      d->AddLineVertex({0, 0});
      d->AddLineVertex(slanted ? TPoint2d{50, 50} : TPoint2d{50, 0});
      bench.selected = {d};
      TBreakReference reference;
      TakeBreakReference(bench.tools, reference);
      ASSERT_FALSE(bench.notices.empty());
      EXPECT_EQ(bench.notices.back(), slanted ? c.failed : c.taken) << c.language;
    }
  }
}

// The square would cross a line at y = 0, but taken is false by default and the call returns
// before it looks at the selection.
TEST(BreakByLine, WithoutAReferenceNothingIsBroken) {
  const tools_test::TInterfaceLanguageScope simplified(1);
  TToolBench bench;
  bench.selected = {bench.Add({{2, 3}, {8, 3}, {8, -3}, {2, -3}, {2, 3}})};
  EXPECT_EQ(BreakByReference(bench.tools, TBreakReference{}), 0);
  EXPECT_TRUE(bench.Logged("未获取拆分参照"));
}

// The circle of radius 2 about (5, 0.5) crosses y = 0 near x = 3.06 and 6.94. Walked as two half
// arcs, its clockwise first half from (7, 0.5) to (3, 0.5) holds both crossings, so the lower part
// is a single arc of two vertices.
TEST(BreakByLine, AnArcKeepsItsCentreInTheParts) {
  TBreakBench bench;
  Handle(DVDrill) circle = new DVDrill();
  circle->AddLineVertex({7, 0.5});
  circle->AddVertex({7, 0.5}, TArcData{SENSE_CW, 5, 0.5});
  AttachDrillToLayer(circle, *bench.job.GetCurrentImage()->GetCurrentLayer());
  bench.selected = {circle};
  EXPECT_EQ(BreakByReference(bench.tools, bench.reference), 1);
  DVContourList& layer = bench.job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill;
  const Handle(DVDrill) lower = Handle(DVDrill)::DownCast(layer.Value(layer.Length() - 1));
  const DVVertexList& v = lower->m_seqVertex;
  ASSERT_GE(v.Length(), 2);
  EXPECT_NEAR(v.First().pt.y, 0, 1e-9);
  EXPECT_NEAR(v.Last().pt.y, 0, 1e-9);
  // The arc data sits on the vertex the arc leads to, so the part's last vertex carries it.
  EXPECT_EQ(v.Last().arc.nSense, SENSE_CW);
  EXPECT_EQ(v.Last().arc.fCx, 5);
}

}  // namespace
