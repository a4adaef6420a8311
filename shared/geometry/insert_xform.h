#pragma once

// One node of a block-reference transform chain. The block-reference code fills a
// node on its own stack for every nested reference it descends into and links it
// in front of the chain it was given, so the first node is the innermost reference.
// A chain is a pointer to its first node; null is the empty chain.
struct GxInsertXform {
  double baseX = 0.0;  // base point of the referenced block
  double baseY = 0.0;
  double insX = 0.0;  // insertion point of the reference
  double insY = 0.0;
  double xScale = 1.0;
  double yScale = 1.0;
  double rotation = 0.0;  // radians
  // cos/sin of the rotation, stored by whoever fills the node so that carrying a
  // point through the chain costs only multiplications and additions.
  double cosine = 1.0;
  double sine = 0.0;
  // The block reference this node belongs to; no geometry routine reads it.
  const void* ref = nullptr;
  const GxInsertXform* next = nullptr;

  /// Fills rotation, cosine and sine together.
  void SetRotation(double angle);
};
