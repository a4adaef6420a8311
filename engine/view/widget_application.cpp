#include "engine/view/widget_application.h"

#include <QApplication>
#include <cstdio>

namespace gx {

bool HaveWidgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool WidgetsAvailableFor(const char* what) {
  if (HaveWidgetApplication()) return true;
  std::fprintf(stderr, "Vextral64: %s refused: the host has no QApplication, so no window can be shown.\n",
               what ? what : "?");
  std::fflush(stderr);
  return false;
}

}  // namespace gx
