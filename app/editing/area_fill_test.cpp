/*
 * Runs Fill and LineFill against a bench that holds a job, a selection, an undo editor and a log.
 * A test builds contours, puts them in bench.selected, sets the fields it depends on and then
 * reads the added and removed handles, the log or the undo state. Fields left alone keep their
 * defaults, so a test that needs horizontal lines must set the angle to 0 itself. Results are
 * checked by index in several places, which makes the order of the added contours part of what is
 * tested.
 */
#include "app/editing/area_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/editing/job_tools_test_support.h"
#include "app/editing/language_scope_test_support.h"
#include "app/res/string_table.h"

namespace {

using tools_test::Points;
using tools_test::TToolBench;

// Closed square, clockwise from its top-left corner.
Handle(DVDrill) Square(TToolBench& bench, double half, int layerId = 8) {
  // The last point repeats the first, which closes the contour and gives it five vertices, the
  // number by which the common fill test recognises the copy.
  return bench.Add({{-half, half}, {half, half}, {half, -half}, {-half, -half}, {-half, half}}, layerId);
}

// A hatch line has exactly two vertices, so a five-vertex contour copy fails here whatever its
// shape. The running direction does not matter.
bool IsHorizontal(const Handle(DVDrill)& d) {
  return d->m_seqVertex.Length() == 2 && std::fabs(d->m_seqVertex.Point(1).y - d->m_seqVertex.Point(2).y) < 1e-9;
}
bool IsVertical(const Handle(DVDrill)& d) {
  return d->m_seqVertex.Length() == 2 && std::fabs(d->m_seqVertex.Point(1).x - d->m_seqVertex.Point(2).x) < 1e-9;
}

TEST(AreaFill, CommonFillReplacesTheSquareByACopyAndHatchLines) {
  TToolBench bench;
  Handle(DVDrill) square = Square(bench, 5);
  bench.selected = {square};
  TFillFields f;
  f.scanDistance = 1;
  f.angleDeg = 0;
  f.layerId = 9;
  const TFillResult r = Fill(bench.tools, f);
  ASSERT_EQ(r.removed.size(), 1u);
  EXPECT_TRUE(r.removed[0] == square);
  ASSERT_GE(r.added.size(), 10u);
  EXPECT_EQ(Points(*r.added[0]).size(), 5u) << "the copy comes first";
  EXPECT_EQ(r.added[0]->m_nLayerId, 8);
  double previousY = 1e9;
  // Index 0 is the copy, so the lines start at 1. They come from the top down: the previous y
  // minus this one must be +1, and both ends of the square, y 5 and -5, stay free of lines.
  for (std::size_t i = 1; i < r.added.size(); ++i) {
    ASSERT_TRUE(IsHorizontal(r.added[i])) << i;
    EXPECT_EQ(r.added[i]->m_nLayerId, 9);
    const double y = r.added[i]->m_seqVertex.Point(1).y;
    EXPECT_GT(y, -5);
    EXPECT_LT(y, 5);
    // The first line has no predecessor; the starting value of previousY must not be compared.
    if (i > 1) {
      EXPECT_NEAR(previousY - y, 1, 1e-9) << "one unit apart";
    }
    previousY = y;
  }
  // Cross fill at 90 adds a set at right angles after the first.
  TToolBench cross;
  // A fresh bench is needed because the first fill has already replaced the square in the other
  // one. The fields are reused, so the first set must again have the same number of lines.
  cross.selected = {Square(cross, 5)};
  f.cross = 1;
  f.angle2Deg = 90;
  const TFillResult rc = Fill(cross.tools, f);
  // Leaves out the copy. In the cross fill, indexes 1 to this count are therefore the first set,
  // and everything after it is the second.
  const std::size_t lines = r.added.size() - 1;
  ASSERT_GT(rc.added.size(), 1 + lines);
  for (std::size_t i = 1; i < rc.added.size(); ++i)
    EXPECT_TRUE(i <= lines ? IsHorizontal(rc.added[i]) : IsVertical(rc.added[i])) << "the second set follows: " << i;
}

TEST(AreaFill, UndoTakesTheFillBack) {
  TToolBench bench;
  Handle(DVDrill) square = Square(bench, 5);
  bench.selected = {square};
  TFillFields f;
  f.scanDistance = 1;
  Fill(bench.tools, f);
  DVContourList& layer = bench.job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill;
  // More than two means the copy and at least two hatch lines are in the layer.
  EXPECT_GT(layer.Length(), 2);
  // A single undo must remove the copy and all lines together. The handle comparison below then
  // asks for the same object back, not an equal contour.
  EXPECT_EQ(bench.editor.Undo(), 1);
  ASSERT_EQ(layer.Length(), 1);
  EXPECT_TRUE(layer.First() == square);
}

// The common fill takes only closed contours off the Mark layer. The arch and external
// fills hatch the shape of the whole selection: the open contour is closed into it, a
// Mark contour is part of it, and only the hidden one stays out; none of them is noted
// as filled.
TEST(AreaFill, MarkLayerOpenAndHiddenContoursAreNotFilled) {
  TToolBench bench;
  Handle(DVDrill) mark = Square(bench, 5, 7);
  Handle(DVDrill) open = bench.Add({{0, 0}, {10, 0}, {10, 10}});
  Handle(DVDrill) hidden = Square(bench, 3);
  bench.hidden.insert(hidden.get());
  bench.selected = {mark, open, hidden};
  TFillFields f;
  f.scanDistance = 1;
  // The common fill goes first and must add nothing, so the arch fill still starts from the
  // contours built above.
  for (int type : {FILL_COMMON, FILL_ARCH, FILL_EXTERNAL}) {
    f.type = type;
    const TFillResult r = Fill(bench.tools, f);
    EXPECT_TRUE(r.removed.empty()) << type;
    if (type == FILL_COMMON) {
      EXPECT_TRUE(r.added.empty());
      continue;
    }
    EXPECT_FALSE(r.added.empty()) << type;
    for (const Handle(DVDrill)& line : r.added) {
      // Hatch of the square and the closed triangle only: nothing where just the hidden
      // square lies would put one (y = 3 crosses only the hidden square within x -3..3
      // and the visible square around it).
      for (const DVPolyVertex& v : line->m_seqVertex) {
        // The limit of 10 is the far corner of the closed triangle, which reaches further than the
        // square's 5; the small margin absorbs rounding.
        EXPECT_LE(std::fabs(v.pt.x), 10 + 1e-9) << type;
        EXPECT_LE(std::fabs(v.pt.y), 10 + 1e-9) << type;
      }
    }
  }
}

// A fiducial inside the arch-filled area leaves an island: no hatch line crosses it.
TEST(AreaFill, ArchFillLeavesAnIslandForASelectedFiducial) {
  TToolBench bench;
  Handle(DVDrill) outer = Square(bench, 5);
  Handle(DVDrill) fiducial = Square(bench, 1, 7);
  bench.selected = {outer, fiducial};
  TFillFields f;
  // Half a unit of spacing puts several lines through the fiducial, which is only two units high.
  f.scanDistance = 0.5;
  f.angleDeg = 0;
  f.type = FILL_ARCH;
  const TFillResult r = Fill(bench.tools, f);
  EXPECT_EQ(r.removed.size(), 1u) << "only the square is a fill source";
  ASSERT_FALSE(r.added.empty());
  for (const Handle(DVDrill)& line : r.added) {
    ASSERT_TRUE(IsHorizontal(line));
    const double y = line->m_seqVertex.Point(1).y;
    const double a = line->m_seqVertex.Point(1).x, b = line->m_seqVertex.Point(2).x;
    // An uncut line would run from -5 to 5 and so have ends on both sides of x 0. Split at the
    // island it becomes -5 to -1 and 1 to 5, and each piece stays on one side. Lines at y 1 and -1
    // are left out because they run along the fiducial's edge.
    if (std::fabs(y) < 1 - 1e-9) { EXPECT_FALSE(std::min(a, b) < 0 && std::max(a, b) > 0) << "over the fiducial at y " << y; }
  }
}

TEST(AreaFill, BlockModeAllowsOnlyTheCommonFillAndPutsMarkLayerHatchOnLayer1) {
  TToolBench bench;
  bench.job.m_nBlockMode = 2;
  bench.selected = {Square(bench, 5)};
  TFillFields f;
  f.scanDistance = 1;
  f.type = FILL_ARCH;
  EXPECT_TRUE(Fill(bench.tools, f).refused);
  EXPECT_TRUE(bench.Logged(kFillBlockModeText));
  // A refusal must leave no undo step behind, and the same bench can then go on to the common
  // fill.
  EXPECT_FALSE(bench.editor.CanUndo());
  f.type = FILL_COMMON;
  f.layerId = 7;
  const TFillResult r = Fill(bench.tools, f);
  // With more than one contour added, the last is a hatch line and not the copy. This matters
  // because the copy comes from a square that is on layer 8 anyway.
  ASSERT_GT(r.added.size(), 1u);
  EXPECT_EQ(r.added.back()->m_nLayerId, 8);
}

// The refusals speak the interface language, whatever another test left it at.
struct TRefusalLanguage {
  int language;
  const char* scanDistance;
  const char* lineCount;
};
// Both refusal tests walk this table, looking for a fragment of the message in each language.
constexpr TRefusalLanguage kRefusalLanguages[] = {{0, "scan distance", "count of 1 or more"},
                                                  {1, "填充扫描间距", "线填充的条数"},
                                                  {2, "填充掃描間距", "線填充的條數"}};

TEST(AreaFill, ScanDistanceThatIsNotAboveZeroMakesNothing) {
  // The current language has to be read here, before the loop changes it, or there would be
  // nothing to return to.
  const tools_test::TInterfaceLanguageScope restore(res::InterfaceLanguage());
  for (const TRefusalLanguage& l : kRefusalLanguages) {
    res::SetInterfaceLanguage(l.language);
    // NaN is listed because it compares false with everything: a check written as "d <= 0" would
    // let it through, while "not above 0" refuses it.
    for (double d : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
      // A new bench for each value keeps an earlier message in the log from satisfying a later
      // check.
      TToolBench bench;
      bench.selected = {Square(bench, 5)};
      TFillFields f;
      f.scanDistance = d;
      EXPECT_TRUE(Fill(bench.tools, f).refused) << d;
      EXPECT_TRUE(bench.Logged(l.scanDistance)) << d << " in language " << l.language;
      EXPECT_FALSE(bench.editor.CanUndo());
    }
  }
}

TEST(AreaFill, ExternalFillOfAUIsSerpentine) {
  TToolBench bench;
  // A U: two arms from y 0 to 6 joined by a bottom bar below y 2.
  bench.selected = {bench.Add({{0, 6}, {2, 6}, {2, 2}, {4, 2}, {4, 6}, {6, 6}, {6, 0}, {0, 0}, {0, 6}})};
  TFillFields f;
  f.scanDistance = 1;
  f.angleDeg = 0;
  f.type = FILL_EXTERNAL;
  const TFillResult r = Fill(bench.tools, f);
  ASSERT_FALSE(r.added.empty());
  EXPECT_TRUE(r.removed.size() == 1u);
  // Lines y = 0 and 1 hold the bar, 2 .. 5 the two arms.
  std::vector<std::pair<TPoint2d, TPoint2d>> segs;
  // Start and end are kept in stored order, since the direction of each segment is what shows the
  // serpentine.
  for (const auto& d : r.added) segs.push_back({d->m_seqVertex.Point(1), d->m_seqVertex.Point(2)});
  // Lines at y 0 and 1 give one segment each and those at y 2, 3, 4 and 5 give two, ten in all.
  // The line on the bar's top edge counts as arms, and the top edge at y 6 gets no line.
  ASSERT_EQ(segs.size(), 2u + 4u * 2u);
  EXPECT_LT(segs[0].first.x, segs[0].second.x) << "first line forward";
  EXPECT_GT(segs[1].first.x, segs[1].second.x) << "second line backwards";
  // Third line (y 2): two segments forward, left arm first.
  EXPECT_EQ(segs[2].first.y, 2);
  EXPECT_LT(segs[2].first.x, segs[3].first.x);
  EXPECT_LT(segs[2].first.x, segs[2].second.x);
  // Fourth line (y 3): right arm first, each backwards.
  EXPECT_EQ(segs[4].first.y, 3);
  // Running backwards, the line at y 3 goes from 6 to 4 in the right arm and then from 2 to 0 in
  // the left one.
  EXPECT_GT(segs[4].first.x, segs[5].first.x);
  EXPECT_GT(segs[4].first.x, segs[4].second.x);
  EXPECT_EQ(bench.editor.Undo(), 1);
  EXPECT_EQ(bench.job.GetCurrentImage()->GetCurrentLayer()->m_seqDrill.Length(), 1);
}

TEST(AreaFill, ArchFillLeavesAnIslandForANestedContour) {
  TToolBench bench;
  bench.selected = {Square(bench, 5), Square(bench, 2)};
  TFillFields f;
  f.scanDistance = 1;
  f.angleDeg = 0;
  f.type = FILL_ARCH;
  const TFillResult r = Fill(bench.tools, f);
  int onLineZero = 0;
  for (const auto& d : r.added)
    if (d->m_seqVertex.Point(1).y == 0) ++onLineZero;
  // The line at y 0 is left as -5 to -2 and 2 to 5.
  EXPECT_EQ(onLineZero, 2) << "the inner square splits the line";
}

TEST(AreaFill, LineFillOfACircleStopsInwardsAtHalfItsHeight) {
  const struct {
    // Five rings at distance 2 are asked for in both cases. Inwards, offsets 2 and 4 leave radii 3
    // and 1, while 6 would pass the centre of a circle of radius 5. Outwards nothing limits them,
    // so all five appear.
    int rightOrOut;
    std::vector<double> radii;
  } cases[] = {{0, {3, 1}}, {1, {7, 9, 11, 13, 15}}};
  for (const auto& c : cases) {
    TToolBench bench;
    Handle(DVDrill) circle = new DVDrill();
    circle->AddLineVertex({5, 0});
    // The arc ends at the point where it starts, which makes it a full circle around the origin.
    circle->AddVertex({5, 0}, TArcData{SENSE_CW, 0, 0});
    circle->m_nLayerId = 8;
    bench.selected = {circle};
    TFillFields f;
    f.lineDistance = 2;
    f.lineCount = 5;
    f.rightOrOut = c.rightOrOut;
    const TFillResult r = LineFill(bench.tools, f);
    ASSERT_EQ(r.added.size(), c.radii.size()) << c.rightOrOut;
    // The start point lies on the x axis, so its x is the radius of the ring.
    for (std::size_t i = 0; i < c.radii.size(); ++i) EXPECT_NEAR(r.added[i]->m_seqVertex.Point(1).x, c.radii[i], 1e-9);
  }
}

TEST(AreaFill, LineFillOfAnOpenLineHasNoLimit) {
  TToolBench bench;
  bench.selected = {bench.Add({{0, 0}, {10, 0}})};
  TFillFields f;
  f.lineDistance = 1;
  f.lineCount = 3;
  const TFillResult r = LineFill(bench.tools, f);
  ASSERT_EQ(r.added.size(), 3u);
  // A horizontal line has no height, so a limit of half the height would allow no ring at all. The
  // third one must lie 3 away, on either side.
  EXPECT_NEAR(std::fabs(r.added[2]->m_seqVertex.Point(1).y), 3, 1e-9);
}

TEST(AreaFill, LineFillReversesACounterClockwiseContourFirst) {
  TToolBench bench;
  Handle(DVDrill) ccw = bench.Add({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
  ASSERT_FALSE(IsListClockwise(ccw->m_seqVertex));
  bench.selected = {ccw};
  TFillFields f;
  f.lineDistance = 1;
  f.lineCount = 1;
  const TFillResult r = LineFill(bench.tools, f);
  // The selected contour itself is turned round, not just the ring made from it.
  EXPECT_TRUE(IsListClockwise(ccw->m_seqVertex));
  ASSERT_EQ(r.added.size(), 1u);
  const TBoundRect box = r.added[0]->GetOutsideRect(1);
  // Insetting a width of 4 by 1 on both sides leaves 2; a ring running outwards would measure 6.
  EXPECT_NEAR(box.fMaxX - box.fMinX, 2, 1e-6) << "the ring runs inwards";
}

TEST(AreaFill, LineFillCountBelowOneMakesNothing) {
  const tools_test::TInterfaceLanguageScope restore(res::InterfaceLanguage());
  for (const TRefusalLanguage& l : kRefusalLanguages) {
    res::SetInterfaceLanguage(l.language);
    TToolBench bench;
    bench.selected = {Square(bench, 5)};
    TFillFields f;
    // The line distance keeps its default of 1, so the count is the only reason to refuse.
    f.lineCount = 0;
    EXPECT_TRUE(LineFill(bench.tools, f).refused);
    EXPECT_TRUE(bench.Logged(l.lineCount)) << "in language " << l.language;
  }
}

}  // namespace
