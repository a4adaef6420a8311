#pragma once
// The surface's colour fill picture: one tiled raster image for all windows, built
// by gxTIN_GenFill through the slot this fills and drawn under the surface.

class CBriImage;

/// The one fill picture (empty until built).
CBriImage& TinFillImage();
/// Fills the TIN exports' fill-picture slot (once, at start-up).
void InstallTinFillImageBuilder();
