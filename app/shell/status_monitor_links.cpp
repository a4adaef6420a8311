/*
 * Brings status texts, head marker moves and axis refreshes to the view and the process control on
 * the UI thread, whichever thread asks for them. Calls from other threads are queued on m_context,
 * with one flag for each kind of request, so that a burst of requests shares one queued call. The
 * other queries and reports are forwarded directly, in the caller's own thread.
 */
#include "app/shell/status_monitor_links.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QTimer>

#include "app/process/process_control.h"
#include "app/shell/core/run_state.h"
#include "app/shell/corvane_app.h"
#include "app/shell/corvane_view.h"
#include "app/vision/mark_locator.h"
#include "platform/core/sync.h"

namespace {
// A marker move that finds the drawing lock taken tries again this much later.
constexpr int kMarkerRetryMs = 50;
}  // namespace

// m_context belongs to the thread that runs this constructor, and OnUiThread() takes that thread
// as the UI thread, so the object must be created there.
CStatusMonitorLinks::CStatusMonitorLinks(CCorvaneView& view, CProcessControl* control, CRunState& runState,
                                         IMarkLocator& locator)
    : m_view(view), m_pControl(control), m_runState(runState), m_locator(locator), m_context(new QObject) {}

CStatusMonitorLinks::~CStatusMonitorLinks() = default;

bool CStatusMonitorLinks::OnUiThread() const { return QThread::currentThread() == m_context->thread(); }

void CStatusMonitorLinks::ShowStatusText(const std::string& text, int pane) {
  if (pane < 0 || pane >= kPanes) return;
  if (OnUiThread()) {
    m_view.ShowText(text.c_str(), pane);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(m_textMutex);
    // A newer text replaces one still waiting for the same pane: "A" and then "B" before the flush
    // shows only "B".
    m_pendingTexts[static_cast<size_t>(pane)] = text;
    m_pending[static_cast<size_t>(pane)] = true;
  }
  if (m_bTextsQueued.exchange(true)) return;
  QMetaObject::invokeMethod(m_context.get(), [this] { FlushThreadTexts(); }, Qt::QueuedConnection);
}

void CStatusMonitorLinks::FlushThreadTexts() {
  std::array<std::string, kPanes> texts;
  std::array<bool, kPanes> pending{};
  {
    std::lock_guard<std::mutex> lock(m_textMutex);
    // Lowered under the lock that also takes the texts: a text stored afterwards finds the flag
    // down and queues a flush of its own, so none is left waiting.
    m_bTextsQueued = false;
    texts.swap(m_pendingTexts);
    pending.swap(m_pending);
  }
  for (size_t pane = 0; pane < texts.size(); ++pane) {
    if (!pending[pane] || texts[pane] == m_shownTexts[pane]) continue;
    m_shownTexts[pane] = texts[pane];
    m_view.ShowText(texts[pane].c_str(), static_cast<int>(pane));
  }
}

void CStatusMonitorLinks::ShowProgress(int done, int total) { m_view.ShowProgress(done, total); }

double CStatusMonitorLinks::TotalCutLength() { return m_view.TotalCutLength(); }

bool CStatusMonitorLinks::FieldPreviewShown() { return m_view.Preview().AnchorFlag() != 0; }

void CStatusMonitorLinks::PreviewFieldCuts() { m_view.PreviewFieldCuts(); }

void CStatusMonitorLinks::ShowHeadMarkers() {
  if (OnUiThread()) {
    MoveHeadMarkers();
    return;
  }
  // One move waiting is enough: it reads the stage position when it runs.
  if (m_bMarkersQueued.exchange(true)) return;
  QMetaObject::invokeMethod(m_context.get(), [this] { MoveHeadMarkers(); }, Qt::QueuedConnection);
}

void CStatusMonitorLinks::MoveHeadMarkers() {
  platform::Semaphore& lock = m_view.JobContext().DrawingLock();
  // The lock may be held further up this very thread (a box open under it); the move
  // waits for a later turn rather than for the lock.
  if (!lock.Wait(0)) {
    // The queued flag is left as it is, so while a queued move retries, requests from other
    // threads add no second one.
    QTimer::singleShot(kMarkerRetryMs, m_context.get(), [this] { MoveHeadMarkers(); });
    return;
  }
  // Lowered before the drawing, so a request that comes during it queues another move.
  m_bMarkersQueued = false;
  m_view.ShowHeadMarkers();
  lock.Release();
}

// Another thread does not wait for the refresh it queues but gets the last stored result: with 1
// stored and a refresh that yields 0, this call returns 1 and a call after the refresh returns 0.
int CStatusMonitorLinks::RefreshAxisStatus() {
  if (!m_pControl) return 1;
  if (OnUiThread()) {
    m_nAxesOk = m_pControl->RefreshAxisStatus();
    return m_nAxesOk;
  }
  if (!m_bAxisRefreshQueued.exchange(true)) {
    QMetaObject::invokeMethod(
        m_context.get(),
        [this] {
          m_nAxesOk = m_pControl->RefreshAxisStatus();
          m_bAxisRefreshQueued = false;
        },
        Qt::QueuedConnection);
  }
  return m_nAxesOk;
}

bool CStatusMonitorLinks::LimitWatchAllowed() { return m_runState.IsIdle(); }

bool CStatusMonitorLinks::AutoRepeatRunning() { return m_pControl && m_pControl->IsCycleRunning(); }

void CStatusMonitorLinks::Scales(double* x, double* y, double* x2, double* y2) { m_locator.Scales(x, y, x2, y2); }

double CStatusMonitorLinks::LastPower() { return m_pControl ? m_pControl->LastMeasuredPower() : 0; }
