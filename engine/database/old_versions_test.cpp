/*
 * Loads one stored drawing per file format version, from 35 to 157, and checks that the same
 * content comes out of each. What differs between versions travels in the case struct; everything
 * else is compared with fixed values, so the fixtures must stay identical in content. After the
 * checks the drawing is saved to memory and loaded into a second one, which covers the way from
 * old data through the current writer. A separate test covers a load that fails and must leave the
 * drawing's layers alone.
 */
#include <gtest/gtest.h>

#include "engine/database/custom_entity.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/testing_entity.h"
#include "shared/util/qv_str.h"

namespace {

// Expected values that depend on the version. The cases sit on both sides of each change: 103
// expects the default text detail 5 and 126 the stored 7; 131 expects filled barcodes and 140 the
// stored 0.
struct OldVersionCase {
  int version;
  std::int32_t textDetail;  // 7 from version 104, else the default
  std::uint8_t barcodesFilled;  // stored from version 132, else filled
  bool keepsIdentity;  // stored from version 100
};

class OldVersionTest : public ::testing::TestWithParam<OldVersionCase> {
 protected:
  // The custom entity class has to be registered before the load, because the test expects the
  // segment back as a TestSegment.
  void SetUp() override {
    ResetEngineContext();
    TestSegment::Register();
  }
};

TEST_P(OldVersionTest, HandBuiltFixtureLoads) {
  const OldVersionCase& c = GetParam();
  char name[64];
  std::snprintf(name, sizeof name, "%s/database/old_v%03d.vxl", CV_TESTDATA, c.version);
  GxDrawing d;
  std::u16string msg;
  ASSERT_TRUE(d.LoadFile(CQvStr::FromUtf8(name), &msg)) << CQvStr::ToUtf8(msg);
  EXPECT_EQ(d.DescriptionText(), u"old drawing");
  EXPECT_EQ(d.linearPrec, 2);
  EXPECT_EQ(d.circleRes, 128);
  EXPECT_EQ(d.textDetail, c.textDetail);
  EXPECT_EQ(d.barcodesFilled, c.barcodesFilled);
  EXPECT_EQ(d.explodeBulgePline, 1);
  if (c.keepsIdentity) {
    EXPECT_EQ(d.Identity(), 0x1122334455667788);
  } else {
    EXPECT_NE(d.Identity(), 0);  // a drawing without one gets a new id
  }
  ASSERT_EQ(d.Layers().Count(), 2u);
  EXPECT_EQ(d.Layers().Current()->Name(), u"0");
  EXPECT_EQ(d.Layers().Find(u"Cut")->Id(), 3);

  GxDbBlock* model = d.ModelSpace();
  // ASSERT rather than EXPECT, since the lines below dereference the pointer; a failure must end
  // the test here.
  ASSERT_NE(model, nullptr);
  ASSERT_EQ(model->CountEntities(), 2);
  auto* seg = dynamic_cast<TestSegment*>(model->FirstEntity());
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->Id(), 7);
  EXPECT_EQ(seg->layer->Name(), u"Cut");
  EXPECT_EQ(seg->linetype->Name(), u"Continuous");
  EXPECT_EQ(seg->userKey, 11);
  EXPECT_EQ(seg->z, 2.5);
  EXPECT_EQ(seg->a, (CGePoint{1, 2}));
  EXPECT_EQ(seg->b, (CGePoint{3, 4}));
  ASSERT_NE(seg->XData(), nullptr);
  EXPECT_EQ(seg->XData()->bytes[0], 'A');
  // The second entity is expected as a GxDbCustom that still carries its file code and its bytes.
  auto* raw = dynamic_cast<GxDbCustom*>(GxDbBlock::NextOf(seg));
  ASSERT_NE(raw, nullptr);
  EXPECT_EQ(raw->FileCode(), 777);
  EXPECT_EQ(std::string(raw->data.begin(), raw->data.end()), "raw bytes");
  EXPECT_GE(d.NextId(), 20);

  // Written again as version 157 and read back, the content stays.
  const std::int64_t n = d.SaveToMem(nullptr, 0);
  // The first call, without a buffer, gives the size; the second must write exactly that many
  // bytes.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(n));
  ASSERT_EQ(d.SaveToMem(image.data(), n), n);
  GxDrawing e;
  ASSERT_TRUE(e.LoadFromMem(image.data(), image.size()));
  auto* again = dynamic_cast<TestSegment*>(e.ModelSpace()->FirstEntity());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->z, 2.5);
  EXPECT_EQ(again->b, (CGePoint{3, 4}));
}

// The version in the test name keeps the names unique, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Versions, OldVersionTest,
                         ::testing::Values(OldVersionCase{35, 5, 1, false}, OldVersionCase{45, 5, 1, false},
                                           OldVersionCase{53, 5, 1, false}, OldVersionCase{54, 5, 1, false},
                                           OldVersionCase{103, 5, 1, true}, OldVersionCase{126, 7, 1, true},
                                           OldVersionCase{130, 7, 1, true}, OldVersionCase{131, 7, 1, true},
                                           OldVersionCase{140, 7, 0, true}, OldVersionCase{155, 7, 0, true},
                                           OldVersionCase{157, 7, 0, true}),
                         [](const auto& info) { return "v" + std::to_string(info.param.version); });

// A settings block of an old file with a name longer than the 255 characters it
// may have: the load fails with a message and the drawing keeps what it held.
TEST(OldVersionFailure, OverlongObsoleteNameFailsTheLoadAndKeepsTheDrawing) {
  // A plain TEST does not run the fixture's SetUp, so the same preparation is repeated.
  ResetEngineContext();
  TestSegment::Register();
  GxDrawing d;
  d.InitNew();
  ASSERT_NE(d.Layers().Add(u"Kept", static_cast<std::int32_t>(0x80000001u), nullptr, 0), nullptr);
  // Counted after "Kept" is added, so the comparison below notices both a lost layer and one left
  // by the failed load.
  const std::size_t layers = d.Layers().Count();
  std::u16string msg;
  const std::string name = std::string(CV_TESTDATA) + "/database/old_v140_long_name.vxl";
  EXPECT_FALSE(d.LoadFile(CQvStr::FromUtf8(name), &msg));
  EXPECT_EQ(msg, u"Drawing file header cannot be read");
  EXPECT_EQ(d.Layers().Count(), layers);
  EXPECT_NE(d.Layers().Find(u"Kept"), nullptr);
}

}  // namespace
