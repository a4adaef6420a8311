#pragma once
// Sizes and list column widths the resizable list dialogs keep between openings,
// for as long as the library stays loaded.

#include <QTableWidget>
#include <QWidget>
#include <map>
#include <vector>

namespace gx::dlg {

struct DialogSizeMemory {
  int width = 0;  // 0: the dialog's own default
  int height = 0;
  std::vector<int> columns;  // 0 or missing: the column's default width
};

/// The memory of a dialog kind (its resource number).
inline DialogSizeMemory& SizeMemoryOf(int resourceId) {
  static std::map<int, DialogSizeMemory> memories;
  return memories[resourceId];
}

/// Gives the dialog its remembered size (with `withSize`) and the grid its
/// remembered column widths; call after the defaults are set.
inline void RecallDialogSize(QWidget* dialog, QTableWidget* grid, int resourceId, bool withSize = true) {
  const DialogSizeMemory& m = SizeMemoryOf(resourceId);
  if (withSize && m.width > 0 && m.height > 0) dialog->resize(m.width, m.height);
  if (!grid) return;
  for (int c = 0; c < grid->columnCount() && c < static_cast<int>(m.columns.size()); ++c)
    if (m.columns[static_cast<std::size_t>(c)] > 0) grid->setColumnWidth(c, m.columns[static_cast<std::size_t>(c)]);
}

/// Remembers the dialog's size (with `withSize`) and the grid's column widths.
inline void KeepDialogSize(const QWidget* dialog, const QTableWidget* grid, int resourceId, bool withSize = true) {
  DialogSizeMemory& m = SizeMemoryOf(resourceId);
  if (withSize) {
    m.width = dialog->width();
    m.height = dialog->height();
  }
  if (!grid) return;
  m.columns.assign(static_cast<std::size_t>(grid->columnCount()), 0);
  for (int c = 0; c < grid->columnCount(); ++c) m.columns[static_cast<std::size_t>(c)] = grid->columnWidth(c);
}

}  // namespace gx::dlg
