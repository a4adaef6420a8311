#pragma once
// The program's production modes: each run dialog installs its handlers while it
// exists, and the process panel hands its start, stop, pause and continue to them.

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "app/process/process_host.h"

class CMachanicalArm;

class CProductionModes : public IProductionModes {
 public:
  struct THandler {
    std::function<bool(EAction)> act;
    std::function<bool()> isRunning;
    std::function<bool()> skipRequested;
    std::function<int()> sectionIndex;
  };
  void Install(EMode mode, THandler handler);
  void Remove(EMode mode);

  bool Has(EMode mode) override;
  /// May be called from the panel's cycle worker (pause): the handler runs outside
  /// the lock, so it may reach back into the modes.
  bool Act(EMode mode, EAction action) override;
  bool IsRunning(EMode mode) override;
  bool SkipRequested(EMode mode) override;
  int SectionIndex(EMode mode) override;
  void RejectBoard(int platform) override;

  /// The dual-platform line's robot-arm loader (one per program; null until made).
  void SetArm(std::shared_ptr<CMachanicalArm> arm) { m_arm = std::move(arm); }
  CMachanicalArm* Arm() const { return m_arm.get(); }

 private:
  bool Find(EMode mode, THandler* handler);
  std::mutex m_lock;
  std::map<EMode, THandler> m_handlers;
  std::shared_ptr<CMachanicalArm> m_arm;
};
