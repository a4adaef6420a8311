#pragma once
// The small windows that show or interrupt long operations: the data-optimisation
// progress dialog, the stop-homing dialog, and the message-pumping wait beside them.

#include <QDialog>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;
class QTimer;

/// What the optimisation steps report: a stage (30, 60, 90 from the steps, 100 from the
/// automatic block split) and a status text. Written from the worker, read by the
/// dialog's timer.
struct TOptimisationProgress {
  std::atomic<int> stage{0};
  void SetText(const std::string& text) {
    std::lock_guard lock(m_lock);
    m_text = text;
  }
  std::string Text() const {
    std::lock_guard lock(m_lock);
    return m_text;
  }

 private:
  mutable std::mutex m_lock;
  std::string m_text;
};

/// The bar's rule: a tick raises the position to a reported stage (30, 60, 90, which is
/// then consumed), adds one and never passes 99 by itself.
class CDataOptProgress {
 public:
  explicit CDataOptProgress(TOptimisationProgress& progress) : m_progress(progress) {}
  /// One timer tick; the new position.
  int Tick();
  int Position() const { return m_nPosition; }
  void Reset() { m_nPosition = 0; }

 private:
  TOptimisationProgress& m_progress;
  int m_nPosition = 0;
};

/// Dialog 535: the data-optimisation progress, created hidden by the view; the worker
/// shows it before the load and hides it afterwards.
class CProgressDataOptDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTimerMs = 50;

  explicit CProgressDataOptDlg(TOptimisationProgress& progress, QWidget* parent = nullptr);
  int Position() const { return m_rule.Position(); }
  bool TimerActive() const;
  /// One timer tick (tests call it without waiting).
  void OnTimer();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void reject() override;

 private:
  TOptimisationProgress& m_progress;
  CDataOptProgress m_rule;
  QProgressBar* m_bar;
  QLabel* m_text;
  QTimer* m_timer;
};

/// Dialog 660: one button that stops a running homing. The panel runs it modally when
/// homing starts and closes it when homing ends, unless the operator already stopped it.
class StopReturnHomeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit StopReturnHomeDlg(QWidget* parent = nullptr);

  /// The panel's home command, which stops a running homing.
  std::function<void()> onStopHoming;

  /// WM_HOME_STARTED: clears the flag and runs the dialog modally. With workerRuns
  /// the dialog also watches the homing worker and closes itself once it has ended,
  /// whatever became of WM_HOME_DONE (a worker that ends without it, or whose message
  /// came first); it does not open at all when the worker has already ended.
  int RunForHoming(std::function<bool()> workerRuns = nullptr);
  /// WM_HOME_DONE: closes the dialog unless the operator stopped the homing, then
  /// clears the flag.
  void HomingDone();
  bool StopRequested() const { return m_bStopRequested; }
  /// Button 1.
  void OnStop();

 private:
  bool m_bStopRequested = false;
};

/// Dialog 441: a general progress window with a bar and a state word that Cancel
/// clears; the view creates it hidden at start. Cancel leaves it open.
class CProgressDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CProgressDialog(QWidget* parent = nullptr);
  int State() const { return m_nState; }
  void SetState(int state) { m_nState = state; }
  /// The bar (0..100) and the percent text 1151.
  void SetPosition(int percent);
  /// The status text 1152.
  void SetText(const std::string& text);

 protected:
  void reject() override;

 private:
  std::atomic<int> m_nState{1};
  QProgressBar* m_bar;
  QLabel* m_percent;
  QLabel* m_text;
};

/// Handles the calling thread's events until 250 ms have passed; the time waited (ms).
int WaitWithMessages250();
