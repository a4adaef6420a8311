#include "engine/view/dialog_icons.h"

#include <QImage>
#include <QString>
#include <list>
#include <mutex>

#include "engine/api/library_props.h"

namespace {

// A handle given to the host stays valid while the library is loaded: icons are few
// and small, so they are never freed.
std::mutex g_iconsLock;
std::list<QImage>& Icons() {
  static auto* icons = new std::list<QImage>;
  return *icons;
}

}  // namespace

void* LoadDialogIcon(const std::u16string& path, int size) {
  QImage picture(QString::fromStdU16String(path));
  if (picture.isNull() || size <= 0) return nullptr;
  QImage icon = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  std::lock_guard<std::mutex> guard(g_iconsLock);
  Icons().push_back(std::move(icon));
  return &Icons().back();
}

void RegisterDialogIconLoader() { gx::RegisterIconLoader(&LoadDialogIcon); }
