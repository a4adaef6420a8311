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

bool CDataOptimizeTask::Request() {
  int idle = 0;
  if (!m_nRequest.compare_exchange_strong(idle, 1)) return false;
  m_nCancel = 0;
  return true;
}

int CDataOptimizeTask::Run(CThreadRunner* runner) {
  // The worker's messages follow the language setting: 1 simplified, 2 traditional
  // Chinese, anything else English.
  const int setting = m_nLanguage.load();
  res::SetThreadInterfaceLanguage(setting == 1 ? 1 : setting == 2 ? 2 : 3);
  struct TLanguageBack {
    ~TLanguageBack() { res::SetThreadInterfaceLanguage(0); }
  } back;
  while (!runner->IsStopRequested()) {
    if (m_nRequest.load()) {
      RunOnce(*runner);
      m_nRequest = 0;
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
  if (result.cancelled) CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", "Data optimisation cancelled");
  if (!hooks.deliver) return;
  std::future<void> handled = hooks.deliver(std::move(result));
  // The user-interface thread may be gone or going: a stop request ends the wait.
  while (handled.valid() && handled.wait_for(std::chrono::milliseconds(kPollMs)) != std::future_status::ready) {
    if (runner.IsStopRequested()) return;
  }
}
