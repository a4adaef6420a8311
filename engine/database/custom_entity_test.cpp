/*
 * Checks GxDbCustom through whole drawings: a test builds one in memory, saves it to a byte image,
 * overwrites the record's type code where needed, loads the image into a second drawing and
 * compares what comes back. The helpers rebuild a record's exact bytes so that it can be found
 * inside the image. Two tests skip the drawing file and run SaveData or LoadData on a bare stream,
 * and the last covers the operations a custom entity declines.
 */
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

// The first call gets a null buffer and yields the size, the second fills a buffer of that size;
// both must return the same number.
std::vector<std::uint8_t> CustomDrawingImage(GxDrawing& d) {
  const std::int64_t n = d.SaveToMem(nullptr, 0);
  std::vector<std::uint8_t> image(static_cast<std::size_t>(n));
  EXPECT_EQ(d.SaveToMem(image.data(), n), n);
  return image;
}

// The bytes of a drawing's only custom record: from its type code to its end mark.
std::vector<std::uint8_t> CustomRecordBytes(const GxDbCustom& c) {
  // SaveData writes neither the code nor the end mark, so both are added here. The result has to
  // match the block's output byte for byte, because ImageWithCustomCode searches for it in a saved
  // image.
  CQvStream s;
  s.OpenMemoryWrite();
  s.WriteInt16(c.FileCode());
  EXPECT_TRUE(c.SaveData(s));
  s.WriteInt32(gx::kEntityEndMark);
  return s.TakeMemory();
}

// Measured instead of written as a constant, since the header grows when the entity carries XData.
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
  // Looks at the first entity only and does not count the rest. When that is of another class it
  // records a failure and returns null, so callers assert on the result before using it.
  GxDbCustom* OnlyCustomOf(GxDrawing& drawing) {
    auto* c = dynamic_cast<GxDbCustom*>(drawing.ModelSpace()->FirstEntity());
    EXPECT_NE(c, nullptr);
    return c;
  }
  GxDrawing d;
};

// A drawing image whose custom record stands under `code` in place of 1000, as a
// drawing holding an entity kind this engine does not know is stored.
std::vector<std::uint8_t> ImageWithCustomCode(GxDrawing& d, const GxDbCustom& c, std::int16_t code) {
  // Only the two code bytes are overwritten, so nothing in the image shifts and all lengths still
  // hold. If the record is not found, the image comes back unchanged with a failure recorded.
  std::vector<std::uint8_t> image = CustomDrawingImage(d);
  const std::vector<std::uint8_t> rec = CustomRecordBytes(c);
  const auto at = std::search(image.begin(), image.end(), rec.begin(), rec.end());
  EXPECT_NE(at, image.end());
  if (at != image.end()) std::memcpy(&*at, &code, 2);
  return image;
}

TEST_F(CustomEntityTest, AnUnknownType2000RecordOfSixBytesComesBackAsKind1000) {
  // 0x15, 0xCD starts like the end mark but 6 follows, so the scan for the mark has to run past
  // it.
  const std::vector<std::uint8_t> six = {1, 2, 3, 0x15, 0xCD, 6};
  GxDbCustom* c = AddKind(2000, six);
  c->color = 5;
  // Field by field: type code 1000, the common header, length 6, the bytes, end mark.
  const std::vector<std::uint8_t> rec = CustomRecordBytes(*c);
  const std::size_t head = CommonHeaderSize(*c);
  // Type code 2, header, length field 4, data 6, end mark 4.
  ASSERT_EQ(rec.size(), 2 + head + 4 + 6 + 4);
  std::int16_t code = 0;
  std::uint32_t len = 0;
  std::memcpy(&code, rec.data(), 2);
  std::memcpy(&len, rec.data() + 2 + head, 4);
  EXPECT_EQ(code, 1000);
  EXPECT_EQ(len, 6u);
  EXPECT_TRUE(std::equal(six.begin(), six.end(), rec.begin() + 2 + static_cast<long>(head) + 4));

  // 2000 is not an engine type code, so the load goes through the raw path: scan to the end mark,
  // then recognise the custom layout.
  const std::vector<std::uint8_t> stored = ImageWithCustomCode(d, *c, 2000);
  GxDrawing e;
  ASSERT_TRUE(e.LoadFromMem(stored.data(), stored.size()));
  GxDbCustom* back = OnlyCustomOf(e);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsRaw());
  EXPECT_EQ(back->customKind, 2000);
  EXPECT_EQ(back->data, six);
  EXPECT_EQ(back->color, 5);
  EXPECT_EQ(back->Id(), c->Id());

  // Saved and opened again: kind 1000, the same bytes.
  const std::vector<std::uint8_t> again = CustomDrawingImage(e);
  // TakeCustomLayout succeeded and cleared raw_, so FileCode gives 1000 again and the image equals
  // the one saved before the code was overwritten.
  EXPECT_EQ(again, CustomDrawingImage(d));
  GxDrawing f;
  ASSERT_TRUE(f.LoadFromMem(again.data(), again.size()));
  ASSERT_NE(OnlyCustomOf(f), nullptr);
  EXPECT_EQ(OnlyCustomOf(f)->customKind, 1000);
  EXPECT_EQ(OnlyCustomOf(f)->data, six);
}

TEST_F(CustomEntityTest, EveryKindIsWrittenUnder1000) {
  // The list mixes engine codes (101, 304), a value too large for the 16-bit code (70000) and a
  // negative one. None may reach the file: FileCode ignores the kind, which is why 1000 comes back
  // each time.
  for (std::int32_t kind : {1000, 101, 304, 70000, 55, -7}) {
    GxDrawing drawing;
    drawing.InitNew();
    auto* e = static_cast<GxDbCustom*>(drawing.ModelSpace()->AddCustom(kind));
    EXPECT_EQ(e->FileCode(), 1000) << kind;
    const std::vector<std::uint8_t> image = CustomDrawingImage(drawing);
    GxDrawing back;
    ASSERT_TRUE(back.LoadFromMem(image.data(), image.size())) << kind;
    GxDbCustom* b = OnlyCustomOf(back);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->customKind, 1000) << kind;
  }
}

// Drawings once stored a custom record under its kind; the record's own lengths
// say where it ends wherever the end mark's bytes stand in its XData or data.
TEST_F(CustomEntityTest, ARecordUnderItsOwnCodeHoldingTheEndMarkStillOpens) {
  const std::vector<std::uint8_t> mark = {0x15, 0xCD, 0x5B, 0x07};
  struct Case {
    const char* what;
    bool markInXData;
    std::vector<std::uint8_t> data;
  };
  // In the first case the scan meets the mark with one data byte collected while the length says
  // 6, so the computed end lies beyond the bytes and reading goes on. A mark in the XData stops
  // the scan before the XData is complete, which CustomRecordEnd reports as kCustomEndFurther,
  // with the same effect.
  const Case cases[] = {
      {"mark in the data", false, {9, 0x15, 0xCD, 0x5B, 0x07, 8}},
      {"data is the mark", false, mark},
      {"mark in the XData", true, {1, 2}},
      {"mark in both", true, {0x15, 0xCD, 0x5B, 0x07, 0x15, 0xCD, 0x5B, 0x07}},
  };
  for (const Case& k : cases) {
    GxDrawing drawing;
    drawing.InitNew();
    auto* c = static_cast<GxDbCustom*>(drawing.ModelSpace()->AddCustom(2000));
    c->data = k.data;
    if (k.markInXData) {
      GxXData x;
      x.bytes = {'a', 0x15, 0xCD, 0x5B, 0x07, 0};
      c->SetXData(&x);
    }
    // Stopping too early or too late would misplace the start of this record, so its colour and
    // the entity count below show that exactly one record was consumed.
    drawing.ModelSpace()->AddCustom(3000)->color = 7;  // a record after it
    const std::vector<std::uint8_t> stored = ImageWithCustomCode(drawing, *c, 2000);
    GxDrawing back;
    ASSERT_TRUE(back.LoadFromMem(stored.data(), stored.size())) << k.what;
    GxDbCustom* b = OnlyCustomOf(back);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->IsRaw()) << k.what;
    EXPECT_EQ(b->customKind, 2000) << k.what;
    EXPECT_EQ(b->data, k.data) << k.what;
    EXPECT_EQ(b->XData() != nullptr, k.markInXData) << k.what;
    ASSERT_EQ(back.ModelSpace()->CountEntities(), 2) << k.what;
    EXPECT_EQ(GxDbBlock::NextOf(b)->color, 7) << k.what;
  }
}

TEST_F(CustomEntityTest, AnEmptyBlockIsTheHeaderAndAZeroLength) {
  GxDbCustom* c = AddKind(1000, {});
  CQvStream s;
  s.OpenMemoryWrite();
  ASSERT_TRUE(c->SaveData(s));
  const std::vector<std::uint8_t> rec = s.TakeMemory();
  // An empty entity still writes its length field, so the reader finds four zero bytes and no
  // data.
  ASSERT_EQ(rec.size(), CommonHeaderSize(*c) + 4);
  EXPECT_TRUE(std::all_of(rec.end() - 4, rec.end(), [](std::uint8_t b) { return b == 0; }));
  EXPECT_GT(d.SaveToMem(nullptr, 0), 0);
}

TEST_F(CustomEntityTest, ALengthBeyondTheRecordFailsTheLoad) {
  GxDbCustom* c = AddKind(1000, {});
  CQvStream s;
  s.OpenMemoryWrite();
  ASSERT_TRUE(c->SaveBase(s));
  // Far above kMaxData, and only four bytes follow. ReadCustomRecord must refuse it before sizing
  // the buffer, which is why data is still empty afterwards.
  s.WriteUInt32(0xFFFFFFFFu);
  s.WriteUInt32(0);
  const std::vector<std::uint8_t> rec = s.TakeMemory();
  GxDbCustom fresh(d.ModelSpace(), 0, 1000);
  CQvStream in;
  in.OpenMemoryRead(rec.data(), rec.size());
  // The header's field widths depend on the version, so the stream needs it before LoadData.
  in.SetVersion(gx::kFileVersion);
  EXPECT_FALSE(fresh.LoadData(in));
  EXPECT_TRUE(in.HasError());
  EXPECT_TRUE(fresh.data.empty());
}

TEST_F(CustomEntityTest, NothingCopiesMovesOrPicksIt) {
  GxDbCustom* c = AddKind(2000, {9});
  // Arbitrary extents that must survive both Move, whose MoveFast does nothing, and UpdateExtents,
  // which only clears the changed flag. The pick box below covers them completely, so a miss is
  // due to HitTest alone.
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
  // 5200 lies above the common property ids and gives 0, while 5001 is a common one and must give
  // what GetBaseProp gives.
  EXPECT_EQ(c->GetProp(5200, v), 0);
  EXPECT_EQ(c->GetProp(5001, v), c->GetBaseProp(5001, v));
}

}  // namespace
