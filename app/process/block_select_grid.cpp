/*
 * Keeps the colours of a block grid and, in numbering mode, the order in which its blocks are
 * processed. A click arrives as a device cell, is turned into a grid cell by the signs of the
 * pitches, and toggles that cell's colour. In numbering mode it also adds the block to the chosen
 * list or removes it, after which Order puts the chosen blocks first and the rest behind them in
 * serpentine rows. onOrderChanged hands the result to the owner. ResetBlockLists has to supply the
 * blocks before numbered clicks can have an effect.
 */
#include "app/process/block_select_grid.h"

#include <algorithm>

namespace {

bool SameCell(const DVBlock& a, const DVBlock& b) { return a.m_nRow == b.m_nRow && a.m_nColumn == b.m_nColumn; }

// The 1-based position of the first block in the list at the grid cell; 0 when none.
int PositionOf(const CBlockSelectGrid::BlockList& list, int column1, int row1) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] && list[i]->m_nColumn == column1 && list[i]->m_nRow == row1) return static_cast<int>(i) + 1;
  return 0;
}

// Whatever is not to be processed becomes so; without numbering, clicking a finished cell
// therefore marks it for processing again.
uint32_t Toggled(uint32_t colour) {
  return colour == grid_colour::kToProcess ? grid_colour::kLeftOut : grid_colour::kToProcess;
}

}  // namespace

CBlockSelectGrid::CBlockSelectGrid() { FillToProcess(); }

bool CBlockSelectGrid::SetGrid(int columns, int rows, double pitchX, double pitchY) {
  // A refused size returns before anything is changed, so the old grid and its pitches stay in
  // force.
  if (columns < 1 || columns > kMaxCells || rows < 1 || rows > kMaxCells) return false;
  if (columns > m_columns)
    for (int c = m_columns; c < columns; ++c)
      for (int r = m_rows; r < rows; ++r) Entry(c, r) = grid_colour::kToProcess;
  m_columns = columns;
  m_rows = rows;
  m_pitchX = pitchX;
  m_pitchY = pitchY;
  return true;
}

// Reading is limited to the current grid, while SetCellColour accepts cells up to kMaxCells. The
// fixed stride of kMaxCells keeps a cell's index the same whatever the grid's size.
uint32_t CBlockSelectGrid::GetCellColour(int column, int row) const {
  if (column < 0 || row < 0 || column >= m_columns || row >= m_rows) return grid_colour::kOutside;
  return m_colours[column * kMaxCells + row];
}

void CBlockSelectGrid::SetCellColour(int column, int row, uint32_t colour) {
  if (column < 0 || row < 0 || column >= kMaxCells || row >= kMaxCells) return;
  Entry(column, row) = colour;
}

// Cells that were left out stay so; finished ones go back to be processed.
void CBlockSelectGrid::ResetColours() {
  for (auto& entry : m_colours)
    if (entry != grid_colour::kLeftOut) entry = grid_colour::kToProcess;
}

void CBlockSelectGrid::FillToProcess() {
  for (auto& entry : m_colours) entry = grid_colour::kToProcess;
}

// A negative X pitch mirrors the columns and a Y pitch of zero or more mirrors the rows. With 4
// columns and a negative X pitch, device column 0 is grid column 3, and 3 maps back to 0.
void CBlockSelectGrid::DeviceToGrid(int deviceColumn, int deviceRow, int* column, int* row) const {
  *column = m_pitchX < 0 ? m_columns - deviceColumn - 1 : deviceColumn;
  *row = m_pitchY >= 0 ? m_rows - deviceRow - 1 : deviceRow;
}

bool CBlockSelectGrid::ClickDeviceCell(int deviceColumn, int deviceRow) {
  if (deviceColumn < 0 || deviceRow < 0 || deviceColumn >= m_columns || deviceRow >= m_rows) return false;
  int a = 0;
  int b = 0;
  DeviceToGrid(deviceColumn, deviceRow, &a, &b);
  const uint32_t g = GetCellColour(a, b);
  if (!m_numbering) {
    if (g == grid_colour::kOutside) return false;
    Entry(a, b) = Toggled(g);
    return true;
  }
  // The 1-based place of the cell in the row-by-row block list: with 4 columns, column 2 of row 1
  // gives 4 * 1 + 2 + 1 = 7. A cell past the list's end has no block and ignores the click.
  const int e = m_columns * b + a + 1;
  if (e > static_cast<int>(m_full.size())) return false;
  if (g == grid_colour::kOutside) return false;
  const shared_ptr_s<DVBlock> block = m_full[e - 1];
  if (!block) return false;
  if (g == grid_colour::kLeftOut) {
    // Appending makes the block's number the click order; removing one moves the later numbers
    // down by one.
    m_chosen.push_back(block);
  } else {
    auto it = std::find_if(m_chosen.begin(), m_chosen.end(),
                           [&](const shared_ptr_s<DVBlock>& c) { return c && SameCell(*c, *block); });
    if (it != m_chosen.end()) m_chosen.erase(it);
  }
  m_lastNumber = static_cast<int>(m_chosen.size());
  // The callback runs before the cell's new colour is stored, so a listener that reads colours
  // still sees the old one.
  RebuildOrder();
  Entry(a, b) = Toggled(g);
  return true;
}

// Drops both lists, so CellNumbers gives 0 until Order runs again. The listener gets the snapshot
// as it is, not in serpentine order, and the colours are not touched.
void CBlockSelectGrid::ResetBlockLists(const BlockList& snapshot, int jobColumns, int jobRows) {
  m_full = snapshot;
  m_jobColumns = jobColumns;
  m_jobRows = jobRows;
  m_rest.clear();
  m_chosen.clear();
  if (onOrderChanged) onOrderChanged(m_full);
}

// Takes back a saved choice in its saved order. Blocks are matched by pointer, so one that is not
// the very object in the current list is dropped.
void CBlockSelectGrid::RestoreChosen(const BlockList& chosen) {
  m_chosen.clear();
  const auto holds = [](const BlockList& list, const DVBlock* block) {
    return std::any_of(list.begin(), list.end(), [block](const shared_ptr_s<DVBlock>& b) { return b.get() == block; });
  };
  for (const shared_ptr_s<DVBlock>& block : chosen) {
    if (block && holds(m_full, block.get())) m_chosen.push_back(block);
  }
  // A chosen cell is magenta, the others green, as the clicks left them.
  for (size_t i = 0; i < m_full.size(); ++i) {
    const bool isChosen = m_full[i] && holds(m_chosen, m_full[i].get());
    SetCellColour(static_cast<int>(i) % m_columns, static_cast<int>(i) / m_columns,
                  isChosen ? grid_colour::kToProcess : grid_colour::kLeftOut);
  }
  m_lastNumber = static_cast<int>(m_chosen.size());
  // Called for its effect on m_rest, which the rest numbers need; the result is unused and the
  // listener is not told.
  Order();
}

void CBlockSelectGrid::RebuildOrder() {
  const BlockList order = Order();
  if (onOrderChanged) onOrderChanged(order);
}

// Returns the processing order and refills m_rest on the way. For 3 columns, 2 rows and block 5
// chosen, the order is 5, 1, 2, 3, 6, 4; with none chosen it is 1, 2, 3, 6, 5, 4.
CBlockSelectGrid::BlockList CBlockSelectGrid::Order() {
  const int n = m_jobColumns;
  const int size = static_cast<int>(m_full.size());
  BlockList order;
  if (!m_chosen.empty()) {
    m_rest.clear();
    order = m_chosen;
    for (int row = 1; row <= m_jobRows; ++row) {
      const int first = (row - 1) * n + 1;
      const int last = row * n;
      for (int k = 0; k < n; ++k) {
        // Odd rows left to right, even rows back: the serpentine of the rest.
        const int position = row % 2 == 1 ? first + k : last - k;
        // The last row may be only partly filled; going back from its nominal end passes places
        // that hold no block.
        if (position < 1 || position > size) continue;
        const shared_ptr_s<DVBlock>& block = m_full[position - 1];
        if (!block) continue;
        const bool chosen = std::any_of(m_chosen.begin(), m_chosen.end(),
                                        [&](const shared_ptr_s<DVBlock>& c) { return c && SameCell(*c, *block); });
        if (chosen) continue;
        order.push_back(block);
        m_rest.push_back(block);
      }
    }
  } else {
    order = m_full;
    // Without the n > 0 test, zero columns would keep the start at 0 and the loop would not end.
    for (int row = 2; n > 0 && (row - 1) * n < size; row += 2) {
      const int first = (row - 1) * n;
      const int last = std::min(row * n, size);
      std::reverse(order.begin() + first, order.begin() + last);
    }
    m_rest = order;
  }
  return order;
}

void CBlockSelectGrid::CellNumbers(int column, int row, int* chosen, int* rest) const {
  *chosen = PositionOf(m_chosen, column + 1, row + 1);
  // Rest numbers carry on after the chosen ones: with block 5 chosen in a 3 by 2 job, block 6 is
  // fourth in the rest and shows 4 + 1 = 5.
  const int k = PositionOf(m_rest, column + 1, row + 1);
  *rest = k ? k + static_cast<int>(m_chosen.size()) : 0;
}
