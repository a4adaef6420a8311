/*
 * Turns a query result into a table of text cells. ShowContent works in a fixed order: old content
 * out, columns with titles, then rows with cells.
 */
#include "app/factory/db_list_ctrl.h"

#include <QHeaderView>

#include "app/factory/core/shared_database.h"

CDBListCtrl::CDBListCtrl(int id, QWidget* parent) : QTableWidget(parent) {
  setObjectName(QString::number(id));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  verticalHeader()->setVisible(false);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void CDBListCtrl::ShowContent(const TQueryResult& content) {
  // clear() removes items and titles but keeps the table's size, hence the row count is set to 0
  // as well.
  clear();
  setRowCount(0);
  setColumnCount(static_cast<int>(content.columns.size()));
  for (int column = 0; column < columnCount(); ++column) {
    SetColumnTitle(column, QString::fromStdString(content.columns[static_cast<size_t>(column)]));
  }
  setRowCount(static_cast<int>(content.rows.size()));
  for (int row = 0; row < rowCount(); ++row) {
    const std::vector<std::string>& cells = content.rows[static_cast<size_t>(row)];
    // A row may be shorter than the column list: with 3 columns and 2 cells the last place gets no
    // item, and CellText reads it as empty. Surplus cells are dropped.
    for (int column = 0; column < columnCount() && column < static_cast<int>(cells.size()); ++column) {
      setItem(row, column, new QTableWidgetItem(QString::fromStdString(cells[static_cast<size_t>(column)])));
    }
  }
}

QString CDBListCtrl::CellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

void CDBListCtrl::SetColumnTitle(int column, const QString& title, int width) {
  auto* header = new QTableWidgetItem(title);
  header->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The table takes ownership of the header item. The column must already exist, so ShowContent
  // sets the column count first.
  setHorizontalHeaderItem(column, header);
  setColumnWidth(column, width);
}

void CDBListCtrl::ScrollToEnd() {
  // An empty list has no last row to scroll to.
  if (rowCount() > 0) scrollToItem(item(rowCount() - 1, 0));
}
