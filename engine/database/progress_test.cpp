/*
 * Checks when a long sort shows its progress box and how plug-in codes drive one. A recording box
 * stands in for the host's window and notes the calls it gets. The sort tests fill the model space
 * with entities on two layers, sort it and read the notes; the plug-in test attaches the box to a
 * drawing and sends codes.
 */
#include "engine/database/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/testing_entity.h"

namespace {

class RecordingProgress : public GxProgress {
 public:
  void Open(std::u16string_view t, std::u16string_view x, std::int64_t n) override {
    ++opened;
    // The views are copied into strings, since the caller's text need not outlive the call.
    title = t;
    text = x;
    total = n;
  }
  void SetPos(std::int64_t p) override { positions.push_back(p); }
  void Step() override { ++steps; }
  void Close() override { ++closed; }
  int opened = 0, closed = 0, steps = 0;
  std::u16string title, text;
  std::int64_t total = 0;
  std::vector<std::int64_t> positions;
};

class SortProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEngineContext();
    d.InitNew();
    second = d.Layers().Add(u"Second", 1, nullptr, -3);
  }
  // Layers alternate, starting with the second one, so neighbours differ everywhere and the block
  // is as unsorted as two layers allow.
  void Fill(int n) {
    GxDbLayer* first = d.Layers().Find(u"0");
    for (int k = 0; k < n; ++k) {
      GxDbEntity* e = d.ModelSpace()->AppendEntity(std::make_unique<TestSegment>(d.ModelSpace()));
      e->layer = k % 2 ? first : second;
    }
  }
  GxDrawing d;
  GxDbLayer* second = nullptr;
  RecordingProgress box;
};

TEST_F(SortProgressTest, SmallBlocksSortWithoutABox) {
  // One entity short of the count at which the box opens.
  Fill(9999);
  d.ModelSpace()->SortByLayers(&box);
  EXPECT_EQ(box.opened, 0);
  EXPECT_EQ(box.closed, 0);
  EXPECT_TRUE(box.positions.empty());
}

TEST_F(SortProgressTest, BoxOpensAfterTenThousandEntitiesAndCloses) {
  EngineCtx().langTable.Add(u"LAYERS_ORDER", u"Layer order");
  Fill(12345);
  d.ModelSpace()->SortByLayers(&box);
  EXPECT_EQ(box.opened, 1);
  EXPECT_EQ(box.closed, 1);
  EXPECT_EQ(box.title, u"Layer order");
  EXPECT_EQ(box.text, u"Sorting entities...");
  EXPECT_EQ(box.total, 12345);
  ASSERT_FALSE(box.positions.empty());
  EXPECT_EQ(box.positions.front(), 10000);
  EXPECT_EQ(box.positions.back(), 12345);
  // Sorted all the same: layer "0" (first in the table) first.
  const GxDbLayer* zero = d.Layers().Find(u"0");
  int switches = 0;
  // Stops at the last entity, as each step compares an entity with the next one.
  for (GxDbEntity* e = d.ModelSpace()->FirstEntity(); GxDbBlock::NextOf(e); e = GxDbBlock::NextOf(e))
    switches += e->layer != GxDbBlock::NextOf(e)->layer;
  // Two sorted runs meet once; before the sort there were 12344 changes.
  EXPECT_EQ(switches, 1);
  EXPECT_EQ(d.ModelSpace()->FirstEntity()->layer, zero);
}

TEST(PlugProgressTest, CodesDriveTheDrawingsBox) {
  ResetEngineContext();
  GxDrawing d;
  RecordingProgress box;
  PlugProgress(2, 40, &d);  // no box: nothing
  PlugProgress(3, 0, nullptr);
  d.progress = &box;
  PlugProgress(2, 40, &d);
  PlugProgress(3, 0, &d);
  PlugProgress(3, 0, &d);
  PlugProgress(0, 5, &d);
  PlugProgress(1, 5, &d);
  PlugProgress(-2, 7, &d);
  PlugProgress(9, 7, &d);
  // The 40 sent before the box was attached left no trace, so there is one position and not two.
  EXPECT_EQ(box.positions, std::vector<std::int64_t>{40});
  EXPECT_EQ(box.steps, 2);
  EXPECT_EQ(box.opened, 0);
}

}  // namespace
