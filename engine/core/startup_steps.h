#pragma once
// The engine's start-up and shutdown as a list of steps in fixed slots. Each
// subsystem adds its own steps (fonts, raster libraries, the key map, plug-ins...)
// from the library's entry, and the interface runs a stage's slots in their order,
// so a subsystem below the interface joins start-up without the interface
// including it. A slot with no step is skipped.

#include <string>

namespace gx {

/// The four stages: library load, the first gxInitialize, the gxUninitialize that
/// ends the last initialisation with saving asked, and library unload.
enum class StartupStage { kLoad, kInitialize, kSave, kUnload };

/// Slots in the order their stage runs them. The value's hundreds give the stage.
enum class StartupSlot : int {
  // Library load.
  kLoadFolders = 100,          // file names, version, help file, folders
  kLoadEntityKinds = 105,      // entity factories the drawing reader needs
  kLoadRasterLibraries = 110,  // image codecs and the wavelet decoder
  kLoadResources = 120,        // cursors, TIN palette, dialog icons
  kLoadLists = 130,            // scratch polyline, recent-files list, barcode names
  kLoadListeners = 140,        // table-change listener

  // First gxInitialize.
  kInitPointsFolder = 200,
  kInitSettings = 205,
  kInitKeyMap = 210,
  kInitBuiltInFonts = 220,
  kInitFontRegistry = 230,
  kInitFontReplacements = 240,
  kInitPlugins = 250,
  kInitFileFilters = 260,
  kInitStrings = 270,
  kInitPrinter = 280,
  kInitRecentExtensions = 290,
  kInitClearRegister = 300,
  kInitRecentFiles = 310,

  // Last gxUninitialize, when saving is asked and the Config folder is writable.
  kSaveFontReplacements = 400,
  kSaveSettings = 410,
  kSavePluginList = 420,
  kSaveRecentFiles = 430,

  // Library unload.
  kUnloadResources = 500,
  kUnloadLists = 510,
  kUnloadRasterLibraries = 520,
};

/// What a step may need of the library: its folders and base name.
struct StartupContext {
  std::u16string programFolder;
  std::u16string fontsFolder;
  std::u16string configFolder;
  /// "Vextral": the configuration files are this name with .cfg, .mru, .fmp, .plc.
  std::u16string baseName;

  /// A file of the Config folder named base name + extension (".fmp").
  std::u16string ConfigFile(std::u16string_view extension) const;
};

using StartupStep = void (*)(const StartupContext& context);

/// The stage a slot belongs to.
StartupStage StageOf(StartupSlot slot);

/// Adds a step to a slot; steps of one slot run in the order they were added. Adding
/// the same step to the same slot again changes nothing.
void AddStartupStep(StartupSlot slot, StartupStep step);
/// Runs every step of the stage, slot by slot.
void RunStartupStage(StartupStage stage, const StartupContext& context);
/// Number of steps in a slot.
int StartupStepCount(StartupSlot slot);
/// Forgets every step (tests).
void ClearStartupSteps();

}  // namespace gx
