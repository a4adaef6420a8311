#pragma once

#include <cstddef>

#include "shared/geometry/ge_point.h"

struct CGeLine;
class CGePolyline;

/// The segment-against-vertex-list walk of entity intersection: the segments of
/// `list` in vertex order (the closing segment last when the list is closed) are
/// intersected with `seg`. `segUnbounded` makes the segment an infinite line;
/// `listEndsUnbounded` makes an open list's first and last segments infinite (each
/// end moved 1e7 outwards first). A point equal within the point tolerance to the
/// one stored just before it is dropped. Without `out` the points go to the
/// intersection buffer (count reset first, at most its capacity); with `out` at
/// most `capacity` points are written. Returns the number of points stored.
std::size_t IntersectSegList(const CGeLine& seg, const CGePolyline& list, bool segUnbounded, bool listEndsUnbounded,
                             CGePoint* out = nullptr, std::size_t capacity = 0);
