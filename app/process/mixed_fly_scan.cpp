/*
 * Prepares and runs the 2D fly cut of a mixed-cut line. PlanFlyData hands the drills and
 * parameters to the fly manager and prepares it; FlyScanElement then sets origin, power and height
 * and flies the planned data, once or in several passes. The cutter's fly manager is the state
 * both share, so planning has to come before flying. While a pass flies, the calling thread polls
 * about every 100 ms for a stop request, the axis limits and the pause gate.
 */
#include "app/process/mixed_fly_scan.h"

#include <algorithm>

#include "app/executor/cutter.h"
#include "app/executor/fly_scan_2d.h"
#include "app/executor/layer_cut_para.h"
#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/message_ids.h"
#include "app/shell/core/message_port.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

constexpr int kSpwmHardware = 44;

void Log(int level, const char* text) { CLogger::GetInstance()->WriteLine(level, "%s", text); }

int Box(IPromptService* prompts, const std::string& text, IPromptService::EIcon icon) {
  if (!prompts) return IPromptService::kOk;
  IPromptService::TPrompt prompt;
  prompt.text = text;
  prompt.icon = icon;
  return prompts->Ask(prompt);
}

}  // namespace

// Rounds up so that leftover repeats get a pass of their own: 10 repeats at 3 per platform move
// give (10 + 2) / 3 = 4 passes. A count below 1 is caught first, which also avoids dividing by
// zero, and 0 repeats still give one pass.
int MixedFlyPasses(const TLayerCutPara& layer) {
  if (!layer.EnablePlatformMove || layer.CountForPlatformMove < 1) return 1;
  return std::max(1, (layer.RepeatCnt + layer.CountForPlatformMove - 1) / layer.CountForPlatformMove);
}

int FlyScanElement(const TMixedFlyServices& s, CThreadRunner* runner) {
  DVCutter& cutter = *s.cutter;
  const TDeviceParaInfo& d = s.params->DevicePara.Info;
  // A copy of the entry at index 1, so every pass works with the same values even if the cutter's
  // parameters change meanwhile.
  const TLayerCutPara layer = cutter.CutParameters()[1];
  CFlyScan2DMgr& mgr = cutter.FlyScan2D();
  XIMCC* mcc = cutter.Mcc();
  const bool spwm = s.hardwareNumber == kSpwmHardware;
  auto send = [mcc](const std::string& command) {
    if (mcc) mcc->Send(command.c_str());
  };
  // The shared pointer keeps the named event alive as long as the reference below is used; it
  // stays empty when the caller supplies a gate.
  std::shared_ptr<platform::Event> named;
  if (!s.pauseGate) named = platform::NamedEvent("ProgramPauseEvent", true, true);
  platform::Event& gate = s.pauseGate ? *s.pauseGate : *named;

  // Start-up opens the fly device only on fly machines (FlyCutType 1); a mixed-cut line
  // cuts with the scanner and flies only here, so it opens the device itself.
  if (!mgr.Adapter().IsOpened()) cutter.OpenFly2D();
  mgr.Scanner().EnableUserCoordTrans(true);
  double ox = 0, oy = 0;
  if (XIMCC* serving = cutter.ServingMcc()) {
    if (cutter.CurrentPlatform() == 2) serving->GetOrigin2(&ox, &oy);
    else serving->GetOrigin1(&ox, &oy);
  }
  // The fly device is given the origin of the platform now in use, read from the serving
  // controller; without one it gets (0, 0).
  mgr.Adapter().SetOrigin1(ox, oy);
  // The reel line drives the analog channel as it drives the laser: on a turned-over
  // machine the channel takes 100 - power.
  const bool turnedOver = s.reelPass && s.params->ControlPara.Info.PowerTurnOver != 0;
  // On a turned-over reel machine a layer power of 30 is sent as 70.
  cutter.SetAnalogPower(turnedOver ? 100 - layer.Power : layer.Power);
  if (spwm) {
    send(platform::FormatC("SPWM FPS %.2f,%.2f", layer.SpwmFsInitPluseWide, layer.SpwmFsPluseWideStep));
    send("SPWM FPS OPEN");
  }
  const int passes = s.reelPass ? 1 : MixedFlyPasses(layer);
  for (int i = 0; i < passes; ++i) {
    // Each pass shifts the height by one more step: with a step of -0.1, passes 0, 1 and 2 are
    // offset by 0, -0.1 and -0.2. The two heads share this lift and add their own head heights.
    const double lift = layer.HeadHeight + d.FocusOffset + i * layer.PatformMoveZDist;
    if (!cutter.MoveZToWorkHeight(runner, lift + d.HeadHeight, lift + d.HeadHeight2)) return 0;
    if (!mgr.StartFly()) {
      Box(s.prompts,
          res::SelectLangText(res::InterfaceLanguage(), "启动二维飞行失败！", "Starting the 2D fly failed!",
                              "啟動二維飛行失敗！"),
          IPromptService::IconWarning);
      PostToWindow(MessageWindow::ProcessPanel, WM_JOB_DONE, 0, 2);
      if (spwm) send("SPWM FPS CLOSE");
      return 0;
    }
    bool interrupted = false;
    while (mgr.IsFlying()) {
      if (runner && runner->IsStopRequested()) {
        mgr.Stop();
        interrupted = true;
        break;
      }
      // Either of the two lowest bits of the motor's status counts as a limit, so 1, 2 and 3 do
      // and 4 does not. The zeroed buffer and the forced last byte keep the text terminated
      // whatever the query wrote.
      auto limit = [&](int motor) {
        char reply[64] = {};
        if (mcc) mcc->Query(reply, sizeof reply, platform::FormatC("#%dMS", motor).c_str());
        reply[sizeof reply - 1] = 0;
        return (platform::ParseInt64Prefix(reply) & 3) != 0;
      };
      if (!s.reelPass && (limit(1) || limit(2))) {
        Log(CLogger::ERROR, "二维飞行轴触碰到了极限，停止飞行");
        mgr.Stop();
        // These outputs hold while the warning is open, because Box returns only once it is
        // answered; the second group is set after that.
        cutter.SetOutputBit(2, true);
        cutter.SetOutputBit(3, false);
        cutter.SetOutputBit(4, false);
        cutter.SetOutputBit(7, true);
        Box(s.prompts,
            res::SelectLangText(res::InterfaceLanguage(), "二维飞行触碰到了极限，停止飞行",
                                "The 2D fly touched a limit: the fly stops", "二維飛行觸碰到了極限，停止飛行"),
            IPromptService::IconWarning);
        cutter.SetOutputBit(2, false);
        cutter.SetOutputBit(3, false);
        cutter.SetOutputBit(4, true);
        cutter.SetOutputBit(7, false);
        interrupted = true;
        break;
      }
      // Waits in slices of 100 ms so that a stop is noticed during a pause. The break leaves only
      // this inner loop; the outer loop then sees the request and stops the fly.
      while (!gate.Wait(100))
        if (runner && runner->IsStopRequested()) break;
      platform::SleepMs(100);
    }
    // A stopped fly is waited for: the library returns after the drill it marks.
    mgr.FlyRunner().WaitFinished(CThreadRunner::kDefaultStopWaitMs);
    // The panel settles only after a pass that ran to its end; the reel line settles
    // after every pass, so its next step never meets a head still moving.
    if (!interrupted || s.reelPass) platform::SleepMs(300);
    if (spwm) send("SPWM FPS CLOSE");
    // A stop drops the remaining passes but still answers 1; 0 is kept for a failed height move or
    // fly start.
    if (runner && runner->IsStopRequested()) return 1;
  }
  return 1;
}

// The drills go in first, then the parameters, and Prepare comes last because it works on both. A
// failed hand-over or an empty drill list is reported and answered with 0; otherwise the result is
// Prepare's own.
int PlanFlyData(const TMixedFlyServices& s) {
  DVCutter& cutter = *s.cutter;
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Data ready");
  if (!cutter.AddDrillsToFly2D()) {
    Box(s.prompts, res::SelectLangText(res::InterfaceLanguage(), "数据准备失败", "Data ready faile", "資料準備失敗"),
        IPromptService::IconNone);
    return 0;
  }
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Set fly para");
  NS_QOR_QFS2::TFlyScanPara fly;
  fly.Init();
  NS_QOR_QFS2::TLayersPara layers;
  NS_QOR_QFS2::TMachinePara machine{};
  cutter.BuildFly2DPara(fly, layers, machine);
  cutter.FlyScan2D().SetInitPara(fly, layers, machine);
  if (cutter.FlyScan2D().Drills().empty()) {
    Box(s.prompts, res::SelectLangText(res::InterfaceLanguage(), "数据为空！", "Data empty！", "資料為空！"),
        IPromptService::IconNone);
    return 0;
  }
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "Data finish");
  return cutter.FlyScan2D().Prepare();
}
