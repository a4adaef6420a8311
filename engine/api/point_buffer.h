#pragma once
// Point buffers: host-owned lists of 2D points with per-point extras, filled with
// lines, arcs, curves and shapes through the paint interface, then drawn, turned
// into polylines or added to multipolygons. A buffer carries its marker in the
// header key for its whole life.

#include <cstdint>
#include <vector>

#include "engine/core/object_markers.h"
#include "engine/core/object_registry.h"
#include "shared/geometry/ge_point.h"
#include "shared/geometry/ge_polyline.h"
#include "shared/util/qv_list.h"

class CPtsBuffer : public CQvObject {
 public:
  CPtsBuffer() : CQvObject(0, 0, gx::kKeyPointBuffer) {}
  ~CPtsBuffer() override;
  CPtsBuffer(const CPtsBuffer&) = delete;
  CPtsBuffer& operator=(const CPtsBuffer&) = delete;

  /// Replaces points, closed flag and extra values by copies of another buffer's.
  void CopyFrom(const CPtsBuffer& other);
  /// Deletes every point; the closed flag goes off.
  void Clear();
  /// Marks that vertices were removed or replaced, so read cursors left on this
  /// buffer no longer count.
  void Touch();
  std::uint64_t Stamp() const { return stamp_; }

  CGePolyline points;
  double extraDouble = 0.0;
  std::int64_t extraInt = 0;

 private:
  gx::RegistryEntry registry_{gx::ObjectKind::kPointBuffer, this};
  std::uint64_t stamp_ = NextStamp();
  static std::uint64_t NextStamp();
};

namespace gx {

/// Every buffer made by gxPaint_CreatePtbuf and not yet deleted, in creation order.
CQvList& PointBuffers();
/// Buffers the engine handed out beside the list (clip outlines of images); they
/// belong to the host like the others and are freed the same way.
CQvList& LoosePointBuffers();
/// A live point buffer, or null for anything else (nothing is read through a
/// foreign pointer).
CPtsBuffer* CheckPointBuffer(void* handle);
/// Frees every buffer of both lists (library unload).
void ReleasePointBuffers();

/// The user value of a point is a double kept bit for bit in the vertex's data.
std::int64_t UserValueBits(double value);
double UserValueOf(const CGeVertex& v);

/// The points of a buffer handle; false for a handle that is no point buffer.
bool ReadPointBuffer(void* handle, std::vector<CGePoint>& points);

}  // namespace gx
