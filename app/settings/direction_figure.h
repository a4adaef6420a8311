#pragma once
// The scanner page's direction test and verify: the card marks a small axis figure
// (the X axis ending in the letter X, the Y axis in the letter Y) so the operator sees
// how the head is oriented. Test mode marks it through the identity matrix, verify
// mode through the matrix the card holds; both put the head's configured matrix back.

#include <atomic>
#include <functional>

#include "app/shell/core/thread_runner.h"

class CParaStore;
class XIScanner;

namespace settings {

class CScannerSettings;
class IScannerMachine;

class CDirectionTest : public IThreadCallback {
 public:
  enum EMode { kTest = 1, kVerify = 2 };

  /// head: the executor's current scanner head, asked when a run starts.
  CDirectionTest(CParaStore& params, XIScanner* card, std::function<int()> head, const CScannerSettings& rules,
                 IScannerMachine& machine);
  ~CDirectionTest() override;

  void SetMode(EMode mode) { m_mode = mode; }
  EMode Mode() const { return m_mode; }
  /// Starts the worker unless it runs; stop sets its stop flag.
  bool Start();
  void Stop();
  bool Running() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }

  int Run(CThreadRunner* runner) override;
  /// Called on the worker's thread when the figure is done (the caption goes back).
  std::function<void(EMode)> onDone;

 private:
  CParaStore& m_params;
  XIScanner* m_card;
  std::function<int()> m_head;
  const CScannerSettings& m_rules;
  IScannerMachine& m_machine;
  std::atomic<EMode> m_mode{kTest};
  CThreadRunner m_runner;
};

}  // namespace settings
