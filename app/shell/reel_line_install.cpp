/*
 * Connects the reel line's task manager to the shell through callbacks and registers the dialogs
 * that go with it. InstallReelLine first fills a set of services, then builds one CCapTaskMgr from
 * it, and last gives a raw pointer to that manager to the production mode handler, the frame hub's
 * hooks and the dialog factories. Several callbacks that touch the panel or the process host are
 * moved to the window thread, some waiting for the result and others queued. m_bPreviewOpened
 * links openPreviewed with TurnPreviewOpenedJob: it carries one request to rotate the job across
 * an opening that may finish later.
 */
#include "app/shell/reel_line_install.h"

#include <QApplication>
#include <cmath>
#include <QFileDialog>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>

#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/cam/hatch.h"
#include "app/cam/layer.h"
#include "app/camfiles/job_data.h"
#include "app/editing/dialogs/layer_para_dialog.h"
#include "app/editing/canvas_drills.h"
#include "app/editing/data_optimize_task.h"
#include "app/editing/editor.h"
#include "app/executor/cutter.h"
#include "app/executor/dialogs/fly_cut_dialog.h"
#include "app/factory/log_viewer_dialogs.h"
#include "app/lines/cap_para_dlg.h"
#include "app/lines/cap_task_mgr.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/production_modes.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/corvane_view.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/frame_event_hub.h"
#include "app/shell/frame_process_host.h"
#include "app/editing/job_tools.h"
#include "app/shell/geometry_tools.h"
#include "app/shell/job_reel_prep.h"
#include "app/shell/job_selection.h"
#include "app/shell/job_transform.h"
#include "app/shell/main_frame.h"
#include "app/shell/production_dialogs.h"
#include "app/shell/prompt_service.h"
#include "app/shell/view_guards.h"
#include "app/vision/locator.h"
#include "app/devices/power_check.h"
#include "engine/api/vextral64.h"
#include "platform/core/paths.h"
#include "platform/core/sync.h"

namespace {

// The right that openViewDialog checks before it launches the data optimize dialog.
constexpr int kReelRightOperate = 310;
// The process layer on which the operator draws the section markers.
constexpr int kReelMarkerLayer = 19;

// Runs f on the window thread of the frame and waits for it.
void ReelOnUi(QObject* target, const std::function<void()>& f) {
  // A blocking queued call to the caller's own thread would deadlock, so f runs in place there. It
  // also runs in place when there is no target.
  if (!target || QThread::currentThread() == target->thread()) {
    f();
    return;
  }
  // The caller sleeps until f returns, so f may refer to the caller's locals. The window thread
  // must not be waiting for the calling thread at that moment, or neither would go on.
  QMetaObject::invokeMethod(target, f, Qt::BlockingQueuedConnection);
}

// Measures by selection: outside processing it first selects all drills, so the caller's selection
// is changed. During processing it measures whatever is selected already. On false the four
// outputs keep their old values.
bool ReelJobExtents(TJobContext& job, double* minX, double* minY, double* maxX, double* maxY) {
  if (!job.app.IsProcessing()) SelectAllDrills(job);
  TBoundRect box;
  if (!job.pEditor || !job.pEditor->GetSelectionRect(box)) return false;
  *minX = box.fMinX;
  *minY = box.fMinY;
  *maxX = box.fMaxX;
  *maxY = box.fMaxY;
  return true;
}

}  // namespace

// Turns a job by 90 degrees after it was opened from the reel queue. The flag is cleared before
// the other conditions are tested, so a request is used up even when the job is not turned, and a
// later ordinary opening is not rotated by it.
void TurnPreviewOpenedJob(TJobContext& job, CParaStore& params) {
  CCoilAutoProc& coil = params.CoilAutoProc;
  if (!coil.m_bPreviewOpened) return;
  coil.m_bPreviewOpened = 0;
  if (!coil.Info.Rotate) return;
  // Both switches must be on to skip the turn; with just one of them set the job is still rotated.
  if (params.GlobalPara.Info.UseAutoProcess != 0 && params.GlobalPara.Info.AutoSplitBlock != 0) return;
  if (job.app.IsProcessing()) return;
  RotateJobCommand(job, 90);
}

// The callbacks hold pointers and references to the application, view, frame, document and log
// writer, not copies, so these must outlive whatever is installed here.
void InstallReelLine(CDialogRegistry& registry, const TProductionDialogContext& c, CCapLogWriter* capLog,
                     std::function<bool(int)> hasRight) {
  // Without these three nothing is installed. The modes, the hub and the process host are optional
  // and only their own parts are skipped. The document is not tested here, yet the callbacks write
  // through it, so it must be valid.
  if (!c.app || !c.view || !c.frame) return;
  CCorvaneApp& app = *c.app;
  CCorvaneView* view = c.view;
  CMainFrame* frame = c.frame;
  CCorvaneDoc* doc = c.doc;
  auto open = c.openDocument;

  TReelServices s;
  s.params = &app.Params();
  s.cutter = &app.Cutter();
  s.prompts = c.prompts;
  s.pauseGate = &app.PauseEvent();
  s.capLog = capLog;
  s.doc.openJob = [doc, open](const std::string& path) {
    // The line's next file is opened without asking about the last one's changes.
    doc->m_bJobLoaded = 0;
    if (open) open(path);
    return true;
  };
  s.doc.jobExtents = [view](double* minX, double* minY, double* maxX, double* maxY) {
    return ReelJobExtents(view->JobContext(), minX, minY, maxX, maxY);
  };
  // One processing pass: the panel's repeat command on the window thread, then the
  // wait for its worker here.
  s.processPass = [frame](CThreadRunner* runner) {
    CProcessControl* panel = frame->Control();
    if (!panel) return;
    ReelOnUi(frame, [panel, runner] {
      // A stop (the window closing) that came while this waited begins no pass.
      if (runner && runner->IsStopRequested()) return;
      // Both flags are set before the command, so whatever OnBtnRepeat starts already finds them
      // at 1.
      panel->m_bCutRunning = 1;
      panel->m_bCutOk = 1;
      panel->OnBtnRepeat();
    });
    // A stop request does not end this wait. It is passed on to the repeat worker, and the loop
    // goes on until that worker has finished, so the pass does not return while the panel is still
    // cutting.
    while (!panel->RepeatRunner().WaitFinished(100))
      if (runner && runner->IsStopRequested()) panel->RepeatRunner().stopFlag = 1;
  };
  // The line waits on the pause gate right after this: the panel must have closed it
  // by then, or the line would poll on under a paused panel.
  s.pauseLine = [frame] {
    ReelOnUi(frame, [frame] {
      if (CProcessControl* panel = frame->Control()) panel->OnBtnPause();
    });
  };
  s.stopPanelWork = [frame] {
    if (CProcessControl* panel = frame->Control()) panel->StopLocatingAndCutting();
  };
  s.panelButtons = [frame](bool start, bool pause, bool resume, bool stop) {
    // Queued, so the line does not wait for the buttons. The panel is looked up when the call
    // runs, not when it is posted, and a panel that is gone by then is skipped.
    QMetaObject::invokeMethod(frame, [frame, start, pause, resume, stop] {
      // The callback receives stop last, but it is passed on second. All four are bools, so the
      // compiler would not notice a mix-up.
      if (CProcessControl* panel = frame->Control()) panel->SetRunButtons(start, stop, pause, resume);
    }, Qt::QueuedConnection);
  };
  // The operator's Stop greys them out at once, before the run has ended.
  s.pauseButtons = [frame](bool pause, bool resume) {
    auto apply = [frame, pause, resume] {
      if (CProcessControl* panel = frame->Control()) panel->SetPauseButtons(pause, resume);
    };
    // From the window thread the change is made directly, since a queued one would wait until
    // control is back in the event loop.
    if (QThread::currentThread() == frame->thread())
      apply();
    else
      QMetaObject::invokeMethod(frame, apply, Qt::QueuedConnection);
  };
  s.setRunState = [frame](bool running) {
    QMetaObject::invokeMethod(frame, [frame, running] {
      if (CFrameProcessHost* host = frame->ProcessHost()) host->SetRunState(running);
    }, Qt::QueuedConnection);
  };
  s.markCount = [&app] { return app.Locator().MarkCount(); };
  // The executor's power meters; a missing one fails the check.
  s.readPowerMeter = [&app](int meter) {
    CPowerCheckBase* reader = app.Cutter().PowerMeter(meter);
    return reader ? reader->ReadPower() : -1000.0;
  };
  s.locator = &app.Locator();
  s.totalCutLength = [view] { return view->TotalCutLength(); };
  // What the last recognition found the material moved by.
  s.markOffsets = [&app](double& x, double& y) {
    const CMarkLocator& locator = app.Locator();
    x = locator.m_dOffsetX;
    y = locator.m_dOffsetY;
    return true;
  };
  s.selectAllForCut = [frame] {
    // Blocking, so the selection is complete before the line takes its next step.
    ReelOnUi(frame, [frame] {
      if (CFrameProcessHost* host = frame->ProcessHost()) host->SelectAllForCut();
    });
  };
  s.storeLayerPower = [view](int percent) {
    // Reaches the layer dialog only if it can be found when the queued call runs; otherwise this
    // call changes nothing.
    QMetaObject::invokeMethod(view, [view, percent] {
      if (auto* layers = dynamic_cast<CLayerParaDlg*>(view->Dialogs().Find("CLayerParaDlg")))
        layers->SetLayer1Power(percent);
    }, Qt::QueuedConnection);
  };
  // The manager lives as long as the frame.
  auto manager = std::make_shared<CCapTaskMgr>(s);
  // The connected lambda holds the manager's shared pointer after this function returns. The frame
  // deletes its child keeper, whose destroyed signal then releases the manager. The other
  // callbacks take the raw pointer, so they do not prolong its life and must not be called after
  // that.
  auto* keeper = new QObject(frame);
  QObject::connect(keeper, &QObject::destroyed, [manager]() mutable { manager.reset(); });
  CCapTaskMgr* mgr = manager.get();

  if (c.modes) {
    CProductionModes::THandler handler;
    handler.act = [mgr, &app](IProductionModes::EAction action) {
      switch (action) {
        case IProductionModes::Start:
          // The line's start gives some lasers layer one's power before any sheet has
          // handed the layer table to the executor.
          app.Cutter().SetCutParameters(app.LayerParaTable().m_layers);
          mgr->Start();
          break;
        case IProductionModes::Stop: mgr->Stop(); break;
        case IProductionModes::Pause: mgr->Pause(); break;
        case IProductionModes::Continue: mgr->Resume(); break;
      }
      return true;
    };
    handler.isRunning = [mgr] { return mgr->IsRunning(); };
    handler.sectionIndex = [mgr] { return mgr->SectionIndex(); };
    c.modes->Install(IProductionModes::Reel, handler);
  }
  // These hooks tie the frame's events to the manager: one tells it that a knife cycle is done,
  // the other reads the current section from it.
  if (frame->Hub()) {
    frame->Hub()->Hooks().knifeCycleDone = [mgr] { mgr->OnKnifeDone(); };
    frame->Hub()->Hooks().reelSection = [mgr] { return mgr->SectionIndex(); };
  }

  // The factories run long after this call, so they keep their own copies of what they need from
  // c.
  IPromptService* prompts = c.prompts;
  const std::string password = c.settingsPassword;
  // An empty optional means that nobody could be asked, which is distinct from an empty password
  // typed in.
  auto askPassword = [frame]() -> std::optional<std::string> {
    if (CFrameProcessHost* host = frame->ProcessHost()) return host->AskPassword();
    return std::nullopt;
  };
  // Runs each time the registry creates the dialog. The services are built anew for that dialog,
  // while the manager behind them is the one shared by all.
  registry.Register(CCapParaDlg::kTemplate, [=, &app](QWidget* parent) -> QWidget* {
    TCapParaServices d;
    d.params = &app.Params();
    d.cutter = &app.Cutter();
    d.manager = mgr;
    d.prompts = prompts;
    d.queueFile = app.ProgramDir() / "CapAutoProcessFile.dat";
    d.settingsPassword = password;
    d.hasRight = hasRight;
    d.askPassword = askPassword;
    d.jobExtents = [view](double* minX, double* minY, double* maxX, double* maxY) {
      return ReelJobExtents(view->JobContext(), minX, minY, maxX, maxY);
    };
    // Not a real count: the result is 1 whether the shown block holds one entity or a thousand,
    // and 0 when it is empty or there is no block.
    d.entityCount = [view] {
      GxEngineHandle block = view->JobContext().ShownBlock();
      return block && gxBlockGetFirstEnt(block) ? 1 : 0;
    };
    d.documentIsJob = [doc] { return doc->m_nDocKind == DOCKIND_JOB; };
    d.documentTitle = [doc] { return doc->m_strTitle; };
    d.prepareSections = [view] { return OrientReelJob(view->JobContext()); };
    // Draws one locate point centred on x, y. The outline goes on layer 7, and a plain circle,
    // rings or hatch lines go on the fill layer, as the coil settings choose.
    d.addLocatePoint = [view, &app](double x, double y, int c) {
      TJobContext& job = view->JobContext();
      const TCoilAutoProcInfo& coil = app.Params().CoilAutoProc.Info;
      const double diameter = coil.MarkCircleDistance;
      const double r = diameter / 2;
      // A c of 8 puts the fill on 19, the same number as kReelMarkerLayer; other values are used
      // as they are.
      const int fillLayer = c == 8 ? 19 : c;
      DVLayer& owner = *job.doc.m_jobData.GetCurrentImage()->GetCurrentLayer();
      auto show = [&app, &owner](const Handle(DVDrill)& d, int layer) {
        d->SetLayer(layer);
        // A drill that already has an owner is left there; attaching is for those that have none
        // yet.
        if (!d->m_pLayer) AttachDrillToLayer(d, owner);
        d->m_nColor = d->m_bMarked ? 6 : 256;
        app.LayerTable().DrawDrill(*d, 0);
      };
      // The outline: a full clockwise circle of the locate point's diameter.
      auto circle = [&](int layer) {
        // The contour starts and ends at the same point, which makes the arc a full turn. With x =
        // 10, y = 5 and a diameter of 4, r is 2 and both vertices lie at (12, 5).
        Handle(DVDrill) d = app.CreateDrill(0, 0);
        d->AddLineVertex({x + r, y});
        d->AddVertex({x + r, y}, TArcData{SENSE_CW, x, y});
        show(d, layer);
        return d;
      };
      circle(7);
      const double spacing = coil.FillDistance;
      // Written as !(spacing > 0) so that zero, negative and NaN spacings all end here. This keeps
      // a zero out of the ring division below and out of the hatching. The point then gets a
      // second circle of the same size on the fill layer.
      if (!coil.MarkUseFill || !(spacing > 0)) {
        circle(fillLayer);
        return;
      }
      if (coil.FillTypeLength == 2) {
        // Rings inward from the outline, one spacing apart.
        const int rings = static_cast<int>(diameter / (2 * spacing));
        // The cast rounds down, which keeps the offsets within the radius. A diameter of 3 with a
        // spacing of 0.4 gives 3 / 0.8 = 3.75, so 3 rings at 0.4, 0.8 and 1.2 inside a radius of
        // 1.5. Each ring is offset from a fresh full-size circle, not from the ring before, so
        // errors do not add up.
        for (int i = 1; i <= rings; ++i) {
          Handle(DVDrill) ring = circle(fillLayer);
          const double distance = i * spacing;
          ring->OffsetContour(distance, distance / 10, distance / 2, 1);
        }
        return;
      }
      // Hatch lines at 45 degrees, and for the cross fill at 135 degrees too.
      Handle(DVDrill) copy = circle(fillLayer);
      const double angles[] = {M_PI / 4, 3 * M_PI / 4};
      // Type 0 hatches twice, at 45 and then 135 degrees. Other types that get this far hatch
      // once, at 45. The circle that bounds the lines stays in the job as well.
      for (int pass = 0; pass < (coil.FillTypeLength == 0 ? 2 : 1); ++pass) {
        DVDrillList lines;
        HatchDrill(lines, *copy, spacing, angles[pass]);
        for (const Handle(DVDrill)& line : lines) {
          // Must come before show, which picks the colour from this flag: 256 for an unmarked
          // drill, 6 for a marked one.
          line->m_bMarked = 0;
          show(line, fillLayer);
        }
      }
    };
    d.buildSectionJob = [view] {
      PrepareReelJob(view->JobContext());
      return true;
    };
    // Measures by really opening the file, so it replaces the current document, and its unsaved
    // changes are dropped unasked. A job from X 10 to X 250 gives a dx of 240. On false dx and dy
    // are not written.
    d.measureFile = [doc, open, view](const std::string& path, double* dx, double* dy) {
      doc->m_bJobLoaded = 0;
      doc->m_bModified = 0;
      if (open) open(path);
      double minX = 0, minY = 0, maxX = 0, maxY = 0;
      if (!ReelJobExtents(view->JobContext(), &minX, &minY, &maxX, &maxY)) return false;
      *dx = maxX - minX;
      *dy = maxY - minY;
      return true;
    };
    d.moveJobOrigin = [view](double x, double y) {
      TJobContext& job = view->JobContext();
      if (!job.pEditor) return;
      CJobLock lock(job);
      job.pEditor->ShiftData(x, y, true);
    };
    // Meant to follow moveJobOrigin with no other edit in between, because it takes back the
    // editor's latest step. The history is then cleared, so the trial move leaves nothing there to
    // undo.
    d.undoJobMove = [view] {
      TJobContext& job = view->JobContext();
      if (!job.pEditor) return;
      CJobLock lock(job);
      job.pEditor->Undo();
      job.pEditor->ClearHistory();
    };
    d.showPlatformDialog = [view] { view->ShowPlatformDialog(); };
    d.drillFactory = &app;
    d.loadingData = [&app] { return app.DataOptimizeTask().Busy(); };
    d.openPreviewed = [doc, open, view, &app](const std::string& path) {
      // The queue's file opens without asking about the last one's changes.
      doc->m_bJobLoaded = 0;
      doc->m_bModified = 0;
      // Set before the opening, so the request is in place whether the turn happens right below or
      // later for a drawing. For a pending drawing it stays set after this callback returns.
      app.Params().CoilAutoProc.m_bPreviewOpened = 1;
      if (open) open(path);
      // Job and Gerber files are read at once; a drawing is turned when its
      // conversion is shown.
      if (doc->m_strPendingDrawing.empty()) TurnPreviewOpenedJob(view->JobContext(), app.Params());
    };
    // The cutter's scan head and the radio buttons of the panel and the host are set together, so
    // the display agrees with the head in use.
    d.platformChanged = [frame, &app] {
      app.Cutter().SelectScanHead(1);
      if (CProcessControl* panel = frame->Control()) panel->SetPlatformRadio(0);
      if (CFrameProcessHost* host = frame->ProcessHost()) host->ShowPlatformRadio(0);
    };
    d.clearDocument = [doc, view, &app, prompts] {
      // The job tools take the prompts by reference, so without them the document is left as it
      // is.
      if (!prompts) return;
      ProgramJobTools(app, *doc, *view, *prompts).newJob();
      UnselectAndRedraw(app.LayerTable().Window(), app.LayerTable().ModelSpace(), 1);
    };
    d.selectNone = [frame] { frame->PanelCommand(1054); };
    // Without a panel the step falls back to 1.0.
    d.jogStep = [frame] { return frame->Panel() ? frame->Panel()->JogStepMm() : 1.0; };
    d.continuousJog = [frame] { return frame->Panel() && frame->Panel()->ContinuousJog(); };
    d.makeEnergyCheck = [](QWidget* parent) { return CDialogRegistry::Instance().Create(626, parent); };
    d.chooseFiles = [parent]() {
      std::vector<std::string> paths;
      for (const QString& f : QFileDialog::getOpenFileNames(parent, QString(), QString(),
                                                            "Corvane Files (*.gbr *.dxf *.cvn);;All Files (*)"))
        paths.push_back(f.toStdString());
      return paths;
    };
    d.isProcessing = [&app] { return app.IsProcessing(); };
    // Returns the X centre of each usable drill on the marker layer, in job data order and not
    // sorted. A marker from X 10 to X 14 gives 12. The job's X range is measured afterwards, once
    // the markers are unmarked and erased; minX and maxX stay unwritten if there is nothing to
    // measure.
    d.takeMarkerCentres = [view, frame](double* minX, double* maxX) {
      TJobContext& job = view->JobContext();
      std::vector<double> centres;
      {
        // The inner block releases the lock before the extents are measured and the panel command
        // is sent.
        CJobLock lock(job);
        ForEachJobDrill(job.doc.m_jobData, [&centres](const Handle(DVDrill)& drill) {
          if (drill.IsNull() || drill->m_nLayerId != kReelMarkerLayer || !IsDrillUsable(*drill)) return;
          const TBoundRect r = drill->GetOutsideRect(0);
          centres.push_back((r.fMaxX + r.fMinX) / 2);
          // The marker stays in the job data, unmarked, but leaves the canvas.
          drill->m_bMarked = 0;
          drill->m_nColor = 256;
          drill->EraseEngineEntity(1);
        });
        if (GxEngineHandle window = job.Window()) UnselectAndRedraw(window, job.ShownBlock(), 1);
      }
      double minY = 0, maxY = 0;
      ReelJobExtents(job, minX, &minY, maxX, &maxY);
      // The same command that selectNone sends. It comes last because ReelJobExtents may have
      // selected all drills.
      frame->PanelCommand(1054);
      return centres;
    };
    d.storeSectionTable = [view](const std::vector<double>& table) {
      // The table has a fixed 11 slots. It is zeroed first so that a shorter table leaves no old
      // values behind: 3 entries fill slots 0 to 2 and the rest stay 0. Of 14 entries the last 3
      // are dropped.
      std::array<double, 11>& sections = view->JobContext().state.reelSections;
      sections.fill(0);
      for (std::size_t i = 0; i < table.size() && i < sections.size(); ++i) sections[i] = table[i];
    };
    d.showCapLog = [capLog, &app](QWidget* owner) {
      if (!capLog) return;
      const CParaStore& params = app.Params();
      CCapLogDialog log(params.Settings.Info.Language.Get(), params.GlobalPara.Info.ShowAllDrillsLength.Get() != 0,
                        *capLog, owner, nullptr, app.ProgramDir());
      log.exec();
    };
    d.openViewDialog = [view](int button) {
      CViewGuards& guards = view->Guards();
      switch (button) {
        case 2072:
          // The right is checked only after the processing check has passed, so a refusal there
          // ends the matter.
          if (guards.CheckNotProcessing() && guards.CheckRight(kReelRightOperate))
            view->Dialogs().Launch("CDataOptimizeDlg", 533, true);
          break;
        case 2518:
          if (guards.CheckNotProcessing()) view->Dialogs().Launch("CCodeParaDlg", 602, true);
          break;
        case 2532:
          if (guards.CheckNotProcessing())
            if (auto* fly = dynamic_cast<CFlyCutParameterDlg*>(view->Dialogs().Launch("CFlyCutParameterDlg", 615, true)))
              fly->ShowFirstTab();
          break;
        default: break;
      }
    };
    d.documentBlockMode = [doc] { return doc->m_jobData.m_nBlockMode; };
    d.saveJobAs = [doc, &app](const std::string& path) {
      std::error_code ec;
      // This overload reports through ec and does not throw. The code is not examined, so it is
      // the save below that decides the result.
      std::filesystem::create_directories(platform::MapPath(kReelJobFolder), ec);
      if (!doc->OnSaveDocument(path)) return false;
      // Swaps the last three characters, so "part.cvn" becomes "part.dat". The path must therefore
      // end in a three-letter extension. The companion is written only after the job itself was
      // saved, and both must succeed for true.
      const std::filesystem::path companion = platform::MapPath(path.substr(0, path.size() - 3) + "dat");
      return app.Companion().Save(companion) != 0;
    };
    d.markPendingRotation = [] { CCorvaneView::SetPendingRotationFlag(1); };
    d.exitWithoutAsking = [frame] {
      // After the click has returned: closing destroys this window.
      QTimer::singleShot(0, frame, [frame] {
        // Set before close, so the close handling already sees it.
        frame->m_bExitWithoutAsking = 1;
        frame->close();
      });
    };
    auto* dialog = new CCapParaDlg(d, parent);
    // Makes the dialog a window of its own although it has a parent, which still owns it.
    dialog->setWindowFlag(Qt::Window);
    return dialog;
  });
  if (CFrameProcessHost* host = frame->ProcessHost()) {
    // Looks the reel window up at each call, so it may be opened and closed freely; while there is
    // none the change is ignored.
    host->sharedSwitchesChanged = [view] {
      if (auto* reel = dynamic_cast<CCapParaDlg*>(view->Dialogs().Find("CCapParaDlg"))) reel->TakeSharedSwitches();
    };
  }
  // Works on the same manager as the reel window, and uses the same right check and password
  // callback.
  registry.Register(CPlatformDialog::kTemplate, [=, &app](QWidget* parent) -> QWidget* {
    auto* dialog = new CPlatformDialog(app.Params(), app.Cutter(), mgr, prompts, hasRight, askPassword, password, parent);
    dialog->setWindowFlag(Qt::Window);
    return dialog;
  });
  registry.Register(CDoubleCutParaDlg::kTemplate, [&app](QWidget* parent) -> QWidget* {
    auto* dialog = new CDoubleCutParaDlg(app.Params(), app.Cutter(), parent);
    dialog->setWindowFlag(Qt::Window);
    return dialog;
  });
}
