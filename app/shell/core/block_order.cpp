#include "app/shell/core/block_order.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/shell/core/logger.h"

namespace {

// Two block centres closer than this stand on one grid line.
constexpr double kSameLineTolerance = 0.000001;

// 0-based list position of row r, column c (1-based, row 1 at the bottom) in grid order.
int GridPosition(int cols, int r, int c) { return (r - 1) * cols + (c - 1); }

void VisitRow(std::vector<int>& out, int cols, int r, bool leftToRight) {
  for (int i = 1; i <= cols; ++i) out.push_back(GridPosition(cols, r, leftToRight ? i : cols + 1 - i));
}

void VisitColumn(std::vector<int>& out, int rows, int cols, int c, bool bottomToTop) {
  for (int i = 1; i <= rows; ++i) out.push_back(GridPosition(cols, bottomToTop ? i : rows + 1 - i, c));
}

std::vector<int> Identity(size_t n) {
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  return order;
}

std::vector<int> Inverse(const std::vector<int>& order) {
  std::vector<int> inverse(order.size());
  for (size_t i = 0; i < order.size(); ++i) inverse[static_cast<size_t>(order[i])] = static_cast<int>(i);
  return inverse;
}

// Reverses every even-numbered segment of `length` entries (rows of a row-wise list,
// columns of a column-wise one).
void ReverseEvenSegments(std::vector<int>& order, int length) {
  for (size_t start = static_cast<size_t>(length); start + static_cast<size_t>(length) <= order.size();
       start += 2 * static_cast<size_t>(length))
    std::reverse(order.begin() + static_cast<long>(start), order.begin() + static_cast<long>(start + length));
}

// Positions p, p + stride, p + 2 stride, ... for p = 0 .. stride - 1 (columns of a
// row-wise list, or rows of a column-wise one).
std::vector<int> Transposed(const std::vector<int>& order, int stride) {
  std::vector<int> out;
  out.reserve(order.size());
  for (size_t p = 0; p < static_cast<size_t>(stride); ++p)
    for (size_t i = p; i < order.size(); i += static_cast<size_t>(stride)) out.push_back(order[i]);
  return out;
}

}  // namespace

std::vector<int> ProcessingOrder(int rows, int cols, int cutOrder) {
  std::vector<int> out;
  if (rows <= 0 || cols <= 0) return out;
  switch (cutOrder) {
    case 0:
      for (int r = 1; r <= rows; ++r) VisitRow(out, cols, r, r % 2 == 1);
      break;
    case 1:
      for (int c = 1; c <= cols; ++c) VisitColumn(out, rows, cols, c, c % 2 == 1);
      break;
    case 2:
      for (int c = 1; c <= cols; ++c) VisitColumn(out, rows, cols, c, c % 2 == 0);
      break;
    case 3:  // direction from the row's place in the visit
      for (int i = 0; i < rows; ++i) VisitRow(out, cols, rows - i, i % 2 == 0);
      break;
    case 4:
      for (int r = 1; r <= rows; ++r) VisitRow(out, cols, r, r % 2 == 0);
      break;
    case 5:  // direction from the column's own number
      for (int c = cols; c >= 1; --c) VisitColumn(out, rows, cols, c, c % 2 == 1);
      break;
    case 6:
      for (int c = cols; c >= 1; --c) VisitColumn(out, rows, cols, c, c % 2 == 0);
      break;
    case 7:
      for (int i = 0; i < rows; ++i) VisitRow(out, cols, rows - i, i % 2 == 1);
      break;
    default:
      break;
  }
  return out;
}

int GetFlyBlockOrder(bool blockMode, int rows, int cols, const std::vector<TBlockCentre>& centres) {
  if (!blockMode || rows <= 0 || cols <= 0) return kFlyNotBlocked;
  if (rows == 1 || cols == 1) return kFlySingleLine;
  if (centres.size() < static_cast<size_t>(rows) * static_cast<size_t>(cols)) return kFlyNotBlocked;
  if (centres[1].x > centres[0].x + kSameLineTolerance) {
    // The list runs along X; the second row starts above the end of the first when
    // it runs back (alternating rows).
    const size_t k = static_cast<size_t>(cols);
    return std::fabs(centres[k - 1].x - centres[k].x) <= kSameLineTolerance ? kFlyRowsAlternating
                                                                              : kFlyRowsLeftToRight;
  }
  const size_t r = static_cast<size_t>(rows);
  return std::fabs(centres[r - 1].y - centres[r].y) <= kSameLineTolerance ? kFlyColumnsAlternating : kFlyColumnsUp;
}

int SetFlyBlockOrder(bool blockMode, int rows, int cols, const std::vector<TBlockCentre>& centres, int target,
                     std::vector<int>& order) {
  order.clear();
  const int present = GetFlyBlockOrder(blockMode, rows, cols, centres);
  if (present == kFlyNotBlocked) return 0;
  if (present == kFlySingleLine || present == target) {
    order = Identity(centres.size());
    return 1;
  }
  std::vector<int> list = Identity(centres.size());
  if ((present == kFlyRowsLeftToRight && target == kFlyRowsAlternating) ||
      (present == kFlyRowsAlternating && target == kFlyRowsLeftToRight)) {
    ReverseEvenSegments(list, cols);
  } else if (present == kFlyRowsLeftToRight && target == kFlyColumnsAlternating) {
    list = Transposed(list, cols);
    ReverseEvenSegments(list, rows);
  } else if (present == kFlyColumnsAlternating && target == kFlyRowsLeftToRight) {
    ReverseEvenSegments(list, rows);
    list = Transposed(list, rows);
  } else {
    return 0;
  }
  order = std::move(list);
  return 1;
}

TBlockOrderChange PlanBlockOrder(int direction, bool blockMode, int rows, int cols,
                                 const std::vector<TBlockCentre>& centres, const TBlockOrderSettings& settings) {
  TBlockOrderChange change;
  if (!blockMode) return change;
  if (centres.empty()) {
    change.notSplit = true;
    return change;
  }
  if (rows <= 0 || cols <= 0 || centres.size() != static_cast<size_t>(rows) * static_cast<size_t>(cols)) {
    // Reordering by a grid that does not fit the list would lose or repeat blocks.
    CLogger::GetInstance()->WriteLine(CLogger::WARNING, "Block order: %zu blocks do not fill a %d x %d grid",
                                      centres.size(), rows, cols);
    return change;
  }
  if (settings.UseOnTheFly && settings.SupportFlyCut) {
    const int target = direction == 1 ? (settings.BlockMoveOrderXOrYPrior ? kFlyRowsAlternating
                                                                           : kFlyColumnsAlternating)
                                      : kFlyRowsLeftToRight;
    SetFlyBlockOrder(blockMode, rows, cols, centres, target, change.order);
    return change;
  }
  std::vector<int> visit = ProcessingOrder(rows, cols, settings.CutOrder);
  if (visit.empty()) return change;
  change.order = direction == 1 ? std::move(visit) : Inverse(visit);
  return change;
}
