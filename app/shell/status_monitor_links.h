#pragma once
// What the cutting status monitor reads of and shows through the windows of the
// running program: the status bar through the view, the process panel's axis lamps,
// the head markers on the canvas and the machine's run state.
//
// The monitor's thread never waits for the user-interface thread: that thread waits
// for the monitor when it stops it, so a report that waited for it could lock both.
// Texts and marker moves from the thread are queued to the user-interface thread; the
// axis-lamp refresh is asked for there and the thread reads the last answer.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "app/process/dv_visitor.h"

class CCorvaneView;
class CProcessControl;
class CRunState;
class IMarkLocator;
class QObject;

class CStatusMonitorLinks : public IVisitorLinks {
 public:
  /// control: the process panel's controller (null: no lamps, no power, no cycle).
  CStatusMonitorLinks(CCorvaneView& view, CProcessControl* control, CRunState& runState, IMarkLocator& locator);
  /// Queued work that has not run yet is dropped.
  ~CStatusMonitorLinks() override;
  CStatusMonitorLinks(const CStatusMonitorLinks&) = delete;
  CStatusMonitorLinks& operator=(const CStatusMonitorLinks&) = delete;

  void ShowStatusText(const std::string& text, int pane) override;
  void ShowProgress(int done, int total) override;
  double TotalCutLength() override;
  bool FieldPreviewShown() override;
  void PreviewFieldCuts() override;
  /// The view checks on its own thread whether a job is shown.
  bool DrawingReady() override { return true; }
  /// Moves the head and camera marks on the user-interface thread under the drawing
  /// lock (queued from the monitor's thread).
  void ShowHeadMarkers() override;
  /// From the monitor's thread: asks for a refresh on the user-interface thread and
  /// answers the last one's result (1 before the first).
  int RefreshAxisStatus() override;
  /// Limits are watched only while the machine is idle (not running, not homing).
  bool LimitWatchAllowed() override;
  bool AutoRepeatRunning() override;
  void Scales(double* x, double* y, double* x2, double* y2) override;
  double LastPower() override;
  /// None: the marker move takes the lock itself on the user-interface thread.
  platform::Semaphore* DrawLock() override { return nullptr; }

 private:
  bool OnUiThread() const;
  void MoveHeadMarkers();
  void FlushThreadTexts();

  static constexpr int kPanes = 9;

  CCorvaneView& m_view;
  CProcessControl* m_pControl;
  CRunState& m_runState;
  IMarkLocator& m_locator;
  // Lives on the user-interface thread; queued calls die with it.
  std::unique_ptr<QObject> m_context;
  // Texts from the monitor's thread: the latest one per pane waits for one flush on
  // the user-interface thread, and a text already shown is not shown again, so a
  // fast thread cannot flood the window with repaints.
  std::mutex m_textMutex;
  std::array<std::string, kPanes> m_pendingTexts;
  std::array<bool, kPanes> m_pending{};
  std::array<std::string, kPanes> m_shownTexts;  // user-interface thread only
  std::atomic<bool> m_bTextsQueued{false};
  std::atomic<bool> m_bMarkersQueued{false};
  std::atomic<bool> m_bAxisRefreshQueued{false};
  std::atomic<int> m_nAxesOk{1};
};
