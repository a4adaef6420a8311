/*
 * Checks BlockBreakEntity on each kind of curve by breaking real entities in the fixture's model
 * block. The tests build an entity through the fixture's helpers, break it at one or two points,
 * then read the returned pieces, the source's erased state and the number of live entities. Two
 * tests also look at the undo list, to show that a refused break records nothing and that one undo
 * step takes back a whole break.
 */
#include "engine/modify/break_entity.h"

#include <cmath>

#include "engine/database/drawing.h"
#include "engine/modify/modify_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

using BreakTest = ModifyTest;

TEST_F(BreakTest, ALineBrokenOffItsMiddleMeetsAtTheProjectedPoint) {
  GxDbLine* line = Line({0, 0}, {10, 0});
  // The point lies 0.05 off the line, inside the tolerance of 0.1, so both pieces must end at its
  // foot (4, 0) and not at the point itself.
  const CGePoint at{4, 0.05};
  std::vector<GxDbEntity*> pieces;
  ASSERT_TRUE(BlockBreakEntity(*model, *line, &at, 1, 0.1, &pieces));
  ASSERT_EQ(pieces.size(), 2u);
  ExpectNearPoint(static_cast<GxDbLine*>(pieces[0])->End(), 4, 0);
  ExpectNearPoint(static_cast<GxDbLine*>(pieces[1])->Start(), 4, 0);
  EXPECT_TRUE(line->IsErased());
}

TEST_F(BreakTest, PointsAtAnEndOrFarAwayChangeNothingAndLeaveNoUndoStep) {
  GxDbLine* line = Line({0, 0}, {10, 0});
  // Counted after the line is added, so that whatever its creation recorded is not taken for a
  // step of the refused breaks.
  const std::size_t steps = d.Undo().GroupCount();
  // The first point is on the line but is its end, so it would cut off nothing. The second is 3
  // units away against a tolerance of 0.1.
  const CGePoint atEnd{10, 0}, far{5, 3};
  EXPECT_FALSE(BlockBreakEntity(*model, *line, &atEnd, 1, 0.1));
  EXPECT_FALSE(BlockBreakEntity(*model, *line, &far, 1, 0.1));
  EXPECT_FALSE(line->IsErased());
  EXPECT_EQ(Live().size(), 1u);
  EXPECT_EQ(d.Undo().GroupCount(), steps);
}

TEST_F(BreakTest, ACircleBrokenAtTwoPointsBecomesTwoArcsCoveringIt) {
  GxDbCircle* circle = Circle({0, 0}, 5);
  // On this circle (0, 5) lies at angle pi/2 and (0, -5) at 3 pi/2. The first arc is the half turn
  // between them, and the second starts at 3 pi/2 and runs on through angle zero.
  const CGePoint at[2] = {{0, 5}, {0, -5}};
  std::vector<GxDbEntity*> pieces;
  ASSERT_TRUE(BlockBreakEntity(*model, *circle, at, 2, 0.1, &pieces));
  ASSERT_EQ(pieces.size(), 2u);
  auto* first = static_cast<GxDbArc*>(pieces[0]);
  auto* second = static_cast<GxDbArc*>(pieces[1]);
  EXPECT_NEAR(first->start, ge::kHalfPi, 1e-9);
  EXPECT_NEAR(first->sweep, ge::kPi, 1e-9);
  EXPECT_NEAR(second->start, 3 * ge::kHalfPi, 1e-9);
  EXPECT_NEAR(first->sweep + second->sweep, ge::k2Pi, 1e-5);
}

TEST_F(BreakTest, ACircleOrFullEllipseIsNotBrokenAtOnePoint) {
  GxDbCircle* circle = Circle({0, 0}, 5);
  GxDbEllipse* ellipse = Ellipse({0, 20}, 8, 4);
  const CGePoint onCircle{0, 5}, onEllipse{8, 20};
  std::vector<GxDbEntity*> pieces;
  EXPECT_FALSE(BlockBreakEntity(*model, *circle, &onCircle, 1, 0.1, &pieces));
  EXPECT_FALSE(BlockBreakEntity(*model, *ellipse, &onEllipse, 1, 0.1, &pieces));
  EXPECT_TRUE(pieces.empty());
  EXPECT_FALSE(circle->IsErased());
  EXPECT_FALSE(ellipse->IsErased());
  // A count of two, the originals, shows that a refused break leaves no stray piece in the block.
  EXPECT_EQ(model->CountEntities(), 2);
}

TEST_F(BreakTest, ACircleBrokenAtTwoVeryClosePointsKeepsOnlyTheLongArc) {
  GxDbCircle* circle = Circle({0, 0}, 5);
  // The points are 5e-5 radians apart, about 0.00025 units at radius 5. The short arc between them
  // is dropped and the long one, about 6.28314, is kept, so a true result can come with a single
  // piece.
  const CGePoint at[2] = {{5, 0}, {5 * std::cos(5e-5), 5 * std::sin(5e-5)}};
  std::vector<GxDbEntity*> pieces;
  ASSERT_TRUE(BlockBreakEntity(*model, *circle, at, 2, 0.1, &pieces));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_GT(static_cast<GxDbArc*>(pieces[0])->sweep, 6.28);
}

TEST_F(BreakTest, PolylinesBecomeStraightPieces) {
  auto* open = Add<GxDbPolyline>();
  // Only this vertex has a value other than zero. Both cuts, at 12 and 16, fall on the second
  // segment, so the first piece still covers the stretch that began with 0.4 and must come out
  // with zeros.
  open->AddVertex({0, 0}, 0.4);
  open->AddVertex({10, 0});
  open->AddVertex({20, 0});
  open->UpdateExtents();
  const CGePoint two[2] = {{12, 0}, {16, 0}};
  std::vector<GxDbEntity*> pieces;
  ASSERT_TRUE(BlockBreakEntity(*model, *open, two, 2, 0.1, &pieces));
  ASSERT_EQ(pieces.size(), 3u);
  for (GxDbEntity* p : pieces)
    for (const GxVertex* v = static_cast<GxDbPolyline*>(p)->First(); v; v = v->NextVertex()) EXPECT_EQ(v->value, 0.0);

  // A closed square: the piece holding the old start runs from the later break
  // point through the start to the earlier one.
  GxDbPolyline* square = Pline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  // The cuts lie on the bottom and right sides. The first piece is (5,0), (10,0), (10,5); the
  // second is (10,5), (10,10), (0,10), (0,0), (5,0), which puts the old start at index 3.
  const CGePoint cuts[2] = {{5, 0}, {10, 5}};
  ASSERT_TRUE(BlockBreakEntity(*model, *square, cuts, 2, 0.1, &pieces));
  // The vector still held three pieces from the break above, so a count of two shows that it is
  // refilled and not added to.
  ASSERT_EQ(pieces.size(), 2u);
  const auto wrap = Points(*static_cast<GxDbPolyline*>(pieces[1]));
  ASSERT_EQ(wrap.size(), 5u);
  ExpectNearPoint(wrap.front(), 10, 5);
  ExpectNearPoint(wrap[3], 0, 0);
  ExpectNearPoint(wrap.back(), 5, 0);
  EXPECT_FALSE(static_cast<GxDbPolyline*>(pieces[1])->IsClosed());

  // One break point on a closed outline gives no piece: it stays whole.
  GxDbPolyline* other = Pline({{0, 20}, {10, 20}, {10, 30}}, true);
  const CGePoint one{5, 20};
  EXPECT_FALSE(BlockBreakEntity(*model, *other, &one, 1, 0.1));
  EXPECT_FALSE(other->IsErased());
}

TEST_F(BreakTest, ANotErasableEntityStaysBesideItsPieces) {
  GxDbLine* line = Line({0, 0}, {10, 0});
  // With this flag the break still makes its pieces and only the erasing is left out, so three
  // entities are live afterwards.
  line->flags |= gx::kEntNotErasable;
  const CGePoint at{5, 0};
  std::vector<GxDbEntity*> pieces;
  ASSERT_TRUE(BlockBreakEntity(*model, *line, &at, 1, 0.1, &pieces));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_FALSE(line->IsErased());
  EXPECT_EQ(Live().size(), 3u);
  // A single undo has to remove both pieces together, which holds only if they were recorded in
  // one group.
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(Live().size(), 1u);
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(Live().size(), 3u);
  EXPECT_FALSE(line->IsErased()) << "redo leaves the kept entity in place";
}

TEST_F(BreakTest, ArcsAndEllipsesKeepTheirDirection) {
  GxDbArc* arc = Arc({0, 0}, 5, ge::kPi, -ge::kPi);  // clockwise over the top
  // The top is halfway along the clockwise half turn, so each piece sweeps -pi/2. A positive sweep
  // would mean that a piece had been turned round.
  const CGePoint top{0, 5};
  std::vector<GxDbEntity*> pieces;
  ASSERT_TRUE(BlockBreakEntity(*model, *arc, &top, 1, 0.1, &pieces));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_NEAR(static_cast<GxDbArc*>(pieces[0])->sweep, -ge::kHalfPi, 1e-9);
  EXPECT_NEAR(static_cast<GxDbArc*>(pieces[1])->sweep, -ge::kHalfPi, 1e-9);

  GxDbEllipse* ellipse = Ellipse({0, 20}, 6, 3);
  // The cuts are the two ends of the long axis, half a turn apart. Both sweeps must be positive
  // and add up to a full turn, so the pieces neither overlap nor leave a gap.
  const CGePoint at[2] = {{6, 20}, {-6, 20}};
  ASSERT_TRUE(BlockBreakEntity(*model, *ellipse, at, 2, 0.1, &pieces));
  ASSERT_EQ(pieces.size(), 2u);
  double total = 0;
  for (GxDbEntity* p : pieces) {
    // The type is checked first because the casts below are unchecked.
    ASSERT_EQ(p->TypeCode(), gx::kTypeEllipse);
    EXPECT_GT(static_cast<GxDbEllipse*>(p)->sweep, 0.0);
    total += static_cast<GxDbEllipse*>(p)->sweep;
  }
  EXPECT_NEAR(total, ge::k2Pi, 1e-3);
}

}  // namespace
