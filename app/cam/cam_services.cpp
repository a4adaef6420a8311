/*
 * Gives the CAM code its engine link and its layer table, either of which can be replaced at run
 * time. The setters store plain pointers in atomics; the getters return the stored object, or a
 * built-in default while the pointer is null. Nothing here takes ownership, so an installed object
 * must outlive its use, and setting null brings the default back.
 */
#include "app/cam/cam_services.h"

#include <atomic>

#include "app/cam/drill.h"

namespace {

CNullEngineLink& NullEngine() {
  static CNullEngineLink engine;
  return engine;
}

CDefaultAppLayerTable& DefaultLayers() {
  static CDefaultAppLayerTable layers;
  return layers;
}

std::atomic<IEngineLink*> g_engine{nullptr};
std::atomic<IAppLayerTable*> g_layers{nullptr};

}  // namespace

CDefaultAppLayerTable::CDefaultAppLayerTable() {
  auto add = [this](int id, std::string name) {
    // The size before the append is the record's own position, the index LayerAt takes.
    m_layers.push_back({static_cast<int>(m_layers.size()), id, std::move(name), nullptr});
  };
  add(7, "Mark");
  // Layer1 to Layer12 get ids 8 to 19.
  for (int i = 1; i <= 12; ++i) add(7 + i, "Layer" + std::to_string(i));
  add(20, "BlockBorder");
  add(43, "Other");
  add(47, "Marker_Layer");
  add(48, "Temp_Layer");
}

const TAppLayer* CDefaultAppLayerTable::LayerAt(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &m_layers[static_cast<std::size_t>(index)];
}

const TAppLayer* CDefaultAppLayerTable::FindLayer(int id) const {
  for (const TAppLayer& layer : m_layers) {
    if (layer.nId == id) return &layer;
  }
  return nullptr;
}

void CDefaultAppLayerTable::RedrawDrill(DVDrill& drill, int update) {
  drill.EraseEngineEntity(1);
  DrawDrill(drill, update);
}

void CDefaultAppLayerTable::SetEngineLayer(int id, GxEngineHandle layer) {
  for (TAppLayer& record : m_layers) {
    if (record.nId == id) record.hEngineLayer = layer;
  }
}

IEngineLink& CamServices::Engine() {
  // One load serves both the test and the return, so a concurrent SetEngine cannot slip a null in
  // between.
  IEngineLink* e = g_engine.load();
  return e ? *e : NullEngine();
}

IAppLayerTable& CamServices::Layers() {
  IAppLayerTable* l = g_layers.load();
  return l ? *l : DefaultLayers();
}

void CamServices::SetEngine(IEngineLink* engine) { g_engine.store(engine); }
void CamServices::SetLayers(IAppLayerTable* layers) { g_layers.store(layers); }
