#include "engine/api/library_startup.h"

#include <vector>

#include "engine/api/camera_library.h"
#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/library_settings.h"
#include "engine/api/plugin_host.h"
#include "engine/api/prop_register.h"
#include "engine/api/recent_files.h"
#include "engine/api/settings_file.h"
#include "engine/api/string_table.h"
#include "engine/api/vextral64.h"
#include "engine/api/xdata_stream.h"
#include "engine/database/drawing.h"
#include "engine/database/style_tables.h"
#include "engine/entities/line.h"

namespace gx {
namespace {

std::int64_t g_initCount = 0;

// ---- Hooks into the layers below ---------------------------------------------------------

// Lines borrow their arrowheads from a dimension style.
bool DimStyleArrow(const GxDbDimStyle& style, int which, const CGePoint& tip, double angle,
                   std::vector<CGePoint>& points, bool& filled) {
  // The largest outline (two circles) has 34 points.
  CGePoint outline[64];
  int count = 0;
  if (!style.GetArrowShape(which, tip, angle, outline, count, filled) || count <= 0) return false;
  points.assign(outline, outline + std::min(count, 64));
  return true;
}

// ---- The interface's own steps ------------------------------------------------------------

void PointsFolder(const StartupContext& c) { Library().pointsFolder = c.programFolder; }

void ReadSettings(const StartupContext& c) { LoadSettingsFile(c.ConfigFile(u".cfg")); }

void ScanPlugins(const StartupContext& c) {
  // The scan runs once for the process; the records stay to the end.
  if (PluginHost().Records().empty()) PluginHost().LoadPlugins(c.programFolder, c.configFolder);
}

void FileFilters(const StartupContext&) { PluginHost().BuildDrawingFileFilter(); }

void FillDefaultStrings(const StartupContext&) { InitDefaultStrings(); }

void RecentExtensions(const StartupContext&) {
  RecentFiles().EnableFileExt(nullptr);
  for (const GxFileFilter& f : PluginHost().OpenFilters()) RecentFiles().EnableFileExt(f.extension.c_str());
}

void ClearRegister(const StartupContext&) { PropRegister().Clear(); }

void ReadRecentFiles(const StartupContext& c) { RecentFiles().Load(c.ConfigFile(u".mru")); }

void WriteSettings(const StartupContext& c) { SaveSettingsFile(c.ConfigFile(u".cfg")); }

void WritePluginList(const StartupContext& c) { PluginHost().SavePluginList(c.ConfigFile(u".plc")); }

void WriteRecentFiles(const StartupContext&) { RecentFiles().Save(); }

void XDataStreamProps(const StartupContext&) { InstallXDataStreamProps(); }

// A camera left connected is let go before the engine goes.
void CloseCameraLibrary(const StartupContext&) { GxCameraLibrary::Get().Close(); }

}  // namespace

void RegisterInterfaceStartup() {
  RegisterArrowShapeBuilder(&DimStyleArrow);
  RegisterForeignFileHandler(&PluginFileHandler);

  AddStartupStep(StartupSlot::kInitPointsFolder, &PointsFolder);
  AddStartupStep(StartupSlot::kInitSettings, &ReadSettings);
  AddStartupStep(StartupSlot::kInitPlugins, &ScanPlugins);
  AddStartupStep(StartupSlot::kInitFileFilters, &FileFilters);
  AddStartupStep(StartupSlot::kInitStrings, &FillDefaultStrings);
  AddStartupStep(StartupSlot::kInitRecentExtensions, &RecentExtensions);
  AddStartupStep(StartupSlot::kInitClearRegister, &ClearRegister);
  AddStartupStep(StartupSlot::kInitRecentFiles, &ReadRecentFiles);
  AddStartupStep(StartupSlot::kSaveSettings, &WriteSettings);
  AddStartupStep(StartupSlot::kSavePluginList, &WritePluginList);
  AddStartupStep(StartupSlot::kSaveRecentFiles, &WriteRecentFiles);
  AddStartupStep(StartupSlot::kLoadListeners, &XDataStreamProps);
  AddStartupStep(StartupSlot::kUnloadResources, &CloseCameraLibrary);
}

StartupContext CurrentStartupContext() {
  const LibrarySettings& s = Library();
  StartupContext c;
  c.programFolder = s.programFolder;
  c.fontsFolder = s.fontsFolder;
  c.configFolder = s.configFolder;
  c.baseName = s.baseName;
  return c;
}

void LibraryLoad(const std::u16string& programFolder) {
  ResetLibrarySettings(programFolder);
  RecentFiles().Clear();
  RunStartupStage(StartupStage::kLoad, CurrentStartupContext());
}

void LibraryUnload() { RunStartupStage(StartupStage::kUnload, CurrentStartupContext()); }

std::int64_t InitializationCount() { return g_initCount; }

void ResetInitializationCount() { g_initCount = 0; }

}  // namespace gx

GX_API int gxInitialize(void) try {
  GX_ENTRY_GUARD();
  if (++gx::g_initCount > 1) return 0;
  gx::RunStartupStage(gx::StartupStage::kInitialize, gx::CurrentStartupContext());
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxUninitialize(int save) try {
  GX_ENTRY_GUARD();
  if (gx::g_initCount == 0) return 0;
  if (--gx::g_initCount > 0) return 0;
  if (save != 0 && gx::Library().configWritable)
    gx::RunStartupStage(gx::StartupStage::kSave, gx::CurrentStartupContext());
  // The plug-ins are let go here, after their list was saved: closed at exit instead,
  // from the engine's own exit code, they would run after a host that unloaded the
  // engine had unmapped that code. The next start-up scans them again.
  gx::PluginHost().Clear();
  return 1;
} GX_EXPORT_CATCH()
