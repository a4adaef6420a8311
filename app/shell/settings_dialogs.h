#pragma once
// Installs the factories of the settings windows (device settings sheet) in the
// dialog registry, on the program's parameters, executor and operator boxes.

#include <filesystem>

class CDialogRegistry;
class CParaStore;
class DVCutter;
class IPromptService;

namespace settings {
struct TSettingsServices;
}

/// The settings windows' services on the program's parameters, executor and boxes.
settings::TSettingsServices ProgramSettingsServices(CParaStore& params, DVCutter& cutter, IPromptService& prompts,
                                                    const std::filesystem::path& programDir);

/// Registers the settings windows' templates; the program calls it once at start-up.
void InstallSettingsDialogs(CDialogRegistry& registry, CParaStore& params, DVCutter& cutter,
                            IPromptService& prompts, const std::filesystem::path& programDir);
/// Removes them again (the program's end: they refer to its parameters and executor).
void UninstallSettingsDialogs(CDialogRegistry& registry);
