#pragma once

#include <cstdint>
#include <vector>

#include "shared/geometry/ge_point.h"

class CQvList;
class GxDbEntity;

/// One vertex of a chained contour: the point and the bulge of the segment that
/// leaves it (0 straight; the last vertex's bulge is 0).
struct GxContourVertex {
  CGePoint point;
  double bulge = 0.0;
};
using GxContour = std::vector<GxContourVertex>;

/// Reads an entity of one type as a vertex sequence for chaining; false when the
/// entity cannot take part (wrong fit type, degenerate). With `arcPoints` arcs are
/// given as their points for 64 segments per full circle instead of bulges.
using GxContourSource = bool (*)(const GxDbEntity& entity, bool arcPoints, GxContour& out);
/// Replaces the reader of a type code (null restores the built-in one). Built in
/// are the line (101), the arc (104) and the polyline of fit type 0 or 101 (102),
/// read through their geometry records and properties.
void RegisterContourSource(std::int16_t typeCode, GxContourSource source);

/// The vertex sequence of one entity through the registered reader; false for
/// types that cannot be chained.
bool ContourOfEntity(const GxDbEntity& entity, bool arcPoints, GxContour& out);

/// Chains the lines, arcs and polylines (fit type 0 or 101) of a list of GxEntPtr
/// end to end: starts at a free end (a part whose start, or else whose end, meets
/// no other part within the tolerance in x and y; `closed` false) or, when there
/// is none, at the first part (`closed` true), and walks from part to part, each
/// next part being one whose start (or, reversed, whose end) meets the current end.
/// Each walked part becomes one contour, in walking order and direction. False
/// (contours empty) with fewer than two usable parts.
bool ChainEntityContours(const CQvList& parts, std::vector<GxContour>& contours, bool& closed, double tolerance,
                         bool arcPoints);

/// Reverses a vertex sequence, moving each bulge to the segment's new start and
/// negating it.
void ReverseContour(GxContour& contour);
