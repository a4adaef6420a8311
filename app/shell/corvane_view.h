#pragma once
// The main view: the engine canvas inside the main window, the commands of the canvas
// and the ribbon, and the view's own marks on the canvas.

#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/cam/progress_info.h"
#include "app/editing/cad_bridge.h"
#include "app/settings/device_pages.h"
#include "app/shell/app_layer_table.h"
#include "app/shell/corvane_doc.h"
#include "app/shell/dialog_registry.h"
#include "app/shell/gx_event_handler.h"
#include "app/shell/job_context.h"
#include "app/shell/view_context_menu.h"
#include "app/shell/view_dispatch.h"
#include "app/shell/view_guards.h"
#include "app/shell/view_preview.h"

class CCorvaneApp;
class CMarkLocator;
struct TDrawingContours;
class CViewMarkDrawing;
class DVDrill;
class DVEditor;
class DVJobData;
class DVMarker;
class IPromptService;
class QMenu;
class QTimer;

/// Hosts the engine window of the process-layer table, keeps it sized, passes its
/// engine events on, shows the open job's contours on it and carries the commands of
/// the ribbon, the context menus and the accelerators (Dispatch).
///
/// Threads: everything runs on the user-interface thread except the progress reports
/// (IProgressInfo), which workers may call; they never wait for this thread.
class CCorvaneView : public QWidget,
                     public IGxEventHandler,
                     public IDocumentView,
                     public IProgressInfo,
                     public IJobViewHooks {
  Q_OBJECT

 public:
  /// prompts null: the program's Qt message boxes.
  CCorvaneView(CCorvaneApp& app, CCorvaneDoc& doc, QWidget* parent = nullptr, IPromptService* prompts = nullptr);
  /// Deletes the dialogs and the engine window while the widget still exists.
  ~CCorvaneView() override;

  /// Creates the canvas and opens the devices the first time, then shows the open job
  /// (the framework runs it after start-up and after every open).
  void OnInitialUpdate();
  /// Draws the open job's contours and applies the open-time settings (split, origin).
  void RefreshJobDisplay();
  /// Contours of the images (normal mode) or of the free layer and blocks (block
  /// mode) drawn into the canvas; their number.
  int RedisplayImageDrills(DVJobData& job);
  int RedisplayAllDrills(DVJobData& job);
  /// True when the open's automatic split would hide every source contour at once and
  /// nothing before it reads them from the canvas (no corner move, data check, quarter
  /// turn or running job; a canvas to split on; no contour drawn yet): the redisplay
  /// may leave them undrawn for the split.
  bool SplitHidesSourcesAtOnce() const;
  /// As RedisplayImageDrills, but the contours are only made ready to draw (outline,
  /// centre point, colour, what drawing would settle), not drawn. A contour of one
  /// vertex stays shown beside the blocks: with one, every contour is drawn as
  /// RedisplayImageDrills does. Their number; undrawn tells whether they were left so.
  int PrepareImageDrills(DVJobData& job, bool& undrawn);

  /// Runs a command by id with its checks; false when the id is not the view's.
  bool Dispatch(int commandId);
  /// Every command id the view binds, ascending.
  std::vector<int> BoundCommands() const { return m_dispatch.BoundIds(); }
  /// Every dialog template the view's commands and start-up may ask the registry for,
  /// on any machine.
  static std::vector<int> DialogTemplates();

  // ---- services other windows call
  /// Counts the shown contours per layer id 7..19; layer 8 counts 1 when no working
  /// layer has any.
  void CountDrillsPerLayer(std::array<int, 13>& counts);
  /// The work-range rectangle of the current platform on the BlockBorder layer. The
  /// caller holds the drawing lock (the origin commands call it under theirs).
  void ShowWorkRange() override;
  /// The work range of a platform (1 or 2) as ShowWorkRange draws it: the cut range of
  /// its settings less the platform's work origin. False while no job is shown, when
  /// the view has no work range.
  bool WorkRangeRect(int platform, TBoundRect& box);
  /// The scanner-head and camera marks at the stage position; the caller holds the
  /// drawing lock.
  void ShowHeadMarkers();
  /// The 80 mm reference square on the BlockBorder layer.
  void AddReferenceSquare();
  /// Status pane 2: the total length or the contour count, painted with the job's
  /// redisplay that comes next rather than at once.
  void ShowDrillCountText(int count);
  /// The camera capture of the whole screen into the job's picture folder.
  void CaptureScreen();
  /// Posts a command to the vision program's stand-in (the locator); false when there
  /// is none.
  bool PostVisionCommand(uint64_t wParam, int64_t lParam);
  /// Field-cut preview around the stage (the status monitor and the run dialogs).
  void PreviewFieldCuts();
  /// Selects every drill but the block borders; the number selected.
  int SelectAllDrills();
  /// The output dialog at the bottom right of the view, its own size kept within it.
  void PlaceOutputDialog();
  /// After the data optimisation worker finished (WM_OPTIMIZE_DONE of the frame).
  void RefreshAfterOptimisation();
  /// After the data optimisation worker built the contours of an imported drawing.
  void RefreshAfterImport();
  /// The loading worker's result, on this thread: the progress goes, and a drawing
  /// that was converted (not cancelled, readable) becomes the open job and is shown.
  void OnDrawingConverted(const TDrawingContours& loaded);
  /// What follows a drawing's display (the frame's WM_OPTIMIZE_DONE; empty: the
  /// view's own follow-up).
  void SetOptimizeDone(std::function<void()> done) { m_optimizeDone = std::move(done); }
  /// Production dialogs reload after the job data changed (those that exist).
  void RefreshProductionDialogs();
  /// After the document read an own job file: while the layer window exists the job's
  /// array settings and platform positions become the current ones (memory only) and
  /// the line window shows them; then the production windows take the new job.
  void OnJobFileRead();
  /// The platform dialog (roll-material line) and the data-compare result dialog,
  /// made on first use and shown.
  void ShowPlatformDialog();
  void ShowCompareResultDialog();

  /// The result of the last data check (1 good, 0 problems), program-wide.
  static int DataCheckFlag();
  static void SetDataCheckFlag(int flag);
  /// Set by the roll-material dialog before it opens a job: the redisplay turns the job.
  static int PendingRotationFlag();
  static void SetPendingRotationFlag(int flag);

  // ---- IGxEventHandler
  void OnMouseMove(GxEventHandle window, GxEventHandle drawing, GxEventHandle block, double x, double y, int i1,
                   int i2, int px, int py) override;
  void OnRButtonDown(GxEventHandle window, GxEventHandle drawing, GxEventHandle block, double x, double y, int i1,
                     int i2, int px, int py) override;
  // ---- IDocumentView
  void OnJobCleared() override;
  /// Unselects everything of the emptied job and redraws the canvas.
  void RedrawClearedJob();
  // ---- IProgressInfo: from any thread; a worker's report is queued, never waited for
  void ShowText(const char* text, int pane) override;
  void ShowProgress(int position, int maximum) override;
  // ---- IJobViewHooks
  void SetCommandText(int commandId, const std::string& text) override;
  void RefreshModuleDialog() override;
  int AskRotationAngle() override;
  /// Locate-module mode is on (in block mode); else tells the operator what is missing.
  bool LocateModuleModeOn();
  void CurrentLayerChanged(int position) override;
  bool RefreshReelDialog(double sectionLength, int sectionCount, const double* table, int size) override;
  void TakeSplitCheck(int passed, GxCompareResult* result) override;

  // ---- wiring (the program, the frame and tests)
  /// Whether the current user holds a right (empty: every right is refused).
  void SetRightsCheck(std::function<bool(int right)> hasRight) { m_hasRight = std::move(hasRight); }
  /// A command of the process panel (1052, 1038, 1046, 1054, 1036, 1025, 1464, and
  /// SelectCutFromSelection as 1048); false when there is no panel.
  void SetPanelCommand(std::function<bool(int button)> command) { m_panelCommand = std::move(command); }
  /// The array cut's two steps on the panel: array-run mode on (before the run window is
  /// made), then its commands off and, unless at operator level, its jog and zero buttons
  /// on (once the window is there).
  void SetArrayModeHook(std::function<void()> modeOn, std::function<void()> panelForArray = {}) {
    m_arrayModeOn = std::move(modeOn);
    m_arrayPanel = std::move(panelForArray);
  }
  /// Opens a file as the program does (the framework's open) and waits, handling the
  /// window's events, up to about 5.4 s for a drawing's loading worker; 0 when refused.
  int OpenJobFile(const std::string& path);
  /// Opens a job file as the program does (the "CVN file" command).
  void SetOpenDocument(std::function<void(const std::string& path)> open) { m_openDocument = std::move(open); }
  /// The bridge's interactive drawing command is running (and its reset).
  void SetDrawingCommandFlag(std::function<bool()> active, std::function<void()> clear) {
    m_drawingActive = std::move(active);
    m_clearDrawing = std::move(clear);
  }
  /// Whether the devices are opened at the first update (tests of the view alone).
  void SetOpenDevices(bool open) { m_bOpenDevices = open; }

  // ---- state
  bool CanvasReady() const { return m_bCanvasReady; }
  double LastCursorX() const { return m_job.state.fLastX; }
  double LastCursorY() const { return m_job.state.fLastY; }
  double TotalCutLength() const { return m_fTotalLength; }
  const TProcessLayer& CurrentLayer() const { return m_currentLayer; }
  DVEditor* Editor() const { return m_editor.get(); }
  TJobContext& JobContext() { return m_job; }
  CViewGuards& Guards() { return m_guards; }
  CViewPreview& Preview() { return m_preview; }
  COwnedDialogs& Dialogs() { return m_dialogs; }
  /// The device settings sheet's pages, handed over when the sheet is made.
  settings::CDevicePages& DevicePages() { return m_devicePages; }
  DVMarker* HeadMark() const;
  DVMarker* CameraMark() const;
  DVDrill* WorkRangeContour() const;
  DVDrill* ReferenceSquare() const;
  /// The context menu opened last (null before the first or after it closed).
  QMenu* ContextMenu() const;
  int ContextMenuId() const { return m_nContextMenuId; }
  const std::vector<TMenuItem>& ContextMenuItems() const { return m_menuItems; }
  /// The drawing-command cancel check of the 200 ms timer (tests call it directly).
  void CheckDrawingCommand(int cursorX, int cursorY);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  /// The view's own context event (not the canvas's right button): menu 128.
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  /// After NewDrawing the view's own engine entities went with the old drawing: their
  /// handles are dropped (the marks are made anew) before anything is drawn or moved.
  void DropOldDrawingHandles();
  /// Hands drawing files to the loading worker and takes its results back.
  void InstallDrawingWorker();
  void ShowOptimisationProgress(bool show);
  void ShowLoadedDrawing();
  int DrawContour(const Handle(GxEntity)& object, bool countLength);
  /// The contour made ready to draw as the redisplay draws it.
  static void PrepareContour(DVDrill& drill);
  void BindCommands();
  void BindDialogCommands();
  void OpenDevicesOnce();
  void CreateStartDialogs();
  void AfterJobShown();
  /// True when the settings ask for the job to be turned a quarter before its split.
  bool QuarterTurnAsked() const;
  void RotateQuarterIfAsked();
  /// The job's local-location switch in the locator and in the panel's box 1527.
  void ShowLocalLocation();
  void SetOriginByDataZeroPos();
  /// Sets a status pane's text; painted at once unless paintNow is false (then with the
  /// window's next paint).
  void ShowStatusPane(int pane, const std::string& text, bool paintNow = true);
  void LaunchDeviceSheet(int page);
  void OpenLaserControl();
  void ArrayCut();
  void LaserSwitch();
  void ForwardToPanel(int button);
  void PanelCutSelection();
  void EraseSelection();
  void ShowVertexMarks();
  void ClearVertexMarks();
  void UndoRedo(bool redo);
  /// Binds the canvas bridge to this view's drawing, job data and edit engine.
  void AttachCadBridge();
  void LoadSecondDrawing();
  void StartDrawingTool(int engineCommand, int mode);
  void SelectLayerButton(int position);
  /// Tells the operator that the current process layer selected no contour.
  void TellLayerEmpty();
  int RunMenuCommand(int id);
  void ShowContextMenu(int clientX, int clientY);
  IPreviewMachine* PreviewMachine();
  /// The sides of a platform's work range: its cut range less its work origin.
  bool WorkRangeSides(int platform, double& l, double& t, double& r, double& b);
  TPreviewHooks MakePreviewHooks();

  CCorvaneApp& m_app;
  CCorvaneDoc& m_doc;
  IPromptService& m_prompts;
  std::function<bool(int)> m_hasRight;
  std::function<bool(int)> m_panelCommand;
  std::function<void()> m_arrayModeOn;
  std::function<void()> m_arrayPanel;
  std::function<void(const std::string&)> m_openDocument;
  std::function<void()> m_optimizeDone;
  bool m_bDrawingWorkerInstalled = false;
  std::atomic<class CDataCompareResultDlg*> m_compareDialog{nullptr};
  TOptimizeOptions m_drawingOptions;
  std::function<bool()> m_drawingActive;
  std::function<void()> m_clearDrawing;
  CViewGuards m_guards;
  CViewDispatch m_dispatch;
  COwnedDialogs m_dialogs;
  settings::CDevicePages m_devicePages;
  TJobContext m_job;
  std::unique_ptr<DVEditor> m_editor;
  CMarkLocator* m_locator = nullptr;  // the application's mark locator
  std::unique_ptr<CViewMarkDrawing> m_markDrawing;  // what the locator sees of the job
  std::unique_ptr<CCutterPreviewMachine> m_cutterMachine;
  CViewPreview m_preview;
  TProcessLayer m_currentLayer;
  QTimer* m_timer = nullptr;
  QMenu* m_contextMenu = nullptr;
  int m_nContextMenuId = 0;
  std::vector<TMenuItem> m_menuItems;
  Handle(GxEntity) m_headMark;
  Handle(GxEntity) m_cameraMark;
  Handle(GxEntity) m_workRange;
  Handle(GxEntity) m_referenceSquare;
  // The drawing epoch the marks, work range and reference square were drawn in.
  std::uint64_t m_ownEpoch = 0;
  GxEngineHandle m_hSecondDrawing = nullptr;
  bool m_bCanvasReady = false;
  bool m_bFirstUpdate = true;
  // A notice about the redisplayed job, shown once the initial update has drawn it.
  std::string m_jobNotice;
  bool m_bSkipNextRedraw = false;
  bool m_bOpenDevices = true;
  double m_fTotalLength = 0.0;
};

class CLayerParaTable;
class CParaStore;
/// The array values, platform positions and stored block offsets of a job's layer
/// table into the current settings (memory only; no setting file is written).
void CopyJobArraySettings(const CLayerParaTable& job, CParaStore& params);
