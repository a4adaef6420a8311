/*
 * Runs the spiral and Bezier exports against a block of a test drawing and checks both the
 * returned handles and the objects behind them. A spiral is complete after one call and is
 * announced by it. A Bezier starts empty, takes its vertices one by one and is announced only by
 * gxBezierEnd. gAddedEvents, shared with the fixture, counts those announcements, and the error
 * code tells a refused block.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/api/block_api_test_fixture.h"
#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/entities/bezier.h"
#include "engine/entities/spiral.h"

namespace {

using gx::test::gAddedEvents;

class CurveShapeExportsTest : public gx::test::BlockApiTest {
 protected:
  void SetUp() override {
    BlockApiTest::SetUp();
    RegisterSpiralEntity();
    RegisterBezierEntity();
  }
};

TEST_F(CurveShapeExportsTest, SpiralIsAddedWithItsOptionsAndAnnouncedOnce) {
  GXHANDLE h = gxBlockAddSpiral(Model(), 2, 3, 5, 2.5, 1, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);
  EXPECT_EQ(gAddedEvents, 1);
  auto* s = As<GxDbSpiral>(h);
  EXPECT_EQ(s->TypeCode(), gx::kTypeSpiral);
  EXPECT_EQ(s->cx, 2);
  EXPECT_EQ(s->radius, 5);
  EXPECT_EQ(s->turns, 2.5);
  EXPECT_EQ(s->clockwise, 1);
  EXPECT_EQ(s->outerCircle, 0);
  EXPECT_EQ(s->ratio, 1);
  EXPECT_FALSE(s->flags & gx::kEntChanged) << "its extents are computed";
  // With the centre at x 2, the end lies half a turn round at radius 5, so 2 - 5 = -3.
  EXPECT_NEAR(s->extents.xMin, -3, 1e-9);  // the end, 2.5 turns round at the full radius
  // Two of 2.5 turns give radius 5 * 2 / 2.5 = 4, so 2 + 4 = 6.
  EXPECT_NEAR(s->extents.xMax, 6, 1e-9);  // two turns round at 4/5 of it

  // Values out of range keep the defaults; a bad block gives null and code 1.
  GXHANDLE odd = gxBlockAddSpiral(Model(), 0, 0, -1, 500, 0, 1);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(As<GxDbSpiral>(odd)->radius, 1);
  // 500 turns are refused, so the spiral keeps the drawing's own setting instead of a clamped
  // value.
  EXPECT_EQ(As<GxDbSpiral>(odd)->turns, model->Drawing()->spiralTurns);
  EXPECT_EQ(gxBlockAddSpiral(nullptr, 0, 0, 1, 1, 0, 1), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  // Both spirals that were made count, the one with defaults too; the null block adds no event.
  EXPECT_EQ(gAddedEvents, 2);
}

TEST_F(CurveShapeExportsTest, SpiralAddIsOneUndoStep) {
  model->Drawing()->Undo().BeginGroup();
  ASSERT_NE(gxBlockAddSpiral(Model(), 0, 0, 2, 3, 0, 0), nullptr);
  EXPECT_EQ(model->Drawing()->Undo().Pending().size(), 1u) << "only the add is recorded";
  model->Drawing()->Undo().EndGroup();
}

TEST_F(CurveShapeExportsTest, BezierIsBuiltVertexByVertexAndAnnouncedWhenEnded) {
  GXHANDLE c = gxBlockAddBezier(Model());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gAddedEvents, 0);
  GXHANDLE a = gxBezierAddVer(c, nullptr, 0, 0);
  GXHANDLE b = gxBezierAddVer(c, nullptr, 10, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // After the first vertex: between the two.
  GXHANDLE m = gxBezierAddVer(c, a, 5, 5);
  ASSERT_NE(m, nullptr);
  auto* curve = As<GxDbBezier>(c);
  ASSERT_EQ(curve->Count(), 3);
  EXPECT_EQ(curve->VertexAt(1)->Point().y, 5);

  // Index 1 writes the outgoing length and angle of a vertex, index 0 the incoming ones.
  EXPECT_EQ(gxBezierSetVerPrm(c, a, 1, 2, M_PI / 4), 1);
  EXPECT_EQ(curve->First()->outLength, 2);
  EXPECT_EQ(curve->First()->outAngle, M_PI / 4);
  EXPECT_EQ(gxBezierSetVerPrm(c, b, 0, 3, M_PI), 1);
  EXPECT_EQ(curve->Last()->inLength, 3);
  EXPECT_EQ(gxBezierSetVerPrm(c, b, 2, 9, 9), 1) << "another index changes nothing and still succeeds";
  EXPECT_EQ(curve->Last()->outLength, 0);

  EXPECT_EQ(gxBezierEnd(c), 1);
  // Ending twice succeeds both times, yet the event count below stays at one.
  EXPECT_EQ(gxBezierEnd(c), 1);
  EXPECT_EQ(gAddedEvents, 1);
  EXPECT_EQ(curve->extents.xMax, 10);
}

TEST_F(CurveShapeExportsTest, BezierExportsRefuseForeignHandles) {
  GXHANDLE c = gxBlockAddBezier(Model());
  GXHANDLE other = gxBlockAddBezier(Model());
  GXHANDLE v = gxBezierAddVer(other, nullptr, 1, 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(gxBezierAddVer(c, v, 2, 2), nullptr) << "a vertex of another curve";
  EXPECT_EQ(gxBezierSetVerPrm(c, v, 0, 1, 0), 0);
  EXPECT_EQ(gxBezierAddVer(nullptr, nullptr, 0, 0), nullptr);
  GXHANDLE line = gxBlockAddLine(Model(), 0, 0, 1, 1);
  EXPECT_EQ(gxBezierAddVer(line, nullptr, 0, 0), nullptr);
  EXPECT_EQ(gxBezierEnd(line), 0);
  EXPECT_EQ(gxBezierSetVerPrm(c, nullptr, 0, 1, 0), 0);
  EXPECT_EQ(gxBezierAddVer(c, line, 0, 0), nullptr) << "an entity is no vertex";
  // None of the refused calls left a vertex behind in the curve.
  EXPECT_EQ(As<GxDbBezier>(c)->Count(), 0);
  // A vertex handle of a deleted curve is refused, not read.
  As<GxDbBezier>(other)->ClearVertices();
  // The handle was good until ClearVertices, so the check has to notice that the vertex is gone.
  EXPECT_EQ(gxBezierSetVerPrm(other, v, 0, 1, 0), 0);
  EXPECT_EQ(gxBlockAddBezier(nullptr), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
}

}  // namespace
