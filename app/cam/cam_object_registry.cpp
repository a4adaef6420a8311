#include "app/cam/cam_object_registry.h"

#include "app/cam/gx_entity.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// What a reserved id's slot holds until its object takes it: never an object's address.
char g_reservedMark;
GxEntity* ReservedMark() { return reinterpret_cast<GxEntity*>(&g_reservedMark); }

// Set by CTakeId for the next object this thread registers.
thread_local GxEntity** t_takeSlot = nullptr;
thread_local std::uint64_t t_takeId = 0;

}  // namespace

CCamObjectRegistry& CCamObjectRegistry::Instance() {
  static CCamObjectRegistry registry;
  return registry;
}

GxEntity** CCamObjectRegistry::Slot(std::uint64_t id) const {
  const std::uint64_t block = id / kBlockSize;
  if (id == 0 || id >= m_nextId || block >= m_blocks.size() || !m_blocks[block]) return nullptr;
  return &m_blocks[block]->objects[id % kBlockSize];
}

GxEntity* CCamObjectRegistry::Held(GxEntity* const* slot) {
  return slot && *slot != ReservedMark() ? *slot : nullptr;
}

std::uint64_t CCamObjectRegistry::Register(GxEntity* object) {
  if (t_takeSlot) {
    // A reserved id: its slot and block were made, and counted, when it was reserved.
    *t_takeSlot = object;
    t_takeSlot = nullptr;
    return t_takeId;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  const std::uint64_t id = m_nextId++;
  const std::uint64_t block = id / kBlockSize;
  if (block >= m_blocks.size()) m_blocks.resize(block + 1);
  if (!m_blocks[block]) m_blocks[block] = std::make_unique<TBlock>();
  m_blocks[block]->objects[id % kBlockSize] = object;
  ++m_blocks[block]->live;
  ++m_count;
  return id;
}

void CCamObjectRegistry::Unregister(std::uint64_t id) {
  std::lock_guard<std::mutex> guard(m_lock);
  GxEntity** slot = Slot(id);
  if (!Held(slot)) return;
  EmptySlotLocked(id, slot);
}

void CCamObjectRegistry::EmptySlotLocked(std::uint64_t id, GxEntity** slot) {
  *slot = nullptr;
  --m_count;
  const std::uint64_t block = id / kBlockSize;
  const bool allHandedOut = m_nextId > (block + 1) * kBlockSize;
  if (--m_blocks[block]->live == 0 && allHandedOut) m_blocks[block].reset();
}

CCamObjectRegistry::CReservedIds CCamObjectRegistry::ReserveIds(std::uint64_t count) {
  CReservedIds reserved;
  if (count == 0) return reserved;
  std::lock_guard<std::mutex> guard(m_lock);
  reserved.m_registry = this;
  reserved.m_first = m_nextId;
  reserved.m_count = count;
  m_nextId += count;
  const std::uint64_t first = reserved.m_first / kBlockSize, last = (m_nextId - 1) / kBlockSize;
  if (last >= m_blocks.size()) m_blocks.resize(last + 1);
  // The ids count as live from now on, so no block goes while one waits for its object.
  for (std::uint64_t block = first; block <= last; ++block) {
    if (!m_blocks[block]) m_blocks[block] = std::make_unique<TBlock>();
    const std::uint64_t from = std::max(reserved.m_first, block * kBlockSize);
    const std::uint64_t end = std::min(m_nextId, (block + 1) * kBlockSize);
    for (std::uint64_t id = from; id < end; ++id) m_blocks[block]->objects[id % kBlockSize] = ReservedMark();
    m_blocks[block]->live += end - from;
    reserved.m_blocks.push_back(m_blocks[block].get());
  }
  m_count += count;
  return reserved;
}

CCamObjectRegistry::CReservedIds& CCamObjectRegistry::CReservedIds::operator=(CReservedIds&& other) noexcept {
  if (this != &other) {
    Release();
    m_registry = std::exchange(other.m_registry, nullptr);
    m_first = std::exchange(other.m_first, 0);
    m_count = std::exchange(other.m_count, 0);
    m_blocks = std::move(other.m_blocks);
    other.m_blocks.clear();
  }
  return *this;
}

void CCamObjectRegistry::CReservedIds::Release() {
  if (!m_registry) return;
  std::lock_guard<std::mutex> guard(m_registry->m_lock);
  for (std::uint64_t id = m_first; id < m_first + m_count; ++id) {
    GxEntity** slot = m_registry->Slot(id);
    if (slot && *slot == ReservedMark()) m_registry->EmptySlotLocked(id, slot);
  }
  m_registry = nullptr;
  m_blocks.clear();
}

CCamObjectRegistry::CTakeId::CTakeId(const CReservedIds& reserved, std::uint64_t k) {
  const std::uint64_t id = reserved.m_first + k;
  const std::uint64_t block = id / kBlockSize - reserved.m_first / kBlockSize;
  t_takeSlot = k < reserved.m_count ? &reserved.m_blocks[block]->objects[id % kBlockSize] : nullptr;
  t_takeId = id;
}

CCamObjectRegistry::CTakeId::~CTakeId() { t_takeSlot = nullptr; }

void CCamObjectRegistry::SkipIds(std::uint64_t count) {
  if (count == 0) return;
  std::lock_guard<std::mutex> guard(m_lock);
  const std::uint64_t block = m_nextId / kBlockSize;
  m_nextId += count;
  // The block of the first skipped id may now be handed out with all its objects gone;
  // blocks wholly skipped were never made.
  const bool allHandedOut = m_nextId > (block + 1) * kBlockSize;
  if (block < m_blocks.size() && m_blocks[block] && m_blocks[block]->live == 0 && allHandedOut) {
    m_blocks[block].reset();
  }
}

opencascade::handle<GxEntity> CCamObjectRegistry::Resolve(std::uint64_t id) const {
  std::lock_guard<std::mutex> guard(m_lock);
  GxEntity* object = Held(Slot(id));
  // An object whose last handle is going away is no longer live.
  if (!object || object->GetRefCount() <= 0) return {};
  return opencascade::handle<GxEntity>(object);
}

opencascade::handle<GxEntity> CCamObjectRegistry::ResolveText(const std::u16string& text) const {
  const std::uint64_t id = ParseLinkText(text);
  return id == 0 ? opencascade::handle<GxEntity>() : Resolve(id);
}

std::size_t CCamObjectRegistry::Count() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_count;
}

std::u16string CCamObjectRegistry::LinkText(std::uint64_t id) {
  // Written straight into the text: every contour drawn takes one, and ids of up to
  // seven digits fit in the string itself.
  char16_t digits[20];
  char16_t* first = std::end(digits);
  do {
    *--first = static_cast<char16_t>(u'0' + id % 10);
    id /= 10;
  } while (id != 0);
  return std::u16string(first, std::end(digits));
}

std::uint64_t CCamObjectRegistry::ParseLinkText(const std::u16string& text) {
  if (text.empty() || text.size() > 20) return 0;
  std::uint64_t id = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return 0;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - u'0');
    if (id > (UINT64_MAX - digit) / 10) return 0;
    id = id * 10 + digit;
  }
  return id;
}
