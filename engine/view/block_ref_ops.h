#pragma once
// What leaving a block edit needs from the block references, which live in a
// subsystem of their own: it registers these operations at library start.

class GxDbBlock;
class GxDrawing;

struct GxBlockRefOps {
  /// Moves every reference of the block by (dx, dy).
  void (*shift)(GxDrawing* drawing, GxDbBlock* block, double dx, double dy) = nullptr;
  /// Recomputes every reference of the block.
  void (*update)(GxDrawing* drawing, GxDbBlock* block) = nullptr;
};

/// Installs the operations; empty ones are skipped when a block edit ends.
void SetBlockRefOps(const GxBlockRefOps& ops);
const GxBlockRefOps& BlockRefOps();
