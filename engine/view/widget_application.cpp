/*
 * Casts Qt's application instance to decide whether widgets may be built; a refusal is logged,
 * with a null name printed as "?".
 */
#include "engine/view/widget_application.h"

#include <QApplication>

#include "engine/core/engine_log.h"

namespace gx {

bool HaveWidgetApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

bool WidgetsAvailableFor(const char* what) {
  if (HaveWidgetApplication()) return true;
  LogLineF("%s refused: the host has no QApplication, so no window can be shown", what ? what : "?");
  return false;
}

}  // namespace gx
