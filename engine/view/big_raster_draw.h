#pragma once
// Big raster images (161) as the view draws them: the visible tiles of the file's
// pyramid, the frame when selected or bordered, a crossed box while not loaded.

class GxDbEntity;
class GxPaintDevice;
class GxWindow;
struct GxInsertXform;

/// True when the entity is a big raster image (then it was drawn). `selected` is
/// its own selection or the one it takes from a selected block reference.
bool DrawBigRasterEntity(GxWindow& window, GxPaintDevice& dc, const GxDbEntity* e, bool preview,
                         const GxInsertXform* chain, bool selected);

struct GxPixelRect;
class EcwFileView;

/// ECW images (121): the visible cells through EcwDrawView, the frame when selected
/// or bordered, a crossed frame without an open file. True when `e` is one.
bool DrawEcwEntity(GxWindow& window, GxPaintDevice& dc, const GxDbEntity* e, bool preview,
                   const GxInsertXform* chain);

/// Draws the cells of `view` that fall inside `clip` into the screen rectangle
/// left .. left + width - 1, bottom - height + 1 .. bottom, reading them at no more
/// than the screen size; partial views are cut to whole cells so that they line
/// up with the whole picture.
bool EcwDrawView(EcwFileView* view, GxPaintDevice& dc, const GxPixelRect& clip, int left, int bottom, int width,
                 int height, int columns, int rows);
