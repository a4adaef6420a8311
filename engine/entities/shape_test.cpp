/*
 * Checks the compound shape entity, which holds copies of lines, arcs, circles, ellipses,
 * rectangles and polylines and joins the ones that meet into paths. The fixture builds source
 * entities in the model block, copies them into a shape and finishes it by working out extents
 * first and the base point second. The tests then follow that shape through saving and loading,
 * drawing, picking, transforms, grips, geometry snapshots, copying, exploding and block editing.
 * The last groups cover properties, the splitting of old multi-path polylines into shapes, and the
 * use count of layers that parts refer to.
 */
#include "engine/entities/shape.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/entities/arc.h"
#include "engine/entities/circle.h"
#include "engine/entities/ellipse.h"
#include "engine/entities/entity_common.h"
#include "engine/entities/line.h"
#include "engine/entities/polyline_test_support.h"
#include "engine/entities/rect.h"
#include "shared/util/qv_str.h"
#include "shared/xml/xml_tran.h"

namespace {

// The helpers add their entities to the model block, while a shape takes copies. A test that
// counts block entities therefore has to include the source entities as well as the shape.
class ShapeTest : public PolylineTest {
 protected:
  // The base fixture is set up first. The two registrations have to come before a test asks a
  // block for a shape or reads a record that holds a rectangle.
  void SetUp() override {
    PolylineTest::SetUp();
    RegisterRectEntity();
    RegisterShapeEntity();
  }

  // Coordinates are written straight into the fields, so the extents have to be refreshed by hand
  // before the line is used.
  GxDbLine* Line(CGePoint a, CGePoint b) {
    auto* l = Add<GxDbLine>();
    l->x1 = a.x, l->y1 = a.y, l->x2 = b.x, l->y2 = b.y;
    l->UpdateExtents();
    return l;
  }
  // Sets the fields directly as the line helper does, with the same need to refresh the extents
  // afterwards.
  GxDbCircle* Circle(CGePoint c, double r) {
    auto* e = Add<GxDbCircle>();
    e->cx = c.x, e->cy = c.y, e->radius = r;
    e->UpdateExtents();
    return e;
  }
  // Gives an empty, unfinished shape, for tests that add the parts or finish the shape themselves.
  GxDbShape* NewShape() { return Add<GxDbShape>(); }
  // A shape of copies of the entities, finished as gxShapeEnd finishes it.
  GxDbShape* ShapeOf(std::initializer_list<GxDbEntity*> parts) {
    // The originals stay in the model block, so later changes to a source entity do not show in
    // the shape.
    GxDbShape* s = NewShape();
    for (GxDbEntity* e : parts) EXPECT_NE(s->AddEntity(*e), nullptr);
    // The order matters: the base point is set to the centre of the extents, so these must already
    // cover the parts that were added.
    s->UpdateExtents();
    s->ResetBasePoint();
    return s;
  }
  // Gives the bytes of one entity record without a drawing around it, so tests can compare, patch
  // or shorten them.
  static std::vector<std::uint8_t> Record(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // Reads a record into a new shape in the model block. The shape is returned after a failed load
  // too, and callers that expect failure ignore it.
  GxDbShape* LoadRecord(const std::vector<std::uint8_t>& bytes, int version, bool expectOk = true) {
    auto* shape = static_cast<GxDbShape*>(model->NewEntity(gx::kTypeShape));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(shape->LoadData(s), expectOk);
    if (expectOk) {
      // Bytes left over would mean that the reader and the writer disagree about the record's
      // length, even if the load itself reported success.
      EXPECT_EQ(s.Remaining(), 0u);
    }
    return shape;
  }
  // The runs a shape tessellates into a fresh buffer.
  static std::vector<GxPaintRun> Runs(const GxDbShape& s) {
    // The buffer's run array can be longer than what was drawn, so just the first runCount entries
    // are copied out before the buffer goes away.
    GxPaintBuf buf(10000, 100);
    s.Tessellate(buf);
    return std::vector<GxPaintRun>(buf.runs.begin(), buf.runs.begin() + buf.runCount);
  }
};

// Compares with a small tolerance because most expected points come out of floating point
// transforms. Tests that need exact equality compare the points directly.
void ExpectAt(const CGePoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// ---- Record ------------------------------------------------------------------------------

TEST_F(ShapeTest, OldRecordHasNoBasePointUntilTheShapeIsFinished) {
  // The points loaded from this record are (0, 0) and (100, 0) whatever the parts are, until the
  // shape is finished below.
  auto* s = dynamic_cast<GxDbShape*>(LoadFixture(gx::kTypeShape, "shape_v127.rec"));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->PartCount(), 2);
  EXPECT_EQ(s->FirstPart()->TypeCode(), gx::kTypeLine);
  EXPECT_EQ(s->LastPart()->TypeCode(), gx::kTypeCircle);
  EXPECT_EQ(s->FirstPart()->Block(), model);
  EXPECT_EQ(model->CountEntities(), 1);  // the parts are not in the block
  ExpectAt(s->basePoint, 0, 0);
  ExpectAt(s->directionPoint, 100, 0);
  // Finished: the centre of the extents (0, -2)..(12, 2), direction 100 to the right.
  s->UpdateExtents();
  s->ResetBasePoint();
  ExpectAt(s->basePoint, 6, 0);
  ExpectAt(s->directionPoint, 106, 0);
}

TEST_F(ShapeTest, RecordRoundTripsEveryPartKindAndDropsErasedParts) {
  GxDbPolyline* pl = BuildContour();
  auto* arc = Add<GxDbArc>();
  arc->radius = 2, arc->start = 0.5, arc->sweep = 1.5, arc->cx = 3;
  auto* el = Add<GxDbEllipse>();
  el->a = 3, el->b = 1, el->cx = -5;
  auto* rect = Add<GxDbRect>();
  rect->SetParams({1, 1}, 4, 2, 0.5, 0.3, 0, false);
  // The list order is the part order that the type codes are checked against after loading: line,
  // polyline, circle, arc, ellipse, rectangle.
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 1}), pl, Circle({5, 5}, 1), arc, el, rect});
  s->SetTextXData(u"link-9");
  // A base point and angle that do not follow from the extents show that loading restores the
  // stored values and does not work them out again.
  s->SetBase({2, 3}, 0.25);
  // The seventh part is flagged erased after it was added, so the shape still holds it when saving
  // starts and the writer has to skip it. Six parts come back.
  GxDbEntity* dropped = s->AddEntity(*Line({7, 7}, {8, 8}));
  ASSERT_NE(dropped, nullptr);
  dropped->flags |= gx::kEntErased;

  const std::vector<std::uint8_t> bytes = Record(*s);
  GxDbShape* back = LoadRecord(bytes, gx::kFileVersion);
  ASSERT_EQ(back->PartCount(), 6);
  std::vector<int> types;
  for (CQvObject* o : back->Parts()) types.push_back(static_cast<GxDbEntity*>(o)->TypeCode());
  EXPECT_EQ(types, (std::vector<int>{101, 102, 103, 104, 109, 118}));
  // The polyline is the second part, and its four vertices show that nested data of varying length
  // is read in full.
  EXPECT_EQ(static_cast<GxDbPolyline*>(back->FirstPart()->Next())->Count(), 4u);
  ExpectAt(back->basePoint, 2, 3);
  double angle = 0;
  back->GetBase(nullptr, &angle);
  EXPECT_NEAR(angle, 0.25, 1e-12);
  // Saving the loaded shape must give the same bytes. The erased part does not disturb this, since
  // it was left out of the first record too.
  EXPECT_EQ(Record(*back), bytes);  // nothing lost or added on the way
}

TEST_F(ShapeTest, BadRecordsFailTheLoad) {
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 0}), Circle({0, 0}, 1)});
  std::vector<std::uint8_t> bytes = Record(*s);

  // A part of a kind a shape does not take.
  std::vector<std::uint8_t> wrongKind = bytes;
  CQvStream head;
  head.OpenMemoryWrite();
  ASSERT_TRUE(s->SaveBase(head));
  // Finds the first part's type code by measuring: the base data is written alone to get its
  // length, and the 4-byte part count that follows is stepped over.
  const std::size_t codeAt = head.TakeMemory().size() + 4;
  const std::int16_t text = gx::kTypeText;
  // Overwrites just the two bytes of the code. The rest of the record stays well formed, so the
  // failure comes from the kind of part.
  std::memcpy(&wrongKind[codeAt], &text, sizeof text);
  LoadRecord(wrongKind, gx::kFileVersion, false);

  // A count that the bytes left cannot hold, and a record cut short.
  std::vector<std::uint8_t> hugeCount = bytes;
  const std::int32_t huge = 0x7FFFFFFF;
  // The count lies in the four bytes before the type code. With the largest 32-bit value the
  // loader must give up rather than try to read that many parts.
  std::memcpy(&hugeCount[codeAt - 4], &huge, sizeof huge);
  LoadRecord(hugeCount, gx::kFileVersion, false);
  // Dropping the last nine bytes cuts into the data of the last part, so the count is right but
  // the stream ends early.
  bytes.resize(bytes.size() - 9);
  LoadRecord(bytes, gx::kFileVersion, false);
}

// ---- Paths ---------------------------------------------------------------------------------

struct PathCase {
  const char* name;
  std::vector<std::pair<CGePoint, CGePoint>> lines;
  // Expected number of paths, which is also the number of runs drawn, since each path becomes one
  // run.
  int paths;
  bool closed;
};

TEST_F(ShapeTest, OpenPartsThatMeetJoinIntoPaths) {
  // These two gaps lie on either side of the joining tolerance: ends 0.001 apart still meet, ends
  // 0.0015 apart do not.
  const double gap = 0.0015, touch = 0.001;
  const PathCase cases[] = {
      {"square in order", {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}}, 1, true},
      {"second side reversed", {{{0, 0}, {1, 0}}, {{1, 1}, {1, 0}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 0}}}, 1, true},
      {"two apart", {{{0, 0}, {1, 0}}, {{5, 5}, {6, 5}}}, 2, false},
      {"ends 0.0015 apart", {{{0, 0}, {1, 0}}, {{1 + gap, 0}, {2, 0}}}, 2, false},
      {"ends 0.001 apart", {{{0, 0}, {1, 0}}, {{1 + touch, 0}, {2, 0}}}, 1, false},
  };
  for (const PathCase& c : cases) {
    GxDbShape* s = NewShape();
    for (const auto& [a, b] : c.lines) s->AddEntity(*Line(a, b));
    // Paths are worked out here, so pathCount, allClosed and the closed flag can be read only
    // after this call.
    s->UpdateExtents();
    EXPECT_EQ(s->pathCount, c.paths) << c.name;
    EXPECT_EQ(s->allClosed != 0, c.closed) << c.name;
    EXPECT_EQ((s->flags & gx::kEntClosed) != 0, c.closed) << c.name;
    EXPECT_EQ(static_cast<int>(Runs(*s).size()), c.paths) << c.name;
  }
}

TEST_F(ShapeTest, ClosedSquareIsOneRunThatKeepsItsLastCorner) {
  // The second side runs from (1, 1) to (1, 0), against the direction of the others, so the path
  // builder has to turn it round to go on from (1, 0).
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 0}), Line({1, 1}, {1, 0}), Line({1, 1}, {0, 1}), Line({0, 1}, {0, 0})});
  GxPaintBuf buf(1000, 10);
  s->Tessellate(buf);
  ASSERT_EQ(buf.runCount, 1);
  EXPECT_EQ(buf.runs[0].flags, kRunClosed);
  // Four sides give the corners (0, 0), (1, 0), (1, 1), (0, 1) and then (0, 0) again. The closing
  // point is kept although the run is flagged closed.
  ASSERT_EQ(buf.pointCount, 5);
  ExpectAt(buf.points[2], 1, 1);  // the reversed side was turned round
  ExpectAt(buf.points[4], 0, 0);  // the last line's end, on the first point
  EXPECT_EQ(buf.entityRunEnd, 1);
}

TEST_F(ShapeTest, FilledShapesMarkTheirRunsAsOneArea) {
  auto* rect = Add<GxDbRect>();
  rect->SetParams({0, 0}, 4, 2, 0, 0, 0, false);
  GxDbShape* two = ShapeOf({rect, Circle({10, 0}, 1)});
  EXPECT_EQ(two->pathCount, 2);
  EXPECT_TRUE(two->allClosed);
  two->flags |= gx::kEntFilled;
  std::vector<GxPaintRun> runs = Runs(*two);
  ASSERT_EQ(runs.size(), 2u);
  // A filled area made of several runs is bracketed: the first run carries kRunFirst and the last
  // one kRunLast, so that the circle and the rectangle are filled together.
  EXPECT_EQ(runs[0].flags, kRunClosed | kRunOutline | kRunFirst);
  EXPECT_EQ(runs[1].flags, kRunClosed | kRunOutline | kRunLast);
  // Without a lineweight no outline is drawn over the fill.
  two->lineweight = 0;
  runs = Runs(*two);
  EXPECT_EQ(runs[0].flags, kRunClosed | kRunFirst);

  GxDbShape* one = ShapeOf({Circle({0, 0}, 1)});
  one->flags |= gx::kEntFilled;
  // With a single path the same run both opens and closes the area, so it carries both marks.
  EXPECT_EQ(Runs(*one)[0].flags, kRunClosed | kRunOutline | kRunFirst | kRunLast);

  // An open path keeps the fill from being drawn.
  GxDbShape* open = ShapeOf({Circle({0, 0}, 1), Line({5, 0}, {6, 0})});
  open->flags |= gx::kEntFilled;
  runs = Runs(*open);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].flags, 0);
  EXPECT_FALSE(runs[0].flags & kRunFirst);
}

TEST_F(ShapeTest, HiddenAndErasedPartsAreLeftOut) {
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 0}), Line({1, 0}, {2, 0}), Circle({9, 9}, 1)});
  // The flags are changed on the shape's own copies after it was finished, so the extents and
  // paths are stale until UpdateExtents runs again.
  static_cast<GxDbEntity*>(s->FirstPart()->Next())->flags |= gx::kEntHidden;
  s->LastPart()->flags |= gx::kEntErased;
  s->UpdateExtents();
  // Of two joined lines and a circle just the line from (0, 0) to (1, 0) remains: one path, with
  // extents that end at x = 1 instead of 10.
  EXPECT_EQ(s->pathCount, 1);
  EXPECT_EQ(s->extents.xMax, 1);
  // What cannot be seen cannot be picked.
  EXPECT_FALSE(s->HitTest({8.5, 8.5, 9.5, 10.5}, true, false));
  // A small crossing box around the middle of the visible line is enough for a pick.
  EXPECT_TRUE(s->HitTest({0.4, -0.1, 0.6, 0.1}, true, false));
  // Without crossing the whole shape has to lie inside the box. It does, because the hidden and
  // erased parts no longer count towards the extents.
  EXPECT_TRUE(s->HitTest({-1, -1, 3, 1}, false, false));
}

// ---- Transforms ----------------------------------------------------------------------------

TEST_F(ShapeTest, TransformListMovesLinesArcsAndPolylinesButNotCircles) {
  GxDbPolyline* pl = BuildContour();
  auto* arc = Add<GxDbArc>();
  arc->radius = 1, arc->start = 0, arc->sweep = M_PI / 2;
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 0}), Circle({5, 5}, 1), arc, pl});
  const CGePoint base = s->basePoint;
  GxXformStack stack;
  stack.Push(1, 0, 0, 1, 10, 0);  // then moved 10 along x
  stack.Push(1, 0, 0, -1, 0, 0);  // first mirrored in the x axis
  s->Transform(stack);
  auto* line = static_cast<GxDbLine*>(s->FirstPart());
  // The line's end (1, 0) lies on the mirror axis, so the mirroring leaves it and the move takes
  // it to (11, 0).
  ExpectAt({line->x2, line->y2}, 11, 0);
  auto* circle = static_cast<GxDbCircle*>(line->Next());
  // A transform list leaves circles where they are, unlike Move, Rotate, Scale and Mirror, which
  // carry them along.
  ExpectAt({circle->cx, circle->cy}, 5, 5);
  auto* movedArc = static_cast<GxDbArc*>(circle->Next());
  // The quarter arc ends at (0, 1), is mirrored to (0, -1) and then moved to (10, -1).
  ExpectAt(movedArc->EndPoint(), 10, -1);
  auto* movedPl = static_cast<GxDbPolyline*>(movedArc->Next());
  ExpectAt(movedPl->GetVertexAt(2)->Point(), 20, -10);
  EXPECT_EQ(movedPl->First()->value, -0.5);  // the mirror turned the bulge
  ExpectAt(s->basePoint, base.x + 10, -base.y);
  EXPECT_TRUE(s->flags & gx::kEntChanged);
}

TEST_F(ShapeTest, MoveRotateScaleAndMirrorCarryTheBasePoint) {
  GxDbShape* s = ShapeOf({Line({0, 0}, {2, 0}), Circle({1, 1}, 1)});
  // The line and the circle together span (0, 0) to (2, 2), which puts the base point at (1, 1).
  ExpectAt(s->basePoint, 1, 1);
  s->Move({3, 4});
  ExpectAt(s->basePoint, 4, 5);
  ExpectAt({static_cast<GxDbLine*>(s->FirstPart())->x1, static_cast<GxDbLine*>(s->FirstPart())->y1}, 3, 4);

  // Turning about the base point keeps it exactly; the direction turns.
  const CGePoint base = s->basePoint;
  s->Rotate(base, 1.234);
  EXPECT_EQ(s->basePoint, base);
  double angle = 0;
  s->GetBase(nullptr, &angle);
  EXPECT_NEAR(angle, 1.234, 1e-12);

  // A scale by (1, 1) is no change at all; (2, 2) scales about the given point.
  s->flags &= ~static_cast<std::uint32_t>(gx::kEntChanged);
  s->Scale({0, 0}, 1, 1);
  EXPECT_FALSE(s->flags & gx::kEntChanged);
  s->Scale({0, 0}, 2, 2);
  // Doubling about the origin takes the base point from (4, 5) to (8, 10). The circle's radius of
  // 1 doubles with it.
  ExpectAt(s->basePoint, 8, 10);
  EXPECT_EQ(static_cast<GxDbCircle*>(s->LastPart())->radius, 2);

  s->Mirror({0, 0}, {1, 0});
  ExpectAt(s->basePoint, 8, -10);
}

TEST_F(ShapeTest, GripsMoveAndTurnAboutTheBasePoint) {
  GxDbShape* s = ShapeOf({Line({0, 0}, {2, 0})});
  GxGrip g;
  ASSERT_TRUE(s->GetGrip(0, g));
  EXPECT_EQ(g.kind, 0);
  // Grip 0 sits on the base point, here the middle of the line from (0, 0) to (2, 0). Grip 1 turns
  // the shape, and there is no third grip.
  ExpectAt(g.point, 1, 0);
  ASSERT_TRUE(s->GetGrip(1, g));
  EXPECT_EQ(g.kind, 1);
  EXPECT_EQ(g.angle, 0.0);
  EXPECT_FALSE(s->GetGrip(2, g));

  // Dragging grip 0 from (1, 0) to (5, 5) moves the parts by (4, 5), so the line now starts at (4,
  // 5).
  EXPECT_TRUE(s->PutGrip(0, {5, 5}, 0, 1));
  ExpectAt(s->basePoint, 5, 5);
  EXPECT_TRUE(s->PutGrip(1, {5, 5}, M_PI / 2, 1));
  auto* line = static_cast<GxDbLine*>(s->FirstPart());
  // A quarter turn about (5, 5) takes the start (4, 5), one unit to the left, to (5, 4), one unit
  // below.
  ExpectAt({line->x1, line->y1}, 5, 4);
  EXPECT_FALSE(s->PutGrip(2, {0, 0}, 0, 1));
}

// ---- Geometry record -----------------------------------------------------------------------

TEST_F(ShapeTest, GeometryRecordNeverRunsPastTheBufferAndRestoresAPreview) {
  GxDbPolyline* pl = BuildContour();
  GxDbShape* s = ShapeOf({Line({0, 0}, {2, 0}), pl, Circle({1, 1}, 1)});
  const CGePoint base0 = s->basePoint;
  const int size = s->GetGeomSize();
  // A 32-byte head, then for each part its own geometry plus 32 bytes: 32 for the line, 24 for
  // each of four vertices, 24 for the circle. That adds up to 280.
  EXPECT_EQ(size, 32 + (32 + 32) + (4 * 24 + 32) + (24 + 32));

  // Exactly the size asked for is written; the guard bytes after it stay.
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(size) + 16, 0xAB);
  ASSERT_TRUE(s->GetGeom(buf.data()));
  for (std::size_t i = static_cast<std::size_t>(size); i < buf.size(); ++i) ASSERT_EQ(buf[i], 0xAB) << i;

  // A preview moves the shape; the record puts parts, extents and base point back.
  const GxExtents lineBox = s->FirstPart()->extents;
  s->Move({10, 10});
  ASSERT_TRUE(s->SetGeom(buf.data()));
  ExpectAt(s->basePoint, base0.x, base0.y);
  ExpectAt(static_cast<GxDbPolyline*>(s->FirstPart()->Next())->First()->Point(), 0, 0);
  EXPECT_EQ(s->FirstPart()->extents.xMax, lineBox.xMax);
  EXPECT_EQ(static_cast<GxDbCircle*>(s->LastPart())->cx, 1);

  // A buffer too small for every part takes whole parts only; the transforms of
  // the preview then leave the parts it did not save alone.
  const std::size_t small = 32 + 32 + 32 + 4;
  std::vector<std::uint8_t> part(small + 16, 0xCD);
  ASSERT_TRUE(s->GetGeomSized(part.data(), small));
  for (std::size_t i = small; i < part.size(); ++i) ASSERT_EQ(part[i], 0xCD) << i;
  s->Move({1, 0});
  // The circle was not saved, so the move passes it by. Otherwise restoring the record would leave
  // it shifted.
  EXPECT_EQ(static_cast<GxDbCircle*>(s->LastPart())->cx, 1);
  ASSERT_TRUE(s->SetGeom(part.data()));
  ExpectAt(s->basePoint, base0.x, base0.y);
  // One byte less than the head needs is refused outright.
  EXPECT_FALSE(s->GetGeomSized(part.data(), 31));
}

// ---- Copies, explode, editing -----------------------------------------------------------------

TEST_F(ShapeTest, CopyHasItsOwnPartsWithTheirProperties) {
  GxDbLine* l = Line({0, 0}, {1, 0});
  l->SetTextXData(u"part");
  l->color = static_cast<std::int32_t>(0x80000001u);
  GxDbShape* s = ShapeOf({l, Circle({0, 0}, 1)});
  // Sets a base unlike the one the extents would give, so a copy that worked out its own would
  // fail the comparison.
  s->SetBase({4, 4}, 1.0);
  auto* copy = static_cast<GxDbShape*>(s->CopyTo(model));
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->PartCount(), 2);
  EXPECT_NE(copy->FirstPart(), s->FirstPart());
  EXPECT_EQ(copy->FirstPart()->color, l->color);
  ASSERT_NE(copy->FirstPart()->XData(), nullptr);
  EXPECT_EQ(copy->FirstPart()->XData()->bytes, l->XData()->bytes);
  EXPECT_EQ(copy->basePoint, s->basePoint);
  EXPECT_EQ(copy->directionPoint, s->directionPoint);
  // Moving the copy must leave the source line at x = 0, which shows that the two shapes share no
  // parts.
  copy->Move({1, 0});
  EXPECT_EQ(static_cast<GxDbLine*>(s->FirstPart())->x1, 0);
}

TEST_F(ShapeTest, ExplodeAppendsItsPartsToTheBlock) {
  GxDbShape* empty = NewShape();
  // An empty shape explodes into nothing and returns 0. Otherwise the result is the number of
  // entities added.
  EXPECT_EQ(empty->Explode(model), 0);
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 0}), Circle({0, 0}, 1)});
  const int before = model->CountEntities();
  EXPECT_EQ(s->Explode(model), 2);
  EXPECT_EQ(model->CountEntities(), before + 2);
  EXPECT_EQ(model->LastEntity()->TypeCode(), gx::kTypeCircle);
  EXPECT_EQ(model->LastEntity()->Block(), model);
  // Parts inside a shape have no id, but once exploded they are entities of the block and need
  // one.
  EXPECT_NE(model->LastEntity()->Id(), 0);
  // Exploding adds copies: the shape itself keeps its parts and is not removed.
  EXPECT_EQ(s->PartCount(), 2);
}

TEST_F(ShapeTest, EditedBlockRebuildsTheShape) {
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 0}), Circle({0, 0}, 1)});
  s->SetBase({7, 7}, 0.0);
  GxDbBlock* temp = d.Blocks().AddNamed(u"_edit_");
  ASSERT_NE(temp, nullptr);
  // Filling the block hands over the base point along with the parts, so that both can be edited
  // there.
  static_cast<GxShapeEditSource*>(s)->FillBlock(*temp);
  ASSERT_EQ(temp->CountEntities(), 2);
  EXPECT_EQ(temp->basePoint, (CGePoint{7, 7}));
  // The user erases the circle, draws a line and a point, and moves the base point.
  temp->LastEntity()->flags |= gx::kEntErased;
  auto* drawn = static_cast<GxDbLine*>(temp->AppendEntity(std::make_unique<GxDbLine>(temp)));
  drawn->x1 = 1, drawn->x2 = 1, drawn->y2 = 5;
  // A point is not a kind a shape takes, so it has to be left out when the shape is rebuilt.
  temp->NewEntity(kTypePoint);
  temp->basePoint = {1, 2};
  static_cast<GxShapeEditSource*>(s)->SetFromBlock(*temp);
  ASSERT_EQ(s->PartCount(), 2);
  EXPECT_EQ(s->LastPart()->TypeCode(), gx::kTypeLine);
  // The new parts belong to the shape's own block, not to the temporary one they were drawn in.
  EXPECT_EQ(s->LastPart()->Block(), model);
  EXPECT_EQ(s->LastPart()->Id(), 0);
  // The old line ends at (1, 0), where the drawn one starts, so the two parts join into one path.
  EXPECT_EQ(s->pathCount, 1);
  ExpectAt(s->basePoint, 1, 2);
  EXPECT_EQ(s->extents.yMax, 5);
}

// ---- Properties -------------------------------------------------------------------------------

TEST_F(ShapeTest, PropertiesCountPartsAndPaths) {
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 0}), Line({5, 0}, {6, 0}), Circle({0, 0}, 1)});
  EXPECT_EQ(s->GetPropCount(), 4);
  GxPropRow row;
  ASSERT_TRUE(s->GetPropRow(2, row));
  // Row 2 is the path count. Its number is given as text but not as a value, while the part count
  // has both forms, and neither can be set.
  EXPECT_EQ(row.id, 6342);
  GxPropValue v;
  EXPECT_EQ(s->GetProp(6341, v), 1);
  EXPECT_EQ(v.i, 3);
  EXPECT_EQ(s->GetProp(6342, v), 0);
  EXPECT_EQ(s->SetProp(6341, GxPropValue::Int(1)), 0);
  std::u16string text;
  ASSERT_TRUE(s->PropToText(6342, text));
  // Two lines that do not meet and a circle make three paths, which here equals the number of
  // parts.
  EXPECT_EQ(text, u"3");
  ASSERT_TRUE(s->PropToText(6341, text));
  EXPECT_EQ(text, u"3");
  EXPECT_FALSE(s->PropFromText(6341, u"1"));

  // The XData text shows only for a text block of tag 10001 shorter than 1000 bytes.
  struct XCase {
    std::int16_t tag;
    std::size_t chars;
    bool shown;
  };
  for (const XCase& c : {XCase{10001, 5, true}, XCase{10002, 5, false}, XCase{10001, 600, false}}) {
    // Two bytes per character plus a terminating zero: 5 characters take 12 bytes, and 600 take
    // 1202, which is over the limit.
    ASSERT_TRUE(s->AllocXData(c.tag, 0, static_cast<std::int32_t>(2 * c.chars + 2)));
    auto& bytes = const_cast<GxXData*>(s->XData())->bytes;
    // Writes just the low byte of each UTF-16 unit and counts on the high bytes and the terminator
    // being zero already.
    for (std::size_t i = 0; i < c.chars; ++i) bytes[2 * i] = 'a';
    ASSERT_TRUE(s->PropToText(gx::kPropEntXDataText, text));
    EXPECT_EQ(text, c.shown ? std::u16string(c.chars, u'a') : u"") << c.tag << " " << c.chars;
  }
}

// ---- Old multi-path polylines ----------------------------------------------------------------

TEST_F(ShapeTest, OldMultiPathPolylineBecomesAShapeOfItsPaths) {
  GxDbPolyline* old = Fixture("v145_three_paths.rec");
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(EngineCtx().endPathCounter, 3);
  // Gives the polyline a known id before the split, to see that the shape takes it over.
  old->key = 42;
  // The old polyline must not be used after this call, since the shape has taken its place in the
  // block.
  ASSERT_TRUE(SplitMultiPathPolyline(model, old));
  auto* s = dynamic_cast<GxDbShape*>(model->LastEntity());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(model->CountEntities(), 1);  // the polyline gave its place to the shape
  EXPECT_EQ(s->Id(), 42);
  ASSERT_EQ(s->PartCount(), 3);
  std::vector<std::uint32_t> counts;
  for (CQvObject* o : s->Parts()) {
    auto* p = static_cast<GxDbPolyline*>(o);
    counts.push_back(p->Count());
    EXPECT_TRUE(p->IsClosed());
    EXPECT_EQ(p->building, 0);
    // The marks that separated the paths inside one polyline must be gone, as each path is now a
    // closed polyline of its own.
    for (GxVertex* v = p->First(); v; v = v->NextVertex()) EXPECT_EQ(v->flags & GxVertex::kEndOfPath, 0);
  }
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{4, 4, 3}));
  EXPECT_EQ(static_cast<GxDbPolyline*>(s->FirstPart())->First()->value, 0.5);
  EXPECT_EQ(s->pathCount, 3);
  EXPECT_TRUE(s->allClosed);

  // A record of one path stays the polyline it is.
  GxDbPolyline* single = Fixture("v157_bulges_widths.rec");
  ASSERT_NE(single, nullptr);
  ASSERT_TRUE(SplitMultiPathPolyline(model, single));
  EXPECT_EQ(model->LastEntity(), single);
}

TEST_F(ShapeTest, OldDrawingWithAMultiPathPolylineLoadsItAsAShape) {
  const std::string name = std::string(CV_TESTDATA) + "/database/old_v145_multipath.vxl";
  std::u16string msg;
  ASSERT_TRUE(d.LoadFile(CQvStr::FromUtf8(name), &msg)) << CQvStr::ToUtf8(msg);
  GxDbBlock* m = d.ModelSpace();
  ASSERT_EQ(m->CountEntities(), 2);
  auto* s = dynamic_cast<GxDbShape*>(m->FirstEntity());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Id(), 7);
  EXPECT_EQ(s->layer->Name(), u"Cut");
  EXPECT_EQ(s->PartCount(), 3);
  EXPECT_EQ(s->pathCount, 3);
  auto* plain = dynamic_cast<GxDbPolyline*>(GxDbBlock::NextOf(s));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Id(), 8);
  EXPECT_EQ(plain->Count(), 2u);

  // Saved and read again, the shape keeps its paths as parts.
  const std::int64_t n = d.SaveToMem(nullptr, 0);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(n));
  ASSERT_EQ(d.SaveToMem(image.data(), n), n);
  // Loads into a separate drawing, so nothing of the first one can stand in for data missing from
  // the image.
  GxDrawing again;
  ASSERT_TRUE(again.LoadFromMem(image.data(), image.size()));
  auto* back = dynamic_cast<GxDbShape*>(again.ModelSpace()->FirstEntity());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->PartCount(), 3);
  EXPECT_EQ(back->Id(), 7);
}

// A layer that only a shape's part uses is in use: purging must keep it.
TEST_F(ShapeTest, LayersOfPartsCountAsUsed) {
  GxDbLayer* only = d.Layers().Add(u"OnlyInShape", static_cast<std::int32_t>(0x80000001u), nullptr, 0);
  ASSERT_NE(only, nullptr);
  GxDbShape* s = ShapeOf({Line({0, 0}, {1, 0})});
  // The layer is set on the part and not on the shape, so the count can rise only if CountUsage
  // looks inside shapes.
  s->FirstPart()->layer = only;
  d.CountUsage();
  EXPECT_GT(only->useCount, 0);
}

}  // namespace
