// The grid and quadrilateral exports: host-owned mapping objects over GxGrid and
// GxQuad. Both kinds live in the registry from create to delete, so a deleted or
// foreign handle is refused without being read. None of these exports touches
// the error code (gxGridSetView, which needs a window, lives with the window
// exports).

#include "engine/api/grid_quad_exports.h"

#include "engine/api/entry_guard.h"
#include "engine/api/export_failure.h"
#include "engine/api/prop_register.h"
#include "engine/api/vextral64.h"
#include "engine/core/object_registry.h"
#include "engine/geometry/grid.h"
#include "engine/geometry/quad.h"

namespace gx {

// The cast from void is sound only because gxGridCreate registers a GxGrid pointer under this same
// kind; an object of another type registered as kGrid would be misread here.
GxGrid* CheckGrid(void* handle) {
  handle = ResolveHandle(ObjectKind::kGrid, handle);
  if (!handle) return nullptr;
  return static_cast<GxGrid*>(handle);
}

GxQuad* CheckQuad(void* handle) {
  handle = ResolveHandle(ObjectKind::kQuad, handle);
  if (!handle) return nullptr;
  return static_cast<GxQuad*>(handle);
}

namespace {
// While this is null, gxGridDelete frees the grid without telling anyone. There is a single slot,
// so installing a second hook replaces the first.
GridReleaseHook g_gridRelease = nullptr;
}

void SetGridReleaseHook(GridReleaseHook hook) { g_gridRelease = hook; }

// Returns 1 with the value left in the property register, or 0 for a dead handle or an unknown id,
// and then nothing is written to the register. The requested type is ignored: an id fills the
// fields it has, and the caller reads the one it wants.
int GetGridProp(void* handle, int id, int type) {
  (void)type;
  const GxGrid* grid = CheckGrid(handle);
  if (!grid) return 0;
  GxPropRegister& reg = PropRegister();
  const GxExtents& box = grid->Extents();
  auto giveDouble = [&reg](double v) {
    reg.doubleValue = v;
    return 1;
  };
  // Fills both integer widths, so a count reads the same from either field.
  auto giveInt = [&reg](std::uint64_t v) {
    reg.intValue = static_cast<std::int32_t>(v);
    reg.wideValue = static_cast<std::int64_t>(v);
    return 1;
  };
  switch (id) {
    case 1882: return giveDouble(box.xMin);
    case 1883: return giveDouble(box.xMax);
    case 1884: return giveDouble(box.yMin);
    case 1885: return giveDouble(box.yMax);
    // The size reads as a double and, cut to whole units, as an int.
    case 1886:
      // The cast cuts toward zero: a size of 50.5 leaves 50 in the int field while the double
      // field keeps 50.5.
      reg.intValue = static_cast<std::int32_t>(box.Width());
      return giveDouble(box.Width());
    case 1887:
      reg.intValue = static_cast<std::int32_t>(box.Height());
      return giveDouble(box.Height());
    case 1888: return giveInt(grid->Columns());
    case 1889: return giveInt(grid->Rows());
    default: return 0;
  }
}

}  // namespace gx

// ---- Grid ---------------------------------------------------------------------------------

GX_API GXHANDLE gxGridCreate() try {
  GX_ENTRY_GUARD();
  auto* grid = new GxGrid();
  // Until this call the registry does not know the grid, and the other grid exports would refuse
  // its handle.
  gx::RegisterObject(gx::ObjectKind::kGrid, grid);
  return gx::HandleOf(grid);
} GX_EXPORT_CATCH()

GX_API int gxGridDelete(GXHANDLE grid) try {
  GX_ENTRY_GUARD();
  GxGrid* g = gx::CheckGrid(grid);
  if (!g) return 0;
  // The order matters: the hook runs while the grid is still registered and intact, then the grid
  // leaves the registry, and only then is it freed. Freeing it earlier would leave the hook, or a
  // later handle lookup, with a dangling address.
  if (gx::g_gridRelease) gx::g_gridRelease(g);
  gx::UnregisterObject(gx::ObjectKind::kGrid, g);
  delete g;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxGridSet(GXHANDLE grid, double x, double y, double width, double height, int columns, int rows) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y, width, height);
  GxGrid* g = gx::CheckGrid(grid);
  return g && g->Set(x, y, width, height, columns, rows) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxGridSetDest(GXHANDLE grid, int column, int row, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxGrid* g = gx::CheckGrid(grid);
  if (!g) return 0;
  // A column of 0 or more moves one node to (x, y). Negative columns are commands that ignore row,
  // x and y: -1 applies the radial distortion, -2 loads the node file, and anything lower returns
  // 0.
  if (column >= 0) return g->SetDestNode(column, row, x, y) ? 1 : 0;
  if (column == -1) return g->SetRadialDest() ? 1 : 0;
  if (column == -2) {
    // A missing or incomplete node file falls back to the radial test distortion.
    if (g->LoadDestFile()) return 1;
    return g->SetRadialDest() ? 1 : 0;
  }
  return 0;
} GX_EXPORT_CATCH()

GX_API int gxGridUpdate(GXHANDLE grid) try {
  GX_ENTRY_GUARD();
  GxGrid* g = gx::CheckGrid(grid);
  // Nodes moved by gxGridSetDest affect gxGridTrans only after this call, so a host can move many
  // nodes and rebuild the cells once.
  return g && g->UpdateQuads() ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxGridTrans(GXHANDLE grid, double x, double y, double* x2, double* y2) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxGrid* g = gx::CheckGrid(grid);
  // Trans writes through references, so the host's pointers have to be checked before they are
  // dereferenced in the call.
  if (!g || !x2 || !y2) return 0;
  return g->Trans(x, y, *x2, *y2) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxGridGetCell(GXHANDLE grid, double x, double y, int* column, int* row) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxGrid* g = gx::CheckGrid(grid);
  if (!g || !column || !row) return 0;
  // GetCell reports 64-bit indices, so they are received in locals and narrowed; the host's
  // variables stay untouched when no cell is found.
  std::int64_t c = 0;
  std::int64_t r = 0;
  if (!g->GetCell(x, y, c, r)) return 0;
  *column = static_cast<int>(c);
  *row = static_cast<int>(r);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxGridGetNode(GXHANDLE grid, int which, int column, int row, double* x, double* y) try {
  GX_ENTRY_GUARD();
  GxGrid* g = gx::CheckGrid(grid);
  if (!g || !x || !y) return 0;
  // Zero asks for the regular node, any other value for its moved position.
  return g->GetNode(which != 0, column, row, *x, *y) ? 1 : 0;
} GX_EXPORT_CATCH()

// ---- Quadrilateral -------------------------------------------------------------------------

GX_API GXHANDLE gxQuadCreate() try {
  GX_ENTRY_GUARD();
  auto* quad = new GxQuad();
  gx::RegisterObject(gx::ObjectKind::kQuad, quad);
  return gx::HandleOf(quad);
} GX_EXPORT_CATCH()

GX_API int gxQuadDelete(GXHANDLE quad) try {
  GX_ENTRY_GUARD();
  GxQuad* q = gx::CheckQuad(quad);
  if (!q) return 0;
  // Unregistered before it is freed, so that the handle cannot resolve to released memory. There
  // is no release hook for quadrilaterals.
  gx::UnregisterObject(gx::ObjectKind::kQuad, q);
  delete q;
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxQuadSet(GXHANDLE quad, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                     double y4) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x1, y1, x2, y2, x3, y3, x4, y4);
  GxQuad* q = gx::CheckQuad(quad);
  // Refused corners leave the earlier ones in force, so after a 0 the object still maps with its
  // previous shape.
  return q && q->SetCorners({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxQuadTransUVtoXY(GXHANDLE quad, double u, double v, double* x, double* y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(u, v);
  GxQuad* q = gx::CheckQuad(quad);
  if (!q || !x || !y) return 0;
  // This direction reports no failure, so a live object and two output pointers are enough for 1.
  q->UVtoXY(u, v, *x, *y);
  return 1;
} GX_EXPORT_CATCH()

GX_API int gxQuadTransXYtoUV(GXHANDLE quad, double x, double y, double* u, double* v) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxQuad* q = gx::CheckQuad(quad);
  if (!q || !u || !v) return 0;
  // The inverse mapping can fail, unlike the forward one, so its own verdict is passed on.
  return q->XYtoUV(x, y, *u, *v) ? 1 : 0;
} GX_EXPORT_CATCH()

GX_API int gxQuadContains(GXHANDLE quad, double x, double y) try {
  GX_ENTRY_GUARD();
  GX_FINITE(x, y);
  GxQuad* q = gx::CheckQuad(quad);
  return q && q->Contains(x, y) ? 1 : 0;
} GX_EXPORT_CATCH()
