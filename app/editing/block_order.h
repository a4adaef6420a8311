#pragma once
// Orders of the blocks of a split job: by position, by a cut order's serpentine walk
// over the grid, and merged when their centres coincide.

#include <NCollection_Sequence.hxx>

#include <vector>

#include "app/cam/block.h"
#include "app/cam/shared_ptr_s.h"

using DVBlockList = NCollection_Sequence<shared_ptr_s<DVBlock>>;

/// 0 when both centres agree within 1e-6; else -1 or 1 by the centre's Y, or by its X
/// when the Y values agree.
int CompareBlockPositions(const DVBlock& a, const DVBlock& b);
/// Sorts rows from the bottom, each from left to right; row and column numbers stay
/// with the list positions.
void SortBlocksByPosition(DVBlockList& blocks);
/// The list positions (1-based) of a rows x columns grid, laid bottom row first and
/// each row from left to right, in the walk of a cut order (0..7; any other keeps the
/// grid order).
std::vector<int> CutOrderWalk(int rows, int columns, int cutOrder);
/// Reorders a grid of rows x columns blocks by the cut order; false (and nothing
/// changed) when the list does not hold that grid.
bool ApplyCutOrderToGrid(DVBlockList& blocks, int rows, int columns, int cutOrder);
/// Blocks whose centres lie within 0.01 of an earlier block's take their first
/// contour into that block; the emptied blocks stay in the list.
void MergeSameCentreBlocks(DVBlockList& blocks);

/// The list position (1-based) of the block in grid cell (column, row), both counted
/// from 0 at the left and the bottom, when the blocks lie in the cut order's walk; 0
/// for a cell outside the grid.
int BlockPositionOfCell(int column, int row, int columns, int rows, int cutOrder);
