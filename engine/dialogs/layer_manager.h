#pragma once
// The layer manager (dialog 1922): the layers of the drawing shown in a view
// window in a list, with new, delete (marks; OK removes), current, and the
// clickable state, colour, lineweight, linetype and description cells.

#include <string>

class GxDbBlock;
class GxDbEntity;
class GxDbLayer;
class GxWindow;
class CQvGridCtrl;

namespace gx::dlg {

/// True when ended with OK (end code 971), false when cancelled or the window
/// shows no drawing. Given a viewport entity (type 116, not erased, of the
/// window's drawing) it edits that viewport's layer records where the layer has
/// one; any other entity is refused with false.
bool LayersDialog(GxWindow& window, GxDbEntity* viewport);

/// Reads an ESRI shapefile into the block on the layer; the number of entities
/// added. Installed by the subsystem that reads shapefiles; without one the
/// "Load ESRI Shapefile" entry is disabled.
using GxShapefileLoader = int (*)(GxDbBlock* block, const std::u16string& path, GxDbLayer* layer);
void RegisterShapefileLoader(GxShapefileLoader loader);

/// The layer list's grid (one for the process); its window lives in the open dialog.
CQvGridCtrl& LayerManagerGrid();

}  // namespace gx::dlg
