#pragma once
// The drawing interfaces live beside the entities (the entity classes implement
// them); the view's files keep including them by this name.
#include "engine/database/entity_sources.h"

class GxPaintDevice;
class GxWindow;

/// A big raster image drawn tile by tile at the pyramid level that suits the view
/// (the picture a block comparison leaves behind).
class GxBigRasterPicture {
 public:
  virtual ~GxBigRasterPicture() = default;
  virtual void Draw(GxPaintDevice& dc, const GxExtents& view, GxWindow& window) const = 0;
};
