#pragma once
// The block selection dialog (template 543): the job's block grid; Apply selects the
// contours of the chosen cells' blocks in the canvas.

#include <QDialog>
#include <set>
#include <utility>

class QGridLayout;
class TJobContext;

class CSelectBlockDlg : public QDialog {
 public:
  CSelectBlockDlg(TJobContext& context, QWidget* parent);
  /// Chooses or unchooses the cell (column, row), from 0 at the left and the bottom.
  void ToggleCell(int column, int row);
  /// Selects in the canvas every counting contour of the chosen cells' blocks; cells
  /// beyond the block list are skipped. The number of contours selected.
  int ApplyBlockChoice();
  /// Button 2630: the blocks of the selected contours are selected whole; the number
  /// of contours added to the selection.
  int SelectWholeBlocks();
  /// Button 1031: nothing selected any more and every cell unchosen.
  void ResetChoice();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildGrid();

  TJobContext& m_context;
  QGridLayout* m_grid = nullptr;
  std::set<std::pair<int, int>> m_chosen;
  int m_nColumns = 0;
  int m_nRows = 0;
};

/// Registers the dialog's factory (template 543) for the view.
void RegisterSelectBlockDialog();
