/*
 * Converts a layer's cutting record to the texts of the parameter page and back, and decides what
 * the page shows for the machine at hand. Load fills the boxes from a record, the page lets them
 * be edited, and Commit builds a new record from them and the record before the edit. Both ask
 * PulseWidthTyped whether the pulse width is entered or worked out from frequency and power. Boxes
 * are looked up by id, and a missing one keeps the earlier value. Some units differ between box
 * and record, so a scaling changed in Load must be changed in Commit too.
 */
#include "app/editing/layer_para_page_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/text.h"

namespace editing {

namespace {

using namespace layer_page_ids;
using platform::FormatC;

std::string Check(int value) { return value ? "1" : "0"; }

int IntOf(const TLayerPageBoxes& boxes, int id, int fallback) {
  auto it = boxes.find(id);
  // Only an absent box falls back; one that is present is parsed whatever its text.
  return it == boxes.end() ? fallback : platform::ParseIntPrefix(it->second);
}

double RealOf(const TLayerPageBoxes& boxes, int id, double fallback) {
  auto it = boxes.find(id);
  return it == boxes.end() ? fallback : platform::ParseRealPrefix(it->second);
}

// A delay box in µs back to 10-µs units; a missing box keeps the record's value.
int32_t DelayOf(const TLayerPageBoxes& boxes, int id, int32_t fallback) {
  auto it = boxes.find(id);
  return it == boxes.end() ? fallback : CLayerParaPageRules::DelayToRecord(platform::ParseIntPrefix(it->second));
}

int CheckOf(const TLayerPageBoxes& boxes, int id, int fallback) {
  auto it = boxes.find(id);
  // Any non-zero number counts as checked and is stored as 1.
  return it == boxes.end() ? fallback : (platform::ParseIntPrefix(it->second) != 0 ? 1 : 0);
}

// Whole kHz as the box shows them.
std::string KiloHertz(int32_t hz) { return FormatC("%d", hz / 1000); }

// A frequency box back to Hz: unchanged text keeps the record's value (and its
// fraction of a kHz); typed text may carry a fraction.
int32_t HertzOf(const TLayerPageBoxes& boxes, int id, int32_t recordHz) {
  auto it = boxes.find(id);
  // A record of 20500 Hz shows as "20". Reading that text back as 20 kHz would lose 500 Hz on each
  // commit, so an untouched box returns the record's own value. Typing "20.5" gives 20500.
  if (it == boxes.end() || it->second == KiloHertz(recordHz)) return recordHz;
  const double khz = platform::ParseRealPrefix(it->second);
  // Clamped while still a double, because converting a value outside the int32_t range is
  // undefined.
  const double hz = std::clamp(khz * 1000.0, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
  // Rounded, not cut off, since a decimal such as 20.1 has no exact binary form and its product
  // may fall just below the whole number.
  return static_cast<int32_t>(std::lround(hz));
}

// PulseWidthTyped and Layout both branch on this, so a number added here makes the pulse width
// typed and also switches off the laser-specific units.
bool IsInngu(int number) { return number == 26 || number == 36; }

}  // namespace

bool CLayerParaPageRules::PulseWidthTyped() const {
  if (IsInngu(m_machine.hardwareNumber)) return true;
  if (m_machine.laserName == "LASER_FIBER" || m_machine.laserName == "LASER_JPT_FIBER") return true;
  return m_machine.usePulseWidth == 1;
}

int CLayerParaPageRules::ComputedPulseWidth(int freqHz, double power) {
  // Also keeps the division below from dividing by zero.
  if (freqHz <= 0) return 0;
  // Period in whole µs, cut off by the integer division: 30000 Hz gives 33, and at 50 % power
  // 16.5, returned as 16. At 20000 Hz the period is 50 and the result 25. Above 1 MHz the period
  // is 0, and so is the result.
  const int64_t period = 1000000 / freqHz;
  return static_cast<int>(static_cast<double>(period) * power / 100.0);
}

// Depends on the machine alone, not on a record, so one layout serves every layer of that machine.
TLayerPageLayout CLayerParaPageRules::Layout() const {
  TLayerPageLayout l;
  l.addTurnShown = m_machine.axisCtrlMode == 2 || m_machine.axisCtrlMode == 3;
  l.firstPulseShown = m_machine.hardwareNumber == 44;
  l.coldCutLabel = m_machine.language == 1 ? "冷加工延时" : m_machine.language == 2 ? "冷加工延時" : "Cold cut delay";
  l.pulseWidthEditable = PulseWidthTyped();
  if (!IsInngu(m_machine.hardwareNumber)) {
    if (m_machine.usePowerUnitW == 1 && m_machine.laserName == "LASERUV_OPTOWAVE_UV12") l.powerUnit = "w";
    if (m_machine.laserName == "LASER_EDGEWAVE_SN0910") {
      l.pulseWidthEditable = true;
      l.pulseUnit = "Mhz";
    }
  }
  return l;
}

TLayerPageBoxes CLayerParaPageRules::Load(TLayerCutPara& r) const {
  // Changes the caller's record, not only the box, and has to come before the pulse width is
  // formatted below.
  if (!PulseWidthTyped()) r.DutyCycle = ComputedPulseWidth(r.Freq, r.Power);
  TLayerPageBoxes b;
  b[kPower] = FormatC("%.2f", r.Power);
  b[kPower2] = FormatC("%.2f", r.Power2);
  // Must use the same formatting as HertzOf, which recognises an untouched box by comparing texts.
  b[kFreq] = KiloHertz(r.Freq);
  b[kFreq2] = KiloHertz(r.Freq2);
  b[kMarkSpeed] = FormatC("%d", r.MarkSpeed);
  b[kHeadHeight] = FormatC("%.3f", r.HeadHeight);
  b[kRepeat] = FormatC("%d", r.RepeatCnt);
  b[kTurn] = FormatC("%d", r.TurnCnt);
  // The mark, jump and polygon delays are kept in tens of µs, so a stored 12 shows as "120". The
  // laser on and off delays further down are shown unscaled.
  b[kMarkDelay] = FormatC("%d", r.MarkDelay * 10);
  b[kJumpSpeed] = FormatC("%.1f", r.JumpSpeed);
  b[kJumpDelay] = FormatC("%d", r.JumpDelay * 10);
  b[kPolygonDelay] = FormatC("%d", r.PolygonDelay * 10);
  b[kLaserOnDelay] = FormatC("%d", r.LaserOnDelay);
  b[kLaserOffDelay] = FormatC("%d", r.LaserOffDelay);
  b[kEvery] = Check(r.EnablePlatformMove);
  b[kEveryCount] = FormatC("%d", r.CountForPlatformMove);
  b[kEveryStep] = FormatC("%.3f", r.PatformMoveZDist);
  b[kPulseWidth] = FormatC("%.2f", r.DutyCycle);
  b[kPathOpt] = Check(r.TurnPathOpt);
  b[kLayerDelay] = FormatC("%d", r.LayerDelay);
  b[kNoCut] = Check(r.NoCutTheLayerDirll);
  b[kOffOffset] = FormatC("%d", r.BackLineLength);
  b[kOnOffset] = FormatC("%d", r.StartLineLength);
  b[kUseOffsets] = Check(r.UseLengthCompenstate);
  b[kVarPoly] = Check(r.UseVarPolyDelay);
  // Scaled by ten like the delays above, which is why Commit reads it back through DelayOf.
  b[kEdgeLevel] = FormatC("%d", static_cast<int>(r.EdgeLevel) * 10);
  b[kAddTurnCheck] = Check(r.BlockDrillLessAddTurn);
  b[kAddTurnCount] = FormatC("%d", r.AddTurnCount);
  b[kFirstPulseInit] = FormatC("%.2f", r.SpwmFsInitPluseWide);
  b[kFirstPulseStep] = FormatC("%.2f", r.SpwmFsPluseWideStep);
  b[kColdCut] = Check(r.ColdCut);
  return b;
}

CLayerParaPageRules::TCommit CLayerParaPageRules::Commit(TLayerPageBoxes& b, const TLayerCutPara& before) const {
  TCommit c;
  TLayerCutPara& r = c.record;
  // Starts from the old record, so fields that have no box on the page pass through unchanged.
  r = before;
  // Power is a percentage: a typed 120 becomes 100 and a negative entry 0.
  r.Power = std::clamp(RealOf(b, kPower, before.Power), 0.0, 100.0);
  r.Power2 = std::clamp(RealOf(b, kPower2, before.Power2), 0.0, 100.0);
  r.Freq = HertzOf(b, kFreq, before.Freq);
  r.Freq2 = HertzOf(b, kFreq2, before.Freq2);
  r.MarkSpeed = IntOf(b, kMarkSpeed, before.MarkSpeed);
  r.HeadHeight = RealOf(b, kHeadHeight, before.HeadHeight);
  r.RepeatCnt = IntOf(b, kRepeat, before.RepeatCnt);
  r.TurnCnt = IntOf(b, kTurn, before.TurnCnt);
  r.MarkDelay = DelayOf(b, kMarkDelay, before.MarkDelay);
  r.JumpSpeed = RealOf(b, kJumpSpeed, before.JumpSpeed);
  r.JumpDelay = DelayOf(b, kJumpDelay, before.JumpDelay);
  r.PolygonDelay = DelayOf(b, kPolygonDelay, before.PolygonDelay);
  r.LaserOnDelay = IntOf(b, kLaserOnDelay, before.LaserOnDelay);
  r.LaserOffDelay = IntOf(b, kLaserOffDelay, before.LaserOffDelay);
  r.EnablePlatformMove = CheckOf(b, kEvery, before.EnablePlatformMove);
  r.CountForPlatformMove = IntOf(b, kEveryCount, before.CountForPlatformMove);
  r.PatformMoveZDist = RealOf(b, kEveryStep, before.PatformMoveZDist);
  r.TurnPathOpt = CheckOf(b, kPathOpt, before.TurnPathOpt);
  r.LayerDelay = IntOf(b, kLayerDelay, before.LayerDelay);
  r.NoCutTheLayerDirll = CheckOf(b, kNoCut, before.NoCutTheLayerDirll);
  r.BackLineLength = IntOf(b, kOffOffset, before.BackLineLength);
  r.StartLineLength = IntOf(b, kOnOffset, before.StartLineLength);
  r.UseLengthCompenstate = CheckOf(b, kUseOffsets, before.UseLengthCompenstate);
  r.UseVarPolyDelay = CheckOf(b, kVarPoly, before.UseVarPolyDelay);
  r.EdgeLevel = static_cast<int16_t>(DelayOf(b, kEdgeLevel, before.EdgeLevel));
  r.BlockDrillLessAddTurn = CheckOf(b, kAddTurnCheck, before.BlockDrillLessAddTurn);
  r.AddTurnCount = IntOf(b, kAddTurnCount, before.AddTurnCount);
  r.SpwmFsInitPluseWide = RealOf(b, kFirstPulseInit, before.SpwmFsInitPluseWide);
  r.SpwmFsPluseWideStep = RealOf(b, kFirstPulseStep, before.SpwmFsPluseWideStep);
  r.ColdCut = CheckOf(b, kColdCut, before.ColdCut);
  // A negative off delay is not kept; the flag lets the caller tell that the entry was changed.
  if (r.LaserOffDelay < 0) {
    r.LaserOffDelay = 0;
    c.offDelayCorrected = true;
  }
  if (PulseWidthTyped()) {
    r.DutyCycle = RealOf(b, kPulseWidth, before.DutyCycle);
  } else {
    // Uses the frequency and the clamped power of the new record, so both must be set before this.
    // A typed power of 120 counts as 100 here.
    r.DutyCycle = ComputedPulseWidth(r.Freq, r.Power);
    b[kPulseWidth] = FormatC("%d", static_cast<int>(r.DutyCycle));
  }
  // Shows what was really stored: "120" in a power box turns into "100.00" and "-5" in the off
  // delay into "0". Apart from a computed pulse width, the other boxes keep the text as typed.
  b[kLaserOffDelay] = FormatC("%d", r.LaserOffDelay);
  b[kPower] = FormatC("%.2f", r.Power);
  b[kPower2] = FormatC("%.2f", r.Power2);
  return c;
}

}  // namespace editing
