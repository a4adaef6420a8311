#pragma once
// The step-and-repeat run without a window: for every element of the array that the
// grid keeps in the run it moves the current platform's work origin to the element and
// lets the process panel run one ordinary cycle, then puts the origin back. The array
// dialog owns it; the panel's start, stop and pause reach it through the production
// modes while the panel is in array mode.

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/core/thread_runner.h"

class CBlockSelectGrid;
class CParaStore;
class CProcessControl;
class DVCutter;
class IPromptService;
class XIMCC;
namespace platform {
class Event;
}

/// The array's values as the dialog shows them.
struct TArrayParams {
  static constexpr int kMaxElements = 1600;
  /// Only these compensations are kept in PrefCtrl.ini.
  static constexpr int kStoredCompensations = 64;
  double pitchX = 0;
  double pitchY = 0;
  int numberX = 2;
  int numberY = 2;
  std::array<double, kMaxElements> compX{};
  std::array<double, kMaxElements> compY{};
  double markShiftX = 0;
  double markShiftY = 0;
  int useMarkShift = 0;
  double secondOffset = 0;
  double secondOffsetY = 0;  ///< kept in the file; the run does not read it
  int useSecondOffset = 0;
  int transverse = 0;        ///< the second offset splits the columns instead of the rows
  int localLocate = 0;

  /// NumberX and NumberY each within 1..40.
  static bool ValidCount(int n) { return n >= 1 && n <= 40; }
  void Load(const CParaStore& params);
  void Store(CParaStore& params) const;
};

/// One element the run visits: grid column and row (0-based), its element number
/// (row x NumberX + column, counting skipped elements too) and its work origin.
struct TArrayElement {
  int column = 0;
  int row = 0;
  int index = 0;
  double originX = 0;
  double originY = 0;
  bool operator==(const TArrayElement&) const = default;
};

/// The elements of the run in processing order: row by row, column by column, only
/// the grid's magenta cells, each at (ox + c x pitch X, oy + r x pitch Y) with the
/// second offset applied to the second half of the rows (or of the columns).
std::vector<TArrayElement> PlanArrayElements(const TArrayParams& params, const CBlockSelectGrid& grid, double ox,
                                             double oy);

/// What the run shows in its dialog; every call may come from the worker thread.
class IArrayRunView {
 public:
  virtual ~IArrayRunView() = default;
  /// The run started (true) or ended (false): the dialog locks or frees its controls.
  virtual void RunStateChanged(bool /*running*/) {}
  /// Grid colours changed.
  virtual void GridChanged() {}
  virtual void StatusText(const std::string& /*text*/) {}
  /// The drills cut by the previous element are marked to be cut again; the worker
  /// waits for it.
  virtual void RemarkProcessedDrills() {}
  /// The panel's module-locate mode (box 1527).
  virtual bool ModuleLocateMode() { return false; }
  /// Before a module's cycle: every contour off the cut (1054), then the main frame's
  /// mark list reset (WM_RESET_MARK_LIST); the worker waits for each.
  virtual void ClearCutMarks() {}
  virtual void ResetMarkList() {}
  /// Selects the drills of the local locate module (k + 2) before its cycle.
  virtual void SelectModuleDrills(int /*module*/) {}
  /// The job's locate modules.
  virtual int LocateModuleCount() { return 0; }
};

struct TArrayRunServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  CProcessControl* panel = nullptr;
  IPromptService* prompts = nullptr;
  platform::Event* pauseGate = nullptr;  ///< null: the named "ProgramPauseEvent"
  IArrayRunView* view = nullptr;         ///< null: nothing shown
};

class CArrayRun : public IThreadCallback {
 public:
  explicit CArrayRun(const TArrayRunServices& services, CBlockSelectGrid& grid);
  ~CArrayRun() override;
  CArrayRun(const CArrayRun&) = delete;
  CArrayRun& operator=(const CArrayRun&) = delete;

  TArrayParams& Params() { return m_params; }

  /// The start checks (homed axes, safety door) and the worker's start; false when
  /// refused or the controller is not open.
  bool Start();
  void Stop();
  /// Asks the worker (and the panel's cycle) to end, without the stop's output pulse.
  void RequestStop();
  void Pause();
  void Continue();
  bool IsRunning() const { return m_runner.IsRunning(); }
  /// Waits (real time) for the worker to end.
  bool WaitFinished(uint32_t timeoutMs) { return m_runner.WaitFinished(timeoutMs); }
  int Run(CThreadRunner* runner) override;

  /// The platform origin read when the dialog opened (the hidden origin controls).
  void ReadSavedOrigin();

  /// Skip the current element after a failed recognition answered No.
  std::atomic<int> m_bSkipBlock{0};
  /// Elements processed in the last run.
  int ProcessedCount() const { return m_processed; }

 private:
  XIMCC* PlatformMcc() const;
  void GetOrigin(double* x, double* y) const;
  void SetOrigin(double x, double y) const;
  bool DoorOpen();
  bool PassGate(CThreadRunner* runner);
  void Notice(const std::string& text, int timeoutMs, bool warning = true);
  void PlatformOutputsOn();
  /// The marks of a row: back at their saved places, shifted on every second row.
  void ShiftMarksForRow(int row);
  void CloseRun(double ox, double oy, int savedShowMsg);
  platform::Event& Gate();

  TArrayRunServices m_s;
  CBlockSelectGrid& m_grid;
  IArrayRunView m_noView;
  IArrayRunView& m_view;
  TArrayParams m_params;
  std::shared_ptr<platform::Event> m_namedGate;
  std::shared_ptr<platform::Event> m_recogEvent;
  CThreadRunner m_runner;
  std::atomic<int> m_processed{0};
  double m_savedOriginX = 0;
  double m_savedOriginY = 0;
  bool m_originRestored = true;
};
