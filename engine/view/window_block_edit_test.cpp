/*
 * Runs block and shape edits of a view window against a real drawing, with the message box and the
 * block reference operations replaced by recorders. The usual course is to show model space, enter
 * an edit, change the block now shown and leave; the checks then read the recorded questions and
 * calls and the state of window and drawing. Both replacements are set through global functions,
 * so the fixture installs them before a test and takes them out after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/database/engine_context.h"
#include "engine/entities/line.h"
#include "engine/entities/shape.h"
#include "engine/view/block_ref_ops.h"
#include "engine/view/message_box.h"
#include "engine/view/view_test_support.h"
#include "engine/view/window.h"

namespace {

// EnterShapeEdit finds the source interface with a dynamic_cast from the entity, so the class must
// derive from both bases. Its geometry is a bare point list, which lets a trip through the
// temporary block be checked by counting points.
class TestShape : public GxDbEntity, public GxShapeEditSource {
 public:
  explicit TestShape(GxDbBlock* b) : GxDbEntity(b, 0, 9110) {}
  void FillBlock(GxDbBlock& block) const override { TestPoly::Add(&block, outline); }
  // Replaces the outline: without the clear, a block of four points would leave 3 + 4 = 7. Points
  // of several polylines are joined in block order, and other entities are passed over.
  void SetFromBlock(const GxDbBlock& block) override {
    outline.clear();
    for (GxDbEntity* e = block.FirstEntity(); e; e = GxDbBlock::NextOf(e))
      if (auto* p = dynamic_cast<TestPoly*>(e)) outline.insert(outline.end(), p->points.begin(), p->points.end());
  }
  std::vector<CGePoint> outline{{0, 0}, {10, 0}, {10, 10}};
};

constexpr char16_t kQuestion[] =
    u"Block basepoint was changed.\nDo you want to change positions of this block references?";

// One record serves both hooks, so a single list also shows their order; an update is stored with
// zero offsets and shift false.
struct RefCall {
  GxDbBlock* block;
  double dx, dy;
  bool shift;
};
std::vector<RefCall> g_calls;

class BlockEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    drawing.InitNew();
    ms = drawing.ModelSpace();
    EngineCtx().langTable.Add(u"BASEPOINT_CHANGED", kQuestion);
    g_calls.clear();
    GxBlockRefOps ops;
    ops.shift = [](GxDrawing*, GxDbBlock* b, double dx, double dy) { g_calls.push_back({b, dx, dy, true}); };
    ops.update = [](GxDrawing*, GxDbBlock* b) { g_calls.push_back({b, 0, 0, false}); };
    SetBlockRefOps(ops);
    SetMessageBoxService(&boxes);
  }
  void TearDown() override {
    // LeaveBlockEdit tests each operation before calling it, so an empty set is valid. The message
    // box pointer must go too, because it refers to a member that dies with the fixture.
    SetBlockRefOps({});
    SetMessageBoxService(nullptr);
  }
  GxScriptedMessageBoxes boxes;
  GxDrawing drawing;
  GxDbBlock* ms = nullptr;
};

TEST_F(BlockEditTest, MovedBasePointAsksAndNoKeepsTheReferencesInPlace) {
  struct Case {
    int answer;
    bool shifted;
  };
  // Both passes share one drawing, hence the two block names and the lists cleared at the start of
  // each.
  for (const Case c : {Case{gx::kIdNo, true}, Case{gx::kIdYes, false}}) {
    g_calls.clear();
    boxes.asked.clear();
    GxWindow win;
    win.SetBlock(ms, false);
    GxDbBlock* named = drawing.Blocks().AddNamed(c.shifted ? u"A" : u"B");
    ASSERT_TRUE(win.EnterBlockEdit(named));
    // The base point must move after the entry, which stores the old one: from (0, 0) to (5, -2)
    // gives the offset (5, -2).
    named->basePoint = {5, -2};
    boxes.answers = {c.answer};
    ASSERT_TRUE(win.LeaveBlockEdit());
    EXPECT_EQ(win.CurrentBlock(), ms);
    ASSERT_EQ(boxes.asked.size(), 1u);
    EXPECT_EQ(boxes.asked[0].text, kQuestion);
    EXPECT_EQ(boxes.asked[0].type, unsigned{gx::kMbYesNo | gx::kMbIconQuestion});
    // No gives a shift followed by an update, Yes the update alone.
    ASSERT_EQ(g_calls.size(), c.shifted ? 2u : 1u);
    if (c.shifted) {
      EXPECT_TRUE(g_calls[0].shift);
      EXPECT_EQ(g_calls[0].block, named);
      EXPECT_DOUBLE_EQ(g_calls[0].dx, 5);
      EXPECT_DOUBLE_EQ(g_calls[0].dy, -2);
    }
    EXPECT_FALSE(g_calls.back().shift);  // references recomputed either way
    EXPECT_EQ(g_calls.back().block, named);
  }
}

TEST_F(BlockEditTest, UnmovedBasePointAsksNothing) {
  GxWindow win;
  win.SetBlock(ms, false);
  GxDbBlock* named = drawing.Blocks().AddNamed(u"N");
  // Set before the entry and not zero, so the test shows that the comparison is with the base
  // point at entry, not with the origin.
  named->basePoint = {1, 1};
  win.EnterBlockEdit(named);
  ASSERT_TRUE(win.LeaveBlockEdit());
  EXPECT_TRUE(boxes.asked.empty());
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_FALSE(g_calls[0].shift);
}

TEST_F(BlockEditTest, LeavingEndsTheRunningCommand) {
  GxWindow win;
  win.SetBlock(ms, false);
  auto cmd = std::make_unique<GxViewCommand>(9100, u"", u"", &win);
  GxViewCommand* c = cmd.get();
  win.Commands().Add(std::move(cmd));
  win.EnterBlockEdit(drawing.Blocks().AddNamed(u"N"));
  // Set after the entry, so that only leaving can clear it.
  win.SetRunningCommand(c);
  ASSERT_TRUE(win.LeaveBlockEdit());
  EXPECT_EQ(win.RunningCommand(), nullptr);
}

TEST_F(BlockEditTest, ShapeEditOpensATemporaryBlockAndGivesTheGeometryBack) {
  GxWindow win;
  win.SetBlock(ms, false);
  auto* shape = static_cast<TestShape*>(ms->AppendEntity(std::make_unique<TestShape>(ms)));
  ASSERT_TRUE(win.EnterShapeEdit(shape));
  GxDbBlock* temp = win.CurrentBlock();
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->Name(), u"_Shape_tmp_block_");
  EXPECT_EQ(temp->shape, static_cast<void*>(shape));
  EXPECT_TRUE(win.IsEditingBlock());
  EXPECT_EQ(temp->CountEntities(), 1);
  EXPECT_FALSE(win.EnterShapeEdit(shape));  // one temporary shape block at a time

  auto* poly = dynamic_cast<TestPoly*>(temp->FirstEntity());
  ASSERT_NE(poly, nullptr);
  poly->points.push_back({0, 10});
  temp->basePoint = {3, 3};  // a moved base point of a shape block is no question
  ASSERT_TRUE(win.LeaveBlockEdit());
  EXPECT_TRUE(boxes.asked.empty());
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(win.CurrentBlock(), ms);
  // Three starting points plus the one added in the block. No shapeFromBlock operation is
  // installed, so the result comes through SetFromBlock.
  EXPECT_EQ(shape->outline.size(), 4u);
  EXPECT_EQ(drawing.Blocks().FindBlock(u"_shape_TMP_block_"), nullptr);
  EXPECT_TRUE(win.EnterShapeEdit(shape));  // and can be opened again
}

TEST_F(BlockEditTest, RealShapeIsEditedThroughCopiesOfItsParts) {
  GxWindow win;
  win.SetBlock(ms, false);
  auto* shape = static_cast<GxDbShape*>(ms->AppendEntity(GxDbShape::New(ms)));
  auto* line = static_cast<GxDbLine*>(ms->AppendEntity(std::make_unique<GxDbLine>(ms)));
  line->x1 = 0, line->y1 = 0, line->x2 = 10, line->y2 = 0;
  ASSERT_NE(shape->AddEntity(*line), nullptr);
  shape->UpdateExtents();
  shape->ResetBasePoint();
  ASSERT_TRUE(win.EnterShapeEdit(shape));
  GxDbBlock* temp = win.CurrentBlock();
  ASSERT_EQ(temp->CountEntities(), 1);
  EXPECT_EQ(temp->basePoint, shape->basePoint);
  EXPECT_NE(temp->FirstEntity(), shape->FirstPart());  // the block edits copies

  // A second line that continues the first: the shape becomes one path of two.
  auto* more = static_cast<GxDbLine*>(temp->AppendEntity(std::make_unique<GxDbLine>(temp)));
  // Starts at (10, 0), where the first line ends, so the two join into one path and the top extent
  // rises to 5.
  more->x1 = 10, more->y1 = 0, more->x2 = 10, more->y2 = 5;
  ASSERT_TRUE(win.LeaveBlockEdit());
  EXPECT_EQ(win.CurrentBlock(), ms);
  ASSERT_EQ(shape->PartCount(), 2);
  EXPECT_EQ(shape->pathCount, 1);
  // The parts must belong to the shape's own block, since the temporary one is deleted on leaving.
  EXPECT_EQ(shape->LastPart()->Block(), ms);
  EXPECT_EQ(shape->extents.yMax, 5);
  EXPECT_EQ(drawing.Blocks().FindBlock(u"_Shape_tmp_block_"), nullptr);
}

TEST_F(BlockEditTest, ShapeEditRefusesAnExistingTemporaryBlockAndPlainEntities) {
  GxWindow win;
  win.SetBlock(ms, false);
  auto* plain = TestPoly::Add(ms, {{0, 0}, {1, 1}});
  EXPECT_FALSE(win.EnterShapeEdit(plain));
  EXPECT_FALSE(win.EnterShapeEdit(nullptr));
  // The upper-case spelling still blocks the entry, because the name lookup ignores case.
  drawing.Blocks().AddNamed(u"_SHAPE_TMP_BLOCK_");
  auto* shape = static_cast<TestShape*>(ms->AppendEntity(std::make_unique<TestShape>(ms)));
  EXPECT_FALSE(win.EnterShapeEdit(shape));
  EXPECT_EQ(win.CurrentBlock(), ms);
}

}  // namespace
