/*
 * Checks radius and diameter dimensions: how their points follow the text, what is drawn with the
 * text inside or outside the circle, the shown text, grips, transforms, numbered properties and
 * saved records. Make builds each dimension a test starts from, Runs splits a drawing into point
 * lists, and Save and Load pass a record through memory. The dimensions of a test share one style,
 * and the tests call UpdateExtents after a change of text or style before they read DisplayText.
 */
#include "engine/text/dim_radial.h"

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

void ExpectNearPoint(const CGePoint& got, double x, double y, double tol = 1e-7) {
  EXPECT_NEAR(got.x, x, tol);
  EXPECT_NEAR(got.y, y, tol);
}

class DimRadialTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    // The fixed precision and arrow kinds matter to the results below: precision 2 is why a radius
    // of 10 reads R10.00.
    style = static_cast<GxDbDimStyle*>(d.DimStyles().First());
    ASSERT_NE(style, nullptr);
    style->textStyle = CurrentTextStyle(&d);
    style->arrow1 = style->arrow2 = 0;
    style->linearPrec = 2;
  }
  // As the creation functions set one up.
  GxDbDimRadial* Make(bool diametric, CGePoint c, CGePoint onCircle, CGePoint text) {
    GxDbDimRadial* dim = BlockNewDimRadial(model, diametric);
    dim->SetCenter(c);
    dim->SetRadiusPoint(onCircle);
    // Tolerance 0 makes the ray turn to the text, carrying the radius point round the circle: for
    // text at (20, 10) a point given as (10, 0) ends near (8.94, 4.47).
    dim->SetTextPoint(text, 0.0);
    dim->UpdateExtents();
    return dim;
  }
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  GxDbDimRadial* Load(std::int16_t type, const std::vector<std::uint8_t>& bytes, int version, bool ok = true) {
    auto* dim = static_cast<GxDbDimRadial*>(model->NewEntity(type));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(dim->LoadData(s), ok) << version;
    return dim;
  }
  // The drawing's runs, as point lists.
  std::vector<std::vector<CGePoint>> Runs(const GxDbEntity& e) {
    GxPaintBuf buf;
    buf.Reset();
    e.Tessellate(buf);
    std::vector<std::vector<CGePoint>> out;
    // The buffer keeps the points of all runs in one array, so a run starts where the counts
    // before it end: counts 2 and 3 give points 0-1 and 2-4.
    std::size_t at = 0;
    for (std::int32_t i = 0; i < buf.runCount; ++i) {
      const auto n = static_cast<std::size_t>(buf.runs[static_cast<std::size_t>(i)].count);
      out.emplace_back(buf.points.begin() + static_cast<std::ptrdiff_t>(at),
                       buf.points.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
    }
    return out;
  }
  GxDbDimStyle* style = nullptr;
};

TEST_F(DimRadialTest, TheRadiusPointFollowsTheTextPoint) {
  GxDbDimRadial* rad = Make(false, {0, 0}, {10, 0}, {20, 10});
  EXPECT_STREQ(reinterpret_cast<const char*>(rad->GetTypeName()), reinterpret_cast<const char*>(u"Radial Dimension"));
  EXPECT_NEAR(rad->direction, 0.4636476, 1e-7);
  ExpectNearPoint(rad->radiusPoint, 8.9442719, 4.4721360);
  EXPECT_DOUBLE_EQ(rad->Measurement(), 10.0);
  EXPECT_FALSE(rad->TextInside());
  EXPECT_EQ(rad->DisplayText(), u"R10.00");
  GxDbDimRadial* dia = Make(true, {0, 0}, {10, 0}, {20, 10});
  EXPECT_DOUBLE_EQ(dia->Measurement(), 20.0);
  ExpectNearPoint(dia->FarEnd(), -8.9442719, -4.4721360);
  EXPECT_EQ(dia->DisplayText(), u"\u2205" u"20.00");
}

TEST_F(DimRadialTest, TextInsideTheCircleDrawsOneInwardArrow) {
  GxDbDimRadial* dia = Make(true, {0, 0}, {10, 0}, {20, 10});
  // Outside: tail, diameter, leader and two arrows.
  const auto outside = Runs(*dia);
  ASSERT_GE(outside.size(), 5u);
  ExpectNearPoint(outside[1][0], -8.9442719, -4.4721360);  // the diameter from the far end
  // (3, 1.5) lies on the same ray as (20, 10), so direction and far end stay put; the text is now
  // about 3.35 from the centre, within the radius of 10.
  dia->SetTextPoint({3, 1.5}, 0.0);
  EXPECT_TRUE(dia->TextInside());
  dia->UpdateExtents();
  const auto inside = Runs(*dia);
  ASSERT_GE(inside.size(), 3u);
  // A mark at the centre first; the tail, the diameter and the far arrow are gone
  // and nothing is drawn near the far end.
  EXPECT_EQ(inside[0].size(), 1u);
  EXPECT_EQ(inside[0][0], CGePoint(0, 0));
  // Three runs go and the centre mark comes, a net loss of two.
  EXPECT_EQ(inside.size(), outside.size() - 2);
  const CGePoint far = dia->FarEnd();
  for (const auto& run : inside)
    for (const CGePoint& p : run) EXPECT_GT(p.DistanceTo(far), 3.0);
  // The arrow now points inwards: its outline lies inside the circle.
  const auto& arrow = inside[2];
  for (const CGePoint& p : arrow) EXPECT_LE(p.DistanceTo({0, 0}), dia->Radius() + 1e-9);
}

TEST_F(DimRadialTest, SettersKeepThePointsOnTheRay) {
  GxDbDimRadial* rad = Make(false, {0, 0}, {10, 0}, {22.36, 0});
  // The radius point stays at (10, 0), so the radius drops to 9, while the text keeps its 12.36
  // beyond the circle.
  rad->SetCenter({1, 0});
  EXPECT_NEAR(rad->radiusPoint.DistanceTo(rad->textPoint), 12.36, 1e-9);
  EXPECT_NEAR(rad->Measurement(), 9.0, 1e-12);
  EXPECT_NEAR(rad->centre.DistanceTo(rad->textPoint), 9.0 + 12.36, 1e-9);  // still beyond the circle
  // Near the ray the text snaps onto it; with tolerance 0 the ray turns.
  GxDbDimRadial* dim = Make(false, {0, 0}, {10, 0}, {20, 0});
  // The snapped text keeps its distance from the centre, hypot(18, 0.5) or about 18.007, rather
  // than dropping straight down to 18.
  dim->SetTextPoint({18, 0.5}, -1.0);
  EXPECT_EQ(dim->direction, 0.0);
  ExpectNearPoint(dim->textPoint, std::hypot(18, 0.5), 0);
  dim->SetTextPoint({18, 0.5}, 0.0);
  EXPECT_NEAR(dim->direction, std::atan2(0.5, 18), 1e-12);
  // The diametric far-end grip puts the radius point opposite the dragged point.
  GxDbDimRadial* dia = Make(true, {0, 0}, {10, 0}, {20, 0});
  // The dragged point is 5 from the centre, so the drag also changes the radius from 10 to 5.
  ASSERT_TRUE(dia->PutGrip(2, {-3, -4}, 0.0, 0));
  ExpectNearPoint(dia->radiusPoint, 3, 4);
  GxGrip grip;
  EXPECT_TRUE(dia->GetGrip(3, grip));
  EXPECT_FALSE(dia->GetGrip(4, grip));
  // With all points equal there is no ray; length and direction must come out as 0, not NaN.
  GxDbDimRadial* none = Make(false, {5, 5}, {5, 5}, {5, 5});
  EXPECT_EQ(none->Measurement(), 0.0);
  EXPECT_EQ(none->direction, 0.0);
}

TEST_F(DimRadialTest, PrefixAndUserText) {
  GxDbDimRadial* rad = Make(false, {0, 0}, {10, 0}, {20, 0});
  // A user text replaces the default text together with its prefix, so the result is not RR10.00.
  rad->SetText(u"R<>");
  rad->UpdateExtents();
  EXPECT_EQ(rad->DisplayText(), u"R10.00");
  GxDbDimRadial* dia = Make(true, {0, 0}, {10, 0}, {20, 0});
  style->affix = u"Dia<>mm";
  dia->UpdateExtents();
  EXPECT_EQ(dia->DisplayText(), u"Dia20.00mm");
}

TEST_F(DimRadialTest, TransformsAndProperties) {
  GxDbDimRadial* dia = Make(true, {0, 0}, {10, 0}, {20, 0});
  dia->Rotate({0, 0}, M_PI / 2);
  EXPECT_NEAR(dia->direction, M_PI / 2, 1e-12);
  dia->Scale({0, 0}, 2, 2);
  EXPECT_NEAR(dia->Measurement(), 40.0, 1e-9);
  // Mirroring pi/2 in the x axis gives -pi/2, which is kept as 3*pi/2.
  dia->Mirror({0, 0}, {1, 0});
  EXPECT_NEAR(dia->direction, 3 * M_PI / 2, 1e-12);
  GxPropValue v;
  EXPECT_EQ(dia->GetProp(6075, v), 1);
  EXPECT_NEAR(v.d, 0, 1e-9);
  for (int id : {6003, 6075, 6076, 6086})
    EXPECT_EQ(dia->SetProp(id, GxPropValue::Double(1)), 0) << id;
  EXPECT_EQ(dia->SetProp(6073, GxPropValue::Double(5)), 1);
  EXPECT_EQ(dia->radiusPoint.x, 5);
  EXPECT_EQ(dia->GetPropCount(), 11);
  GxPropRow row;
  ASSERT_TRUE(dia->GetPropRow(8, row));
  EXPECT_EQ(row.id, 5051);
  GxDbDimRadial* rad = Make(false, {0, 0}, {10, 0}, {20, 0});
  EXPECT_EQ(rad->GetPropCount(), 10);
  EXPECT_EQ(rad->SetProp(6071, GxPropValue::Double(1)), 0);
  std::u16string text;
  EXPECT_TRUE(rad->PropToText(6090, text));
  EXPECT_TRUE(rad->PropFromText(6086, u"2.5"));
  EXPECT_EQ(rad->centre.x, 2.5);
}

TEST_F(DimRadialTest, RecordsRoundTripAndDamagedOnesFail) {
  for (bool diametric : {false, true}) {
    GxDbDimRadial* dim = Make(diametric, {1, 2}, {11, 2}, {3, 2.5});
    dim->SetText(u"%%c<>");
    const auto bytes = Save(*dim);
    GxDbDimRadial* back = Load(dim->kind, bytes, gx::kFileVersion);
    EXPECT_EQ(Save(*back), bytes);
    EXPECT_EQ(back->TextInside(), dim->TextInside());
    EXPECT_DOUBLE_EQ(back->Measurement(), dim->Measurement());
    EXPECT_DOUBLE_EQ(back->direction, dim->direction);
    // The cuts fall inside the last character, ahead of the text's length, and early in the
    // record. Text and length take eight bytes, so dropping 12 removes four bytes of the field
    // data before them too.
    for (std::size_t keep : {bytes.size() - 1, bytes.size() - 12, std::size_t{20}}) {
      std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
      Load(dim->kind, cut, gx::kFileVersion, false);
    }
    auto tooLong = bytes;
    // %%c is stored as one sign, so the text takes six bytes and its two-byte length starts at
    // size - 8. A length of 252 asks for far more than the six bytes left.
    tooLong[tooLong.size() - 8] = 252;  // the length of the three-character text
    Load(dim->kind, tooLong, gx::kFileVersion, false);
  }
  // Version 53 keeps the elevation after the text point.
  using namespace record_fixture_detail;
  std::vector<std::uint8_t> old;
  PutHeader(old, 53, 0, 0.0);
  PutId(old, 53, style->Id());
  Put<std::int32_t>(old, 0);
  // In order: centre (0, 0), radius point (10, 0), text point (20, 0) and elevation 7.5; the zero
  // written next is the length of an empty text.
  for (double v : {0.0, 0.0, 10.0, 0.0, 20.0, 0.0, 7.5}) Put<double>(old, v);
  Put<std::uint16_t>(old, 0);
  GxDbDimRadial* v53 = Load(gx::kTypeDimFirst + 3, old, 53);
  EXPECT_EQ(v53->z, 7.5);
  EXPECT_DOUBLE_EQ(v53->Measurement(), 10.0);
}

}  // namespace
