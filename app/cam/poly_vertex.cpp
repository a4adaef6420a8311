/*
 * Edits, copies and resizes contour vertex lists, each owning one malloc block with its points,
 * words and centres. Inserting, removing and reordering shift points and words together, while
 * centres stay in their slots and are found through the slot number in the word. A block that is
 * too small is replaced by Rebuild, so pointers from Points(), Centres() or Words() must be taken
 * again after MakeRoom, NewSlot or Rebuild. Removing vertices leaves their slots unused until
 * Rebuild renumbers the live ones.
 */
#include "app/cam/poly_vertex.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

IMPLEMENT_STANDARD_RTTIEXT(DVPolyVertex3D, Standard_Transient)

namespace {

// Bytes of a block with room for `cap` vertices and `slotCap` centres.
std::size_t BlockBytes(std::size_t cap, std::size_t slotCap) {
  // The 16 is the header of four 32-bit counts. Three vertices and one centre take 16 + 3 * 20 +
  // 16 = 92 bytes.
  return 16 + cap * (sizeof(TPoint2d) + sizeof(std::uint32_t)) + slotCap * sizeof(TPoint2d);
}

// A word has 30 bits left above the two sense bits, and 0 there means no centre, so slots run from
// 1 to 2^30 - 1.
constexpr std::size_t kMaxSlots = (std::size_t{1} << 30) - 1;

}  // namespace

DVVertexList::DVVertexList(const DVVertexList& other) { *this = other; }

DVVertexList& DVVertexList::operator=(const DVVertexList& other) {
  if (this == &other) return *this;
  const std::size_t n = static_cast<std::size_t>(other.Length());
  if (n == 0) {
    Clear();
    return *this;
  }
  const std::size_t live = other.LiveSlots();
  // A block with enough room is reused. Otherwise the old one is released first, so that Rebuild
  // finds no vertices to carry over.
  if (!m_p || m_p->cap < n || m_p->centreCap < live) {
    Release();
    Rebuild(n, live);
  }
  m_p->centreCount = 0;
  CopyIn(0, other, n);
  m_p->size = static_cast<std::uint32_t>(n);
  return *this;
}

void DVVertexList::AssignTranslated(const DVVertexList& other, double dx, double dy) {
  if (this == &other) {
    // The loop below renumbers centres while it reads them, and a new block would free the source,
    // so a list moved onto itself reads from a copy.
    const DVVertexList copy(other);
    AssignTranslated(copy, dx, dy);
    return;
  }
  const std::size_t n = static_cast<std::size_t>(other.Length());
  if (n == 0) {
    Clear();
    return;
  }
  // Every arc may need a centre once moved, and a straight vertex keeps the one it has.
  constexpr std::uint32_t kLine = SENSE_LINE;
  const std::uint32_t* from = other.Words();
  std::size_t centres = 0;
  // This is an upper bound: an arc centre that lands on +0/+0 takes no slot. Centre (0.5, 0) moved
  // by (-0.5, 0) is counted here and dropped below.
  for (std::size_t k = 0; k < n; ++k) centres += (from[k] & kSenseMask) != kLine || (from[k] >> kSlotShift) != 0;
  if (!m_p || m_p->cap < n || m_p->centreCap < centres) {
    Release();
    Rebuild(n, centres);
  }
  m_p->centreCount = 0;
  const TPoint2d* points = other.Points();
  TPoint2d* to = Points();
  std::uint32_t* words = Words();
  for (std::size_t k = 0; k < n; ++k) {
    to[k] = TPoint2d{points[k].x + dx, points[k].y + dy};
    const std::uint32_t sense = from[k] & kSenseMask;
    const std::uint32_t slot = from[k] >> kSlotShift;
    TPoint2d c = slot ? other.Centres()[slot - 1] : TPoint2d{0.0, 0.0};
    if (sense != kLine) {
      c.x += dx;
      c.y += dy;
    }
    // Compares bits because -0.0 == 0.0: a centre with a negative zero needs a slot to keep its
    // sign.
    if (std::bit_cast<std::uint64_t>(c.x) == 0 && std::bit_cast<std::uint64_t>(c.y) == 0) {
      words[k] = sense;
      continue;
    }
    Centres()[m_p->centreCount] = c;
    words[k] = ((++m_p->centreCount) << kSlotShift) | sense;
  }
  m_p->size = static_cast<std::uint32_t>(n);
}

void DVVertexList::Release() {
  std::free(m_p);
  m_p = nullptr;
}

std::size_t DVVertexList::LiveSlots() const {
  if (!m_p || m_p->centreCount == 0) return 0;
  std::size_t live = 0;
  const std::uint32_t* words = Words();
  for (std::size_t k = 0, n = m_p->size; k < n; ++k) live += (words[k] >> kSlotShift) != 0;
  return live;
}

// Slots are given out in vertex order: source slots 5, none, 2 become 1, none, 2 when centreCount
// starts at 0. The caller opens the gap and sets the size, and `from` must own a different block.
void DVVertexList::CopyIn(std::size_t k, const DVVertexList& from, std::size_t n) {
  std::memcpy(Points() + k, from.Points(), n * sizeof(TPoint2d));
  const std::uint32_t* source = from.Words();
  std::uint32_t* to = Words() + k;
  for (std::size_t j = 0; j < n; ++j) {
    std::uint32_t word = source[j];
    if (word >> kSlotShift) {
      assert(m_p->centreCount < m_p->centreCap);
      Centres()[m_p->centreCount] = from.Centres()[(word >> kSlotShift) - 1];
      word = ((++m_p->centreCount) << kSlotShift) | (word & kSenseMask);
    }
    to[j] = word;
  }
}

// The old block stays untouched until the swap, so a throw leaves the list as it was. With
// vertices to carry over, `cap` must be at least their number and `slotCap` at least LiveSlots().
void DVVertexList::Rebuild(std::size_t cap, std::size_t slotCap) {
  if (cap > 0xFFFFFFFEu || slotCap > kMaxSlots) throw std::length_error("vertex list too long");
  auto* block = static_cast<TBlock*>(std::malloc(BlockBytes(cap, slotCap)));
  if (!block) throw std::bad_alloc();
  block->cap = static_cast<std::uint32_t>(cap);
  block->centreCap = static_cast<std::uint32_t>(slotCap);
  block->size = 0;
  block->centreCount = 0;
  DVVertexList rebuilt;
  rebuilt.m_p = block;
  if (m_p) {
    const std::size_t n = m_p->size;
    assert(n <= cap);
    rebuilt.CopyIn(0, *this, n);
    block->size = static_cast<std::uint32_t>(n);
  }
  Swap(rebuilt);  // the old block goes with `rebuilt`
}

void DVVertexList::MakeRoom(std::size_t count, bool centre) {
  const std::size_t size = m_p ? m_p->size : 0;
  const std::size_t cap = m_p ? m_p->cap : 0;
  if (size + count <= cap) return;
  const std::size_t live = LiveSlots();
  std::size_t slotCap = std::max(live, m_p ? std::size_t{m_p->centreCap} : 0);
  // The rebuild numbers the live centres from 1: a centre to come finds a free slot
  // unless they fill the table, which then grows now instead of in a rebuild of its own.
  if (centre && live == slotCap) slotCap = GrownSlotCap(live, slotCap, size);
  // Doubling keeps repeated appends cheap: the room goes 0, 2, 4, 8, and a jump such as 5 more on
  // a full 4 gets 9.
  Rebuild(std::max({size + count, cap * 2, std::size_t{2}}), slotCap);
}

std::size_t DVVertexList::GrownSlotCap(std::size_t live, std::size_t slotCap, std::size_t size) {
  // Grows when dropping the slots nobody refers to frees less than half. At least one
  // slot per 16 vertices, so a long list whose arcs come and go does not rebuild at
  // every other change.
  if (live * 2 > slotCap) slotCap *= 2;
  // A full table of 8 with 5 live becomes 16; with 3 live it stays at 8 and the rebuild frees 5
  // slots. The live + 1 covers a table of 0.
  return std::max({slotCap, live + 1, size / 16});
}

std::uint32_t DVVertexList::NewSlot() {
  if (m_p->centreCount == m_p->centreCap) {
    // Full: the rebuild drops the slots nobody refers to.
    Rebuild(m_p->cap, GrownSlotCap(LiveSlots(), m_p->centreCap, m_p->size));
  }
  return ++m_p->centreCount;
}

void DVVertexList::InsertBefore(int i, const DVPolyVertex& v) {
  assert(i >= 1 && i <= Length() + 1);
  MakeRoom(1, TakesSlot(v.arc));
  const std::size_t k = static_cast<std::size_t>(i - 1);
  const std::size_t tail = m_p->size - k;
  if (tail) {
    std::memmove(Points() + k + 1, Points() + k, tail * sizeof(TPoint2d));
    std::memmove(Words() + k + 1, Words() + k, tail * sizeof(std::uint32_t));
  }
  ++m_p->size;
  Points()[k] = v.pt;
  // After a shift the gap still holds the word of the vertex now at k + 1, and StoreArc would
  // write the new centre into that vertex's slot. The size is raised beforehand, since StoreArc
  // may rebuild and Rebuild copies only `size` vertices.
  Words()[k] = 0;
  StoreArc(k, v.arc);
}

void DVVertexList::InsertBefore(int i, DVVertexList& other) {
  if (&other == this) return;
  assert(i >= 1 && i <= Length() + 1);
  if (IsEmpty()) {
    Swap(other);
    other.Clear();
    return;
  }
  const std::size_t n = static_cast<std::size_t>(other.Length());
  if (n == 0) return;
  MakeRoom(n);
  const std::size_t otherLive = other.LiveSlots();
  // Counts the slots handed out, dead ones included, because CopyIn only adds behind them. The
  // rebuild must come before the gap is opened: it copies just the first `size` vertices and would
  // lose the end of the tail.
  if (m_p->centreCount + otherLive > m_p->centreCap) {
    const std::size_t live = LiveSlots();
    Rebuild(m_p->cap, std::max(live + otherLive, std::size_t{m_p->centreCap} * 2));
  }
  const std::size_t k = static_cast<std::size_t>(i - 1);
  const std::size_t tail = m_p->size - k;
  if (tail) {
    std::memmove(Points() + k + n, Points() + k, tail * sizeof(TPoint2d));
    std::memmove(Words() + k + n, Words() + k, tail * sizeof(std::uint32_t));
  }
  CopyIn(k, other, n);
  m_p->size += static_cast<std::uint32_t>(n);
  other.Clear();
}

void DVVertexList::Remove(int from, int to) {
  assert(from >= 1 && from <= to && to <= Length());
  const std::size_t k = static_cast<std::size_t>(from - 1);
  const std::size_t n = static_cast<std::size_t>(to - from + 1);
  const std::size_t tail = m_p->size - k - n;
  if (tail) {
    std::memmove(Points() + k, Points() + k + n, tail * sizeof(TPoint2d));
    std::memmove(Words() + k, Words() + k + n, tail * sizeof(std::uint32_t));
  }
  m_p->size -= static_cast<std::uint32_t>(n);
}

void DVVertexList::Split(int i, DVVertexList& tail) {
  assert(i >= 1 && i <= Length() + 1);
  // `tail` must be another list, since it is emptied before the vertices are read. With i =
  // Length() + 1 it just ends up empty.
  tail.Clear();
  const int n = Length() - (i - 1);
  if (n == 0) return;
  tail.MakeRoom(static_cast<std::size_t>(n));
  for (int j = i; j <= Length(); ++j) tail.Append(Value(j));
  Remove(i, Length());
}

void DVVertexList::Reverse() {
  if (Length() < 2) return;
  // Arc data stays with its vertex: the slot number travels in the word, so the centre table needs
  // no change, and senses are not flipped.
  std::reverse(Points(), Points() + m_p->size);
  std::reverse(Words(), Words() + m_p->size);
}

void DVVertexList::Exchange(int i, int j) {
  std::swap(Points()[Index(i)], Points()[Index(j)]);
  std::swap(Words()[Index(i)], Words()[Index(j)]);
}

void DVVertexList::Reserve(int count) {
  // Room for exactly that many, as a caller who knows the size asks.
  const std::size_t want = count > 0 ? static_cast<std::size_t>(count) : 0;
  if (want > (m_p ? std::size_t{m_p->cap} : 0)) {
    Rebuild(want, std::max(LiveSlots(), m_p ? std::size_t{m_p->centreCap} : 0));
  }
}

void DVVertexList::Reserve(int count, int centres) {
  const std::size_t want = count > 0 ? static_cast<std::size_t>(count) : 0;
  const std::size_t slots = centres > 0 ? static_cast<std::size_t>(centres) : 0;
  const std::size_t cap = m_p ? std::size_t{m_p->cap} : 0;
  const std::size_t centreCap = m_p ? std::size_t{m_p->centreCap} : 0;
  if (want > cap || slots > centreCap) Rebuild(std::max(want, cap), std::max({LiveSlots(), centreCap, slots}));
}

void DVVertexList::ShrinkToFit() {
  if (!m_p) return;
  if (m_p->size == 0) {
    Release();
    return;
  }
  const std::size_t live = LiveSlots();
  if (m_p->size < m_p->cap || live < m_p->centreCap) Rebuild(m_p->size, live);
}

std::size_t DVVertexList::StorageBytes() const { return m_p ? BlockBytes(m_p->cap, m_p->centreCap) : 0; }
