#pragma once
// The sharpness auto focus (template 507): a worker steps the Z axis through a range,
// reads the camera's sharpness at every step and takes the middle of the zone where it
// stays above the tolerance. No widgets: CSharpessAutoFocusDlg (sharpness_focus_dialog.h)
// shows what this hands out.

#include <functional>
#include <optional>
#include <string>

#include "app/settings/settings_services.h"
#include "app/shell/core/thread_runner.h"

class CParaStore;

namespace settings {

class ISharpnessMachine {
 public:
  virtual ~ISharpnessMachine() = default;
  virtual void ShowCamera() = 0;
  /// Moves the focus axis and waits; false when it did not arrive.
  virtual bool MoveZAndWait(CThreadRunner* runner, double z, double tolerance, int timeoutMs) = 0;
  virtual void MoveZ(double z) = 0;
  virtual bool ZOnLimit() = 0;
  virtual double Sharpness() = 0;
  virtual double CurrentZ() = 0;
  virtual void Wait(int ms) = 0;
  virtual int CurrentHead() = 0;
  virtual int CurrentPlatform() = 0;
  /// Selects the current platform again (the pages refresh).
  virtual void ReselectPlatform() = 0;
  /// The process panel's board thickness field.
  virtual void SetPanelThickness(double) {}
};

class CSharpnessFocus : public IThreadCallback {
 public:
  CSharpnessFocus(const TSettingsServices& services, ISharpnessMachine& machine);
  ~CSharpnessFocus() override;
  double start = 0, end = 0, step = 0.2, tolerance = 0.2, sharp = 0;
  /// The progress in percent, from the worker's thread.
  std::function<void(int percent)> progress;
  /// The run ended; the result's text for 1162 when one was found. runAgain: the
  /// window offers Run again (a result, or the start already sharp); after the limit or
  /// a search without both edges it keeps Run off until Stop is pressed.
  std::function<void(std::optional<double> sharpPosition, bool runAgain)> ended;
  /// The positions measured by the last run.
  std::vector<double> measured;

  bool Start();
  void Stop();
  bool Running() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t ms) { return m_runner.WaitFinished(ms); }
  int Run(CThreadRunner* runner) override;

  /// 1612: asks, then stores the sharp position as the focus height of the current
  /// head and platform and the range as StartZ/EndZ.
  bool SynchronizeFocus();
  /// 1613: asks, then FocusOffset := sharp - HeadHeight.
  bool SynchronizeThickness();

 private:
  void Message(int textId);
  TSettingsServices m_services;
  CParaStore& m_params;
  ISharpnessMachine& m_machine;
  CThreadRunner m_runner;
};

}  // namespace settings
