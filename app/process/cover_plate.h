#pragma once
// The cover-plate sequence of the dual-platform line without a window: the platform
// goes under its press, the press cylinder puts the plate onto the fixture, the
// cylinder retracts and the platform goes to its unload position. The press station
// is served by six extended inputs and outputs of the IO board.

#include <cstdint>
#include <functional>
#include <string>

#include "app/shell/core/thread_runner.h"

class CParaStore;
class DVCutter;
class IPromptService;
class XIMCC;

/// Polls the in-position flag "M<motor>05" every 30 ms until it answers nonzero (1);
/// 0 once the runner is asked to stop, or without a controller.
int WaitAxisInPosition(XIMCC* mcc, int motor, CThreadRunner* runner);

/// The press station of one platform: its extended IO bits and texts.
struct TPressStation {
  int platform;
  int holdDownOutput;  // controller output word: the platform's hold-down vacuum
  int motor;           // in-position flag "M<motor>05" of the platform's Y axis
  int axis;            // the mapped Y axis the moves go to
  int cylinderOutput, pressSuctionOutput, vacuumBreakOutput;
  int extendedInput, plateHeldInput, retractedInput;
  const char* extendedMissing;
  const char* plateHeldMissing;
  const char* retractedMissing;
};
const TPressStation& PressStation(int platform);

/// Where the sequence ended.
enum EPlateResult { kPlateDone = 0, kPlateStopped, kPlateSignalMissing, kPlateNoDevice };

struct TCoverPlateServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  IPromptService* prompts = nullptr;
  /// Enables or disables the window's manual button of the platform (any thread).
  std::function<void(int platform, bool enabled)> buttonEnabled;
};

/// Moves the platform's Y axis to its cover position (platform 1 with working speeds
/// first). False without a controller.
bool MoveToCoverPosition(const TCoverPlateServices& s, int platform);

/// Switches extended output bit 0..5 against what its lamp shows: a bit shown set is
/// cleared, any other is set; the other bits stay as read.
bool ToggleExtendedOutput(DVCutter& cutter, int bit, bool lampShowsSet);

class CPlateUnloadRun : public IThreadCallback {
 public:
  CPlateUnloadRun(const TCoverPlateServices& services, int platform);
  ~CPlateUnloadRun() override;
  /// Starts the sequence; a second start while it runs is refused: the failure is
  /// logged and the runner's stop flag set, as the window's button does.
  bool Start();
  int Run(CThreadRunner* runner) override;
  CThreadRunner& Runner() { return m_runner; }
  EPlateResult LastResult() const { return m_result; }
  /// How long a press signal is waited for.
  static constexpr uint32_t kSignalWaitMs = 5000;

 private:
  EPlateResult Sequence(CThreadRunner* runner);
  bool WaitSignal(int bit, CThreadRunner* runner);
  bool SetExtended(int bit, bool on);

  TCoverPlateServices m_s;
  const TPressStation& m_station;
  std::atomic<EPlateResult> m_result{kPlateDone};
  CThreadRunner m_runner;
};
