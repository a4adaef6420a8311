#pragma once
// What trim, extend, break and fillet share: the pieces that replace an entity
// take its common properties and are announced once, and the replacement is one
// explode-kind undo record.

#include <vector>

#include "shared/geometry/ge_point.h"

class CGePolyline;
class GxDbArc;
class GxDbBlock;
class GxDbEllipse;
class GxDbEntity;
class GxDbLine;
class GxDbPolyline;
struct CGeArc;

namespace gx::modify {

/// A line piece of `source` from a to b with the given end Z values (widths 0).
GxDbLine* AddLinePiece(const GxDbEntity& source, GxDbBlock& block, const CGePoint& a, const CGePoint& b,
                       double startZ = 0.0, double endZ = 0.0);
/// An arc piece (null when its sweep is 1e-4 or less, or its radius not above 0),
/// lengthened by `extension` of arc length at both ends unless that closes it.
GxDbArc* AddArcPiece(const GxDbEntity& source, GxDbBlock& block, const CGeArc& arc, double extension);
/// An elliptical-arc piece (null without extent), lengthened at both ends by the
/// angle extension / mean radius unless that closes it.
GxDbEllipse* AddEllipsePiece(const GxDbEntity& source, GxDbBlock& block, const CGePoint& centre, double a, double b,
                             double rotation, double start, double sweep, double extension);
/// An open plain polyline piece through the points of `run`, every vertex at Z
/// `z`; undo recording is held off while it is built. Null for fewer than 2 points.
GxDbPolyline* AddPolylinePiece(const GxDbEntity& source, GxDbBlock& block, const CGePolyline& run, double z);

/// Erases the replaced entity (one flagged not erasable stays beside its pieces)
/// and, while the undo group records, appends one explode-kind record: the old
/// id when it was erased, and the pieces' ids.
void FinishReplacement(GxDbEntity& old, const std::vector<GxDbEntity*>& pieces, bool recordUndo);

}  // namespace gx::modify
