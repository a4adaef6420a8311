#include "app/editing/data_optimize_task.h"

#include <chrono>
#include <thread>
#include <utility>

#include "app/res/string_table.h"
#include "app/shell/core/logger.h"

CDataOptimizeTask::CDataOptimizeTask() : m_runner(this, "DataOptimize") {}

CDataOptimizeTask::~CDataOptimizeTask() { Stop(); }

void CDataOptimizeTask::SetHooks(TDataOptimizeHooks hooks) {
  std::lock_guard guard(m_hooksLock);
  m_hooks = std::move(hooks);
}

int CDataOptimizeTask::Start() { return m_runner.IsRunning() ? 0 : m_runner.Start(); }

void CDataOptimizeTask::Stop() {
  if (m_runner.IsRunning()) m_runner.Terminate();
}

bool CDataOptimizeTask::Handled() const {
  std::lock_guard guard(m_hooksLock);
  return m_handled.valid() && m_handled.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

bool CDataOptimizeTask::Request() {
  for (;;) {
    int state = m_nRequest.load();
    // A run whose result the host handled is over, even while its worker is not yet
    // back: asking again at once gives the worker the new run, instead of the host
    // converting on its own thread.
    if (!Over(state)) return false;
    // No run looks at the cancel now: cleared before the worker can take the new one.
    m_nCancel = 0;
    if (m_nRequest.compare_exchange_strong(state, kAsked)) return true;
    // The worker came back meanwhile: look again.
  }
}

bool CDataOptimizeTask::Busy() const { return !Over(m_nRequest.load()); }

bool CDataOptimizeTask::Over(int state) const { return state == kIdle || (state == kHandedOver && Handled()); }

int CDataOptimizeTask::Run(CThreadRunner* runner) {
  // The worker's messages follow the language setting: 1 simplified, 2 traditional
  // Chinese, anything else English.
  const int setting = m_nLanguage.load();
  res::SetThreadInterfaceLanguage(setting == 1 ? 1 : setting == 2 ? 2 : 3);
  struct TLanguageBack {
    ~TLanguageBack() { res::SetThreadInterfaceLanguage(0); }
  } back;
  while (!runner->IsStopRequested()) {
    int asked = kAsked;
    if (m_nRequest.compare_exchange_strong(asked, kRunning)) {
      RunOnce(*runner);
      // A request that came once the result was handled stays for the next turn.
      int running = kRunning, handedOver = kHandedOver;
      if (!m_nRequest.compare_exchange_strong(running, kIdle)) m_nRequest.compare_exchange_strong(handedOver, kIdle);
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  return 1;
}

void CDataOptimizeTask::RunOnce(CThreadRunner& runner) {
  TDataOptimizeHooks hooks;
  {
    std::lock_guard guard(m_hooksLock);
    hooks = m_hooks;
  }
  if (hooks.begin) hooks.begin();
  auto stop = [this, &runner] { return m_nCancel.load() != 0 || runner.IsStopRequested(); };
  TDrawingContours result = hooks.work ? hooks.work(stop) : TDrawingContours{};
  if (stop()) {
    // Cancelled after the last check: the contours are dropped here.
    result.cancelled = true;
    result.contours.clear();
    result.singlePoints = 0;
  }
  if (result.cancelled)
    CLogger::GetInstance()->WriteLine(
        CLogger::INFO, "%s",
        res::SelectLangText(res::InterfaceLanguage(), "数据优化已取消", "Data optimisation cancelled", "數據優化已取消"));
  if (!hooks.deliver) return;
  auto promise = std::make_shared<std::promise<void>>();
  const std::shared_future<void> handled = promise->get_future().share();
  {
    // Known before the host can handle it: its handling ends the run at once.
    std::lock_guard guard(m_hooksLock);
    m_handled = handled;
    m_nRequest = kHandedOver;
  }
  hooks.deliver(std::move(result), std::move(promise));
  // The user-interface thread may be gone or going: a stop request ends the wait.
  while (handled.wait_for(std::chrono::milliseconds(kPollMs)) != std::future_status::ready) {
    if (runner.IsStopRequested()) return;
  }
}
