#pragma once
// The block's add functions for the curve entities of this folder. Each creates
// the entity, appends it to the block and returns it.

#include "shared/geometry/ge_point.h"

class GxDbArc;
class GxDbBlock;
class GxDbCircle;
class GxDbEllipse;
class GxDbXline;
struct CGeArc;

/// A circle through its setters (which report); no entity-added report.
GxDbCircle* BlockAddCircle(GxDbBlock* block, const CGePoint& centre, double radius);
/// Null for a radius not above 0 or |sweep| <= 1e-4; the sweep's magnitude is
/// reduced by whole turns; then BlockAddArcRec.
GxDbArc* BlockAddArc(GxDbBlock* block, const CGePoint& centre, double radius, double start, double sweep);
/// An arc from a geometry record, set up with undo and host events off; announced
/// unless the block's skip-add-report mark is set (which it clears).
GxDbArc* BlockAddArcRec(GxDbBlock* block, const CGeArc& arc);
/// An ellipse or elliptical arc; null for radii not above 0. Announced like
/// BlockAddArcRec.
GxDbEllipse* BlockAddEllipse(GxDbBlock* block, const CGePoint& centre, double a, double b, double rotation,
                             double start, double sweep);
/// A construction line; announced like BlockAddArcRec.
GxDbXline* BlockAddXline(GxDbBlock* block, const CGePoint& base, double angle, bool ray);
