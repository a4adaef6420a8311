#pragma once

#include <cstdint>

#include "engine/database/entity.h"
#include "engine/database/entity_sources.h"
#include "shared/util/qv_list.h"

class GxDbLayer;
class GxDbLinetype;

/// What one viewport shows of one layer, in place of the layer's own state.
class GxVpLayer : public CQvObject {
 public:
  explicit GxVpLayer(GxDbLayer* layer);
  /// The layer while it still exists in its table (a purged layer is gone).
  GxDbLayer* LiveLayer() const;
  int GetProp(int id, GxPropValue& value) const;
  int SetProp(int id, const GxPropValue& value);

  GxDbLayer* layer = nullptr;
  bool visible = false;
  std::int32_t color = static_cast<std::int32_t>(0x80000000u);
  std::int32_t fillColor = static_cast<std::int32_t>(0x80000000u);
  GxDbLinetype* linetype = nullptr;
  std::int32_t lineweight = 0;
};

/// A rectangle on a paper layout through which model space is shown at a view
/// centre, scale and angle of its own. Type code 116.
class GxDbViewport : public GxDbEntity, public GxViewportSource {
 public:
  static constexpr int kGeomSize = 32;
  static constexpr std::uint32_t kFixedScale = 0x01000000;

  explicit GxDbViewport(GxDbBlock* block);
  ~GxDbViewport() override;

  const char16_t* GetTypeName() const override { return u"Viewport"; }
  bool SaveData(CQvStream& stream) const override;
  bool LoadData(CQvStream& stream) override;
  GxDbEntity* CloneTo(GxDbBlock* target) const override;
  void Tessellate(GxPaintBuf& buf) const override;
  double UpdateExtents() override;
  bool HitTest(const GxExtents& rect, bool crossing, bool inside) override;
  bool GetSnapPoints(GxOsnapQuery&) override { return false; }
  int GetGeomSize() const override { return kGeomSize; }
  bool GetGeom(void* buffer) const override;
  bool SetGeom(const void* buffer) override;
  bool GetGrip(int key, GxGrip& grip) const override;
  bool PutGrip(int key, const CGePoint& point, double angle, int flag) override;
  void Move(const CGePoint& vector) override;
  void Scale(const CGePoint& base, double sx, double sy) override;
  void Rotate(const CGePoint& centre, double angle) override;
  void Mirror(const CGePoint&, const CGePoint&) override {}
  int Explode(GxDbBlock*) override { return 0; }
  int Offset(double, GxDbBlock*) override { return 0; }
  void MoveFast(const CGePoint& vector) override { Move(vector); }
  int GetPropCount() const override { return 12; }
  bool GetPropRow(int row, GxPropRow& out) const override;
  bool PropToText(int id, std::u16string& out) const override;
  bool PropFromText(int id, std::u16string_view text) override;
  int GetProp(int id, GxPropValue& value) const override;
  int SetProp(int id, const GxPropValue& value) override;

  GxViewportInfo GetViewportInfo() const override;
  void SetViewportActive(bool on) override { active = on; }
  void SetViewportView(const CGePoint& centre, double zoom, double rotation) override;

  /// Centre, scale (kept only when > 0) and angle (normalised); the active record
  /// of model space follows.
  void SetView(const CGePoint& centre, double scale, double angle);
  /// The model area shown: four corners, turned about the view centre.
  void GetViewPolygon(CGePoint out[4]) const;
  GxExtents GetViewExtents() const;
  GxVpLayer* AddLayer(GxDbLayer* layer);
  bool RemoveLayer(GxDbLayer* layer);
  void ClearLayers() { layers.DeleteAll(); }
  GxVpLayer* FindLayer(const GxDbLayer* layer) const;
  // The layer dialog's access: the viewport's record of the layer when there is
  // one, else the layer itself (its visibility with the layer-changed report).
  bool LayerVisible(GxDbLayer* layer) const;
  void SetLayerVisible(GxDbLayer* layer, bool visible);
  std::int32_t LayerColor(GxDbLayer* layer, bool fill) const;
  void SetLayerColor(GxDbLayer* layer, bool fill, std::int32_t color);
  GxDbLinetype* LayerLinetype(GxDbLayer* layer) const;
  /// None leaves the linetype as it is.
  void SetLayerLinetype(GxDbLayer* layer, GxDbLinetype* linetype);
  std::int32_t LayerLineweight(GxDbLayer* layer) const;
  void SetLayerLineweight(GxDbLayer* layer, std::int32_t lineweight);
  /// Tells model space's active-viewport record (through the view's hook).
  void ViewChanged();

  double left = 0.0, bottom = 0.0, right = 10.0, top = 10.0;
  CGePoint viewCentre;
  double viewScale = 1.0;
  double viewAngle = 0.0;
  CQvList layers;
  bool active = false;
  bool frameShown = true;

 private:
  void Sort();
};

/// The view's refresh of an active viewport's record in model space.
using GxViewportChangedHook = void (*)(GxDbViewport* viewport);
void RegisterViewportChangedHook(GxViewportChangedHook hook);

/// Adds a viewport to a paper layout (null for other blocks); a scale not above 0
/// fits model space's extents into the rectangle.
GxDbViewport* AddViewport(GxDbBlock* layout, double left, double bottom, double width, double height,
                          const CGePoint& centre, double scale, double angle);

/// The viewport whose layer records answer the layer properties, or none. A
/// viewport that goes ends the override.
GxDbViewport* LayerOverride();
void SetLayerOverride(GxDbViewport* viewport);
/// The layer property through the override: -1 when there is none (the layer
/// answers), else 1 handled or 0 refused.
int OverrideLayerGet(const GxDbLayer& layer, int id, GxPropValue& value);
int OverrideLayerPut(const GxDbLayer& layer, int id, const GxPropValue& value);

void RegisterViewportEntity();
