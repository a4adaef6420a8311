/*
 * Tests the leader on a real drawing: where the landing ends fall, what gets drawn, which values
 * the setters refuse, the property access and the file record. The fixture fixes the gap at 1 and
 * the text height at 2.5, so the expected coordinates can be worked out by hand. Make runs the
 * setters and then UpdateExtents, which the setters leave to the caller, so its leaders come back
 * with current derived points.
 */
#include "engine/text/leader.h"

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

class LeaderTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    style = static_cast<GxDbDimStyle*>(d.DimStyles().First());
    ASSERT_NE(style, nullptr);
    // The leader takes its text style from the dimension style, so without one here the text would
    // have no font to be measured with.
    style->textStyle = CurrentTextStyle(&d);
    style->textGap = 1.0;
    style->textHeight = 2.5;
  }
  GxDbLeader* Make(std::u16string_view text, CGePoint arrow, CGePoint at, double landing, int bits = 0) {
    GxDbLeader* l = BlockNewLeader(model);
    l->SetFirstPoint(arrow);
    l->SetLandingDist(landing);
    l->SetTextPos(at);
    l->SetText(text);
    l->SetLandingFlags(bits);
    // Without this call p1, p2 and the text size would still be those from before the setters ran.
    l->UpdateExtents();
    return l;
  }
  std::vector<std::uint8_t> Save(const GxDbEntity& e) {
    CQvStream s;
    s.OpenMemoryWrite();
    EXPECT_TRUE(e.SaveData(s));
    return s.TakeMemory();
  }
  // The caller states whether the record must load. The version goes into the failure message, and
  // the entity is returned in both cases.
  GxDbLeader* Load(const std::vector<std::uint8_t>& bytes, int version, bool ok = true) {
    auto* l = static_cast<GxDbLeader*>(model->NewEntity(gx::kTypeLeader));
    CQvStream s;
    s.OpenMemoryRead(bytes.data(), bytes.size());
    s.SetVersion(version);
    EXPECT_EQ(l->LoadData(s), ok) << version;
    return l;
  }
  GxDbDimStyle* style = nullptr;
};

TEST_F(LeaderTest, LandingSitsBesideTheText) {
  // The text height that lays "ABCD" out exactly 20 wide.
  GxDbLeader* probe = Make(u"ABCD", {0, 0}, {50, 20}, 5);
  ASSERT_GT(probe->TextWidth(), 0.0);
  // The width grows in proportion to the height, so scaling by 20 over the measured width gives
  // 20. Half of that plus the gap of 1 makes the 11 expected below, and the landing of 5 makes it
  // 16.
  style->textHeight = 2.5 * 20 / probe->TextWidth();
  GxDbLeader* l = Make(u"ABCD", {0, 0}, {50, 20}, 5);
  // The laid-out widths are single precision.
  EXPECT_NEAR(l->TextWidth(), 20.0, 1e-5);
  EXPECT_NEAR(l->p2.x, 50 - 11, 1e-5);
  EXPECT_NEAR(l->p1.x, 50 - 16, 1e-5);
  EXPECT_EQ(l->p1.y, 20);
  EXPECT_EQ(l->p2.y, 20);
  // The arrow is at the origin and p1 lies at height 20, so the angle follows from p1 alone.
  EXPECT_NEAR(l->leaderAngle, std::atan2(20, l->p1.x), 1e-12);
  // Corner attachment with the arrow above the text.
  GxDbLeader* corner = Make(u"ABCD", {0, 40}, {50, 20}, 5, 2);
  // The arrow lies above, so the landing is attached at the top: half the text height and the gap
  // above the centre at 20.
  EXPECT_NEAR(corner->p1.y, 20 + corner->TextHeight() / 2 + 1, 1e-9);
  EXPECT_EQ(corner->p2.y, corner->p1.y);
  // A vertical landing below the text.
  GxDbLeader* vertical = Make(u"ABCD", {50, -30}, {50, 20}, 5, 1);
  EXPECT_NEAR(vertical->p2.y, 20 - vertical->TextHeight() / 2 - 1, 1e-9);
  EXPECT_NEAR(vertical->p1.y, vertical->p2.y - 5, 1e-9);
  // An empty text: no gap and an empty block.
  GxDbLeader* empty = Make(u"", {0, 0}, {50, 20}, 5);
  EXPECT_EQ(empty->p2, CGePoint(50, 20));
  EXPECT_EQ(empty->p1, CGePoint(45, 20));
}

TEST_F(LeaderTest, LineArrowAndText) {
  style->arrowLeader = 0;
  style->arrowSize = 2;
  GxDbLeader* l = Make(u"AB", {0, 0}, {50, 0}, 5);
  GxPaintBuf buf;
  buf.Reset();
  l->Tessellate(buf);
  ASSERT_GE(buf.runCount, 3);
  // From the arrow's end (one arrow length along the line) over P1 to P2.
  ASSERT_EQ(buf.runs[0].count, 3);
  // Tessellate adds the leader line before the arrowhead and the glyphs, so it is run 0 and its
  // points come first.
  EXPECT_NEAR(buf.points[0].x, 2.0, 1e-12);
  EXPECT_EQ(buf.points[1], l->p1);
  EXPECT_EQ(buf.points[2], l->p2);
  // Without a landing the line stops at P1, which is P2.
  GxDbLeader* none = Make(u"AB", {0, 0}, {50, 0}, 0);
  buf.Reset();
  none->Tessellate(buf);
  EXPECT_EQ(buf.runs[0].count, 2);
  EXPECT_EQ(none->p1, none->p2);
  // The glyphs lie around the text position.
  EXPECT_GT(l->extents.xMax, 50.0);
  // The arrow tip at x 0 belongs to the extents, not only the text.
  EXPECT_LE(l->extents.xMin, 0.0);
}

TEST_F(LeaderTest, SettersRefuseBadValuesAndTransforms) {
  GxDbLeader* l = Make(u"x", {0, 0}, {50, 20}, 5);
  EXPECT_FALSE(l->SetLandingDist(-1));
  EXPECT_FALSE(l->SetLandingDist(std::nan("")));
  EXPECT_EQ(l->LandingDist(), 5);
  EXPECT_FALSE(l->SetAlignment(3));
  EXPECT_FALSE(l->SetAlignment(-1));
  EXPECT_TRUE(l->SetAlignment(2));
  // Dragging the landing grip sets the distance from P2.
  EXPECT_TRUE(l->PutGrip(1, {l->p2.x - 8, 0}, 0.0, 0));
  EXPECT_NEAR(l->LandingDist(), 8, 1e-9);
  EXPECT_TRUE(l->PutGrip(1, {l->p2.x + 3, 0}, 0.0, 0));
  EXPECT_EQ(l->LandingDist(), 0);
  const CGePoint p0 = l->p0, t = l->textPos;
  l->Mirror({0, 0}, {1, 1});
  EXPECT_EQ(l->p0, p0);
  EXPECT_EQ(l->textPos, t);
  l->SetLandingDist(4);
  // The points follow the signed factors, so (50, 20) becomes (-100, 40). The landing takes the
  // absolute value, so 4 becomes 8 and not -8.
  l->Scale({0, 0}, -2, 2);
  EXPECT_EQ(l->LandingDist(), 8);
  EXPECT_EQ(l->textPos, CGePoint(-100, 40));
  // The setter keeps no more text than the record reads back.
  l->SetText(std::u16string(3000, u'a'));
  EXPECT_EQ(l->Text().size(), GxDbLeader::kMaxStoredText);
}

TEST_F(LeaderTest, Properties) {
  GxDbLeader* l = Make(u"x", {0, 0}, {50, 20}, 5);
  GxPropValue v;
  // The typed value true and the text "0" both mean horizontal, because the text form is the index
  // of the choice.
  EXPECT_TRUE(l->SetProp(6214, GxPropValue::Bool(true)));
  EXPECT_EQ(l->GetProp(6214, v), 1);
  EXPECT_TRUE(v.b);
  std::u16string text;
  EXPECT_TRUE(l->PropToText(6214, text));
  EXPECT_EQ(text, u"0");
  EXPECT_TRUE(l->PropFromText(6214, u"1"));
  EXPECT_FALSE(l->LandingHorizontal());
  EXPECT_TRUE(l->PropFromText(6215, u"1"));
  EXPECT_FALSE(l->AttachCenter());
  // The first three ids do not belong to the leader, while 6209 and 6216 are the derived p1.x and
  // text width, which can only be read.
  for (int id : {6001, 6003, 6004, 6209, 6216})
    EXPECT_EQ(l->SetProp(id, GxPropValue::Double(1)), 0) << id;
  EXPECT_EQ(l->GetProp(6001, v), 0);
  EXPECT_EQ(l->SetProp(6202, GxPropValue::Ref(424242)), 0);  // not a dimension style
  EXPECT_TRUE(l->PropFromText(6213, u"-3"));                  // refused, yet handled
  EXPECT_EQ(l->LandingDist(), 5);
  EXPECT_EQ(l->GetPropCount(), 11);
  GxPropRowInfo info;
  ASSERT_TRUE(l->GetRowInfo(3, info));
  EXPECT_EQ(info.id, 6204);
  EXPECT_EQ(std::u16string(info.choiceNames[2]), u"PROP_RIGHT");
  ASSERT_TRUE(l->GetRowInfo(2, info));
  EXPECT_EQ(info.id, 6202);
  EXPECT_EQ(info.values.size(), 1u);
}

TEST_F(LeaderTest, RecordsRoundTripAndDamagedOnesFail) {
  GxDbLeader* l = Make(u"{\\H2;a}b\\Pline 2", {0, 0}, {50, 20}, 5, 3);
  l->SetAlignment(1);
  const auto bytes = Save(*l);
  GxDbLeader* back = Load(bytes, gx::kFileVersion);
  EXPECT_EQ(Save(*back), bytes);
  EXPECT_EQ(back->Text(), l->Text());
  EXPECT_EQ(back->Style(), static_cast<GxDbTextStyle*>(style->textStyle));
  back->UpdateExtents();
  EXPECT_EQ(back->p1, l->p1);
  // The cuts lose the alignment byte, then that byte with the last two characters, and finally
  // everything after the first 40 bytes.
  for (std::size_t keep : {bytes.size() - 1, bytes.size() - 5, std::size_t{40}}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    Load(cut, gx::kFileVersion, false);
  }
  // Counted back from the end: one alignment byte, two bytes for each character and the two-byte
  // length itself, low byte first. 0x07FE is 2046, one more than the record may hold.
  const std::size_t lengthAt = bytes.size() - 1 - 2 * l->Text().size() - 2;
  auto tooLong = bytes;
  tooLong[lengthAt] = 0xFE;  // 2046 characters
  tooLong[lengthAt + 1] = 0x07;
  Load(tooLong, gx::kFileVersion, false);
  auto badAlign = bytes;
  badAlign.back() = 3;
  Load(badAlign, gx::kFileVersion, false);
}

}  // namespace
