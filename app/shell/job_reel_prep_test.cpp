/*
 * Tests the reel preparation on a small canvas job, from the path and position helpers up to
 * complete runs of PrepareReelJob. The fixture sets a section length of 100 with two further
 * sections, and ReelBlocks supplies four blocks whose starts fall on section bounds. Single tests
 * then change the one setting they need before the run. Results are read from the contours, the
 * companion, the recorded prompts and the files in the job folder.
 */
#include "app/shell/job_reel_prep.h"

#include <cstdlib>
#include <filesystem>

#include "app/shell/job_locate_modules.h"
#include "app/shell/job_test_support.h"
#include "platform/core/paths.h"

namespace {

using shell::test::JobCanvasTest;

// The Chinese ending shows that characters are counted and not bytes: three characters go, which
// are nine bytes in UTF-8. Titles shorter than three characters leave the bare ending as file
// name.
TEST(ReelPathTest, TheTitleLosesItsLastThreeCharactersForTheNewEnding) {
  const struct {
    const char* title;
    const char* ending;
    const char* path;
  } cases[] = {
      {"board.gbr", "cvn", "D:\\cvn文件\\board.cvn"},
      {"board.gbr", "dat", "D:\\cvn文件\\board.dat"},
      {"卷料板.gbr", "dxf", "D:\\cvn文件\\卷料板.dxf"},
      {"板子.文件名", "cvn", "D:\\cvn文件\\板子.cvn"},
      {"ab", "cvn", "D:\\cvn文件\\cvn"},
      {"", "dat", "D:\\cvn文件\\dat"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReelJobPath(c.title, c.ending), c.path) << c.title;
}

// Worked values: 30 - 5 = 25, -(30 + 5) = -35 and 50 - 5 = 45. The last case also shows that a
// length along Y overrides position 5; using the height would give 40.
TEST(ReelPathTest, BlockStartAlongTheMaterial) {
  DVBlock block;
  block.m_fCenterX = 30;
  block.m_fCenterY = 50;
  block.m_fWidth = 10;
  block.m_fHeight = 20;
  EXPECT_EQ(BlockLengthStart(block, 0, 4), 25);
  EXPECT_EQ(BlockLengthStart(block, 0, 5), -35);
  EXPECT_EQ(BlockLengthStart(block, 1, 5), 45) << "the width also along Y";
}

class JobReelPrepTest : public JobCanvasTest {
 protected:
  void SetUp() override {
    JobCanvasTest::SetUp();
    // Set before a test maps its first path, and removed again in TearDown so that it does not
    // reach other tests.
    setenv("CORVANE_DATA", (dir / "drives").c_str(), 1);
    doc->m_strTitle = "reel.gbr";
    auto& coil = app->Params().CoilAutoProc.Info;
    coil.SectionLen1 = 100.0;
    // Two further sections besides the first, so layers 8, 9 and 10 and modules 2, 3 and 4 are in
    // play.
    coil.ManySectionCut = 2;
    coil.CreateRepeatCount = 1;
    coil.LengCutType = 0;
    coil.LengthAways = 0;
    app->Params().GlobalPara.Info.DataZeroPos = 0;
  }
  void TearDown() override {
    unsetenv("CORVANE_DATA");
    JobCanvasTest::TearDown();
  }
  // A block job of blocks 10 wide starting at u = 0, 100, 200 and 300 along X.
  std::vector<shared_ptr_s<DVBlock>> ReelBlocks() {
    std::vector<shared_ptr_s<DVBlock>> blocks;
    // The first argument is the centre, so 100 * i + 5 with a width of 10 puts the left edge
    // exactly on 100 * i.
    for (int i = 0; i < 4; ++i) blocks.push_back(AddBlock(100.0 * i + 5, 5, 10, 1, i + 1));
    doc->m_jobData.m_blockData.m_nRows = 1;
    doc->m_jobData.m_blockData.m_nColumns = 4;
    doc->m_jobData.m_nBlockMode = 2;
    return blocks;
  }
  std::filesystem::path JobFolder() const { return platform::MapPath(kReelJobFolder); }
};

// With width 10 and length 100, layer 9 covers e from 110 up to 210, and the cases sit on and just
// beside both ends. The value 210 is refused for layer 9 and taken for layer 10, so neighbouring
// sections neither overlap nor leave a gap. The rest cover contours on other layers and a hidden
// one.
TEST_F(JobReelPrepTest, SectionLayerTakesLayerOneContoursOfBlocksStartingInTheSection) {
  DVBlock block;
  block.m_fWidth = 10;
  const struct {
    double e;
    int layer;
    int drillLayer;
    bool hidden;
    bool moved;
  } cases[] = {
      {110, 9, 8, false, true},     {209.99, 9, 8, false, true}, {210, 9, 8, false, false},
      {109.99, 9, 8, false, false}, {210, 10, 8, false, true},   {150, 9, 9, false, false},
      {150, 9, 7, false, false},    {150, 9, 8, true, false},
  };
  for (const auto& c : cases) {
    Handle(DVDrill) d = InImage(Square(0, 0, 1, c.drillLayer));
    if (c.hidden) gxPropPutBool(d->m_hEntity, 5028, 1);
    EXPECT_EQ(AssignSectionLayer(block, *d, c.e, c.layer, 100), c.moved) << c.e << " " << c.layer;
    EXPECT_EQ(d->m_nLayerId, c.moved ? c.layer : c.drillLayer);
    if (c.moved) {
      // A new m_nLayerId is not enough: the engine entity has to point to the engine layer of the
      // new process layer too.
      EXPECT_EQ(gxPropGetHandle(d->m_hEntity, 5020), app->LayerTable().FindProcessLayer(c.layer)->hEngineLayer);
    }
  }
}

// Block starts 0, 100, 200 and 300 meet sections that end at 300. The first block keeps layer 8,
// the next two move to 9 and 10, and the fourth lies exactly on the excluded end.
TEST_F(JobReelPrepTest, BlocksTakeTheLayerAndModuleOfTheirSection) {
  const std::vector<shared_ptr_s<DVBlock>> blocks = ReelBlocks();
  std::vector<Handle(DVDrill)> layer1;
  std::vector<Handle(DVDrill)> layer2;
  for (const shared_ptr_s<DVBlock>& b : blocks) {
    layer1.push_back(InBlock(*b, Square(b->m_fCenterX, 5, 1, 8)));
    layer2.push_back(InBlock(*b, Square(b->m_fCenterX, 3, 1, 9)));
  }
  Handle(DVDrill) last = InBlock(*blocks[0], Square(5, 7, 1, 19));
  shell::test::WriteFile(platform::MapPath(kReelDxfTemplate), "template");
  // An existing target makes the run prove that the template replaces it and does not just fill an
  // empty place.
  shell::test::WriteFile(JobFolder() / "reel.dxf", "older copy");

  EXPECT_EQ(PrepareReelJob(*context), 1);
  const int expected1[] = {8, 9, 10, 8};  // the last block starts beyond the sections
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(layer1[i]->m_nLayerId, expected1[i]) << i;
    EXPECT_EQ(layer1[i]->m_nLocateModule, expected1[i] - 6) << i;
    EXPECT_EQ(layer1[i]->m_nColor, expected1[i] - 6);
    EXPECT_EQ(layer2[i]->m_nLayerId, 9) << "only Layer1 contours change section";
    EXPECT_TRUE(IsDrillVisible(*layer1[i]));
  }
  EXPECT_EQ(last->m_nLayerId, 8) << "Layer12 ends on Layer1";
  const auto& modules = doc->m_jobData.m_blockData.m_seqLocateModules;
  ASSERT_EQ(modules.Length(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(modules.Value(k + 1)->nNumber, k + 2);
    EXPECT_EQ(modules.Value(k + 1)->nColor, kModuleColours[static_cast<std::size_t>(k + 2)]);
  }
  EXPECT_TRUE(std::filesystem::exists(JobFolder() / "reel.cvn"));
  EXPECT_TRUE(std::filesystem::exists(JobFolder() / "reel.dat"));
  EXPECT_EQ(shell::test::ReadFile(JobFolder() / "reel.dxf"), "template") << "the older copy is replaced";
  CJobCompanionData saved;
  ASSERT_EQ(saved.Load(JobFolder() / "reel.dat"), 1);
  EXPECT_EQ(saved.ManySectionCut.Get(), 2);
  EXPECT_EQ(saved.CapSectionLength.Get(), 100.0);
}

class JobReelRepeatTest : public JobReelPrepTest, public ::testing::WithParamInterface<int> {};

// A circle of radius 2 at (5,5) has a box from 3 to 7, so the hole at its centre is copied and the
// one at (8,8) is not. Count 1 covers the run without copies, count 3 the original plus two.
TEST_P(JobReelRepeatTest, HolesInsideMarkCirclesAreCutRepeatCountTimes) {
  const int repeat = GetParam();
  app->Params().CoilAutoProc.Info.CreateRepeatCount = repeat;
  const std::vector<shared_ptr_s<DVBlock>> blocks = ReelBlocks();
  InBlock(*blocks[0], Square(5, 5, 0.5, 8));
  InBlock(*blocks[0], Square(8, 8, 0.5, 9));
  InBlock(*blocks[1], Square(105, 5, 0.5, 8));
  Free(Circle(5, 5, 2, 7));
  Free(Circle(105, 5, 2, 7));

  ASSERT_EQ(PrepareReelJob(*context), 1);
  // Copies lie exactly on their original, so contours are counted by box centre. The mark circles
  // share that centre but belong to no block, and so do not add to the count.
  auto copiesAt = [this](double x, double y) {
    int count = 0;
    ForEachBlockDrill(doc->m_jobData, [&](const Handle(DVDrill)& d) {
      const TBoundRect r = d->GetOutsideRect(1);
      if (std::abs((r.fMinX + r.fMaxX) / 2 - x) < 1e-9 && std::abs((r.fMinY + r.fMaxY) / 2 - y) < 1e-9) ++count;
    });
    return count;
  };
  EXPECT_EQ(copiesAt(5, 5), repeat);
  EXPECT_EQ(copiesAt(105, 5), repeat);
  EXPECT_EQ(copiesAt(8, 8), 1) << "outside every mark circle";
}

INSTANTIATE_TEST_SUITE_P(RepeatCounts, JobReelRepeatTest, ::testing::Values(1, 3));

// Position 4 is needed, as only there are the marks ordered. Three of the four circles fall into
// the first-section window, which selects the branch for three picks.
TEST_F(JobReelPrepTest, FirstSectionMarksAreOrderedIntoTheCompanion) {
  ReelBlocks();
  app->Params().GlobalPara.Info.DataZeroPos = 4;
  Free(Circle(10, 10, 1, 7));
  Free(Circle(50, 30, 1, 7));
  Free(Circle(20, 40, 1, 7));
  Free(Circle(500, 0, 1, 7));  // beyond the first section
  ASSERT_EQ(PrepareReelJob(*context), 1);
  const std::vector<TMark> marks = app->Companion().Marks.Get();
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0].x, 50) << "the rightmost first";
  EXPECT_EQ(marks[1].y, 40) << "then the others by falling y";
  EXPECT_EQ(marks[2].y, 10);
  EXPECT_TRUE(std::filesystem::exists(JobFolder() / "reel.dat"));
}

TEST_F(JobReelPrepTest, MarksThatCannotBeOrderedAreToldAndTheCompanionIsNotSaved) {
  ReelBlocks();
  app->Params().GlobalPara.Info.DataZeroPos = 4;
  // Four companion marks are needed to reach the failure: with one picked mark and another
  // companion size the ordering would count as done.
  app->Companion().Marks = std::vector<TMark>(4);
  Free(Circle(10, 10, 1, 7));
  // The box speaks the interface language.
  const struct {
    int language;
    const char* text;
  } cases[] = {{1, "第一段每侧需要两个定位孔，才能排列定位孔的顺序"},
               {2, "第一段每側需要兩個定位孔，才能排列定位孔的順序"},
               {3, "The first section needs two marks on each side to order the companion marks"}};
  // The same job is prepared once per language. Each run still returns 1 and saves the job file,
  // but stops before the companion data is written.
  for (const auto& c : cases) {
    res::SetInterfaceLanguage(c.language);
    ASSERT_EQ(PrepareReelJob(*context), 1);
    ASSERT_FALSE(Prompts().empty());
    EXPECT_EQ(Prompts().back().text, c.text);
    EXPECT_EQ(app->Companion().Marks.Get().size(), 4u) << "the companion keeps its marks";
    EXPECT_FALSE(std::filesystem::exists(JobFolder() / "reel.dat"));
    EXPECT_TRUE(std::filesystem::exists(JobFolder() / "reel.cvn"));
  }
  // The language is not part of the fixture, so it is put back by hand for the tests that follow.
  res::SetInterfaceLanguage(1);
}

TEST_F(JobReelPrepTest, SectionTablePreparationUsesTheTableBounds) {
  const std::vector<shared_ptr_s<DVBlock>> blocks = ReelBlocks();
  app->Params().CoilAutoProc.Info.LengCutType = 1;
  app->Params().CoilAutoProc.Info.ManySectionCut = 1;
  // With N = 1 only the first two lengths count, giving bounds 50 and 150. If the sevens were
  // added as well, the last bound would be 213 and the contour at 200 would wrongly get a module.
  context->state.reelSections = {50, 100, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  Handle(DVDrill) first = InBlock(*blocks[0], Square(10, 5, 1));
  Handle(DVDrill) second = InBlock(*blocks[1], Square(100, 5, 1));
  Handle(DVDrill) beyond = InBlock(*blocks[2], Square(200, 5, 1));
  EXPECT_EQ(PrepareReelJob(*context), 0) << "handed over";
  EXPECT_EQ(first->m_nLocateModule, 2);
  EXPECT_EQ(second->m_nLocateModule, 3);
  // Beyond the last bound the contour is skipped, so its module number keeps the initial 0.
  EXPECT_EQ(beyond->m_nLocateModule, 0);
  EXPECT_EQ(doc->m_jobData.m_blockData.m_seqLocateModules.Length(), 2);
  CJobCompanionData saved;
  ASSERT_EQ(saved.Load(JobFolder() / "reel.dat"), 1);
  EXPECT_EQ(saved.SectionValues[1].Get(), 100);
}

TEST_F(JobReelPrepTest, OrientTurnsTheLongSideAlongTheMaterialAndMovesTheOrigin) {
  Handle(DVDrill) tall = InImage(Square(50, 50, 1));
  // Replaces the square by a closed outline 10 wide and 100 high, which lies across the material
  // and therefore has to be turned.
  tall->m_seqVertex.Clear();
  for (TPoint2d p : {TPoint2d{40, 0}, {50, 0}, {50, 100}, {40, 100}, {40, 0}}) tall->AddLineVertex(p);
  // The vertices were changed directly, so the box and the engine entity of the former square are
  // dropped before drawing again.
  tall->m_bRectValid = 0;
  tall->EraseEngineEntity(1);
  Draw(tall);
  app->Params().GlobalPara.Info.DataZeroPos = 4;
  EXPECT_EQ(OrientReelJob(*context), 1);
  const TBoundRect r = tall->GetOutsideRect(1);
  EXPECT_NEAR(r.fMaxX - r.fMinX, 100, 1e-9) << "now long in X";
  EXPECT_NEAR(r.fMinX, 0, 1e-9);
  EXPECT_NEAR(r.fMinY, 0, 1e-9);

  // The same job in block mode is refused with 0.
  doc->m_jobData.m_nBlockMode = 2;
  EXPECT_EQ(OrientReelJob(*context), 0);
}

// The first call runs without a dialog and must leave the length of 100 from SetUp alone. The
// second has one, and the values must reach the parameters, the section table and the dialog,
// which gets all 11 table entries.
TEST_F(JobReelPrepTest, CompanionSettingsReachTheReelDialogOnlyWhenItExists) {
  app->Companion().CapSectionLength = 250.0;
  app->Companion().ManySectionCut = 3;
  app->Companion().SectionValues[2] = 12.5;
  LoadReelCompanionSettings(*context);
  EXPECT_EQ(app->Params().CoilAutoProc.Info.SectionLen1.Get(), 100.0) << "no dialog: nothing loaded";
  hooks.reelDialog = true;
  LoadReelCompanionSettings(*context);
  EXPECT_EQ(app->Params().CoilAutoProc.Info.SectionLen1.Get(), 250.0);
  EXPECT_EQ(app->Params().CoilAutoProc.Info.ManySectionCut.Get(), 3);
  EXPECT_EQ(context->state.reelSections[2], 12.5);
  EXPECT_EQ(hooks.reelLength, 250.0);
  ASSERT_EQ(hooks.reelTable.size(), 11u);
}

}  // namespace
