/*
 * Runs a line with two platforms that share one laser: boards are processed block by block, and
 * each platform then goes back to its loading position. StartCycle checks the preconditions and
 * starts the cycle thread, whose Run either leaves the work to two platform workers or alternates
 * between the platforms itself through AlternatingPass, ProcessArray and RunBlock. The threads and
 * the operator's buttons meet in the stop flags, the two gate events, the panel's ready flags and
 * the button bits. LoadGrid and LoadOffsets fill the array values that StartCycle and ProcessArray
 * read, so they have to run before a start. What Run changes on the panel and the controller is
 * put back by EndCycle.
 */
#include "app/lines/dual_line.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/executor/cutter.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/block_select_grid.h"
#include "app/process/platform_clean.h"
#include "app/process/process_control.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/vision/mark_locator.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

using platform::FormatC;
namespace dl = dual_line;

namespace {

constexpr uint32_t kInPlaceTimeoutMs = 60000;
// Largest distance between the target and the axis position, in either direction, that still
// counts as arrived.
constexpr double kInPlaceToleranceMm = 0.5;
// Pause between two looks at whether the platform workers are still running, so a finished worker
// is noticed up to this much later.
constexpr uint32_t kWorkerPollMs = 120;
// A wait without time-out says what it waits for once it has lasted this long.
constexpr uint64_t kWaitToldAfterMs = 10000;

// The local time of the program's clock as calendar time.
std::time_t ClockNow() {
  const platform::LocalDateTime now = platform::LocalNow();
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  t.tm_year = now.year - 1900;
  t.tm_mon = now.month - 1;
  t.tm_mday = now.day;
  t.tm_hour = now.hour;
  t.tm_min = now.minute;
  t.tm_sec = now.second;
  // A negative value lets mktime work out for itself whether daylight saving time applies; 0 would
  // shift summer times by the saving offset.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// Sets the thread's interface language from the setting while a line thread runs.
class CThreadLanguage {
 public:
  // Settings 1 and 2 are used as they are and any other value becomes 3. The destructor sets 0
  // again, so the object has to live as long as the thread shows texts.
  explicit CThreadLanguage(int setting) { res::SetThreadInterfaceLanguage(setting == 1 || setting == 2 ? setting : 3); }
  ~CThreadLanguage() { res::SetThreadInterfaceLanguage(0); }
};

}  // namespace

// ---- construction ----

CDualLine::CDualLine(const TDualLineServices& services, CBlockSelectGrid& grid)
    : m_s(services),
      m_grid(grid),
      m_view(services.view ? *services.view : m_noView),
      m_namedGate(platform::NamedEvent("ProgramPauseEvent", true, true)),
      m_recogEvent(platform::NamedEvent("MarkRecgProcessEvent", true, true)),
      m_plat1(*this),
      m_plat2(*this),
      m_runner(this, "dual-platform cycle") {}

CDualLine::~CDualLine() {
  // Workers first: the cycle waits for them.
  for (CThreadRunner* r : {&m_plat1.Runner(), &m_plat2.Runner(), &m_runner}) r->stopFlag = 1;
  // The gates open after the stop flags are up: a thread held by a pause then wakes with its flag
  // already set, where the other order could let it begin another step.
  Gate().Set();
  m_recogEvent->Set();
  for (CThreadRunner* r : {&m_plat1.Runner(), &m_plat2.Runner(), &m_runner})
    if (r->IsRunning()) r->Terminate(CThreadRunner::kDefaultStopWaitMs);
}

// A set event lets the line run and a reset one holds it. The event handed in with the services
// comes first; the named one stands in when there is none.
platform::Event& CDualLine::Gate() { return m_s.pauseGate ? *m_s.pauseGate : *m_namedGate; }

// Without a parameter store the language is 1, so messages can be built even when services are
// absent.
int CDualLine::Language() const { return m_s.params ? m_s.params->Settings.Info.Language.Get() : 1; }

std::string CDualLine::T(int id) const { return dl::Text(id, Language()); }

XIMCC* CDualLine::Mcc() const { return m_s.cutter ? m_s.cutter->Mcc() : nullptr; }

// Origins and the moves to the loading position go through this controller, while commands,
// queries and the XY moves use Mcc(). Both can be null, so callers check.
XIMCC* CDualLine::PlatformMcc() const { return m_s.cutter ? m_s.cutter->ServingMcc() : nullptr; }

// The outputs are zeroed first, so a caller without a controller calculates with origin 0 instead
// of an unset value. A platform number other than 1 is taken as 2.
void CDualLine::GetOrigin(int platform, double* x, double* y) const {
  *x = *y = 0;
  XIMCC* mcc = PlatformMcc();
  if (!mcc) return;
  if (platform == 1) mcc->GetOrigin1(x, y);
  else mcc->GetOrigin2(x, y);
}

void CDualLine::SetOrigin(int platform, double x, double y) const {
  XIMCC* mcc = PlatformMcc();
  if (!mcc) return;
  if (platform == 1) mcc->SetOrigin1(x, y);
  else mcc->SetOrigin2(x, y);
}

void CDualLine::Send(const char* command) const {
  if (XIMCC* mcc = Mcc()) mcc->Send(command);
}

// Returns 0 when there is no controller or the query fails. The position waits compare with 1, so
// a missing answer reads as "not there yet" and they keep polling.
int CDualLine::QueryInt(const char* command) const {
  XIMCC* mcc = Mcc();
  if (!mcc) return 0;
  char reply[64] = {};
  if (!mcc->Query(reply, sizeof reply, command)) return 0;
  // Ends the text inside the buffer even if the reply filled it, so the parser cannot read beyond
  // it.
  reply[sizeof reply - 1] = 0;
  // The number is read as a real and cut towards zero: 1.9 becomes 1.
  return static_cast<int>(platform::ParseRealPrefix(reply));
}

void CDualLine::Log(const std::string& text, int level) const {
  CLogger::GetInstance()->WriteLine(level, "%s", text.c_str());
}

void CDualLine::ShowWaiting(const std::string& text) {
  m_view.StatusText(text);
  Log(text);
}

int CDualLine::Box(const std::string& text, IPromptService::EIcon icon, int timeoutMs,
                   const std::string& caption) const {
  // Without a prompt service nobody can be asked, and the caller goes on as if OK had been
  // pressed.
  if (!m_s.prompts) return IPromptService::kOk;
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.caption = caption;
  prompt.icon = icon;
  prompt.timeoutMs = timeoutMs;
  return m_s.prompts->Ask(prompt);
}

bool CDualLine::CurtainInterrupted(int bit) const {
  if (!m_s.cutter) return false;
  const bool value = m_s.cutter->ReadIOBit(bit, true);
  // The reverse setting swaps the meaning of the input: normally a set bit means interrupted, with
  // the setting on a cleared bit does.
  return m_s.params->GlobalPara.Info.OpticalGratingReverse ? !value : value;
}

// Despite their names, the panel's busy flags mean here that a platform is loaded and waits for
// its pass. The cycle loop starts a pass on them and AlternatingPass clears them when the pass is
// over.
bool CDualLine::Ready(int platform) const {
  if (!m_s.panel) return false;
  return (platform == 1 ? m_s.panel->m_bPlat1Busy : m_s.panel->m_bPlat2Busy) != 0;
}

void CDualLine::SetReady(int platform, bool ready) {
  if (!m_s.panel) return;
  (platform == 1 ? m_s.panel->m_bPlat1Busy : m_s.panel->m_bPlat2Busy) = ready ? 1 : 0;
}

CDualLine::TOrigin CDualLine::LocatedOrigin(int platform, int block) const {
  // An index outside 0 to 99 gets a default origin instead of an array read.
  if (block < 0 || block >= 100) return {};
  return platform == 1 ? m_located1[block] : m_located2[block];
}

void CDualLine::ClearCounts() {
  m_count1 = 0;
  m_count2 = 0;
  m_view.ShowCount(1, 0);
  m_view.ShowCount(2, 0);
}

void CDualLine::LoadGrid() {
  // Without parameters the earlier grid values stay. With them the counts are forced into the
  // allowed range, since ProcessArray loops over them and StartCycle multiplies them; the pitches
  // are taken unchanged.
  if (!m_s.params) return;
  const TControlParaInfo& c = m_s.params->ControlPara.Info;
  m_gridValues.pitchX = c.ArrayOffsetX;
  m_gridValues.pitchY = c.ArrayOffsetY;
  m_gridValues.numberX = std::clamp<int>(c.NumberX, dl::kMinCount, dl::kMaxCount);
  m_gridValues.numberY = std::clamp<int>(c.NumberY, dl::kMinCount, dl::kMaxCount);
}

void CDualLine::LoadOffsets() {
  // Everything is zeroed first, because the store holds offsets for the first kStoredOffsets
  // blocks only. Later blocks then run without an offset instead of with one from an earlier load.
  m_offX1.fill(0);
  m_offY1.fill(0);
  m_offX2.fill(0);
  m_offY2.fill(0);
  if (!m_s.params) return;
  const TControlParaInfo& c = m_s.params->ControlPara.Info;
  for (int i = 0; i < dl::kStoredOffsets; ++i) {
    m_offX1[i] = c.ArrayBlockOffsetX[i];
    m_offY1[i] = c.ArrayBlockOffsetY[i];
    m_offX2[i] = c.ArrayBlockOffsetX2[i];
    m_offY2[i] = c.ArrayBlockOffsetY2[i];
  }
}

// ---- moves ----

void CDualLine::MoveToLoad(int platform) {
  if (!m_s.cutter || !m_s.params) return;
  const TDpaParaInfo& d = m_s.params->DpaPara.Info;
  // With this setting the axis speed is sent as a controller variable, the setting's text being
  // appended as it is: "200" for platform 1 gives "I224=200". Otherwise the cutter applies its own
  // axis speeds.
  if (m_s.params->DevicePara.Info.TeldaVerson) {
    const std::string speed = platform == 1 ? m_s.params->DevicePara.Info.MotorSpeedY.Get()
                                            : m_s.params->DevicePara.Info.MotorSpeedW.Get();
    Send((std::string(platform == 1 ? "I224=" : "I424=") + speed).c_str());
  } else {
    m_s.cutter->ApplyAxisSpeeds(2);
  }
  // Loading positions are stored as absolute values, but the axis is moved relative to the
  // platform's origin. A stored 500 with an origin of 120 gives a move to 380, so the origin must
  // be the one in force when the move is sent.
  double ox = 0, oy = 0;
  GetOrigin(platform, &ox, &oy);
  XIMCC* mcc = PlatformMcc();
  if (!mcc) return;
  if (platform == 1) mcc->MoveAxis(2, d.Platform1LoadPosAbsY - oy);
  else mcc->MoveAxis(6, d.Platform2LoadPosAbsY - oy);
}

void CDualLine::MovePlat1ToLoad() { MoveToLoad(1); }
void CDualLine::MovePlat2ToLoad() { MoveToLoad(2); }

void CDualLine::MovePlat1ToUnload() {
  if (!m_s.cutter || !Mcc()) return;
  m_s.cutter->ApplyAxisSpeeds(2);
  double ox = 0, oy = 0;
  GetOrigin(1, &ox, &oy);
  const TDpaParaInfo& d = m_s.params->DpaPara.Info;
  // Both targets have the origin taken off, as in MoveToLoad, and go out in a single call for X
  // and Y.
  Mcc()->MoveXY1(d.Platform1UnloadPosAbsX - ox, d.Platform1UnloadPosAbsY - oy);
}

void CDualLine::MovePlat2ToUnload() {
  if (!m_s.cutter || !Mcc()) return;
  double ox = 0, oy = 0;
  GetOrigin(2, &ox, &oy);
  const TDpaParaInfo& d = m_s.params->DpaPara.Info;
  Mcc()->MoveXY2(d.Platform2UnloadPosAbsX - ox, d.Platform2UnloadPosAbsY - oy);
}

void CDualLine::MovePlat1ToLocate() {
  if (!m_s.cutter || !Mcc()) return;
  m_s.cutter->ApplyAxisSpeeds(2);
  double ox = 0, oy = 0;
  GetOrigin(1, &ox, &oy);
  const TDpaParaInfo& d = m_s.params->DpaPara.Info;
  Mcc()->MoveXY1(d.Platform1LocNearPosAbsX - ox, d.Platform1LocNearPosAbsY - oy);
}

void CDualLine::MovePlat2ToLocate() {
  if (!m_s.cutter || !Mcc()) return;
  m_s.cutter->ApplyAxisSpeeds(2);
  double ox = 0, oy = 0;
  GetOrigin(2, &ox, &oy);
  const TDpaParaInfo& d = m_s.params->DpaPara.Info;
  Mcc()->MoveXY2(d.Platform2LocNearPosAbsX - ox, d.Platform2LocNearPosAbsY - oy);
}

// Polls the platform's position flag up to 101 times, 100 ms apart, so the caller is held for
// about ten seconds at most. The final command is sent in either case. With a cutter the wait
// keeps handling messages.
void CDualLine::OnBackAtLoad(int platform) {
  const char* query = platform == 1 ? "M205" : "M405";
  for (int i = 0; i < 101 && QueryInt(query) != 1; ++i) {
    if (m_s.cutter) m_s.cutter->WaitWithMessages(100);
    else platform::SleepMs(100);
  }
  Send(platform == 1 ? "M30=0" : "M31=0");
}

void CDualLine::OnUnloadDonePulse() {
  if (!m_s.cutter || !m_s.params) return;
  m_s.cutter->SetOutputBit(14, true);
  // Fractions are dropped and negative settings become 0 before the value turns unsigned;
  // otherwise -1 would become a huge wait. A setting of 2 holds the output on for 2000 ms, and the
  // caller waits that long.
  const int seconds = std::max(0, static_cast<int>(m_s.params->GlobalPara.Info.UnloadFinishOutTime));
  m_s.cutter->WaitWithMessages(static_cast<uint32_t>(seconds) * 1000u);
  m_s.cutter->SetOutputBit(14, false);
}

// ---- start, stop, pause, continue ----

bool CDualLine::StartCycle() {
  // A false result means no cycle thread is running on account of this call. A second start during
  // a cycle is refused here, before any cycle state is reset.
  if (!m_s.params || !m_s.cutter || !m_s.panel || m_runner.IsRunning()) return false;
  CParaStore& p = *m_s.params;
  TGlobalParaInfo& g = p.GlobalPara.Info;
  const TDpaParaInfo& d = p.DpaPara.Info;
  const bool telda = p.DevicePara.Info.TeldaVerson != 0;
  m_busy = 0;
  blockSet = 0;
  Send("M38=0");

  if (d.UseMachanicalAram && g.HaveMachanicalArm) {
    if (m_s.arm.stop) m_s.arm.stop();
    if (telda) {
      if (m_s.arm.stopJogs) m_s.arm.stopJogs();
      if (m_s.arm.moveAxis6) m_s.arm.moveAxis6(d.UpPos2);
    }
    platform::SleepMs(500);
    g.SafetyDoorCheck = 1;
    // Without a loader to start, the line cannot hand boards over: a refusal.
    if (!m_s.arm.start || !m_s.arm.start()) {
      Box(T(dl::kTextRobotStartFailed), IPromptService::IconWarning);
      return false;
    }
  }
  // With two files each pass loads the one for its platform, so both must be valid before the
  // first pass.
  if (d.UseDoubleFiles && !dl::PlatformFilesValid(d.FileName1.Get(), d.FileName2.Get())) {
    Box(T(dl::kTextFileMissing), IPromptService::IconInformation);
    return false;
  }
  if (g.OpticalGrating) {
    // Input 0 is the left curtain and input 2 the right one, which is read only when two are
    // fitted.
    const bool left = CurtainInterrupted(0);
    const bool right = g.DoubleOpticalGrating ? CurtainInterrupted(2) : false;
    if (left || right) {
      Box(T(dl::kTextCurtainAtStart), IPromptService::IconInformation);
      return false;
    }
  }
  Send("M40=0");
  Send("M41=0");
  const int blocks = m_gridValues.numberX * m_gridValues.numberY;
  if (g.HaveCCDAxis) {
    // A single block leaves nothing to choose, and with the array locator every selected block is
    // run, so both platforms begin at block 0 without a question.
    if (blocks == 1 || d.UseArrayLocator) {
      m_block1 = 0;
      m_block2 = 0;
    } else {
      int b1 = 1, b2 = 1;
      if (!m_view.AskStartBlocks(&b1, &b2)) return false;
      if (!dl::ValidStartBlocks(b1, b2, m_gridValues.numberX, m_gridValues.numberY)) {
        Box(T(dl::kTextStartBlockWrong), IPromptService::IconNone);
        return false;
      }
      // The operator counts from 1, the line from 0. In a grid of 3 columns and 2 rows the answer
      // 4 is stored as 3, which ProcessArray reaches as the first column of the second row.
      m_block1 = b1 - 1;
      m_block2 = b2 - 1;
    }
  }
  // The locate results hold 50 blocks per platform: a bigger array cannot be located
  // first, so it is refused before anything moves.
  if (g.HaveCCDAxis && d.UseArrayLocator && blocks > dl::kLocatedBlocks) {
    Box(T(dl::kTextTooManyLocatedBlocks), IPromptService::IconWarning);
    return false;
  }
  // The buttons go off before the cycle starts: its thread enables stop and pause as
  // soon as the platforms are ready, which must not be undone here afterwards.
  SetButtons(false, false, false, false);
  if (!m_runner.Start()) {
    // A failed start is tried once more after half a second. If that fails too, the start button
    // comes back on, since all four were switched off just before.
    m_runner.stopFlag = 1;
    platform::SleepMs(500);
    if (!m_runner.Start()) {
      SetButtons(true, false, false, false);
      Box(T(dl::kTextThreadFailed), IPromptService::IconWarning);
      return false;
    }
  }
  m_view.EnablePlatformRadios(false);
  // The pass time shows from the start of the cycle; each pass starts it again.
  m_view.PassTimer(true);
  return true;
}

// Closes the gates, raises the stop flag, stops the panel, the locating and the arm, and only then
// opens the gates, so threads waiting there wake up to a stop already requested. It does not wait
// for the cycle to end. Without a running cycle the devices are still stopped, but the buttons
// stay as they are.
void CDualLine::StopCycle() {
  const bool running = m_runner.IsRunning();
  if (running) {
    m_recogEvent->Reset();
    Gate().Reset();
    m_runner.stopFlag = 1;
  }
  if (m_s.panel) m_s.panel->StopLocatingAndCutting();
  if (m_s.locate.stop) m_s.locate.stop();
  if (m_s.arm.stop) m_s.arm.stop();
  if (m_s.params && m_s.params->DevicePara.Info.TeldaVerson) {
    if (m_s.arm.stopJogs) m_s.arm.stopJogs();
    if (m_s.arm.moveAxis6) m_s.arm.moveAxis6(m_s.params->DpaPara.Info.UpPos2);
  }
  if (m_s.params) {
    const CParaStore& p = *m_s.params;
    if (p.DpaPara.Info.Puff || p.DpaPara.Info.UsePlcAuto || p.GlobalPara.Info.HaveCCDAxis) {
      m_plat1.Runner().stopFlag = 1;
      m_plat2.Runner().stopFlag = 1;
    }
  }
  m_recogEvent->Set();
  Gate().Set();
  if (running) SetButtons(m_buttons & 1, m_buttons & 2, false, false);
}

void CDualLine::PauseCycle() {
  // A stopped cycle that is still ending takes no pause: nothing would open the gates
  // again, and the next cycle would wait at them with Continue off.
  if (!m_runner.IsRunning() || m_runner.IsStopRequested()) return;
  m_recogEvent->Reset();
  Gate().Reset();
  // Start and stop keep their state; pause is swapped for continue. The continue bit is also how
  // SetRunningButtons recognises a pause.
  SetButtons(m_buttons & 1, m_buttons & 2, false, true);
  Send("M35=1");
}

void CDualLine::ContinueCycle() {
  if (!m_runner.IsRunning()) return;
  m_recogEvent->Set();
  Gate().Set();
  SetButtons(m_buttons & 1, m_buttons & 2, true, false);
  Send("M35=0");
}

// ---- the cycle thread ----

int CDualLine::Run(CThreadRunner* runner) {
  CThreadLanguage language(Language());
  CParaStore& p = *m_s.params;
  TGlobalParaInfo& g = p.GlobalPara.Info;
  CProcessControl& panel = *m_s.panel;
  Send("M44=1");
  Send("M43=0");
  // Automatic pull-out is held at 0 during the cycle. The setting is shared, so every way out of
  // Run has to pass through EndCycle, which puts the old value back.
  const int savedAutoPullout = g.AutoPullout;
  g.AutoPullout = 0;
  panel.SetLineRunState(true);
  m_view.EnableDialog(false);
  panel.EnableJogControls(false);
  m_s.cutter->ApplyAxisSpeeds(2);
  MovePlat1ToLoad();
  MovePlat2ToLoad();
  Send("M34=1");
  // No time-out (the platforms may take long to get there), but said once it takes long.
  const uint64_t waitSince = platform::TickMs();
  bool told = false;
  // One platform at its loading position is enough to go on; the second flag is queried only while
  // the first is not 1.
  while (!runner->IsStopRequested() && QueryInt("M205") != 1 && QueryInt("M405") != 1) {
    if (!told && platform::TickMs() - waitSince >= kWaitToldAfterMs) {
      ShowWaiting(dl::SelectLangText(Language(), "等待平台到达上料位（M205 或 M405）",
                                     "Waiting for a platform at its loading position (M205 or M405)",
                                     "等待平臺到達上料位（M205 或 M405）"));
      told = true;
    }
    platform::SleepMs(50);
  }
  // In test mode both platforms count as loaded from the start. Otherwise both begin as not ready
  // and wait for a board to be reported.
  SetReady(1, testMode != 0);
  SetReady(2, testMode != 0);

  // With either condition each platform has its own worker and this thread only watches them.
  // Otherwise it runs the passes itself in the loop further down.
  const bool workers = g.HaveCCDAxis || (p.DpaPara.Info.UsePlcAuto && !testMode);
  if (workers) {
    if (!m_plat1.Runner().Start() || !m_plat2.Runner().Start()) {
      Log(T(dl::kTextThreadFailed), CLogger::WARNING);
      StopCycle();
    } else {
      SetRunningButtons();
      while (!runner->IsStopRequested() && (m_plat1.Runner().IsRunning() || m_plat2.Runner().IsRunning()))
        platform::SleepMs(kWorkerPollMs);
      // A stop reaches the workers through StopCycle; wait for them before the ending
      // steps so no worker moves an axis after them.
      m_plat1.Runner().stopFlag = 1;
      m_plat2.Runner().stopFlag = 1;
      while (m_plat1.Runner().IsRunning() || m_plat2.Runner().IsRunning()) platform::SleepMs(10);
    }
    EndCycle(savedAutoPullout);
    return 1;
  }

  SetRunningButtons();
  // The boards come when the loader or the operator reports them: a long wait for one
  // is told once until the next pass.
  uint64_t idleSince = platform::TickMs();
  bool idleTold = false;
  while (true) {
    bool passed = false;
    // The laser is asked for only when the platform is ready, so an empty platform never holds it.
    // AlternatingPass gives it back on each of its returns, and returns false only after a stop
    // request.
    if (Ready(1) && TryTakeLaser()) {
      if (!AlternatingPass(1)) break;
      passed = true;
    }
    if (Ready(2) && TryTakeLaser()) {
      if (!AlternatingPass(2)) break;
      passed = true;
    }
    if (passed) {
      idleSince = platform::TickMs();
      idleTold = false;
    } else if (!idleTold && platform::TickMs() - idleSince >= kWaitToldAfterMs) {
      ShowWaiting(dl::SelectLangText(Language(), "等待平台1或平台2上料完成信号", "Waiting for platform 1 or 2 to be loaded",
                                     "等待平臺1或平臺2上料完成訊號"));
      idleTold = true;
    }
    ReleaseArmHolds();
    // When an arm is used, the cycle lives only as long as the arm: a missing running callback
    // counts as not running.
    if (p.DpaPara.Info.UseMachanicalAram && !(m_s.arm.running && m_s.arm.running())) {
      Log("Exit");
      break;
    }
    if (runner->IsStopRequested()) break;
    platform::SleepMs(50);
  }
  EndCycle(savedAutoPullout);
  return 1;
}

bool CDualLine::AlternatingPass(int platform) {
  CParaStore& p = *m_s.params;
  const TGlobalParaInfo& g = p.GlobalPara.Info;
  const TDpaParaInfo& d = p.DpaPara.Info;
  const bool one = platform == 1;
  double ox = 0, oy = 0;
  GetOrigin(platform, &ox, &oy);
  const uint64_t since = platform::TickMs();
  if (XIMCC* mcc = PlatformMcc()) mcc->MoveAxis(one ? 1 : 5, (one ? d.Platform1LocNearPosAbsX : d.Platform2LocNearPosAbsX) - ox);
  const double nearY = one ? d.Platform1LocNearPosAbsY : d.Platform2LocNearPosAbsY;
  // Test mode skips the wait for the position altogether.
  while (!testMode) {
    double y = 0;
    if (XIMCC* mcc = PlatformMcc()) mcc->GetAxisPosition(one ? 2 : 6, &y);
    // The axis reads relative to the origin. A stored 300 with an origin of 100 should read 200:
    // 199.6 is in place, 199.4 is not.
    if (std::abs(nearY - oy - y) <= kInPlaceToleranceMm) break;
    if (StopRequested()) {
      ReleaseLaser();
      return false;
    }
    if (platform::TickMs() - since >= kInPlaceTimeoutMs) {
      Box(T(one ? dl::kTextPlat1Timeout : dl::kTextPlat2Timeout), IPromptService::IconNone);
      break;
    }
    platform::SleepMs(10);
  }
  if (StopRequested()) {
    ReleaseLaser();
    return false;
  }
  // Has to come before ProcessArray, which asks the cutter for the current platform and picks
  // origin, offsets and blocks by it.
  m_s.cutter->SelectPlatform(platform);
  Send(one ? "M40=0" : "M40=1");
  Send(one ? "M41=1" : "M41=0");
  if (d.UseDoubleFiles) m_view.LoadPlatformFile(platform);
  m_passStart = static_cast<long long>(ClockNow());
  m_view.PassTimer(true);
  m_s.cutter->SetOutputBit(6, true);
  currentPlatform = platform;
  passFlag[platform] = 1;
  ProcessArray();
  if (StopRequested()) {
    ReleaseLaser();
    return false;
  }
  // Counted after the stop check, so a pass broken off by a stop does not raise the number.
  const int count = one ? ++m_count1 : ++m_count2;
  m_view.ShowCount(platform, count);
  // Right curtain for platform 2 when two are fitted; else the left one, unless the
  // unloading check is switched off.
  int curtain = -1;
  if (g.OpticalGrating) {
    if (!one && g.DoubleOpticalGrating) curtain = 2;
    else if (!g.PlatUnloadOpticalGratingUseless) curtain = 0;
  }
  if (curtain >= 0) {
    // The platform stays where it is until the curtain is free: the message returns each time it
    // is closed with the curtain still interrupted, and a stop request is looked at after each
    // closing.
    while (CurtainInterrupted(curtain)) {
      Box(T(curtain == 2 ? dl::kTextRightCurtainUnload : dl::kTextLeftCurtainUnload), IPromptService::IconInformation);
      platform::SleepMs(10);
      if (StopRequested()) {
        ReleaseLaser();
        return false;
      }
    }
  }
  m_s.cutter->SetOutputBit(6, false);
  m_view.PassTimer(false);
  m_passStart = 0;
  if (one && StopRequested()) {
    ReleaseLaser();
    return false;
  }
  MoveToLoad(platform);
  m_view.PlatformBackAtLoad(platform);
  if (one) platform::SleepMs(50);
  // Takes the value passFlag has now, not the 1 set before the pass, so a flag cleared in the
  // meantime leaves the platform without a finished part.
  partFlag[platform] = passFlag[platform] ? 1 : 0;
  // The ready flag drops before the laser is released; the other way round, the platform could
  // claim the laser again for the board just processed.
  SetReady(platform, false);
  ReleaseLaser();
  // Nobody loads boards in test mode, so both platforms are made ready again and the passes go on
  // until a stop.
  if (testMode) {
    SetReady(1, true);
    SetReady(2, true);
  }
  Log(T(one ? dl::kTextPlat1Done : dl::kTextPlat2Done));
  return true;
}

// Clears a platform's clean request once the platform is not ready, the arm is not busy on it and
// the controller reports it at its loading position. A request that fails a check stays and is
// looked at again in the next round of the cycle loop. The controller is asked last, so it is
// queried only for a real request.
void CDualLine::ReleaseArmHolds() {
  const TDualArm& arm = m_s.arm;
  if (!arm.cleanRequested || !arm.clearCleanRequest) return;
  for (int platform : {1, 2}) {
    if (Ready(platform) || !arm.cleanRequested(platform)) continue;
    if (arm.busyOn && arm.busyOn(platform)) continue;
    if (QueryInt(platform == 1 ? "M205" : "M405") != 1) continue;
    arm.clearCleanRequest(platform);
  }
}

// Counterpart of the setup in Run: ready flags, dialog, jog, buttons, outputs and controller
// variables go back to their idle state. Workers must have ended before, because axis speeds and
// outputs are changed here.
void CDualLine::EndCycle(int savedAutoPullout) {
  CProcessControl& panel = *m_s.panel;
  panel.SetLineRunState(false);
  SetReady(1, false);
  SetReady(2, false);
  m_view.PlatformChanged(m_s.cutter->CurrentPlatform());
  m_view.PassTimer(false);
  m_passStart = 0;
  Send("M38=0");
  Send("M32=1");
  Send("M32=0");
  m_view.EnableDialog(true);
  // The jog the cycle took away at its start is the operator's again.
  panel.EnableJogControls(true);
  SetButtons(true, false, false, false);
  m_view.EnablePlatformRadios(true);
  for (const char* c : {"M40=0", "M41=0", "M35=0", "M34=0"}) Send(c);
  m_s.cutter->ApplyAxisSpeeds(3);
  m_s.cutter->SetOutputBit(10, false);
  m_s.cutter->SetOutputBit(8, false);
  m_s.cutter->SetOutputBit(9, false);
  Send("M44=0");
  Send("M43=1");
  m_busy = 0;
  m_s.params->GlobalPara.Info.AutoPullout = savedAutoPullout;
}

// ---- the array pass ----

void CDualLine::ShowArrayProgress(int column, int row, const std::string& text) {
  // Column and row count from 1, and a value below 1 means there is no block to name, so the given
  // text is shown. For a real block the text is ignored: column 2, row 1 of a 3 by 2 grid fills in
  // 3, 2, 2 and 1.
  if (column < 1 || row < 1) {
    m_view.StatusText(text);
    return;
  }
  m_view.StatusText(FormatC(T(dl::kTextArrayProcessStart).c_str(), m_gridValues.numberX, m_gridValues.numberY, column,
                            row));
}

void CDualLine::StartRecord(std::time_t* start) {
  TRunSummary& r = m_s.params->RunSummary;
  *start = ClockNow();
  std::tm t{};
  localtime_r(start, &t);
  r.Texts[TRunSummary::DeviceName] = m_s.params->DevicePara.Info.DeviceName.Get();
  r.Texts[TRunSummary::StartDate] = dl::RecordDate(t);
  r.Texts[TRunSummary::StartDateSuffix] = dl::RecordDateSuffix(t);
  r.Texts[TRunSummary::StartTime] = dl::RecordTime(t);
}

void CDualLine::EndRecord(std::time_t start, int blocks, bool ok) {
  TRunSummary& r = m_s.params->RunSummary;
  const std::time_t end = ClockNow();
  std::tm t{};
  localtime_r(&end, &t);
  // The record says how the pass ended: a stop or a failed run is not "OK".
  r.Texts[TRunSummary::Result] = ok ? "OK" : "NG";
  r.Texts[TRunSummary::EndTime] = dl::RecordTime(t);
  r.Texts[TRunSummary::EndTimeSuffix] = dl::RecordTimeSuffix(t);
  r.Texts[TRunSummary::Duration] = FormatC("%lld", dl::PassSeconds(start, end));
  // The field must hold the pieces of one block at this point, because the total is written back
  // over it: "4" with 6 blocks becomes "24".
  const long long pieces = platform::ParseInt64Prefix(r.Texts[TRunSummary::Pieces].Get().c_str());
  const std::string count = FormatC("%lld", pieces * blocks);
  r.Texts[TRunSummary::Pieces] = count;
  r.Texts[TRunSummary::PiecesCopy] = count;
}

void CDualLine::SetButtons(bool start, bool stop, bool pause, bool resume) {
  // The mutex is not recursive, so code already holding it has to call SetButtonsLocked instead.
  std::lock_guard<std::mutex> lock(m_buttonLock);
  SetButtonsLocked(start, stop, pause, resume);
}

void CDualLine::SetRunningButtons() {
  // The cycle thread gets here after its first steps; a pause pressed meanwhile holds
  // the cycle at its gate, and the panel must keep offering to continue it (only a
  // pause offers it).
  std::lock_guard<std::mutex> lock(m_buttonLock);
  const bool paused = (m_buttons & 8) != 0;
  SetButtonsLocked(false, true, !paused, paused);
}

void CDualLine::SetButtonsLocked(bool start, bool stop, bool pause, bool resume) {
  // The state is kept as bits: a running line is 2 + 4 = 6, a paused one 2 + 8 = 10. The caller
  // must hold the button lock, so bits and panel change together.
  m_buttons = (start ? 1 : 0) | (stop ? 2 : 0) | (pause ? 4 : 0) | (resume ? 8 : 0);
  if (m_s.panel) m_s.panel->SetRunButtons(start, stop, pause, resume);
}

// Shows the remembered state again without changing it, for use after something else may have
// altered the panel's buttons.
void CDualLine::ApplyButtons() {
  if (!m_s.panel) return;
  std::lock_guard<std::mutex> lock(m_buttonLock);
  const int b = m_buttons;
  m_s.panel->SetRunButtons(b & 1, b & 2, b & 4, b & 8);
}

// One run of the loaded job through the panel; false when it failed or was stopped.
bool CDualLine::RunBlock(int /*platform*/) {
  CProcessControl& panel = *m_s.panel;
  panel.RunCycleFor(m_runner);
  // While the line is still cycling, a single run must not leave the panel looking idle, so line
  // state and buttons are set again after it.
  if (m_runner.IsRunning()) {
    panel.SetLineRunState(true);
    ApplyButtons();
  }
  return panel.m_bCutOk != 0;
}

void CDualLine::ProcessArray() {
  const int platform = m_s.cutter ? m_s.cutter->CurrentPlatform() : 1;
  // The origin at the start of the pass is the base for every block position and is restored at
  // the end when there is no CCD axis.
  double passX = 0, passY = 0;
  GetOrigin(platform, &passX, &passY);
  const bool ccd = m_s.params && m_s.params->GlobalPara.Info.HaveCCDAxis;
  int processed = 0;
  bool ok = false;
  std::time_t start = ClockNow();
  const bool usable = m_s.panel && m_s.locator && m_s.view && m_s.params && m_s.cutter;
  if (!usable) {
    Box(T(dl::kTextArrayCannotStart), IPromptService::IconWarning);
  } else {
    CParaStore& p = *m_s.params;
    const bool arrayLocator = p.DpaPara.Info.UseArrayLocator != 0;
    Log("Array process start...");
    StartRecord(&start);
    ok = true;
    const int columns = m_gridValues.numberX, rows = m_gridValues.numberY;
    int block = -1;
    bool ended = false;
    for (int r = 0; r < rows && !ended; ++r) {
      for (int c = 0; c < columns && !ended; ++c) {
        // Counts row by row and includes skipped cells, because the number is the index into the
        // offsets and the located origins.
        ++block;
        // Cells beyond the selection grid or not marked for processing are passed over.
        if (c >= m_grid.Columns() || r >= m_grid.Rows() || m_grid.GetCellColour(c, r) != grid_colour::kToProcess)
          continue;
        ++processed;
        // With a CCD axis and no array locator one call handles a single block, the platform's
        // current one.
        if (ccd && !arrayLocator && block != CurrentBlock(platform)) continue;
        if (StopRequested()) {
          ok = false;
          ended = true;
          break;
        }
        if (!ccd) {
          // Reckoned from the saved origin, not from the last block: base 100 and pitch 50 put
          // column 2 at 200.
          SetOrigin(platform, passX + c * m_gridValues.pitchX, passY + r * m_gridValues.pitchY);
        } else if (arrayLocator) {
          const TOrigin o = LocatedOrigin(platform, block);
          SetOrigin(platform, o.x, o.y);
          if (m_s.locate.applyResult) m_s.locate.applyResult(platform, block);
        }
        // The offsets go into the shared control parameters, so they must be set before the block
        // runs.
        p.ControlPara.Info.OffsetX = OffsetX(platform)[static_cast<size_t>(block)];
        p.ControlPara.Info.OffsetY = OffsetY(platform)[static_cast<size_t>(block)];
        // Unlike the silent check above, this one tells the operator about the stop, in a box with
        // a time-out of 1000.
        auto stopped = [&] {
          if (!StopRequested()) return false;
          Box(T(dl::kTextArrayStopped), IPromptService::IconWarning, 1000, T(dl::kTextPrompt));
          return true;
        };
        if (stopped()) {
          ok = false;
          ended = true;
          break;
        }
        bool runOk = true;
        if (localBlockLocate && m_view.ModuleLocateMode()) {
          const int modules = std::max(1, m_view.LocateModuleCount());
          // Module numbers start at 2, so 3 modules run as 2, 3 and 4. A count of 0 or less still
          // gives one run, and the first failed run ends the loop.
          for (int m = 2; m <= modules + 1 && runOk; ++m) {
            m_view.ClearCutMarks();
            m_view.ResetMarkList();
            m_s.locator->AddModuleMarks(m);
            m_view.SelectModuleDrills(m);
            runOk = RunBlock(platform);
            if (stopped()) {
              runOk = false;
              break;
            }
          }
          ShowArrayProgress(c + 1, r + 1, {});
        } else {
          ShowArrayProgress(c + 1, r + 1, {});
          runOk = RunBlock(platform);
        }
        if (!runOk) {
          // A stop by the user is no failure, so it is not logged as an error, though the record
          // still gets "NG".
          if (!m_s.panel->m_bStoppedByUser) Log(T(dl::kTextArrayFailed), CLogger::ERROR);
          ok = false;
          ended = true;
          break;
        }
        if (!ccd) {
          if (c < CBlockSelectGrid::kMaxCells && r < CBlockSelectGrid::kMaxCells)
            m_grid.SetCellColour(c, r, grid_colour::kFinished);
          m_view.GridChanged();
          m_view.RearmDrills();
        }
      }
    }
  }
  // Without this the next pass would take the last block's origin as its base, and the array would
  // wander further with each pass.
  if (!ccd) SetOrigin(platform, passX, passY);
  if (!ccd) {
    // Cells left as finished would fail the colour check, and the next pass would skip them.
    m_grid.ResetColours();
    m_view.GridChanged();
    if (usable) Log("Array process end!");
  }
  m_processedBlocks = processed;
  // Written for failed and stopped passes too, with ok telling them apart. When a needed service
  // is absent no record was begun, so none is ended.
  if (usable) EndRecord(start, processed, ok);
}
