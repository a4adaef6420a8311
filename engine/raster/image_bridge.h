#pragma once
// The image-format bridge: FreeImage, opened at run time with dlopen, gives the
// engine every raster format besides BMP and the rescaling, rotating, flipping
// and colour-reduction filters. Without it the engine keeps to BMP files.

#include <string>
#include <string_view>

class CQvDib;

namespace gx::raster {

/// Builds the premultiplication table and opens the library: first from the
/// engine's folder, then by its Debian name. The environment variable
/// VEXTRAL64_NO_FREEIMAGE=1 hides it (the BMP-only road). False without it.
bool ImageLibLoad(std::string_view engineFolder);
/// Opens exactly `file` (tests use a missing file to hide the library).
bool ImageLibLoadFile(const std::string& file);
/// Frees the table; closes the library. False when it was not open.
bool ImageLibUnload();
bool ImageLibLoaded();

bool LoadFreeImage(CQvDib& image, std::u16string_view path);
bool SaveFreeImage(const CQvDib& image, std::u16string_view path);
/// The library's format code for a save path by its extension; -1 for none.
int SaveFormatOf(std::u16string_view path);
bool RescaleFreeImage(CQvDib& image, const CQvDib& source, int width, int height, int filter);
bool RotateFreeImage(CQvDib& image, const CQvDib& source, double degrees);
bool FlipFreeImage(CQvDib& image, bool vertical);

/// Filter strings of the image open and save dialogs ('|'-separated pairs).
const std::u16string& GetImageSaveFilter();
const std::u16string& GetImageOpenFilter();

}  // namespace gx::raster
