#include "app/shell/corvane_view.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QCursor>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <vector>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include "app/cam/drill.h"
#include "app/cam/worker_pool.h"
#include "app/editing/cad_bridge.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/data_optimize_task.h"
#include "app/editing/editor.h"
#include "app/executor/cutter.h"
#include "app/lines/cap_para_dlg.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/lines/dual_line_dialog.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/array_process_dialog.h"
#include "app/process/auto_line_dialog.h"
#include "app/process/progress_dialog.h"
#include "app/res/resource.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/corvane_app.h"
#include "app/shell/data_compare_result_dialog.h"
#include "app/shell/gx_props.h"
#include "app/shell/job_block_split.h"
#include "app/shell/job_selection.h"
#include "app/editing/split_into_blocks.h"
#include "app/shell/job_transform.h"
#include "app/shell/reel_line_install.h"
#include "app/shell/prompt_service.h"
#include "app/shell/view_mark_drawing.h"
#include "app/factory/output_dialog.h"
#include "app/vision/locator.h"
#include "engine/api/vextral64.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

// Engine calls from the UI thread still take the drawing lock: the job thread and
// the status monitor call the engine under it.
class CViewLockScope {
 public:
  explicit CViewLockScope(platform::Semaphore& lock) : m_lock(lock) { m_lock.Wait(); }
  ~CViewLockScope() { m_lock.Release(); }
  CViewLockScope(const CViewLockScope&) = delete;
  CViewLockScope& operator=(const CViewLockScope&) = delete;

 private:
  platform::Semaphore& m_lock;
};

constexpr int kViewBorderLayerId = 20;
constexpr int kViewTimerMs = 200;
// The optimisation stage of a finished follow-up (the progress window leaves it).
constexpr int kOptimisationDone = 100;
constexpr int kWorkRangeColour = 6;
constexpr int kReferenceColour = 1;
constexpr double kReferenceHalfSide = 40.0;
// Marks of the view: the scanner head (point mode 66) and the camera (34).
constexpr int kHeadMarkMode = 66;
constexpr int kCameraMarkMode = 34;
constexpr double kMarkSize = -2.0;
constexpr int kFirstStatusElement = 180;
constexpr int kEngineCurrentCommand = 358;
// The pointer counts as inside the view within this margin (the main window's client
// coordinates: the view starts 150 pixels below the ribbon).
constexpr int kInsideMarginX = 10;
constexpr int kRibbonHeight = 150;

// Holds the paints of the engine window's widgets in the view (the canvas) while it
// lasts and has each painted once when it ends. An immediate paint of any widget of the
// window, a status text's too, paints every widget waiting for a paint: without the
// hold a report made while a job is drawn would paint the canvas with half the job.
class CCanvasPaintHold : public QObject {
 public:
  explicit CCanvasPaintHold(QWidget& view) {
    for (QWidget* child : view.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (child->isWindow() || !child->updatesEnabled()) continue;
      // No paint is asked for meanwhile; one asked for before is still made for an
      // opaque widget (the canvas), so its paints are passed by: the window keeps the
      // picture the widget painted last.
      child->setUpdatesEnabled(false);
      child->installEventFilter(this);
      m_held.emplace_back(child);
    }
  }
  // Enabling a widget again asks for its paint.
  ~CCanvasPaintHold() override {
    for (const QPointer<QWidget>& widget : m_held) {
      if (!widget) continue;
      widget->removeEventFilter(this);
      widget->setUpdatesEnabled(true);
    }
  }
  CCanvasPaintHold(const CCanvasPaintHold&) = delete;
  CCanvasPaintHold& operator=(const CCanvasPaintHold&) = delete;

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }

 private:
  std::vector<QPointer<QWidget>> m_held;
};

// Length of a contour along its segments, arcs included.
double ContourLength(const DVVertexList& list) { return DVDrill::GetPathLength(list, 1, list.Length(), 0); }

// A contour made ready to draw once its outline is there: its centre repaired and the
// colour of its mark state. Touches the contour alone.
void PrepareOutlinedContour(DVDrill& drill) {
  DVDrill::AutoRepairCenterPoint(drill.m_seqVertex);
  drill.m_nColor = drill.m_bMarked ? 6 : 256;
}

// Closed line contour through the points.
void SetClosedLine(DVDrill& drill, const std::vector<std::pair<double, double>>& points) {
  drill.m_seqVertex.Clear();
  drill.m_seqCenterLine.Clear();
  for (const auto& [x, y] : points) drill.m_seqVertex.Append(DVPolyVertex(x, y));
  drill.m_bRectValid = 0;
}

}  // namespace

CCorvaneView::CCorvaneView(CCorvaneApp& app, CCorvaneDoc& doc, QWidget* parent, IPromptService* prompts)
    : QWidget(parent),
      m_app(app),
      m_doc(doc),
      m_prompts(prompts ? *prompts : QtPromptService()),
      m_guards(m_prompts, TViewGuardSources{&app.GetRunState(),
                                            [this](int right) { return m_hasRight && m_hasRight(right); },
                                            [] { return true; },
                                            [this] { return m_doc.m_jobData.m_nBlockMode == 2; }}),
      m_dispatch(m_guards),
      m_dialogs(this),
      m_job(app, doc, m_prompts),
      m_preview(app.Params(), MakePreviewHooks()) {
  setObjectName("CorvaneView");
  // The program-wide follow-up flags start afresh with the view: a view made after
  // another one (a second program in one process) must not turn or check its first
  // job on the last one's account.
  SetPendingRotationFlag(0);
  SetDataCheckFlag(1);
  setMinimumSize(200, 150);
  setFocusPolicy(Qt::StrongFocus);
  m_doc.SetView(this);
  m_dialogs.SetFirstToDelete("COutputDialog");

  m_locator = &app.Locator();
  m_markDrawing =
      std::make_unique<CViewMarkDrawing>(m_doc.m_jobData, [&app] { return app.LayerTable().Window(); });
  m_locator->SetDrawing(m_markDrawing.get());
  m_job.pLocator = m_locator;
  m_job.pCutter = &app.Cutter();
  m_job.pHooks = this;
  m_job.pProgress = this;
  m_cutterMachine = std::make_unique<CCutterPreviewMachine>(app.Cutter());

  m_preview.SetMachine(m_cutterMachine.get());
  if (const TProcessLayer* first = app.LayerTable().ProcessLayerAt(0)) m_currentLayer = *first;
  m_job.state.nCurrentLayerPosition = 0;

  m_timer = new QTimer(this);
  connect(m_timer, &QTimer::timeout, this, [this] {
    const QPoint cursor = window() ? window()->mapFromGlobal(QCursor::pos()) : QPoint();
    CheckDrawingCommand(cursor.x(), cursor.y());
  });
  BindCommands();
  // The view's accelerators, active while the canvas has the focus.
  const std::pair<QKeySequence, int> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_A), ID_BTN_ALLSEL},
      {QKeySequence(Qt::CTRL | Qt::Key_Q), ID_SELECT_CURRENT_LAYER},
      {QKeySequence(Qt::SHIFT | Qt::Key_E), ID_POPUP_ENTEREXITLOCATEMODULE},
      {QKeySequence(Qt::Key_Delete), ID_POPUP_ERASE},
      {QKeySequence(Qt::CTRL | Qt::Key_Z), ID_EDIT_UNDO},
      {QKeySequence(Qt::ALT | Qt::Key_Backspace), ID_EDIT_UNDO},
      {QKeySequence(Qt::CTRL | Qt::Key_Y), ID_EDIT_REDO},
      {QKeySequence(Qt::Key_F12), ID_CTRL_MOVETOZFCC},
  };
  for (const auto& [sequence, id] : keys) {
    auto* shortcut = new QShortcut(sequence, this);
    // Known by the command it issues, as ribbon buttons and menu items are.
    shortcut->setObjectName(QString::number(id));
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    const int command = id;
    connect(shortcut, &QShortcut::activated, this, [this, command] { Dispatch(command); });
  }
}

CCorvaneView::~CCorvaneView() {
  // The loading worker hands its results to this view: it stops first.
  if (m_bDrawingWorkerInstalled) {
    m_app.DataOptimizeTask().Stop();
    m_app.DataOptimizeTask().SetHooks({});
    m_doc.m_startDrawingLoad = nullptr;
  }
  // The locator outlives the view: it must not keep the view's drawing.
  if (m_locator) m_locator->SetDrawing(nullptr);
  delete m_contextMenu;
  m_doc.SetView(nullptr);
  if (m_hSecondDrawing) gxDeleteDrawing(m_hSecondDrawing);
  CAppLayerTable& table = m_app.LayerTable();
  if (CAppLayerTable::EventHandler() == this) {
    CCadBridge::Instance().Detach();
    table.ReleaseWindow();
  }
}

TPreviewHooks CCorvaneView::MakePreviewHooks() {
  TPreviewHooks hooks;
  hooks.localLocateWithMarks = [this] {
    return m_locator && m_locator->m_bLocalLocateBox != 0 && m_locator->GetMarkListCount() > 0;
  };
  hooks.moveCameraTo = [this](double x, double y) {
    if (m_locator) m_locator->MoveCameraTo(x, y, 0, nullptr, 1, 0);
  };
  hooks.loadingWindow = [this](bool show) {
    if (QWidget* loading = m_dialogs.Find("CLoadingDialog")) {
      loading->setVisible(show);
      if (show) loading->repaint();
    }
  };
  hooks.warning = [this](const std::string& text, int timeoutMs) {
    m_prompts.Message(text, IPromptService::IconWarning, timeoutMs);
  };
  return hooks;
}

bool CCorvaneView::Dispatch(int commandId) {
  // A command's record is never joined by what is left of a canvas edit.
  CCadBridge::Instance().EndCanvasEdit();
  return m_dispatch.Dispatch(commandId);
}

IPreviewMachine* CCorvaneView::PreviewMachine() {
  return m_cutterMachine.get();
}


// ---- initial update

void CCorvaneView::AttachCadBridge() {
  CAppLayerTable& table = m_app.LayerTable();
  TCadBridgeLinks links;
  links.pJob = &m_doc.m_jobData;
  links.pLayers = &table;
  links.pContourMaker = &m_app;
  links.pEditor = m_editor.get();
  links.hDrawing = table.Drawing();
  links.hWindow = table.Window();
  links.vertexOptimize = [this] { return m_app.Params().Settings.Info.VertexCountOptimize != 0; };
  links.vertexOptimizeOffset = [this] { return static_cast<double>(m_app.Params().Settings.Info.VertexCountOptimizeOffset); };
  links.markModified = [this] { m_doc.m_bModified = 1; };
  // The first drawing tool of a new document starts its drawing with the process layers.
  links.startDrawing = [this] {
    if (m_doc.m_bDrawingStarted) return;
    m_doc.m_bDrawingStarted = 1;
    m_doc.m_bJobLoaded = 1;
    m_bCanvasReady = true;
    CViewLockScope lock(m_app.DrawingLock());
    m_app.LayerTable().NewDrawing();
    ShowWorkRange();
    ShowHeadMarkers();
  };
  links.optimizeOptions = [this] {
    const auto& s = m_app.Params().Settings.Info;
    TOptimizeOptions options;
    options.eraseRepeatLine = s.EraseRepeatLine != 0;
    options.joinSegments = s.JoinDirll != 0;
    options.dataCompare = s.DataCompare != 0;
    options.joinOffset = s.DataJoinOffset;
    return options;
  };
  links.progress = [](int percent) { DataOptimisationProgress().stage = percent; };
  links.status = [](const std::string& text) { DataOptimisationProgress().SetText(text); };
  // The compare dialog is made with the view, before any run can hand it a picture.
  // It may come from the loading worker: the dialog's result slot has its own lock and
  // the dialog was made before any load could start.
  links.compareResult = [this](GxCompareResult* result) {
    SetDataCheckFlag(0);
    if (CDataCompareResultDlg* dialog = m_compareDialog.load()) {
      dialog->SetResult(result, 0);
    } else {
      gxBlockCompareResultRelease(result);
    }
  };
  CCadBridge::Instance().Attach(links);
}

void CCorvaneView::OnInitialUpdate() {
  m_timer->start(kViewTimerMs);
  CAppLayerTable& table = m_app.LayerTable();
  table.CreateEngineWindow(this, width(), height(), this);
  CreateStartDialogs();

  if (m_editor) {
    m_editor->ClearHistory();
  } else {
    m_editor = std::make_unique<DVEditor>(m_doc.m_jobData, table, [&table] { return table.Window(); }, &m_app);
    m_editor->m_drawMarker = [&table](DVMarker& marker) { table.DrawMarker(marker, 1); };
    m_job.pEditor = m_editor.get();
  }
  AttachCadBridge();

  if (m_app.Params().CutRecord) m_app.Params().CutRecord->FileName = m_doc.m_strPathName;

  // The job is redisplayed before the first update marks a job as loaded: the empty
  // job of the start-up is neither shown nor split.
  m_bSkipNextRedraw = true;
  RefreshJobDisplay();
  if (m_bFirstUpdate) {
    m_bFirstUpdate = false;
    OpenDevicesOnce();
    m_doc.m_bJobLoaded = 1;
    m_bCanvasReady = true;
    table.NewDrawing();
  }

  if (m_doc.m_bJobLoaded && table.Window()) {
    CViewLockScope lock(m_app.DrawingLock());
    // The marks and the range are redrawn once, not each on its own.
    {
      CAppLayerTable::CRedrawHold hold(table);
      ShowHeadMarkers();
      ShowWorkRange();
      if (!m_doc.m_jobData.m_hDefaultMarker.IsNull()) table.DrawMarker(*m_doc.m_jobData.m_hDefaultMarker, 1);
    }
    gxWndExeCommand(table.Window(), gxid::kCmdZoomExtents, 0);
  }
  // A notice about the job (the automatic split's refusal) follows its display.
  if (!m_jobNotice.empty()) {
    const std::string notice = std::move(m_jobNotice);
    m_jobNotice.clear();
    m_prompts.Message(notice, IPromptService::IconWarning);
  }

  // Dialogs that live as long as the view, made once.
  const CParaStore& params = m_app.Params();
  m_dialogs.Get("CLayerParaDlg", params.DevicePara.Info.ShowOnlyLayerPara ? IDD_LAYER_PARA_ONLY : IDD_LAYER_PARA);
  switch (params.DevicePara.Info.AxisCtrlMode.Get()) {
    case 1: m_dialogs.Get("CDpaParaDlg", 432); break;
    case 5: m_dialogs.Get("CAutoStandardCutDlg2", 567); break;
    case 0:
      if (params.GlobalPara.Info.UseAutoStardardCut) m_dialogs.Get("CAutoStandardCutDlg", 505);
      break;
    default: break;
  }
  m_dialogs.Get("CProgressDataOptDlg", IDD_DATA_OPT_PROGRESS);
  m_compareDialog = dynamic_cast<CDataCompareResultDlg*>(m_dialogs.Get("CDataCompareResultDlg", IDD_DATA_COMPARE_RESULT));
  InstallDrawingWorker();
}

void CCorvaneView::InstallDrawingWorker() {
  if (m_bDrawingWorkerInstalled) return;
  m_bDrawingWorkerInstalled = true;
  // The progress window's Cancel only closes the window: the drawing goes on loading.
  CDataOptimizeTask& task = m_app.DataOptimizeTask();
  m_doc.m_startDrawingLoad = [this, &task](const std::string& path) {
    // Without the worker thread the document converts the drawing itself.
    if (!task.IsRunning()) return false;
    m_drawingOptions = m_doc.DrawingLoadOptions();
    CCadBridge::Instance().SetPendingFile(platform::MapPath(path).u16string());
    return task.Request();
  };
  TDataOptimizeHooks hooks;
  hooks.begin = [this] {
    QMetaObject::invokeMethod(this, [this] { ShowOptimisationProgress(true); }, Qt::QueuedConnection);
  };
  hooks.work = [this](const std::function<bool()>& stop) {
    // The engine is entered by one thread at a time: the worker holds the drawing
    // lock while the progress window keeps the operator's commands away.
    CViewLockScope lock(m_app.DrawingLock());
    TDrawingContours loaded;
    if (stop()) {
      loaded.cancelled = true;
      return loaded;
    }
    m_app.ResetLayerAssignment();
    CCadBridge& bridge = CCadBridge::Instance();
    return bridge.LoadDrawingContours(bridge.PendingFile(), m_drawingOptions, &m_app, stop);
  };
  hooks.deliver = [this](TDrawingContours loaded, std::shared_ptr<std::promise<void>> handled) {
    auto result = std::make_shared<TDrawingContours>(std::move(loaded));
    QMetaObject::invokeMethod(
        this,
        [this, handled, result] {
          OnDrawingConverted(*result);
          handled->set_value();
        },
        Qt::QueuedConnection);
  };
  task.SetHooks(std::move(hooks));
}

void CCorvaneView::ShowOptimisationProgress(bool show) {
  auto* progress = qobject_cast<QDialog*>(m_dialogs.Find("CProgressDataOptDlg"));
  if (!progress) return;
  if (show) {
    // The operator waits for the run (or cancels it): nothing else reaches the job.
    progress->setWindowModality(Qt::ApplicationModal);
    progress->show();
  } else if (progress->isVisible()) {
    progress->hide();
    // The operator's keys (Ctrl+Z) go to the main window again.
    window()->activateWindow();
    setFocus();
  }
}

void CCorvaneView::OnDrawingConverted(const TDrawingContours& loaded) {
  // With the automatic split the window stays up for the split that follows the load.
  const bool splitFollows =
      m_app.Params().GlobalPara.Info.AutoSplitBlock && !loaded.cancelled && loaded.loaded && !loaded.contours.empty();
  if (!splitFollows) ShowOptimisationProgress(false);
  DataOptimisationProgress().stage = 0;
  DataOptimisationProgress().SetText("");
  const std::string path = m_doc.m_strPendingDrawing;
  if (m_doc.AcceptDrawing(path, loaded)) ShowLoadedDrawing();
  ShowOptimisationProgress(false);
}

void CCorvaneView::ShowLoadedDrawing() {
  if (m_editor) m_editor->ClearHistory();
  if (m_app.Params().CutRecord) m_app.Params().CutRecord->FileName = m_doc.m_strPathName;
  RefreshAfterImport();
  CAppLayerTable& table = m_app.LayerTable();
  if (table.Window()) {
    CViewLockScope lock(m_app.DrawingLock());
    ShowHeadMarkers();
    ShowWorkRange();
    if (!m_doc.m_jobData.m_hDefaultMarker.IsNull()) table.DrawMarker(*m_doc.m_jobData.m_hDefaultMarker, 1);
    gxWndExeCommand(table.Window(), gxid::kCmdZoomExtents, 0);
  }
  if (m_optimizeDone) {
    m_optimizeDone();
  } else {
    RefreshAfterOptimisation();
  }
  TurnPreviewOpenedJob(m_job, m_app.Params());
}

void CCorvaneView::CreateStartDialogs() {
  m_dialogs.Get("COutputDialog", IDD_OUTPUT_DIALOG);
  m_dialogs.Get("CLoadingDialog", IDD_LOADING);
  m_dialogs.Get("CProgressDialog", IDD_PROGRESS);
}

void CCorvaneView::OpenDevicesOnce() {
  if (!m_bOpenDevices) return;
  DVCutter& cutter = m_app.Cutter();
  if (cutter.IsEnabled() && (cutter.IsInitialised() || cutter.InitOnce())) {
    if (!cutter.InitAndOpen()) {
      m_prompts.Message(res::LoadText(IDS_OPEN_DEVICE_FAILED), IPromptService::IconWarning, 2000,
                        res::LoadText(IDS_PROMPT_CAPTION));
    }
    // The status monitor starts with the panel that owns it.
  } else {
    m_prompts.Message(res::LoadText(IDS_INIT_DEVICE_FAILED), IPromptService::IconWarning, 2000, "Corvane");
  }
}

// ---- job redisplay

void CCorvaneView::PrepareContour(DVDrill& drill) {
  if (drill.m_nDCode > 3 && !drill.m_bOutlineBuilt) drill.BuildPathOutline();
  PrepareOutlinedContour(drill);
}

int CCorvaneView::DrawContour(const Handle(GxEntity)& object, bool countLength) {
  Handle(DVDrill) drill = Handle(DVDrill)::DownCast(object);
  if (drill.IsNull()) return 0;
  if (!drill->m_hEntity) {
    PrepareContour(*drill);
    m_app.LayerTable().DrawDrill(*drill, 0);
  }
  if (countLength) m_fTotalLength += ContourLength(drill->m_seqVertex);
  return 1;
}

bool CCorvaneView::SplitHidesSourcesAtOnce() const {
  const CParaStore& params = m_app.Params();
  const DVJobData& job = m_doc.m_jobData;
  if (!params.GlobalPara.Info.AutoSplitBlock.Get() || job.m_nBlockMode == 2) return false;
  const CAppLayerTable& table = m_app.LayerTable();
  if (!table.Window() || !table.ModelSpace()) return false;
  if (CornerOfDataZeroPos(params.GlobalPara.Info.DataZeroPos.Get()) >= 0) return false;
  if (params.Settings.Info.DataCompare.Get() != 0) return false;
  if (QuarterTurnAsked()) return false;
  if (m_guards.IsProcessing() || m_app.IsProcessing()) return false;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        if (!object.IsNull() && object->m_hEntity) return false;
      }
    }
  }
  return true;
}

int CCorvaneView::PrepareImageDrills(DVJobData& job, bool& undrawn) {
  m_fTotalLength = 0.0;
  CAppLayerTable& table = m_app.LayerTable();
  // Outlines still to build come first, on this thread and in order: they may add
  // drills to their layer (behind its contours, which is where they are met below).
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        DVDrill* drill = AsDrill(object);
        if (drill && !drill->m_hEntity && drill->m_nDCode > 3 && !drill->m_bOutlineBuilt) drill->BuildPathOutline();
      }
    }
  }
  std::vector<DVDrill*> drills;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) {
        if (DVDrill* drill = AsDrill(object)) drills.push_back(drill);
      }
    }
  }
  // Each contour is made ready on its own, on the workers; what reads the drawing, the
  // log and the total length (summed in the contours' order) stay on this thread.
  constexpr std::size_t kChunk = 512;
  std::vector<double> lengths(drills.size());
  std::vector<char> settled(drills.size());
  bool singleVertex = false;
  TWorkItems items;
  items.count = (drills.size() + kChunk - 1) / kChunk;
  items.run = [&](std::size_t chunk) {
    const std::size_t end = std::min(drills.size(), (chunk + 1) * kChunk);
    for (std::size_t i = chunk * kChunk; i < end; ++i) {
      DVDrill& drill = *drills[i];
      if (!drill.m_hEntity) {
        PrepareOutlinedContour(drill);
        settled[i] = table.SettleUndrawnShape(drill);
      }
      lengths[i] = ContourLength(drill.m_seqVertex);
    }
  };
  items.apply = [&](std::size_t chunk) {
    const std::size_t end = std::min(drills.size(), (chunk + 1) * kChunk);
    for (std::size_t i = chunk * kChunk; i < end; ++i) {
      DVDrill& drill = *drills[i];
      if (!drill.m_hEntity) {
        if (drill.m_seqVertex.Length() == 0) {
          CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Drill have no vertex, can't display!");
        } else if (settled[i]) {
          table.SettleUndrawnStyle(drill);
        }
        singleVertex = singleVertex || drill.m_seqVertex.Length() == 1;
      }
      m_fTotalLength += lengths[i];
    }
  };
  RunOnWorkers(items, WorkerThreadCount(items.count, drills.size()));
  // Each contour was made ready on its own, so drawing them all afterwards in the same order
  // gives what drawing each as it was made ready would.
  undrawn = !singleVertex;
  if (singleVertex) DrawUndrawnSources(job, table);
  return static_cast<int>(drills.size());
}

int CCorvaneView::RedisplayImageDrills(DVJobData& job) {
  m_fTotalLength = 0.0;
  int count = 0;
  for (const Handle(DVImage)& image : job.m_seqImages) {
    for (const Handle(DVLayer)& layer : image->m_seqLayers) {
      for (const Handle(GxEntity)& object : layer->m_seqDrill) count += DrawContour(object, true);
    }
  }
  return count;
}

int CCorvaneView::RedisplayAllDrills(DVJobData& job) {
  m_fTotalLength = 0.0;
  int count = 0;
  const Handle(DVLayer)& free = job.m_blockData.m_hFreeLayer;
  if (!free.IsNull()) {
    for (const Handle(GxEntity)& object : free->m_seqDrill) count += DrawContour(object, false);
  }
  for (const shared_ptr_s<DVBlock>& block : job.m_blockData.m_seqBlocks) {
    if (!block) continue;
    for (const Handle(GxEntity)& object : block->m_seqDrill) count += DrawContour(object, true);
  }
  return count;
}

bool CCorvaneView::QuarterTurnAsked() const {
  const CParaStore& params = m_app.Params();
  const bool lineMode = params.DevicePara.Info.DoubleAdgMode || params.DevicePara.Info.DoubleCutContourNewWindow;
  return (params.GlobalPara.Info.UseAutoProcess || lineMode) && params.CoilAutoProc.Info.Rotate;
}

void CCorvaneView::RotateQuarterIfAsked() {
  if (QuarterTurnAsked()) RotateJobCommand(m_job, 90);
}

void CCorvaneView::SetOriginByDataZeroPos() {
  // DataZeroPos 1 top-left, 2 top-right, 3 centre, 4 bottom-left, 5 bottom-right.
  const int corner = CornerOfDataZeroPos(m_app.Params().GlobalPara.Info.DataZeroPos);
  if (corner >= 0) SetOriginAtSelection(m_job, corner);
}

void CCorvaneView::RefreshJobDisplay() {
  if (!m_doc.m_bJobLoaded) {
    // A read that failed emptied the job: the status bar no longer counts the old one.
    if (m_doc.m_bReadDone) {
      m_fTotalLength = 0;
      ShowDrillCountText(0);
    }
    return;
  }
  CAppLayerTable& table = m_app.LayerTable();
  m_bCanvasReady = false;
  int count = 0;
  const bool blockMode = m_doc.m_jobData.m_nBlockMode == 2;
  // The job is painted once it is drawn whole (split and ordered when the settings ask),
  // while the status bar shows the split's progress as it comes.
  std::optional<CCanvasPaintHold> hold(std::in_place, *this);
  // Sources the automatic split hides at once are left undrawn: drawing them cost a
  // quarter of a board's open, and only taking the split back shows them.
  bool sourcesUndrawn = false;
  {
    CViewLockScope lock(m_app.DrawingLock());
    if (blockMode) {
      count = RedisplayAllDrills(m_doc.m_jobData);
    } else if (SplitHidesSourcesAtOnce()) {
      count = PrepareImageDrills(m_doc.m_jobData, sourcesUndrawn);
    } else {
      count = RedisplayImageDrills(m_doc.m_jobData);
    }
  }
  // The job commands below take the drawing lock themselves (it is not recursive).
  if (blockMode) {
    m_locator->SelectCompanionMarks();
  } else if (m_app.Params().GlobalPara.Info.AutoSplitBlock) {
    RotateQuarterIfAsked();
    AutoSplitOpenedJob(m_job, &m_jobNotice, sourcesUndrawn);
    // A roll job file asked for its quarter turn before it was opened.
    if (PendingRotationFlag()) {
      SetPendingRotationFlag(0);
      const CParaStore& params = m_app.Params();
      if (params.CoilAutoProc.Info.Rotate && !params.GlobalPara.Info.UseAutoProcess) {
        // The board is drawn and split by now. The turn is a job command of its own and
        // paints as it always does; its refusal box must not open over a held canvas,
        // whose last picture (from before the open) the box's focus change puts back.
        hold.reset();
        RotateJobCommand(m_job, 90);
      }
    }
  } else if (!m_guards.IsProcessing()) {
    if (CornerOfDataZeroPos(m_app.Params().GlobalPara.Info.DataZeroPos) >= 0) {
      SelectAllDrills();
      SetOriginByDataZeroPos();
    }
  }
  {
    CViewLockScope lock(m_app.DrawingLock());
    UnselectAndRedraw(table.Window(), table.ModelSpace(), 1);
  }
  hold.reset();
  m_bCanvasReady = true;
  ShowDrillCountText(count);
  ShowLocalLocation();
}

void CCorvaneView::ShowLocalLocation() {
  constexpr int kLocalLocateCheck = 1527;
  const int local = m_doc.m_jobData.m_blockData.m_bLocalModule;
  m_locator->SetLocalLocation(local);
  m_locator->SetLocalLocateEnabled(local != 0);
  // The panel's box is usable only while the job locates by its modules.
  if (auto* check = window()->findChild<QAbstractButton*>(QString::number(kLocalLocateCheck))) {
    check->setChecked(local != 0);
    check->setEnabled(local != 0);
  }
}

void CCorvaneView::OnJobCleared() {
  // The blocks of a manual split went with the old job: the new job's own blocks can be
  // mirrored and turned.
  m_job.state.bManualSplit = 0;
  // The next job's messages start in an empty output window, out of the way.
  if (auto* output = dynamic_cast<COutputDialog*>(m_dialogs.Find("COutputDialog"))) {
    output->hide();
    PlaceOutputDialog();
    output->OnClear();
  }
  repaint();
  // The old job's marks and locate modules went with its drawing: the locator keeps
  // none of them, or the next job would locate on marks it does not have.
  if (m_locator) {
    m_locator->m_LocateModules.clear();
    m_locator->RebuildMarkList();
  }
  RedrawClearedJob();
}

void CCorvaneView::RedrawClearedJob() {
  CAppLayerTable& table = m_app.LayerTable();
  UnselectAndRedraw(table.Window(), table.ModelSpace(), 0);
}

int CCorvaneView::SelectAllDrills() { return ::SelectAllDrills(m_job); }


void CCorvaneView::CurrentLayerChanged(int position) {
  if (const TProcessLayer* layer = m_app.LayerTable().ProcessLayerAt(position)) m_currentLayer = *layer;
  m_job.state.nCurrentLayerPosition = position;
}


// ---- counting, work range, marks

void CCorvaneView::CountDrillsPerLayer(std::array<int, 13>& counts) {
  counts.fill(0);
  GxEngineHandle block = ShownBlock(m_app.LayerTable().Window());
  for (const Handle(DVDrill)& drill : CanvasDrills(block, [](const DVDrill& d) { return IsDrillUsable(d); })) {
    const int id = drill->m_nLayerId;
    if (id >= 7 && id <= 19) ++counts[static_cast<std::size_t>(id - 7)];
  }
  bool anyWorking = false;
  for (std::size_t k = 1; k < counts.size(); ++k) anyWorking = anyWorking || counts[k] != 0;
  // The executor processes layer 8 at least.
  if (!anyWorking) counts[1] = 1;
}

bool CCorvaneView::WorkRangeSides(int platform, double& l, double& t, double& r, double& b) {
  if (!m_doc.m_bJobLoaded) return false;
  IPreviewMachine* machine = PreviewMachine();
  double ox = 0;
  double oy = 0;
  if (XIMCC* mcc = machine ? machine->XyMcc() : nullptr) {
    if (platform == 2) {
      mcc->GetOrigin2(&ox, &oy);
    } else {
      mcc->GetOrigin1(&ox, &oy);
    }
  }
  const TDeviceParaInfo& range = m_app.Params().DevicePara.Info;
  l = (platform == 2 ? range.CutRangeLeft2 : range.CutRangeLeft) - ox;
  t = (platform == 2 ? range.CutRangeTop2 : range.CutRangeTop) - oy;
  r = (platform == 2 ? range.CutRangeRight2 : range.CutRangeRight) - ox;
  b = (platform == 2 ? range.CutRangeBottom2 : range.CutRangeBottom) - oy;
  return true;
}

bool CCorvaneView::WorkRangeRect(int platform, TBoundRect& box) {
  double l = 0, t = 0, r = 0, b = 0;
  if (!WorkRangeSides(platform, l, t, r, b)) return false;
  box = TBoundRect{};
  box.Widen(l, t);
  box.Widen(r, b);
  return true;
}

void CCorvaneView::DropOldDrawingHandles() {
  const std::uint64_t epoch = m_app.LayerTable().DrawingEpoch();
  if (epoch == m_ownEpoch) return;
  m_ownEpoch = epoch;
  for (Handle(GxEntity)* own : {&m_headMark, &m_cameraMark, &m_workRange, &m_referenceSquare}) {
    if (own->IsNull()) continue;
    (*own)->m_hEntity = nullptr;
    (*own)->m_hPrevEntity = nullptr;
  }
  m_headMark.Nullify();
  m_cameraMark.Nullify();
}

void CCorvaneView::ShowWorkRange() {
  DropOldDrawingHandles();
  IPreviewMachine* machine = PreviewMachine();
  double l = 0, t = 0, r = 0, b = 0;
  if (!WorkRangeSides(machine ? machine->Platform() : 1, l, t, r, b)) return;
  if (m_workRange.IsNull()) m_workRange = m_app.CreateDrill2(0, 0);
  Handle(DVDrill) contour = Handle(DVDrill)::DownCast(m_workRange);
  SetClosedLine(*contour, {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}});
  contour->m_nColor = kWorkRangeColour;
  contour->SetLayer(kViewBorderLayerId);
  contour->m_bMarked = 0;
  contour->EraseEngineEntity(1);
  m_app.LayerTable().DrawDrill(*contour, 1);
  m_app.LayerTable().RedrawWindow();
}

void CCorvaneView::ShowHeadMarkers() {
  if (!m_doc.m_bJobLoaded) return;
  DropOldDrawingHandles();
  IPreviewMachine* machine = PreviewMachine();
  double px = 0;
  double py = 0;
  if (XIMCC* mcc = machine ? machine->XyMcc() : nullptr) {
    double third = 0;
    double fourth = 0;
    if (machine->Platform() == 2) {
      mcc->GetPosition2(&px, &py, &third, &fourth);
    } else {
      mcc->GetPosition1(&px, &py, &third, &fourth);
    }
  }
  const CParaStore& params = m_app.Params();
  const TDeviceParaInfo& ccd = params.DevicePara.Info;
  double cx = ccd.OBSC_X;
  double cy = ccd.OBSC_Y;
  const bool firstHead = !machine || (machine->Head() == 1 && machine->Platform() == 1);
  if (firstHead && params.CoilAutoProc.Info.ComposionLight) {
    cx = ccd.OBSC_X3;
    cy = ccd.OBSC_Y3;
  } else if (ccd.MultiCCDLocation) {
    cx = ccd.OBSC_X2;
    cy = ccd.OBSC_Y2;
  }
  CAppLayerTable& table = m_app.LayerTable();
  auto place = [&table](Handle(GxEntity)& mark, double x, double y, int mode, int flag) {
    if (mark.IsNull()) {
      Handle(DVMarker) marker = new DVMarker(x, y, mode, kMarkSize, flag);
      mark = marker;
      table.DrawMarker(*marker, 1);
    } else {
      table.MoveMarkerEntity(*Handle(DVMarker)::DownCast(mark), x, y);
    }
  };
  place(m_headMark, px, py, kHeadMarkMode, 6);
  place(m_cameraMark, px + cx, py + cy, kCameraMarkMode, 4);
}

void CCorvaneView::AddReferenceSquare() {
  DropOldDrawingHandles();
  // The square belongs to the drawing's current layer, as drawn contours do.
  Handle(DVLayer) owner = m_doc.m_jobData.GetCurrentImage()->GetCurrentLayer();
  if (!m_referenceSquare.IsNull()) {
    Handle(DVDrill) old = Handle(DVDrill)::DownCast(m_referenceSquare);
    if (!owner.IsNull()) {
      for (int i = owner->m_seqDrill.Length(); i >= 1; --i) {
        if (owner->m_seqDrill.Value(i) == m_referenceSquare) owner->m_seqDrill.Remove(i);
      }
    }
    old->EraseEngineEntity(1);
  }
  Handle(DVDrill) square = m_app.CreateDrill2(0, 0);
  const double h = kReferenceHalfSide;
  for (auto [x, y] : std::initializer_list<std::pair<double, double>>{{-h, h}, {h, h}, {h, -h}, {-h, -h}, {-h, h}}) {
    square->AddLineVertex(TPoint2d{x, y});
  }
  square->m_nColor = kReferenceColour;
  square->SetLayer(kViewBorderLayerId);
  square->m_bMarked = 0;
  if (!owner.IsNull()) {
    square->m_pLayer = owner.get();
    square->m_nPolarity = owner->m_nPolarity;
    owner->m_seqDrill.Append(square);
  }
  m_referenceSquare = square;
  CViewLockScope lock(m_app.DrawingLock());
  m_app.LayerTable().DrawDrill(*square, 1);
}

DVMarker* CCorvaneView::HeadMark() const { return Handle(DVMarker)::DownCast(m_headMark).get(); }
DVMarker* CCorvaneView::CameraMark() const { return Handle(DVMarker)::DownCast(m_cameraMark).get(); }
DVDrill* CCorvaneView::WorkRangeContour() const { return Handle(DVDrill)::DownCast(m_workRange).get(); }
DVDrill* CCorvaneView::ReferenceSquare() const { return Handle(DVDrill)::DownCast(m_referenceSquare).get(); }

// ---- status texts and progress

void CCorvaneView::ShowStatusPane(int pane, const std::string& text, bool paintNow) {
  QWidget* frame = window();
  const QString value = QString::fromStdString(text);
  // The frame's status bar elements carry their ids as object names.
  if (auto* element = frame->findChild<QLabel*>(QString::number(kFirstStatusElement + pane))) {
    element->setText(value);
    // An immediate paint of one label paints everything of the window waiting to be
    // painted with it, the canvas included.
    if (paintNow) element->repaint();
    return;
  }
  if (auto* main = qobject_cast<QMainWindow*>(frame)) main->statusBar()->showMessage(value);
}

void CCorvaneView::ShowText(const char* text, int pane) {
  std::string copy = text ? text : "";
  if (QThread::currentThread() == thread()) {
    ShowStatusPane(pane, copy);
    return;
  }
  // A worker may hold the drawing lock while it reports, and a paint on this thread
  // may be waiting for that lock: the report is queued with its own copy of the text
  // and the worker goes on at once.
  QMetaObject::invokeMethod(this, [this, copy = std::move(copy), pane] { ShowStatusPane(pane, copy); },
                            Qt::QueuedConnection);
}

void CCorvaneView::ShowProgress(int position, int maximum) {
  auto show = [position, maximum] { SendToWindow(MessageWindow::MainFrame, WM_SET_PROGRESS, position, maximum); };
  if (QThread::currentThread() == thread()) {
    show();
  } else {
    QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
  }
}

void CCorvaneView::ShowDrillCountText(int count) {
  const std::string text = m_app.Params().GlobalPara.Info.ShowAllDrillsLength
                               ? platform::FormatC(res::LoadText(IDS_TOTAL_LENGTH).c_str(), m_fTotalLength)
                               : platform::FormatC(res::SelectLangText(res::InterfaceLanguage(), "孔数:%d",
                                                                       "Drills:%d", "孔數:%d"),
                                                   count);
  // The count follows a redisplay of the job whose paint is pending: painted at once,
  // the label would draw the whole job once more before that paint (about 4% of
  // opening a large board); with it, the operator sees the count and the job together.
  if (QThread::currentThread() == thread()) {
    ShowStatusPane(2, text, false);
  } else {
    ShowText(text.c_str(), 2);
  }
}

// ---- engine events

void CCorvaneView::OnMouseMove(GxEventHandle, GxEventHandle, GxEventHandle, double x, double y, int, int, int, int) {
  // The engine raises this inside its own message handling; when this thread already
  // holds the lock (a redraw that moved the pointer), the point is not stored.
  platform::Semaphore& lock = m_app.DrawingLock();
  if (!lock.Wait(0)) return;
  if (m_bCanvasReady) {
    m_job.state.fLastX = x;
    m_job.state.fLastY = y;
  }
  lock.Release();
  if (m_bCanvasReady) ShowStatusPane(0, platform::FormatC("DX:%2.3f DY:%2.3f", x, y));
}

void CCorvaneView::OnRButtonDown(GxEventHandle window, GxEventHandle, GxEventHandle, double, double, int, int, int px,
                                 int py) {
  if (!m_guards.CheckNotProcessing()) return;
  // On the roll machines a click in the preview window of the roll dialog is not ours.
  const int type = m_app.Params().DevicePara.Info.AxisCtrlMode;
  if ((type == 2 || type == 3) && window && window != m_app.LayerTable().Window()) return;
  if (!m_guards.CheckRight(310)) return;
  if (!m_editor || !m_doc.m_bJobLoaded) return;
  ShowContextMenu(px, py);
}

void CCorvaneView::ShowContextMenu(int clientX, int clientY) {
  GxEngineHandle model = m_job.ModelSpace();
  TCanvasMenuState state;
  state.selection = SelectionCount(model) != 0;
  if (!state.selection && !m_guards.CheckRight(310)) return;
  state.blockMode = m_job.BlockMode();
  state.locateModuleMode = m_job.state.bLocateModuleMode != 0;
  state.canUndo = m_editor->CanUndo();
  state.canRedo = m_editor->CanRedo();
  m_nContextMenuId = BuildCanvasMenu(state, &m_app.LayerTable(), m_menuItems);
  delete m_contextMenu;
  m_contextMenu = CreateMenu(m_menuItems, this, [this](int id) {
    // The menu closes before the command runs: commands may open boxes of their own.
    QMetaObject::invokeMethod(this, [this, id] { RunMenuCommand(id); }, Qt::QueuedConnection);
  });
  m_contextMenu->setObjectName(QString::number(m_nContextMenuId));
  // The event's point is in the engine window's own client area: the canvas, the view's
  // one child that is no window of its own, sits inside the view's frame.
  QWidget* canvas = this;
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow()) {
      canvas = child;
      break;
    }
  }
  m_contextMenu->popup(canvas->mapToGlobal(QPoint(clientX + 50, clientY)));
}

QMenu* CCorvaneView::ContextMenu() const { return m_contextMenu; }

void CCorvaneView::contextMenuEvent(QContextMenuEvent* event) {
  // A right click on the canvas has its own menu (the engine's right-button event).
  if (event->reason() == QContextMenuEvent::Mouse && m_contextMenu && m_contextMenu->isVisible()) {
    event->accept();
    return;
  }
  m_nContextMenuId = BuildEditMenu(m_menuItems);
  delete m_contextMenu;
  m_contextMenu = CreateMenu(m_menuItems, this, [](int) {});
  m_contextMenu->setObjectName(QString::number(m_nContextMenuId));
  m_contextMenu->popup(event->globalPos());
  event->accept();
}

int CCorvaneView::RunMenuCommand(int id) { return Dispatch(id) ? 1 : 0; }

void CCorvaneView::CheckDrawingCommand(int cursorX, int cursorY) {
  if (!m_drawingActive || !m_drawingActive()) return;
  const bool inside = cursorX > -kInsideMarginX && cursorX < width() + kInsideMarginX && cursorY > kRibbonHeight &&
                      cursorY < height() + kRibbonHeight;
  if (inside) return;
  if (GxEngineHandle engineWindow = m_app.LayerTable().Window()) {
    if (GxEngineHandle command = gxPropGetHandle(engineWindow, kEngineCurrentCommand)) gxCmdExit(command);
  }
  gxEventReturnCode(1);
  if (m_clearDrawing) m_clearDrawing();
}

// ---- widget events

void CCorvaneView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  GxEngineHandle window = m_app.LayerTable().Window();
  if (!window) return;
  {
    CViewLockScope lock(m_app.DrawingLock());
    gxWndResize(window, 0, 0, width(), height());
  }
  PlaceOutputDialog();
}

void CCorvaneView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (!m_doc.m_bJobLoaded || !m_bCanvasReady) return;
  if (m_bSkipNextRedraw) {
    m_bSkipNextRedraw = false;
    return;
  }
  GxEngineHandle window = m_app.LayerTable().Window();
  if (!window) return;
  // A paint can arrive while this thread itself holds the lock (a redraw that paints
  // at once) or a worker holds it; the engine window paints itself then anyway.
  platform::Semaphore& lock = m_app.DrawingLock();
  if (!lock.Wait(0)) return;
  gxWndRedraw(window);
  lock.Release();
}

// ---- follow-ups of the data optimisation and view services

namespace {
std::atomic<int> g_dataCheckFlag{1};
std::atomic<int> g_pendingRotation{0};
}  // namespace

int CCorvaneView::DataCheckFlag() { return g_dataCheckFlag.load(); }
void CCorvaneView::SetDataCheckFlag(int flag) { g_dataCheckFlag.store(flag); }
int CCorvaneView::PendingRotationFlag() { return g_pendingRotation.load(); }
void CCorvaneView::SetPendingRotationFlag(int flag) { g_pendingRotation.store(flag); }

void CCorvaneView::PlaceOutputDialog() {
  QWidget* output = m_dialogs.Find("COutputDialog");
  if (!output) return;
  // Its own size, clamped so that it never reaches left of or above the view.
  const QRect view(mapToGlobal(QPoint(0, 0)), size());
  const int w = std::min(output->width(), view.width());
  const int h = std::min(output->height(), view.height());
  output->setGeometry(view.right() + 1 - w, view.bottom() + 1 - h, w, h);
}

void CCorvaneView::RefreshAfterOptimisation() {
  const CParaStore& params = m_app.Params();
  const TGlobalParaInfo& global = params.GlobalPara.Info;
  const TCoilAutoProcInfo& coil = params.CoilAutoProc.Info;
  const int onTheFly = params.FlyCutPara.Info.UseOnTheFly;
  if (global.AutoSplitBlock) {
    DataOptimisationProgress().SetText(
        res::SelectLangText(res::InterfaceLanguage(), "自动分块...", "Auto splitting blocks...", "自動分塊..."));
    // The split holds this thread: the window shows its text now, not at its next tick.
    auto* progress = dynamic_cast<CProgressDataOptDlg*>(m_dialogs.Find("CProgressDataOptDlg"));
    if (progress && progress->isVisible()) {
      progress->OnTimer();
      progress->repaint();
    }
    RotateQuarterIfAsked();
    SplitJobIntoBlocks(m_job);
    // The split's own questions and the check's result come without the window.
    ShowOptimisationProgress(false);
  } else {
    const int type = params.DevicePara.Info.AxisCtrlMode;
    if ((type == 2 || type == 3) && params.DevicePara.Info.SupportFlyCut && params.DevicePara.Info.FlyCutType == 1 &&
        onTheFly && coil.Rotate) {
      RotateJobCommand(m_job, 90);
    }
    if (global.DataZeroPos && !m_guards.IsProcessing()) {
      SelectAllDrills();
      SetOriginByDataZeroPos();
    }
  }
  ShowLocalLocation();
  DataOptimisationProgress().stage = kOptimisationDone;
  if (DataCheckFlag() == 0) {
    const std::string text = res::LoadText(IDS_DATA_CHECK_PROBLEM);
    CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", text.c_str());
    m_prompts.Message(text, IPromptService::IconWarning);
  }
  if (PendingRotationFlag()) {
    SetPendingRotationFlag(0);
    if (coil.Rotate && !onTheFly && (global.UseAutoProcess || !global.AutoSplitBlock)) RotateJobCommand(m_job, 90);
  }
  if (params.Settings.Info.DataCompare && DataCheckFlag() == 0) ShowCompareResultDialog();
  SetDataCheckFlag(1);
}

void CCorvaneView::TakeSplitCheck(int passed, GxCompareResult* result) {
  if (!passed) SetDataCheckFlag(0);
  if (auto* dialog = dynamic_cast<CDataCompareResultDlg*>(m_dialogs.Find("CDataCompareResultDlg"))) {
    dialog->SetResult(result, passed);
  } else {
    gxBlockCompareResultRelease(result);
  }
}

int CCorvaneView::OpenJobFile(const std::string& path) {
  int opened = 0;
  if (m_openDocument) {
    m_openDocument(path);
    opened = 1;
  } else {
    opened = m_doc.OnOpenDocument(path);
    if (m_doc.m_strPendingDrawing.empty()) OnInitialUpdate();
  }
  // The reload finishes on the loading worker and this thread: its events run meanwhile.
  for (int wait = 0; wait < 27 && !m_doc.m_strPendingDrawing.empty(); ++wait) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200 && !m_doc.m_strPendingDrawing.empty()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
  }
  return opened;
}

void CCorvaneView::RefreshAfterImport() {
  const CParaStore& params = m_app.Params();
  int count = 0;
  {
    CViewLockScope lock(m_app.DrawingLock());
    count = RedisplayImageDrills(m_doc.m_jobData);
  }
  const bool lineMode = params.DevicePara.Info.DoubleAdgMode || params.DevicePara.Info.DoubleCutContourNewWindow;
  if (lineMode && params.CoilAutoProc.Info.Rotate && !params.GlobalPara.Info.AutoSplitBlock) RotateJobCommand(m_job, 90);
  {
    CViewLockScope lock(m_app.DrawingLock());
    UnselectAndRedraw(m_app.LayerTable().Window(), m_app.LayerTable().ModelSpace(), 1);
  }
  m_bCanvasReady = true;
  ShowDrillCountText(count);
}

void CCorvaneView::RefreshProductionDialogs() {
  auto refresh = [](QWidget* dialog) {
    if (auto* line = dynamic_cast<CAutoStandardCutDlg*>(dialog)) line->ReloadArrayParameters();
  };
  // An open array run (the panel is in array mode while it is shown) takes the pitch
  // and counts of the control parameters again.
  if (auto* array = dynamic_cast<CArrayProcess*>(m_dialogs.Find("CArrayProcess")); array && array->isVisible())
    array->ReloadArrayParameters();
  const CParaStore& params = m_app.Params();
  switch (params.DevicePara.Info.AxisCtrlMode.Get()) {
    case 1:
      if (auto* line = dynamic_cast<CDpaParaDlg*>(m_dialogs.Find("CDpaParaDlg"))) {
        // With one job file for both platforms the job's array becomes the line's own
        // (saved); with two files each platform's job brings its array when it is loaded.
        if (params.DpaPara.Info.UseDoubleFiles) line->ReloadArraySettings();
        else line->OnBtnSave();
      }
      break;
    case 0:
      if (params.GlobalPara.Info.UseAutoStardardCut) refresh(m_dialogs.Find("CAutoStandardCutDlg"));
      break;
    case 5: refresh(m_dialogs.Find("CAutoStandardCutDlg2")); break;
    default: break;
  }
}

bool CCorvaneView::RefreshReelDialog(double sectionLength, int sectionCount, const double* table, int size) {
  auto* reel = dynamic_cast<CCapParaDlg*>(m_dialogs.Find("CCapParaDlg"));
  if (!reel) return false;
  reel->ShowJobSections(sectionLength, sectionCount, std::vector<double>(table, table + std::max(size, 0)));
  return true;
}

void CCorvaneView::OnJobFileRead() {
  // The layer window adopts the job's layer file into the program's table (and as the
  // default set); the job-level values of the table become the current settings.
  if (auto* layers = dynamic_cast<CLayerParaDlg*>(m_dialogs.Find("CLayerParaDlg"))) {
    layers->TakeOverJobParameters();
    CopyJobArraySettings(m_app.LayerParaTable(), m_app.Params());
    if (auto* line = dynamic_cast<CDpaParaDlg*>(m_dialogs.Find("CDpaParaDlg"))) line->ReloadArraySettings();
  }
  RefreshProductionDialogs();
}

void CopyJobArraySettings(const CLayerParaTable& job, CParaStore& params) {
  TControlParaInfo& c = params.ControlPara.Info;
  c.ArrayOffsetX = job.ArrayOffsetX;
  c.ArrayOffsetY = job.ArrayOffsetY;
  c.NumberX = job.NumberX;
  c.NumberY = job.NumberY;
  c.UseOffset = job.UseOffset;
  c.BoardWidth = job.BoardWidth;
  TDpaParaInfo& d = params.DpaPara.Info;
  d.Platform1LoadPosAbsX = job.Platform1LoadPosAbsX;
  d.Platform1LoadPosAbsY = job.Platform1LoadPosAbsY;
  d.Platform1UnloadPosAbsX = job.Platform1UnloadPosAbsX;
  d.Platform1UnloadPosAbsY = job.Platform1UnloadPosAbsY;
  d.Platform1LocNearPosAbsX = job.Platform1LocNearPosAbsX;
  d.Platform1LocNearPosAbsY = job.Platform1LocNearPosAbsY;
  d.Platform2LoadPosAbsX = job.Platform2LoadPosAbsX;
  d.Platform2LoadPosAbsY = job.Platform2LoadPosAbsY;
  d.Platform2UnloadPosAbsX = job.Platform2UnloadPosAbsX;
  d.Platform2UnloadPosAbsY = job.Platform2UnloadPosAbsY;
  d.Platform2LocNearPosAbsX = job.Platform2LocNearPosAbsX;
  d.Platform2LocNearPosAbsY = job.Platform2LocNearPosAbsY;
  // Every block's offset comes from the job; those beyond what its file holds are the
  // table's as this session left them.
  static_assert(std::tuple_size_v<decltype(c.ArrayBlockOffsetX)> == CLayerParaTable::kBlockOffsets);
  for (size_t i = 0; i < static_cast<size_t>(CLayerParaTable::kBlockOffsets); ++i) {
    c.ArrayBlockOffsetX[i] = job.m_blockOffsetX[i];
    c.ArrayBlockOffsetY[i] = job.m_blockOffsetY[i];
    c.ArrayBlockOffsetX2[i] = job.m_blockOffsetX2[i];
    c.ArrayBlockOffsetY2[i] = job.m_blockOffsetY2[i];
  }
}

void CCorvaneView::ShowPlatformDialog() { m_dialogs.Launch("CPlatformDialog", 425, false); }

void CCorvaneView::ShowCompareResultDialog() {
  QWidget* dialog = m_dialogs.Launch("CDataCompareResultDlg", IDD_DATA_COMPARE_RESULT, false);
  if (auto* refreshable = dynamic_cast<IRefreshableDialog*>(dialog)) refreshable->Refresh();
}

