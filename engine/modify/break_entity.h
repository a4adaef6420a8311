#pragma once

#include <cstddef>
#include <vector>

#include "shared/geometry/ge_point.h"

class GxDbBlock;
class GxDbEntity;

/// Breaks a line, polyline, circle, arc, ellipse or rectangle at the given points
/// that lie on it within the tolerance (at most 100 are used) and replaces it by
/// its pieces, inside one undo group with one explode-kind record. False, with the
/// drawing unchanged, when no point lies on it, the points give fewer than two
/// distinct pieces, the entity may not be erased (flag 0x800), or its kind cannot
/// be broken. A circle or full ellipse broken at one point opens there into one
/// piece. `pieces` receives the new entities in order.
bool BlockBreakEntity(GxDbBlock& block, GxDbEntity& entity, const CGePoint* points, std::size_t count,
                      double tolerance, std::vector<GxDbEntity*>* pieces = nullptr);
