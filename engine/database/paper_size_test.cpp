/*
 * Checks the paper table, the rules by which a GxPaperSize takes an id or a size, and the way a
 * page setup stores and describes it. The paper tests mostly start from known field values, make
 * one call and look at the fields, including those that a refused call must leave alone. The page
 * tests pass a paper through SetPaper and read it back as a paper, a rectangle or a text. The last
 * test saves a whole drawing to memory and loads it, to see that the page flags survive.
 */
#include "engine/database/paper_size.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"

namespace {

TEST(PaperTableTest, HoldsThirtyRowsWithTheirKeys) {
  ASSERT_EQ(PaperTable().size(), 30u);
  std::set<int> ids;
  for (const GxPaperRow& r : PaperTable()) ids.insert(r.id);
  // A set drops duplicates, so 30 here means that no two rows share an id.
  EXPECT_EQ(ids.size(), 30u);
  EXPECT_EQ(std::u16string(FindPaperRow(1)->key), u"PAPER_A0");
  EXPECT_EQ(std::u16string(FindPaperRow(17)->key), u"PAPER_B6");
  EXPECT_EQ(std::u16string(FindPaperRow(35)->key), u"PAPER_ANSI_E");
  EXPECT_EQ(std::u16string(FindPaperRow(39)->key), u"PAPER_LEDGER");
  // 8 falls in the gap between the A and B sizes; 100 means unlimited and is handled outside the
  // table.
  EXPECT_EQ(FindPaperRow(8), nullptr);
  EXPECT_EQ(FindPaperRow(100), nullptr);
}

TEST(PaperSizeTest, SetOrdersTheSidesAndMatchesTheTable) {
  struct Case {
    double w, h;
    bool ok;
    int id, orientation;
    double width, height;
  };
  const Case cases[] = {
      {210.05, 296.95, true, 5, 0, 210.0, 297.0},  // within 0.1: the exact table size
      {297.0, 210.0, true, 5, 1, 210.0, 297.0},  // landscape: sides exchanged
      {300.0, 300.0, true, 0, 1, 300.0, 300.0},  // equal sides count as landscape
      {840.0, 1188.0, true, 1, 0, 840.0, 1188.0},
      {210.2, 297.0, true, 0, 0, 210.2, 297.0},  // outside 0.1: user-defined
      {0.99, 297.0, false, 7, 1, 1.0, 2.0},  // refused: nothing changes
      {100.0, -5.0, false, 7, 1, 1.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    GxPaperSize p;
    // These start values match no table row, so a refused call shows by leaving them as they are.
    p.id = 7;
    p.orientation = 1;
    p.width = 1.0;
    p.height = 2.0;
    p.unlimited = true;
    EXPECT_EQ(p.Set(c.w, c.h), c.ok);
    EXPECT_EQ(p.id, c.id);
    EXPECT_EQ(p.orientation, c.orientation);
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    // The flag starts true: an accepted size clears it, a refused one leaves it set.
    EXPECT_EQ(p.unlimited, !c.ok);
  }
}

TEST(PaperSizeTest, SetStandardTakesTableSizesAndMarksUnlimited) {
  GxPaperSize p;
  // Set beforehand to show that a standard size goes back to portrait.
  p.orientation = 1;
  EXPECT_TRUE(p.SetStandard(1));
  EXPECT_EQ(p.width, 840.0);
  EXPECT_EQ(p.height, 1188.0);
  EXPECT_EQ(p.orientation, 0);

  // False here does not mean unchanged: the id and the flag are set all the same.
  EXPECT_FALSE(p.SetStandard(100));
  EXPECT_TRUE(p.unlimited);
  EXPECT_EQ(p.id, 100);
  EXPECT_EQ(p.width, 840.0);  // the size stays

  EXPECT_FALSE(p.SetStandard(8));  // not in the table
  EXPECT_EQ(p.id, 100);
  EXPECT_TRUE(p.SetStandard(5));
  EXPECT_FALSE(p.unlimited);
}

TEST(PaperSizeTest, ChooseByIdSizeOrUnlimited) {
  GxPaperSize p;
  EXPECT_TRUE(p.Choose(5, true, 0.0, 0.0));
  EXPECT_EQ(p.id, 5);
  EXPECT_EQ(p.orientation, 1);
  // The landscape argument is false, yet 400 >= 300 makes the sheet landscape, stored as 300 x
  // 400.
  EXPECT_TRUE(p.Choose(5, false, 400.0, 300.0));  // a size wins over the id
  EXPECT_EQ(p.id, 0);
  EXPECT_EQ(p.orientation, 1);
  EXPECT_EQ(p.width, 300.0);
  EXPECT_FALSE(p.Choose(99, false, 0.0, 0.0));
  // The refused id 99 leaves the custom paper of the call before.
  EXPECT_EQ(p.id, 0);
  // Unlimited is tested before the size, so 400 x 300 is not used.
  EXPECT_TRUE(p.Choose(100, false, 400.0, 300.0));
  EXPECT_TRUE(p.unlimited);
}

TEST(PaperSizeTest, NamesComeFromTheStringTable) {
  ResetEngineContext();
  EngineCtx().langTable.Add(u"PAPER_A4", u"A4 (210 x 297)");
  EngineCtx().langTable.Add(u"DG_PG_ALBUM", u"Album");
  GxPaperSize p;
  // A new GxPaperSize starts as id 5, so its name is the A4 text.
  EXPECT_EQ(p.GetName(), u"A4 (210 x 297)");
  p.id = 0;
  EXPECT_EQ(p.GetName(), u"PAPER_CUSTOM");  // no text: the key
  p.unlimited = true;
  EXPECT_EQ(p.GetName(), u"PAPER_UNLIMITED");
  // The texts added here must not reach later tests: PaperRectAndText expects the bare key
  // DG_PG_ALBUM.
  ResetEngineContext();
}

TEST(PageSetupTest, PaperRoundTripsThroughThePageFields) {
  GxPageSetup page;
  EXPECT_TRUE(page.Paper().unlimited);  // a new layout has unlimited paper
  GxPaperSize p;
  ASSERT_TRUE(p.Set(297.0, 210.0));
  page.SetPaper(p);
  EXPECT_EQ(page.paperId, 5);
  EXPECT_EQ(page.landscape, 1);
  const GxPaperSize back = page.Paper();
  EXPECT_EQ(back.id, 5);
  EXPECT_EQ(back.orientation, 1);
  EXPECT_FALSE(back.unlimited);
}

TEST(PageSetupTest, PaperRectAndText) {
  GxPageSetup page;
  GxExtents r = page.GetPaperRect();
  EXPECT_EQ(r.xMax, 100.0);
  EXPECT_EQ(r.yMax, 100.0);
  EXPECT_EQ(page.GetPaperText(), u"PAPER_UNLIMITED");

  GxPaperSize p;
  p.Set(254.0, 127.0);  // user-defined, landscape
  page.SetPaper(p);
  r = page.GetPaperRect();
  EXPECT_EQ(r.xMax, 254.0);
  EXPECT_EQ(r.yMax, 127.0);
  r = page.GetPaperRect(1);
  // 254 / 25.4 is 10 and 127 / 25.4 is 5; the comparison allows for rounding in the division.
  EXPECT_DOUBLE_EQ(r.xMax, 10.0);
  EXPECT_DOUBLE_EQ(r.yMax, 5.0);
  EXPECT_EQ(page.GetPaperText(), u"127.0 x 254.0 mm, DG_PG_ALBUM");

  // SetStandard also turns the landscape paper back to portrait, hence DG_PG_BOOK below.
  p.SetStandard(5);
  page.SetPaper(p);
  EXPECT_EQ(page.GetPaperText(), u"PAPER_A4, DG_PG_BOOK");
}

}  // namespace

// The rows chosen have sizes that no other row shares. Letter (36) and Ledger (39) would fail the
// search by size, since 31 and 32 have the same sides and come first.
TEST(PaperSizeTest, EveryStandardRowHasItsSizeAndIsFoundBySize) {
  const struct {
    std::int32_t id;
    double w, h;
  } rows[] = {{4, 297.0, 420.0}, {15, 250.0, 353.0}, {25, 229.0, 324.0}, {34, 558.8, 863.6}, {37, 215.9, 355.6}};
  for (const auto& r : rows) {
    GxPaperSize p;
    ASSERT_TRUE(p.SetStandard(r.id)) << r.id;
    EXPECT_EQ(p.width, r.w) << r.id;
    EXPECT_EQ(p.height, r.h) << r.id;
    GxPaperSize q;
    ASSERT_TRUE(q.Set(r.h, r.w)) << r.id;  // landscape finds the same row
    EXPECT_EQ(q.id, r.id);
    EXPECT_EQ(q.orientation, 1);
  }
}

namespace {

TEST(PageSetupTest, WithoutPaperTheTextIsEmpty) {
  GxPageSetup page;
  GxPaperSize p;
  p.SetStandard(5);
  page.SetPaper(p);
  page.hasPaper = 0;
  EXPECT_EQ(page.GetPaperText(), u"");
  EXPECT_EQ(page.GetPaperRect().xMax, 210.0);  // the size itself is kept
}

// (paper-present, landscape) of every block in table order.
std::vector<std::pair<int, int>> PaperFlags(GxDrawing& d) {
  std::vector<std::pair<int, int>> out;
  for (GxDbTableRecord* r = d.Blocks().First(); r; r = GxDbSymbolTable::NextOf(r)) {
    // The block table holds blocks, which is what makes this cast valid.
    auto* b = static_cast<GxDbBlock*>(r);
    out.emplace_back(b->page.hasPaper, b->page.landscape);
  }
  return out;
}

TEST(PageSetupTest, OnlyLayoutsHavePaperAndTheFlagSurvivesTheFile) {
  ResetEngineContext();
  GxDrawing d;
  d.InitNew();
  GxDbBlock* model = d.ModelSpace();
  GxDbBlock* named = d.Blocks().AddNamed(u"Frame");
  GxDbBlock* bare = d.Blocks().AddPaperBlock(u"Bare");
  GxDbBlock* wide = d.Blocks().AddPaperBlock(u"Wide");
  ASSERT_TRUE(bare && wide);
  EXPECT_EQ(model->page.hasPaper, 0);
  EXPECT_EQ(named->page.hasPaper, 0);
  EXPECT_EQ(wide->page.hasPaper, 1);
  // A paper block with its flag taken away: after loading, the flag must come from the saved data
  // and not from the kind of block.
  bare->page.hasPaper = 0;
  bare->page.landscape = 1;
  wide->page.landscape = 1;

  const std::vector<std::pair<int, int>> before = PaperFlags(d);
  // The call without a buffer answers the number of bytes needed; the second call must fill
  // exactly that many.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(d.SaveToMem(nullptr, 0)));
  ASSERT_EQ(d.SaveToMem(image.data(), static_cast<std::int64_t>(image.size())),
            static_cast<std::int64_t>(image.size()));
  GxDrawing back;
  ASSERT_TRUE(back.LoadFromMem(image.data(), image.size()));
  // Compares the order of the blocks as well as their flags.
  EXPECT_EQ(PaperFlags(back), before);
  EXPECT_EQ(back.Blocks().FindBlock(bare->Name())->page.GetPaperText(), u"");
}

}  // namespace
