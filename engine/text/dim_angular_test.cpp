/*
 * Checks the angular dimension's geometry, text placement, drawing, transforms, properties and
 * records against hand-computed figures. The fixture pins the first dimension style to known arrow
 * settings, and its helpers build a dimension in either mode and bring it up to date. Point
 * setters only store, so a test that changes a point or the style calls UpdateExtents before
 * reading derived values such as the radius or the extension origins. Drawing is checked through
 * the runs and points Tessellate puts in a paint buffer, and records through memory streams.
 */
#include "engine/text/dim_angular.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/record_fixture.h"
#include "engine/text/text.h"
#include "engine/text/text_test_support.h"
#include "shared/util/qv_stream.h"

namespace {

// The default tolerance suits expected values written with seven decimals, such as 7.0710678 for
// the root of 50.
void ExpectPointNear(const CGePoint& got, double x, double y, double tol = 1e-7) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
}

class DimAngularTest : public TextTest {
 protected:
  // The arrow size and scale are fixed because the arrowsOutside expectations depend on them.
  // Tests change the style through this shared pointer, which affects dimensions built earlier as
  // well once they are updated.
  void SetUp() override {
    TextTest::SetUp();
    style = static_cast<GxDbDimStyle*>(d.DimStyles().First());
    ASSERT_NE(style, nullptr);
    style->textStyle = CurrentTextStyle(&d);
    style->arrow1 = style->arrow2 = 0;
    style->arrowSize = 2.5;
    style->overallScale = 1.0;
  }
  GxDbDimAng* Three(CGePoint c, CGePoint a, CGePoint b, CGePoint arc, double t = 0.5) {
    GxDbDimAng* dim = BlockNewDimAng(model, false);
    dim->SetCenter(c);
    dim->SetPoint1(a);
    dim->SetPoint2(b);
    dim->SetArcPoint(arc);
    dim->SetTextPos(t);
    dim->UpdateExtents();
    return dim;
  }
  // In this mode points 1 and 2 are the start points of the two lines, and the centre is not set
  // because it follows from their crossing.
  GxDbDimAng* Four(CGePoint s1, CGePoint e1, CGePoint s2, CGePoint e2, CGePoint arc) {
    GxDbDimAng* dim = BlockNewDimAng(model, true);
    dim->SetLine1End(e1);
    dim->SetPoint1(s1);
    dim->SetLine2End(e2);
    dim->SetPoint2(s2);
    dim->SetArcPoint(arc);
    dim->SetTextPos(0.5);
    dim->UpdateExtents();
    return dim;
  }
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // The version is set before LoadData, since the record layout depends on it. The entity is
  // created in the model block first and is returned even when the load is expected to fail.
  GxDbDimAng* Load(const std::vector<std::uint8_t>& bytes, int version, bool ok = true) {
    auto* dim = static_cast<GxDbDimAng*>(model->NewEntity(gx::kTypeDimLast));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(dim->LoadData(s), ok) << version;
    return dim;
  }
  GxDbDimStyle* style = nullptr;
};

TEST_F(DimAngularTest, ThreePointQuarterTurn) {
  GxDbDimAng* dim = Three({0, 0}, {10, 0}, {0, 10}, {5, 5});
  EXPECT_STREQ(reinterpret_cast<const char*>(dim->GetTypeName()), reinterpret_cast<const char*>(u"Angular Dimension"));
  EXPECT_TRUE(dim->IsValid());
  EXPECT_NEAR(dim->Measurement(), M_PI / 2, 1e-12);
  // The radius is the distance of the given arc point from the centre, the root of 25 + 25.
  EXPECT_NEAR(dim->radius, 7.0710678, 1e-7);
  // The update moves the arc point along its circle: (5, 5) lies at 45 degrees, the result at 22.5
  // degrees, a quarter of the sweep. Its distance from the centre stays 7.0710678.
  ExpectPointNear(dim->arcPoint, 6.5328148, 2.7059805);
  ExpectPointNear(dim->textPoint, 5, 5);
  EXPECT_TRUE(dim->DimFlags() & GxDbDimAng::kTextOnArc);
  EXPECT_EQ(dim->DisplayText(), u"90\u00B0");
  // L = 11.1072: two 2.5 arrows need 12.5 and go outside; two of 2 need 10 and stay in.
  EXPECT_TRUE(dim->arrowsOutside);
  style->arrowSize = 2.0;
  // The style change alone does not touch the dimension; arrowsOutside is decided again in this
  // call.
  dim->UpdateExtents();
  EXPECT_FALSE(dim->arrowsOutside);
  EXPECT_GT(dim->extents.xMax, dim->extents.xMin);
}

TEST_F(DimAngularTest, ArcPointOnTheOtherSideMeasuresTheReflexAngle) {
  // The arc point lies at 225 degrees, outside the quarter between the two directions, so the
  // remaining 270 degrees are measured.
  GxDbDimAng* dim = Three({0, 0}, {10, 0}, {0, 10}, {-5, -5});
  EXPECT_NEAR(dim->Measurement(), 3 * M_PI / 2, 1e-12);
  // From the second point's direction round to the first's; the origins exchange.
  ExpectPointNear(dim->arcStart, 0, 7.0710678);
  ExpectPointNear(dim->arcEnd, 7.0710678, 0);
  EXPECT_EQ(dim->ext1, CGePoint(0, 10));
  EXPECT_EQ(dim->ext2, CGePoint(10, 0));
  EXPECT_EQ(dim->DisplayText(), u"270\u00B0");
}

TEST_F(DimAngularTest, FourPointSectorsAndExtensionOrigins) {
  // The lines y = 0 and y = x cross at the origin. The arc point (5, 1) lies at about 11 degrees,
  // inside the 45 degree sector, and gives the radius 5.0990195, the root of 26.
  GxDbDimAng* dim = Four({10, 0}, {20, 0}, {10, 10}, {20, 20}, {5, 1});
  EXPECT_TRUE(dim->IsValid());
  ExpectPointNear(dim->centre, 0, 0);
  EXPECT_NEAR(dim->Measurement(), M_PI / 4, 1e-12);
  ExpectPointNear(dim->arcStart, 5.0990195, 0);
  ExpectPointNear(dim->arcEnd, 3.6055513, 3.6055513);
  EXPECT_EQ(dim->ext1, CGePoint(20, 0));
  EXPECT_EQ(dim->ext2, CGePoint(20, 20));
  // The opposite sector: both origins are the points with the smaller distances.
  dim->SetArcPoint({-5, -1});
  dim->UpdateExtents();
  EXPECT_NEAR(dim->Measurement(), M_PI / 4, 1e-12);
  ExpectPointNear(dim->arcStart, -5.0990195, 0);
  EXPECT_EQ(dim->ext1, CGePoint(10, 0));
  EXPECT_EQ(dim->ext2, CGePoint(10, 10));
  // The two sectors beside them measure the rest of the half turn.
  dim->SetArcPoint({-1, 5});
  dim->UpdateExtents();
  // (-1, 5) lies at about 101 degrees, between the second line at 45 and the first line's backward
  // direction at 180, which leaves 135 degrees.
  EXPECT_NEAR(dim->Measurement(), 3 * M_PI / 4, 1e-12);
}

TEST_F(DimAngularTest, GeometryWithoutAnAngleKeepsTheLastDrawing) {
  GxDbDimAng* dim = Four({10, 0}, {20, 0}, {10, 10}, {20, 20}, {5, 1});
  const GxExtents before = dim->extents;
  const double measured = dim->Measurement();
  // The second line becomes y = 10 and no longer crosses y = 0. The invalid bit is set, but
  // centre, measurement and extents keep the values of the last valid state.
  dim->SetLine2End({20, 10});  // parallel to the first line
  dim->UpdateExtents();
  EXPECT_FALSE(dim->IsValid());
  EXPECT_EQ(dim->centre, CGePoint(0, 0));
  EXPECT_EQ(dim->Measurement(), measured);
  EXPECT_EQ(dim->extents.xMin, before.xMin);
  EXPECT_EQ(dim->extents.yMax, before.yMax);
  // Three-point cases that form no angle.
  struct Bad {
    CGePoint c, a, b, arc;
  } bad[] = {{{0, 0}, {10, 0}, {20, 0}, {5, 5}},      // same direction
             {{0, 0}, {10, 0}, {0, 10}, {0, 0}},      // radius 0
             {{0, 0}, {0, 0}, {0, 10}, {5, 5}},       // first point on the centre
             {{0, 0}, {10, 0}, {10, 0.0005}, {5, 5}}};  // sweep below 0.0001
  // These dimensions never had a valid state to fall back on, so the measurement is 0 and the text
  // is an asterisk. In the last case 0.0005 / 10 gives a sweep of about 0.00005.
  for (const Bad& b : bad) {
    GxDbDimAng* three = Three(b.c, b.a, b.b, b.arc);
    EXPECT_FALSE(three->IsValid());
    EXPECT_EQ(three->Measurement(), 0.0);
    EXPECT_EQ(three->DisplayText(), u"*");
  }
}

TEST_F(DimAngularTest, TextPositionAndTextPoint) {
  GxDbDimAng* dim = Three({0, 0}, {10, 0}, {0, 10}, {5, 5}, -0.5);
  // A negative position runs back from the arc's start along the tangent: half of the arc length
  // 11.1072 is 5.5536, straight down from (7.0710678, 0).
  ExpectPointNear(dim->textPoint, 7.0710678, -5.5536037);
  EXPECT_FALSE(dim->DimFlags() & GxDbDimAng::kTextOnArc);
  dim->SetTextPoint({5.3, 4.6}, -1.0);  // within half the text height of the middle
  EXPECT_EQ(dim->textPos, 0.5);
  dim->SetTextPoint({5.3, 4.6}, 0.0);
  // Without snapping, the position is the point's angle as a share of the sweep: about 41 of 90
  // degrees, or 0.455.
  EXPECT_NEAR(dim->textPos, std::atan2(4.6, 5.3) / (M_PI / 2), 1e-12);
  dim->UpdateExtents();
  dim->SetTextPoint({12, -3}, -1.0);  // beyond the start, right of the middle line
  // Beyond an end the position is a straight distance divided by the arc length, negative on the
  // start side: about 5.77 / 11.107 gives -0.52.
  EXPECT_NEAR(dim->textPos, -(CGePoint(7.0710678118654755, 0).DistanceTo({12, -3}) / dim->arcLength), 1e-12);
  dim->SetTextPoint({-3, 12}, -1.0);  // beyond the end
  EXPECT_GT(dim->textPos, 1.0);
  // The accepted range is open at both ends, so 10 and -10 are ignored just like a NaN, and the
  // position beyond the end set above remains.
  for (double t : {10.0, -10.0, std::nan("")}) {
    dim->SetTextPos(t);
    EXPECT_GT(dim->textPos, 1.0) << t;
  }
  dim->SetTextPos(9.99);
  EXPECT_EQ(dim->textPos, 9.99);
}

TEST_F(DimAngularTest, ArcPointCountFollowsTheSweep) {
  style->arrow1 = style->arrow2 = 19;  // no arrows: the first run is the whole arc
  struct Case {
    CGePoint second, arc;
    // The sweeps are 10, 90 and 350 degrees. The expected counts fit one point for 3 degrees,
    // rounded down, with a minimum of 5: 3 is raised to 5, 90 gives 30 and 350 gives 116.
    int points;
  } cases[] = {{{9.8480775, 1.7364818}, {5, 0.3}, 5}, {{0, 10}, {5, 5}, 30}, {{9.8480775, -1.7364818}, {-5, 0}, 116}};
  for (const Case& c : cases) {
    // Text position 3.0 puts the text well past the end of the arc, so it cuts no gap and the
    // first run stays whole.
    GxDbDimAng* dim = Three({0, 0}, {10, 0}, c.second, c.arc, 3.0);
    GxPaintBuf buf;
    buf.Reset();
    dim->Tessellate(buf);
    ASSERT_GT(buf.runCount, 0);
    EXPECT_EQ(buf.runs[0].count, c.points) << c.points;
  }
}

TEST_F(DimAngularTest, TheArcStopsAtTheText) {
  style->arrow1 = style->arrow2 = 19;
  GxDbDimAng* dim = Three({0, 0}, {10, 0}, {0, 10}, {5, 5});
  GxPaintBuf buf;
  buf.Reset();
  dim->Tessellate(buf);
  // Two pieces of arc, neither of them entering the text frame.
  ASSERT_GE(buf.runCount, 2);
  EXPECT_NEAR(buf.points[0].x, 7.0710678, 1e-6);
  const CGePoint lastOfFirst = buf.points[static_cast<std::size_t>(buf.runs[0].count) - 1];
  // Runs lie one after another in the point array, so the count of the first run is the index of
  // the second run's first point.
  const CGePoint firstOfSecond = buf.points[static_cast<std::size_t>(buf.runs[0].count)];
  EXPECT_GT(lastOfFirst.DistanceTo(firstOfSecond), 1.0);
  EXPECT_GT(lastOfFirst.DistanceTo({5, 5}), 0.5);
  EXPECT_GT(firstOfSecond.DistanceTo({5, 5}), 0.5);
}

TEST_F(DimAngularTest, NoPieceOfTheArcCrossesTheText) {
  style->arrow1 = style->arrow2 = 19;
  style->textVertical = 0;  // centred on the arc, which then runs through the text
  // Text positions near the ends put the first or last arc point just outside the text.
  for (double t = 0.0; t <= 1.0; t += 0.01) {
    GxDbDimAng* dim = Three({0, 0}, {50, 0}, {0, 50}, {30, 30}, t);
    GxDimTextBlock text;
    // The text block is laid out in a buffer of its own, so the one inspected below holds nothing
    // but what Tessellate draws.
    GxPaintBuf ctx;
    ctx.Reset();
    dim->BuildTextBlock(dim->DisplayText(), dim->textPoint, dim->textAngle, ctx, text);
    // Inside the frame, kept clear of the cuts that lie just within its edge.
    const double c = std::cos(text.angle), s = std::sin(text.angle), keep = 0.01;
    // Moves the point into the text's own frame, by subtracting the text origin and turning back
    // by the text angle, so that the slanted box can be tested with plain comparisons.
    auto inText = [&](const CGePoint& p) {
      const double dx = p.x - text.at.x, dy = p.y - text.at.y;
      const double x = dx * c + dy * s, y = -dx * s + dy * c;
      return x > text.xa + keep && x < text.xb - keep && y > text.ya + keep && y < text.yb - keep;
    };
    GxPaintBuf buf;
    buf.Reset();
    dim->Tessellate(buf);
    // Index of the current run's first point, moved on by the run's length after its segments are
    // checked.
    std::size_t at = 0;
    int arcRuns = 0;
    for (std::int32_t r = 0; r < buf.runCount; ++r) {
      const auto n = static_cast<std::size_t>(buf.runs[static_cast<std::size_t>(r)].count);
      if (n == 1) break;  // the first definition-point mark ends the arc's pieces
      ++arcRuns;
      // Segments are sampled at 21 places, ends included, because a chord can cross the text while
      // both of its ends lie outside it.
      for (std::size_t i = at; i + 1 < at + n; ++i)
        for (int k = 0; k <= 20; ++k) {
          const CGePoint& a = buf.points[i];
          const CGePoint& b = buf.points[i + 1];
          EXPECT_FALSE(inText({a.x + (b.x - a.x) * k / 20, a.y + (b.y - a.y) * k / 20})) << t;
        }
      at += n;
    }
    // Guards against passing with nothing drawn, in which case the loop above would have no
    // segment to reject.
    EXPECT_GE(arcRuns, 1) << t;
  }
}

TEST_F(DimAngularTest, TransformsMoveTheStoredPointsAndMirrorSwapsTheExtensionLines) {
  GxDbDimAng* dim = Three({0, 0}, {10, 0}, {0, 10}, {5, 5});
  dim->SetShowExtLine1(false);
  // The axis is the line y = x. A mirror image reverses the turning sense, so the side at the
  // arc's start comes to its end and the hidden-line flag has to change from 1 to 2.
  dim->Mirror({0, 0}, {1, 1});
  EXPECT_FALSE(dim->DimFlags() & GxDbDimAng::kNoExtLine1);
  EXPECT_TRUE(dim->DimFlags() & GxDbDimAng::kNoExtLine2);
  dim->UpdateExtents();
  EXPECT_NEAR(dim->Measurement(), M_PI / 2, 1e-12);
  dim->Move({3, 4});
  EXPECT_EQ(dim->centre, CGePoint(3, 4));
  // Rotation and scaling both use the moved centre (3, 4) as base, so the angle survives and the
  // radius doubles to about 14.142.
  dim->Rotate({3, 4}, M_PI / 2);
  dim->Scale({3, 4}, 2, 2);
  dim->UpdateExtents();
  EXPECT_NEAR(dim->Measurement(), M_PI / 2, 1e-12);
  EXPECT_NEAR(dim->radius, 2 * 7.0710678, 1e-6);
}

TEST_F(DimAngularTest, PropertiesFollowTheMode) {
  GxDbDimAng* three = Three({0, 0}, {10, 0}, {0, 10}, {5, 5});
  GxDbDimAng* four = Four({10, 0}, {20, 0}, {10, 10}, {20, 20}, {5, 1});
  EXPECT_EQ(three->GetPropCount(), 16);
  EXPECT_EQ(four->GetPropCount(), 18);
  GxPropRow row;
  // Row 2 is the first one that differs between the modes, after the heading and the style. With
  // 18 rows the last index is 17, so row 18 is refused below.
  EXPECT_TRUE(four->GetPropRow(2, row));
  EXPECT_EQ(std::u16string(row.labelKey), u"PROP_DIM_V11X");
  EXPECT_FALSE(four->GetPropRow(18, row));
  std::u16string text;
  EXPECT_TRUE(three->PropToText(6013, text));
  EXPECT_FALSE(four->PropToText(6013, text));
  EXPECT_FALSE(three->PropToText(6023, text));
  EXPECT_FALSE(three->PropToText(6021, text));  // an alias has no text form
  EXPECT_TRUE(three->PropToText(6003, text));
  EXPECT_EQ(text, u"90\u00B0");
  EXPECT_TRUE(three->PropToText(6031, text));
  EXPECT_EQ(text, u"1");
  EXPECT_TRUE(three->PropFromText(6031, u"0"));
  EXPECT_TRUE(three->DimFlags() & GxDbDimAng::kNoExtLine1);
  GxPropValue v;
  EXPECT_EQ(three->GetProp(6012, v), 1);
  EXPECT_FALSE(v.b);
  // Derived values, the mode bools and the extension line flags cannot be set by number; the flags
  // change through their setters or, as above, from text. 6019 belongs to no coordinate.
  for (int id : {6003, 6011, 6012, 6031, 6032, 6033, 6019})
    EXPECT_EQ(three->SetProp(id, GxPropValue::Double(1)), 0) << id;
  EXPECT_EQ(three->SetProp(6021, GxPropValue::Double(12)), 1);  // alias of 6015
  EXPECT_EQ(three->p1.x, 12);
  EXPECT_EQ(three->SetProp(6034, GxPropValue::Double(20)), 1);  // ignored, still accepted
  EXPECT_EQ(three->textPos, 0.5);
}

TEST_F(DimAngularTest, RecordsRoundTripAndTheOldRecordLoads) {
  for (bool fourPoint : {false, true}) {
    GxDbDimAng* dim = fourPoint ? Four({10, 0}, {20, 0}, {10, 10}, {20, 20}, {5, 1}) : Three({1, 2}, {11, 2}, {1, 12}, {5, 5});
    dim->SetText(u"%%c<>");
    dim->SetShowExtLine2(false);
    const auto bytes = Save(*dim);
    GxDbDimAng* back = Load(bytes, gx::kFileVersion);
    // Comparing the bytes of a second save covers the stored fields together, including the text,
    // the hidden line flag and the mode.
    EXPECT_EQ(Save(*back), bytes);
    back->UpdateExtents();
    EXPECT_DOUBLE_EQ(back->Measurement(), dim->Measurement());
    EXPECT_EQ(back->IsFourPoint(), fourPoint);
  }
  // Version 52: the three-point record with side byte 1 measures from P3 round to P1.
  using namespace record_fixture_detail;
  for (int side : {0, 1}) {
    std::vector<std::uint8_t> old;
    PutHeader(old, 52, 0, 0.0);
    PutId(old, 52, style->Id());
    Put<std::int32_t>(old, 0);
    // Centre (0, 0), P1 (10, 0), a point at (99, 99) that the expected results do not depend on,
    // and P3 (0, 10). The values must be written in exactly the order the version 52 record has.
    for (double v : {0.0, 0.0, 10.0, 0.0, 99.0, 99.0, 0.0, 10.0}) Put<double>(old, v);
    Put<std::uint8_t>(old, static_cast<std::uint8_t>(side));
    Put<double>(old, 6.0);
    Put<double>(old, 0.0);
    Put<double>(old, 0.0);
    Put<double>(old, 0.5);  // text position
    Put<double>(old, 2.5);  // elevation
    Put<std::uint16_t>(old, 0);
    GxDbDimAng* v52 = Load(old, 52);
    EXPECT_EQ(v52->z, 2.5);
    v52->UpdateExtents();
    // Side 0 gives the quarter turn from P1 to P3, side 1 the other 270 degrees; the radius is the
    // 6.0 written after the side byte.
    EXPECT_NEAR(v52->Measurement(), side ? 3 * M_PI / 2 : M_PI / 2, 1e-12) << side;
    EXPECT_NEAR(v52->radius, 6.0, 1e-12);
  }
}

TEST_F(DimAngularTest, DamagedRecordsFailCleanly) {
  GxDbDimAng* dim = Three({1, 2}, {11, 2}, {1, 12}, {5, 5});
  dim->SetText(u"abc");
  const auto bytes = Save(*dim);
  // Cuts the record inside the text at its end, then further forward, and finally down to its
  // first 12 bytes; each load must report failure.
  for (std::size_t keep : {bytes.size() - 1, bytes.size() - 7, bytes.size() - 20, std::size_t{12}}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    Load(cut, gx::kFileVersion, false);
  }
  auto tooLong = bytes;
  // The last 8 bytes fit a 16-bit length and the three 16-bit characters of "abc", so this makes
  // the text claim more than the record holds.
  tooLong[tooLong.size() - 8] = 252;
  Load(tooLong, gx::kFileVersion, false);
  auto noStyle = bytes;
  // Counts 92 bytes back from the end to the style id. The offset holds only for a three-point
  // record with a three-character text, so a change to either the layout or the text must be
  // repeated here.
  const std::size_t styleAt = bytes.size() - 8 - 8 - 8 * 8 - 4 - 8;
  noStyle[styleAt] = 0x7f;
  Load(noStyle, gx::kFileVersion, false);
}

}  // namespace
