#pragma once
// Checks of the host's grid and quadrilateral handles and the grid's read-only
// properties (ids 1882-1889).

class GxGrid;
class GxQuad;

namespace gx {

/// A live grid, or null.
GxGrid* CheckGrid(void* handle);
/// A live quadrilateral, or null.
GxQuad* CheckQuad(void* handle);

/// 1882 left, 1883 right, 1884 bottom, 1885 top, 1886 width, 1887 height (as a
/// double and cut to an int), 1888 columns, 1889 rows.
int GetGridProp(void* handle, int id, int type);

/// Told of a grid just before gxGridDelete frees it, so that windows showing it
/// let go of it (the window exports install it).
using GridReleaseHook = void (*)(const GxGrid* grid);
void SetGridReleaseHook(GridReleaseHook hook);

}  // namespace gx
