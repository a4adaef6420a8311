#pragma once
// Installs the factories of the settings windows (device settings sheet) in the
// dialog registry, on the program's parameters, executor and operator boxes.

#include <filesystem>
#include <functional>

class CDialogRegistry;
class CParaStore;
class DVCutter;
class IPromptService;

namespace settings {
class CDevicePages;
struct TSettingsServices;
}

/// The settings windows' services on the program's parameters, executor and boxes.
settings::TSettingsServices ProgramSettingsServices(CParaStore& params, DVCutter& cutter, IPromptService& prompts,
                                                    const std::filesystem::path& programDir);

/// Registers the settings windows' templates; the program calls it once at start-up.
/// pages (the view's) receives the device sheet's pages when the sheet is made;
/// showWorkRange redraws the platform's working range after the platform page saved.
void InstallSettingsDialogs(CDialogRegistry& registry, CParaStore& params, DVCutter& cutter,
                            IPromptService& prompts, const std::filesystem::path& programDir,
                            settings::CDevicePages* pages = nullptr, std::function<void()> showWorkRange = {},
                            std::function<bool(int axis)> takeMotorAlarm = {},
                            std::function<void(double mm)> showBoardThickness = {});
/// Removes them again (the program's end: they refer to its parameters and executor).
void UninstallSettingsDialogs(CDialogRegistry& registry);
