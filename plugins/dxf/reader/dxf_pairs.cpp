/*
 * Frees the long values a chunk owns and walks the pairs across chunk borders, so that callers see
 * one sequence and no chunks.
 */
#include "plugins/dxf/reader/dxf_pairs.h"

CDxfItemsBlock::~CDxfItemsBlock() {
  // Stops at used, because text in an unwritten pair is indeterminate and must not be deleted.
  for (uint32_t i = 0; i < used; ++i) delete[] items[i].text;
}

DxfItem* DxfNextPair(const DxfItem* pair) {
  if (pair == nullptr) return nullptr;
  CDxfItemsBlock* chunk = pair->chunk;
  if (pair->index + 1 < chunk->used) return &chunk->items[pair->index + 1];
  // Empty chunks are stepped over and do not end the walk.
  for (CDxfItemsBlock* next = chunk->NextChunk(); next != nullptr; next = next->NextChunk())
    if (next->used > 0) return &next->items[0];
  return nullptr;
}

DxfItem* DxfPrevPair(const DxfItem* pair) {
  if (pair == nullptr) return nullptr;
  CDxfItemsBlock* chunk = pair->chunk;
  if (pair->index > 0) return &chunk->items[pair->index - 1];
  for (CDxfItemsBlock* prev = chunk->PrevChunk(); prev != nullptr; prev = prev->PrevChunk())
    if (prev->used > 0) return &prev->items[prev->used - 1];
  return nullptr;
}

uint64_t DxfGroupsToNextCode0(const DxfItem* from) {
  uint64_t n = 0;
  for (const DxfItem* p = DxfNextPair(from); p != nullptr && p->code != 0; p = DxfNextPair(p)) ++n;
  return n;
}
