#pragma once
// The image manager (dialog 1961): the raster images of a drawing with their
// state, sizes and paths, a preview, and the buttons and menus that add, reload,
// unload, delete, embed, rename and pick an image for insertion. Also the image
// open dialog and the choice that turns a pasted or scanned picture into a record.

#include <string>
#include <string_view>

class CQvDib;
class CQvGridCtrl;
class GxDbImage;
class GxWindow;

namespace gx::dlg {

/// End codes of the manager: Insert, Close or Esc, the window's close box or Exit.
inline constexpr int kImagesInsert = 17;
inline constexpr int kImagesClosed = 2;
inline constexpr int kImagesExit = 16;
/// The window never gets smaller than this, either way.
inline constexpr int kImagesMinSide = 399;

/// "Created", "Loaded", "Unloaded" or "Not found" by the record's flags.
std::u16string ImageStatusText(const GxDbImage& image);
/// "%d Kb" of the pixel data: 0 without any, 1 below 1024 bytes, else whole Kb.
std::u16string ImageFileSizeText(const GxDbImage& image);
/// "width x height x bits", or "0" without pixel data.
std::u16string ImageSizeText(const GxDbImage& image);
/// The saved path, or "Embedded" for pixels kept in the drawing.
std::u16string ImagePathText(const GxDbImage& image);
/// Grid order: names ignoring case (0), reference counts (4), paths by character
/// codes (5); other columns are equal. Negated when descending; -1, 0 or 1.
int CompareImages(const GxDbImage& a, const GxDbImage& b, int column, bool ascending);
/// The stored width of a column, or its default when 0 is stored.
int ImageColumnWidth(int column);

/// The manager over the drawing of the window's current block; the end code
/// (17 with the record to insert left current in the image table), -1 when it
/// could not be shown.
int ImagesDialog(GxWindow& window);
/// The list's grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& ImagesGrid();
/// The image open dialog; a non-empty `path` starts in its folder with its name.
/// True when a file was chosen (then in `path`).
bool DlgOpenImageFile(void* owner, std::u16string& path);
/// Asks whether the picture goes into a file (saved there and added from it) or
/// into the drawing (added as "<base>_NN" and embedded); the new record, made
/// current, or none after "Error AddImage".
GxDbImage* ImageSaveChoice(GxWindow& window, void* owner, const CQvDib& picture, std::u16string_view base);

}  // namespace gx::dlg
