#pragma once
// What a block-mode transform changes besides the contours: the order of the block
// list, each block's place, size and grid position, and the grid's shape. Kept before
// and after such a transform so that its undo and redo give the grid back exactly.

#include <vector>

#include "app/cam/block.h"
#include "app/cam/shared_ptr_s.h"

class DVBlockData;

class TBlockGridState {
 public:
  static TBlockGridState Of(const DVBlockData& data);
  /// Puts the list, the places and the grid back as they were taken.
  void ApplyTo(DVBlockData& data) const;
  /// The same blocks in the same order.
  bool SameOrder(const TBlockGridState& other) const;

 private:
  struct TPlace {
    shared_ptr_s<DVBlock> block;
    double fCenterX = 0;
    double fCenterY = 0;
    double fWidth = 0;
    double fHeight = 0;
    int nRow = 0;
    int nColumn = 0;
  };
  std::vector<TPlace> m_places;
  double m_fBlockWidth = 0;
  double m_fBlockHeight = 0;
  int m_nColumns = 0;
  int m_nRows = 0;
};
