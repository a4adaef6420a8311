/*
 * Gathers the costs of destroying many entities on one thread into batches. Active instances form
 * a stack through outer_, with the innermost in t_activeBulkDelete. Forget takes a batch out of
 * the registry, then Delete runs each destructor with deleting_ set, which is how KeepMemory
 * recognises the block to hold instead of freeing. Defer and DeferRuns collect vertex room the
 * same way, and Flush hands everything back.
 */
#include "engine/database/bulk_delete.h"

#include <algorithm>

#include "engine/core/object_registry.h"
#include "engine/database/entity.h"

namespace {
thread_local GxBulkDelete* t_activeBulkDelete = nullptr;
}  // namespace

// Instances must end on the same thread in the reverse order of their creation, since the
// destructor restores outer_ as the active one.
GxBulkDelete::GxBulkDelete() : outer_(t_activeBulkDelete) { t_activeBulkDelete = this; }

GxBulkDelete::~GxBulkDelete() {
  Flush();
  t_activeBulkDelete = outer_;
}

GxBulkDelete* GxBulkDelete::Active() { return t_activeBulkDelete; }

void GxBulkDelete::Forget(GxDbEntity* const* entities, std::size_t n) {
  n = std::min(n, kBatch);
  std::copy(entities, entities + n, forgotten_);
  forgottenCount_ = n;
  nextForgotten_ = 0;
  CQvObject* items[kBatch];
  // Copied element by element because an array of derived pointers cannot be passed as an array of
  // base pointers.
  std::copy(entities, entities + n, items);
  gx::ForgetItems(gx::ObjectKind::kEntity, items, n);
}

void GxBulkDelete::Delete(GxDbEntity* e) {
  if (e == nullptr) return;
  // Mostly deleted in the order forgotten; a destructor that deleted another entity
  // of the batch may have changed that.
  bool forgotten = nextForgotten_ < forgottenCount_ && forgotten_[nextForgotten_] == e;
  if (forgotten) {
    ++nextForgotten_;
  } else {
    // If B of A, B, C was cleared by Passed, nextForgotten_ stays on its null slot, so C and later
    // ones are found by this scan.
    for (std::size_t i = 0; i < forgottenCount_ && !forgotten; ++i)
      if (forgotten_[i] == e) {
        forgotten = true;
        forgotten_[i] = nullptr;  // never taken as forgotten twice
      }
  }
  if (!forgotten) {
    delete e;
    return;
  }
  const GxDbEntity* outerDeleting = deleting_;
  deleting_ = e;
  delete e;
  deleting_ = outerDeleting;
  if (memoryCount_ == kBatch) Flush();
}

void GxBulkDelete::Passed(const GxDbEntity* e) {
  for (GxBulkDelete* bulk = this; bulk != nullptr; bulk = bulk->outer_)
    for (std::size_t i = 0; i < bulk->forgottenCount_; ++i)
      if (bulk->forgotten_[i] == e) bulk->forgotten_[i] = nullptr;
}

bool GxBulkDelete::KeepMemory(void* p, std::size_t size) {
  if (p == nullptr || p != static_cast<const void*>(deleting_) || memoryCount_ == kBatch) return false;
  memory_[memoryCount_] = p;
  sizes_[memoryCount_] = size;
  ++memoryCount_;
  return true;
}

void GxBulkDelete::Defer(void (*release)(void* const*, std::size_t), void* const* room, std::size_t n) {
  if (release == nullptr) return;
  if (release_ != release && roomCount_ > 0) {
    release_(room_, roomCount_);
    roomCount_ = 0;
  }
  release_ = release;
  while (n > 0) {
    // With 1000 slots held and 100 arriving, 24 fill the batch, it is released, and the other 76
    // start the next one.
    const std::size_t now = std::min(n, kRoom - roomCount_);
    std::copy(room, room + now, room_ + roomCount_);
    roomCount_ += now;
    room += now;
    n -= now;
    if (roomCount_ == kRoom) {
      release_(room_, roomCount_);
      roomCount_ = 0;
    }
  }
}

void GxBulkDelete::DeferRuns(void (*release)(void* const*, const std::size_t*, std::size_t), void* first,
                             std::size_t count) {
  if (release == nullptr || first == nullptr || count == 0) return;
  if ((releaseRuns_ != release && runCount_ > 0) || runCount_ == kRuns) {
    releaseRuns_(runFirsts_, runCounts_, runCount_);
    runCount_ = 0;
  }
  releaseRuns_ = release;
  runFirsts_[runCount_] = first;
  runCounts_[runCount_] = count;
  ++runCount_;
}

void GxBulkDelete::Flush() {
  // Vertex room first: the entities that held the vertices are destroyed already.
  if (roomCount_ > 0) {
    release_(room_, roomCount_);
    roomCount_ = 0;
  }
  if (runCount_ > 0) {
    releaseRuns_(runFirsts_, runCounts_, runCount_);
    runCount_ = 0;
  }
  if (memoryCount_ > 0) {
    GxDbEntity::FreeMany(memory_, sizes_, memoryCount_);
    memoryCount_ = 0;
  }
}
