#pragma once
// Room for polylines' compact vertex values. A board or a drawing brings them by the
// hundred thousand, each a few hundred bytes: they come from the engine's own regions,
// which are brought in ahead on a helper thread, rather than from fresh pages of the
// ordinary heap touched on the thread that makes them.

#include <cstddef>
#include <vector>

#include "engine/geometry/fit_vertex.h"

namespace gx {

/// `bytes` of room (sizes above the regions' largest class come from the ordinary
/// heap). Throws std::bad_alloc.
void* TakeVertexValues(std::size_t bytes);
/// Gives back room taken with the same size.
void GiveVertexValues(void* p, std::size_t bytes) noexcept;

template <class T>
struct VertexValueAllocator {
  using value_type = T;
  VertexValueAllocator() = default;
  template <class U>
  VertexValueAllocator(const VertexValueAllocator<U>&) {}  // NOLINT: converting, as allocators are
  T* allocate(std::size_t n) { return static_cast<T*>(TakeVertexValues(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { GiveVertexValues(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const VertexValueAllocator<U>&) const {
    return true;
  }
};

}  // namespace gx

using FitVertexValues = std::vector<FitVertex, gx::VertexValueAllocator<FitVertex>>;
