/*
 * Holds the one process-wide settings object and works out its defaults from a program folder. The
 * first call of Library builds it from the engine module's folder; a reset assigns over it in
 * place, so references already taken stay valid. Subfolders that do not resolve fall back to the
 * program folder, and default files that do not exist become empty texts.
 */
#include "engine/api/library_settings.h"

#include <filesystem>
#include <system_error>

#include "engine/api/library_folders.h"
#include "engine/api/library_identity.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace gx {
namespace {

// The path when it names an existing file, else empty.
std::u16string ExistingFile(const std::u16string& path) {
  // With an error code, a failed lookup counts as no file instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(platform::MapPath(platform::Utf16ToUtf8Lossy(path)), ec) ? path
                                                                                                    : std::u16string();
}

}  // namespace

LibrarySettings& Library() {
  // The program folder is the folder of the engine's own file, not the host's.
  static LibrarySettings settings = DefaultLibrarySettings(EngineModuleFolder());
  return settings;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  // An empty folder gets no separator, since that would turn a relative name into a path from the
  // root.
  if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path.push_back(u'/');
  path.append(name);
  return path;
}

LibrarySettings DefaultLibrarySettings(const std::u16string& programFolder) {
  LibrarySettings s;
  s.programFolder = programFolder;
  s.version = EngineVersionText();
  auto subfolder = [&](std::u16string_view rel, bool writable) {
    auto resolved = ResolveFolder(rel, programFolder, writable);
    return resolved ? *resolved : programFolder;
  };
  s.fontsFolder = subfolder(u"./Fonts", false);
  s.templatesFolder = subfolder(u"./Templates", false);
  s.configFolder = subfolder(u"./Config", true);
  // A separate Config folder was already resolved with the writable request; only the fallback to
  // the program folder needs its own check.
  s.configWritable = s.configFolder != programFolder || IsUsableFolder(programFolder, true);
  s.languageFolder = s.configFolder;
  s.lastFolder = programFolder;
  s.pointsFolder = programFolder;
  s.rasterFile = JoinPath(s.configFolder, u"Printer.bmp");
  s.defaultLinetypeFile = ExistingFile(JoinPath(programFolder, u"acadiso.lin"));
  s.defaultHatchFile = ExistingFile(JoinPath(programFolder, u"hatches.pat"));
  return s;
}

void ResetLibrarySettings(const std::u16string& programFolder) { Library() = DefaultLibrarySettings(programFolder); }

}  // namespace gx
