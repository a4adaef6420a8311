/*
 * Checks the line entity against stored record fixtures, painted points, event and undo counts,
 * and coordinates worked out by hand. Tests usually build a line through the fixture's helper,
 * change it, then read back its public fields or the document and model that the base fixture
 * supplies. Two parameterised suites run from tables: one loads records of older layouts, the
 * other applies a single change and counts what it reports. Several tests carry one line or snap
 * query through successive steps, so later expected values depend on the earlier statements
 * staying in order.
 */
#include "engine/entities/line.h"

#include <cmath>

#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_test_support.h"
#include "shared/geometry/ge_constants.h"

namespace {

class LineTest : public EntityTest {
 protected:
  // Sets all four coordinates at once through the raw geometry buffer, whose order is start x,
  // start y, end x, end y: four doubles, matching the 32 bytes of kGeomSize. The extents are
  // refreshed here so that tests start with a box that fits the new points.
  GxDbLine* NewLine(CGePoint a, CGePoint b) {
    auto* l = Add<GxDbLine>();
    l->SetGeom(std::array<double, 4>{a.x, a.y, b.x, b.y}.data());
    l->UpdateExtents();
    return l;
  }
};

// Constrain query that reports the modifier as held; the Grips test registers it after its free
// drag.
bool ControlDown() { return true; }

// Compares saved bytes with stored records, so a change in field order, size or default value
// fails here. A fresh line is expected to run from (0,0) to (1,0), not to be a zero-length point.
TEST_F(LineTest, NewLineWritesGoldenRecord) {
  auto* l = Add<GxDbLine>();
  EXPECT_EQ(l->Start(), (CGePoint{0, 0}));
  EXPECT_EQ(l->End(), (CGePoint{1, 0}));
  EXPECT_EQ(OwnRecord(*l), LoadRecordFixture("line_new_v157.rec").bytes);

  auto* full = NewLine({1, 2}, {3, 4});
  full->startZ = 5;
  full->endZ = 6;
  full->startWidth = 0.5;
  EXPECT_EQ(OwnRecord(*full), LoadRecordFixture("line_full_v157.rec").bytes);
}

// The elevation is checked against the entity's own z, which is separate from the two end Z
// values.
struct OldLineCase {
  const char* file;
  CGePoint start, end;
  double startZ, endZ, startWidth, endWidth, elevation;
};

class LineOldLayoutTest : public LineTest, public ::testing::WithParamInterface<OldLineCase> {};

TEST_P(LineOldLayoutTest, Loads) {
  const OldLineCase& c = GetParam();
  auto* l = dynamic_cast<GxDbLine*>(LoadFixture(gx::kTypeLine, c.file));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Start(), c.start);
  EXPECT_EQ(l->End(), c.end);
  EXPECT_EQ(l->startZ, c.startZ);
  EXPECT_EQ(l->endZ, c.endZ);
  EXPECT_EQ(l->startWidth, c.startWidth);
  EXPECT_EQ(l->endWidth, c.endWidth);
  EXPECT_EQ(l->z, c.elevation);
  EXPECT_EQ(l->arrowStyle[0], nullptr);
}

// Fields a layout does not supply must come out as 0. The v053 row has an elevation of 7.5 but
// zero end Z values, v100 to v143 give end Z values without widths, and v144 gives all of them.
INSTANTIATE_TEST_SUITE_P(Versions, LineOldLayoutTest,
                         ::testing::Values(OldLineCase{"line_v053.rec", {1, 2}, {3, 4}, 0, 0, 0, 0, 7.5},
                                           OldLineCase{"line_v100.rec", {1, 2}, {3, 4}, 5, 6, 0, 0, 0},
                                           OldLineCase{"line_v111.rec", {1, 2}, {3, 4}, 5, 6, 0, 0, 0},
                                           OldLineCase{"line_v143.rec", {1, 2}, {3, 4}, 5, 6, 0, 0, 0},
                                           OldLineCase{"line_v144.rec", {1, 2}, {3, 4}, 5, 6, 0.25, 0.75, 2.5}));

// A load that fails must yield null, not a partly filled line.
TEST_F(LineTest, UnresolvedArrowStyleOrShortRecordFailsTheLoad) {
  EXPECT_EQ(LoadFixture(gx::kTypeLine, "line_v143_bad_arrow.rec", false), nullptr);
  EXPECT_EQ(LoadFixture(gx::kTypeLine, "line_short.rec", false), nullptr);
}

// The second line lives in the same document, so the style read back must be the very same object,
// and the unset start arrow must stay null.
TEST_F(LineTest, ArrowStylesSurviveARoundTripById) {
  auto* style = d.DimStyles().Add(u"Arrows");
  ASSERT_NE(style, nullptr);
  auto* l = NewLine({0, 0}, {10, 0});
  l->SetArrowStyle(1, style);
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(l->SaveData(out));
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  auto* back = Add<GxDbLine>();
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(back->LoadData(in));
  EXPECT_EQ(back->arrowStyle[0], nullptr);
  EXPECT_EQ(back->arrowStyle[1], style);
}

// Start width 0 and end width 2 collapse the outline to a triangle: the start point, then half the
// width to each side of the end, (4,1) and (4,-1). The arrow style must have no effect here: there
// is one run, and the first point stays at (0,0) with no setback.
TEST_F(LineTest, WidthOutlineTessellatesWithoutArrows) {
  auto* l = NewLine({0, 0}, {4, 0});
  l->SetEndWidth(2);
  l->SetArrowStyle(0, static_cast<GxDbDimStyle*>(d.DimStyles().First()));
  for (bool solid : {false, true}) {
    l->SetSolid(solid);
    GxPaintBuf buf(64, 8);
    l->Tessellate(buf);
    ASSERT_EQ(buf.runCount, 1);
    EXPECT_EQ(buf.runs[0].flags, solid ? 23 : 1);
    ASSERT_EQ(buf.runs[0].count, 3);
    EXPECT_EQ(buf.points[0], (CGePoint{0, 0}));
    EXPECT_NEAR(buf.points[1].x, 4, 1e-12);
    EXPECT_NEAR(buf.points[1].y, 1, 1e-12);
    EXPECT_NEAR(buf.points[2].y, -1, 1e-12);
    EXPECT_EQ(buf.ownOutline, 1);
  }
  // The extents must cover the width as well as the axis, hence y from -1 to 1.
  l->UpdateExtents();
  EXPECT_EQ(l->extents, (GxExtents{0, -1, 4, 1}));
}

// The setback is arrow size times overall scale, 2 * 0.5 = 1, so the drawn segment begins at x =
// 1. The end has no style and stays at 10. More than one run is allowed, because a registered
// shape builder may add an arrowhead.
TEST_F(LineTest, ArrowStyleShortensThePlainSegment) {
  auto* style = d.DimStyles().Add(u"Closed");
  style->arrow1 = 0;  // closed filled: full arrow size
  style->arrowSize = 2;
  style->overallScale = 0.5;
  auto* l = NewLine({0, 0}, {10, 0});
  l->SetArrowStyle(0, style);
  GxPaintBuf buf(64, 8);
  l->Tessellate(buf);
  ASSERT_GE(buf.runCount, 1);
  EXPECT_NEAR(buf.points[0].x, 1, 1e-12);
  EXPECT_NEAR(buf.points[1].x, 10, 1e-12);
}

// Each row: a change, whether it is accepted, and the events and undo records it makes.
struct LineSetterCase {
  const char* name;
  bool (*change)(GxDbLine& l);
  bool accepted;
  // Also the expected number of undo records; the test compares both counts with it.
  int events;
};

// Each row starts from a line (0,0) to (10,0), and the count is the number of values that really
// differ. Moving the start to (0,1) changes only y, so 1; length 5 changes only the end x, so 1; a
// quarter turn takes the end from (10,0) to (0,10), so 2.
const LineSetterCase kSetterCases[] = {
    {"XStart", [](GxDbLine& l) { return l.SetXStart(1); }, true, 1},
    {"XStartUnchanged", [](GxDbLine& l) { return l.SetXStart(0); }, false, 0},
    {"ZEnd", [](GxDbLine& l) { return l.SetZEnd(3); }, true, 1},
    {"NegativeWidth", [](GxDbLine& l) { return l.SetStartWidth(-1); }, false, 0},
    {"Width", [](GxDbLine& l) { return l.SetEndWidth(0.5); }, true, 1},
    {"StartPointBoth", [](GxDbLine& l) { return l.SetStart({1, 1}); }, true, 2},
    {"StartPointOne", [](GxDbLine& l) { return l.SetStart({0, 1}); }, true, 1},
    {"Points", [](GxDbLine& l) { return l.SetPoints({1, 1}, {2, 2}); }, true, 4},
    {"LengthZero", [](GxDbLine& l) { return l.SetLength(0); }, false, 0},
    {"LengthNegative", [](GxDbLine& l) { return l.SetLength(-2); }, false, 0},
    {"LengthSame", [](GxDbLine& l) { return l.SetLength(10); }, false, 0},
    {"Length", [](GxDbLine& l) { return l.SetLength(5); }, true, 1},
    {"AngleSame", [](GxDbLine& l) { return l.SetAngle(0); }, false, 0},
    {"AngleQuarter", [](GxDbLine& l) { return l.SetAngle(ge::kHalfPi); }, true, 2},
    {"Solid", [](GxDbLine& l) { return l.SetSolid(true); }, true, 1},
};

class LineSetterTest : public LineTest, public ::testing::WithParamInterface<LineSetterCase> {};

// A refused change must leave neither an event nor an undo record, and an accepted one makes
// exactly one record per event.
TEST_P(LineSetterTest, ReportsAndRecordsUndo) {
  const LineSetterCase& c = GetParam();
  auto* l = NewLine({0, 0}, {10, 0});
  bool result = false;
  auto [events, records] = Count([&] { result = c.change(*l); });
  EXPECT_EQ(result, c.accepted);
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(records, c.events);
}

// The row name becomes part of the test name, so it must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Setters, LineSetterTest, ::testing::ValuesIn(kSetterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Moving by (2,3) changes all four coordinates, yet a single undo must restore them together and a
// single redo must bring them back.
TEST_F(LineTest, UndoRestoresTheGeometryThroughTheSetters) {
  auto* l = NewLine({0, 0}, {10, 0});
  Count([&] { l->Move({2, 3}); });
  EXPECT_EQ(l->Start(), (CGePoint{2, 3}));
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(l->Start(), (CGePoint{0, 0}));
  EXPECT_EQ(l->End(), (CGePoint{10, 0}));
  ASSERT_TRUE(d.Undo().Redo());
  EXPECT_EQ(l->End(), (CGePoint{12, 3}));
}

TEST_F(LineTest, SuspendedReportsStoreSilently) {
  auto* l = NewLine({0, 0}, {10, 0});
  // Cleared first, so that the last check shows whether the setter itself marked the line as
  // changed.
  l->flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  model->reportsSuspended = 1;
  auto [events, records] = Count([&] { l->SetXEnd(4); });
  model->reportsSuspended = 0;
  EXPECT_EQ(l->x2, 4);
  EXPECT_EQ(events, 0);
  EXPECT_EQ(records, 0);
  EXPECT_FALSE(l->flags & gx::kEntChanged);
}

TEST_F(LineTest, PropertyTable) {
  auto* l = NewLine({1, 2}, {4, 6});
  // Valid rows are 0 to 16, so row 17 is refused below.
  EXPECT_EQ(l->GetPropCount(), 17);
  GxPropRow row;
  ASSERT_TRUE(l->GetPropRow(10, row));
  EXPECT_EQ(row.id, 5141);
  EXPECT_FALSE(l->GetPropRow(17, row));
  GxPropRowInfo info;
  ASSERT_TRUE(l->GetRowInfo(14, info));
  EXPECT_TRUE(info.flags & kPropRowReadOnly);  // no widths yet
  ASSERT_TRUE(l->GetRowInfo(15, info));
  // The list opens with 0 for no style, followed by one entry per dimension style.
  EXPECT_EQ(info.values.front(), 0);
  EXPECT_EQ(info.values.size(), 1 + d.DimStyles().Count());

  GxPropValue v;
  ASSERT_EQ(l->GetProp(5141, v), 1);
  // The length: sides of 3 and 4 give 5.
  EXPECT_DOUBLE_EQ(v.d, 5.0);
  ASSERT_EQ(l->GetProp(5138, v), 1);
  EXPECT_EQ(v.d, 4.0);
  EXPECT_EQ(l->GetProp(5150, v), 0);
  // Deltas are refused as values but work as text.
  EXPECT_EQ(l->SetProp(5137, GxPropValue::Double(5)), 0);
  EXPECT_TRUE(l->PropFromText(5137, u"5"));
  // The text sets the x delta by moving the end: start x 1 plus 5 gives 6.
  EXPECT_EQ(l->x2, 6.0);
  std::u16string text;
  ASSERT_TRUE(l->PropToText(5131, text));
  EXPECT_EQ(text, u"1.0");
  EXPECT_FALSE(l->PropToText(5003, text));
  // Arrow styles: a handle that is no dimension style is refused, a name is looked up.
  EXPECT_EQ(l->SetProp(5142, GxPropValue::Ref(123456)), 0);
  EXPECT_EQ(l->SetProp(5142, GxPropValue::Str(u"no such style")), 0);
  const auto* first = static_cast<GxDbDimStyle*>(d.DimStyles().First());
  EXPECT_EQ(l->SetProp(5142, GxPropValue::Str(first->Name())), 1);
  EXPECT_EQ(l->arrowStyle[0], first);
  EXPECT_EQ(l->SetProp(5143, GxPropValue::Double(1)), 0);
}

TEST_F(LineTest, ArrowStyleChangeUndoesToNone) {
  auto* l = NewLine({0, 0}, {10, 0});
  auto [events, records] = Count([&] { l->SetProp(5142, GxPropValue::Ref(d.DimStyles().First()->Id())); });
  EXPECT_EQ(events, 1);
  EXPECT_EQ(records, 1);
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_EQ(l->arrowStyle[0], nullptr);
}

// At (9.5,0.2) the nearest point on the line is 0.2 away and the end point about 0.54, but the end
// point wins because it lies inside the aperture of 1. At (5,0.2) both ends are out of reach, so
// the nearest point is taken.
TEST_F(LineTest, EndpointWithinApertureBeatsNearerNearestPoint) {
  auto* l = NewLine({0, 0}, {10, 0});
  GxOsnapQuery q;
  q.modes = 2 | 16;
  q.cursor = {9.5, 0.2};
  q.aperture = 1.0;
  ASSERT_TRUE(l->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 2u);
  EXPECT_EQ(q.point, (CGePoint{10, 0}));

  q.cursor = {5, 0.2};
  ASSERT_TRUE(l->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 16u);
  EXPECT_EQ(q.point, (CGePoint{5, 0}));
}

TEST_F(LineTest, PerpendicularSnap) {
  auto* l = NewLine({0, 0}, {10, 0});
  GxOsnapQuery q;
  q.modes = 64;
  q.cursor = {3, 1};
  q.hasFrom = 1;
  q.from = {4, 0.00005};  // on the line within 1e-4: no candidate
  EXPECT_FALSE(l->GetSnapPoints(q));
  q.from = {4, 5};
  // The foot of the perpendicular from (4,5) is (4,0), whatever the cursor's x.
  ASSERT_TRUE(l->GetSnapPoints(q));
  EXPECT_EQ(q.kind, 64u);
  EXPECT_NEAR(q.point.x, 4, 1e-12);
  EXPECT_NEAR(q.point.y, 0, 1e-12);
  q.hasFrom = 0;
  q.deferred = nullptr;
  // With no from point there is no foot to compute: the call returns false but leaves the line in
  // the deferred field for the caller.
  EXPECT_FALSE(l->GetSnapPoints(q));
  EXPECT_EQ(q.deferred, l);
  EXPECT_EQ(q.kind, 64u);
}

TEST_F(LineTest, Grips) {
  auto* l = NewLine({0, 0}, {10, 0});
  GxGrip g;
  ASSERT_TRUE(l->GetGrip(2, g));
  EXPECT_EQ(g.point, (CGePoint{5, 0}));
  EXPECT_FALSE(l->GetGrip(3, g));

  // Free: the midpoint drags the whole line.
  ASSERT_TRUE(l->PutGrip(2, {7, 3}, 0, 0));
  EXPECT_EQ(l->Start(), (CGePoint{2, 3}));
  // Control held: only the perpendicular part counts, the line moves parallel to itself.
  RegisterConstrainQuery(&ControlDown);
  // The midpoint is now (7,3), so the drag is (93,2). Only its part across the horizontal line
  // counts, (0,2), which takes the start from (2,3) to (2,5).
  ASSERT_TRUE(l->PutGrip(2, {100, 5}, 0, 0));
  EXPECT_NEAR(l->x1, 2, 1e-12);
  EXPECT_NEAR(l->y1, 5, 1e-12);
  // End grip constrained: slides along the line.
  ASSERT_TRUE(l->PutGrip(1, {20, 40}, 0, 0));
  // The target (20,40) is projected onto the line at y = 5, giving (20,5).
  EXPECT_NEAR(l->x2, 20, 1e-12);
  EXPECT_NEAR(l->y2, 5, 1e-12);
  EXPECT_FALSE(l->PutGrip(3, {0, 0}, 0, 0));
}

TEST_F(LineTest, GripLabelUsesPrecisionAndAngleUnit) {
  auto* l = NewLine({0, 0}, {0, 2.5});
  d.linearPrec = 2;
  d.angleUnit = kAngleDegrees;
  std::u16string text;
  ASSERT_TRUE(l->GetGripLabel(1, text));
  // Trailing zeros are dropped: 2.5 at two decimals is not shown as 2.50.
  EXPECT_EQ(text, u"L=2.5 A=90");
  d.linearPrec = 0;
  d.angleUnit = kAngleRadians;
  d.anglePrec = 2;
  ASSERT_TRUE(l->GetGripLabel(0, text));
  // With no decimals 2.5 rounds up to 3, not to the even 2.
  EXPECT_EQ(text, u"L=3 A=1.57r");
  EXPECT_FALSE(l->GetGripLabel(2, text));
}

// Facing along +x, right is -y, so distance 1 puts the copy at y = -1. A null target adds the copy
// to the line's own block, and a locked line makes none.
TEST_F(LineTest, OffsetGoesRightForPositiveDistance) {
  auto* l = NewLine({0, 0}, {10, 0});
  l->startWidth = 1;
  l->SetColor(gx::PaletteColor(3));
  ASSERT_EQ(l->Offset(1, nullptr), 1);
  auto* copy = dynamic_cast<GxDbLine*>(model->LastEntity());
  ASSERT_NE(copy, l);
  EXPECT_EQ(copy->Start(), (CGePoint{0, -1}));
  EXPECT_NEAR(copy->x2, 10, 1e-12);
  EXPECT_NEAR(copy->y2, -1, 1e-12);
  EXPECT_EQ(copy->color, gx::PaletteColor(3));
  EXPECT_EQ(copy->startWidth, 0);  // widths are not copied
  l->flags |= gx::kEntLocked;
  EXPECT_EQ(l->Offset(1, nullptr), 0);
}

TEST_F(LineTest, SplitMakesEqualParts) {
  auto* l = NewLine({0, 0}, {9, 0});
  GxDbEntity* first = nullptr;
  EXPECT_EQ(l->Split(1, &first), 0);
  EXPECT_EQ(l->Split(1001, &first), 0);
  // Counts outside 2 to 1000 must add nothing to the block.
  EXPECT_EQ(model->CountEntities(), 1);
  ASSERT_EQ(l->Split(3, &first), 3);
  auto* p = dynamic_cast<GxDbLine*>(first);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Start(), (CGePoint{0, 0}));
  EXPECT_NEAR(p->x2, 3, 1e-12);
  // The source line stays: three parts plus the original make four.
  EXPECT_EQ(model->CountEntities(), 4);
}

TEST_F(LineTest, HitTest) {
  auto* l = NewLine({0, 0}, {10, 10});
  EXPECT_TRUE(l->HitRect({-1, -1, 11, 11}, false, false));  // window around it
  EXPECT_FALSE(l->HitRect({4, 4, 6, 6}, false, false));
  EXPECT_TRUE(l->HitRect({4, 4, 6, 6}, true, false));
  EXPECT_FALSE(l->HitRect({6, 0, 8, 2}, true, false));  // overlaps the box, misses the segment
  // A solid wide line is hit by a click inside its outline.
  l->SetStartWidth(4);
  l->SetEndWidth(4);
  l->SetSolid(true);
  l->UpdateExtents();
  // The outline reaches 2 to each side of the diagonal. This box lies about 0.7 off the axis and
  // touches neither axis nor edge, so only the inside test can find it.
  EXPECT_TRUE(l->HitRect({5.4, 4.4, 5.6, 4.6}, false, true));
  EXPECT_TRUE(l->HitTest({5.4, 4.4, 5.6, 4.6}, true, true));
}

TEST_F(LineTest, TrimAndNearestEnd) {
  auto* l = NewLine({0, 0}, {10, 0});
  int index = -1;
  // The distances are 1 from end to A, 3 from start to B, 11 from start to A and 13 from end to B.
  l->MoveEndToNearest({11, 0}, {-3, 0}, index);
  EXPECT_EQ(index, 0);  // end to A is the shortest of the four
  EXPECT_EQ(l->End(), (CGePoint{11, 0}));
  l->MoveNearerEnd({12, 0});
  EXPECT_EQ(l->End(), (CGePoint{12, 0}));
  // The fillet's tangent point on this line runs along its direction: the start moves.
  ASSERT_TRUE(l->TrimToFilletEnd({2, 0}, 0.0, {5, 5}, ge::kHalfPi));
  EXPECT_EQ(l->Start(), (CGePoint{2, 0}));
}

}  // namespace
