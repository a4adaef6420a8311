/*
 * Connects the process panel and the stop-homing dialog with the process control. Panel callbacks
 * run inward: a command id is dispatched to the control, its locator or an optional callback, and
 * the run buttons are then refreshed. Display updates run outward through OnUiThread, which moves
 * them to the dialog's thread when needed. The constructor wires the callbacks before a control
 * exists, so they test m_pControl on every call and do nothing until Attach supplies one.
 */
#include "app/shell/frame_process_host.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "app/executor/cutter.h"
#include "app/motion/vision_device.h"
#include "app/process/process_control.h"
#include "app/process/process_dialog.h"
#include "app/process/progress_dialog.h"
#include "app/shell/core/logger.h"
#include "app/shell/prompt_windows.h"

CFrameProcessHost::CFrameProcessHost(CProcessDialog& dialog, StopReturnHomeDlg& stopHome)
    : m_dialog(dialog), m_stopHome(stopHome) {
  m_dialog.onCommand = [this](int id, bool checked) { OnPanelCommand(id, checked); };
  m_dialog.onJogButton = [this](int id, bool down) {
    // Press and release matter only in continuous mode; in step mode this callback leaves the
    // motors alone.
    if (!m_pControl || !m_dialog.ContinuousJog()) return;
    if (down) {
      m_pControl->StartContinuousJog(id);
    } else {
      m_pControl->StopContinuousJog(id);
    }
  };
  m_dialog.onMouseOverBackground = [this] {
    if (m_pControl) m_pControl->StopJogOnMouseMove();
  };
  // Stopping a homing run uses the same control entry as the Home button, command 1038.
  m_stopHome.onStopHoming = [this] {
    if (m_pControl) m_pControl->OnBtnHome();
  };
  // The mark list's model picker works on the locator's rows.
  m_dialog.modelNames = [this] {
    return m_pControl ? m_pControl->Locator().VisionModelNames() : std::vector<std::string>{};
  };
  m_dialog.onModelChosen = [this](int row, const std::string& name) {
    if (m_pControl) m_pControl->Locator().SetRowVisionModel(row, name);
  };
  m_dialog.onMarkNumberChosen = [this](int row) {
    if (m_pControl) m_pControl->Locator().MoveCameraToListMark(row);
  };
  m_dialog.markListMenu = [this](int row) {
    return m_pControl ? m_pControl->Locator().OnMarkListRightClick(row) : TMarkListMenu{};
  };
}

// The callbacks capture this host, so they are cleared before it goes away; otherwise a later
// click would call into a destroyed object. Both dialogs are held by reference and must still
// exist at this point.
CFrameProcessHost::~CFrameProcessHost() {
  m_dialog.onCommand = nullptr;
  m_dialog.onJogButton = nullptr;
  m_dialog.onMouseOverBackground = nullptr;
  m_dialog.modelNames = nullptr;
  m_dialog.onModelChosen = nullptr;
  m_dialog.onMarkNumberChosen = nullptr;
  m_dialog.markListMenu = nullptr;
  m_stopHome.onStopHoming = nullptr;
}

// Passing a null control detaches the host: the pointers are stored, the panel is left as it is,
// and later callbacks find nothing to act on.
void CFrameProcessHost::Attach(CProcessControl* control, CFrameEventHub* hub) {
  m_pControl = control;
  m_pHub = hub;
  if (!m_pControl) return;
  // The locator starts with the global-location box as the panel shows it.
  m_pControl->Locator().SetGlobalLocation(m_dialog.IsChecked(1541) ? 1 : 0);
  PanelChanged();
}

// Runs the update at once on the dialog's own thread and queues it there from any other. A queued
// update runs after the caller has moved on, so the lambdas passed in capture their arguments by
// value, and a caller cannot count on the panel having changed on return.
template <class F>
void CFrameProcessHost::OnUiThread(F&& update) {
  if (QThread::currentThread() == m_dialog.thread()) {
    update();
  } else {
    QMetaObject::invokeMethod(&m_dialog, std::forward<F>(update), Qt::QueuedConnection);
  }
}

// Every command, even one without a handler, ends in PanelChanged, so the run buttons follow
// whatever state the control reached. Without a control the command is dropped.
void CFrameProcessHost::OnPanelCommand(int id, bool checked) {
  CProcessControl* c = m_pControl;
  if (!c) return;
  switch (id) {
    case 1940: c->OnBtnStart(); break;
    case 1941: c->OnBtnStop(); break;
    case 1943: c->OnBtnPause(); break;
    // The operator's continue also resumes the moves a light curtain interrupted.
    case 1942: Continue(); break;
    case 1033: c->OnBtnRepeat(); break;
    case 1001: c->OnBtnCutSelected(); break;
    // The hidden marking buttons; the view's Sub and Clear reach them too.
    case 1046: SelectAllForCut(); break;
    case 1048: MarkSelectionForCut(); break;
    case 1052: UnmarkSelectionForCut(); break;
    case 1054: MarkNoneForCut(); break;
    case 1038: c->OnBtnHome(); break;
    case 1025: c->OnBtnMoveZero(); break;
    case 1036: c->OnBtnMoveLocatePoint(); break;
    case 1043: c->OnBtnSetZero(); break;
    // The control's answer, not the click, decides the final state of the box, so a refused change
    // shows up as the box going back. The other boxes that feed a result into SetChecked work the
    // same way.
    case 1757: m_dialog.SetChecked(1757, c->OnChkCameraZero(checked)); break;
    case 1002: c->OnBtnAddMarks(); break;
    case 1031: c->OnBtnResetMarks(); break;
    case 1024: c->OnBtnApplyMarks(); break;
    case 1326: c->SetCameraCalcMode(0); break;
    // The mode that comes back picks the radio button: nonzero selects 1328, zero puts the
    // selection on 1326 even though 1328 was clicked.
    case 1328: {
      const int mode = c->OnExpansionRadio();
      m_dialog.SetChecked(mode ? 1328 : 1326, true);
      break;
    }
    // All eight jog buttons share one call; the control tells them apart by id, and the step
    // length is read from the panel at the moment of the command.
    case 1079: case 1092: case 1102: case 1108: case 1114: case 1121: case 1123: case 1125:
      c->OnJogButton(id, m_dialog.JogStepMm());
      break;
    case 1479: c->OnStopXY(); break;
    case 1482: c->OnStopZ(); break;
    case 1841: c->SetContinuousJog(checked); break;
    case 1009: c->OnBtnAbort(); break;
    case 1013: c->OnBtnStopCut(); break;
    case 1464: c->OnBtnUnload(); break;
    case 1109: c->OnBtnVacuum(); break;
    // The current caption goes in and the returned text becomes the new caption.
    case 1859: m_dialog.SetButtonText(1859, c->OnBtnRedLight(m_dialog.ButtonText(1859))); break;
    case 1848: c->OnBtnResetCount(); break;
    case 1493: c->OnPlatformRadio(1); break;
    case 1494: c->OnPlatformRadio(2); break;
    case 1526:
      m_dialog.SetChecked(1526, c->OnChkNoAutoLocate(checked));
      // Called after the box holds its final state, so a listener that reads the panel sees the
      // accepted value.
      if (sharedSwitchesChanged) sharedSwitchesChanged();
      break;
    case 1869:
      m_dialog.SetChecked(1869, c->OnChkProcessAll(checked));
      if (sharedSwitchesChanged) sharedSwitchesChanged();
      break;
    case 1937: m_dialog.SetChecked(1937, c->OnChkUseAutomation(checked)); break;
    case 1377:
      // The handlers are tried in order: the high-low dialog, then the AOI dialog, then the
      // unlock. The first callback that returns true ends the search, and an unset callback counts
      // as false.
      if (openHighLowDialog && openHighLowDialog()) break;
      if (!openAoiDialog || !openAoiDialog()) c->OnBtnUnlock();
      break;
    case 2061: c->OnBtnMeasureThickness(); break;
    case 2062: c->OnBtnMoveFocus(m_dialog.BoardThicknessEdit()); break;
    case 2060: c->OnThicknessEdited(m_dialog.BoardThicknessEdit()); break;
    // The mark locator's buttons, its list's context menu and the local-location box.
    case 1003: c->Locator().AutoLocate(); break;
    case 1021: c->Locator().RecogniseCurrentMark(); break;
    case 1026: c->Locator().MoveToFirstMark(); break;
    case 1027: c->Locator().MoveToNextMark(); break;
    case 1032: c->Locator().MoveToPrevMark(); break;
    case 1029: c->Locator().MoveToLastMark(); break;
    case 1542: c->OnChkBindTemplate(checked); break;
    case 1527:
      // The new setting is stored before the locator is told of the change, so its handler works
      // with the new value.
      c->Locator().SetLocalLocation(checked ? 1 : 0);
      c->Locator().OnLocalLocateChanged();
      break;
    case 1541: c->Locator().SetGlobalLocation(checked ? 1 : 0); break;
    // The camera's window, each with its own second argument for the vision device.
    case 1376: ShowCamera(-1); break;
    case 1168: ShowCamera(1); break;
    case 32946: case 32947: case 1967: c->Locator().MarkListCommand(id); break;
    default:
      CLogger::GetInstance()->WriteLine(CLogger::INFO, "Panel command %d has no handler here", id);
      break;
  }
  PanelChanged();
}

void CFrameProcessHost::PanelChanged() {
  if (!m_pControl) return;
  // The buttons are read when the window shows them, not when the change is posted:
  // changes posted from two threads may arrive in either order, and a state read at
  // posting could overwrite a newer one (a disabled Stop while the line runs).
  OnUiThread([this] {
    // Tested again because a queued update may run after Attach has replaced the control with
    // null.
    if (!m_pControl) return;
    const TPanelButtons b = m_pControl->Buttons();
    m_dialog.ShowRunButtons(b.start, b.stop, b.pause, b.resume, b.repeating, b.homing, b.stopCut);
    m_dialog.ShowProcessCount(m_pControl->ProcessCount());
  });
}

void CFrameProcessHost::SetRunState(bool running) {
  OnUiThread([this, running] { m_dialog.SetRunState(running); });
}

void CFrameProcessHost::EnableJogControls(bool enable) {
  OnUiThread([this, enable] { m_dialog.EnableJogControls(enable); });
}

void CFrameProcessHost::EnableZeroButtons() {
  OnUiThread([this] { m_dialog.EnableZeroButtons(); });
}

void CFrameProcessHost::ShowProcessCount(unsigned count) {
  OnUiThread([this, count] { m_dialog.ShowProcessCount(count); });
}

void CFrameProcessHost::ShowAxisLamp(int axis, EAxisLamp lamp, bool red) {
  OnUiThread([this, axis, lamp, red] { m_dialog.ShowAxisLamp(axis, static_cast<int>(lamp), red); });
}

void CFrameProcessHost::SetVacuumColour(int rgb) {
  OnUiThread([this, rgb] { m_dialog.SetVacuumColour(rgb); });
}

void CFrameProcessHost::ShowPlatformRadio(int index) {
  OnUiThread([this, index] { m_dialog.ShowPlatformRadio(index); });
}

void CFrameProcessHost::EnableProtectedControls() {
  OnUiThread([this] { m_dialog.EnableProtectedControls(); });
}

void CFrameProcessHost::ShowBoardThickness(double mm) {
  OnUiThread([this, mm] { m_dialog.ShowBoardThickness(mm); });
}

// The predicate is handed over to the dialog, which can use it to see whether homing still runs.
// This call goes straight to the dialog on the calling thread.
void CFrameProcessHost::RunStopHomeDialog(std::function<bool()> homingRuns) {
  m_stopHome.RunForHoming(std::move(homingRuns));
}

void CFrameProcessHost::CloseStopHomeDialog() { m_stopHome.HomingDone(); }

// A queued update could not hand back an answer, so the prompt runs directly on the calling
// thread.
std::optional<std::string> CFrameProcessHost::AskPassword() {
  return AskSettingsPassword(&m_dialog);
}

// Uses the same control entry as panel command 1940, so a start from elsewhere takes the same path
// as a click. Stop, Pause and Home follow this pattern.
void CFrameProcessHost::Start() {
  if (m_pControl) m_pControl->OnBtnStart();
  PanelChanged();
}

void CFrameProcessHost::Stop() {
  if (m_pControl) m_pControl->OnBtnStop();
  PanelChanged();
}

void CFrameProcessHost::Pause() {
  if (m_pControl) m_pControl->OnBtnPause();
  PanelChanged();
}

void CFrameProcessHost::Continue() {
  // Interrupted moves are issued again before the control continues. Panel command 1942 comes
  // through here too, so both routes keep this order; the second refresh it causes merely reads
  // the current state again.
  if (m_pHub) m_pHub->ReissueInterruptedMoves();
  if (m_pControl) m_pControl->OnBtnContinue();
  PanelChanged();
}

void CFrameProcessHost::Home() {
  if (m_pControl) m_pControl->OnBtnHome();
  PanelChanged();
}

void CFrameProcessHost::EmergencyStop(int64_t pressed) {
  // Only the value 1 counts as pressed; 0 and every other number are passed on as false.
  if (m_pControl) m_pControl->OnEmergencyStop(pressed == 1);
  PanelChanged();
}

bool CFrameProcessHost::RepeatWorkerRunning() const { return m_pControl && m_pControl->IsCycleRunning(); }

bool CFrameProcessHost::PlatformBusy(int platform) const {
  if (!m_pControl) return false;
  // Any platform other than 2 means platform 1, here and in SetPlatformBusy, so a value written
  // for a platform is read back from the same flag.
  return (platform == 2 ? m_pControl->m_bPlat2Busy : m_pControl->m_bPlat1Busy).load() != 0;
}

void CFrameProcessHost::SetPlatformBusy(int platform, bool busy) {
  if (!m_pControl) return;
  (platform == 2 ? m_pControl->m_bPlat2Busy : m_pControl->m_bPlat1Busy) = busy ? 1 : 0;
}

void CFrameProcessHost::RefreshInputLabels(uint64_t wParam, int64_t lParam) {
  // Any nonzero wParam becomes true, and lParam is cut to its low 32 bits.
  OnUiThread([this, wParam, lParam] { m_dialog.ShowIoButtonStates(wParam != 0, static_cast<uint32_t>(lParam)); });
}

void CFrameProcessHost::ShowCamera(int mode) {
  // The vision device is reached through the control and its cutter, and a gap at any point leaves
  // the request without effect.
  XIIR* vision = m_pControl && m_pControl->Cutter() ? m_pControl->Cutter()->Vision() : nullptr;
  if (vision) vision->Show(1, mode);
}

// Unticks the box and then notifies the listener, in the same order as command 1869, but without
// asking the control through OnChkProcessAll.
void CFrameProcessHost::ClearProcessAll() {
  m_dialog.SetChecked(1869, false);
  if (sharedSwitchesChanged) sharedSwitchesChanged();
}
