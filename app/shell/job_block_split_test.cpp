/*
 * Runs the automatic block split on small boards drawn on a real canvas and checks the job's data
 * and the canvas entities against each other. The tests put contours in the image, set block sizes
 * in the settings, call SplitJobIntoBlocks or AutoSplitOpenedJob, and then look at block mode,
 * contour counts, visibility, prompts and the undo stack. Taking a split back is tried through the
 * editor's undo, through UndoAutoSplit and by splitting again. The later fixture starts from
 * sources that are attached but not drawn, and checks that every way out of the split leaves them
 * drawn, either shown or hidden.
 */
#include "app/shell/job_block_split.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/cam/engine_link.h"
#include "app/editing/manual_split.h"
#include "app/editing/split_block_rules.h"
#include "app/editing/split_into_blocks.h"
#include "app/res/resource.h"
#include "app/shell/gx_props.h"
#include "app/shell/job_test_support.h"

namespace {

using shell::test::CLogLines;
using shell::test::JobCanvasTest;

// The helpers count the same split from two sides: ShownOnLayer reads the canvas, BlockContours
// the job data. A contour that reached only one of them shows up as a difference between the two
// counts.
class JobBlockSplitTest : public JobCanvasTest {
 protected:
  void SetUp() override {
    JobCanvasTest::SetUp();
    // PrefDev.ini's scanner field, which every split's sizes are checked against.
    app->Params().DevicePara.Info.MaxBlockWidth = 50.0;
    // The tests here use blocks of 45, which stay 5 under this limit. A larger block size in a
    // test needs a larger limit first, or SplitJobIntoBlocks refuses the sizes before it splits
    // anything.
    app->Params().DevicePara.Info.MaxBlockHeight = 50.0;
  }
  // Entities of the canvas on a process layer's engine layer that are shown.
  int ShownOnLayer(int id) const {
    // The id has to name a layer of the table, as the result is used at once. Entities are then
    // matched by the engine's layer handle, not by the process layer's id.
    GxEngineHandle layer = app->LayerTable().FindProcessLayer(id)->hEngineLayer;
    int count = 0;
    for (GxEngineHandle e = gxBlockGetFirstEnt(Block()); e; e = gxBlockGetNextEnt(Block(), e)) {
      if (gxPropGetHandle(e, GXP_ENT_LAYER) != layer) continue;
      // Sources hidden by a split stay on the canvas, so without this test they would be counted
      // along with the pieces made from them.
      if (gxPropGetBool(e, GXP_ENT_ERASED) || gxPropGetBool(e, GXP_ENT_HIDDEN)) continue;
      ++count;
    }
    return count;
  }
  int BlockContours() {
    int count = 0;
    // Visits the contours held by blocks. Mark copies are not among them: they are reached through
    // ForEachFreeDrill.
    ForEachBlockDrill(doc->m_jobData, [&count](const Handle(DVDrill)&) { ++count; });
    return count;
  }
};

TEST_F(JobBlockSplitTest, ABoardSplitsIntoBlocksWithBordersAndMarkCopies) {
  // The third number is half the side, and the layer is 8 unless a fourth is given. The squares
  // cover 8 to 82 across and 8 to 72 up, so blocks of 45 need at least two columns and two rows.
  Handle(DVDrill) a = InImage(Square(10, 10, 2));
  Handle(DVDrill) b = InImage(Square(80, 10, 2, 9));
  Handle(DVDrill) c = InImage(Square(80, 70, 2));
  Handle(DVDrill) mark = InImage(Circle(0, 0, 1, 7));
  app->Params().Settings.Info.BlockWidth = 45.0;
  app->Params().Settings.Info.BlockHeight = 45.0;

  ASSERT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE);
  const DVBlockData& data = doc->m_jobData.m_blockData;
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  EXPECT_GE(data.m_nRows, 2);
  EXPECT_GE(data.m_nColumns, 2);
  EXPECT_EQ(data.m_seqBlocks.Length(), data.m_nRows * data.m_nColumns);
  EXPECT_EQ(ShownOnLayer(20), data.m_seqBlocks.Length()) << "one border per block on the canvas";
  // No square lies across a block border, so none is broken: three squares give three block
  // contours. A board with a square on a border would give more.
  EXPECT_EQ(BlockContours(), 3);
  // The second square is on layer 9 and the others on layer 8, so both layers are added to reach
  // the three pieces.
  EXPECT_EQ(ShownOnLayer(8) + ShownOnLayer(9), 3) << "the pieces are shown, the sources hidden";
  EXPECT_EQ(ShownOnLayer(7), 1) << "the Mark copy, not the source";
  for (const Handle(DVDrill)& source : {a, b, c, mark}) EXPECT_FALSE(IsDrillVisible(*source));
  int markCopies = 0;
  // Adds 1 for each free contour on the Mark layer and 0 for others, as the comparison gives a
  // bool.
  ForEachFreeDrill(doc->m_jobData, [&markCopies](const Handle(DVDrill)& d) { markCopies += d->m_nLayerId == 7; });
  EXPECT_EQ(markCopies, 1);
  EXPECT_TRUE(Prompts().empty());

  // A second split takes the first back and splits the sources again.
  const int blocks = data.m_seqBlocks.Length();
  EXPECT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE);
  EXPECT_EQ(data.m_seqBlocks.Length(), blocks);
  EXPECT_EQ(BlockContours(), 3);
  EXPECT_EQ(ShownOnLayer(20), blocks) << "the first split's borders are gone";
  EXPECT_EQ(ShownOnLayer(8) + ShownOnLayer(9), 3);
  // One record, not two: the first split was undone before the second was recorded, so a single
  // undo leads back to the unsplit board.
  ASSERT_EQ(editor->UndoStack().size(), 1u);
  EXPECT_EQ(editor->UndoStack().back()->nType, EDIT_OP_BLOCK_SWITCH);
}

TEST_F(JobBlockSplitTest, UndoShowsTheSourcesInImageModeAndRedoSplitsAgain) {
  Handle(DVDrill) a = InImage(Square(10, 10, 2));
  Handle(DVDrill) b = InImage(Square(80, 70, 2));
  Handle(DVDrill) mark = InImage(Circle(0, 0, 1, 7));
  app->Params().Settings.Info.BlockWidth = 45.0;
  app->Params().Settings.Info.BlockHeight = 45.0;
  ASSERT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE);
  const int blocks = doc->m_jobData.m_blockData.m_seqBlocks.Length();
  // With a single block the border counts below would say little about a split, so the board must
  // really have been divided.
  ASSERT_GT(blocks, 1);

  EXPECT_EQ(editor->Undo(), 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  for (const Handle(DVDrill)& source : {a, b, mark}) EXPECT_TRUE(IsDrillVisible(*source));
  EXPECT_EQ(ShownOnLayer(20), 0) << "no block border left on the canvas";
  // Both squares are on layer 8. A count of 4 here would mean the pieces stayed shown beside their
  // sources.
  EXPECT_EQ(ShownOnLayer(8), 2);
  EXPECT_EQ(ShownOnLayer(7), 1) << "the source Mark, not its copy";

  EXPECT_EQ(editor->Redo(), 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  // Compared with the count taken before the undo, so redo has to bring back the same number of
  // borders and not merely some.
  EXPECT_EQ(ShownOnLayer(20), blocks);
  for (const Handle(DVDrill)& source : {a, b, mark}) EXPECT_FALSE(IsDrillVisible(*source));
}

TEST_F(JobBlockSplitTest, SplittableContoursAreFoundThroughTheCanvasLinks) {
  Handle(DVDrill) mark = InImage(Circle(0, 0, 1, 7));
  // The search is given only the window, not the job, so it has to get from the canvas entities
  // back to the contours by the link text they carry.
  GxEngineHandle window = app->LayerTable().Window();
  EXPECT_EQ(HasSplittableContours(window), 0) << "Mark contours are never split";
  Handle(DVDrill) square = InImage(Square(10, 10, 2, 19));
  EXPECT_EQ(HasSplittableContours(window), 1) << "Layer12";
  // An entity whose text is no live link (an address, say) leads to no contour.
  gxPropPutStr(square->m_hEntity, GXP_ENT_XDATA, u"0x7ffd1234");
  EXPECT_EQ(HasSplittableContours(window), 0);
  // The link is put back before the entity is hidden. Otherwise the last check would return 0
  // because of the broken link and prove nothing about hidden contours.
  gxPropPutStr(square->m_hEntity, GXP_ENT_XDATA, square->LinkText().c_str());
  gxPropPutBool(square->m_hEntity, GXP_ENT_HIDDEN, 1);
  EXPECT_EQ(HasSplittableContours(window), 0) << "hidden contours do not count";
}

TEST_F(JobBlockSplitTest, ContoursKeptWholeAreDrawnOnceInTheirColourAfterTheOthers) {
  // Two squares well inside blocks (kept whole: colour 220) and one across the border
  // of the two blocks at x = 53 (broken into pieces of the layer's colour).
  InImage(Square(10, 10, 2));
  // The data starts at x = 8, the left side of the first square, so the first block of 45 ends at
  // 53. This square runs from 51 to 55 and is cut there, while the ones at 8 to 12 and 78 to 82
  // are not.
  InImage(Square(53, 10, 2));
  InImage(Square(80, 10, 2));
  app->Params().Settings.Info.BlockWidth = 45.0;
  app->Params().Settings.Info.BlockHeight = 45.0;
  app->Params().DevicePara.Info.MaxBlockWidth = 50.0;
  app->Params().DevicePara.Info.MaxBlockHeight = 50.0;
  ASSERT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE);
  std::vector<GxEngineHandle> whole, others;
  ForEachBlockDrill(doc->m_jobData, [&](const Handle(DVDrill)& d) {
    ASSERT_NE(d->m_hEntity, nullptr);
    (d->m_nColor == 220 ? whole : others).push_back(d->m_hEntity);
  });
  ASSERT_EQ(whole.size(), 2u);
  // Without pieces the loops over the others would run zero times and pass without checking the
  // order.
  ASSERT_FALSE(others.empty());
  for (GxEngineHandle e : whole) EXPECT_EQ(gxPropGetInt(e, gxid::kEntColorIndex), 220);
  for (GxEngineHandle e : others) EXPECT_NE(gxPropGetInt(e, gxid::kEntColorIndex), 220);
  // Every block contour has one entity on the canvas, those kept whole last.
  std::vector<GxEngineHandle> order;
  for (GxEngineHandle e = gxBlockGetFirstEnt(Block()); e; e = gxBlockGetNextEnt(Block(), e)) order.push_back(e);
  // An entity that is not on the canvas gets the position one past the last. A missing piece
  // therefore fails the order check below, as no whole contour can come after it.
  auto at = [&order](GxEngineHandle e) { return std::find(order.begin(), order.end(), e) - order.begin(); };
  for (GxEngineHandle e : whole) {
    ASSERT_EQ(std::count(order.begin(), order.end(), e), 1);
    for (GxEngineHandle o : others) EXPECT_GT(at(e), at(o));
  }
  // The sources are on layer 8 too, so an equal count also shows that they are hidden.
  EXPECT_EQ(ShownOnLayer(8), static_cast<int>(whole.size() + others.size()));
}

// The split orders each block's contours while it draws the next blocks. It must end
// as drawing everything and then ordering does: the same block lists, each contour's
// entity at the same place in the canvas, in the same colour.
TEST_F(JobBlockSplitTest, BlocksOrderedWhileOthersAreDrawnEndAsDrawingThenOrdering) {
  // Squares on three layers over a 2 x 2 grid: most kept whole (drawn last, in their
  // own colour, over several of the drawing's chunks), some across the block borders.
  std::mt19937 rng(11);
  // The fixed seed gives the same board on every run, so a difference in order can be reproduced.
  std::uniform_real_distribution<double> place(1, 89);
  // Centres from 1 to 89 with half a side of 0.3 reach from 0.7 to 89.3 at most. That is 88.6,
  // under two blocks of 45, so the grid stays 2 x 2. The layers go round 8, 9 and 10.
  for (int k = 0; k < 1500; ++k) InImage(Square(place(rng), place(rng), 0.3, 8 + k % 3));
  CParaStore& params = app->Params();
  params.Settings.Info.BlockWidth = 45.0;
  params.Settings.Info.BlockHeight = 45.0;
  params.DevicePara.Info.MaxBlockWidth = 50.0;
  params.DevicePara.Info.MaxBlockHeight = 50.0;
  // Counted before the split, as SplitJobIntoBlocks does for its own ordering, so that the
  // separate ordering below works with the same number of layers.
  const int layersInUse = app->LayerTable().CountVisibleLayers();

  // Per block, each contour's entity as its place among the canvas's shown entities,
  // with the contour's colour and first point.
  using TPlaced = std::tuple<std::ptrdiff_t, int, double, double>;
  // Takes a picture of the result that can be compared between two splits. Entity handles would
  // not do, as each split draws its own entities, so a contour is described by its entity's place,
  // its colour and its first point.
  auto placed = [this] {
    std::vector<GxEngineHandle> shown;
    for (GxEngineHandle e = gxBlockGetFirstEnt(Block()); e; e = gxBlockGetNextEnt(Block(), e)) {
      if (!gxPropGetBool(e, GXP_ENT_ERASED) && !gxPropGetBool(e, GXP_ENT_HIDDEN)) shown.push_back(e);
    }
    std::vector<std::vector<TPlaced>> blocks;
    for (const shared_ptr_s<DVBlock>& block : doc->m_jobData.m_blockData.m_seqBlocks) {
      std::vector<TPlaced>& out = blocks.emplace_back();
      for (const Handle(GxEntity)& object : block->m_seqDrill) {
        const DVDrill& d = *Handle(DVDrill)::DownCast(object);
        // A contour whose entity is not shown gets a place equal to the number of shown entities,
        // which no shown one can have.
        const std::ptrdiff_t at = std::find(shown.begin(), shown.end(), d.m_hEntity) - shown.begin();
        out.emplace_back(at, d.m_nColor, d.m_seqVertex.First().pt.x, d.m_seqVertex.First().pt.y);
      }
    }
    return std::make_pair(shown.size(), blocks);
  };

  // With path ordering off the split only draws. The ordering is then called separately, which
  // gives the reference that the split with ordering on must match.
  params.Settings.Info.PathOpt = 0;
  ASSERT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE);
  ASSERT_EQ(doc->m_jobData.m_blockData.m_seqBlocks.Length(), 4);
  int whole = 0, pieces = 0;
  ForEachBlockDrill(doc->m_jobData, [&](const Handle(DVDrill)& d) { ++(d->m_nColor == 220 ? whole : pieces); });
  ASSERT_GT(whole, 3 * 256) << "the contours kept whole take several chunks to draw";
  ASSERT_GT(pieces, 0);
  const auto unordered = placed();
  // Orders the blocks in place, so the unordered picture has to be taken before this call.
  OrderBlockContours(doc->m_jobData, layersInUse, nullptr,
                     [](const DVDrill& d) { return d.m_hEntity && IsDrillValid(d); });
  const auto expected = placed();
  // If ordering changed nothing on this board, a split that skipped it would pass the comparison
  // below as well.
  ASSERT_NE(expected, unordered) << "the ordering moves contours";

  // The second split takes the first back and splits the sources again.
  params.Settings.Info.PathOpt = 1;
  ASSERT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE);
  const auto overlapped = placed();
  ASSERT_EQ(overlapped.first, expected.first) << "shown entities";
  // Has to stop the test on a mismatch, because the loop below indexes both lists by the same
  // block number.
  ASSERT_EQ(overlapped.second.size(), expected.second.size());
  for (std::size_t b = 0; b < expected.second.size(); ++b)
    EXPECT_TRUE(overlapped.second[b] == expected.second[b]) << "block " << b + 1;
}

TEST_F(JobBlockSplitTest, NothingToSplitIsToldAndTheJobStaysAsItWas) {
  Handle(DVDrill) mark = InImage(Circle(0, 0, 1, 7));
  EXPECT_EQ(SplitJobIntoBlocks(*context), SPLIT_NOTHING_TO_SPLIT);
  ASSERT_EQ(Prompts().size(), 1u);
  EXPECT_EQ(Prompts()[0].text, res::LoadText(IDS_JOB_NO_SPLIT_CONTOURS));
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_TRUE(IsDrillVisible(*mark));
  // The Mark is copied to the free layer in a split that succeeds. A refused split must leave no
  // copy there.
  EXPECT_EQ(doc->m_jobData.m_blockData.m_hFreeLayer->m_seqDrill.Length(), 0);
}

// After an open the refusal is handed back for the view to show once the board is on
// the canvas, rather than shown over a canvas that is not drawn yet.
TEST_F(JobBlockSplitTest, AnOpenedJobsRefusalIsHandedBackToFollowItsDisplay) {
  InImage(Circle(0, 0, 1, 7));
  app->Params().GlobalPara.Info.AutoSplitBlock = 1;
  doc->m_bJobLoaded = 1;
  // Starts with old text to show that the call replaces what the caller's string held.
  std::string notice = "stale";
  EXPECT_FALSE(AutoSplitOpenedJob(*context, &notice));
  EXPECT_EQ(notice, res::LoadText(IDS_JOB_NO_SPLIT_CONTOURS));
  EXPECT_TRUE(Prompts().empty()) << "no box during the redisplay";

  // The refused call left the job out of block mode, so the same job can be tried again once it
  // has a contour to split.
  InImage(Square(110, 210, 5));
  EXPECT_TRUE(AutoSplitOpenedJob(*context, &notice));
  // A split that succeeds hands back an empty text, so the refusal from the call before does not
  // linger.
  EXPECT_TRUE(notice.empty());
  EXPECT_TRUE(Prompts().empty());
}

TEST_F(JobBlockSplitTest, TheOriginGoesToTheConfiguredCornerFirst) {
  // The square covers 105 to 115 across and 205 to 215 up. With its bottom left corner as the
  // origin it moves by -105 and -205, which puts the smallest x and y of the block contours at 0.
  InImage(Square(110, 210, 5));
  app->Params().GlobalPara.Info.DataZeroPos = 4;
  ASSERT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE);
  TBoundRect all;
  ForEachBlockDrill(doc->m_jobData, [&all](const Handle(DVDrill)& d) {
    // Widening by two opposite corners of each contour's rectangle is enough to take in the whole
    // rectangle.
    const TBoundRect r = d->GetOutsideRect(1);
    all.Widen(r.fMinX, r.fMinY);
    all.Widen(r.fMaxX, r.fMaxY);
  });
  EXPECT_NEAR(all.fMinX, 0, 1e-9);
  EXPECT_NEAR(all.fMinY, 0, 1e-9);
  EXPECT_EQ(CornerOfDataZeroPos(6), -1);
  EXPECT_EQ(CornerOfDataZeroPos(3), ORIGIN_CENTRE);
}

TEST_F(JobBlockSplitTest, OpenedBoardsSplitOnlyWhenTheSettingAsks) {
  InImage(Square(10, 10, 2));
  app->Params().GlobalPara.Info.AutoSplitBlock = 0;
  EXPECT_FALSE(AutoSplitOpenedJob(*context));
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  app->Params().GlobalPara.Info.AutoSplitBlock = 1;
  // The setting is on by now, so only the missing loaded flag can be what stops this split.
  doc->m_bJobLoaded = 0;
  EXPECT_FALSE(AutoSplitOpenedJob(*context));
  doc->m_bJobLoaded = 1;
  EXPECT_TRUE(AutoSplitOpenedJob(*context));
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  // The result says whether this call split the job, not whether the job is split. A caller that
  // needs the latter has to look at the block mode.
  EXPECT_FALSE(AutoSplitOpenedJob(*context)) << "already in block mode";
}

}  // namespace

namespace {

TEST_F(JobBlockSplitTest, TheSimulatedMachineSplitsAGerberBoardWhenItIsOpened) {
  std::filesystem::create_directories(dir / "program");
  shell::test::InstallSimulatedMachine(dir / "program");
  // Loaded only after the machine is installed, so that the setting checked next comes from the
  // simulated machine and not from the fixture.
  app->LoadParameters();
  ASSERT_EQ(app->Params().GlobalPara.Info.AutoSplitBlock.Get(), 1) << "scripts/run's machine splits opened boards";
  const std::string board = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(doc->OnOpenDocument(board), 1);
  // No view displays the board here, so the test draws every contour itself. The split is called
  // without sourcesUndrawn and expects its sources on the canvas.
  int drawn = 0;
  for (const Handle(DVImage)& image : doc->m_jobData.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& e : layer->m_seqDrill) {
        Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
        if (d.IsNull()) continue;
        // A contour of this kind needs its path outline before it can be drawn; one already built
        // is kept.
        if (d->m_nDCode > 3 && !d->m_bOutlineBuilt) d->BuildPathOutline();
        Draw(d);
        ++drawn;
      }
    }
  }
  ASSERT_GT(drawn, 0);
  // Set by hand, as AutoSplitOpenedJob does nothing for a job that is not marked as loaded.
  doc->m_bJobLoaded = 1;
  ASSERT_TRUE(AutoSplitOpenedJob(*context));
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  EXPECT_GT(doc->m_jobData.m_blockData.m_seqBlocks.Length(), 0);
  EXPECT_EQ(ShownOnLayer(20), doc->m_jobData.m_blockData.m_seqBlocks.Length());
  EXPECT_GT(BlockContours(), 0);
}

}  // namespace

namespace {

TEST_F(JobBlockSplitTest, UndoSplitOfAJobFileWithoutItsDrawingIsRefused) {
  MakeGrid(2, 2);  // blocks read with a job file: no split to undo
  // UndoAutoSplit swaps the last three letters of this path for dxf and looks for board.dxf. The
  // test never writes that file, so the reload is refused.
  doc->m_strCompanionDat = (dir / "board.dat").string();
  EXPECT_EQ(UndoAutoSplit(*context), 0);
  ASSERT_FALSE(Prompts().empty());
  EXPECT_EQ(Prompts().back().text, "文件不完整，分块撤销不成功");
  EXPECT_EQ(Prompts().back().timeoutMs, 1000);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2) << "the blocks stay";

  // A split made here is taken back by the edit engine, and that is said briefly; the
  // job's unsaved changes stay unsaved.
  doc->m_jobData.m_nBlockMode = 1;
  // The refused undo left the grid in place. Mode and blocks are cleared by hand so that the next
  // split starts from an unsplit job.
  doc->m_jobData.m_blockData.Clear();
  InImage(Square(10, 10, 2));
  app->Params().Settings.Info.BlockWidth = 45.0;
  app->Params().Settings.Info.BlockHeight = 45.0;
  ASSERT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE);
  // Set after the split, so that only the undo could change it. The reload from a DXF clears this
  // flag, while taking the split back in the editor must leave it alone.
  doc->m_bModified = 1;
  EXPECT_EQ(UndoAutoSplit(*context), 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_EQ(doc->m_bModified, 1) << "what was unsaved before the split is unsaved still";
  EXPECT_EQ(Prompts().back().timeoutMs, 100);
}

TEST_F(JobBlockSplitTest, TheSmartSplitIsRefusedInFlyCuttingAndForContoursBeyondTheField) {
  // Top/bottom allowance 2.5, height 45, overlap 0: contours up to 50 mm pass.
  struct TCase {
    const char* what;
    int fly;
    double half;
    int layer;
    int allowed;
    int message;
  } cases[] = {
      {"small contours", 0, 5, 8, 1, 0},
      {"exactly the limit", 0, 25, 8, 1, 0},
      {"wider than the limit", 0, 25.01, 8, 0, SPLIT_MSG_NO_SMART_TOO_LARGE},
      {"a large Mark contour", 0, 40, 7, 1, 0},
      {"fly cutting", 1, 5, 8, 0, SPLIT_MSG_NO_SMART_IN_FLY},
  };
  for (const TCase& c : cases) {
    // Each case gets an empty job, or the large contour of one case would decide the next.
    doc->m_jobData.Reset();
    InImage(Square(0, 0, 5));
    // The height of 45 plus 2.5 on both sides gives 50. Half a side of 25 makes exactly 50 and
    // passes; 25.01 makes 50.02 and is refused. The Mark of 80 passes because of its layer, not
    // its size.
    InImage(Square(100, 0, c.half, c.layer));
    app->Params().FlyCutPara.Info.UseOnTheFly = c.fly;
    CLogLines log;
    EXPECT_EQ(CheckSmartSplit(doc->m_jobData, app->Params(), 2.5, 45, 0), c.allowed) << c.what;
    // A message of 0 stands for a case that is allowed, where no log text is looked for.
    if (c.message) {
      EXPECT_TRUE(log.Has(SplitMessageText(c.message))) << c.what;
    }
  }
  app->Params().FlyCutPara.Info.UseOnTheFly = 0;
}

TEST_F(JobBlockSplitTest, ADrawingJobsSplitIsCheckedAgainstTheUnsplitDrawingAndAGerberJobsIsNot) {
  InImage(Square(10, 10, 2));
  InImage(Square(80, 10, 2));
  app->Params().Settings.Info.DataCompare = 1;
  auto blocksOfDrawing = [this] {
    int n = 0;
    for (GxEngineHandle b = gxDrwGetFirstObject(app->LayerTable().Drawing(), 10); b;
         b = gxDrwGetNextObject(app->LayerTable().Drawing(), b))
      ++n;
    return n;
  };
  // Counted before the first split, so a copy left behind by the data check in either round would
  // raise the later count.
  const int blocks = blocksOfDrawing();
  // The data check is switched on for both kinds, so the document kind alone decides. The second
  // round also takes back the split of the first.
  for (int kind : {DOCKIND_GBR, DOCKIND_DRAWING}) {
    doc->m_nDocKind = kind;
    hooks.splitChecks.clear();
    CLogLines log;
    ASSERT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE) << kind;
    const bool checked = kind == DOCKIND_DRAWING;
    EXPECT_EQ(hooks.splitChecks.size(), checked ? 1u : 0u) << kind;
    EXPECT_EQ(log.Has(SplitMessageText(SPLIT_MSG_CHECKING_DATA)), checked) << kind;
    EXPECT_EQ(log.Has("Result:"), checked) << kind;
    EXPECT_EQ(blocksOfDrawing(), blocks) << "no copy is left in the drawing";
  }
  app->Params().Settings.Info.DataCompare = 0;
}

// ---- sources the opening split leaves undrawn (TSplitContext::bSourcesUndrawn)

class UndrawnSourcesTest : public JobBlockSplitTest {
 protected:
  // The board of the split tests put into the image as a file read leaves it: ready to
  // draw, not drawn.
  std::vector<Handle(DVDrill)> UndrawnBoard() {
    // The order matters: the corner test below takes the Mark as the fourth entry of this list.
    std::vector<Handle(DVDrill)> sources = {Square(10, 10, 2), Square(80, 10, 2, 9), Square(80, 70, 2),
                                            Circle(0, 0, 1, 7)};
    for (const Handle(DVDrill)& d : sources) {
      // Attaching puts the contour in the job without drawing it, so its entity handle stays null
      // until something draws it.
      AttachDrillToLayer(d, *doc->m_jobData.GetCurrentImage()->GetCurrentLayer());
      d->m_nColor = 256;
    }
    app->Params().Settings.Info.BlockWidth = 45.0;
    app->Params().Settings.Info.BlockHeight = 45.0;
    return sources;
  }
  // Makes the cases of one test independent. The history has to go too: UndoAutoSplit searches the
  // undo stack for a recorded split and would otherwise find one from the case before. The
  // settings are not reset here.
  void NewJob() {
    editor->ClearHistory();
    doc->m_jobData.ClearMarkers();
    doc->m_jobData.Reset();
    doc->m_jobData.m_nBlockMode = 1;
    context->state.bManualSplit = 0;
    app->LayerTable().NewDrawing();
  }
  static bool AllDrawn(const std::vector<Handle(DVDrill)>& sources, bool shown) {
    return std::all_of(sources.begin(), sources.end(), [shown](const Handle(DVDrill)& d) {
      // A contour that was never drawn fails for either value of shown, so asking for hidden
      // sources still demands that they have entities.
      return d->m_hEntity && IsDrillVisible(*d) == shown;
    });
  }
};

TEST_F(UndrawnSourcesTest, TheSplitLeavesThemUndrawnAndEveryWayBackDrawsThem) {
  struct TCase {
    std::string what;
    std::function<void()> back;
    int blockMode;  // after the way back; sources shown in image mode, hidden in block mode
  };
  const std::string saved = (dir / "saved.dxf").string();
  const TCase cases[] = {
      {"undo", [&] { EXPECT_EQ(editor->Undo(), 1); }, 1},
      {"undo of the split", [&] { EXPECT_EQ(UndoAutoSplit(*context), 1); }, 1},
      {"a new split", [&] { EXPECT_EQ(SplitJobIntoBlocks(*context), SPLIT_DONE); }, 2},
      // Blocks held with no split under them (as made by hand) are taken back the
      // manual way.
      {"manual take-back of every block",
       [&] {
         // With the history gone no split is on record, and together with the manual flag this
         // sends UndoAutoSplit down the path that uses UndoAllBlocks.
         editor->ClearHistory();
         context->state.bManualSplit = 1;
         EXPECT_EQ(UndoAutoSplit(*context), 1);
       },
       1},
      // With the split recorded, its undo takes the blocks back, whatever mode the
      // blocks made by hand on it set.
      {"undo of the split with blocks made by hand on it",
       [&] {
         // The history is kept here, so the recorded split is found and the manual path is skipped
         // in spite of the flag. The flag must be cleared afterwards.
         context->state.bManualSplit = 1;
         EXPECT_EQ(UndoAutoSplit(*context), 1);
         EXPECT_EQ(context->state.bManualSplit, 0);
       },
       1},
      {"save of the drawing",
       [&] {
         // Answers the file name prompt that saving brings up, so it has to be scripted before
         // OnSaveJob runs.
         prompts.ScriptFileName(saved);
         doc->OnSaveJob();
         EXPECT_TRUE(std::filesystem::exists(saved));
       },
       2},
  };
  for (const TCase& c : cases) {
    NewJob();
    const std::vector<Handle(DVDrill)> sources = UndrawnBoard();
    ASSERT_EQ(SplitJobIntoBlocks(*context, nullptr, true), SPLIT_DONE) << c.what;
    const int blocks = doc->m_jobData.m_blockData.m_seqBlocks.Length();
    EXPECT_EQ(blocks, 4) << c.what;
    EXPECT_EQ(BlockContours(), 3) << c.what << ": the Mark is copied, not split";
    // A null handle shows that the split worked from the job data alone. It also gives the way
    // back something to do, as drawn sources would make the check after it pass trivially.
    for (const Handle(DVDrill)& d : sources) EXPECT_EQ(d->m_hEntity, nullptr) << c.what;
    EXPECT_EQ(ShownOnLayer(8) + ShownOnLayer(9), 3) << c.what;

    c.back();
    EXPECT_EQ(doc->m_jobData.m_nBlockMode, c.blockMode) << c.what;
    // Manual blocks are taken back as they are: their sources stay hidden.
    const bool shown = c.blockMode == 1 && c.what.find("manual") == std::string::npos;
    // The expected visibility is partly read from the case's text: a name containing "manual"
    // expects hidden sources. Renaming a case can therefore change what it checks.
    EXPECT_TRUE(AllDrawn(sources, shown)) << c.what;
  }
}

TEST_F(UndrawnSourcesTest, AJobLeftUnsplitShowsThem) {
  struct TCase {
    std::string what;
    std::function<std::vector<Handle(DVDrill)>()> board;
    int result;
  };
  const TCase cases[] = {
      {"only Mark contours",
       [&] {
         std::vector<Handle(DVDrill)> marks = {Circle(0, 0, 1, 7), Circle(9, 0, 1, 7)};
         for (const Handle(DVDrill)& d : marks) AttachDrillToLayer(d, *doc->m_jobData.GetCurrentImage()->GetCurrentLayer());
         return marks;
       },
       SPLIT_NOTHING_TO_SPLIT},
      {"a failed split",
       [&] {
         std::vector<Handle(DVDrill)> sources = UndrawnBoard();
         // Has to come after UndrawnBoard, which sets the width to 45. The zero does not reach the
         // last part of the test, as the board made there sets 45 again.
         app->Params().Settings.Info.BlockWidth = 0.0;
         return sources;
       },
       SPLIT_FAILED},
  };
  for (const TCase& c : cases) {
    NewJob();
    const std::vector<Handle(DVDrill)> sources = c.board();
    EXPECT_EQ(SplitJobIntoBlocks(*context, nullptr, true), c.result) << c.what;
    EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1) << c.what;
    EXPECT_TRUE(AllDrawn(sources, true)) << c.what;
  }
  // An open that does not split after all draws them too.
  NewJob();
  const std::vector<Handle(DVDrill)> sources = UndrawnBoard();
  // The job is marked as loaded and could be split, so only the setting stops it.
  // SplitJobIntoBlocks is then not called at all, and the drawing is left to AutoSplitOpenedJob
  // itself.
  app->Params().GlobalPara.Info.AutoSplitBlock = 0;
  doc->m_bJobLoaded = 1;
  EXPECT_FALSE(AutoSplitOpenedJob(*context, nullptr, true));
  EXPECT_TRUE(AllDrawn(sources, true));
}

TEST_F(UndrawnSourcesTest, TheCornerMoveDrawsThemFirst) {
  const std::vector<Handle(DVDrill)> sources = UndrawnBoard();
  app->Params().GlobalPara.Info.DataZeroPos = 4;
  ASSERT_EQ(SplitJobIntoBlocks(*context, nullptr, true), SPLIT_DONE);
  // Without a corner move the sources of a split keep null entities. Here they must have entities,
  // which shows that they were drawn on the way.
  EXPECT_TRUE(AllDrawn(sources, false)) << "drawn, then hidden by the split";
  // The Mark is a circle of radius 1 around 0, 0, so its box starts at -1, -1, left of and below
  // the squares, which start at 8. The move adds 1 both ways and brings that corner to 0, 0.
  const TBoundRect r = sources[3]->GetOutsideRect(0);
  EXPECT_NEAR(r.fMinX, 0.0, 1e-9) << "the Mark's corner is the job's bottom left";
  EXPECT_NEAR(r.fMinY, 0.0, 1e-9);
}

}  // namespace
