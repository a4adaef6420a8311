/*
 * Tests the exported entity functions through plain handles and checks the outcome on the engine
 * objects behind them. Each test builds its entities in the model block, calls one group of
 * exports, then compares return values, geometry, flags or list order. Most exports here answer 1
 * for done and 0 for refused, so the refusals are tested beside the successes. Many steps work on
 * the result of the step before, so reordering calls within a test changes the expected numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/api/block_api_test_fixture.h"
#include "engine/database/drawing.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/line.h"
#include "shared/geometry/ge_constants.h"

namespace {

class EntityExportsTest : public gx::test::BlockApiTest {
 protected:
  // Walks the block's list from its first entity until a null handle. The back of the result is
  // the top of the drawing order, as the draw order test shows.
  std::vector<GXHANDLE> Order() {
    std::vector<GXHANDLE> out;
    for (GXHANDLE e = gxBlockGetFirstEnt(Model()); e; e = gxBlockGetNextEnt(Model(), e)) out.push_back(e);
    return out;
  }
};

TEST_F(EntityExportsTest, TransformsAndAlignment) {
  GXHANDLE l = gxBlockAddLine(Model(), 1, 1, 3, 2);
  // The line (1, 1)-(3, 2) becomes (2, 0)-(4, 1). Scaling by 2 about (2, 0) then keeps the start
  // and takes the end to (6, 2), and mirroring in the x axis gives (6, -2).
  EXPECT_EQ(gxEntMove(l, 1, -1), 1);
  EXPECT_EQ(As<GxDbLine>(l)->Start(), CGePoint(2, 0));
  EXPECT_EQ(gxEntScale(l, 2, 0, 2), 1);
  EXPECT_EQ(As<GxDbLine>(l)->End(), CGePoint(6, 2));
  EXPECT_EQ(gxEntMirror(l, 0, 0, 1, 0), 1);
  EXPECT_EQ(As<GxDbLine>(l)->End(), CGePoint(6, -2));
  // A half turn about (2, 0) takes the end from (6, -2) to (-2, 2). The sine and cosine of a
  // rounded pi are not exact, hence the tolerance.
  EXPECT_EQ(gxEntRotate(l, 2, 0, ge::kPi), 1);
  EXPECT_NEAR(As<GxDbLine>(l)->End().x, -2, 1e-12);

  // Modes 1 to 4 bring the left, top, right and bottom edge to the given coordinate. Mode 5
  // centres the box on the point, 6 centres it in x only and 7 in y only: mode 6 with y = 5 leaves
  // the box at 0 to 2 in y.
  struct Case {
    int mode;
    double x, y;
    GxExtents want;
  };
  // The box of (0, 0)-(4, 2).
  for (const Case& c : {Case{1, 10, 0, {10, 0, 14, 2}}, Case{2, 0, 10, {0, 8, 4, 10}}, Case{3, 10, 0, {6, 0, 10, 2}},
                        Case{4, 0, 10, {0, 10, 4, 12}}, Case{5, 0, 0, {-2, -1, 2, 1}}, Case{6, 0, 5, {-2, 0, 2, 2}},
                        Case{7, 5, 0, {0, -1, 4, 1}}}) {
    GXHANDLE box = gxBlockAddLine(Model(), 0, 0, 4, 2);
    ASSERT_EQ(gxEntAlign(box, c.mode, c.x, c.y), 1) << c.mode;
    // The extents are read straight from the object below, so they must be brought up to date
    // after the move.
    gxEntUpdate(box);
    EXPECT_EQ(As(box)->extents, c.want) << c.mode;
  }
  GXHANDLE box = gxBlockAddLine(Model(), 0, 0, 4, 2);
  EXPECT_EQ(gxEntAlign(box, 8, 0, 0), 0);
  GXHANDLE dot = gxBlockAddPoint(Model(), 3, 3);
  EXPECT_EQ(gxEntAlign(dot, 1, 0, 0), 0);  // a box of size 0
}

TEST_F(EntityExportsTest, EraseHonoursTheNotErasableFlag) {
  GXHANDLE l = gxBlockAddLine(Model(), 0, 0, 1, 0);
  EXPECT_EQ(gxEntErase(l, 1), 1);
  EXPECT_EQ(gxPropGetBool(l, 5031), 1);
  // A second argument of 0 takes the erasure back, so the refusal below starts from an entity that
  // is present.
  EXPECT_EQ(gxEntErase(l, 0), 1);
  gxPropPutBool(l, 5032, 1);
  EXPECT_EQ(gxEntErase(l, 1), 0);
  EXPECT_FALSE(As(l)->IsErased());
}

TEST_F(EntityExportsTest, ExplodeSplitAndOffsetMakeTheirPiecesInTheBlock) {
  GXHANDLE p = Pline({{0, 0}, {10, 0}, {10, 10}});
  GXHANDLE after = gxBlockAddLine(Model(), 50, 50, 60, 60);
  EXPECT_EQ(gxEntExplode(p, 1, 1), 0);  // a plain polyline explodes only when the drawing says so
  EXPECT_FALSE(As(p)->IsErased());
  drawing->explodeSimplePline = 1;
  drawing->explodeBulgePline = 1;
  ASSERT_EQ(gxEntExplode(p, 1, 1), 1);
  EXPECT_TRUE(As(p)->IsErased());
  // Three vertices make two segments, and both pieces end up in the selection.
  EXPECT_EQ(model->Selection().count, 2);
  EXPECT_EQ(gxEntExplode(after, 0, 0), 0);  // a line has no parts
  // Having no parts is a plain 0 and leaves no error code behind.
  EXPECT_EQ(gxGetErrorCode(), 0);

  GXHANDLE c = gxBlockAddCircle(Model(), 0, 0, 5, 0);
  gxBlockAddLine(Model(), 100, 100, 101, 101);
  GXHANDLE first = gxEntSplit(c, 4, 0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(As(c)->IsErased());
  // The pieces take the circle's place in the drawing order.
  const std::vector<GXHANDLE> order = Order();
  auto at = std::find(order.begin(), order.end(), first);
  // Stops the test here if the piece is not listed, because the loop below dereferences from this
  // position.
  ASSERT_NE(at, order.end());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(As(*(at + i))->TypeCode(), gx::kTypeArc);
  // A split into one piece is refused with null, as is any split of a point below.
  EXPECT_EQ(gxEntSplit(after, 1, 0, 0), nullptr);
  EXPECT_EQ(gxEntSplit(gxBlockAddPoint(Model(), 0, 0), 2, 0, 0), nullptr);

  GXHANDLE base = gxBlockAddLine(Model(), 0, 0, 10, 0);
  ASSERT_EQ(gxEntOffset(base, 2), 1);
  // The export returns only 1, so the new line is fetched as the last entity of the block.
  GxDbLine* made = As<GxDbLine>(gxBlockGetLastEnt(Model()));
  EXPECT_EQ(made->Start(), CGePoint(0, -2));  // right of the direction
  GxDbTableRecord* locked = drawing->Layers().Add(u"Locked", gx::PaletteColor(1), nullptr, -1);
  gxPropPutHandle(base, 5020, LayerHandle(locked));
  // The lock is set directly on the layer record. The same call that worked above must now make
  // nothing.
  locked->flags |= gx::kLayerLocked;
  EXPECT_EQ(gxEntOffset(base, 2), 0);
}

TEST_F(EntityExportsTest, ReverseAndDrawOrder) {
  GXHANDLE a = gxBlockAddLine(Model(), 0, 0, 1, 0);
  GXHANDLE b = gxBlockAddLine(Model(), 0, 1, 1, 1);
  GXHANDLE c = gxBlockAddLine(Model(), 0, 2, 1, 2);
  EXPECT_EQ(gxEntReverse(a), 1);
  EXPECT_EQ(As<GxDbLine>(a)->Start(), CGePoint(1, 0));
  EXPECT_EQ(gxEntReverse(gxBlockAddPoint(Model(), 0, 0)), 0);
  // Erases the point added just above. The walk skips erased entities, so the lists below hold
  // only a, b and c.
  gxEntErase(gxBlockGetLastEnt(Model()), 1);

  // From a, b, c, moving a to the top puts it last: b, c, a.
  EXPECT_EQ(gxEntToTop(a), 1);
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{b, c, a}));
  EXPECT_EQ(gxEntToBottom(c), 1);
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{c, b, a}));
  // The first entity moves and the second stays as the reference: in c, b, a, c goes directly
  // after a, giving b, a, c.
  EXPECT_EQ(gxEntToAbove(c, a), 1);
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{b, a, c}));
  EXPECT_EQ(gxEntToUnder(b, c), 1);
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{a, b, c}));
  // Entities of different blocks never change lists.
  GxDbBlock* named = drawing->Blocks().AddNamed(u"Part");
  GXHANDLE elsewhere = gxBlockAddLine(gx::HandleOf(static_cast<CQvObject*>(named)), 0, 0, 1, 1);
  EXPECT_EQ(gxEntToAbove(a, elsewhere), 0);
  EXPECT_EQ(Order(), (std::vector<GXHANDLE>{a, b, c}));
  // Either entity's failed check reports.
  int notAnEntity = 0;
  // The address of a plain int stands for a handle that is no entity; it has to be detected and
  // reported, not used.
  EXPECT_EQ(gxEntToAbove(&notAnEntity, a), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  gxEntUpdate(a);  // error code 0
  EXPECT_EQ(gxEntToUnder(nullptr, a), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxEntToAbove(a, &notAnEntity), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

TEST_F(EntityExportsTest, GripsReadAndMove) {
  GXHANDLE l = gxBlockAddLine(Model(), 0, 0, 10, 0);
  double x = -1, y = -1;
  // Grip 1 of a line is its end point, so moving it below changes End().
  ASSERT_EQ(gxEntGetGrip(l, 1, &x, &y), 1);
  EXPECT_EQ(CGePoint(x, y), CGePoint(10, 0));
  ASSERT_EQ(gxEntPutGrip(l, 1, 10, 5), 1);
  EXPECT_EQ(As<GxDbLine>(l)->End(), CGePoint(10, 5));
  EXPECT_EQ(gxEntGetGrip(l, 99, &x, &y), 0);
}

TEST_F(EntityExportsTest, CommonPropertiesAndExtendedData) {
  GxDbTableRecord* layer = drawing->Layers().Add(u"Src", gx::PaletteColor(4), nullptr, -1);
  GXHANDLE source = gxBlockAddLine(Model(), 0, 0, 1, 0);
  gxPropPutHandle(source, 5020, LayerHandle(layer));
  As(source)->color = gx::PaletteColor(4);
  gxPropPutStr(source, 5045, u"from-source");
  gxPropPutInt(source, 5002, 42);
  GXHANDLE target = gxBlockAddCircle(Model(), 0, 0, 1, 0);
  // Selected before the copy, so that the check further down can show the copy keeps the target's
  // own selection flag.
  gxBlockSelectEnt(Model(), target, 1);
  ASSERT_EQ(gxEntCopyBase(target, source), 1);
  EXPECT_EQ(gxPropGetHandle(target, 5020), LayerHandle(layer));
  EXPECT_EQ(As(target)->color, gx::PaletteColor(4));
  EXPECT_EQ(std::u16string(gxPropGetStr(target, 5045)), u"from-source");
  // The 42 put on the source stays there; the copy does not carry the key over.
  EXPECT_EQ(As(target)->userKey, 0);
  EXPECT_TRUE(As(target)->flags & gx::kEntSelected);  // still in the selection list
  // A source without XData takes the target's away.
  GXHANDLE bare = gxBlockAddLine(Model(), 0, 0, 1, 1);
  ASSERT_EQ(gxEntCopyBase(target, bare), 1);
  EXPECT_EQ(As(target)->XData(), nullptr);
  EXPECT_FALSE(As(target)->flags & gx::kEntHasXData);

  EXPECT_EQ(gxEntXData(target, 7, 8, 16), 1);
  ASSERT_NE(As(target)->XData(), nullptr);
  EXPECT_EQ(As(target)->XData()->bytes.size(), 16u);
  // Each of these three calls spoils one argument of the good call above: the first number, a size
  // of zero, and a size that is too large.
  EXPECT_EQ(gxEntXData(target, 10001, 0, 16), 0);
  EXPECT_EQ(gxEntXData(target, 7, 8, 0), 0);
  EXPECT_EQ(gxEntXData(target, 7, 8, 128000001), 0);
}

TEST_F(EntityExportsTest, StylePutsLeaveAFinishedOutlineMeasured) {
  // A polyline with an arc, finished: its extents, length and area are up to date.
  GXHANDLE p = gxBlockAddPolyline(Model(), 0, 0, 0);
  // Three numbers per vertex: x, y and bulge. A bulge of 1 is a half circle, here from (4, 0) to
  // (4, 2), so the extents depend on the arc as well as on the vertices.
  const double xyBulge[] = {0, 0, 0, 4, 0, 1, 4, 2, 0};
  ASSERT_EQ(gxPlineAddVers(p, 3, xyBulge), 3);
  ASSERT_EQ(gxPlineEnd(p), 1);
  // The flag must be clear at the start, or the check after the style puts would prove nothing.
  ASSERT_FALSE(As(p)->flags & gx::kEntChanged);
  const GxExtents measured = As(p)->extents;
  // What the canvas puts on every contour it draws changes how it is drawn, not where.
  gxPropPutInt(p, 5004, 6);
  gxPropPutInt(p, 5023, -3);
  gxPropPutBool(p, 5008, 0);
  gxPropPutFloat(p, 5051, 0.0);
  EXPECT_FALSE(As(p)->flags & gx::kEntChanged) << "a style put sends the outline to be measured again";
  EXPECT_EQ(As(p)->lineweight, -3);
  EXPECT_EQ(As(p)->extents, measured);
  // A filled outline is drawn differently and is measured again.
  gxPropPutBool(p, 5008, 1);
  EXPECT_TRUE(As(p)->flags & gx::kEntChanged);
  gxEntUpdate(p);
  EXPECT_EQ(As(p)->extents, measured);
}

TEST_F(EntityExportsTest, PointsAndDistancesAlongCurves) {
  struct Case {
    const char* name;
    GXHANDLE entity;
    double distance;
    // When false, the export must return 0, and the loop never reads the expected point and angle.
    bool ok;
    CGePoint at;
    double angle;
  };
  GXHANDLE line = gxBlockAddLine(Model(), 0, 0, 0, 10);
  GXHANDLE circle = gxBlockAddCircle(Model(), 0, 0, 1, 0);
  GXHANDLE arc = gxBlockAddArc(Model(), 0, 0, 2, 0, -ge::kHalfPi);
  GXHANDLE pline = Pline({{0, 0}, {4, 0}, {4, 3}});
  // Distances run along the curve from its start, and the angle is the direction of travel. On the
  // arc of radius 2, distance 1 is 1 / 2 = 0.5 radians clockwise, so the point lies at -0.5 and
  // the direction is -0.5 - pi/2, raised by a full turn to be positive. The arc is about 3.14
  // long, so 3.2 fails; the unit circle is about 6.28 long, so 7 fails.
  const Case cases[] = {
      {"line", line, 4, true, {0, 4}, ge::kHalfPi},
      {"line past its end", line, 10.5, false, {}, 0},
      {"circle", circle, ge::kHalfPi, true, {0, 1}, ge::kPi},
      {"circle past its length", circle, 7, false, {}, 0},
      {"clockwise arc", arc, 1.0, true, {std::cos(-0.5) * 2, std::sin(-0.5) * 2}, ge::k2Pi - 0.5 - ge::kHalfPi},
      {"arc past its end", arc, 3.2, false, {}, 0},
      {"polyline", pline, 5, true, {4, 1}, ge::kHalfPi},
      {"negative", line, -1, false, {}, 0},
      {"point", gxBlockAddPoint(Model(), 0, 0), 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    double x = 0, y = 0, angle = 0;
    ASSERT_EQ(gxEntGetPoint(c.entity, c.distance, &x, &y, &angle), c.ok ? 1 : 0) << c.name;
    if (!c.ok) continue;
    EXPECT_NEAR(x, c.at.x, 1e-12) << c.name;
    EXPECT_NEAR(y, c.at.y, 1e-12) << c.name;
    EXPECT_NEAR(angle, c.angle, 1e-12) << c.name;
  }
  // A rectangle walks its own outline: every point lies on one of its edges, and
  // past the perimeter there is none.
  GXHANDLE rect = gxBlockAddRect2(Model(), 0, 0, 4, 2, 0, 0);
  for (double d : {0.0, 1.0, 4.5, 7.0, 11.5}) {
    // Starting at -1 puts the point off the outline, so outputs that were not written fail the
    // check.
    double x = -1, y = -1, angle = 0;
    ASSERT_EQ(gxEntGetPoint(rect, d, &x, &y, &angle), 1) << d;
    const bool onEdge = std::fabs(x) < 1e-9 || std::fabs(x - 4) < 1e-9 || std::fabs(y) < 1e-9 || std::fabs(y - 2) < 1e-9;
    EXPECT_TRUE(onEdge && x > -1e-9 && x < 4 + 1e-9 && y > -1e-9 && y < 2 + 1e-9) << d << ": " << x << ", " << y;
  }
  double rx = 0, ry = 0;
  // The perimeter is 2 * (4 + 2) = 12, so 11.5 above still has a point and 12.5 has none.
  EXPECT_EQ(gxEntGetPoint(rect, 12.5, &rx, &ry, nullptr), 0);

  double nx = 0, ny = 0, along = 0;
  // The nearest point to (3, 4) on the vertical line is (0, 4): 3 away and 4 along.
  EXPECT_NEAR(gxEntGetDist(line, 3, 4, &nx, &ny, &along), 3.0, 1e-12);
  EXPECT_NEAR(nx, 0.0, 1e-12);
  EXPECT_NEAR(ny, 4.0, 1e-12);
  EXPECT_NEAR(along, 4.0, 1e-12);
  EXPECT_NEAR(gxEntGetDist(gx::HandleOf(circle), 0, 3, nullptr, &ny, nullptr), 2.0, 1e-12);
  EXPECT_NEAR(ny, 1.0, 1e-12);
  // Nearest to (6, 2) is (4, 2) on the second segment: 2 away, and 4 + 2 = 6 along. Outputs that
  // are not wanted may be null.
  EXPECT_NEAR(gxEntGetDist(pline, 6, 2, nullptr, nullptr, &along), 2.0, 1e-12);
  EXPECT_NEAR(along, 6.0, 1e-12);
  // A point is no curve. The answer is -1 because 0 is a real distance.
  EXPECT_EQ(gxEntGetDist(gxBlockAddPoint(Model(), 0, 0), 0, 0, nullptr, nullptr, nullptr), -1.0);
  EXPECT_EQ(gxEntCrossEnt(), 0);
  EXPECT_EQ(gxEntContainEnt(), 0);
}

TEST_F(EntityExportsTest, JumpLengthSumsTheCentresOfTheLayersEntities) {
  GxDbTableRecord* layer = drawing->Layers().Add(u"Jumps", gx::PaletteColor(2), nullptr, -1);
  GXHANDLE first = gxBlockAddCircle(Model(), 0, 0, 1, 0);
  gxPropPutHandle(first, 5020, LayerHandle(layer));
  // A single entity leaves nothing to jump to, so the length is 0.
  EXPECT_EQ(gxBlockGetJumpsLen(Model(), LayerHandle(layer), nullptr), 0.0);
  GXHANDLE second = gxBlockAddCircle(Model(), 3, 4, 1, 0);
  gxPropPutHandle(second, 5020, LayerHandle(layer));
  gxBlockAddCircle(Model(), 100, 100, 1, 0);  // another layer
  // From centre (0, 0) to (3, 4) is 5; the circle at (100, 100) does not count.
  EXPECT_NEAR(gxBlockGetJumpsLen(Model(), LayerHandle(layer), nullptr), 5.0, 1e-12);
  int notALayer = 0;
  EXPECT_EQ(gxBlockGetJumpsLen(Model(), &notALayer, nullptr), 0.0);
  // A null layer is accepted here, while a handle that is no layer is refused.
  EXPECT_EQ(gxBlockSortTSP(Model(), nullptr), 1);
  EXPECT_EQ(gxBlockSortTSP(Model(), &notALayer), 0);
}

}  // namespace
