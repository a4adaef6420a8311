#pragma once
// The header every list item of the engine and its plug-ins begins with.

#include <cstdint>

class CQvList;

/// List item header: handle markers (kind, signature), a 64-bit key and the links of the
/// owning `CQvList`. Lists delete their items through the virtual destructor, so every
/// derived item is destroyed whole.
///
/// Layout after the virtual-table pointer: kind, signature, key, next, previous. Handle
/// checks read kind and signature right there, so they stay the first fields.
class CQvObject {
 public:
  CQvObject() = default;
  CQvObject(int16_t kind, int16_t signature, int64_t key = 0)
      : kind(kind), signature(signature), key(key) {}
  /// A copy takes kind, signature and key; it belongs to no list.
  CQvObject(const CQvObject& other) : kind(other.kind), signature(other.signature), key(other.key) {}
  /// Assignment takes kind, signature and key; the links stay with the list.
  CQvObject& operator=(const CQvObject& other) {
    kind = other.kind;
    signature = other.signature;
    key = other.key;
    return *this;
  }
  virtual ~CQvObject() = default;

  int16_t kind = 0;
  int16_t signature = 0;
  /// The engine's handle registry keeps the object's table slot here (it sits in the
  /// padding before `key`, so items are no larger); never copied or assigned.
  uint32_t registrySlot = kNoRegistrySlot;
  int64_t key = 0;

  static constexpr uint32_t kNoRegistrySlot = 0xFFFFFFFFu;

  /// The following item of the owning list, or null.
  CQvObject* Next() const { return m_next; }
  /// The preceding item of the owning list, or null.
  CQvObject* Prev() const { return m_prev; }
  /// The list that owns this item, or null.
  CQvList* Owner() const { return m_owner; }

 private:
  friend class CQvList;
  CQvObject* m_next = nullptr;
  CQvObject* m_prev = nullptr;
  // Lets a list answer "is this item mine" without walking, so Delete stays O(1).
  CQvList* m_owner = nullptr;
};
