/*
 * Checks the polyline's property rows from three sides: which rows appear for each fit type, which
 * are greyed in a given state, and what reading and writing a property does to the vertices. The
 * tests build a small polyline, mostly the right-angled path (0,0), (10,0), (10,10), change its
 * state through setters or direct field writes, and look again. Rows are looked up by walking
 * GetRowInfo until it returns false, so the helpers depend on that end signal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "engine/entities/entity_common.h"
#include "engine/entities/polyline_test_support.h"

namespace {

class PolylinePropsTest : public PolylineTest {
 protected:
  // The vertices go in first, so that closing and setting the fit type act on the complete
  // outline.
  GxDbPolyline* Make(std::initializer_list<CGePoint> pts, bool closed = false, int fit = kFitBulge) {
    GxDbPolyline* p = NewPline();
    for (const CGePoint& q : pts) p->AddVertex(q);
    p->SetClosed(closed);
    p->SetFitType(fit);
    return p;
  }
  // Row ids in order; group headers read 0.
  static std::vector<int> RowIds(const GxDbPolyline* p) {
    std::vector<int> ids;
    GxPropRowInfo info;
    // The walk has no bound of its own; GetRowInfo refusing the row past the last one is what ends
    // it.
    for (int row = 0; p->GetRowInfo(row, info); ++row) ids.push_back(info.id);
    return ids;
  }
  // Returns the first match, so id 0, which several headers share, would find only the top one. A
  // missing id records a failure and yields a default row, letting the rest of the test run on.
  static GxPropRowInfo RowOf(const GxDbPolyline* p, int id) {
    GxPropRowInfo info;
    for (int row = 0; p->GetRowInfo(row, info); ++row)
      if (info.id == id) return info;
    ADD_FAILURE() << "no row " << id;
    return {};
  }
  // Tests the same bit for rows that a table makes read-only and for rows greyed by state, so it
  // cannot tell the two apart.
  static bool Disabled(const GxDbPolyline* p, int id) { return RowOf(p, id).flags & kPropRowReadOnly; }
};

TEST_F(PolylinePropsTest, RowInfosFollowTheFitTypeTables) {
  const std::vector<int> common = {0, 5301, 5302, 5308, 5310, 5305, 5306, 5307};
  struct Case {
    int fit;
    std::vector<int> rest;
  };
  const Case cases[] = {
      {kFitBulge, {5303, 0, 1, 10001, 10002, 10003, 10021, 0, 11, 10014, 10015, 10016, 10017, 10022, 10023, 10024,
                   10025, 10012, 10013}},
      {kFitQuad, {5303, 0, 1, 10001, 10002}},
      {kFitCubic, {5303, 0, 1, 10001, 10002}},
      {kFitBezier, {5303, 0, 1, 10001, 10002, 10008}},
      {kFitSpline, {5316, 5317, 5318, 5319, 5313, 5303, 0, 1, 10001, 10002}},
      {kFitRound, {5303, 0, 1, 10001, 10002, 10007, 20, 21}},
      {kFitLinQuad, {5303, 0, 1, 10001, 10002, 10006}},
  };
  // Each count is the eight common rows plus the fit type's own: 8 + 19 = 27 for bulge, 8 + 10 =
  // 18 for spline, 8 + 8 = 16 for round.
  const int counts[] = {27, 13, 13, 14, 18, 16, 14};
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // One polyline passes through all seven types, which shows that the rows follow the current
    // type and not the one it was built with.
    p->SetFitType(cases[i].fit);
    std::vector<int> want = common;
    want.insert(want.end(), cases[i].rest.begin(), cases[i].rest.end());
    EXPECT_EQ(RowIds(p), want) << "fit " << cases[i].fit;
    EXPECT_EQ(p->GetPropCount(), counts[i]) << "fit " << cases[i].fit;
  }
  GxPropRowInfo info;
  EXPECT_FALSE(p->GetRowInfo(-1, info));
  p->fitType = 3;  // a code the setter refuses, kept from a stored record
  EXPECT_EQ(p->GetPropCount(), 0);
  EXPECT_FALSE(p->GetRowInfo(0, info));
  GxPropRow plain;
  EXPECT_FALSE(p->GetPropRow(0, plain));
}

TEST_F(PolylinePropsTest, RowInfoKindsChoicesAndHeaders) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  GxPropRowInfo info;
  ASSERT_TRUE(p->GetRowInfo(0, info));
  EXPECT_TRUE(info.group);
  EXPECT_EQ(std::u16string(info.labelKey), u"PROP_PLINE");
  ASSERT_TRUE(p->GetRowInfo(9, info));  // the current-vertex header inside the fit table
  EXPECT_TRUE(info.group);
  EXPECT_EQ(std::u16string(info.labelKey), u"PROP_PLINE_VER");

  const GxPropRowInfo fit = RowOf(p, 5301);
  EXPECT_EQ(fit.editKind, kEditChoice);
  // The order matters in this comparison: it is the order of the choice list itself.
  EXPECT_EQ(fit.values, (std::vector<std::int64_t>{0, 5, 6, 7, 99, 101, 102}));
  const GxPropRowInfo closed = RowOf(p, 5302);
  EXPECT_EQ(closed.editKind, kEditTwoState);
  EXPECT_EQ(std::u16string(closed.choiceNames[0]), u"PROP_NO");
  EXPECT_EQ(std::u16string(closed.choiceNames[1]), u"PROP_YES");
  EXPECT_FALSE(RowOf(p, 5302).group);
  EXPECT_TRUE(Disabled(p, 5308));  // clockwise is a measure
  EXPECT_TRUE(Disabled(p, 11));
  EXPECT_FALSE(Disabled(p, 10001));
}

// Goes through three states: open without vectors, open with both, then closed. The switch for the
// end vector (5318) is open to editing from the start, while the angles wait for their flags.
TEST_F(PolylinePropsTest, SplineVectorRowsAreGreyedByTheirFlags) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}}, false, kFitSpline);
  EXPECT_TRUE(Disabled(p, 5317));
  EXPECT_FALSE(Disabled(p, 5318));
  EXPECT_TRUE(Disabled(p, 5319));
  p->SetHasStartVector(true);
  p->SetHasEndVector(true);
  EXPECT_FALSE(Disabled(p, 5317));
  EXPECT_FALSE(Disabled(p, 5319));
  p->SetClosed(true);
  // Both end rows are greyed by closing alone, although the end vector was switched on just
  // before.
  EXPECT_TRUE(Disabled(p, 5318));
  EXPECT_TRUE(Disabled(p, 5319));  // a closed spline's end follows its start
}

TEST_F(PolylinePropsTest, FixedRowIsGreyedAtTheEndsOfAnOpenLinQuad) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}}, false, kFitLinQuad);
  p->SetCurrentVertex(p->First());
  EXPECT_TRUE(Disabled(p, 10006));
  p->SetCurrentVertex(p->Last());
  EXPECT_TRUE(Disabled(p, 10006));
  p->SetCurrentVertex(p->GetVertexAt(1));
  EXPECT_FALSE(Disabled(p, 10006));
  // Closing takes away the ends, so the first vertex, greyed a moment ago, can now be edited.
  p->SetClosed(true);
  p->SetCurrentVertex(p->First());
  EXPECT_FALSE(Disabled(p, 10006));
}

TEST_F(PolylinePropsTest, TangentAndBisectorTextsOfARoundedCorner) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}}, false, kFitRound);
  GxVertex* corner = p->GetVertexAt(1);
  corner->value = 2.0;
  p->SetCurrentVertex(corner);
  std::u16string text;
  ASSERT_TRUE(p->PropToText(20, text));
  EXPECT_NEAR(LeadingDouble(text), 2.0, 1e-4);  // tan(45°)·r
  ASSERT_TRUE(p->PropToText(21, text));
  // The arc's centre lies r·√2 from a right-angled corner, so the arc itself comes within r·(√2 −
  // 1) of it, about 0.83 for r = 2.
  EXPECT_NEAR(LeadingDouble(text), 2.0 * (std::sqrt(2.0) - 1.0), 1e-4);
  corner->value = 0.0;
  ASSERT_TRUE(p->PropToText(20, text));
  // Radius 0 still yields a number, while the missing corner tested next yields an empty text.
  EXPECT_NEAR(LeadingDouble(text), 0.0, 1e-12);
  p->SetCurrentVertex(p->First());  // an open end has no corner
  ASSERT_TRUE(p->PropToText(20, text));
  EXPECT_TRUE(text.empty());
  // Entering the tangent length back gives the radius.
  p->SetCurrentVertex(corner);
  ASSERT_TRUE(p->PropFromText(20, u"3"));
  // At a right angle the tangent length equals the radius, so 3 comes back as 3.
  EXPECT_NEAR(corner->value, 3.0, 1e-9);
}

TEST_F(PolylinePropsTest, TypedPutsOfWidthAndRadiusFollowTheValueKind) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  ASSERT_EQ(p->SetProp(5305, GxPropValue::Double(2.0)), 1);
  EXPECT_EQ(p->Last()->endWidth, 2.0);
  // Written straight to the field, because SetVertexStartWidth would also clear the constant-width
  // flag.
  p->First()->startWidth = 5.0;
  p->SetProp(5305, GxPropValue::Int(0));  // no width in an integer: nothing changes
  EXPECT_EQ(p->First()->startWidth, 5.0);
  EXPECT_EQ(p->constantWidth, 2.0);
  p->SetProp(5305, GxPropValue::Bool(true));  // re-applies the constant width
  EXPECT_EQ(p->First()->startWidth, 2.0);

  GxDbPolyline* r = Make({{0, 0}, {10, 0}, {10, 10}}, false, kFitRound);
  r->SetProp(5314, GxPropValue::Bool(true));
  EXPECT_TRUE(r->plineFlags & GxDbPolyline::kPlConstRadius);
  // A boolean put to 5314 switches the constant radius on, whereas the double further down also
  // gives the vertices their radius.
  EXPECT_EQ(r->GetVertexAt(1)->value, 0.0);  // the flag alone sets no radius
  r->SetProp(5314, GxPropValue::Double(1.5));
  EXPECT_EQ(r->GetVertexAt(1)->value, 1.5);
  GxPropValue v;
  ASSERT_EQ(r->GetProp(5314, v), 1);
  EXPECT_EQ(v.d, 1.5);
  // A single read of 5314 fills both the number and the flag.
  EXPECT_TRUE(v.b);
}

TEST_F(PolylinePropsTest, ElevationAndBackgroundFillQueries) {
  GxDbPolyline* p = Make({{0, 0}, {10, 0}, {10, 10}});
  GxPropValue v;
  p->SetProp(5310, GxPropValue::Double(4.0));
  ASSERT_EQ(p->GetProp(5311, v), 1);
  EXPECT_TRUE(v.b);
  // One vertex off the common height is enough to turn the elevation query false.
  p->GetVertexAt(1)->z = 1.0;
  p->GetProp(5311, v);
  EXPECT_FALSE(v.b);
  ASSERT_EQ(p->GetProp(5325, v), 1);
  EXPECT_FALSE(v.b);
  // The polyline starts open, and the query needs it closed, so this put has to close it as well.
  p->SetProp(5325, GxPropValue::Bool(true));
  p->GetProp(5325, v);
  EXPECT_TRUE(v.b);
  p->SetProp(5325, GxPropValue::Bool(false));
  p->GetProp(5325, v);
  EXPECT_FALSE(v.b);
  EXPECT_TRUE(p->flags & gx::kEntFilled);  // only the colour goes back
}

}  // namespace
