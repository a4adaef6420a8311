#pragma once
// Clean-up of imported drawings, layer by layer: duplicate lines, circles and arcs
// erased, and touching lines, arcs and open polylines joined into polylines.

class GxDbBlock;

namespace gx {

/// Per layer (in the layer table's order) erases every shown line, circle and arc
/// that lies on another of its kind within the tolerance; the number erased.
int DeleteOverlappingLines(GxDbBlock* block, double tolerance);

struct JoinCounts {
  int used = 0;     // entities joined (and erased)
  int created = 0;  // polylines made
};

/// Per layer pairs the ends of the shown lines, arcs and open polylines (the
/// nearest end within max(tolerance, 1e-7), but never one 1.0 or more away) and
/// turns each chain of two or more into a polyline that replaces them. One join
/// undo record when an undo group is open with recording on.
JoinCounts JoinAllByLayers(GxDbBlock* block, double tolerance);

}  // namespace gx
