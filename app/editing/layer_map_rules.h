#pragma once
// The layer map dialog's rules without a window: a working copy of the map from
// imported layer names to process layers, taken from PrefSys.ini's settings and
// written back by Save. Limits: 20 entries; a name of 1 to 50 bytes in the Chinese code
// page (a Chinese character counts two). Characters that separate the stored map
// ("," "~" "|") cannot be part of a name: the stored entry would not read back.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CSettings;

namespace editing {

class CLayerMapRules {
 public:
  static constexpr size_t kMaxEntries = 20;
  static constexpr size_t kMaxNameBytes = 50;

  enum class EAdd { kAdded, kAlreadyMapped, kFull, kEmpty, kTooLong, kBadCharacter };

  /// Takes mode, default layers and map from the settings.
  explicit CLayerMapRules(const CSettings& settings);

  EAdd Add(const std::string& name, int layer);
  /// Removes the entries of these names; unknown names are ignored.
  void Remove(const std::vector<std::string>& names);
  const std::map<std::string, int>& Map() const { return m_map; }
  std::optional<int> LayerOf(const std::string& name) const;

  struct TRow {
    std::string number;  ///< "1", "2", ... in name order
    std::string name;
    std::string layer;  ///< the process layer's name, or "Unknown:<id>"
  };
  /// The list rows; layerName gives a process layer's name (nullopt: no such layer).
  std::vector<TRow> Rows(const std::function<std::optional<std::string>(int)>& layerName) const;

  int mode = 2;
  int autoDefaultLayer = 20;
  int manualDefaultLayer = 20;

  /// Writes mode, default layers and map into the settings and saves PrefSys.ini; false
  /// when the file could not be saved.
  bool Save(CSettings& settings) const;

  /// The message for a refused entry (count: the entries listed); empty when added.
  static std::string AddMessage(EAdd result, size_t count);

 private:
  std::map<std::string, int> m_map;
};

}  // namespace editing
