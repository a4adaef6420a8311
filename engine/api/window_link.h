#pragma once
// What the drawing exports ask of the engine window they are given (the view sits
// above the interface, so it fills these hooks when the library loads). A hook
// left empty is skipped: without a view the exports work on the drawing alone.

#include <cstddef>
#include <cstdint>
#include <vector>

class GxDbBlock;
class GxDrawing;

namespace gx {

struct GxWindowLink {
  /// The host widget of the window (a QWidget*), the parent of its dialogs.
  void* (*parentWidget)(void* window) = nullptr;
  /// The block the window shows, or null.
  GxDbBlock* (*shownBlock)(void* window) = nullptr;
  /// Shows a block (null detaches the window from its drawing).
  void (*setBlock)(void* window, GxDbBlock* block) = nullptr;
  void (*takeFocus)(void* window) = nullptr;
  /// Brings the window in line with its block and zooms to the extents.
  void (*fitToBlock)(void* window) = nullptr;
  /// Zooms to a rectangle of drawing units (xmin, ymin, xmax, ymax).
  void (*zoomRect)(void* window, const double box[4]) = nullptr;
  /// A BMP file image of the view at the size, keeping the view; empty on failure.
  std::vector<std::uint8_t> (*renderPreview)(void* window, int width, int height) = nullptr;
  /// Stores the view's thumbnail and rectangle in the recent-files entry of its
  /// drawing's file (forced: even when the drawing keeps its thumbnail).
  void (*updateRecentEntry)(void* window, bool forced) = nullptr;
};

/// The hooks in use.
const GxWindowLink& WindowLink();
void SetWindowLink(const GxWindowLink& link);

}  // namespace gx
