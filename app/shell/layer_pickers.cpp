/*
 * Builds one colour swatch per visible process layer and fills a combo box with those layers,
 * swatch beside name. Both passes walk the table in order and skip the same layers, so swatches
 * and rows pair up by running number alone. The table's order and visibility must therefore stay
 * unchanged between building the list and filling the combo.
 */
#include "app/shell/layer_pickers.h"

#include <QBitmap>
#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QVariant>

#include "app/shell/app_layer_table.h"
#include "engine/api/vextral64.h"

namespace {

// The combo box keeps the list it shows in this property.
constexpr const char* kImageListProperty = "layerImageList";

// Position is the table index, hidden layers included, so hiding layer 0 doesn't shift the fixed
// colours of positions 1 to 3.
QColor SwatchColour(int position, int colorIndex) {
  switch (position) {
    case 1: return QColor(34, 177, 76);
    case 2: return QColor(0, 234, 234);
    case 3: return QColor(221, 210, 0);
    default: break;
  }
  int red = 0;
  int green = 0;
  int blue = 0;
  gxColorGetPalette(colorIndex, &red, &green, &blue);
  return QColor(red, green, blue);
}

}  // namespace

int BuildLayerColorImageList(const CAppLayerTable& table, QWidget*, CLayerImageList& list, int width, int height) {
  // A size below one pixel returns 0 and leaves the list's earlier contents untouched.
  if (width < 1 || height < 1) return 0;
  list.width = width;
  list.height = height;
  list.images.clear();
  for (int position = 0; position < table.Count(); ++position) {
    const TProcessLayer* layer = table.ProcessLayerAt(position);
    if (!layer || layer->bVisible != 1) continue;
    QImage swatch(width, height, QImage::Format_ARGB32);
    swatch.fill(SwatchColour(position, layer->nColor));
    QPainter painter(&swatch);
    painter.setPen(Qt::black);
    // The outline reaches one pixel past the given size: 15 for a width of 16 covers columns 0 to
    // 15.
    painter.drawRect(0, 0, width - 1, height - 1);
    painter.end();
    // Black is the mask colour: the frame shows through.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // A layer whose own colour is pure black becomes wholly transparent.
        if (swatch.pixel(x, y) == qRgb(0, 0, 0)) swatch.setPixel(x, y, qRgba(0, 0, 0, 0));
      }
    }
    list.images.push_back(swatch);
  }
  return 1;
}

// Rows are appended without clearing the combo; each carries the layer's nId as its data.
const CLayerImageList* FillLayerCombo(const CAppLayerTable& table, QComboBox& combo, const CLayerImageList* list) {
  int item = 0;
  for (int position = 0; position < table.Count(); ++position) {
    const TProcessLayer* layer = table.ProcessLayerAt(position);
    if (!layer || layer->bVisible != 1) continue;
    QIcon icon;
    if (list && item < static_cast<int>(list->images.size())) {
      icon = QIcon(QPixmap::fromImage(list->images[static_cast<std::size_t>(item)]));
    }
    combo.addItem(icon, QString::fromStdString(layer->strName), layer->nId);
    ++item;
  }
  if (combo.count() > 0) combo.setCurrentIndex(0);
  const auto* previous =
      reinterpret_cast<const CLayerImageList*>(combo.property(kImageListProperty).value<quintptr>());
  // Only the pointer is stored, so the list's ownership stays outside the combo.
  combo.setProperty(kImageListProperty, QVariant::fromValue(reinterpret_cast<quintptr>(list)));
  if (list) combo.setIconSize(QSize(list->width, list->height));
  return previous;
}
