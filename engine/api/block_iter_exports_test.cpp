#include <gtest/gtest.h>

#include <vector>

#include "engine/api/block_api_test_fixture.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"

namespace {

class BlockIterTest : public gx::test::BlockApiTest {
 protected:
  // Three lines; the first one erased.
  void SetUp() override {
    BlockApiTest::SetUp();
    a = gxBlockAddLine(Model(), 0, 0, 1, 0);
    b = gxBlockAddLine(Model(), 0, 1, 1, 1);
    c = gxBlockAddLine(Model(), 0, 2, 1, 2);
    gxEntErase(a, 1);
  }
  std::vector<GXHANDLE> Forward() {
    std::vector<GXHANDLE> out;
    for (GXHANDLE e = gxBlockGetFirstEnt(Model()); e; e = gxBlockGetNextEnt(Model(), e)) out.push_back(e);
    return out;
  }
  std::vector<GXHANDLE> Selected() {
    std::vector<GXHANDLE> out;
    for (GXHANDLE e = gxBlockGetFirstSel(Model()); e; e = gxBlockGetNextSel(Model())) out.push_back(e);
    return out;
  }
  std::u16string HexId(GXHANDLE h) { return HandleToHexStr(As(h)->Id()); }
  GXHANDLE a = nullptr, b = nullptr, c = nullptr;
};

TEST_F(BlockIterTest, IteratorsSkipErasedEntitiesUnlessAskedForThem) {
  EXPECT_EQ(Forward(), (std::vector<GXHANDLE>{b, c}));
  EXPECT_EQ(gxBlockGetLastEnt(Model()), c);
  EXPECT_EQ(gxBlockGetPrevEnt(Model(), b), nullptr);
  ASSERT_EQ(gxPropPutBool(nullptr, 30, 1), 1);
  EXPECT_EQ(Forward(), (std::vector<GXHANDLE>{a, b, c}));
  EXPECT_EQ(gxBlockGetPrevEnt(Model(), b), a);
  gxPropPutBool(nullptr, 30, 0);

  // Look-ups: by id erased ones too, by key only the others.
  EXPECT_EQ(gxBlockGetEntByID(Model(), static_cast<int>(As(a)->Id())), a);
  EXPECT_EQ(gxBlockGetEntByIDH(Model(), HexId(c).c_str()), c);
  EXPECT_EQ(gxBlockGetEntByIDH(Model(), u""), nullptr);
  EXPECT_EQ(gxBlockGetEntByIDH(Model(), nullptr), nullptr);
  As(a)->userKey = 7;
  As(c)->userKey = 7;
  EXPECT_EQ(gxBlockGetEntByKey(Model(), 7), c);
  int notAnEntity = 0;
  EXPECT_EQ(gxBlockGetNextEnt(Model(), &notAnEntity), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);  // a failing call never leaves 0
}

TEST_F(BlockIterTest, SelectionHonoursLocksButTakesHiddenEntitiesOneByOne) {
  GxDbTableRecord* locked = drawing->Layers().Add(u"Locked", gx::PaletteColor(2), nullptr, -1);
  locked->flags |= gx::kLayerLocked;
  gxPropPutHandle(b, 5020, LayerHandle(locked));
  EXPECT_EQ(gxBlockSelectEnt(Model(), b, 1), 0);
  EXPECT_EQ(model->Selection().count, 0);

  gxPropPutBool(c, 5028, 1);  // hidden
  EXPECT_EQ(gxBlockSelectEnt(Model(), c, 1), 1);
  EXPECT_EQ(Selected(), std::vector<GXHANDLE>{c});
  EXPECT_EQ(gxBlockSelectEnt(Model(), nullptr, 1), 1);  // select all leaves hidden, locked, erased out
  EXPECT_TRUE(Selected().empty());
  GXHANDLE d = gxBlockAddLine(Model(), 5, 5, 6, 6);
  gxBlockSelectEnt(Model(), nullptr, 1);
  EXPECT_EQ(Selected(), std::vector<GXHANDLE>{d});
  EXPECT_EQ(gxBlockUnselect(Model()), 1);
  EXPECT_TRUE(Selected().empty());
  drawing->SetLocked(true);
  EXPECT_EQ(gxBlockSelectEnt(Model(), d, 1), 0);
}

TEST_F(BlockIterTest, SelectionWalkStopsWhenTheSelectionChanges) {
  gxBlockSelectEnt(Model(), b, 1);
  gxBlockSelectEnt(Model(), c, 1);
  // Without a walk the next call answers nothing and does not even look at the block.
  int notABlock = 0;
  gxBlockGetFirstEnt(Model());
  EXPECT_EQ(gxBlockGetNextSel(&notABlock), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 0);

  EXPECT_EQ(gxBlockGetFirstSel(Model()), b);
  gxBlockSelectEnt(Model(), c, 0);  // changes the selection and ends the walk
  EXPECT_EQ(gxBlockGetNextSel(Model()), nullptr);

  EXPECT_EQ(gxBlockGetFirstSel(Model()), b);
  EXPECT_EQ(gxBlockGetNextSel(&notABlock), nullptr);
  EXPECT_EQ(gxGetErrorCode(), 1);
  EXPECT_EQ(gxBlockGetNextSel(Model()), nullptr);  // the failed call cleared the cursor

  // An edit that empties the selection behind the walk's back ends it safely.
  gxBlockSelectEnt(Model(), c, 1);
  EXPECT_EQ(gxBlockGetFirstSel(Model()), b);
  gxBlockSelErase(Model());
  EXPECT_EQ(gxBlockGetNextSel(Model()), nullptr);
}

}  // namespace
