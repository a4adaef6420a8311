#pragma once
// The high/low magnification run without a window: optionally checks the panel's
// orientation with the low camera, optionally lets the mark locator find the marks,
// then runs one panel cycle per chosen block of a small grid, shifting the platform's
// work origin block by block. The dialog 624 owns it.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/core/thread_runner.h"

class CBlockSelectGrid;
class CParaStore;
class CProcessControl;
class DVCutter;
class IPromptService;
namespace platform {
class Event;
}

/// The worker's steps.
enum EHighLowStep { kStepCheckDirection = 0, kStepStartLocating = 1, kStepWaitLocating = 2, kStepRunBlocks = 3, kStepFinished = 4 };

/// The step the run begins with: the orientation check when asked for, else locating
/// with the low camera in mode 2 when the panel has marks, else the blocks at once.
int HighLowFirstStep(int locatorMode, int recogniseDirection, int markCount);

/// Block counts of the high/low grid: 1..10 each.
inline bool ValidHighLowCount(int n) { return n >= 1 && n <= 10; }

struct THighLowRunServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  CProcessControl* panel = nullptr;
  IPromptService* prompts = nullptr;
  platform::Event* pauseGate = nullptr;  ///< null: the named "ProgramPauseEvent"
  std::string programDir;
  /// Called (from the worker) when the grid's colours changed and when the run ends.
  std::function<void()> gridChanged;
  std::function<void(bool running)> runStateChanged;
  /// Shows a text in the window's status bar (from the worker).
  std::function<void(const std::string&)> statusText;
};

class CHighLowRun : public IThreadCallback {
 public:
  CHighLowRun(const THighLowRunServices& services, CBlockSelectGrid& grid);
  ~CHighLowRun() override;

  double pitchX = 0;
  double pitchY = 0;
  int countX = 2;
  int countY = 2;
  /// Where the orientation is recognised (origin plus platform position): the one the
  /// window holds, which its position buttons set without a save.
  double dirX = 0;
  double dirY = 0;

  bool StartRun();
  void StopRun();
  void PauseRun();
  void ContinueRun();
  bool IsRunning() const { return m_runner.IsRunning(); }
  bool WaitFinished(uint32_t timeoutMs) { return m_runner.WaitFinished(timeoutMs); }
  int Run(CThreadRunner* runner) override;

  /// Selects a camera: the vision device's camera, UsingCCDID.
  void SelectCamera(int camera);
  /// The steps the last run went through, for the operator's log and the tests.
  int LocatingStarts() const { return m_locatingStarts; }
  int BlocksRun() const { return m_blocksRun; }

 private:
  bool PassGate(CThreadRunner* runner);
  bool RecogniseDirection(CThreadRunner* runner);
  void RunBlockArray(CThreadRunner* runner);
  void Step(CThreadRunner* runner);
  void Box(const std::string& text, int timeoutMs);
  platform::Event& Gate();

  THighLowRunServices m_s;
  CBlockSelectGrid& m_grid;
  std::shared_ptr<platform::Event> m_namedGate;
  std::shared_ptr<platform::Event> m_recogEvent;
  CThreadRunner m_runner;
  std::atomic<int> m_step{kStepFinished};
  std::atomic<int> m_locatingStarts{0};
  std::atomic<int> m_blocksRun{0};
};
