#pragma once

#include "shared/geometry/ge_point.h"

class GxDbArc;
class GxDbBlock;
class GxDbEntity;

/// Rounds the corner between two entities (lines, open polylines, circles, arcs
/// that are not sectors) with an arc of radius r: brings them to their common
/// point, adds the arc chosen by the pick points (p1 for the first entity, p2 for
/// the second; equal points: no pick) with the properties of one of them, and trims
/// them back to the arc's tangent points. With r = 0 it only brings them together.
/// True when it did its work; the new arc, when one was chosen, goes to `arc`.
/// A fillet that fails puts back what it had changed.
bool BlockFilletEntities(GxDbBlock& block, GxDbEntity& first, GxDbEntity& second, const CGePoint& p1,
                         const CGePoint& p2, double r, GxDbArc** arc = nullptr);
/// The fillet arc of the radius between two entities without pick points; false
/// when there is none.
bool BlockAddFillet(GxDbBlock& block, GxDbEntity& first, GxDbEntity& second, double r, GxDbArc** arc);
