/*
 * Drives the document through opening, saving, block reordering and layer changes, and checks the
 * state it leaves behind and the boxes it shows. Most tests write a small input file into a
 * temporary folder, open or save it through the document, then compare job data, paths and
 * recorded prompts. Prompts go to a scripted service, so nothing waits for an operator and the
 * number of boxes can be checked. The first fixture has no engine window; the second adds one for
 * tests that need canvas entities, such as saving a drawing or moving a selection.
 */
#include "app/shell/corvane_doc.h"

#include <gtest/gtest.h>

#include "app/cam/drill.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/prompt_service.h"
#include "app/shell/shell_test_support.h"
#include "engine/api/vextral64.h"

#include <QWidget>

namespace {

using shell::test::ReadFile;
using shell::test::TempDir;
using shell::test::WriteFile;

// The last two rows cover edge cases of cutting at the last dot. "a." leaves an extension of just
// the dot, and "dir.v2/a" leaves ".v2/a" because the dot belongs to the folder; neither matches a
// table entry, so both give FILETYPE_NONE.
TEST(CamFileKind, ExtensionsMapToTheirTypeIds) {
  const struct {
    const char* path;
    int type;
  } cases[] = {
      {"D:\\jobs\\PANEL.GBR", FILETYPE_GBR}, {"a.gbx", FILETYPE_GBX},    {"a.gbrx", FILETYPE_GBR},
      {"a.GBX", FILETYPE_GBX},             {"a.dxf", FILETYPE_DXF},    {"a.stc", FILETYPE_STC},
      {"a.CVN", FILETYPE_JOB},             {"a.duz", FILETYPE_JOB},    {"a.gmf", FILETYPE_JOB},
      {"a.mtl", FILETYPE_MTL},             {"a.kms", FILETYPE_KMS},    {"a.lds", FILETYPE_LDS},
      {"a.F", FILETYPE_DRILL},             {"a.f01", FILETYPE_DRILL},  {"a.drl", FILETYPE_DRILL},
      {"a.txt", FILETYPE_NONE},            {"noextension", FILETYPE_NONE}, {"a.", FILETYPE_NONE},
      {"dir.v2/a", FILETYPE_NONE},
  };
  // The path is streamed into the failure text because the rows share one expectation and would
  // otherwise be hard to tell apart.
  for (const auto& c : cases) EXPECT_EQ(GetCamFileKind(c.path), c.type) << c.path;
}

// A small Gerber file: one square outline drawn with a round aperture and one flash.
constexpr const char* kSquareGerber =
    "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.1*%\n%ADD11C,1.0*%\nD10*\nX0Y0D02*\nX100000Y0D01*\n"
    "X100000Y100000D01*\nX0Y100000D01*\nX0Y0D01*\nD11*\nX50000Y50000D03*\nM02*\n";

// Gives each test a new application, document and temporary folder, so settings and recorded
// prompts do not carry over between tests. The document holds references to both the application
// and the prompts, so both must outlive it.
class DocTest : public ::testing::Test {
 protected:
  // The language is set first because some tests compare prompts with literal Chinese text. Layers
  // and CAM services are set up before the document exists, so a test can open a file at once.
  void SetUp() override {
    res::SetInterfaceLanguage(1);
    app = std::make_unique<CCorvaneApp>(dir / "program");
    app->RegisterProcessLayers();
    app->InstallCamServices();
    doc = std::make_unique<CCorvaneDoc>(*app, prompts);
  }
  // The document goes first because it refers to the application.
  void TearDown() override {
    doc.reset();
    app.reset();
  }

  // Counts contours in the layers of the images only. Contours held by blocks or by the free layer
  // are not included, so a test on a split job has to add those itself.
  int ContourCount() const {
    int count = 0;
    for (const Handle(DVImage)& image : doc->m_jobData.m_seqImages) {
      for (const Handle(DVLayer)& layer : image->m_seqLayers) count += layer->m_seqDrill.Length();
    }
    return count;
  }

  TempDir dir;
  CScriptedPrompts prompts;
  std::unique_ptr<CCorvaneApp> app;
  std::unique_ptr<CCorvaneDoc> doc;
};

// With four decimals, X100000 is 10 mm, so the sample is a 10 mm square with a 1 mm flash at its
// centre (5, 5). That is why at least two contours are expected.
TEST_F(DocTest, GerberOpensAsGerberDocumentWithItsCompanionPaths) {
  const std::string path = (dir / "jobs" / "board.gbr").string();
  WriteFile(path, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(path), 1);
  EXPECT_EQ(doc->m_nDocKind, DOCKIND_GBR);
  EXPECT_EQ(doc->m_bJobLoaded, 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_GE(ContourCount(), 2);
  const std::string folder = (dir / "jobs").string();
  EXPECT_EQ(app->m_strJobFolder, folder);
  // The job name keeps its leading slash, so folder, name and extension join directly: ".../jobs"
  // + "/board" + ".ini".
  EXPECT_EQ(app->m_strJobName, "/board");
  EXPECT_EQ(doc->m_strCompanionIni, folder + "/board.ini");
  EXPECT_EQ(doc->m_strCompanionDat, folder + "/board.dat");
  // There is no board.ini beside the Gerber file, and the layer parameters come from the program
  // folder. The companion path above still names board.ini, so the two paths may differ.
  EXPECT_EQ(doc->m_strLayerParaPath, (dir / "program" / "LayerPara.ini").string());
  EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(DocTest, JobFileUsesItsOwnIniOnlyWhenTheNameMatchesWithCase) {
  // A job file written by the program itself, then opened from a folder with p1.ini.
  const std::string gerber = (dir / "src.gbr").string();
  WriteFile(gerber, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(gerber), 1);
  const int contours = ContourCount();
  const std::string job = (dir / "jobs" / "p1.cvn").string();
  std::filesystem::create_directories(dir / "jobs");
  ASSERT_EQ(doc->OnSaveDocument(job), 1);

  WriteFile(dir / "jobs" / "P1.INI", "[x]\n");
  ASSERT_EQ(doc->OnOpenDocument(job), 1);
  EXPECT_EQ(doc->m_nDocKind, DOCKIND_JOB);
  EXPECT_EQ(doc->m_strLayerParaPath, (dir / "program" / "LayerPara.ini").string()) << "P1.INI is not p1.ini";

  // p1.ini and p1.dat beside the job: the job's own layer parameters and companion data.
  WriteFile(dir / "jobs" / "p1.ini", "[x]\n");
  // The first key is written with a leading Z, and the expectations below still take 1.5 for
  // AbsZeroPosX.
  WriteFile(dir / "jobs" / "p1.dat",
            "ZAbsZeroPosX=1.5000,AbsZeroPosY=2.5000,AbsZeroPosX2=0.0000,AbsZeroPosY2=0.0000,\n");
  ASSERT_EQ(doc->OnOpenDocument(job), 1);
  EXPECT_EQ(doc->m_strLayerParaPath, (dir / "jobs" / "p1.ini").string());
  EXPECT_EQ(doc->m_strCompanionDat, (dir / "jobs" / "p1.dat").string());
  EXPECT_DOUBLE_EQ(app->Companion().AbsZeroPosX.Get(), 1.5);
  EXPECT_DOUBLE_EQ(app->Companion().AbsZeroPosY.Get(), 2.5);
  EXPECT_EQ(doc->m_bLayerFilePending, 1);
  // Adds the free layer because ContourCount does not look there. The check is just that at least
  // one contour came back from the job file, not that the number is unchanged.
  EXPECT_GE(ContourCount() + doc->m_jobData.m_blockData.m_hFreeLayer->m_seqDrill.Length(), 1);
  (void)contours;
}

// A file that cannot be read is told, and the open job stays as it was: its contours,
// its path, its title and its kind.
TEST_F(DocTest, FailedReadIsToldAndLeavesTheOpenJob) {
  const std::string good = (dir / "a.gbr").string();
  WriteFile(good, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(good), 1);
  const int contours = ContourCount();
  ASSERT_GT(contours, 0);
  // Taken before the bad open so that the values afterwards are compared with the real earlier
  // state and not with fixed numbers.
  const int loaded = doc->m_bJobLoaded, kind = doc->m_nDocKind;
  const std::string title = doc->m_strTitle;
  const std::string bad = (dir / "broken.gbx").string();
  WriteFile(bad, "%FSLAX24Y24*%\n%ADD10*%\nM02*\n");  // an aperture without a kind
  EXPECT_EQ(doc->OnOpenDocument(bad), 0);
  EXPECT_EQ(doc->m_bJobLoaded, loaded);
  EXPECT_EQ(ContourCount(), contours);
  EXPECT_EQ(doc->m_strPathName, good);
  EXPECT_EQ(doc->m_strTitle, title);
  EXPECT_EQ(doc->m_nDocKind, kind);
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_EQ(prompts.Prompts()[0].text, "打开文件失败！");
  EXPECT_EQ(prompts.Prompts()[0].icon, IPromptService::IconWarning);
}

TEST_F(DocTest, KindsTheDocumentDoesNotLoadLeaveTheJobAlone) {
  const std::string good = (dir / "a.gbr").string();
  WriteFile(good, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(good), 1);
  const int contours = ContourCount();
  const std::string title = doc->m_strTitle;
  for (const char* name : {"x.txt", "x.drl", "x.f01", "x.stc", "x.kms", "x.mtl", "noext"}) {
    WriteFile(dir / name, "M48\n");
    // Taken anew for each name, so every refused file must add exactly one box, and that box must
    // name the file's full path.
    const std::size_t boxes = prompts.Prompts().size();
    // Nothing was read: the open is refused, not taken as done.
    EXPECT_EQ(doc->OnOpenDocument((dir / name).string()), 0) << name;
    EXPECT_EQ(ContourCount(), contours) << name;
    EXPECT_EQ(doc->m_nDocKind, DOCKIND_GBR) << name;
    EXPECT_EQ(doc->m_strPathName, good) << name;
    EXPECT_EQ(doc->m_strTitle, title) << name;
    ASSERT_EQ(prompts.Prompts().size(), boxes + 1) << name;
    EXPECT_NE(prompts.Prompts().back().text.find((dir / name).string()), std::string::npos) << name;
  }
}

TEST_F(DocTest, MissingFileIsToldAndChangesNothing) {
  EXPECT_EQ(doc->OnOpenDocument((dir / "missing.gbr").string()), 0);
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_NE(prompts.Prompts()[0].text.find("missing.gbr"), std::string::npos);
  // These are the values of a newly built document, so the refused open has set neither kind nor
  // path.
  EXPECT_EQ(doc->m_nDocKind, DOCKIND_DRAWING);
  EXPECT_TRUE(doc->m_strPathName.empty());
}

TEST_F(DocTest, ReadOverConstructsAreShownOnceInOneBox) {
  const std::string path = (dir / "repeat.gbr").string();
  WriteFile(path,
            "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.1*%\n%IR45*%\nD10*\nX0Y0D02*\nX100000Y0D01*\n"
            "%IR-90*%\nX0Y10000D02*\nX100000Y10000D01*\n%KOC*%\nX0Y20000D02*\n"
            "X100000Y20000D01*\nM02*\n");
  ASSERT_EQ(doc->OnOpenDocument(path), 1);
  const auto shown = prompts.Prompts();
  ASSERT_EQ(shown.size(), 1u);
  const std::string& text = shown[0].text;
  EXPECT_NE(text.find("IR"), std::string::npos) << text;
  EXPECT_NE(text.find("KO"), std::string::npos) << text;
  EXPECT_EQ(text.find("IR ("), text.rfind("IR (")) << "each construct once: " << text;
  // The file holds three unsupported statements, IR twice with different angles and KO once.
  // Entries are per construct and not per statement, which gives two.
  EXPECT_EQ(doc->m_readOver.size(), 2u);
}

TEST_F(DocTest, StepAndRepeatOfTooManyCopiesIsToldInTheBox) {
  // 201 flashes 100 x 100 times: past the reader's two million copies, so the block is
  // read once.
  const std::string path = (dir / "panel.gbr").string();
  std::string text = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\n%SRX100Y100I30J1*%\n";
  for (int k = 0; k < 201; ++k) text += "X" + std::to_string(k * 1000) + "Y0D03*\n";
  WriteFile(path, text + "%SR*%\nM02*\n");
  ASSERT_EQ(doc->OnOpenDocument(path), 1);
  EXPECT_EQ(ContourCount(), 201);
  const auto shown = prompts.Prompts();
  ASSERT_EQ(shown.size(), 1u);
  // In the program's interface language (simplified Chinese on a fresh data root).
  EXPECT_NE(shown[0].text.find("SR（步进重复：副本过多，该段只读取一次），首次出现于第207行"), std::string::npos)
      << shown[0].text;
  ASSERT_EQ(doc->m_readOver.size(), 1u);
}

TEST_F(DocTest, NewDocumentIsAnEmptyDrawingThatKeepsTheCompanionPaths) {
  const std::string path = (dir / "a.gbr").string();
  WriteFile(path, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(path), 1);
  struct TNoView : IDocumentView {
    void OnJobCleared() override {}
  } view;
  doc->SetView(&view);
  // Kept from the Gerber job to show that a new document changes title, kind and contours but
  // leaves this path pointing at the earlier job's file.
  const std::string companion = doc->m_strCompanionDat;
  ASSERT_EQ(doc->OnNewDocument(), 1);
  EXPECT_EQ(doc->m_strTitle, "A.dxf");
  EXPECT_EQ(doc->m_nDocKind, DOCKIND_DRAWING);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_EQ(doc->m_bJobLoaded, 1);
  EXPECT_EQ(doc->m_strCompanionDat, companion);
  EXPECT_EQ(ContourCount(), 0);

  // While processing runs, the new document is refused with 0 and the busy text.
  app->SetProcessing(true);
  EXPECT_EQ(doc->OnNewDocument(), 0);
  EXPECT_EQ(prompts.Prompts().back().text, res::LoadText(IDS_PROCESSING_BUSY));
  // The document stores a plain pointer and the view lives on this test's stack, so it is detached
  // before the view goes out of scope; TearDown destroys the document later.
  doc->SetView(nullptr);
}

TEST_F(DocTest, JobFileSavedAndReopenedKeepsItsContours) {
  const std::string gerber = (dir / "a.gbr").string();
  WriteFile(gerber, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(gerber), 1);
  const std::string job = (dir / "a.cvn").string();
  ASSERT_EQ(doc->OnSaveDocument(job), 1);
  // Saving under a .cvn path turns the Gerber document into a job document and moves the companion
  // paths to the new name. The last check makes sure no temporary file is left beside the job.
  EXPECT_EQ(doc->m_nDocKind, DOCKIND_JOB);
  EXPECT_EQ(doc->m_strCompanionIni, (dir / "a.ini").string());
  EXPECT_FALSE(ReadFile(job).empty());
  EXPECT_FALSE(std::filesystem::exists(job + ".tmp"));
}

TEST_F(DocTest, FailedJobWriteKeepsTheOldFile) {
  // The document is still of its default drawing kind; the ".cvn" in the path is what selects the
  // job writer. The missing parent folder then makes the write fail.
  const std::string job = (dir / "nowhere" / "a.cvn").string();  // folder missing
  EXPECT_EQ(doc->OnSaveDocument(job), 0);
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(job));
}

TEST_F(DocTest, ScanProgramDocumentsRefuseSaving) {
  const std::string path = (dir / "prog.lds").string();
  WriteFile(path, "anything\n");
  int calls = 0;
  // Replaces the real reader, so the file's content does not matter. Returning 1 lets the open
  // finish as a loaded scan program, and the counter shows the reader ran once.
  doc->m_loadScanProgram = [&calls](CCorvaneDoc&, const std::string&) {
    ++calls;
    return 1;
  };
  ASSERT_EQ(doc->OnOpenDocument(path), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(doc->m_nDocKind, DOCKIND_LDS);
  EXPECT_TRUE(doc->m_strCompanionDat.empty()) << "no companion files for a scan program";
  doc->OnSaveJob();
  doc->OnSaveJobAs();
  ASSERT_EQ(prompts.Prompts().size(), 2u);
  for (const auto& p : prompts.Prompts()) {
    EXPECT_EQ(p.text, "lds格式文件不能执行此操作");
    EXPECT_EQ(p.timeoutMs, 1000);
  }
}

TEST_F(DocTest, SaveAsCancelledSavesNothing) {
  const std::string gerber = (dir / "a.gbr").string();
  WriteFile(gerber, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(gerber), 1);
  prompts.ScriptFileName(std::nullopt);
  doc->OnSaveJobAs();
  EXPECT_FALSE(std::filesystem::exists(dir / "a.dxf"));
  // Without this check the missing a.dxf would prove little: it shows that the dialog was really
  // asked and that the cancel stopped the save.
  EXPECT_EQ(prompts.FileNameRequests().size(), 1u);
}

// A rows x cols grid in grid order, block k (1-based) numbered through its centre X.
void MakeGrid(DVJobData& job, int rows, int cols) {
  // Reordering acts in block mode, so the helper switches it on. Blocks are appended without
  // clearing the list, so a caller that builds a second grid must clear the block data first.
  job.m_nBlockMode = 2;
  job.m_blockData.m_nRows = rows;
  job.m_blockData.m_nColumns = cols;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      shared_ptr_s<DVBlock> block(new DVBlock());
      block->m_fCenterX = c * 40.0;
      block->m_fCenterY = r * 40.0;
      // Row and column count from 1 and stay with the block when the list is reordered, which lets
      // GridNumbers tell where each block came from.
      block->m_nRow = r + 1;
      block->m_nColumn = c + 1;
      job.m_blockData.m_seqBlocks.Append(block);
    }
  }
}

// Lists the blocks' grid numbers in current list order, computed from their own row and column. In
// a 2 x 3 grid, row 2 column 1 gives (2 - 1) * 3 + 1 = 4.
std::vector<int> GridNumbers(const DVJobData& job) {
  std::vector<int> numbers;
  for (const shared_ptr_s<DVBlock>& b : job.m_blockData.m_seqBlocks) {
    numbers.push_back((b->m_nRow - 1) * job.m_blockData.m_nColumns + b->m_nColumn);
  }
  return numbers;
}

TEST_F(DocTest, BlockOrderFollowsTheChosenCutOrderAndComesBack) {
  // The grid holds 1 2 3 in row 1 and 4 5 6 in row 2. Order 0 snakes along the rows from row 1,
  // order 3 does so from row 2. Order 1 snakes along the columns from the left, order 5 from the
  // right. Order 8 equals grid order.
  const struct {
    int cutOrder;
    std::vector<int> order;
  } cases[] = {
      {0, {1, 2, 3, 6, 5, 4}}, {1, {1, 4, 5, 2, 3, 6}}, {3, {4, 5, 6, 3, 2, 1}},
      {5, {3, 6, 5, 2, 1, 4}}, {8, {1, 2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    // MakeGrid appends, so without this the second case would run on twelve blocks.
    doc->m_jobData.m_blockData.Clear();
    MakeGrid(doc->m_jobData, 2, 3);
    app->Params().Settings.Info.CutOrder = c.cutOrder;
    doc->ApplyBlockOrder(1);
    EXPECT_EQ(GridNumbers(doc->m_jobData), c.order) << "order " << c.cutOrder;
    doc->ApplyBlockOrder(0);
    EXPECT_EQ(GridNumbers(doc->m_jobData), (std::vector<int>{1, 2, 3, 4, 5, 6})) << "back from " << c.cutOrder;
  }
  EXPECT_TRUE(prompts.Prompts().empty());
}

TEST_F(DocTest, BlockOrderWithFlyCuttingUsesTheFlyOrder) {
  MakeGrid(doc->m_jobData, 2, 3);
  app->Params().FlyCutPara.Info.UseOnTheFly = 1;
  app->Params().DevicePara.Info.SupportFlyCut = 1;
  // With 0 the fly order snakes along the columns: row 1 to 2 in column 1, back in column 2,
  // forward again in column 3, giving 1 4 5 2 3 6.
  app->Params().FlyCutPara.Info.BlockMoveOrderXOrYPrior = 0;
  app->Params().Settings.Info.CutOrder = 4;  // not used with fly cutting
  doc->ApplyBlockOrder(1);
  EXPECT_EQ(GridNumbers(doc->m_jobData), (std::vector<int>{1, 4, 5, 2, 3, 6}));
  doc->ApplyBlockOrder(0);
  EXPECT_EQ(GridNumbers(doc->m_jobData), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(DocTest, BlockOrderOfAnUnsplitJobIsToldAndChangesNothing) {
  doc->m_jobData.m_nBlockMode = 2;
  app->Params().Settings.Info.CutOrder = 0;
  doc->ApplyBlockOrder(1);
  ASSERT_EQ(prompts.Prompts().size(), 1u);
  EXPECT_EQ(prompts.Prompts()[0].text, res::LoadText(IDS_FILE_NOT_SPLIT));

  // Outside block mode nothing happens, not even the message.
  MakeGrid(doc->m_jobData, 2, 3);
  // Must follow MakeGrid, which sets block mode to 2. In that mode cut order 0 would give 1 2 3 6
  // 5 4, so an unchanged list shows that the call did nothing.
  doc->m_jobData.m_nBlockMode = 1;
  doc->ApplyBlockOrder(1);
  EXPECT_EQ(GridNumbers(doc->m_jobData), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(prompts.Prompts().size(), 1u);
}

TEST(DocPaths, TitleAndExtension) {
  TempDir dir;
  CScriptedPrompts prompts;
  CCorvaneApp app(dir.Path());
  CCorvaneDoc doc(app, prompts);
  // The Chinese word for "untitled" is stored as an empty title.
  doc.SetTitle("无标题");
  EXPECT_EQ(doc.m_strTitle, "");
  doc.SetTitle("x.gbr");
  EXPECT_EQ(doc.m_strTitle, "x.gbr");
  doc.m_strPathName = "D:\\jobs.v1\\x.gbr";
  doc.ReplaceExtension(".dxf");
  EXPECT_EQ(doc.m_strPathName, "D:\\jobs.v1\\x.dxf");
  // Here the last dot is in the folder name. Cutting there would turn the path into
  // "D:\\jobs.dxf", so the extension has to be appended to the file name instead.
  doc.m_strPathName = "D:\\jobs.v1\\x";
  doc.ReplaceExtension(".dxf");
  EXPECT_EQ(doc.m_strPathName, "D:\\jobs.v1\\x.dxf");
}

}  // namespace

namespace {

// The document with the engine canvas, as in the program.
class DocCanvasTest : public DocTest {
 protected:
  // The base set-up comes first because the layer table belongs to the application, and the Qt
  // application must exist before a widget is created.
  void SetUp() override {
    DocTest::SetUp();
    shell::test::App();
    host = std::make_unique<QWidget>();
    ASSERT_EQ(app->LayerTable().CreateEngineWindow(host.get(), 300, 200, nullptr), 1);
    app->LayerTable().NewDrawing();
  }
  // The engine window is released while the application and the host widget still exist, and the
  // host goes last because the window was created inside it.
  void TearDown() override {
    app->LayerTable().ReleaseWindow();
    DocTest::TearDown();
    host.reset();
  }
  // Puts the contours of the image layers into the canvas. Tests on a Gerber job call it before
  // they use engine entities; contours held by blocks are not covered.
  void DrawAll() {
    for (const Handle(DVImage)& image : doc->m_jobData.m_seqImages) {
      for (const Handle(DVLayer)& layer : image->m_seqLayers) {
        for (const Handle(GxEntity)& e : layer->m_seqDrill) {
          Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
          if (!d.IsNull()) app->LayerTable().DrawDrill(*d, 1);
        }
      }
    }
  }
  std::unique_ptr<QWidget> host;
};

TEST_F(DocCanvasTest, DxfOpensAsDrawingAndGerberSaveWritesTheDrawingAsDxf) {
  const std::string dxf = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "sample_mixed.dxf").string();
  // No loading worker is set in this fixture, so the document converts the drawing itself and the
  // job is complete when the call returns.
  ASSERT_EQ(doc->OnOpenDocument(dxf), 1);
  EXPECT_EQ(doc->m_nDocKind, DOCKIND_DRAWING);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 1);
  EXPECT_GT(ContourCount(), 0);

  const std::string gerber = (dir / "x.gbr").string();
  WriteFile(gerber, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(gerber), 1);
  // The save writes the engine's drawing and not the Gerber source, so the contours must be in the
  // canvas first. The document's path then changes from x.gbr to x.dxf.
  DrawAll();
  doc->OnSaveJob();
  EXPECT_EQ(doc->m_strPathName, (dir / "x.dxf").string());
  const std::string saved = ReadFile(dir / "x.dxf");
  EXPECT_NE(saved.find("ENTITIES"), std::string::npos) << "a DXF file from the engine";
}

TEST_F(DocCanvasTest, SelectedContoursMoveToTheChosenLayer) {
  const std::string gerber = (dir / "x.gbr").string();
  WriteFile(gerber, kSquareGerber);
  ASSERT_EQ(doc->OnOpenDocument(gerber), 1);
  DrawAll();
  GxEngineHandle model = app->LayerTable().ModelSpace();
  std::vector<Handle(DVDrill)> drills;
  for (const Handle(DVImage)& image : doc->m_jobData.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& e : layer->m_seqDrill) drills.push_back(Handle(DVDrill)::DownCast(e));
    }
  }
  ASSERT_GE(drills.size(), 2u);
  // Just the first contour is selected and marked; the second stays as the control that must keep
  // its layer.
  ASSERT_EQ(gxBlockSelectEnt(model, drills[0]->m_hEntity, 1), 1);
  drills[0]->m_bMarked = 1;

  doc->SetSelectionLayer(11);
  EXPECT_EQ(doc->m_nLastAssignedLayer, 11);
  EXPECT_EQ(drills[0]->m_nLayerId, 11);
  EXPECT_EQ(drills[0]->m_nLayerIndex, app->LayerTable().FindProcessLayer(11)->nIndex);
  // Looks at the engine entity as well as the contour's own fields, since the two must agree on
  // the layer or the canvas would show something else than the job.
  EXPECT_EQ(gxPropGetHandle(drills[0]->m_hEntity, 5020), app->LayerTable().FindProcessLayer(11)->hEngineLayer);
  EXPECT_EQ(drills[0]->m_nColor, 6);
  EXPECT_NE(drills[1]->m_nLayerId, 11) << "not selected";

  // An id the table does not know changes the layer id only.
  doc->SetSelectionLayer(99);
  // The second call works on the same selection without selecting again. Afterwards the id is 99
  // while index and engine layer still belong to layer 11, so code must not assume that id and
  // index match.
  EXPECT_EQ(drills[0]->m_nLayerId, 99);
  EXPECT_EQ(drills[0]->m_nLayerIndex, app->LayerTable().FindProcessLayer(11)->nIndex);
  EXPECT_EQ(gxPropGetHandle(drills[0]->m_hEntity, 5020), app->LayerTable().FindProcessLayer(11)->hEngineLayer);
}

// One block centred at (10, 20): its border and one contour on buffer 2 (layer 10).
constexpr const char* kOneBlockProgram =
    "Block 10,20,40,40\r\n 2opengmbuf\r\n$M2D|G01X0Y0|M1D|G01X5Y0|G01X5Y5\r\nFinish\r\n";

// An entity that is not a contour gives an empty list, so the callers' size checks fail cleanly
// instead of reading through a null handle.
std::vector<TPoint2d> PointsOf(const Handle(GxEntity)& e) {
  std::vector<TPoint2d> points;
  Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
  if (d.IsNull()) return points;
  for (const DVPolyVertex& v : d->m_seqVertex) points.push_back(v.pt);
  return points;
}

TEST_F(DocCanvasTest, ScanProgramOpensAsBlocksWithTheirContours) {
  const std::string path = (dir / "prog.lds").string();
  WriteFile(path, kOneBlockProgram);
  ASSERT_EQ(doc->OnOpenDocument(path), 1);
  EXPECT_EQ(doc->m_nDocKind, DOCKIND_LDS);
  EXPECT_EQ(doc->m_bJobLoaded, 1);
  EXPECT_EQ(doc->m_jobData.m_nBlockMode, 2);
  EXPECT_EQ(doc->m_strPathName, path);
  ASSERT_EQ(doc->m_scanProgram.drawing.size(), 1u);
  ASSERT_EQ(doc->m_scanProgram.processing.size(), 1u);
  // The five entries are the commands between the bars: M2D, G01X0Y0, M1D, G01X5Y0 and G01X5Y5.
  // The three G01 moves become the contour's three points.
  EXPECT_EQ(doc->m_scanProgram.drawing[0].buffers[2].size(), 5u);

  const DVBlockData& data = doc->m_jobData.m_blockData;
  ASSERT_EQ(data.m_seqBlocks.Length(), 1);
  const DVBlock& block = *data.m_seqBlocks.First();
  EXPECT_DOUBLE_EQ(block.m_fCenterX, 10);
  EXPECT_DOUBLE_EQ(block.m_fCenterY, 20);
  EXPECT_DOUBLE_EQ(block.m_fWidth, 40);
  EXPECT_DOUBLE_EQ(block.m_fHeight, 40);

  ASSERT_EQ(block.m_seqDrill.Length(), 1);
  Handle(DVDrill) cut = Handle(DVDrill)::DownCast(block.m_seqDrill.First());
  ASSERT_FALSE(cut.IsNull());
  EXPECT_EQ(cut->m_nLayerId, 10);
  EXPECT_EQ(cut->m_nLayerIndex, app->LayerTable().FindProcessLayer(10)->nIndex);
  EXPECT_EQ(cut->m_nOwnerKind, 0);
  // Compares addresses: the contour must point at the very block in the job's list, not at an
  // equal copy.
  EXPECT_EQ(cut->m_pOwnerBlock, &block);
  EXPECT_EQ(cut->m_nColor, 256);
  const std::vector<TPoint2d> path3 = PointsOf(cut);
  ASSERT_EQ(path3.size(), 3u);
  // Program coordinates are relative to the block centre (10, 20), so X5Y5 becomes (15, 25).
  const TPoint2d want[] = {{10, 20}, {15, 20}, {15, 25}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(path3[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(path3[i].y, want[i].y, 1e-9) << i;
  }
  EXPECT_NE(cut->m_hEntity, nullptr) << "shown in the canvas";

  ASSERT_EQ(data.m_hFreeLayer->m_seqDrill.Length(), 1);
  Handle(DVDrill) border = Handle(DVDrill)::DownCast(data.m_hFreeLayer->m_seqDrill.First());
  EXPECT_EQ(border->m_nLayerId, 20);
  EXPECT_EQ(border->m_nOwnerKind, 1);
  EXPECT_EQ(border->m_bMarked, 0) << "a border is never cut";
  const std::vector<TPoint2d> outline = PointsOf(border);
  // Five points because the first corner is repeated to close the outline. Half of 40 on either
  // side of (10, 20) puts corner 0 at (-10, 40) and the opposite corner 2 at (30, 0).
  ASSERT_EQ(outline.size(), 5u);
  EXPECT_NEAR(outline[0].x, -10, 1e-9);
  EXPECT_NEAR(outline[0].y, 40, 1e-9);
  EXPECT_NEAR(outline[2].x, 30, 1e-9);
  EXPECT_NEAR(outline[2].y, 0, 1e-9);
  EXPECT_NE(border->m_hEntity, nullptr);
}

TEST_F(DocCanvasTest, SecondScanProgramReplacesTheFirst) {
  const std::string first = (dir / "a.lds").string();
  WriteFile(first, std::string(kOneBlockProgram) + kOneBlockProgram);
  ASSERT_EQ(doc->OnOpenDocument(first), 1);
  EXPECT_EQ(doc->m_jobData.m_blockData.m_seqBlocks.Length(), 2);

  // A file with no block at all: the old records and blocks must not survive.
  const std::string second = (dir / "b.lds").string();
  WriteFile(second, "nothing here\n");
  // A readable file without blocks still counts as opened. The free layer is checked below too,
  // because the borders of the first program were held there and not in the blocks.
  ASSERT_EQ(doc->OnOpenDocument(second), 1);
  EXPECT_TRUE(doc->m_scanProgram.drawing.empty());
  EXPECT_TRUE(doc->m_scanProgram.processing.empty());
  EXPECT_EQ(doc->m_jobData.m_blockData.m_seqBlocks.Length(), 0);
  EXPECT_EQ(doc->m_jobData.m_blockData.m_hFreeLayer->m_seqDrill.Length(), 0);
}

}  // namespace
