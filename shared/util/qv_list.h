#pragma once
// Owning doubly linked list of CQvObject items.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "shared/util/qv_object.h"

/// Owning doubly linked list: head, tail and a current item, all null when constructed.
/// It keeps no count of its own (Count() walks the list). Every item it holds is deleted
/// through its virtual destructor: by Delete*, and by the destructor from the tail backwards.
///
/// An operation that is given an item the list does not hold (or a null item where one is
/// required) does nothing and reports it (null or false); the list takes ownership only of
/// items it actually links.
class CQvList {
 public:
  /// Compare callback for Sort: negative, zero or positive as a sorts before, with or after b.
  using CompareFn = int (*)(const CQvObject* a, const CQvObject* b);

  CQvList() = default;
  ~CQvList() { DeleteAll(); }
  CQvList(const CQvList&) = delete;
  CQvList& operator=(const CQvList&) = delete;
  /// Takes over every item of `other`, which is left empty.
  CQvList(CQvList&& other) noexcept;
  /// Deletes this list's items, then takes over those of `other`.
  CQvList& operator=(CQvList&& other) noexcept;

  CQvObject* Head() const { return m_head; }
  CQvObject* Tail() const { return m_tail; }
  CQvObject* Current() const { return m_current; }
  /// Makes an item of this list (or null) the current item; false for a foreign item.
  bool SetCurrent(CQvObject* item);

  bool IsEmpty() const { return m_head == nullptr; }
  /// Number of items, by walking the list.
  std::size_t Count() const;
  /// Grows each time an item is linked into or unlinked from this list and when the
  /// list takes over or hands over all its items, and when items change their order in
  /// it: an owner that remembers what its list held knows it still holds exactly those
  /// items, in that order, while the number is the same.
  uint64_t Changes() const { return m_changes; }
  /// True when the item is linked in this list.
  bool Contains(const CQvObject* item) const { return item != nullptr && item->m_owner == this; }

  /// Links the item after the tail and makes it the tail and the current item; returns it.
  /// Null (and nothing taken) for a null item or one that another list holds.
  CQvObject* Append(CQvObject* item);
  /// Links the item before `where`; at the tail when `where` is null. Returns the item.
  CQvObject* InsertBefore(CQvObject* where, CQvObject* item);
  /// Links the item after `where`; it becomes the head when `where` is null. Returns the item.
  CQvObject* InsertAfter(CQvObject* where, CQvObject* item);

  template <class T>
  T* Append(std::unique_ptr<T> item) {
    return Adopt(std::move(item), [this](CQvObject* p) { return Append(p); });
  }
  template <class T>
  T* InsertBefore(CQvObject* where, std::unique_ptr<T> item) {
    return Adopt(std::move(item), [this, where](CQvObject* p) { return InsertBefore(where, p); });
  }
  template <class T>
  T* InsertAfter(CQvObject* where, std::unique_ptr<T> item) {
    return Adopt(std::move(item), [this, where](CQvObject* p) { return InsertAfter(where, p); });
  }

  /// Unlinks an item without deleting it and hands it to the caller; null when not held.
  /// Head, tail and current follow as for Delete.
  std::unique_ptr<CQvObject> Detach(CQvObject* item);
  /// Unlinks and deletes one item; head, tail and current follow (a deleted current item
  /// passes "current" to its successor, or to its predecessor at the tail). False when
  /// the item is not in the list.
  bool Delete(CQvObject* item);
  /// Deletes the head; false for an empty list.
  bool DeleteFirst();
  /// Deletes the tail; false for an empty list.
  bool DeleteLast();
  /// Deletes every item from the tail backwards; the list stays usable and empty.
  void DeleteAll();
  /// Empties the list without touching its items and hands over the head. The items
  /// keep their links, so Next() still walks them, and the caller must destroy every
  /// one of them: for owners that free all their items at once, which need not write
  /// into each item to unlink it.
  CQvObject* TakeChain();
  /// Deletes every item whose key equals `key`; returns the number deleted.
  int DeleteByKey(int64_t key);
  /// Deletes every item whose key is 0; returns the number deleted.
  int DeleteKeyZero() { return DeleteByKey(0); }

  /// Moves the head to the end of the list.
  void RotateFirstToLast();
  /// Reverses the order of the items.
  void Reverse();
  /// Sorts in place by exchanging neighbours while the callback says they are out of order
  /// (positive), so items that compare equal keep their order. The current item stays.
  void Sort(CompareFn compare);
  /// Sort with any callable `int(const CQvObject*, const CQvObject*)`.
  template <class F>
  void Sort(F&& compare) {
    SortWith(
        [](void* ctx, const CQvObject* a, const CQvObject* b) {
          return (*static_cast<std::remove_reference_t<F>*>(ctx))(a, b);
        },
        &compare);
  }

  /// Relinks `item` directly after `other`; false when either is not held or they are one.
  bool MoveAfter(CQvObject* item, CQvObject* other);
  /// Relinks `item` directly before `other`; false when either is not held or they are one.
  bool MoveBefore(CQvObject* item, CQvObject* other);
  /// Exchanges the places of two items (neighbours included); false and no change when
  /// either is not in the list. Swapping an item with itself is a successful no-op.
  bool Swap(CQvObject* a, CQvObject* b);

  /// Forward iteration over the items: `for (CQvObject* p : list)`. Do not delete the
  /// item being visited inside the loop; walk with Next() for that.
  class Iterator {
   public:
    explicit Iterator(CQvObject* p) : m_p(p) {}
    CQvObject* operator*() const { return m_p; }
    Iterator& operator++() {
      m_p = m_p->Next();
      return *this;
    }
    bool operator!=(const Iterator& o) const { return m_p != o.m_p; }
    bool operator==(const Iterator& o) const { return m_p == o.m_p; }

   private:
    CQvObject* m_p;
  };
  Iterator begin() const { return Iterator(m_head); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  template <class T, class Link>
  T* Adopt(std::unique_ptr<T> item, Link link) {
    static_assert(std::is_base_of_v<CQvObject, T>, "list items derive from CQvObject");
    if (!item || item->Owner() != nullptr) return nullptr;
    T* raw = item.get();
    if (link(raw) == nullptr) return nullptr;  // unique_ptr still owns and frees it
    item.release();
    return raw;
  }
  void LinkBetween(CQvObject* item, CQvObject* before, CQvObject* after);
  void Unlink(CQvObject* item);
  void SortWith(int (*compare)(void*, const CQvObject*, const CQvObject*), void* ctx);

  CQvObject* m_head = nullptr;
  CQvObject* m_tail = nullptr;
  CQvObject* m_current = nullptr;
  uint64_t m_changes = 0;
};
