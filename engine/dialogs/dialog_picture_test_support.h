#pragma once
// Checks that a table manager shows the engine's pictures where the operator looks:
// in a grid cell (copied 1:1) and on the toolbar buttons (an icon, no text).

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QWidget>

#include "engine/dialogs/dialog_pictures.h"
#include "engine/view/grid_list.h"

namespace gx::dlg::test {

/// The grid window's picture of the cell at `row` and `column` holds the picture
/// `id` at `fromLeft` pixels from the cell's left edge, one below its top (the grid
/// list: a header of 20 pixels, rows of 18).
inline bool CellShowsPicture(QWidget* gridWindow, CQvGridCtrl& grid, int row, int column, int id, int fromLeft) {
  int x = 0;
  for (int c = 0; c < column; ++c) x += grid.GetColumn(c)->width;
  const QImage want = DialogPicture(id).toImage().convertToFormat(QImage::Format_RGB32);
  if (want.isNull()) return false;
  const QImage shown = gridWindow->grab().toImage().convertToFormat(QImage::Format_RGB32);
  return shown.copy(QRect(QPoint(x + fromLeft, 20 + row * 18 + 1), want.size())) == want;
}

/// The button shows the picture `id` and no text.
inline bool ButtonShowsPicture(QAbstractButton* button, int id) {
  if (!button || !button->text().isEmpty() || button->icon().isNull()) return false;
  const QImage want = DialogPicture(id).toImage().convertToFormat(QImage::Format_ARGB32);
  return button->icon().pixmap(want.size()).toImage().convertToFormat(QImage::Format_ARGB32) == want;
}

}  // namespace gx::dlg::test
