/*
 * Keeps point buffers, the two process-wide lists that own them, and the check that turns a host's
 * handle into a buffer. Replacing or clearing a buffer's points gives it a new stamp, by which
 * read cursors can tell that their place is gone.
 */
#include "engine/api/point_buffer.h"
#include "engine/core/object_registry.h"

#include <bit>

CPtsBuffer::~CPtsBuffer() = default;

// One counter serves all buffers, so no two share a stamp; the first is 1.
std::uint64_t CPtsBuffer::NextStamp() {
  static std::uint64_t last = 0;
  return ++last;
}

void CPtsBuffer::CopyFrom(const CPtsBuffer& other) {
  // Copying a buffer onto itself changes nothing, so its stamp stays.
  if (&other == this) return;
  points.CopyFrom(other.points);
  extraDouble = other.extraDouble;
  extraInt = other.extraInt;
  Touch();
}

void CPtsBuffer::Clear() {
  points.Clear();
  Touch();
}

// A fresh stamp, never one an earlier buffer at the same address had.
void CPtsBuffer::Touch() { stamp_ = NextStamp(); }

namespace gx {

CQvList& PointBuffers() {
  static CQvList buffers;
  return buffers;
}

CQvList& LoosePointBuffers() {
  static CQvList buffers;
  return buffers;
}

CPtsBuffer* CheckPointBuffer(void* handle) {
  handle = ResolveHandle(ObjectKind::kPointBuffer, handle);
  if (!handle) return nullptr;
  return static_cast<CPtsBuffer*>(static_cast<CQvObject*>(handle));
}

void ReleasePointBuffers() {
  PointBuffers().DeleteAll();
  LoosePointBuffers().DeleteAll();
}

std::int64_t UserValueBits(double value) { return std::bit_cast<std::int64_t>(value); }

double UserValueOf(const CGeVertex& v) { return std::bit_cast<double>(v.data); }

bool ReadPointBuffer(void* handle, std::vector<CGePoint>& points) {
  const CPtsBuffer* b = CheckPointBuffer(handle);
  if (!b) return false;
  // Cleared only once the handle is known to be good; a bad one leaves the caller's vector
  // untouched.
  points.clear();
  for (const CGeVertex* v = b->points.First(); v; v = v->NextVertex()) points.push_back(v->Point());
  return true;
}

}  // namespace gx
