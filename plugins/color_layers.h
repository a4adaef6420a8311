#pragma once
// One layer per colour for imports whose files have no layers: the first layer of the
// colour is reused, otherwise a new layer "Layer%d" of that colour is made. The
// layers are remembered here as they are made, so the rule does not depend on
// reading layer colours back from the engine.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/api/vextral64.h"

class ImportColorLayers {
 public:
  /// Starts over for a new import into the (emptied) drawing.
  void Reset(GXHANDLE drawing) {
    drawing_ = drawing;
    layers_.clear();
    current_ = nullptr;
  }

  /// Makes the layer of the colour (red in the low byte) current; false when the
  /// engine could make no such layer (the current layer then stays).
  bool Select(int red, int green, int blue) {
    const int32_t rgb = (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
    for (const Entry& e : layers_)
      if (e.rgb == rgb) return MakeCurrent(e.layer);
    char text[48];
    std::snprintf(text, sizeof text, "%d, %d, %d", red, green, blue);
    std::u16string colour(text, text + std::char_traits<char>::length(text));
    GXHANDLE layer = gxDrwAddLayer(drawing_, u"", colour.c_str(), gxDrwGetFirstObject(drawing_, 2), 0);
    if (layer == nullptr) return false;
    layers_.push_back({layer, rgb});
    return MakeCurrent(layer);
  }

  /// Puts a new entity on the current colour layer (none chosen yet: left as made).
  void Place(GXHANDLE entity) const {
    if (entity && current_) gxPropPutHandle(entity, 5020, current_);
  }

  GXHANDLE Current() const { return current_; }

 private:
  struct Entry {
    GXHANDLE layer;
    int32_t rgb;
  };
  bool MakeCurrent(GXHANDLE layer) {
    current_ = layer;
    gxPropPutHandle(drawing_, 3051, layer);
    return true;
  }

  GXHANDLE drawing_ = nullptr;
  GXHANDLE current_ = nullptr;
  std::vector<Entry> layers_;
};
