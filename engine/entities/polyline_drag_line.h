#pragma once
// The drag feedback line: while a Bezier control grip of a polyline is dragged,
// the block shows the handle from the control point to the curve vertex it pulls.
// The block record has no room for it, so it is kept here, one line for the one
// drag the single-threaded engine can run at a time, tagged with its block.

#include "shared/geometry/ge_point.h"

class GxDbBlock;

struct GxDragLine {
  CGePoint from;
  CGePoint to;
  bool on = false;
};

/// The block's drag feedback line; off for a block that shows none.
GxDragLine BlockDragLine(const GxDbBlock* block);
/// Shows the line in the block (replacing any line of another block).
void ShowBlockDragLine(const GxDbBlock* block, const CGePoint& from, const CGePoint& to);
/// Switches the block's line off; a line of another block stays.
void HideBlockDragLine(const GxDbBlock* block);
