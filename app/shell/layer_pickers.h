#pragma once
// Process-layer pickers: colour swatches of the offered layers and the combo boxes
// that show them. Only the layers whose visible field is 1 are offered, in table order.

#include <QImage>
#include <vector>

class CAppLayerTable;
class QComboBox;
class QWidget;

/// The swatches of one picker, one per offered layer, in the combo box's item order.
struct CLayerImageList {
  int width = 0;
  int height = 0;
  std::vector<QImage> images;
};

/// Fills the list with one swatch per visible layer: the first three working layers
/// (table positions 1 to 3) green, cyan and yellow, the others the engine palette
/// colour of their colour index; each framed in black, black being transparent.
/// 0 when the list cannot be made (a size below one pixel), else 1.
int BuildLayerColorImageList(const CAppLayerTable& table, QWidget* window, CLayerImageList& list, int width,
                             int height);

/// Adds one item per visible layer (text the layer name, icon the swatch of the same
/// position, data the layer id), selects the first and gives the combo box the list;
/// the list it had before (null: none).
const CLayerImageList* FillLayerCombo(const CAppLayerTable& table, QComboBox& combo, const CLayerImageList* list);
