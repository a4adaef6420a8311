#pragma once
// The block grid widget of the production-run dialogs: paints the cells of a
// CBlockSelectGrid (numbers in numbering mode) and turns clicks into its rules.

#include <QWidget>

#include "app/process/block_select_grid.h"

class QHBoxLayout;

class CBlockSelectCtrl : public QWidget {
 public:
  explicit CBlockSelectCtrl(QWidget* parent = nullptr);
  CBlockSelectGrid& Grid() { return m_grid; }
  /// SetGrid on the rules, then fits the widget to whole cells and repaints.
  bool SetGrid(int columns, int rows, double pitchX, double pitchY);
  /// Cell size = size / cells (integer division); the widget then takes exactly the
  /// cells' size, never growing.
  void FitToCells();
  /// Where a cell's number starts (its top left, widget pixels): dx -1 for a chosen
  /// block's number, +1 for a rest block's.
  QPoint NumberPoint(int column, int row, int dx) const;
  /// The widget rectangle of the grid cell (0-based), for tests that click a cell.
  QRect CellRect(int column, int row) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int CellWidth() const;
  int CellHeight() const;
  QRect NumberRect(int column, int row, int dx) const;

  CBlockSelectGrid m_grid;
  QSize m_fitted{320, 240};
};

/// The grid's colour key: swatches 1465, 1467 and 1469 beside "阵列块" (to be
/// processed), "非阵列块" (left out) and "已阵列块" (done).
QHBoxLayout* MakeBlockGridLegend();
