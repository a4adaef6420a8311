#pragma once
// The engine's triangulated surface as the view draws it underneath the entities:
// triangles, points with their texts, isolines with height labels, the boundary,
// the location-index grid and the state of a step triangulation.
// Kept out of window.h so the many files that include the window need not see the
// surface model.

#include <cstddef>

#include "shared/geometry/ge_extents.h"

class GxWindow;
class GxPaintDevice;

namespace gx::tin {
class CTinModel;
}

/// Draws the surface in the window's current view onto the device. `fillImage` is
/// the window's fill picture (none: the fill layer is left out). Sets the per-frame
/// marks on points and triangles and the two counters below.
void DrawTin(GxWindow& window, GxPaintDevice& dc, gx::tin::CTinModel& model, const void* fillImage);

/// The layers, each restoring the pen, brush and text colour it found.
void DrawTinTriangles(GxWindow& window, GxPaintDevice& dc, gx::tin::CTinModel& model);
void DrawTinPoints(GxWindow& window, GxPaintDevice& dc, gx::tin::CTinModel& model);
void DrawTinIsolines(GxWindow& window, GxPaintDevice& dc, gx::tin::CTinModel& model);
void DrawTinBoundary(GxWindow& window, GxPaintDevice& dc, gx::tin::CTinModel& model);
void DrawTinIndexGrid(GxWindow& window, GxPaintDevice& dc, gx::tin::CTinModel& model);
/// While step triangulation runs: the triangles made so far and the advancing front.
void DrawTinStepTriangles(GxWindow& window, GxPaintDevice& dc, gx::tin::CTinModel& model);
void DrawTinFronts(GxWindow& window, GxPaintDevice& dc, gx::tin::CTinModel& model);

/// Points in view and visible triangles of the last DrawTin (one pair for all windows).
std::size_t TinPointsInView();
std::size_t TinTrianglesVisible();

/// The surface's extents in x and y while the window shows it and it has points.
bool ShownTinExtents(const GxWindow& window, GxExtents& out);
/// The box grown to take in the shown surface (unchanged when none is shown).
GxExtents WidenByShownTin(const GxWindow& window, const GxExtents& box);

/// The window's repaint step: the engine's one surface, when the window shows it
/// and it has points.
void DrawWindowTin(GxWindow& window, GxPaintDevice& dc);
