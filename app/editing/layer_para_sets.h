#pragma once
// The named cut-parameter sets of the layer parameter dialog: all-layer sets in the
// LayerPara folder and single-layer sets in the SingleLayerPara folder below the program
// folder, their names listed in GlobalPara.ini (NameArray, SingleNameArray). A set name
// is a plain file name: it never reaches outside its folder, and a comma (which splits
// the stored list) is refused. Every write is checked and reported.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/core/layer_para_table.h"

class CParaStore;

namespace editing {

enum class ESetResult {
  kOk,
  kEmptyName,     ///< nothing to do
  kBadName,       ///< separators, "..", a comma or control characters
  kDuplicate,     ///< already listed (letter case ignored)
  kNotFound,      ///< no such entry, or the set file is missing
  kProtected,     ///< the default set (entry 0) is never deleted
  kWriteFailed,   ///< the set file could not be written or removed
  kListNotSaved,  ///< GlobalPara.ini could not be saved
};

class CLayerParaSets {
 public:
  /// programDir: the folder that holds LayerPara, SingleLayerPara and GlobalPara.ini.
  CLayerParaSets(CParaStore& params, std::filesystem::path programDir);

  /// The longest set name the name boxes take.
  static constexpr size_t kMaxNameLength = 20;
  /// Whether a name can be a set file's name.
  static bool ValidName(const std::string& name);

  /// The all-layer list as the operator sees it: the first entry reads "Default" when
  /// the Language setting is 0.
  std::vector<std::string> ShownNames() const;
  std::vector<std::string> SingleNames() const;
  std::filesystem::path SetFile(const std::string& shownName) const;
  std::filesystem::path LayerSetFile(const std::string& name) const;

  /// Copies LayerPara/默认参数.ini to LayerPara/Default.ini unless that exists;
  /// kWriteFailed when the copy cannot be made.
  ESetResult EnsureDefaultFile() const;

  /// Writes the table as a set file (the folder made when missing).
  ESetResult SaveSet(const std::string& shownName, const CLayerParaTable& table) const;
  /// Reads a set file into the table; kNotFound, with the table unchanged, when the file
  /// is missing or cannot be read whole.
  ESetResult LoadSet(const std::string& shownName, CLayerParaTable& table) const;
  ESetResult AddSet(const std::string& name, const CLayerParaTable& table);
  /// Deletes the set of that shown name (never entry 0) and its file.
  ESetResult DeleteSet(const std::string& shownName);

  ESetResult SaveLayerSet(const std::string& name, const CLayerParaTable& table, int index) const;
  ESetResult LoadLayerSet(const std::string& name, CLayerParaTable& table, int index) const;
  ESetResult AddLayerSet(const std::string& name, const CLayerParaTable& table, int index);
  ESetResult DeleteLayerSet(const std::string& name);
  /// Copies one single-layer set file over another (an existing one is replaced).
  ESetResult CopyLayerSet(const std::string& from, const std::string& to) const;

  /// Layers 1 to 12 take the whole percentage as their power (which 1) or second power
  /// (any other value); the table is then saved. False when the save failed.
  static bool SetAllLayerPower(CLayerParaTable& table, int percent, int which);

  /// The layer tabs (1..12, ascending) for per-layer contour counts of the current
  /// block: the layers with contours (Layer1 when none has any), and layers 2..n when
  /// fly-cut counting maps to layers (n the count) or mixed processing runs (n = 2).
  static std::vector<int> UsedLayers(const std::array<int, 13>& counts, const CParaStore& params);

 private:
  ESetResult SaveList();
  /// Writes the whole table (layer -1) or one record of it.
  static ESetResult WriteTable(const CLayerParaTable& table, const std::filesystem::path& file, int layer);
  static ESetResult ReadTable(CLayerParaTable& table, const std::filesystem::path& file, int layer);

  CParaStore& m_params;
  std::filesystem::path m_dir;
};

/// The operator's text for a result (empty for kOk and kEmptyName).
std::string SetResultText(ESetResult result);

}  // namespace editing
