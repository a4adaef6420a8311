#include "app/editing/layer_map_rules.h"

#include "app/params/settings.h"
#include "platform/core/text.h"

namespace editing {

CLayerMapRules::CLayerMapRules(const CSettings& settings) {
  mode = settings.Info.LayerMapMode;
  autoDefaultLayer = settings.Info.AutoMapDefLayerType;
  manualDefaultLayer = settings.Info.ManualMapDefLayerType;
  m_map = settings.Info.LayerMap.Get();
}

CLayerMapRules::EAdd CLayerMapRules::Add(const std::string& name, int layer) {
  if (m_map.size() >= kMaxEntries) return EAdd::kFull;
  if (name.empty()) return EAdd::kEmpty;
  if (platform::Utf8ToGbkLossy(name).size() > kMaxNameBytes) return EAdd::kTooLong;
  if (name.find_first_of(",~|\r\n") != std::string::npos) return EAdd::kBadCharacter;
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
    rows.push_back({std::to_string(++number), name, shown ? *shown : platform::FormatC("Unknown:%d", layer)});
  }
  return rows;
}

bool CLayerMapRules::Save(CSettings& settings) const {
  settings.Info.LayerMapMode = mode;
  settings.Info.AutoMapDefLayerType = autoDefaultLayer;
  settings.Info.ManualMapDefLayerType = manualDefaultLayer;
  settings.Info.LayerMap = m_map;
  return settings.Save() != 0;
}

std::string CLayerMapRules::AddMessage(EAdd result, size_t count) {
  switch (result) {
    case EAdd::kAdded:
    case EAdd::kAlreadyMapped: return {};
    case EAdd::kFull: return platform::FormatC("Can not add again,reach upper limit:[%d]!", static_cast<int>(count));
    case EAdd::kEmpty: return "Please enter the layer name";
    case EAdd::kTooLong: return "The layer name is too long";
    case EAdd::kBadCharacter: return "The layer name cannot hold \",\", \"~\" or \"|\"";
  }
  return {};
}

}  // namespace editing
