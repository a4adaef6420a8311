#pragma once
// The program's side of the global parameter page and of the machine check windows:
// the page as the layer window's first tab over the program's rights, run state,
// sky-writing and spiral windows and process panel; the mark-point energy check (626)
// in the dialog registry; the executor's power meters and displacement sensor as the
// readers of the panel's power check.

#include <filesystem>
#include <functional>

#include <QWidget>

class CDialogRegistry;
class CMainFrame;
class CProductionModes;
class CPowerCheck;
class DVCutter;

namespace editing {
struct TEditingServices;
}
namespace settings {
struct TSettingsServices;
}

/// The factory of the layer window's global tab. The page opens the sky-writing and
/// spiral windows with the given editing services; after a save, panelSwitchesChanged
/// lets the process panel show the two switches it shares with the page.
std::function<QWidget*(QWidget* parent)> GlobalPageFactory(const settings::TSettingsServices& services,
                                                           const editing::TEditingServices& editing,
                                                           std::function<void()> panelSwitchesChanged);

/// Registers the check windows that other windows open by template (626, opened by the
/// reel parameter window's button 2529); hasRight decides who may unlock them.
void InstallCheckDialogs(CDialogRegistry& registry, const settings::TSettingsServices& services,
                         std::function<bool(int right)> hasRight, const std::filesystem::path& programDir);
void UninstallCheckDialogs(CDialogRegistry& registry);

/// The cut test (260, ribbon 394): it drives the frame's process panel as the operator
/// would (repeat command, Stop, the cycle-finished flag). While its window is shown,
/// the panel's start (and the hardware start) starts the test's run instead of a cycle.
void InstallCutTest(CDialogRegistry& registry, const settings::TSettingsServices& services, CMainFrame& frame,
                    CProductionModes* modes);

/// The panel's power check reads the executor's first and second power meter and its
/// displacement sensor (a device the machine does not have reads 0).
void InstallPowerCheckReaders(CPowerCheck& check, DVCutter& cutter);
