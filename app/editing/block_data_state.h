#pragma once
// The whole block side of a job as a hand-made split leaves it: the mode, the block
// list and grid, the free list and each block's list, the locate modules, and the owner
// of every contour.
// Kept before and after each change of the manual blocks, so that its undo and redo
// give the job back exactly.

#include <vector>

#include "app/cam/block.h"
#include "app/cam/block_data.h"
#include "app/cam/drill.h"
#include "app/cam/shared_ptr_s.h"
#include "app/editing/block_grid_state.h"

class DVJobData;

class TBlockDataState {
 public:
  /// manualMode: the view's flag of manual blocks, kept and given back with the rest
  /// (null: none).
  static TBlockDataState Of(DVJobData& job, int* manualMode);
  /// Puts everything back as it was taken, from the job as `other` left it: the free
  /// contours of this state are shown, those of `other` it lacks (the borders of
  /// blocks it has not) erased.
  void ApplyTo(DVJobData& job, const TBlockDataState& other) const;
  /// Forgets what a change left as it was, in both states: the owners of a board's
  /// contours that no block took, and the locate modules the change kept. Modules
  /// given or deleted after the change (those commands make no step) then stay as
  /// they are through its undo and redo, beside those the change took away or gave.
  static void KeepWhatChanged(TBlockDataState& before, TBlockDataState& after);

 private:
  struct TOwner {
    Handle(DVDrill) drill;
    DVLayer* pLayer = nullptr;
    DVBlock* pOwnerBlock = nullptr;
    DVContourList* pOwnerList = nullptr;
    int nOwnerKind = 1;
    int nPolarity = 0;
    bool Same(const TOwner& o) const {
      return pLayer == o.pLayer && pOwnerBlock == o.pOwnerBlock && pOwnerList == o.pOwnerList &&
             nOwnerKind == o.nOwnerKind && nPolarity == o.nPolarity;
    }
  };
  int m_nBlockMode = 1;
  TBlockGridState m_grid;
  std::vector<Handle(DVDrill)> m_free;
  std::vector<std::pair<shared_ptr_s<DVBlock>, std::vector<Handle(DVDrill)>>> m_blocks;
  std::vector<TOwner> m_owners;
  // A locate module, what it held then and where it stood in the job's list. A
  // take-back empties the list; its undo puts back the modules it took, where they
  // stood, and leaves those given since.
  struct TModule {
    shared_ptr_s<DVLocateModule> module;
    DVLocateModule held;
    int nAt = 0;
  };
  std::vector<TModule> m_modules;
  int* m_pManualMode = nullptr;
  int m_nManualMode = 0;
};
