#pragma once
// String ids the string table adds to resource.h, and the list of every id for the checks
// that each has its three texts.

#include <vector>

// String ids of the layer parameter sets and the manual split.
constexpr int IDS_MANUAL_SPLIT_ALREADY_IN_BLOCK = 33234;
constexpr int IDS_MANUAL_SPLIT_TOO_LARGE = 33235;
constexpr int IDS_LAYER_SET_NAME_EXISTS = 33279;
constexpr int IDS_LAYER_OFF_DELAY_NEGATIVE = 33280;
constexpr int IDS_LAYER_SET_LOADED_LOG = 33302;
constexpr int IDS_LAYER_SET_EXPORTED_LOG = 33303;
constexpr int IDS_LAYER_PARA_SAVED_LOG = 33304;
constexpr int IDS_LAYER_SET_ADDED_LOG = 33305;
constexpr int IDS_LAYER_SET_DELETED_LOG = 33306;
// The data optimisation's output-pane lines.
constexpr int IDS_OPTIMIZE_CHECKING_DATA = 33312;
constexpr int IDS_OPTIMIZE_REMOVING_REPEAT_LINE = 33331;
constexpr int IDS_OPTIMIZE_COMBINING_DATA = 33332;
constexpr int IDS_LAYER_SET_DELETE_ASK = 33360;
constexpr int IDS_LAYER_SET_SWITCH_ASK = 33380;

namespace res {

/// Every id of the string table, in id order.
std::vector<int> StringTableIds();

}  // namespace res
