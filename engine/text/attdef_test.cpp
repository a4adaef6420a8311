/*
 * Exercises attribute definitions end to end in the model block of a test drawing: adding,
 * copying, layout, records and properties. Definitions mostly come from Add, which goes through
 * BlockAddAttdef and lays the line out at once, so a test can read positions straight away. After
 * a later setter or a bound value, UpdateExtents has to run again before positions or extents are
 * compared. The record test saves one definition to memory, then builds an older record by hand.
 */
#include "engine/text/attdef.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/database/block.h"
#include "engine/database/paint_buf.h"
#include "engine/database/style_tables.h"
#include "engine/entities/record_fixture.h"
#include "engine/text/text_test_support.h"
#include "shared/util/qv_stream.h"

namespace {

class AttdefTest : public TextTest {
 protected:
  GxDbAttdef* Add(std::u16string_view tag, int align = 0) {
    // The fixed arguments put the insertion point at the origin with height 2.5 and no rotation;
    // the expected coordinates below follow from these. The result is null when the add is
    // refused.
    GxDbAttdef* a = BlockAddAttdef(model, 0, tag, u"Number?", u"1", {0, 0}, align, 2.5, 1.0, 0.0, 0.0);
    if (a) a->UpdateExtents();
    return a;
  }
};

TEST_F(AttdefTest, TagsAreUpperCaseAndUniquePerBlock) {
  GxDbAttdef* a = Add(u"part no");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Tag(), u"PART_NO");
  EXPECT_EQ(Add(u"PART_NO"), nullptr);  // compared with the stored tag exactly
  // An alignment code of 9 refuses the add, although the tag is free.
  EXPECT_EQ(Add(u"other", 9), nullptr);
  // A copy in the same block takes the first free tag; in another block it keeps it.
  Add(u"TAG1");
  auto* copy = static_cast<GxDbAttdef*>(model->AppendEntity(std::make_unique<GxDbAttdef>(model)));
  // The source lies in the same block, so its tag cannot be kept. TAG1 was taken just above, which
  // leaves TAG2 as the first free one.
  copy->CopyFrom(*a);
  EXPECT_EQ(copy->Tag(), u"TAG2");
  GxDbBlock* other = d.Blocks().AddNamed(u"Other");
  ASSERT_NE(other, nullptr);
  auto* away = static_cast<GxDbAttdef*>(other->AppendEntity(std::make_unique<GxDbAttdef>(other)));
  away->CopyFrom(*a);
  EXPECT_EQ(away->Tag(), u"PART_NO");
  EXPECT_EQ(away->Prompt(), u"Number?");
}

TEST_F(AttdefTest, LayoutShowsTheTagOrTheBoundValue) {
  GxDbAttdef* a = Add(u"ABC", 2);
  const double len = a->line.length;
  ASSERT_GT(len, 0.0);
  // With alignment 2 the line ends at the insertion point x = 0, so it starts one length to the
  // left. Drawn backward it runs the other way and starts at +len.
  EXPECT_NEAR(a->line.origin.x, -len, 1e-9);
  a->SetBackward(true);
  a->UpdateExtents();
  EXPECT_NEAR(a->line.origin.x, len, 1e-9);
  a->SetBackward(false);
  a->UpdateExtents();
  const GxExtents own = a->extents;
  a->TakeAttValue(u"42");
  a->UpdateExtents();
  EXPECT_EQ(a->Shown(), u"42");
  EXPECT_LT(a->extents.xMax - a->extents.xMin, own.xMax - own.xMin);
  EXPECT_EQ(a->Tag(), u"ABC");
  a->ReleaseAttValue();
  a->UpdateExtents();
  EXPECT_EQ(a->extents.xMin, own.xMin);
  // An empty tag: the square of side height around the insertion point.
  GxDbAttdef* e = Add(u"");
  // Half the height of 2.5 on each side of the origin gives -1.25 and 1.25.
  EXPECT_EQ(e->extents.xMin, -1.25);
  EXPECT_EQ(e->extents.yMax, 1.25);
  GxPaintBuf& buf = EngineCtx().PaintBuf();
  buf.Reset();
  a->Tessellate(buf);
  EXPECT_GT(buf.runCount, 3);
  buf.Reset();
}

TEST_F(AttdefTest, RecordRoundTripAndUnknownStyle) {
  GxDbAttdef* a = Add(u"ID", 11);
  a->SetAlignPoint({9, 1});
  a->SetInvisible(true);
  a->SetPrompt(u"Which?");
  a->SetValue(u"7");
  CQvStream out;
  out.OpenMemoryWrite();
  ASSERT_TRUE(a->SaveData(out));
  auto bytes = out.TakeMemory();
  auto* back = static_cast<GxDbAttdef*>(model->NewEntity(gx::kTypeAttdef));
  CQvStream in;
  in.OpenMemoryRead(bytes.data(), bytes.size());
  in.SetVersion(gx::kFileVersion);
  ASSERT_TRUE(back->LoadData(in));
  EXPECT_EQ(back->Tag(), u"ID");
  EXPECT_EQ(back->Prompt(), u"Which?");
  EXPECT_EQ(back->Value(), u"7");
  EXPECT_EQ(back->line.alignPoint, CGePoint(9, 1));
  EXPECT_EQ(back->AttFlags(), GxDbAttdef::kInvisible);

  // A record naming a style the drawing lacks takes the first style.
  using namespace record_fixture_detail;
  std::vector<std::uint8_t> rec;
  // Fields must be put in exactly the order LoadData reads them for version 53. The style id
  // 987654 is the one that the drawing lacks.
  PutHeader(rec, 53, 0, 0.0);
  Put<std::int16_t>(rec, 1);
  PutId(rec, 53, 987654);
  for (double v : {1.0, 2.0, 0.5, 2.5, 1.0, 0.0, 0.0}) Put<double>(rec, v);  // point, thickness, sizes
  Put<std::int8_t>(rec, 0);
  Put<std::int8_t>(rec, 0);
  for (const char16_t* s : {u"T", u"P", u"V"}) {
    Put<std::uint16_t>(rec, 1);
    Put<std::uint16_t>(rec, s[0]);
  }
  auto* old = static_cast<GxDbAttdef*>(model->NewEntity(gx::kTypeAttdef));
  CQvStream oin;
  oin.OpenMemoryRead(rec.data(), rec.size());
  oin.SetVersion(53);
  ASSERT_TRUE(old->LoadData(oin));
  EXPECT_EQ(old->Style(), d.TextStyles().First());
  EXPECT_EQ(old->z, 0.5);
  EXPECT_EQ(old->Value(), u"V");
  // A string longer than a record holds fails the load.
  rec.resize(rec.size() - 4);
  // The four bytes cut off were the count and the single character of the value string. The new
  // count is one above kMaxString, which is 2045.
  Put<std::uint16_t>(rec, 2046);
  auto* bad = static_cast<GxDbAttdef*>(model->NewEntity(gx::kTypeAttdef));
  CQvStream bin;
  bin.OpenMemoryRead(rec.data(), rec.size());
  bin.SetVersion(53);
  EXPECT_FALSE(bad->LoadData(bin));
}

TEST_F(AttdefTest, PropertiesAndMirror) {
  GxDbAttdef* a = Add(u"X");
  EXPECT_EQ(a->SetProp(5503, GxPropValue::Str(u"Y")), 0);  // the tag only through its text
  EXPECT_TRUE(a->PropFromText(5503, u"new tag"));
  EXPECT_EQ(a->Tag(), u"NEW_TAG");
  EXPECT_EQ(a->SetProp(5510, GxPropValue::Double(-60)), 0);
  EXPECT_EQ(a->SetProp(5528, GxPropValue::Bool(true)), 1);
  EXPECT_FALSE(a->PropFromText(5528, u"1"));
  // Mirroring about the y axis turns the reading direction from +x to -x, hence a rotation of pi.
  // The letters' tops still point up, which at that rotation needs the upside-down switch.
  a->Mirror({0, 0}, {0, 1});
  EXPECT_NEAR(a->line.rotation, M_PI, 1e-12);
  EXPECT_TRUE(a->line.UpsideDown());
}

}  // namespace
