#pragma once
// The view's side of the interface's block pictures: comparison and rasterising
// in temporary hidden windows.

/// Installs the view's picture service for the block exports (once, at start-up).
void InstallBlockRasterService();
