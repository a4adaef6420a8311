/*
 * Checks linear and aligned dimensions through their public calls: measuring, text snapping,
 * rotation, property access and the file record. The fixture builds a dimension in the model
 * block, saves it to memory and loads bytes back under a chosen version. The record tests combine
 * these helpers, comparing saved bytes after a round trip, composing an older record by hand and
 * damaging a good one.
 */
#include "engine/text/dim_linear.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/record_fixture.h"
#include "engine/text/text.h"
#include "engine/text/text_test_support.h"
#include "shared/util/qv_stream.h"

namespace {

// Gives the first dimension style a text style before each test, since the expected texts and
// extents depend on formatted text.
class DimLinearTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    style = static_cast<GxDbDimStyle*>(d.DimStyles().First());
    ASSERT_NE(style, nullptr);
    style->textStyle = CurrentTextStyle(&d);
  }
  // Snap 0 puts the text exactly at `t` and leaves it uncentred, so the angle set afterwards
  // cannot shift it. The final UpdateExtents is needed for the aligned kind, whose point setters
  // leave the measurement stale.
  GxDbDimLinear* Make(bool aligned, CGePoint a, CGePoint b, CGePoint t, double angle = 0.0) {
    GxDbDimLinear* dim = BlockNewDimLinear(model, aligned);
    dim->SetPoint1(a);
    dim->SetPoint2(b);
    dim->SetTextPoint(t, 0.0, false);
    if (!aligned) dim->SetAngle(angle);
    dim->UpdateExtents();
    return dim;
  }
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // The entity stays in the model block even when the load is expected to fail.
  GxDbDimLinear* Load(std::int16_t type, const std::vector<std::uint8_t>& bytes, int version, bool ok = true) {
    auto* dim = static_cast<GxDbDimLinear*>(model->NewEntity(type));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(dim->LoadData(s), ok) << version;
    return dim;
  }
  GxDbDimStyle* style = nullptr;
};

TEST_F(DimLinearTest, LinearAndAlignedMeasureAndPlaceTheirLine) {
  GxDbDimLinear* lin = Make(false, {0, 0}, {10, 5}, {5, 8});
  EXPECT_STREQ(reinterpret_cast<const char*>(lin->GetTypeName()), reinterpret_cast<const char*>(u"Rotated Dimension"));
  EXPECT_DOUBLE_EQ(lin->Measurement(), 10.0);
  EXPECT_NEAR(lin->d1.x, 0, 1e-12);
  EXPECT_NEAR(lin->d1.y, 8, 1e-12);
  EXPECT_NEAR(lin->d2.x, 10, 1e-12);
  EXPECT_NEAR(lin->d2.y, 8, 1e-12);
  EXPECT_EQ(lin->DisplayText(), u"10.00");
  EXPECT_GT(lin->extents.xMax, lin->extents.xMin);
  GxDbDimLinear* ali = Make(true, {0, 0}, {10, 5}, {2, 9});
  // The aligned length is the full distance, the square root of 10*10 + 5*5, where the linear one
  // above takes just the x part.
  EXPECT_DOUBLE_EQ(ali->Measurement(), 11.180339887498949);
  GxDbDimLinear* back = Make(false, {10, 5}, {0, 0}, {5, 8});  // points given right to left
  EXPECT_DOUBLE_EQ(back->Measurement(), 10.0);
  // A quarter turn measures along y, so the same points give 5.
  GxDbDimLinear* ver = Make(false, {0, 0}, {10, 5}, {-3, 2}, M_PI / 2);
  EXPECT_NEAR(ver->Measurement(), 5.0, 1e-12);
}

TEST_F(DimLinearTest, CoincidingPointsMeasureZeroWithArrowsOutside) {
  // Both feet fall on (3,6), so the line has no direction of its own and the extents must still
  // come out finite.
  GxDbDimLinear* dim = Make(false, {3, 3}, {3, 3}, {3, 6});
  EXPECT_EQ(dim->Measurement(), 0.0);
  EXPECT_TRUE(dim->ArrowsOutside());
  EXPECT_EQ(dim->DisplayText(), u"0.00");
  EXPECT_TRUE(std::isfinite(dim->extents.xMin));
}

TEST_F(DimLinearTest, TextSnapsToTheMiddleAndStaysThere) {
  GxDbDimLinear* dim = Make(false, {0, 0}, {10, 0}, {3, 5});
  dim->SetTextPoint({5.3, 5.2}, -1.0, false);  // within 1.25 of the middle of the line at y 5
  EXPECT_NEAR(dim->textPoint.x, 5.0, 1e-12);
  EXPECT_NEAR(dim->textPoint.y, 5.0, 1e-12);
  // The centred text follows the middle of the line, from 5 to 10, when P2 moves.
  dim->SetPoint2({20, 0});
  EXPECT_NEAR(dim->textPoint.x, 10.0, 1e-12);
  // 2 lies outside 8.75..11.25 round the middle, so the text snaps to the line but is no longer
  // centred, and the next move of P2 leaves it in place.
  dim->SetTextPoint({2, 5}, -1.0, false);
  dim->SetPoint2({30, 0});
  EXPECT_NEAR(dim->textPoint.x, 2.0, 1e-12);
}

TEST_F(DimLinearTest, RotationTurnsTheAngleOfALinearAndFollowsThePointsOfAnAligned) {
  GxDbDimLinear* lin = Make(false, {0, 0}, {10, 5}, {5, 8});
  lin->Rotate({0, 0}, M_PI / 2);
  EXPECT_NEAR(lin->angle, M_PI / 2, 1e-12);
  GxDbDimLinear* ali = Make(true, {0, 0}, {10, 5}, {5, 8});
  ali->Rotate({0, 0}, 1.0);
  EXPECT_NEAR(ali->angle, std::atan2(ali->p2.y - ali->p1.y, ali->p2.x - ali->p1.x), 1e-12);
  GxPropValue v;
  v.type = kPropTypeDouble;
  v.d = 42;
  const CGePoint before = ali->p1;
  // 6053 is P2.x of an aligned dimension; P1 has to stay untouched.
  EXPECT_EQ(ali->SetProp(6053, v), 1);
  EXPECT_EQ(ali->p2.x, 42);
  EXPECT_EQ(ali->p1, before);
}

TEST_F(DimLinearTest, RecordsRoundTripAndOldOnesLoad) {
  for (bool aligned : {false, true}) {
    GxDbDimLinear* dim = Make(aligned, {1, 2}, {11, 7}, {6, 12}, 0.25);
    // SetText turns %%c into the diameter sign, and the record stores the converted text.
    dim->SetText(u"%%c<>");
    const auto bytes = Save(*dim);
    GxDbDimLinear* back = Load(dim->kind, bytes, gx::kFileVersion);
    EXPECT_EQ(Save(*back), bytes);
    EXPECT_EQ(back->UserText(), u"\u2205<>");
    back->UpdateExtents();
    EXPECT_DOUBLE_EQ(back->Measurement(), dim->Measurement());
  }
  // A linear record of version 53 carries the elevation before the angle.
  using namespace record_fixture_detail;
  std::vector<std::uint8_t> old;
  PutHeader(old, 53, 0, 0.0);
  PutId(old, 53, style->Id());
  Put<std::int32_t>(old, 0);
  // P1, P2 and T in record order; the next two doubles are the elevation and the angle, then comes
  // an empty text.
  for (double v : {0.0, 0.0, 10.0, 5.0, 5.0, 8.0}) Put<double>(old, v);
  Put<double>(old, 4.5);
  Put<double>(old, 0.0);
  Put<std::uint16_t>(old, 0);
  GxDbDimLinear* v53 = Load(gx::kTypeDimFirst, old, 53);
  EXPECT_EQ(v53->z, 4.5);
  v53->UpdateExtents();
  EXPECT_DOUBLE_EQ(v53->Measurement(), 10.0);
}

TEST_F(DimLinearTest, DamagedRecordsFailCleanly) {
  GxDbDimLinear* dim = Make(false, {1, 2}, {11, 7}, {6, 12});
  dim->SetText(u"abc");
  const auto bytes = Save(*dim);
  // The text "abc" ends the record with a 2-byte count and 6 bytes of characters. Dropping 1 byte
  // cuts the last character, dropping 7 cuts the count, and 12 bytes end long before the text.
  for (std::size_t keep : {bytes.size() - 1, bytes.size() - 7, std::size_t{12}}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    Load(gx::kTypeDimFirst, cut, gx::kFileVersion, false);
  }
  auto tooLong = bytes;
  // Eight bytes from the end is the low byte of the count; 252 is one above the limit.
  tooLong[tooLong.size() - 8] = 252;  // the text length, beyond what a record holds
  Load(gx::kTypeDimFirst, tooLong, gx::kFileVersion, false);
  auto claims = bytes;
  // 200 passes the limit but needs 400 bytes where 6 remain, so the read itself has to fail.
  claims[claims.size() - 8] = 200;  // more characters than the record has
  Load(gx::kTypeDimFirst, claims, gx::kFileVersion, false);
}

}  // namespace
