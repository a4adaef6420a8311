/*
 * Checks multi-lines from their drawn output inward: most tests build a short path in the model
 * block, tessellate it into a paint buffer and compare the resulting runs with coordinates worked
 * out by hand. Others go through the property, grip, pick and file record interfaces and read the
 * vertices back. The expected numbers rest on the drawing's first multi-line style, whose two
 * elements lie 0.5 to either side of the path. The fixture shares that style with its multi-lines,
 * so a flag changed on it affects the ones drawn afterwards.
 */
#include "engine/entities/mline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/entity_test_support.h"
#include "engine/geometry/polyline_fit.h"

namespace {

struct MlineRun {
  std::vector<CGePoint> points;
  std::uint8_t flags = 0;
};

// Runs come back in drawing order, which the tests index by: the element lines first, then caps or
// joints. The points are copied because the paint buffer ends with this function.
std::vector<MlineRun> MlineRunsOf(const GxDbMline& m) {
  GxPaintBuf buf;
  m.Tessellate(buf);
  std::vector<MlineRun> out;
  buf.ForEachRun([&](const CGePoint* p, std::int32_t n, std::uint8_t f) { out.push_back({{p, p + n}, f}); });
  return out;
}

class MlineTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // The block's factory must know the type before a test asks NewEntity for a multi-line. If the
    // style assertion below fails, gtest skips the test body, so tests can use the style without a
    // null check.
    RegisterMlineEntity();
    style = static_cast<GxDbMlineStyle*>(d.MlineStyles().First());
    ASSERT_NE(style, nullptr);
  }

  // Justification is forced to 1 because BlockAddMline takes the drawing's own setting. The
  // extents are computed again at the end, as the first computation saw an empty path.
  GxDbMline* Path(std::initializer_list<CGePoint> pts, bool closed = false) {
    GxDbMline* m = BlockAddMline(model, 0, closed);
    m->SetJustification(1);
    for (const CGePoint& p : pts) m->AddVertex(p);
    m->UpdateExtents();
    return m;
  }

  GxDbMlineStyle* style = nullptr;
};

TEST_F(MlineTest, ANewMultiLineAndItsRecord) {
  GxDbMline fresh(model);
  EXPECT_EQ(fresh.justification, 1);
  EXPECT_EQ(fresh.style, nullptr);
  // Added to a block it takes the drawing's current style, scale and justification.
  d.mlineJust = 2;
  d.mlineScale = 3;
  GxDbMline* m = BlockAddMline(model, 0, false);
  EXPECT_EQ(m->justification, 2);
  EXPECT_EQ(m->scale, 3.0);
  m->SetJustification(1);
  m->SetScale(1);
  EXPECT_EQ(m->scale, 1.0);
  EXPECT_EQ(m->fitType, 0);
  EXPECT_EQ(m->Count(), 0);
  EXPECT_EQ(m->style, style);
  // With no vertices the record is 34 bytes: the style id, a 4-byte integer, two single bytes, two
  // doubles (the scale and the reserved one) and the 4-byte vertex count.
  EXPECT_EQ(OwnRecord(*m).size(), 8u + 4 + 1 + 1 + 8 + 8 + 4);
  EXPECT_TRUE(MlineRunsOf(*m).empty());
  EXPECT_EQ(BlockAddMline(model, 7, true)->fitType, 0);  // unknown fit types are not taken
}

TEST_F(MlineTest, JustificationPlacesTheElementLines) {
  struct Case {
    int just;
    double y0, y1;
  };
  // Offsets +0.5 and -0.5, scale 2: element 0 is the left line of a path along +x.
  const Case cases[] = {{0, 0, -2}, {1, 1, -1}, {2, 2, 0}};
  // The offsets times the scale give y = 1 and -1, which justification 1 leaves as they are.
  // Justification 0 shifts both by -1, so the left line runs on the path (0 and -2), and 2 shifts
  // both by +1, so the right line does (2 and 0).
  for (const Case& k : cases) {
    GxDbMline* m = Path({{0, 0}, {10, 0}});
    ASSERT_TRUE(m->SetScale(2));
    ASSERT_TRUE(m->SetJustification(k.just));
    const auto runs = MlineRunsOf(*m);
    ASSERT_EQ(runs.size(), 2u) << k.just;
    for (const CGePoint& p : runs[0].points) EXPECT_NEAR(p.y, k.y0, 1e-12) << k.just;
    for (const CGePoint& p : runs[1].points) EXPECT_NEAR(p.y, k.y1, 1e-12) << k.just;
    EXPECT_NEAR(runs[0].points.back().x, 10, 1e-12);
  }
  GxDbMline* m = Path({{0, 0}, {10, 0}});
  EXPECT_FALSE(m->SetJustification(3));
  EXPECT_FALSE(m->SetJustification(-1));
  EXPECT_FALSE(m->SetScale(0));
  // A refused setting leaves the old value in place.
  EXPECT_EQ(m->justification, 1);
  EXPECT_EQ(m->scale, 1);
}

// The left line follows y = 0.5 and then x = 9.5, so its corner is where these meet, (9.5, 0.5).
// The right line follows y = -0.5 and x = 10.5 and turns at (10.5, -0.5).
TEST_F(MlineTest, RightAngleCornerLiesOnTheBisector) {
  GxDbMline* m = Path({{0, 0}, {10, 0}, {10, 10}});
  const auto runs = MlineRunsOf(*m);
  ASSERT_EQ(runs.size(), 2u);
  // Left line inside the left turn, right line outside, both d·√2 from the corner.
  EXPECT_NEAR(runs[0].points[1].x, 9.5, 1e-12);
  EXPECT_NEAR(runs[0].points[1].y, 0.5, 1e-12);
  EXPECT_NEAR(runs[1].points[1].x, 10.5, 1e-12);
  EXPECT_NEAR(runs[1].points[1].y, -0.5, 1e-12);
  EXPECT_NEAR(runs[0].points[1].DistanceTo({10, 0}), 0.5 * std::sqrt(2.0), 1e-12);
}

TEST_F(MlineTest, CapsAndJoints) {
  style->flags = GxDbMline::kMlsStartLine | GxDbMline::kMlsEndArc;
  GxDbMline* m = Path({{0, 0}, {10, 0}});
  auto runs = MlineRunsOf(*m);
  // Two element lines, then the start cap as run 2 and the end cap as run 3.
  ASSERT_EQ(runs.size(), 4u);
  // Start cap: one segment across the ends at x = 0.
  ASSERT_EQ(runs[2].points.size(), 2u);
  EXPECT_NEAR(runs[2].points[0].DistanceTo({0, 0.5}), 0, 1e-12);
  EXPECT_NEAR(runs[2].points[1].DistanceTo({0, -0.5}), 0, 1e-12);
  // End cap: a half circle bulging beyond x = 10.
  double maxX = 0;
  for (const CGePoint& p : runs[3].points) {
    EXPECT_GE(p.x, 10 - 1e-9);
    EXPECT_NEAR(p.DistanceTo({10, 0}), 0.5, 1e-9);
    maxX = std::max(maxX, p.x);
  }
  // The arc's points must include its middle, (10.5, 0); a coarser division that missed it would
  // fall short of this tolerance.
  EXPECT_NEAR(maxX, 10.5, 1e-9);
  EXPECT_NEAR(runs[3].points.front().y, 0.5, 1e-9);
  EXPECT_NEAR(runs[3].points.back().y, -0.5, 1e-9);

  style->flags = GxDbMline::kMlsJoints | GxDbMline::kMlsStartLine | GxDbMline::kMlsEndLine;
  GxDbMline* open = Path({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_EQ(MlineRunsOf(*open).size(), 2u + 2 + 1);  // two caps, a joint at the inner vertex
  GxDbMline* closed = Path({{0, 0}, {10, 0}, {10, 10}}, true);
  runs = MlineRunsOf(*closed);
  ASSERT_EQ(runs.size(), 2u + 3);  // no caps, a joint at every vertex
  EXPECT_EQ(runs[0].flags, kRunClosed);
}

// A bulge belongs to the segment that leaves its vertex, so reversing has to move it to the
// segment's other end and change its sign. Here the 0.5 on (10, 10) becomes -0.5 on (0, 0), and
// the arc keeps its midpoint. A corner radius belongs to the vertex itself and stays there
// unchanged.
TEST_F(MlineTest, ReverseKeepsAClosingArcAndCornerRadii) {
  GxDbMline* m = Path({{0, 0}, {10, 0}, {10, 10}}, true);
  m->Last()->value = 0.5;  // the closing segment back to (0, 0) is an arc
  CGePoint before;
  ASSERT_TRUE(m->GetBulgeMidpoint(m->Last(), before));
  m->Reverse();
  ASSERT_EQ(m->Count(), 3);
  EXPECT_EQ(m->First()->Point(), CGePoint(10, 10));
  EXPECT_EQ(m->Last()->Point(), CGePoint(0, 0));
  EXPECT_EQ(m->First()->value, 0);
  EXPECT_EQ(m->GetVertex(1)->value, 0);
  EXPECT_EQ(m->Last()->value, -0.5);
  CGePoint after;
  ASSERT_TRUE(m->GetBulgeMidpoint(m->Last(), after));
  EXPECT_NEAR(after.x, before.x, 1e-9);
  EXPECT_NEAR(after.y, before.y, 1e-9);
  // The current vertex is the new last one, (0, 0), and not (10, 10), which was added last.
  EXPECT_EQ(m->CurrentVertex(), m->Last());

  GxDbMline* round = Path({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_TRUE(round->SetFitType(kFitRound));
  round->GetVertex(1)->value = 3;
  round->Reverse();
  EXPECT_EQ(round->GetVertex(1)->value, 3);
  EXPECT_EQ(round->GetVertex(1)->Point(), CGePoint(10, 0));
}

// A vertex's value is a bulge under one fit type and a corner radius under another, so a change of
// fit type zeroes it rather than let it be read in the wrong sense.
TEST_F(MlineTest, FitTypeSettingClearsBulges) {
  GxDbMline* m = Path({{0, 0}, {10, 0}, {10, 10}});
  m->First()->value = 0.4;
  EXPECT_FALSE(m->SetFitType(0));  // already
  EXPECT_FALSE(m->SetFitType(7));
  ASSERT_TRUE(m->SetFitType(kFitRound));
  EXPECT_EQ(m->First()->value, 0);
  // The number of property rows depends on the fit type, so a row added to one fit changes the
  // count expected here.
  EXPECT_EQ(m->GetPropCount(), 17);
  ASSERT_TRUE(m->SetFitType(kFitBulge));
  EXPECT_EQ(m->First()->value, 0);
  EXPECT_EQ(m->GetPropCount(), 25);
  ASSERT_TRUE(m->SetFitType(kFitCubic));
  EXPECT_EQ(m->GetPropCount(), 14);
  m->UpdateExtents();
  EXPECT_GT(m->length, 0.0);  // spline fits measure their drawn runs
}

TEST_F(MlineTest, DeletingFromAClosedPairOpensIt) {
  GxDbMline* m = Path({{0, 0}, {10, 0}}, true);
  ASSERT_TRUE(m->DeleteVertex(m->Last()));
  EXPECT_EQ(m->Count(), 1);
  EXPECT_FALSE(m->IsClosed());
  EXPECT_FALSE(m->DeleteVertex(m->First()));  // the only vertex stays
  EXPECT_EQ(m->Count(), 1);
}

TEST_F(MlineTest, AreaTextAndBulgeThroughAPoint) {
  GxDbMline* m = Path({{0, 0}, {10, 0}});
  std::u16string text;
  m->area = 12.3;
  ASSERT_TRUE(m->PropToText(5358, text));
  EXPECT_EQ(text, u"12.3");
  m->area = 2;
  ASSERT_TRUE(m->PropToText(5358, text));
  // A whole number keeps one decimal in the text.
  EXPECT_EQ(text, u"2.0");

  m->First()->value = 0.5;
  // Bulge is the arc's height over half its chord: 2.5 / 5 = 0.5. It is positive for a point to
  // the right of the direction of travel, here below the segment.
  ASSERT_TRUE(m->SetBulgeThrough(m->First(), {5, -2.5}));
  EXPECT_NEAR(m->First()->value, 0.5, 1e-9);
  ASSERT_TRUE(m->SetBulgeThrough(m->First(), {5, -0.0025}));  // bulge 0.0005: too flat
  EXPECT_EQ(m->First()->value, 0);
  EXPECT_FALSE(m->SetBulgeThrough(m->First(), {5, -2.5}));  // a straight segment has no arc
}

TEST_F(MlineTest, PropertiesRefuseBadValues) {
  GxDbMline* m = Path({{0, 0}, {10, 0}});
  EXPECT_EQ(m->SetProp(5352, GxPropValue::Int(5)), 0);
  EXPECT_EQ(m->SetProp(5353, GxPropValue::Double(-1)), 0);
  EXPECT_EQ(m->SetProp(5354, GxPropValue::Int(9)), 0);  // read-only
  EXPECT_EQ(m->SetProp(5351, GxPropValue::Double(1)), 0);
  // The id belongs to a real object of the drawing, but a layer, so finding an object is not
  // enough.
  EXPECT_EQ(m->SetProp(5351, GxPropValue::Ref(d.Layers().First()->Id())), 0);  // not a style
  EXPECT_EQ(m->SetProp(5351, GxPropValue::Str(u"nothing")), 0);
  EXPECT_EQ(m->style, style);
  EXPECT_EQ(m->SetProp(5351, GxPropValue::Str(u"STANDARD")), 1);
  GxPropValue v;
  ASSERT_EQ(m->GetProp(5351, v), 1);
  // The name is matched without regard to case and read back as the style spells it.
  EXPECT_EQ(v.s, u"Standard");
  ASSERT_EQ(m->GetProp(5354, v), 1);
  EXPECT_EQ(v.i, 2);
  // Text edits of the current (last added) vertex and its segment.
  ASSERT_TRUE(m->PropFromText(1, u"0"));
  // A positive segment length moves the segment's end along its old direction and leaves the start
  // alone, so the vertex at x = 10 goes to x = 20.
  ASSERT_TRUE(m->PropFromText(10017, u"20"));
  EXPECT_NEAR(m->Last()->x, 20, 1e-12);
  ASSERT_TRUE(m->PropToText(11, v.s));
  EXPECT_EQ(v.s, u"0 - 1");
}

TEST_F(MlineTest, FileRecordsOldAndNew) {
  GxDbMline* m = Path({{0, 0}, {10, 0}, {10, 10}});
  m->First()->value = 0.25;
  m->First()->z = 3;
  m->SetJustification(2);
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(m->SaveData(out));
  std::vector<std::uint8_t> bytes = out.TakeMemory();
  auto* back = static_cast<GxDbMline*>(model->NewEntity(gx::kTypeMline));
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  // The stream's version decides which fields are read, so it is set before LoadData.
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(back->LoadData(in));
  EXPECT_EQ(back->Count(), 3);
  EXPECT_EQ(back->First()->value, 0.25);
  EXPECT_EQ(back->First()->z, 3);
  EXPECT_EQ(back->justification, 2);
  EXPECT_EQ(back->style, style);

  // Version 57: x, y, z per vertex, no reserved double, no bulges.
  std::vector<std::uint8_t> old;
  record_fixture_detail::PutHeader(old, 57, 0, 0);
  record_fixture_detail::Put<std::int64_t>(old, style->Id());
  record_fixture_detail::Put<std::int32_t>(old, 0);
  record_fixture_detail::Put<std::int8_t>(old, 0);
  record_fixture_detail::Put<std::int8_t>(old, 1);
  record_fixture_detail::Put<double>(old, 1.5);
  record_fixture_detail::Put<std::int32_t>(old, 2);
  for (double v : {0.0, 0.0, 0.0, 5.0, 5.0, 1.0}) record_fixture_detail::Put<double>(old, v);
  auto* v57 = static_cast<GxDbMline*>(model->NewEntity(gx::kTypeMline));
  CQvStream s57;
  s57.OpenMemoryRead(old.data(), old.size());
  s57.SetVersion(57);
  ASSERT_TRUE(v57->LoadData(s57));
  // Nothing left over shows that the reader used the old layout to the byte; looking for the
  // reserved double or the bulges would have run past the end.
  EXPECT_EQ(s57.Remaining(), 0u);
  EXPECT_EQ(v57->Count(), 2);
  EXPECT_EQ(v57->Last()->z, 1.0);
  EXPECT_EQ(v57->Last()->value, 0.0);
  EXPECT_EQ(v57->scale, 1.5);

  // A style id the drawing does not know fails the load.
  std::vector<std::uint8_t> bad = bytes;
  // The multi-line's own fields follow the common entity header and begin with the 8-byte style
  // id, so the difference of the two sizes is where that id starts.
  const std::size_t head = bytes.size() - OwnRecord(*m).size();
  const std::int64_t unknown = 999999;
  std::memcpy(bad.data() + head, &unknown, sizeof unknown);
  auto* orphan = static_cast<GxDbMline*>(model->NewEntity(gx::kTypeMline));
  CQvStream sb;
  sb.OpenMemoryRead(bad.data(), bad.size());
  sb.SetVersion(gx::kFileVersion);
  EXPECT_FALSE(orphan->LoadData(sb));
  EXPECT_TRUE(sb.HasError());
}

TEST_F(MlineTest, GripsIncludeArcMidpointsAndTransformsMoveVertices) {
  GxDbMline* m = Path({{0, 0}, {10, 0}, {10, 10}});
  m->First()->value = 1;  // a half circle below the first segment
  GxGrip g;
  // The three vertices take keys 0 to 2, so key 3 is the first arc midpoint. A bulge of 1 on a
  // chord of 10 gives a height of 5, hence (5, -5). The other segment is straight and has no grip,
  // so key 4 fails.
  ASSERT_TRUE(m->GetGrip(3, g));
  EXPECT_NEAR(g.point.x, 5, 1e-9);
  EXPECT_NEAR(g.point.y, -5, 1e-9);
  EXPECT_FALSE(m->GetGrip(4, g));
  ASSERT_TRUE(m->PutGrip(3, {5, -2.5}, 0, 1));
  EXPECT_NEAR(m->First()->value, 0.5, 1e-9);
  m->Mirror({0, 0}, {1, 0});
  // Mirroring reverses the sense of turning, so the bulge must change sign for the arc to stay on
  // its own side of the path.
  EXPECT_NEAR(m->First()->value, -0.5, 1e-9);
  EXPECT_EQ(m->Last()->Point(), CGePoint(10, -10));
  m->UpdateExtents();
  m->Move({1, 1});
  EXPECT_EQ(m->First()->Point(), CGePoint(1, 1));
  EXPECT_TRUE(m->flags & gx::kEntChanged);  // picks must not use the old box
}

TEST_F(MlineTest, PicksHitTheElementLinesNotThePath) {
  GxDbMline* m = Path({{0, 0}, {10, 0}});
  EXPECT_NEAR(m->extents.xMin, 0, 1e-12);
  EXPECT_EQ(m->extents.yMin, -0.5);
  EXPECT_EQ(m->extents.xMax, 10);
  EXPECT_EQ(m->extents.yMax, 0.5);
  EXPECT_TRUE(m->HitTest({4, 0.4, 6, 0.6}, true, false));
  EXPECT_FALSE(m->HitTest({4, -0.1, 6, 0.1}, true, false));  // between the lines
  EXPECT_FALSE(m->HitTest({4, 0.4, 6, 0.6}, false, false));  // a window must hold it all
  // The element lines form one square inside the path and one outside it. A point at x = 0.2 is
  // within the outer square only, an odd count and so a hit; the centre is within both, an even
  // count and so a miss. The test for inside applies only while the entity is filled.
  GxDbMline* square = Path({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  square->flags |= gx::kEntFilled;
  // Inside by parity over the element lines: between them, not in the middle.
  EXPECT_TRUE(square->HitTest({0.1, 4.9, 0.3, 5.1}, false, true));
  EXPECT_FALSE(square->HitTest({4, 4, 6, 6}, false, true));
  square->flags &= ~gx::kEntFilled;
  EXPECT_FALSE(square->HitTest({0.1, 4.9, 0.3, 5.1}, false, true));
}

TEST_F(MlineTest, VertexInsertedNearThePickedOne) {
  GxDbMline* m = Path({{0, 0}, {10, 0}});
  EngineCtx().pickedVertex = m->First();
  GxVertex* v = m->InsertVertexNear(0.02, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(m->IndexOfVertex(v), 1);
  // The distance is 50 times the argument, so 0.02 puts the new vertex 1 along the segment from
  // the picked one.
  EXPECT_NEAR(v->x, 1, 1e-12);
  v = m->InsertVertexNear(1, false);  // before the first vertex of an open path, away from the next
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(m->IndexOfVertex(v), 0);
  EXPECT_NEAR(v->x, -50, 1e-9);
  // The picked vertex is held in the engine context, outside the multi-line; with none picked
  // there is no place to insert and the result is null.
  EngineCtx().pickedVertex = nullptr;
  EXPECT_EQ(m->InsertVertexNear(1, true), nullptr);
}

}  // namespace
