#pragma once
// The manual block sort dialog (template 635): the blocks on the block grid in its
// numbering mode; the blocks clicked come first in the processing order, in click
// order, the others follow in the serpentine of the document's kept block list. The
// dialog holds a copy of that list, taken again each time it is shown or reset, so a
// new split or a newly read job is never sorted from the blocks of the one before.

#include <QDialog>
#include <cstdint>
#include <map>
#include <memory>

#include "app/editing/block_order.h"
#include "app/process/block_select_grid.h"

class CBlockSelectCtrl;
class DVEditor;
class TJobContext;

class CManualBlockSortDlg : public QDialog {
 public:
  CManualBlockSortDlg(TJobContext& context, QWidget* parent);
  /// Button 1031: nothing selected to cut, every cell green, the kept order again.
  void ResetOrder();
  /// The block grid (control 2122) in numbering mode.
  CBlockSelectCtrl& GridCtrl() { return *m_grid; }
  /// After an undo, a redo or another edit of the job since the grid's last step: the
  /// grid is built again from the job's blocks, with the clicks of the newest of its
  /// steps the job still holds. Nothing when the job has not moved since.
  void FollowJob();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// The job's grid (1 by 1 outside block mode), every cell green, the kept blocks
  /// handed to the grid, which puts them into the job in the kept order.
  void BuildGrid();
  /// The copy of the document's kept block list; a list that no longer holds the
  /// job's blocks (a custom or manual split since) is taken from the job instead.
  void TakeKeptBlocks();
  /// The grid's processing order becomes the job's block list.
  void ApplyOrder(const CBlockSelectGrid::BlockList& order);
  /// Notes the grid's chosen blocks as those of the job's newest step.
  void NoteStep();
  /// Follows every undo and redo of the job's editor, whichever window made it.
  void FollowEditor();

  TJobContext& m_context;
  CBlockSelectCtrl* m_grid = nullptr;
  DVBlockList m_kept;
  int m_nColumns = 0;
  int m_nRows = 0;
  bool m_bBlockGrid = false;
  /// The grid is being rebuilt: the order it puts into the job is no click of its own.
  bool m_bRebuilding = false;
  /// The grid is brought up to the job: it changes nothing in the job.
  bool m_bFollowing = false;
  /// The job's step the grid was last brought to, and the blocks chosen at each step.
  std::uint64_t m_nStep = 0;
  std::map<std::uint64_t, CBlockSelectGrid::BlockList> m_chosenAt;
  /// The editor followed and the token that keeps the following on.
  const DVEditor* m_pFollowed = nullptr;
  std::shared_ptr<void> m_following;
};

/// Registers the dialog's factory (template 635) for the view.
void RegisterManualBlockSortDialog();
