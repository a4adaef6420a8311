/*
 * Holds the laser connection settings between the parameter store and the page and decides which
 * typed values are acceptable. The constructor copies the stored values into members, Texts turns
 * them into control texts, and Read checks edited texts and takes them over all together or not at
 * all. SelectType does the same after fitting the serial text to the new type. Only Save writes to
 * the store and its files, so up to then changes live in this object alone.
 */
#include "app/settings/laser_settings.h"

#include <cmath>

#include "app/params/para_store.h"
#include "app/res/string_table.h"
#include "app/settings/settings_texts.h"
#include "app/shell/core/logger.h"
#include "platform/core/text.h"

namespace settings {
namespace {

using namespace laser_page_ids;

// A list position and its hardware number differ by this offset: position 0 is number 19, and the
// 31 entries cover 19 to 49.
constexpr int kFirstNumber = 19;
constexpr int kTypeCount = 31;
// This is position 24 in the list, the entry captioned 25. Its serial text holds a network address
// instead of port parameters.
constexpr int kNetworkLaser = 43;
// LaserCommPara is a 20-byte field: 19 characters and the terminator.
constexpr size_t kCommParaMax = 19;

struct TLaserTypeText {
  const char* chinese;
  const char* traditional;
  const char* english;
};

// The order is part of the stored data, because an entry's index plus 19 is saved as the hardware
// number. Inserting or reordering entries would give saved numbers another meaning, so new ones
// belong at the end. kTypeCount must grow with them: a count above the number of entries leaves
// null pointers, from which no string may be built.
constexpr TLaserTypeText kLaserTypes[kTypeCount] = {
    {"01、光波纳秒激光器", "01、光波奈秒雷射器", "01、Opt nanosecond laser"},
    {"02、SP激光器", "02、SP雷射器", "02、SP laser"},
    {"03、英谷 Pluse355激光器", "03、英谷 Pluse355雷射器", "03、Ingu Pluse355 laser"},
    {"04、光纤激光器", "04、光纖雷射器", "04、Fiber laser"},
    {"05、华日Q352激光器", "05、華日Q352雷射器", "05、Huari Q352 laser"},
    {"06、华日POPLAR355激光器", "06、華日POPLAR355雷射器", "06、Huari POPLAR355 laser"},
    {"07、华日35512激光器", "07、華日35512雷射器", "07、Huari 35512 laser"},
    {"08、英谷GRACE355激光器(一体化机)", "08、英谷GRACE355雷射器(一體化機)", "08、Ingu GRACE355 laser"},
    {"09、PI激光器", "09、PI雷射器", "09、PI laser"},
    {"10、JPT激光器", "10、JPT雷射器", "10、JPT laser"},
    {"11、EDGEWAVE SN_0910激光器", "11、EDGEWAVE SN_0910雷射器", "11、EDGEWAVE SN_0910 laser"},
    {"12、EDGEWAVE BX皮秒激光器", "12、EDGEWAVE BX皮秒雷射器", "12、EDGEWAVE BX laser"},
    {"13、无需串口控制激光器", "13、無需串列埠控制雷射器", "13、Laser control without serial port"},
    {"14、华快皮秒激光器", "14、華快皮秒雷射器", "14、Huakuai picosecondlaser"},
    {"15、光波皮秒激光器", "15、光波皮秒雷射器", "15、Opt picosecond laser"},
    {"16、JPT_SEAL355激光器", "16、JPT_SEAL355雷射器", "16、JPT_SEAL355 laser"},
    {"17、HAIMUXING激光器", "17、HAIMUXING雷射器", "17、HAIMUXING laser"},
    {"18、英谷皮秒激光器", "18、英谷 皮秒雷射器", "18、Ingu picosecond laser"},
    {"19、Guoao激光器", "19、Guoao雷射器", "19、Guoao laser"},
    {"20、国神激光器", "20、國神雷射器", "20、Guoshen laser"},
    {"21、卓镭激光器", "21、卓鐳雷射器", "21、Zhuolei laser"},
    {"22、华日OLIVE_35510激光器", "22、華日OLIVE_35510雷射器", "22、Huari OLIVE_35510 laser"},
    {"23、贝林激光器", "23、貝林雷射器", "23、Belin laser"},
    {"24、罗根激光器", "24、羅根雷射器", "24、Luo gen laser"},
    {"25、贝林Telent控制激光器", "25、貝林Telent控制雷射器", "25、Belin Telent laser"},
    {"26、CO2激光器", "26、CO2雷射器", "26、CO2 laser"},
    {"27、凯普林激光器", "27、凱普林雷射器", "27、Inspire the world laser"},
    {"28、盛镭皮秒激光器", "28、盛鐳皮秒雷射器", "28、Sheng lei picosecond laser"},
    {"29、海目星皮秒激光器", "29、海目星皮秒雷射器", "29、Haimuxing picosecond laser"},
    {"30、光至纳米激光器", "30、光至奈米雷射器", "30、Guangzhi nanometre lasers"},
    {"31、大族皮秒激光器", "31、大族皮秒雷射器", "31、Dazu picosecond laser"},
};

// Builds a failed outcome that carries both the id of the offending control and a notice. Save
// relies on the notice being present whenever Read fails.
TLaserOutcome Refuse(int focus, std::string text) {
  TLaserOutcome out;
  out.ok = false;
  out.focus = focus;
  TSettingsNotice notice;
  notice.text = std::move(text);
  out.notice = notice;
  return out;
}

}  // namespace

// Language 1 gives the first column and 2 the traditional one; any other value falls back to
// English.
std::vector<std::string> CLaserSettings::LaserTypeTexts(int language) {
  std::vector<std::string> texts;
  for (const TLaserTypeText& t : kLaserTypes) texts.push_back(language == 1 ? t.chinese : language == 2 ? t.traditional : t.english);
  return texts;
}

// Fits the serial text to the kind of laser and leaves a suitable one alone. For number 43 a text
// without the link-local prefix becomes the network address, so "115200,N,8,1" is replaced. For
// other numbers only a text that starts with that prefix is replaced, by "9600,N,8,1"; anything
// else is kept, even when empty.
std::string CLaserSettings::SerialDefault(int hardwareNumber, const std::string& text) {
  if (hardwareNumber == kNetworkLaser) {
    return text.find("169.254") == std::string::npos ? kNetworkLaserAddress : text;
  }
  return text.rfind("169.254", 0) == 0 ? "9600,N,8,1" : text;
}

CLaserSettings::CLaserSettings(CParaStore& params, bool laserPartActive) : m_params(params), m_active(laserPartActive) {
  const TDeviceParaInfo& d = params.DevicePara.Info;
  m_number = params.DeviceFactoryPara.HardwareNumber;
  // The serial text is adjusted while loading, so the page can show a text that differs from the
  // stored one until Save writes it.
  m_commPara = SerialDefault(m_number, d.LaserCommPara.Get());
  m_port = d.LaserPort, m_port2 = d.LaserPort2, m_interfaceMode = d.InterfaceMode;
  m_doubleLaser = d.UseDoubleLaser, m_temperature = d.LDTemperature;
  m_current = d.LaserIS, m_amp1 = d.LaserIS2, m_amp2 = d.LaserIS3;
  m_standBy = d.StandByCurrent, m_currentCtrlMode = d.CurrentCtrlMode, m_waveForm = d.WaveForm;
  m_autoRed = d.AutoRedLaser, m_pwmPort = d.PwmPort;
}

std::map<int, std::string> CLaserSettings::Texts() const {
  // A hardware number outside the list gives position -1, meaning no selection: 27 becomes 8,
  // while 60 becomes -1.
  const int position = m_number >= kFirstNumber && m_number < kFirstNumber + kTypeCount ? m_number - kFirstNumber : -1;
  // Every id is returned, even those the current template has no control for. The real values are
  // shown with three decimals, and Save reads the shown text back, so a stored 1.23456 is saved as
  // 1.235 even if nobody edits it.
  return {{kLaserType, std::to_string(position)},
          {kCommPara, m_commPara},
          {kPort, std::to_string(m_port)},
          {kPort2, std::to_string(m_port2)},
          {kInterfaceMode, std::to_string(m_interfaceMode)},
          {kDoubleLaser, std::to_string(m_doubleLaser)},
          {kCurrent, platform::FormatC("%.3f", m_current)},
          {kTemperature, std::to_string(m_temperature)},
          {kAmp1, platform::FormatC("%.3f", m_amp1)},
          {kAmp2, platform::FormatC("%.3f", m_amp2)}};
}

// Values are parsed into locals that start from the current members, and the members are assigned
// only after the last check. A refusal therefore changes nothing, and an id missing from the map
// keeps its value.
TLaserOutcome CLaserSettings::Read(const std::map<int, std::string>& texts) {
  auto text = [&texts](int id) -> const std::string* {
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : &it->second;
  };
  const std::string notNumber =
      res::SelectLangText(res::InterfaceLanguage(), "请输入一个数字!", "Please enter a number.", "請輸入一個數字!");
  int number = m_number, port = m_port, port2 = m_port2, mode = m_interfaceMode, twin = m_doubleLaser;
  int temperature = m_temperature;
  double current = m_current, amp1 = m_amp1, amp2 = m_amp2;
  std::string comm = m_commPara;
  if (const std::string* t = text(kLaserType)) {
    int position = 0;
    if (!platform::ParseInt(*t, position)) return Refuse(kLaserType, notNumber);
    // A position outside the list, such as the -1 of an empty selection, is not an error; the
    // current hardware number is kept, so an unlisted laser survives a save.
    if (position >= 0 && position < kTypeCount) number = position + kFirstNumber;
  }
  std::vector<std::pair<int, int*>> ints = {{kPort, &port}, {kInterfaceMode, &mode}, {kTemperature, &temperature}};
  // The second port and the double laser switch have controls only with the laser part, so
  // otherwise their texts are ignored.
  if (m_active) {
    ints.push_back({kPort2, &port2});
    ints.push_back({kDoubleLaser, &twin});
  }
  for (auto [id, target] : ints)
    if (const std::string* t = text(id); t && !platform::ParseInt(*t, *target)) return Refuse(id, notNumber);
  // The finite check also turns away infinity and not-a-number, should the parser accept them.
  for (auto [id, target] : {std::pair{kCurrent, &current}, std::pair{kAmp1, &amp1}, std::pair{kAmp2, &amp2}})
    if (const std::string* t = text(id); t && (!platform::ParseReal(*t, *target) || !std::isfinite(*target)))
      return Refuse(id, notNumber);
  if (const std::string* t = text(kCommPara)) comm = *t;
  const int language = res::InterfaceLanguage();
  // Both limits are allowed: 0 and 100 pass, 120 is refused.
  if (temperature < 0 || temperature > 100)
    return Refuse(kTemperature, res::SelectLangText(language, "请输入 0 到 100 之间的整数。",
                                                    "Enter an integer between 0 and 100.", "請輸入 0 到 100 之間的整數。"));
  // An interface mode list without a selection reports -1 and is refused here, unlike the laser
  // type.
  if (mode < 0 || mode > 1)
    return Refuse(kInterfaceMode, res::SelectLangText(language, "请输入 0 到 1 之间的整数。",
                                                      "Enter an integer between 0 and 1.", "請輸入 0 到 1 之間的整數。"));
  // The field holds 19 characters; a longer text would be cut into another setting.
  if (comm.size() > kCommParaMax)
    return Refuse(kCommPara, res::SelectLangText(language, "串口参数不能超过19个字符!",
                                                 "The serial settings may have at most 19 characters.",
                                                 "串列埠參數不能超過19個字元!"));
  // From here on nothing can fail, so the members change together. Any nonzero double laser value
  // is stored as 1.
  m_number = number, m_port = port, m_port2 = port2, m_interfaceMode = mode, m_doubleLaser = twin ? 1 : 0;
  m_temperature = temperature, m_current = current, m_amp1 = amp1, m_amp2 = amp2, m_commPara = comm;
  return {};
}

// Works on a copy of the texts and changes nothing in the store. Choosing position 24 gives number
// 43, so an unsuitable serial text is exchanged for the network address, even one over 19
// characters that Read would refuse. A type text that is not a listed position is left for Read to
// judge.
TLaserOutcome CLaserSettings::SelectType(const std::map<int, std::string>& texts) {
  std::map<int, std::string> typed = texts;
  // The new type decides the serial default before the length check.
  if (auto it = typed.find(kLaserType); it != typed.end()) {
    int position = -1;
    if (platform::ParseInt(it->second, position) && position >= 0 && position < kTypeCount)
      typed[kCommPara] = SerialDefault(position + kFirstNumber, typed.count(kCommPara) ? typed[kCommPara] : m_commPara);
  }
  return Read(typed);
}

// Changes the members only; Save has to follow to make the values permanent. The type, serial
// text, second port, double laser switch and amplifier values keep their state. The PWM port,
// standby current, current control mode, waveform and red laser switch have no text in Texts, so
// Read does not alter them.
void CLaserSettings::Defaults() {
  m_port = 1, m_current = 31, m_pwmPort = 0, m_standBy = 0, m_temperature = 30, m_interfaceMode = 1;
  m_currentCtrlMode = 1, m_waveForm = 0, m_autoRed = 1;
}

TLaserOutcome CLaserSettings::Save(const std::map<int, std::string>& texts, const TSettingsServices& services) {
  CLogger::GetInstance()->WriteLine(CLogger::INFO, "%s", Text(kTextSaveLaser).c_str());
  TLaserOutcome out = Read(texts);
  if (!out.ok) {
    // The refusal is shown here and then removed from the outcome, so that the caller, who still
    // gets the control to focus, does not show it twice.
    services.Ask(*out.notice);
    out.notice.reset();
    return out;
  }
  // The store in memory takes the new values before either file is written, so it keeps them even
  // when a file cannot be saved.
  TDeviceParaInfo& d = m_params.DevicePara.Info;
  d.LaserPort = m_port, d.LaserPort2 = m_port2, d.LaserIS = m_current, d.LaserIS2 = m_amp1, d.LaserIS3 = m_amp2;
  d.PwmPort = m_pwmPort, d.StandByCurrent = m_standBy, d.LDTemperature = m_temperature;
  d.InterfaceMode = m_interfaceMode, d.CurrentCtrlMode = m_currentCtrlMode, d.WaveForm = m_waveForm;
  d.AutoRedLaser = m_autoRed, d.UseDoubleLaser = m_doubleLaser, d.LaserCommPara = m_commPara;
  m_params.DeviceFactoryPara.HardwareNumber = m_number;
  // The hardware number and the remaining settings live in two separate files. Both are written
  // before any result is examined, so a failure of the first does not stop the second, and each
  // failure gets its own message.
  const bool hwSaved = m_params.DeviceFactoryPara.Save() != 0;
  const bool devSaved = m_params.DevicePara.Save() != 0;
  if (!hwSaved) services.Ask({SaveFailedText(m_params.DeviceFactoryPara.Path().filename().string())});
  if (!devSaved) services.Ask({SaveFailedText(m_params.DevicePara.Path().filename().string())});
  if (devSaved && hwSaved) {
    TSettingsNotice notice;
    notice.text = Text(kTextSaveSuccess);
    notice.timeoutMs = 500;
    services.Ask(notice);
  }
  // The outcome reports only whether the texts were accepted; it stays ok when writing a file
  // failed.
  return out;
}

}  // namespace settings
