/*
 * Puts the blocks of a grid in order by position or by a serpentine walk, and gathers contours of
 * coinciding blocks. CutOrderWalk is the common base: one function reorders a list by it, another
 * searches it for a cell. Both rely on a grid numbered from 1, bottom row first and each row from
 * the left.
 */
#include "app/editing/block_order.h"

#include <algorithm>
#include <cmath>

#include "app/cam/drill.h"

namespace {

constexpr double kSamePosition = 1e-6;
constexpr double kSameCentre = 0.01;

}  // namespace

int CompareBlockPositions(const DVBlock& a, const DVBlock& b) {
  const bool sameY = std::fabs(a.m_fCenterY - b.m_fCenterY) <= kSamePosition;
  const bool sameX = std::fabs(a.m_fCenterX - b.m_fCenterX) <= kSamePosition;
  if (sameY && sameX) return 0;
  // Y decides first, so a lower block comes before a higher one however far right it lies.
  if (!sameY) return a.m_fCenterY < b.m_fCenterY ? -1 : 1;
  return a.m_fCenterX < b.m_fCenterX ? -1 : 1;
}

// A selection sort in place. An empty entry is never compared, so it stays where it is.
void SortBlocksByPosition(DVBlockList& blocks) {
  const int n = blocks.Length();
  for (int i = 1; i < n; ++i) {
    int smallest = i;
    for (int j = i + 1; j <= n; ++j) {
      if (blocks(j) && blocks(smallest) && CompareBlockPositions(*blocks(smallest), *blocks(j)) == 1) smallest = j;
    }
    if (smallest == i) continue;
    // The grid numbers belong to the list positions, not to the blocks.
    std::swap(blocks.ChangeValue(i)->m_nRow, blocks.ChangeValue(smallest)->m_nRow);
    // Swapping the numbers between the blocks and then the blocks themselves leaves each position
    // with the numbers it had.
    std::swap(blocks.ChangeValue(i)->m_nColumn, blocks.ChangeValue(smallest)->m_nColumn);
    blocks.Exchange(i, smallest);
  }
}

// For 2 rows of 3 columns, order 0 gives 1 2 3 6 5 4, order 3 gives 4 5 6 3 2 1 and order 1 gives
// 1 4 5 2 3 6.
std::vector<int> CutOrderWalk(int rows, int columns, int cutOrder) {
  std::vector<int> order;
  if (rows <= 0 || columns <= 0) return order;
  auto at = [columns](int r, int k) { return (r - 1) * columns + k; };
  // Rows walked (0, 3, 4, 7) or columns walked (1, 2, 5, 6); from which side, and which
  // way the first walked line runs.
  const bool byRows = cutOrder == 0 || cutOrder == 3 || cutOrder == 4 || cutOrder == 7;
  if (cutOrder < 0 || cutOrder > 7) {
    for (int i = 1; i <= rows * columns; ++i) order.push_back(i);
    return order;
  }
  if (byRows) {
    const bool fromTop = cutOrder == 3 || cutOrder == 7;
    const bool firstLeftToRight = cutOrder == 0 || cutOrder == 3;
    for (int w = 0; w < rows; ++w) {
      const int r = fromTop ? rows - w : w + 1;
      // Even lines run in the first direction and odd ones in the opposite, which makes the walk a
      // serpentine.
      const bool leftToRight = (w % 2 == 0) == firstLeftToRight;
      for (int i = 0; i < columns; ++i) order.push_back(at(r, leftToRight ? i + 1 : columns - i));
    }
  } else {
    const bool fromRight = cutOrder == 5 || cutOrder == 6;
    const bool firstUp = cutOrder == 1 || cutOrder == 5;
    for (int w = 0; w < columns; ++w) {
      const int k = fromRight ? columns - w : w + 1;
      const bool up = (w % 2 == 0) == firstUp;
      for (int i = 0; i < rows; ++i) order.push_back(at(up ? i + 1 : rows - i, k));
    }
  }
  return order;
}

bool ApplyCutOrderToGrid(DVBlockList& blocks, int rows, int columns, int cutOrder) {
  // The length check also guarantees that every position of the walk exists in the old list.
  if (rows <= 0 || columns <= 0 || blocks.Length() != rows * columns) return false;
  // The copy is needed because the list is emptied before it is refilled.
  const DVBlockList old = blocks;
  blocks.Clear();
  for (int position : CutOrderWalk(rows, columns, cutOrder)) blocks.Append(old(position));
  return true;
}

void MergeSameCentreBlocks(DVBlockList& blocks) {
  for (int i = 1; i <= blocks.Length(); ++i) {
    DVBlock* keep = blocks(i).get();
    // A block that gave away its only contour is empty and is passed over from then on, so it
    // cannot collect others.
    if (!keep || keep->m_seqDrill.IsEmpty()) continue;
    for (int j = i + 1; j <= blocks.Length(); ++j) {
      DVBlock* other = blocks(j).get();
      if (!other || other->m_seqDrill.IsEmpty()) continue;
      if (std::fabs(other->m_fCenterX - keep->m_fCenterX) > kSameCentre ||
          std::fabs(other->m_fCenterY - keep->m_fCenterY) > kSameCentre)
        continue;
      Handle(DVDrill) drill = Handle(DVDrill)::DownCast(other->m_seqDrill.First());
      other->m_seqDrill.Remove(1);
      if (drill.IsNull()) continue;
      keep->m_seqDrill.Append(drill);
      // The owner fields must follow the contour, or it would still point to the block it left.
      drill->m_pOwnerBlock = keep;
      drill->m_pOwnerList = &keep->m_seqDrill;
      drill->m_nOwnerKind = 0;
    }
  }
}

int BlockPositionOfCell(int column, int row, int columns, int rows, int cutOrder) {
  if (column < 0 || row < 0 || column >= columns || row >= rows) return 0;
  // The walk lists grid positions in processing order: the cell's place in it.
  const std::vector<int> walk = CutOrderWalk(rows, columns, cutOrder);
  // With 3 columns and 2 rows, cell (2, 1) is grid position 6; order 0 walks 1 2 3 6 5 4, so the
  // result is 4.
  const int grid = row * columns + column + 1;
  const auto it = std::find(walk.begin(), walk.end(), grid);
  return it == walk.end() ? 0 : static_cast<int>(it - walk.begin()) + 1;
}
