/*
 * Keeps the chain through links stored in the items themselves, along with an owner pointer that
 * makes Contains a single comparison. LinkBetween and Unlink do the ordinary relinking, keep head
 * and tail right and raise m_changes, but leave m_current to their callers. Operations check
 * ownership before they touch a link, because relinking a foreign item would damage two lists.
 */
#include "shared/util/qv_list.h"

// The member initialisers have already made this list empty, so the DeleteAll in the assignment
// finds nothing to delete.
CQvList::CQvList(CQvList&& other) noexcept { *this = std::move(other); }

CQvList& CQvList::operator=(CQvList&& other) noexcept {
  if (this == &other) return *this;
  DeleteAll();
  m_head = other.m_head;
  m_tail = other.m_tail;
  m_current = other.m_current;
  other.m_head = other.m_tail = other.m_current = nullptr;
  ++m_changes;
  ++other.m_changes;
  // Contains compares owners, so every item must name its new list; this makes a move take time in
  // proportion to the items.
  for (CQvObject* p = m_head; p; p = p->m_next) p->m_owner = this;
  return *this;
}

bool CQvList::SetCurrent(CQvObject* item) {
  if (item != nullptr && !Contains(item)) return false;
  m_current = item;
  return true;
}

std::size_t CQvList::Count() const {
  std::size_t n = 0;
  for (const CQvObject* p = m_head; p; p = p->m_next) ++n;
  return n;
}

// Links a free item between two neighbours (either may be null at the ends).
void CQvList::LinkBetween(CQvObject* item, CQvObject* before, CQvObject* after) {
  item->m_prev = before;
  item->m_next = after;
  item->m_owner = this;
  ++m_changes;
  if (before) before->m_next = item; else m_head = item;
  if (after) after->m_prev = item; else m_tail = item;
}

// Takes an item out of the chain; head and tail follow, current is the caller's business.
void CQvList::Unlink(CQvObject* item) {
  if (item->m_prev) item->m_prev->m_next = item->m_next; else m_head = item->m_next;
  if (item->m_next) item->m_next->m_prev = item->m_prev; else m_tail = item->m_prev;
  item->m_next = item->m_prev = nullptr;
  item->m_owner = nullptr;
  ++m_changes;
}

CQvObject* CQvList::Append(CQvObject* item) {
  // An item already in this list has an owner too and is refused as well.
  if (item == nullptr || item->m_owner != nullptr) return nullptr;
  LinkBetween(item, m_tail, nullptr);
  m_current = item;
  return item;
}

CQvObject* CQvList::InsertBefore(CQvObject* where, CQvObject* item) {
  if (item == nullptr || item->m_owner != nullptr) return nullptr;
  // This path makes the item current through Append; linking before a real item leaves the current
  // one alone.
  if (where == nullptr) return Append(item);
  if (!Contains(where)) return nullptr;
  LinkBetween(item, where->m_prev, where);
  return item;
}

CQvObject* CQvList::InsertAfter(CQvObject* where, CQvObject* item) {
  if (item == nullptr || item->m_owner != nullptr) return nullptr;
  if (where == nullptr) {
    LinkBetween(item, nullptr, m_head);
    return item;
  }
  if (!Contains(where)) return nullptr;
  // Going through Append makes the new tail the current item, unlike an insertion further up.
  if (where == m_tail) return Append(item);
  LinkBetween(item, where, where->m_next);
  return item;
}

std::unique_ptr<CQvObject> CQvList::Detach(CQvObject* item) {
  if (!Contains(item)) return nullptr;
  // Must come before Unlink, which clears the links read here. In A B C, detaching a current B
  // makes C current, and detaching a current C makes B current.
  if (m_current == item) m_current = item->m_next ? item->m_next : item->m_prev;
  Unlink(item);
  return std::unique_ptr<CQvObject>(item);
}

bool CQvList::Delete(CQvObject* item) {
  std::unique_ptr<CQvObject> gone = Detach(item);
  return gone != nullptr;
}

bool CQvList::DeleteFirst() { return m_head != nullptr && Delete(m_head); }

bool CQvList::DeleteLast() { return m_tail != nullptr && Delete(m_tail); }

void CQvList::DeleteAll() {
  // From the tail backwards, as item destructors of the engine expect.
  while (m_tail != nullptr) {
    CQvObject* item = m_tail;
    // Unlinked first, so head and tail no longer refer to the item while its destructor runs.
    Unlink(item);
    delete item;
  }
  m_current = nullptr;
}

CQvObject* CQvList::TakeChain() {
  CQvObject* head = m_head;
  // The items keep their m_owner, so Append goes on refusing them.
  m_head = m_tail = m_current = nullptr;
  ++m_changes;
  return head;
}

int CQvList::DeleteByKey(int64_t key) {
  int deleted = 0;
  CQvObject* p = m_head;
  while (p != nullptr) {
    // Read before Delete frees p.
    CQvObject* next = p->m_next;
    if (p->key == key) {
      Delete(p);
      ++deleted;
    }
    p = next;
  }
  return deleted;
}

void CQvList::RotateFirstToLast() {
  if (m_head == nullptr || m_head == m_tail) return;
  CQvObject* first = m_head;
  Unlink(first);
  // Neither step touches m_current, so the same item stays current after the rotation.
  LinkBetween(first, m_tail, nullptr);
}

void CQvList::Reverse() {
  CQvObject* p = m_head;
  while (p != nullptr) {
    // The next line overwrites m_next, so the way forward is saved here.
    CQvObject* next = p->m_next;
    p->m_next = p->m_prev;
    p->m_prev = next;
    p = next;
  }
  std::swap(m_head, m_tail);
  ++m_changes;  // the same items in another order
}

void CQvList::Sort(CompareFn compare) {
  if (compare == nullptr) return;
  // ctx points at the local parameter, which is enough because SortWith finishes before this
  // function returns.
  SortWith([](void* ctx, const CQvObject* a, const CQvObject* b) { return (*static_cast<CompareFn*>(ctx))(a, b); },
           &compare);
}

// Insertion sort: each item moves back past the neighbours that compare greater than it,
// one adjacent exchange at a time. Equal items are never exchanged, so the sort is stable,
// and an ordered list costs one comparison per item.
void CQvList::SortWith(int (*compare)(void*, const CQvObject*, const CQvObject*), void* ctx) {
  if (m_head == nullptr) return;
  CQvObject* item = m_head->m_next;
  while (item != nullptr) {
    CQvObject* next = item->m_next;
    CQvObject* before = item->m_prev;
    while (before != nullptr && compare(ctx, before, item) > 0) before = before->m_prev;
    if (before != item->m_prev) {
      Unlink(item);
      // before->m_next and m_head are read after Unlink, so they name the right neighbour. With 1
      // 3 2, item 2 passes 3, stops at 1, and is linked between 1 and 3.
      LinkBetween(item, before, before ? before->m_next : m_head);
    }
    item = next;
  }
}

bool CQvList::MoveAfter(CQvObject* item, CQvObject* other) {
  if (item == other || !Contains(item) || !Contains(other)) return false;
  // Already in place: success, with m_changes left as it was.
  if (other->m_next == item) return true;
  Unlink(item);
  LinkBetween(item, other, other->m_next);
  return true;
}

bool CQvList::MoveBefore(CQvObject* item, CQvObject* other) {
  if (item == other || !Contains(item) || !Contains(other)) return false;
  if (other->m_prev == item) return true;
  Unlink(item);
  LinkBetween(item, other->m_prev, other);
  return true;
}

bool CQvList::Swap(CQvObject* a, CQvObject* b) {
  if (!Contains(a) || !Contains(b)) return false;
  if (a == b) return true;
  if (a->m_next == b) return MoveAfter(a, b);
  // Without this case afterB would be a itself, and MoveBefore(a, a) refuses, leaving the order
  // unchanged.
  if (b->m_next == a) return MoveAfter(b, a);
  // Saved before b moves, as it marks the place a must take. In a x b c, the first move gives b a
  // x c and the second b x a c.
  CQvObject* afterB = b->m_next;
  MoveBefore(b, a);  // b now sits where a was
  // A null afterB means b was the tail; m_tail is by now the item that stood before b, so a goes
  // to the end.
  if (afterB) MoveBefore(a, afterB); else MoveAfter(a, m_tail);
  return true;
}
