#include "app/cam/cam_object_registry.h"

#include "app/cam/gx_entity.h"

CCamObjectRegistry& CCamObjectRegistry::Instance() {
  static CCamObjectRegistry registry;
  return registry;
}

std::uint64_t CCamObjectRegistry::Register(GxEntity* object) {
  std::lock_guard<std::mutex> guard(m_lock);
  const std::uint64_t id = m_nextId++;
  m_objects.emplace(id, object);
  return id;
}

void CCamObjectRegistry::Unregister(std::uint64_t id) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_objects.erase(id);
}

opencascade::handle<GxEntity> CCamObjectRegistry::Resolve(std::uint64_t id) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_objects.find(id);
  // An object whose last handle is going away is no longer live.
  if (it == m_objects.end() || it->second->GetRefCount() <= 0) return {};
  return opencascade::handle<GxEntity>(it->second);
}

opencascade::handle<GxEntity> CCamObjectRegistry::ResolveText(const std::u16string& text) const {
  const std::uint64_t id = ParseLinkText(text);
  return id == 0 ? opencascade::handle<GxEntity>() : Resolve(id);
}

std::size_t CCamObjectRegistry::Count() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_objects.size();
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
