#pragma once

#include <cstdint>

class GxDbEntity;

// Intersection of two drawing entities (lines, polylines, circles, arcs,
// construction lines, ellipses and rectangles). The points go into the process-wide
// intersection buffer (GeInterBuffer), rewritten from index 0 by every call that
// reaches a geometry routine.

/// Extension flags: the first entity unbounded, the second unbounded.
inline constexpr int kInterThisUnbounded = 1;
inline constexpr int kInterOtherUnbounded = 2;

/// Intersects `a` with `b`; the number of points now in the buffer. A pair outside
/// the seven kinds gives 0 and leaves the buffer as it was. Flags above 3 keep
/// only their two low bits. When a rectangle is the first entity both stay bounded.
std::uint64_t IntersectEntities(const GxDbEntity& a, const GxDbEntity& b, int flags);

/// Makes the database's picks and snaps use entity intersection.
void RegisterEntityIntersection();
