#pragma once
// The sheet's five pages as the view keeps them once the sheet exists. When the cutting
// executor switches the scan head or the platform, every page reloads what depends on
// it, shown or not: a hidden page is saved from what it holds, so it must hold the new
// head's and platform's values when its tab is chosen again.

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
      if (auto* p = Live(page)) p->ReloadForHead();
  }
  void PlatformSelected() {
    for (auto& page : m_pages)
      if (auto* p = Live(page)) p->ReloadForPlatform();
  }

 private:
  static IDevicePage* Live(const QPointer<QWidget>& page) {
    return page ? dynamic_cast<IDevicePage*>(page.data()) : nullptr;
  }
  std::array<QPointer<QWidget>, 5> m_pages;
};

}  // namespace settings
