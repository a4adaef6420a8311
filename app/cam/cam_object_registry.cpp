#include "app/cam/cam_object_registry.h"

#include "app/cam/gx_entity.h"

CCamObjectRegistry& CCamObjectRegistry::Instance() {
  static CCamObjectRegistry registry;
  return registry;
}

GxEntity** CCamObjectRegistry::Slot(std::uint64_t id) const {
  const std::uint64_t block = id / kBlockSize;
  if (id == 0 || id >= m_nextId || block >= m_blocks.size() || !m_blocks[block]) return nullptr;
  return &m_blocks[block]->objects[id % kBlockSize];
}

std::uint64_t CCamObjectRegistry::Register(GxEntity* object) {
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
  if (!slot || !*slot) return;
  *slot = nullptr;
  --m_count;
  const std::uint64_t block = id / kBlockSize;
  const bool allHandedOut = m_nextId > (block + 1) * kBlockSize;
  if (--m_blocks[block]->live == 0 && allHandedOut) m_blocks[block].reset();
}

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
  GxEntity** slot = Slot(id);
  // An object whose last handle is going away is no longer live.
  if (!slot || !*slot || (*slot)->GetRefCount() <= 0) return {};
  return opencascade::handle<GxEntity>(*slot);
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
  const std::string digits = std::to_string(id);
  return std::u16string(digits.begin(), digits.end());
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
