// The viewport exports: paper-space viewports added to layouts, their view, and
// their per-viewport layer records.
#include "engine/api/entry_guard.h"
#include "engine/api/export_args.h"
#include "engine/api/export_failure.h"
#include "engine/api/made_undo.h"
#include "engine/api/vextral64.h"
#include <memory>

#include "engine/database/block.h"
#include "engine/database/drawing.h"
#include "engine/database/layer_tables.h"
#include "engine/database/undo.h"
#include "engine/raster/viewport.h"

namespace {
GxDbViewport* CheckViewport(GXHANDLE handle) {
  return static_cast<GxDbViewport*>(gx::CheckEntity(handle, gx::kTypeViewport, gx::Report::kNo));
}

// A viewport's view before and after a change. Undo and redo set it through the
// viewport's own setter, which also brings model space's record of it up to date.
struct VportView {
  CGePoint centre;
  double scale = 1.0, angle = 0.0;
  static VportView Of(const GxDbViewport& vp) { return {vp.viewCentre, vp.viewScale, vp.viewAngle}; }
  bool operator==(const VportView& o) const {
    return centre.x == o.centre.x && centre.y == o.centre.y && scale == o.scale && angle == o.angle;
  }
};

class CUndoVportView final : public CUndoRecord {
 public:
  CUndoVportView(std::int64_t id, VportView before, VportView after)
      : CUndoRecord(kUndoEntState), id_(id), before_(before), after_(after) {}
  void Undo(GxDrawing& d) override { Apply(d, before_); }
  void Redo(GxDrawing& d) override { Apply(d, after_); }
  void HeldEntityIds(std::vector<std::int64_t>& out) const override { out.push_back(id_); }

 private:
  void Apply(GxDrawing& d, const VportView& view) const {
    if (auto* vp = dynamic_cast<GxDbViewport*>(d.FindEntity(id_))) vp->SetView(view.centre, view.scale, view.angle);
  }
  std::int64_t id_;
  VportView before_, after_;
};
}  // namespace

GX_API GXHANDLE gxBlockAddViewport(GXHANDLE blockHandle, double left, double bottom, double width, double height,
                                   double centreX, double centreY, double scale, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(left, bottom, width, height, centreX, centreY, scale, angle);
  GxDbBlock* block = gx::CheckBlock(blockHandle);
  if (!block) return nullptr;
  return gx::Handle(AddViewport(block, left, bottom, width, height, {centreX, centreY}, scale, angle));
} GX_EXPORT_CATCH()

GX_API int gxVportSetView(GXHANDLE viewport, double x, double y, double scale, double angle) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, scale, angle);
  GxDbViewport* vp = CheckViewport(viewport);
  if (!vp) return 0;
  const VportView before = VportView::Of(*vp);
  vp->SetView({x, y}, scale, angle);
  // Inside an undo group the change is one step.
  const VportView after = VportView::Of(*vp);
  GxDrawing* d = vp->Drawing();
  if (d && !(after == before) && d->Undo().CanRecord())
    d->Undo().Add(std::make_unique<CUndoVportView>(vp->Id(), before, after));
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxVportLayerCmd(GXHANDLE viewport, int command, GXHANDLE layerHandle) try {
  GX_ENTRY_GUARD();
  GxDbViewport* vp = CheckViewport(viewport);
  if (!vp) return 0;
  if (command == 4) {
    SetLayerOverride(vp);
    return 1;
  }
  // Every other command, an unknown one too, ends the override: layer puts after
  // it reach the layers again.
  SetLayerOverride(nullptr);
  if (command < 1 || command > 5) return 0;
  if (command == 5) return 1;
  // The layer records are the viewport's saved data: inside an undo group each
  // command is one step, the viewport before and after.
  if (command == 1) {
    gx::EntityStateStep step(*vp);
    vp->ClearLayers();
    step.Record();
    return 1;
  }
  auto* layer = static_cast<GxDbLayer*>(gx::CheckRecord(layerHandle, gx::kRecLayer, gx::Report::kNo));
  if (!layer || layer->Drawing() != vp->Drawing()) return 0;
  gx::EntityStateStep step(*vp);
  const bool done = command == 2 ? (vp->AddLayer(layer), true) : vp->RemoveLayer(layer);
  step.Record();
  return done ? 1 : 0;
} GX_EXPORT_CATCH()
