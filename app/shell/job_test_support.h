#pragma once
// The job commands' test fixture: an application with its process layers, a document,
// the engine canvas, the edit engine and a simulated locator, all joined in one job
// context, and small builders of contours, blocks and block grids.

#include <gtest/gtest.h>

#include <QWidget>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/cam/drill.h"
#include "app/camfiles/job_data.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/res/string_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/job_context.h"
#include "app/shell/prompt_service.h"
#include "app/shell/shell_test_support.h"
#include "app/vision/sim_mark_locator.h"
#include "engine/api/vextral64.h"

namespace shell::test {

/// Log lines of one test.
class CLogLines : public ICustomOutputDest {
 public:
  CLogLines() { CLogger::GetInstance()->SetSink(this); }
  ~CLogLines() override { CLogger::GetInstance()->SetSink(nullptr); }
  void output(const std::string& text, int) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_text += text;
  }
  bool Has(const std::string& part) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_text.find(part) != std::string::npos;
  }

 private:
  std::mutex m_mutex;
  std::string m_text;
};

/// Records what the commands asked of the view.
class CRecordingViewHooks : public IJobViewHooks {
 public:
  void TakeSplitCheck(int passed, GxCompareResult* result) override {
    splitChecks.push_back(passed);
    gxBlockCompareResultRelease(result);
  }
  void ShowWorkRange() override { ++workRangeShown; }
  void SetCommandText(int commandId, const std::string& text) override { texts[commandId] = text; }
  void RefreshModuleDialog() override { ++moduleDialogRefreshed; }
  int AskRotationAngle() override { return rotationAnswer; }
  void CurrentLayerChanged(int position) override { currentLayer = position; }
  bool RefreshReelDialog(double length, int count, const double* table, int size) override {
    if (!reelDialog) return false;
    reelLength = length;
    reelCount = count;
    reelTable.assign(table, table + size);
    return true;
  }

  std::vector<int> splitChecks;
  int workRangeShown = 0;
  std::map<int, std::string> texts;
  int moduleDialogRefreshed = 0;
  int rotationAnswer = 0;
  int currentLayer = -1;
  bool reelDialog = false;
  double reelLength = 0;
  int reelCount = 0;
  std::vector<double> reelTable;
};

class JobCanvasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    res::SetInterfaceLanguage(1);
    App();
    app = std::make_unique<CCorvaneApp>(dir / "program");
    app->RegisterProcessLayers();
    app->InstallCamServices();
    doc = std::make_unique<CCorvaneDoc>(*app, prompts);
    host = std::make_unique<QWidget>();
    ASSERT_EQ(app->LayerTable().CreateEngineWindow(host.get(), 400, 300, nullptr), 1);
    app->LayerTable().NewDrawing();
    editor = std::make_unique<DVEditor>(doc->m_jobData, app->LayerTable(),
                                        [this] { return app->LayerTable().Window(); }, app.get());
    locator = std::make_unique<CSimMarkLocator>();
    context = std::make_unique<TJobContext>(*app, *doc, prompts);
    context->pEditor = editor.get();
    context->pLocator = locator.get();
    context->pHooks = &hooks;
    doc->m_bJobLoaded = 1;
  }
  void TearDown() override {
    context.reset();
    editor.reset();
    app->LayerTable().ReleaseWindow();
    doc.reset();
    app.reset();
    host.reset();
  }

  GxEngineHandle Block() const { return ShownBlock(app->LayerTable().Window()); }

  /// A closed square contour centred at (cx, cy) on a layer, not attached anywhere.
  Handle(DVDrill) Square(double cx, double cy, double half, int layer = 8) {
    Handle(DVDrill) d = app->CreateDrill(0, 0);
    d->SetLayer(layer);
    d->AddLineVertex({cx - half, cy - half});
    d->AddLineVertex({cx + half, cy - half});
    d->AddLineVertex({cx + half, cy + half});
    d->AddLineVertex({cx - half, cy + half});
    d->AddLineVertex({cx - half, cy - half});
    return d;
  }
  /// A full circle as two vertices.
  Handle(DVDrill) Circle(double cx, double cy, double r, int layer = 8) {
    Handle(DVDrill) d = app->CreateDrill(0, 0);
    d->SetLayer(layer);
    d->AddLineVertex({cx + r, cy});
    d->AddVertex({cx + r, cy}, TArcData{SENSE_CCW, cx, cy});
    return d;
  }
  /// Puts a contour into the current image (normal mode) and draws it.
  Handle(DVDrill) InImage(const Handle(DVDrill)& d) {
    AttachDrillToLayer(d, *doc->m_jobData.GetCurrentImage()->GetCurrentLayer());
    Draw(d);
    return d;
  }
  Handle(DVDrill) InBlock(DVBlock& block, const Handle(DVDrill)& d) {
    AttachDrillToBlock(d, block);
    Draw(d);
    return d;
  }
  Handle(DVDrill) Free(const Handle(DVDrill)& d) {
    AttachDrillToLayer(d, *doc->m_jobData.m_blockData.m_hFreeLayer);
    Draw(d);
    return d;
  }
  void Draw(const Handle(DVDrill)& d) {
    d->m_nColor = d->m_bMarked ? 6 : 256;
    app->LayerTable().DrawDrill(*d, 0);
  }
  void Select(const Handle(DVDrill)& d) { ASSERT_EQ(gxBlockSelectEnt(Block(), d->m_hEntity, 1), 1); }
  bool Selected(const Handle(DVDrill)& d) const { return d->m_hEntity && gxPropGetBool(d->m_hEntity, 5033); }

  /// A block of size x size at (cx, cy).
  shared_ptr_s<DVBlock> AddBlock(double cx, double cy, double size, int row = 0, int column = 0) {
    shared_ptr_s<DVBlock> b(new DVBlock());
    b->m_fCenterX = cx;
    b->m_fCenterY = cy;
    b->m_fWidth = size;
    b->m_fHeight = size;
    b->m_nRow = row;
    b->m_nColumn = column;
    doc->m_jobData.m_blockData.m_seqBlocks.Append(b);
    return b;
  }
  /// A block job of rows x columns blocks of 10 mm (row 1 at the bottom, column 1 at
  /// the left, origin at the bottom left corner), each holding one square contour
  /// around its centre; the list in the configured processing order, as a split
  /// leaves it.
  void MakeGrid(int rows, int columns) {
    DVBlockData& data = doc->m_jobData.m_blockData;
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        shared_ptr_s<DVBlock> b = AddBlock(10.0 * c - 5, 10.0 * r - 5, 10, r, c);
        InBlock(*b, Square(b->m_fCenterX, b->m_fCenterY, 2));
      }
    }
    data.m_nRows = rows;
    data.m_nColumns = columns;
    data.m_fBlockWidth = data.m_fBlockHeight = 10;
    doc->m_jobData.m_nBlockMode = 2;
    doc->ApplyBlockOrder(1);
  }
  std::vector<IPromptService::TPrompt> Prompts() const { return prompts.Prompts(); }

  TempDir dir;
  CScriptedPrompts prompts;
  CRecordingViewHooks hooks;
  std::unique_ptr<CCorvaneApp> app;
  std::unique_ptr<CCorvaneDoc> doc;
  std::unique_ptr<QWidget> host;
  std::unique_ptr<DVEditor> editor;
  std::unique_ptr<CSimMarkLocator> locator;
  std::unique_ptr<TJobContext> context;
};

}  // namespace shell::test
