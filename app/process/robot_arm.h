#pragma once
// The robot-arm loader of the dual-platform line: picks the top panel of the feed
// stack, places it on a free platform, tells the frame the platform is loaded, takes
// processed panels off to the unload (or reject) position and starts over. It talks to
// the machine through the controller only: moves and jogs, speed variables, in-position
// flags, the input word M69 and the output word M39. Two arm kinds exist: the standard
// arm (travel motor 7, stack motor 8) and the TeldaVerson arm (travel motor 5 behind arm
// axis 6, stack motor 7, platform hold-down vacuums).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/core/thread_runner.h"

class CParaStore;
class DVCutter;
class IPromptService;
namespace platform {
class Event;
}

/// What the arm shares with the line's platform threads and the panel: plain flags
/// read and written from several threads.
struct TArmLineState {
  std::atomic<int> plat1Busy{0}, plat2Busy{0};          ///< set while a platform processes
  std::atomic<int> plat1BoardOk{1}, plat2BoardOk{1};    ///< TeldaVerson: the panel is good
  std::atomic<int> plat1UnloadOk{1}, plat2UnloadOk{1};  ///< standard arm: unload to DownPos
};

struct TArmServices {
  CParaStore* params = nullptr;
  DVCutter* cutter = nullptr;
  IPromptService* prompts = nullptr;
  platform::Event* pauseGate = nullptr;  ///< null: the named "ProgramPauseEvent"
  /// A panel lies on platform 1 or 2 (sent to the frame and waited for).
  std::function<void(int platform)> platformLoaded;
  /// The operator asked to pause for safety (posted to the frame).
  std::function<void()> safetyPause;
  /// The panel's stop and pause commands.
  std::function<void()> stopLine;
  std::function<void()> pauseLine;
  /// The panel's busy flag of a platform (set while it is processed): the arm unloads a
  /// platform only when it is clear. Empty: the arm's own line state (Line()).
  std::function<bool(int platform)> platformBusy;
};

class CMachanicalArm : public IThreadCallback {
 public:
  explicit CMachanicalArm(const TArmServices& services);
  ~CMachanicalArm() override;

  /// The line's start: stop flag, arm axis 6 parked (TeldaVerson), 500 ms, then the
  /// worker. False when the worker cannot start.
  bool StartArm();
  /// The line's stop: stop flag; the TeldaVerson arm stops its jogs and parks axis 6.
  void StopArm();
  int Run(CThreadRunner* runner) override;
  CThreadRunner& Runner() { return m_runner; }
  bool IsTelda() const;

  /// Moves an arm motor; standard arm: refused unless the head is up, no wait;
  /// TeldaVerson arm: target limited to the motor's upper bound, waits in position.
  bool MoveArmAxis(int motor, double position);
  /// Jog stops of motors 5, 6 and 7.
  void StopArmJogs();
  /// Lifts the suction head (standard arm) or cylinder (TeldaVerson) and waits for its
  /// up sensor; 0 when stopped. The homing of an arm machine asks for it.
  int LiftCylinder();

  TArmLineState& Line() { return m_line; }
  /// The services the program gave the arm.
  const TArmServices& Services() const { return m_s; }
  /// The platform is being processed (the panel's flag through the services).
  bool PlatformBusy(int platform) const;
  /// The arm is over the platform taking its panel off.
  bool UnloadingPlatform(int platform) const { return m_bUnloading[platform == 2 ? 1 : 0] != 0; }
  /// The arm has taken the platform's panel off and waits to load it again: the line may
  /// clean it now and clears the request when the platform is ready for a new panel.
  bool CleanRequested(int platform) const { return (platform == 2 ? m_bPlat2Hold : m_bPlat1Hold) != 0; }
  void ClearCleanRequest(int platform) { (platform == 2 ? m_bPlat2Hold : m_bPlat1Hold) = 0; }

  std::atomic<int> m_nStep{0};
  std::atomic<int> m_bPlat1Loaded{0}, m_bPlat2Loaded{0};
  std::atomic<int> m_bPlat1Hold{0}, m_bPlat2Hold{0};
  std::atomic<int> m_bUnloading[2] = {0, 0};
  std::atomic<int> m_bFirstCycle{0};
  int m_nRecheckKind = 1;
  int m_bRetry = 0;
  std::atomic<int> m_bStockOut{0};

 private:
  // ---- common ----
  bool In(int bit);
  void Out(int bit, bool on);
  void Send(const std::string& command);
  std::string Query(const std::string& command);
  bool Stopped() const { return m_runner.IsStopRequested(); }
  void WaitGate();
  void RaiseAlarm();
  void ResetAlarm();
  void AlarmQuestion(const std::string& logText, const std::string& question);
  int Box(const std::string& text, int buttons);
  void Loaded(int platform);
  bool WaitMotorInPosition(int motor);

  // ---- standard arm ----
  int RunStandard();
  int StepStandard();
  int MoveTravelAndWait(double position, double tolerance = 1.0);
  bool WaitInput(int bit, bool wanted, uint32_t pollMs, const std::string& logText, const std::string& question,
                 const std::function<void()>& eachPoll = {});
  bool RaiseHead(bool shake);
  bool LowerHead(bool suctionOn, bool suctionOffWhilePolling);
  bool ReleaseSuction();
  bool WaitVacuum();
  bool CheckVacuumHeld();
  bool ProbeStackHeight();
  int WatchVacuum();
  bool RecheckPick();
  bool PickSequence();
  bool UnloadStandard(int platform);

  // ---- TeldaVerson arm ----
  int RunTelda();
  int StepTelda();
  bool MoveArmAxisAndWait(double position, int motor);
  bool CylinderDown(bool suction);
  bool CylinderUp();
  bool WaitSuction();
  bool RaiseStackToSensor();
  bool LowerStackBelowSensor();
  bool Shake();
  struct TPickTexts {
    const char *arrival, *taken, *suction, *raised;
  };
  bool PickAtStack(const TPickTexts& texts);
  bool UnloadTelda(int platform);
  int ServiceOtherPlatform(int platform);
  bool StockOutEnd();
  void MaterialAlarm();
  int StepFailed();

  TArmServices m_s;
  TArmLineState m_line;
  std::shared_ptr<platform::Event> m_namedGate;
  bool m_telda = false;
  CThreadRunner m_runner;
};
