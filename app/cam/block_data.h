#pragma once
// The block data of a job: free contours (with the splitter's block borders), the
// blocks with their contours, the locate modules and the block grid. The block splitter
// fills it; the job file stores it.

#include <NCollection_Sequence.hxx>
#include <Standard_Handle.hxx>

#include "app/cam/block.h"
#include "app/cam/layer.h"
#include "app/cam/shared_ptr_s.h"

class DVDrill;

/// Attaches a contour to a layer: owner layer, owner kind 1, the layer's polarity,
/// appended to the layer's list.
void AttachDrillToLayer(const Handle(DVDrill)& drill, DVLayer& layer);
/// Attaches a contour to a block: owner block, owner kind 0, appended to its list.
void AttachDrillToBlock(const Handle(DVDrill)& drill, DVBlock& block);
/// AttachDrillToBlock's owner links alone, for a contour already on the block's list.
void SetDrillOwnerBlock(DVDrill& drill, DVBlock& block);

/// A locate module of a job: its number (1 the global one) and its colour.
struct DVLocateModule {
  int nNumber = 1;
  int nColor = 0;
};

/// Free contours, blocks and locate modules of a job file, and the block grid.
class DVBlockData {
 public:
  DVBlockData();
  /// Empties the blocks, the free contours and the locate modules; the grid stays.
  void Clear();

  Handle(DVLayer) m_hFreeLayer;
  NCollection_Sequence<shared_ptr_s<DVBlock>> m_seqBlocks;
  int m_bLocalModule = 0;
  NCollection_Sequence<shared_ptr_s<DVLocateModule>> m_seqLocateModules;
  double m_fBlockWidth = 0;
  double m_fBlockHeight = 0;
  int m_nColumns = 0;
  int m_nRows = 0;
};
