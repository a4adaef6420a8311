#pragma once
// The sheet's five pages as the view keeps them once the sheet exists. When the cutting
// executor switches the scan head or the platform, the pages that are on show reload
// what depends on it; hidden pages load again when they are next shown.

#include <QPointer>
#include <QWidget>
#include <array>

namespace settings {

/// What a page of the sheet does when the executor's selection changes.
class IDevicePage {
 public:
  virtual ~IDevicePage() = default;
  /// The executor switched its scan head.
  virtual void ReloadForHead() {}
  /// The executor switched its platform.
  virtual void ReloadForPlatform() {}
};

/// The page pointers in tab order: scanner, camera, work table, laser, motor. A page that
/// went with its sheet is null.
class CDevicePages {
 public:
  void Set(const std::array<QWidget*, 5>& pages) {
    for (size_t i = 0; i < pages.size(); ++i) m_pages[i] = pages[i];
  }
  QWidget* Page(int index) const { return index >= 0 && index < 5 ? m_pages[index].data() : nullptr; }
  bool Known() const { return m_pages[0] != nullptr; }

  void HeadSelected() {
    for (auto& page : m_pages)
      if (auto* p = Visible(page)) p->ReloadForHead();
  }
  void PlatformSelected() {
    for (auto& page : m_pages)
      if (auto* p = Visible(page)) p->ReloadForPlatform();
  }

 private:
  static IDevicePage* Visible(const QPointer<QWidget>& page) {
    return page && page->isVisible() ? dynamic_cast<IDevicePage*>(page.data()) : nullptr;
  }
  std::array<QPointer<QWidget>, 5> m_pages;
};

}  // namespace settings
