/*
 * Runs the block's add exports against a real model space and checks what each leaves behind: the
 * entity's fields, the entity-added events counted by the fixture, and the kinds of undo record in
 * the drawing's newest work. Vertices added with a null polyline handle collect in one pending
 * list shared by the whole interface, and the next polyline or spline add takes that list and
 * empties it, so the order of calls within a test matters. Adds whose undo records are compared
 * run inside one open group, which is then read back as a whole. The remaining tests cover refused
 * input, tangent lines, cloning into a second drawing and replacing nearly round ellipses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/api/block_api_test_fixture.h"
#include "engine/database/drawing.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/line.h"
#include "engine/entities/point.h"
#include "engine/entities/xline.h"
#include "shared/geometry/ge_constants.h"

namespace {

using gx::test::gAddedEntities;
using gx::test::gAddedEvents;

class BlockAddTest : public gx::test::BlockApiTest {};

// The operator program shows a contour this way: an empty polyline, its vertices,
// the end, then layer and link text by property. One announcement, after the end.
TEST_F(BlockAddTest, ContourBuiltVertexByVertexIsAnnouncedOnceWithLayerAndXData) {
  GxDbTableRecord* layer = drawing->Layers().Add(u"Cut", gx::PaletteColor(1), nullptr, -1);
  ASSERT_NE(layer, nullptr);
  // The open group gathers the records of the whole build, so one comparison after EndGroup shows
  // that the vertices added none.
  drawing->Undo().BeginGroup();
  // The third argument closes the polyline. With no pending vertices it starts empty, and its
  // announcement waits for gxPlineEnd.
  GXHANDLE p = gxBlockAddPolyline(Model(), 0, 1, 0);
  ASSERT_NE(p, nullptr);
  for (const CGePoint& at : {CGePoint{0, 0}, CGePoint{10, 0}, CGePoint{10, 5}, CGePoint{0, 5}})
    ASSERT_NE(gxPlineAddVer(p, nullptr, at.x, at.y), nullptr);
  EXPECT_EQ(gAddedEvents, 0);
  EXPECT_EQ(gxPlineEnd(p), 1);
  EXPECT_EQ(gxPlineEnd(p), 1);  // a second end announces nothing more
  drawing->Undo().EndGroup();
  EXPECT_EQ(gAddedEvents, 1);
  EXPECT_EQ(gAddedEntities.front(), p);
  EXPECT_EQ(UndoKinds(0), std::vector<int>{kUndoAddEntity});  // the vertices made no steps of their own

  EXPECT_EQ(gxPropPutHandle(p, 5020, LayerHandle(layer)), 1);
  EXPECT_EQ(gxPropGetHandle(p, 5020), LayerHandle(layer));
  EXPECT_EQ(gxPropPutStr(p, 5045, u"contour-17"), 1);
  EXPECT_EQ(std::u16string(gxPropGetStr(p, 5045)), u"contour-17");

  // Back out as plain polylines: one closed outline of four corners comes out
  // open with its first point repeated.
  ASSERT_EQ(gxExpEntity(p, 1), 1);
  ASSERT_EQ(gxExpGetPline(0), 5);
  // The first pair starts at -1, a value no corner has, so a read that wrote nothing could not
  // pass as the point (0, 0).
  double x = -1, y = -1, lastX = 0, lastY = 0;
  ASSERT_EQ(gxExpGetVertex(&x, &y), 1);
  // Each read overwrites the same pair, so after four reads it holds the fifth point, which must
  // be (0, 0) again.
  for (int i = 1; i < 5; ++i) ASSERT_EQ(gxExpGetVertex(&lastX, &lastY), 1);
  EXPECT_EQ(CGePoint(lastX, lastY), CGePoint(x, y));
  EXPECT_EQ(gxExpGetPline(0), 0);
}

TEST_F(BlockAddTest, PendingVerticesMakeThePolylineAndAreEmptiedWhateverHappens) {
  // A null polyline handle sends the vertex to the pending list instead of to an entity.
  gxPlineAddVer(nullptr, nullptr, 0, 0);
  gxPlineAddVer(nullptr, nullptr, 1, 0);
  gxPlineAddVer(nullptr, nullptr, 1, 1);
  GXHANDLE p = gxBlockAddPolyline(Model(), 0, 0, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(As<GxDbPolyline>(p)->Count(), 3u);
  // A polyline made from pending vertices is announced by the add itself, without a call of
  // gxPlineEnd.
  EXPECT_EQ(gAddedEvents, 1);

  // The clear request empties the list; a bad block empties it too.
  gxPlineAddVer(nullptr, nullptr, 5, 5);
  // The handle value 1 is a mark, not a pointer: together with the point (0, 0) it asks for the
  // list to be cleared, and the call returns null.
  EXPECT_EQ(gxPlineAddVer(nullptr, reinterpret_cast<GXHANDLE>(1), 0, 0), nullptr);
  EXPECT_EQ(gx::PendingVertices().Count(), 0u);
  gxPlineAddVer(nullptr, nullptr, 5, 5);
  gxPlineAddVer(nullptr, nullptr, 6, 6);
  // The address of a local int is not null but belongs to no block, so the refusal has to come
  // from the handle check, which reports code 1.
  int notABlock = 0;
  EXPECT_EQ(gxBlockAddPolyline(&notABlock, 0, 0, 0), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gx::PendingVertices().Count(), 0u);
}

TEST_F(BlockAddTest, PendingVertexInsertsOnlyAfterALivePendingVertex) {
  GXHANDLE other = Pline({{0, 0}, {1, 1}});  // made first: an add empties the pending list
  GXHANDLE first = gxPlineAddVer(nullptr, nullptr, 0, 0);
  gxPlineAddVer(nullptr, nullptr, 10, 0);
  ASSERT_NE(first, nullptr);
  // Giving the first vertex as the position puts the new one straight after it, so the x values
  // run 0, 5, 10 and not 0, 10, 5.
  GXHANDLE inserted = gxPlineAddVer2(nullptr, first, 5, 1, 0.5, 0, 0);
  ASSERT_NE(inserted, nullptr);
  EXPECT_EQ(As<GxVertex>(first)->NextVertex(), As<GxVertex>(inserted));

  // Refused, the list untouched: an event record, a made-up pointer, the clear
  // mark with a point, and a vertex of a real polyline.
  int madeUp = 0;
  GXHANDLE eventRecord = gxEventSetProc(105, nullptr, 0, nullptr);
  for (GXHANDLE bad : {eventRecord, static_cast<GXHANDLE>(&madeUp), reinterpret_cast<GXHANDLE>(1),
                       gxPlineGetFirstVer(other)}) {
    EXPECT_EQ(gxPlineAddVer(nullptr, bad, 7, 7), nullptr);
    EXPECT_EQ(gxPlineAddVer2(nullptr, bad, 7, 7, 0, 0, 0), nullptr);
  }
  // Eight refused calls, two for each of the four handles, leave the three vertices as they were.
  EXPECT_EQ(gx::PendingVertices().Count(), 3u);
  GXHANDLE p = gxBlockAddPolyline(Model(), 0, 0, 0);
  std::vector<double> xs;
  for (GXHANDLE v = gxPlineGetFirstVer(p); v; v = gxPlineGetNextVer(p, v)) xs.push_back(gxPropGetFloat(v, 10001));
  EXPECT_EQ(xs, (std::vector<double>{0, 5, 10}));
  // The 0.5 given to the insert must travel with its vertex into the finished polyline, where that
  // vertex has index 1.
  EXPECT_NEAR(gxPropGetFloat(gxPlineGetVer(p, 1), 10021), 0.5, 1e-12);
}

TEST_F(BlockAddTest, AddsSetGeometryAndAnnounceAsEachKindDoes) {
  // One row for each add: the handle it returned, the type code expected and whether an event is
  // expected. The adds run in row order while the table is being built, and later checks pick rows
  // by index, so a new row belongs at the end.
  struct Case {
    const char* name;
    GXHANDLE made;
    int type;
    bool announced;
  };
  drawing->Undo().BeginGroup();
  const Case cases[] = {
      {"point", gxBlockAddPoint(Model(), 1, 2), kTypePoint, true},
      {"point2", gxBlockAddPoint2(Model(), 1, 2, 3, 0.5), kTypePoint, true},
      {"point3d", gxBlockAddPoint3d(Model(), 1, 2, 7), kTypePoint, true},
      {"xline", gxBlockAddXline(Model(), 0, 0, 1, 0), gx::kTypeXline, true},
      {"xline2P", gxBlockAddXline2P(Model(), 0, 0, 0, 5, 1), gx::kTypeXline, true},
      {"line", gxBlockAddLine(Model(), 0, 0, 3, 4), gx::kTypeLine, false},
      {"lineDir", gxBlockAddLineDir(Model(), 1, 1, ge::kHalfPi, 2), gx::kTypeLine, false},
      {"circle", gxBlockAddCircle(Model(), 5, 5, 2, 1), gx::kTypeCircle, false},
      {"arc", gxBlockAddArc(Model(), 0, 0, 1, 0, 7.0), gx::kTypeArc, true},
      {"arc3P", gxBlockAddArc3P(Model(), 1, 0, 0, 1, -1, 0), gx::kTypeArc, true},
      {"ellipse", gxBlockAddEllipse(Model(), 0, 0, 4, 2, 0, 0, 0), gx::kTypeEllipse, true},
  };
  drawing->Undo().EndGroup();
  int announced = 0;
  for (const Case& c : cases) {
    ASSERT_NE(c.made, nullptr) << c.name;
    EXPECT_EQ(As(c.made)->TypeCode(), c.type) << c.name;
    EXPECT_EQ(gxPropGetInt(c.made, 5030), c.type) << c.name;
    EXPECT_EQ(gxPropPutInt(c.made, 5030, 1), 0) << c.name;  // read-only
    // The callback stored the handle of every announced entity, so looking the handle up tells the
    // quiet adds from the announced ones.
    const bool wasAnnounced = std::find(gAddedEntities.begin(), gAddedEntities.end(), c.made) != gAddedEntities.end();
    EXPECT_EQ(wasAnnounced, c.announced) << c.name;
    announced += c.announced;
  }
  // The lookup above would miss an entity announced twice; the total does not.
  EXPECT_EQ(gAddedEvents, announced);
  // Every add, announced or not, is one add-entity undo record and nothing else.
  const std::vector<int> kinds = UndoKinds(0);
  // The round brackets make one copy of the kind for each row; curly ones would make a vector of
  // just two numbers. A setter that recorded a change of its own would show up here as an extra
  // record.
  EXPECT_EQ(kinds, std::vector<int>(std::size(cases), kUndoAddEntity));

  EXPECT_EQ(As<GxDbPoint>(cases[1].made)->mode, 3);
  EXPECT_EQ(As(cases[2].made)->z, 7.0);
  // From (0, 0) to (0, 5) the direction is atan2(5, 0), a quarter turn.
  EXPECT_NEAR(As<GxDbXline>(cases[4].made)->angle, ge::kHalfPi, 1e-12);
  EXPECT_TRUE(As<GxDbXline>(cases[4].made)->IsRay());
  // Exact comparison works because the export computes the same expression; the cosine of the
  // rounded quarter turn is tiny but not zero.
  EXPECT_EQ(As<GxDbLine>(cases[6].made)->End().x, 1.0 + 2.0 * std::cos(ge::kHalfPi));
  EXPECT_NEAR(As<GxDbLine>(cases[6].made)->End().y, 3.0, 1e-12);
  EXPECT_TRUE(As(cases[7].made)->flags & gx::kEntFilled);
  EXPECT_EQ(As(cases[7].made)->fillColor, drawing->curFillColor);
  // A sweep of 7.0 is more than a full turn, so one turn is taken off and about 0.717 remains.
  EXPECT_NEAR(As<GxDbArc>(cases[8].made)->sweep, 7.0 - ge::k2Pi, 1e-12);
  // The three points (1, 0), (0, 1) and (-1, 0) lie on the unit circle about the origin.
  EXPECT_NEAR(As<GxDbArc>(cases[9].made)->radius, 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(As(cases[5].made)->extents.xMax, 3.0);  // extents computed
}

TEST_F(BlockAddTest, RefusedValuesCreateNothing) {
  // Erased entities are counted too, so an add that made an entity and then erased it would not go
  // unnoticed.
  const int before = EntityCount(true);
  EXPECT_EQ(gxBlockAddCircle(Model(), 0, 0, 0, 0), nullptr);
  // A refused radius gives null without an error code, unlike a bad block handle.
  EXPECT_EQ(gxGetErrorCode(), 0);
  // The export tests neither sweep nor radius itself; these two refusals come from BlockAddArc.
  EXPECT_EQ(gxBlockAddArc(Model(), 0, 0, 1, 0, 0.00005), nullptr);
  EXPECT_EQ(gxBlockAddArc(Model(), 0, 0, -1, 0, 1), nullptr);
  EXPECT_EQ(gxBlockAddArc3P(Model(), 0, 0, 1, 1, 2, 2), nullptr);  // on one line
  EXPECT_EQ(gxBlockAddSpline(Model(), 0, 0), nullptr);              // no pending vertices
  gxPlineAddVer(nullptr, nullptr, 0, 0);
  EXPECT_EQ(gxBlockAddSpline(Model(), 0, 0), nullptr);  // one is not enough, and it is dropped
  EXPECT_EQ(gx::PendingVertices().Count(), 0u);
  // The source here is a live handle, but of a block and not of an entity.
  EXPECT_EQ(gxBlockAddClone(Model(), Model()), nullptr);
  EXPECT_EQ(EntityCount(true), before);
  EXPECT_EQ(gAddedEvents, 0);
}

TEST_F(BlockAddTest, SplineTakesThePendingVerticesAndIsFilledOnlyWhenClosed) {
  for (double x : {0.0, 1.0, 2.0}) gxPlineAddVer(nullptr, nullptr, x, x * x);
  // The fill is asked for, but an open spline ignores it.
  GXHANDLE open = gxBlockAddSpline(Model(), 0, 1);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(As<GxDbPolyline>(open)->fitType, 99);
  EXPECT_EQ(As<GxDbPolyline>(open)->Count(), 3u);
  EXPECT_FALSE(As(open)->flags & gx::kEntFilled);
  // The first spline emptied the pending list, so the points have to be added again.
  for (double x : {0.0, 1.0, 2.0}) gxPlineAddVer(nullptr, nullptr, x, x * x);
  GXHANDLE closed = gxBlockAddSpline(Model(), 1, 1);
  EXPECT_TRUE(As(closed)->flags & gx::kEntFilled);
  // The spline export raises no event itself; both come from BlockAddPolyline.
  EXPECT_EQ(gAddedEvents, 2);
}

TEST_F(BlockAddTest, TangentLinesBetweenCircles) {
  GXHANDLE c1 = gxBlockAddCircle(Model(), 0, 0, 1, 0);
  GXHANDLE c2 = gxBlockAddCircle(Model(), 10, 0, 1, 0);
  // Equal circles apart: outer tangents at y = +-1, inner ones cross the middle.
  GXHANDLE outer = gxBlockAddLineTan(Model(), c1, c2, 0);
  ASSERT_NE(outer, nullptr);
  // The absolute value leaves open which of the two outer tangents comes first.
  EXPECT_NEAR(std::fabs(As<GxDbLine>(outer)->Start().y), 1.0, 1e-12);
  EXPECT_NEAR(As<GxDbLine>(outer)->Start().y, As<GxDbLine>(outer)->End().y, 1e-12);
  // Variant n takes the point pair at 2n and 2n + 1, so 2 is the first inner tangent, points 4 and
  // 5.
  GXHANDLE inner = gxBlockAddLineTan(Model(), c1, c2, 2);
  ASSERT_NE(inner, nullptr);
  // An inner tangent touches the circles on opposite sides of the x axis, so the product of the
  // two y values is negative.
  EXPECT_LT(As<GxDbLine>(inner)->Start().y * As<GxDbLine>(inner)->End().y, 0.0);

  // Overlapping circles have only the outer tangents; lines are no circles.
  GXHANDLE c3 = gxBlockAddCircle(Model(), 1, 0, 1, 0);
  EXPECT_NE(gxBlockAddLineTan(Model(), c1, c3, 1), nullptr);
  // Two outer tangents make four points, and variant 2 would need the point at index 5.
  EXPECT_EQ(gxBlockAddLineTan(Model(), c1, c3, 2), nullptr);
  GXHANDLE line = gxBlockAddLine(Model(), 0, 0, 1, 1);
  EXPECT_EQ(gxBlockAddLineTan(Model(), c1, line, 0), nullptr);
  EXPECT_EQ(gxBlockAddLineTan(Model(), c1, c2, 4), nullptr);
}

TEST_F(BlockAddTest, CloneIntoAnotherDrawingTakesItsRecordsByName) {
  GxDbTableRecord* layer = drawing->Layers().Add(u"Marks", gx::PaletteColor(3), nullptr, -1);
  GXHANDLE line = gxBlockAddLine(Model(), 0, 0, 5, 0);
  gxPropPutHandle(line, 5020, LayerHandle(layer));
  gxPropPutStr(line, 5045, u"link-1");

  GxDrawing other;
  other.InitNew();
  GXHANDLE copy = gxBlockAddClone(gx::HandleOf(static_cast<CQvObject*>(other.ModelSpace())), line);
  ASSERT_NE(copy, nullptr);
  GxDbEntity* c = As(copy);
  ASSERT_NE(c->layer, nullptr);
  // The copy must refer to a layer record owned by its own drawing, found or made under the same
  // name, and not to the source's record.
  EXPECT_NE(static_cast<GxDbTableRecord*>(c->layer), layer);
  EXPECT_EQ(c->layer->Drawing(), &other);
  EXPECT_EQ(c->layer->Name(), u"Marks");
  EXPECT_EQ(std::u16string(gxPropGetStr(copy, 5045)), u"link-1");
  EXPECT_EQ(As<GxDbLine>(copy)->End(), CGePoint(5, 0));
}

TEST_F(BlockAddTest, RoundEllipseBecomesACircleOrAnArc) {
  int kind = -1;
  // The radii count as equal when their difference is under a thousandth of their sum: 0.001
  // against 0.006001 here. A sweep of 0 stands for the full ellipse, which becomes a circle.
  GXHANDLE full = gxBlockAddEllipse(Model(), 1, 2, 3, 3.001, 0, 0, 0);
  gxPropPutStr(full, 5045, u"keep");
  GXHANDLE circle = gxBlockRepEllipse(Model(), full, &kind);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(As(circle)->TypeCode(), gx::kTypeCircle);
  // The circle takes the first radius, not the mean of the two.
  EXPECT_EQ(As<GxDbCircle>(circle)->radius, 3.0);
  EXPECT_EQ(std::u16string(gxPropGetStr(gx::HandleOf(circle), 5045)), u"keep");
  EXPECT_TRUE(As(full)->IsErased());

  GXHANDLE part = gxBlockAddEllipse(Model(), 0, 0, 2, 2, 0.5, 0.25, 1.0);
  // Adding the ellipse raised an event of its own, so the count restarts to show just what the
  // replacement raises.
  gAddedEvents = 0;
  GXHANDLE arc = gxBlockRepEllipse(Model(), part, &kind);
  ASSERT_NE(arc, nullptr);
  EXPECT_EQ(kind, 2);
  // An arc has no rotation, so the ellipse's is added to the start angle: 0.5 + 0.25.
  EXPECT_NEAR(As<GxDbArc>(arc)->start, 0.75, 1e-12);
  EXPECT_NEAR(As<GxDbArc>(arc)->sweep, 1.0, 1e-12);
  EXPECT_EQ(gAddedEvents, 1);

  GXHANDLE flat = gxBlockAddEllipse(Model(), 0, 0, 4, 2, 0, 0, 0);
  EXPECT_EQ(gxBlockRepEllipse(Model(), flat, &kind), nullptr);
  // The kind left at 2 by the call before is reset to 0 even though this one is refused: 4 and 2
  // differ by 2, far over 0.006.
  EXPECT_EQ(kind, 0);
  EXPECT_FALSE(As(flat)->IsErased());
  EXPECT_EQ(gxBlockRepEllipse(Model(), gxBlockAddLine(Model(), 0, 0, 1, 0), &kind), nullptr);
}

}  // namespace
