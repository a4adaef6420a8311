#pragma once
// The program's production modes: each run dialog installs its handlers while it
// exists, and the process panel hands its start, stop, pause and continue to them.

#include <functional>
#include <map>
#include <mutex>

#include "app/process/process_host.h"

class CProductionModes : public IProductionModes {
 public:
  struct THandler {
    std::function<bool(EAction)> act;
    std::function<bool()> isRunning;
  };
  void Install(EMode mode, THandler handler);
  void Remove(EMode mode);

  bool Has(EMode mode) override;
  /// May be called from the panel's cycle worker (pause): the handler runs outside
  /// the lock, so it may reach back into the modes.
  bool Act(EMode mode, EAction action) override;
  bool IsRunning(EMode mode) override;

 private:
  bool Find(EMode mode, THandler* handler);
  std::mutex m_lock;
  std::map<EMode, THandler> m_handlers;
};
