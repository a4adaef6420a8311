/*
 * Keeps a working copy of the motor parameters and applies the rules for showing, checking, saving
 * and correcting them. The constructor fills the copy from the parameter store, Texts turns it
 * into field texts, and Read takes edited texts back, all or nothing. GetLimit and Calculate
 * change only the copy; Save writes it to the store and the file and sends settings to the
 * hardware. Axes are indexed X, Y, Z, W, X2, Y2 and limits run plus before minus for X to W, so
 * the id arrays, key tables and loops must keep the same order.
 */
#include "app/settings/motor_settings.h"

#include <cmath>
#include <cstdlib>

#include "app/motion/mcc.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/settings/settings_texts.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace settings {
namespace {

using namespace motor_ids;

// Axis order X, Y, Z, W, X2, Y2.
struct TAxisKeys {
  // Pointers to members let one loop index reach an axis's five parameters, as in
  // d.*kAxes[a].scale, in step with the control ids at the same index.
  ParaValue<double> TDeviceParaInfo::*scale;
  ParaText TDeviceParaInfo::*run;
  ParaText TDeviceParaInfo::*manual;
  ParaText TDeviceParaInfo::*home;
  ParaText TDeviceParaInfo::*limit;
};

// The row index must match the id arrays: row 3 is W, whose run speed belongs to control
// kRunSpeeds[3].
const TAxisKeys kAxes[6] = {
    {&TDeviceParaInfo::AXIS_MEASURE_PRECISION_X, &TDeviceParaInfo::MotorSpeedX, &TDeviceParaInfo::MotorManualSpeedX,
     &TDeviceParaInfo::HomeSpeedX, &TDeviceParaInfo::MotorLimitSpeedX},
    {&TDeviceParaInfo::AXIS_MEASURE_PRECISION_Y, &TDeviceParaInfo::MotorSpeedY, &TDeviceParaInfo::MotorManualSpeedY,
     &TDeviceParaInfo::HomeSpeedY, &TDeviceParaInfo::MotorLimitSpeedY},
    {&TDeviceParaInfo::AXIS_MEASURE_PRECISION_Z, &TDeviceParaInfo::MotorSpeedZ, &TDeviceParaInfo::MotorManualSpeedZ,
     &TDeviceParaInfo::HomeSpeedZ, &TDeviceParaInfo::MotorLimitSpeedZ},
    {&TDeviceParaInfo::AXIS_MEASURE_PRECISION_W, &TDeviceParaInfo::MotorSpeedW, &TDeviceParaInfo::MotorManualSpeedW,
     &TDeviceParaInfo::HomeSpeedW, &TDeviceParaInfo::MotorLimitSpeedW},
    {&TDeviceParaInfo::AXIS_MEASURE_PRECISION_X2, &TDeviceParaInfo::MotorSpeedX2, &TDeviceParaInfo::MotorManualSpeedX2,
     &TDeviceParaInfo::HomeSpeedX2, &TDeviceParaInfo::MotorLimitSpeedX2},
    {&TDeviceParaInfo::AXIS_MEASURE_PRECISION_Y2, &TDeviceParaInfo::MotorSpeedY2, &TDeviceParaInfo::MotorManualSpeedY2,
     &TDeviceParaInfo::HomeSpeedY2, &TDeviceParaInfo::MotorLimitSpeedY2},
};

// Even entries are the positive side and odd entries the negative one; Save depends on this when
// it picks 2 * axis and 2 * axis + 1.
ParaValue<int> TDeviceParaInfo::*const kLimitKeys[8] = {
    &TDeviceParaInfo::PosLimitX, &TDeviceParaInfo::NegLimitX, &TDeviceParaInfo::PosLimitY, &TDeviceParaInfo::NegLimitY,
    &TDeviceParaInfo::PosLimitZ, &TDeviceParaInfo::NegLimitZ, &TDeviceParaInfo::PosLimitW, &TDeviceParaInfo::NegLimitW};
ParaValue<int> TDeviceParaInfo::*const kEnableKeys[8] = {
    &TDeviceParaInfo::UseSoftPosLimitX, &TDeviceParaInfo::UseSoftNegLimitX, &TDeviceParaInfo::UseSoftPosLimitY,
    &TDeviceParaInfo::UseSoftNegLimitY, &TDeviceParaInfo::UseSoftPosLimitZ, &TDeviceParaInfo::UseSoftNegLimitZ,
    &TDeviceParaInfo::UseSoftPosLimitW, &TDeviceParaInfo::UseSoftNegLimitW};
ParaValue<int> TDeviceParaInfo::*const kJogKeys[3] = {
    &TDeviceParaInfo::JogDirectReverseX, &TDeviceParaInfo::JogDirectReverseY, &TDeviceParaInfo::JogDirectReverseZ};
// Indexed like the limits. Both sides of an axis send the same query, since the position asked for
// is the same whichever limit it will become.
const char* const kLimitQueries[8] = {"#1P", "#1P", "#2P", "#2P", "#3P", "#3P", "#4P", "#4P"};

// Builds the outcome for a text that is not a number. focus is the id of the refused control, and
// whoever receives the outcome has to show the notice.
TMotorOutcome MotorRefused(int focus) {
  TMotorOutcome out;
  out.ok = false;
  out.focus = focus;
  TSettingsNotice notice;
  notice.text = FieldNotANumberText();
  out.notice = notice;
  return out;
}

}  // namespace

std::string SpeedText(double value) {
  // Printing six decimals first guarantees a point, where the zero stripping stops: 1500 becomes
  // "1500." and then "1500", keeping its own zeros, and 12.5 ends as "12.5".
  std::string text = platform::FormatC("%.6f", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A tiny negative such as -0.0000001 prints as "-0.000000" and is stripped to "-0", which is
  // turned into a plain zero.
  return text == "-0" ? "0" : text;
}

// Takes a snapshot: later changes to the store are not seen here, and edits reach it only through
// Save. The reference is kept, so params must outlive this object.
CMotorSettings::CMotorSettings(CParaStore& params) : m_params(params) {
  const TDeviceParaInfo& d = params.DevicePara.Info;
  for (int a = 0; a < 6; ++a) {
    m_scales[a] = (d.*kAxes[a].scale).Get();
    m_run[a] = (d.*kAxes[a].run).Get();
    m_manual[a] = (d.*kAxes[a].manual).Get();
    m_home[a] = (d.*kAxes[a].home).Get();
    m_limit[a] = (d.*kAxes[a].limit).Get();
  }
  // The speed behind kCcdSpeed lies outside the axis table, so each method that handles it does so
  // separately from the axis loop.
  m_ccd = d.MotorSpeedW2.Get();
  for (int i = 0; i < 8; ++i) {
    m_softLimits[i] = (d.*kLimitKeys[i]).Get();
    m_enables[i] = (d.*kEnableKeys[i]).Get();
  }
  for (int i = 0; i < 3; ++i) m_jog[i] = (d.*kJogKeys[i]).Get();
  m_gantry = d.DragonDoorDoubleDriver, m_master2 = d.MasterAxis2, m_homeType = d.DragonReturnHomeType;
}

std::map<int, std::string> CMotorSettings::Texts() const {
  std::map<int, std::string> t;
  for (int a = 0; a < 6; ++a) {
    // Read takes this text back, so a scale of 1000.12345 is 1000.123 after one round trip through
    // the page.
    t[kScales[a]] = platform::FormatC("%.3f", m_scales[a]);
    t[kRunSpeeds[a]] = m_run[a];
    t[kManualSpeeds[a]] = m_manual[a];
    t[kHomeSpeeds[a]] = m_home[a];
    t[kLimitSpeeds[a]] = m_limit[a];
  }
  t[kCcdSpeed] = m_ccd;
  for (int i = 0; i < 8; ++i) {
    t[kSoftLimits[i]] = std::to_string(m_softLimits[i]);
    t[kEnables[i]] = std::to_string(m_enables[i]);
  }
  for (int i = 0; i < 3; ++i) t[kJogReverse[i]] = std::to_string(m_jog[i]);
  t[kGantry] = std::to_string(m_gantry);
  t[kMasterAxis2] = std::to_string(m_master2);
  // One number feeds two radio buttons; a home type other than 0 or 1 gives "0" for both.
  t[kHomeNotFind] = std::to_string(m_homeType == 0 ? 1 : 0);
  t[kHomeFind] = std::to_string(m_homeType == 1 ? 1 : 0);
  t[kMotorTheory] = platform::FormatC("%.3f", m_theory);
  t[kMotorActual] = platform::FormatC("%.3f", m_actual);
  t[kPullAxis] = std::to_string(m_pullAxis);
  return t;
}

// Parses into a copy and returns at the first refused field, so the members change only after
// every given text has parsed. An id absent from the map is accepted and keeps its current value.
TMotorOutcome CMotorSettings::Read(const std::map<int, std::string>& texts) {
  auto find = [&texts](int id) -> const std::string* {
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : &it->second;
  };
  auto real = [&](int id, double& value) {
    const std::string* t = find(id);
    if (!t) return true;
    double v = 0;
    // A number that parses but is infinite or NaN is refused as well; value is written only after
    // both checks.
    if (!platform::ParseReal(*t, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
  };
  auto integer = [&](int id, int& value) {
    const std::string* t = find(id);
    // Parsing straight into the target is enough here, because the target is a field of copy,
    // which is dropped on a refusal.
    return !t || platform::ParseInt(*t, value);
  };
  // Speeds travel as numbers: a typed text is checked and kept in its formatted form.
  auto speed = [&](int id, std::string& value) {
    const std::string* t = find(id);
    if (!t) return true;
    double v = 0;
    if (!platform::ParseReal(*t, v) || !std::isfinite(v)) return false;
    value = SpeedText(v);
    return true;
  };
  CMotorSettings copy = *this;
  for (int a = 0; a < 6; ++a) {
    if (!real(kScales[a], copy.m_scales[a])) return MotorRefused(kScales[a]);
    if (!speed(kRunSpeeds[a], copy.m_run[a])) return MotorRefused(kRunSpeeds[a]);
    if (!speed(kManualSpeeds[a], copy.m_manual[a])) return MotorRefused(kManualSpeeds[a]);
    if (!speed(kHomeSpeeds[a], copy.m_home[a])) return MotorRefused(kHomeSpeeds[a]);
    if (!speed(kLimitSpeeds[a], copy.m_limit[a])) return MotorRefused(kLimitSpeeds[a]);
  }
  if (!speed(kCcdSpeed, copy.m_ccd)) return MotorRefused(kCcdSpeed);
  for (int i = 0; i < 8; ++i) {
    if (!integer(kSoftLimits[i], copy.m_softLimits[i])) return MotorRefused(kSoftLimits[i]);
    if (!integer(kEnables[i], copy.m_enables[i])) return MotorRefused(kEnables[i]);
  }
  for (int i = 0; i < 3; ++i)
    if (!integer(kJogReverse[i], copy.m_jog[i])) return MotorRefused(kJogReverse[i]);
  for (auto [id, target] : {std::pair{kGantry, &copy.m_gantry}, std::pair{kMasterAxis2, &copy.m_master2},
                            std::pair{kPullAxis, &copy.m_pullAxis}})
    if (!integer(id, *target)) return MotorRefused(id);
  // kHomeFind alone decides: "1" means type 1 and any other text type 0, so kHomeNotFind is not
  // read.
  if (const std::string* t = find(kHomeFind)) copy.m_homeType = *t == "1" ? 1 : 0;
  if (!real(kMotorTheory, copy.m_theory)) return MotorRefused(kMotorTheory);
  if (!real(kMotorActual, copy.m_actual)) return MotorRefused(kMotorActual);
  // Assigned one by one because the reference m_params leaves the class copy-constructible but not
  // assignable. A new member must be added here too, or its edited value is lost.
  m_scales = copy.m_scales, m_run = copy.m_run, m_manual = copy.m_manual, m_home = copy.m_home;
  m_limit = copy.m_limit, m_ccd = copy.m_ccd, m_softLimits = copy.m_softLimits, m_enables = copy.m_enables;
  m_jog = copy.m_jog, m_gantry = copy.m_gantry, m_master2 = copy.m_master2, m_homeType = copy.m_homeType;
  m_theory = copy.m_theory, m_actual = copy.m_actual, m_pullAxis = copy.m_pullAxis;
  return {};
}

// The axis number, counted from 1, leads the variable name: X gives I124 for the manual speed and
// I125 for the home speed, W gives I424 and I425.
std::vector<std::string> CMotorSettings::ControllerLines() const {
  std::vector<std::string> lines;
  const bool telda = m_params.DevicePara.Info.TeldaVerson == 1;
  for (int a = 0; a < 6; ++a) {
    // With TeldaVerson 1 the lines I524 and I624 are left out, while the home speeds below go out
    // for all six axes: 11 lines instead of 13.
    if (telda && a >= 4) continue;
    lines.push_back(platform::FormatC("I%d24=%s", a + 1, m_manual[a].c_str()));
  }
  for (int a = 0; a < 6; ++a) lines.push_back(platform::FormatC("I%d25=%s", a + 1, m_home[a].c_str()));
  lines.push_back("save");
  return lines;
}

// Reads the store, not the working copy, so Save must put the Z scale there first. The jog speed
// and acceleration are not fields of this page.
std::vector<std::string> CMotorSettings::StepperLines() const {
  const TDeviceParaInfo& d = m_params.DevicePara.Info;
  const int acceleration = d.ZJogAcc;
  // One acceleration serves both AC and DE. A speed of 10 gives "VE10.0", and the scale is printed
  // without decimals, so 1600.4 gives "EG1600".
  return {platform::FormatC("VE%.1f", static_cast<double>(d.ZJogSpeed)), platform::FormatC("AC%d", acceleration),
          platform::FormatC("DE%d", acceleration),
          platform::FormatC("EG%.f", static_cast<double>(d.AXIS_MEASURE_PRECISION_Z)), "SA"};
}

TMotorOutcome CMotorSettings::Save(const std::map<int, std::string>& texts, IMotorMachine& machine,
                                   const TSettingsServices& services) {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", Text(kTextSaveMotor).c_str());
  TMotorOutcome out = Read(texts);
  if (!out.ok) {
    // The notice is shown here and then cleared, so the caller still learns which field to focus
    // but does not show the message a second time.
    services.Ask(*out.notice);
    out.notice.reset();
    return out;
  }
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  // This copy has to come before StepperLines and the file save, since both work from the store.
  for (int a = 0; a < 6; ++a) {
    d.*kAxes[a].scale = m_scales[a];
    d.*kAxes[a].run = m_run[a];
    d.*kAxes[a].manual = m_manual[a];
    d.*kAxes[a].home = m_home[a];
    d.*kAxes[a].limit = m_limit[a];
  }
  d.MotorSpeedW2 = m_ccd;
  for (int i = 0; i < 8; ++i) {
    d.*kLimitKeys[i] = m_softLimits[i];
    d.*kEnableKeys[i] = m_enables[i];
  }
  for (int i = 0; i < 3; ++i) d.*kJogKeys[i] = m_jog[i];
  d.DragonDoorDoubleDriver = m_gantry, d.MasterAxis2 = m_master2, d.DragonReturnHomeType = m_homeType;

  if (m_params.DeviceFactoryPara.HardwareNumber == 4 && machine.HasStepper())
    for (const std::string& line : StepperLines()) machine.StepperLine(line);
  // Replies are ignored, so a line that fails changes neither the notice nor the outcome.
  for (const std::string& line : ControllerLines()) machine.Query(line);

  TSettingsNotice notice;
  // A failed file save changes only the notice: the controller lines have already gone out,
  // ConfigureAxes still runs and the outcome stays ok.
  if (m_params.DevicePara.Save()) {
    notice.text = Text(kTextSaveSuccess);
    notice.timeoutMs = 500;
  } else {
    notice.text = SaveFailedText(m_params.DevicePara.Path().filename().string());
  }
  services.Ask(notice);

  TTestMccPara para;
  for (int a = 0; a < 6; ++a) para.scales[a] = m_scales[a];
  // Limits exist for the first four axes only, while all six scales are passed. For Y, axis 1, the
  // maximum comes from index 2 (Y+) and the minimum from index 3 (Y-).
  for (int axis = 0; axis < 4; ++axis) {
    para.limits[axis].maximum = m_softLimits[2 * axis];
    para.limits[axis].minimum = m_softLimits[2 * axis + 1];
    para.limitEnables[axis].maximum = m_enables[2 * axis];
    para.limitEnables[axis].minimum = m_enables[2 * axis + 1];
  }
  machine.ConfigureAxes(para);
  return out;
}

void CMotorSettings::GetLimit(int index, IMotorMachine& machine) {
  if (index < 0 || index > 7) return;
  // atoi takes the leading integer: "1234.56" gives 1234, and an empty or non-numeric reply gives
  // 0.
  m_softLimits[index] = std::atoi(machine.Query(kLimitQueries[index]).c_str());
}

std::vector<std::string> CMotorSettings::PullAxisItems() const {
  const int mode = m_params.DevicePara.Info.AxisCtrlMode;
  // The pull axes are named alike in both Chinese interfaces.
  const int language = m_params.Settings.Info.Language;
  const bool chinese = language == 1 || language == 2;
  // The order is significant: Calculate takes entry 0 of this mode as the Z scale and entry 1 as
  // W. The single entry of mode 3 stands for W.
  if (mode == 2) return chinese ? std::vector<std::string>{"拉料1", "拉料2"} : std::vector<std::string>{"Pull 1", "Pull 2"};
  if (mode == 3) return {chinese ? "拉料W" : "Pull W"};
  return {};
}

TMotorOutcome CMotorSettings::Calculate(const std::map<int, std::string>& texts, const TSettingsServices& services) {
  // Takes all fields of the page into the working copy first, so edits elsewhere on the page are
  // kept even when the question is answered with no.
  TMotorOutcome out = Read(texts);
  if (!out.ok) return out;
  // A value near zero means there is nothing to calculate, so no question is asked; the check also
  // keeps a zero divisor out of the formula below.
  if (std::fabs(m_theory) < 1e-6 || std::fabs(m_actual) < 1e-6) return out;
  TSettingsNotice question;
  question.text = Text(kTextCalculateQuestion);
  question.yesNo = true;
  if (services.Ask(question) != kAnswerYes) return out;
  const int mode = m_params.DevicePara.Info.AxisCtrlMode;
  // Stays -1 when the chosen index is neither 0 nor 1, and then no scale is changed.
  int axis = -1;  // index into the scales: Z is 2, W is 3
  if (m_pullAxis == 0) axis = mode == 2 ? 2 : 3;
  else if (m_pullAxis == 1) axis = 3;
  if (axis >= 0) {
    // With scale 1000, theory 100 and actual 98 this gives 1020.408, which the two-decimal text
    // turns into 1020.41.
    const double scale = m_scales[axis] * m_theory / m_actual;
    m_scales[axis] = platform::ParseRealPrefix(platform::FormatC("%.2f", scale));
  }
  // Cleared so that a second press does not apply the same correction again: with zeros the next
  // call returns before the question.
  m_theory = 0;
  m_actual = 0;
  return out;
}

}  // namespace settings
