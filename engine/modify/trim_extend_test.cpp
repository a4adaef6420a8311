/*
 * Checks trimming and extending through their two public functions. Each test draws an entity and
 * its edges, selects the edges, gives a pick point and reads the result with Live(), which lists
 * the entities not erased. A replacement comes last in that list and the replaced entity drops
 * out, so the counts and indexes below follow from the order of drawing. Undo and redo are run
 * where the record of the replacement matters.
 */
#include "engine/modify/trim_extend.h"

#include <cmath>

#include "engine/database/drawing.h"
#include "engine/database/undo.h"
#include "engine/modify/modify_test_support.h"
#include "shared/geometry/ge_constants.h"
#include "shared/geometry/ge_polyline.h"

namespace {

using TrimTest = ModifyTest;

TEST_F(TrimTest, ALinePickedBeforeItsCutKeepsThePieceBeyondWithItsZ) {
  GxDbLine* line = Line({0, 0}, {10, 0});
  line->startZ = 0;
  line->endZ = 10;
  line->color = 0x80000001;
  GxDbLine* edge = Line({4, -5}, {4, 5});
  Select({edge});
  // The pick at 2 lies before the only cut at 4, so the piece from 4 to 10 remains.
  ASSERT_TRUE(BlockTrimEntity(*model, *line, {2, 0}));
  EXPECT_TRUE(line->IsErased());
  const auto live = Live();
  // The edge and the new piece; the trimmed line is erased and no longer listed.
  ASSERT_EQ(live.size(), 2u);
  auto* piece = static_cast<GxDbLine*>(live[1]);
  ASSERT_EQ(piece->TypeCode(), gx::kTypeLine);
  ExpectNearPoint(piece->Start(), 4, 0);
  ExpectNearPoint(piece->End(), 10, 0);
  // Interpolated at the cut: 0 + 10 * 4 / 10 = 4, while the uncut end keeps its 10 exactly.
  EXPECT_NEAR(piece->startZ, 4, 1e-9);
  EXPECT_EQ(piece->endZ, 10);
  EXPECT_EQ(piece->color, static_cast<std::int32_t>(0x80000001));
  EXPECT_FALSE(piece->flags & gx::kEntSelected);
}

TEST_F(TrimTest, ALinePickedBetweenTwoCutsLosesTheMiddle) {
  GxDbLine* line = Line({0, 0}, {10, 0});
  Select({Line({3, -5}, {3, 5}), Line({7, -5}, {7, 5})});
  // Cuts at 3 and 7 enclose the pick at 5, so the parts from 0 to 3 and from 7 to 10 become two
  // lines after the two edges.
  ASSERT_TRUE(BlockTrimEntity(*model, *line, {5, 0}));
  const auto live = Live();
  ASSERT_EQ(live.size(), 4u);
  ExpectNearPoint(static_cast<GxDbLine*>(live[2])->End(), 3, 0);
  ExpectNearPoint(static_cast<GxDbLine*>(live[3])->Start(), 7, 0);
}

TEST_F(TrimTest, ACirclePickedAtAngleZeroKeepsTheArcFromTheFirstToTheLastCut) {
  GxDbCircle* circle = Circle({0, 0}, 5);
  Select({Line({3, -10}, {3, 10})});
  // The pick has angle 0, below the first cut at 53.13 degrees, so the removed part is the one
  // through angle zero and the arc runs from 53.13 to 306.87 degrees.
  ASSERT_TRUE(BlockTrimEntity(*model, *circle, {5, 0}));
  const auto live = Live();
  ASSERT_EQ(live.size(), 2u);
  ASSERT_EQ(live[1]->TypeCode(), gx::kTypeArc);
  auto* arc = static_cast<GxDbArc*>(live[1]);
  // The cuts lie at (3, 4) and (3, -4); the arc overlaps each by 1e-4 of length.
  const double overlap = 1e-4 / 5;
  EXPECT_NEAR(arc->start, std::atan2(4.0, 3.0) - overlap, 1e-9);
  // The overlap lengthens both ends, so it enters the sweep twice but moves the start only once.
  EXPECT_NEAR(arc->sweep, 2 * (ge::kPi - std::atan2(4.0, 3.0)) + 2 * overlap, 1e-9);
  EXPECT_NEAR(arc->radius, 5, 1e-12);
}

TEST_F(TrimTest, ARoundedRectangleBecomesOneOpenPolylineThroughItsStart) {
  GxDbRect* rect = Rect({0, 0}, 20, 10, 2);
  // Where the outline starts is read from the entity instead of assumed, so that cut and pick can
  // be placed to make the remaining piece run through that point.
  CGePolyline outline;
  rect->GetOutline(outline, 128);
  const CGePoint start = outline.First()->Point();
  // The cut runs across the rectangle away from its start corner's side.
  const double cutX = start.x < 0 ? 5.0 : -5.0;
  Select({Line({cutX, -20}, {cutX, 20})});
  // Pick on the side of the cut that does not hold the start.
  const CGePoint pick{start.x < 0 ? 10.0 : -10.0, 0.0};
  // The pick is between the two cuts in the order of the outline, which takes the branch that
  // joins the stretch after the later cut to the stretch before the earlier one.
  ASSERT_TRUE(BlockTrimEntity(*model, *rect, pick));
  const auto live = Live();
  ASSERT_EQ(live.size(), 2u);
  ASSERT_EQ(live[1]->TypeCode(), gx::kTypePolyline);
  auto* pl = static_cast<GxDbPolyline*>(live[1]);
  EXPECT_FALSE(pl->IsClosed());
  EXPECT_FALSE(pl->flags & gx::kEntClosed);
  EXPECT_EQ(pl->fitType, 0);
  const auto pts = Points(*pl);
  EXPECT_GT(pts.size(), 8u);  // the rounded corners come as many short chords
  EXPECT_NEAR(pts.front().x, cutX, 1e-9);
  EXPECT_NEAR(pts.back().x, cutX, 1e-9);
  bool throughStart = false;
  // Finding the old start among the vertices shows that both stretches were joined there.
  for (const CGePoint& p : pts) throughStart = throughStart || p.DistanceTo(start) < 1e-9;
  EXPECT_TRUE(throughStart);
}

TEST_F(TrimTest, APolylineWithBulgesLosesThemAndOpenPiecesStandAtItsElevation) {
  auto* pl = Add<GxDbPolyline>();
  // The bulge on a chord of 10 rises only 0.5 * 5 = 2.5, so the edge at y = 5 misses it and
  // crosses just the last segment at (10, 5).
  pl->AddVertex({0, 0}, 0.5);
  pl->AddVertex({10, 0});
  pl->AddVertex({10, 10});
  pl->z = 3;
  pl->UpdateExtents();
  Select({Line({-5, 5}, {15, 5})});
  // Picked beyond its only cut, the polyline keeps the part from its start up to (10, 5).
  ASSERT_TRUE(BlockTrimEntity(*model, *pl, {10, 8}));
  const auto live = Live();
  ASSERT_EQ(live.size(), 2u);
  auto* piece = static_cast<GxDbPolyline*>(live[1]);
  for (const GxVertex* v = piece->First(); v; v = v->NextVertex()) {
    EXPECT_EQ(v->value, 0.0);
    EXPECT_EQ(v->z, 3.0);
  }
  ExpectNearPoint({piece->Last()->x, piece->Last()->y}, 10, 5);
  EXPECT_GT(piece->Count(), 3u);  // the bulge arc as chords
}

TEST_F(TrimTest, RefusalsChangeNothing) {
  GxDbCircle* circle = Circle({0, 0}, 5);
  GxDbLine* line = Line({0, 0}, {10, 0});
  GxDbLine* touching = Line({-10, 5}, {10, 5});
  struct Case {
    const char* name;
    GxDbEntity* entity;
    std::vector<GxDbEntity*> edges;
    CGePoint pick;
  };
  // The edges of the last case are created while the table is built, so they are already in the
  // block when each count is taken.
  const Case cases[] = {
      {"no edges", line, {}, {2, 0}},
      {"one touching point on a closed entity", circle, {touching}, {-5, 0}},
      {"picked exactly on the cut", line, {Line({4, -5}, {4, 5})}, {4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.edges);
    // Counted after the selection and before the call, so a piece left behind by a refused trim
    // would show.
    const std::size_t before = Live().size();
    EXPECT_FALSE(BlockTrimEntity(*model, *c.entity, c.pick));
    EXPECT_EQ(Live().size(), before);
    EXPECT_FALSE(c.entity->IsErased());
  }
}

// A not-erasable entity stays; its trimmed or extended replacement stands beside it,
// and undo and redo take only the replacement away and back.
TEST_F(TrimTest, ANotErasableEntityStaysBesideItsReplacement) {
  // Normally the trimmed line would leave two live entities; here the kept line, the edge and the
  // piece make three.
  GxDbLine* line = Line({0, 0}, {10, 0});
  line->flags |= gx::kEntNotErasable;
  GxDbLine* edge = Line({4, -5}, {4, 5});
  Select({edge});
  ASSERT_TRUE(BlockTrimEntity(*model, *line, {2, 0}));
  EXPECT_FALSE(line->IsErased());
  auto live = Live();
  ASSERT_EQ(live.size(), 3u);
  auto* piece = static_cast<GxDbLine*>(live[2]);
  ExpectNearPoint(piece->Start(), 4, 0);
  ExpectNearPoint(piece->End(), 10, 0);
  EXPECT_TRUE(piece->flags & gx::kEntNotErasable) << "the piece takes the old flags";
  ASSERT_TRUE(d.Undo().Undo());
  // Undo removes the piece alone; the line and the edge were there all along.
  EXPECT_EQ(Live().size(), 2u);
  EXPECT_FALSE(line->IsErased());
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(Live().size(), 3u);
  EXPECT_FALSE(line->IsErased()) << "redo leaves the kept entity in place";

  GxDbLine* shortLine = Line({0, 2}, {2, 2});
  shortLine->flags |= gx::kEntNotErasable;
  // The edge at x = 4 is still selected and crosses y = 2, so the end nearer the pick moves from
  // (2, 2) to (4, 2).
  ASSERT_TRUE(BlockExtendEntity(*model, *shortLine, {1.9, 2}, 0.1));
  EXPECT_FALSE(shortLine->IsErased());
  live = Live();
  // The three from the trim, the short line that stays and its longer copy.
  ASSERT_EQ(live.size(), 5u);
  auto* longer = static_cast<GxDbLine*>(live.back());
  ExpectNearPoint(longer->Start(), 0, 2);
  ExpectNearPoint(longer->End(), 4, 2);
}

TEST_F(TrimTest, OneUndoRestoresTheOriginalAndRemovesThePieces) {
  GxDbLine* line = Line({0, 0}, {10, 0});
  Select({Line({3, -5}, {3, 5}), Line({7, -5}, {7, 5})});
  ASSERT_TRUE(BlockTrimEntity(*model, *line, {5, 0}));
  ASSERT_EQ(Live().size(), 4u);
  // One step holding one explode-kind record naming the old and the new ids.
  const auto* group = d.Undo().Group(d.Undo().GroupCount() - 1);
  ASSERT_NE(group, nullptr);
  int explodeRecords = 0;
  for (const auto& r : *group) {
    if (r->kind != kUndoExplode) continue;
    ++explodeRecords;
    const auto& rec = static_cast<const CUndoExplode&>(*r);
    // One old id and two new ones let a single record swap the line for both pieces and back.
    EXPECT_EQ(rec.oldIds, std::vector<std::int64_t>{line->Id()});
    EXPECT_EQ(rec.newIds.size(), 2u);
  }
  EXPECT_EQ(explodeRecords, 1);
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_FALSE(line->IsErased());
  // The line and its two edges; redo erases the line and brings back two pieces, which makes four.
  EXPECT_EQ(Live().size(), 3u);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_TRUE(line->IsErased());
  EXPECT_EQ(Live().size(), 4u);
}

TEST_F(TrimTest, ExtendingALineGoesToTheNearestEdgeOnThePickedSide) {
  GxDbLine* line = Line({0, 0}, {10, 0});
  // On each side the farther edge is listed first, so taking the first hit instead of the nearest
  // would give -4 or 15.
  Select({Line({-4, -5}, {-4, 5}), Line({-2, -5}, {-2, 5}), Line({15, -5}, {15, 5}), Line({13, -5}, {13, 5})});
  ASSERT_TRUE(BlockExtendEntity(*model, *line, {9, 0}, 0.1));
  auto* longer = static_cast<GxDbLine*>(Live().back());
  ExpectNearPoint(longer->Start(), 0, 0);
  ExpectNearPoint(longer->End(), 13, 0);
  // The second call works on the replacement, because the first line is erased by now; the pick at
  // 1 is nearer the start, which moves to -2.
  ASSERT_TRUE(BlockExtendEntity(*model, *longer, {1, 0}, 0.1));
  auto* both = static_cast<GxDbLine*>(Live().back());
  ExpectNearPoint(both->Start(), -2, 0);
  ExpectNearPoint(both->End(), 13, 0);
}

TEST_F(TrimTest, AnArcPickedInItsFirstHalfExtendsItsStart) {
  GxDbArc* arc = Arc({0, 0}, 5, ge::kPi / 4, ge::kHalfPi);
  // The edge meets the full circle at about 25.84 and -25.84 degrees, both outside the arc from 45
  // to 135. Going on past the end, -25.84 is reached first and 25.84 last, so the latter is the
  // hit nearest the start.
  Select({Line({4.5, -10}, {4.5, 10})});
  ASSERT_TRUE(BlockExtendEntity(*model, *arc, arc->StartPoint(), 0.1));
  auto* longer = static_cast<GxDbArc*>(Live().back());
  ASSERT_EQ(longer->TypeCode(), gx::kTypeArc);
  const double reached = std::atan2(std::sqrt(25 - 4.5 * 4.5), 4.5);
  const double overlap = 1e-4 / 5;
  EXPECT_NEAR(longer->start, reached - overlap, 1e-9);
  // The end stays where it was (apart from the overlap).
  EXPECT_NEAR(longer->start + longer->sweep, 3 * ge::kPi / 4 + overlap, 1e-9);
}

TEST_F(TrimTest, PolylineExtendFollowsItsEndSegments) {
  GxDbPolyline* pl = Pline({{0, 0}, {10, 0}, {10, 10}});
  GxDbPolyline* closed = Pline({{0, 0}, {10, 0}, {10, 10}}, true);
  // The edge at y = 20 serves the end of the polyline and the one at x = -3 its start.
  Select({Line({-5, 20}, {15, 20}), Line({-3, -5}, {-3, 5})});
  EXPECT_FALSE(BlockExtendEntity(*model, *closed, {10, 8}, 0.5));
  EXPECT_FALSE(BlockExtendEntity(*model, *pl, {5, 5}, 0.5));  // near neither end segment
  // The pick is 0.2 beside the last segment, within the tolerance of 0.5, and 8 from the first, so
  // the end moves from (10, 10) to (10, 20).
  ASSERT_TRUE(BlockExtendEntity(*model, *pl, {10.2, 8}, 0.5));
  auto* longer = static_cast<GxDbPolyline*>(Live().back());
  ASSERT_EQ(longer->TypeCode(), gx::kTypePolyline);
  const auto pts = Points(*longer);
  // The end vertex is moved; no fourth vertex is added.
  ASSERT_EQ(pts.size(), 3u);
  ExpectNearPoint(pts.back(), 10, 20);
  // Now the pick is 0.1 from the first segment, and the start moves back to x = -3.
  ASSERT_TRUE(BlockExtendEntity(*model, *longer, {2, 0.1}, 0.5));
  ExpectNearPoint(Points(*static_cast<GxDbPolyline*>(Live().back())).front(), -3, 0);
}

}  // namespace
