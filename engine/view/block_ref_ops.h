#pragma once
// What leaving a block edit needs from the block references and from the undo of
// whole entities, which live in subsystems of their own: they register these
// operations at library start.

class GxDbBlock;
class GxDbEntity;
class GxDrawing;

struct GxBlockRefOps {
  /// Moves every reference of the block by (dx, dy).
  void (*shift)(GxDrawing* drawing, GxDbBlock* block, double dx, double dy) = nullptr;
  /// Recomputes every reference of the block.
  void (*update)(GxDrawing* drawing, GxDbBlock* block) = nullptr;
  /// Gives the shape its edit block's geometry as one undo step.
  void (*shapeFromBlock)(GxDrawing* drawing, GxDbEntity* shape, const GxDbBlock& block) = nullptr;
};

/// Installs the operations; empty ones are skipped when a block edit ends.
void SetBlockRefOps(const GxBlockRefOps& ops);
const GxBlockRefOps& BlockRefOps();
