#pragma once
// The manual block sort dialog (template 635): the blocks on their grid; the blocks
// clicked come first in the processing order, in click order, the others follow in
// the serpentine of the document's kept block list. The dialog holds a copy of that
// list, taken again each time it is shown or reset, so a new split or a newly read
// job is never sorted from the blocks of the one before.

#include <QDialog>
#include <vector>

#include "app/editing/block_order.h"

class QGridLayout;
class QPushButton;
class TJobContext;

class CManualBlockSortDlg : public QDialog {
 public:
  CManualBlockSortDlg(TJobContext& context, QWidget* parent);
  /// Button 1031: nothing selected to cut, every cell green, the kept order again.
  void ResetOrder();
  /// A click on the cell of the kept block (1-based): in or out of the clicked list.
  void ClickBlock(int block);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  /// Cells for the job's grid (1 by 1 outside block mode), every one green.
  void BuildGrid();
  /// The copy of the document's kept block list; a list that no longer holds the
  /// job's blocks (a custom or manual split since) is taken from the job instead.
  void TakeKeptBlocks();
  void ApplyOrder();
  void ResetToKeptOrder();

  TJobContext& m_context;
  QGridLayout* m_grid = nullptr;
  std::vector<QPushButton*> m_cells;
  DVBlockList m_kept;
  std::vector<int> m_clicked;
  int m_nColumns = 0;
  int m_nRows = 0;
  bool m_bBlockGrid = false;
};

/// Registers the dialog's factory (template 635) for the view.
void RegisterManualBlockSortDialog();
