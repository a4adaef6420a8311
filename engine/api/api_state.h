#pragma once
// The interface's own work state between calls: the pending vertex list, the
// selection cursor, the last entity handed to the entity export and the scale
// the grip exports measure handle offsets with. One state for the whole library
// (the interface is single-threaded); tests put it back with ResetApiState.

#include <cstdint>
#include <memory>

class CQvObject;
class GxDbBlock;
class GxDbPolyline;

namespace gx {

struct ApiState {
  ApiState();
  ~ApiState();
  ApiState(const ApiState&) = delete;
  ApiState& operator=(const ApiState&) = delete;

  /// Vertices given before their polyline exists: a polyline outside every block.
  std::unique_ptr<GxDbPolyline> pending;

  /// Selection cursor: the item of `selBlock`'s selection list, valid only while
  /// the selection's change count still equals `selChanges`.
  void* selBlock = nullptr;  // the block's handle
  CQvObject* selItem = nullptr;
  std::uint64_t selChanges = 0;

  /// The handle last given to the entity export, valid or not.
  void* lastExportHandle = nullptr;

  /// Drawing units per pixel last read through window property 304; the grip
  /// export places offset handles with it (1 until a window was asked).
  double gripUnitsPerPixel = 1.0;

  /// Mark of gxBlockBeginShape, used up by gxBlockAddShape: none, the start of the
  /// (empty) block's list, or after the entity that was last, known by its address
  /// and id so that a mark on an entity gone since is recognised.
  enum class ShapeMark { kNone, kStart, kAfter } shapeMark = ShapeMark::kNone;
  const void* shapeMarkEntity = nullptr;
  std::int64_t shapeMarkId = 0;
};

ApiState& Api();
void ResetApiState();

/// The pending vertex list of the vertex exports given no polyline.
GxDbPolyline& PendingVertices();

/// The entity handle last handed to the entity export, whether it passed the
/// check or not (null before the first call).
void* LastEntityHandle();

/// Remembers the units per pixel a window reported (window property 304).
void SetGripUnitsPerPixel(double unitsPerPixel);

}  // namespace gx
