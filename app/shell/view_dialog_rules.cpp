/*
 * Picks dialog template numbers and the laser dialog from machine settings by fixed rules, reading
 * the settings anew on each call and changing nothing.
 */
#include "app/shell/view_dialog_rules.h"

#include "app/params/para_store.h"

int IoStatusTemplate(const CParaStore& params) {
  const TDeviceParaInfo& device = params.DevicePara.Info;
  switch (device.AxisCtrlMode.Get()) {
    case 2: return (device.DoubleAdgMode || device.DoubleCutContourNewWindow) ? 652 : 565;
    // Without the arm the answer is 437 whatever TeldaVerson holds; the version only chooses
    // between 3340 and 474.
    case 1:
      if (params.GlobalPara.Info.HaveMachanicalArm == 0) return 437;
      return device.TeldaVerson == 1 ? 3340 : 474;
    case 3: return 447;
    case 5: return 460;
    default: return 385;
  }
}

int LayerParaTemplate(const CParaStore& params) { return params.DevicePara.Info.ShowOnlyLayerPara ? 654 : 269; }

int OffsetTemplate(const CParaStore& params) {
  const int type = params.DevicePara.Info.AxisCtrlMode;
  return (type == 2 || type == 3) ? 583 : 228;
}

// The hardware number is tested before the name: 26 with "LASER_FIBER" still gives DeviceSheet.
ELaserDialog LaserControlDialog(int hardwareNumber, const std::string& laserName) {
  if (hardwareNumber == 26 || hardwareNumber == 36) return ELaserDialog::DeviceSheet;
  if (laserName == "LASER_JPT_FIBER") return ELaserDialog::JptFiber;
  if (laserName == "LASER_FIBER") return ELaserDialog::Fiber;
  return ELaserDialog::DeviceSheet;
}
