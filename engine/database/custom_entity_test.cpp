#include "engine/database/custom_entity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "shared/util/qv_stream.h"

namespace {

std::vector<std::uint8_t> CustomDrawingImage(GxDrawing& d) {
  const std::int64_t n = d.SaveToMem(nullptr, 0);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(n));
  EXPECT_EQ(d.SaveToMem(image.data(), n), n);
  return image;
}

// The bytes of a drawing's only custom record: from its type code to its end mark.
std::vector<std::uint8_t> CustomRecordBytes(const GxDbCustom& c) {
  CQvStream s;
  s.OpenMemoryWrite();
  s.WriteInt16(c.FileCode());
  EXPECT_TRUE(c.SaveData(s));
  s.WriteInt32(gx::kEntityEndMark);
  return s.TakeMemory();
}

std::size_t CommonHeaderSize(const GxDbEntity& e) {
  CQvStream s;
  s.OpenMemoryWrite();
  EXPECT_TRUE(e.SaveBase(s));
  return s.TakeMemory().size();
}

class CustomEntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
  }
  GxDbCustom* AddKind(std::int32_t kind, std::vector<std::uint8_t> bytes) {
    auto* c = static_cast<GxDbCustom*>(d.ModelSpace()->AddCustom(kind));
    c->data = std::move(bytes);
    return c;
  }
  GxDbCustom* OnlyCustomOf(GxDrawing& drawing) {
    auto* c = dynamic_cast<GxDbCustom*>(drawing.ModelSpace()->FirstEntity());
    EXPECT_NE(c, nullptr);
    return c;
  }
  GxDrawing d;
};

TEST_F(CustomEntityTest, AnUnknownType2000RecordOfSixBytesKeepsItsKindThroughSaveAndLoad) {
  const std::vector<std::uint8_t> six = {1, 2, 3, 0x15, 0xCD, 6};
  GxDbCustom* c = AddKind(2000, six);
  c->color = 5;
  // Field by field: type code 2000, the common header, length 6, the bytes, end mark.
  const std::vector<std::uint8_t> rec = CustomRecordBytes(*c);
  const std::size_t head = CommonHeaderSize(*c);
  ASSERT_EQ(rec.size(), 2 + head + 4 + 6 + 4);
  std::int16_t code = 0;
  std::uint32_t len = 0;
  std::memcpy(&code, rec.data(), 2);
  std::memcpy(&len, rec.data() + 2 + head, 4);
  EXPECT_EQ(code, 2000);
  EXPECT_EQ(len, 6u);
  EXPECT_TRUE(std::equal(six.begin(), six.end(), rec.begin() + 2 + static_cast<long>(head) + 4));

  const std::vector<std::uint8_t> image = CustomDrawingImage(d);
  GxDrawing e;
  ASSERT_TRUE(e.LoadFromMem(image.data(), image.size()));
  GxDbCustom* back = OnlyCustomOf(e);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsRaw());
  EXPECT_EQ(back->customKind, 2000);
  EXPECT_EQ(back->data, six);
  EXPECT_EQ(back->color, 5);
  EXPECT_EQ(back->Id(), c->Id());
  EXPECT_EQ(CustomDrawingImage(e), image);  // and again, byte for byte
}

TEST_F(CustomEntityTest, KindsThatCannotBeTheirOwnCodeAreWrittenUnder1000) {
  struct Case {
    std::int32_t kind;
    std::int16_t code;
  };
  const Case cases[] = {{1000, 1000}, {101, 1000}, {304, 1000}, {70000, 1000}, {55, 55}, {-7, -7}};
  for (const Case& c : cases) {
    GxDrawing drawing;
    drawing.InitNew();
    auto* e = static_cast<GxDbCustom*>(drawing.ModelSpace()->AddCustom(c.kind));
    EXPECT_EQ(e->FileCode(), c.code) << c.kind;
    const std::vector<std::uint8_t> image = CustomDrawingImage(drawing);
    GxDrawing back;
    ASSERT_TRUE(back.LoadFromMem(image.data(), image.size())) << c.kind;
    GxDbCustom* b = OnlyCustomOf(back);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->customKind, c.code) << c.kind;
  }
}

TEST_F(CustomEntityTest, AnEmptyBlockIsTheHeaderAndAZeroLength) {
  GxDbCustom* c = AddKind(1000, {});
  CQvStream s;
  s.OpenMemoryWrite();
  ASSERT_TRUE(c->SaveData(s));
  const std::vector<std::uint8_t> rec = s.TakeMemory();
  ASSERT_EQ(rec.size(), CommonHeaderSize(*c) + 4);
  EXPECT_TRUE(std::all_of(rec.end() - 4, rec.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_GT(d.SaveToMem(nullptr, 0), 0);
}

TEST_F(CustomEntityTest, ALengthBeyondTheRecordFailsTheLoad) {
  GxDbCustom* c = AddKind(1000, {});
  CQvStream s;
  s.OpenMemoryWrite();
  ASSERT_TRUE(c->SaveBase(s));
  s.WriteUInt32(0xFFFFFFFFu);
  s.WriteUInt32(0);
  const std::vector<std::uint8_t> rec = s.TakeMemory();
  GxDbCustom fresh(d.ModelSpace(), 0, 1000);
  CQvStream in;
  in.OpenMemoryRead(rec.data(), rec.size());
  in.SetVersion(gx::kFileVersion);
  EXPECT_FALSE(fresh.LoadData(in));
  EXPECT_TRUE(in.HasError());
  EXPECT_TRUE(fresh.data.empty());
}

TEST_F(CustomEntityTest, NothingCopiesMovesOrPicksIt) {
  GxDbCustom* c = AddKind(2000, {9});
  c->extents = {1, 2, 3, 4};
  EXPECT_EQ(c->CopyTo(d.ModelSpace()), nullptr);
  c->Move({10, 10});
  c->UpdateExtents();
  EXPECT_EQ(c->extents, (GxExtents{1, 2, 3, 4}));
  EXPECT_FALSE(c->HitTest({0, 0, 10, 10}, false, false));
  EXPECT_EQ(c->GetPropCount(), 0);
  std::u16string t;
  EXPECT_FALSE(c->PropToText(5001, t));
  GxPropValue v;
  EXPECT_EQ(c->GetProp(5200, v), 0);
  EXPECT_EQ(c->GetProp(5001, v), c->GetBaseProp(5001, v));
}

}  // namespace
