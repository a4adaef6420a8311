/*
 * Keeps one process-wide feedback line, tagged with the block it belongs to: showing a line
 * replaces the last one, and reading or hiding takes effect only when the block matches the tag.
 */
#include "engine/entities/polyline_drag_line.h"

namespace {
struct DragLineSlot {
  const GxDbBlock* block = nullptr;
  GxDragLine line;
};

DragLineSlot& Slot() {
  static DragLineSlot slot;
  return slot;
}
}  // namespace

GxDragLine BlockDragLine(const GxDbBlock* block) {
  const DragLineSlot& s = Slot();
  return block && s.block == block ? s.line : GxDragLine{};
}

void ShowBlockDragLine(const GxDbBlock* block, const CGePoint& from, const CGePoint& to) {
  if (!block) return;
  Slot() = {block, {from, to, true}};
}

void HideBlockDragLine(const GxDbBlock* block) {
  DragLineSlot& s = Slot();
  if (s.block == block) s = {};
}
