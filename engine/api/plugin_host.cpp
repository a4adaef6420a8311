#include "engine/api/plugin_host.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/api/handle_check.h"
#include "engine/api/library_settings.h"
#include "engine/api/plugin_marker_reader.h"
#include "engine/api/vextral64.h"
#include "engine/core/engine_log.h"
#include "engine/database/db_helpers.h"
#include "engine/database/drawing.h"
#include "engine/database/engine_context.h"
#include "engine/database/progress.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "shared/util/file_replacer.h"
#include "shared/util/qv_stream.h"
#include "shared/util/zlib_codec.h"

namespace gx {
namespace {

constexpr std::size_t kMaxName = 15;
constexpr std::size_t kMaxInterfaceName = 62;
constexpr std::size_t kMaxDescription = 254;
constexpr std::size_t kMaxAuthor = 62;
constexpr std::size_t kMaxCopyright = 62;
constexpr std::size_t kMaxExtensions = 14;
constexpr std::size_t kMaxFilter = 62;
constexpr std::size_t kImportMessage = 320;
constexpr std::size_t kExportMessage = 256;
constexpr std::u16string_view kNativeExt = u"vxl";
constexpr std::u16string_view kNativeFilter = u"Vextral drawing  (*.vxl)|*.vxl|";

// A library loaded for one question and released again.
class TempLibrary {
 public:
  explicit TempLibrary(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~TempLibrary() {
    if (handle_) dlclose(handle_);
  }
  TempLibrary(const TempLibrary&) = delete;
  TempLibrary& operator=(const TempLibrary&) = delete;
  explicit operator bool() const { return handle_ != nullptr; }
  template <class Fn>
  Fn Get(const char* name) const {
    return handle_ ? reinterpret_cast<Fn>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_;
};

// A text a plug-in wrote into an 8-bit buffer: never past the buffer, cut to `max`.
std::u16string FromPlugin(char* buffer, std::size_t capacity, std::size_t max) {
  buffer[capacity - 1] = 0;
  std::u16string text = platform::Utf8ToUtf16Lossy(buffer);
  if (text.size() > max) text.resize(max);
  return text;
}

// The progress callback plug-ins get: drives the box of the drawing's load or save.
void HostProgress(int code, int value, GXHANDLE drawing) {
  PlugProgress(code, value, CheckDrawing(drawing, Report::kNo));
}

GXHANDLE DrawingHandle(GxDrawing* drawing) { return drawing ? gx::HandleOf(static_cast<GxDrawingHead*>(drawing)) : nullptr; }

std::u16string FileStem(const std::filesystem::path& path) {
  std::u16string stem = platform::Utf8ToUtf16Lossy(path.stem().string());
  if (stem.size() > kMaxName) stem.resize(kMaxName);
  return stem;
}

// The item of a comma-separated list at `index`, or its last item when shorter.
std::u16string ListItemOrLast(const std::vector<std::u16string>& items, int index) {
  if (items.empty()) return {};
  return items[std::min<std::size_t>(static_cast<std::size_t>(std::max(index, 0)), items.size() - 1)];
}

std::unique_ptr<GxPlugin> MakeRecord(const std::string& path, std::int64_t id, int type, int index,
                                     bool hasOptions, const std::u16string& configFolder) {
  auto r = std::make_unique<GxPlugin>();
  r->id = id;
  r->type = type;
  r->index = index;
  r->hasOptions = hasOptions;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // FILETIME: 100 ns units since 1601-01-01 (UTC), which is 11644473600 s before 1970.
    r->fileTime = (static_cast<std::uint64_t>(st.st_mtim.tv_sec) + 11644473600ULL) * 10000000ULL +
                  static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
    r->fileSize = static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size & 0xFFFFFFFFu));
  }
  r->name = FileStem(path);
  // The version sits after the marker in the file; a plug-in without one shows zeros.
  if (const auto version = ReadPluginVersion(path)) r->version = *version;
  // The maker's name and legal notice follow it; the name is the author until the
  // plug-in names one itself.
  const std::map<std::string, std::string> texts = ReadPluginStrings(path);
  auto text = [&texts](const char* key, std::size_t max) {
    const auto it = texts.find(key);
    std::u16string value = it == texts.end() ? std::u16string() : platform::Utf8ToUtf16Lossy(it->second);
    if (value.size() > max) value.resize(max);
    return value;
  };
  r->author = text("CompanyName", kMaxAuthor);
  r->copyright = text("LegalCopyright", kMaxCopyright);
  // The record keeps this reference to its library for its whole life.
  r->module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (auto getName = reinterpret_cast<GXPLUG_GETINAME>(r->Resolve("GxPlug_GetIName"))) {
    char name[64] = {}, description[256] = {}, author[64] = {};
    getName(index, name, description, author);
    r->interfaceName = FromPlugin(name, sizeof name, kMaxInterfaceName);
    r->description = FromPlugin(description, sizeof description, kMaxDescription);
    r->author = FromPlugin(author, sizeof author, kMaxAuthor);
  }
  r->enabled = true;
  if (auto getExt = reinterpret_cast<GXPLUG_GETFILEEXT>(r->Resolve("GxPlug_GetFileExt"))) {
    if (auto loadOptions = reinterpret_cast<GXPLUG_LOADOPTIONS>(r->Resolve("GxPlug_LoadOptions")))
      loadOptions(configFolder.c_str());
    char extensions[24] = {}, filter[64] = {};
    getExt(index, extensions, filter);
    r->extensions = FromPlugin(extensions, sizeof extensions, kMaxExtensions);
    r->filter = FromPlugin(filter, sizeof filter, kMaxFilter);
  }
  return r;
}

// Every file ending in ".so" in the folder, in the order the file system lists them.
std::vector<std::filesystem::path> LibraryFiles(const std::u16string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  const std::filesystem::path dir = platform::MapPath(platform::Utf16ToUtf8Lossy(folder));
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".so" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  return files;
}

}  // namespace

// ---- GxPlugin ------------------------------------------------------------------------

GxPlugin::~GxPlugin() {
  if (module) dlclose(module);
}

void* GxPlugin::Resolve(const char* symbol) const { return module ? dlsym(module, symbol) : nullptr; }

std::vector<std::u16string> GxPlugin::ExtensionList() const {
  std::vector<std::u16string> items;
  std::size_t start = 0;
  while (start <= extensions.size()) {
    std::size_t end = extensions.find(u',', start);
    if (end == std::u16string::npos) end = extensions.size();
    if (end > start) items.push_back(extensions.substr(start, end - start));
    start = end + 1;
  }
  return items;
}

bool GxPlugin::HasExtension(std::u16string_view ext) const {
  if (ext.empty()) return false;
  for (const std::u16string& item : ExtensionList())
    if (platform::EqualsNoCase(item, ext)) return true;
  return false;
}

void GxPlugin::ShowOptionsDialog(void* parent, bool configWritable) const {
  if (!hasOptions) return;
  if (auto dialog = reinterpret_cast<GXPLUG_DLGOPTIONS>(Resolve("GxPlug_DlgOptions")))
    dialog(index, parent, configWritable ? 1 : 0);
}

// ---- The host ---------------------------------------------------------------------------

// Reached only at process exit or when a host unloads the engine while it is still
// initialised. Each plug-in library depends on the engine, so the engine is then
// unloaded by the loader's own clean-up, and a dlclose from here could drop the
// engine's last reference and unmap it while this very code runs. The loader
// finalises the plug-ins before the engine they depend on; a record only forgets
// its library here.
GxPluginHost::~GxPluginHost() {
  for (auto& r : records_) r->module = nullptr;
}

GxPluginHost& PluginHost() {
  static GxPluginHost host;
  return host;
}

int GxPluginHost::ProbePluginFile(const std::string& path, bool& hasOptions) const {
  const std::string fileName = std::filesystem::path(path).filename().string();
  if (fileName.compare(0, kPluginPrefix.size(), kPluginPrefix) != 0) return 0;
  // The marker is read from the file: a library that is no plug-in never runs.
  const std::optional<std::string> marker = ReadPluginMarker(path);
  if (!marker || *marker != kPluginMarker) return 0;
  TempLibrary lib(path);
  if (!lib) return 0;
  const auto count = lib.Get<GXPLUG_COUNTIFACES>("GxPlug_CountIfaces");
  const int n = count ? count() : 0;
  if (n != 0) hasOptions = lib.Get<void*>("GxPlug_DlgOptions") != nullptr;
  return n;
}

int GxPluginHost::LoadPlugins(const std::u16string& folder, const std::u16string& configFolder) {
  int made = 0;
  for (const std::filesystem::path& file : LibraryFiles(folder)) {
    const std::string path = file.string();
    bool hasOptions = false;
    const int count = ProbePluginFile(path, hasOptions);
    for (int index = 0; index < count; ++index) {
      int type = 0;
      {
        TempLibrary lib(path);
        if (auto getType = lib.Get<GXPLUG_GETITYPE>("GxPlug_GetIType")) type = getType(index);
      }
      if (type != kPlugImport && type != kPlugExport && type != kPlugImageLoader) continue;
      std::unique_ptr<GxPlugin> record = MakeRecord(path, ++nextId_, type, index, hasOptions, configFolder);
      // The DWG plug-in's own DXF import gives way to the DXF plug-in.
      if (platform::EqualsNoCase(file.filename().string(), "Qor_dwg.so") && type == kPlugImport &&
          platform::EqualsNoCase(ListItemOrLast(record->ExtensionList(), index), u"dxf"))
        record->enabled = false;
      records_.push_back(std::move(record));
      ++made;
    }
  }
  return made;
}

void GxPluginHost::BuildDrawingFileFilter() {
  auto build = [&](std::vector<GxFileFilter>& table, int type) {
    table.clear();
    table.push_back({0, std::u16string(kNativeExt), std::u16string(kNativeFilter)});
    for (const auto& r : records_) {
      if (!r->enabled || r->type != type) continue;
      for (const std::u16string& ext : r->ExtensionList()) {
        // The dialog tables hold 30 entries; further extensions are left out.
        if (table.size() >= kMaxFilters) return;
        table.push_back({0, ext, r->filter});
      }
    }
  };
  build(openFilters_, kPlugImport);
  build(saveFilters_, kPlugExport);
}

GxPlugin* GxPluginHost::FindForFile(std::u16string_view path, int type) const {
  const std::u16string ext = GetFileExt(path);
  if (ext.empty()) return nullptr;
  for (const auto& r : records_)
    if (r->enabled && r->type == type && r->HasExtension(ext)) return r.get();
  return nullptr;
}

GxPlugin* GxPluginHost::FindByName(std::u16string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& r : records_)
    if (platform::EqualsNoCase(r->name, name)) return r.get();
  return nullptr;
}

bool GxPluginHost::ReadOrWrite(GxDrawing* drawing, std::u16string_view path, bool save,
                               std::u16string* message) const {
  const GxPlugin* record = FindForFile(path, save ? kPlugExport : kPlugImport);
  const std::u16string pathText(path);
  // No plug-in for the type: the load or save fails with the caller's own text only.
  if (record == nullptr) return false;
  if (!save) {
    const auto import = reinterpret_cast<GXPLUG_IMPORT>(record->Resolve("GxPlug_Import"));
    if (import == nullptr) return false;
    char16_t text[kImportMessage] = {};
    EventsOff quiet;  // the plug-in builds the drawing through the exports: nothing is announced
    const int ok = import(record->index, DrawingHandle(drawing), pathText.c_str(), &HostProgress, text);
    text[kImportMessage - 1] = 0;
    if (ok == 0 && message) *message = text;
    // A load that succeeds may still have left things out (a DXF import drops block
    // references it made empty): the host reads that note in the engine's log.
    if (ok != 0 && text[0] != 0)
      LogLine(platform::Utf16ToUtf8Lossy(pathText) + ": " + platform::Utf16ToUtf8Lossy(text));
    return ok != 0;
  }
  const auto exporter = reinterpret_cast<GXPLUG_EXPORT>(record->Resolve("GxPlug_Export"));
  if (exporter == nullptr) return false;
  char16_t text[kExportMessage] = {};
  // Nothing a plug-in changes in the library settings through the interface
  // outlasts its export.
  const LibrarySettings kept = Library();
  const int ok = exporter(record->index, DrawingHandle(drawing), pathText.c_str(), exportPreview_,
                          static_cast<int>(exportPreviewSize_), &HostProgress, text);
  Library() = kept;
  text[kExportMessage - 1] = 0;
  if (ok == 0 && message) *message = text;
  return ok != 0;
}

int GxPluginHost::LoadFilePreview(std::u16string_view path, std::uint8_t* block) const {
  if (block == nullptr) return 0;
  if (GetFileExt(path) != kNativeExt) {
    const GxPlugin* record = FindForFile(path, kPlugImport);
    if (record == nullptr) return 0;
    const auto preview = reinterpret_cast<GXPLUG_GETPREVIEW>(record->Resolve("GxPlug_GetPreview"));
    if (preview == nullptr) return 0;
    const std::u16string pathText(path);
    const int n = preview(pathText.c_str(), block, kPreviewCapacity);
    return n > 0 && n <= kPreviewCapacity ? n : 0;
  }
  CQvStream s;
  if (!s.OpenFile(path, CQvStream::kModeRead)) return 0;
  char tag[8] = {};
  if (!s.Read(tag, sizeof tag) || std::memcmp(tag, "VXL", 3) != 0) return 0;
  int version = 0;
  for (int i = 3; i < 7; ++i) {
    if (tag[i] < '0' || tag[i] > '9') return 0;
    version = version * 10 + (tag[i] - '0');
  }
  if (version < 1 || version > CQvStream::kCurrentVersion) return 0;
  std::int32_t packed = 0, raw = 0;
  if (!s.ReadInt32(packed) || packed <= 0 || static_cast<std::uint64_t>(packed) + 4 > s.Remaining()) return 0;
  if (!s.ReadInt32(raw)) return 0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(packed));
  if (!s.Read(bytes.data(), bytes.size())) return 0;
  const int n = ZlibUncompress(block, kPreviewCapacity, bytes.data(), bytes.size());
  return n > 0 ? n : 0;
}

bool GxPluginHost::SavePluginList(const std::u16string& path) const {
  std::string out;
  for (const auto& r : records_)
    out += platform::Utf16ToUtf8Lossy(r->name) + ' ' + std::to_string(r->index) + ' ' + (r->enabled ? '1' : '0') + '\n';
  return WriteWholeFile(platform::MapPath(platform::Utf16ToUtf8Lossy(path)), out);
}

void GxPluginHost::SetExportPreview(const std::uint8_t* picture, std::size_t size) {
  exportPreview_ = picture;
  exportPreviewSize_ = picture ? size : 0;
}

void GxPluginHost::Clear() {
  // From the tail backwards, as at exit.
  while (!records_.empty()) records_.pop_back();
  openFilters_.clear();
  saveFilters_.clear();
  nextId_ = 0;
}

bool PluginFileHandler(GxDrawing* drawing, std::u16string_view path, bool save, std::u16string* message) {
  return PluginHost().ReadOrWrite(drawing, path, save, message);
}

}  // namespace gx
