#pragma once

#include "shared/geometry/ge_point.h"

class GxDbBlock;
class GxDbEntity;

// Trim and extend against the entities selected in the block (the cutting or
// boundary edges). Both replace the entity: it is erased and its pieces take its
// place, inside one undo group with one explode-kind record. Both refuse an entity
// that may not be erased (flag 0x800), so it never stands beside its pieces.

/// Cuts away the piece around the pick point between two cuts (or a cut and an
/// end) of a line, polyline, circle, arc, ellipse or rectangle; true when replaced.
bool BlockTrimEntity(GxDbBlock& block, GxDbEntity& entity, const CGePoint& pick);
/// Lengthens a line, open plain or round-vertex polyline, arc or elliptical arc at
/// the end nearer the pick up to the nearest edge beyond it; the tolerance (drawing
/// units) is how near a polyline's end segment the pick must lie.
bool BlockExtendEntity(GxDbBlock& block, GxDbEntity& entity, const CGePoint& pick, double tolerance);
