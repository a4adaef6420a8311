#pragma once
// The surface's colour fill picture: one tiled raster image for all windows, built
// by gxTIN_GenFill through the slot this fills and drawn under the surface.

class CBriImage;
class GxWindow;
namespace gx::tin {
class CTinModel;
}

/// The one fill picture (empty until built).
CBriImage& TinFillImage();
/// Builds the fill picture over the surface's extents at its fill pixel size, with
/// a "TIN filling" progress box over the window's view, and writes it beside the
/// surface's file when it has one; false when no picture came of it.
bool BuildTinFillPicture(GxWindow* window, gx::tin::CTinModel& m);
/// Fills the TIN exports' fill-picture slot (once, at start-up).
void InstallTinFillImageBuilder();
