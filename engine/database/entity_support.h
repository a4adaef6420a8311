#pragma once

#include <cstdint>
#include <vector>

#include "engine/database/xdata_bytes.h"
#include "shared/geometry/ge_point.h"

class GxDbEntity;

/// Extended data of an entity: two tags and a byte block (1..128000000 bytes).
struct GxXData {
  static constexpr std::int32_t kMaxLength = 128000000;
  std::int16_t tag1 = 0;
  std::int16_t tag2 = 0;
  GxXDataBytes bytes;
};

/// One grip of a selected entity (or, without owner, of the selection box).
struct GxGrip {
  GxDbEntity* owner = nullptr;
  std::int32_t key = 0;  // index within the owner
  CGePoint point;
  CGePoint basePoint;
  // 0 plain; 1 rotation handle; 2, 3 and 7 handles drawn offset along the angle.
  std::uint8_t kind = 0;
  double angle = 0.0;
  double value = 0.0;
  std::uint8_t locked = 0;
  std::uint8_t hot = 0;
  std::uint8_t passive = 0;

  /// The point at which the grip is drawn: moved along the angle by 32·s (kind 1),
  /// (g + 12)·s (kind 2), (g + 25)·s (kind 3), (g + 10)·s (kind 7).
  CGePoint GetHandlePoint(double scale, int gripSize) const;
};

/// Object-snap request an entity's GetSnapPoints reads and fills.
struct GxOsnapQuery {
  // Mode bits: 1 node, 2 endpoint, 4 midpoint, 8 centre, 16 nearest, 32 intersection,
  // 64 perpendicular, 128 tangent, 256 quadrant, 512 insertion.
  std::uint32_t modes = 0;
  CGePoint cursor;
  std::uint8_t hasFrom = 0;
  CGePoint from;
  double aperture = 0.0;
  std::uint32_t settings = 0;
  // Result.
  std::uint32_t kind = 0;
  CGePoint point;
  double distance = 0.0;
  GxDbEntity* deferred = nullptr;
};

/// Transform record of GxDbEntity::CopyTo: scale about the base point, rotate about
/// it, then move by insertion − base.
struct GxCopyXform {
  CGePoint base;
  CGePoint insertion;
  double xScale = 1.0;
  double yScale = 1.0;
  double rotation = 0.0;
};
