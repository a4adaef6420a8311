#pragma once
// The block grid of the production-run dialogs without a window: one colour per cell of
// a rectangular array, the click rules of plain and numbering mode, and the processing
// order that numbering mode builds. The widget CBlockSelectCtrl paints it and forwards
// clicks; the run workers read and write the colours directly.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "app/cam/block.h"
#include "app/cam/shared_ptr_s.h"

/// Cell colours (0x00BBGGRR) as the run dialogs read them.
namespace grid_colour {
constexpr uint32_t kToProcess = 0xFF00FF;  ///< magenta: in the run
constexpr uint32_t kLeftOut = 0x00FF00;    ///< green: left out (numbering: not chosen yet)
constexpr uint32_t kFinished = 0xFF0000;   ///< blue: finished in this run
constexpr uint32_t kOutside = 0xFFFFFF;    ///< white: background and cells outside the grid
constexpr uint32_t kGridLine = 0x808080;
}  // namespace grid_colour

class CBlockSelectGrid {
 public:
  static constexpr int kMaxCells = 160;
  using BlockList = std::vector<shared_ptr_s<DVBlock>>;

  CBlockSelectGrid();

  /// Refuses (false, nothing changed) a column or row count outside 1..160. A grid that
  /// gains columns turns magenta only the cells in a new column and at or beyond the old
  /// row count. Only the signs of the pitches are kept for orientation.
  bool SetGrid(int columns, int rows, double pitchX, double pitchY);
  int Columns() const { return m_columns; }
  int Rows() const { return m_rows; }
  double PitchX() const { return m_pitchX; }
  double PitchY() const { return m_pitchY; }

  /// The cell's colour (0-based); white outside the grid.
  uint32_t GetCellColour(int column, int row) const;
  void SetCellColour(int column, int row, uint32_t colour);
  /// Every entry that is not green becomes magenta (cells outside the grid too).
  void ResetColours();
  /// Every entry becomes magenta.
  void FillToProcess();

  /// The grid cell (0-based) under a device cell: column 0 is at the right with a
  /// negative pitch X, row 0 at the bottom unless pitch Y is negative.
  void DeviceToGrid(int deviceColumn, int deviceRow, int* column, int* row) const;
  /// A click on a device cell (0-based from the top left); false when it changed nothing.
  bool ClickDeviceCell(int deviceColumn, int deviceRow);

  // ---- numbering mode ----
  bool NumberingMode() const { return m_numbering; }
  void SetNumberingMode(bool on) { m_numbering = on; }
  /// The job's blocks row by row and the job's grid size; the rest and chosen lists are
  /// emptied. The job's order is set to the same blocks.
  void ResetBlockLists(const BlockList& snapshot, int jobColumns, int jobRows);
  /// The chosen list as an earlier order left it (blocks the grid no longer holds left
  /// out), with the cells' colours and the rest list; no order is handed out, as the
  /// job already has it.
  void RestoreChosen(const BlockList& chosen);
  /// Called with the new processing order whenever a click or a reset changes it.
  std::function<void(const BlockList&)> onOrderChanged;
  const BlockList& Chosen() const { return m_chosen; }
  const BlockList& Rest() const { return m_rest; }
  /// The numbers the cell (0-based) shows: a chosen block's, then a rest block's; 0 none.
  void CellNumbers(int column, int row, int* chosen, int* rest) const;
  int LastNumber() const { return m_lastNumber; }

 private:
  void RebuildOrder();
  BlockList Order();
  std::atomic<uint32_t>& Entry(int column, int row) { return m_colours[column * kMaxCells + row]; }

  int m_columns = 1;
  int m_rows = 1;
  double m_pitchX = 0;
  double m_pitchY = 0;
  // The run workers store colours while the UI thread paints: one 32-bit word each.
  std::array<std::atomic<uint32_t>, kMaxCells * kMaxCells> m_colours;
  bool m_numbering = false;
  BlockList m_chosen;
  BlockList m_rest;
  BlockList m_full;
  int m_jobColumns = 0;
  int m_jobRows = 0;
  int m_lastNumber = 0;
};
