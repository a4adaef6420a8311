#pragma once
// The bridge between the process panel's widget, its controller and the main frame's
// event hub: the widget's buttons become controller commands, the controller's host
// calls become widget updates (handed to the user-interface thread when they come from
// a worker), and the hub's panel commands reach the controller. The document and view
// part of the host goes to the view's host when one is attached.

#include <functional>
#include <memory>

#include "app/process/process_host.h"
#include "app/shell/frame_event_hub.h"

class CProcessControl;
class CProcessDialog;
class StopReturnHomeDlg;

class CFrameProcessHost : public IProcessHost, public IFramePanel {
 public:
  CFrameProcessHost(CProcessDialog& dialog, StopReturnHomeDlg& stopHome);
  ~CFrameProcessHost() override;

  /// The controller and the hub; the widget's buttons are routed once both are set.
  void Attach(CProcessControl* control, CFrameEventHub* hub);
  /// The view's part of the host (document, drawing, frame texts); null: none.
  void SetViewHost(IProcessHost* view) { m_pView = view; }
  /// A button or check of the widget (its id and check state).
  void OnPanelCommand(int id, bool checked);
  /// Button 1377 on a machine with an AOI station: opens the AOI parameters window and
  /// answers true; false leaves the button to the panel's unlock.
  std::function<bool()> openAoiDialog;
  /// Button 1377 on a machine with two cameras: opens the high/low run's window and
  /// answers true; false leaves the button to the others.
  std::function<bool()> openHighLowDialog;
  /// After the panel changed NoAutoLocAsRepeatCut or NoAllProcess in memory: the
  /// windows that keep copies of them take them again.
  std::function<void()> sharedSwitchesChanged;

  // ---- IProcessHost: the panel ----
  void PanelChanged() override;
  void SetRunState(bool running) override;
  void EnableJogControls(bool enable) override;
  void EnableZeroButtons() override;
  void ShowProcessCount(unsigned count) override;
  void ShowAxisLamp(int axis, EAxisLamp lamp, bool red) override;
  void SetVacuumColour(int rgb) override;
  void ShowPlatformRadio(int index) override;
  void EnableProtectedControls() override;
  void ShowBoardThickness(double mm) override;
  void RunStopHomeDialog(std::function<bool()> homingRuns) override;
  void CloseStopHomeDialog() override;
  std::optional<std::string> AskPassword() override;

  // ---- IProcessHost: the document and the view (forwarded) ----
  bool HasJobData() override { return m_pView && m_pView->HasJobData(); }
  bool IsBlockMode() override { return m_pView && m_pView->IsBlockMode(); }
  double TotalCutLength() override { return m_pView ? m_pView->TotalCutLength() : 0; }
  void SetReelAutoSplit(int value) override {
    if (m_pView) m_pView->SetReelAutoSplit(value);
  }
  bool IsScanProgram() override { return m_pView && m_pView->IsScanProgram(); }
  std::vector<TScanProgBlock> ScanProgramBlocks() override {
    return m_pView ? m_pView->ScanProgramBlocks() : std::vector<TScanProgBlock>{};
  }
  std::vector<shared_ptr_s<DVBlock>> JobBlocks() override {
    return m_pView ? m_pView->JobBlocks() : std::vector<shared_ptr_s<DVBlock>>{};
  }
  std::vector<int> JobLocateModules() override {
    return m_pView ? m_pView->JobLocateModules() : std::vector<int>{};
  }
  bool IsEntityErased(const DVDrill& drill) override { return m_pView && m_pView->IsEntityErased(drill); }
  bool IsEntityHidden(const DVDrill& drill) override { return m_pView && m_pView->IsEntityHidden(drill); }
  bool HasDrawing() override { return !m_pView || m_pView->HasDrawing(); }
  std::string DocumentName() override { return m_pView ? m_pView->DocumentName() : std::string(); }
  bool JobBounds(TBoundRect& box) override { return m_pView && m_pView->JobBounds(box); }
  bool WorkRange(int platform, TBoundRect& box) override { return m_pView && m_pView->WorkRange(platform, box); }
  int SelectAllForCut() override { return m_pView ? m_pView->SelectAllForCut() : 0; }
  int SelectCutFromSelection() override { return m_pView ? m_pView->SelectCutFromSelection() : 0; }
  int MarkNoneForCut() override { return m_pView ? m_pView->MarkNoneForCut() : 0; }
  int MarkSelectionForCut() override { return m_pView ? m_pView->MarkSelectionForCut() : 0; }
  int UnmarkSelectionForCut() override { return m_pView ? m_pView->UnmarkSelectionForCut() : 0; }
  void SelectCutDrills() override {
    if (m_pView) m_pView->SelectCutDrills();
  }
  void RedrawAfterZero() override {
    if (m_pView) m_pView->RedrawAfterZero();
  }
  void RedrawAfterMarkReset() override {
    if (m_pView) m_pView->RedrawAfterMarkReset();
  }
  void OpenJobFile(const std::string& path) override {
    if (m_pView) m_pView->OpenJobFile(path);
  }
  void SetFrameIdle(bool idle) override {
    if (m_pView) m_pView->SetFrameIdle(idle);
  }
  bool VisionWindowExists() override { return m_pView && m_pView->VisionWindowExists(); }
  bool VisionWindowVisible() override { return m_pView && m_pView->VisionWindowVisible(); }
  void ShowVisionWindow() override {
    if (m_pView) m_pView->ShowVisionWindow();
  }
  void SendVisionCommand(int code) override {
    if (m_pView) m_pView->SendVisionCommand(code);
  }
  void ShowFinishTip(const std::string& name, const std::string& elapsed) override {
    if (m_pView) m_pView->ShowFinishTip(name, elapsed);
  }
  void StartProductionRecord(const std::string& name, const std::string& count, const std::string& size,
                             const std::string& area) override {
    if (m_pView) m_pView->StartProductionRecord(name, count, size, area);
  }

  // ---- IFramePanel (the hub's commands) ----
  void Start() override;
  void Stop() override;
  void Pause() override;
  void Continue() override;
  void Home() override;
  void EmergencyStop(int64_t pressed) override;
  bool RepeatWorkerRunning() const override;
  bool PlatformBusy(int platform) const override;
  void SetPlatformBusy(int platform, bool busy) override;
  void RefreshInputLabels(uint64_t wParam, int64_t lParam) override;
  /// The executor's camera window, when it has one (second argument of XIIR::Show).
  void ShowCamera(int mode);
  void ClearProcessAll() override;

 private:
  /// Runs a widget update on the user-interface thread (at once when already there).
  template <class F>
  void OnUiThread(F&& update);

  CProcessDialog& m_dialog;
  StopReturnHomeDlg& m_stopHome;
  CProcessControl* m_pControl = nullptr;
  CFrameEventHub* m_pHub = nullptr;
  IProcessHost* m_pView = nullptr;
};
