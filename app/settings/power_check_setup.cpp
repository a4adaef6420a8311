/*
 * Holds the power check's editable values and runs the measurement at the detectors. The
 * constructor copies the stored parameters into fields, the window edits them, and Save writes
 * them back. OneKey starts Run on a worker thread or asks it to stop; Run checks for that request
 * between its steps and finishes with EndSequence either way. Detector positions are stored with
 * the machine origin added, so it is subtracted again before each move.
 */
#include "app/settings/power_check_setup.h"

#include <cmath>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/settings/settings_texts.h"
#include "platform/core/text.h"

namespace settings {

// knownPower has no stored parameter and starts at 0 each time the window opens.
CPowerCheckSetup::CPowerCheckSetup(const TSettingsServices& services, IPowerCheckMachine& machine)
    : m_services(services), m_params(*services.params), m_machine(machine), m_runner(this, "power check") {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  fields.p1x = d.Platform1DetectorX, fields.p1y = d.Platform1DetectorY;
  fields.p2x = d.Platform2DetectorX, fields.p2y = d.Platform2DetectorY;
  fields.z = d.PlatformDetectorZ, fields.refPower = d.RefPower, fields.caliFactor = d.PowerCaliFactor;
  fields.checkFreq = d.PowerCheckFreq, fields.maxOffset = d.PowerMaxOffset, fields.stabyTime = d.LaserStabyTime;
  fields.autoOffset = d.PowerAutoOffset, fields.autoOffsetStep = d.PowerAutoOffsetStep;
  fields.useAutoOffset = d.UsePowerAutoOffset, fields.processPowerCheck = d.ProcessPowerCheck;
}

// The runner has this object as its callback, so a worker that still runs is ended before the
// members go.
CPowerCheckSetup::~CPowerCheckSetup() {
  if (m_runner.IsRunning()) m_runner.Terminate();
}

bool CPowerCheckSetup::TwoDetectors() const { return m_params.DevicePara.Info.AxisCtrlMode == 2; }

// Adds the origin to the position: origin 1 and position 10 are kept as 11. Only the first
// detector takes the height along.
void CPowerCheckSetup::TakeCurrentPosition(int detector) {
  double ox = 0, oy = 0, x = 0, y = 0, z = 0;
  m_machine.Origin1(&ox, &oy);
  m_machine.Position1(&x, &y, &z);
  if (detector == 2) {
    fields.p2x = x + ox, fields.p2y = y + oy;
  } else {
    fields.p1x = x + ox, fields.p1y = y + oy, fields.z = z;
  }
}

// The reverse of TakeCurrentPosition: a stored 101 with origin 1 moves to 100. For detector 2 the
// output is switched off before the move, for detector 1 it is switched on after it; the bit is 0
// with two detectors and 10 with one.
void CPowerCheckSetup::MoveToDetector(int detector) {
  double ox = 0, oy = 0;
  m_machine.Origin1(&ox, &oy);
  const bool two = TwoDetectors();
  if (detector == 2) {
    m_machine.SetOutputBit(two ? 0 : 10, false);
    m_machine.MoveXY1(fields.p2x - ox, fields.p2y - oy);
    return;
  }
  m_machine.MoveXY1(fields.p1x - ox, fields.p1y - oy);
  if (!two) {
    m_machine.MoveAxis(3, fields.z);
    m_machine.SetOutputBit(10, true);
  } else {
    m_machine.SetOutputBit(0, true);
  }
}

void CPowerCheckSetup::GetReference() { fields.refPower = m_machine.ReadMeter(false); }

bool CPowerCheckSetup::Calculate() {
  // The test below is written as a negation so that a NaN, for which each comparison is false, is
  // refused as well.
  const double analog = platform::ParseRealPrefix(m_machine.Query("*EAI1"));
  // A meter that answers 0 (or nothing) gives no factor: the old one stays.
  if (!(std::fabs(analog) > 1e-12)) {
    TSettingsNotice n;
    n.text = res::SelectLangText(res::InterfaceLanguage(), "功率计读数为0：无法计算修正系数",
                                 "The power meter answered 0: no correction factor", "功率計讀數為0：無法計算修正係數");
    n.icon = TSettingsNotice::Warning;
    m_services.Ask(n);
    return false;
  }
  // A known power of 5 and an answer of 2.5 give the factor 2.
  fields.caliFactor = fields.knownPower / analog;
  return true;
}

void CPowerCheckSetup::Save() {
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  d.Platform1DetectorX = fields.p1x, d.Platform1DetectorY = fields.p1y;
  d.Platform2DetectorX = fields.p2x, d.Platform2DetectorY = fields.p2y;
  d.PlatformDetectorZ = fields.z, d.RefPower = fields.refPower, d.PowerCaliFactor = fields.caliFactor;
  d.PowerCheckFreq = fields.checkFreq, d.PowerMaxOffset = fields.maxOffset, d.LaserStabyTime = fields.stabyTime;
  d.PowerAutoOffset = fields.autoOffset, d.PowerAutoOffsetStep = fields.autoOffsetStep;
  d.UsePowerAutoOffset = fields.useAutoOffset, d.ProcessPowerCheck = fields.processPowerCheck;
  // The save is neither confirmed nor checked: the meter takes the factor either way.
  m_params.DevicePara.Save();
  const int mode = m_params.GlobalPara.Info.NewPowerCheckMode;
  if (mode == 2 || mode == 3) m_machine.SetMeterCaliFactor(fields.caliFactor);
}

// One button for both directions. A stop switches the laser off right here, without waiting for
// the worker to reach its next check, and returns false because the worker may still be in its end
// sequence.
bool CPowerCheckSetup::OneKey() {
  if (!m_runner.IsRunning()) return m_runner.Start() != 0;
  m_runner.stopFlag = 1;
  m_machine.CardLaser(false);
  return false;
}

int CPowerCheckSetup::Run(CThreadRunner* runner) {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const TControlParaInfo& c = m_params.ControlPara.Info;
  const bool two = TwoDetectors();
  double ox = 0, oy = 0;
  m_machine.Origin1(&ox, &oy);
  if (two) {
    m_machine.SetOutputBit(1, true);
    // Bit 0 is set before bit 1 is cleared, in two writes: a word of 2 goes out as 3 and then as
    // 1.
    uint32_t word = m_machine.ReadExOutputs() | 1u;
    m_machine.WriteExOutputs(word);
    m_machine.WriteExOutputs(word & ~2u);
  } else {
    m_machine.SetOutputBit(10, true);
  }
  const std::string laser = m_machine.LaserName();
  if (laser != "LASER_FIBER" && laser != "LASER_JPT_FIBER") {
    // With PowerTurnOver the scale is inverted, so 40 percent is sent as 60. Freq is multiplied by
    // 1000 for Hz: 50 becomes 50000.
    const double b = c.PowerTurnOver ? 100 - c.Power : c.Power.Get();
    m_machine.SetUpLaser(b, c.Freq * 1000);
    m_machine.SetAnalogPower(b);
  }
  // Measures at a detector. A platform that did not arrive fires no laser there (the
  // beam would land beside the detector), but the measurement goes on to the next one.
  const auto measure = [&](double x, double y, int head, bool secondMeter, int field, int settle) {
    // The stop is tested again even after a successful move, since the request may have come while
    // the platform was travelling.
    if (!m_machine.MovePlatformAndWait(runner, x - ox, y - oy, 0.02, 20000) || Stopped(runner)) return;
    if (settle > 0) m_machine.Wait(settle);
    if (Stopped(runner)) return;
    // Each detector sits under its own head: a card left on head 2 by the last job
    // would fire beside the single detector and read a wrong power.
    if (d.DoubleAdgMode == 1) m_machine.SetCardHead(head);
    m_machine.CardLaser(true);
    // The reading is taken after the stabilising time with the beam on, and the laser goes off
    // before the result is reported.
    m_machine.Wait(d.LaserStabyTime);
    const double power = m_machine.ReadMeter(secondMeter);
    m_machine.CardLaser(false);
    if (showResult) showResult(field, platform::FormatC("%.3f", power));
  };
  if (two) {
    // Work mode 0 measures the first detector, 1 the second and 2 both.
    const int work = m_params.CoilAutoProc.Info.WorkMode;
    if (work == 0 || work == 2) measure(d.Platform1DetectorX, d.Platform1DetectorY, 1, false, 2034, 0);
    if (!Stopped(runner)) {
      // Changes over to the second platform: bit 0 off and bit 1 on, so 1 becomes 2 and the other
      // bits stay.
      const uint32_t word = m_machine.ReadExOutputs();
      m_machine.WriteExOutputs((word & ~1u) | 2u);
      if (!Stopped(runner) && (work == 1 || work == 2)) {
        m_machine.SetOutputBit(1, true);
        measure(d.Platform2DetectorX, d.Platform2DetectorY, 2, d.DoublePowerCheckSerial != 0, 1490, 2000);
      }
    }
  } else {
    m_machine.MoveAxis(3, fields.z);
    measure(d.Platform1DetectorX, d.Platform1DetectorY, 1, false, 2034, 0);
  }
  // Reached after a stop or a failed move too, since nothing above leaves Run early; a return
  // inside measure ends only that measurement.
  EndSequence();
  return 1;
}

// Returns the outputs to rest and calls ended last, so the listener hears of it after the final
// command. The extended bits are cleared one after the other: a word of 3 is written as 2, then as
// 0.
void CPowerCheckSetup::EndSequence() {
  if (m_params.DevicePara.Info.DoubleAdgMode == 1) m_machine.SetCardHead(1);
  uint32_t word = m_machine.ReadExOutputs() & ~1u;
  m_machine.WriteExOutputs(word);
  m_machine.WriteExOutputs(word & ~2u);
  m_machine.SetOutputBit(1, false);
  m_machine.SetOutputBit(0, false);
  m_machine.SetAnalogPower(0);
  m_machine.SetOutputBit(10, false);
  if (ended) ended();
}

}  // namespace settings
