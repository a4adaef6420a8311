/*
 * Keeps working copies of the fibre laser settings, checks typed texts against them, and turns
 * them into command strings or calls on a laser object. CFiberLaserControl is used in steps: Read
 * takes the fields over, then Apply, PowerSetting, Initialise or OneKey send commands through the
 * link, and Save alone writes the parameters. Toggle is the single place where a switch state
 * changes and its command is sent, so the set-up sequences preset the state and call it.
 * CJptFiberLaser does everything in one Confirm: check, store, save, then set the laser.
 */
#include "app/settings/fiber_laser.h"

#include <cmath>
#include <tuple>

#include "app/devices/laser.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/settings/settings_texts.h"
#include "platform/core/text.h"

namespace settings {
namespace {

// An id missing from the map counts as success and leaves value alone, so callers preload it with
// the current setting. On failure value is untouched too.
bool FiberNumber(const std::map<int, std::string>& texts, int id, double& value, bool integer) {
  auto it = texts.find(id);
  if (it == texts.end()) return true;
  double v = 0;
  if (!platform::ParseReal(it->second, v) || !std::isfinite(v)) return false;
  // The limit of 2e9 lies below the largest 32-bit int (2147483647), so the callers' later casts
  // to int cannot overflow. 20.5 is refused here for an integer field.
  if (integer && (v != std::trunc(v) || std::fabs(v) > 2e9)) return false;
  value = v;
  return true;
}

// The order is simplified, English, traditional, with English in the middle; swapped arguments
// would still compile.
const char* FiberText(const char* simplified, const char* english, const char* traditional) {
  return res::SelectLangText(res::InterfaceLanguage(), simplified, english, traditional);
}

TSettingsNotice FiberWarning(const char* text, const char* caption) {
  TSettingsNotice n;
  n.text = text;
  n.caption = caption;
  return n;
}

}  // namespace

CFiberLaserControl::CFiberLaserControl(CParaStore& params, IFiberLink& link, const TSettingsServices& services)
    : m_params(params), m_link(link), m_services(services) {
  // The double-laser flag lives in the device parameters, the other four values in the control
  // parameters, which is why Save writes two files.
  m_double = params.DevicePara.Info.UseDoubleLaser;
  LoadFields();
}

void CFiberLaserControl::LoadFields() {
  const TControlParaInfo& c = m_params.ControlPara.Info;
  m_power = c.Power, m_freq = c.Freq, m_pulse = c.Pulse, m_duty = c.DutyCycle;
}

// Supplies both the texts and the list of ids the window reads back. Power and duty cycle have
// three decimals, so a stored 33.33333 is shown as 33.333 and becomes exactly that with the next
// Read.
std::map<int, std::string> CFiberLaserControl::Texts() const {
  using namespace fiber_ids;
  return {{kFrequency, std::to_string(m_freq)},
          {kDutyCycle, platform::FormatC("%.3f", m_duty)},
          {kPower, platform::FormatC("%.3f", m_power)},
          {kPulse, std::to_string(m_pulse)},
          {kDoubleLaser, std::to_string(m_double)}};
}

bool CFiberLaserControl::Read(const std::map<int, std::string>& texts, int* badField) {
  using namespace fiber_ids;
  // Parsed into locals first, so a bad field late in the list cannot leave the earlier ones half
  // taken over. The order of the list decides which bad field is reported.
  double freq = m_freq, duty = m_duty, power = m_power, pulse = m_pulse, twin = m_double;
  for (auto [id, target, integer] : {std::tuple{kFrequency, &freq, true}, std::tuple{kDutyCycle, &duty, false},
                                     std::tuple{kPower, &power, false}, std::tuple{kPulse, &pulse, true},
                                     std::tuple{kDoubleLaser, &twin, true}}) {
    if (!FiberNumber(texts, id, *target, integer)) {
      if (badField) *badField = id;
      return false;
    }
  }
  m_freq = static_cast<int>(freq), m_duty = duty, m_power = power, m_pulse = static_cast<int>(pulse);
  // Any nonzero number becomes 1, the form that is stored.
  m_double = twin != 0 ? 1 : 0;
  return true;
}

std::string CFiberLaserControl::Form(const char* first, const char* second) const {
  // The second laser's forms when two lasers are in use and head 2 is the current one.
  return m_params.DevicePara.Info.UseDoubleLaser && m_link.CurrentHead() != 1 ? second : first;
}

// Goes to the library. OneKey sends three of its commands through Controller instead.
void CFiberLaserControl::Send(const std::string& command) { m_link.Library(command); }

void CFiberLaserControl::PowerSetting() {
  if (m_power >= 0 && m_power <= 100) {
    // Percent is scaled to 0..255 and rounded up: 50 gives 127.5 and is sent as 128, 100 gives
    // 255, and any power above zero gives at least 1.
    Send(platform::FormatC("%s,%d", Form("FLC PW", "FLC2 PW").c_str(), static_cast<int>(std::ceil(m_power * 2.55))));
    return;
  }
  if (m_power < 0) {
    m_services.Ask(
        FiberWarning(FiberText("功率低于最小值，请使用最小值！", "The power is below the minimum: use the minimum!",
                               "功率低於最小值，請使用最小值！"),
                     FiberText("功率", "Power", "功率")));
    // Out of range, the value is corrected and announced but not sent; the next call sends it. The
    // same holds for the upper limit.
    m_power = 0;
  } else {
    m_services.Ask(
        FiberWarning(FiberText("功率超过最大值，请重使用最大值！", "The power is above the maximum: use the maximum!",
                               "功率超過最大值，請使用最大值！"),
                     FiberText("功率", "Power", "功率")));
    m_power = 100;
  }
}

void CFiberLaserControl::Apply() {
  // Taken before the correction below, so a corrected frequency does not count as valid in this
  // call. With 2500 the user is warned, m_freq becomes 2000, and the SPWM command waits for the
  // next Apply.
  const bool freqOk = m_freq >= 1 && m_freq <= 2000;
  if (m_freq <= 0) {
    m_services.Ask(
        FiberWarning(FiberText("频率低于最小值，请使用最小值！", "The frequency is below the minimum: use the minimum!",
                               "頻率低於最小值，請使用最小值！"),
                     FiberText("频率", "Frequency", "頻率")));
    m_freq = 1;
  } else if (m_freq > 2000) {
    m_services.Ask(
        FiberWarning(FiberText("频率超过最大值，请使用最大值！", "The frequency is above the maximum: use the maximum!",
                               "頻率超過最大值，請使用最大值！"),
                     FiberText("频率", "Frequency", "頻率")));
    m_freq = 2000;
  }
  if (freqOk && m_duty >= 0 && m_duty <= 100) {
    // The field is in kHz and the command takes it times 1000: 20 kHz at 50 % gives "SPWM
    // 20000,50.0000". At the upper limit this is 2000000, well within int.
    Send(platform::FormatC("%s %d,%.4f", Form("SPWM", "SPWM2").c_str(), m_freq * 1000, m_duty));
    m_link.Wait(8);
    PowerSetting();
    return;
  }
  // Reached when the frequency or the duty cycle was out of range, so a valid duty cycle passes
  // both tests unchanged. The power is still handled below.
  if (m_duty < 0) {
    m_services.Ask(FiberWarning(
        FiberText("占空比低于最小值，请使用最小值！", "The duty cycle is below the minimum: use the minimum!",
                  "占空比低於最小值，請使用最小值！"),
        FiberText("占空比", "Duty cycle", "占空比")));
    m_duty = 0;
  } else if (m_duty > 100) {
    m_services.Ask(FiberWarning(
        FiberText("占空比超过最大值，请使用最大值！", "The duty cycle is above the maximum: use the maximum!",
                  "占空比超過最大值，請使用最大值！"),
        FiberText("占空比", "Duty cycle", "占空比")));
    m_duty = 100;
  }
  m_link.Wait(8);
  PowerSetting();
}

// The caption names what the next press will do, so a switch that is on shows the "off" text.
// which must be 0 to 2.
std::string CFiberLaserControl::ToggleCaption(int which) const {
  static const char* const kOn[3] = {"关急停", "关主振荡器", "关激光"};
  static const char* const kOff[3] = {"开急停", "开主振荡器", "开激光"};
  return m_states[which] ? kOn[which] : kOff[which];
}

void CFiberLaserControl::Toggle(int which) {
  static const char* const kFirst[3] = {"FLC ES", "FLC MO", "FLC PA"};
  static const char* const kSecond[3] = {"FLC2 ES", "FLC2 MO", "FLC2 PA"};
  // Flipped before sending, because the command carries the new state: from off, "FLC ES,1" is
  // sent.
  m_states[which] = !m_states[which];
  Send(platform::FormatC("%s,%d", Form(kFirst[which], kSecond[which]).c_str(), m_states[which] ? 1 : 0));
}

void CFiberLaserControl::Initialise() {
  m_power = 0;
  Send(Form("FLC PW,0", "FLC2 PW,0"));
  // The order is PA, then ES, then MO. Presetting true makes Toggle flip to false and send ",0",
  // so each switch gets its off command whatever its state was.
  for (int which : {2, 0, 1}) {
    m_states[which] = true;
    Toggle(which);
  }
  Send(Form("FLC CL", "FLC2 CL"));
}

void CFiberLaserControl::OneKey() {
  // The reverse of the preset in Initialise: from false, Toggle ends at true and sends ",1", even
  // if the switch was already on.
  m_states[0] = false;
  Toggle(0);
  m_link.Wait(20);
  m_states[1] = false;
  Toggle(1);
  m_link.Wait(20);
  m_link.Controller(Form("FLC PW,0", "FLC2 PW,0"));
  m_link.Controller(Form("FLC PA,0", "FLC2 PA,0"));
  // The pulse width is sent here and nowhere else in this class; Apply does not include it.
  m_link.Controller(platform::FormatC("%s,%d", Form("FLC QW", "FLC2 QW").c_str(), m_pulse));
  Apply();
  // Apply already ends with PowerSetting, so a valid power is sent twice. With 120 the first call
  // warns and corrects to 100, and this one sends 255.
  PowerSetting();
  TSettingsNotice done;
  done.text = FiberText("一键设置成功 ！", "One key set-up done!", "一鍵設定成功 ！");
  done.icon = TSettingsNotice::Information;
  m_services.Ask(done);
}

void CFiberLaserControl::Save() {
  TControlParaInfo& c = m_params.ControlPara.Info;
  // The parameters in memory change before the files are written and keep the new values if
  // writing fails.
  c.Power = m_power, c.Freq = m_freq, c.Pulse = m_pulse, c.DutyCycle = m_duty;
  m_params.DevicePara.Info.UseDoubleLaser = m_double;
  TSettingsNotice notice;
  if (m_params.ControlPara.Save()) {
    notice.text = Text(kTextSaveSuccess);
    notice.timeoutMs = 500;
  } else {
    notice.text = Text(kTextControlSaveFailed);
    notice.caption = Text(kTextWarningCaption);
  }
  m_services.Ask(notice);
  // Tried even when the first file failed. Success is silent, so a second notice appears only for
  // a failure and names the file.
  if (!m_params.DevicePara.Save())
    m_services.Ask({SaveFailedText(m_params.DevicePara.Path().filename().string())});
}

// ---- JPT

CJptFiberLaser::CJptFiberLaser(CParaStore& params) : m_params(params) {
  const TControlParaInfo& c = params.ControlPara.Info;
  m_power = c.Power, m_freq = c.Freq, m_pulse = c.Pulse;
  // The index order is power, pulse, frequency, on. Texts, Confirm and the SetControlModes call
  // depend on the same order.
  m_flags[0] = c.ControlPower, m_flags[1] = c.ControlPulse, m_flags[2] = c.ControlFreq, m_flags[3] = c.ControlOn;
}

std::map<int, std::string> CJptFiberLaser::Texts() const {
  using namespace jpt_ids;
  return {{kPower, platform::FormatC("%.3f", m_power)},
          {kFrequency, std::to_string(m_freq)},
          {kPulse, std::to_string(m_pulse)},
          {kControlPower, std::to_string(m_flags[0])},
          {kControlPulse, std::to_string(m_flags[1])},
          {kControlFreq, std::to_string(m_flags[2])},
          {kControlOn, std::to_string(m_flags[3])}};
}

bool CJptFiberLaser::Confirm(const std::map<int, std::string>& texts, XILaser* laser,
                             const TSettingsServices& services) {
  using namespace jpt_ids;
  double power = m_power, freq = m_freq, pulse = m_pulse;
  // FiberNumber writes doubles, so the int flags are copied into doubles and converted back once
  // the whole set has passed.
  double flags[4] = {double(m_flags[0]), double(m_flags[1]), double(m_flags[2]), double(m_flags[3])};
  const std::tuple<int, double*, bool> fields[] = {
      {kPower, &power, false},         {kFrequency, &freq, true},       {kPulse, &pulse, true},
      {kControlPower, &flags[0], true}, {kControlPulse, &flags[1], true}, {kControlFreq, &flags[2], true},
      {kControlOn, &flags[3], true}};
  for (auto [id, target, integer] : fields) {
    // The first bad field ends the call before the settings, the file or the laser are touched.
    if (!FiberNumber(texts, id, *target, integer)) {
      TSettingsNotice n;
      n.text = FiberText("请输入一个数字!", "Please enter a number.", "請輸入一個數字!");
      services.Ask(n);
      return false;
    }
  }
  m_power = power, m_freq = static_cast<int>(freq), m_pulse = static_cast<int>(pulse);
  for (int i = 0; i < 4; ++i) m_flags[i] = flags[i] != 0 ? 1 : 0;
  TControlParaInfo& c = m_params.ControlPara.Info;
  c.Power = m_power, c.Freq = m_freq, c.Pulse = m_pulse;
  c.ControlPower = m_flags[0], c.ControlPulse = m_flags[1], c.ControlFreq = m_flags[2], c.ControlOn = m_flags[3];
  // A failed write is reported but does not stop the call: the laser still gets the values, and
  // the caller sees true.
  if (!m_params.ControlPara.Save()) {
    TSettingsNotice n;
    n.text = Text(kTextControlSaveFailed);
    n.caption = Text(kTextWarningCaption);
    services.Ask(n);
  }
  // Without a laser the values are stored and saved, nothing more.
  if (laser) {
    laser->SetControlModes(m_flags[0], m_flags[1], m_flags[2], m_flags[3]);
    laser->SetPower(m_power);
    laser->SetFrequency(m_freq);  // this laser takes kHz
    laser->SetBurst(m_pulse);     // and its pulse width in ns here
  }
  return true;
}

}  // namespace settings
