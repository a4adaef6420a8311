#pragma once
// One layer per colour for imports whose files have no layers: the first layer of
// the drawing whose colour value is that colour is reused (a palette colour counts
// by its RGB value, so white strokes go to layer "0"), otherwise a new layer
// "Layer%d" of that colour is made. The layers and their colours are read from the
// engine (layer properties 4102 and 4103), and the chosen layer is made the
// drawing's current layer (drawing property 3051), so nothing is kept here that
// the drawing does not hold itself.

#include <cstdint>

#include "engine/api/vextral64.h"

class ImportColorLayers {
 public:
  /// Starts over for a new import into the (emptied) drawing.
  void Reset(GXHANDLE drawing) {
    drawing_ = drawing;
    current_ = nullptr;
  }

  /// Makes the layer of the colour (red in the low byte) current; false when the
  /// engine could make no such layer (the current layer then stays).
  bool Select(int red, int green, int blue) {
    const int32_t rgb = (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
    if (current_ != nullptr && IsLayerOf(current_, rgb)) return true;
    for (GXHANDLE l = gxDrwGetFirstObject(drawing_, 1); l; l = gxDrwGetNextObject(drawing_, l))
      if (IsLayerOf(l, rgb)) return MakeCurrent(l);
    GXHANDLE layer = gxDrwAddLayer(drawing_, u"", nullptr, gxDrwGetFirstObject(drawing_, 2), 0);
    if (layer == nullptr) return false;
    if (!gxPropPutInt(layer, 4103, rgb)) return false;
    return MakeCurrent(layer);
  }

  /// Puts a new entity on the current colour layer (none chosen yet: left as made).
  void Place(GXHANDLE entity) const {
    if (entity && current_) gxPropPutHandle(entity, 5020, current_);
  }

  GXHANDLE Current() const { return current_; }

 private:
  // A layer whose colour, as an RGB value, is the colour.
  static bool IsLayerOf(GXHANDLE layer, int32_t rgb) { return gxPropGetInt(layer, 4103) == rgb; }

  bool MakeCurrent(GXHANDLE layer) {
    current_ = layer;
    gxPropPutHandle(drawing_, 3051, layer);
    return true;
  }

  GXHANDLE drawing_ = nullptr;
  GXHANDLE current_ = nullptr;
};
