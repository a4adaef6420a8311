#include "app/shell/geometry_tools.h"

#include <memory>

#include "app/editing/cad_bridge.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/code_marks.h"
#include "app/editing/dialogs/code_para_dialog.h"
#include "app/editing/dialogs/geometry_dialogs.h"
#include "app/editing/editor.h"
#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/motion/vision_device.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_texts.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/editing_dialogs.h"
#include "app/shell/job_context.h"
#include "app/shell/manual_split_dialog.h"
#include "app/shell/prompt_service.h"
#include "engine/api/vextral64.h"
#include "platform/core/text.h"

namespace {

// The code window as the program shows it: a platform switch puts the new
// platform's marking position into its fields.
class CProgramCodeParaDlg : public editing::CCodeParaDlg, public ICodePositionView {
 public:
  using editing::CCodeParaDlg::CCodeParaDlg;
  void ShowCodePosition(double x, double y) override { ShowMarkPosition(x, y); }
};

constexpr int kDrawTemplate = 494, kFillTemplate = 402, kBreakTemplate = 617, kOffsetTemplate = 259,
              kReduceTemplate = 485, kCodeTemplate = 602, kManualSplitDlgTemplate = 541, kArrayOffsetTemplate = 515;
constexpr int kGeometryTemplates[] = {kDrawTemplate, kFillTemplate,   kBreakTemplate,      kOffsetTemplate,
                                      kReduceTemplate, kCodeTemplate, kArrayOffsetTemplate};
constexpr int kPanelReset = 1031;
constexpr double kDrawnShapePitch = 0.02;

std::unique_ptr<TCodeMarkLinks>& CodeLinks() {
  static std::unique_ptr<TCodeMarkLinks> links;
  return links;
}

}  // namespace

TJobTools ProgramJobTools(CCorvaneApp& app, CCorvaneDoc& doc, CCorvaneView& view, IPromptService& prompts) {
  TJobTools t;
  t.pJob = &doc.m_jobData;
  t.pLayers = &app.LayerTable();
  t.pContourMaker = &app;
  t.pEditor = view.Editor();
  t.hWindow = app.LayerTable().Window();
  t.newJob = [&app, &doc, &view] {
    doc.m_jobData.ClearMarkers();
    doc.m_jobData.Reset();
    app.Cutter().ClearBlocks();
    if (DVEditor* editor = view.Editor()) editor->ClearHistory();
    for (auto& list : doc.m_handleLists) list.Clear();
    app.LayerTable().NewDrawing();
    app.ResetLayerAssignment();
    view.RedrawClearedJob();
  };
  t.jobShown = [&doc, &view] {
    doc.m_bDrawingStarted = 1;
    doc.m_bJobLoaded = 1;
    CJobLock lock(view.JobContext());
    view.ShowWorkRange();
    view.ShowHeadMarkers();
  };
  // The tools that take the lock call nothing under it that takes it again.
  t.holdDrawing = [&view]() -> std::shared_ptr<void> { return std::make_shared<CJobLock>(view.JobContext()); };
  t.markModified = [&doc] { doc.m_bModified = 1; };
  t.notice = [&prompts](const std::string& text, int timeoutMs) {
    IPromptService::TPrompt p;
    p.text = text;
    p.caption = "Corvane";
    p.icon = IPromptService::IconWarning;
    p.buttons = IPromptService::ButtonsOk;
    p.timeoutMs = timeoutMs;
    prompts.Ask(p);
  };
  return t;
}

editing::TGeometryServices ProgramGeometryServices(CCorvaneApp& app, CCorvaneDoc& doc, CCorvaneView& view,
                                                   IPromptService& prompts) {
  editing::TGeometryServices s;
  s.base = ProgramEditingServices(app, doc, view, prompts, {});
  s.tools = [&app, &doc, &view, &prompts] { return ProgramJobTools(app, doc, view, prompts); };
  s.language = [&app] { return app.Params().Settings.Info.Language.Get(); };
  s.processLayers = [&app] {
    std::vector<std::pair<int, std::string>> layers;
    CAppLayerTable& table = app.LayerTable();
    for (int i = 0; i < table.Count(); ++i)
      if (const TProcessLayer* layer = table.ProcessLayerAt(i); layer && layer->bVisible == 1)
        layers.emplace_back(layer->nId, layer->strName);
    return layers;
  };
  s.blockWindow = [&app] {
    const auto& d = app.Params().DevicePara.Info;
    return TBlockWindow{d.MaxBlockWidth.Get(), d.MaxBlockHeight.Get()};
  };
  s.cameraScale = [&app] {
    const auto& d = app.Params().DevicePara.Info;
    return TCameraScale{d.ImageWidth.Get(), d.ImageHeight.Get(), d.Kcr.Get()};
  };
  s.cameraOutline = [&app](double* xs, double* ys, double* count) {
    XIIR* vision = app.Cutter().Vision();
    if (!vision) return false;
    std::vector<double> unused(kCameraOutlinePoints, 0);
    return vision->GetSegmentPoint(xs, ys, count, unused.data()) != 0;
  };
  s.completeCutShape = [&view] { CompleteCutShape(view); };
  s.markImagePosition = [&app]() -> std::optional<TPoint2d> {
    XIIR* vision = app.Cutter().Vision();
    double x = 0, y = 0, third = 0;
    if (!vision || !vision->GetResultCount() || !vision->GetAverageResult(&x, &y, &third)) return std::nullopt;
    return TPoint2d{x, y};
  };
  s.stagePosition = [&app] {
    double x = 0, y = 0;
    app.Cutter().GetPlatformPosition(&x, &y);
    return TPoint2d{x, y};
  };
  // The job's array pitch lives in the control parameters (kept with the job in its
  // companion file); the open array run takes it from there.
  s.setArrayPitch = [&app, &view](double x, double y) {
    app.Params().ControlPara.Info.ArrayOffsetX = x;
    app.Params().ControlPara.Info.ArrayOffsetY = y;
    view.RefreshProductionDialogs();
  };
  // A shown field-cut preview follows the moved contours; without one nothing is drawn
  // (a first preview would move the camera to the cursor point).
  s.redrawPreview = [&view] {
    if (view.Preview().AnchorFlag() != 0) view.PreviewFieldCuts();
  };
  s.reselect = [&app](const std::vector<Handle(DVDrill)>& drills) {
    GxEngineHandle window = app.LayerTable().Window();
    GxEngineHandle block = ShownBlock(window);
    if (!block) return;
    for (const Handle(DVDrill)& d : drills)
      if (d->m_hEntity) gxBlockSelectEnt(block, d->m_hEntity, 1);
    gxWndRedraw(window);
  };
  return s;
}

TCodeMarkLinks* ProgramCodeMarkLinks() { return CodeLinks().get(); }

void InstallGeometryDialogs(CDialogRegistry& registry, CCorvaneApp& app, CCorvaneDoc& doc, CCorvaneView& view,
                            IPromptService& prompts, TCodeMarkHooks hooks) {
  const editing::TGeometryServices services = ProgramGeometryServices(app, doc, view, prompts);
  registry.Register(kDrawTemplate, [services](QWidget* parent) -> QWidget* { return new editing::CDrawDlg(services, parent); });
  registry.Register(kFillTemplate,
                    [services](QWidget* parent) -> QWidget* { return new editing::CFillDialog(services, parent); });
  registry.Register(kBreakTemplate,
                    [services](QWidget* parent) -> QWidget* { return new editing::CBreakDrillDlg(services, parent); });
  registry.Register(kOffsetTemplate,
                    [services](QWidget* parent) -> QWidget* { return new editing::CDataOffsetDlg(services, parent); });
  registry.Register(kReduceTemplate,
                    [services](QWidget* parent) -> QWidget* { return new editing::CReduceExpandDlg(services, parent); });
  editing::SetArrayOffsetServices(services);
  // The array window's "偏移测量" asks the registry for the offset measurement.
  registry.Register(kArrayOffsetTemplate,
                    [](QWidget* parent) -> QWidget* { return editing::CreateArrayOffsetDialog(parent); });

  // The code marks: the bridge makes them for the main frame's message and the code window.
  auto& links = CodeLinks();
  links = std::make_unique<TCodeMarkLinks>();
  links->para = &app.Params().QRCodePara.Info;
  links->tools = ProgramJobTools(app, doc, view, prompts);
  links->logRow = hooks.logRow;
  links->drawFieldBorder = [&view] {
    // The square takes the drawing lock itself.
    view.AddReferenceSquare();
    return TBoundRect{40, 40, -40, -40};
  };
  links->resetPanel = [panel = hooks.panelCommand] {
    if (panel) panel(kPanelReset);
  };
  links->jobBuilt = [&view] {
    CJobLock lock(view.JobContext());
    view.ShowWorkRange();
  };
  // The code job stays on screen a moment before the caller goes on; the window keeps
  // handling its events meanwhile.
  links->wait = [&app](int ms) { app.Cutter().WaitWithMessages(static_cast<uint32_t>(ms)); };

  editing::TCodeServices code;
  code.base = services.base;
  code.para = &app.Params().QRCodePara;
  code.links = links.get();
  code.fontNames = [] {
    std::vector<std::string> names;
    for (GXHANDLE f = gxFontGetFirst(); f; f = gxFontGetNext(f))
      if (const char16_t* n = gxPropGetStr(f, 602)) names.push_back(platform::Utf16ToUtf8Lossy(n));
    return names;
  };
  code.platform = [&app] { return app.Cutter().CurrentPlatform(); };
  // The mark position is a job position: the platform's position plus its work origin.
  const auto origin = [&app](double& ox, double& oy) {
    ox = oy = 0;
    DVCutter& cutter = app.Cutter();
    // The controller that serves the platform (the second one on machine types 6 and 8).
    XIMCC* mcc = cutter.ServingMcc();
    if (!mcc) return;
    if (cutter.CurrentPlatform() == 2)
      mcc->GetOrigin2(&ox, &oy);
    else
      mcc->GetOrigin1(&ox, &oy);
  };
  code.platformPosition = [&app, origin] {
    double x = 0, y = 0, ox = 0, oy = 0;
    app.Cutter().GetPlatformPosition(&x, &y);
    origin(ox, oy);
    return TPoint2d{ox + x, oy + y};
  };
  code.movePlatform = [&app, origin](double x, double y) {
    double ox = 0, oy = 0;
    origin(ox, oy);
    app.Cutter().MovePlatform(x - ox, y - oy);
  };
  code.showLog = [showLog = hooks.showLog, &view] {
    if (showLog) showLog(&view);
  };
  code.prepareBlocks = [&doc, control = hooks.control] {
    ForEachJobDrill(doc.m_jobData, [](const Handle(DVDrill)& d) { d->m_bMarked = 1; });
    CProcessControl* panel = control ? control() : nullptr;
    if (!panel) return 0;
    int count = 0;
    bool outOfRange = false;
    if (!panel->BuildProcessBlocks(&count, &outOfRange)) return count > 0 ? 0 : 2;
    return count > 0 ? 1 : 2;
  };
  code.noContourQuestion = process_text::Text(process_text::kSelectDrills);
  code.anyMarked = [&doc] {
    bool any = false;
    ForEachJobDrill(doc.m_jobData, [&any](const Handle(DVDrill)& d) { any = any || d->m_bMarked; });
    return any;
  };
  // The worker reaches the panel and the frame only by sent messages: the panel's start
  // step (layer parameters, the heads' laser on) before each pass, its end step and the
  // status texts after the run.
  code.prepareRun = [] { return SendToWindow(MessageWindow::ProcessPanel, WM_MARKING_RUN, 1) == 1; };
  code.processBlocks = [&app](CThreadRunner* runner) { return app.Cutter().ProcessBlocks(runner); };
  code.runFinished = [](const std::string&) {
    const std::string done = process_text::Text(process_text::kCutDone);
    SendToWindow(MessageWindow::MainFrame, WM_SET_STATUS_TEXT, 0, reinterpret_cast<int64_t>(done.c_str()));
    SendToWindow(MessageWindow::MainFrame, WM_SET_PROGRESS, static_cast<uint64_t>(-1), 0);
    SendToWindow(MessageWindow::MainFrame, WM_SET_STATUS_TEXT, 2, reinterpret_cast<int64_t>("No Drill"));
    SendToWindow(MessageWindow::ProcessPanel, WM_MARKING_RUN, 0);
  };
  code.markingRunning = [&app](bool on) {
    if (on)
      app.CodeMarkEvent().Set();
    else
      app.CodeMarkEvent().Reset();
  };
  registry.Register(kCodeTemplate, [code](QWidget* parent) -> QWidget* { return new CProgramCodeParaDlg(code, parent); });
}

void UninstallGeometryDialogs(CDialogRegistry& registry) {
  for (int id : kGeometryTemplates) registry.Unregister(id);
  editing::SetArrayOffsetServices({});
  CodeLinks().reset();
}

namespace {

struct TDrawnShapeWindows {
  editing::CFillDialog* fill = nullptr;
  CManualSplitBlockDlg* split = nullptr;
};

TDrawnShapeWindows DrawnShapeWindows(CCorvaneView& view) {
  return {dynamic_cast<editing::CFillDialog*>(view.Dialogs().Get("CFillDialog", kFillTemplate)),
          dynamic_cast<CManualSplitBlockDlg*>(view.Dialogs().Get("CManualSplitBlockDlg", kManualSplitDlgTemplate))};
}

}  // namespace

bool CompleteCutShape(CCorvaneView& view) {
  const TDrawnShapeWindows w = DrawnShapeWindows(view);
  if (!w.fill || !w.split) return false;
  view.SelectAllDrills();
  // The camera shape is hatched with what the fill window shows: the operator's pitch
  // stays for this fill and the next.
  w.fill->RunFill(1);
  view.SelectAllDrills();
  w.split->OnAddSelection();
  return true;
}

bool FillAndSplitDrawn(CCorvaneView& view) {
  const TDrawnShapeWindows w = DrawnShapeWindows(view);
  if (!w.fill || !w.split) return false;
  view.SelectAllDrills();
  // A shape drawn on the canvas is always hatched at 0.02 mm.
  w.fill->SetScanPitch(kDrawnShapePitch);
  w.fill->RunFill(1);
  view.SelectAllDrills();
  w.split->OnOneKeySplit();
  return true;
}
