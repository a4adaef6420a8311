/*
 * Tests ordinate dimensions: which coordinate is measured, when the leader bends or runs straight,
 * what a transform leaves stale until the next recompute, and how records stand up to saving,
 * loading and damage. The fixture takes the drawing's first dimension style, and tests adjust its
 * fields to get predictable text and leader geometry. The display text changes only when
 * UpdateExtents runs, so some checks look at a value both before and after that call. Leader
 * shapes are read back from the paint buffer.
 */
#include "engine/text/dim_ordinate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/engine_context.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/record_fixture.h"
#include "engine/text/text.h"
#include "engine/text/text_test_support.h"
#include "shared/util/qv_stream.h"

namespace {

class DimOrdinateTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    style = static_cast<GxDbDimStyle*>(d.DimStyles().First());
    ASSERT_NE(style, nullptr);
    style->textStyle = CurrentTextStyle(&d);
    // One decimal place, which is why 12.5 is expected as "12.5" and 3 as "3.0".
    style->linearPrec = 1;
  }
  // The tolerance of 0 keeps the leader end exactly where the test puts it. The closing
  // UpdateExtents forms the text that DisplayText returns.
  GxDbDimOrd* Make(bool xDatum, CGePoint feature, CGePoint end) {
    GxDbDimOrd* dim = BlockNewDimOrd(model);
    dim->SetUseXAxis(xDatum);
    dim->SetDefPoint(feature);
    dim->SetTextPoint(end, 0.0);
    dim->UpdateExtents();
    return dim;
  }
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // The version set on the stream selects the record layout that LoadData expects. Passing ok as
  // false lets the same helper check that a damaged record is refused.
  GxDbDimOrd* Load(const std::vector<std::uint8_t>& bytes, int version, bool ok = true) {
    auto* dim = static_cast<GxDbDimOrd*>(model->NewEntity(gx::kTypeDimFirst + 2));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(dim->LoadData(s), ok) << version;
    return dim;
  }
  // The leader: the run after the feature point's mark.
  std::vector<CGePoint> Leader(const GxDbDimOrd& dim) {
    GxPaintBuf buf;
    buf.Reset();
    dim.Tessellate(buf);
    EXPECT_GE(buf.runCount, 2);
    const auto n = static_cast<std::size_t>(buf.runs[1].count);
    // The mark takes one point, so the leader starts at index 1: a leader of four points is copied
    // from indices 1 to 4.
    return std::vector<CGePoint>(buf.points.begin() + 1, buf.points.begin() + 1 + static_cast<std::ptrdiff_t>(n));
  }
  GxDbDimStyle* style = nullptr;
};

TEST_F(DimOrdinateTest, DatumChoosesTheCoordinateShown) {
  GxDbDimOrd* dim = Make(true, {12.5, 3}, {12.5, 20});
  EXPECT_EQ(dim->kind, gx::kTypeDimFirst + 2);
  EXPECT_EQ(dim->Measurement(), 12.5);
  EXPECT_EQ(dim->DisplayText(), u"12.5");
  // Switching the datum is reported (and so undone); the text follows at the next recompute.
  d.Undo().BeginGroup();
  dim->SetUseXAxis(false);
  d.Undo().EndGroup();
  EXPECT_EQ(dim->Measurement(), 3.0);
  EXPECT_EQ(dim->DisplayText(), u"12.5");
  dim->UpdateExtents();
  EXPECT_EQ(dim->DisplayText(), u"3.0");
  ASSERT_TRUE(d.Undo().Undo());
  EXPECT_TRUE(dim->UsesXAxis());
  GxDbDimOrd* negative = Make(false, {4, -7.5}, {20, -7.5});
  EXPECT_EQ(negative->DisplayText(), u"-7.5");
}

TEST_F(DimOrdinateTest, NearTheFeatureTheLeaderTurnsStraightAndFollows) {
  GxDbDimOrd* dim = Make(true, {12.5, 3}, {20, 20});
  // The end is 0.5 off in x. Snapping corrects x only, so y stays at 25.
  dim->SetTextPoint({13.0, 25}, -1.0);  // within half the text height of x 12.5
  EXPECT_TRUE(dim->StraightLeader());
  EXPECT_EQ(dim->leaderEnd, CGePoint(12.5, 25));
  dim->SetDefPoint({14, 3});
  EXPECT_EQ(dim->leaderEnd.x, 14);
  dim->SetTextPoint({30, 25}, 0.0);  // placed as given
  EXPECT_FALSE(dim->StraightLeader());
  EXPECT_EQ(dim->leaderEnd, CGePoint(30, 25));
}

TEST_F(DimOrdinateTest, LeaderRunsTowardsTheText) {
  style->extOffset = 1;
  style->arrowSize = 2;
  style->overallScale = 1;
  GxDbDimOrd* up = Make(true, {0, 0}, {5, 20});
  auto leader = Leader(*up);
  ASSERT_EQ(leader.size(), 4u);
  // With extOffset 1 the leader begins one unit away from the feature, on the side where the text
  // lies.
  EXPECT_EQ(leader[0], CGePoint(0, 1));
  EXPECT_EQ(leader[1], CGePoint(0, 5));
  EXPECT_EQ(leader[2].x, 5);
  EXPECT_LT(leader[2].y, 20);
  EXPECT_GT(leader[3].y, leader[2].y);
  // Below the feature the leader runs downwards.
  GxDbDimOrd* down = Make(true, {0, 0}, {5, -20});
  leader = Leader(*down);
  ASSERT_EQ(leader.size(), 4u);
  EXPECT_EQ(leader[0], CGePoint(0, -1));
  EXPECT_EQ(leader[1], CGePoint(0, -5));
  EXPECT_GT(leader[2].y, -20);
  // A Y datum runs along x.
  GxDbDimOrd* side = Make(false, {0, 0}, {-20, 4});
  leader = Leader(*side);
  ASSERT_EQ(leader.size(), 4u);
  EXPECT_EQ(leader[0], CGePoint(-1, 0));
  EXPECT_EQ(leader[2].y, 4);
}

TEST_F(DimOrdinateTest, TransformsMarkForRecomputeAndProperties) {
  GxDbDimOrd* dim = Make(true, {12.5, 3}, {12.5, 20});
  dim->Move({1, 0});
  EXPECT_TRUE(dim->flags & gx::kEntChanged);
  EXPECT_EQ(dim->Measurement(), 12.5);  // until the next recompute
  dim->UpdateExtents();
  EXPECT_EQ(dim->Measurement(), 13.5);
  // The mirror line is the y axis, so x 13.5 becomes -13.5.
  dim->Mirror({0, 0}, {0, 1});
  dim->UpdateExtents();
  EXPECT_EQ(dim->Measurement(), -13.5);
  GxPropValue v;
  EXPECT_EQ(dim->GetProp(6101, v), 1);
  EXPECT_TRUE(v.b);
  std::u16string text;
  // The datum is a yes/no value: GetProp delivers it, but the text calls refuse it.
  EXPECT_FALSE(dim->PropToText(6101, text));
  EXPECT_FALSE(dim->PropFromText(6101, u"0"));
  EXPECT_TRUE(dim->PropFromText(6102, u"4"));
  EXPECT_EQ(dim->feature.x, 4);
  // 6003 is the measurement, which follows from the geometry and so cannot be set.
  EXPECT_EQ(dim->SetProp(6003, GxPropValue::Double(1)), 0);
  EXPECT_EQ(dim->GetPropCount(), 9);
  GxPropRow row;
  ASSERT_TRUE(dim->GetPropRow(6, row));
  EXPECT_EQ(row.id, 5051);
}

TEST_F(DimOrdinateTest, RecordsRoundTripAndDamagedOnesFail) {
  GxDbDimOrd* dim = Make(true, {12.5, 3}, {20, 20});
  dim->SetText(u"X=<>");
  const auto bytes = Save(*dim);
  GxDbDimOrd* back = Load(bytes, gx::kFileVersion);
  EXPECT_EQ(Save(*back), bytes);
  EXPECT_EQ(back->Measurement(), 12.5);
  EXPECT_TRUE(back->UsesXAxis());
  // The text "X=<>" ends the record with a 2-byte length and 8 bytes of characters. Dropping 1
  // byte cuts the text, dropping 14 cuts into the last coordinate, and keeping 30 leaves only the
  // start of the record.
  for (std::size_t keep : {bytes.size() - 1, bytes.size() - 14, std::size_t{30}}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    Load(cut, gx::kFileVersion, false);
  }
  auto tooLong = bytes;
  // Ten bytes from the end is the low byte of the text length, which now claims 252 characters
  // where only 4 follow.
  tooLong[tooLong.size() - 10] = 252;
  Load(tooLong, gx::kFileVersion, false);
  using namespace record_fixture_detail;
  // A version 53 record built by hand: after the header come the style id, flags 2 for the X
  // datum, the feature point, the leader end, the elevation 1.5 and an empty text.
  std::vector<std::uint8_t> old;
  PutHeader(old, 53, 0, 0.0);
  PutId(old, 53, style->Id());
  Put<std::int32_t>(old, 2);
  for (double v : {12.5, 3.0, 12.5, 20.0, 1.5}) Put<double>(old, v);
  Put<std::uint16_t>(old, 0);
  GxDbDimOrd* v53 = Load(old, 53);
  EXPECT_EQ(v53->z, 1.5);
  EXPECT_EQ(v53->leaderEnd, CGePoint(12.5, 20));
}

}  // namespace
