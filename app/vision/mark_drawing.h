#pragma once
// What the locator needs of the drawing to collect marks: the contours on the Mark
// process layer (7) with their locate-module numbers, the engine selection, and the
// "taken into the mark list" flag with its display style. The view installs it; tests
// give a table of contours.

#include <cstdint>
#include <vector>

/// A drill on the Mark layer.
struct TMarkCandidate {
  int64_t id = 0;      ///< the contour's link id (never 0)
  double x = 0, y = 0; ///< centre of its outside rectangle
  int module = 1;      ///< locate-module number; 1 or less: a global mark
  bool taken = false;  ///< already taken into the mark list
  bool shown = true;   ///< its engine entity exists and is neither erased nor hidden
  bool valid = true;   ///< the contour is valid (two vertices or more)
};

class IMarkDrawing {
 public:
  virtual ~IMarkDrawing() = default;
  /// Every drill on the Mark layer, in document order.
  virtual std::vector<TMarkCandidate> MarkLayerDrills() = 0;
  /// The Mark-layer drills of the engine selection, in selection order.
  virtual std::vector<TMarkCandidate> SelectedMarkLayerDrills() = 0;
  /// Sets or clears the taken flag; taken drills are drawn in colour 6, others by layer.
  virtual void SetTaken(int64_t id, bool taken) = 0;
  /// Selects the entity of the drill (valid, Mark layer, shown) nearest in document order
  /// whose centre lies within tolerance of (x, y) in X and in Y; false when none does.
  virtual bool SelectNear(double x, double y, double tolerance) = 0;
  /// Unselects everything, updates the block and redraws the canvas.
  virtual void ClearSelectionAndRedraw() = 0;
};
