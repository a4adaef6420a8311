#include "app/process/block_select_ctrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "app/res/dialog_texts.h"

namespace {

QColor FromColorRef(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace

CBlockSelectCtrl::CBlockSelectCtrl(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFixedSize(m_fitted);
}

QSize CBlockSelectCtrl::sizeHint() const { return m_fitted; }

void CBlockSelectCtrl::FitToCells() {
  // The control keeps its place and shrinks to whole cells, so no strip of background
  // is left at the right or the bottom; fitting again never makes it larger. A cell
  // keeps at least one pixel, or a fine grid would leave no control to click.
  const int w = std::max(1, m_fitted.width() / m_grid.Columns());
  const int h = std::max(1, m_fitted.height() / m_grid.Rows());
  m_fitted = QSize(w * m_grid.Columns(), h * m_grid.Rows());
  setFixedSize(m_fitted);
}

int CBlockSelectCtrl::CellWidth() const { return std::max(1, width() / m_grid.Columns()); }
int CBlockSelectCtrl::CellHeight() const { return std::max(1, height() / m_grid.Rows()); }

bool CBlockSelectCtrl::SetGrid(int columns, int rows, double pitchX, double pitchY) {
  if (!m_grid.SetGrid(columns, rows, pitchX, pitchY)) return false;
  FitToCells();
  update();
  return true;
}

void CBlockSelectCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}

// Device cell (a, b) counted from the top left; the grid decides what it maps to.
QRect CBlockSelectCtrl::CellRect(int column, int row) const {
  int a = column;
  int b = row;
  // The mapping is its own inverse.
  m_grid.DeviceToGrid(column, row, &a, &b);
  return QRect(a * CellWidth(), b * CellHeight(), CellWidth(), CellHeight());
}

// Grid cell (c, r): its middle (cell width / 2 + c x cell width + dx, cell height / 2 + r x
// cell height + 1) counted from the grid's first column and row, turned as the cells are.
QPoint CBlockSelectCtrl::NumberPoint(int column, int row, int dx) const {
  const int x = CellWidth() / 2 + column * CellWidth() + dx;
  const int y = CellHeight() / 2 + row * CellHeight() + 1;
  return {m_grid.PitchX() < 0 ? width() - x : x, m_grid.PitchY() >= 0 ? height() - y : y};
}

QRect CBlockSelectCtrl::NumberRect(int column, int row, int dx) const {
  return QRect(NumberPoint(column, row, dx), QSize(std::max(1, width()), std::max(1, height())));
}

void CBlockSelectCtrl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = CellWidth();
  const int h = CellHeight();
  const int columns = m_grid.Columns();
  const int rows = m_grid.Rows();
  painter.fillRect(rect(), Qt::white);
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < rows; ++r) {
      const QRect cell = CellRect(c, r);
      painter.fillRect(cell.adjusted(1, 1, 0, 0), FromColorRef(m_grid.GetCellColour(c, r)));
      if (!m_grid.NumberingMode()) continue;
      int chosen = 0;
      int rest = 0;
      m_grid.CellNumbers(c, r, &chosen, &rest);
      painter.setPen(Qt::black);
      // The number's top left just off the cell's middle: a chosen block's one pixel to
      // the left of it, a rest block's one pixel to the right, so that a block in both
      // lists shows both.
      if (chosen) painter.drawText(NumberRect(c, r, -1), Qt::AlignLeft | Qt::AlignTop, QString::number(chosen));
      if (rest) painter.drawText(NumberRect(c, r, 1), Qt::AlignLeft | Qt::AlignTop, QString::number(rest));
    }
  }
  painter.setPen(FromColorRef(grid_colour::kGridLine));
  for (int i = 1; i < columns; ++i) painter.drawLine(i * w, 0, i * w, rows * h);
  for (int i = 1; i < rows; ++i) painter.drawLine(0, i * h, columns * w, i * h);
}

void CBlockSelectCtrl::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !isEnabled()) return;
  const QPoint at = event->position().toPoint();
  if (at.x() < 0 || at.y() < 0) return;
  const int a = at.x() / CellWidth();
  const int b = at.y() / CellHeight();
  if (m_grid.ClickDeviceCell(a, b)) update();
}

QHBoxLayout* MakeBlockGridLegend() {
  auto* legend = new QHBoxLayout;
  const struct {
    uint32_t colour;
    int id;
    const char* text;
  } keys[] = {{grid_colour::kToProcess, 1465, "阵列块"},
              {grid_colour::kLeftOut, 1467, "非阵列块"},
              {grid_colour::kFinished, 1469, "已阵列块"}};
  for (const auto& key : keys) {
    auto* swatch = new QLabel;
    swatch->setObjectName(QString::number(key.id));
    swatch->setFixedSize(16, 16);
    // The grid's colours are kept as 0x00BBGGRR.
    swatch->setStyleSheet(QString("background-color: rgb(%1,%2,%3);")
                              .arg(key.colour & 0xFF)
                              .arg((key.colour >> 8) & 0xFF)
                              .arg((key.colour >> 16) & 0xFF));
    legend->addWidget(swatch);
    legend->addWidget(new QLabel(QString::fromUtf8(res::DialogText(key.text))));
  }
  return legend;
}
