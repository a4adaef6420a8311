/*
 * Checks and edits a private copy of the layer name map, then hands it back to the settings. The
 * constructor copies map, mode and default layers out; Add and Remove change only the copy, and
 * nothing reaches the settings until Save. Add answers with a code that AddMessage turns into text
 * in the interface language.
 */
#include "app/editing/layer_map_rules.h"

#include "app/params/settings.h"
#include "app/res/string_table.h"
#include "platform/core/text.h"

namespace editing {

CLayerMapRules::CLayerMapRules(const CSettings& settings) {
  mode = settings.Info.LayerMapMode;
  autoDefaultLayer = settings.Info.AutoMapDefLayerType;
  manualDefaultLayer = settings.Info.ManualMapDefLayerType;
  m_map = settings.Info.LayerMap.Get();
}

CLayerMapRules::EAdd CLayerMapRules::Add(const std::string& name, int layer) {
  // Tested first, so with 20 entries even an empty or already mapped name gets kFull. The
  // comparison also holds for a stored map that is already over the limit.
  if (m_map.size() >= kMaxEntries) return EAdd::kFull;
  if (name.empty()) return EAdd::kEmpty;
  // Measured in the code page, not in UTF-8, where a Chinese character usually takes three bytes
  // instead of two.
  if (platform::Utf8ToGbkLossy(name).size() > kMaxNameBytes) return EAdd::kTooLong;
  if (name.find_first_of(",~|\r\n") != std::string::npos) return EAdd::kBadCharacter;
  // emplace leaves an existing entry alone, so moving a name to another layer takes a Remove
  // first.
  return m_map.emplace(name, layer).second ? EAdd::kAdded : EAdd::kAlreadyMapped;
}

void CLayerMapRules::Remove(const std::vector<std::string>& names) {
  for (const std::string& name : names) m_map.erase(name);
}

std::optional<int> CLayerMapRules::LayerOf(const std::string& name) const {
  auto it = m_map.find(name);
  if (it == m_map.end()) return std::nullopt;
  return it->second;
}

std::vector<CLayerMapRules::TRow> CLayerMapRules::Rows(
    const std::function<std::optional<std::string>(int)>& layerName) const {
  std::vector<TRow> rows;
  int number = 0;
  for (const auto& [name, layer] : m_map) {
    std::optional<std::string> shown = layerName ? layerName(layer) : std::nullopt;
    // The number is the position in the map's byte-wise name order, so it shifts when entries come
    // or go and cannot serve as a key.
    rows.push_back({std::to_string(++number), name, shown ? *shown : platform::FormatC("Unknown:%d", layer)});
  }
  return rows;
}

bool CLayerMapRules::Save(CSettings& settings) const {
  settings.Info.LayerMapMode = mode;
  settings.Info.AutoMapDefLayerType = autoDefaultLayer;
  settings.Info.ManualMapDefLayerType = manualDefaultLayer;
  settings.Info.LayerMap = m_map;
  // The settings object already holds the new values at this point, even when writing the file
  // fails.
  return settings.Save() != 0;
}

std::string CLayerMapRules::AddMessage(EAdd result, size_t count) {
  const int language = res::InterfaceLanguage();
  switch (result) {
    case EAdd::kAdded:
    case EAdd::kAlreadyMapped: return {};
    case EAdd::kFull:
      // SelectLangText takes Simplified Chinese, English, Traditional Chinese in that order,
      // though the language numbers are 1, 0 and 2. The cast matches %d, which reads an int.
      return platform::FormatC(res::SelectLangText(language, "不能再添加，已达上限：[%d]！",
                                                   "Can not add again,reach upper limit:[%d]!", "不能再新增，已達上限：[%d]！"),
                               static_cast<int>(count));
    case EAdd::kEmpty: return res::SelectLangText(language, "请输入图层名", "Please enter the layer name", "請輸入圖層名稱");
    case EAdd::kTooLong: return res::SelectLangText(language, "图层名太长", "The layer name is too long", "圖層名稱太長");
    case EAdd::kBadCharacter:
      return res::SelectLangText(language, "图层名不能含有\",\"、\"~\"或\"|\"",
                                 "The layer name cannot hold \",\", \"~\" or \"|\"", "圖層名稱不能含有\",\"、\"~\"或\"|\"");
  }
  return {};
}

}  // namespace editing
