#pragma once
// The manual block sort dialog (template 635): the blocks on their grid; the blocks
// clicked come first in the processing order, in click order, the others follow in
// the serpentine of the order they were kept in.

#include <QDialog>
#include <vector>

#include "app/editing/block_order.h"

class QGridLayout;
class QPushButton;
class TJobContext;

class CManualBlockSortDlg : public QDialog {
 public:
  CManualBlockSortDlg(TJobContext& context, QWidget* parent);
  /// Button 1031: the kept order again, no block clicked.
  void ResetOrder();
  /// A click on the cell of the kept block (1-based): in or out of the clicked list.
  void ClickBlock(int block);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildGrid();
  void ApplyOrder();

  TJobContext& m_context;
  QGridLayout* m_grid = nullptr;
  std::vector<QPushButton*> m_cells;
  DVBlockList m_kept;
  std::vector<int> m_clicked;
  int m_nColumns = 0;
};

/// Registers the dialog's factory (template 635) for the view.
void RegisterManualBlockSortDialog();
