/*
 * Measures laser power and board height at taught points and decides whether a production cycle
 * may go on. RunCycleCheck is the entry for power: it decides whether a check is due, measures
 * through PowerCheckSingle or MeasureHeadPowers, and on reel types may let CompensatePower search
 * for a better setting. These methods set the power first and then read the meter, mostly through
 * ReadMeterAt, which moves, switches the laser on, waits, reads and switches it off.
 * CheckBoardHeight is separate and uses the sensor reader. The power methods share m_lastPower and
 * the layer table held by the cutter.
 */
#include "app/process/power_check.h"

#include <cmath>

#include "app/devices/device.h"
#include "app/devices/laser.h"
#include "app/devices/power_check.h"
#include "app/executor/cutter.h"
#include "app/motion/device_factory.h"
#include "app/motion/mcc.h"
#include "app/motion/scanner.h"
#include "app/params/para_store.h"
#include "app/process/process_texts.h"
#include "app/shell/core/logger.h"
#include "app/shell/core/thread_runner.h"
#include "platform/core/clock.h"
#include "platform/core/text.h"

using platform::FormatC;

namespace {

// Position tolerance and longest wait for a platform move: the power meter points use the first
// pair, the height sensor points the tighter second pair.
constexpr double kMeterTolerance = 0.02;
constexpr int kMeterTimeoutMs = 20000;
constexpr double kSensorTolerance = 0.01;
constexpr int kSensorTimeoutMs = 10000;

void PowerLog(const std::string& text) { CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", text.c_str()); }

// A null laser counts as not fibre, and a null name is treated as empty, which matches neither
// kind.
bool IsFibreKind(XILaser* laser) {
  if (!laser) return false;
  const std::string kind = laser->GetName() ? laser->GetName() : "";
  return kind == "LASER_FIBER" || kind == "LASER_JPT_FIBER";
}

}  // namespace

void CPowerCheck::SetReaders(Reader meter1, Reader meter2, Reader sensor) {
  m_meter1 = std::move(meter1);
  m_meter2 = std::move(meter2);
  m_sensor = std::move(sensor);
}

// Sets the power of one head on whichever interface the machine has. Fibre kinds get no call on
// the laser object here; for them, and when there is no laser at all, only the analog power is
// set.
void CPowerCheck::ApplyPower(int head, double power, int frequency) {
  CBaseDeviceFactory* factory = m_cutter.Factory();
  const int number = factory ? factory->HardwareNumber() : 0;
  if (number == 26 || number == 36) {
    // These machines have no XILaser: their lasers sit on the binary-frame interface.
    if (head == 2) {
      m_cutter.SetSecondBinaryFrameLaser(frequency, power);
    } else {
      m_cutter.SetBinaryFrameLasers(frequency, power, false);
    }
    m_cutter.SetAnalogPower(power);
    return;
  }
  XILaser* laser = head == 2 ? m_cutter.Laser2() : m_cutter.Laser();
  if (laser && !IsFibreKind(laser)) {
    // On hardware number 39 the power goes out before the frequency; on the others the frequency
    // comes first.
    if (number == 39) {
      laser->SetPower(power);
      laser->SetFrequency(frequency);
    } else {
      laser->SetFrequency(frequency);
      laser->SetPower(power);
    }
  }
  m_cutter.SetAnalogPower(power);
}

// Layer 1 stands for all layers here. With PowerTurnOver the power of head 1 is mirrored, so 30 is
// applied as 70. The second head is set only when the caller asks for it and UseDoubleLaser is on.
void CPowerCheck::ApplyLayerPower(bool twoHeads) {
  const TLayerCutTable layers = m_cutter.CutParameters();
  const TLayerCutPara& first = layers[1];
  double p1 = first.Power;
  if (m_params.ControlPara.Info.PowerTurnOver) p1 = 100 - p1;
  ApplyPower(1, p1, first.Freq);
  if (!twoHeads || !m_params.DevicePara.Info.UseDoubleLaser) return;
  CBaseDeviceFactory* factory = m_cutter.Factory();
  const int number = factory ? factory->HardwareNumber() : 0;
  if (number == 26 || number == 36) {
    if (CDevice* second = m_cutter.InnguLaser2()) {
      second->SetEnabled(1);
      m_cutter.SetSecondBinaryFrameLaser(first.Freq, first.Power2);
      // The analog output follows the laser set last: the second one.
      m_cutter.SetAnalogPower(first.Power2);
    }
    return;
  }
  // This branch leaves the analog output alone, so it keeps the value that ApplyPower set for head
  // 1.
  if (XILaser* second = m_cutter.Laser2()) {
    second->SetChannel(1);
    second->SetFrequency(first.Freq);
    second->SetPower(first.Power2);
  }
}

void CPowerCheck::ApplyCalibrationFactor() {
  if (m_params.GlobalPara.Info.NewPowerCheckMode != 2) return;
  // Only meter 1 gets the factor, and only in check mode 2.
  if (CPowerCheckBase* meter = m_cutter.PowerMeter(1)) meter->SetCalibrationA(m_params.DevicePara.Info.PowerCaliFactor);
}

// Gives false, with the reading untouched, when a stop is requested before the laser is switched
// on. After that point it runs through to the end, so the laser is switched off again on the way
// out. Without a scanner it still moves and reads.
bool CPowerCheck::ReadMeterAt(CThreadRunner* runner, double x, double y, bool second, double* reading) {
  double ox = 0, oy = 0;
  if (XIMCC* mcc = m_cutter.ServingMcc()) mcc->GetOrigin1(&ox, &oy);
  // The taught point includes the origin, which is taken off for the move: 350 with origin 100
  // goes to 250.
  m_cutter.MovePlatformAndWait(runner, x - ox, y - oy, kMeterTolerance, kMeterTimeoutMs);
  if (runner && runner->IsStopRequested()) return false;
  XIScanner* scanner = m_cutter.Scanner();
  if (scanner) scanner->LaserOn();
  // A negative time is raised to 0 first, as its conversion to an unsigned value would give a wait
  // of many days.
  platform::SleepMs(static_cast<uint32_t>(std::max(0, static_cast<int>(m_params.DevicePara.Info.LaserStabyTime))));
  *reading = Read(second ? m_meter2 : m_meter1);
  if (scanner) scanner->LaserOff();
  return true;
}

bool CPowerCheck::PowerCheckSingle(CThreadRunner* runner) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  // Output 10 is on from the start of the check and goes off only when the reading passes.
  m_cutter.SetOutputBit(10, true);
  if (XIMCC* mcc = m_cutter.Mcc()) mcc->MoveAxis(3, d.PlatformDetectorZ);
  ApplyLayerPower(false);
  double reading = 0;
  if (!ReadMeterAt(runner, d.Platform1DetectorX, d.Platform1DetectorY, false, &reading)) return false;
  m_lastPower = reading;
  const double ref = d.RefPower;
  PowerLog(FormatC(process_text::Text(process_text::kHeadPower).c_str(), reading, ref, reading - ref));
  // The limit counts in both directions and its sign does not matter. With reference 50 and offset
  // 2, a reading of 48.5 passes and 52.5 fails.
  const bool passed = std::fabs(reading - ref) <= std::fabs(static_cast<double>(d.PowerMaxOffset));
  if (passed) m_cutter.SetOutputBit(10, false);
  return passed;
}

// Reports for each head whether it passed and whether it read above the reference; the second
// answer later tells CompensatePower which way to go. Only axis type 2 is measured. For other
// types, and for a head that is not selected, pass stays true and above stays false.
bool CPowerCheck::MeasureHeadPowers(CThreadRunner* runner, bool* above1, bool* above2, bool* pass1, bool* pass2) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const int type = d.AxisCtrlMode;
  // Types 6 and 8 use the second controller when there is one; otherwise the primary one moves
  // both focus axes.
  XIMCC* mcc = (type == 6 || type == 8) && m_cutter.Mcc2() ? m_cutter.Mcc2() : m_cutter.Mcc();
  if (mcc) {
    mcc->MoveAxis(5, d.FocusOffset + d.ZFCC);
    mcc->MoveAxis(6, d.FocusOffset + d.ZFCC2);
  }
  const TLayerCutTable layers = m_cutter.CutParameters();
  ApplyCalibrationFactor();
  PowerLog(FormatC("功率1：%f,功率2：%f", layers[1].Power, layers[1].Power2));
  ApplyLayerPower(true);
  *pass1 = *pass2 = true;
  *above1 = *above2 = false;
  if (type == 2) {
    const int workMode = m_params.CoilAutoProc.Info.WorkMode;
    const bool twoHeadCard = d.DoubleAdgMode == 1;
    const double ref = d.RefPower;
    const double tol = std::fabs(static_cast<double>(d.PowerMaxOffset));
    m_cutter.SetOutputBit(1, true);
    XIScanner* scanner = m_cutter.Scanner();
    // Work mode 0 measures head 1, mode 1 measures head 2, and mode 2 measures both. With
    // DoubleAdgMode 1 both are measured in any work mode.
    if (workMode == 0 || workMode == 2 || twoHeadCard) {
      if (scanner) scanner->SelectHead(1);
      double reading = 0;
      if (!ReadMeterAt(runner, d.Platform1DetectorX, d.Platform1DetectorY, false, &reading)) return false;
      m_lastPower = reading;
      PowerLog(FormatC(process_text::Text(process_text::kHeadPowerN).c_str(), 1, reading, ref, reading - ref));
      *pass1 = std::fabs(reading - ref) <= tol;
      *above1 = reading > ref;
    }
    if (workMode == 1 || workMode == 2 || twoHeadCard) {
      m_cutter.SetOutputBit(1, true);
      double ox = 0, oy = 0;
      if (XIMCC* serving = m_cutter.ServingMcc()) serving->GetOrigin1(&ox, &oy);
      m_cutter.MovePlatformAndWait(runner, d.Platform2DetectorX - ox, d.Platform2DetectorY - oy, kMeterTolerance,
                                   kMeterTimeoutMs);
      if (runner && runner->IsStopRequested()) return false;
      platform::SleepMs(2000);
      // Head 2 is selected after the move and a two-second pause, which is why these steps are
      // written out here instead of calling ReadMeterAt.
      if (scanner) {
        scanner->SelectHead(2);
        scanner->LaserOn();
      }
      platform::SleepMs(static_cast<uint32_t>(std::max(0, static_cast<int>(d.LaserStabyTime))));
      // The second reader serves head 2 only when DoublePowerCheckSerial is set; otherwise both
      // heads share the first.
      const double reading = Read(d.DoublePowerCheckSerial ? m_meter2 : m_meter1);
      if (scanner) scanner->LaserOff();
      m_lastPower = reading;
      PowerLog(FormatC(process_text::Text(process_text::kHeadPowerN).c_str(), 2, reading, ref, reading - ref));
      *pass2 = std::fabs(reading - ref) <= tol;
      *above2 = reading > ref;
    }
  }
  m_cutter.SetOutputBit(1, false);
  return *pass1 && *pass2;
}

// Measures at the second detector point with the head 1 power of layer 1 and the first meter
// reader. Being read from the cutter's table, that power includes a compensation made just before.
// The result is logged but m_lastPower is left as it was.
bool CPowerCheck::MeasureSecondPosition(CThreadRunner* runner) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  ApplyCalibrationFactor();
  ApplyLayerPower(false);
  if (XIMCC* mcc = m_cutter.Mcc()) mcc->MoveAxis(6, d.FocusOffset + d.ZFCC2);
  double reading = 0;
  if (!ReadMeterAt(runner, d.Platform2DetectorX, d.Platform2DetectorY, false, &reading)) return false;
  const double ref = d.RefPower;
  PowerLog(FormatC(process_text::Text(process_text::kHeadPower).c_str(), reading, ref, reading - ref));
  return std::fabs(reading - ref) <= std::fabs(static_cast<double>(d.PowerMaxOffset));
}

// Steps the power down or up from the layer 1 value until the reading crosses into the allowed
// band. It returns false when automatic compensation is off, when the power would leave 0 to 100,
// when a stop cuts the search short, or when a step jumps past the band.
bool CPowerCheck::CompensatePower(CThreadRunner* runner, bool above, int head) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  if (!d.UsePowerAutoOffset) return false;
  TLayerCutTable layers = m_cutter.CutParameters();
  double power = head == 2 ? layers[1].Power2 : layers[1].Power;
  const int frequency = head == 2 ? layers[1].Freq2 : layers[1].Freq;
  if (m_params.ControlPara.Info.PowerTurnOver) power = 100 - power;
  m_cutter.SetAnalogPower(power);
  PowerLog(FormatC(above ? "头%d激光器实际值大于参考值，进行降功率" : "头%d激光器实际值小于参考值，进行升功率", head));
  PowerLog("正在进行功率补偿");
  const double band = d.PowerAutoOffset;
  const double step = d.PowerAutoOffsetStep;
  const double ref = d.RefPower;
  int k = above ? -1 : 1;
  bool ok = false;
  double applied = power;
  for (;;) {
    // Each candidate is worked out from the starting power: with 60 and step 2 going down, k = -1,
    // -2, -3 gives 58, 56, 54. Both 0 and 100 may still be tried.
    const double candidate = power + k * step;
    if (candidate > 100 || candidate < 0) break;
    applied = candidate;
    ApplyPower(head, candidate, frequency);
    PowerLog(FormatC("功率补偿PowerPercent %d  Num =%d", static_cast<int>(candidate), k));
    const double x = head == 2 ? d.Platform2DetectorX : d.Platform1DetectorX;
    const double y = head == 2 ? d.Platform2DetectorY : d.Platform1DetectorY;
    if (d.DoubleAdgMode == 1)
      if (XIScanner* scanner = m_cutter.Scanner()) scanner->SelectHead(head);
    double reading = 0;
    if (!ReadMeterAt(runner, x, y, false, &reading)) break;
    m_lastPower = reading;
    PowerLog(FormatC("实际功率：%.4f 参考功率：%.4f 偏差值：%.4f", reading, ref, reading - ref));
    const double diff = reading - ref;
    // Coming from above, the search ends at the first difference under the band and succeeds
    // unless it fell too far. With reference 50 and band 3, 56 goes on, 52 succeeds and 46 fails.
    if (above) {
      if (diff < band) {
        ok = std::fabs(diff) < band;
        break;
      }
      --k;
    } else {
      // Coming from below, the reading has to pass the reference first. With the same numbers 49
      // goes on although it is close, 51 succeeds and 54 fails.
      if (diff > 0) {
        ok = diff < band;
        break;
      }
      ++k;
    }
    if (runner && runner->IsStopRequested()) break;
  }
  if (ok) {
    // Layers 1 to 12 all get the power that was found, cut to a whole number, so 57.5 is stored as
    // 57. Entry 0 is left alone, and a shorter table ends the loop earlier.
    for (size_t i = 1; i <= 12 && i < layers.size(); ++i) {
      if (head == 2) layers[i].Power2 = static_cast<int>(applied);
      else layers[i].Power = static_cast<int>(applied);
    }
    m_cutter.SetCutParameters(layers);
    // The executor cuts this cycle with the new power; the layer table keeps it for
    // the next cycles and the file.
    if (onCompensated) onCompensated(static_cast<int>(applied), head == 2 ? 2 : 1);
  }
  // Every way out of the search passes here, so the analog power is back at 0 afterwards, on
  // success or not.
  m_cutter.SetAnalogPower(0);
  PowerLog(FormatC("头%d激光器功率补偿完成", head));
  return ok;
}

// True means that the cycle may go on, which includes every case where no check is wanted or due.
bool CPowerCheck::RunCycleCheck(CThreadRunner* runner) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const int type = d.AxisCtrlMode;
  const bool reel = type == 2 || type == 3;
  if (reel && !m_params.GlobalPara.Info.UseAutoProcess) return true;
  // Reel types with both of these modes at 0 take the switch from the coil settings, which
  // replaces the general one.
  bool enabled = m_params.GlobalPara.Info.UseDetector && d.ProcessPowerCheck;
  if (reel && d.DoubleAdgMode == 0 && d.DoubleCutContourNewWindow == 0)
    enabled = m_params.CoilAutoProc.Info.CapPowerCheck != 0;
  if (!enabled) return true;
  // With PowerCheckFreq 3, calls that see 0, 1, 2 and 3 are skipped and the fifth call, seeing 4,
  // measures and resets the counter. While ProcessCount is 0, every call measures.
  const int seen = m_counter++;
  if (!(seen > d.PowerCheckFreq || m_params.ControlPara.Info.ProcessCount == 0)) return true;
  m_counter = 0;
  bool pass1 = true, pass2 = true;
  if (!reel) {
    pass1 = PowerCheckSingle(runner);
  } else {
    bool above1 = false, above2 = false;
    MeasureHeadPowers(runner, &above1, &above2, &pass1, &pass2);
    PowerLog(FormatC("功率检测结果：bCheckResult=%d, bCheckResult2=%d,bSuc1=%d, bSuc2=%d", pass1, pass2, above1, above2));
    // Without the two-head mode a failed second head ends the check here, before any compensation.
    if (d.DoubleAdgMode == 0 && !pass2) return false;
    if (d.PowerAutoOffset != 0.0) {
      // Settles the second result. A failure in two-head mode is compensated; in the remaining
      // cases a DoubleCutContourNewWindow of 0 makes the result count as passed.
      auto secondRule = [&] {
        if (!pass2 && d.DoubleAdgMode) pass2 = CompensatePower(runner, above2, 2);
        else if (d.DoubleCutContourNewWindow == 0) pass2 = true;
      };
      if (!pass1) {
        // Head 1 is corrected first, because the measurement at the second position applies its
        // power from the layer table.
        pass1 = CompensatePower(runner, above1, 1);
        if (d.DoubleAdgMode == 0) pass2 = MeasureSecondPosition(runner);
        secondRule();
      } else if (!pass2) {
        secondRule();
      }
    }
  }
  return pass1 && pass2;
}

// Brings the focus axes to their height, then reads the sensor at up to four points of the current
// platform. The first reading outside the tolerance gives false.
bool CPowerCheck::CheckBoardHeight(CThreadRunner* runner) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const int type = d.AxisCtrlMode;
  const int platform = m_cutter.CurrentPlatform();
  if (d.HaveAxisZ && !m_params.GlobalPara.Info.NoUseAxisZ) {
    XIMCC* first = m_cutter.Mcc();
    if (type == 2 && first) {
      const int workMode = m_params.CoilAutoProc.Info.WorkMode;
      if (workMode == 0 || workMode == 2) first->MoveAxis(5, d.FocusOffset + d.ZFCC);
      if (workMode == 1 || workMode == 2) first->MoveAxis(6, d.FocusOffset + d.ZFCC2);
    } else if (XIMCC* mcc = (type == 6 || type == 8) && platform == 2 && m_cutter.Mcc2() ? m_cutter.Mcc2() : first) {
      // The second platform's focus correction is the default. Platform 1 uses its own, except
      // with HighAndLowPowerMirror while a camera other than the left one is in use.
      double z = d.FocusOffset + d.ZFCC2;
      if (platform == 1 && (!d.HighAndLowPowerMirror || d.UsingCCDID == d.LeftCCDID)) z = d.FocusOffset + d.ZFCC;
      mcc->MoveAxis(3, z);
    }
  }
  double ox = 0, oy = 0;
  if (XIMCC* serving = m_cutter.ServingMcc()) {
    if (platform == 2) serving->GetOrigin2(&ox, &oy);
    else serving->GetOrigin1(&ox, &oy);
  }
  const bool two = platform == 2;
  const double points[4][2] = {
      {two ? d.DisplacementSensorPlatform2DetectorX : d.DisplacementSensorPlatform1DetectorX,
       two ? d.DisplacementSensorPlatform2DetectorY : d.DisplacementSensorPlatform1DetectorY},
      {two ? d.DisplacementSensorPlatform2DetectorX2 : d.DisplacementSensorPlatform1DetectorX2,
       two ? d.DisplacementSensorPlatform2DetectorY2 : d.DisplacementSensorPlatform1DetectorY2},
      {two ? d.DisplacementSensorPlatform2DetectorX3 : d.DisplacementSensorPlatform1DetectorX3,
       two ? d.DisplacementSensorPlatform2DetectorY3 : d.DisplacementSensorPlatform1DetectorY3},
      {two ? d.DisplacementSensorPlatform2DetectorX4 : d.DisplacementSensorPlatform1DetectorX4,
       two ? d.DisplacementSensorPlatform2DetectorY4 : d.DisplacementSensorPlatform1DetectorY4}};
  const double base = two ? d.SenorBaseHight2 : d.SenorBaseHight;
  const double tolerance = std::fabs(static_cast<double>(d.SenorHight));
  // The setting is the index of the last point: 0 checks one point, 2 checks three, and anything
  // from 3 up checks all four.
  const int last = std::min(3, static_cast<int>(d.SenorHightCheckPosType));
  for (int i = 0; i <= last; ++i) {
    m_cutter.MovePlatformAndWait(runner, points[i][0] - ox, points[i][1] - oy, kSensorTolerance, kSensorTimeoutMs);
    platform::SleepMs(static_cast<uint32_t>(std::max(0.0, static_cast<double>(m_params.GlobalPara.Info.RecognizeDelay))));
    const double reading = Read(m_sensor);
    // With base 10 and tolerance 0.5, a reading of 10.4 goes on to the next point and 10.6 ends
    // the check.
    if (std::fabs(reading - base) > tolerance) return false;
    // A stop leaves out the remaining points and still returns true, since the points read so far
    // were within tolerance.
    if (runner && runner->IsStopRequested()) break;
  }
  return true;
}
