// The program as the operator starts it: on the simulated machine's data, open a
// Gerber file, see its contours in the canvas, save the job and open it again, quit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "app/cam/cam_object_registry.h"
#include "app/cam/drill.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/process/process_control.h"
#include "app/process/process_host.h"
#include "app/process/process_texts.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/core/crash_handler.h"
#include "app/shell/core/logger.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_program.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/gx_props.h"
#include "app/shell/main_frame.h"
#include "app/shell/prompt_service.h"
#include "app/shell/program_test_fixture.h"
#include "app/shell/program_executor_host.h"
#include "app/shell/shell_test_support.h"
#include "app/vision/locator.h"
#include "engine/api/vextral64.h"

namespace {

using shell::test::TempDir;

// A contour as comparable numbers: its layer and rounded vertices.
using TContourKey = std::vector<long long>;

std::vector<Handle(DVDrill)> AllContours(DVJobData& job) {
  std::vector<Handle(DVDrill)> out;
  auto take = [&out](const DVContourList& list) {
    for (const Handle(GxEntity)& e : list) {
      Handle(DVDrill) d = Handle(DVDrill)::DownCast(e);
      if (!d.IsNull()) out.push_back(d);
    }
  };
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) take(layer->m_seqDrill);
  }
  if (!job.m_blockData.m_hFreeLayer.IsNull()) take(job.m_blockData.m_hFreeLayer->m_seqDrill);
  for (const auto& block : job.m_blockData.m_seqBlocks) take(block->m_seqDrill);
  return out;
}

std::vector<TContourKey> Keys(const std::vector<Handle(DVDrill)>& drills) {
  std::vector<TContourKey> keys;
  for (const Handle(DVDrill)& d : drills) {
    TContourKey key{d->m_nLayerId};
    for (const DVPolyVertex& v : d->m_seqVertex) {
      key.push_back(std::llround(v.pt.x * 1000));
      key.push_back(std::llround(v.pt.y * 1000));
      key.push_back(v.arc.nSense);
    }
    keys.push_back(std::move(key));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Shown entities of the job's contours (the view's own marks, work range and block
// borders left out).
int ShownEntities(GxEngineHandle model) {
  int count = 0;
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e)) {
    if (gxPropGetBool(e, gxid::kEntErased)) continue;
    const char16_t* link = gxPropGetStr(e, gxid::kEntXData);
    Handle(DVDrill) drill =
        Handle(DVDrill)::DownCast(CCamObjectRegistry::Instance().ResolveText(link ? link : u""));
    if (!drill.IsNull() && drill->m_nLayerId != 20) ++count;
  }
  return count;
}

using EndToEnd = shell::test::ProgramTest;

TEST_F(EndToEnd, GerberShownSavedAsJobReopenedAndQuit) {
  // The board as read, not split into blocks (the demo data root splits it).
  shell::test::WriteFile(home / "GlobalPara.ini", "[SYSTEM]\r\nAutoSplitBlock=0\r\n");
  auto program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CCorvaneApp& app = program->App();
  CCorvaneDoc& doc = program->Doc();
  CCorvaneView& view = program->View();
  CAppLayerTable& table = app.LayerTable();
  ASSERT_NE(table.Window(), nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(home / "Log"));
  EXPECT_TRUE(std::filesystem::is_directory(home / "drives" / "D" / "DataExchange"));
  program->Frame().resize(900, 700);
  QCoreApplication::processEvents();

  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  EXPECT_EQ(doc.m_nDocKind, DOCKIND_GBR);
  const std::vector<Handle(DVDrill)> contours = AllContours(doc.m_jobData);
  ASSERT_GT(contours.size(), 3u);
  // One engine entity per contour, each on the engine layer of its process layer and
  // linked back to its contour.
  EXPECT_EQ(ShownEntities(table.ModelSpace()), static_cast<int>(contours.size()));
  for (const Handle(DVDrill)& d : contours) {
    ASSERT_NE(d->m_hEntity, nullptr);
    const TProcessLayer* layer = table.FindProcessLayer(d->m_nLayerId);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(gxPropGetHandle(d->m_hEntity, gxid::kEntLayer), layer->hEngineLayer);
    EXPECT_EQ(CCamObjectRegistry::Instance().ResolveText(gxPropGetStr(d->m_hEntity, gxid::kEntXData)).get(), d.get());
  }
  QCoreApplication::processEvents();
  const QImage shot = view.grab().toImage();
  EXPECT_GT(shell::test::DistinctColours(shot), 1) << "the canvas is blank";
  const std::vector<TContourKey> before = Keys(contours);

  const std::string job = (home / "board.cvn").string();
  ASSERT_EQ(doc.OnSaveDocument(job), 1);
  ASSERT_EQ(program->OpenDocumentFile(job), 1);
  EXPECT_EQ(doc.m_nDocKind, DOCKIND_JOB);
  const std::vector<Handle(DVDrill)> reopened = AllContours(doc.m_jobData);
  EXPECT_EQ(Keys(reopened), before);
  EXPECT_EQ(ShownEntities(table.ModelSpace()), static_cast<int>(reopened.size()));

  // A second start while this one runs says so and leaves.
  CScriptedPrompts secondPrompts;
  TStartOptions second = options;
  second.prompts = &secondPrompts;
  CCorvaneProgram another(second);
  EXPECT_FALSE(another.Start());
  const auto said = secondPrompts.Prompts();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back().text, "应用程序已启动！");

  program.reset();  // quits: view, document, application in that order
  EXPECT_EQ(CCorvaneApp::Instance(), nullptr);
  CCorvaneProgram again(options);
  EXPECT_TRUE(again.Start()) << "the lock went with the first program";
}

// Whether an engine handle is an entity of the model space shown now.
bool InModel(GxEngineHandle model, GxEngineHandle entity) {
  for (GXHANDLE e = gxBlockGetFirstEnt(model); e; e = gxBlockGetNextEnt(model, e))
    if (e == entity) return true;
  return false;
}

// Whether the engine still knows the entity (erased ones included): a handle of a
// drawing that is gone is refused with error code 1.
bool LiveEntity(GxEngineHandle model, GxEngineHandle entity) {
  gxBlockGetFirstEnt(model);  // a passed check: error code 0
  gxPropGetBool(entity, gxid::kEntErased);
  return gxGetErrorCode() == 0;
}

// Each open brings a new drawing: every contour of the board is shown again, none
// of them erased by the view's own marks or work range of an earlier drawing, and a
// job saved from it holds them all.
TEST_F(EndToEnd, BoardThenJobThenBoardAgainShowsAndSavesEveryContour) {
  shell::test::WriteFile(home / "GlobalPara.ini", "[SYSTEM]\r\nAutoSplitBlock=0\r\n");
  auto program = std::make_unique<CCorvaneProgram>(options);
  ASSERT_TRUE(program->Start());
  CCorvaneDoc& doc = program->Doc();
  CCorvaneView& view = program->View();
  CAppLayerTable& table = program->App().LayerTable();
  program->Frame().resize(900, 700);
  QCoreApplication::processEvents();
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  const std::string job = (home / "board.cvn").string();

  auto shownAndSaved = [&](const char* step, const std::vector<TContourKey>& expected) {
    SCOPED_TRACE(step);
    QCoreApplication::processEvents();
    view.ShowHeadMarkers();  // as the status timer does
    view.ShowWorkRange();
    const std::vector<Handle(DVDrill)> contours = AllContours(doc.m_jobData);
    EXPECT_EQ(Keys(contours), expected);
    EXPECT_EQ(ShownEntities(table.ModelSpace()), static_cast<int>(contours.size()));
    for (const Handle(DVDrill)& d : contours) {
      ASSERT_TRUE(InModel(table.ModelSpace(), d->m_hEntity));
      EXPECT_EQ(gxPropGetBool(d->m_hEntity, gxid::kEntErased), 0);
    }
    // The view keeps no handle of an earlier drawing.
    for (GxEntity* own : {static_cast<GxEntity*>(view.HeadMark()), static_cast<GxEntity*>(view.CameraMark()),
                          static_cast<GxEntity*>(view.WorkRangeContour())}) {
      if (own == nullptr) continue;
      for (GxEngineHandle h : {own->m_hEntity, own->m_hPrevEntity})
        EXPECT_TRUE(h == nullptr || LiveEntity(table.ModelSpace(), h));
    }
    const std::string saved = (home / (std::string(step) + ".cvn")).string();
    ASSERT_EQ(doc.OnSaveDocument(saved), 1);
    ASSERT_EQ(program->OpenDocumentFile(saved), 1);
    EXPECT_EQ(Keys(AllContours(doc.m_jobData)), expected) << "the saved job lost contours";
  };

  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  const std::vector<TContourKey> board = Keys(AllContours(doc.m_jobData));
  ASSERT_GT(board.size(), 3u);
  shownAndSaved("board", board);
  ASSERT_EQ(doc.OnSaveDocument(job), 1);
  ASSERT_EQ(program->OpenDocumentFile(job), 1);
  shownAndSaved("job", board);
  ASSERT_EQ(program->OpenDocumentFile(gerber), 1);
  shownAndSaved("board again", board);
}

// Collects what the logger writes while it lives.
class CStartLogCapture : public ICustomOutputDest {
 public:
  CStartLogCapture() {
    m_flags = CLogger::GetInstance()->OutputFlags();
    CLogger::GetInstance()->SetSink(this);
    CLogger::GetInstance()->SetOutputFlags(CLogger::OUT_SINK);
  }
  ~CStartLogCapture() override {
    CLogger::GetInstance()->SetSink(nullptr);
    CLogger::GetInstance()->SetOutputFlags(m_flags);
  }
  void output(const std::string& text, int) override { m_text += text; }
  const std::string& Text() const { return m_text; }

 private:
  std::string m_text;
  uint32_t m_flags = 0;
};

TEST_F(EndToEnd, StartUpLoadsTheLayerParametersAndGuardsAgainstCrashes) {
  CLayerParaTable stored(home.Path().string());
  stored.m_layers[2].Power = 33;
  stored.m_strCurGlobalLayerParaName = "Copper";
  ASSERT_EQ(stored.Save(), 1);

  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  CStartLogCapture log;  // after the start, which hands the log to the factory pane
  EXPECT_EQ(program.App().LayerParaTable().m_strCurGlobalLayerParaName, "Copper");
  EXPECT_DOUBLE_EQ(program.App().LayerParaTable().m_layers[2].Power, 33);

  // A crash while the laser gate is open: the scanner list is stopped, the laser output
  // switched off and the motion controller closed, then the report is left.
  DVCutter& cutter = program.App().Cutter();
  ASSERT_NE(cutter.Mcc(), nullptr);
  ASSERT_NE(cutter.Scanner(), nullptr);
  ASSERT_TRUE(cutter.Mcc()->IsOpened());
  cutter.Mcc()->Send("M43=1");
  ASSERT_TRUE(platform::machine::Machine::Instance().Head(1).gateOpen);
  platform::varnel::SimController::Get(1).ClearLog();
  ResetCrashHandlerForTest();
  const std::string report = HandleCrash("test crash");
  EXPECT_FALSE(platform::machine::Machine::Instance().Head(1).gateOpen);
  const std::vector<std::string> sent = platform::varnel::SimController::Get(1).Log();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "close gmbuf"), sent.end()) << "scanner list stopped";
  EXPECT_FALSE(cutter.Mcc()->IsOpened());
  EXPECT_NE(log.Text().find("test crash"), std::string::npos) << log.Text();
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(std::filesystem::path(report).parent_path(), home / "ExceptionInfo");
  ResetCrashHandlerForTest();
}

TEST_F(EndToEnd, StartUpWithoutLayerParameterFileUsesTheDefaults) {
  std::filesystem::remove(home / "LayerPara.ini");
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  EXPECT_EQ(program.App().LayerParaTable().m_strCurGlobalLayerParaName, "默认参数");
  EXPECT_EQ(program.App().LayerParaTable().FilePath(), (home / "LayerPara.ini").string());
}

// The start-up as the data root ships it (automatic block split on): no box about an
// empty job, the services the executor and the panel ask for installed, and a board
// with contours split without a box.
TEST_F(EndToEnd, StartsWithItsServicesAndSplitsABoardWithoutABox) {
  CCorvaneProgram program(options);
  ASSERT_TRUE(program.Start());
  QCoreApplication::processEvents();
  CCorvaneApp& app = program.App();
  DVCutter& cutter = app.Cutter();
  const std::string splitTexts[] = {res::LoadText(IDS_JOB_NOTHING_TO_SPLIT), res::LoadText(IDS_JOB_NO_SPLIT_CONTOURS),
                                    res::LoadText(IDS_JOB_SPLIT_FAILED)};
  const auto noSplitBox = [&](size_t from) {
    const auto said = prompts.Prompts();
    for (size_t i = from; i < said.size(); ++i)
      for (const std::string& text : splitTexts) EXPECT_NE(said[i].text, text) << "prompt " << i;
  };
  noSplitBox(0);

  // The executor's host is the program's, and the panel, the view and the executor
  // share the program's one mark locator; the panel has the program's modes.
  ASSERT_NE(program.ExecutorHost(), nullptr);
  EXPECT_EQ(&cutter.Host(), static_cast<IExecutorHost*>(program.ExecutorHost()));
  ASSERT_NE(program.Frame().Control(), nullptr);
  EXPECT_EQ(&cutter.Locator(), static_cast<IMarkLocator*>(&app.Locator()));
  EXPECT_EQ(&program.Frame().Control()->Locator(), static_cast<IMarkLocator*>(&app.Locator()));
  ASSERT_NE(program.ProductionModes(), nullptr);
  EXPECT_EQ(&program.Frame().Control()->Modes(), program.ProductionModes());
  EXPECT_TRUE(program.Frame().Hub()->Hooks().optimizeDone) << "the optimisation's follow-up is the view's";

  // The executor's questions reach the operator: No is no, Yes is yes.
  prompts.ScriptAnswer(IPromptService::kNo);
  prompts.ScriptAnswer(IPromptService::kYes);
  EXPECT_FALSE(cutter.Host().AskYesNo("跳过?", "Corvane"));
  EXPECT_TRUE(cutter.Host().AskYesNo("跳过?", "Corvane"));
  const auto asked = prompts.Prompts();
  ASSERT_GE(asked.size(), 2u);
  EXPECT_EQ(asked.back().buttons, IPromptService::ButtonsYesNo);
  EXPECT_EQ(asked.back().text, "跳过?");
  // An alarm is shown, not swallowed.
  cutter.Host().ShowAlarm("激光器报警", "温度过高");
  EXPECT_NE(prompts.Prompts().back().text.find("温度过高"), std::string::npos);
  EXPECT_EQ(cutter.Host().MarkListCount(), app.Locator().MarkCount());
  // Without a host nobody can answer: a question is a refusal.
  EXPECT_FALSE(IExecutorHost().AskYesNo("跳过?", "Corvane"));

  // F1 is the Start button's key: on an unhomed machine the start is refused.
  const size_t beforeKey = prompts.Prompts().size();
  QTest::keyClick(&program.Frame(), Qt::Key_F1);
  QCoreApplication::processEvents();
  const auto afterKey = prompts.Prompts();
  ASSERT_GT(afterKey.size(), beforeKey);
  EXPECT_EQ(afterKey.back().text, process_text::Text(process_text::kAxesNotHomed));

  // A board with contours is split into blocks, without a box.
  const size_t beforeOpen = prompts.Prompts().size();
  const std::string gerber = (std::filesystem::path(CV_TESTDATA) / "camfiles" / "gerber" / "kicad_style_top.gbr").string();
  ASSERT_EQ(program.OpenDocumentFile(gerber), 1);
  QCoreApplication::processEvents();
  EXPECT_EQ(program.Doc().m_jobData.m_nBlockMode, 2);
  EXPECT_GT(program.Doc().m_jobData.m_blockData.m_seqBlocks.Length(), 0);
  noSplitBox(beforeOpen);

  // The split command opens the split dialog, installed at start-up; its undo takes
  // the split back to image mode, its split splits again, and so does redo after undo.
  ASSERT_TRUE(CDialogRegistry::Instance().IsRegistered(IDD_SPLIT_BLOCK));
  for (int id : {245, 248, 533, 535, 537, 541, 543, 621, 635}) EXPECT_TRUE(CDialogRegistry::Instance().IsRegistered(id)) << id;
  CCorvaneView& view = program.View();
  view.Dispatch(ID_SPLITBLOCK);
  auto* dialog = view.findChild<QDialog*>(QString::number(IDD_SPLIT_BLOCK));
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  auto* undoSplit = dialog->findChild<QPushButton*>("1376");
  auto* split = dialog->findChild<QPushButton*>("1");
  ASSERT_NE(undoSplit, nullptr);
  ASSERT_NE(split, nullptr);
  QTest::mouseClick(undoSplit, Qt::LeftButton);
  EXPECT_EQ(program.Doc().m_jobData.m_nBlockMode, 1);
  QTest::mouseClick(split, Qt::LeftButton);
  EXPECT_EQ(program.Doc().m_jobData.m_nBlockMode, 2);
  EXPECT_FALSE(dialog->isVisible()) << "a done split closes the dialog";
  view.Dispatch(ID_EDIT_UNDO);
  EXPECT_EQ(program.Doc().m_jobData.m_nBlockMode, 1);
  view.Dispatch(ID_EDIT_REDO);
  EXPECT_EQ(program.Doc().m_jobData.m_nBlockMode, 2);

  // The data optimisation command opens its options; Save stores them (a vertex
  // offset that is no number as 0) and says so.
  view.Dispatch(ID_BTN_DATA_OPTIMIZE);
  auto* options = view.findChild<QDialog*>("533");
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->isVisible());
  auto* check = options->findChild<QCheckBox*>("2111");
  auto* offset = options->findChild<QLineEdit*>("2121");
  ASSERT_NE(check, nullptr);
  ASSERT_NE(offset, nullptr);
  check->setChecked(!check->isChecked());
  const int compare = check->isChecked() ? 1 : 0;
  offset->setText("abc");
  QTest::mouseClick(options->findChild<QPushButton*>("1612"), Qt::LeftButton);
  EXPECT_EQ(app.Params().Settings.Info.DataCompare.Get(), compare);
  EXPECT_EQ(app.Params().Settings.Info.VertexCountOptimizeOffset.Get(), 0.0);
  EXPECT_EQ(prompts.Prompts().back().text, res::LoadText(IDS_SAVE_SUCCESS));
  EXPECT_EQ(prompts.Prompts().back().timeoutMs, 500);
}

}  // namespace
