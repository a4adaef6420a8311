#include "app/shell/check_dialogs.h"

#include "app/editing/dialogs/editing_dialog_services.h"
#include "app/editing/dialogs/sky_spiral_dialogs.h"
#include "app/settings/global_para_page.h"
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

void InstallCheckDialogs(CDialogRegistry&, const settings::TSettingsServices&, std::function<bool(int)>) {}

void UninstallCheckDialogs(CDialogRegistry&) {}

void InstallPowerCheckReaders(CPowerCheck&, DVCutter&) {}
