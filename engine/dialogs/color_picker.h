#pragma once
// The colour picker (dialog 1921) and the view window's colour commands.

#include <cstdint>

class GxWindow;
class QWidget;

namespace gx::dlg {

/// Picks an engine colour value over `owner` for the view window's drawing. True
/// when ended with OK; the colour is written back unless the drawing's edit lock
/// is set. ByLayer and ByBlock are offered only when allowed.
bool DlgSelectColor(QWidget* owner, GxWindow* view, std::int32_t& color, bool allowByLayer);

/// The window's colour command: `propId` 3081 the current colour, 3086 the current
/// fill colour. After OK the selected entities take the colour (and the selection
/// is emptied), or with nothing selected the drawing's current colour does; the
/// colour joins the recently used ones. False for other ids or without a block.
bool WindowColorDialog(GxWindow& window, int propId);

/// The property window's colour rows: an RGB value chosen with the picker.
bool ChooseRgbWithPicker(void* parent, int x, int y, std::uint32_t& rgb);

}  // namespace gx::dlg
