/*
 * Turns the meter settings into a callable that returns the reading, or into an empty one with a
 * message in error. The executor's first meter goes before the mode in the settings; without it,
 * mode 1 ends in an analog input and the serial modes in a meter owned by the callable itself. The
 * readers over the executor hold the cutter by reference, so it must outlive them.
 */
#include "app/settings/power_meter_link.h"

#include <memory>

#include "app/devices/power_check.h"
#include "app/executor/cutter.h"
#include "app/params/para_store.h"
#include "app/res/string_table.h"

namespace {

// The notification code of the first meter's link.
constexpr uint32_t kMeterMessage = 207;

// Mode 1 falls to the default and gives null here; OpenPowerMeter deals with it before it asks for
// a serial meter.
std::unique_ptr<CPowerCheckBase> SerialMeter(int mode) {
  switch (mode) {
    case 0: return std::make_unique<CPowerCheckRS232>();
    case 2: return std::make_unique<CPowerCheckCaiHuang>();
    case 3: return std::make_unique<CPowerCheckHuayi>();
    case 4: return std::make_unique<CPowerCheckPCPlug>();
    default: return nullptr;
  }
}

}  // namespace

namespace settings {

std::function<double()> ExecutorPowerMeter(DVCutter& cutter, int which) {
  return [&cutter, which] {
    CPowerCheckBase* meter = cutter.PowerMeter(which);
    return meter ? meter->ReadPower() : 0.0;
  };
}

static std::string MeterLinkFailedText() {
  return res::SelectLangText(res::InterfaceLanguage(), "功率计连接失败！", "The power meter cannot be connected!",
                             "功率計連線失敗！");
}

std::function<double()> OpenPowerMeter(CParaStore& params, DVCutter& cutter, std::string* error) {
  const int mode = params.GlobalPara.Info.NewPowerCheckMode;
  if (CPowerCheckBase* meter = cutter.PowerMeter(1)) {
    // The controller's meter has no link of its own.
    if (mode != 1 && !meter->Link().IsOpened()) {
      if (error) *error = MeterLinkFailedText();
      return {};
    }
    return ExecutorPowerMeter(cutter, 1);
  }
  if (mode == 1) {
    if (!cutter.Mcc()) {
      if (error) *error = MeterLinkFailedText();
      return {};
    }
    return [&cutter] { return cutter.ReadAnalogInput(1); };
  }
  std::shared_ptr<CPowerCheckBase> meter = SerialMeter(mode);
  if (!meter) {
    if (error) *error = MeterLinkFailedText();
    return {};
  }
  const TDeviceParaInfo& d = params.DevicePara.Info;
  if (!meter->Open(d.PowerCheckPort, d.PowerCheckSerial.Get(), kMeterMessage)) {
    if (error) *error = MeterLinkFailedText();
    return {};
  }
  // The last copy of the reader closes the link.
  std::shared_ptr<CPowerCheckBase> closing(meter.get(), [meter](CPowerCheckBase* m) { m->Close(); });
  // The reader owns the meter through closing, whose deleter keeps meter alive: Close() runs
  // first, and the object is destroyed after it.
  return [closing] { return closing->ReadPower(); };
}

}  // namespace settings
