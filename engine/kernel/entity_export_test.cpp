/*
 * Checks the export list with a made-up entity that draws one closed square and one two-point
 * export-class segment. The vertex counts 5 and 2 therefore tell which run a cursor stands on. The
 * tests cover the choice by flags, the opening of closed runs, the restart of both cursors, the
 * hatch callback and the simplification.
 */
#include "engine/kernel/entity_export.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/database/db_constants.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/kernel/paint_ops.h"
#include "shared/geometry/ge_context.h"

namespace {

// An entity that draws a closed square and an export-class segment.
class TwoRuns : public GxDbEntity {
 public:
  explicit TwoRuns(GxDbBlock* b) : GxDbEntity(b, 0, 9002) {}
  void Tessellate(GxPaintBuf& buf) const override {
    const CGePoint sq[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    buf.AddRun(sq, 4, kRunClosed);
    const CGePoint seg[2] = {{5, 5}, {6, 6}};
    buf.AddRun(seg, 2, kRunExportClass);
  }
};

// The export list is process-wide, so SetUp empties it along with the engine and geometry contexts
// before it builds a fresh drawing.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    ResetGeContext();
    ResetExportList();
    d.InitNew();
    e = d.ModelSpace()->AppendEntity(std::make_unique<TwoRuns>(d.ModelSpace()));
  }
  // Reads on until ExpGetVertex returns 0, which leaves the vertex cursor null and ready to start
  // again.
  std::vector<CGePoint> Vertices() {
    std::vector<CGePoint> out;
    double x, y;
    while (ExpGetVertex(x, y)) out.push_back({x, y});
    return out;
  }
  GxDrawing d;
  GxDbEntity* e = nullptr;
};

TEST_F(ExportTest, FlagsChooseTheRunClasses) {
  EXPECT_EQ(ExpEntity(e, 1), 1);
  EXPECT_EQ(ExpEntity(e, 2), 1);
  // Two vertices prove that flags 2 chose the segment; the opened square would give 5.
  EXPECT_EQ(ExpGetPline(0), 2u);
  EXPECT_EQ(ExpEntity(e, 3), 2);
  EXPECT_EQ(ExpEntity(e, 0), 0);
  EXPECT_EQ(ExpGetPline(0), 0u);
}

TEST_F(ExportTest, ClosedRunComesOutOpenWithItsFirstPointRepeated) {
  ASSERT_EQ(ExpEntity(e, 1), 1);
  // Four corners plus the repeated first point.
  ASSERT_EQ(ExpGetPline(0), 5u);
  const std::vector<CGePoint> v = Vertices();
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v.front(), v.back());
  double x = 9, y = 9;
  EXPECT_EQ(ExpGetVertex(x, y), 1);  // the cursor started again
  EXPECT_EQ(x, 0.0);
}

TEST_F(ExportTest, AskingPastTheEndStartsAfresh) {
  ASSERT_EQ(ExpEntity(e, 3), 2);
  EXPECT_EQ(ExpGetPline(0), 5u);
  EXPECT_EQ(ExpGetPline(0), 2u);
  EXPECT_EQ(ExpGetPline(0), 0u);
  double x = 1, y = 1;
  // The failed ExpGetPline left no current polyline, so the coordinates are zeroed instead of
  // keeping their 1.
  EXPECT_EQ(ExpGetVertex(x, y), 0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(ExpGetPline(0), 5u);
}

TEST_F(ExportTest, HatchesHandOutTheirDashes) {
  GxDbEntity* hatch = d.ModelSpace()->AppendEntity(std::make_unique<GxDbEntity>(d.ModelSpace(), 0, gx::kTypeHatch));
  RegisterHatchDashExporter([](const GxDbEntity&, CItemPlineList& out) {
    out.AddSegment(CGePoint(0, 0), CGePoint(1, 0));
    out.AddSegment(CGePoint(0, 1), CGePoint(1, 1));
  });
  EXPECT_EQ(ExpEntity(hatch, 2), 2);
  EXPECT_EQ(ExpGetPline(0), 2u);
  // The callback is static and ResetExportList leaves it alone, so it must be removed here or
  // later tests would inherit it.
  RegisterHatchDashExporter(nullptr);
}

TEST(SimplifyTest, SmallDeviationKeepsOnlyTheEnds) {
  CGePolyline run;
  for (int i = 0; i <= 10; ++i) run.AddVertex({static_cast<double>(i), (i % 2) ? 0.005 : 0.0});
  CGePolyline simple;
  // The odd points lie 0.005 off the axis, inside the band of 0.01, so the candidate runs through
  // to x = 10 and just the two ends remain.
  EXPECT_EQ(SimplifyPolyline(run, simple, 0.01), 2);
  EXPECT_EQ(simple.Last()->x, 10.0);
  CGePolyline strict;
  // With 0.001 the chord from x = 0 to x = 2 already misses the point at x = 1 by 0.005, so that
  // point is kept.
  EXPECT_GT(SimplifyPolyline(run, strict, 0.001), 2);
}

TEST_F(ExportTest, GetPlineSimplifiesWithTheTolerance) {
  // A null entity empties the list and clears the cursors, so the run appended next is the first
  // one handed out.
  ExpEntity(nullptr, 1);
  CItemPline run;
  for (int i = 0; i <= 10; ++i) run.AddVertex({static_cast<double>(i), (i % 2) ? 0.005 : 0.0});
  ExpListAppend(run);
  EXPECT_EQ(ExpGetPline(0.01), 2u);
}

}  // namespace
