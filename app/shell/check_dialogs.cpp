#include "app/shell/check_dialogs.h"

#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/editing/dialogs/sky_spiral_dialogs.h"
#include "app/devices/displacement_sensor.h"
#include "app/executor/cutter.h"
#include "app/process/power_check.h"
#include "app/settings/energy_check_dialog.h"
#include "app/settings/global_para_page.h"
#include "app/settings/power_meter_link.h"
#include "app/settings/settings_services.h"
#include "app/shell/dialog_registry.h"

std::function<QWidget*(QWidget* parent)> GlobalPageFactory(const settings::TSettingsServices& services,
                                                           const editing::TEditingServices& editing,
                                                           std::function<void()> panelSwitchesChanged) {
  settings::TGlobalPageHooks hooks;
  hooks.hasRight = editing.hasRight;
  hooks.jobRunning = editing.jobRunning;
  hooks.openSkyWriting = [editing](QWidget* page) { editing::OpenSkyWritingDialog(page, editing); };
  hooks.openSpiral = [editing](QWidget* page) { editing::OpenSpiralDialog(page, editing); };
  hooks.panelSwitchesChanged = std::move(panelSwitchesChanged);
  return [services, hooks](QWidget* parent) -> QWidget* { return new CGlobalParaPage(services, hooks, parent); };
}

void InstallCheckDialogs(CDialogRegistry& registry, const settings::TSettingsServices& services,
                         std::function<bool(int)> hasRight, const std::filesystem::path& programDir) {
  // The reel window makes it once as its child and shows it again later.
  registry.Register(settings::energy_check_ids::kDialog, [services, hasRight, programDir](QWidget* parent) -> QWidget* {
    DVCutter* cutter = services.cutter;
    auto* dialog = new CRcogniseCheckLaserPower(
        services, hasRight, settings::MakeCutterWorkTableMachine(*cutter),
        [cutter] { return cutter->CurrentPlatform(); }, programDir, parent);
    dialog->setWindowFlag(Qt::Window);
    dialog->setModal(false);
    return dialog;
  });
}

void UninstallCheckDialogs(CDialogRegistry& registry) { registry.Unregister(settings::energy_check_ids::kDialog); }

void InstallPowerCheckReaders(CPowerCheck& check, DVCutter& cutter) {
  // Read through the executor at each reading: its devices are made after the panel.
  check.SetReaders(settings::ExecutorPowerMeter(cutter, 1), settings::ExecutorPowerMeter(cutter, 2), [&cutter] {
    CDisplacementSensorBase* sensor = cutter.DisplacementSensor();
    return sensor ? sensor->ReadHeight() : 0.0;
  });
}
