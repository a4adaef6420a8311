#pragma once
// Fills the database's picture slot with CQvDib: image records load, copy and
// free their pictures through it.

namespace gx::raster {

void InstallPictureOps();

}  // namespace gx::raster
