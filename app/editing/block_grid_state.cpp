/*
 * Copies the block list with each block's geometry and grid cell, and later writes the values into
 * those same block objects. Pointers to a block held elsewhere thus stay good through undo and
 * redo. The shared pointers stored here keep a block alive after the job's list has dropped it.
 */
#include "app/editing/block_grid_state.h"

#include "app/cam/block_data.h"

TBlockGridState TBlockGridState::Of(const DVBlockData& data) {
  TBlockGridState state;
  state.m_places.reserve(static_cast<std::size_t>(data.m_seqBlocks.Length()));
  for (const shared_ptr_s<DVBlock>& block : data.m_seqBlocks) {
    TPlace place;
    place.block = block;
    // An empty entry is still recorded, so the restored list has the same length and positions.
    if (block) {
      place.fCenterX = block->m_fCenterX;
      place.fCenterY = block->m_fCenterY;
      place.fWidth = block->m_fWidth;
      place.fHeight = block->m_fHeight;
      place.nRow = block->m_nRow;
      place.nColumn = block->m_nColumn;
    }
    state.m_places.push_back(place);
  }
  state.m_fBlockWidth = data.m_fBlockWidth;
  state.m_fBlockHeight = data.m_fBlockHeight;
  state.m_nColumns = data.m_nColumns;
  state.m_nRows = data.m_nRows;
  return state;
}

void TBlockGridState::ApplyTo(DVBlockData& data) const {
  data.m_seqBlocks.Clear();
  for (const TPlace& place : m_places) {
    if (place.block) {
      place.block->m_fCenterX = place.fCenterX;
      place.block->m_fCenterY = place.fCenterY;
      place.block->m_fWidth = place.fWidth;
      place.block->m_fHeight = place.fHeight;
      place.block->m_nRow = place.nRow;
      place.block->m_nColumn = place.nColumn;
    }
    data.m_seqBlocks.Append(place.block);
  }
  data.m_fBlockWidth = m_fBlockWidth;
  data.m_fBlockHeight = m_fBlockHeight;
  data.m_nColumns = m_nColumns;
  data.m_nRows = m_nRows;
}

bool TBlockGridState::SameOrder(const TBlockGridState& other) const {
  if (m_places.size() != other.m_places.size()) return false;
  for (std::size_t i = 0; i < m_places.size(); ++i) {
    // Identity decides here: two different blocks with equal values count as different, and a
    // moved or resized block still counts as the same.
    if (m_places[i].block.get() != other.m_places[i].block.get()) return false;
  }
  return true;
}
