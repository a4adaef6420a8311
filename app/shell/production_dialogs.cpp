#include "app/shell/production_dialogs.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/cam/drill.h"
#include "app/cam/engine_link.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/editor.h"
#include "app/executor/cutter.h"
#include "app/factory/mes_parameter_dialog.h"
#include "app/lines/dual_line_dialog.h"
#include "app/lines/dual_line_locator.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/array_process_dialog.h"
#include "app/process/auto_line_dialog.h"
#include "app/process/block_select_ctrl.h"
#include "app/process/cover_plate_dialog.h"
#include "app/process/high_low_dialog.h"
#include "app/process/platform_clean.h"
#include "app/process/platform_clean_dialog.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/production_modes.h"
#include "app/process/progress_dialog.h"
#include "app/process/robot_arm.h"
#include "app/process/start_block_dialog.h"
#include "app/res/string_table.h"
#include "app/res/view_commands.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_process_host.h"
#include "app/shell/job_locate_modules.h"
#include "app/shell/line_database_link.h"
#include "app/shell/main_frame.h"
#include "app/shell/mes_settings_link.h"
#include "app/shell/prompt_service.h"
#include "app/shell/prompt_windows.h"
#include "app/vision/locator.h"
#include "engine/api/vextral64.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"

namespace {

constexpr int kPitchMeasureDialog = 515;
constexpr int kPanelStart = 1940;
constexpr int kArrayPauseButton = 1378;
constexpr int kLocalLocateCheck = 1527;

// The hub's hardware buttons reach the array window while one exists.
class CArrayRunLink : public IFrameArrayRun {
 public:
  void Set(CArrayProcess* dialog) { m_dialog = dialog; }
  /// Whether the panel is in array mode; the hub's hardware buttons and loaded
  /// platforms go to the panel and the other lines otherwise.
  std::function<bool()> arrayMode;
  bool DrivesPanel() const override { return m_dialog && (!arrayMode || arrayMode()); }
  bool IsRunning() const override { return m_dialog && m_dialog->Run().IsRunning(); }
  void StartFromHardware() override {
    if (!m_dialog) return;
    m_dialog->GridCtrl().Grid().ResetColours();
    m_dialog->GridCtrl().update();
    m_dialog->OnBtnStart();
  }
  void HoldForPause() override {
    if (!m_dialog) return;
    if (m_dialog->Run().IsRunning()) {
      m_dialog->OnBtnPause();
    } else if (auto* pause = m_dialog->findChild<QWidget*>(QString::number(kArrayPauseButton))) {
      // An idle array run keeps its pause button usable.
      pause->setEnabled(true);
    }
  }
  void PauseCommand() override {
    if (m_dialog) m_dialog->OnBtnPause();
  }
  void ContinueCommand() override {
    if (m_dialog) m_dialog->OnBtnContinue();
  }

 private:
  QPointer<CArrayProcess> m_dialog;
};

// The job thread unmarks what it cut; the executor's blocks of the last job still
// hold those contours, and the next element must cut them again.
void RemarkExecutorDrills(CCorvaneApp& app) {
  std::vector<Handle(DVDrill)> drills;
  for (const shared_ptr_s<DVBlock>& block : app.Cutter().Blocks()) {
    if (!block) continue;
    for (const Handle(GxEntity)& entity : block->m_seqDrill) {
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(entity);
      if (!drill.IsNull()) drills.push_back(drill);
    }
  }
  app.DrawingLock().Wait();
  for (const Handle(DVDrill)& d : drills) {
    const bool gone = !d->m_hEntity || gxPropGetBool(d->m_hEntity, GXP_ENT_ERASED) ||
                      gxPropGetBool(d->m_hEntity, GXP_ENT_HIDDEN);
    if (gone) {
      d->m_bMarked = 0;
      continue;
    }
    d->m_bMarked = 1;
    d->m_nColor = 6;
    d->ApplyEngineStyle();
  }
  if (GxEngineHandle model = app.LayerTable().ModelSpace()) {
    gxBlockUnselect(model);
    gxBlockUpdate(model, 0, nullptr);
  }
  if (GxEngineHandle window = app.LayerTable().Window()) gxWndRedraw(window);
  app.DrawingLock().Release();
}

// A line opens its next job while it runs: the open refuses a busy program only while
// the layer file of the last job is pending, and the line's job is not asked about
// unsaved changes, so both flags are cleared first.
void OpenLineJob(CCorvaneDoc& doc, const std::function<void(const std::string&)>& open, const std::string& path) {
  doc.m_bJobLoaded = 0;
  doc.m_bLayerFilePending = 0;
  if (open) open(path);
}

}  // namespace

// The module-locating steps the dual line and the array run share: the panel's
// local-locate box, clearing the cut marks, a fresh mark list and one module's drills.
template <typename Services>
void InstallModuleLocating(Services& s, const TProductionDialogContext& c) {
  CCorvaneApp* app = c.app;
  CMainFrame* frame = c.frame;
  s.moduleLocateMode = [app] { return app->Locator().m_bLocalLocateBox != 0; };
  s.clearCutMarks = [frame] {
    if (frame && frame->ProcessHost()) frame->ProcessHost()->MarkNoneForCut();
  };
  s.resetMarkList = [frame] {
    if (frame) frame->HandleMessage({WM_RESET_MARK_LIST, 0, 0});
  };
  s.selectModuleDrills = [view = c.view](int module) {
    if (view) SelectModuleDrills(view->JobContext(), module);
  };
  s.moduleCount = [doc = c.doc] { return doc->m_jobData.m_blockData.m_seqLocateModules.Length(); };
}

void InstallProductionDialogs(CDialogRegistry& registry, const TProductionDialogContext& context) {
  TProductionDialogContext c = context;
  auto link = std::make_shared<CArrayRunLink>();
  if (c.frame) {
    link->arrayMode = [frame = QPointer<CMainFrame>(c.frame)] {
      return frame && frame->Control() && frame->Control()->ArrayMode();
    };
  }
  if (c.frame && c.frame->Hub()) c.frame->Hub()->SetArrayRun(link.get());
  if (c.view && c.frame) {
    CMainFrame* frame = c.frame;
    CCorvaneApp* app = c.app;
    c.view->SetArrayModeHook(
        [frame] {
          if (CProcessControl* control = frame->Control()) control->SetArrayMode(true);
        },
        [frame, app] {
          CProcessDialog* panel = frame->Panel();
          if (!panel) return;
          panel->SetCommandsEnabled(false);
          // The operator's level keeps the jog and the zero buttons off.
          if (app->Params().Settings.Info.OperationMode == 3) return;
          panel->EnableJogControls(true);
          panel->EnableZeroButtons();
        });
  }
  // The high/low run's window: made once as the panel's child on its button 1377 and
  // shown again later; the panel owns it.
  if (CFrameProcessHost* host = c.frame ? c.frame->ProcessHost() : nullptr) {
    host->openHighLowDialog = [c, dialog = QPointer<CHighAndLowMirrorDlg>()]() mutable {
      CCorvaneApp& app = *c.app;
      if (!app.Params().DevicePara.Info.HighAndLowPowerMirror) return false;
      if (!dialog) {
        THighLowRunServices s;
        s.params = &app.Params();
        s.cutter = &app.Cutter();
        s.panel = c.frame->Control();
        s.prompts = c.prompts;
        s.pauseGate = &app.PauseEvent();
        s.programDir = app.ProgramDir().string();
        dialog = new CHighAndLowMirrorDlg(s, c.modes, c.frame->Panel());
        dialog->setWindowFlag(Qt::Window);
      }
      dialog->show();
      dialog->raise();
      return true;
    };
  }
  // The automated lines: 505 on the single-platform machine (1950 with
  // UseAutoStardardCut), 567 the conveyor line (1950 on machine type 5).
  for (const int templateId : {CAutoStandardCutDlg::kStandardLine, CAutoStandardCutDlg::kConveyorLine})
  registry.Register(templateId, [c, templateId](QWidget* parent) -> QWidget* {
    CCorvaneApp& app = *c.app;
    TAutoLineServices s;
    s.run.params = &app.Params();
    s.run.cutter = &app.Cutter();
    s.run.panel = c.frame ? c.frame->Control() : nullptr;
    s.run.prompts = c.prompts;
    s.run.pauseGate = &app.PauseEvent();
    s.modes = c.modes;
    s.exchangeFile = platform::MapPath("D:\\DataExchange\\ProcessFile.txt");
    s.jobFolder = platform::MapPath("D:\\cvn文件");
    CCorvaneDoc* doc = c.doc;
    s.openJob = [doc, open = c.openDocument](const std::filesystem::path& path) {
      OpenLineJob(*doc, open, path.string());
    };
    s.remarkDrills = [&app] { RemarkExecutorDrills(app); };
    // Local-block locating runs each locate module of an element with its own marks.
    InstallModuleLocating(s, c);
    // The MES settings window is the run dialog's own, made hidden with it below; its
    // button shows and activates that one window, with whatever was typed into it.
    s.showMes = [](QWidget* owner) {
      QWidget* mes = owner ? owner->findChild<QWidget*>(QString::number(mes_ids::kDialog), Qt::FindDirectChildrenOnly)
                           : nullptr;
      if (!mes) return;
      mes->show();
      mes->raise();
      mes->activateWindow();
    };
    CMainFrame* frame = c.frame;
    s.jogStepMm = [frame] { return frame && frame->Panel() ? frame->Panel()->JogStepMm() : 0.0; };
    s.continuousJog = [frame] { return frame && frame->Control() && frame->Control()->ContinuousJog(); };
    // s.startProgram stays empty: the panel starts the PLC program and ends it with itself.
    s.programDir = app.ProgramDir();
    s.selectAllForCut = [frame] {
      CFrameProcessHost* host = frame ? frame->ProcessHost() : nullptr;
      return host ? host->SelectAllForCut() : 0;
    };
    s.applyLayerParameters = [&app] { app.Cutter().SetCutParameters(app.LayerParaTable().m_layers); };
    s.hardwareNumber = app.Cutter().Factory() ? app.Cutter().Factory()->HardwareNumber() : 0;
    s.curtainBypass = c.curtainBypass;
    auto* dialog = new CAutoStandardCutDlg(s, parent, templateId);
    dialog->setWindowFlag(Qt::Window);
    AttachMesSettings(dialog, nullptr, false);
    return dialog;
  });
  // The frame's platform-cleaning message cleans a platform without showing a window;
  // the cleaning settings window (3337) shares its worker, so one cleaning runs at a time.
  // Until the dual-platform line's window is there, its load-position commands are
  // stood in for by moves of both platforms to their load positions.
  {
    CCorvaneApp& app = *c.app;
    TPlatCleanServices s;
    s.params = &app.Params();
    s.cutter = &app.Cutter();
    // The stroke follows the drawn contours when the automatic length is on: every one
    // of the shown block is selected in the view (the block borders are not) and the
    // selection's height taken, on the view's thread.
    s.drawingLength = [view = c.view] {
      if (!view) return 0.0;
      double length = 0;
      auto measure = [guarded = QPointer<CCorvaneView>(view), &length] {
        if (!guarded || !guarded->Editor()) return;
        guarded->SelectAllDrills();
        TBoundRect box;
        if (guarded->Editor()->GetSelectionRect(box)) length = box.fMaxY - box.fMinY;
      };
      if (QThread::currentThread() == view->thread()) measure();
      else QMetaObject::invokeMethod(view, measure, Qt::BlockingQueuedConnection);
      return length;
    };
    s.toLoadPositions = [&app, view = c.view] {
      // The dual-platform line's own load moves, while its window exists.
      if (auto* line = view ? dynamic_cast<CDpaParaDlg*>(view->Dialogs().Find("CDpaParaDlg")) : nullptr) {
        line->Line().MovePlat1ToLoad();
        line->Line().MovePlat2ToLoad();
        return;
      }
      XIMCC* mcc = app.Cutter().ServingMcc();
      if (!mcc) return;
      const TDeviceParaInfo& d = app.Params().DevicePara.Info;
      double ox = 0, oy = 0;
      mcc->GetOrigin1(&ox, &oy);
      mcc->MoveXY1(d.LoadPosAbsX - ox, d.LoadPosAbsY - oy);
      mcc->GetOrigin2(&ox, &oy);
      mcc->MoveXY2(d.LoadPosAbsX2 - ox, d.LoadPosAbsY2 - oy);
    };
    auto cleaning = std::make_shared<CPlatCleanRun>(s);
    if (c.frame && c.frame->Hub())
      c.frame->Hub()->Hooks().platformClean = [cleaning, prompts = c.prompts](int platform) {
        StartCleaningWorker(*cleaning, prompts, platform);
      };
    registry.Register(CPlatCleanDlg::kTemplate, [s, cleaning, prompts = c.prompts](QWidget* parent) -> QWidget* {
      auto* dialog = new CPlatCleanDlg(s, cleaning, prompts, parent);
      dialog->setWindowFlag(Qt::Window);
      return dialog;
    });
  }
  // The dual-platform line of the line window, while the window exists: a panel the
  // locator rejects clears its platform's pass flag there (the arm's hook below).
  auto dualLine = std::make_shared<std::atomic<CDualLine*>>(nullptr);
  // The dual-platform line's window (machine type 1): the view makes it hidden at start
  // and 1950 shows it; while it exists the panel's run commands reach its cycle.
  registry.Register(CDpaParaDlg::kTemplate, [c, dualLine](QWidget* parent) -> QWidget* {
    CCorvaneApp& app = *c.app;
    CMainFrame* frame = c.frame;
    TDpaDialogServices s;
    s.line.params = &app.Params();
    s.line.cutter = &app.Cutter();
    s.line.panel = frame ? frame->Control() : nullptr;
    s.line.prompts = c.prompts;
    s.line.locator = frame && frame->Control() ? &frame->Control()->Locator() : nullptr;
    // The camera axis locates each block through the program's mark locator.
    s.line.locate = MakeDualLineLocator(app.Locator(), app.Cutter());
    s.line.pauseGate = &app.PauseEvent();
    s.modes = c.modes;
    s.settingsPassword = c.settingsPassword;
    s.askPassword = [](QWidget* owner) { return AskSettingsPassword(owner); };
    CCorvaneDoc* doc = c.doc;
    s.openJob = [doc, open = c.openDocument](const std::string& path) { OpenLineJob(*doc, open, path); };
    s.remarkDrills = [&app] { RemarkExecutorDrills(app); };
    // Local-block locating runs each locate module of a block with its own marks.
    InstallModuleLocating(s, c);
    s.panelControl = [frame](int id) -> QWidget* {
      return frame && frame->Panel() ? frame->Panel()->Control(id) : nullptr;
    };
    s.platformChanged = [frame] {
      if (frame && frame->Control()) frame->Control()->HandleMessage({WM_PLATFORM_CHANGED, 0, 0});
    };
    s.drawingHeight = [frame] {
      TBoundRect box;
      if (!frame || !frame->ProcessHost() || !frame->ProcessHost()->JobBounds(box)) return 0.0;
      return box.fMaxY - box.fMinY;
    };
    s.openDatabase = [](QWidget* owner) { OpenLineDatabaseDialog(owner); };
    // Each window is made once, with the line window as parent, then shown again.
    auto showOnce = [](int templateId) {
      return [templateId, made = std::make_shared<QPointer<QWidget>>()](QWidget* owner) {
        if (!*made) *made = CDialogRegistry::Instance().Create(templateId, owner);
        if (QWidget* w = *made) {
          w->setWindowFlag(Qt::Window);
          w->show();
          w->raise();
          w->activateWindow();
        }
      };
    };
    s.openCleaning = showOnce(3337);
    s.openCoverPlate = showOnce(3330);
    s.openExIo = showOnce(470);
    // The robot-arm loader the program keeps (made below, before any window exists).
    CProductionModes* modes = c.modes;
    auto arm = [modes]() -> CMachanicalArm* { return modes ? modes->Arm() : nullptr; };
    s.line.arm.start = [arm] { return arm() && arm()->StartArm(); };
    s.line.arm.stop = [arm] {
      if (arm()) arm()->StopArm();
    };
    s.line.arm.running = [arm] { return arm() && arm()->Runner().IsRunning(); };
    s.line.arm.stopJogs = [arm] {
      if (arm()) arm()->StopArmJogs();
    };
    s.line.arm.moveAxis6 = [arm](double position) {
      if (arm()) arm()->MoveArmAxis(6, position);
    };
    // The camera-axis workers clean a platform between boards once the arm has taken
    // the panel off and before it puts the next one on.
    s.line.arm.busyOn = [arm](int platform) { return arm() && arm()->UnloadingPlatform(platform); };
    s.line.arm.cleanRequested = [arm](int platform) { return arm() && arm()->CleanRequested(platform); };
    s.line.arm.clearCleanRequest = [arm](int platform) {
      if (arm()) arm()->ClearCleanRequest(platform);
    };
    // The PLC's communication tool of the program folder; the panel ends it with itself.
    s.startPlcTool = [frame, prompts = c.prompts, programDir = app.ProgramDir()] {
      const std::filesystem::path tool = programDir / "PLC" / "PLC_ComSet.exe";
      std::error_code missing;
      const bool there = std::filesystem::is_regular_file(tool, missing);
      const bool started = there && frame && frame->Control() && frame->Control()->OutsidePrograms().Start(tool) > 0;
      if (!started && prompts)
        prompts->Message(
            (there ? res::SelectLangText(res::InterfaceLanguage(), "无法启动：", "Cannot start ", "無法啟動：")
                   : res::SelectLangText(res::InterfaceLanguage(), "找不到：", "Not found: ", "找不到：")) +
                tool.string(),
            IPromptService::IconWarning);
    };
    auto* dialog = new CDpaParaDlg(s, parent);
    dialog->setWindowFlag(Qt::Window);
    *dualLine = &dialog->Line();
    QObject::connect(dialog, &QObject::destroyed, [dualLine] { *dualLine = nullptr; });
    return dialog;
  });
  // The robot-arm loader of the dual-platform line: one per program, started and stopped
  // by the line; it tells the frame about loaded platforms and reaches the panel's
  // stop and pause on the window thread.
  if (c.modes) {
    CCorvaneApp& app = *c.app;
    TArmServices s;
    s.params = &app.Params();
    s.cutter = &app.Cutter();
    s.prompts = c.prompts;
    s.pauseGate = &app.PauseEvent();
    s.platformLoaded = [](int platform) {
      SendToWindow(MessageWindow::MainFrame, platform == 1 ? WM_PLAT1_LOADED : WM_PLAT2_LOADED, 0, 1);
    };
    s.safetyPause = [] { PostToWindow(MessageWindow::MainFrame, WM_SAFETY_PAUSE, 0, 0); };
    QPointer<CMainFrame> frame(c.frame);
    auto onPanel = [frame](void (CProcessControl::*command)()) {
      return [frame, command] {
        if (!frame) return;
        QMetaObject::invokeMethod(frame, [frame, command] {
          if (frame && frame->Control()) (frame->Control()->*command)();
        });
      };
    };
    s.stopLine = onPanel(&CProcessControl::OnBtnStop);
    s.pauseLine = onPanel(&CProcessControl::OnBtnPause);
    // The platforms' busy flags are the panel's: set when a platform starts processing,
    // cleared by the line when it has ended.
    CProcessControl* control = c.frame ? c.frame->Control() : nullptr;
    s.platformBusy = [control](int platform) {
      return control && (platform == 2 ? control->m_bPlat2Busy : control->m_bPlat1Busy) != 0;
    };
    auto made = std::make_shared<CMachanicalArm>(s);
    c.modes->SetArm(made);
    // A panel the locator could not locate goes to the reject position, and the line
    // takes it for a failed board: its platform is not cleaned after it (one flag for
    // both, the platform's pass flag).
    c.app->Locator().Panel().clearRobotArmState = [modes = c.modes, dualLine](int platform) {
      if (CDualLine* line = dualLine->load()) line->passFlag[platform == 2 ? 2 : 1] = 0;
      CMachanicalArm* arm = modes->Arm();
      if (!arm) return;
      TArmLineState& line = arm->Line();
      (platform == 2 ? line.plat2BoardOk : line.plat1BoardOk) = 0;
      (platform == 2 ? line.plat2UnloadOk : line.plat1UnloadOk) = 0;
    };
  }
  // The dual-platform line's cover-plate window and its start-block question.
  registry.Register(CPlateContrlDlg::kTemplate, [c](QWidget* parent) -> QWidget* {
    TCoverPlateServices s;
    s.params = &c.app->Params();
    s.cutter = &c.app->Cutter();
    s.prompts = c.prompts;
    auto* dialog = new CPlateContrlDlg(s, parent);
    dialog->setWindowFlag(Qt::Window);
    return dialog;
  });
  registry.Register(CDpaHaveCcdAxisStartCutDlg::kTemplate, [c](QWidget* parent) -> QWidget* {
    return new CDpaHaveCcdAxisStartCutDlg(c.app->Params().DpaPara, c.prompts, parent);
  });
  // The general progress window the view creates hidden at start.
  registry.Register(IDD_PROGRESS, [](QWidget* parent) -> QWidget* { return new CProgressDialog(parent); });
  registry.Register(IDD_ARRAY_PROCESS, [c, link](QWidget* parent) -> QWidget* {
    CCorvaneApp& app = *c.app;
    CMainFrame* frame = c.frame;
    TArrayDialogServices s;
    s.run.params = &app.Params();
    s.run.cutter = &app.Cutter();
    s.run.panel = frame ? frame->Control() : nullptr;
    s.run.prompts = c.prompts;
    s.run.pauseGate = &app.PauseEvent();
    s.modes = c.modes;
    s.settingsPassword = c.settingsPassword;
    s.askPassword = [](QWidget* owner) { return AskSettingsPassword(owner); };
    // The job thread unmarks what it cut; the executor's blocks of the element's job
    // still hold those contours, and the next element must cut them again.
    s.remarkDrills = [&app] { RemarkExecutorDrills(app); };
    // Local-block locating runs each locate module of an element with its own marks.
    InstallModuleLocating(s, c);
    s.leaveArrayMode = [frame, &app, doc = c.doc] {
      CProcessDialog* panel = frame ? frame->Panel() : nullptr;
      // A job split with local locate modules gets its local-location box back, which a
      // recognition of the run may have left disabled.
      if (panel && doc && doc->m_jobData.m_blockData.m_bLocalModule) {
        app.Locator().SetLocalLocateEnabled(1);
        if (QWidget* local = panel->Control(kLocalLocateCheck)) local->setEnabled(true);
      }
      CProcessControl* control = frame ? frame->Control() : nullptr;
      if (control) control->SetArrayMode(false);
      // Nothing the array marked stays marked for the panel's next run.
      if (frame && frame->ProcessHost()) frame->ProcessHost()->MarkNoneForCut();
      if (!panel) return;
      if (app.Params().Settings.Info.OperationMode == 3) {
        if (QWidget* start = panel->Control(kPanelStart)) start->setEnabled(true);
      } else {
        panel->SetCommandsEnabled(true);
      }
    };
    s.openPitchDialog = [pitch = QPointer<QWidget>()](QWidget* owner) mutable {
      if (!pitch) pitch = CDialogRegistry::Instance().Create(kPitchMeasureDialog, owner);
      if (!pitch) return;
      pitch->setWindowFlag(Qt::Window);
      pitch->show();
      pitch->raise();
    };
    auto* dialog = new CArrayProcess(s, parent);
    dialog->setWindowFlag(Qt::Window);
    link->Set(dialog);
    return dialog;
  });
}
