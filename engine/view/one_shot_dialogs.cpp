/*
 * Maps command ids to dialog functions, with one entry per id, so a later registration replaces
 * the earlier; the table is built on first use.
 */
#include "engine/view/one_shot_dialogs.h"

#include <map>

namespace {

std::map<int, GxOneShotDialog>& OneShotDialogTable() {
  static std::map<int, GxOneShotDialog> table;
  return table;
}

}  // namespace

void RegisterOneShotDialog(int id, GxOneShotDialog open) {
  if (open)
    OneShotDialogTable()[id] = open;
  else
    OneShotDialogTable().erase(id);
}

GxOneShotDialog OneShotDialogOf(int id) {
  const auto& table = OneShotDialogTable();
  const auto it = table.find(id);
  return it == table.end() ? nullptr : it->second;
}
