/*
 * Brings process layer 1's power and frequency to the laser and decides whether the line may cut,
 * by laser status, by power meter or by camera. PrepareLaser sends the settings and publishes the
 * status result through m_laserReady. CheckPower must run before CompensatePower, because it
 * leaves in m_powerHigh the direction in which compensation steps. m_laserPower and
 * m_laserFrequency remember what was last sent, and PrepareLaser measures later changes against
 * them. The camera check marks a circle pattern, moves the camera over it and passes when
 * RecogniseDirection finds it.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <iterator>

#include "app/executor/cutter.h"
#include "app/lines/cap_task_mgr.h"
#include "app/lines/reel_controller_vars.h"
#include "app/lines/reel_texts.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/motion/vision_device.h"
#include "app/shell/prompt_service.h"
#include "app/devices/laser.h"
#include "app/devices/laser_inngu.h"
#include "app/devices/power_check.h"
#include "app/motion/device_factory.h"
#include "app/params/para_store.h"
#include "app/process/laser_status_texts.h"
#include "app/res/string_table.h"
#include "app/shell/core/logger.h"
#include "platform/core/clock.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace {

using platform::FormatC;
namespace lv = line_vars;

// The text goes through "%s", so a percent sign inside a message is printed and not taken as a
// format.
void LaserLog(int level, const std::string& text) { CLogger::GetInstance()->WriteLine(level, "%s", text.c_str()); }

}  // namespace

// With PowerTurnOver set the percentage is mirrored: a layer power of 30 is returned as 70.
// Callers use the result as it is and must not turn it over again.
double CCapTaskMgr::Layer1Power() const {
  const double power = m_s.cutter->CutParameters()[1].Power;
  return m_s.params->ControlPara.Info.PowerTurnOver ? 100 - power : power;
}

int CCapTaskMgr::Layer1Frequency() const { return m_s.cutter->CutParameters()[1].Freq; }

// Without a factory the number is 0, which matches none of the special types tested here, so the
// ordinary laser path is taken.
int LaserTypeNumber(DVCutter& cutter) { return cutter.Factory() ? cutter.Factory()->HardwareNumber() : 0; }

namespace {

// Hardware 26 and 36 drive their laser through the binary-frame interface.
XILaserInngu* BinaryFrameLaser(DVCutter& cutter) {
  const int number = LaserTypeNumber(cutter);
  if (number != 26 && number != 36) return nullptr;
  // The cast yields null when the object is absent or of another class, so callers have to test
  // the result.
  return dynamic_cast<XILaserInngu*>(cutter.InnguLaser());
}

// Kept apart from BinaryFrameLaser so that a 26 or 36 machine whose laser object is missing sends
// nothing, instead of falling through to the ordinary Laser() interface.
bool UsesBinaryFrameLaser(DVCutter& cutter) {
  const int number = LaserTypeNumber(cutter);
  return number == 26 || number == 36;
}

}  // namespace

void CCapTaskMgr::SetLaserFrequency(int frequency) {
  if (UsesBinaryFrameLaser(*m_s.cutter)) {
    if (XILaserInngu* laser = BinaryFrameLaser(*m_s.cutter)) laser->SetFrequency(frequency);
  } else if (XILaser* laser = m_s.cutter->Laser()) {
    laser->SetFrequency(frequency);
  }
}

void CCapTaskMgr::SetLaserPower(double power) {
  if (UsesBinaryFrameLaser(*m_s.cutter)) {
    if (XILaserInngu* laser = BinaryFrameLaser(*m_s.cutter)) laser->SetPower(power);
  } else if (XILaser* laser = m_s.cutter->Laser()) {
    laser->SetPower(power);
  }
  // The analog output follows the power on both paths, and also when no laser object took the
  // command.
  m_s.cutter->SetAnalogPower(power);
}

void CCapTaskMgr::SetLaser(double power, int frequency) {
  SetLaserFrequency(frequency);
  SetLaserPower(power);
}

// With apply at 1 the layer's settings are sent, unconditionally if force is 1 and otherwise only
// where they moved enough; any other apply value just checks the status. m_laserSetupDone is 0 for
// the whole run and returns to 1 after m_laserReady is written, so whoever sees 1 finds the result
// of this run.
void CCapTaskMgr::PrepareLaser(int force, int apply) {
  m_laserSetupDone = 0;
  if (apply == 1) {
    const double p = Layer1Power();
    const int f = Layer1Frequency();
    if (force == 1) {
      SetLaser(p, f);
      m_laserPower = p;
      m_laserFrequency = f;
    } else {
      // Small changes are not worth a laser command between sheets.
      if (std::abs(f - m_laserFrequency) > 10) {
        // The remembered value changes only when something is sent, so small steps add up: after
        // 50000, a frequency of 50010 is held back, but 50021 differs by 21 and goes out.
        SetLaserFrequency(f);
        m_laserFrequency = f;
      }
      if (std::fabs(p - m_laserPower) > 0.5) {
        SetLaserPower(p);
        m_laserPower = p;
      }
    }
    // Process layer 1's parameters are on the laser: the job need not send them again.
    m_s.cutter->SetLastLayerCode(8);
  }
  int ready = 0;
  // Up to five attempts in direct succession; the first good status ends the loop, and a single
  // bad reading does not fail the laser.
  for (int i = 0; i < 5 && !ready; ++i) ready = CheckLaserStatus();
  m_laserReady = ready;
  m_laserSetupDone = 1;
}

// Returns 1 when the job may go on and 0 after storing a fault text in m_laserFault. Only hardware
// 32 (by error code) and 38 (by power read back) are examined; other numbers pass at once.
int CCapTaskMgr::CheckLaserStatus() {
  // The laser's kind is the machine's hardware number, not the cleaning pass's type.
  const int type = LaserTypeNumber(*m_s.cutter);
  XILaser* laser = m_s.cutter->Laser();
  if (type == 32) {
    const int code = laser ? laser->GetErrorCode() : 0;
    // A null result means the code is no fault, which covers more than code 0.
    if (const laser_status::TLaserFault* fault = laser_status::Machine32Fault(code)) {
      // Logged as the vendor words it; the operator's box speaks the interface language.
      LaserLog(CLogger::ERROR, std::string(fault->simplified) + ",不能加工");
      const int language = res::InterfaceLanguage();
      // m_faultLock is held for the write of m_laserFault only; the log line is written before it
      // is taken.
      std::lock_guard<std::mutex> lock(m_faultLock);
      m_laserFault = std::string(laser_status::FaultText(*fault, language)) +
                     res::SelectLangText(language, "，不能加工", "; the job cannot be cut", "，不能加工");
      return 0;
    }
    LaserLog(CLogger::INFO, FormatC("Laser hua kuai status check ok:%d", code));
    return 1;
  }
  if (type == 38) {
    // A missing laser reads as -1, so the comparison below fails for a set power above 4.
    const double read = laser ? laser->GetPower() : -1;
    // The expected value must come from the place the job's power comes from: layer 1 when
    // InterfaceMode is set, otherwise the control parameters.
    const double set = m_s.params->DevicePara.Info.InterfaceMode ? Layer1Power()
                                                                 : static_cast<double>(m_s.params->ControlPara.Info.Power);
    LaserLog(CLogger::INFO, FormatC("国神激光器设置功率=%.2f,查询功率=%.2f", set, read));
    // With 50 set, a reading of 54.9 passes and 55.2 raises the alarm.
    if (std::fabs(set - read) > 5) {
      LaserLog(CLogger::ERROR, "国神激光器功率报警不能加工");
      std::lock_guard<std::mutex> lock(m_faultLock);
      m_laserFault = res::SelectLangText(res::InterfaceLanguage(), "国神激光器功率报警不能加工",
                                         "Guoshen laser power alarm: the job cannot be cut", "國神雷射功率報警不能加工");
      return 0;
    }
    LaserLog(CLogger::INFO, "国神激光器功率检测正常，准备加工");
    return 1;
  }
  return 1;
}

// Moves to the detector, fires, waits LaserStabyTime for the beam to settle, reads the meter and
// switches the laser off. The coordinates are relative to the platform origin, so callers subtract
// it first. No return may be added between LaserOn and LaserOff, or the beam would stay on.
double CCapTaskMgr::MeasureAtDetector(int meter, double x, double y, uint32_t settleMs) {
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  m_s.cutter->MovePlatformAndWait(&m_runner, x, y, 0.02, 20000);
  if (settleMs) platform::SleepMs(settleMs);
  XIScanner* scanner = m_s.cutter->Scanner();
  if (scanner) scanner->LaserOn();
  platform::SleepMs(d.LaserStabyTime);
  // Without a meter nothing is measured: the check fails rather than passes.
  const double measured = m_s.readPowerMeter ? m_s.readPowerMeter(meter) : -1000;
  if (scanner) scanner->LaserOff();
  return measured;
}

// Sends layer 1's settings, then measures according to the axis mode: 2 hands over to
// CheckPowerTwoHeads, 3 measures at the first detector, and other modes return true without
// measuring.
bool CCapTaskMgr::CheckPower() {
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  const int axisMode = d.AxisCtrlMode;
  double ox = 0, oy = 0;
  if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->GetOrigin1(&ox, &oy);
  const double p = Layer1Power();
  const int f = Layer1Frequency();
  m_s.cutter->SetAnalogPower(p);
  SetLaser(p, f);
  // The frequency is logged in thousands by integer division, so 50500 appears as 50.
  LaserLog(CLogger::INFO, "Power check：" + FormatC(reel_text::Text(reel_text::kLaserFreqPower).c_str(), f / 1000,
                                                    static_cast<int>(p)));
  if (axisMode == 2) return CheckPowerTwoHeads();
  if (axisMode != 3) return true;
  // The platform arrives before the suction variable is set and given four seconds;
  // MeasureAtDetector then moves to the same coordinates.
  m_s.cutter->MovePlatformAndWait(&m_runner, d.Platform1DetectorX - ox, d.Platform1DetectorY - oy, 0.02, 20000);
  Send(lv::Assign(lv::kSuction2, 1));
  platform::SleepMs(4000);
  const double measured = MeasureAtDetector(1, d.Platform1DetectorX - ox, d.Platform1DetectorY - oy);
  Send(lv::Assign(lv::kSuction2, 0));
  // CompensatePower reads this flag: 1 steps the power down, 0 steps it up. A reading equal to the
  // reference counts as not high.
  m_powerHigh = measured > d.RefPower ? 1 : 0;
  // The sign of PowerMaxOffset does not matter. With a reference of 10 and an offset of 0.5, a
  // reading of 9 is off by 1 and fails.
  return std::fabs(measured - d.RefPower) <= std::fabs(static_cast<double>(d.PowerMaxOffset));
}

// Measures the heads the work mode uses: 0 the first, 1 the second, 2 both. The detector output is
// on during the measurements and is switched off before the head bits are set to suit the work
// mode again.
bool CCapTaskMgr::CheckPowerTwoHeads() {
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  double ox = 0, oy = 0;
  if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->GetOrigin1(&ox, &oy);
  // This meter takes the calibration factor as its correction before it measures.
  if (m_s.params->GlobalPara.Info.NewPowerCheckMode == 2)
    if (CPowerCheckBase* meter = m_s.cutter->PowerMeter(1)) meter->SetCalibrationA(d.PowerCaliFactor);
  m_s.cutter->SetAnalogPower(Layer1Power());
  const uint32_t head1 = 1u << reel_bits::kExtHead1, head2 = 1u << reel_bits::kExtHead2;
  m_s.cutter->SetOutputBit(reel_bits::kOutDetector, true);
  m_s.cutter->ChangeOutputBits(head1, head2);
  bool result = true;
  // Each head must be within tolerance for the result to stay true, while m_powerHigh keeps the
  // judgement of the head measured last.
  auto judge = [&](int head, double measured) {
    LaserLog(CLogger::INFO, FormatC(reel_text::Text(reel_text::kHeadPower).c_str(), head, measured,
                                    static_cast<double>(d.RefPower), measured - d.RefPower));
    m_powerHigh = measured > d.RefPower ? 1 : 0;
    result = result && std::fabs(measured - d.RefPower) <= std::fabs(static_cast<double>(d.PowerMaxOffset));
  };
  if (m_workMode == 0 || m_workMode == 2)
    judge(1, MeasureAtDetector(1, d.Platform1DetectorX - ox, d.Platform1DetectorY - oy));
  m_s.cutter->ChangeOutputBits(head2, head1);
  if (m_workMode == 1 || m_workMode == 2) {
    m_s.cutter->SetOutputBit(reel_bits::kOutDetector, true);
    // Head 2 is read from meter 2 only if DoublePowerCheckSerial is set, otherwise from meter 1.
    // It gets two extra seconds to settle after the move.
    judge(2, MeasureAtDetector(d.DoublePowerCheckSerial ? 2 : 1, d.Platform2DetectorX - ox, d.Platform2DetectorY - oy,
                               2000));
  }
  m_s.cutter->SetOutputBit(reel_bits::kOutDetector, false);
  if (m_workMode == 0) m_s.cutter->ChangeOutputBits(head1, head2);
  else if (m_workMode == 1) m_s.cutter->ChangeOutputBits(head2, head1);
  else m_s.cutter->ChangeOutputBits(head1 | head2, 0);
  return result;
}

// Steps the power away from layer 1's value until a measurement at the first detector satisfies
// the end condition. Returns true only if a power was found; leaving the range of 0 to 100, a stop
// request or a step that is not positive gives false.
bool CCapTaskMgr::CompensatePower() {
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  if (!d.UsePowerAutoOffset) return false;
  const double base = Layer1Power();
  m_s.cutter->SetAnalogPower(base);
  const double step = d.PowerAutoOffsetStep;
  double ox = 0, oy = 0;
  if (XIMCC* mcc = m_s.cutter->Mcc()) mcc->GetOrigin1(&ox, &oy);
  const bool high = m_powerHigh != 0;
  LaserLog(CLogger::INFO, high ? "激光器实际值大于参考值，进行降功率" : "激光器实际值小于参考值，进行升功率");
  LaserLog(CLogger::INFO, "正在进行功率补偿");
  int n = high ? -1 : 1;
  bool found = false;
  // A step of 0 would never leave the range; it cannot find anything either.
  while (step > 0) {
    // Computed from the base each time, so no rounding error builds up. From 40 with a step of 2.5
    // the upward values are 42.5, 45 and 47.5.
    const double g = base + n * step;
    if (g > 100 || g < 0) break;
    SetLaserPower(g);
    // Recorded so that the next PrepareLaser compares with what the laser really holds.
    m_laserPower = g;
    LaserLog(CLogger::INFO, FormatC("功率补偿PowerPercent %d  Num =%d", static_cast<int>(g), n));
    // Tested before the measurement, so a stop request keeps the laser from firing again.
    if (m_runner.IsStopRequested()) break;
    const double measured = MeasureAtDetector(1, d.Platform1DetectorX - ox, d.Platform1DetectorY - oy);
    const double diff = measured - d.RefPower;
    LaserLog(CLogger::INFO, FormatC("实际功率：%.4f 参考功率：%.4f 偏差值：%.4f", measured,
                                    static_cast<double>(d.RefPower), diff));
    // The two directions end differently. For a reference of 10 and a PowerAutoOffset of 0.5,
    // stepping down ends at 10.4, already within the offset, while stepping up goes on at 9.8 and
    // ends at 10.2.
    if ((high && diff < d.PowerAutoOffset) || (!high && diff > 0)) {
      // The fraction is cut off: 47.5 is stored as 47.
      if (m_s.storeLayerPower) m_s.storeLayerPower(static_cast<int>(g));
      found = true;
      break;
    }
    n += high ? -1 : 1;
    if (m_runner.IsStopRequested()) break;
  }
  m_s.cutter->SetAnalogPower(0);
  LaserLog(CLogger::INFO, "激光器功率补偿完成");
  return found;
}

namespace {

// The vision template of the camera check: the default one for an empty name, "默认"
// or "default" in any case.
bool IsDefaultVisionTemplate(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.empty() || lower == "default" || name == "默认";
}

// Without a prompt service nothing is shown. The answer is not used, so the box only informs.
void CheckBox(IPromptService* prompts, const std::string& text, IPromptService::EIcon icon) {
  if (!prompts) return;
  IPromptService::TPrompt p;
  p.text = text;
  p.icon = icon;
  prompts->Ask(p);
}

}  // namespace

// Marks circles at the mark code position with layer 1's parameters, then brings the camera there
// and asks RecogniseDirection. No power is measured: the check passes when each camera in use
// finds the pattern.
bool CCapTaskMgr::CheckPowerByVision(CThreadRunner* runner) {
  const TDeviceParaInfo& d = m_s.params->DevicePara.Info;
  const TCoilAutoProcInfo& c = m_s.params->CoilAutoProc.Info;
  DVCutter& cutter = *m_s.cutter;
  double ox = 0, oy = 0;
  if (XIMCC* mcc = cutter.Mcc()) {
    if (cutter.CurrentPlatform() == 2) mcc->GetOrigin2(&ox, &oy);
    else mcc->GetOrigin1(&ox, &oy);
  }
  auto stopped = [runner] { return runner && runner->IsStopRequested(); };
  cutter.MovePlatformAndWait(runner, c.MarkCodePosX - ox, c.MarkCodePosY - oy, 0.02, 10000);
  WithWindow([](IReelWindow& w) { w.LaserSetup(1, 1, true); });

  if (XIScanner* scanner = cutter.Scanner()) {
    const TLayerCutPara layer = cutter.CutParameters()[1];
    scanner->BeginList(1);
    TScanMarkPara mark;
    mark.markSpeed = layer.MarkSpeed;
    mark.jumpSpeed = layer.JumpSpeed;
    // Negative delays are raised to 0 before the cast, since -1 would become 4294967295 as an
    // unsigned value.
    mark.jumpDelay = static_cast<uint32_t>(std::max(0, static_cast<int>(layer.JumpDelay)));
    mark.laserOnDelay = layer.LaserOnDelay;
    mark.laserOffDelay = layer.LaserOffDelay;
    mark.markDelay = static_cast<uint32_t>(std::max(0, static_cast<int>(layer.MarkDelay)));
    mark.polygonDelay = static_cast<uint32_t>(std::max(0, static_cast<int>(layer.PolygonDelay)));
    scanner->SetMarkPara(mark);
    // Starts on the left edge and turns a full 360 degrees about the field centre, with the gate
    // open only during the arc.
    auto circle = [scanner](double r) {
      scanner->JumpTo(-r, 0);
      scanner->LaserGateOn(1);
      scanner->ArcTo(0, 0, 360);
      scanner->LaserGateOff(1);
    };
    const double outer = c.MarkSize / 2;
    for (int repeat = 0; repeat < layer.RepeatCnt; ++repeat) {
      // Radii as whole hundredths, so that the fill never gains a ring by rounding.
      for (int k = 1; c.UseMarkFill && k * 0.01 < outer - 1e-9 && !stopped(); ++k) circle(k * 0.01);
      circle(outer);
      if (stopped()) break;
    }
    scanner->EndList();
    // The platform must not move until the list has been marked. A stop request ends the wait by
    // halting the scanner and closing the gate.
    while (scanner->GetBusy(nullptr, nullptr, nullptr)) {
      if (stopped()) {
        scanner->Stop();
        scanner->LaserGateOff(0);
        break;
      }
      platform::SleepMs(10);
    }
  }

  // Subtracting the camera offset puts the mark under the camera: mark 50, 40 with offset 30, -20
  // and a zero origin gives the target 20, 60.
  cutter.MovePlatformAndWait(runner, c.MarkCodePosX - ox - d.OBSC_X, c.MarkCodePosY - oy - d.OBSC_Y, 0.02, 10000);
  XIIR* vision = cutter.Vision();
  const int cameras[2] = {d.LeftCCDID, d.RightCCDID};
  const int count = m_workMode == 2 ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    if (vision) vision->SelectCamera(cameras[i]);
    m_s.params->DevicePara.Info.UsingCCDID = cameras[i];
    // The first camera that finds nothing ends the check, so the second is then not tried and
    // UsingCCDID stays on the failed one.
    if (!RecogniseDirection()) return false;
  }
  return true;
}

// Loads the template named by RecogniseMode, takes one picture and returns whether it gave a
// result. A refused name and a missing vision device show the operator the same box.
bool CCapTaskMgr::RecogniseDirection() {
  const std::string name = m_s.params->CoilAutoProc.Info.RecogniseMode.Get();
  // The template name is a file name inside VisionData; one that would leave the
  // folder is refused rather than loaded.
  const bool unsafe = name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos;
  const std::filesystem::path dir = platform::ProgramDir();
  const std::filesystem::path file =
      IsDefaultVisionTemplate(name) ? dir / "HexSightPara.ini" : dir / "VisionData" / (name + ".ini");
  XIIR* vision = m_s.cutter->Vision();
  if (unsafe) LaserLog(CLogger::WARNING, "Recognise template refused: " + name);
  if (!vision || unsafe) {
    CheckBox(m_s.prompts, "Recognise direction faile", IPromptService::IconWarning);
    return false;
  }
  vision->LoadParaFile(file.string(), 0, 0);
  LaserLog(CLogger::INFO, "Recognise：" + file.string());
  // Clamped at 0 because converting a negative double to an unsigned integer is undefined.
  platform::SleepMs(static_cast<uint32_t>(std::max(0.0, static_cast<double>(m_s.params->GlobalPara.Info.RecognizeDelay))));
  // Cleared before the picture is taken, so that only this picture's result counts.
  vision->ResetResults();
  vision->SetRecoPictureData(1);
  platform::SleepMs(100);
  // Saved before the count is examined, so the picture is kept for failed recognitions too.
  m_s.cutter->SaveVisionImage();
  if (vision->GetResultCount() <= 0) {
    CheckBox(m_s.prompts, "Recognise direction faile", IPromptService::IconWarning);
    return false;
  }
  return true;
}
