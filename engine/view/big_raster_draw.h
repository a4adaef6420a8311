#pragma once
// Big raster images (161) as the view draws them: the visible tiles of the file's
// pyramid, the frame when selected or bordered, a crossed box while not loaded.

class GxDbEntity;
class GxPaintDevice;
class GxWindow;
struct GxInsertXform;

/// True when the entity is a big raster image (then it was drawn).
bool DrawBigRasterEntity(GxWindow& window, GxPaintDevice& dc, const GxDbEntity* e, bool preview,
                         const GxInsertXform* chain);
