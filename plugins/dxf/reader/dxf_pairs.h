#pragma once
// The store of a DXF file's group-code and value pairs, in file order, in chunks of
// 1000 pairs. Values shorter than 32 bytes live inside the pair, so a typical file
// costs one allocation per chunk.

#include <cstdint>
#include <string_view>

#include "shared/util/qv_list.h"

class CDxfItemsBlock;

/// One group-code and value pair as read (value bytes without the line end, untrimmed).
/// Plain data: a chunk leaves its unused pairs unwritten, so a new chunk costs no zeroing.
struct DxfItem {
  static constexpr std::size_t kInlineSize = 32;

  CDxfItemsBlock* chunk;
  /// The value when it has 32 bytes or more; null otherwise.
  char* text;
  /// The group code (atoi of the code line; codes outside 32 bits are no DXF codes).
  int32_t code;
  uint32_t length;
  /// Line of the group code in the file (1-based), for messages.
  uint32_t line;
  /// Position in the chunk (0..999).
  uint32_t index;
  char inlineText[kInlineSize];

  /// The value, NUL-terminated.
  const char* Value() const { return text ? text : inlineText; }
  std::string_view View() const { return {Value(), length}; }
  /// True when the value is exactly `word` (case-sensitive, nothing before or after).
  bool Is(std::string_view word) const { return View() == word; }
  /// True for a code-0 pair whose value is `word`.
  bool IsCode0(std::string_view word) const { return code == 0 && Is(word); }
  /// Position of the pair among all pairs of the file (0-based).
  uint64_t Ordinal() const;
};
static_assert(sizeof(DxfItem) == 64, "a pair takes 64 bytes, a chunk of 1000 pairs 64 kilobytes");

/// A chunk of the pair store.
class CDxfItemsBlock : public CQvObject {
 public:
  static constexpr uint32_t kCapacity = 1000;

  explicit CDxfItemsBlock(uint64_t first) : firstOrdinal(first) {}
  ~CDxfItemsBlock() override;
  CDxfItemsBlock(const CDxfItemsBlock&) = delete;
  CDxfItemsBlock& operator=(const CDxfItemsBlock&) = delete;

  CDxfItemsBlock* NextChunk() const { return static_cast<CDxfItemsBlock*>(Next()); }
  CDxfItemsBlock* PrevChunk() const { return static_cast<CDxfItemsBlock*>(Prev()); }

  /// Ordinal of the chunk's first pair.
  uint64_t firstOrdinal = 0;
  uint32_t used = 0;
  DxfItem items[kCapacity];
};

inline uint64_t DxfItem::Ordinal() const { return chunk->firstOrdinal + index; }

/// The pair after `pair` in file order, or null (also for null).
DxfItem* DxfNextPair(const DxfItem* pair);
/// The pair before `pair` in file order, or null (also for null).
DxfItem* DxfPrevPair(const DxfItem* pair);
/// Number of pairs after `from` up to the next code-0 pair or the end of the file.
uint64_t DxfGroupsToNextCode0(const DxfItem* from);
