#pragma once
// Deleting the entities of a block that goes whole (a drawing closing, a block
// deleted). One at a time, each entity took the registry's lock for a look-up and an
// erase, the entity heap's lock, and the vertex pool's lock for its vertices; a closing
// drawing deletes entities by the hundred thousand and vertices by the million. While
// a GxBulkDelete is active on a thread, entities are forgotten by the registry a batch
// at a time before they are destroyed (so a handle to one is refused from then on),
// and the memory of destroyed entities and vertices goes back a batch at a time.

#include <cstddef>

class GxDbEntity;

class GxBulkDelete {
 public:
  /// Entities forgotten and deleted per batch.
  static constexpr std::size_t kBatch = 64;

  /// Becomes this thread's active bulk delete until it goes (an inner one stands in
  /// for an outer one while it lives).
  GxBulkDelete();
  /// Gives back all memory still held.
  ~GxBulkDelete();
  GxBulkDelete(const GxBulkDelete&) = delete;
  GxBulkDelete& operator=(const GxBulkDelete&) = delete;

  /// This thread's active bulk delete, or null.
  static GxBulkDelete* Active();

  /// Removes up to kBatch entities from the registry under one lock; each of them is
  /// then to be deleted through Delete (a handle to it is refused from now on).
  /// Entities of an earlier call not yet deleted stay forgotten.
  void Forget(GxDbEntity* const* entities, std::size_t n);
  /// Deletes an entity that is in no list: its destructor runs now, and its memory
  /// goes back to the heap with the batch. An entity that was not in the last Forget
  /// is deleted as usual.
  void Delete(GxDbEntity* e);
  /// Keeps room of objects already destroyed, to be given back through `release` with
  /// the batch (vertex slots). Room of another `release` first sends back what is kept.
  void Defer(void (*release)(void* const*, std::size_t), void* const* room, std::size_t n);
  /// The same for a run of neighbouring room: `count` slots from `first`.
  void DeferRuns(void (*release)(void* const*, const std::size_t*, std::size_t), void* first, std::size_t count);
  /// Gives back what is held now.
  void Flush();

  // For the entity's destructor and operator delete.
  /// True while `e` is being deleted by Delete after Forget: its registry entry is gone.
  bool IsForgotten(const GxDbEntity* e) const { return e != nullptr && e == deleting_; }
  /// An entity deleted otherwise while this is active (by another one's destructor)
  /// is no longer one of a batch: an entity made later at its address is not taken
  /// for it.
  void Passed(const GxDbEntity* e);
  /// Keeps the memory of the entity being deleted, to be freed with the batch; false
  /// for any other memory, which the caller frees itself.
  bool KeepMemory(void* p, std::size_t size);

 private:
  static constexpr std::size_t kRoom = 1024;

  GxBulkDelete* outer_;
  const GxDbEntity* deleting_ = nullptr;
  // Entities forgotten and not yet deleted, in the order given.
  GxDbEntity* forgotten_[kBatch];
  std::size_t forgottenCount_ = 0;
  std::size_t nextForgotten_ = 0;
  // Memory of deleted entities, with the sizes operator delete was given.
  void* memory_[kBatch];
  std::size_t sizes_[kBatch];
  std::size_t memoryCount_ = 0;
  void (*release_)(void* const*, std::size_t) = nullptr;
  void* room_[kRoom];
  std::size_t roomCount_ = 0;
  static constexpr std::size_t kRuns = 256;
  void (*releaseRuns_)(void* const*, const std::size_t*, std::size_t) = nullptr;
  void* runFirsts_[kRuns];
  std::size_t runCounts_[kRuns];
  std::size_t runCount_ = 0;
};
