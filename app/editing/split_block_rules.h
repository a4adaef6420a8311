#pragma once
// The automatic split dialog's rules without its window: the checks of its fields
// before a split and the texts of its messages.

#include <string>
#include <vector>

#include "app/editing/regular_figure_split.h"

/// Message ids of the automatic split and its undo.
enum : int {
  SPLIT_MSG_SIZE_TOO_BIG = 33025,
  SPLIT_MSG_IN_BLOCK_MODE = 33231,
  SPLIT_MSG_NEGATIVE_ALLOWANCE = 33232,
  SPLIT_MSG_TOO_HIGH_ALLOWANCE = 33241,
  SPLIT_MSG_TOO_WIDE_ALLOWANCE = 33242,
  SPLIT_MSG_BAD_PARAMETERS = 33244,
  SPLIT_MSG_UNDONE = 33282,
  SPLIT_MSG_RELOAD_MISSING = 33283,
  SPLIT_MSG_CHECKING_DATA = 33312,
  SPLIT_MSG_NO_SMART_IN_FLY = 33373,
  SPLIT_MSG_NO_SMART_TOO_LARGE = 33374,
  /// No string-table number: a contour larger than the free split's block.
  SPLIT_MSG_CONTOUR_TOO_BIG = -1,
};

/// 0 when the fields allow a split, else the message id that says why (in the order
/// the dialog checks: allowances, sizes, maxima, allowance sums).
int CheckSplitFields(const TSplitFields& fields, const TBlockLimits& limits);
/// The message in the interface language, the maxima filled in where it names them.
std::string SplitMessageText(int id, const TBlockLimits& limits = TBlockLimits{});
/// The message's text in a language (1 simplified, 2 traditional, else English), its
/// conversions unformatted; the id itself when unknown.
std::string SplitMessageFormat(int id, int language);
/// Every message id of the split checks.
std::vector<int> SplitMessageIds();
