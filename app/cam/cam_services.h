#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/cam/engine_link.h"

class DVDrill;

/// One record of the application's process-layer table.
struct TAppLayer {
  int nIndex = 0;  // 0-based position in the table
  int nId = 0;
  std::string strName;
  GxEngineHandle hEngineLayer = nullptr;
};

/// What the CAM model uses of the application's process-layer table (CAppLayerTable of
/// the shell): layer look-up and the display of a drill as an engine entity.
class IAppLayerTable {
 public:
  virtual ~IAppLayerTable() = default;
  virtual int Count() const = 0;
  virtual const TAppLayer* LayerAt(int index) const = 0;
  /// The record with that id, or null.
  virtual const TAppLayer* FindLayer(int id) const = 0;
  /// Creates the drill's engine entity and links it.
  virtual void DrawDrill(DVDrill& drill, int update) = 0;
  /// DrawDrill(drill, 0) on each, in order. A table may work out the shapes of the
  /// contours to come on other threads meanwhile: nothing else may touch them until
  /// they are drawn. `drawn` (may be empty) hears on the calling thread, each time the
  /// number grew, how many of the first contours are drawn; it may skip numbers.
  virtual void DrawDrills(const std::vector<DVDrill*>& drills,
                          const std::function<void(std::size_t drawn)>& drawn = {}) {
    for (std::size_t i = 0; i < drills.size(); ++i) {
      DrawDrill(*drills[i], 0);
      if (drawn) drawn(i + 1);
    }
  }
  /// Erases the drill's engine entity and draws it again.
  virtual void RedrawDrill(DVDrill& drill, int update) = 0;
};

/// The layer table as start-up fills it (7 "Mark", 8..19 "Layer1".."Layer12",
/// 20 "BlockBorder", 43 "Other", 47 "Marker_Layer", 48 "Temp_Layer"), without engine
/// layers; drawing does nothing. Stands in until the shell installs its table.
class CDefaultAppLayerTable : public IAppLayerTable {
 public:
  CDefaultAppLayerTable();
  int Count() const override { return static_cast<int>(m_layers.size()); }
  const TAppLayer* LayerAt(int index) const override;
  const TAppLayer* FindLayer(int id) const override;
  void DrawDrill(DVDrill&, int) override {}
  void RedrawDrill(DVDrill& drill, int update) override;
  /// Sets the engine layer of a record (tests).
  void SetEngineLayer(int id, GxEngineHandle layer);

 private:
  std::vector<TAppLayer> m_layers;
};

/// The services the CAM model reaches outside itself. The shell installs its own at
/// start-up, before any CAM object exists; tests install fakes and restore the defaults.
class CamServices {
 public:
  static IEngineLink& Engine();
  static IAppLayerTable& Layers();
  /// Null restores the default (no engine, default layer table).
  static void SetEngine(IEngineLink* engine);
  static void SetLayers(IAppLayerTable* layers);
};
