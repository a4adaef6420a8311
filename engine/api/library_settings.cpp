#include "engine/api/library_settings.h"

#include "engine/api/library_folders.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"

namespace gx {

LibrarySettings& Library() {
  static LibrarySettings settings =
      DefaultLibrarySettings(platform::Utf8ToUtf16Lossy(platform::ProgramDir().string()));
  return settings;
}

std::u16string JoinPath(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'/' && path.back() != u'\\') path.push_back(u'/');
  path.append(name);
  return path;
}

LibrarySettings DefaultLibrarySettings(const std::u16string& programFolder) {
  LibrarySettings s;
  s.programFolder = programFolder;
  auto subfolder = [&](std::u16string_view rel, bool writable) {
    auto resolved = ResolveFolder(rel, programFolder, writable);
    return resolved ? *resolved : programFolder;
  };
  s.fontsFolder = subfolder(u"./Fonts", false);
  s.templatesFolder = subfolder(u"./Templates", false);
  s.configFolder = subfolder(u"./Config", true);
  s.configWritable = s.configFolder != programFolder || IsUsableFolder(programFolder, true);
  s.languageFolder = s.configFolder;
  s.lastFolder = programFolder;
  s.pointsFolder = programFolder;
  s.rasterFile = JoinPath(s.configFolder, u"Printer.bmp");
  return s;
}

void ResetLibrarySettings(const std::u16string& programFolder) { Library() = DefaultLibrarySettings(programFolder); }

}  // namespace gx
