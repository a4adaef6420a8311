#pragma once
// CMarkLocator: the program's one mark locator. It holds the job's mark sets (global
// marks and local locate modules), the mark list that the process panel shows and the
// locate pass walks, the fitted transforms with their results, and the point mappings
// the executor applies. It is a member of the application object; the view, the
// process panel and the executor share it through IMarkLocator.
//
// Threads: the user-interface thread (panel commands, list rebuilds), the locate
// thread (Run), the repeat worker and the executor's job thread (point mappings).
// "MarkSync" serialises module mappings against the module results; the mark sets are
// rebuilt only while no pass runs.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/params/job_companion_data.h"
#include "app/shell/core/thread_runner.h"
#include "app/vision/mark_data.h"
#include "app/vision/mark_drawing.h"
#include "app/vision/mark_geometry.h"
#include "app/vision/mark_list.h"
#include "app/vision/mark_locator.h"

class CParaStore;
class ICameraStage;
class CProjection;
class DVCutter;
class IMarkDrawing;
namespace platform {
class Event;
}

class CMarkLocator;
struct TLocatorSettings;

/// The repeat worker: locates one panel of a repeated run (through the process panel).
class CAutoRepeatMarkLocThreadCallback : public IThreadCallback {
 public:
  explicit CAutoRepeatMarkLocThreadCallback(CMarkLocator* locator) : m_pLocator(locator) {}
  int Run(CThreadRunner* runner) override;

 private:
  /// Asks the panel for a pass from the row and waits for its end; false when stopped.
  bool RequestPass(CThreadRunner* runner, int row);
  bool WaitPause(CThreadRunner* runner);
  /// Customer work mode: one more panel thrown out for failed location.
  void CountRejectedPanel(const TLocatorSettings& s);
  CMarkLocator* m_pLocator;
};

class CMarkLocator : public IMarkLocator, public IThreadCallback {
 public:
  // Message-box icons, buttons and answers as the callers compare them.
  enum EIcon { kIconInformation, kIconWarning, kIconError, kIconQuestion, kIconNone };
  enum EButtons { kButtonsOk, kButtonsYesNo, kButtonsRetryCancel, kButtonsAbortRetryIgnore };
  static constexpr int kAnswerOk = 1, kAnswerCancel = 2, kAnswerAbort = 3, kAnswerRetry = 4, kAnswerIgnore = 5,
                       kAnswerYes = 6, kAnswerNo = 7;

  /// What the locator needs of the process panel and the main window. Every hook may
  /// stay empty: boxes are then logged, and a question nobody can answer is refused.
  struct TPanelHooks {
    /// Shows a message box under its caption and returns the answer.
    std::function<int(const std::string& text, EIcon icon, EButtons buttons, int timeoutMs,
                      const std::string& caption)>
        ask;
    /// Sends (waits) or posts a message to the process panel.
    std::function<void(int message, uint64_t wParam, int64_t lParam)> sendToPanel;
    std::function<void(int message, uint64_t wParam, int64_t lParam)> postToPanel;
    /// Posts WM_VISION_CMD to the outside vision program; false when its window is absent.
    std::function<bool(uint64_t code, int64_t lParam)> postVisionCommand;
    /// The panel's offset display takes an evaluated set.
    std::function<void(const TDeformation&)> showDeformation;
    /// Shows the deformation window (made on first use) and brings it to the top.
    std::function<void()> openDeformationView;
    /// The panel re-reads the locator's panel fields (check boxes, radio, caption).
    std::function<void()> updatePanel;
    /// The platform's working range changed (the view redraws it).
    std::function<void(int platform)> showWorkRange;
    /// The user may delete marks and reset the list (right 310).
    std::function<bool()> hasRight310;
    /// The main window has an active view.
    std::function<bool()> hasActiveView;
    /// Runs a step on the window thread, which reads the mark sets, and waits for it
    /// (at once when called there); empty: the step runs on the calling thread.
    std::function<void(const std::function<void()>&)> onWindowThread;
    // The panel's run commands and state, as the repeat worker uses them.
    std::function<void()> pressPause;
    std::function<void()> pressStop;
    std::function<void(bool)> enableJogAndLocate;
    /// Processing was stopped while the worker waited.
    std::function<bool()> processingStopped;
    /// The panel counts as rejected (customer work mode).
    std::function<void()> markRejected;
    /// Switches a machine output bit (lamps and buzzer).
    std::function<void(int bit, bool on)> setOutputBit;
    /// Sets a channel of the light controller (none on this machine: not set).
    std::function<void(int channel, int level)> setLightChannel;
    /// Clears the robot-arm loader's state flag of a platform (the production line).
    std::function<void(int platform)> clearRobotArmState;
  };
  /// The platform the production line is processing (1 or 2), and the panels each
  /// platform may still reject for failed location before the line stops.
  std::atomic<int> m_nLinePlatform{1};
  std::atomic<int> m_nRejectsLeft[2] = {0, 0};
  std::atomic<int> m_bRejectsLoaded[2] = {0, 0};  ///< loaded from the settings once
  /// The program-wide pause gate the repeat worker waits at (none: never paused).
  void SetPauseEvent(std::shared_ptr<platform::Event> pause) { m_pauseEvent = std::move(pause); }

  /// params: the parameter store (null: defaults everywhere). cutter: the executor that
  /// owns the devices (null: no camera, no machine). Reads no file.
  explicit CMarkLocator(CParaStore* params = nullptr, DVCutter* cutter = nullptr);
  ~CMarkLocator() override;
  CMarkLocator(const CMarkLocator&) = delete;
  CMarkLocator& operator=(const CMarkLocator&) = delete;

  // ---- wiring (start-up)
  void SetDrawing(IMarkDrawing* drawing) { m_pDrawing = drawing; }
  void SetJobMarks(CJobCompanionData* companion) { m_pCompanion = companion; }
  void SetProgramDir(std::string dir) { m_strProgramDir = std::move(dir); }
  TPanelHooks& Panel() { return m_panel; }
  CMarkListModel& List() { return m_list; }
  /// The platform used when there is no executor (tests, previews).
  void SetCurrentPlatform(int platform) { m_nPlatformNoCutter = platform; }
  int CurrentPlatform() const;
  /// The platform the camera serves: the executor's camera platform with a camera axis.
  int LocatedPlatform() const;

  // ---- settings and lifecycle
  void LoadSettings() override;
  /// The module table the view's module commands and the module windows keep.
  CLocateModuleList* LocateModules() override { return &m_LocateModules; }
  /// Starts the repeat worker (one retry after 600 ms in the customer work mode).
  int StartLocateThread() override;
  bool IsLocateThreadRunning() const override { return m_RepeatRunner.IsRunning(); }
  /// Button 1003: starts a pass, or asks the running one to stop.
  void OnAutoLocate();
  /// WM_LOCATE_RESULT: a pass from the given row for the repeat worker.
  void OnRepeatLocateRequest(int row);
  /// The locate thread's body: one pass over the mark list.
  int Run(CThreadRunner* runner) override;

  // ---- camera moves
  /// Moves the camera over design point (x, y); with wait, until the stage is there.
  void MoveCameraTo(double x, double y, int wait, CThreadRunner* runner, const CProjection* moduleProjection,
                    int module, int row);
  /// IMarkLocator's form (view, panel): mode is the wait, flag the module index.
  int MoveCameraTo(double x, double y, int mode, const CProjection* module, int flag, int markIndex) override;
  void MoveCameraAxisTo(double tx, double ty, int wait, CThreadRunner* runner);
  int SelectCameraForTarget(double x);
  int SelectCameraForRow(int row);
  /// The alarm detail of a camera move that timed out (heading through the pointer).
  static std::string CameraTimeoutReport(int language, int platform, bool xMissed, bool yMissed,
                                         const std::string (&v)[2], const int (&status)[2], const int (&speed)[2],
                                         const double (&target)[2], const double (&position)[2], double tolerance,
                                         int timeoutMs, std::string* heading);
  /// The machine the camera moves use (the executor's when not set).
  void SetStage(ICameraStage* stage) { m_pStage = stage; }
  ICameraStage* Stage() const { return m_pStage; }
  /// Controller firmware date (interference checks only after 20211208).
  std::atomic<int> m_nMccFirmwareDate{0};
  /// The AOI dialog's "使用AOI偏移" run-time flag.
  std::atomic<int> m_bUseAoiOffset{0};
  /// Timed recognition (the global parameter page's switch; on at start).
  std::atomic<int> m_bTimedRecognition{1};

  // ---- recognition
  int RecogniseGlobalMarks(CThreadRunner* runner, int& reason, int& result);
  int RecogniseModuleMarks(CThreadRunner* runner, int& reason, int& result);
  int RecogniseAtCamera(int flag);
  int RecogniseAtCamera2();
  int RecogniseNext();
  bool IsStartedFromButton() const { return m_bStopCaption != 0; }
  void OnRecognise();
  void OnFirstMark();
  void OnNextMark();
  void OnPrevMark();
  void OnLastMark();
  void OnUseTransform();

  // ---- results and transforms
  int CalcModuleResult(TMarkData& set, CProjection& projection);
  /// Dual-head mode: both heads' global transforms from the interleaved global marks.
  int CalcDualHeadResult();
  /// The same for one module with its two transforms; the first module re-centres.
  int CalcDualHeadModuleResult(TMarkData& set, CProjection& head1, CProjection& head2, bool firstModule);
  /// Re-centre the current platform's origin by the offset of the global transform /
  /// of the first module transform, and correct the measured positions.
  bool RecentreOriginFromGlobal();
  bool RecentreOriginFromFirstModuleTransform();
  TDeformation CalcOffsetAngleScale(TMarkData& set, const CProjection& projection);
  /// IMarkLocator mappings.
  bool MapPoint(double x, double y, double& outX, double& outY, const CProjection* projection) override;
  /// position: the 1-based module index; the executor's form (no camera flag).
  void TransformByModule(double x, double y, double& outX, double& outY, int position) override;
  int TransformByModule(double x, double y, double& outX, double& outY, int position, int cameraFlag);
  void TransformGlobal(double x, double y, double& outX, double& outY) override;
  /// Location while cutting: reads the vision result at the mark of (x, y); 1 when read.
  int LocateWhileCutting(double x, double y);
  int LocateAtPosition(double x, double y) override { return LocateWhileCutting(x, y); }
  int LocateWithoutMarks(int controlScaling) override;

  // ---- deformation, scale checks, origin
  void ApplyDeformation();
  void RecentreOriginAfterApply();
  void RecentreOriginFromFirstModule(int platform);
  int CheckScaleWithQuestion();
  int IsScaleWithinLimit() const;

  // ---- mark sets
  int BuildMarkList(int rebuild);
  void SelectStoredMarks();
  /// Coil lines: the Mark-layer contours of the section of the given length (on the
  /// negative X side with DataZeroPos 5) become the global marks. Returns 1.
  int SelectSectionMarks(double sectionLength) override;
  void ShiftMarks(double dx, double dy) override;
  bool FirstMarkPosition(TPoint2d& point) const override;
  int AddSelectedGlobalMarks();
  int AddGlobalMarksFromDrawing();
  int AddModuleMarksFromDrawing();
  int AddOneModuleFromDrawing(int module);
  int AddModuleMarks(int module) override;
  bool HasModuleMarks() const;
  void RebuildLocateModules();
  void RemoveLocateModuleAt(int position) override;
  int StoreJobMarks();

  // ---- mark list
  void RefreshMarkListCtrl();
  void RebuildMarkList() override;
  void ResetLocateResults() override;
  void ResetRecognitionResults();
  void ClearMeasuredResults() override;
  int GetFirstUnrecognisedRow() const;
  int GetMarkListCount() const { return m_list.Count(); }
  void DeleteSelectedMark();
  /// Delete as the panel offers it: refused without right 310.
  void OnDeleteCommand();
  void OnLocalLocateCheck();
  /// The context menu for a right click on a row: the panel shows it as it stands.
  TMarkListMenu OnMarkListRightClick(int row) const override;
  void OnMarkRecogResult(int result, int reason);
  /// The mark entry of a module row: design X, Y, measured X, Y; null when none.
  double* FindModuleMark(int module, int row, int& moduleIndex);
  void SetModuleMarkRecognised(int module, int row);
  int LoadVisionModelForRow(int row);
  /// The names the panel's model picker offers: the default model, then the base
  /// names of the VisionData model files, sorted.
  std::vector<std::string> VisionModelNames() const override;
  /// The picker's choice for a row: into the list cell, the row's mark and the job's
  /// stored marks, then the model is loaded. False (nothing changed) for a row outside
  /// the list or a name that would leave the VisionData folder.
  bool SetRowVisionModel(int row, const std::string& name) override;
  /// The vision model file of a model name; empty when the name is refused.
  std::string VisionModelPath(const std::string& name) const;

  // ---- IMarkLocator: what the executor and the view read
  bool IsLocated(int platform) const override;
  bool IsModuleLocated(int platform) const override;
  const CProjection* PlatformProjection(int platform) const override;
  std::vector<TLocatedModule> ModuleTable(int platform) const override;
  int MarkCount() const override { return m_list.Count(); }
  void ClearLocated(int platform) override;
  bool IsLocating() const override { return m_bLocating != 0; }
  void RequestStop() override { m_bLocating = 0; }
  void ClearLocating() override { m_bLocating = 0; }
  bool FindModuleMark(int module, int row, TPoint2d& point) const override;
  void ComputeDeformation() override { ApplyDeformation(); }
  void AutoLocate() override { OnAutoLocate(); }
  void Scales(double* x, double* y, double* x2, double* y2) const override;
  void SetLocalLocation(int on) override { m_bLocalLocateBox = on; }
  void SetGlobalLocation(int on) override { m_bGlobalLocateBox = on; }
  int GlobalLocation() const override { return m_bGlobalLocateBox; }
  void OnLocalLocateChanged() override { OnLocalLocateCheck(); }
  void SetLocalLocateEnabled(int enabled) override {
    m_bLocalLocateEnabled = enabled;
    UpdatePanel();
  }
  int FirstUnrecognised() const override { return GetFirstUnrecognisedRow(); }
  CMarkListModel* MarkList() override { return &m_list; }
  void MarkListCommand(int id) override;
  /// Stops a running pass and the repeat worker (cooperatively) before the devices go.
  void StopWorkers();
  // The saved copy of the design positions (global marks, both platforms' sets, then
  // the module marks in module order).
  void SaveMarkPositions() override;
  bool RestoreMarkPositions() override;
  void ShiftMarkPositions(double dx, double dy) override;
  void RefreshMarkList() override { RefreshMarkListCtrl(); }

  // ---- keys and the deformation view
  /// A key-down routed by the application while Start is enabled; 1 when it is a locator key.
  int OnKeyDown(int key, bool ctrl);
  void OnViewDeformation();
  /// Evaluates the selected row's set for the deformation view only: the results used
  /// for cutting stay as they are.
  void ShowSelectedDeformation();

  // ---- IMarkLocator: the process panel's cycle worker and buttons
  void SetBusy(int busy) override { m_bRepeatLocatePending = busy; }
  int IsBusy() const override { return m_bRepeatLocatePending; }
  void SetResult(int result) override { m_bRepeatLocateSucceeded = result; }
  int Result() const override { return m_bRepeatLocateSucceeded; }
  void OnLocateResult(int fromIndex) override { OnRepeatLocateRequest(fromIndex); }
  long long OnRecogResult(unsigned long long wParam, long long lParam) override;
  bool AllRecognised() const override;
  int ExpansionCheck() override;
  double LocatedAngle() const override;
  bool AngleCheck(double* maxDegrees) const override;
  int HandleHotKey(int key, bool keyDown, bool ctrl) override { return keyDown ? OnKeyDown(key, ctrl) : 0; }
  void RecogniseCurrentMark() override { OnRecognise(); }
  void MoveToFirstMark() override { OnFirstMark(); }
  void MoveToNextMark() override { OnNextMark(); }
  void MoveToPrevMark() override { OnPrevMark(); }
  void MoveToLastMark() override { OnLastMark(); }
  void MoveCameraToListMark(int row) override;
  void ClearGlobalTemplates() override;
  bool UseExpansionForCamera() override;
  void ResetTransforms(bool notRollMachine) override;
  void SelectCompanionMarks() override { SelectStoredMarks(); }
  int PrepareModuleTables(int mode) override { return BuildMarkList(mode == 0 ? 0 : 1); }

  // ---- panel state the locator owns (the panel mirrors it)
  std::atomic<int> m_bLocalLocateBox{0};     ///< box 1527 "启用局部定位"
  std::atomic<int> m_bLocalLocateEnabled{0}; ///< box 1527 enabled (disabled until a job locates by modules)
  std::atomic<int> m_bGlobalLocateBox{0};    ///< box 1541 "启用全局定位"
  std::atomic<int> m_nTransformMode{0};      ///< radio 1326 (0) / 1328 (1)
  std::atomic<int> m_bStopCaption{0};        ///< button 1003 shows 33146
  TDeformation m_shownDeformation;           ///< the offset display's values

  // ---- data (names as the rest of the program knows them)
  int32_t m_nModeWord = 0;
  std::unique_ptr<TMarkData[]> m_PanelMarks1;
  std::unique_ptr<TMarkData[]> m_PanelMarks2;
  std::atomic<int> m_bLocating{0};
  /// The panel's Recognise is waiting for its result (the window keeps handling input).
  bool m_bRecognisingFromButton = false;
  double m_dCamOffsetX = 0, m_dCamOffsetY = 0;
  double m_dPixelsPerMm = 200;
  int32_t m_nImageWidth = 1280, m_nImageHeight = 960;
  double m_dPixelDx = 0, m_dPixelDy = 0;
  int32_t m_bNewModule = 1;
  std::unique_ptr<TMarkData> m_GlobalMarks1Storage, m_GlobalMarksCopy1Storage, m_GlobalMarks2Storage,
      m_GlobalMarksCopy2Storage;
  TMarkData& m_GlobalMarks1;
  TMarkData& m_GlobalMarksCopy1;
  TMarkData& m_GlobalMarks2;
  TMarkData& m_GlobalMarksCopy2;
  std::vector<TMarkData> m_ModuleMarks;
  std::vector<TMarkData> m_ModuleMarksPlat1, m_ModuleMarksPlat2;
  std::string m_strVisionModel;
  std::unique_ptr<CProjection> m_pProjPlat1, m_pProjSpare, m_pProjPlat2;
  std::vector<std::unique_ptr<CProjection>> m_ModuleProj, m_ModuleProj2;
  /// The drill link id of each list row, in row order (0: no contour).
  std::vector<int64_t> m_MarkDrills;
  std::atomic<int> m_bGlobalLocated1{0}, m_bGlobalLocated2{0}, m_bLocalLocated1{0}, m_bLocalLocated2{0};
  std::atomic<int> m_bGlobalRecogResult{0}, m_bLocalRecogResult{0};
  std::atomic<int> m_nStartRow{0};
  double m_dLastDevX = 0, m_dLastDevY = 0;
  double m_dOffsetX = 0, m_dOffsetY = 0, m_dOffsetX2 = 0, m_dOffsetY2 = 0;
  double m_dAngle = 0;
  double m_dScaleX = 0, m_dScaleY = 0, m_dScaleX2 = 0, m_dScaleY2 = 0;
  std::shared_ptr<platform::Event> m_RecogEvent;
  std::vector<TLocateModuleMarks> m_LocateModules;
  std::atomic<int> m_bRepeatLocatePending{0}, m_bRepeatLocateSucceeded{0};
  /// A pass request of the repeat worker is on its way to the window.
  std::atomic<int> m_bRepeatRequestPosted{0};

  CAutoRepeatMarkLocThreadCallback m_RepeatCallback{this};
  CThreadRunner m_LocateRunner{this, "MarkLocate"};
  CThreadRunner m_RepeatRunner{&m_RepeatCallback, "MarkLocateRepeat"};

 private:
  friend class CAutoRepeatMarkLocThreadCallback;
  /// The settings in use (their defaults when there is no store).
  TLocatorSettings Settings() const;
  /// The program's name is the caption of the locator's boxes unless one is given.
  int Ask(const std::string& text, EIcon icon, EButtons buttons, int timeoutMs = 0,
          const std::string& caption = "Corvane") const;
  void UpdatePanel() const;
  bool PostVision(uint64_t code, int64_t lParam) const;
  void ShowFitFailure(int status, int module, bool log);
  /// Fits a recognised set into the transform and tags it; a failed fit keeps the
  /// transform and the results as they were.
  int FitSet(TMarkData& set, CProjection& projection, bool logFailure);
  int FitBothHeads(TMarkData& all, CProjection& head1, CProjection& head2, bool recentre, bool globalSet);
  std::unique_ptr<CProjection> NewProjection() const;
  bool IsDualHead() const;
  int MachineType() const;
  int GlobalCount() const { return m_GlobalMarks1.m_nMarkCount; }
  // Mark sets.
  void AddModuleSetFromStored(const TLocateModuleMarks& module, int& row);
  int64_t DrillNear(double x, double y, double tolerance) const;
  void ReleaseDrill(int position);
  int AppendModuleCandidates(const std::vector<TMarkCandidate>& candidates, int onlyModule);
  bool RefreshDesignPositions();
  // Origin re-centring by the image of the design origin.
  bool RecentreOrigin(const CProjection& projection, int platform, bool secondController,
                      bool logAfterShift = false);
  void SubtractFromMeasured(TMarkData& set, double dx, double dy);
  void PulseAlarm(int kind, int milliseconds, int count) const;
  void PulseFirstOutput() const;
  void WaitPlatformAt(double tx, double ty, int wait, CThreadRunner* runner);
  void SetUsingCamera(int camera);
  // Pass helpers.
  /// The stage position of the platform the camera serves (motor 8 for a camera axis).
  bool CameraStagePosition(double& x, double& y);
  /// The default model's file, then every VisionData model file, sorted.
  std::vector<std::string> VisionModelFiles() const;
  /// Polls for a result up to RecognizeDelay.
  bool PollResult(double& px, double& py, double& angle);
  /// Loads every other model in turn until one gives a result.
  bool TryOtherModels(double& px, double& py, double& angle);
  /// The vacuum check before a global mark; false (lamps, box, log) when not ready.
  bool VacuumReady();
  void MoveToFocus();
  bool WaitGate() const;
  void FailureSignal() const;
  void FailureTail(int& reason, int& result) const;
  bool WaitForResults(int count, int timeoutMs, bool& timedOut);
  int SearchAround(CThreadRunner* runner, double x, double y, const CProjection* projection, int module, int row,
                   int& reason, int& result);
  void MoveToRow(int row, int logId);
  /// Moves the camera over the mark of a list row without waiting; firstMarksCamera
  /// takes the first mark's camera and the module's first mark slot, as the list's
  /// double click does.
  void MoveCameraToRowMark(int row, bool firstMarksCamera);
  int ComputeGlobalTransform();
  std::unique_ptr<ICameraStage> m_ownStage;
  std::shared_ptr<platform::Event> m_pauseEvent;
  ICameraStage* m_pStage = nullptr;

  CParaStore* m_pParams;
  DVCutter* m_pCutter;
  IMarkDrawing* m_pDrawing = nullptr;
  CJobCompanionData* m_pCompanion = nullptr;
  std::string m_strProgramDir;
  TPanelHooks m_panel;
  CMarkListModel m_list;
  int m_nPlatformNoCutter = 1;
  /// Design positions as SaveMarkPositions took them, set by set; empty: none taken.
  std::vector<std::vector<TPoint2d>> m_savedMarkPositions;
  /// The mark sets whose design positions the saved copy holds, in its order.
  std::vector<TMarkData*> MarkSetsWithDesignPositions();
};

/// Log helper of the locator (INFO unless told).
void LocatorLog(int level, const std::string& text);
