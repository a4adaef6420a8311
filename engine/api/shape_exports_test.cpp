/*
 * Runs the shape exports on a drawing's blocks and checks what they leave behind: the shape's
 * members, the entities still in the block, the erased flags, the selection and the error code.
 * Entities are made through the public exports and then inspected through the objects behind their
 * handles. Shapes come about in three ways here: from a mark set beforehand, from the selection,
 * or empty and filled one entity at a time. The order of calls matters, since gxBlockAddShape
 * consumes the mark that gxBlockBeginShape set.
 */
#include <gtest/gtest.h>

#include "engine/api/block_api_test_fixture.h"
#include "engine/core/error_state.h"
#include "engine/entities/circle.h"
#include "engine/entities/line.h"
#include "engine/entities/rect.h"
#include "engine/entities/shape.h"
#include "shared/xml/xml_tran.h"

namespace {

using gx::test::gAddedEvents;

class ShapeExportsTest : public gx::test::BlockApiTest {
 protected:
  void SetUp() override {
    BlockApiTest::SetUp();
    RegisterRectEntity();
    RegisterShapeEntity();
  }
  GXHANDLE Line(double x1, double y1, double x2, double y2) { return gxBlockAddLine(Model(), x1, y1, x2, y2); }
  // Walks the members through the exports, so each use also tests first and next. The codes come
  // in member order: 101 is a line, 103 a circle and 118 a rectangle.
  static std::vector<int> MemberTypes(GXHANDLE shape) {
    std::vector<int> types;
    for (GXHANDLE e = gxShapeGetFirstEnt(shape); e; e = gxShapeGetNextEnt(shape, e))
      types.push_back(As(e)->TypeCode());
    return types;
  }
};

TEST_F(ShapeExportsTest, ShapeTakesWhatWasAddedAfterTheMark) {
  // Added before the mark, so it must stay out of the shape.
  GXHANDLE before = Line(0, 0, 1, 0);
  ASSERT_EQ(gxBlockBeginShape(Model()), 1);
  GXHANDLE line = Line(0, 0, 4, 0);
  GXHANDLE point = gxBlockAddPoint(Model(), 2, 2);
  GXHANDLE circle = gxBlockAddCircle(Model(), 8, 0, 1, 0);
  // Cleared after the sources are made, so that only events from making the shape are counted.
  gAddedEvents = 0;
  GXHANDLE shape = gxBlockAddShape(Model());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(gAddedEvents, 0);  // shapes are made without an entity-added event
  EXPECT_EQ(MemberTypes(shape), (std::vector<int>{101, 103}));
  // The members left the block; the point, a kind a shape does not take, stayed.
  EXPECT_TRUE(model->Entities().Contains(As(before)));
  EXPECT_TRUE(model->Entities().Contains(As(point)));
  EXPECT_FALSE(gx::IsLiveAnyKind(line));
  EXPECT_FALSE(gx::IsLiveAnyKind(circle));
  // Three remain: the line before the mark, the point and the shape itself.
  EXPECT_EQ(EntityCount(), 3);
  // Finished: extents (0, -1)..(9, 1), base point at their centre, direction +x.
  auto* s = As<GxDbShape>(shape);
  // The centre of 0..9 is 4.5, and the direction point lies 100 further along x, at 104.5.
  EXPECT_NEAR(s->basePoint.x, 4.5, 1e-9);
  EXPECT_NEAR(s->directionPoint.x, 104.5, 1e-9);
  EXPECT_EQ(s->pathCount, 2);

  // The mark was used up: the next shape is an empty one.
  GXHANDLE empty = gxBlockAddShape(Model());
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(gxShapeGetFirstEnt(empty), nullptr);
}

TEST_F(ShapeExportsTest, MarkWithNothingAfterItOrGoneGivesNoShape) {
  ASSERT_EQ(gxBlockBeginShape(Model()), 1);
  const int n = EntityCount(true);
  // A mark with nothing behind it gives null, whereas a call with no mark set makes an empty
  // shape.
  EXPECT_EQ(gxBlockAddShape(Model()), nullptr);
  EXPECT_EQ(EntityCount(true), n);

  // The marked entity was purged since: the mark no longer tells where to start.
  GXHANDLE last = Line(0, 0, 1, 0);
  ASSERT_EQ(gxBlockBeginShape(Model()), 1);
  // This line does follow the mark, so the null below comes from the lost marked entity and not
  // from an empty range.
  Line(1, 0, 2, 0);
  ASSERT_EQ(gxEntErase(last, 1), 1);
  ASSERT_EQ(gxBlockPurge(Model()), 1);
  EXPECT_EQ(gxBlockAddShape(Model()), nullptr);

  // A mark on an empty block takes everything; a bad block refuses the mark.
  GxDbBlock* named = drawing->Blocks().AddNamed(u"Parts");
  // Registered by hand so that the exports accept the block's handle; the end of the test takes
  // the registration back.
  gx::RegisterObject(gx::ObjectKind::kTableRecord, named);
  GXHANDLE block = gx::HandleOf(static_cast<CQvObject*>(named));
  ASSERT_EQ(gxBlockBeginShape(block), 1);
  gxBlockAddLine(block, 0, 0, 1, 1);
  gxBlockAddLine(block, 1, 1, 2, 0);
  GXHANDLE all = gxBlockAddShape(block);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(MemberTypes(all), (std::vector<int>{101, 101}));
  // Both lines moved into the shape, which is now the block's only entity.
  EXPECT_EQ(named->CountEntities(), 1);
  EXPECT_EQ(gxBlockBeginShape(nullptr), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
  gx::UnregisterObject(gx::ObjectKind::kTableRecord, named);
}

TEST_F(ShapeExportsTest, ShapeFromTheSelection) {
  GXHANDLE point = gxBlockAddPoint(Model(), 0, 0);
  // Only a point is selected. The export appends its shape first and finds out afterwards that
  // nothing fits, so it has to delete the shape and give back its id, which the next checks
  // confirm.
  model->SelectEntity(As(point), true);
  const std::int64_t nextId = drawing->NextId();
  const int n = EntityCount(true);
  EXPECT_EQ(gxBlockAddShapeSel(Model(), 1), nullptr);
  EXPECT_EQ(EntityCount(true), n);  // no empty shape left behind
  EXPECT_EQ(drawing->NextId(), nextId);
  EXPECT_FALSE(As(point)->IsErased());

  GXHANDLE a = Line(0, 0, 1, 0);
  GXHANDLE b = gxBlockAddRect(Model(), 5, 5, 2, 2, 0, 0);
  model->SelectEntity(As(a), true);
  model->SelectEntity(As(b), true);
  GXHANDLE shape = gxBlockAddShapeSel(Model(), 1);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(MemberTypes(shape), (std::vector<int>{101, 118}));
  EXPECT_TRUE(As(a)->IsErased());
  EXPECT_TRUE(As(b)->IsErased());
  EXPECT_FALSE(As(point)->IsErased());  // selected, but not a kind a shape takes
  // With erase the whole selection is cleared, including the point that was not taken.
  EXPECT_EQ(model->Selection().count, 0);
  // The member is a copy of a selected entity but must not carry the selected flag along.
  EXPECT_FALSE(As(gxShapeGetFirstEnt(shape))->flags & gx::kEntSelected);

  // Without erase the sources and the selection stay.
  model->SelectEntity(As(Line(0, 0, 2, 2)), true);
  ASSERT_NE(gxBlockAddShapeSel(Model(), 0), nullptr);
  EXPECT_EQ(model->Selection().count, 1);
}

TEST_F(ShapeExportsTest, MembersAreAddedAndWalked) {
  // No mark is set, so this makes an empty shape to be filled below.
  GXHANDLE shape = gxBlockAddShape(Model());
  GXHANDLE line = Line(0, 0, 1, 0);
  GXHANDLE point = gxBlockAddPoint(Model(), 0, 0);
  EXPECT_EQ(gxShapeAddEnt(shape, line, 0), 1);
  EXPECT_FALSE(As(line)->IsErased());
  // A kind a shape does not take is not copied, but erase still erases it.
  EXPECT_EQ(gxShapeAddEnt(shape, point, 1), 1);
  EXPECT_TRUE(As(point)->IsErased());
  EXPECT_EQ(gxShapeAddEnt(shape, gxBlockAddCircle(Model(), 0, 0, 2, 0), 1), 1);
  EXPECT_EQ(MemberTypes(shape), (std::vector<int>{101, 103}));
  EXPECT_EQ(gxPropGetInt(shape, 6341), 2);  // the member count as a property

  GXHANDLE first = gxShapeGetFirstEnt(shape);
  GXHANDLE last = gxShapeGetLastEnt(shape);
  EXPECT_NE(first, line);  // a copy
  EXPECT_EQ(gxShapeGetPrevEnt(shape, last), first);
  EXPECT_EQ(gxShapeGetPrevEnt(shape, first), nullptr);
  EXPECT_EQ(gxShapeGetNextEnt(shape, last), nullptr);
  // Handles that are not this shape's members, or not a shape, are refused.
  EXPECT_EQ(gxShapeGetNextEnt(shape, line), nullptr);
  EXPECT_EQ(gxShapeGetFirstEnt(line), nullptr);
  EXPECT_EQ(gxShapeAddEnt(line, shape, 0), 0);
  EXPECT_EQ(gxShapeAddEnt(shape, nullptr, 1), 0);
  // A shape can't be added to itself. The refusal comes before the erase step, so the shape
  // survives although erase is 1.
  EXPECT_EQ(gxShapeAddEnt(shape, shape, 1), 0);
  EXPECT_FALSE(As(shape)->IsErased());

  ASSERT_EQ(gxShapeEnd(shape), 1);
  // The circle of radius 2 around the origin sets the x extents to -2..2, so the centre is 0 and
  // the direction point is at 100.
  EXPECT_NEAR(As<GxDbShape>(shape)->basePoint.x, 0, 1e-9);
  EXPECT_NEAR(As<GxDbShape>(shape)->directionPoint.x, 100, 1e-9);
  EXPECT_EQ(gxShapeEnd(line), 0);
}

TEST_F(ShapeExportsTest, TransformListMovesShapesOnly) {
  ASSERT_EQ(gxBlockBeginShape(Model()), 1);
  Line(0, 0, 2, 0);
  gxBlockAddCircle(Model(), 1, 0, 1, 0);
  GXHANDLE shape = gxBlockAddShape(Model());
  ASSERT_NE(shape, nullptr);
  auto* s = As<GxDbShape>(shape);
  const CGePoint base = s->basePoint;
  GxXformStack stack;
  // An identity matrix with a shift of (5, 7), which the base point must follow exactly.
  stack.Push(1, 0, 0, 1, 5, 7);
  EXPECT_EQ(gxEntTransform(shape, &stack), 1);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_NEAR(s->basePoint.x, base.x + 5, 1e-12);
  EXPECT_NEAR(s->basePoint.y, base.y + 7, 1e-12);
  EXPECT_EQ(As<GxDbLine>(gxShapeGetFirstEnt(shape))->x1, 5);
  EXPECT_EQ(As<GxDbCircle>(gxShapeGetLastEnt(shape))->cx, 1);

  GXHANDLE line = Line(0, 0, 1, 0);
  // An entity that is no shape counts as success and stays where it was.
  EXPECT_EQ(gxEntTransform(line, &stack), 1);
  EXPECT_EQ(As<GxDbLine>(line)->x1, 0);
  // A missing list gives 0, as does a null entity, but the latter also sets error code 1.
  EXPECT_EQ(gxEntTransform(shape, nullptr), 0);
  EXPECT_EQ(gxEntTransform(nullptr, &stack), 0);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

TEST_F(ShapeExportsTest, BadHandlesAreRefusedWithoutBeingRead) {
  GXHANDLE shape = gxBlockAddShape(Model());
  GXHANDLE line = Line(0, 0, 1, 0);
  GXHANDLE freed = Line(0, 0, 2, 0);
  gxEntErase(freed, 1);
  gxBlockPurge(Model());
  // The address of a plain int stands for a pointer the engine never handed out.
  int foreign = 0;
  GxXformStack stack;
  stack.Push(1, 0, 0, 1, 1, 1);
  const std::vector<GXHANDLE> notShapes = {nullptr, freed, Model(), line, &foreign};
  for (GXHANDLE h : notShapes) {
    // The shape exports refuse quietly: the error code stays as it was.
    gxBlockGetFirstEnt(Model());
    EXPECT_EQ(gxShapeGetFirstEnt(h), nullptr);
    EXPECT_EQ(gxShapeGetLastEnt(h), nullptr);
    EXPECT_EQ(gxShapeEnd(h), 0);
    EXPECT_EQ(gxShapeAddEnt(h, line, 1), 0);
    EXPECT_EQ(gxShapeGetNextEnt(shape, h), nullptr);
    EXPECT_EQ(gxShapeGetPrevEnt(shape, h), nullptr);
    EXPECT_EQ(gxGetErrorCode(), 0);
  }
  // Every round asked for this line to be erased, so a refused shape handle must stop the call
  // before that step.
  EXPECT_FALSE(As(line)->IsErased());
  // The line is left out of this list because gxEntTransform accepts any live entity and would
  // return 1.
  for (GXHANDLE h : std::vector<GXHANDLE>{nullptr, freed, Model(), &foreign}) {
    // A valid call comes first, so that the code read afterwards belongs to the transform of this
    // handle.
    gxBlockGetFirstEnt(Model());
    EXPECT_EQ(gxEntTransform(h, &stack), 0);
    EXPECT_EQ(gxGetErrorCode(), 1);
  }
  // Unlike the member exports, those taking a block report a bad handle. The line is a live entity
  // but still no block.
  for (GXHANDLE b : std::vector<GXHANDLE>{freed, line, &foreign}) {
    EXPECT_EQ(gxBlockBeginShape(b), 0);
    EXPECT_EQ(gxGetErrorCode(), 1);
    EXPECT_EQ(gxBlockAddShape(b), nullptr);
    EXPECT_EQ(gxGetErrorCode(), 1);
    EXPECT_EQ(gxBlockAddShapeSel(b, 1), nullptr);
    EXPECT_EQ(gxGetErrorCode(), 1);
  }
}

}  // namespace
