// The scan-board program run: a document that is a scan-board program is cut by
// sending its stored command lines block by block to the controller while the scan
// board executes them.
#include "app/devices/laser.h"
#include "app/executor/cutter.h"
#include "app/executor/executor_utils.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/process/process_control.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/scan_program.h"
#include "app/shell/prompt_service.h"
#include "platform/core/clock.h"
#include "platform/core/sync.h"
#include "platform/core/text.h"

namespace {

// The board's programme queue stays below this many lines.
constexpr int kProgramQueueLimit = 180000;
constexpr uint32_t kQueuePollMs = 10;
constexpr uint32_t kBusyPollMs = 50;

bool IsFibreLaser(XILaser* laser) {
  const std::string kind = laser && laser->GetName() ? laser->GetName() : "";
  return kind == "LASER_FIBER" || kind == "LASER_JPT_FIBER";
}

}  // namespace

int CProcessControl::RunScanProgram(CThreadRunner* runner) {
  CParaStore& p = *m_s.params;
  DVCutter& cutter = *m_s.cutter;
  const TDeviceParaInfo& d = p.DevicePara.Info;
  const TControlParaInfo& c = p.ControlPara.Info;
  const std::string notice = "进入到lds文件加工中";
  Ask(res::SelectLangText(res::InterfaceLanguage(), "进入到lds文件加工中", "Cutting the lds file",
                          "進入到lds檔案加工中"),
      IPromptService::IconInformation, IPromptService::ButtonsOk, 2000);
  Log(CLogger::INFO, notice);

  TJobProgress& progress = cutter.Progress();
  progress.Start(1, 1, 1);
  progress.dataError = 0;
  progress.arcWarning = 0;
  progress.refresh = 1;

  const bool fly = p.FlyCutPara.Info.UseOnTheFly != 0;
  XIMCC* mcc = cutter.Mcc();
  if (fly && mcc) {
    mcc->OpenBuffer();
    mcc->Send("R");
  }

  const double power = c.Power;
  const int frequency = c.Freq * 1000;
  const int number = cutter.Factory() ? cutter.Factory()->HardwareNumber() : 0;
  XILaser* laser = cutter.Laser();
  if (number == 26 || number == 36) {
    // These machines have no XILaser: their lasers sit on the binary-frame interface.
    cutter.SetBinaryFrameLasers(frequency, power, d.UseDoubleLaser != 0);
    cutter.SetAnalogPower(power);
  } else if (laser) {
    if (IsFibreLaser(laser)) {
      laser->SetBurst(static_cast<int>(c.DutyCycle));
    } else {
      if (number == 39) {
        laser->SetPower(power);
        laser->SetFrequency(frequency);
      } else {
        laser->SetFrequency(frequency);
        laser->SetPower(power);
      }
      cutter.SetAnalogPower(power);
      if (d.UseDoubleLaser)
        if (XILaser* second = cutter.Laser2()) {
          second->SetFrequency(frequency);
          second->SetPower(power);
        }
      if (std::string(laser->GetName()) == "LASER_EDGEWAVE_SN0910")
        laser->SetPulseWidth(static_cast<int>(c.DutyCycle));
    }
  }
  XIScanner* scanner = cutter.Scanner();
  if (scanner) scanner->SetMatrix(d.LinearTransM11, d.LinearTransM12, d.LinearTransM21, d.LinearTransM22, 1);

  bool stopped = false;
  auto stopRequested = [&] { return runner && runner->IsStopRequested(); };
  const std::vector<TScanProgBlock> records = m_host.ScanProgramBlocks();
  for (size_t index = 0; index < records.size(); ++index) {
    const TScanProgBlock& record = records[index];
    if (fly) {
      if (mcc) {
        for (const std::string& command : record.fgCommands) mcc->Send(command.c_str());
        for (const std::string& command : record.controllerCommands) mcc->Send(command.c_str());
      }
    } else {
      cutter.MovePlatformAndWait(runner, record.fCenterX, record.fCenterY, d.MoveToBlockPosTol,
                                 static_cast<int>(d.MoveToSxySyncTimeout));
    }
    Gate().Wait();
    if (scanner) scanner->BeginList(1);
    for (const std::string& line : record.buffers[0]) {
      while (mcc) {
        char reply[64] = {};
        mcc->Query(reply, sizeof reply, "PR");
        if (platform::ParseRealPrefix(reply) < kProgramQueueLimit) break;
        if (stopRequested()) break;
        platform::SleepMs(kQueuePollMs);
      }
      if (stopRequested()) break;
      if (mcc) mcc->Send(line.c_str());
    }
    // A stop seen while the lines are fed or the card and the controller work ends the
    // job at once.
    bool waitStopped = stopRequested();
    while (!waitStopped && scanner && scanner->GetBusy(nullptr, nullptr, nullptr)) {
      platform::SleepMs(kBusyPollMs);
      waitStopped = stopRequested();
    }
    while (!waitStopped && fly && mcc && !mcc->IsProgramDone()) {
      platform::SleepMs(kBusyPollMs);
      waitStopped = stopRequested();
    }
    if (waitStopped || stopRequested()) {
      // A stop that comes only as the last record ends leaves no record after it to
      // keep the card from running on: the card is stopped.
      if (!waitStopped && index + 1 == records.size() && scanner) scanner->Stop();
      stopped = true;
      break;
    }
  }

  if (fly && mcc) mcc->CloseBuffer();
  // A stopped run is reported as stopped: its counters keep what was done.
  if (!stopped) {
    progress.unitsDone = progress.unitsTotal.load();
    progress.drillsDone = progress.drillsTotal.load();
    progress.blocksDone = progress.blocksTotal.load();
  }
  progress.running = 0;
  progress.endTime = LocalSeconds();
  return stopped ? 2 : 0;
}
