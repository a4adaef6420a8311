/*
 * Drives one or two laser sources with single commands and with current ramps that block until
 * they end. Frequency, power, base frequency and the reverse flag are copied from the parameter
 * store at construction, edited through field texts and copied back by SaveControl. A ramp asks
 * the operator, marks itself running, then works in small steps with pumping waits; those waits
 * let a button handler call Abort, which the loop notices before its next step. The machine kind
 * chooses the ramp first, then the first laser's class name.
 */
#include "app/settings/laser_operations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/string_table.h"
#include "app/settings/settings_texts.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace settings {
namespace {

using namespace laser_ids;

// Both limits are inclusive and are compared with m_freq as it stands, in kHz. The message is
// shown to the operator word for word, so it has to be changed together with the numbers.
struct TFrequencyRange {
  const char* laser;
  int low;
  int high;
  const char* message;
};

// Classes whose frequency the apply checks (kHz).
constexpr TFrequencyRange kFrequencyRanges[] = {
    {"LASER_INNOLAS_NANIOAIR", 40, 300, "FREQ MUST BETWEEN 40 AND 300 KHZ !"},
    {"LASER_AIO_DSH355", 1, 2000, "FREQ MUST BETWEEN 1 AND 2000 KHZ !"},
    {"LASER_EDGEWAVE_SN0910", 30, 20000, "FREQ MUST BETWEEN 30 AND 20000 KHZ!"},
    {"LASERUV_OPTOWAVE_AOPICO", 50, 1000, "FREQ MUST BETWEEN 50 AND 1000 KHZ !"},
};
// The binary-interface lasers: the range their message names.
constexpr TFrequencyRange kInnguRange = {"", 40, 150, "FREQ MUST BETWEEN 40 AND 150 KHZ !"};

// These classes take the timed ramps: the current is commanded once, and the loop afterwards only
// moves the progress bar.
bool IsHuaray(const std::string& n) {
  return n == "LASER_HUAEAYSPRUCE_Q532" || n == "LASER_HUAEAYSPRUCE_POPLAR355" || n == "LASER_HUAEAYSPRUCE_35512";
}

// An id missing from the map counts as success and leaves the value untouched, so a caller may
// pass just some of the fields. Infinite and NaN values are refused because callers later convert
// to int.
bool ReadNumber(const std::map<int, std::string>& texts, int id, double& value) {
  auto it = texts.find(id);
  if (it == texts.end()) return true;
  double v = 0;
  if (!platform::ParseReal(it->second, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

}  // namespace

// The four values are a private working copy: a later change of Freq or Power in the store does
// not reach this object. The store and the machine are held by reference and must outlive it,
// while the services are copied.
CLaserOperations::CLaserOperations(CParaStore& params, ILaserMachine& machine, const TSettingsServices& services,
                                   bool fixedTexts)
    : m_params(params), m_machine(machine), m_services(services), m_fixedTexts(fixedTexts) {
  const TControlParaInfo& c = params.ControlPara.Info;
  m_freq = c.Freq;
  m_power = c.Power;
  m_baseFreq = c.BaseFreq;
  m_reverse = c.PowerTurnOver;
}

// Three decimals are all that survive a round trip through the fields: a power of 33.33333 comes
// back from Read as 33.333. The watts are for display, and Read ignores them.
std::map<int, std::string> CLaserOperations::Texts() const {
  return {{kFrequency, std::to_string(m_freq)},
          {kPower, platform::FormatC("%.3f", m_power)},
          {kBaseFrequency, platform::FormatC("%.3f", m_baseFreq)},
          {kReverse, std::to_string(m_reverse)},
          {kWatts, platform::FormatC("%.3f", m_watts)}};
}

bool CLaserOperations::Read(const std::map<int, std::string>& texts, int* badField) {
  // Parsing goes into locals that start from the current values, and the members are assigned
  // after the last check. One bad field therefore leaves all four members as they were.
  double freq = m_freq, power = m_power, base = m_baseFreq, reverse = m_reverse;
  for (auto [id, target] : {std::pair{kFrequency, &freq}, std::pair{kPower, &power},
                            std::pair{kBaseFrequency, &base}, std::pair{kReverse, &reverse}}) {
    if (!ReadNumber(texts, id, *target)) {
      if (badField) *badField = id;
      return false;
    }
  }
  // The frequency must be a whole number, so "50.5" is refused and reported as the frequency
  // field. The bound of 1e9 keeps the value inside the range of int for the cast below.
  if (freq != std::trunc(freq) || std::fabs(freq) > 1e9) {
    if (badField) *badField = kFrequency;
    return false;
  }
  m_freq = static_cast<int>(freq);
  m_power = power;
  m_baseFreq = base;
  // Whatever is not zero becomes 1, so EffectivePower and the stored flag deal with two values.
  m_reverse = reverse != 0 ? 1 : 0;
  return true;
}

std::string CLaserOperations::ClassName() {
  ILaserUnit* first = m_machine.First();
  return first ? first->Name() : std::string();
}

// Read from the store on each call, so a changed setting takes effect with the next command,
// without building a new object.
bool CLaserOperations::TwoLasers() const { return m_params.DevicePara.Info.UseDoubleLaser != 0; }

// Null when the setting is off even if the machine has a second laser, and also null when the
// setting is on but the laser is missing. Callers have to test the pointer.
ILaserUnit* CLaserOperations::SecondInUse() { return TwoLasers() ? m_machine.Second() : nullptr; }

template <class F>
void CLaserOperations::Both(F&& f) {
  // The first laser is served before the second, and a missing one is skipped. If f contains a
  // wait, the waits add up, because the second call starts after the first has returned.
  if (ILaserUnit* first = m_machine.First()) f(*first);
  if (ILaserUnit* second = SecondInUse()) f(*second);
}

// The text goes in as an argument of "%s", so a percent sign in the string table is printed
// instead of being read as a conversion.
void CLaserOperations::Log(int textId) { CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", Text(textId).c_str()); }

// The format must contain exactly one floating-point conversion, also when it comes from the
// string table. Results longer than 255 characters are cut.
std::string CLaserOperations::Fmt(const std::string& format, double value) const {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format.c_str(), value);
  return buffer;
}

// Just kAnswerYes counts as consent; whatever else the box returns stops the operation.
bool CLaserOperations::Confirm(const std::string& text) {
  TSettingsNotice question;
  question.text = text;
  question.yesNo = true;
  return m_services.Ask(question) == kAnswerYes;
}

bool CLaserOperations::CheckFrequencyAndPower() {
  // The clamp changes the member itself and stays in force even when the frequency is refused
  // below.
  m_power = std::clamp(m_power, 0.0, 100.0);
  const TFrequencyRange* range = nullptr;
  if (m_machine.Inngu()) {
    range = &kInnguRange;
  } else {
    const std::string name = ClassName();
    for (const TFrequencyRange& r : kFrequencyRanges)
      if (name == r.laser) range = &r;
  }
  // A class without an entry in the table has no frequency limit and passes.
  if (!range) return true;
  if (m_freq < range->low || m_freq > range->high) {
    m_services.Ask({range->message});
    return false;
  }
  if (m_power < 0 || m_power > 100) {
    m_services.Ask({"POWER MUST BETWEEN 0% AND 100% !"});
    return false;
  }
  return true;
}

void CLaserOperations::Apply() {
  const bool inngu = m_machine.Inngu();
  ILaserUnit* first = m_machine.First();
  // A binary-interface machine goes on without a first laser: no device command is sent, but the
  // query, the save and the log line still run.
  if (!inngu && !first) return;
  if (!CheckFrequencyAndPower()) return;
  auto report = [this](int id) {
    TSettingsNotice notice;
    notice.text = Text(id);
    notice.icon = TSettingsNotice::Information;
    m_services.Ask(notice);
  };
  if (first) {
    const std::string name = first->Name();
    if (!inngu && (name == "LASER_HUAEAYSPRUCE_POPLAR355" || name == "LASER_HUAEAYSPRUCE_35512")) {
      // The divider is the base frequency times 1000, cut to a whole number: 1.5 becomes 1500. A
      // failure is shown and the apply continues.
      if (!first->SetDivider(static_cast<int>(m_baseFreq * 1000))) {
        TSettingsNotice notice;
        notice.text =
            res::SelectLangText(res::InterfaceLanguage(), "设置频率失败！", "Set freq failed!", "設定頻率失敗！");
        notice.icon = TSettingsNotice::Information;
        m_services.Ask(notice);
      }
    }
    // Hardware number 39 gets its power before its frequency; on other machines the first laser
    // gets the frequency first. The two flags below make sure that SetPower runs once in either
    // order.
    const bool powerFirst = !inngu && m_params.DeviceFactoryPara.HardwareNumber == 39;
    if (powerFirst && !first->SetPower(EffectivePower())) report(kTextSetPowerFailed);
    if (!first->SetFrequency(m_freq * 1000)) report(kTextSetFreqFailed);
    // A binary-interface machine sets the second laser before it reports the first
    // laser's power: both lasers change together, whatever the operator answers.
    bool innguPowerFailed = false;
    if (!powerFirst && !first->SetPower(EffectivePower())) {
      if (inngu) innguPowerFailed = true;
      else report(kTextSetPowerFailed);
    }
    if (ILaserUnit* second = SecondInUse()) {
      // The channel is selected before the second laser's power and frequency. Binary-interface
      // lasers get no channel command.
      if (!inngu) second->SetChannel(1);
      if (inngu) {
        second->SetFrequency(m_freq * 1000);
        second->SetPower(EffectivePower());
      } else {
        second->SetPower(EffectivePower());
        second->SetFrequency(m_freq * 1000);
      }
    }
    if (innguPowerFailed) report(kTextSetPowerFailed);
    if (!inngu && name == "LASER_EDGEWAVE_SN0910") first->SetPulseWidth(static_cast<int>(m_baseFreq));
  }
  Query();
  if (!m_params.ControlPara.Save()) {
    TSettingsNotice notice;
    notice.text = Text(kTextControlSaveFailed);
    notice.caption = Text(kTextWarningCaption);
    m_services.Ask(notice);
  }
  char line[256];
  // The text must hold two integer conversions, frequency first and then power. The power is cut
  // to a whole number for the log, so 62.5 appears as 62.
  std::snprintf(line, sizeof line, Text(kTextApplyLog).c_str(), m_freq, static_cast<int>(EffectivePower()));
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", line);
}

// The wait after each single command holds the window: no other laser button can run
// inside a switch sequence while the laser settles.
void CLaserOperations::Shutter(bool open) {
  Log(open ? kTextShutterOpenLog : kTextShutterCloseLog);
  // The wait belongs to each laser that exists, so two lasers take a full second and a missing one
  // costs no time.
  for (ILaserUnit* laser : {m_machine.First(), SecondInUse()}) {
    if (!laser) continue;
    laser->SetShutter(open ? 1 : 0);
    m_machine.Wait(500, false);
  }
}

void CLaserOperations::Emission(bool on) {
  Log(on ? kTextEmissionOnLog : kTextEmissionOffLog);
  const bool inngu = m_machine.Inngu();
  for (ILaserUnit* laser : {m_machine.First(), SecondInUse()}) {
    if (!laser) continue;
    // Each laser's own class chooses the Pockels-cell switch or the emission.
    if (!inngu && laser->Name() == "LASER_AIO_DSH355")
      laser->SetPcSwitch(on ? 1 : 0);
    else
      laser->SetEmission(on ? 1 : 0);
    m_machine.Wait(500, false);
  }
}

void CLaserOperations::Trigger(bool external) {
  Log(external ? kTextExternalTriggerLog : kTextInternalTriggerLog);
  for (ILaserUnit* laser : {m_machine.First(), SecondInUse()}) {
    if (!laser) continue;
    laser->SetExternalTrigger(external ? 1 : 0);
    m_machine.Wait(500, false);
  }
}

// ---- progress

void CLaserOperations::PrepareProgress() {
  // Setting the flag to 1 also clears an earlier Abort. The ramps call this after the operator has
  // agreed, so a refused question never marks a ramp as running.
  m_progress.maximum = 100;
  m_running = 1;
}

void CLaserOperations::SetProgress(int position) {
  // The position is capped at the maximum, and the percentage is rounded down. The test for a
  // positive maximum keeps the division valid.
  m_progress.position = std::min(position, m_progress.maximum);
  const int percent = m_progress.maximum > 0 ? m_progress.position * 100 / m_progress.maximum : 0;
  m_progress.percent = std::to_string(percent) + "%";
  if (onProgress) onProgress(m_progress);
}

void CLaserOperations::SetProgressText(std::string text) {
  m_progress.text = std::move(text);
  if (onProgress) onProgress(m_progress);
}

// ---- current ramps

void CLaserOperations::RampUp() {
  // Binary-interface machines branch off before the class name is looked at. The named classes
  // follow, and any name not listed ends in the half-ampere ramp.
  Log(kTextCurrentUp);
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const double target = d.LaserIS;
  if (m_machine.Inngu()) return InnguRampUp(target);
  ILaserUnit* first = m_machine.First();
  const std::string name = first ? first->Name() : "";
  // This class has no current ramp, so apart from the log line nothing happens, not even a
  // question.
  if (!first || name == "LASERUV_JDSU_Q302") return;
  if (IsHuaray(name)) return TimedRampUp(target, name != "LASER_HUAEAYSPRUCE_POPLAR355");
  if (name == "LASER_SP_PULSEO355" || name == "LASER_INNOLAS_NANIOAIR") {
    // With two lasers the warm-ups run one after the other: 3 s for the first and its current,
    // then 3 s for the second.
    Both([this, target](ILaserUnit& l) {
      l.SetDiode(1);
      // The diode's warm-up holds the window: nothing else reaches the laser meanwhile.
      m_machine.Wait(3000, false);
      l.SetCurrent(target);
    });
    return;
  }
  if (name == "LASER_AIO_DSH355") {
    first->SetDiode(1);
    m_machine.Wait(3000, false);
    // The mode picks the stage's own target: 0 takes LaserIS, 1 takes LaserIS2, and any other
    // value takes LaserIS3.
    const int mode = CurrentMode();
    first->SetCurrent(mode == 0 ? target : mode == 1 ? d.LaserIS2.Get() : d.LaserIS3.Get());
    return;
  }
  // Switching the diode on is all this class needs here; no current is sent.
  if (name == "LASER_YPP_GN_20") {
    first->SetDiode(1);
    return;
  }
  SteppedRampUp(target);
}

void CLaserOperations::RampDown() {
  Log(kTextCurrentDown);
  const double target = m_params.DevicePara.Info.LaserIS;
  if (m_machine.Inngu()) return InnguRampDown(target);
  ILaserUnit* first = m_machine.First();
  const std::string name = first ? first->Name() : "";
  if (!first || name == "LASERUV_JDSU_Q302") return;
  // These classes are not ramped: the diode goes off at once, without question, progress or abort.
  if (name == "LASER_SP_PULSEO355" || name == "LASER_INNOLAS_NANIOAIR" || name == "LASER_AIO_DSH355") {
    Both([target](ILaserUnit& l) {
      l.SetDiode(0);
      l.SetCurrent(target);
    });
    return;
  }
  if (name == "LASER_YPP_GN_20") {
    Both([](ILaserUnit& l) { l.SetDiode(0); });
    return;
  }
  if (IsHuaray(name)) return TimedRampDown(target);
  SteppedRampDown(target);
}

void CLaserOperations::InnguRampUp(double target) {
  if (!Confirm(m_fixedTexts ? Fmt("电流增加到 %.1f A ?", target) : Fmt(Text(kTextCurrentTo), target))) return;
  PrepareProgress();
  SetProgress(0);
  SetProgressText(m_fixedTexts ? "设置电流..." : Text(kTextSetCurrent));
  Both([](ILaserUnit& l) { l.SetDiode(1); });
  m_machine.Wait(1000, true);
  SetProgress(m_progress.position + 10);
  // Counts the full tens below the target. For 31 A that is 3, giving 10, 20 and 30 A before the
  // final 31; for 8 A it is 0 and the loop is skipped.
  const int k = static_cast<int>(std::floor(target / 10));
  const std::string step = m_fixedTexts ? "电流增加到:%.1f A ..." : Text(kTextCurrentTo);
  bool completed = true;
  for (int i = 1; i <= k; ++i) {
    // Abort arrives during a pumping wait and is seen here, before the next current is sent. The
    // laser then stays at the last step with its diode on.
    if (!m_running) {
      completed = false;
      break;
    }
    SetProgressText(Fmt(step, 10.0 * i));
    Both([i](ILaserUnit& l) { l.SetCurrent(10.0 * i); });
    m_machine.Wait(250, true);
    // The diode phase owns the first 10 percent and the steps share the other 90: with k = 3 the
    // bar shows 40, 70 and 100. Multiplying before dividing keeps the integer arithmetic from
    // dropping to 0.
    SetProgress(90 * i / k + 10);
  }
  if (completed) {
    SetProgressText(Fmt(m_fixedTexts ? "电流增加到: %.1f A" : step, target));
    Both([target](ILaserUnit& l) { l.SetCurrent(target); });
    m_machine.Wait(250, true);
    SetProgress(m_progress.maximum);
    m_running = 0;
  }
  m_machine.Wait(1500, true);
}

void CLaserOperations::SteppedRampUp(double target) {
  if (!Confirm(m_fixedTexts ? Fmt("电流增加到 %.1f A ?", target) : Fmt(Text(kTextCurrentTo), target))) return;
  PrepareProgress();
  SetProgress(0);
  SetProgressText(m_fixedTexts ? "设置电流..." : Text(kTextSetCurrent));
  Both([](ILaserUnit& l) { l.SetDiode(1); });
  m_machine.Wait(1000, true);
  SetProgress(m_progress.position + 10);
  // Half-ampere steps: 31 A gives 62 steps that end at 31.0. For 31.3 A there are also 62, and the
  // target sent after the loop adds the last 0.3 A.
  const int n = static_cast<int>(std::floor(2 * target));
  const std::string step = m_fixedTexts ? "电流增加到:%.1f A ..." : Text(kTextCurrentTo);
  bool completed = true;
  for (int i = 1; i <= n; ++i) {
    if (!m_running) {
      completed = false;
      break;
    }
    SetProgressText(Fmt(step, 0.5 * i));
    Both([i](ILaserUnit& l) { l.SetCurrent(0.5 * i); });
    m_machine.Wait(250, true);
    SetProgress(90 * i / n + 10);
  }
  if (completed) {
    SetProgressText(Fmt(m_fixedTexts ? "电流增加到: %.1f A" : step, target));
    // The final value reaches the two lasers 250 ms apart, unlike the steps before, which go to
    // both without a wait between them.
    if (ILaserUnit* first = m_machine.First()) first->SetCurrent(target);
    m_machine.Wait(250, true);
    if (ILaserUnit* second = SecondInUse()) second->SetCurrent(target);
    SetProgress(m_progress.maximum);
    m_running = 0;
  }
  m_machine.Wait(1000, true);
}

void CLaserOperations::TimedRampUp(double target, bool diodeOn) {
  // The set point is sent before the question, so a refusal leaves the new current in the laser
  // but no diode command follows.
  Both([target](ILaserUnit& l) { l.SetCurrent(target); });
  if (!Confirm(m_fixedTexts ? Fmt("电流增加到 %.1f A ?", target) : Fmt(Text(kTextCurrentTo), target))) return;
  PrepareProgress();
  SetProgress(0);
  SetProgressText(m_fixedTexts ? "设置电流..." : Text(kTextSetCurrent));
  if (diodeOn) Both([](ILaserUnit& l) { l.SetDiode(1); });
  m_machine.Wait(1000, true);
  SetProgress(m_progress.position + 10);
  // Here the count is a clock of one tick per second: 2 A takes 4 s and 31 A takes 62 s. An abort
  // ends the display; it sends nothing to the laser.
  const int n = static_cast<int>(std::floor(2 * target));
  bool completed = true;
  for (int i = 1; i <= n; ++i) {
    if (!m_running) {
      completed = false;
      break;
    }
    SetProgressText(Fmt(m_fixedTexts ? "电流增加到 %.lf A" : Text(kTextCurrentTo), target));
    m_machine.Wait(1000, true);
    SetProgress(90 * i / n + 10);
  }
  if (completed) {
    SetProgress(m_progress.maximum);
    m_running = 0;
  }
  m_machine.Wait(1500, true);
}

void CLaserOperations::InnguRampDown(double target) {
  if (!Confirm(Fmt(m_fixedTexts ? "电流从 %.1f 降到 0 A 和关闭电流 ?" : Text(kTextCurrentDownQuestion), target)))
    return;
  PrepareProgress();
  SetProgress(0);
  const int k = static_cast<int>(std::floor(target / 10));
  bool completed = true;
  for (int e = k; e >= 0; --e) {
    if (!m_running) {
      completed = false;
      break;
    }
    // The first step is 10 A below the target, and the odd remainder is kept until the end. For 31
    // A, k is 3 and the currents are 21, 11, 1 and then 0. Below 10 A there is just the step to 0.
    const double current = e > 0 ? target - 10.0 * k + 10.0 * (e - 1) : 0.0;
    SetProgressText(Fmt(m_fixedTexts ? "电流下降到:%.1f A..." : "Current drops :%.1f A...", current));
    if (ILaserUnit* first = m_machine.First()) first->SetCurrent(current);
    m_machine.Wait(200, true);
    if (ILaserUnit* second = SecondInUse()) second->SetCurrent(current);
    // For k = 3 the bar shows 0, 30, 60 and 100. The step to 0 takes the fixed 100, which also
    // avoids dividing by a k of 0.
    SetProgress(e > 0 ? (k - e) * 90 / k : 100);
    m_machine.Wait(1000, true);
  }
  if (completed) {
    // Zero is sent to both once more before the diodes go off one at a time. An aborted ramp skips
    // this block, so its diodes stay on.
    Both([](ILaserUnit& l) { l.SetCurrent(0.0); });
    m_machine.Wait(1000, true);
    SetProgressText(m_fixedTexts ? "关闭电流..." : "Close current...");
    if (ILaserUnit* first = m_machine.First()) first->SetDiode(0);
    m_machine.Wait(1000, true);
    if (ILaserUnit* second = SecondInUse()) second->SetDiode(0);
    SetProgress(100);
    SetProgress(m_progress.maximum);
    m_running = 0;
  }
  m_machine.Wait(1500, true);
}

void CLaserOperations::SteppedRampDown(double target) {
  if (!Confirm(Fmt(m_fixedTexts ? "电流从 %.1f 降到 0 A 和关闭电流 ?" : Text(kTextCurrentDownQuestion), target)))
    return;
  PrepareProgress();
  SetProgress(0);
  const int n = static_cast<int>(std::floor(2 * target));
  bool completed = true;
  // Starts one step below the target and ends at zero: for 31 A that is 30.5 down to 0.0 in 62
  // steps. The diode goes off after the loop, when the current is already down.
  for (int j = n - 1; j >= 0; --j) {
    if (!m_running) {
      completed = false;
      break;
    }
    SetProgressText(Fmt(m_fixedTexts ? "电流下降到:%.1f A..." : "Current drops :%.1f A...", 0.5 * j));
    Both([j](ILaserUnit& l) { l.SetCurrent(0.5 * j); });
    m_machine.Wait(200, true);
    SetProgress(j > 0 ? (n - j) * 90 / n : 100);
  }
  if (completed) {
    SetProgressText(m_fixedTexts ? "关闭电流..." : "Close current..");
    Both([](ILaserUnit& l) { l.SetDiode(0); });
    m_machine.Wait(1000, true);
    SetProgress(100);
    SetProgress(m_progress.maximum);
    m_running = 0;
  }
  m_machine.Wait(1500, true);
}

void CLaserOperations::TimedRampDown(double target) {
  if (!Confirm(Fmt(m_fixedTexts ? "电流从 %.lf 降到 0 A 和关闭电流 ?" : Text(kTextCurrentDownQuestion), target)))
    return;
  PrepareProgress();
  SetProgress(0);
  // The diode goes off before the count starts, and no current is sent at all. The loop is just
  // the display of the fall, 200 ms a tick, or 12.4 s for 31 A.
  Both([](ILaserUnit& l) { l.SetDiode(0); });
  const int n = static_cast<int>(std::floor(2 * target));
  bool completed = true;
  for (int j = n - 1; j >= 0; --j) {
    if (!m_running) {
      completed = false;
      break;
    }
    SetProgressText(m_fixedTexts ? "电流降到 0 A..." : "Current drops 0 A...");
    m_machine.Wait(200, true);
    SetProgress(j > 0 ? (n - j) * 90 / n : 100);
  }
  if (completed) {
    SetProgressText(m_fixedTexts ? "关闭电流..." : "Close current...");
    m_machine.Wait(1000, true);
    SetProgress(100);
    SetProgress(m_progress.maximum);
    m_running = 0;
  }
  m_machine.Wait(1500, true);
  // Reached after a completed and after an aborted run, but not when the question was refused,
  // because that returns earlier.
  if (onHide) onHide();
}

// ---- output, one-key, AOM, mode, status, save

void CLaserOperations::LaserOutput(bool on) {
  // Switching on needs the operator's consent; switching off acts at once.
  if (on) {
    if (!Confirm(Text(kTextLaserOnQuestion))) return;
    Log(kTextOutputOnLog);
  } else {
    Log(kTextOutputOffLog);
  }
  if (m_params.DevicePara.Info.DoubleAdgMode == 1) m_machine.SelectHead();
  // The analog level is set before the scanner card switches the laser on, so the output does not
  // start at a leftover level. Switching off runs the other way round.
  if (on) {
    m_machine.SetAnalogPower(EffectivePower());
    m_machine.ScannerLaser(true);
  } else {
    m_machine.ScannerLaser(false);
    m_machine.SetAnalogPower(0);
  }
}

void CLaserOperations::FirePressed(bool down) {
  // The button is held down while firing, so there is no question here and no log line. Press and
  // release both set the analog level first and the laser output second.
  if (m_params.DevicePara.Info.DoubleAdgMode == 1) m_machine.SelectHead();
  m_machine.SetAnalogPower(down ? EffectivePower() : 0.0);
  m_machine.ScannerLaser(down);
}

void CLaserOperations::OneKeyStart(bool aomEnabled) {
  if (!Confirm(Text(kTextOneKeyQuestion))) return;
  // The ramp comes last because it blocks until it ends and may ask its own question. A refusal
  // there leaves the shutter, emission and AOM as they were just switched.
  Shutter(true);
  Emission(true);
  if (aomEnabled) Aom(true);
  RampUp();
}

void CLaserOperations::OneKeyStop(bool aomEnabled) {
  // The reverse order of the start: the current comes down first and the shutter closes last. The
  // later steps run however the ramp ended, also after an abort or a refused question.
  RampDown();
  if (aomEnabled) Aom(false);
  Emission(false);
  Shutter(false);
}

void CLaserOperations::Aom(bool on) {
  // Sent to the first laser alone, even when two are in use.
  if (ILaserUnit* first = m_machine.First()) {
    first->SetAom(on ? 1 : 0);
    m_machine.Wait(500, false);
  }
}

// The mode lives in the control parameters, so the laser tab and the ribbon's switch
// ramp the stage the laser was last switched to.
int CLaserOperations::CurrentMode() const { return m_params.ControlPara.Info.CurrentMode; }

void CLaserOperations::SetCurrentMode(int mode) {
  // The mode is remembered even if there is no laser to receive it. It changes in memory here;
  // nothing is saved to disk.
  m_params.ControlPara.Info.CurrentMode = mode;
  if (ILaserUnit* first = m_machine.First()) first->SetCurrentMode(mode);
}

std::string CLaserOperations::Query() {
  Log(kTextStatusLog);
  // With two lasers in use the second one is asked. If that laser is missing, the listener still
  // gets a call, with an empty text.
  ILaserUnit* laser = TwoLasers() ? m_machine.Second() : m_machine.First();
  const std::string text = laser ? laser->StatusText() : std::string();
  if (onStatus) onStatus(text);
  return text;
}

void CLaserOperations::UpdateWatts() {
  const double f = m_freq;
  double k = 0;
  // The upper end of a band belongs to it: 70 kHz uses 11.2 and 71 kHz uses 10.6. At 60 kHz and 50
  // percent the result is 50 * 11.2 / 100 = 5.6. Above 200 kHz the last value stays.
  if (f <= 30) k = 4.9;
  else if (f <= 40) k = 9.4;
  else if (f <= 70) k = 11.2;
  else if (f <= 80) k = 10.6;
  else if (f <= 100) k = 9.5;
  else if (f <= 150) k = 7.6;
  else if (f <= 200) k = 5.0;
  else return;
  m_watts = m_power * k / 100;
}

void CLaserOperations::SaveControl() {
  m_power = std::clamp(m_power, 0.0, 100.0);
  Log(kTextSaveLaser);
  TControlParaInfo& c = m_params.ControlPara.Info;
  c.Power = m_power;
  c.Freq = m_freq;
  c.PowerTurnOver = m_reverse;
  // The store keeps whole numbers, so 7.9 is saved as 7 while the member keeps 7.9 until a new
  // object is built.
  c.BaseFreq = static_cast<int>(m_baseFreq);
  if (m_params.GlobalPara.Info.UsePowerUnitW) UpdateWatts();
  TSettingsNotice notice;
  // The values are already in the store's memory at this point, so a failed save leaves them in
  // use for the running program.
  if (m_params.ControlPara.Save()) {
    notice.text = Text(kTextSaveSuccess);
    notice.timeoutMs = 1000;
  } else {
    notice.text = Text(kTextControlSaveFailed);
    notice.caption = Text(kTextWarningCaption);
  }
  m_services.Ask(notice);
}

}  // namespace settings
