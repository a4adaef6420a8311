// The two platform workers of the dual-platform line: the PLC sequence (loading and
// unloading signalled by the PLC) and the camera-axis sequence (block by block, each
// located by the camera before it is cut).
#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/executor/cutter.h"
#include "app/lines/dual_line.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/process/platform_clean.h"
#include "app/process/process_control.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

using platform::FormatC;
namespace dl = dual_line;

namespace {

// Both sequences keep their state in m_state, so the numbers here overlap with ECameraState. That
// does no harm because Run chooses one sequence per run and each sequence sets its own start state
// before its loop.
enum EPlcState { kPlcWaitLoaded = 0, kPlcWaitLaser = 1, kPlcWaitUnloaded = 2 };
// A wait without time-out says what it waits for once it has lasted this long.
constexpr uint64_t kWorkerWaitToldAfterMs = 10000;
// How long (real time) a stopped worker waits for the locate it stopped to end; below
// the line's own wait for its workers at close.
constexpr int kLocateEndWaitMs = 4000;
// The usual path is waiting, locating, cutting, then waiting again for the next block or returning
// after the last one. Returning leads to waiting or, with the mechanical arm in use, to cleaning
// first. Rejected is reached only from locating.
enum ECameraState { kCamReturning = 2, kCamCutting = 1, kCamWaiting = 3, kCamCleaning = 5, kCamRejected = 6,
                    kCamLocating = 8 };

// Sets the thread's interface language from the setting while a worker runs.
class CWorkerLanguage {
 public:
  // Settings other than 1 and 2 fall back to language 3. The destructor sets 0 again, so the
  // choice lasts exactly as long as the object in Run.
  explicit CWorkerLanguage(int setting) { res::SetThreadInterfaceLanguage(setting == 1 || setting == 2 ? setting : 3); }
  ~CWorkerLanguage() { res::SetThreadInterfaceLanguage(0); }
};

}  // namespace

CPlatProcessCallback::CPlatProcessCallback(CDualLine& line, int platform)
    : m_line(line), m_platform(platform), m_runner(this, platform == 1 ? "platform 1 worker" : "platform 2 worker") {}

// The sequence is chosen once per run: a change of HaveCCDAxis takes effect only when the worker
// is started again.
int CPlatProcessCallback::Run(CThreadRunner* runner) {
  CWorkerLanguage language(m_line.Language());
  if (m_line.m_s.params->GlobalPara.Info.HaveCCDAxis) return RunCameraSequence(runner);
  return RunPlcSequence(runner);
}

// The axis is driven relative to the platform's current origin, so the absolute position is
// reduced by the origin's Y: 500 with an origin at 120 sends 380. The origin must therefore be the
// intended one before the call. The move is only started here; callers follow it with
// WaitInPosition.
void CPlatProcessCallback::MoveY(double absoluteY) {
  double ox = 0, oy = 0;
  m_line.GetOrigin(m_platform, &ox, &oy);
  if (XIMCC* mcc = m_line.PlatformMcc()) mcc->MoveAxis(m_platform == 1 ? 2 : 6, absoluteY - oy);
}

// Polls the platform's arrival flag until it reads 1. There is no time-out: after ten seconds the
// operator is told once and the wait goes on. False means only that a stop was requested, so
// callers can leave at once.
bool CPlatProcessCallback::WaitInPosition(CThreadRunner* runner, uint32_t pollMs) {
  const char* flag = m_platform == 1 ? "M205" : "M405";
  // The controller may still report the previous move's arrival right after a move
  // command; one poll period lets the new move take over the flag.
  platform::SleepMs(pollMs);
  const uint64_t since = platform::TickMs();
  bool told = false;
  while (m_line.QueryInt(flag) != 1) {
    if (runner->IsStopRequested()) return false;
    if (!told && platform::TickMs() - since >= kWorkerWaitToldAfterMs) {
      m_line.ShowWaiting(FormatC(dl::SelectLangText(m_line.Language(), "平台%d等待Y轴到位（%s）",
                                                    "Platform %d waits for its Y axis in position (%s)",
                                                    "平臺%d等待Y軸到位（%s）")
                                     .c_str(),
                                 m_platform, flag));
      told = true;
    }
    platform::SleepMs(pollMs);
  }
  // A stop that arrives together with the arrival still counts as a stop, so the caller does not
  // begin its next step.
  return !runner->IsStopRequested();
}

// Each of the three texts must hold exactly two %d, the platform first and then the bit or input
// number, since both are passed to every one of them.
void CPlatProcessCallback::TellWaiting(const char* simplified, const char* english, const char* traditional, int what) {
  m_line.ShowWaiting(
      FormatC(dl::SelectLangText(m_line.Language(), simplified, english, traditional).c_str(), m_platform, what));
}

// Runs one platform through loading, cutting and unloading, one state per pass of the loop. A
// state whose condition is not met just breaks and is tried again after the period, so a stop is
// noticed between tries. The bit, input and variable numbers chosen at the top are the only wiring
// that differs between the platforms.
int CPlatProcessCallback::RunPlcSequence(CThreadRunner* runner) {
  CDualLine& line = m_line;
  CParaStore& p = *line.m_s.params;
  const TDpaParaInfo& d = p.DpaPara.Info;
  DVCutter& cutter = *line.m_s.cutter;
  const bool one = m_platform == 1;
  const int loadedBit = one ? 1 : 3;
  const int unloadRequest = one ? 12 : 13;
  const int unloadDone = one ? 10 : 11;
  const char* request = one ? "M32" : "M33";
  const char* clamp = one ? "M30" : "M31";
  const char* release = one ? "M40" : "M41";
  const uint32_t period = one ? 29 : 53;
  const int lang = line.Language();
  auto send = [&](const char* var, int v) { line.Send(FormatC("%s=%d", var, v).c_str()); };
  // Loading is requested before the first wait. The request is dropped once the board is loaded
  // and raised again only when the empty platform is back at its loading position.
  send(request, 1);
  m_state = kPlcWaitLoaded;
  // The PLC's signals come when the operator or the loader is done: each wait is said
  // once as it begins.
  auto tellLoading = [&] {
    TellWaiting("平台%d等待上料完成信号（M69 位%d）", "Platform %d waits for the loading-complete signal (M69 bit %d)",
                "平臺%d等待上料完成訊號（M69 位%d）", loadedBit);
  };
  tellLoading();
  while (!runner->IsStopRequested()) {
    switch (m_state) {
      case kPlcWaitLoaded: {
        // The helper gets a reader and a 4 ms pause instead of a value, so M69 can be read afresh
        // for each sample.
        const bool loaded = dl::BitSetInSixOfEight([&] { return static_cast<long long>(line.QueryInt("M69")); },
                                                   loadedBit, [] { platform::SleepMs(4); });
        if (!loaded) break;
        line.Log(line.T(one ? dl::kTextPlat1Loaded : dl::kTextPlat2Loaded));
        send(request, 0);
        send(clamp, 1);
        // Ready is set before the move, but this worker tries for the laser only after
        // WaitInPosition has succeeded and the state has changed.
        line.SetReady(m_platform, true);
        MoveY(one ? d.Platform1LocNearPosAbsY : d.Platform2LocNearPosAbsY);
        line.Log(one ? dl::SelectLangText(lang, "平台1到定位点位置", "Position of platform 1 to anchor point",
                                          "平臺1到定位點位置")
                     : dl::SelectLangText(lang, "平台2到定位点位置", "Position of platform 2 to anchor point",
                                          "平臺2到定位點位置"));
        if (!WaitInPosition(runner, period)) return 1;
        m_state = kPlcWaitLaser;
        break;
      }
      case kPlcWaitLaser: {
        // Ready is tested first, so the laser is not taken for a platform that has no board. If
        // the laser is not obtained, nothing is held and the next pass tries again.
        if (!line.Ready(m_platform) || !line.TryTakeLaser()) break;
        cutter.SelectPlatform(m_platform);
        // The platform's file is loaded only after the laser is taken. The other worker runs the
        // same code, so its load also waits behind TryTakeLaser.
        if (d.UseDoubleFiles) line.m_view.LoadPlatformFile(m_platform);
        line.Log(line.T(one ? dl::kTextPlat1Cutting : dl::kTextPlat2Cutting));
        line.currentPlatform = m_platform;
        line.passFlag[m_platform] = 1;
        line.ProcessArray();
        // This exit has to give the laser back itself, because it leaves before the normal release
        // below. The board is then not counted.
        if (!one && runner->IsStopRequested()) {
          line.ReleaseLaser();
          return 1;
        }
        const int count = one ? ++line.m_count1 : ++line.m_count2;
        line.m_view.ShowCount(m_platform, count);
        // The laser is given back before the unloading wait, so the other platform can cut while
        // this one is being emptied.
        line.ReleaseLaser();
        line.SetReady(m_platform, false);
        line.Log(line.T(one ? dl::kTextPlat1Done : dl::kTextPlat2Done));
        // The input is read once before the loop so that the operator sees the message only when
        // the request is not already there.
        if (!cutter.ReadIOBit(unloadRequest, true))
          TellWaiting("平台%d等待下料请求（输入%d）", "Platform %d waits for the unloading request (input %d)",
                      "平臺%d等待下料請求（輸入%d）", unloadRequest);
        while (!cutter.ReadIOBit(unloadRequest, true)) {
          if (runner->IsStopRequested()) return 1;
          platform::SleepMs(50);
        }
        MoveY(one ? d.Platform1UnloadPosAbsY : d.Platform2UnloadPosAbsY);
        line.Log(one ? dl::SelectLangText(lang, "平台1到下料位置", "Platform 1 to unloading position", "平臺1到下料位置")
                     : dl::SelectLangText(lang, "平台2到下料位置", "Platform 2 to unloading position", "平臺2到下料位置"));
        if (!WaitInPosition(runner, period)) return 1;
        // The unload mark, the clamp and the release change only after arrival, so the board stays
        // clamped during the move.
        line.atUnload[m_platform] = 1;
        send(clamp, 0);
        send(release, 1);
        m_state = kPlcWaitUnloaded;
        TellWaiting("平台%d等待下料完成信号（输入%d）", "Platform %d waits for the unloading-complete signal (input %d)",
                    "平臺%d等待下料完成訊號（輸入%d）", unloadDone);
        break;
      }
      case kPlcWaitUnloaded: {
        if (!cutter.ReadIOBit(unloadDone, true)) break;
        line.atUnload[m_platform] = 0;
        line.Log(line.T(one ? dl::kTextPlat1Unloaded : dl::kTextPlat2Unloaded));
        MoveY(one ? d.Platform1LoadPosAbsY : d.Platform2LoadPosAbsY);
        line.Log(one ? dl::SelectLangText(lang, "平台1到上料位置", "Platform 1 to loading position", "平臺1到上料位置")
                     : dl::SelectLangText(lang, "平台2到上料位置", "Platform 2 to loading position", "平臺2到上料位置"));
        if (!WaitInPosition(runner, 20)) return 1;
        if (one) {
          send(request, 1);
          send(release, 0);
        } else {
          send(release, 0);
          send(request, 1);
        }
        m_state = kPlcWaitLoaded;
        tellLoading();
        break;
      }
      default: m_state = kPlcWaitLoaded; break;
    }
    if (runner->IsStopRequested()) break;
    platform::SleepMs(period);
  }
  return 1;
}

// Starts the return move without waiting for it; the kCamReturning state waits for the arrival.
// The block number goes back to 0 so that the next board begins with its first block.
void CPlatProcessCallback::FinishBoard() {
  const int lang = m_line.Language();
  m_line.Log(m_platform == 1
                 ? dl::SelectLangText(lang, "平台1到下料位置", "Platform 1 to unloading position", "平臺1到下料位置")
                 : dl::SelectLangText(lang, "平台2到下料位置", "Platform 2 to unloading position", "平臺2到下料位置"));
  m_line.SetCurrentBlock(m_platform, 0);
  m_line.MoveToLoad(m_platform);
  m_state = kCamReturning;
}

// Runs the configured number of strokes, each from the start position to the end position and
// back, then returns to the loading position. True means the whole run finished and the clean
// request was cleared. False means a stop; the state then stays at cleaning and the main loop ends
// the worker.
bool CPlatProcessCallback::Clean(CThreadRunner* runner) {
  CDualLine& line = m_line;
  CParaStore& p = *line.m_s.params;
  const TDpaParaInfo& d = p.DpaPara.Info;
  DVCutter& cutter = *line.m_s.cutter;
  const bool one = m_platform == 1;
  const double origin = one ? d.CleanOriginPos1 : d.CleanOriginPos2;
  const double end = one ? d.CleanEndPos1 : d.CleanEndPos2;
  const double compensation = one ? d.fComAmount1 : d.fComAmount2;
  const std::string speed = std::string(one ? "I224=" : "I424=") +
                            (one ? d.strMotorSpeedCleanWork1.Get() : d.strMotorSpeedCleanWork2.Get());
  // Each platform has its own output bits: platform 1 uses bits 2 and 4 (mask 20) plus bit 0 (mask
  // 1), platform 2 uses bits 3 and 5 (mask 40) plus bit 1 (mask 2).
  const uint32_t sideBits = one ? (1u << 2 | 1u << 4) : (1u << 3 | 1u << 5);
  const uint32_t brushBit = one ? 1u << 0 : 1u << 1;
  line.Log(one ? "平台1清洁开始" : "平台2清洁开始");
  // A negative count is treated as 0. The strokes are then skipped, but the platform still moves
  // to loading and the request is still cleared.
  const int strokes = std::max(0, static_cast<int>(d.CleanCount));
  for (int i = 0; i < strokes; ++i) {
    line.Send(speed.c_str());
    const double height = line.m_view.DrawingHeight();
    // The start point is worked out again for each stroke, from the drawing height at that moment.
    const double start = CleanStartPoint(origin, end, height, compensation, d.bAutoGetDrawlength != 0);
    MoveY(start);
    if (!WaitInPosition(runner, 50)) return false;
    cutter.ChangeOutputBits(sideBits, 0);
    platform::SleepMs(50);
    line.Send(speed.c_str());
    MoveY(end);
    if (!WaitInPosition(runner, 50)) return false;
    cutter.ChangeOutputBits(brushBit, 0);
    line.Send(speed.c_str());
    MoveY(start);
    if (!WaitInPosition(runner, 50)) return false;
    cutter.ChangeOutputBits(0, sideBits | brushBit);
    if (runner->IsStopRequested()) return false;
    platform::SleepMs(1000);
  }
  line.Log(one ? "平台1清洁结束，平台1移动到上料位置" : "平台2清洁结束，平台2移动到上料位置");
  line.MoveToLoad(m_platform);
  if (!WaitInPosition(runner, 50)) return false;
  if (line.m_s.arm.clearCleanRequest) line.m_s.arm.clearCleanRequest(m_platform);
  return true;
}

// Each pass of the loop sleeps 50 ms, checks for a stop and then runs one state. The check at the
// top of the loop is the only exit, so states just break out on a stop and leave the clean-up to
// it.
int CPlatProcessCallback::RunCameraSequence(CThreadRunner* runner) {
  CDualLine& line = m_line;
  CParaStore& p = *line.m_s.params;
  const TDpaParaInfo& d = p.DpaPara.Info;
  DVCutter& cutter = *line.m_s.cutter;
  const bool one = m_platform == 1;
  const bool telda = p.DevicePara.Info.TeldaVerson != 0;
  const bool arrayLocator = d.UseArrayLocator != 0;
  const TDualLocator& locate = line.m_s.locate;
  // A missing callback counts as not locating, so the states that wait for a locate pass straight
  // through.
  auto locating = [&] { return locate.running && locate.running(); };
  line.Log(one ? "平台1进入自动化循环" : "平台2进入自动化循环");
  line.passFlag[m_platform] = 1;
  m_state = kCamWaiting;
  if (line.testMode) line.SetReady(m_platform, true);
  // The board origin is read once and kept for the whole run. Block origins are computed from it,
  // and it is put back after each cut, so corrections made by a locate do not add up from block to
  // block.
  line.GetOrigin(m_platform, &m_boardOriginX, &m_boardOriginY);
  line.Log(FormatC(one ? "平台1原零点：x=%.4f,y=%.4f" : "平台2原零点：x=%.4f,y=%.4f", m_boardOriginX, m_boardOriginY));
  const CDualLine::TGrid grid = line.Grid();
  auto blockOrigin = [&](int block, double* x, double* y) {
    // Blocks are numbered row by row. With numberX 3, pitchX 100 and pitchY 80, block 4 is column
    // 1, row 1, so its origin lies 100 and 80 from the board origin. The lower limit of 1 prevents
    // a division by zero.
    const int c = block % std::max(1, grid.numberX), r = block / std::max(1, grid.numberX);
    *x = m_boardOriginX + c * grid.pitchX;
    *y = m_boardOriginY + r * grid.pitchY;
  };
  // The pass flag is set to 1 before the locate starts, because the locating state later reads a 0
  // in it as a rejected block. The result is false when no start callback is set.
  auto startLocate = [&] {
    line.blockSet = 1;
    line.currentPlatform = m_platform;
    line.passFlag[m_platform] = 1;
    return locate.start && locate.start(m_platform);
  };
  // A locator that cannot start is told once per block; the block is still cut after
  // the wait.
  auto startLocateOrTell = [&] {
    // A stopped worker starts no locate, and has nothing to tell.
    if (runner->IsStopRequested() || startLocate()) return;
    // With this setting a failed start gets one more try, after stopping the locator and pausing
    // 600 ms. The message appears only if the second try fails too.
    if (telda) {
      if (locate.stop) locate.stop();
      platform::SleepMs(600);
      if (runner->IsStopRequested() || startLocate()) return;
    }
    // The product shows this one text in every language.
    line.Box("启动定位线程失败，请及时处理！", IPromptService::IconNone);
  };
  // A stopped worker leaves no locate behind. One that the stop came too early for is
  // stopped here, or it would move the camera against the platform's next move; and the
  // worker waits for it (bounded), or its corrected origin would land over the board
  // origin the worker puts back.
  auto endLocateOnStop = [&] {
    const auto busy = [&] { return locating() || (locate.passRunning && locate.passRunning()); };
    if (!runner->IsStopRequested() || !busy()) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLocateEndWaitMs);
    while (busy()) {
      // Asked again each time: a pass the locate starts meanwhile is stopped as well.
      if (locate.stop) locate.stop();
      // The deadline is tested after the stop call, so the locate is asked to stop at least once.
      // When time runs out the worker logs it and goes on.
      if (std::chrono::steady_clock::now() >= until) {
        line.Log(FormatC(dl::SelectLangText(line.Language(), "平台%d停止时定位仍未结束",
                                            "Platform %d stopped while its locate was still running",
                                            "平臺%d停止時定位仍未結束").c_str(),
                         m_platform));
        return;
      }
      platform::SleepMs(20);
    }
  };
  // The second a locate is given to start, cut short by a stop.
  auto settleLocateStart = [&] {
    for (int waited = 0; waited < 1000 && !runner->IsStopRequested(); waited += 50) platform::SleepMs(50);
  };
  while (true) {
    platform::SleepMs(50);
    if (runner->IsStopRequested()) {
      endLocateOnStop();
      line.SetOrigin(m_platform, m_boardOriginX, m_boardOriginY);
      return 1;
    }
    switch (m_state) {
      // Without the array locator one block is located here and then cut, and the state comes
      // round again for the next. With it, all block origins are collected first and the board is
      // cut in one go.
      case kCamWaiting:
        // The block is taken before its origin is set: a worker that only looked at
        // the flag could start the locator while the other was starting it too.
        if (!line.Ready(m_platform) || !line.TryTakeBlockSet()) break;
        if (!arrayLocator) {
          const int block = line.CurrentBlock(m_platform);
          double x = 0, y = 0;
          blockOrigin(block, &x, &y);
          line.Log(FormatC("新零点：x=%.4f,y=%.4f,阵列号：%d", x, y, block + 1));
          line.SetOrigin(m_platform, x, y);
          startLocateOrTell();
          m_state = kCamLocating;
          settleLocateStart();
        } else {
          const int blocks = grid.numberX * grid.numberY;
          // The second limit bounds the index into m_located1 and m_located2, so blocks beyond
          // kLocatedBlocks are not located.
          for (int b = 0; b < blocks && b < dl::kLocatedBlocks; ++b) {
            if (one) line.Log(FormatC("平台1阵列块%d开始定位", b + 1));
            if (runner->IsStopRequested()) break;
            double x = 0, y = 0;
            blockOrigin(b, &x, &y);
            line.SetOrigin(m_platform, x, y);
            startLocateOrTell();
            settleLocateStart();
            while (locating() && !runner->IsStopRequested()) platform::SleepMs(50);
            // The platform's origin after the locate is what gets stored for the block, so it must
            // be read before the next pass sets another origin.
            CDualLine::TOrigin& o = (one ? line.m_located1 : line.m_located2)[static_cast<size_t>(b)];
            line.GetOrigin(m_platform, &o.x, &o.y);
            if (locate.keepResult) locate.keepResult(m_platform, b);
          }
          // A stop can leave the loop above while a locate is still running; it is ended before
          // the axis is moved.
          endLocateOnStop();
          cutter.MoveAxisTo(one ? 2 : 4, one ? d.Platform1LocNearPosAbsY : d.Platform2LocNearPosAbsY);
          m_state = kCamLocating;
        }
        break;
      case kCamLocating:
        platform::SleepMs(55);
        if (locating()) break;
        if (telda) {
          if (locate.failures) line.m_view.ShowLocateFailures(m_platform, locate.failures(m_platform));
          // One rejected block ends the board, because the rejected state goes straight to
          // FinishBoard.
          m_state = line.passFlag[m_platform] == 0 ? kCamRejected : kCamCutting;
        } else {
          m_state = kCamCutting;
        }
        break;
      case kCamCutting: {
        // Until the laser is obtained the state repeats and blockSet stays 1; it is cleared only
        // once the laser is held.
        if (locating() || !line.TryTakeLaser()) break;
        line.blockSet = 0;
        cutter.SelectPlatform(m_platform);
        line.ProcessArray();
        line.ReleaseLaser();
        line.SetCurrentBlock(m_platform, line.CurrentBlock(m_platform) + 1);
        // When blocks remain, ready is set again a few lines below, so the cleared value lasts
        // only after the final block. With telda it is cleared after the return move instead.
        if (!line.testMode && !telda) line.SetReady(m_platform, false);
        line.SetOrigin(m_platform, m_boardOriginX, m_boardOriginY);
        // The block number has already been raised here. In a grid of 2 by 3, finishing block 5
        // gives 6, which is no longer below 6, so the board is done. With the array locator one
        // ProcessArray call ends the board.
        if (!arrayLocator && line.CurrentBlock(m_platform) < grid.numberX * grid.numberY) {
          line.SetReady(m_platform, true);
          m_state = kCamWaiting;
        } else {
          FinishBoard();
        }
        break;
      }
      // blockSet is cleared here because a rejected block does not reach the cutting state, which
      // otherwise does it.
      case kCamRejected:
        line.blockSet = 0;
        line.SetCurrentBlock(m_platform, line.CurrentBlock(m_platform) + 1);
        line.SetOrigin(m_platform, m_boardOriginX, m_boardOriginY);
        FinishBoard();
        break;
      case kCamReturning:
        // A false result means a stop; the state is left as it is and the top of the loop ends the
        // worker.
        if (!WaitInPosition(runner, 50)) break;
        if (!telda) {
          m_state = kCamWaiting;
          break;
        }
        if (!line.testMode) line.SetReady(m_platform, false);
        // Cleaning follows only a board that passed, and only with both arm settings on. Otherwise
        // a pending clean request is cleared, so it does not carry over to the next board.
        if (line.passFlag[m_platform] && d.UseMachanicalAram && p.GlobalPara.Info.HaveMachanicalArm) {
          m_state = kCamCleaning;
        } else {
          line.partFlag[m_platform] = 0;
          if (line.m_s.arm.clearCleanRequest) line.m_s.arm.clearCleanRequest(m_platform);
          m_state = kCamWaiting;
        }
        break;
      case kCamCleaning: {
        const TDualArm& arm = line.m_s.arm;
        const bool busy = arm.busyOn && arm.busyOn(m_platform);
        const bool requested = arm.cleanRequested && arm.cleanRequested(m_platform);
        // Cleaning starts only when the arm is not busy on this platform, the platform is no
        // longer ready and a clean has been requested. Until then the state is polled.
        if (busy || line.Ready(m_platform) || !requested) break;
        if (Clean(runner)) m_state = kCamWaiting;
        break;
      }
      default: m_state = kCamWaiting; break;
    }
  }
}
