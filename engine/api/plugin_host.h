#pragma once
// The plug-in host: finds the plug-in libraries beside the engine at start-up,
// keeps one record per interface they offer, builds the file filters of the open
// and save dialogs from them, and calls the right interface when a drawing is read
// or written under a foreign extension, when a preview is wanted, and when a host
// reads or sets a plug-in option.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GxDrawing;

namespace gx {

enum PluginType : int { kPlugImport = 2, kPlugExport = 3, kPlugImageLoader = 4 };

/// The prefix every plug-in file name begins with (compared with case).
inline constexpr std::string_view kPluginPrefix = "Qor_";
/// Capacity of the preview block that the open dialog hands to a plug-in.
inline constexpr int kPreviewCapacity = 512000;

/// One interface of one plug-in library. The record keeps its own reference to the
/// library for its whole life.
class GxPlugin {
 public:
  GxPlugin() = default;
  ~GxPlugin();
  GxPlugin(const GxPlugin&) = delete;
  GxPlugin& operator=(const GxPlugin&) = delete;

  /// An export of the record's library by name, or null (also without a library).
  void* Resolve(const char* name) const;
  /// True when the extension (case ignored) is one of the record's.
  bool HasExtension(std::u16string_view ext) const;
  /// The record's extensions in order.
  std::vector<std::u16string> ExtensionList() const;
  /// Calls the library's options dialog (when it has one).
  void ShowOptionsDialog(void* parent, bool configWritable) const;

  std::int64_t id = 0;
  int type = 0;
  int index = 0;
  std::u16string name;  // file name without folder and extension, at most 15
  void* module = nullptr;
  std::array<std::uint16_t, 4> version{};  // zeros when the file states none
  std::uint64_t fileTime = 0;  // last write as a FILETIME: 100 ns units since 1601, UTC
  std::int32_t fileSize = 0;  // low 32 bits
  std::u16string copyright;  // the legal notice the file states, at most 62
  std::u16string interfaceName;  // at most 62
  std::u16string description;    // at most 254
  std::u16string author;         // at most 62: the plug-in's own, else the maker the file states
  bool enabled = true;
  bool hasOptions = false;
  std::u16string extensions;  // comma-separated, at most 14
  std::u16string filter;      // at most 62
};

/// One entry of a dialog filter table.
struct GxFileFilter {
  int filterIndex = 0;
  std::u16string extension;
  std::u16string filter;
};

class GxPluginHost {
 public:
  static constexpr std::size_t kMaxFilters = 30;

  GxPluginHost() = default;
  /// Leaves the libraries of records still held to the loader (see the definition).
  ~GxPluginHost();
  GxPluginHost(const GxPluginHost&) = delete;
  GxPluginHost& operator=(const GxPluginHost&) = delete;

  /// Scans the folder for "Qor_*.so" plug-ins (the engine's start-up scan) and
  /// appends a record per interface; returns the number of records made.
  /// `configFolder` is handed to the plug-ins' option loaders.
  int LoadPlugins(const std::u16string& folder, const std::u16string& configFolder);
  /// The interface count of a candidate library, 0 when it is none; `hasOptions`
  /// tells whether it has an options dialog. Runs none of the library's code unless
  /// its name and marker pass.
  int ProbePluginFile(const std::string& path, bool& hasOptions) const;
  /// Rebuilds both filter tables from the enabled records.
  void BuildDrawingFileFilter();
  const std::vector<GxFileFilter>& OpenFilters() const { return openFilters_; }
  const std::vector<GxFileFilter>& SaveFilters() const { return saveFilters_; }

  /// The first enabled record of the type that lists the file's extension.
  GxPlugin* FindForFile(std::u16string_view path, int type) const;
  /// The first record whose name equals the plug-in name (case ignored).
  GxPlugin* FindByName(std::u16string_view name) const;
  const std::vector<std::unique_ptr<GxPlugin>>& Records() const { return records_; }

  /// Reads (save false) or writes a foreign file through the chosen interface;
  /// false when none is chosen (no message of the host's own) or when it fails (the
  /// plug-in's message).
  bool ReadOrWrite(GxDrawing* drawing, std::u16string_view path, bool save, std::u16string* message) const;
  /// The preview of a file for the open dialog: a BMP file image in the block
  /// (capacity kPreviewCapacity); its size, 0 for none.
  int LoadFilePreview(std::u16string_view path, std::uint8_t* block) const;
  /// The plug-in list file: "name index enabled" per record.
  bool SavePluginList(const std::u16string& path) const;
  /// Sets the preview picture that the next export hands to the plug-in.
  void SetExportPreview(const std::uint8_t* picture, std::size_t size);

  /// Drops every record and filter (tests; the engine keeps them to the end).
  void Clear();

 private:
  std::vector<std::unique_ptr<GxPlugin>> records_;
  std::vector<GxFileFilter> openFilters_;
  std::vector<GxFileFilter> saveFilters_;
  std::int64_t nextId_ = 0;
  const std::uint8_t* exportPreview_ = nullptr;
  std::size_t exportPreviewSize_ = 0;
};

/// The engine's plug-in host.
GxPluginHost& PluginHost();

/// The foreign-file handler of the drawing database: reads and writes through the
/// plug-in host.
bool PluginFileHandler(GxDrawing* drawing, std::u16string_view path, bool save, std::u16string* message);

}  // namespace gx
