/*
 * Keeps named parameter sets as .ini files in two folders and their names in two lists inside the
 * shared CParaStore. Whole-table and single-layer operations follow the same path: check the name,
 * build the file path, then go through WriteTable or ReadTable, which work on a copy of the
 * caller's table. Adding and deleting touch the file first and the list second, and SaveList then
 * stores the list. The all-layer list has two views, stored and shown, which can differ in entry
 * 0; file paths are built from the shown name. Two static helpers work apart from the set files:
 * one sets a power on the layers, the other picks the layers in use.
 */
#include "app/editing/layer_para_sets.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "app/params/para_store.h"
#include "app/res/dialog_texts.h"
#include "app/res/resource.h"
#include "app/res/string_ids.h"
#include "app/res/string_table.h"
#include "platform/core/file_replace.h"

namespace editing {

namespace {

// The stored default name is what the name list holds, and the shown one replaces it on screen
// when Language is 0. Both also serve as file names, so changing either text detaches existing
// files.
constexpr const char* kSetFolder = "LayerPara";
constexpr const char* kLayerSetFolder = "SingleLayerPara";
constexpr const char* kStoredDefault = "默认参数";
constexpr const char* kShownDefault = "Default";

std::string Lower(std::string text) {
  // The cast to unsigned char is required, because std::tolower is undefined for negative values
  // other than EOF, and bytes of non-ASCII names can be negative as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Ignoring case matters because Windows treats A.ini and a.ini as one file, so adding "a" beside
// "A" would overwrite the first set.
bool ListedNoCase(const std::vector<std::string>& names, const std::string& name) {
  const std::string key = Lower(name);
  return std::any_of(names.begin(), names.end(), [&key](const std::string& n) { return Lower(n) == key; });
}

// Removes the first element spelled exactly like the name.
bool RemoveFirst(std::vector<std::string>& names, const std::string& name) {
  auto it = std::find(names.begin(), names.end(), name);
  if (it == names.end()) return false;
  names.erase(it);
  return true;
}

// create_directories returns false for a folder that already exists, so success is judged by
// is_directory instead. This also catches a plain file standing at that path. The error code
// overloads keep file system errors from throwing.
bool MakeFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return std::filesystem::is_directory(folder, ec);
}

}  // namespace

CLayerParaSets::CLayerParaSets(CParaStore& params, std::filesystem::path programDir)
    : m_params(params), m_dir(std::move(programDir)) {}

bool CLayerParaSets::ValidName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  // Reading bytes as unsigned lets UTF-8 names pass: as signed values, bytes from 0x80 up would be
  // below 0x20 and be refused as control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == '/' || c == '\\' || c == ',' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
        c == '>' || c == '|')
      return false;
  }
  // Refuses two dots anywhere, so "a..b" fails although it holds no separator.
  return name.find("..") == std::string::npos;
}

std::vector<std::string> CLayerParaSets::ShownNames() const {
  std::vector<std::string> names = m_params.GlobalPara.Info.NameArray.Get();
  // Only the returned copy is changed. Code that edits the list must start from NameArray, or
  // "Default" would be stored in place of the real first entry.
  if (!names.empty() && m_params.Settings.Info.Language == 0) names[0] = kShownDefault;
  return names;
}

std::vector<std::string> CLayerParaSets::SingleNames() const { return m_params.GlobalPara.Info.SingleNameArray.Get(); }

// Performs no check of its own. Callers run ValidName first, because an absolute name would
// replace the whole folder when joined with the / operator.
std::filesystem::path CLayerParaSets::SetFile(const std::string& shownName) const {
  return m_dir / kSetFolder / (shownName + ".ini");
}

std::filesystem::path CLayerParaSets::LayerSetFile(const std::string& name) const {
  return m_dir / kLayerSetFolder / (name + ".ini");
}

// With Language 0 the default set is looked up as Default.ini, while the stored file carries the
// other name, hence the copy. A missing source counts as success, since there is nothing to copy,
// and an existing target is left alone, so later changes to the source do not reach it.
ESetResult CLayerParaSets::EnsureDefaultFile() const {
  const std::filesystem::path from = SetFile(kStoredDefault), to = SetFile(kShownDefault);
  std::error_code ec;
  if (std::filesystem::exists(to, ec) || !std::filesystem::exists(from, ec)) return ESetResult::kOk;
  return platform::ReplaceFileByCopy(from, to) ? ESetResult::kOk : ESetResult::kWriteFailed;
}

ESetResult CLayerParaSets::WriteTable(const CLayerParaTable& table, const std::filesystem::path& file, int layer) {
  if (!MakeFolder(file.parent_path())) return ESetResult::kWriteFailed;
  // Saving runs on a copy, so the caller's const table keeps its state, whatever saving does to
  // the object.
  CLayerParaTable copy = table;
  const int ok = layer < 0 ? copy.SaveFile(file.string()) : copy.SaveLayerFile(file.string(), layer);
  return ok ? ESetResult::kOk : ESetResult::kWriteFailed;
}

ESetResult CLayerParaSets::ReadTable(CLayerParaTable& table, const std::filesystem::path& file, int layer) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return ESetResult::kNotFound;
  // The copy starts as the caller's table, so records a single-layer load leaves alone keep their
  // values. It is assigned back only after a successful load; a file that fails halfway changes
  // nothing for the caller.
  CLayerParaTable copy = table;
  const int ok = layer < 0 ? copy.LoadFile(file.string()) : copy.LoadLayerFile(file.string(), layer);
  if (!ok) return ESetResult::kNotFound;
  table = copy;
  return ESetResult::kOk;
}

// Writes the file without consulting or changing the name list; AddSet is the call that lists a
// new name.
ESetResult CLayerParaSets::SaveSet(const std::string& shownName, const CLayerParaTable& table) const {
  if (!ValidName(shownName)) return ESetResult::kBadName;
  return WriteTable(table, SetFile(shownName), -1);
}

ESetResult CLayerParaSets::LoadSet(const std::string& shownName, CLayerParaTable& table) const {
  if (!ValidName(shownName)) return ESetResult::kBadName;
  return ReadTable(table, SetFile(shownName), -1);
}

ESetResult CLayerParaSets::SaveList() { return m_params.GlobalPara.Save() ? ESetResult::kOk : ESetResult::kListNotSaved; }

ESetResult CLayerParaSets::AddSet(const std::string& name, const CLayerParaTable& table) {
  if (name.empty()) return ESetResult::kEmptyName;
  if (!ValidName(name) || name.size() > kMaxNameLength) return ESetResult::kBadName;
  // Compared with the shown names, so "default" is already taken when Language is 0, although the
  // stored list spells that entry differently.
  if (ListedNoCase(ShownNames(), name)) return ESetResult::kDuplicate;
  // The file comes before the list: if writing fails, the function returns here and no name
  // without a file gets listed.
  if (const ESetResult written = WriteTable(table, SetFile(name), -1); written != ESetResult::kOk) return written;
  std::vector<std::string> names = m_params.GlobalPara.Info.NameArray.Get();
  names.push_back(name);
  m_params.GlobalPara.Info.NameArray = names;
  return SaveList();
}

ESetResult CLayerParaSets::DeleteSet(const std::string& shownName) {
  const std::vector<std::string> shown = ShownNames();
  // The match is exact, unlike the duplicate check in AddSet: with "A" listed, deleting "a" gives
  // kNotFound.
  auto at = std::find(shown.begin(), shown.end(), shownName);
  if (at == shown.end()) return ESetResult::kNotFound;
  // The default is protected by its position and not its name, so this holds in every language
  // setting.
  if (at == shown.begin()) return ESetResult::kProtected;
  // Listed names come from a settings file, so the name is checked again before it becomes a path
  // to delete.
  if (!ValidName(shownName)) return ESetResult::kBadName;
  std::vector<std::string> names = m_params.GlobalPara.Info.NameArray.Get();
  RemoveFirst(names, shownName);
  std::error_code ec;
  // A file that is already gone is no error for std::filesystem::remove, so a listed set without
  // its file can still be taken off the list. A real failure returns before the list changes.
  std::filesystem::remove(SetFile(shownName), ec);
  if (ec) return ESetResult::kWriteFailed;
  m_params.GlobalPara.Info.NameArray = names;
  return SaveList();
}

ESetResult CLayerParaSets::SaveLayerSet(const std::string& name, const CLayerParaTable& table, int index) const {
  if (!ValidName(name)) return ESetResult::kBadName;
  return WriteTable(table, LayerSetFile(name), index);
}

ESetResult CLayerParaSets::LoadLayerSet(const std::string& name, CLayerParaTable& table, int index) const {
  if (!ValidName(name)) return ESetResult::kBadName;
  return ReadTable(table, LayerSetFile(name), index);
}

// The index picks the record to write and is not tied to the set: a set saved from layer 3 can be
// loaded into layer 5.
ESetResult CLayerParaSets::AddLayerSet(const std::string& name, const CLayerParaTable& table, int index) {
  if (name.empty()) return ESetResult::kEmptyName;
  if (!ValidName(name) || name.size() > kMaxNameLength) return ESetResult::kBadName;
  if (ListedNoCase(SingleNames(), name)) return ESetResult::kDuplicate;
  if (const ESetResult written = WriteTable(table, LayerSetFile(name), index); written != ESetResult::kOk)
    return written;
  std::vector<std::string> names = SingleNames();
  names.push_back(name);
  m_params.GlobalPara.Info.SingleNameArray = names;
  return SaveList();
}

// Follows DeleteSet but has no protected entry, since single-layer sets have no default.
ESetResult CLayerParaSets::DeleteLayerSet(const std::string& name) {
  std::vector<std::string> names = SingleNames();
  if (std::find(names.begin(), names.end(), name) == names.end()) return ESetResult::kNotFound;
  if (!ValidName(name)) return ESetResult::kBadName;
  RemoveFirst(names, name);
  std::error_code ec;
  std::filesystem::remove(LayerSetFile(name), ec);
  if (ec) return ESetResult::kWriteFailed;
  m_params.GlobalPara.Info.SingleNameArray = names;
  return SaveList();
}

ESetResult CLayerParaSets::CopyLayerSet(const std::string& from, const std::string& to) const {
  if (!ValidName(from) || !ValidName(to)) return ESetResult::kBadName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(LayerSetFile(from), ec)) return ESetResult::kNotFound;
  // Tested after the existence check, so copying a missing set onto itself still reports
  // kNotFound, while an existing one is not copied over its own file.
  if (from == to) return ESetResult::kOk;
  if (!MakeFolder(LayerSetFile(to).parent_path())) return ESetResult::kWriteFailed;
  return platform::ReplaceFileByCopy(LayerSetFile(from), LayerSetFile(to)) ? ESetResult::kOk
                                                                            : ESetResult::kWriteFailed;
}

bool CLayerParaSets::SetAllLayerPower(CLayerParaTable& table, int percent, int which) {
  // Starts at 1, leaving record 0 as it is. The percentage is stored as given, without clamping.
  for (int i = 1; i < CLayerParaTable::kRecords; ++i) {
    TLayerCutPara& r = table.m_layers[static_cast<size_t>(i)];
    (which == 1 ? r.Power : r.Power2) = percent;
  }
  return table.Save() != 0;
}

std::vector<int> CLayerParaSets::UsedLayers(const std::array<int, 13>& counts, const CParaStore& params) {
  std::array<bool, 13> used{};
  bool any = false;
  for (int i = 1; i <= 12; ++i) {
    used[static_cast<size_t>(i)] = counts[static_cast<size_t>(i)] > 0;
    any = any || used[static_cast<size_t>(i)];
  }
  // The fallback to layer 1 is decided from the contours alone, before the additions below. No
  // contours with a fly-cut count of 4 therefore give 1, 2, 3, 4, while contours on layer 3 alone
  // give 2, 3, 4.
  if (!any) used[1] = true;
  const auto& fly = params.FlyCutPara.Info;
  const auto& coil = params.CoilAutoProc.Info;
  const bool mixed = coil.MixProcess && coil.EnableMixCut;
  const bool flyCount = fly.UseOnTheFly && fly.UseFlyCutCount && fly.FlyCutCountToLayerPara;
  if (mixed || flyCount) {
    // Mixed processing takes precedence over the count and fixes n at 2. The limit of 12 keeps the
    // index inside the 13-element array, and a count below 2 adds nothing.
    const int n = std::min(mixed ? 2 : static_cast<int>(fly.FlyCutCount), 12);
    for (int i = 2; i <= n; ++i) used[static_cast<size_t>(i)] = true;
  }
  std::vector<int> layers;
  for (int i = 1; i <= 12; ++i)
    if (used[static_cast<size_t>(i)]) layers.push_back(i);
  return layers;
}

// An empty text means there is nothing to tell the operator. The switch has no default branch, so
// compilers can warn when a new result lacks a text; the final return covers values outside the
// enum.
std::string SetResultText(ESetResult result) {
  switch (result) {
    case ESetResult::kOk:
    case ESetResult::kEmptyName: return {};
    case ESetResult::kBadName: return res::DialogText("参数组名称不能用作文件名（不能含分隔符、\"..\"或逗号）");
    case ESetResult::kDuplicate: return res::LoadText(IDS_LAYER_SET_NAME_EXISTS);
    case ESetResult::kNotFound: return res::DialogText("无法读取参数组");
    case ESetResult::kProtected: return res::DialogText("默认参数组不能删除");
    case ESetResult::kWriteFailed: return res::DialogText("无法写入参数组文件");
    case ESetResult::kListNotSaved: return res::DialogText("无法保存GlobalPara.ini");
  }
  return {};
}

}  // namespace editing
