#pragma once
// The one QApplication of the editing windows' test program (offscreen unless a
// platform is set).

#include <QApplication>

namespace editing_test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "app_editing_dialogs_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's input devices must not outlive it at the program's exit.
  if (!QApplication::instance()) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
  }
  return *static_cast<QApplication*>(QApplication::instance());
}

}  // namespace editing_test
