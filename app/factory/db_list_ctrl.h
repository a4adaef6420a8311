#pragma once
// CDBListCtrl: the report list of a record viewer. It shows a query's content
// (CDBList): one column per result column, 100 pixels wide, titled by its name; one
// row per record; full-row selection and grid lines; nothing editable.

#include <QTableWidget>

struct TQueryResult;

class CDBListCtrl : public QTableWidget {
  Q_OBJECT

 public:
  explicit CDBListCtrl(int id, QWidget* parent = nullptr);

  /// Replaces columns and rows by the content (no row: no column either).
  void ShowContent(const TQueryResult& content);
  /// The text of a cell, empty outside the list.
  QString CellText(int row, int column) const;
  void SetColumnTitle(int column, const QString& title, int width = 100);
  void ScrollToEnd();
};
