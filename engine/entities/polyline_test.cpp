/*
 * Checks the polyline's own storage: its file record, undo records, flags, vertex deletion, fit
 * types, transforms, the geometry block and cloning. Round trips save a polyline to memory and
 * load it into a second one, and some tests compare the saved bytes instead of the fields. Records
 * of older layouts come from fixture files. Several tests write public fields directly to reach a
 * state the methods would not produce.
 */
#include "engine/entities/polyline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/undo.h"
#include "engine/entities/polyline_test_support.h"

namespace {

TEST_F(PolylineTest, TheViewNumbersTheVerticesInListOrder) {
  // Goes through the base interface, so the test covers what other users of a vertex list see. An
  // empty polyline must give an empty list.
  const GxVertexListSource& src = *BuildContour();
  EXPECT_EQ(src.VertexPoints(), (std::vector<CGePoint>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_TRUE(static_cast<const GxVertexListSource&>(*NewPline()).VertexPoints().empty());
}

TEST_F(PolylineTest, ContourRoundTripsIdenticallyAtTheCurrentVersion) {
  GxDbPolyline* p = BuildContour();
  GxDbPolyline* q = Reload(*p);
  EXPECT_EQ(Bytes(*q), Bytes(*p));
  ASSERT_EQ(q->Count(), 4u);
  EXPECT_TRUE(q->IsClosed());
  EXPECT_TRUE(q->flags & gx::kEntClosed);
  const GxVertex* a = p->First();
  // Walks both lists in step. The count check above keeps the second pointer from running off its
  // end.
  for (const GxVertex* b = q->First(); b; b = b->NextVertex(), a = a->NextVertex()) {
    EXPECT_EQ(b->Point(), a->Point());
    EXPECT_EQ(b->value, a->value);
    EXPECT_EQ(b->startWidth, a->startWidth);
    EXPECT_EQ(b->endWidth, a->endWidth);
  }
  // The value-column bit is a record bit: the loaded word keeps what was read.
  EXPECT_EQ(q->plineFlags & ~GxDbPolyline::kPlHasValues, p->plineFlags);
}

TEST_F(PolylineTest, BuildingRecordsNoUndoButAFinishedPolylineDoes) {
  d.Undo().BeginGroup();
  GxDbPolyline* p = NewPline();
  // While building is set, added vertices leave no undo record. The first vertex added after it is
  // cleared leaves exactly one.
  p->building = 1;
  p->AddVertex({0, 0});
  p->AddVertex({1, 0});
  EXPECT_TRUE(d.Undo().Pending().empty());
  p->building = 0;
  p->AddVertex({2, 0});
  EXPECT_EQ(d.Undo().Pending().size(), 1u);
  d.Undo().EndGroup();
}

TEST_F(PolylineTest, ValueColumnIsWrittenOnlyWhenAVertexHasAValue) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0});
  p->AddVertex({1, 0});
  const std::size_t plain = OwnRecord(*p).size();
  // A single value makes the record store one for both vertices, so it grows by 16 bytes. The flag
  // for this column is worked out while saving and is not stored back into the polyline.
  p->First()->value = 0.3;
  const std::size_t withValues = OwnRecord(*p).size();
  EXPECT_EQ(withValues, plain + 2 * sizeof(double));  // a value for every vertex
  EXPECT_FALSE(p->plineFlags & GxDbPolyline::kPlHasValues);  // the field itself is unchanged
}

TEST_F(PolylineTest, OldRecordsLoad) {
  GxDbPolyline* elevated = Fixture("v53_elevation.rec");
  ASSERT_NE(elevated, nullptr);
  EXPECT_EQ(elevated->z, 2.5);
  EXPECT_EQ(elevated->Count(), 2u);

  GxDbPolyline* spline = Fixture("v60_closed_spline.rec");
  ASSERT_NE(spline, nullptr);
  // The older record relied on its closed flag. Loading adds a last vertex equal to the first and
  // keeps the polyline closed.
  ASSERT_EQ(spline->Count(), 4u);  // the explicit closing vertex was added
  EXPECT_EQ(spline->Last()->Point(), spline->First()->Point());
  EXPECT_TRUE(spline->IsClosed());

  GxDbPolyline* paths = Fixture("v145_end_of_path.rec");
  ASSERT_NE(paths, nullptr);
  // The count is kept in the engine context, while the marks sit on the vertices: vertex 1 ends a
  // path and vertex 2 does not.
  EXPECT_EQ(EngineCtx().endPathCounter, 2);
  EXPECT_EQ(paths->GetVertexAt(1)->flags & GxVertex::kEndOfPath, GxVertex::kEndOfPath);
  EXPECT_EQ(paths->GetVertexAt(2)->flags, 0);

  GxDbPolyline* wide = Fixture("v157_bulges_widths.rec");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->First()->value, 0.5);
  EXPECT_EQ(wide->First()->endWidth, 2.0);
  EXPECT_EQ(wide->GetVertexAt(1)->startWidth, 2.0);
}

TEST_F(PolylineTest, ShortRecordFailsTheLoad) {
  GxDbPolyline* p = Fixture("short_count.rec", false);
  EXPECT_EQ(p, nullptr);
}

// Loading tidies shapes that mean nothing. A closed pair of straight vertices would run back over
// itself, so it loads open, and a lone vertex loads as an erased entity. A bulge of 5e-5 becomes 0
// for fit type 0 but is kept for kFitQuad.
TEST_F(PolylineTest, LoadRulesForTwoVertexAndTinyBulges) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0});
  p->AddVertex({1, 0});
  p->SetClosed(true);
  EXPECT_FALSE(Reload(*p)->IsClosed());  // closed straight pair loads open
  p->First()->value = 0.5;
  EXPECT_TRUE(Reload(*p)->IsClosed());  // two arcs make a closed shape

  GxDbPolyline* tiny = NewPline();
  tiny->AddVertex({0, 0}, 5e-5);
  tiny->AddVertex({1, 0}, 0.5);
  EXPECT_EQ(Reload(*tiny)->First()->value, 0.0);
  tiny->fitType = kFitQuad;
  EXPECT_EQ(Reload(*tiny)->First()->value, 5e-5);

  GxDbPolyline* lone = NewPline();
  lone->AddVertex({0, 0});
  EXPECT_TRUE(Reload(*lone)->IsErased());
}

TEST_F(PolylineTest, WidthFlagsFollowTheAddedWidths) {
  GxDbPolyline* p = NewPline();
  p->SetConstantWidth(2);
  p->AddVertex({0, 0}, 0, 2, 2);
  EXPECT_TRUE(p->plineFlags & GxDbPolyline::kPlConstWidth);
  EXPECT_TRUE(p->plineFlags & GxDbPolyline::kPlWidths);
  // Start width 2 matches the constant width but end width 3 does not, and that one difference
  // ends the constant state.
  p->AddVertex({1, 0}, 0, 2, 3);
  EXPECT_FALSE(p->plineFlags & GxDbPolyline::kPlConstWidth);
}

// A polyline keeps at least one vertex, so the refused call must leave the current vertex alone.
// Deleting down to one vertex also opens the polyline.
TEST_F(PolylineTest, DeletingTheOnlyVertexFails) {
  GxDbPolyline* p = NewPline();
  GxVertex* v = p->AddVertex({0, 0});
  EXPECT_FALSE(p->DeleteVertex(v));
  EXPECT_EQ(p->CurrentVertex(), v);
  GxVertex* w = p->AddVertex({1, 0});
  p->SetClosed(true);
  EXPECT_TRUE(p->DeleteVertex(w));
  EXPECT_FALSE(p->IsClosed());  // down to one vertex
}

TEST_F(PolylineTest, FitTypeAndClosingSettings) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0}, 0.5);
  p->AddVertex({10, 0}, 0.2);
  p->AddVertex({5, 5});
  // An unknown fit type is ignored. Going to kFitQuad keeps the vertex values, but kFitRound reads
  // them as radii, so the old bulges are dropped.
  p->SetFitType(3);
  EXPECT_EQ(p->fitType, 0);
  p->SetFitType(kFitQuad);
  EXPECT_EQ(p->First()->value, 0.5);  // kept
  p->SetFitType(kFitRound);
  EXPECT_EQ(p->First()->value, 0.0);  // dropped
  p->SetRoundRadius(1.5);
  EXPECT_EQ(p->GetVertexAt(2)->value, 1.5);
  p->SetFitType(kFitSpline);
  p->SetClosed(true);
  EXPECT_EQ(p->Count(), 4u);  // closing vertex appended
  // Opening and closing again must not add a second closing vertex.
  p->SetClosed(false);
  p->SetClosed(true);
  EXPECT_EQ(p->Count(), 4u);  // ends already meet
}

// A scale with one negative factor mirrors the shape, so each bulge changes sign: 0.5 becomes
// -0.5. Two mirrors about the same line cancel out in both orientation and value.
TEST_F(PolylineTest, TransformsFlipBulgesAndOrientation) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({0, 0}, 0.5);
  p->AddVertex({1, 0}, -0.25);
  p->Scale({0, 0}, -1, 1);
  EXPECT_EQ(p->First()->value, -0.5);
  EXPECT_EQ(p->First()->NextVertex()->Point(), CGePoint(-1, 0));
  const bool sense = p->IsClockwise();
  p->Mirror({0, 0}, {0, 1});
  EXPECT_NE(p->IsClockwise(), sense);
  p->Mirror({0, 0}, {0, 1});
  EXPECT_EQ(p->IsClockwise(), sense);
  EXPECT_EQ(p->First()->value, -0.5);
  p->fitType = kFitQuad;
  p->Scale({0, 0}, -1, 1);
  EXPECT_EQ(p->First()->value, -0.5);  // only fit 0 flips its values
  p->Move({2, 3});
  EXPECT_EQ(p->First()->Point(), CGePoint(2, 3));
}

TEST_F(PolylineTest, GeometryBlockTooSmallUsesTheOwnCopy) {
  GxDbPolyline* p = NewPline();
  p->AddVertex({1, 2}, 0.5);
  p->AddVertex({3, 4});
  // Two vertices of three doubles each take 48 bytes.
  ASSERT_EQ(p->GetGeomSize(), 48);
  // A buffer of 16 bytes cannot hold the geometry, so the polyline keeps its own copy and leaves
  // the buffer alone. SetGeom with the same pointer then restores from that copy and undoes the
  // move.
  double small[2] = {-1, -1};
  ASSERT_TRUE(p->GetGeomSized(small, sizeof(small)));
  EXPECT_EQ(small[0], -1.0);  // untouched
  p->Move({10, 10});
  ASSERT_TRUE(p->SetGeom(small));
  EXPECT_EQ(p->First()->Point(), CGePoint(1, 2));
  EXPECT_EQ(p->First()->value, 0.5);
}

TEST_F(PolylineTest, CloneCopiesVerticesAndSettings) {
  GxDbPolyline* p = BuildContour();
  // The test owns the clone through the smart pointer.
  std::unique_ptr<GxDbEntity> c(p->CloneTo(model));
  auto* q = static_cast<GxDbPolyline*>(c.get());
  EXPECT_EQ(q->Count(), 4u);
  EXPECT_TRUE(q->IsClosed());
  EXPECT_EQ(q->plineFlags, p->plineFlags);
  EXPECT_EQ(q->GetVertexAt(2)->value, -0.25);
}

}  // namespace
