#pragma once
// Joining lines, arcs and open polylines end to end into polylines: the pieces as
// vertex runs, the polyline built from a chain of them, and the join operation the
// block's selection join calls (registered with RegisterPolylineEntity).

#include <vector>

#include "shared/geometry/ge_point.h"

class GxDbBlock;
class GxDbEntity;
class GxDbPolyline;

/// One vertex of a piece: point, bulge of the segment that starts here and the
/// widths of that segment.
struct GxJoinVertex {
  CGePoint point;
  double bulge = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
};

/// A line, an arc or an open polyline as a run of vertices from its start to its end.
struct GxJoinPiece {
  GxDbEntity* entity = nullptr;
  std::vector<GxJoinVertex> vertices;
  CGePoint Start() const { return vertices.front().point; }
  CGePoint End() const { return vertices.back().point; }
};

/// The piece of an entity that can be joined: a line, an arc, or an open polyline of
/// at least two vertices (a fitted one as its flattened outline). False otherwise.
bool MakeJoinPiece(GxDbEntity* entity, GxJoinPiece& out);

/// A piece of a chain, run forwards or backwards.
struct GxChainLink {
  int piece = 0;
  bool reversed = false;
};

/// A new polyline in the block (appended, not announced) through the chain's pieces
/// in order. Consecutive ends closer than `mergeDistance` become one vertex;
/// farther ends are bridged by a straight segment. With `closed` the last vertex
/// goes when it coincides with the first within `mergeDistance`. The polyline takes
/// the first piece's common properties and the extended data of the first piece
/// that has some.
GxDbPolyline* BuildChainPolyline(GxDbBlock* block, const std::vector<GxJoinPiece>& pieces,
                                 const std::vector<GxChainLink>& chain, bool closed, double mergeDistance);

/// The join of a selection: the first chain of at least two candidates whose ends
/// meet within the tolerance becomes one polyline (closed when its ends meet too).
/// Returns the number of polylines made (0 or 1) and lists the pieces used.
int JoinPolylineOperation(GxDbBlock* block, const std::vector<GxDbEntity*>& candidates, double tolerance,
                          std::vector<GxDbEntity*>& used, GxDbEntity** polyline);
