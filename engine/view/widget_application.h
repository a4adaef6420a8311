#pragma once
// Widgets need the host's QApplication: without one Qt ends the process at the
// first widget. Every place that would build a window, dialog or message box asks
// here first and, without the application, refuses instead.

namespace gx {

/// True when the host created a QApplication (a QCoreApplication is not enough).
bool HaveWidgetApplication();

/// With the application: true. Without: writes one line naming `what` to stderr
/// and returns false.
bool WidgetsAvailableFor(const char* what);

}  // namespace gx
