#pragma once
// The processing order of the scanner-field blocks of a block job. The splitting
// dialogs build the block list in grid order (row by row from the bottom, each row
// from left to right); the document then puts it into the order the operator chose
// (PrefSys.ini [SPLITBLOCK] CutOrder), or, with on-the-fly cutting, into the fly-cut
// order, and back to grid order before anything that needs grid positions.
//
// Everything here works on list positions, so the document applies the result to its
// own block list: new list[i] = old list[order[i]].

#include <cstddef>
#include <iterator>
#include <vector>

/// The settings that choose the order.
struct TBlockOrderSettings {
  int CutOrder = 8;                 ///< [SPLITBLOCK] CutOrder, 0..7, 8 = leave the list
  int UseOnTheFly = 0;              ///< FlyCutPara.ini [PLATFLY]
  int BlockMoveOrderXOrYPrior = 0;  ///< FlyCutPara.ini [PLATFLY]
  int SupportFlyCut = 0;            ///< PrefDev.ini [MCC]
};

struct TBlockCentre {
  double x = 0;
  double y = 0;
};

/// Fly-cut orders as GetFlyBlockOrder recognises them.
enum FlyBlockOrder {
  kFlyRowsLeftToRight = 0,  ///< grid order
  kFlyRowsAlternating = 1,  ///< the same as processing order 0
  kFlyColumnsUp = 2,
  kFlyColumnsAlternating = 3,  ///< first column bottom to top
  kFlySingleLine = 4,          ///< one row or one column
  kFlyNotBlocked = 5,          ///< not block mode, or no rows or columns
};

/// Grid order to processing order `cutOrder` (0..7) of a rows x cols grid: the grid
/// positions (0-based) in the order they are visited. Empty for any other order.
std::vector<int> ProcessingOrder(int rows, int cols, int cutOrder);

/// The fly-cut order of a list whose block centres are given in list order.
int GetFlyBlockOrder(bool blockMode, int rows, int cols, const std::vector<TBlockCentre>& centres);

/// The reordering that brings a list from its present fly-cut order into `target`
/// (0, 1 or 3). Result 1 with `order` (possibly the identity) when the list is in the
/// target order afterwards or nothing needed doing; 0 with an empty `order` when the
/// conversion is not supported or the grid is not split.
int SetFlyBlockOrder(bool blockMode, int rows, int cols, const std::vector<TBlockCentre>& centres, int target,
                     std::vector<int>& order);

/// What ApplyBlockOrder does to the document's block list.
struct TBlockOrderChange {
  /// The list is empty in block mode: the document shows string 33008 and changes nothing.
  bool notSplit = false;
  /// New list as positions of the old one; empty when the list stays as it is.
  std::vector<int> order;
};

/// direction 1 puts a list in grid order into the processing order; direction 0 puts a
/// list in the processing order back into grid order. `centres` are those of the
/// present list. A list whose size is not rows x cols is left alone.
TBlockOrderChange PlanBlockOrder(int direction, bool blockMode, int rows, int cols,
                                 const std::vector<TBlockCentre>& centres, const TBlockOrderSettings& settings);

/// Reorders a list as a plan says: new[i] = old[order[i]]. Works on any range with
/// begin/end (std::vector, NCollection_Sequence). An empty plan or one that does not
/// match the list's size leaves it alone.
template <class List>
void ReorderBlocks(List& list, const std::vector<int>& order) {
  std::vector<typename std::iterator_traits<decltype(std::begin(list))>::value_type> old(std::begin(list),
                                                                                        std::end(list));
  if (order.empty() || order.size() != old.size()) return;
  std::size_t i = 0;
  for (auto& item : list) item = old[static_cast<std::size_t>(order[i++])];
}
